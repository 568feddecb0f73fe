/*
 * Drives synchronisation towards one peer, named by a stub pair. It keeps connected views of
 * objects and maps keyed by SyncTypeID, a send list of object views with pending work, and two
 * streaming messages it owns. Each Update looks up the transport stub, sends first-time updates,
 * then changed updates unless a send failed or the link is busy, and then the map messages.
 * _SendStreaming fills and sends messages until the walk is done, undoes a fill whose send failed,
 * and keeps on the send list only the views that _HasWork still finds busy.
 */
#include "Sync/TScSyncStub.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStdStub.h"
#include "Maths/TMhRand.h"
#include "Network/TDsTransportLayerLink.h"
#include "Sync/TScMsg.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"

TScSyncStub::TScSyncStub(const TUtIntTypeIntID& kStubPair, TScSyncSystemIf* pSyncSystem, float fPeriod)
    : m_StubPair(kStubPair), m_pSyncSystem(pSyncSystem), m_fPeriod(fPeriod)
{
    TUT_ASSERT(pSyncSystem);
    // A random phase spreads the peers' steps over the period.
    m_fElapsed = TMhRandFloat(0, fPeriod, -1, 10000, 60, 5);
    // Any value outside [0, period) falls back to 0. With a period of 0 no value fits, so the
    // phase is always 0.
    if (!(m_fElapsed >= 0 && m_fElapsed < fPeriod))
        m_fElapsed = 0;
    // A message the system fails to create stays empty, and its pass is skipped.
    m_pFirstUpdateMsg.reset(pSyncSystem->CreateStreamingMsg(STREAM_FIRST_UPDATE));
    m_pUpdateChangedMsg.reset(pSyncSystem->CreateStreamingMsg(STREAM_UPDATE_CHANGED));
}

TScSyncStub::~TScSyncStub() = default;

TScConnectedSyncBase* TScSyncStub::AddConnectedView(TScSyncBase* pSyncBase)
{
    TUT_ASSERT(pSyncBase);
    const int iKind = pSyncBase->GetSyncKind();
    // Only objects and maps get views; any other kind returns null.
    if (iKind != TScSyncBase::SYNC_KIND_OBJ && iKind != TScSyncBase::SYNC_KIND_MAP)
        return nullptr;
    TScViewMap& views = iKind == TScSyncBase::SYNC_KIND_OBJ ? m_ObjViews : m_MapViews;
    TScConnectedSyncBase* pView = views.Find(pSyncBase->SyncTypeID());
    // An existing view for the key is reset onto the base instead of being replaced.
    if (pView != nullptr)
        pView->Reset(pSyncBase, true);
    else
    {
        if (iKind == TScSyncBase::SYNC_KIND_OBJ)
            pView = new TScConnectedSyncObj(static_cast<TScSyncObj*>(pSyncBase));
        else
            pView = new TScConnectedSyncMap(pSyncBase);
        views.Insert(pSyncBase->SyncTypeID(), pView);
    }
    // Object views join this stub's send list and are queued for the next send pass. Map views are
    // not listed and are walked on every pass instead.
    if (iKind == TScSyncBase::SYNC_KIND_OBJ)
    {
        auto* pObjView = static_cast<TScConnectedSyncObj*>(pView);
        pObjView->SetSendList(&m_SendList);
        pObjView->LinkBase(pSyncBase);
        pObjView->QueueToSend();
    }
    return pView;
}

void TScSyncStub::RemoveConnectedView(TScSyncBase* pSyncBase)
{
    // Any kind other than an object is removed from the map views.
    TUT_ASSERT(pSyncBase);
    (pSyncBase->GetSyncKind() == TScSyncBase::SYNC_KIND_OBJ ? m_ObjViews : m_MapViews)
        .Remove(pSyncBase->SyncTypeID());
}

TScConnectedSyncBase* TScSyncStub::FindConnectedView(TScSyncBase* pSyncBase) const
{
    if (pSyncBase == nullptr)
        return nullptr;
    switch (pSyncBase->GetSyncKind())
    {
    case TScSyncBase::SYNC_KIND_OBJ:
        return m_ObjViews.Find(pSyncBase->SyncTypeID());
    case TScSyncBase::SYNC_KIND_MAP:
        return m_MapViews.Find(pSyncBase->SyncTypeID());
    default:
        return nullptr;
    }
}

void TScSyncStub::Update()
{
    // Reset on each pass. A failed first-update send skips the changed pass, so changes never go
    // out ahead of a first update. Maps run regardless.
    m_bSendFailed = false;
    TDsStub* pStub = m_pSyncSystem->FindStub(m_StubPair);
    if (pStub == nullptr)
        return;
    if (!m_bSendFailed)
        SendFirstTimeUpdateAll(pStub);
    if (!m_bSendFailed)
        SendUpdateChangedMsg(pStub);
    UpdateMaps(pStub);
}

// Called by EndWalk for each listed view; true keeps the view listed for the next pass.
bool TScSyncStub::_HasWork(TScConnectedSyncObj* pView)
{
    if (pView->IsStreamPending(STREAM_FIRST_UPDATE) || pView->IsSyncToPending())
        return true;
    // Without its base nothing goes out; a base registered under its key
    // puts the view back on the list (TScSyncSystem::RegisterSyncBase).
    auto* pSyncObj = static_cast<TScSyncObj*>(pView->FindBase(m_pSyncSystem, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
        return false;
    // A proxy still connecting is looked at again every pass.
    return !pSyncObj->IsReadyToSend() || pSyncObj->GetChangeCount() != pView->GetLastSentChangeCount() ||
           pView->IsActive() != pView->GetLastSentActive();
}

bool TScSyncStub::_SendStreaming(TScStreamingMsgIf& msg, TDsStub* pStub)
{
    // With a quarter or more of the views listed, one walk over every view
    // costs less than sorting the list and walking it (with the checks of
    // the views between listed ones); both write the same bytes.
    const bool bWalkEvery =
        m_SendList.Count() > 0 && int64_t(m_SendList.Count()) * 4 >= int64_t(m_ObjViews.Count());
    // With 10 object views, 3 listed gives 12 ≥ 10 and walks every view, while 2 listed gives 8
    // and walks the sorted list. An empty list never walks every view.
    m_SendList.BeginWalk(!bWalkEvery);
    msg.BindViews(&m_ObjViews);
    if (!bWalkEvery)
        msg.BindSendList(&m_SendList);
    msg.ClearWrittenFlags(this);
    msg.SetAllDone(false);
    bool bSent = true;
    while (!msg.IsAllDone())
    {
        // A fill that writes nothing without finishing the walk ends the pass.
        if (!msg.Serialize(this))
            break;
        if (!pStub->SendMsg(msg.GetMsg(), true))
        {
            // A failed send rewinds the stream and undoes the fill, so the views it held count as
            // unsent. m_bSendFailed then stops this Update's later pass.
            msg.ResetSendStream();
            msg.UndoSerializeTo(this);
            m_bSendFailed = true;
            bSent = false;
            break;
        }
        msg.ResetSendStream();
    }
    msg.UnbindViews();
    m_SendList.EndWalk([this](TScConnectedSyncObj* pView) { return _HasWork(pView); });
    return bSent;
}

void TScSyncStub::SendFirstTimeUpdateAll(TDsStub* pStub)
{
    if (m_pFirstUpdateMsg)
        _SendStreaming(*m_pFirstUpdateMsg, pStub);
}

bool TScSyncStub::IsLinkBusy(TDsStub* pStub)
{
    // Only standard stubs have a link to check. Busy means a full send buffer and more than
    // BUSY_QUEUED_PACKETS queued.
    if (pStub->ClsType() != TDsStub::TDS_STUB_CLS_TYPE_STD)
        return false;
    TDsTransportLayerLink* pLink = static_cast<TDsStdStub*>(pStub)->GetLink();
    return pLink != nullptr && pLink->IsAnySendBufferFull() &&
           pLink->GetQueuedSendPackets() > BUSY_QUEUED_PACKETS;
}

void TScSyncStub::SendUpdateChangedMsg(TDsStub* pStub)
{
    // Busy passes are skipped and counted. Once the count exceeds BUSY_LIMIT, the next pass logs,
    // resets the count and sends despite the busy link. Any pass that is not busy also resets the
    // count.
    if (m_iBusyCount > BUSY_LIMIT)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "TScSyncStub::SendUpdateChangedMsg() warning!",
                  "Send buffer full more than %d times when update changed !(stubID:%d)", m_iBusyCount,
                  pStub->StubID());
    }
    else if (IsLinkBusy(pStub))
    {
        ++m_iBusyCount;
        return;
    }
    m_iBusyCount = 0;
    if (m_pUpdateChangedMsg)
        _SendStreaming(*m_pUpdateChangedMsg, pStub);
}

void TScSyncStub::UpdateMaps(TDsStub* pStub)
{
    int iHandle = -1;
    for (TScConnectedSyncBase* pBase = m_MapViews.GetFirst(iHandle); pBase != nullptr;
         pBase = m_MapViews.GetNext(iHandle))
    {
        auto* pView = static_cast<TScConnectedSyncMap*>(pBase);
        TScSyncBase* pSyncMap = pView->FindBase(m_pSyncSystem, TScSyncBase::SYNC_KIND_MAP);
        TUT_ASSERT(pSyncMap);
        // Once Connected has gone out, inserts and erases are sent on every pass.
        if (pView->IsConnectedSent())
        {
            m_pSyncSystem->SendMapMsg(ID_OF_TScMapMsgInsertContainers, pStub, pView, pSyncMap);
            m_pSyncSystem->SendMapMsg(ID_OF_TScMapMsgEraseContainers, pStub, pView, pSyncMap);
            continue;
        }
        // A proxy's map view is marked connected without anything being sent.
        if (pSyncMap->IsProxy())
        {
            pView->SetConnectedSent(true);
            continue;
        }
        // A proxy that already holds the owner's count has everything: it
        // is told so at once instead of waiting for the map to change.
        if (pView->GetLastSentChangeCount() == pSyncMap->GetChangeCount())
            pView->Inserted().clear();
        else
            m_pSyncSystem->SendMapMsg(ID_OF_TScMapMsgInsertContainers, pStub, pView, pSyncMap);
        // Connected waits until no insert is pending, which may take several passes.
        if (pView->Inserted().empty())
        {
            TScMapMsgConnected msg;
            msg.m_uSyncTypeID = uint32_t(pView->GetSyncTypeID());
            pStub->SendMsg(&msg, true);
            pView->SetConnectedSent(true);
        }
    }
    m_MapViews.CloseGet(iHandle);
}

void TScSyncStub::Dump() const
{
    TUtString sLine;
    sLine.Format("%d.%d--", m_StubPair.m_iType, m_StubPair.m_iID);
    const char* pcSeparator = "";
    // The handle walk is not const, hence the cast.
    auto& views = const_cast<TScViewMap&>(m_ObjViews);
    int iHandle = -1;
    for (TScConnectedSyncBase* p = views.GetFirst(iHandle); p != nullptr; p = views.GetNext(iHandle))
    {
        // The ID prints as its top 8 bits and low 24 bits, so 0x05000007 prints as 5.7.
        sLine.AppendFormat("%s%d.%d", pcSeparator, p->GetSyncTypeID() >> 24, p->GetSyncTypeID() & 0xFFFFFF);
        pcSeparator = ", ";
    }
    views.CloseGet(iHandle);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", sLine.GetBuffer());
}
