/*
 * Game entities that tie synchronised data to the entity system. An object entity without
 * authority buffers incoming messages and asks for authority. Stubs waiting for an author reply
 * are kept in a queue, where the pair (0,0) marks the entity's own request, and OnAuthor and
 * AcceptMessage serve that queue in order. Map entities forward container insertions and erasures
 * to the entity system only while connected. The container serialises its key and entity type.
 */
#include "Entities/VSvGameEntity.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Messages/VSvBufferedMessage.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <utility>

VSvGameObjEntity::VSvGameObjEntity(VSvEsEntitySystem* pSystem)
{
    // The three integer elements get their ids and the same sync level before they are added. The
    // entity system is set afterwards, and a null one leaves the entity without either system.
    const std::pair<TScInteger*, int> kElements[] = {
        {&m_kType, ELEMENT_ID_TYPE}, {&m_kElement3, ELEMENT_ID_3}, {&m_kPlayer, ELEMENT_ID_PLAYER}};
    for (const auto& kElement : kElements)
    {
        kElement.first->SetElementID(kElement.second);
        kElement.first->SetSyncLevel(ELEMENT_SYNC_LEVEL);
        AddSyncElement(kElement.first);
    }
    SetEntitySystem(pSystem);
}

VSvGameObjEntity::~VSvGameObjEntity() = default;

void VSvGameObjEntity::OnSyncConnected()
{
    if (m_pSystem)
        m_pSystem->OnObjEntityConnected(this);
}

void VSvGameObjEntity::OnSyncDisconnected(int iReason)
{
    // The peer count is logged only when the sync system is a VSvEnSyncSystem.
    VSvEnSyncSystem* pSync = m_pSystem ? GetSyncSystem() : nullptr;
    if (pSync)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Game Object Disconnected..%d",
                  pSync->CountConnectedSyncStubs(this));
    else
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Game Object Disconnected..");
    if (m_pSystem)
        m_pSystem->OnObjEntityDisconnected(this);
}

void VSvGameObjEntity::OnSyncNotify(uint16_t uNotifyTag)
{
    if (m_pSystem)
        m_pSystem->OnObjEntityChanged(this, uNotifyTag);
}

void VSvGameObjEntity::OnSyncRoleSwitched()
{
    if (m_pSystem)
        m_pSystem->OnObjEntityRoleSwitched(this);
}

void VSvGameObjEntity::SetEntitySystem(VSvEsEntitySystem* pSystem)
{
    // A null system is ignored, so an entity keeps any system it already has.
    if (!pSystem)
        return;
    m_pSystem = pSystem;
    SetSyncSystem(pSystem->GetSyncSystem());
}

TDsStub* VSvGameObjEntity::FindStub(const TUtIntTypeIntID& kPair) const
{
    TScSyncSystemIf* pSync = TScSyncObj::GetSyncSystem();
    // A null pair, the entity's own marker, never looks up a stub.
    return pSync && !kPair.IsNull() ? pSync->FindStub(kPair) : nullptr;
}

void VSvGameObjEntity::QueueStub(int iStubType, int iStubID)
{
    const TUtIntTypeIntID kPair(iStubType, iStubID);
    // Each pair is kept once, which lets the loop in OnAuthor end and makes repeated (0,0) markers
    // a single request.
    if (std::find(m_kWaitingStubs.begin(), m_kWaitingStubs.end(), kPair) == m_kWaitingStubs.end())
        m_kWaitingStubs.push_back(kPair);
}

void VSvGameObjEntity::OnQueryAuthor(TDsStub* pStub)
{
    TUT_ASSERT(m_pSystem);
    if (m_bAuthority || !pStub)
        return;
    // While others wait, this stub joins the queue so replies keep their order. Otherwise it is
    // answered at once.
    if (!m_kWaitingStubs.empty())
        QueueStub(pStub->GetStubType(), pStub->StubID());
    else
        m_pSystem->SendAuthor(this, pStub);
}

bool VSvGameObjEntity::AcceptMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    // Missing input is let through without buffering. false is returned only when the message is
    // buffered.
    if (!m_pSystem || !pMsg || !pStub)
        return true;
    // Direct mode is set only by OnAuthor while it flushes. A message then serves one pending
    // author reply and passes through.
    if (m_bDirect)
    {
        if (m_bAuthority)
        {
            if (TDsStub* pConnect = FindStub(ConnectSyncStubID()))
                m_pSystem->SendAuthor(this, pConnect);
        }
        else if (!m_kWaitingStubs.empty())
        {
            const TUtIntTypeIntID kPair = m_kWaitingStubs.front();
            m_kWaitingStubs.pop_front();
            if (TDsStub* pWaiting = FindStub(kPair))
                m_pSystem->SendAuthor(this, pWaiting);
        }
        return true;
    }
    // A copy of the message is kept with the sender's stub type and id, so the stub can be found
    // again when the message is replayed.
    m_kBufferedMessages.push_back(std::make_unique<VSvBufferedMessage>(
        m_pSystem->GetParentApp(), TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID()), *pMsg));
    if (m_bAuthority)
    {
        if (TDsStub* pConnect = FindStub(ConnectSyncStubID()))
            m_pSystem->SendQueryAuthor(this, pConnect);
    }
    else
        QueueStub(0, 0);
    return false;
}

// With authority, the buffered messages are replayed in direct mode and the asker gets its author
// reply. Without it, one waiting pair is served per call. For example, with the queue
// [(0,0),(5,2)] the marker flushes the buffer, then (5,2) gets its reply and the call returns.
void VSvGameObjEntity::OnAuthor(TDsStub* pStub)
{
    TUT_ASSERT(m_pSystem);
    if (m_bAuthority)
    {
        m_bDirect = true;
        FlushBufferedMessages();
        if (pStub)
            m_pSystem->SendAuthor(this, pStub);
        m_bDirect = false;
        return;
    }
    // One pair a call; the entity's own request is served here and the list
    // goes on. The list holds each pair once, so this ends.
    while (!m_kWaitingStubs.empty())
    {
        const TUtIntTypeIntID kPair = m_kWaitingStubs.front();
        m_kWaitingStubs.pop_front();
        if (!kPair.IsNull())
        {
            if (TDsStub* pWaiting = FindStub(kPair))
                m_pSystem->SendAuthor(this, pWaiting);
            return;
        }
        FlushBufferedMessages();
    }
}

void VSvGameObjEntity::SetAuthority(bool bAuthority)
{
    m_bAuthority = bAuthority;
    // Gaining authority always leaves direct mode.
    if (bAuthority)
        m_bDirect = false;
}

void VSvGameObjEntity::FlushBufferedMessages()
{
    // Taken out first: a handler may buffer again for this entity.
    std::deque<std::unique_ptr<VSvBufferedMessage>> kRecords;
    // The swap leaves m_kBufferedMessages empty while the handlers run.
    kRecords.swap(m_kBufferedMessages);
    TDsApp* pApp = m_pSystem ? m_pSystem->GetParentApp() : nullptr;
    for (const auto& pRecord : kRecords)
    {
        TDsStub* pStub = FindStub(pRecord->GetStubKey());
        // A record whose stub can no longer be found is dropped unhandled. Every record is
        // discarded either way.
        if (pApp && pStub && pRecord->GetMsg())
            pApp->HandleMsg(pRecord->GetMsg(), pStub);
    }
    kRecords.clear();
    VSvEnSyncSystem* pSync = GetSyncSystem();
    if (!pSync)
        return;
    // After the replay, each peer's sync stub is updated.
    for (const TUtIntTypeIntID& kPair : pSync->PeersOf(this))
        if (TScSyncStub* pSyncStub = pSync->FindSyncStub(kPair))
            pSyncStub->Update();
}

bool VSvGameMeContainer::SerializeTo(TUtMemoryStream& stream)
{
    stream.SetCheckedMode(false);
    // The key is written first, and the type is written even if that write fails. The result is
    // true only when both succeed.
    const bool bKey = stream.WriteInt(GetKey(), 32);
    return stream.WriteInt(m_iEntityType, 32) && bKey;
}

bool VSvGameMeContainer::SerializeFrom(TUtMemoryStream& stream)
{
    stream.SetCheckedMode(false);
    // The read order matches SerializeTo. The short-circuit skips the type when the key read
    // fails.
    return stream.ReadInt(m_iKey, 32) && stream.ReadInt(m_iEntityType, 32);
}

// Passes true, so this map's container table owns its containers.
VSvGameMapEntity::VSvGameMapEntity(VSvEsEntitySystem* pSystem) : VSvEnMapEntity(true), m_pSystem(pSystem) {}

void VSvGameMapEntity::OnSyncConnected()
{
    if (m_pSystem)
        m_pSystem->OnMapEntityConnected(this);
}

void VSvGameMapEntity::OnContainerInserted(TScContainer* pContainer)
{
    if (!m_pSystem || GetConnectionState() != CON_STATE_CONNECTED)
        return;
    // Any other container type is asserted against, since the entity system expects a
    // VSvGameMeContainer.
    VSvGameMeContainer* pESEC = dynamic_cast<VSvGameMeContainer*>(pContainer);
    TUT_ASSERT(pESEC);
    m_pSystem->OnMapEntityInserted(pESEC);
}

void VSvGameMapEntity::OnContainerErasing(TScContainer* pContainer)
{
    if (!m_pSystem || GetConnectionState() != CON_STATE_CONNECTED)
        return;
    VSvGameMeContainer* pESEC = dynamic_cast<VSvGameMeContainer*>(pContainer);
    TUT_ASSERT(pESEC);
    m_pSystem->OnMapEntityErased(pESEC);
}
