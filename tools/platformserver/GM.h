// The gamebase's game-master side (system 112): command requests decided
// against GMCOMMANDS and the GM right of the sending account's player
// (Scenario.h), "sy" broadcast to every client of the gamebase, petitions
// and chat lines to a game master answered 0 and recorded, and the
// replies and resolved petitions the server's owner pushes.
#pragma once

#include "Scenario.h"

#include "Systems/VSvSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class TDsStub;

namespace platformserver
{
class Directory;

class GMService : public VSvSystem
{
public:
    GMService(const Scenario& kScenario, Directory& kDirectory);

    TUtString GetName() const override { return "GMService"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // To the account's client: a game master's reply, a resolved petition;
    // false when the account is not connected.
    bool PushReply(int iAccountID, const std::string& sText);
    bool PushResolved(int iAccountID, uint32_t uPetitionID);

    int GetCommandsTaken() const { return m_iTaken; }
    int GetCommandsRefused() const { return m_iRefused; }
    // Petitions and chat lines to a game master as they arrived.
    const std::vector<std::string>& GetPetitions() const { return m_kPetitions; }

private:
    int AccountOf(TDsStub* pStub) const;
    int GMRightOf(int iAccountID) const;
    TDsStub* StubOf(int iAccountID) const;
    void OnCommand(int iAccountID, uint32_t uIndex, const std::string& sArgs, TDsStub* pStub);
    void Answer(TDsStub* pStub, const std::string& sLine);
    int Broadcast(const std::string& sText);

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    int m_iTaken = 0;
    int m_iRefused = 0;
    std::vector<std::string> m_kPetitions;
};
} // namespace platformserver
