// Arbitrary bit strings through the receive path of messages: key, then the
// message's fields, built through a factory that holds the core messages, a
// typed message with a string, a stream message and the route messages. The
// first byte picks new instances or the shared prototypes and where the first
// key starts. Every message built is written again the same way (key, then its
// fields with their typed framing) and must give the bits it consumed, but for
// the zero padding before byte-aligned fields; it is copied, and nothing may
// read past the input.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/BitCompare.h"
#include "testkit/FuzzMessages.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
using dvtest::CheckSameBits;

class FuzzTypedMsg : public TDsMsg
{
    TDS_MSG_CLASS(FuzzTypedMsg, 3)
    FuzzTypedMsg() { SetBaseType(104); }
    bool SerializeTo(TUtStream& s) override
    {
        return s.WriteInt(m_iA, 17) && s.WriteString(m_sText) && s.WriteBool(m_bFlag) &&
               s.WriteFloat(m_fValue, 32);
    }
    bool SerializeFrom(TUtStream& s) override
    {
        return s.ReadInt(m_iA, 17) && s.ReadString(m_sText) && s.ReadBool(m_bFlag) &&
               s.ReadFloat(m_fValue, 32);
    }
    int m_iA = 0;
    TUtString m_sText;
    bool m_bFlag = false;
    float m_fValue = 0;
};

class FuzzStreamMsg : public TDsStreamMsgT<64>
{
    TDS_MSG_CLASS(FuzzStreamMsg, 4)
    FuzzStreamMsg() { SetBaseType(104); }
};

TDsSerializableFactory& Factory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        TUtSetReportHook(&dvtest::QuietReport);
        auto* f = new TDsSerializableFactory();
        f->SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        f->MergeFactory(TDsSystemMsgFactory(), false);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<FuzzTypedMsg>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<FuzzStreamMsg>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuery>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteResponse>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteLink>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuest>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuestEntity>());
        return f;
    }();
    return *s_pFactory;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    TDsSerializableFactory& factory = Factory();
    const bool bNew = (data[0] & 1) != 0;
    const uint32_t uStart = (data[0] >> 1) & 7;
    dvtest::FuzzMessageInput input(data, size, uStart);
    if (input.Empty())
        return 0;
    TUtMemoryStream& in = input.Stream();
    const bool bSound = input.ForEach(factory, bNew, 64,
                                      [&](TDsMsg* pMsg, uint32_t uFrom)
                                      {
                                          // Marked received, as the link does: a stream message sent on
                                          // carries the payload it arrived with.
                                          const bool bWasReceived = pMsg->IsReceived();
                                          pMsg->SetReceived(true);
                                          TUtMemoryStream out(8192);
                                          // A shared prototype keeps the parts a message leaves out (as an
                                          // address does by design), so only a new message shows exactly
                                          // what it read.
                                          if (pMsg->SerializeWithKey(out) && bNew && in.GetPos() >= 0)
                                              CheckSameBits(in, uFrom, out);
                                          pMsg->SetReceived(bWasReceived);
                                          out.GetErrorState(true);
                                          delete factory.ConstructCopy(*pMsg);
                                          return true;
                                      });
    if (!bSound)
        __builtin_trap();
    return 0;
}
