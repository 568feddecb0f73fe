/*
 * Answers the player system's room messages on the gamebase and on the regions. RoomService takes
 * each entry request from a running client stub and checks it against the Directory's client
 * record and the scenario's players. It records every checked request in m_kEntries and answers
 * only the client's own requests, with the scenario's entry result. An admitted entry also gets
 * the region's address, and the client's first admitted entry also gets the community's address.
 * LeaveRecorder only records each leave message as it arrived.
 */
#include "Rooms.h"

#include "Server.h"
#include "ServerParts.h"

#include "player/PlayerMsgs.h"
#include "player/RoomStates.h"

#include "Distributed/TDsStub.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtReport.h"

#include <cstdint>
#include <utility>

namespace platformserver
{
namespace
{
// The answer to a room ENTERRESULTS lacks.
const int kNoSuchRoom = 2;
} // namespace

RoomService::RoomService(const Scenario& kScenario, Directory& kDirectory, GamebaseApp& kGamebase)
    : m_kScenario(kScenario), m_kDirectory(kDirectory), m_kGamebase(kGamebase)
{
}

int RoomService::GetSystemID() const
{
    return Nx::PLAYER_SYSTEM_ID;
}

bool RoomService::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SPRMSG_ENTER_REGION>);
}

// Pairs each scenario room's region id with its state cut to 16 bits and writes them all into one
// region-state message. If the writer refuses the list, nothing is sent.
void RoomService::SendRoomStates(TDsStub* pStub)
{
    if (m_kScenario.kRoomStates.empty())
        return;
    std::vector<std::pair<int32_t, uint16_t>> kStates;
    for (const RoomValue& kRoom : m_kScenario.kRoomStates)
        kStates.emplace_back(kRoom.iRegionID, uint16_t(kRoom.iValue));
    VSvMsgRegionState kMsg;
    if (Nx::WriteRoomStates(*kMsg.GetSendStream(), kStates))
        m_kGamebase.SendToStub(&kMsg, pStub);
}

// Returns false only for messages that are not entry requests. Every entry request counts as
// handled, including those dropped without an answer or a record.
bool RoomService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pEnter = dynamic_cast<Nx::SPRMSG_ENTER_REGION*>(pMsg);
    if (pEnter == nullptr)
        return false;
    // Requests that do not come from a running client stub are dropped before anything is
    // recorded.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return true;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    if (pClient == nullptr)
        return true;
    EnterRecord kRecord;
    kRecord.iPlayerID = pEnter->m_iPlayerID;
    kRecord.iRegionID = pEnter->m_iRegionID;
    kRecord.iAccountID = pEnter->m_iAccountID;
    kRecord.iClientAccountID = pClient->iAccountID;
    // Account 0 is skipped, because it plays nobody. ParsePlayers lets each nonzero account play
    // at most one player, so at most one player matches.
    const ScenarioPlayer* pPlayer = nullptr;
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID != 0 && kPlayer.iAccountID == pClient->iAccountID)
            pPlayer = &kPlayer;
    // The entry is recorded with iResult still -1 and no answer is sent when the player or account
    // named in the message is not the client's own.
    if (pPlayer == nullptr || pPlayer->iPlayerID != kRecord.iPlayerID ||
        kRecord.iAccountID != pClient->iAccountID)
    {
        // The server decides whose entry it is: a request for someone else
        // gets nothing.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "RoomService",
                  "entry request of client %d names player %d, account %d: not its own", pStub->StubID(),
                  kRecord.iPlayerID, kRecord.iAccountID);
        m_kEntries.push_back(kRecord);
        return true;
    }
    // A region missing from ENTERRESULTS gets kNoSuchRoom. Rooms are unique there, so at most one
    // value replaces it.
    kRecord.iResult = kNoSuchRoom;
    for (const RoomValue& kRoom : m_kScenario.kEnterResults)
        if (kRoom.iRegionID == kRecord.iRegionID)
            kRecord.iResult = kRoom.iValue;
    m_kEntries.push_back(kRecord);
    Nx::SPRMSG_ENTER_REGION_RESULT kResult;
    kResult.m_iResult = kRecord.iResult;
    m_kGamebase.SendToStub(&kResult, pStub);
    // Only result 0 admits. ParseEnterResults requires an admitted room to be in REGIONS, so a
    // matching region is found, and the first one with that id is used.
    if (kRecord.iResult == 0)
        for (const Region& kRegion : m_kScenario.kRegions)
            if (kRegion.iID == kRecord.iRegionID)
            {
                m_kGamebase.SendRegionAddress(pStub, kRegion, pStub->StubID(), pClient->iLoginCode);
                // The set is keyed by stub id, so the community address goes out once per client,
                // on its first admitted entry.
                if (m_kCommunityTold.insert(pStub->StubID()).second)
                    m_kGamebase.SendCommunityAddress(pStub, pStub->StubID(), pClient->iLoginCode);
                break;
            }
    return true;
}

int LeaveRecorder::GetSystemID() const
{
    return Nx::PLAYER_SYSTEM_ID;
}

bool LeaveRecorder::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SPRMSG_LEAVE_REGION>);
}

// Every leave is recorded whatever its sender. A missing stub records client id 0.
bool LeaveRecorder::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    auto* pLeave = dynamic_cast<Nx::SPRMSG_LEAVE_REGION*>(pMsg);
    if (pLeave == nullptr)
        return false;
    m_kLeaves.push_back({pLeave->m_iPlayerID, pLeave->m_iDestination, pStub ? pStub->StubID() : 0});
    return true;
}
} // namespace platformserver
