// The client's panel hosts reach the room the region stage handed the UI
// system with its room UI: while the room lasts, and nothing once it has gone
// or the room UI was released.
#include "PanelBench.h"
#include "RegionTestSupport.h"

#include "features/RoomHost.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/MarketPanelHost.h"
#include "lobbyui/RoomPanelHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A room whose chat and desk talk record; every system else is missing.
class RoomHostRecorder : public Nx::RoomHost
{
public:
    explicit RoomHostRecorder(ClientTest::Calls& rCalls) : m_kChat(rCalls), m_rCalls(rCalls) {}

    Nx::item::CtItemSystem* GetItemSystem() const override { return nullptr; }
    Nx::bank::CtBankSystem* GetBankSystem() const override { return nullptr; }
    Nx::reward::CtRewardSystem* GetRewardSystem() const override { return nullptr; }
    Nx::market::CtMarketSystem* GetMarketSystem() const override { return nullptr; }
    Nx::mail::CtMailSystem* GetMailSystem() const override { return nullptr; }
    Nx::relation::SCtFriendSystem* GetFriendSystem() const override { return nullptr; }
    Nx::ChatSystem* GetChatSystem() const override { return &m_kChat; }
    Nx::chat::SCtChatSystem* GetClientChatSystem() const override { return nullptr; }
    Nx::CtPlayerSystem* GetPlayerSystem() const override { return nullptr; }
    Nx::Player* GetMainPlayer() const override { return nullptr; }
    Nx::CtTableCenter* GetTableCenter() const override { return nullptr; }
    CtUserDB* GetUserDB() const override { return nullptr; }
    void OpenUrl(const char* pcUrl) override { m_rCalls.push_back(std::string("url ") + pcUrl); }
    void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText) override
    {
        m_rCalls.push_back("talk " + std::to_string(iPlayerID) + " " + pcText);
    }

private:
    mutable ClientTest::RecordingChatSystem m_kChat;
    ClientTest::Calls& m_rCalls;
};

class RoomHostPanels : public PanelTest::PanelBench
{
protected:
    // One call of each kind through the hosts the UI's makers would build now.
    void Reach()
    {
        Nx::MakeClientFriendPanelHost(m_pUI.get())->OpenChat(7, "Ann", 0, "");
        Nx::MakeClientChatPanelRoom(m_pUI.get())->CallOnPlayerTalkInDesk(7, "hi");
    }

    ClientTest::Calls m_kCalls;
};

TEST_F(RoomHostPanels, HostsReachTheHandedRoomWhileItLasts)
{
    // No room: nothing is sent, every answer is empty.
    m_pUI->InitRoomUI();
    Reach();
    EXPECT_TRUE(m_kCalls.empty());
    EXPECT_FALSE(Nx::MakeClientMailPanelHost(m_pUI.get())->OpenMailBox());
    EXPECT_FALSE(Nx::MakeClientMarketPanelHost(m_pUI.get())->BuyGoods(1, 1));
    m_pUI->ReleaseRoomUI();

    auto pRoom = std::make_shared<RoomHostRecorder>(m_kCalls);
    m_pUI->InitRoomUI(pRoom);
    Reach();
    EXPECT_EQ((ClientTest::Calls{"chat 7 Ann 0 []", "talk 7 hi"}), m_kCalls);
    // A host made before the room goes (the chat panel stays for the next
    // room) reaches nothing after it; nor does the room hold on to it.
    auto pChat = Nx::MakeClientChatPanelRoom(m_pUI.get());
    auto pFriends = Nx::MakeClientFriendPanelHost(m_pUI.get());
    m_kCalls.clear();
    pRoom.reset();
    pChat->CallOnPlayerTalkInDesk(7, "late");
    pFriends->OpenChat(7, "Ann", 0, "");
    EXPECT_TRUE(m_kCalls.empty());
    EXPECT_EQ(nullptr, pChat->GetMainPlayer());
    m_pUI->ReleaseRoomUI();
}

TEST_F(RoomHostPanels, AReleasedRoomUIKeepsNoRoom)
{
    auto pRoom = std::make_shared<RoomHostRecorder>(m_kCalls);
    m_pUI->InitRoomUI(pRoom);
    EXPECT_FALSE(m_pUI->GetRoomHost().expired());
    m_pUI->ReleaseRoomUI();
    EXPECT_TRUE(m_pUI->GetRoomHost().expired());
    // Hosts made after it (the next chat panel, before the next room) reach
    // nothing, though the stage still holds its room.
    Reach();
    EXPECT_TRUE(m_kCalls.empty());
}
} // namespace
