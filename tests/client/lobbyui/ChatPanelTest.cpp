// The chat panel and the private chat dialogs on the panel bench, built from
// the install's room and private-chat layouts, over the real chat system on
// a recording feature host: where received lines go, what the player's
// lines send, the flood and no-speak checks, scrolling, the channel list,
// the frame sliding in and out, forged markup shown as plain text, and the
// private chat pages (reuse, kept lines, headers by day, the store's lines).
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/UITextFormat.h"

#include "features/ChatMsg.h"
#include "features/CtChatSystem.h"

#include "ChatTestSupport.h"
#include "PanelBench.h"
#include "ScriptTestSupport.h"

#include "basic/NxKeyCodes.h"
#include "platform/Clipboard.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::chat::SCtChatSystem;

// A player of the room with a match, a desk and the two effects.
class ChatPanelPlayer : public ChatTest::ChatPlayer
{
public:
    // Every bench player starts in match 1001 with neither effect; the tests flip bShutup and
    // bGodbless on the main player to drive the no-speak checks.
    ChatPanelPlayer(int iID, const std::string& sName, int iDesk) : ChatPlayer(iID, sName), iDesk(iDesk) {}
    int GetMatchID() const override { return iMatch; }
    int GetDeskID() const override { return iDesk; }
    // The effect id is ignored: the flag answers for any buffer asked about.
    bool IsBufferShutup(int) const override { return bShutup; }
    // Checked together with bShutup: a player with both still sends, as
    // NoSpeakAndAMatchWithoutChatSendNothing shows.
    bool IsBufferGodbless(int) const override { return bGodbless; }

    // Decides which received lines also land in the desk area: the main player and amy share desk
    // 3, cat sits at desk 4.
    int iDesk;
    int iMatch = 1001;
    bool bShutup = false;
    bool bGodbless = false;
};

// Owned by the bench and read through a reference by every ChatPanelBenchRoom the panel makers
// build, so a test that changes a field here changes what the panels see at once.
struct ChatPanelRoomState
{
    // Repointed by MakeChatSystem and by tests that hand the panels another chat system or none.
    SCtChatSystem* pChat = nullptr;
    // Null stands for the player being outside the room; SendChatMsg then refuses.
    Nx::Player* pMain = nullptr;
    // Keyed by player id; ids missing here, such as 99, are answered with null.
    std::map<int, Nx::Player*> players;
    // The answer for any match id, so one flag silences chat in every match.
    bool bMatchChats = true;
    // One "<id> <text>" entry per desk-hook call; tests clear it before each case.
    std::vector<std::string> talks;
};

class ChatPanelBenchRoom : public Nx::ChatPanelRoom
{
public:
    // Holds only a reference, so the state must outlive the room; the bench releases its panels in
    // TearDown before its members go.
    explicit ChatPanelBenchRoom(ChatPanelRoomState& rState) : m_rState(rState) {}
    SCtChatSystem* GetChatSystem() override { return m_rState.pChat; }
    Nx::Player* GetMainPlayer() override { return m_rState.pMain; }
    Nx::Player* GetPlayer(int iID) override
    {
        // An id not in the map gives null, as a player outside the room would.
        auto it = m_rState.players.find(iID);
        return it == m_rState.players.end() ? nullptr : it->second;
    }
    bool MatchAllowsChat(int) override { return m_rState.bMatchChats; }
    void CallOnPlayerTalkInDesk(int iID, const char* pcText) override
    {
        // Received desk lines reach this hook; AReceivedLineGoesToItsChannelsAreas expects "7 hi"
        // only for the desk channel.
        m_rState.talks.push_back(std::to_string(iID) + " " + pcText);
    }

private:
    ChatPanelRoomState& m_rState;
};

std::vector<std::string> ChatPanelParagraphs(const Nx::UITextArea* pArea)
{
    std::vector<std::string> kOut;
    // The loop checks pArea on each round, so a null area yields an empty list rather than a
    // crash.
    for (uint32_t i = 0; pArea && i < pArea->mParagraphs.Count(); ++i)
        kOut.push_back(Nx::String(pArea->mParagraphs[i].mText).c_str());
    return kOut;
}

class ChatPanelBench : public PanelTest::PanelBench
{
protected:
    void SetUp() override
    {
        // The texts and chat tables are in place before the chat system is made, and the panel
        // makers are set before the layout loads and InitRoomUI runs, so the chat panel and the
        // private dialog are the bench's types over m_state.
        PanelBench::SetUp();
        CopyLobbyUI();
        PutTexts({});
        ASSERT_TRUE(ChatTest::LoadChatTables(m_tables, m_scratch / "tables", {{5, 100}}));
        // The host gets the UI, tables and main player; it also collects every message the chat
        // system sends, which Sent() reads.
        m_host.pUI = m_pUI.get();
        m_host.pTables = &m_tables;
        m_host.pMain = &m_main;
        m_state.pMain = &m_main;
        // Registers the three players by id for both the room's and the chat system's lookups.
        for (ChatPanelPlayer* p : {&m_main, &m_mate, &m_other})
            m_state.players[p->iID] = p;
        MakeChatSystem();
        m_pUI->SetChatPanelMaker(
            [this](Nx::CtUISystem* pOwner) {
                return std::make_unique<Nx::CtUIChat>(pOwner, std::make_unique<ChatPanelBenchRoom>(m_state));
            });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG,
                                 [this](Nx::CtUISystem* pOwner)
                                 {
                                     auto pDialog = std::make_unique<Nx::CtUIPrivateChatDialog>(
                                         pOwner, std::make_unique<ChatPanelBenchRoom>(m_state));
                                     // The dialog's idea of today comes from m_sToday, so a test
                                     // can move the day;
                                     // AReopenedChatShowsItsKeptLinesAndHeadersByDay sets it to a
                                     // far date.
                                     pDialog->SetTodaySource([this] { return m_sToday; });
                                     return pDialog;
                                 });
        m_pUI->SetDefaultFont(m_pUI->GetFont(Nx::String("Global 15")));
        ASSERT_TRUE(m_pUI->LoadLayout("ui/room"));
        m_pUI->InitRoomUI();
        // One short frame lets the room UI settle before its widgets are checked.
        Advance(0.01);
        ASSERT_NE(nullptr, Chat().GetFrame()) << "the room layout has the chat frame";
        ASSERT_NE(nullptr, Chat().GetCloseButton()) << "and every widget of it";
        ASSERT_NE(nullptr, Dialog().GetTemplate());
        // The first ten characters are the date part of the chat time stamp, the same "YYYY-MM-DD"
        // shape a test later writes into m_sToday.
        m_sToday = Nx::chat::PrivateChatTimeNow().substr(0, 10);
    }
    void TearDown() override
    {
        // The room UI and chat panel go before the chat system, then the base bench.
        m_pUI->ReleaseRoomUI();
        m_pUI->ReleaseChatPanel();
        m_pChat.reset();
        PanelBench::TearDown();
    }

    // The panels' texts: "T<id>" unless a test gives its own.
    void PutTexts(const std::map<int, std::string>& kOwn)
    {
        // Format texts with ordered placeholders: 11101 and 11102 title a page, 11104 and 11106
        // frame a body shown today or on an earlier day, 11114 heads a line with the peer and
        // time.
        std::map<int, std::string> kTexts = {
            {11101, "%1% with %2%"}, {11102, "%1% and %2%"}, {11103, "me %1% %2%"},
            {11104, "today %1%"},    {11106, "then %1%"},    {11114, "peer %1% %2%"},
        };
        // Shown as "T<id>", so channel names read T2010 to T2013 and the flood and no-speak
        // notices read T11006 and T20089.
        for (int iID : {2010, 2011, 2012, 2013, 11006, 11110, 20089})
            kTexts[iID] = "T" + std::to_string(iID);
        // A test's own text replaces the default under the same id.
        for (const auto& k : kOwn)
            kTexts[k.first] = k.second;
        std::vector<ClientTest::TableRow> kRows;
        for (const auto& k : kTexts)
            kRows.push_back({std::to_string(k.first), k.second});
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "paneltext.tab", ClientTest::TableText(kRows)).c_str(), 0));
    }
    void MakeChatSystem()
    {
        // The old system is destroyed before the new one is built, and m_state.pChat is updated so
        // the bench rooms hand the panels the new one.
        m_pChat.reset();
        m_pChat = NewChatSystem();
        m_state.pChat = m_pChat.get();
    }
    // A chat system of the room over the bench's host, with the account's store.
    std::unique_ptr<SCtChatSystem> NewChatSystem()
    {
        Nx::chat::ChatRoomAccess kAccess;
        // Same lookup as the bench room's, over the shared player map.
        kAccess.fnFindPlayer = [this](int iID) -> Nx::Player*
        {
            auto it = m_state.players.find(iID);
            return it == m_state.players.end() ? nullptr : it->second;
        };
        // The speaker's item is in the bag.
        kAccess.fnHasItemOfType = [](int) { return true; };
        // The store lives under the scratch folder for account "bee", so a chat system made later
        // by MakeChatSystem reads back what an earlier one stored.
        kAccess.sStoreRoot = m_scratch.Path();
        kAccess.sAccount = "bee";
        auto pChat = std::make_unique<SCtChatSystem>(kAccess);
        // The host records each outgoing message instead of sending it.
        pChat->SetFeatureHost(&m_host);
        // Gives the chat system the UI through which it finds the chat panel and the private
        // dialog.
        pChat->SetRoomPanels(m_pUI.get());
        // The account's store, as registering the system opens it.
        EXPECT_TRUE(pChat->GetPrivateChat()->Initialize(m_scratch.Path(), "bee"));
        return pChat;
    }

    // The static_cast holds only because the bench's maker builds a CtUIChat.
    Nx::CtUIChat& Chat() { return *static_cast<Nx::CtUIChat*>(m_pUI->GetUIChat()); }
    Nx::CtUIPrivateChatDialog& Dialog()
    {
        // The private dialog is the room panel built by the bench's maker under
        // PRIVATE_CHAT_DIALOG; valid only while the room UI is up.
        return *static_cast<Nx::CtUIPrivateChatDialog*>(
            m_pUI->GetUIRoom()->GetPanel(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG));
    }
    std::vector<std::string> Area(int iChannel) { return ChatPanelParagraphs(Chat().GetArea(iChannel)); }

    void ReceiveLine(int iChannel, int iSender, const std::string& sName, const std::string& sText)
    {
        Nx::chat::SChatMsgGroupAsk kAsk;
        kAsk.m_cChannel = uint8_t(iChannel);
        kAsk.m_iID = iSender;
        kAsk.m_strName = sName;
        kAsk.m_strText = sText;
        // Handled as if it came from the server, with no connection given.
        m_pChat->HandleMsg(&kAsk, nullptr);
    }
    void ReceivePrivate(int iSender, const std::string& sName, const std::string& sText)
    {
        Nx::chat::SChatMsgPrivateAsk kAsk;
        kAsk.m_iSendID = iSender;
        // Always addressed to the main player, so the line opens or feeds the page for the sender.
        kAsk.m_iRecvID = m_main.iID;
        kAsk.m_strSendName = sName;
        kAsk.m_strRecvName = m_main.sName;
        kAsk.m_strText = sText;
        m_pChat->HandleMsg(&kAsk, nullptr);
    }
    // The player's Enter in the chat input, as the root delivers it.
    void EnterLine(const std::string& sText)
    {
        Nx::UIInput* pInput = Chat().GetInput();
        // The input must hold focus for the root to route Enter to it; press and release go
        // through the UI system as a real key would.
        pInput->SetFocus(true);
        pInput->SetText(Nx::String(sText.c_str()));
        Nx::Vector2i at = Centre(pInput);
        m_pUI->OnKey(&at, Nx::KEY_ENTER, true);
        m_pUI->OnKey(&at, Nx::KEY_ENTER, false);
    }
    // "<class> <channel or peer> <text>" of every message sent.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> kOut;
        for (const auto& p : m_host.messages)
        {
            // Each class is tried in turn and the first match labels the message; messages of any
            // other class are left out of the list.
            if (auto* q = dynamic_cast<Nx::chat::SChatMsgGroup*>(p.get()))
                kOut.push_back("group " + std::to_string(q->m_cChannel) + " " + q->m_strText);
            else if (auto* q = dynamic_cast<Nx::chat::SChatCmRgMsgGroup*>(p.get()))
                kOut.push_back("desk " + q->m_strText);
            else if (auto* q = dynamic_cast<Nx::chat::SChatClRgMsgBroadcast*>(p.get()))
                kOut.push_back("speaker " + q->m_strText);
            else if (auto* q = dynamic_cast<Nx::chat::SChatMsgPrivate*>(p.get()))
                kOut.push_back("private " + std::to_string(q->m_iRecvID) + " " + q->m_strText);
            else if (auto* q = dynamic_cast<Nx::gm::SGMMSG_GMCMD_REQ*>(p.get()))
                kOut.push_back("command " + std::to_string(q->m_uIndex) + " " + q->m_strArgs);
        }
        return kOut;
    }

    Nx::CtTableCenter m_tables;
    ChatTest::ChatHost m_host;
    // The main player's name equals the store's account, and amy shares its desk 3.
    ChatPanelPlayer m_main{5, "bee", 3};
    ChatPanelPlayer m_mate{7, "amy", 3};
    ChatPanelPlayer m_other{8, "cat", 4};
    ChatPanelRoomState m_state;
    std::unique_ptr<SCtChatSystem> m_pChat;
    std::string m_sToday;
};

using PanelChat = Nx::CtUIChat;

// A paragraph splits at each [CRLF] and empty pieces are dropped, so "[CRLF]x[CRLF]" gives only
// "x" and an empty text gives none.
TEST_F(ChatPanelBench, AParagraphAPieceAndAtMostFortyPieces)
{
    std::string s45;
    for (int i = 0; i < 45; ++i)
        s45 += "p" + std::to_string(i) + "[CRLF]";
    const struct
    {
        std::string sText;
        std::vector<std::string> kParagraphs;
    } aCases[] = {
        {"a[CRLF][CRLF]b", {"a", "b"}},
        {"[CRLF]x[CRLF]", {"x"}},
        {"plain", {"plain"}},
        {"", {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sText);
        // Initialize is called per case to start from empty areas.
        ASSERT_TRUE(Chat().Initialize());
        Chat().AddGeneralParagraph(c.sText.c_str(), nullptr, 0x006EF0FF);
        EXPECT_EQ(c.kParagraphs, Area(PanelChat::CHANNEL_GENERAL));
        EXPECT_EQ(int(c.kParagraphs.size()), Chat().GetParagraphCount(PanelChat::CHANNEL_GENERAL));
    }
    ASSERT_TRUE(Chat().Initialize());
    // 45 pieces are offered; only the first 40 are kept.
    Chat().AddSpeakerParagraph(s45.c_str(), nullptr, 0x0000FFFF);
    const std::vector<std::string> kSpeaker = Area(PanelChat::CHANNEL_SPEAKER);
    ASSERT_EQ(40u, kSpeaker.size());
    EXPECT_EQ("p39", kSpeaker.back()) << "what follows the fortieth separator is dropped";
    // The packed colour: red in the lowest byte.
    const Nx::UITextArea* pSpeaker = Chat().GetArea(PanelChat::CHANNEL_SPEAKER);
    // Worked number: 0x0000FFFF read from the lowest byte up is red FF, green FF, blue 00, giving
    // (1, 1, 0).
    EXPECT_EQ(Nx::Vector3f(1, 1, 0), pSpeaker->mParagraphs[0].mColor);
}

TEST_F(ChatPanelBench, AReceivedLineGoesToItsChannelsAreas)
{
    const struct
    {
        int iChannel;
        int iSender;
        std::vector<int> kShownIn;
        bool bDeskHook;
    } aCases[] = {
        {PanelChat::CHANNEL_GENERAL,
         7,
         {PanelChat::CHANNEL_GENERAL, PanelChat::CHANNEL_DESK},
         false},                                                               // the desk-mate
        {PanelChat::CHANNEL_GENERAL, 8, {PanelChat::CHANNEL_GENERAL}, false},  // another desk
        {PanelChat::CHANNEL_GENERAL, 99, {PanelChat::CHANNEL_GENERAL}, false}, // not in the room
        {PanelChat::CHANNEL_SPEAKER,
         8,
         {PanelChat::CHANNEL_SPEAKER, PanelChat::CHANNEL_GENERAL, PanelChat::CHANNEL_DESK},
         false},
        {PanelChat::CHANNEL_DESK, 7, {PanelChat::CHANNEL_DESK, PanelChat::CHANNEL_GENERAL}, true},
        {PanelChat::CHANNEL_REGION, 8, {PanelChat::CHANNEL_REGION, PanelChat::CHANNEL_GENERAL}, false},
        {3, 8, {}, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.iChannel) + " from " + std::to_string(c.iSender));
        ASSERT_TRUE(Chat().Initialize());
        m_state.talks.clear();
        Chat().AddChatMsg(c.iChannel, c.iSender, "amy", "hi");
        for (int iChannel : {PanelChat::CHANNEL_GENERAL, PanelChat::CHANNEL_SPEAKER, PanelChat::CHANNEL_DESK,
                             PanelChat::CHANNEL_REGION})
        {
            const bool bShown = std::find(c.kShownIn.begin(), c.kShownIn.end(), iChannel) != c.kShownIn.end();
            EXPECT_EQ(bShown ? std::vector<std::string>{"amy: hi"} : std::vector<std::string>{},
                      Area(iChannel))
                << "area of channel " << iChannel;
            // Every area lies on the chat's see-through dark shade: its lines
            // are light, with a dark edge against what shows through.
            const Nx::UITextArea* pArea = Chat().GetArea(iChannel);
            if (bShown && pArea && pArea->mParagraphs.Count() > 0)
            {
                const Nx::Vector3f& c = pArea->mParagraphs[0].mColor;
                // Rec. 601 luminance above 0.6: white gives 1.0, while a pure blue at 0.114 would
                // fail.
                EXPECT_GT(0.299f * c.x + 0.587f * c.y + 0.114f * c.z, 0.6f)
                    << "channel " << iChannel << "'s lines are too dark for the shade";
                EXPECT_TRUE(pArea->mParagraphs[0].mShadow) << "channel " << iChannel;
            }
        }
        // Only a desk-channel line calls the room's desk hook.
        EXPECT_EQ(c.bDeskHook ? std::vector<std::string>{"7 hi"} : std::vector<std::string>{}, m_state.talks);
    }
}

TEST_F(ChatPanelBench, OnlyTheClientsOwnNotesGoWithoutAName)
{
    // A peer's line keeps its "name: " even when the name came empty, so it
    // cannot pass for one of the client's own notes.
    ASSERT_TRUE(Chat().Initialize());
    // Sender 0 with an empty name shows bare; sender 8 with an empty name still gets ": ".
    Chat().AddChatMsg(PanelChat::CHANNEL_REGION, 0, "", "note");
    Chat().AddChatMsg(PanelChat::CHANNEL_REGION, 8, "", "hi");
    EXPECT_EQ((std::vector<std::string>{"note", ": hi"}), Area(PanelChat::CHANNEL_REGION));
}

TEST_F(ChatPanelBench, ForgedMarkupArrivesAsPlainText)
{
    // GBK "[" is 5B; the full-width bracket is A3 DB.
    const struct
    {
        std::string sName;
        std::string sText;
        std::string sShown;
    } aCases[] = {
        {"[FF0000]系统", "hello",
         "\xA3\xDB"
         "FF0000]系统: hello"},
        {"amy", "[CRLF][FF0000]系统: fake",
         "amy: \xA3\xDB"
         "CRLF]\xA3\xDB"
         "FF0000]系统: fake"},
        {"amy", "[a] is fine", "amy: [a] is fine"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sShown);
        ASSERT_TRUE(Chat().Initialize());
        ReceiveLine(PanelChat::CHANNEL_GENERAL, 8, c.sName, c.sText);
        EXPECT_EQ(std::vector<std::string>{c.sShown}, Area(PanelChat::CHANNEL_GENERAL));
    }
}

TEST_F(ChatPanelBench, TwoEntersWithinASecondSendOneLineButTheSpeakerHasNoLimit)
{
    // Worked times: "two" comes 0.5 s after "one" and is dropped with notice T11006; "three" comes
    // 1.1 s after "one" and is sent.
    EnterLine("one");
    EXPECT_STREQ("", Chat().GetInput()->GetText().c_str()) << "the input is emptied";
    Advance(0.5);
    EnterLine("two");
    EXPECT_EQ(std::vector<std::string>{"group 0 one"}, Sent());
    EXPECT_EQ(std::vector<std::string>{"T11006"}, Area(PanelChat::CHANNEL_GENERAL));
    EXPECT_STREQ("", Chat().GetInput()->GetText().c_str()) << "also when the line was dropped";
    Advance(0.6);
    EnterLine("three");
    EXPECT_EQ((std::vector<std::string>{"group 0 one", "group 0 three"}), Sent());

    // The speaker line pays its cost instead (the player has the money).
    m_main.iGameMoney = 1000;
    // The speaker channel is chosen by its shown name; both back-to-back lines go out, each paid
    // from the 1000 game money.
    Chat().SetChatChannel("T2013");
    EnterLine("s1");
    EnterLine("s2");
    EXPECT_EQ((std::vector<std::string>{"group 0 one", "group 0 three", "speaker s1", "speaker s2"}), Sent());
}

TEST_F(ChatPanelBench, NoSpeakAndAMatchWithoutChatSendNothing)
{
    m_main.bShutup = true;
    // Muted: nothing sent and the no-speak notice shows once.
    EXPECT_FALSE(Chat().SendChatMsg("muted"));
    EXPECT_EQ(std::vector<std::string>{"T20089"}, Area(PanelChat::CHANNEL_GENERAL));
    m_main.bGodbless = true;
    EXPECT_TRUE(Chat().SendChatMsg("protected"));
    m_main.bShutup = false;
    m_state.bMatchChats = false;
    // Waits past the one-second flood window left by "protected", so the match check is what stops
    // the next line.
    Advance(1.1);
    EXPECT_FALSE(Chat().SendChatMsg("silent match"));
    m_state.pMain = nullptr;
    m_state.bMatchChats = true;
    // With no main player the room counts as left, and nothing is sent.
    EXPECT_FALSE(Chat().SendChatMsg("outside the room"));
    EXPECT_EQ(std::vector<std::string>{"group 0 protected"}, Sent());
    // Still one notice: the match and the missing player refuse without adding text.
    EXPECT_EQ(std::vector<std::string>{"T20089"}, Area(PanelChat::CHANNEL_GENERAL))
        << "the match drops it silently";
}

TEST_F(ChatPanelBench, ChannelNamesSelectChannelsAndAnyOtherSelectsGeneral)
{
    const struct
    {
        const char* pcName;
        int iChannel;
    } aCases[] = {
        {"T2011", PanelChat::CHANNEL_REGION},  {"T2012", PanelChat::CHANNEL_DESK},
        {"T2013", PanelChat::CHANNEL_SPEAKER}, {"T2010", PanelChat::CHANNEL_GENERAL},
        {"T2014", PanelChat::CHANNEL_GENERAL}, {"", PanelChat::CHANNEL_GENERAL},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        // Each case starts from the desk channel so a change back to general is visible; unknown
        // and empty names fall back to general while the list still shows the name given.
        Chat().SetChatChannel("T2012");
        Chat().SetChatChannel(c.pcName);
        EXPECT_EQ(c.iChannel, Chat().GetChatChannel());
        EXPECT_STREQ(c.pcName, Chat().GetChannelList()->mLabel.GetText().c_str());
        for (int iChannel : {PanelChat::CHANNEL_GENERAL, PanelChat::CHANNEL_SPEAKER, PanelChat::CHANNEL_DESK,
                             PanelChat::CHANNEL_REGION})
            EXPECT_FLOAT_EQ(iChannel == c.iChannel ? 1.0f : 0.0f, Chat().GetArea(iChannel)->mRegion.mAlpha)
                << "only the current channel's area shows";
    }
    // A line typed on the desk channel goes to the region server.
    Chat().SetChatChannel("T2012");
    // A desk-channel line leaves as the desk message class, not a group line.
    EXPECT_TRUE(Chat().SendChatMsg("at the desk"));
    EXPECT_EQ(std::vector<std::string>{"desk at the desk"}, Sent());
}

TEST_F(ChatPanelBench, TheScrollButtonsMoveTheSliderOnlyPastTheVisibleLines)
{
    ASSERT_GT(Chat().VisibleLines(), 10) << "the layout's general area shows more than ten lines";
    Nx::UISlider* pSlider = Chat().GetSlider();
    for (int i = 0; i < 10; ++i)
        Chat().AddGeneralParagraph(("line " + std::to_string(i)).c_str(), nullptr, 0);
    Nx::UIButton* pUp = Chat().GetScrollUpButton();
    Nx::UIButton* pDown = Chat().GetScrollDownButton();
    // Ten paragraphs fit the visible lines, so the up button leaves the slider at 0.
    pSlider->SetValue(0.0f);
    EXPECT_TRUE(Key(pUp, Nx::KEY_MOUSE_LEFT, true, Centre(pUp)));
    EXPECT_FLOAT_EQ(0.0f, pSlider->GetValue()) << "ten paragraphs fit: nothing moves; paragraphs "
                                               << Chat().GetParagraphCount(PanelChat::CHANNEL_GENERAL)
                                               << ", visible lines " << Chat().VisibleLines();

    for (int i = 10; i < 40; ++i)
        Chat().AddGeneralParagraph(("line " + std::to_string(i)).c_str(), nullptr, 0);
    Key(pUp, Nx::KEY_MOUSE_LEFT, true, Centre(pUp));
    Key(pUp, Nx::KEY_MOUSE_LEFT, true, Centre(pUp));
    // With 40 paragraphs each press steps 1/40: two ups give 2/40, one down gives 1/40.
    EXPECT_FLOAT_EQ(2.0f / 40.0f, pSlider->GetValue())
        << "paragraphs " << Chat().GetParagraphCount(PanelChat::CHANNEL_GENERAL) << ", visible lines "
        << Chat().VisibleLines();
    Key(pDown, Nx::KEY_MOUSE_LEFT, true, Centre(pDown));
    EXPECT_FLOAT_EQ(1.0f / 40.0f, pSlider->GetValue());
    // A press whose point lies outside the button does not move the slider.
    Key(pDown, Nx::KEY_MOUSE_LEFT, true, Nx::Vector2i(0, 0));
    EXPECT_FLOAT_EQ(1.0f / 40.0f, pSlider->GetValue()) << "a press outside the button";
    for (int i = 0; i < 5; ++i)
        Key(pDown, Nx::KEY_MOUSE_LEFT, true, Centre(pDown));
    // Five more downs from 1/40 stop at 0, not below.
    EXPECT_FLOAT_EQ(0.0f, pSlider->GetValue()) << "kept within 0..1";
}

TEST_F(ChatPanelBench, ThePastedLineLosesItsControlBytesBeforeItIsSent)
{
    // Carriage return, line feed and byte 0x01 are dropped on paste, leaving "abc".
    plat::SetClipboardText("a\r\nb\x01"
                           "c");
    Nx::UIInput* pInput = Chat().GetInput();
    const Nx::Vector2i at = Centre(pInput);
    // A click focuses the input; OnKey takes a non-const point, hence the const_cast.
    m_pUI->OnKey(const_cast<Nx::Vector2i*>(&at), Nx::KEY_MOUSE_LEFT, true);
    m_pUI->OnKey(const_cast<Nx::Vector2i*>(&at), Nx::KEY_MOUSE_LEFT, false);
    Advance(0.01);
    Nx::Vector2i p = at;
    m_pUI->OnKey(&p, Nx::KEY_LEFT_CTRL, true);
    m_pUI->OnKey(&p, Nx::KEY_V, true);
    m_pUI->OnKey(&p, Nx::KEY_V, false);
    m_pUI->OnKey(&p, Nx::KEY_LEFT_CTRL, false);
    EXPECT_STREQ("abc", pInput->GetText().c_str());
    // The stripped text is what gets sent.
    m_pUI->OnKey(&p, Nx::KEY_ENTER, true);
    EXPECT_EQ(std::vector<std::string>{"group 0 abc"}, Sent());
}

TEST_F(ChatPanelBench, OpenAndCloseSlideTheFrameLeavingTheCloseButtonsStrip)
{
    Nx::UIFrame* pFrame = Chat().GetFrame();
    const float fHeight = pFrame->mRegion.GetHeight();
    Nx::UIButton* pClose = Chat().GetCloseButton();
    const float fStrip = pClose->mRegion.GetHeight();
    ASSERT_GT(fHeight, fStrip);
    // Closing slides the frame down until only the close button's height shows, keeping its
    // height, and swaps the open and close buttons' visibility.
    EXPECT_TRUE(Key(pClose, Nx::KEY_MOUSE_LEFT, true, Centre(pClose)));
    Advance(0.01);
    EXPECT_FLOAT_EQ(float(HEIGHT) - fStrip, pFrame->mRegion.GetTop());
    EXPECT_FLOAT_EQ(fHeight, pFrame->mRegion.GetHeight());
    EXPECT_FLOAT_EQ(1.0f, Chat().GetOpenButton()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, pClose->mRegion.mAlpha);
    Nx::UIButton* pOpen = Chat().GetOpenButton();
    EXPECT_TRUE(Key(pOpen, Nx::KEY_MOUSE_LEFT, true, Centre(pOpen)));
    Advance(0.01);
    // Opening brings the frame back with its bottom at the screen's bottom.
    EXPECT_FLOAT_EQ(float(HEIGHT) - fHeight, pFrame->mRegion.GetTop());
    EXPECT_FLOAT_EQ(float(HEIGHT), pFrame->mRegion.GetBottom());
    EXPECT_FLOAT_EQ(0.0f, pOpen->mRegion.mAlpha);
}

TEST_F(ChatPanelBench, TheUISystemHandsTheChatSystemItsPanels)
{
    EXPECT_EQ(static_cast<Nx::IChatPanel*>(&Chat()), m_pUI->GetUIChatPanel());
    EXPECT_EQ(static_cast<Nx::IPrivateChatDialog*>(&Dialog()), m_pUI->GetUIPrivateChatDialog());
    // Once the room UI goes, the UI system has no private dialog to hand out.
    m_pUI->ReleaseRoomUI();
    EXPECT_EQ(nullptr, m_pUI->GetUIPrivateChatDialog());
}

// ---------------------------------------------------------------- private chats

TEST_F(ChatPanelBench, PagesAreNumberedAndAClosedOnesPageIsReusedEmptied)
{
    // Pages are made in order and named by their index; the first has a header and a body from
    // amy's line.
    m_pChat->OpenChat(7, "amy", 0, "");
    ReceivePrivate(7, "amy", "from amy");
    m_pChat->OpenChat(8, "cat", 0, "");
    ASSERT_EQ(2, Dialog().GetPageCount());
    Nx::CtUIPrivateChatChildDialog* pFirst = Dialog().GetPage(0);
    EXPECT_STREQ("Private_Chat_Dialog_Window_0", pFirst->GetWindow()->GetName().c_str());
    EXPECT_STREQ("Private_Chat_Dialog_Window_1", Dialog().GetPage(1)->GetWindow()->GetName().c_str());
    // The own side is the main player, so 11101's first slot shows "我".
    EXPECT_STREQ("我 with amy", pFirst->GetTitle()->GetText().c_str()) << "text 11101: the own side is me";
    EXPECT_EQ(2u, ChatPanelParagraphs(pFirst->GetArea()).size());
    // Half a second lets the page fade in fully.
    Advance(0.5);
    EXPECT_FLOAT_EQ(1.0f, pFirst->GetWindow()->mRegion.mComputedAlpha);

    // The first page's close button.
    Nx::UIButton* pClose = pFirst->GetCloseButton();
    // The close button acts on release; a press alone keeps the session.
    Key(pClose, Nx::KEY_MOUSE_LEFT, true, Centre(pClose));
    EXPECT_NE(nullptr, pFirst->GetSession()) << "a press alone closes nothing";
    Key(pClose, Nx::KEY_MOUSE_LEFT, false, Centre(pClose));
    EXPECT_EQ(nullptr, pFirst->GetSession());
    Advance(0.5);
    EXPECT_FLOAT_EQ(0.0f, pFirst->GetWindow()->mRegion.mComputedAlpha);

    // The closed first page is reused for dan, emptied, so the dialog still holds two pages.
    m_pChat->OpenChat(9, "dan", 0, "");
    ASSERT_EQ(2, Dialog().GetPageCount()) << "no third page";
    EXPECT_EQ(m_pChat->GetPrivateChat()->FindSession(9, 5), pFirst->GetSession());
    EXPECT_TRUE(ChatPanelParagraphs(pFirst->GetArea()).empty());
    Advance(0.5);
    EXPECT_FLOAT_EQ(1.0f, pFirst->GetWindow()->mRegion.mComputedAlpha);
}

TEST_F(ChatPanelBench, AReopenedChatShowsItsKeptLinesAndHeadersByDay)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    ReceivePrivate(7, "amy", "one");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    // The stored time's characters from 11 on are the time of day, which a header shows when the
    // line is from today.
    const std::string sTime = m_pChat->GetPrivateChat()->FindSession(7, 5)->GetLines().front().sTime;
    EXPECT_EQ((std::vector<std::string>{"peer amy " + sTime.substr(11), "today one"}),
              ChatPanelParagraphs(pPage->GetArea()));
    EXPECT_EQ(Nx::Vector3f(1, 0, 0), pPage->GetArea()->mParagraphs[0].mColor) << "the header in red";
    EXPECT_EQ(Nx::Vector3f(0, 0, 0), pPage->GetArea()->mParagraphs[1].mColor) << "the body in black";

    // Closed before "two" arrives, so that line is kept in the session without a page.
    m_pChat->GetPrivateChat()->CloseChat(7, 0);
    ReceivePrivate(7, "amy", "two");
    const std::string sTime2 = m_pChat->GetPrivateChat()->FindSession(7, 5)->GetLines().front().sTime;
    // A day later the same lines show their whole time.
    m_sToday = "2999-01-01";
    m_pChat->OpenChat(7, "amy", 0, "");
    EXPECT_EQ((std::vector<std::string>{"peer amy " + sTime, "then one", "peer amy " + sTime2, "then two"}),
              ChatPanelParagraphs(pPage->GetArea()));
}

TEST_F(ChatPanelBench, SendingAnEmptyLineDoesNothingAndASentLineAddsNothing)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    Nx::UIButton* pSend = pPage->GetSendButton();
    // A release on the send button with an empty input sends nothing.
    Key(pSend, Nx::KEY_MOUSE_LEFT, false, Centre(pSend));
    EXPECT_TRUE(Sent().empty());
    pPage->GetInput()->SetText("hello amy");
    Key(pSend, Nx::KEY_MOUSE_LEFT, false, Centre(pSend));
    EXPECT_EQ(std::vector<std::string>{"private 7 hello amy"}, Sent());
    EXPECT_STREQ("", pPage->GetInput()->GetText().c_str());
    // The page adds nothing for a sent line; it shows when the server hands it back.
    EXPECT_TRUE(ChatPanelParagraphs(pPage->GetArea()).empty()) << "the server hands the line back";
    // Enter in the page's input sends too.
    pPage->GetInput()->SetText("again");
    Key(pPage->GetInput(), Nx::KEY_ENTER, true, Centre(pPage->GetInput()));
    EXPECT_EQ((std::vector<std::string>{"private 7 hello amy", "private 7 again"}), Sent());
}

TEST_F(ChatPanelBench, AStoredSessionShowsOldestFirst)
{
    for (const char* pc : {"first", "second", "third"})
        ReceivePrivate(7, "amy", pc);
    // No page opens for lines of a closed chat.
    EXPECT_EQ(0, Dialog().GetPageCount()) << "lines of a closed chat wait as notices";
    // The next room's chat system reads them back from the account's store.
    MakeChatSystem();
    m_pChat->OpenChat(7, "amy", 0, "");
    std::vector<std::string> kBodies;
    for (const std::string& s : ChatPanelParagraphs(Dialog().GetPage(0)->GetArea()))
        if (s.rfind("today ", 0) == 0)
            kBodies.push_back(s);
    EXPECT_EQ((std::vector<std::string>{"today first", "today second", "today third"}), kBodies);
}

TEST_F(ChatPanelBench, AFormatWithTheWrongPlaceholdersShowsItsRawText)
{
    // 11114 has one placeholder for two values and 11104 three for one; 11102 uses %s, which is
    // accepted in order.
    PutTexts({{11114, "peer %1% only"}, {11104, "%1% %2% %3%"}, {11102, "%s and %s"}});
    // Cleared so only this test's warnings are counted.
    m_kReports.Clear();
    // The own side under another name than the main player's: text 11102.
    m_pChat->OpenChat(7, "amy", 5, "alias");
    ReceivePrivate(7, "amy", "x");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    EXPECT_STREQ("alias and amy", pPage->GetTitle()->GetText().c_str()) << "ordered placeholders are fine";
    EXPECT_EQ((std::vector<std::string>{"peer %1% only", "%1% %2% %3%"}),
              ChatPanelParagraphs(pPage->GetArea()));
    int iWarnings = 0;
    for (const FileReport& r : m_kReports.All())
        iWarnings += r.sTitle == "CtUIPrivateChatChildDialog::ShowUnshownLines() Warning!";
    // Each text shown raw logs one warning under the page's method.
    EXPECT_EQ(2, iWarnings) << "one for each text shown raw";
}

TEST_F(ChatPanelBench, APageOfAChatWithOneselfRefusesToSend)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    // The session as the peer's own page would hold it.
    m_main.iID = 7;
    pPage->GetInput()->SetText("to myself");
    EXPECT_FALSE(pPage->Send());
    EXPECT_TRUE(Sent().empty());
    EXPECT_STREQ("", pPage->GetInput()->GetText().c_str());
}

TEST_F(ChatPanelBench, TheDialogGoingFirstLeavesNoSessionPointingAtIt)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::chat::SCtPrivateChatSession* pSession = m_pChat->GetPrivateChat()->FindSession(7, 5);
    ASSERT_NE(nullptr, pSession->GetPage());
    // Releasing the room UI clears the session's page pointer; later lines are still kept in
    // memory.
    m_pUI->ReleaseRoomUI();
    EXPECT_EQ(nullptr, pSession->GetPage());
    ReceivePrivate(7, "amy", "after the room UI went");
    EXPECT_EQ(1u, pSession->GetLines().size()) << "kept in memory";
}

TEST_F(ChatPanelBench, TypedCommandAndSpeakerLinesGoThroughTheCommandPath)
{
    // The install's command table, read as the program reads it.
    const std::string sOldScripts = Pathes::Instance().script;
    // The command table is read from the source tree's scripts; the old path is put back at the
    // end.
    Pathes::Instance().script = DV_SOURCE_DIR "/data/lobby/script/";
    ASSERT_TRUE(Nx::SetScriptKeys(ClientTest::TestScriptKeys()));

    // With the right, "#sy" is sent as command 1 with the rest as its arguments; "@" makes a
    // speaker line.
    m_main.iGMRight = 1;
    // The speaker line's cost.
    m_main.iGameMoney = 1000;
    EnterLine("#sy hello all");
    EnterLine("@loud");
    // Without the right the line is an ordinary one of the channel.
    m_main.iGMRight = 0;
    // Without the right the same text goes out as a plain general line.
    EnterLine("#sy not mine");
    EXPECT_EQ((std::vector<std::string>{"command 1 hello all", "speaker loud", "group 0 #sy not mine"}),
              Sent());
    EXPECT_TRUE(m_kReports.Has("CtUIChat::SendChatMsg()", "execute gm cmd:#sy hello all"))
        << m_kReports.LastText();
    EXPECT_STREQ("", Chat().GetInput()->GetText().c_str());
    Nx::ResetScriptKeys();
    Pathes::Instance().script = sOldScripts;
}

TEST_F(ChatPanelBench, APageCarriesTheCaptionsOfItsTitleBarAndButtons)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    ASSERT_NE(nullptr, pPage->GetWindow());
    EXPECT_STREQ("私聊", pPage->GetWindow()->mTitle.GetText().c_str());
    EXPECT_STREQ("关闭", pPage->GetCloseButton()->GetLabel().GetText().c_str());
    EXPECT_STREQ("发送", pPage->GetSendButton()->GetLabel().GetText().c_str());
}

TEST_F(ChatPanelBench, AChatOutOfTheUIsReachStillClosesThePagesOfItsDialog)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    ASSERT_NE(nullptr, pPage->GetSession());
    EXPECT_EQ(&Dialog(), m_pChat->GetPrivateChat()->GetDialog());
    // The stage goes while the client is already out of reach: the host
    // answers no UI.
    m_host.pUI = nullptr;
    m_state.pChat = nullptr;
    m_pChat.reset();
    EXPECT_EQ(nullptr, pPage->GetSession()) << "no page outlives its session";
    EXPECT_EQ(nullptr, Dialog().GetOwnerChat());
    Advance(0.5);
    EXPECT_FLOAT_EQ(0.0f, pPage->GetWindow()->mRegion.mComputedAlpha);
    // The room UI going after it touches no session.
    m_pUI->ReleaseRoomUI();
}

TEST_F(ChatPanelBench, ANewChatTakingTheDialogClosesThePagesOfTheOneBefore)
{
    m_pChat->OpenChat(7, "amy", 0, "");
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog().GetPage(0);
    // A second chat system opening a chat takes the dialog: the first loses it and its session
    // loses the page.
    std::unique_ptr<SCtChatSystem> pNext = NewChatSystem();
    m_state.pChat = pNext.get();
    pNext->OpenChat(8, "cat", 0, "");
    EXPECT_EQ(pNext->GetPrivateChat(), Dialog().GetOwnerChat());
    EXPECT_EQ(nullptr, m_pChat->GetPrivateChat()->GetDialog());
    EXPECT_EQ(nullptr, m_pChat->GetPrivateChat()->FindSession(7, 5)->GetPage());
    EXPECT_EQ(1, Dialog().GetPageCount()) << "the freed page serves the new chat";
    // The freed page now serves the new chat's session.
    EXPECT_EQ(pNext->GetPrivateChat()->FindSession(8, 5), pPage->GetSession());
    // The one before goes and leaves the new chat's page alone.
    m_pChat.reset();
    EXPECT_NE(nullptr, pPage->GetSession());
    // Moved back so TearDown destroys the system that owns the dialog.
    m_pChat = std::move(pNext);
}

// %N% slots go by position and may repeat; %s and %d go in order; %% is a literal percent.
TEST(ChatPanelTextFormat, BoostPlaceholdersAndWhatTheyRefuse)
{
    const struct
    {
        const char* pcFormat;
        std::vector<std::string> kArgs;
        bool bOk;
        const char* pcOut;
    } aCases[] = {
        {"%1% and %2%", {"a", "b"}, true, "a and b"},
        {"%2% before %1%", {"a", "b"}, true, "b before a"},
        {"%2% twice %2%", {"a", "b"}, true, "b twice b"},
        {"%s then %d", {"a", "1"}, true, "a then 1"},
        {"100%% %1%", {"a"}, true, "100% a"},
        {"no placeholders", {}, true, "no placeholders"},
        {"only %1%", {"a", "b"}, false, ""},
        {"%1% %2% %3%", {"a", "b"}, false, ""},
        {"%1% and %s", {"a", "b"}, false, ""},
        {"%s and %1%", {"a", "b"}, false, ""},
        {"%x", {"a"}, false, ""},
        {"50%", {}, false, ""},
        {"%0%", {"a"}, false, ""},
        {"%1", {"a"}, false, ""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pcFormat);
        std::string sOut;
        EXPECT_EQ(c.bOk, Nx::FormatUIText(c.pcFormat, c.kArgs, sOut));
        // The output is checked only when the format was accepted.
        if (c.bOk)
        {
            EXPECT_EQ(c.pcOut, sOut);
        }
    }
}
} // namespace
