/*
 * Implements the managers that turn transport links into standard stubs and that host virtual stub
 * managers. CreateStub turns a link into a stub: it registers a new stub and gives it the link,
 * the manager's factory, the link flag and the flush interval, or hands the link back when that
 * fails. The connector reuses or makes a stub for an address and sets the connect address and
 * options before connecting. The acceptor binds one listen link in Listen and, on each
 * RunConnecting, takes a few new links into stubs before running the accepting stubs. Hosted
 * virtual stub managers sit in a map keyed by registration id, and each one holds a back pointer
 * that register and unregister keep in step.
 */
#include "Distributed/TDsStdStubManager.h"

#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsVirStub.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

// ---------------------------------------------------------------- standard

TDsStdStubManager::TDsStdStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver,
                                     int iLinkProtocol, int iStubManagerType)
    : TDsStubManager(pMsgFactory, pMsgReceiver, iLinkProtocol, iStubManagerType, TDS_SM_CLS_TYPE_STD)
{
}

TDsStdStubManager::~TDsStdStubManager()
{
    // Each pass unregisters the current first entry, which also clears that manager's back
    // pointer.
    while (!m_kVirStubManagers.IsEmpty())
        UnregisterVirStubManager(m_kVirStubManagers.GetStorage().begin()->second);
}

TDsTransportLayerLink* TDsStdStubManager::_CreateLink()
{
    return TDsTransportLayer::Instance()->CreateLink(GetLinkProtocol());
}

void TDsStdStubManager::_RecycleLink(TDsTransportLayerLink* pLink)
{
    if (pLink == nullptr)
        return;
    TDsTransportLayer* pLayer = pLink->GetTransportLayer();
    (pLayer ? pLayer : TDsTransportLayer::Instance())->RecycleLink(pLink);
}

void TDsStdStubManager::SetFlushInterval(float fSeconds, bool bApplyToAll)
{
    m_fFlushInterval = fSeconds;
    if (!bApplyToAll)
        return;
    // Stubs that are not standard stubs fail the cast and are skipped.
    for (TDsStub* pStub : GetStubsByState())
        if (TDsStdStub* pStd = dynamic_cast<TDsStdStub*>(pStub))
            pStd->SetFlushInterval(fSeconds);
}

TDsStdStub* TDsStdStubManager::CreateStub(TDsTransportLayerLink* pLink)
{
    TDsStub* pNew = _NewStub();
    TDsStdStub* pStub = dynamic_cast<TDsStdStub*>(pNew);
    // Covers both a stub of the wrong class and one that was made but not registered with this
    // manager; deleting a null result does nothing.
    if (pStub == nullptr || pStub->GetStubManager() != this)
    {
        // Local ids all taken (or no stub class): the peer is not kept.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStdStubManager::CreateStub() warning !",
                  "no stub could be registered for a new link, link closed");
        delete pNew;
        _RecycleLink(pLink);
        return nullptr;
    }
    // The link must be assigned first, because SetMsgFactory aborts when the stub has no link.
    pStub->AssignLink(pLink);
    pStub->SetMsgFactory(GetMsgFactory());
    // The flag is only ever set on links here, never cleared.
    if (m_bLinkFlag)
        pLink->SetSocketFlag(true);
    pStub->SetFlushInterval(m_fFlushInterval);
    return pStub;
}

bool TDsStdStubManager::RegisterVirStubManager(int iRegID, TDsVirStubManager* pVirStubManager)
{
    TUT_ASSERT(pVirStubManager);
    // A manager already registered here under its own id is left as it is.
    if (pVirStubManager->GetStdStubManager() == this &&
        m_kVirStubManagers.Find(pVirStubManager->GetRegID()) == pVirStubManager)
        return true;
    // Leaving the old host first keeps a manager from sitting in two maps at once.
    if (TDsStdStubManager* pOldHost = pVirStubManager->GetStdStubManager())
        pOldHost->UnregisterVirStubManager(pVirStubManager);
    if (iRegID == 0)
    {
        // The allocator returns 0 once all ids 1..255 are taken.
        iRegID = m_kVirStubManagerIDs.Allocate();
        TUT_ASSERT(iRegID);
    }
    // The manager it replaces is no longer hosted here.
    if (TDsVirStubManager* pReplaced = m_kVirStubManagers.Find(iRegID))
        pReplaced->SetStdStubManager(0, nullptr);
    pVirStubManager->SetStdStubManager(iRegID, this);
    return m_kVirStubManagers.Insert(iRegID, pVirStubManager);
}

void TDsStdStubManager::UnregisterVirStubManager(TDsVirStubManager* pVirStubManager)
{
    TUT_ASSERT(pVirStubManager);
    const int iRegID = pVirStubManager->GetRegID();
    pVirStubManager->SetStdStubManager(0, nullptr);
    if (m_kVirStubManagers.Find(iRegID) == pVirStubManager)
        m_kVirStubManagers.Take(iRegID);
}

void TDsStdStubManager::NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind)
{
    TUtSafePtrMapIterator<int, TDsVirStubManager> kWalk(&m_kVirStubManagers);
    for (TDsVirStubManager* pManager = kWalk.First(); pManager; pManager = kWalk.Next())
        pManager->_OnRoutableStubChanged(kIdentity, iChangeKind);
}

TDsStdStub* TDsStdStubManager::FindStubByAddress(const TDsAddress& addr)
{
    for (TDsStub* pStub : GetStubsByState())
    {
        TDsStdStub* pStd = dynamic_cast<TDsStdStub*>(pStub);
        if (pStd && pStd->GetRemoteAddress().Equal(addr, true))
            return pStd;
    }
    return nullptr;
}

// ---------------------------------------------------------------- connector

TDsConnectorStdStubManager::TDsConnectorStdStubManager(TDsSerializableFactory* pMsgFactory,
                                                       TDsMsgHandler* pMsgReceiver, int iLinkProtocol)
    : TDsStdStubManager(pMsgFactory, pMsgReceiver, iLinkProtocol, TDS_SM_TYPE_CONNECTOR)
{
}

void TDsConnectorStdStubManager::RunConnecting(int iTime, float fElapsed)
{
    _RunConnectingSet(&TDsStub::_TryToConnect, iTime, fElapsed);
}

TDsStdStub* TDsConnectorStdStubManager::Connect(const TDsAddress& addr, const TDsConnectOptions& kOptions,
                                                TDsStubChoice eStub)
{
    // NEW skips the search. Any other choice reuses the stub for that address, and only
    // REUSE_DISCONNECTED passes true to the stub's Connect.
    TDsStdStub* pStub = eStub == TDsStubChoice::NEW ? nullptr : FindStubByAddress(addr);
    if (pStub)
    {
        _SetUpStub(pStub, addr, kOptions);
        pStub->Connect(eStub == TDsStubChoice::REUSE_DISCONNECTED);
        return pStub;
    }
    pStub = CreateStub(_CreateLink());
    if (pStub == nullptr)
        return nullptr;
    _SetUpStub(pStub, addr, kOptions);
    pStub->Connect(false);
    return pStub;
}

void TDsConnectorStdStubManager::_SetUpStub(TDsStdStub* pStub, const TDsAddress& addr,
                                            const TDsConnectOptions& kOptions)
{
    TUT_ASSERT(pStub->GetStubManager());
    // A stub moved to a different address drops its current connection first. A stub found by
    // FindStubByAddress already matches, so its connection stays.
    if (!pStub->GetRemoteAddress().Equal(addr, true))
        pStub->Disconnect(0, 0.0f, true);
    if (pStub->GetLink())
        pStub->GetLink()->SetConnectAddr(addr);
    pStub->SetConnectOptions(kOptions);
}

// ---------------------------------------------------------------- acceptor

TDsAcceptorStdStubManager::TDsAcceptorStdStubManager(TDsSerializableFactory* pMsgFactory,
                                                     TDsMsgHandler* pMsgReceiver, int iLinkProtocol)
    : TDsStdStubManager(pMsgFactory, pMsgReceiver, iLinkProtocol, TDS_SM_TYPE_ACCEPTOR)
{
}

TDsAcceptorStdStubManager::~TDsAcceptorStdStubManager()
{
    _ReleaseListenLink();
}

void TDsAcceptorStdStubManager::_ReleaseListenLink()
{
    _RecycleLink(m_pListenLink);
    m_pListenLink = nullptr;
}

void TDsAcceptorStdStubManager::RunConnecting(int iTime, float fElapsed)
{
    _AcceptStubs();
    _RunConnectingSet(&TDsStub::_RunAccepting, iTime, fElapsed);
}

void TDsAcceptorStdStubManager::_AcceptStubs()
{
    if (m_pListenLink == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "TDsAcceptorStdStubManager::_AcceptStubs, m_pListenerLink is NULL ..\n");
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Please restart your program, or check your config \n");
        return;
    }
    // The loop ends when Accept returns null or after MAX_ACCEPTS_PER_RUN links, and links whose
    // stub could not be made count too. Example: with 5 pending, 3 are taken this run and 2 on the
    // next.
    for (int iAccepted = 0; TDsTransportLayerLink* pLink = m_pListenLink->Accept();)
    {
        if (TDsStdStub* pStub = CreateStub(pLink))
            pStub->Connect(false);
        if (++iAccepted >= MAX_ACCEPTS_PER_RUN)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsAcceptorStdStubManager::_AcceptStubs",
                      "Accept more than listen queue size, skip until next frame");
            return;
        }
    }
}

bool TDsAcceptorStdStubManager::Listen(const TDsAddress& addr, bool bForce)
{
    // Only a listen link that exists keeps the stubs: a failed Listen is retried.
    if (!bForce && m_pListenLink && m_ListenAddr.Equal(addr, true))
        return true;
    // A new address or bForce drops every stub before the old listen link is handed back.
    DisconnectAll();
    _ReleaseListenLink();
    TUT_ASSERT(m_pListenLink == NULL);
    m_ListenAddr = addr;
    TDsTransportLayerLink* pLink = _CreateLink();
    // On failure m_ListenAddr still records the address tried, and no listen link is left.
    if (!pLink->BindAndListen(m_ListenAddr))
    {
        _RecycleLink(pLink);
        return false;
    }
    m_pListenLink = pLink;
    return true;
}
