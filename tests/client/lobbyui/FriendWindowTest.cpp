// The room's friend window with its menu and the system prompt panel on the
// panel bench over the install's "friends" document: sorting and rows from
// the friend records, the menu's place and actions, and the prompts kept in
// the account's database.
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/MailPanelHost.h"
#include "tables/ItemInfo.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"

#include "features/CtFriendSystem.h"
#include "features/CtUserDB.h"

#include "FriendPanelSupport.h"

#include "Utility/TUtTime.h"
#include "platform/Clipboard.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISkin.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using Nx::CtFriend;
using Nx::CtUIFriend;
using Nx::CtUIRoom;
using Nx::CtUISystemPrompt;

namespace
{
// Holds the text of the clipboard hooks that SetUp installs, so a copy from the friend menu can be
// read back here; SetUp clears it before each test.
std::string g_sFriendClipboard;
// Keeps the copied text in g_sFriendClipboard and always reports success.
bool FriendClipboardSet(const char* pc)
{
    g_sFriendClipboard = pc;
    return true;
}
// Hands back whatever the last copy stored, or the empty string after SetUp's clear.
bool FriendClipboardGet(std::string& s)
{
    s = g_sFriendClipboard;
    return true;
}

// Seconds handed out by PromptNow; the prompt test sets it to 1000, 2000 and 3000 before each
// AddPrompt, so each prompt's stored time is known and the three sort in that order.
uint32_t g_uPromptNow = 0;
// Installed as the time source only by the prompt test; TearDown sets the source back to null, so
// later tests get the usual time again.
time_t PromptNow()
{
    return time_t(g_uPromptNow);
}

// Bench with the friend window, the system prompt panel and the tool tip built from the
// "ui/friends" layout, an account database in the bench's scratch folder, and friend records owned
// by the fixture.
class FriendRoom : public FriendPanelTest::RoomPanelBench
{
protected:
    void SetUp() override
    {
        // The bench comes up first, because the hooks, the database and the panel makers below all
        // use its parts.
        RoomPanelBench::SetUp();
        plat::SetClipboardHooks(&FriendClipboardSet, &FriendClipboardGet);
        g_sFriendClipboard.clear();
        // The database must be in the shared state before InitRoomUI runs, so the panels built
        // there can reach it; the prompt test later reads the same database through StoredPrompts.
        m_pDB.reset(new CtUserDB(m_scratch.Path()));
        ASSERT_TRUE(m_pDB->Initialize("ann"));
        m_pShared->pUserDB = m_pDB.get();
        // Player 5 counts as the own player: MenuItemsActOnTheFriendAndNeverOnOneself adds a
        // friend with this id and expects no call for it.
        m_pShared->iMainID = 5;
        // The makers are only registered here; nothing is built until InitRoomUI, and each maker
        // passes the bench host to its panel.
        m_pUI->SetRoomPanelMaker(CtUIRoom::TOOLTIP, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<Nx::CtUIToolTip>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(CtUIRoom::FRIEND, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<CtUIFriend>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(CtUIRoom::SYSTEM_PROMPT, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<CtUISystemPrompt>(pOwner, Host()); });
        // The layout must be loaded before InitRoomUI, because each panel looks up its window in
        // it; MissingWindowsAreRefusedWithTheirLines shows Initialize failing when the windows are
        // not there.
        ASSERT_TRUE(m_pUI->LoadLayout("ui/friends"));
        m_pUI->InitRoomUI();
        // Each dynamic_cast checks that the slot holds the expected panel type; a null result
        // stops the test at the assert below.
        m_pFriends = dynamic_cast<CtUIFriend*>(Panel(CtUIRoom::FRIEND));
        m_pPrompts = dynamic_cast<CtUISystemPrompt*>(Panel(CtUIRoom::SYSTEM_PROMPT));
        m_pBar = dynamic_cast<Nx::CtUIToolTip*>(Panel(CtUIRoom::TOOLTIP));
        ASSERT_TRUE(m_pFriends && m_pPrompts && m_pBar);
        // On failure the bench's reports are printed, which name the window that could not be
        // found.
        ASSERT_NE(nullptr, m_pFriends->GetWindow()) << m_kReports.Dump();
        ASSERT_NE(nullptr, m_pPrompts->GetWindow()) << m_kReports.Dump();
        // One short step of the bench after the panels are built, before the test body runs.
        Advance(0.01);
    }
    void TearDown() override
    {
        // The room UI is released while the hooks and the bench still exist; only then are the
        // hooks and the time source cleared and the bench torn down.
        m_pUI->ReleaseRoomUI();
        plat::SetClipboardHooks(nullptr, nullptr);
        TUtSetTimeSource(nullptr);
        RoomPanelBench::TearDown();
    }
    // Builds a record the fixture owns, so the raw pointers the window keeps stay valid until the
    // fixture ends. The UID is the id plus 1000, so Friend(11, ...) gets 1011. The level goes into
    // m_iDetail4. Defaults: level 10, sex 1, no mark.
    CtFriend* Friend(int iID, const char* pcName, bool bOnline, int iLevel = 10, int iSex = 1,
                     bool bMark = false)
    {
        m_kRecords.emplace_back(new CtFriend());
        CtFriend* p = m_kRecords.back().get();
        p->m_iID = iID;
        p->m_iUID = iID + 1000;
        p->m_strName = pcName;
        p->m_bOnline = bOnline;
        p->m_iDetail4 = iLevel;
        p->m_iSex = iSex;
        p->m_bMark = bMark;
        return p;
    }
    // The names of the rows in list order.
    std::vector<std::string> Order()
    {
        std::vector<std::string> v;
        // Maps each row's key back to its record through FindRecord, so the check covers both the
        // list order and the agreement between rows and records.
        for (const auto& pItem : m_pFriends->GetList()->GetItems())
            v.push_back(m_pFriends->FindRecord(pItem->GetKey())->m_strName);
        return v;
    }
    // Looks a row up by player id; null when the player has no row.
    Nx::CtUIListItemVir* Row(int iID) { return m_pFriends->GetList()->FindItem(iID); }
    std::string Label(Nx::CtUIListItemVir* pItem, int i)
    {
        auto it = pItem->GetLabels().find(i);
        return it == pItem->GetLabels().end() ? "<none>" : it->second.c_str();
    }
    // Gives sub-picture 0 as "skin/image", e.g. "Room Playerlist/Man".
    std::string Face(Nx::CtUIListItemVir* pItem)
    {
        auto it = pItem->GetSubPictures().find(0);
        return it == pItem->GetSubPictures().end()
                   ? "<none>"
                   : std::string(it->second.first.c_str()) + "/" + it->second.second.c_str();
    }
    std::string Flag(Nx::CtUIListItemVir* pItem)
    {
        auto it = pItem->GetPictures().find(0);
        return it == pItem->GetPictures().end() ? "<none>" : it->second.c_str();
    }
    // The row control showing the player, or null.
    Nx::UIButton* RowButton(int iID)
    {
        // Scans the rows the list shows, up to GetRows, and returns the widget of the row keyed by
        // the player; null when the player is not on a shown row.
        Nx::CtUIListEx* pList = m_pFriends->GetList();
        for (int i = 0; i < pList->GetRows(); ++i)
            if (pList->GetItemAtRow(i) && pList->GetItemAtRow(i)->GetKey() == iID)
                return pList->GetItemCtrlAt(i)->GetWidget();
        return nullptr;
    }

    // The shared state's pUserDB points into this, so it has to outlive the room UI, which
    // TearDown releases first.
    std::unique_ptr<CtUserDB> m_pDB;
    std::vector<std::unique_ptr<CtFriend>> m_kRecords;
    // These three are owned by the UI and only borrowed here; they are not freed by the fixture.
    CtUIFriend* m_pFriends = nullptr;
    CtUISystemPrompt* m_pPrompts = nullptr;
    Nx::CtUIToolTip* m_pBar = nullptr;
};

TEST_F(FriendRoom, OnlineFriendsComeFirstAndAHeaderClickTurnsTheOrder)
{
    // The friend panel is also the one the UI hands out as its friend panel interface.
    EXPECT_EQ(static_cast<Nx::IFriendPanel*>(m_pFriends), m_pUI->GetUIFriend());
    // Online friends come first, in nickname order; c is offline and stays last in every order
    // below, even with level 99.
    m_pFriends->AddFriendItem(Friend(12, "b", true, 30));
    m_pFriends->AddFriendItem(Friend(11, "a", true, 20));
    m_pFriends->AddFriendItem(Friend(13, "c", false, 99));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Order());
    EXPECT_EQ(CtUIFriend::SORT_NICKNAME, m_pFriends->GetSortMode());

    // The clicks run in sequence, so each expected order depends on the state left by the one
    // before: column 0 turns nicknames descending, the first click on column 1 sorts levels
    // descending (b 30, a 20), the second turns them ascending, and columns 2 and 7 keep the
    // current mode.
    const struct
    {
        int iColumn;
        std::vector<std::string> order;
    } aClicks[] = {
        {0, {"b", "a", "c"}}, // the nickname descending
        {1, {"b", "a", "c"}}, // the level descending: 30, 20
        {1, {"a", "b", "c"}}, // and ascending
        {2, {"a", "b", "c"}}, // online first only, the order kept
        {7, {"a", "b", "c"}}, // another column re-sorts by the mode
    };
    for (const auto& k : aClicks)
    {
        // Tags each failure with the column clicked.
        SCOPED_TRACE(k.iColumn);
        m_pFriends->OnHeaderClick(k.iColumn);
        EXPECT_EQ(k.order, Order());
    }
    // The header's own button reports its column.
    m_pFriends->OnHeaderClick(0);
    m_pFriends->OnHeaderClick(0);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Order());
    // Pressing and releasing the header button itself must give the same result as
    // OnHeaderClick(0), so the order turns back to ascending.
    Nx::UIButton* pName = m_pFriends->GetList()->GetHeader()->GetLabelButton(0);
    ASSERT_NE(nullptr, pName);
    Key(pName, 240, true, Centre(pName));
    Key(pName, 240, false, Centre(pName));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Order());
}

// The two sort columns the window skins show their captions; the third
// button, which the window leaves unskinned, stays hidden.
TEST_F(FriendRoom, TheNicknameAndLevelHeadersShowTheirCaptions)
{
    Nx::CtUIListHeader* pHeader = m_pFriends->GetList()->GetHeader();
    ASSERT_NE(nullptr, pHeader);
    const char* const apcCaptions[2] = {"昵称", "等级"};
    for (int i = 0; i < 2; ++i)
    {
        Nx::UIButton* pButton = pHeader->GetLabelButton(i);
        ASSERT_NE(nullptr, pButton);
        EXPECT_STREQ(apcCaptions[i], pButton->GetLabel().GetText().c_str()) << "header " << i;
        // A relative alpha of 1 means the header is shown; the third button below keeps 0.
        EXPECT_EQ(1.0f, pButton->mRegion.GetRelativeAlpha()) << "header " << i;
        EXPECT_NE(nullptr, pButton->GetLabel().GetFont()) << "header " << i;
    }
    ASSERT_NE(nullptr, pHeader->GetLabelButton(2));
    EXPECT_EQ(0.0f, pHeader->GetLabelButton(2)->mRegion.GetRelativeAlpha());
}

TEST_F(FriendRoom, RowsShowTheRecordOnceWithFacesLevelsAndFlags)
{
    CtFriend* pAnn = Friend(11, "ann[FF0000]", true, 42, 1, true);
    CtFriend* pBea = Friend(12, "bea", true, 7, 2);
    CtFriend* pCid = Friend(13, "cid", false, 99);
    // ann arrives twice; the checks below expect one row and three records.
    for (CtFriend* p : {pAnn, pBea, pCid, pAnn})
        m_pFriends->AddFriendItem(p);
    EXPECT_EQ(3u, m_pFriends->GetList()->GetItems().size()) << "a record arriving twice gives one row";
    EXPECT_EQ(3u, m_pFriends->GetRecords().size());

    // The face follows sex and presence: sex 1 gives Man, sex 2 gives Woman, and an offline friend
    // gets Man_Gray.
    EXPECT_EQ("Room Playerlist/Man", Face(Row(11)));
    EXPECT_EQ("42", Label(Row(11), 1));
    EXPECT_EQ("flag/gold.png", Flag(Row(11)));
    // The opening bracket of "[FF0000]" comes back as the two bytes shown, so the nickname cannot
    // set a colour.
    EXPECT_EQ("ann\xA3\xDB"
              "FF0000]",
              Label(Row(11), 0))
        << "a nickname sets no colour";
    EXPECT_EQ("Room Playerlist/Woman", Face(Row(12)));
    EXPECT_EQ("<none>", Flag(Row(12)));
    EXPECT_EQ("Room Playerlist/Man_Gray", Face(Row(13)));
    // Offline friends show one blank as their level instead of the record's 99.
    EXPECT_EQ(" ", Label(Row(13), 1)) << "an offline friend's level is one blank";
    // An offline row's flag is set to the empty string, unlike bea's flag, which was never set.
    EXPECT_EQ("", Flag(Row(13)));
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "flag 1 101"), Calls().end());

    // The flag stays until the row is filled offline.
    pAnn->m_bMark = false;
    // Clearing the mark alone keeps the flag while ann is online; only the refresh after she goes
    // offline clears it.
    m_pFriends->RefreshFriendItems();
    EXPECT_EQ("flag/gold.png", Flag(Row(11)));
    pAnn->m_bOnline = false;
    m_pFriends->RefreshFriendItems();
    EXPECT_EQ("", Flag(Row(11))) << "a friend going offline loses the flag";
    EXPECT_EQ("Room Playerlist/Man_Gray", Face(Row(11)));

    // The rows drawn show the records.
    Nx::UIButton* pRow = RowButton(12);
    ASSERT_NE(nullptr, pRow);
    // The drawn row widget's "Label0" child, found by a recursive search, must carry the record's
    // nickname.
    auto* pLabel = static_cast<Nx::UILabel*>(pRow->FindChild(Nx::String("Label0"), true));
    ASSERT_NE(nullptr, pLabel);
    EXPECT_STREQ("bea", pLabel->GetText().c_str());

    m_pFriends->RemoveFriendItem(12);
    // Removing an id that has no row changes nothing: two rows remain.
    m_pFriends->RemoveFriendItem(99);
    EXPECT_EQ(2u, m_pFriends->GetList()->GetItems().size());
    EXPECT_EQ(nullptr, m_pFriends->FindRecord(12));
}

TEST_F(FriendRoom, TheMenuOfAnOfflineFriendCannotSendAMessageAndStaysOnTheScreen)
{
    m_pFriends->AddFriendItem(Friend(11, "ann", true));
    m_pFriends->AddFriendItem(Friend(13, "cid", false));
    Nx::CtUIContextMenu* pMenu = m_pFriends->GetMenu();
    ASSERT_NE(nullptr, pMenu->GetFrame());
    Nx::UIButton* pSend = pMenu->GetItemCtrlAt(CtUIFriend::MENU_SEND_MESSAGE)->GetWidget();

    Nx::UIButton* pCid = RowButton(13);
    ASSERT_NE(nullptr, pCid);
    // The press alone must not open the menu; the release below opens it with the row's player id
    // as its data.
    EXPECT_TRUE(Key(pCid, 241, true, Centre(pCid)));
    EXPECT_FALSE(pMenu->GetFrame()->mRegion.mAlpha > 0) << "the press shows nothing";
    EXPECT_TRUE(Key(pCid, 241, false, Centre(pCid)));
    EXPECT_FLOAT_EQ(1.0f, pMenu->GetFrame()->mRegion.mAlpha);
    EXPECT_EQ(13u, pMenu->GetData());
    // The send row is both disabled and cut off from events for an offline friend.
    EXPECT_FALSE(pSend->GetState() & Nx::UIButton::STATE_ENABLED) << "the send row disabled";
    EXPECT_FALSE(pSend->ReceivesEvents());

    // A double click on the offline friend opens no chat; on the online one it does.
    for (int iID : {13, 11})
    {
        // Each row gets two press-and-release pairs; only the online friend 11 yields a chat call.
        Nx::UIButton* p = RowButton(iID);
        for (int i = 0; i < 2; ++i)
        {
            Key(p, 240, true, Centre(p));
            Key(p, 240, false, Centre(p));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"chat 11 ann 0 "}), Calls());

    // Each case gives a pointer position and the menu's expected top-left corner; the menu is 84
    // wide. At (100, 100) it sits 5 to the right of the pointer: 105, 100. Near the right edge it
    // moves left of the pointer, to WIDTH - 10 - 5 - 84 = WIDTH - 99. Near the bottom it moves up
    // by 92.
    const struct
    {
        Nx::Vector2i at;
        float fLeft, fTop;
    } aPlaces[] = {
        {Nx::Vector2i(100, 100), 105, 100},
        {Nx::Vector2i(WIDTH - 10, 100), float(WIDTH - 10 - 5 - 84), 100}, // left of the pointer
        {Nx::Vector2i(100, HEIGHT - 10), 105, float(HEIGHT - 10 - 92)},   // above it
    };
    for (const auto& k : aPlaces)
    {
        m_pFriends->ShowMenu(11, k.at);
        Advance(0.01);
        EXPECT_FLOAT_EQ(k.fLeft, pMenu->GetFrame()->mRegion.GetLeft());
        EXPECT_FLOAT_EQ(k.fTop, pMenu->GetFrame()->mRegion.GetTop());
        EXPECT_FLOAT_EQ(84, pMenu->GetFrame()->mRegion.GetWidth());
    }
}

// A click on the disabled send row of an offline friend, through the UI as
// the window hands it: the menu closes and the fading line says why no chat
// opens; a double click on the offline row says the same. An online friend's
// send row opens the chat without a line.
TEST_F(FriendRoom, SendingToAnOfflineFriendClosesTheMenuWithAFadingLine)
{
    m_pFriends->AddFriendItem(Friend(11, "ann", true));
    m_pFriends->AddFriendItem(Friend(13, "cid", false));
    Nx::CtUIContextMenu* pMenu = m_pFriends->GetMenu();
    Nx::UIButton* pSend = pMenu->GetItemCtrlAt(CtUIFriend::MENU_SEND_MESSAGE)->GetWidget();
    // Sends the click through the UI's own mouse and key entry points, as the window would, then
    // lets half a second pass.
    const auto Click = [this](const Nx::Vector2i& at)
    {
        Nx::Vector2i p = at, none;
        m_pUI->OnMouseMove(&p, &none);
        m_pUI->OnKey(&p, 240, true);
        m_pUI->OnKey(&p, 240, false);
        Advance(0.5);
    };

    // Opens the menu for the offline friend the way a row's button does.
    m_pFriends->OnRowRightButton(13, false);
    Advance(0.01);
    ASSERT_FLOAT_EQ(1.0f, pMenu->GetFrame()->mRegion.mAlpha);
    // The send row is disabled, yet the click must close the menu and fade one line in, with no
    // chat call.
    Click(Centre(pSend));
    EXPECT_FLOAT_EQ(0.0f, pMenu->GetFrame()->mRegion.mAlpha) << "the menu closed";
    EXPECT_EQ((std::vector<std::string>{"对方不在线，无法发送消息。"}), m_pUI->m_kFades);
    EXPECT_TRUE(Calls().empty());

    Nx::UIButton* pCid = RowButton(13);
    for (int i = 0; i < 2; ++i)
    {
        Key(pCid, 240, true, Centre(pCid));
        Key(pCid, 240, false, Centre(pCid));
    }
    // The double click on the offline row fades a second line and still opens no chat.
    EXPECT_EQ(2u, m_pUI->m_kFades.size());
    EXPECT_TRUE(Calls().empty());

    m_pFriends->OnRowRightButton(11, false);
    Advance(0.01);
    // For the online friend, the same send row opens the chat and adds no fading line.
    Click(Centre(pSend));
    EXPECT_FLOAT_EQ(0.0f, pMenu->GetFrame()->mRegion.mAlpha);
    EXPECT_EQ((std::vector<std::string>{"chat 11 ann 0 "}), Calls());
    EXPECT_EQ(2u, m_pUI->m_kFades.size());
}

TEST_F(FriendRoom, MenuItemsActOnTheFriendAndNeverOnOneself)
{
    m_pFriends->AddFriendItem(Friend(11, "ann", true));
    m_pFriends->AddFriendItem(Friend(5, "me", true));
    // The calls from adding the rows are cleared, so only the menu picks are counted.
    Calls().clear();
    Nx::CtUIContextMenu* pMenu = m_pFriends->GetMenu();
    // Opens the menu for a player at a fixed point, then presses and releases the given item.
    auto Pick = [&](int iPlayer, int iItem)
    {
        m_pFriends->ShowMenu(iPlayer, Nx::Vector2i(100, 100));
        Advance(0.01);
        Nx::UIButton* p = pMenu->GetItemCtrlAt(iItem)->GetWidget();
        Key(p, 240, true, Centre(p));
        Key(p, 240, false, Centre(p));
    };
    Pick(11, CtUIFriend::MENU_COPY_NICKNAME);
    EXPECT_EQ("ann", g_sFriendClipboard);
    Pick(11, CtUIFriend::MENU_SEND_MESSAGE);
    Pick(11, CtUIFriend::MENU_DELETE_FRIEND);
    // Picks for the own id 5, and a delete for id 77, which has no record, must produce no calls.
    Pick(5, CtUIFriend::MENU_SEND_MESSAGE);
    Pick(5, CtUIFriend::MENU_DELETE_FRIEND);
    Pick(77, CtUIFriend::MENU_DELETE_FRIEND);
    EXPECT_EQ((std::vector<std::string>{"chat 11 ann 0 ", "delete 11 ann"}), Calls());
    EXPECT_LT(pMenu->GetFrame()->mRegion.mAlpha, 1.0f) << "a pick hides the menu";
}

// A mail panel that answers nothing: the menu only opens its form.
class FriendMenuMailHost : public Nx::MailPanelHost
{
public:
    // Each action refuses and the postage is 0, so only the panel's own form handling is
    // exercised.
    bool OpenMailBox() override { return false; }
    bool ReadMail(int32_t) override { return false; }
    bool DeleteMail(int32_t) override { return false; }
    bool GainAttachedPackage(int32_t) override { return false; }
    bool SendMail(const std::string&, const std::string&, const std::string&, int32_t, int32_t,
                  int32_t) override
    {
        return false;
    }
    int32_t GetAttachmentPostage() override { return 0; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_kInfo; }

private:
    // Empty item info, returned by reference; it lives as long as the host that the mail panel
    // owns.
    Nx::item::ItemInfoManager m_kInfo;
};

TEST_F(FriendRoom, TheMenusSendMailOpensTheWriteWindowToTheFriend)
{
    // The room UI is torn down so it can be rebuilt over a second layout that also has the frames
    // the mail panel needs.
    m_pUI->ReleaseRoomUI();
    // The room reaches its mail panel past its tool and chat frames.
    PutDocument("ui/roomframes.cs",
                "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n"
                "\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n\t}\n}\n");
    ASSERT_TRUE(m_pUI->LoadLayout("ui/roomframes"));
    // The makers from SetUp stay registered, so InitRoomUI builds the friend panel again beside
    // the new mail panel.
    m_pUI->SetRoomPanelMaker(CtUIRoom::MAIL,
                             [](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                             {
                                 return std::make_unique<Nx::CtUIMail>(
                                     pOwner, std::unique_ptr<Nx::MailPanelHost>(new FriendMenuMailHost()));
                             });
    m_pUI->InitRoomUI();
    // The earlier panel pointer went stale with the release, so it is fetched again.
    m_pFriends = dynamic_cast<CtUIFriend*>(Panel(CtUIRoom::FRIEND));
    auto* pMail = dynamic_cast<Nx::CtUIMail*>(Panel(CtUIRoom::MAIL));
    ASSERT_TRUE(m_pFriends && pMail);
    ASSERT_NE(nullptr, pMail->GetWriteWindow()) << m_kReports.Dump();
    m_pFriends->AddFriendItem(Friend(11, "ann", true));
    m_pFriends->ShowMenu(11, Nx::Vector2i(100, 100));
    Advance(0.01);
    Nx::UIButton* p = m_pFriends->GetMenu()->GetItemCtrlAt(CtUIFriend::MENU_SEND_MAIL)->GetWidget();
    Key(p, 240, true, Centre(p));
    Key(p, 240, false, Centre(p));
    // The half second lets the write window fade in past 0.9.
    Advance(0.5);
    EXPECT_GT(pMail->GetWriteWindow()->GetAlpha(), 0.9f);
    EXPECT_EQ("ann", std::string(pMail->GetReceiverInput()->GetText().c_str()));
}

TEST_F(FriendRoom, TheToolTipsMessageButtonAndTheCloseButtonShowAndHideTheWindow)
{
    Nx::UIButton* pMessage = m_pBar->GetButton(Nx::CtUIToolTip::GROUP_MESSAGE);
    // A release alone on the message button toggles the friend window: the first shows it, the
    // second hides it.
    Key(pMessage, 240, false, Centre(pMessage));
    EXPECT_FLOAT_EQ(1.0f, m_pFriends->GetWindow()->mRegion.mAlpha);
    Key(pMessage, 240, false, Centre(pMessage));
    EXPECT_FLOAT_EQ(0.0f, m_pFriends->GetWindow()->mRegion.mAlpha);
    m_pFriends->Show();
    Advance(0.01);
    Nx::UIButton* pClose = m_pFriends->GetCloseButton();
    // The close button acts only on release; a press leaves the window shown.
    Key(pClose, 240, true, Centre(pClose));
    EXPECT_FLOAT_EQ(1.0f, m_pFriends->GetWindow()->mRegion.mAlpha) << "a press does nothing";
    Key(pClose, 240, false, Centre(pClose));
    EXPECT_FLOAT_EQ(0.0f, m_pFriends->GetWindow()->mRegion.mAlpha);
}

// The prompt store's rows as (subject, time).
std::vector<std::pair<std::string, uint32_t>> StoredPrompts(CtUserDB& kDB)
{
    std::vector<std::pair<std::string, uint32_t>> v;
    // Rows come back ordered by Time; a null field reads as "" or 0.
    CppSQLite3Query q = kDB.GetDB().ExecuteQuery("select Subject, Time from sysprompt order by Time;");
    for (; !q.AtEnd(); q.NextRow())
        v.emplace_back(q.FieldString(0, ""), uint32_t(q.FieldInt(1, 0)));
    return v;
}

TEST_F(FriendRoom, PromptsShowAtTheNextRefreshAndAPressRemovesThemForGood)
{
    EXPECT_EQ(static_cast<Nx::ISystemPromptPanel*>(m_pPrompts), m_pUI->GetUISystemPrompt());
    TUtSetTimeSource(&PromptNow);
    g_uPromptNow = 1000;
    // AddPrompt stores the prompt and counts it at once, but the list fills only when the panel
    // refreshes.
    m_pPrompts->AddPrompt("bob asks", "bob asks");
    g_uPromptNow = 2000;
    m_pPrompts->AddPrompt("cid asks", "cid asks");
    EXPECT_EQ(2, m_pBar->GetHintNum());
    Nx::CtUIListEx* pList = m_pPrompts->GetList();
    EXPECT_TRUE(pList->GetItems().empty()) << "not shown before a refresh";

    Nx::UIButton* pHint = m_pBar->GetButton(Nx::CtUIToolTip::GROUP_HINT);
    // Opening the panel through the hint button refreshes the list, which then shows both prompts.
    Key(pHint, 240, false, Centre(pHint));
    EXPECT_FLOAT_EQ(1.0f, m_pPrompts->GetWindow()->mRegion.mAlpha);
    ASSERT_EQ(2u, pList->GetItems().size());
    g_uPromptNow = 3000;
    // The counter goes to 3 here; the list stays at two rows until Refresh.
    m_pPrompts->AddPrompt("dan asks", "dan asks");
    EXPECT_EQ(2u, pList->GetItems().size()) << "added while open: shown at the next refresh";
    m_pPrompts->Refresh();
    ASSERT_EQ(3u, pList->GetItems().size());
    Advance(0.01);

    // A release does nothing; a press removes the first row's prompt.
    Nx::UIButton* pFirst = pList->GetItemCtrlAt(0)->GetWidget();
    // Rows act on press only, so this release removes nothing.
    Key(pFirst, 240, false, Centre(pFirst));
    EXPECT_EQ(3u, pList->GetItems().size());
    // The press removes the oldest prompt (time 1000) from the list, the store and the database,
    // and the counter drops from 3 to 2.
    Key(pFirst, 240, true, Centre(pFirst));
    EXPECT_EQ(2u, pList->GetItems().size());
    EXPECT_EQ(2u, m_pPrompts->GetStore()->GetPrompts().size());
    EXPECT_EQ((std::vector<std::pair<std::string, uint32_t>>{{"cid asks", 2000}, {"dan asks", 3000}}),
              StoredPrompts(*m_pDB));
    EXPECT_EQ(2, m_pBar->GetHintNum());
    EXPECT_FLOAT_EQ(1.0f, m_pPrompts->GetWindow()->mRegion.mAlpha) << "the window shows again";

    // The counter stays at 0 at 0.
    m_pBar->SetHintNum(0);
    m_pPrompts->OnPromptClick(2000, true);
    EXPECT_EQ(0, m_pBar->GetHintNum());

    // The hint button hides the shown window.
    Key(pHint, 240, false, Centre(pHint));
    EXPECT_FLOAT_EQ(0.0f, m_pPrompts->GetWindow()->mRegion.mAlpha);
}

TEST_F(FriendRoom, StoredPromptsAreCountedAndShowTheirLocalTime)
{
    const char* pcOldTZ = std::getenv("TZ");
    const std::string sOldTZ = pcOldTZ ? pcOldTZ : "";
    // "CST-8" is the POSIX form for eight hours ahead of UTC, so the local time shown is the UTC
    // time plus eight hours.
    setenv("TZ", "CST-8", 1);
    tzset();
    // tm_mon counts from 0, so 2 is the third month; timegm reads the fields as UTC, and 00:07:06
    // UTC becomes 8:7:6 local.
    struct tm kUtc = {};
    kUtc.tm_year = 2009 - 1900;
    kUtc.tm_mon = 2;
    kUtc.tm_mday = 5;
    kUtc.tm_hour = 0;
    kUtc.tm_min = 7;
    kUtc.tm_sec = 6;
    const uint32_t uTime = uint32_t(timegm(&kUtc));
    CtSysPromptItem kItem;
    kItem.Subject = "old";
    kItem.Content = "old";
    kItem.Time = uTime;
    // The prompt goes straight into the store, with no count and no row for it yet.
    ASSERT_TRUE(m_pPrompts->GetStore()->InsertIntoDB(kItem));

    // The next room reads it from the database and counts it.
    m_pUI->ReleaseRoomUI();
    m_pUI->InitRoomUI();
    m_pPrompts = dynamic_cast<CtUISystemPrompt*>(Panel(CtUIRoom::SYSTEM_PROMPT));
    m_pBar = dynamic_cast<Nx::CtUIToolTip*>(Panel(CtUIRoom::TOOLTIP));
    ASSERT_TRUE(m_pPrompts && m_pBar);
    EXPECT_EQ(1, m_pBar->GetHintNum());
    m_pPrompts->Refresh();
    // Prompt rows are keyed by their time, read as an int.
    Nx::CtUIListItemVir* pRow = m_pPrompts->GetList()->FindItem(int(uTime));
    ASSERT_NE(nullptr, pRow);
    // Fields are written without zero padding: 8:7:6, not 08:07:06.
    EXPECT_STREQ("2009-3-5 8:7:6", pRow->GetLabels().at(1).c_str());
    EXPECT_EQ("2009-3-5 8:7:6", CtUISystemPrompt::FormatTime(uTime));
    // TZ is put back, or removed if it was unset, and tzset runs again so later tests get the old
    // zone.
    if (pcOldTZ)
        setenv("TZ", sOldTZ.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Bench with no friend layout loaded, so the panels meet missing or empty windows.
class FriendRoomDocument : public FriendPanelTest::RoomPanelBench
{
};

TEST_F(FriendRoomDocument, MissingWindowsAreRefusedWithTheirLines)
{
    // The document is only put in place here; the block below runs before it is loaded.
    PutDocument("ui/bare.cs", "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tWindow = \"Friend Window\"\n\t\t{\n\t\t}\n"
                              "\t\tWindow = \"SystemPrompt Window\"\n\t\t{\n\t\t}\n\t}\n}\n");
    {
        // The block scopes the first pair of panels, so they are destroyed before the second pair
        // is built.
        CtUIFriend kFriends(m_pUI.get(), Host());
        CtUISystemPrompt kPrompts(m_pUI.get(), Host());
        // With no layout loaded, each Initialize fails and reports the window it could not find.
        EXPECT_FALSE(kFriends.Initialize());
        EXPECT_FALSE(kPrompts.Initialize());
        EXPECT_TRUE(m_kReports.Has("CtUIFriend::Initialize() Error!", "UIFrame(Friend Window) is not exist"));
        EXPECT_TRUE(m_kReports.Has("CtUISystemPrompt::Initialize() Error!",
                                   "UIWindow(SystemPrompt Window) is not exist"));
        // Without a list, rows and prompts are taken and nothing breaks.
        CtFriend kOne;
        kOne.m_iID = 3;
        // Panels that failed to initialize still accept rows, refreshes, button calls and prompts.
        kFriends.AddFriendItem(&kOne);
        kFriends.RefreshFriendItems();
        kFriends.OnFriendButton();
        kPrompts.AddPrompt("a", "a");
        kPrompts.SwapShow();
    }
    // Now the windows exist but are empty, so each Initialize fails on the missing close button
    // instead.
    ASSERT_TRUE(m_pUI->LoadLayout("ui/bare"));
    // Clearing the reports makes the checks below see only the second round's lines.
    m_kReports.Clear();
    CtUIFriend kFriends(m_pUI.get(), Host());
    CtUISystemPrompt kPrompts(m_pUI.get(), Host());
    EXPECT_FALSE(kFriends.Initialize());
    EXPECT_FALSE(kPrompts.Initialize());
    EXPECT_TRUE(m_kReports.Has("CtUIFriend::Initialize() Error!", "UIButton(Close Button) is not exist"));
    EXPECT_TRUE(
        m_kReports.Has("CtUISystemPrompt::Initialize() Error!", "UIButton(Close Button) is not exist"));
}
} // namespace
