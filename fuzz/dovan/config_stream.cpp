// The stream form of a configuration, as servers send it inside messages: any
// bits. Counts must be checked against the bits present; what reads must
// write and read back the same.
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "config_same.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&dvtest::QuietReport), ConfigQuietLog());
    (void)s_bQuiet;
    if (size == 0 || size > 65536)
        return 0;
    std::vector<uint8_t> buffer(pData, pData + size);
    TUtMemoryStream in(buffer.data(), int32_t(buffer.size()));
    in.SetCheckedMode(size % 2 == 0); // switched off for the read either way
    TUtConfiguration config;
    if (!config.Deserialize(in))
        return 0;

    // Every value read takes at least as many bits when written again.
    TUtMemoryStream out(int32_t(2 * size + 64));
    config.Serialize(out);
    ConfigCheck(out.GetErrorState(false) == 0);
    TUtMemoryStream again(out.GetBuffer(), int32_t(out.GetByteSize()));
    TUtConfiguration back;
    ConfigCheck(back.Deserialize(again));
    ConfigCheckSame(config, back);
    ConfigCheck(back.GetFileName() == config.GetFileName() && back.GetKind() == config.GetKind());
    return 0;
}
