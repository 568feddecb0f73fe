/*
 * Converts GBK text for printing on the user's terminal. The locale's character set is read once
 * from the environment's LC_CTYPE and stored in upper case. TerminalTextIn returns the text
 * unchanged when it is all ASCII or the set is in the GBK family. Otherwise it converts with
 * iconv, and returns the input unchanged when the converter cannot be opened or the conversion
 * fails. TerminalText applies this to the current process's set.
 */
#include "platform/TerminalText.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>

namespace plat
{
namespace
{
std::string UpperCodeset(std::string sCodeset)
{
    for (char& ch : sCodeset)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return sCodeset;
}
} // namespace

const std::string& TerminalCodeset()
{
    // Read from the environment without changing the process's own locale;
    // never destroyed, so that a late static destructor may still print.
    static const std::string* s_psCodeset = []
    {
        std::string sCodeset;
        if (locale_t pLocale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)))
        {
            const char* pc = ::nl_langinfo_l(CODESET, pLocale);
            sCodeset = pc ? pc : "";
            ::freelocale(pLocale);
        }
        // Stored in upper case so that the name comparisons in TerminalTextIn ignore letter case;
        // an unknown set stays empty.
        return new std::string(UpperCodeset(sCodeset));
    }();
    return *s_psCodeset;
}

std::string TerminalTextIn(const std::string& sGbk, const std::string& sCodeset)
{
    bool bAscii = true;
    // Any byte from 0x80 up makes the text non-ASCII; pure ASCII reads the same in every target,
    // so it is returned as it is.
    for (char ch : sGbk)
        bAscii = bAscii && static_cast<unsigned char>(ch) < 0x80;
    const std::string sSet = UpperCodeset(sCodeset);
    if (bAscii || sSet == "GBK" || sSet == "GB2312" || sSet == "GB18030" || sSet == "CP936")
        return sGbk;
    // ANSI_X3.4-1968 is the name glibc reports for the plain C locale; that name and an empty set
    // both convert to UTF-8.
    const std::string sTo = sSet.empty() || sSet == "ANSI_X3.4-1968" ? "UTF-8" : sSet;
    iconv_t cd = ::iconv_open((sTo + "//TRANSLIT").c_str(), "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return sGbk;
    std::string sOut(sGbk.size() * 4 + 16, '\0');
    char* pcIn = const_cast<char*>(sGbk.data());
    char* pcOut = &sOut[0];
    size_t uIn = sGbk.size(), uOut = sOut.size();
    const bool bDone = ::iconv(cd, &pcIn, &uIn, &pcOut, &uOut) != size_t(-1);
    ::iconv_close(cd);
    if (!bDone)
        return sGbk;
    // uOut is the room iconv left unused, so this trims the buffer to the bytes actually written.
    sOut.resize(sOut.size() - uOut);
    return sOut;
}

std::string TerminalText(const std::string& sGbk)
{
    return TerminalTextIn(sGbk, TerminalCodeset());
}
} // namespace plat
