// Virtual stubs and their managers. A virtual stub rides on a standard stub
// (its carrier, under a registration id 1..1000) and may cross relays on the
// way to its peer; a virtual stub manager is hosted by a standard stub
// manager (under a registration id 1..255, the virtual channel type of its
// stubs' addresses). The virtual link is up once the two stubs have swapped
// their addresses through 500 and 501; from there on the hand-shake, ping and
// time-outs are those of every stub.
#pragma once

#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsVirAddress.h"
#include "Utility/TUtContainer.h"

class TDsStdStub;
class TDsStdStubManager;
class TDsVirStubManager;
class TDsAcceptorVirStubManager;

// The listener of an acceptor, the channel id every connect request goes to.
#define TDS_MIN_STUB_REG_ID 1
// Local ids are at most this many bits long.
#define TDS_MAX_STUB_REG_ID_LEN 16

class TDsVirStub : public TDsStub
{
public:
    TDsVirStub() {}
    // Leaves its carrier and, when accepted, its acceptor's map.
    ~TDsVirStub() override;

    int ClsType() const override { return TDS_STUB_CLS_TYPE_VIR; }
    // Only once the virtual link is up.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override;
    void _RunRunning(int iTime, float fElapsed) override;
    void _RunAccepting(int iTime, float fElapsed) override;
    void _TryToConnect(int iTime, float fElapsed) override;
    // ((peer local id << 16) + own local id, 0), as the same bits.
    TUtIntTypeIntID _MakeInnerID(int iLocalID) override;
    void _RecvMsg() override;
    // Sends 500 with the own address once that is built.
    bool _ConnectLink(bool bLinkOption, float fTimeOut) override;
    void _OnLinkConnected() override {}
    // With bCloseLink sends 494; the peer address points at the listener again.
    void _CloseLink(bool bCloseLink) override;
    bool IsLinkConnected() override { return m_bVirLink; }

    // Through the carrier, the header set to the peer address; false without one.
    bool _SendVirMsg(TDsMsg* pMsg, bool bGuaranteed);
    // The standard stub the route table leads to for the peer becomes the
    // carrier; true when one was attached.
    bool AttachStdStub();
    // The peer to connect to and the choices; the route to the peer is added.
    void InitConnect(const TDsVirAddress& target, const TDsConnectOptions& kOptions);
    void InitAccept(const TDsVirAddress& peer, TDsVirStub* pListener);
    // On a listener: the next connect request of a peer not accepted yet.
    bool PopConnectRequest(TDsVirAddress& addrOut);
    // Disconnects without a 494, after handling what the carrier queued for
    // it: that arrived before the loss that ends the stub.
    void DisconnectAfterQueued(int iReason);

    // Kept by the carrier's AddVirStub and RemoveVirStub.
    void SetCarrier(TDsStdStub* pCarrier, int iRegID)
    {
        m_pCarrier = pCarrier;
        m_iCarrierRegID = iRegID;
    }
    TDsStdStub* GetCarrier() const { return m_pCarrier; }
    int GetCarrierRegID() const { return m_iCarrierRegID; }

    const TDsVirAddress& GetPeerAddress() const { return m_PeerAddr; }
    const TDsVirAddress& GetPeerAddress2() const { return m_PeerAddr2; }
    const TDsVirAddress& GetOwnAddress() const { return m_OwnAddr; }
    const TDsVirAddress& GetAcceptedAddress() const { return m_AcceptedAddr; }
    void SetOwnAddress(const TDsVirAddress& addr) { m_OwnAddr = addr; }
    void SetAcceptedAddress(const TDsVirAddress& addr) { m_AcceptedAddr = addr; }
    TDsVirStubManager* GetVirStubManager() const;

private:
    // A carrier attached now and connected: the own address is built (true).
    // Attached but not connected: disconnected (false).
    bool _AttachCarrier(bool& bAttached);
    bool _IsCarrierConnected() const;
    void _BuildOwnAddress();
    void _AddRouteToPeer();

    TDsStdStub* m_pCarrier = nullptr;
    int m_iCarrierRegID = 0;
    TDsVirAddress m_PeerAddr;
    TDsVirAddress m_PeerAddr2;
    TDsVirAddress m_OwnAddr;
    TDsVirAddress m_AcceptedAddr;
    // An accepted stub that finds no route gives up after its hand-shake time-out.
    float m_fAttachWait = 0.0f;
    bool m_bVirLink = false;
};

class TDsVirStubManager : public TDsStubManager
{
public:
    // No factory of its own (the application's, once registered), no link protocol.
    TDsVirStubManager(TDsMsgHandler* pMsgReceiver, int iStubManagerType);
    // Leaves its host.
    ~TDsVirStubManager() override;

    // Kept by the host's RegisterVirStubManager and UnregisterVirStubManager.
    void SetStdStubManager(int iRegID, TDsStdStubManager* pHost)
    {
        m_iRegID = iRegID;
        m_pHost = pHost;
    }
    TDsStdStubManager* GetStdStubManager() const { return m_pHost; }
    int GetRegID() const { return m_iRegID; }

    // A new stub of the manager's class, registered; null when none was made.
    virtual TDsVirStub* CreateStub();
    // The first running, hand-shaken, then connecting stub whose peer address
    // matches (channel by type only).
    TDsVirStub* FindStubByVirAddr(const TDsVirAddress& addr);
    // How many of those three sets hold such a stub.
    int CountStubsByVirAddr(const TDsVirAddress& addr);
    // Kind 2 (a route identity went): the stubs whose peer names it
    // disconnect with reason 6, after handling what they hold.
    void _OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override;

private:
    TDsStdStubManager* m_pHost = nullptr;
    int m_iRegID = 0;
};

class TDsConnectorVirStubManager : public TDsVirStubManager
{
public:
    explicit TDsConnectorVirStubManager(TDsMsgHandler* pMsgReceiver);

    void RunConnecting(int iTime, float fElapsed) override;
    // Registers in the host, then the stub of the target or a new one (as
    // eStub chooses), set up and connecting; null when none could be made.
    virtual TDsVirStub* Connect(const TDsVirAddress& target, TDsStdStubManager* pHost,
                                const TDsConnectOptions& kOptions, TDsStubChoice eStub);
};

class TDsAcceptorVirStubManager : public TDsVirStubManager
{
public:
    explicit TDsAcceptorVirStubManager(TDsMsgHandler* pMsgReceiver);

    // The accept step, then the accepting stubs' steps.
    void RunConnecting(int iTime, float fElapsed) override;
    // Registers in the host under the address's channel type. Listening on
    // the address (channel by type) already: true, stubs kept. Otherwise
    // every stub goes and a new listener of local id 1 takes its place.
    virtual bool Listen(const TDsVirAddress& addr, TDsStdStubManager* pHost, bool bForce);
    TDsVirStub* GetListener() const { return m_pAcceptListener; }
    const TDsVirAddress& GetListenAddress() const { return m_ListenAddr; }

    void InsertAcceptedStub(const TDsVirAddress& addr, TDsVirStub* pVirStub);
    bool RemoveAcceptedStub(const TDsVirAddress& addr, TDsVirStub* pVirStub);
    TDsVirStub* FindAcceptedStub(const TDsVirAddress& addr) const { return m_kAccepted.Find(addr); }
    int GetAcceptedCount() const { return m_kAccepted.Count(); }

private:
    void _AcceptStubs();

    TDsVirStub* m_pAcceptListener = nullptr;
    TDsVirAddress m_ListenAddr;
    TUtSafePtrMap<TDsVirAddress, TDsVirStub> m_kAccepted{false};
};
