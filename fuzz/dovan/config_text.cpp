// Plain configuration text as it comes: any bytes. Nothing may crash or hang.
// Entries that parse and hold no double quote must save and read back the same.
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "config_same.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&dvtest::QuietReport), ConfigQuietLog());
    (void)s_bQuiet;
    const TUtString sText(std::string(reinterpret_cast<const char*>(pData), size));
    TUtConfiguration config;
    if (!config.ParseText(sText))
        return 0;
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = config.FirstEntry(sLabel); p; p = config.NextEntry(sLabel))
        for (const TUtString& s : *p)
            if (s.FindChar('"') >= 0)
                return 0; // the text form has no escape for it
    const char* pcFile = ConfigScratch("cfg");
    ConfigCheck(config.SaveAs(pcFile, TUtConfiguration::KIND_NAMED));
    TUtConfiguration back;
    ConfigCheck(back._Parse(pcFile, TUtConfiguration::KIND_NAMED, nullptr));
    ConfigCheckSame(config, back);
    std::remove(pcFile);
    return 0;
}
