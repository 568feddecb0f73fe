// Enciphered configuration files as they come. The input is taken as the
// plain pieces and enciphered here with the test key, so that the fuzzer
// reaches the piece structure. Nothing may crash, hang or allocate by a length
// alone; what reads must save and read back the same.
#include "Utility/TUtReport.h"
#include "config_same.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
const char kKey[] = "fuzz key";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&dvtest::QuietReport), ConfigQuietLog());
    (void)s_bQuiet;
    const char* pcFile = ConfigScratch("bcc");
    std::vector<uint8_t> bytes(pData, pData + size);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= uint8_t(kKey[i % (sizeof kKey - 1)]);
    FILE* pFile = std::fopen(pcFile, "wb");
    if (!pFile)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);

    const TUtString sKey(kKey);
    TUtConfiguration config;
    if (config.ParseCryptFile(pcFile, &sKey))
    {
        ConfigCheck(config.SaveAs(pcFile, TUtConfiguration::KIND_CRYPT, &sKey));
        TUtConfiguration back;
        ConfigCheck(back.ParseCryptFile(pcFile, &sKey));
        ConfigCheckSame(config, back);
    }
    std::remove(pcFile);
    return 0;
}
