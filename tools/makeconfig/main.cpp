// makeconfig INSTALL SOURCE TARGET: enciphers a plain configuration file into the
// enciphered form with the key of INSTALL/config/keys.cfg, then reads the result
// back and compares every entry. The build makes the install's
// config/Updater.bcc this way.
#include "Utility/TUtConfig.h"

#include "platform/KeyFile.h"

#include <cstdio>

namespace
{
// Every label of one configuration holds the same values in the other.
bool SameEntries(TUtConfiguration& a, TUtConfiguration& b)
{
    if (a.LabelCount() != b.LabelCount())
        return false;
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = a.FirstEntry(sLabel); p; p = a.NextEntry(sLabel))
    {
        if (!b.SelectLabel(sLabel))
            return false;
        size_t i = 0;
        for (const TUtString* pValue = b.FirstValue(); pValue; pValue = b.NextValue(), ++i)
            if (i >= p->size() || !(*pValue == (*p)[i]))
                return false;
        if (i != p->size())
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: makeconfig INSTALL_FOLDER SOURCE.cfg TARGET.bcc\n");
        return 2;
    }
    plat::SetInstallFolder(argv[1]);
    TUtConfiguration source(false);
    if (!source._Parse(argv[2], TUtConfiguration::KIND_PLAIN, nullptr))
    {
        std::fprintf(stderr, "makeconfig: can't read %s\n", argv[2]);
        return 1;
    }
    if (!source.SaveAs(argv[3], TUtConfiguration::KIND_CRYPT))
    {
        std::fprintf(stderr, "makeconfig: can't write %s\n", argv[3]);
        return 1;
    }
    TUtConfiguration check(false);
    if (!check._Parse(argv[3], TUtConfiguration::KIND_CRYPT, nullptr) || !SameEntries(source, check))
    {
        std::fprintf(stderr, "makeconfig: %s does not read back as %s\n", argv[3], argv[2]);
        return 1;
    }
    return 0;
}
