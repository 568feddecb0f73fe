// Shared by the friend window, system prompt and tooltip bar tests: a room
// host that records what the panels ask of it, and a panel bench whose room
// UI holds the three panels over the install's documents.
#pragma once

#include "PanelBench.h"

#include "features/CtUserDB.h"
#include "lobbyui/FriendPanelHost.h"

#include <memory>
#include <string>
#include <vector>

namespace FriendPanelTest
{
// "chat <peer> <peer name> <own> <own name>", "delete <id> <name>" per call.
class RecordingFriendHost : public Nx::FriendPanelHost
{
public:
    struct Shared
    {
        std::vector<std::string> calls;
        CtUserDB* pUserDB = nullptr;
        int iMainID = 0;
        std::string sFlagFile = "flag/gold.png";
    };
    explicit RecordingFriendHost(std::shared_ptr<Shared> pShared) : m_pShared(std::move(pShared)) {}

    CtUserDB* GetUserDB() override { return m_pShared->pUserDB; }
    int GetMainPlayerID() override { return m_pShared->iMainID; }
    void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID, const std::string& sOwnName) override
    {
        m_pShared->calls.push_back("chat " + std::to_string(iPeerID) + " " + sPeerName + " " +
                                   std::to_string(iOwnID) + " " + sOwnName);
    }
    bool DelFriend(int iID, const std::string& sName) override
    {
        m_pShared->calls.push_back("delete " + std::to_string(iID) + " " + sName);
        return true;
    }
    std::string GetFlagFile(int iFirst, int iSecond) override
    {
        m_pShared->calls.push_back("flag " + std::to_string(iFirst) + " " + std::to_string(iSecond));
        return m_pShared->sFlagFile;
    }

private:
    std::shared_ptr<Shared> m_pShared;
};

// The room's panels are made by the makers a test installs; the room UI is
// built over the install's documents and the "Tool Frame" and "Chat Frame"
// the room needs.
class RoomPanelBench : public PanelTest::PanelBench
{
protected:
    void SetUp() override
    {
        PanelBench::SetUp();
        CopyLobbyUI();
        m_pShared = std::make_shared<RecordingFriendHost::Shared>();
    }
    std::unique_ptr<Nx::FriendPanelHost> Host() { return std::make_unique<RecordingFriendHost>(m_pShared); }
    std::vector<std::string>& Calls() { return m_pShared->calls; }
    Nx::CtUIRoomPanel* Panel(Nx::CtUIRoom::Slot eSlot)
    {
        return m_pUI->GetUIRoom() ? m_pUI->GetUIRoom()->GetPanel(eSlot) : nullptr;
    }

    std::shared_ptr<RecordingFriendHost::Shared> m_pShared;
};
} // namespace FriendPanelTest
