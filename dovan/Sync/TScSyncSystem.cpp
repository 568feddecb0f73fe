/*
 * Keeps three registries of sync bases keyed by type-id (registered, connecting, switching roles),
 * a map of per-peer sync stubs keyed by stub pair, and the handlers for every sync message. A
 * peer's connect message adds a view of the object or map to that peer's stub, created on first
 * use. SyncProcess then advances connecting bases, runs each stub's Update once its period has
 * elapsed, and afterwards advances role switches. A role switch runs owner offer, proxy request,
 * content reply: the owner sends its content and becomes proxy, and the receiver applies it and
 * becomes owner. Registering or unregistering a base gives the registry a new version number.
 */
#include "Sync/TScSyncSystem.h"

#include "Distributed/TDsStub.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScMsg.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <atomic>

namespace
{
// Registry versions are drawn from one counter, so that no two registries
// ever hand out the same number.
uint64_t NextRegistryVersion()
{
    // One atomic counter shared by every TScSyncSystem and every thread; post-increment returns
    // the current value and then advances it, so the first call gives 1 and the next gives 2.
    static std::atomic<uint64_t> s_uNext{1};
    return s_uNext++;
}

// Levels travel in 7 bits; views hold 0..100.
int ClampLevel(int iLevel, const char* pcTitle)
{
    // Values in 0..SYNC_ELEMENT_LEVEL_MAX pass unchanged. Anything outside that range, low or
    // high, logs a warning and becomes the maximum, not the nearest bound: both -1 and 120 give
    // SYNC_ELEMENT_LEVEL_MAX.
    if (iLevel >= 0 && iLevel <= TScBase::SYNC_ELEMENT_LEVEL_MAX)
        return iLevel;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
              "Sync level %d out of range, taken as %d", iLevel, TScBase::SYNC_ELEMENT_LEVEL_MAX);
    return TScBase::SYNC_ELEMENT_LEVEL_MAX;
}

// Walks a safe-pointer map through its handle protocol: GetFirst opens the walk, GetNext advances
// it, and CloseGet closes it on the same handle. Every walk in this file ends with that CloseGet.
template <class Fn> void ForEach(TUtSafePtrMap<int, TScSyncBase>& bases, Fn fn)
{
    int iHandle = -1;
    for (TScSyncBase* p = bases.GetFirst(iHandle); p != nullptr; p = bases.GetNext(iHandle))
        fn(p);
    bases.CloseGet(iHandle);
}

// Removes the entry under the base's type-id only when it is this very pointer, so a different
// base registered later under the same type-id stays where it is.
void RemoveIfSame(TUtSafePtrMap<int, TScSyncBase>& bases, TScSyncBase* pSyncBase)
{
    if (bases.Find(pSyncBase->SyncTypeID()) == pSyncBase)
        bases.Remove(pSyncBase->SyncTypeID());
}
} // namespace

// Even a new, empty system takes a fresh version from the shared counter, so its version differs
// from that of every other registry.
TScSyncSystem::TScSyncSystem(float fUpdatePeriod)
    : m_fUpdatePeriod(fUpdatePeriod), m_uRegistryVersion(NextRegistryVersion())
{
}

// Each base in the three registries is detached by setting its sync system to null; the bases stay
// in the maps. Only then are the sync stubs dropped.
TScSyncSystem::~TScSyncSystem()
{
    ForEach(m_SyncBaseMap, [](TScSyncBase* p) { p->SetSyncSystem(nullptr); });
    ForEach(m_ConnectingMap, [](TScSyncBase* p) { p->SetSyncSystem(nullptr); });
    ForEach(m_SwitchingMap, [](TScSyncBase* p) { p->SetSyncSystem(nullptr); });
    m_SyncStubMap.RemoveAll();
}

// One serial factory entry for each message type: nine object messages and five map messages. It
// always returns true.
bool TScSyncSystem::RegisterFactoryEntries()
{
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgConnect>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgDisconnect>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgFirstTimeUpdateAll>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgUpdateChanged>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgSyncLevelChanged>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromOwner>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromProxy>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFailRslt>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMsgUpdateOneSyncObj>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnect>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnected>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMapMsgDisconnect>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMapMsgInsertContainers>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TScMapMsgEraseContainers>());
    return true;
}

// Binds each message id to its handler. These are the same fourteen ids that
// RegisterFactoryEntries adds factory entries for.
void TScSyncSystem::RegisterMsgFunctions()
{
    TDS_MSG_FUN(ID_OF_TScMsgConnect, OnSyncObjConnect);
    TDS_MSG_FUN(ID_OF_TScMsgDisconnect, OnSyncObjDisconnect);
    TDS_MSG_FUN(ID_OF_TScMsgUpdateChanged, OnSyncObjUpdateChanged);
    TDS_MSG_FUN(ID_OF_TScMsgFirstTimeUpdateAll, OnSyncObjFirstTimeUpdateAll);
    TDS_MSG_FUN(ID_OF_TScMsgSyncLevelChanged, OnSyncObjSyncLevelChanged);
    TDS_MSG_FUN(ID_OF_TScMsgSwitchSyncRoleFromOwner, OnSyncObjSwitchSyncRoleFromOwner);
    TDS_MSG_FUN(ID_OF_TScMsgSwitchSyncRoleFromProxy, OnSyncObjSwitchSyncRoleFromProxy);
    TDS_MSG_FUN(ID_OF_TScMsgSwitchSyncRoleFailRslt, OnSyncObjSwitchSyncRoleFailRslt);
    TDS_MSG_FUN(ID_OF_TScMsgUpdateOneSyncObj, OnSyncObjUpdateOneSyncObj);
    TDS_MSG_FUN(ID_OF_TScMapMsgConnect, OnSyncMapConnect);
    TDS_MSG_FUN(ID_OF_TScMapMsgConnected, OnSyncMapConnected);
    TDS_MSG_FUN(ID_OF_TScMapMsgDisconnect, OnSyncMapDisconnect);
    TDS_MSG_FUN(ID_OF_TScMapMsgInsertContainers, OnSyncMapInsertContainers);
    TDS_MSG_FUN(ID_OF_TScMapMsgEraseContainers, OnSyncMapEraseContainers);
}

// ---------------------------------------------------------------------------
// Registries

bool TScSyncSystem::RegisterSyncBase(TScSyncBase* pSyncBase)
{
    // Both the type-id and the pointer must be non-null. The insert's result is returned as it is,
    // so a base whose type-id is already taken gives false.
    TUT_ASSERT(pSyncBase);
    TUT_ASSERT(pSyncBase->SyncTypeID());
    // The version changes before the insert, so even a rejected duplicate moves the registry to a
    // new version.
    m_uRegistryVersion = NextRegistryVersion();
    const bool bInserted = m_SyncBaseMap.Insert(pSyncBase->SyncTypeID(), pSyncBase);
    // Views of its key that were there before it now hear of its changes.
    if (pSyncBase->GetSyncKind() == TScSyncBase::SYNC_KIND_OBJ)
    {
        // Only object bases take part in this walk; map bases are just inserted.
        int iHandle = -1;
        for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr;
             p = m_SyncStubMap.GetNext(iHandle))
            if (auto* pView = static_cast<TScConnectedSyncObj*>(p->FindConnectedView(pSyncBase)))
            {
                // The view is pointed at the new base and queued, so the next update step of that
                // stub sends it.
                pView->LinkBase(pSyncBase);
                pView->QueueToSend();
            }
        m_SyncStubMap.CloseGet(iHandle);
    }
    return bInserted;
}

// Returns whether the main registry held exactly this pointer. The removals from the connecting
// and switching maps are tried either way.
bool TScSyncSystem::UnregisterSyncBase(TScSyncBase* pSyncBase)
{
    TUT_ASSERT(pSyncBase);
    TUT_ASSERT(pSyncBase->SyncTypeID());
    // A base that was replaced under its type-id leaves its successor alone.
    const bool bFound = m_SyncBaseMap.Find(pSyncBase->SyncTypeID()) == pSyncBase;
    // The version changes only when the main registry really loses this base.
    if (bFound)
        m_uRegistryVersion = NextRegistryVersion();
    RemoveIfSame(m_SyncBaseMap, pSyncBase);
    RemoveIfSame(m_ConnectingMap, pSyncBase);
    RemoveIfSame(m_SwitchingMap, pSyncBase);
    return bFound;
}

// Keyed by type-id; returns whatever Insert returns.
bool TScSyncSystem::AddConnectingSyncBase(TScSyncBase* pSyncBase)
{
    TUT_ASSERT(pSyncBase);
    TUT_ASSERT(pSyncBase->SyncTypeID());
    return m_ConnectingMap.Insert(pSyncBase->SyncTypeID(), pSyncBase);
}

bool TScSyncSystem::RemoveConnectingSyncBase(TScSyncBase* pSyncBase)
{
    TUT_ASSERT(pSyncBase);
    TUT_ASSERT(pSyncBase->SyncTypeID());
    // Unlike UnregisterSyncBase, this removes whichever base is held under the type-id, not only
    // this pointer.
    return m_ConnectingMap.Remove(pSyncBase->SyncTypeID());
}

bool TScSyncSystem::AddSwitchingSyncObj(TScSyncObj* pSyncObj)
{
    TUT_ASSERT(pSyncObj);
    TUT_ASSERT(pSyncObj->SyncTypeID());
    return m_SwitchingMap.Insert(pSyncObj->SyncTypeID(), pSyncObj);
}

bool TScSyncSystem::RemoveSwitchingSyncObj(TScSyncObj* pSyncObj)
{
    TUT_ASSERT(pSyncObj);
    return RemoveSwitchingSyncObj(pSyncObj->SyncTypeID());
}

bool TScSyncSystem::RemoveSwitchingSyncObj(int iSyncTypeID)
{
    // Type-id 0 is asserted against here; OnSyncObjSwitchSyncRoleFailRslt filters it out before
    // calling.
    TUT_ASSERT(iSyncTypeID);
    return m_SwitchingMap.Remove(iSyncTypeID);
}

// A base of another kind counts as not found. For example, an object's type-id looked up with
// SYNC_KIND_MAP gives null, so a handler treats a wrong-kind message like an unknown id.
TScSyncBase* TScSyncSystem::FindSyncBase(int iSyncTypeID, int iKind)
{
    TScSyncBase* pSyncBase = m_SyncBaseMap.Find(iSyncTypeID);
    return pSyncBase != nullptr && pSyncBase->GetSyncKind() == iKind ? pSyncBase : nullptr;
}

// ---------------------------------------------------------------------------
// Sync stubs and views

TScConnectedSyncBase* TScSyncSystem::AddConnectedSyncBase(TScSyncBase* pSyncBase,
                                                          const TUtIntTypeIntID& kStubPair)
{
    TUT_ASSERT(pSyncBase);
    // Stubs are created lazily, one per peer pair, with the system's update period.
    TScSyncStub* pSyncStub = m_SyncStubMap.Find(kStubPair);
    if (pSyncStub == nullptr)
    {
        pSyncStub = new TScSyncStub(kStubPair, this, m_fUpdatePeriod);
        m_SyncStubMap.Insert(kStubPair, pSyncStub);
    }
    // Per the stub's header, this gives null for a kind the stub has no view for, but the stub
    // created above stays in the map.
    return pSyncStub->AddConnectedView(pSyncBase);
}

void TScSyncSystem::RemoveConnectedSyncBase(TScSyncBase* pSyncBase, TDsStub* pStub, bool bAll)
{
    TUT_ASSERT(pSyncBase);
    // A targeted removal happens when bAll is false and either the base is a proxy or a stub is
    // given. The pair comes from pStub if given, otherwise from the proxy's connect stub id. An
    // owner with no stub and bAll false falls through to the walk and is removed from every stub.
    if (!bAll && (pSyncBase->IsProxy() || pStub != nullptr))
    {
        const TUtIntTypeIntID pair =
            pStub != nullptr ? TScSyncBase::StubPairOf(pStub) : pSyncBase->ConnectSyncStubID();
        if (TScSyncStub* pSyncStub = m_SyncStubMap.Find(pair))
            pSyncStub->RemoveConnectedView(pSyncBase);
        return;
    }
    int iHandle = -1;
    for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr; p = m_SyncStubMap.GetNext(iHandle))
        p->RemoveConnectedView(pSyncBase);
    m_SyncStubMap.CloseGet(iHandle);
}

TScConnectedSyncBase* TScSyncSystem::FindConnectedSyncBase(const TUtIntTypeIntID& kStubPair,
                                                           TScSyncBase* pSyncBase)
{
    TScSyncStub* pSyncStub = m_SyncStubMap.Find(kStubPair);
    return pSyncStub != nullptr ? pSyncStub->FindConnectedView(pSyncBase) : nullptr;
}

bool TScSyncSystem::IsConnectedThrough(TScSyncBase* pSyncBase, const TUtIntTypeIntID& kStubPair)
{
    return FindConnectedSyncBase(kStubPair, pSyncBase) != nullptr;
}

// Collects the pair of every stub holding a view of the base, in the map's walk order; the result
// is empty when no peer has one.
std::vector<TUtIntTypeIntID> TScSyncSystem::PeersOf(TScSyncBase* pSyncBase)
{
    std::vector<TUtIntTypeIntID> peers;
    int iHandle = -1;
    for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr; p = m_SyncStubMap.GetNext(iHandle))
        if (p->FindConnectedView(pSyncBase) != nullptr)
            peers.push_back(p->GetStubPair());
    m_SyncStubMap.CloseGet(iHandle);
    return peers;
}

void TScSyncSystem::SendSyncLevelChanged(TScSyncObj* pSyncObj)
{
    TUT_ASSERT(pSyncObj);
    // A base with a null connect stub id skips the lookup and sends nothing.
    TDsStub* pStub =
        pSyncObj->ConnectSyncStubID().IsNull() ? nullptr : FindStub(pSyncObj->ConnectSyncStubID());
    // The levels go to the connected stub only in CON_STATE_CONNECTED, with change counter 0.
    if (pStub != nullptr && pSyncObj->GetConnectionState() == CON_STATE_CONNECTED)
    {
        TScMsgSyncLevelChanged msg;
        msg.m_uSyncTypeID = uint32_t(pSyncObj->SyncTypeID());
        msg.m_iSyncLevelDL = pSyncObj->GetDownloadLevel();
        msg.m_iSyncLevelUL = pSyncObj->GetUploadLevel();
        msg.m_uChangeCounter = 0;
        pStub->SendMsg(&msg, true);
    }
    // Whether or not anything was sent, every stub's view of the object takes the object's current
    // download and upload levels.
    int iHandle = -1;
    for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr; p = m_SyncStubMap.GetNext(iHandle))
        if (auto* pView = static_cast<TScConnectedSyncObj*>(p->FindConnectedView(pSyncObj)))
            pView->SetSyncLevels(pSyncObj->GetDownloadLevel(), pSyncObj->GetUploadLevel());
    m_SyncStubMap.CloseGet(iHandle);
}

// Builds the message behind one of the two streaming kinds a stub uses; any other kind gives null.
TScStreamingMsgIf* TScSyncSystem::CreateStreamingMsg(int iKind)
{
    if (iKind == TScSyncStub::STREAM_FIRST_UPDATE)
        return new TScMsgFirstTimeUpdateAll();
    if (iKind == TScSyncStub::STREAM_UPDATE_CHANGED)
        return new TScMsgUpdateChanged();
    return nullptr;
}

// Builds an insert or erase container message and serializes it with the stub, this system and the
// view; the result of that serialization is returned. Any other id gives false. The last parameter
// is not used.
bool TScSyncSystem::SendMapMsg(int iMsgID, TDsStub* pStub, TScConnectedSyncMap* pView, TScSyncBase*)
{
    if (iMsgID == ID_OF_TScMapMsgInsertContainers)
    {
        TScMapMsgInsertContainers msg;
        return msg.Serialize(pStub, this, pView);
    }
    if (iMsgID == ID_OF_TScMapMsgEraseContainers)
    {
        TScMapMsgEraseContainers msg;
        return msg.Serialize(pStub, this, pView);
    }
    return false;
}

bool TScSyncSystem::DeleteConnectedSyncStub(const TUtIntTypeIntID& kStubPair)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "TScSyncSystem::DeleteConnectedSyncStub():", "delete connected SyncStub(type:%d,id:%d)",
              kStubPair.m_iType, kStubPair.m_iID);
    // Returns whether a stub under that pair was removed.
    return m_SyncStubMap.Remove(kStubPair);
}

// ---------------------------------------------------------------------------
// Steps

void TScSyncSystem::SyncProcess(int iTicks, float fElapsed)
{
    // The order is fixed: connecting bases first, then the stubs' updates, then role switches.
    ForEach(m_ConnectingMap, [&](TScSyncBase* p) { p->_ConnectProcess(iTicks, fElapsed); });
    int iHandle = -1;
    for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr; p = m_SyncStubMap.GetNext(iHandle))
    {
        // Time adds up per stub, so each stub keeps its own period independent of the tick length.
        p->SetElapsed(p->GetElapsed() + fElapsed);
        if (p->GetElapsed() < p->GetPeriod())
            continue;
        // A stub left with no object or map views is removed from the map during this same walk
        // instead of being updated.
        if (p->GetViewCount() < 1)
        {
            DeleteConnectedSyncStub(p->GetStubPair());
            continue;
        }
        p->Update();
        // Elapsed restarts at 0, not at the overshoot. With period 0.1 and ticks of 0.06, the
        // second tick reaches 0.12, updates, and starts again from 0, so 0.02 is dropped.
        p->SetElapsed(0);
    }
    m_SyncStubMap.CloseGet(iHandle);
    ForEach(m_SwitchingMap,
            [&](TScSyncBase* p) { static_cast<TScSyncObj*>(p)->_SwitchSyncRoleProcess(iTicks, fElapsed); });
}

void TScSyncSystem::DisconnectBoundTo(TUtSafePtrMap<int, TScSyncBase>& bases, TDsStub* pStub)
{
    // Only bases whose connect stub id equals this stub's pair are disconnected; the others in the
    // map are left as they are.
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    ForEach(bases,
            [&](TScSyncBase* p)
            {
                if (p->ConnectSyncStubID() == pair)
                    p->Disconnect(3, false, true, pStub, false);
            });
}

// A null stub is ignored. The peer's sync stub and all its views go first, then every base bound
// to that peer is disconnected in each of the three registries.
void TScSyncSystem::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    if (pStub == nullptr)
        return;
    DeleteConnectedSyncStub(TScSyncBase::StubPairOf(pStub));
    DisconnectBoundTo(m_SyncBaseMap, pStub);
    DisconnectBoundTo(m_ConnectingMap, pStub);
    DisconnectBoundTo(m_SwitchingMap, pStub);
}

// ---------------------------------------------------------------------------
// Dumps

void TScSyncSystem::DumpSyncStubCount(TUtString& sOut) const
{
    sOut.Format("# of Connected SyncStub: %d\n", m_SyncStubMap.Count());
}

void TScSyncSystem::DumpSyncStubs()
{
    int iHandle = -1;
    for (TScSyncStub* p = m_SyncStubMap.GetFirst(iHandle); p != nullptr; p = m_SyncStubMap.GetNext(iHandle))
        p->Dump();
    m_SyncStubMap.CloseGet(iHandle);
}

void TScSyncSystem::DumpSyncBases()
{
    // Writes one log line per registered base, for example "3.7 Subscriber 1.2,1.5", listing the
    // pairs of the peers holding a view of it. PeersOf walks every stub for each base.
    ForEach(m_SyncBaseMap,
            [&](TScSyncBase* p)
            {
                TUtString sLine;
                sLine.Format("%d.%d Subscriber ", p->GetSyncType(), p->GetSyncID());
                const char* pcSeparator = "";
                for (const TUtIntTypeIntID& pair : PeersOf(p))
                {
                    sLine.AppendFormat("%s%d.%d", pcSeparator, pair.m_iType, pair.m_iID);
                    pcSeparator = ",";
                }
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s\n", sLine.GetBuffer());
            });
}

int TScSyncSystem::GetSyncObjectCount()
{
    // The count comes from TScSyncBase itself, not from the registries of this system.
    return TScSyncBase::GetLiveCount();
}

// ---------------------------------------------------------------------------
// Object handlers

void TScSyncSystem::ReplySwitchFail(TDsStub* pStub, uint32_t uSyncTypeID, int iCode)
{
    // Tells the peer that a role switch failed, with the object's type-id and the error code.
    TScMsgSwitchSyncRoleFailRslt reply;
    reply.m_uSyncTypeID = uSyncTypeID;
    reply.m_iErrorCode = iCode;
    pStub->SendMsg(&reply, true);
}

void TScSyncSystem::OnSyncObjConnect(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pConnect = static_cast<TScMsgConnect*>(pMsg);
    const char* pcTitle = "TScSyncSystem::OnSyncObjConnect()";
    const int iSyncTypeID = int(pConnect->m_uSyncTypeID);
    auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    // One refusal, with reason 2 and counter 0, is built up front and serves both the unknown-id
    // case and the refused-levels case.
    TScMsgDisconnect refusal;
    refusal.m_uSyncTypeID = pConnect->m_uSyncTypeID;
    refusal.m_iReason = 2;
    refusal.m_uChangeCounter = 0;
    if (pSyncObj == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "can't find SyncObj - id:%d, ignore this message !", iSyncTypeID);
        pStub->SendMsg(&refusal, true);
        return;
    }
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    // The view is created, or reset if it already exists, before the levels are checked, so a
    // refusal has to remove it again.
    auto* pView = static_cast<TScConnectedSyncObj*>(AddConnectedSyncBase(pSyncObj, pair));
    TUT_ASSERT(pView);
    const int iDL = ClampLevel(pConnect->m_iSyncLevelDL, pcTitle);
    const int iUL = ClampLevel(pConnect->m_iSyncLevelUL, pcTitle);
    if (!pSyncObj->AcceptSyncLevels(pStub, iDL, iUL))
    {
        // Refused levels would leave the two sides disagreeing on every
        // record: the proxy is told at once and both end disconnected.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "SyncObj %d refused the levels %d/%d of stub(%d:%d)", iSyncTypeID, iDL, iUL, pair.m_iType,
                  pair.m_iID);
        // The sync stub exists here because AddConnectedSyncBase created it if it was missing.
        if (TScSyncStub* pSyncStub = m_SyncStubMap.Find(pair))
            pSyncStub->RemoveConnectedView(pSyncObj);
        pStub->SendMsg(&refusal, true);
        return;
    }
    // Both levels are clamped before they are offered to the object and stored in the view.
    pView->SetSyncLevels(iDL, iUL);
    // The view starts from the change counter the peer sent in its connect message.
    pView->SetLastSentChangeCount(pConnect->m_uChangeCounter);
    // Nothing is sent here: the full contents go out in the stub's next update step.
    pView->RequestStream(TScSyncStub::STREAM_FIRST_UPDATE);
}

void TScSyncSystem::OnSyncObjDisconnect(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pDisconnect = static_cast<TScMsgDisconnect*>(pMsg);
    // An unknown type-id, or one registered as a map, is dropped without a reply.
    TScSyncBase* pSyncObj = FindSyncBase(int(pDisconnect->m_uSyncTypeID), TScSyncBase::SYNC_KIND_OBJ);
    if (pSyncObj == nullptr)
        return;
    if (pSyncObj->IsProxy() && pSyncObj->ConnectSyncStubID() != TScSyncBase::StubPairOf(pStub))
    {
        // Only its owner can end a proxy's connection; another peer loses its view.
        RemoveConnectedSyncBase(pSyncObj, pStub, false);
        return;
    }
    if (pSyncObj->IsProxy())
        pSyncObj->SetChangeCount(pDisconnect->m_uChangeCounter);
    pSyncObj->Disconnect(pDisconnect->m_iReason, false, true, pStub, false);
}

void TScSyncSystem::OnSyncObjFirstTimeUpdateAll(TDsMsg* pMsg, TDsStub* pStub)
{
    // The streaming message unserializes itself against the stub and this system; the object views
    // are found inside that call.
    static_cast<TScMsgT*>(pMsg)->UnSerialize(pStub, this);
}

void TScSyncSystem::OnSyncObjUpdateChanged(TDsMsg* pMsg, TDsStub* pStub)
{
    static_cast<TScMsgT*>(pMsg)->UnSerialize(pStub, this);
}

// Needs both a registered object and a view of it from the sender. Unlike a connect, refused
// levels get no reply: the view simply keeps its old levels.
void TScSyncSystem::OnSyncObjSyncLevelChanged(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pLevels = static_cast<TScMsgSyncLevelChanged*>(pMsg);
    const char* pcTitle = "TScSyncSystem::OnSyncObjSyncLevelChanged";
    const int iSyncTypeID = int(pLevels->m_uSyncTypeID);
    auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "Not Found %d", iSyncTypeID);
        return;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle, "TypeID %d", iSyncTypeID);
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    auto* pView = static_cast<TScConnectedSyncObj*>(FindConnectedSyncBase(pair, pSyncObj));
    if (pView == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "OnSyncObjSyncLevelChanged",
                  "Stub(%d:%d) can't found syncobj(%d:%d) in it, skip change..\nthe stub is not connected...",
                  pair.m_iType, pair.m_iID, pSyncObj->GetSyncType(), pSyncObj->GetSyncID());
        return;
    }
    const int iDL = ClampLevel(pLevels->m_iSyncLevelDL, pcTitle);
    const int iUL = ClampLevel(pLevels->m_iSyncLevelUL, pcTitle);
    if (pSyncObj->AcceptSyncLevels(pStub, iDL, iUL))
        pView->SetSyncLevels(iDL, iUL);
}

// An owner offers this process the role for an object this process holds as a proxy.
void TScSyncSystem::OnSyncObjSwitchSyncRoleFromOwner(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pOffer = static_cast<TScMsgSwitchSyncRoleFromOwner*>(pMsg);
    const char* pcTitle = "TScSyncSystem::OnSyncObjSwitchSyncRoleFromOwner()";
    const int iSyncTypeID = int(pOffer->m_uSyncTypeID);
    auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle, "Can't find SyncObj - id:%d",
                  iSyncTypeID);
        ReplySwitchFail(pStub, pOffer->m_uSyncTypeID, SW_SR_SYNCOBJ_NOT_FOUND);
        return;
    }
    // Only the proxy's own owner can offer it the role.
    if (!pSyncObj->IsProxy() || pSyncObj->ConnectSyncStubID() != TScSyncBase::StubPairOf(pStub))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "SyncRole is not Proxy(SyncObj:%d), reply TScBase::SW_SR_NOT_PROXY !", iSyncTypeID);
        ReplySwitchFail(pStub, pOffer->m_uSyncTypeID, SW_SR_NOT_PROXY);
        return;
    }
    // The proxy becomes owner with an empty pair and the maximum level.
    pSyncObj->SwitchSyncRoleToOwner(TUtIntTypeIntID(), TScBase::SYNC_ELEMENT_LEVEL_MAX, 0);
}

// A proxy asks this owner for the role. The owner sends its content and becomes a proxy bound to
// that peer.
void TScSyncSystem::OnSyncObjSwitchSyncRoleFromProxy(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pAsk = static_cast<TScMsgSwitchSyncRoleFromProxy*>(pMsg);
    const char* pcTitle = "TScSyncSystem::OnSyncObjSwitchSyncRoleFromProxy()";
    const int iSyncTypeID = int(pAsk->m_uSyncTypeID);
    auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle, "Can't find SyncObj - id:%d",
                  iSyncTypeID);
        ReplySwitchFail(pStub, pAsk->m_uSyncTypeID, SW_SR_SYNCOBJ_NOT_FOUND);
        return;
    }
    if (pSyncObj->GetSyncRole() != SYNC_ROLE_OWNER)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "SyncRole is not Owner(SyncObj:%d), reply TScBase::SW_SR_NOT_OWNER !", iSyncTypeID);
        ReplySwitchFail(pStub, pAsk->m_uSyncTypeID, SW_SR_NOT_OWNER);
        return;
    }
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    auto* pView = static_cast<TScConnectedSyncObj*>(FindConnectedSyncBase(pair, pSyncObj));
    // A sender with no view of the object gets no reply at all.
    if (pView == nullptr)
        return;
    // The role goes only to the stub it was offered to, or where the object agrees.
    const bool bOffered = pSyncObj->GetSwitchState() == 2 && pSyncObj->SwtichSyncStubID() == pair;
    if (!bOffered && !pSyncObj->AcceptSwitchSyncRole(pStub))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "SyncObj %d was not offered to stub(%d:%d), switch refused", iSyncTypeID, pair.m_iType,
                  pair.m_iID);
        ReplySwitchFail(pStub, pAsk->m_uSyncTypeID, SW_SR_UNSPECIFIED);
        return;
    }
    // The content goes out before the role changes, so it is serialized while this side is still
    // the owner.
    TScMsgUpdateOneSyncObj content;
    content.Serialize(pSyncObj, pView);
    pStub->SendMsg(&content, true);
    pSyncObj->SwitchSyncRole(SYNC_ROLE_PROXY, pair, ClampLevel(pAsk->m_iSyncLevelDL, pcTitle),
                             ClampLevel(pAsk->m_iSyncLevelUL, pcTitle), pView);
}

// Type-id 0 is only logged. Otherwise the object leaves the switching map by its id and, if it is
// still registered, hears of the error code.
void TScSyncSystem::OnSyncObjSwitchSyncRoleFailRslt(TDsMsg* pMsg, TDsStub*)
{
    auto* pFail = static_cast<TScMsgSwitchSyncRoleFailRslt*>(pMsg);
    const int iSyncTypeID = int(pFail->m_uSyncTypeID);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TScSyncSystem::OnSyncObjSwitchSyncRoleFailRslt()",
              "Switch SyncRole Fail! SyncObj-id:%d, ErrCode: %d:%s!", iSyncTypeID, pFail->m_iErrorCode,
              TScSwitchSyncRoleErrorText(pFail->m_iErrorCode));
    if (iSyncTypeID == 0)
        return;
    RemoveSwitchingSyncObj(iSyncTypeID);
    if (auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ)))
        pSyncObj->FailSwitchSyncRole(pFail->m_iErrorCode);
}

void TScSyncSystem::OnSyncObjUpdateOneSyncObj(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pContent = static_cast<TScMsgUpdateOneSyncObj*>(pMsg);
    const char* pcTitle = "TScSyncSystem::OnSyncObjUpdateOneSyncObj()";
    int32_t iSyncTypeID = 0;
    // A message whose type-id can't be read is dropped without a reply.
    if (!pContent->ReadTypeID(iSyncTypeID))
        return;
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    auto* pSyncObj = static_cast<TScSyncObj*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    auto* pView =
        pSyncObj ? static_cast<TScConnectedSyncObj*>(FindConnectedSyncBase(pair, pSyncObj)) : nullptr;
    if (pView == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle, "Can't find SyncObj - id:%d",
                  iSyncTypeID);
        ReplySwitchFail(pStub, uint32_t(iSyncTypeID), SW_SR_SYNCOBJ_NOT_FOUND);
        return;
    }
    // Checked before anything is read: only the proxy's owner hands it content.
    if (!pSyncObj->IsProxy() || pSyncObj->ConnectSyncStubID() != pair)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "SyncRole is not Proxy(SyncObj:%d), reply TScBase::SW_SR_NOT_PROXY !", iSyncTypeID);
        ReplySwitchFail(pStub, uint32_t(iSyncTypeID), SW_SR_NOT_PROXY);
        return;
    }
    // The content is applied only when it was read completely, but the switch to owner happens in
    // either case.
    if (pContent->ReadContent(pSyncObj, pView))
        pSyncObj->ApplyReceivedContent();
    pSyncObj->SwitchSyncRole(SYNC_ROLE_OWNER, TUtIntTypeIntID(), TScBase::SYNC_ELEMENT_LEVEL_MAX, 0, pView);
}

// ---------------------------------------------------------------------------
// Map handlers

void TScSyncSystem::OnSyncMapConnect(TDsMsg* pMsg, TDsStub* pStub)
{
    // The map counterpart of an object connect. An unknown map is refused with reason 5.
    auto* pConnect = static_cast<TScMapMsgConnect*>(pMsg);
    const int iSyncTypeID = int(pConnect->m_uSyncTypeID);
    auto* pSyncMap = static_cast<TScSyncMap*>(FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_MAP));
    if (pSyncMap == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TScSyncSystem::OnSyncMapConnect()",
                  "can't find SyncMap - id:%d, ignore this message !", iSyncTypeID);
        TScMapMsgDisconnect reply;
        reply.m_uSyncTypeID = pConnect->m_uSyncTypeID;
        reply.m_uChangeCounter = 0;
        reply.m_iReason = 5;
        pStub->SendMsg(&reply, true);
        return;
    }
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    auto* pView = static_cast<TScConnectedSyncMap*>(AddConnectedSyncBase(pSyncMap, pair));
    TUT_ASSERT(pView);
    // The view starts from the change counter the peer sent.
    pView->SetLastSentChangeCount(pConnect->m_uChangeCounter);
    TScSyncMap::ContainerMap& containers = *pSyncMap->GetContainerMap();
    int iHandle = -1;
    // Every container the map holds now is queued on the view as inserted, so the first map update
    // carries the whole map.
    for (TScContainer* p = containers.GetFirst(iHandle); p != nullptr; p = containers.GetNext(iHandle))
        pView->AddInserted(p->GetContainerID());
    containers.CloseGet(iHandle);
    // Unlike the object connect, the map update is sent at once instead of waiting for the stub's
    // period.
    if (TScSyncStub* pSyncStub = m_SyncStubMap.Find(pair))
        pSyncStub->UpdateMaps(pStub);
}

void TScSyncSystem::OnSyncMapConnected(TDsMsg* pMsg, TDsStub*)
{
    const char* pcTitle = "TScSyncSystem::OnSyncMapConnected()";
    const int iSyncTypeID = int(static_cast<TScMapMsgConnected*>(pMsg)->m_uSyncTypeID);
    TScSyncBase* pSyncMap = FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_MAP);
    if (pSyncMap == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "can't find SyncMap - id:%d, ignore this message !", iSyncTypeID);
        return;
    }
    // Only a map in CON_STATE_CONNECTING moves on; a repeated or late Connected is logged and
    // ignored, so OnSyncConnected runs once per connect.
    if (pSyncMap->GetConnectionState() != CON_STATE_CONNECTING)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle,
                  "Wrong connection state when receive CONNECTED message(SyncMap:%d) !", iSyncTypeID);
        return;
    }
    pSyncMap->SetConnectionState(CON_STATE_CONNECTED);
    pSyncMap->OnSyncConnected();
}

void TScSyncSystem::OnSyncMapDisconnect(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pDisconnect = static_cast<TScMapMsgDisconnect*>(pMsg);
    const int iSyncTypeID = int(pDisconnect->m_uSyncTypeID);
    TScSyncBase* pSyncMap = FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_MAP);
    if (pSyncMap == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TScSyncSystem::OnSyncMapDisconnect()",
                  "can't find SyncMap - id:%d, ignore this message !", iSyncTypeID);
        return;
    }
    // As for objects: when a proxy map gets a disconnect from a peer that is not its owner, only
    // that peer's view of the map is removed.
    if (pSyncMap->IsProxy() && pSyncMap->ConnectSyncStubID() != TScSyncBase::StubPairOf(pStub))
    {
        RemoveConnectedSyncBase(pSyncMap, pStub, false);
        return;
    }
    // An owner keeps its own count: a proxy's would hide its containers from
    // the next proxy that connects.
    if (pSyncMap->IsProxy())
        pSyncMap->SetChangeCount(pDisconnect->m_uChangeCounter);
    pSyncMap->Disconnect(pDisconnect->m_iReason, false, true, pStub, false);
}

void TScSyncSystem::OnSyncMapInsertContainers(TDsMsg* pMsg, TDsStub* pStub)
{
    // The container message unserializes itself against the stub and this system.
    static_cast<TScMapMsgT*>(pMsg)->UnSerialize(pStub, this);
}

void TScSyncSystem::OnSyncMapEraseContainers(TDsMsg* pMsg, TDsStub* pStub)
{
    static_cast<TScMapMsgT*>(pMsg)->UnSerialize(pStub, this);
}
