// The stub whose peer is reached over one transport link. It adds the link's
// connect, close and flush, the receive step that sorts every received
// message by its header (for this stub, for a virtual stub riding on it, or
// for another stub the router leads to), the network-error notices, and the
// registry of the virtual stubs it carries.
//
// Made only by standard stub managers, one per link; the stub owns its link
// and hands it back to the transport layer when it goes.
#pragma once

#include "Distributed/TDsStub.h"
#include "Distributed/TDsVirStub.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtContainer.h"

class TDsSerializableFactory;
class TDsStdStubManager;
class TDsTransportLayerLink;
class TDsVirStub;

#define TDS_MIN_VIR_STUB_REG_ID 1
#define TDS_MAX_VIR_STUB_REG_ID 1000

class TDsStdStub : public TDsStub
{
public:
    TDsStdStub();
    // Hands the link back and detaches the virtual stubs still riding on it.
    ~TDsStdStub() override;

    int ClsType() const override { return TDS_STUB_CLS_TYPE_STD; }
    // A header naming this stub's own type is cleared: the peer takes the
    // message as addressed to itself.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override;
    void _RunRunning(int iTime, float fElapsed) override;
    void _RunAccepting(int iTime, float fElapsed) override;
    // Only while the link has a remote address to connect to.
    void _TryToConnect(int iTime, float fElapsed) override;
    // (remote IPv4, remote port << 16 | second port), as the same bits.
    TUtIntTypeIntID _MakeInnerID(int iLocalID) override;
    void _RecvMsg() override;
    bool _ConnectLink(bool bLinkOption, float fTimeOut) override;
    void _OnLinkConnected() override;
    void _CloseLink(bool bCloseLink) override;
    bool IsLinkConnected() override;
    // The manager as a standard one too: the receive step finds its virtual
    // stub managers through it, with no cast per message.
    void SetStubManager(TDsStubManager* pManager) override;
    TDsStdStubManager* GetStdStubManager() const { return m_pStdManager; }

    // Takes the link and refreshes its addresses from the socket. A twin
    // link keeps the second port it was given: the socket reports none.
    void AssignLink(TDsTransportLayerLink* pLink);
    TDsTransportLayerLink* GetLink() const { return m_pLink; }
    // Gives the link the factory. The receive step builds with the manager's
    // factory of the moment, so a manager moved to another application
    // builds with the new one.
    void SetMsgFactory(TDsSerializableFactory* pFactory);
    void SetFlushInterval(float fSeconds) { m_fFlushInterval = fSeconds; }
    float GetFlushInterval() const { return m_fFlushInterval; }
    // Sends both open packets; false when disconnected or when either fails.
    bool FlushLink();
    const TDsAddress& GetRemoteAddress() const;
    const TDsAddress& GetLocalAddress() const;

    // A registration id 1..1000 in rotation; false (nothing changed) when all
    // are taken.
    bool AddVirStub(TDsVirStub* pVirStub);
    void RemoveVirStub(TDsVirStub* pVirStub);
    TDsVirStub* FindVirStub(int iRegID) const { return m_kVirStubs.Find(iRegID); }
    int GetVirStubCount() const { return m_kVirStubs.Count(); }

private:
    // One message of the link: queued here or at a virtual stub, forwarded, or dropped.
    void _RecvOne();
    // Builds the current message into the stub's queue through the factory.
    void _ConstructInto(TDsStub* pTarget, TDsSerializableFactory* pFactory);
    void _Forward();
    void _FlushWithWarning();

    TUtSafePtrMap<int, TDsVirStub> m_kVirStubs{false};
    TUtSafeMapIDAllocator<int, TDsVirStub> m_kVirStubIDs{&m_kVirStubs, TDS_MIN_VIR_STUB_REG_ID,
                                                         TDS_MAX_VIR_STUB_REG_ID, 0};
    TDsTransportLayerLink* m_pLink = nullptr;
    // The stub manager when it is a standard one, else null.
    TDsStdStubManager* m_pStdManager = nullptr;
    float m_fFlushInterval = 0.0f;
    float m_fFlushTimer = 0.0f;
    int m_iLastNetError = 0;
};
