// Arbitrary bit strings through the receive path of the middleware's system
// messages and the entity system's scene messages: key, then the fields,
// built through an application-range factory that holds the 18 received
// system messages and the 13 scene messages. The first byte picks new
// instances or the shared prototypes and where the first key starts. Every
// message built is written again (key, then its fields) and must give the
// bits it consumed, but for the zero padding before byte-aligned fields; the
// echo must have taken one bounce off (none below 0). A configuration block
// is kept by label without case, so a message holding one is checked instead
// to read back to the same bits. An element list is written from the
// elements it built (a value outside its element's range is not kept as it
// came), so the two scene messages holding one must read back, to the last
// bit written, as the same fields and the same element definitions. Copies
// are made of all but the three that refuse to be copied.
#include "Messages/VSvSystemMsg.h"
#include "Scene/VSvScMsg.h"
#include "Sync/TScSyncObj.h"
#include "Utility/TUtMemoryStream.h"
#include "testkit/BitCompare.h"
#include "testkit/FuzzMessages.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using dvtest::Bit;
using dvtest::CheckSameBits;

TDsSerializableFactory& Factory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        dvtest::SilenceReports();
        auto* f = new TDsSerializableFactory();
        f->SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        f->MergeFactory(VSvSystemMsgFactory(), false);
        f->MergeFactory(VSvSceneMsgFactory(), false);
        return f;
    }();
    return *s_pFactory;
}

uint32_t Word(const uint8_t* p, uint32_t uFrom)
{
    uint32_t u = 0;
    for (uint32_t i = 0; i < 32; ++i)
        u |= uint32_t(Bit(p, uFrom + i)) << i;
    return u;
}

bool HoldsBlock(int iKey)
{
    return iKey == ID_OF_VSvMsgIdentityInfo || iKey == ID_OF_VSvMsgConfigSetting;
}

// The scene messages that carry an element list write the one they read
// (a remove result of 1 or 2 carries none). False for every other message.
bool WritesReceivedList(TDsMsg* pMsg)
{
    if (auto* p = dynamic_cast<VSvScMsgCreateObject*>(pMsg))
    {
        p->m_pSourceObj = p->GetReceivedObj();
        return true;
    }
    if (auto* p = dynamic_cast<VSvScMsgRemoveObjectResult*>(pMsg))
    {
        const bool bList = p->m_iResult != VSvScMsgRemoveObjectResult::RESULT_NO_OBJECT &&
                           p->m_iResult != VSvScMsgRemoveObjectResult::RESULT_NOT_APPLIED;
        p->m_pSourceObj = bList ? p->GetEmbeddedObj() : nullptr;
        return true;
    }
    return false;
}

// A prototype must not keep a link to an object its next read replaces.
void ForgetSource(TDsMsg* pMsg)
{
    if (auto* p = dynamic_cast<VSvScMsgCreateObject*>(pMsg))
        p->m_pSourceObj = nullptr;
    if (auto* p = dynamic_cast<VSvScMsgRemoveObjectResult*>(pMsg))
        p->m_pSourceObj = nullptr;
}

// The element definitions (no values) as bits.
std::vector<uint8_t> Definitions(TScSyncObj* pObj)
{
    TUtMemoryStream s(TScSyncObj::MAX_CONTENT_BYTES * 2);
    if (!pObj || !pObj->SerializeSyncElementList(s, true, false))
        __builtin_trap();
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
}

// The fields and element definitions of a scene message and of its copy read back.
void CheckSameScene(TDsMsg* pA, TDsMsg* pB)
{
    auto* pCreateA = dynamic_cast<VSvScMsgCreateObject*>(pA);
    auto* pCreateB = dynamic_cast<VSvScMsgCreateObject*>(pB);
    if (pCreateA && pCreateB)
    {
        if (pCreateA->m_iObjType != pCreateB->m_iObjType || pCreateA->m_iObjID != pCreateB->m_iObjID ||
            (pCreateA->m_iChangeCount & 0xFFFF) != pCreateB->m_iChangeCount ||
            Definitions(pCreateA->GetReceivedObj()) != Definitions(pCreateB->GetReceivedObj()))
            __builtin_trap();
        return;
    }
    auto* pRemoveA = dynamic_cast<VSvScMsgRemoveObjectResult*>(pA);
    auto* pRemoveB = dynamic_cast<VSvScMsgRemoveObjectResult*>(pB);
    if (!pRemoveA || !pRemoveB || pRemoveA->m_iResult != pRemoveB->m_iResult ||
        (pRemoveA->m_pSourceObj &&
         Definitions(pRemoveA->GetEmbeddedObj()) != Definitions(pRemoveB->GetEmbeddedObj())))
        __builtin_trap();
}

bool RefusesCopy(TDsMsg* pMsg)
{
    return HoldsBlock(pMsg->GetKey()) || dynamic_cast<VSvScMsgRemoveObjectResult*>(pMsg) != nullptr;
}

// Written, read back as a new message and written again: the same bits.
void CheckReadsBack(TDsSerializableFactory& factory, const TUtMemoryStream& out, TDsMsg* pOriginal)
{
    const uint32_t uBits = uint32_t(out.GetPos());
    TUtMemoryStream again(out.GetBuffer(), int32_t(out.GetByteSize()), 0, uBits);
    bool bError = false;
    std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(again, factory, true, bError));
    if (!pBack || uint32_t(again.GetPos()) != uBits)
        __builtin_trap();
    if (WritesReceivedList(pBack.get()))
    {
        CheckSameScene(pOriginal, pBack.get());
        return;
    }
    TUtMemoryStream second(8192);
    if (!pBack->SerializeWithKey(second) || second.GetPos() != out.GetPos() ||
        std::memcmp(second.GetBuffer(), out.GetBuffer(), out.GetByteSize()) != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    TDsSerializableFactory& factory = Factory();
    const bool bNew = (data[0] & 1) != 0;
    const uint32_t uStart = (data[0] >> 1) & 7;
    dvtest::FuzzMessageInput input(data, size, uStart);
    if (input.Empty())
        return 0;
    TUtMemoryStream& in = input.Stream();
    const uint8_t* pBytes = input.Bytes();
    const bool bSound = input.ForEach(factory, bNew, 64,
                                      [&](TDsMsg* pMsg, uint32_t uFrom)
                                      {
                                          const int iKey = pMsg->GetKey();
                                          // The echo took one bounce off what the wire said, and stops at 0.
                                          auto* pEcho = dynamic_cast<VSvMsgEcho*>(pMsg);
                                          if (pEcho != nullptr)
                                          {
                                              const int32_t iWire =
                                                  int32_t(Word(pBytes, uint32_t(in.GetPos()) - 32));
                                              if (pEcho->m_iBounces != (iWire > 0 ? iWire - 1 : 0))
                                                  __builtin_trap();
                                              pEcho->m_iBounces = iWire;
                                          }
                                          // Marked received, as the link does: a stream message sent on
                                          // carries the payload it arrived with.
                                          const bool bWasReceived = pMsg->IsReceived();
                                          pMsg->SetReceived(true);
                                          const bool bRebuilt = WritesReceivedList(pMsg);
                                          TUtMemoryStream out(8192);
                                          if (pMsg->SerializeWithKey(out) && in.GetPos() >= 0)
                                          {
                                              if (HoldsBlock(iKey) || bRebuilt)
                                                  CheckReadsBack(factory, out, pMsg);
                                              else if (bNew)
                                                  CheckSameBits(in, uFrom, out);
                                          }
                                          ForgetSource(pMsg);
                                          pMsg->SetReceived(bWasReceived);
                                          out.GetErrorState(true);
                                          if (!RefusesCopy(pMsg))
                                              delete factory.ConstructCopy(*pMsg);
                                          return true;
                                      });
    if (!bSound)
        __builtin_trap();
    return 0;
}
