// Arbitrary packet payloads through a link's unframing: the message count, the
// end offsets, the virtual addresses and the keys, with the messages built
// through a factory of the core and a few test messages. The first byte picks
// the receive form (the stub form, the route-aware form, or forwarding every
// message through a second link whose packets are read back) and new instances
// or prototypes; the rest is the payload, held in a buffer of exactly its size
// so that the sanitizer sees any read past it.
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwDebug.h"
#include "Utility/TUtReport.h"

#include "testkit/LinkTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
int s_iDropped = 0;

// Counts the packets the link drops as broken.
void Quiet(int, int, const char* pcTitle, const char*)
{
    if (pcTitle && std::strcmp(pcTitle, "TDsTransportLayerLink::RecvNextMsgHeader() error !") == 0)
        ++s_iDropped;
}
void QuietLine(int, int, const char*) {}

LinkTestFactory& Factory()
{
    static LinkTestFactory* s_pFactory = []
    {
        TUtSetReportHook(&Quiet);
        TNwSetDebugLineHook(&QuietLine);
        return new LinkTestFactory();
    }();
    return *s_pFactory;
}

// A received packet over an exact-size buffer: header, then the payload.
TNwPacket* ExactPacket(const uint8_t* pcPayload, size_t uBytes)
{
    const size_t uSize = TNwPacket::HEADER_SIZE + uBytes;
    uint8_t* pcBuffer = new uint8_t[uSize]();
    std::memcpy(pcBuffer + TNwPacket::HEADER_SIZE, pcPayload, uBytes);
    pcBuffer[TNwPacket::OFFSET_LENGTH] = uint8_t(uSize);
    pcBuffer[TNwPacket::OFFSET_LENGTH + 1] = uint8_t(uSize >> 8);
    pcBuffer[TNwPacket::OFFSET_TYPE] = PT_GUARANTEED_ORDERED;
    TNwPacket* pPacket = new TNwPacket(-1);
    pPacket->Attach(pcBuffer, int32_t(uSize));
    return pPacket;
}

// Whatever was built is used: written again, and a route message's cargo read.
void Use(TDsMsg* pMsg, bool bNew)
{
    if (pMsg == nullptr)
        return;
    TUtMemoryStream out(40000);
    pMsg->SerializeWithKey(out);
    if (TDsMsgRouteMsg* pRoute = dynamic_cast<TDsMsgRouteMsg*>(pMsg))
    {
        bool bError = false;
        TDsMsg* pInner = TDsMsg::UnSerialize(*pRoute->GetRecvStream(), Factory(), true, bError);
        delete pInner;
    }
    if (bNew)
        delete pMsg;
}

// Every message of the queued packets in the stub form.
void ReadAll(TDsTransportLayerLink& link, bool bNew)
{
    for (int i = 0; i < 2048 && link.RecvNextMsgHeader(); ++i)
    {
        bool bError = false;
        Use(link.RecvMsg(&Factory(), bNew, bError), bNew);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 40000)
        return 0;
    LinkTestFactory& factory = Factory();
    const bool bNew = (data[0] & 1) != 0;
    const int iForm = (data[0] >> 1) % 3;
    const int iStubType = data[0] >> 3;

    TDsTransportLayer layer;
    TDsTransportLayerLink* pLink = layer.CreateLink(1);
    FakeLinkImpl* pImpl = GiveFakeImpl(*pLink);
    pLink->SetMsgFactory(&factory);
    pImpl->Queue(ExactPacket(data + 1, size - 1));

    if (iForm == 0)
    {
        ReadAll(*pLink, bNew);
    }
    else if (iForm == 1)
    {
        for (int i = 0; i < 2048; ++i)
        {
            bool bError = false;
            Use(pLink->RecvMsg(bNew, bError), bNew);
            if (!pLink->IsReadingPacket() && pImpl->m_inbox.empty())
                break;
        }
    }
    else
    {
        TDsTransportLayerLink* pTarget = layer.CreateLink(1);
        FakeLinkImpl* pTargetImpl = GiveFakeImpl(*pTarget);
        for (int i = 0; i < 2048 && pLink->RecvNextMsgHeader(); ++i)
        {
            pLink->ForwardRecvMsg(pTarget, iStubType);
            pLink->FinishRecvMsg();
        }
        pTarget->Flush();
        // What the link forwards is framed soundly: it reads back whole.
        pTargetImpl->DeliverTo(*pImpl);
        s_iDropped = 0;
        ReadAll(*pLink, bNew);
        if (s_iDropped != 0)
            __builtin_trap();
        layer.RecycleLink(pTarget);
    }
    layer.RecycleLink(pLink);
    return 0;
}
