/*
 * Holds the connection side of a synchronised object or map: the packed sync type-id it is
 * registered under, its role, the stub pair that binds a proxy to its owner, and the timers of the
 * proxy's connect process. Connect turns the base into a proxy and puts it on the sync system's
 * connecting list. Repeated _ConnectProcess steps then send the connect message and retry it until
 * the connection is made or times out. Disconnect sends the disconnect messages, removes the
 * base's entries from the sync system, and resets the state and role. The change count queues
 * every linked send view.
 */
#include "Sync/TScSyncBase.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"

#include <atomic>

namespace
{
// The number of sync bases currently alive, as returned by GetLiveCount.
std::atomic<int> g_iLiveSyncBases{0};
} // namespace

TScSyncBase::TScSyncBase(TScSyncSystemIf* pSyncSystem) : m_pSyncSystem(pSyncSystem)
{
    ++g_iLiveSyncBases;
}

TScSyncBase::~TScSyncBase()
{
    // The deriving class has disconnected already; its hooks are gone by now,
    // so only the registration is undone here.
    if (m_iSyncTypeID != 0 && m_pSyncSystem != nullptr)
        m_pSyncSystem->UnregisterSyncBase(this);
    // Views outlive their base: they find it through the registry again.
    while (!m_SendViews.empty())
        m_SendViews.back()->LinkBase(nullptr);
    --g_iLiveSyncBases;
}

void TScSyncBase::_QueueSendViews(bool bSyncTo)
{
    for (TScConnectedSyncObj* pView : m_SendViews)
    {
        if (bSyncTo)
            pView->SetSyncToPending(true);
        pView->QueueToSend();
    }
}

int TScSyncBase::GetLiveCount()
{
    return g_iLiveSyncBases;
}

TUtIntTypeIntID TScSyncBase::StubPairOf(const TDsStub* pStub)
{
    // A null stub gives the default pair, which Disconnect compares against m_ConnectStubID.
    return pStub ? TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID()) : TUtIntTypeIntID();
}

void TScSyncBase::SetSyncTypeID(int iSyncType, int iSyncID)
{
    TUT_ASSERT(m_pSyncSystem);
    TUT_ASSERT(iSyncType != 0 || iSyncID != 0);
    TUT_ASSERT(iSyncType >= 0 && iSyncType <= TScBase::MAX_SYNCBASE_TYPE);
    TUT_ASSERT(iSyncID >= 0 && iSyncID <= TScBase::MAX_SYNCBASE_ID);
    TUT_ASSERT((iSyncID & TScBase::MASK_SYNCBASE_TYPE) == 0);
    if (m_iSyncTypeID != 0)
        ClearSyncTypeID();
    // The type goes in the top byte and the id in the low 24 bits. For example, type 3 and id 5
    // give 0x03000005.
    m_iSyncTypeID = int32_t((uint32_t(iSyncType) << 24) + uint32_t(iSyncID));
    m_pSyncSystem->RegisterSyncBase(this);
}

void TScSyncBase::SetSyncTypeID(int iSyncTypeID)
{
    // The shift is done on an unsigned value, so a top byte of 128..255 still decodes as a
    // non-negative type. For example, 0x03000005 splits back into type 3 and id 5.
    SetSyncTypeID(int(uint32_t(iSyncTypeID) >> 24), iSyncTypeID & int(TScBase::MAX_SYNCBASE_ID));
}

void TScSyncBase::ClearSyncTypeID()
{
    if (m_iSyncTypeID == 0)
        return;
    // Reason 4 with bAll set sends a disconnect to every peer and notifies a proxy before the base
    // is unregistered.
    Disconnect(4, true, true, nullptr, true);
    // A system that went first has cleared the link: nothing to tell it.
    if (m_pSyncSystem != nullptr)
        m_pSyncSystem->UnregisterSyncBase(this);
    m_iSyncTypeID = 0;
}

bool TScSyncBase::Connect(const TUtIntTypeIntID& kStubPair, float fFirstDelay)
{
    TUT_ASSERT(m_pSyncSystem);
    // A base that already has a connect pair and is connected through kStubPair is left unchanged.
    if (!m_ConnectStubID.IsNull() && m_pSyncSystem->IsConnectedThrough(this, kStubPair))
        return false;
    m_iSyncRole = SYNC_ROLE_PROXY;
    m_ConnectStubID = kStubPair;
    m_iConState = CON_STATE_REQUESTING;
    m_fConnectElapsed = 0;
    // The first message waits fFirstDelay seconds. For example, with 0.5 and steps of 0.2, the
    // timer reaches 0.2, 0.4 and then 0.6, so the send happens on the third step.
    m_fResendInterval = fFirstDelay;
    m_fResendTimer = 0;
    TUT_ASSERT(SyncTypeID());
    m_pSyncSystem->AddConnectingSyncBase(this);
    return true;
}

void TScSyncBase::_ConnectProcess(int iTicks, float fElapsed)
{
    if (m_pSyncSystem == nullptr)
        return;
    if (m_iConState == CON_STATE_CONNECTED)
    {
        // The connected state is set from outside (SetConnectionState), and this step only takes
        // the base off the connecting list.
        m_pSyncSystem->RemoveConnectingSyncBase(this);
        return;
    }
    if (m_iSyncRole == SYNC_ROLE_OWNER)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "TScSyncBase::_ConnectProcess() warning!",
                  "Can't run connection process when Obj's SyncRole is owner !");
        return;
    }
    m_fConnectElapsed += fElapsed;
    // The time-out counts from Connect in every unconnected state, including CONNECTING, where no
    // more messages are sent.
    if (m_fConnectElapsed >= CONNECT_TIMEOUT)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "SyncObj",
                  "Connecting time is over %f second, set disconnect(timeout..)", double(CONNECT_TIMEOUT));
        // Disconnect while still connecting: from the disconnected state it
        // would do nothing, and the view, the role and the notice would stay.
        Disconnect(1, false, true, nullptr, false);
        m_iConState = CON_STATE_DISCONNECTED;
        m_fConnectElapsed = 0;
        m_pSyncSystem->RemoveConnectingSyncBase(this);
        return;
    }
    if (m_iConState != CON_STATE_REQUESTING)
        return;
    m_fResendTimer += fElapsed;
    if (m_fResendTimer < m_fResendInterval)
        return;
    TDsStub* pStub = FindStub(m_ConnectStubID);
    // The connected entry is added before the message goes out. When it returns null or the stub
    // is missing, nothing is sent and the state stays REQUESTING.
    if (pStub != nullptr && m_pSyncSystem->AddConnectedSyncBase(this, m_ConnectStubID) != nullptr &&
        SendConnectMsg(pStub))
        m_iConState = CON_STATE_CONNECTING;
    // A missing stub or a failed send is tried again every 2 seconds.
    m_fResendInterval = CONNECT_RETRY_INTERVAL;
    m_fResendTimer = 0;
}

void TScSyncBase::Disconnect(int iReason, bool bSend, bool bNotify, TDsStub* pStub, bool bAll)
{
    if (m_pSyncSystem == nullptr)
        return;
    if (IsProxy() && m_iConState == CON_STATE_DISCONNECTED)
        return;
    // The connect stub's peer loses its view even when the pair is cleared below.
    TDsStub* pConnectStub = m_ConnectStubID.IsNull() ? nullptr : FindStub(m_ConnectStubID);
    if (bSend)
    {
        // A single target is used when bAll is off and either a stub is given or this is a proxy
        // with no stub, meaning its connect stub. Otherwise, as with bAll or an owner given no
        // stub, every peer is told.
        if (!bAll && (IsProxy() || pStub != nullptr))
        {
            if (pStub == nullptr)
            {
                if (pConnectStub != nullptr)
                    SendDisconnectMsg(pConnectStub);
                m_ConnectStubID = TUtIntTypeIntID();
            }
            else
            {
                SendDisconnectMsg(pStub);
                if (StubPairOf(pStub) == m_ConnectStubID)
                    m_ConnectStubID = TUtIntTypeIntID();
            }
        }
        else
        {
            for (TDsStub* pPeer : GetPeerStubs())
                SendDisconnectMsg(pPeer);
            m_ConnectStubID = TUtIntTypeIntID();
        }
    }
    // This runs even with bSend false, so the sync system forgets the link either way. With bSend
    // false, the connect pair is left set.
    m_pSyncSystem->RemoveConnectedSyncBase(this, pStub != nullptr ? pStub : pConnectStub, bAll);
    m_pSyncSystem->RemoveConnectingSyncBase(this);
    if (GetSyncKind() == SYNC_KIND_OBJ && m_iSyncTypeID != 0)
        m_pSyncSystem->RemoveSwitchingSyncObj(m_iSyncTypeID);
    // A proxy is disconnected only once its connect pair is gone or no peer is left.
    if (IsProxy() && (m_ConnectStubID.IsNull() || m_pSyncSystem->PeersOf(this).empty()))
        m_iConState = CON_STATE_DISCONNECTED;
    if (bNotify && IsProxy())
        OnSyncDisconnected(iReason);
    if (pStub != nullptr && StubPairOf(pStub) == m_ConnectStubID)
        m_iSyncRole = SYNC_ROLE_OWNER;
    // Dropping the connect stub, disconnecting everyone, or a proxy's own disconnect all make this
    // base an owner again.
    if (bAll || (IsProxy() && pStub == nullptr))
        m_iSyncRole = SYNC_ROLE_OWNER;
}

void TScSyncBase::DisconnectStub(TDsStub* pStub)
{
    // Reason 4 (local), with the message sent to that one stub and no OnSyncDisconnected call.
    Disconnect(4, true, false, pStub, false);
}

void TScSyncBase::DisconnectStub(const TUtIntTypeIntID& kStubPair)
{
    if (TDsStub* pStub = FindStub(kStubPair))
        DisconnectStub(pStub);
}

TDsStub* TScSyncBase::FindStub(const TUtIntTypeIntID& kStubPair) const
{
    return m_pSyncSystem ? m_pSyncSystem->FindStub(kStubPair) : nullptr;
}

bool TScSyncBase::IsConnectedThrough(const TUtIntTypeIntID& kStubPair) const
{
    return m_pSyncSystem != nullptr &&
           m_pSyncSystem->IsConnectedThrough(const_cast<TScSyncBase*>(this), kStubPair);
}

std::vector<TDsStub*> TScSyncBase::GetPeerStubs() const
{
    std::vector<TDsStub*> peers;
    if (m_pSyncSystem == nullptr)
        return peers;
    for (const TUtIntTypeIntID& pair : m_pSyncSystem->PeersOf(const_cast<TScSyncBase*>(this)))
        if (TDsStub* pStub = m_pSyncSystem->FindStub(pair))
            peers.push_back(pStub);
    return peers;
}

void TScSyncBase::Dump() const
{
    TUtString sLine;
    sLine.Format("%d.%d", GetSyncType(), GetSyncID());
    if (m_pSyncSystem != nullptr)
    {
        const char* pcSeparator = " ";
        for (const TUtIntTypeIntID& pair : m_pSyncSystem->PeersOf(const_cast<TScSyncBase*>(this)))
        {
            sLine.AppendFormat("%s%d.%d", pcSeparator, pair.m_iType, pair.m_iID);
            pcSeparator = ",";
        }
    }
    // For example, base 3.5 with peers 1.2 and 1.7 logs "3.5 1.2,1.7".
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", sLine.GetBuffer());
}
