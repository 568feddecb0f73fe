/*
 * The client's side of the scene. A create-map message from a permitted stub either resets the map
 * already registered under that type and sync id or makes a new replica map, and the map is
 * connected to the sending stub. When the map reports that it is connected, the replica objects
 * are matched to its containers or created, placed on the delay-load list, and objects the map no
 * longer lists are removed. RunDelayLoadList then connects the queued objects a few at a time. A
 * container inserted later connects its object at once and takes it off the list. The listener
 * hears each creation, connection and removal.
 */
#include "EntitySystem/VSvEsEntitySystem.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStub.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Entities/VSvGameEntity.h"
#include "Sync/TScBase.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <map>

namespace
{
const char* const kCreateMapTitle = "VSvCtEntitySystem::OnCreateMap";
const char* const kMapConnectedTitle = "VSvCtEntitySystem::OnMapEntityConnected";

// Shared by SendAuthor and SendQueryAuthor: false without an entity or a stub, else whatever the
// stub's send returns.
template <class Msg> bool SendEntityMsg(VSvEnObjEntity* pEntity, TDsStub* pStub)
{
    if (!pEntity || !pStub)
        return false;
    Msg kMsg;
    kMsg.m_iEntityType = pEntity->GetEntityType();
    kMsg.m_iEntityID = pEntity->GetEntityID();
    return pStub->SendMsg(&kMsg, true);
}
} // namespace

bool VSvEsEntitySystem::RegisterFactoryEntries()
{
    // The system travels as the void* context, and the lambda casts it back so each scene entry
    // reaches this system's InsertMsgFactoryEntry.
    return VSvInsertSceneMsgEntries(
        [](TDsSerializableFactoryEntry* pEntry, void* pThis)
        { return static_cast<VSvEsEntitySystem*>(pThis)->InsertMsgFactoryEntry(pEntry); },
        this);
}

VSvEnSyncSystem* VSvEsEntitySystem::GetSyncSystem() const
{
    TDsApp* pApp = GetParentApp();
    // Null when there is no parent application, or when its system 118 is not a VSvEnSyncSystem.
    return pApp ? dynamic_cast<VSvEnSyncSystem*>(pApp->FindSystem(TSC_SYNC_SYSTEM_ID)) : nullptr;
}

bool VSvEsEntitySystem::SendAuthor(VSvEnObjEntity* pEntity, TDsStub* pStub)
{
    return SendEntityMsg<VSvScMsgAuthor>(pEntity, pStub);
}

bool VSvEsEntitySystem::SendQueryAuthor(VSvEnObjEntity* pEntity, TDsStub* pStub)
{
    return SendEntityMsg<VSvScMsgQueryAuthor>(pEntity, pStub);
}

VSvCtEntitySystem::VSvCtEntitySystem() = default;

VSvCtEntitySystem::~VSvCtEntitySystem()
{
    Clear();
}

void VSvCtEntitySystem::RegisterMsgFunctions()
{
    TDS_MSG_FUN(ID_OF_VSvScMsgCreateMap, OnRecvCreateMap);
    TDS_MSG_FUN(ID_OF_VSvScMsgCreateResult, OnRecvCreateEntityResult);
}

void VSvCtEntitySystem::OnRecvCreateMap(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pCreate = dynamic_cast<VSvScMsgCreateMap*>(pMsg);
    if (!pCreate || !pStub)
        return;
    // The proxy connects through the sender: only the stubs named for it may send one.
    if (!IsCreateMapStubType(pStub->GetStubType()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kCreateMapTitle,
                  "Map Type %d id %d from Stub(%d:%d) refused", pCreate->m_iMapType, pCreate->m_iMapID,
                  pStub->GetStubType(), pStub->StubID());
        return;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kCreateMapTitle, "Connect to Type %d ID %d",
              pStub->GetStubType(), pStub->StubID());
    const int iType = pCreate->m_iMapType;
    const int iID = pCreate->m_iMapID;
    VSvEnSyncSystem* pSync = GetSyncSystem();
    // Types outside VSV_MIN_ENTITY_TYPE..VSV_MAX_ENTITY_TYPE, or a missing sync system, are logged
    // and dropped before any map is touched.
    if (iType < VSV_MIN_ENTITY_TYPE || iType > VSV_MAX_ENTITY_TYPE || !pSync)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kCreateMapTitle,
                  pSync ? "Map Type %d id %d refused" : "Map Type %d id %d: no sync system", iType, iID);
        return;
    }
    VSvGameMapEntity* pMap = m_kGameMaps.Find(iType);
    // Same type and same sync id: the map is reused in place. It is disconnected, its containers
    // are cleared and its change count is reset, and the Connect below starts it again.
    if (pMap && pMap->GetSyncID() == iID)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kCreateMapTitle,
                  " Map Type %d id %d already exist, clear all", iType, iID);
        pMap->Disconnect(4, true, true, nullptr, false);
        // A fresh table: the old containers go without notifications.
        pMap->SetContainerMap(new TScSyncMap::ContainerMap(false), true);
        pMap->SetChangeCount(TSC_NO_CHANGE);
    }
    else
    {
        // A different map of this type is taken out of the current-map slot and the delay list
        // before the new map is stored under the same type.
        if (pMap)
            ForgetMap(pMap);
        pMap = new VSvGameMapEntity(this);
        pMap->SetSyncSystem(pSync);
        pMap->SetEntityType(iType);
        pMap->Register(iID);
        m_kGameMaps.Insert(iType, pMap);
    }
    // Once connected, the map's OnSyncConnected raises OnMapEntityConnected, which fills the
    // object list.
    pMap->Connect(TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID()), 0.0f);
}

void VSvCtEntitySystem::OnRecvCreateEntityResult(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pResult = dynamic_cast<VSvScMsgCreateResult*>(pMsg);
    // Only a non-zero result is logged; success, or a message of another class, passes silently.
    if (pResult && pResult->m_iResult != 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "VSvCtEntitySystem::VSvScMsgCreateResult Fail", "Create Type %d, Create ID %d",
                  pResult->m_iObjType, pResult->m_iObjID);
}

void VSvCtEntitySystem::OnMapEntityConnected(VSvGameMapEntity* pMap)
{
    TUT_ASSERT(GetParentApp());
    TUT_ASSERT(pMap);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kMapConnectedTitle, "%s", "");
    if (m_pListener)
        m_pListener->OnMapEntityConnected(pMap);
    if (pMap->GetContainerCount() == 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kMapConnectedTitle,
                  "MapEntity Empty MapID(%d)", pMap->GetSyncID());
    // The delay list is rebuilt from nothing for this map, so entities queued for an earlier map
    // are never connected through it.
    m_pCurrentMap = pMap;
    m_kDelayLoad.clear();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "             VSvCtEntitySystem::OnMapEntityConnected", "Clear delay load list");
    // kGone starts as every known entity. Each key the map still lists is erased from it. With
    // known keys {A, B} and containers {B, C}: B is kept and queued, C is created and queued, and
    // A is left in kGone and removed.
    std::map<int, VSvGameObjEntity*> kGone(m_kObjEntities.GetStorage().begin(),
                                           m_kObjEntities.GetStorage().end());
    for (const auto& kEntry : pMap->GetContainerMap()->GetStorage())
    {
        auto* pContainer = dynamic_cast<VSvGameMeContainer*>(kEntry.second);
        if (!pContainer)
            continue;
        const int iKey = pContainer->GetKey();
        VSvGameObjEntity* pEntity = m_kObjEntities.Find(iKey);
        if (pEntity)
            kGone.erase(iKey);
        else
            pEntity = _CreateObjEntity(pContainer->GetEntityType(), iKey);
        // A container whose entity cannot be made is skipped, so it is neither queued nor removed.
        if (pEntity)
            m_kDelayLoad.push_back(pEntity);
    }
    for (const auto& kEntry : kGone)
    {
        // The listener hears of the removal before RemoveObjEntity deletes the entity.
        if (m_pListener)
            m_pListener->OnObjEntityRemoved(kEntry.second);
        RemoveObjEntity(kEntry.first);
    }
}

void VSvCtEntitySystem::RunDelayLoadList(int iCount)
{
    // The stub pair is read once for the whole batch. Without a current map, a default pair is
    // used.
    const TUtIntTypeIntID kPair = m_pCurrentMap ? m_pCurrentMap->ConnectSyncStubID() : TUtIntTypeIntID();
    // Stops after iCount entities or when the list is empty; an iCount of zero or less connects
    // none.
    for (; iCount > 0 && !m_kDelayLoad.empty(); --iCount)
    {
        VSvGameObjEntity* pEntity = m_kDelayLoad.front();
        m_kDelayLoad.pop_front();
        ConnectEntity(pEntity, kPair);
    }
}

void VSvCtEntitySystem::ConnectEntity(VSvGameObjEntity* pEntity, const TUtIntTypeIntID& kStubPair)
{
    // The listener comes first, so it can set sync levels before Connect sends the request.
    if (m_pListener)
        m_pListener->OnObjEntityConnecting(pEntity);
    pEntity->Connect(kStubPair, 0.0f);
}

VSvGameObjEntity* VSvCtEntitySystem::EntityFor(VSvGameMeContainer* pContainer)
{
    VSvGameObjEntity* pEntity = m_kObjEntities.Find(pContainer->GetKey());
    return pEntity ? pEntity : _CreateObjEntity(pContainer->GetEntityType(), pContainer->GetKey());
}

void VSvCtEntitySystem::OnMapEntityInserted(VSvGameMeContainer* pContainer)
{
    TUT_ASSERT(GetParentApp());
    TUT_ASSERT(pContainer);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "  VSvCtEntitySystem::OnMapEntityInserted");
    VSvGameObjEntity* pEntity = EntityFor(pContainer);
    if (!pEntity)
        return;
    // Connected now: it must not connect a second time from the list.
    DropFromDelayLoad(pEntity);
    TScSyncMap* pMap = pContainer->GetSyncMap();
    ConnectEntity(pEntity, pMap ? pMap->ConnectSyncStubID() : TUtIntTypeIntID());
    if (m_pListener)
        m_pListener->OnMapEntityInserted(pContainer);
}

void VSvCtEntitySystem::OnMapEntityErased(VSvGameMeContainer* pContainer)
{
    // A container that is not in a map is ignored.
    TScSyncMap* pMap = pContainer ? pContainer->GetSyncMap() : nullptr;
    if (!pMap)
        return;
    // The key is read while the container is still in its map, because GetKey prefers the map's
    // key to the stored one.
    const int iKey = pContainer->GetKey();
    if (VSvGameObjEntity* psoeEntity = m_kObjEntities.Find(iKey))
    {
        if (m_pListener)
            m_pListener->OnObjEntityRemoved(psoeEntity);
        RemoveObjEntity(iKey);
    }
    pMap->EraseContainer(pContainer);
}

void VSvCtEntitySystem::OnObjEntityConnected(VSvGameObjEntity* pEntity)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "  VSvCtEntitySystem::OnObjEntityConnected");
    if (m_pListener)
        m_pListener->OnObjEntityConnected(pEntity);
}

void VSvCtEntitySystem::Clear()
{
    // The delay list and the current-map pointer are cleared before the owning maps delete their
    // entries, so no pointer to a deleted object is left behind.
    m_kDelayLoad.clear();
    m_pCurrentMap = nullptr;
    m_kGameMaps.RemoveAll();
    m_kObjEntities.RemoveAll();
}

void VSvCtEntitySystem::RemoveObjEntity(int iKey)
{
    // Called before Remove deletes the entity, so the delay list never keeps a dangling pointer.
    DropFromDelayLoad(m_kObjEntities.Find(iKey));
    m_kObjEntities.Remove(iKey);
}

void VSvCtEntitySystem::DropFromDelayLoad(VSvGameObjEntity* pEntity)
{
    for (auto it = m_kDelayLoad.begin(); it != m_kDelayLoad.end();)
        it = *it == pEntity ? m_kDelayLoad.erase(it) : it + 1;
}

void VSvCtEntitySystem::ForgetMap(VSvGameMapEntity* pMap)
{
    // Only the current map's loss matters; for any other map nothing changes.
    if (m_pCurrentMap != pMap)
        return;
    m_pCurrentMap = nullptr;
    m_kDelayLoad.clear();
}

VSvGameObjEntity* VSvCtEntitySystem::FindObjEntity(int iEntityType, int iEntityID) const
{
    // Built in unsigned arithmetic so a type of 128 or more does not overflow a signed shift. For
    // example, type 3 and id 5 give 0x03000005.
    return m_kObjEntities.Find(int((uint32_t(iEntityType) << 24) + uint32_t(iEntityID)));
}

int VSvCtEntitySystem::CountPlayerEntities() const
{
    int iCount = 0;
    for (const auto& kEntry : m_kObjEntities.GetStorage())
        iCount += kEntry.second->IsPlayer();
    return iCount;
}

int VSvCtEntitySystem::CountNpcEntities() const
{
    // Every entity that is not a player counts as an NPC.
    return m_kObjEntities.Count() - CountPlayerEntities();
}

bool VSvCtEntitySystem::SendCreateObject(int iEntityID, VSvGameObjEntity* pEntity, TDsStub* pStub)
{
    if (!pEntity || !pStub)
        return false;
    VSvScMsgCreateObject kMsg;
    kMsg.Fill(pEntity);
    // The id overrides whatever Fill took from the entity.
    kMsg.m_iObjID = iEntityID;
    return pStub->SendMsg(&kMsg, true);
}

VSvGameObjEntity* VSvCtEntitySystem::_CreateObjEntity(int iEntityType, int iContainerKey)
{
    const char* pcTitle = "VSvCtEntitySystem::_CreateObjEntity";
    // The requested type is checked first, and the entity's own type element is checked after
    // creation, since the creator may set a different one.
    if (iEntityType < VSV_MIN_ENTITY_TYPE || iEntityType > VSV_MAX_ENTITY_TYPE)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "Entity type %d of %d refused",
                  iEntityType, iContainerKey);
        return nullptr;
    }
    VSvGameObjEntity* pNewEntity = _NewGameEntity(iEntityType, iContainerKey);
    if (!pNewEntity)
        return nullptr;
    // Setting the entity system is also what gives the entity its sync system, which is checked
    // next.
    pNewEntity->SetEntitySystem(this);
    const int iOwnType = pNewEntity->GetEntityType();
    if (!pNewEntity->GetSyncSystem() || iOwnType < VSV_MIN_ENTITY_TYPE || iOwnType > VSV_MAX_ENTITY_TYPE)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "Entity of type %d cannot register",
                  iOwnType);
        // Not yet registered or stored, so deleting it here leaves no references.
        delete pNewEntity;
        return nullptr;
    }
    // The sync id is the key's low 24 bits, while the store uses the full key; key 0x03000005
    // registers as id 5.
    pNewEntity->Register(iContainerKey & 0xFFFFFF);
    m_kObjEntities.Insert(iContainerKey, pNewEntity);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, pcTitle, "CreateObjEntity %d %d", iEntityType,
              iContainerKey);
    return pNewEntity;
}

VSvGameObjEntity* VSvCtEntitySystem::_NewGameEntity(int iEntityType, int iContainerKey)
{
    // The process-wide creator comes first, and the listener is only the fallback.
    VSvGameObjEntity* pEntity = NewGameEntity(iEntityType);
    if (!pEntity && m_pListener)
        pEntity = m_pListener->CreateGameEntity(iEntityType, iContainerKey);
    if (!pEntity)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "_NewGameEntity",
                  "GameEntity not Crated type %d", iEntityType);
    return pEntity;
}
