// Managers of standard stubs: stubs made around transport links, the flush
// interval they get, and the virtual stub managers whose stubs ride on them.
// The connector opens links to addresses; the acceptor listens on one address
// and takes at most three new peers a frame.
#pragma once

#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsVirStub.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtContainer.h"

class TDsStdStub;
class TDsTransportLayerLink;
class TDsVirStubManager;

#define TDS_MIN_VIR_STUB_MANAGER_REG_ID 1
#define TDS_MAX_VIR_STUB_MANAGER_REG_ID 255

class TDsStdStubManager : public TDsStubManager
{
public:
    TDsStdStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver, int iLinkProtocol,
                      int iStubManagerType);
    // Unregisters every virtual stub manager it hosts.
    ~TDsStdStubManager() override;

    // For stubs made later; with bApplyToAll also for the connecting,
    // hand-shaken and running ones.
    virtual void SetFlushInterval(float fSeconds, bool bApplyToAll);
    float GetFlushInterval() const { return m_fFlushInterval; }
    virtual bool GetLinkFlag() const { return m_bLinkFlag; }
    // Stubs made later set the flag on their links.
    void SetLinkFlag(bool bFlag) { m_bLinkFlag = bFlag; }
    // A new stub around the link (owned by the stub from here); null, with
    // the link handed back, when no stub could be made or registered.
    virtual TDsStdStub* CreateStub(TDsTransportLayerLink* pLink);

    // Id 0 hands out one of 1..255 in rotation. True when registered.
    bool RegisterVirStubManager(int iRegID, TDsVirStubManager* pVirStubManager);
    void UnregisterVirStubManager(TDsVirStubManager* pVirStubManager);
    TDsVirStubManager* FindVirStubManager(int iRegID) const { return m_kVirStubManagers.Find(iRegID); }
    int GetVirStubManagerCount() const { return m_kVirStubManagers.Count(); }
    void NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override;

    // The first running, then hand-shaken, then connecting stub whose remote
    // address equals the address (IP, port and second port).
    TDsStdStub* FindStubByAddress(const TDsAddress& addr);

protected:
    // A new link of the manager's protocol from the process-wide layer.
    virtual TDsTransportLayerLink* _CreateLink();
    static void _RecycleLink(TDsTransportLayerLink* pLink);

private:
    TUtSafePtrMap<int, TDsVirStubManager> m_kVirStubManagers{false};
    TUtSafeMapIDAllocator<int, TDsVirStubManager> m_kVirStubManagerIDs{
        &m_kVirStubManagers, TDS_MIN_VIR_STUB_MANAGER_REG_ID, TDS_MAX_VIR_STUB_MANAGER_REG_ID, 0};
    float m_fFlushInterval = 0.0f;
    bool m_bLinkFlag = false;
};

class TDsConnectorStdStubManager : public TDsStdStubManager
{
public:
    TDsConnectorStdStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver,
                               int iLinkProtocol);

    void RunConnecting(int iTime, float fElapsed) override;
    // The stub of the address or a new one (as eStub chooses), set up and
    // connecting; null when none could be made.
    virtual TDsStdStub* Connect(const TDsAddress& addr, const TDsConnectOptions& kOptions,
                                TDsStubChoice eStub);

private:
    void _SetUpStub(TDsStdStub* pStub, const TDsAddress& addr, const TDsConnectOptions& kOptions);
};

class TDsAcceptorStdStubManager : public TDsStdStubManager
{
public:
    enum
    {
        MAX_ACCEPTS_PER_RUN = 3,
    };

    TDsAcceptorStdStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver,
                              int iLinkProtocol);
    // Hands the listen link back.
    ~TDsAcceptorStdStubManager() override;

    // The accept step, then the accepting stubs' steps.
    void RunConnecting(int iTime, float fElapsed) override;
    // Listening on the address already: true, stubs kept. Otherwise every
    // stub is disconnected and a new listen link binds there.
    virtual bool Listen(const TDsAddress& addr, bool bForce);
    const TDsAddress& GetListenAddress() const { return m_ListenAddr; }
    TDsTransportLayerLink* GetListenLink() const { return m_pListenLink; }

private:
    void _AcceptStubs();
    void _ReleaseListenLink();

    TDsAddress m_ListenAddr;
    TDsTransportLayerLink* m_pListenLink = nullptr;
};
