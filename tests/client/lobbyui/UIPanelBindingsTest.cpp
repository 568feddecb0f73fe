// The room's panels through the UI script package: the room UI and its typed
// panels, the chat panel's paragraphs and channels, the friend window, the
// bank window, and the item bag that scripts may hold but not use.
#include "BareLua.h"
#include "FriendPanelSupport.h"
#include "RoomPanelSupport.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/MarketPanelHost.h"
#include "script/CtScript.h"

#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <memory>
#include <string>

namespace
{
const std::string kPanelRaised = "error: [string \"test\"]:1: ";

// A chat panel outside any room: nothing to send to.
class NoChatRoom : public Nx::ChatPanelRoom
{
public:
    // With no chat system, no players and chat refused in every match, a send has nowhere to go.
    // The talk callback does nothing.
    Nx::chat::SCtChatSystem* GetChatSystem() override { return nullptr; }
    Nx::Player* GetMainPlayer() override { return nullptr; }
    Nx::Player* GetPlayer(int) override { return nullptr; }
    bool MatchAllowsChat(int) override { return false; }
    void CallOnPlayerTalkInDesk(int, const char*) override {}
};

// A market with no goods that answers every request and counts the shelf
// requests.
class ShelfCountingMarketHost : public Nx::MarketPanelHost
{
public:
    // Holds references to the counter and the item info, so both must outlive the host. Here both
    // are fixture members.
    ShelfCountingMarketHost(int& rShelves, const Nx::item::ItemInfoManager& kInfo)
        : m_rShelves(rShelves), m_kInfo(kInfo)
    {
    }
    bool AttachMarket(Nx::IMarketWindow*) override { return true; }
    void OnGoodsListInitOK() override {}
    // Choosing a category and showing goods each count as one shelf request.
    void OnSelectCategory(int, int, int) override { ++m_rShelves; }
    void ShowGoods(int, int) override { ++m_rShelves; }
    // Buying, goods, money and VIP lookups all come back empty or false.
    bool BuyGoods(int, int) override { return false; }
    Nx::market::CtGoodsInfo* GetGoods(int) override { return nullptr; }
    bool GetMainPlayerMoney(int32_t&, int32_t&) override { return false; }
    bool IsMainPlayerVIP() override { return false; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_kInfo; }
    int GetItemCount(uint32_t) override { return 0; }
    void OpenUrl(int) override {}

private:
    int& m_rShelves;
    const Nx::item::ItemInfoManager& m_kInfo;
};

// Builds a room from the listed ids and registers a maker for the chat panel and for each room
// panel slot. It then loads the room and friend layouts and builds the room UI. Each test
// therefore starts with every panel made and the UI system published as uis.
class UIPanelBindings : public PanelTest::RoomPanelBench
{
protected:
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        SetUpRoom({2010, 2011, 2012, 2013, 10601, 10602, 10603, 10604, 10605, 10606, 10607, 10608});
        m_pFriendShared = std::make_shared<FriendPanelTest::RecordingFriendHost::Shared>();
        // The makers are in place before InitRoomUI below, and the first test finds each slot
        // holding the type its maker builds.
        m_pUI->SetChatPanelMaker(
            [](Nx::CtUISystem* pOwner)
            { return std::make_unique<Nx::CtUIChat>(pOwner, std::make_unique<NoChatRoom>()); });
        m_pUI->SetRoomPanelMaker(
            Nx::CtUIRoom::FRIEND,
            [this](Nx::CtUISystem* pOwner)
            {
                return std::make_unique<Nx::CtUIFriend>(
                    pOwner, std::make_unique<FriendPanelTest::RecordingFriendHost>(m_pFriendShared));
            });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::BANK, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<Nx::CtUIBank>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::ITEM_BAG, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<Nx::CtUIItemBag>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(
            Nx::CtUIRoom::MAIL,
            [this](Nx::CtUISystem* pOwner)
            {
                return std::make_unique<Nx::CtUIMail>(
                    pOwner, std::make_unique<PanelTest::RecordingMailHost>(m_kMail, m_kRoom.kInfo));
            });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::MARKET,
                                 [this](Nx::CtUISystem* pOwner)
                                 {
                                     // The market host counts shelf requests in m_iShelves, and
                                     // the texture lookup returns null for any name.
                                     return std::make_unique<Nx::CtUIMarket>(
                                         pOwner,
                                         std::make_unique<ShelfCountingMarketHost>(m_iShelves, m_kRoom.kInfo),
                                         [](const std::string&) -> Nx::ITexture* { return nullptr; });
                                 });
        m_pUI->SetDefaultFont(m_pUI->GetFont(Nx::String("Global 15")));
        m_pScript.reset(new Nx::CtScript);
        tolua_pushusertype(L(), m_pUI.get(), "CtUISystem");
        lua_setglobal(L(), "uis");
        // Before the layouts and InitRoomUI, neither the room UI nor the chat panel exists.
        EXPECT_EQ("nil, nil", Run("return uis:GetUIRoom(), uis:GetUIChat()"));
        ASSERT_TRUE(m_pUI->LoadLayout("ui/room"));
        ASSERT_TRUE(m_pUI->LoadLayout("ui/friends"));
        m_pUI->InitRoomUI();
        Advance(0.01);
        ASSERT_NE(nullptr, m_pUI->GetUIRoom());
    }
    void TearDown() override
    {
        // The script state goes first, then the room UI and the chat panel, and only then the
        // bench's own teardown.
        m_pScript.reset();
        m_pUI->ReleaseRoomUI();
        m_pUI->ReleaseChatPanel();
        RoomPanelBench::TearDown();
    }
    lua_State* L() const { return m_pScript->GetLuaState(); }
    std::string Run(const std::string& sChunk) { return ClientTest::BareLua::RunIn(L(), sChunk); }
    template <typename T> T* Panel(Nx::CtUIRoom::Slot eSlot)
    {
        // Null when the slot's panel is not of type T.
        return dynamic_cast<T*>(m_pUI->GetUIRoom()->GetPanel(eSlot));
    }

    std::shared_ptr<FriendPanelTest::RecordingFriendHost::Shared> m_pFriendShared;
    std::unique_ptr<Nx::CtScript> m_pScript;
    PanelTest::MailRecord m_kMail;
    int m_iShelves = 0;
};

TEST_F(UIPanelBindings, TheRoomHandsOutItsPanelsByKind)
{
    // Each getter hands out its panel under that panel's own class.
    EXPECT_EQ(
        "CtUIRoom, CtUIChat, CtUIFriend, CtUIBank, CtUIItemBag, CtUIMarket, CtUIMail",
        Run("room = uis:GetUIRoom() return tolua.type(room), tolua.type(uis:GetUIChat()), "
            "tolua.type(room:GetUIFriend()), tolua.type(room:GetBank()), tolua.type(room:GetItemBag()), "
            "tolua.type(room:GetMarket()), tolua.type(room:GetMail())"));
    // The bag has neither functions nor fields.
    EXPECT_EQ("userdata, nil, nil",
              Run("local bag = room:GetItemBag() return type(bag), bag.Show, bag.Initialize"));
    // The bag has no function named Show, so calling it raises.
    EXPECT_EQ(0u, Run("room:GetItemBag():Show()").find(kPanelRaised));
}

TEST_F(UIPanelBindings, ChatParagraphsAndChannels)
{
    Nx::CtUIChat* pChat = dynamic_cast<Nx::CtUIChat*>(m_pUI->GetUIChat());
    ASSERT_NE(nullptr, pChat);
    Nx::UITextArea* pGeneral = pChat->GetArea(Nx::CtUIChat::CHANNEL_GENERAL);
    ASSERT_NE(nullptr, pGeneral);
    const uint32_t uBefore = pGeneral->GetParagraphCount();
    // '[CRLF]' splits the text into two paragraphs, and 255 makes both red, the same rule as the
    // label colours.
    EXPECT_EQ("", Run("chat = uis:GetUIChat() chat:AddGeneralParagraph('a[CRLF]b', nil, 255)"));
    ASSERT_EQ(uBefore + 2, pGeneral->GetParagraphCount());
    for (uint32_t i = uBefore; i < uBefore + 2; ++i)
    {
        const Nx::UITextParagraph& p = pGeneral->mParagraphs[i];
        EXPECT_EQ(i == uBefore ? "a" : "b", std::string(Nx::String(p.mText).c_str()));
        EXPECT_FLOAT_EQ(1, p.mColor.x);
        EXPECT_FLOAT_EQ(0, p.mColor.y);
        EXPECT_FLOAT_EQ(0, p.mColor.z);
    }
    // A font other than a font is no match; nil is.
    EXPECT_EQ(0u, Run("chat:AddGeneralParagraph('c', 1, 255)").find(kPanelRaised + "error in function"));

    // 'T2011' selects the region channel, and nil falls back to the general channel.
    EXPECT_EQ("", Run("chat:SetChatChannel('T2011')"));
    EXPECT_EQ(Nx::CtUIChat::CHANNEL_REGION, pChat->GetChatChannel());
    EXPECT_EQ("", Run("chat:SetChatChannel(nil)"));
    EXPECT_EQ(Nx::CtUIChat::CHANNEL_GENERAL, pChat->GetChatChannel());
    // Outside a room nothing is sent; nil sends nothing anywhere.
    EXPECT_EQ("false, false", Run("return chat:SendChatMsg('hi'), chat:SendChatMsg(nil)"));
}

TEST_F(UIPanelBindings, FriendWindowToggles)
{
    Nx::CtUIFriend* pFriends = Panel<Nx::CtUIFriend>(Nx::CtUIRoom::FRIEND);
    ASSERT_NE(nullptr, pFriends);
    Nx::UIWindow* pWindow = pFriends->GetWindow();
    ASSERT_NE(nullptr, pWindow);
    // The window is hidden first, so the toggles start from a known state.
    ASSERT_EQ("", Run("friends = uis:GetUIRoom():GetUIFriend() friends:Hide()"));
    Advance(0.5);
    ASSERT_EQ(0, pWindow->mRegion.mAlpha);
    // Each OnFriendButton flips the window, and half a second of Advance finishes the fade.
    EXPECT_EQ("", Run("friends:OnFriendButton()"));
    Advance(0.5);
    EXPECT_EQ(1, pWindow->mRegion.mAlpha);
    EXPECT_EQ("", Run("friends:OnFriendButton()"));
    Advance(0.5);
    EXPECT_EQ(0, pWindow->mRegion.mAlpha);

    // ShowMenu needs a position, so nil raises.
    EXPECT_EQ(0u, Run("friends:ShowMenu(3, nil)").find(kPanelRaised + "error in function 'ShowMenu'."));
    EXPECT_EQ("", Run("friends:ShowMenu(3, Vector2i(40, 50)) friends:HideMenu()"));
}

TEST_F(UIPanelBindings, BankWindowSwaps)
{
    Nx::CtUIBank* pBank = Panel<Nx::CtUIBank>(Nx::CtUIRoom::BANK);
    ASSERT_NE(nullptr, pBank);
    Nx::UIWindow* pWindow = pBank->GetWindow();
    ASSERT_NE(nullptr, pWindow);
    ASSERT_EQ(0, pWindow->mRegion.mAlpha) << "the bank starts hidden";
    EXPECT_EQ("", Run("bank = uis:GetUIRoom():GetBank() bank:SwapBankShow()"));
    Advance(0.5);
    EXPECT_EQ(1, pWindow->mRegion.mAlpha);
    // Showing the bank records one "bank info" request with the host.
    EXPECT_EQ(std::vector<std::string>{"bank info"}, TakeCalls());
    EXPECT_EQ("", Run("bank:SwapBankShow()"));
    Advance(0.5);
    EXPECT_EQ(0, pWindow->mRegion.mAlpha);
}
TEST_F(UIPanelBindings, MailWindowSwapsAndHides)
{
    Nx::CtUIMail* pMail = Panel<Nx::CtUIMail>(Nx::CtUIRoom::MAIL);
    ASSERT_NE(nullptr, pMail);
    Nx::UIWindow* pList = pMail->GetListWindow();
    ASSERT_NE(nullptr, pList);
    ASSERT_EQ(0, pList->mRegion.mAlpha) << "the mail list starts hidden";
    EXPECT_EQ("", Run("mail = uis:GetUIRoom():GetMail() mail:SwapMailShow()"));
    Advance(0.5);
    EXPECT_EQ(1, pList->mRegion.mAlpha);
    EXPECT_EQ(std::vector<std::string>{"open"}, m_kMail.kCalls) << "the first showing opens the mailbox";
    // HideMailWindow hides the list that SwapMailShow showed.
    EXPECT_EQ("", Run("mail:HideMailWindow()"));
    Advance(0.5);
    EXPECT_EQ(0, pList->mRegion.mAlpha);
}
TEST_F(UIPanelBindings, MarketWindowShowsAndHides)
{
    Nx::CtUIMarket* pMarket = Panel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET);
    ASSERT_NE(nullptr, pMarket);
    Nx::UIWindow* pWindow = pMarket->GetWindow();
    ASSERT_NE(nullptr, pWindow);
    ASSERT_EQ(0, pWindow->mRegion.mAlpha) << "the market starts hidden";
    // Reset here, so only the requests this showing makes are counted.
    m_iShelves = 0;
    EXPECT_EQ("", Run("market = uis:GetUIRoom():GetMarket() market:ShowWindow(true)"));
    Advance(0.5);
    EXPECT_EQ(1, pWindow->mRegion.mAlpha);
    EXPECT_LT(0, m_iShelves) << "the first category's first page is asked for";
    EXPECT_EQ("", Run("market:ShowWindow(false)"));
    Advance(0.5);
    EXPECT_EQ(0, pWindow->mRegion.mAlpha);
    // ShowWindow takes a boolean, so the number 1 raises.
    EXPECT_EQ(0u, Run("market:ShowWindow(1)").find(kPanelRaised + "error in function 'ShowWindow'."));
}
} // namespace
