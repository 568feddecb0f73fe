// Messages built by the factory from arbitrary bytes: a message comes back
// only for a registered type id, and it holds exactly the bits behind the id.
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtMsgHandler.h"

#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class Ping : public TUtSerializable
{
public:
    // Id 7 is the type whose 8-bit value the check below reads right after the id.
    int GetTypeID() const override { return 7; }
    bool SerializeFrom(TUtStream& s) { return s.ReadInt(m_iValue, 8); }
    int m_iValue = 0;
};

class Named : public TUtSerializable
{
public:
    // 300 does not fit in 8 bits, so matching it needs the full 16-bit id read below.
    int GetTypeID() const override { return 300; }
    bool SerializeFrom(TUtStream& s) { return s.ReadString(m_sText, 32); }
    TUtString m_sText;
};

const bool s_bQuiet = dvtest::SilenceReports();
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // Built on the first call and reused by every later input, with both types registered before
    // any construction.
    static TUtSerializableFactory* s_pFactory = []
    {
        auto* p = new TUtSerializableFactory();
        p->Register(new TUtSerialCreatorT<Ping>("Ping"));
        p->Register(new TUtSerialCreatorT<Named>("Named"));
        return p;
    }();
    if (uSize == 0 || uSize > 4096)
        return 0;
    std::vector<uint8_t> kBytes(pData, pData + uSize);
    // Each input is constructed twice, once for each value of the flag passed to ConstructMessage.
    for (bool bFirst : {true, false})
    {
        // A fresh stream for each pass, limited to the whole input (3 bytes give 24 bits), so
        // reads in one pass never shift the next.
        TUtMemoryStream kStream(kBytes.data(), static_cast<int32_t>(kBytes.size()), 0,
                                static_cast<uint32_t>(kBytes.size() * 8));
        TUtSerializable* pMsg = s_pFactory->ConstructMessage(&kStream, bFirst);
        if (pMsg)
        {
            // A second stream from bit 0 over the same bytes re-reads the id, whatever position
            // kStream ended at.
            TUtMemoryStream kCheck(kBytes.data(), static_cast<int32_t>(kBytes.size()), 0,
                                   static_cast<uint32_t>(kBytes.size() * 8));
            int iID = 0;
            // A type id other than the leading 16 bits means the factory built a type the input
            // did not name.
            if (!kCheck.ReadInt(iID, 16) || iID != pMsg->GetTypeID())
                std::abort();
            if (iID == 7)
            {
                int iValue = 0;
                if (!kCheck.ReadInt(iValue, 8) || iValue != static_cast<Ping*>(pMsg)->m_iValue)
                    std::abort();
            }
            delete pMsg;
        }
        TUtMemoryStream kByName(kBytes.data(), static_cast<int32_t>(kBytes.size()), 0,
                                static_cast<uint32_t>(kBytes.size() * 8));
        // Run only for its reads; deleting a null result does nothing.
        delete s_pFactory->ConstructByName(&kByName, false);
    }
    return 0;
}
