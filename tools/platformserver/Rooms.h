// The rooms' side of the player system (system 4): on the gamebase, the
// room states an admitted client gets and the answers to its entry
// requests; on every region, the record of the users leaving it
// (Scenario.h tells the rules).
#pragma once

#include "Scenario.h"

#include "Systems/VSvSystem.h"

#include <set>
#include <vector>

class TDsStub;

namespace platformserver
{
class Directory;
class GamebaseApp;

// One entry request as it arrived, with the client's account and the
// answer sent (-1: none, the request named another player or account).
struct EnterRecord
{
    int iPlayerID = 0;
    int iRegionID = 0;
    int iAccountID = 0;
    int iClientAccountID = 0;
    int iResult = -1;
};

class RoomService : public VSvSystem
{
public:
    RoomService(const Scenario& kScenario, Directory& kDirectory, GamebaseApp& kGamebase);

    TUtString GetName() const override { return "RoomService"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // The scenario's room states to the client (nothing without them).
    void SendRoomStates(TDsStub* pStub);
    // Whether the region address waits for an admitted entry request.
    bool EntersOnRequest() const { return !m_kScenario.kEnterResults.empty(); }
    const std::vector<EnterRecord>& GetEntries() const { return m_kEntries; }

private:
    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    GamebaseApp& m_kGamebase;
    std::vector<EnterRecord> m_kEntries;
    // The clients that got the community's address (after their first entry).
    std::set<int> m_kCommunityTold;
};

// One leave as it arrived: the two fields and the stub's client id.
struct LeaveRecord
{
    int iPlayerID = 0;
    int iDestination = 0;
    int iClientID = 0;
};

class LeaveRecorder : public VSvSystem
{
public:
    TUtString GetName() const override { return "LeaveRecorder"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    const std::vector<LeaveRecord>& GetLeaves() const { return m_kLeaves; }

private:
    std::vector<LeaveRecord> m_kLeaves;
};
} // namespace platformserver
