// Address forms from outside: the wire form read from a bit stream (first
// byte's low bit: typed mode), then printed, compared and assigned, written in
// the same mode and read back to the same host and ports; and the same bytes
// as dotted-quad text, whose address prints and reads back to itself.
#include "Network/TDsAddress.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

// No real lookups: every name is unknown.
std::vector<uint32_t> NoNames(const char*)
{
    return {};
}

bool Setup()
{
    TUtSetReportHook(&dvtest::QuietReport);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    TNwNetwork::Initialize();
    TNwNetwork::SetResolver(&NoNames);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Setup();
    (void)s_bInit;
    if (nSize < 2 || nSize > 65536)
        return 0;

    std::vector<uint8_t> bytes(pData + 1, pData + nSize);
    TUtMemoryStream stream(bytes.data(), int32_t(bytes.size()), 0, uint32_t(bytes.size() * 8));
    stream.SetCheckedMode((pData[0] & 1) != 0);
    TDsAddress address;
    // The read answers its last field's result, so a host that failed to read
    // before good ports still answers true: only a read without a stream error
    // is a whole address that must come back unchanged.
    if (address.SerializeFrom(stream) && stream.GetErrorState(false) == TUtStream::ERROR_NONE)
    {
        TDsAddress copy;
        copy = address;
        (void)address.ToString();
        (void)address.IsAssigned(true);
        Check(address.Equal(copy, true));

        TUtMemoryStream out(2048);
        out.SetCheckedMode(stream.GetCheckedMode());
        // A host longer than the writer's limit is cut with the stream's cut
        // error; only a clean write must read back unchanged.
        if (address.SerializeTo(out) && out.GetErrorState(false) == TUtStream::ERROR_NONE)
        {
            const uint32_t uWritten = uint32_t(out.GetPos());
            out.SetBitPos(0);
            TDsAddress back;
            Check(back.SerializeFrom(out) && uint32_t(out.GetPos()) == uWritten);
            Check(back.GetHost() == address.GetHost() && back.GetPort() == address.GetPort() &&
                  back.GetSecondPort() == address.GetSecondPort());
        }
    }

    std::string sText(reinterpret_cast<const char*>(pData), nSize);
    const uint32_t nIP = TDsAddress::StringToIP(TUtString(sText.c_str()));
    Check(TDsAddress::StringToIP(TDsAddress::IPToString(nIP)) == nIP);
    return 0;
}
