// A player's whole visit in one window: a whole client drawing for real
// (Mesa under Xvfb, OpenAL's null output) with the program's panels, room
// systems and the install's scripts, scenes, layouts and tables, against the
// local platform server over 127.0.0.1. Everything goes in as SDL input on
// widgets found by name in the live UI: the remembered account picked from
// the login pop-up, the lobby, room 1001 (the bag, the market from the bag,
// a horn that the bag does not use, the bank's deposit and a transfer to Bob, a mail's attachment taken, an
// item granted by the server, the mail panel with a mail to the friend chosen in the friend window's menu, a
// chat line on a chosen channel), back to the lobby, two games in the card room by clicking cards, and the
// quit through the asking box. Every step is checked against the server's records and against pixels read
// back from the window, and every panel is saved as a PNG in the folder the log names (DV_VISIT_SHOTS, when
// set, names it). The lobby shows the money she has, whichever room changed it last.
#include "CardRoomXvfb.h"

#include "Bank.h"
#include "Chat.h"
#include "Items.h"
#include "Mail.h"
#include "Matches.h"
#include "Relation.h"
#include "RoomFriendPeer.h"
#include "Rooms.h"

#include "features/CtBankSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtLoadUsers.h"
#include "lobbyui/CtUIAccounts.h"
#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/MarketPanelHost.h"
#include "player/Player.h"
#include "stages/CtRegionStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include "Score/VSvEnScoreInfo.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kVisitPassword = "Pw-visit-5";
const int kVisitAlice = 5, kVisitAliceAccount = 1001, kVisitBobAccount = 1002;
// The sample market's first goods: five horns (item 1001) for 2 game money.
const int kVisitGoods = 1, kVisitHorn = 1001, kVisitHornsPerGoods = 5, kVisitGoodsPrice = 2;
// Bob's mail to alice carries a rose (item 2001); the server grants her two
// amulets (item 1003).
const int kVisitMail = 7, kVisitRose = 2001, kVisitAmulet = 1003, kVisitAmulets = 2;
// The fading notice of the grant, GBK: "获得2个护身符。".
const char* const kVisitAmuletsGot = "\xbb\xf1\xb5\xc3\x32\xb8\xf6\xbb\xa4\xc9\xed\xb7\xfb\xa1\xa3";
// The lobby's money label before the amount, GBK: "金钱：", the word of
// the bag, the bank and the market.
const char* const kVisitMoneyLabel = "\xbd\xf0\xc7\xae\xa3\xba";
// Alice's money, what she puts in the bank in room 1001 and what she then
// sends Bob from it.
const int kVisitMoney = 500, kVisitDeposit = 100, kVisitTransfer = 100;
// The transfer page's notice of it at the sample rate 0.01, GBK:
// "手续费：1，合计：101".
const char* const kVisitFeeNotice =
    "\xca\xd6\xd0\xf8\xb7\xd1\xa3\xba\x31\xa3\xac\xba\xcf\xbc\xc6\xa3\xba\x31\x30\x31";
const int kVisitFee = 1;

// alice (Alice, player 5) carries 500 money and 70 game money, keeps 300
// and 20 in the bank (password empty; Bob's bank is empty), has an empty bag of 24 slots and
// Bob's mail with a rose in her box; bob (Bob, player 6) is her friend and
// the card desk's second player. Room 1001 and the card room 1002 admit
// her; seed 33 deals her [3,9,11] first.
const char* const kVisitScenario =
    "SERVERMANAGERID = 3;\n"
    "GAMEBASEID = 9;\n"
    "COMMUNITYID = 4;\n"
    "LOGINEXCHANGE = 1;\n"
    "ACCOUNTS = alice, 1001, \"Pw-visit-5\", 1, bob, 1002, \"Pw-bob-2\", 1;\n"
    "GAMEBASES = 3, 0;\n"
    "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\", 7, 1002, \"High card\", \"scene/cards.scn\";\n"
    "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1002,\n"
    "          6, 1002, \"Bob\", 12, 0, 0, 0, 100, 0, 1002;\n"
    "ENTERRESULTS = 1001, 0, 1002, 0;\n"
    "ITEMBAGS = 1001, 0, 24, 1002, 0, 24;\n"
    "MAILS = 1001, 7, 6, \"Bob\", \"A rose\", \"For the card table.\", \"2026-12-1 9:0:0\", 0, \"\",\n"
    "        2001, 1, 0;\n"
    "GOODS = 1, 0, -1, 2, 0, -1, 3, 0, -1;\n"
    "BANKS = 1001, 300, 20, \"d41d8cd98f00b204e9800998ecf8427e\",\n"
    "        1002, 0, 0, \"d41d8cd98f00b204e9800998ecf8427e\";\n"
    "FRIENDS = 1001, 1002;\n"
    "FRIENDDETAILS = 1002, 1, 2, 3, 12, 5, 1, 8, 0;\n"
    "CARDDESK = 33;\n";

typedef std::array<int, 3> VisitRgb;

// A frame read back whole (RGBA, rows bottom-up as OpenGL reads them).
struct VisitFrame
{
    int iWidth = 0, iHeight = 0;
    std::vector<uint8_t> vecPixels;

    VisitRgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
            return {0, 0, 0};
        const uint8_t* p = &vecPixels[(size_t(iHeight - 1 - y) * size_t(iWidth) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

int VisitDistance(const VisitRgb& a, const VisitRgb& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class VisitXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    VisitXvfb()
    {
        const char* pcShots = std::getenv("DV_VISIT_SHOTS");
        namespace fs = std::filesystem;
        m_sShots = pcShots && *pcShots ? std::string(pcShots) : (fs::current_path() / "visit_shots").string();
    }
    const char* Scenario() const override { return kVisitScenario; }
    const char* ScenarioName() const override { return "visit.cfg"; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::SetUp());
        if (IsSkipped())
            return;
        // The program's room: every room system its own, as client.exe has it.
        Nx::RegisterRegionStage();
        std::error_code kError;
        std::filesystem::create_directories(m_sShots, kError);
        ASSERT_TRUE(std::filesystem::is_directory(m_sShots)) << m_sShots << ": " << kError.message();
        std::cerr << "visit shots in " << m_sShots << std::endl;
        RecordProperty("visit_shots", m_sShots);
    }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        CardRoomXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    // The install's scripts and both games up to date; two remembered
    // accounts saved by the product's store, carol last used (shown in the
    // panel) and alice with her password.
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        namespace fs = std::filesystem;
        for (const char* pcFolder : {"ai", "script"})
            fs::copy(std::string(DV_INSTALL_DIR "/lobby/") + pcFolder,
                     m_kDir / ("lobby/" + std::string(pcFolder)),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string sVersions;
        for (const char* pcGame : {"1001", "1002"})
        {
            fs::create_directories(m_kDir / ("games/" + std::string(pcGame)));
            sVersions += "games/" + std::string(pcGame) + " = \"0123456789abcdef0123456789abcdef\";\n";
            ASSERT_TRUE(dvtest::PutFile(m_kDir / ("games/" + std::string(pcGame) + "/version.log"),
                                        "DataVersion = \"0123456789abcdef0123456789abcdef\";\n"));
        }
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log", sVersions));
        CtLoadUsers kStore(m_kDir / "lobby");
        kStore.Initialize();
        kStore.AddUser("alice", kVisitPassword, true, -1);
        kStore.AddUser("carol", "", true, -1);
        ASSERT_TRUE(kStore.SaveUsers());
    }

    // ---- the live UI
    Nx::UIButton* Button(const char* pcName, Nx::UIArea* pIn = nullptr)
    {
        return UI().FindButton(pIn, pcName);
    }
    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    Nx::CtUIBank* Bank() { return RoomPanel<Nx::CtUIBank>(Nx::CtUIRoom::BANK); }
    Nx::CtUIMail* Mail() { return RoomPanel<Nx::CtUIMail>(Nx::CtUIRoom::MAIL); }
    Nx::CtUIFriend* Friends() { return RoomPanel<Nx::CtUIFriend>(Nx::CtUIRoom::FRIEND); }
    Nx::CtUIToolTip* Bar() { return RoomPanel<Nx::CtUIToolTip>(Nx::CtUIRoom::TOOLTIP); }
    Nx::CtUIChat* Chat() { return dynamic_cast<Nx::CtUIChat*>(UI().GetUIChat()); }
    // The first message box shown; null for none.
    Nx::CtUIMsgBox* ShownBox()
    {
        const Nx::CtUICommonWidgets& kBoxes = UI().GetCommonWidgets();
        for (size_t i = 0; i < kBoxes.GetMsgBoxCount(); ++i)
            if (Nx::CtUIMsgBox* pBox = kBoxes.GetMsgBox(i))
                if (pBox->IsActive())
                    return pBox;
        return nullptr;
    }
    // The button of a list's row; null past its rows.
    static Nx::UIButton* FriendRow(Nx::CtUIListEx* pList, int iRow)
    {
        Nx::CtUIListItemEx* pItem = pList ? pList->GetItemCtrlAt(iRow) : nullptr;
        return pItem ? pItem->GetWidget() : nullptr;
    }
    static Nx::UIButton* MenuRow(Nx::CtUIContextMenu* pMenu, int iRow) { return FriendRow(pMenu, iRow); }
    int MainGameMoney()
    {
        Nx::Player* pPlayer = m_pClient->GetMainPlayer();
        return pPlayer ? int(pPlayer->GetGameMoney()) : -1;
    }

    // ---- the server's records
    platformserver::RegionApp& RoomServer(int iRoom) { return m_pServer->GetRegion(iRoom == 1001 ? 0 : 1); }
    int ServerGameMoney(int iRoom)
    {
        platformserver::ServerPlayerObject* p = RoomServer(iRoom).FindPlayer(kVisitAlice);
        return p ? p->GetInt(Nx::PLAYER_INDEX_GAME_MONEY) : -1;
    }
    int ServerHorns() { return int(RoomServer(1001).GetItems()->CountOf(kVisitAliceAccount, kVisitHorn)); }
    int ServerBankMoney(int iAccount = kVisitAliceAccount)
    {
        const platformserver::BankService::Account* p = RoomServer(1001).GetBank().FindAccount(iAccount);
        return p ? p->iMoney : -1;
    }
    const platformserver::MatchRecorder& CardMatches() { return RoomServer(1002).GetMatches(); }
    std::vector<std::string> CardsPlayed()
    {
        std::vector<std::string> kTexts;
        for (const platformserver::MatchCommonRecord& r : CardMatches().GetCommonMessages())
            if (r.iCode == 202)
                kTexts.push_back(r.sText);
        return kTexts;
    }

    // ---- input: a click on a widget found by name, typing into an input
    void Click(Nx::UIArea* pArea, uint8_t uButton = SDL_BUTTON_LEFT)
    {
        ASSERT_NE(nullptr, pArea);
        PushClick(Centre(pArea), uButton);
        Rounds(4);
    }
    void ClickNamed(const char* pcName, Nx::UIArea* pIn = nullptr)
    {
        Nx::UIButton* pButton = Button(pcName, pIn);
        ASSERT_NE(nullptr, pButton) << "no button \"" << pcName << "\"\n" << Dump();
        ASSERT_TRUE(Visible(pButton)) << "\"" << pcName << "\" is not shown";
        ASSERT_NO_FATAL_FAILURE(Click(pButton));
    }
    void TypeInto(Nx::UIInput* pInput, const std::string& sText)
    {
        ASSERT_NE(nullptr, pInput);
        ASSERT_NO_FATAL_FAILURE(Click(pInput));
        // What the input held goes first.
        PushKey(SDL_SCANCODE_END);
        for (size_t i = 0; i < 24; ++i)
            PushKey(SDL_SCANCODE_BACKSPACE);
        Rounds(3);
        PushText(sText.c_str());
        Rounds(3);
        ASSERT_EQ(sText, std::string(pInput->GetText().c_str()));
    }

    // ---- pixels: every panel's frame saved and kept for reading
    VisitFrame Shot(const std::string& sName)
    {
        VisitFrame k = Grab();
        const std::string sPath = m_sShots + "/" + sName + ".png";
        EXPECT_TRUE(ClientXvfbTest::WritePng(sPath, WIDTH, HEIGHT, k.vecPixels)) << sPath;
        std::cerr << "visit shot " << sPath << std::endl;
        return k;
    }
    // The frame as the window shows it, read back whole.
    VisitFrame Grab()
    {
        VisitFrame k;
        OpenFrame(SceneCamera());
        k.iWidth = WIDTH;
        k.iHeight = HEIGHT;
        k.vecPixels.resize(size_t(WIDTH) * HEIGHT * 4);
        Nx::gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, k.vecPixels.data());
        CloseFrame();
        for (size_t i = 3; i < k.vecPixels.size(); i += 4)
            k.vecPixels[i] = 255;
        return k;
    }
    // The pixels of the area far from its most common colour: its writing
    // and pictures on its ground.
    static int Ink(const VisitFrame& k, Nx::UIArea* pArea)
    {
        if (!pArea)
            return -1;
        const Nx::UIRegion& r = pArea->mRegion;
        std::map<int, int> kCounts;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
            {
                const VisitRgb c = k.At(x, y);
                ++kCounts[(c[0] / 16) << 8 | (c[1] / 16) << 4 | (c[2] / 16)];
            }
        int iGround = 0, iMost = 0;
        for (const auto& kCount : kCounts)
            if (kCount.second > iMost)
                iMost = kCount.second, iGround = kCount.first;
        const VisitRgb kGround = {(iGround >> 8) * 16 + 8, ((iGround >> 4) & 15) * 16 + 8,
                                  (iGround & 15) * 16 + 8};
        int iInk = 0;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                iInk += VisitDistance(k.At(x, y), kGround) > 150 ? 1 : 0;
        return iInk;
    }
    // The share (0..100) of the area's pixels that differ between two frames.
    static int ChangedPercent(const VisitFrame& a, const VisitFrame& b, Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int iChanged = 0, iAll = 0;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); y += 2)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); x += 2, ++iAll)
                iChanged += VisitDistance(a.At(x, y), b.At(x, y)) > 30 ? 1 : 0;
        return iAll ? iChanged * 100 / iAll : 0;
    }
    // The pixels of the area that changed far enough between two frames to
    // be read: what was written there meanwhile, whatever lies behind it.
    static int NewInk(const VisitFrame& a, const VisitFrame& b, Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int iInk = 0;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                iInk += VisitDistance(a.At(x, y), b.At(x, y)) > 150 ? 1 : 0;
        return iInk;
    }
    // Writing is drawn in the area: some ink, and not a blank or filled box.
    static void ExpectWriting(const VisitFrame& k, Nx::UIArea* pArea, const char* pcWhat)
    {
        if (!pArea)
        {
            // Not there: the visit goes on to show what else is missing.
            ADD_FAILURE() << pcWhat << ": no such widget";
            return;
        }
        const Nx::UIRegion& r = pArea->mRegion;
        const int iArea = int(r.GetWidth() * r.GetHeight());
        const int iInk = Ink(k, pArea);
        EXPECT_GT(iInk, 15) << pcWhat << ": no writing drawn";
        EXPECT_LT(iInk * 2, iArea) << pcWhat << ": more than half of it differs from its ground";
    }

    int CountLinesFrom(const std::string& sStart, int iFrom)
    {
        int iCount = 0;
        for (int i = FindLine(sStart, iFrom); i >= 0; i = FindLine(sStart, i + 1))
            ++iCount;
        return iCount;
    }

    // The pixels (every second one) of slot a that differ from slot b's at
    // the same place, in percent: an item's icon against an empty slot.
    static int SlotsDifferPercent(const VisitFrame& k, Nx::UIArea* pA, Nx::UIArea* pB)
    {
        const Nx::UIRegion& a = pA->mRegion;
        const Nx::UIRegion& b = pB->mRegion;
        int iChanged = 0, iAll = 0;
        for (int y = 0; y < int(a.GetHeight()); y += 2)
            for (int x = 0; x < int(a.GetWidth()); x += 2, ++iAll)
                iChanged += VisitDistance(k.At(int(a.GetLeft()) + x, int(a.GetTop()) + y),
                                          k.At(int(b.GetLeft()) + x, int(b.GetTop()) + y)) > 60
                                ? 1
                                : 0;
        return iAll ? iChanged * 100 / iAll : 0;
    }
    // The bag window shows the item: the bag it is bound to holds the
    // record, the record's slot shows its picture and its count, and the
    // slot's pixels differ from the last open slot's (empty) and from its
    // own before anything was bought.
    void ExpectBagShows(uint32_t uTID, uint32_t uCount, const char* pcShot);
    // Once the package holds uCount of the item, a fading line says pcLine,
    // drawn where kBefore had none (shot pcToldShot); then the bag shows the
    // item (shot pcBagShot) and closes.
    void ExpectToldThenBagShows(const VisitFrame& kBefore, const char* pcLine, uint32_t uTID, uint32_t uCount,
                                const char* pcToldShot, const char* pcBagShot);

    // ---- the steps
    void PickSavedAccountAndLogIn();
    void EnterRoomFromLobby(int iRoom);
    void BuyThroughTheBag();
    void TheBagDoesNotUseAHorn();
    void DepositAtTheBank();
    void TransferToBobAtTheBank();
    void TakeTheMailsRoseAndGetAGrant();
    void MailTheFriendFromItsMenu();
    void DeleteTheFriendAndAddHimBackInTheRoom();
    void ChatOnAChosenChannel();
    void LeaveToTheLobby();
    void PlayCardsByClicking(int iGame);
    void QuitThroughTheAskingBox();

    // The room's fading line that says the text; null while none does.
    Nx::UILabel* FadeLine(const char* pcText)
    {
        Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
        for (int i = 1; pFade && i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
            if (pFade->GetLine(i) && std::string(pFade->GetLine(i)->GetText().c_str()) == pcText)
                return pFade->GetLine(i);
        return nullptr;
    }
    // The outcome of a bank request in a box over the bank (shot pcShot);
    // its OK button closes it.
    void ReadTheBankBox(const char* pcShot, const char* pcWhat)
    {
        ASSERT_TRUE(RoundsUntil([&] { return ShownBox() != nullptr; }, 100)) << "no box: " << pcWhat;
        Rounds(10);
        const VisitFrame kTold = Shot(ShotName(pcShot));
        ExpectWriting(kTold, ShownBox()->GetContent(), pcWhat);
        ASSERT_NO_FATAL_FAILURE(Click(ShownBox()->GetButton(0)));
        ASSERT_TRUE(RoundsUntil([&] { return ShownBox() == nullptr; }, 100));
    }
    // The lobby's money label, the main player and her player object in
    // every room all show the money she has now.
    void ExpectLobbyShowsWhatSheHas();

    std::string m_sShots;
    int m_iShot = 0;
    // What Alice has: her money after each step that changed it.
    int m_iMoney = kVisitMoney;
    // The bag window before anything was bought, for its empty slots.
    VisitFrame m_kEmptyBag;
    std::string ShotName(const char* pcWhat)
    {
        char ac[8];
        std::snprintf(ac, sizeof ac, "%02d_", ++m_iShot);
        return ac + std::string(pcWhat);
    }
};

void VisitXvfb::PickSavedAccountAndLogIn()
{
    auto* pPanel = dynamic_cast<Nx::CtUILogin*>(UI().GetUILogin());
    ASSERT_NE(nullptr, pPanel) << Dump();
    Rounds(10);
    // The last account used comes in the panel; the pop-up lists the other.
    EXPECT_STREQ("carol", pPanel->GetAccountText().GetBuffer());
    ASSERT_NO_FATAL_FAILURE(ClickNamed("AccountPopup Button"));
    Nx::CtUIAccounts* pAccounts = pPanel->GetAccountList();
    ASSERT_NE(nullptr, pAccounts);
    ASSERT_TRUE(RoundsUntil([&] { return pAccounts->IsOpen(); }, 40));
    Rounds(5);
    Nx::UIButton* pRow = nullptr;
    for (int i = 0; i < Nx::CtUIAccounts::PAGE_SIZE && !pRow; ++i)
        if (Nx::CtUIListItem* pItem = pAccounts->GetRow(i))
            if (std::string(pAccounts->GetRowAccount(pItem->GetWidget()).GetBuffer()) == "alice")
                pRow = pItem->GetWidget();
    ASSERT_NE(nullptr, pRow) << "alice is not listed in the pop-up";
    const VisitFrame kPopup = Shot(ShotName("login_popup"));
    ExpectWriting(kPopup, UI().FindLabel(pRow, "AccountName"), "the pop-up's alice row");
    ASSERT_NO_FATAL_FAILURE(Click(pRow));
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    EXPECT_STREQ(kVisitPassword, pPanel->GetPasswordText().GetBuffer());
    EXPECT_FALSE(pAccounts->IsOpen());
    const VisitFrame kPicked = Shot(ShotName("login_picked"));
    ExpectWriting(kPicked, pPanel->GetAccountInput(), "the account input");

    ASSERT_NO_FATAL_FAILURE(Click(pPanel->GetLoginButton()));
    ASSERT_TRUE(RoundsUntil([&] { return Lobby() && Lobby()->GetPlayerID() == kVisitAlice; }, 600))
        << Output() << Dump();
    // The login answered at once names no account: the one the exchange
    // would have given, for the rooms' check of the entry.
    m_pClient->SetAccountID(kVisitAliceAccount);
    const std::vector<platformserver::LoginRecord>& kLogins = m_pServer->GetMasterLogin().GetLogins();
    ASSERT_EQ(1u, kLogins.size());
    EXPECT_EQ("alice", kLogins[0].sAccount);
    EXPECT_EQ(kVisitPassword, kLogins[0].sPassword);
    EXPECT_EQ(1, kLogins[0].iResult);
    // The account that logged in is remembered first, for the next start.
    CtLoadUsers kStore(m_kDir / "lobby");
    kStore.Initialize();
    ASSERT_EQ(2, kStore.GetUserCount());
    EXPECT_STREQ("alice", kStore.GetAccountAt(0).GetBuffer());
    EXPECT_STREQ(kVisitPassword, kStore.GetPassword("alice").GetBuffer());
}

void VisitXvfb::EnterRoomFromLobby(int iRoom)
{
    const std::string sButton = "Room " + std::to_string(iRoom);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::UIButton* p = Button(sButton.c_str());
            return Lobby() && p && Visible(p);
        },
        600))
        << Output() << Dump();
    Rounds(10);
    const VisitFrame kLobby = Shot(ShotName(("lobby_before_" + std::to_string(iRoom)).c_str()));
    Nx::UIFrame* pLobby = UI().FindFrame(nullptr, "Lobby Frame");
    ASSERT_NE(nullptr, pLobby);
    ExpectWriting(kLobby, UI().FindLabel(pLobby, "Name Label"), "the lobby's name");
    ExpectWriting(kLobby, UI().FindLabel(pLobby, "Money Label"), "the lobby's money");
    ASSERT_NO_FATAL_FAILURE(ExpectLobbyShowsWhatSheHas());
    ExpectWriting(kLobby, Button(sButton.c_str()), "the room's button");
    ExpectWriting(kLobby, Button("Quit Button"), "the lobby's quit button");

    const size_t uEntries = m_pServer->GetGamebase().GetRooms().GetEntries().size();
    ASSERT_NO_FATAL_FAILURE(ClickNamed(sButton.c_str()));
    ASSERT_TRUE(RoundsUntil([&] { return Region() && m_pClient->GetRegionID() == iRoom; }, 1200))
        << Output() << Dump();
    const std::vector<platformserver::EnterRecord>& kEntries =
        m_pServer->GetGamebase().GetRooms().GetEntries();
    ASSERT_EQ(uEntries + 1, kEntries.size());
    EXPECT_EQ(iRoom, kEntries.back().iRegionID);
    EXPECT_EQ(kVisitAlice, kEntries.back().iPlayerID);
    EXPECT_EQ(0, kEntries.back().iResult);
}

void VisitXvfb::ExpectLobbyShowsWhatSheHas()
{
    Nx::UIFrame* pLobby = UI().FindFrame(nullptr, "Lobby Frame");
    Nx::UILabel* pMoney = pLobby ? UI().FindLabel(pLobby, "Money Label") : nullptr;
    ASSERT_NE(nullptr, pMoney);
    const std::string sShown = kVisitMoneyLabel + std::to_string(m_iMoney);
    EXPECT_TRUE(RoundsUntil([&] { return std::string(pMoney->GetText().c_str()) == sShown; }, 100))
        << "the lobby shows \"" << pMoney->GetText().c_str() << "\" while she has " << m_iMoney;
    Nx::Player* pMain = m_pClient->GetMainPlayer();
    ASSERT_NE(nullptr, pMain);
    EXPECT_EQ(m_iMoney, pMain->GetMoney());
    for (int iRoom : {1001, 1002})
    {
        platformserver::ServerPlayerObject* p = RoomServer(iRoom).FindPlayer(kVisitAlice);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(m_iMoney, p->GetInt(Nx::PLAYER_INDEX_MONEY)) << "room " << iRoom;
        EXPECT_EQ(pMain->GetGameMoney(), p->GetInt(Nx::PLAYER_INDEX_GAME_MONEY)) << "room " << iRoom;
    }
}

void VisitXvfb::BuyThroughTheBag()
{
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return Bag() && Bag()->GetBag() && Bag()->GetOpenSlotCount() == 24 && Market() &&
                   Market()->GetWindow() && MainGameMoney() == 70 && Button("Bag Button") &&
                   Visible(Button("Bag Button"));
        },
        600))
        << "bag " << (Bag() != nullptr) << ", market " << (Market() != nullptr) << ", game money "
        << MainGameMoney() << ", bag button " << (Button("Bag Button") != nullptr) << "\n"
        << Output() << Dump();
    Rounds(10);
    const VisitFrame kRoom = Shot(ShotName("room_1001"));
    Nx::UIFrame* pTools = UI().FindFrame(nullptr, "Tool Frame");
    ASSERT_NE(nullptr, pTools);
    for (const char* pcButton : {"Bag Button", "Bank Button", "Exit Button"})
        ExpectWriting(kRoom, Button(pcButton), pcButton);

    ASSERT_NO_FATAL_FAILURE(ClickNamed("Bag Button"));
    Nx::CtUIItemBag* pBag = Bag();
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pBag->GetWindow()); }, 100)) << "the bag did not open";
    Rounds(10);
    const VisitFrame kBag = Shot(ShotName("bag"));
    m_kEmptyBag = kBag;
    EXPECT_GT(ChangedPercent(kRoom, kBag, pBag->GetWindow()), 30) << "the bag's window is drawn";
    ExpectWriting(kBag, UI().FindLabel(pBag->GetWindow(), "Money_Silver"), "the bag's game money");

    // The market from the bag's button; the first goods bought once.
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Go_Market", pBag->GetWindow()));
    Nx::CtUIMarket* pMarket = Market();
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pMarket->GetWindow()); }, 100)) << "the market did not open";
    int iCell = -1;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            for (int i = 0; i < Nx::CtUIMarket::CELL_COUNT && iCell < 0; ++i)
                if (pMarket->GetCellGoods(i) == kVisitGoods)
                    iCell = i;
            return iCell >= 0;
        },
        300))
        << Dump();
    Rounds(10);
    const VisitFrame kMarket = Shot(ShotName("market"));
    ExpectWriting(kMarket, UI().FindLabel(pMarket->GetWindow(), "Gold_Money"), "the market's game money");
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Btn_Buy", pMarket->GetCell(iCell)));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == kVisitGoods; }, 300)) << Dump();
    Rounds(10);
    const VisitFrame kDialog = Shot(ShotName("market_settle_up"));
    ExpectWriting(kDialog, UI().FindLabel(pMarket->GetSettleUpWindow(), "Price_Explain"), "the price");
    ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetConfirmButton()));

    // The server's bag and money, then the client's, agree.
    ASSERT_TRUE(RoundsUntil([&] { return ServerHorns() == kVisitHornsPerGoods; }, 600)) << Dump();
    EXPECT_EQ(70 - kVisitGoodsPrice, ServerGameMoney(1001));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return Region()->GetItemSystem()->GetPackage().CountItems(kVisitHorn) ==
                       uint32_t(kVisitHornsPerGoods) &&
                   MainGameMoney() == 70 - kVisitGoodsPrice;
        },
        600))
        << "client horns " << Region()->GetItemSystem()->GetPackage().CountItems(kVisitHorn)
        << ", game money " << MainGameMoney();
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == -1; }, 300));
    Rounds(10);
    const VisitFrame kBought = Shot(ShotName("market_bought"));
    EXPECT_EQ(std::to_string(70 - kVisitGoodsPrice),
              std::string(UI().FindLabel(pMarket->GetWindow(), "Gold_Money")->GetText().c_str()));
    ExpectWriting(kBought, UI().FindLabel(pMarket->GetWindow(), "Gold_Money"), "the market's new game money");
    EXPECT_EQ(std::to_string(70 - kVisitGoodsPrice),
              std::string(UI().FindLabel(pBag->GetWindow(), "Money_Silver")->GetText().c_str()));

    // Both close with their own buttons; the bag, seen alone in between,
    // shows the horns.
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Close_Button", pMarket->GetWindow()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pMarket->GetWindow()); }, 100));
    ASSERT_NO_FATAL_FAILURE(ExpectBagShows(kVisitHorn, kVisitHornsPerGoods, "bag_bought"));
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Close_Button", pBag->GetWindow()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pBag->GetWindow()); }, 100));
}

void VisitXvfb::TheBagDoesNotUseAHorn()
{
    // A horn is not used from the bag (no item is spent there for nothing):
    // a right click on the horns' slot selects them, and the use button is
    // shown but takes no click.
    Nx::CtUIItemBag* pBag = Bag();
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Bag Button"));
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pBag->GetWindow()); }, 100)) << "the bag did not open";
    const Nx::item::ItemData* pHorns = pBag->GetBag()->FindItemByType(kVisitHorn);
    ASSERT_NE(nullptr, pHorns);
    ASSERT_NO_FATAL_FAILURE(Click(pBag->GetSlot(pHorns->Slot), SDL_BUTTON_RIGHT));
    ASSERT_EQ(int(pHorns->Slot), pBag->GetSelected());
    Nx::UIButton* pUse = Button("Slot_UseBtn", pBag->GetWindow());
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pUse) && !pUse->ReceivesEvents(); }, 100))
        << "the use button takes clicks for a horn";
    Rounds(5);
    const VisitFrame kChosen = Shot(ShotName("bag_horn_chosen"));
    ExpectWriting(kChosen, pUse, "the use button");
    ExpectWriting(kChosen, UI().FindLabel(pBag->GetWindow(), "Item_Name"), "the horn's name");
    const platformserver::ItemService& kItems = *RoomServer(1001).GetItems();
    const int iUses = kItems.GetRequestCount(Nx::item::ID_OF_SITEMMSG_USEITEM);
    ASSERT_NO_FATAL_FAILURE(Click(pUse));
    Rounds(20);
    // Nothing asked of the server, nothing spent on either side.
    EXPECT_EQ(iUses, kItems.GetRequestCount(Nx::item::ID_OF_SITEMMSG_USEITEM));
    EXPECT_EQ(kVisitHornsPerGoods, ServerHorns());
    EXPECT_EQ(kVisitHornsPerGoods, Region()->GetItemSystem()->GetItemCount(kVisitHorn));
    ASSERT_NO_FATAL_FAILURE(ExpectBagShows(kVisitHorn, kVisitHornsPerGoods, "bag_horn_kept"));
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Close_Button", pBag->GetWindow()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pBag->GetWindow()); }, 100));
}

void VisitXvfb::ExpectToldThenBagShows(const VisitFrame& kBefore, const char* pcLine, uint32_t uTID,
                                       uint32_t uCount, const char* pcToldShot, const char* pcBagShot)
{
    Nx::UILabel* pLine = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            pLine = FadeLine(pcLine);
            return pLine && Region()->GetItemSystem()->GetItemCount(uTID) == int(uCount);
        },
        300))
        << "no fading line \"" << pcToldShot << "\"; items " << uTID
        << " in the package: " << Region()->GetItemSystem()->GetItemCount(uTID);
    Rounds(5);
    const VisitFrame kTold = Shot(ShotName(pcToldShot));
    EXPECT_GT(NewInk(kBefore, kTold, pLine), 15) << pcToldShot << ": the line is not drawn";
    ASSERT_NO_FATAL_FAILURE(ExpectBagShows(uTID, uCount, pcBagShot));
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Close_Button", Bag()->GetWindow()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(Bag()->GetWindow()); }, 100));
}

void VisitXvfb::ExpectBagShows(uint32_t uTID, uint32_t uCount, const char* pcShot)
{
    Nx::CtUIItemBag* pBag = Bag();
    if (!Visible(pBag->GetWindow()))
    {
        ASSERT_NO_FATAL_FAILURE(ClickNamed("Bag Button"));
        ASSERT_TRUE(RoundsUntil([&] { return Visible(pBag->GetWindow()); }, 100)) << "the bag did not open";
    }
    // The fading lines, drawn over the bag's first row, gone first.
    Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
    ASSERT_NE(nullptr, pFade);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
                if (Nx::UILabel* pLine = pFade->GetLine(i))
                    if (pLine->GetAlpha() > 0.0f ||
                        (pLine->GetParent() && pLine->GetParent()->GetAlpha() > 0.0f))
                        return false;
            return pFade->GetTextCount() == 0;
        },
        600));
    Rounds(5);
    const VisitFrame kShown = Shot(ShotName(pcShot));
    ASSERT_NE(nullptr, pBag->GetBag());
    const Nx::item::ItemData* pItem = pBag->GetBag()->FindItemByType(uTID);
    ASSERT_NE(nullptr, pItem) << "the bag window's bag (bag " << pBag->GetBag()->GetBagID()
                              << ") holds no item " << uTID << "; the package holds "
                              << Region()->GetItemSystem()->GetPackage().CountItems(uTID);
    EXPECT_EQ(uCount, pItem->Count);
    const int iSlot = pItem->Slot, iEmpty = pBag->GetOpenSlotCount() - 1;
    ASSERT_LT(iSlot, iEmpty);
    ASSERT_EQ(nullptr, pBag->GetBag()->GetItem(uint32_t(iEmpty)));
    Nx::UIButton* pSlot = pBag->GetSlot(iSlot);
    ASSERT_NE(nullptr, pSlot);
    Nx::UIPicture* pImage = Nx::FindChildOfKind<Nx::UIPicture>(pSlot, "Item_Image");
    Nx::UILabel* pNumber = Nx::FindChildOfKind<Nx::UILabel>(pSlot, "Item_Num");
    ASSERT_TRUE(pImage && pNumber);
    EXPECT_TRUE(Visible(pImage)) << "slot " << iSlot << " shows no picture";
    EXPECT_TRUE(Visible(pNumber)) << "slot " << iSlot << " shows no count";
    EXPECT_EQ(std::to_string(uCount), std::string(pNumber->GetText().c_str()));

    EXPECT_GT(SlotsDifferPercent(kShown, pSlot, pBag->GetSlot(iEmpty)), 20)
        << "slot " << iSlot << " looks as the empty slot " << iEmpty << " does";
    EXPECT_GT(ChangedPercent(m_kEmptyBag, kShown, pSlot), 20) << "slot " << iSlot << " looks as it did empty";
    EXPECT_LT(ChangedPercent(m_kEmptyBag, kShown, pBag->GetSlot(iEmpty)), 5) << "the empty slot changed";
}

void VisitXvfb::DepositAtTheBank()
{
    const VisitFrame kBefore = Shot(ShotName("before_bank"));
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Bank Button"));
    Nx::CtUIBank* pBank = Bank();
    ASSERT_NE(nullptr, pBank);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pBank->GetWindow()); }, 100)) << "the bank did not open";
    ASSERT_NO_FATAL_FAILURE(ClickNamed("savings_bt", pBank->GetWindow()));
    Nx::UIFrame* pPage = pBank->GetPage(Nx::CtUIBank::PAGE_DEPOSIT);
    ASSERT_NE(nullptr, pPage);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pPage); }, 100));
    ASSERT_NO_FATAL_FAILURE(
        TypeInto(UI().FindInput(pPage, "savingmoney Input"), std::to_string(kVisitDeposit)));
    ASSERT_NO_FATAL_FAILURE(TypeInto(UI().FindInput(pPage, "savingGamemoney Input"), "0"));
    Rounds(10);
    const VisitFrame kBank = Shot(ShotName("bank_deposit"));
    EXPECT_GT(ChangedPercent(kBefore, kBank, pBank->GetWindow()), 30) << "the bank's window is drawn";
    ExpectWriting(kBank, UI().FindLabel(pBank->GetWindow(), "Bank_Money_Lab"), "the bank's balance");
    ExpectWriting(kBank, UI().FindInput(pPage, "savingmoney Input"), "the typed amount");
    ASSERT_NO_FATAL_FAILURE(ClickNamed("ok_bt", pPage));
    ASSERT_TRUE(RoundsUntil([&] { return ServerBankMoney() == 400; }, 300)) << Dump();
    ASSERT_NO_FATAL_FAILURE(ReadTheBankBox("bank_box", "the deposit's box"));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::bank::CtBankSystem* p = Region()->GetBankSystem();
            return p && p->GetBankMoney() == 400u &&
                   m_pClient->GetMainPlayer()->GetMoney() == kVisitMoney - kVisitDeposit;
        },
        300));
    m_iMoney = kVisitMoney - kVisitDeposit;
    Rounds(10);
    const VisitFrame kDone = Shot(ShotName("bank_deposited"));
    EXPECT_EQ("400", std::string(UI().FindLabel(pBank->GetWindow(), "Bank_Money_Lab")->GetText().c_str()));
    ExpectWriting(kDone, UI().FindLabel(pBank->GetWindow(), "Bank_Money_Lab"), "the new balance");
}

void VisitXvfb::TransferToBobAtTheBank()
{
    // The bank still open: its transfer page asks for the receiving player.
    Nx::CtUIBank* pBank = Bank();
    ASSERT_NO_FATAL_FAILURE(ClickNamed("changeaccounts_bt", pBank->GetWindow()));
    Nx::UIFrame* pPage = pBank->GetPage(Nx::CtUIBank::PAGE_TRANSFER);
    ASSERT_NE(nullptr, pPage);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pPage); }, 100));
    ASSERT_NO_FATAL_FAILURE(TypeInto(UI().FindInput(pPage, "recvuser Input"), "Bob"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(UI().FindInput(pPage, "recvuserok Input"), "Bob"));
    ASSERT_NO_FATAL_FAILURE(
        TypeInto(UI().FindInput(pPage, "transferaccount Input"), std::to_string(kVisitTransfer)));
    Rounds(10);
    const VisitFrame kPageShot = Shot(ShotName("bank_transfer"));
    for (const char* pcCaption : {"Caption_recvuser_Input", "Caption_recvuserok_Input"})
        ExpectWriting(kPageShot, UI().FindLabel(pPage, pcCaption), pcCaption);
    // "收款人", "确认收款人": the player the money goes to.
    EXPECT_STREQ("\xca\xd5\xbf\xee\xc8\xcb",
                 UI().FindLabel(pPage, "Caption_recvuser_Input")->GetText().c_str());
    EXPECT_STREQ("\xc8\xb7\xc8\xcf\xca\xd5\xbf\xee\xc8\xcb",
                 UI().FindLabel(pPage, "Caption_recvuserok_Input")->GetText().c_str());
    Nx::UILabel* pNotice = UI().FindLabel(pPage, "NotifyMsg_label");
    ASSERT_NE(nullptr, pNotice);
    EXPECT_STREQ(kVisitFeeNotice, pNotice->GetText().c_str());
    ExpectWriting(kPageShot, pNotice, "the fee notice");

    const size_t uTransfers = RoomServer(1001).GetBank().GetTransfers().size();
    ASSERT_NO_FATAL_FAILURE(ClickNamed("ok_bt", pPage));
    const int iBefore = 300 + kVisitDeposit;
    ASSERT_TRUE(RoundsUntil([&] { return ServerBankMoney() != iBefore; }, 300)) << Dump();
    // The notice's total left her bank; the amount reached Bob's.
    EXPECT_EQ(iBefore - kVisitTransfer - kVisitFee, ServerBankMoney());
    EXPECT_EQ(kVisitTransfer, ServerBankMoney(kVisitBobAccount));
    const std::vector<platformserver::BankService::Transfer>& kTransfers =
        RoomServer(1001).GetBank().GetTransfers();
    ASSERT_EQ(uTransfers + 1, kTransfers.size());
    EXPECT_EQ("Bob", kTransfers.back().sReceiver);
    EXPECT_EQ(kVisitTransfer + kVisitFee, kTransfers.back().iTaken);
    EXPECT_EQ(0, kTransfers.back().iResult);
    ASSERT_NO_FATAL_FAILURE(ReadTheBankBox("bank_transfer_box", "the transfer's box"));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::bank::CtBankSystem* p = Region()->GetBankSystem();
            return p && p->GetBankMoney() == uint32_t(iBefore - kVisitTransfer - kVisitFee);
        },
        300));
    Rounds(10);
    const VisitFrame kDone = Shot(ShotName("bank_transferred"));
    EXPECT_EQ(std::to_string(iBefore - kVisitTransfer - kVisitFee),
              std::string(UI().FindLabel(pBank->GetWindow(), "Bank_Money_Lab")->GetText().c_str()));
    ExpectWriting(kDone, UI().FindLabel(pBank->GetWindow(), "Bank_Money_Lab"),
                  "the balance after the transfer");
    ASSERT_NO_FATAL_FAILURE(ClickNamed("close_bt", pBank->GetWindow()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pBank->GetWindow()); }, 100));
}

void VisitXvfb::TakeTheMailsRoseAndGetAGrant()
{
    // Bob's mail in the box the bar's mail button opens; its rose taken.
    ASSERT_NE(nullptr, Bar());
    Nx::CtUIMail* pMail = Mail();
    ASSERT_NE(nullptr, pMail);
    ASSERT_NO_FATAL_FAILURE(Click(Bar()->GetButton(Nx::CtUIToolTip::GROUP_MAIL)));
    ASSERT_TRUE(RoundsUntil(
        [&] { return Visible(pMail->GetListWindow()) && pMail->GetMailList().size() == 1u; }, 300))
        << "the mail list does not show Bob's mail\n"
        << Dump();
    Rounds(10);
    ASSERT_NO_FATAL_FAILURE(Click(pMail->GetRows()[0]));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::UILabel* p = Nx::FindChildOfKind<Nx::UILabel>(pMail->GetReadWindow(), "MailID_Label");
            return Visible(pMail->GetReadWindow()) && p &&
                   std::string(p->GetText().c_str()) == std::to_string(kVisitMail);
        },
        300))
        << Dump();
    Rounds(10);
    Shot(ShotName("mail_read"));
    ASSERT_NO_FATAL_FAILURE(Click(pMail->GetReceiveButton()));
    platformserver::MailService& kMail = m_pServer->GetCommunity().GetMail();
    ASSERT_TRUE(RoundsUntil([&] { return kMail.FindMail(kVisitMail)->kRecord.m_iItemCount == 0; }, 300))
        << "last take result " << kMail.GetLastResult(Nx::mail::ID_OF_CCmMailSysMsg_GainAttachedPackage);
    EXPECT_EQ(1u, RoomServer(1001).GetItems()->CountOf(kVisitAliceAccount, kVisitRose));
    ASSERT_TRUE(RoundsUntil([&] { return Region()->GetItemSystem()->GetItemCount(kVisitRose) == 1; }, 300));
    for (Nx::UIWindow* pWindow : {pMail->GetReadWindow(), pMail->GetListWindow()})
        if (Visible(pWindow))
        {
            ASSERT_NO_FATAL_FAILURE(ClickNamed("close_bt", pWindow));
            ASSERT_TRUE(RoundsUntil([&] { return !Visible(pWindow); }, 100)) << pWindow->GetName().c_str();
        }
    ASSERT_NO_FATAL_FAILURE(ExpectBagShows(kVisitRose, 1, "bag_mail_taken"));

    // The server grants two amulets: they come into the open bag, and a
    // fading line tells them.
    Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
    ASSERT_NE(nullptr, pFade);
    const VisitFrame kBefore = Grab();
    ASSERT_TRUE(m_pServer->GrantItem(kVisitAliceAccount, kVisitAmulet, kVisitAmulets));
    ASSERT_NO_FATAL_FAILURE(ExpectToldThenBagShows(kBefore, kVisitAmuletsGot, kVisitAmulet, kVisitAmulets,
                                                   "grant_told", "bag_granted"));
}

void VisitXvfb::MailTheFriendFromItsMenu()
{
    // The mail panel from the bar's mail button.
    ASSERT_NE(nullptr, Bar());
    Nx::CtUIMail* pMail = Mail();
    ASSERT_NE(nullptr, pMail);
    const VisitFrame kBefore = Shot(ShotName("before_mail"));
    ASSERT_NO_FATAL_FAILURE(Click(Bar()->GetButton(Nx::CtUIToolTip::GROUP_MAIL)));
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pMail->GetListWindow()); }, 200))
        << "the mail panel did not open";
    Rounds(10);
    const VisitFrame kList = Shot(ShotName("mail_list"));
    EXPECT_GT(ChangedPercent(kBefore, kList, pMail->GetListWindow()), 30) << "the mail list is drawn";

    // The friend window from the bar's message button; bob's row's menu.
    Nx::CtUIFriend* pFriends = Friends();
    ASSERT_NE(nullptr, pFriends);
    ASSERT_NO_FATAL_FAILURE(Click(Bar()->GetButton(Nx::CtUIToolTip::GROUP_MESSAGE)));
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pFriends->GetWindow()); }, 200)) << "no friend window";
    Nx::CtUIListEx* pList = pFriends->GetList();
    ASSERT_TRUE(RoundsUntil([&] { return pList->GetItemAtRow(0) && FriendRow(pList, 0); }, 600))
        << "no friend listed\n"
        << Dump();
    EXPECT_EQ(6, pList->GetItemAtRow(0)->GetKey()) << "rows go by player id: Bob plays player 6";
    Rounds(10);
    ASSERT_NO_FATAL_FAILURE(Click(FriendRow(pList, 0), SDL_BUTTON_RIGHT));
    Nx::CtUIContextMenu* pMenu = pFriends->GetMenu();
    ASSERT_NE(nullptr, pMenu);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(MenuRow(pMenu, Nx::CtUIFriend::MENU_SEND_MAIL)); }, 100))
        << "the friend's menu did not open";
    Rounds(10);
    const VisitFrame kMenu = Shot(ShotName("friend_menu"));
    ExpectWriting(kMenu, FriendRow(pList, 0), "bob's row");
    ExpectWriting(kMenu, MenuRow(pMenu, Nx::CtUIFriend::MENU_SEND_MAIL), "the menu's mail row");
    ASSERT_NO_FATAL_FAILURE(Click(MenuRow(pMenu, Nx::CtUIFriend::MENU_SEND_MAIL)));

    // The write window names the friend by the name mail goes to.
    ASSERT_TRUE(RoundsUntil([&] { return pMail->GetWriteWindow() && Visible(pMail->GetWriteWindow()); }, 200))
        << "the write window did not open";
    EXPECT_EQ("Bob", std::string(pMail->GetReceiverInput()->GetText().c_str()));
    ASSERT_NO_FATAL_FAILURE(TypeInto(pMail->GetSubjectInput(), "Cards tonight"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(pMail->GetLine(0), "See you at the card table."));
    Rounds(10);
    const VisitFrame kWrite = Shot(ShotName("mail_write"));
    ExpectWriting(kWrite, pMail->GetReceiverInput(), "the receiver");
    ExpectWriting(kWrite, pMail->GetSubjectInput(), "the subject");
    ExpectWriting(kWrite, pMail->GetLine(0), "the first line");
    const int iMoneyBefore = ServerGameMoney(1001);
    ASSERT_NO_FATAL_FAILURE(Click(pMail->GetSendButton()));

    // Bob's box holds it, from Alice; the postage left her game money.
    platformserver::MailService& kMail = m_pServer->GetCommunity().GetMail();
    ASSERT_TRUE(RoundsUntil([&] { return kMail.BoxOf(kVisitBobAccount).size() == 1u; }, 600))
        << "last send result " << kMail.GetLastResult(Nx::mail::ID_OF_CCmMailSysMsg_SendMail) << "\n"
        << Dump();
    const platformserver::MailService::Mail* pSent = kMail.FindMail(kMail.BoxOf(kVisitBobAccount)[0]);
    ASSERT_NE(nullptr, pSent);
    EXPECT_EQ("Cards tonight", pSent->kRecord.m_strSubject);
    EXPECT_EQ("Alice", pSent->kRecord.m_strSenderName);
    EXPECT_EQ(kVisitAlice, pSent->kRecord.m_iSenderID);
    EXPECT_LT(ServerGameMoney(1001), iMoneyBefore);
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pMail->GetWriteWindow()); }, 300))
        << "the write window stays after the send";
    Rounds(10);
    Shot(ShotName("mail_sent"));
    // The panels close again for the chat.
    if (Visible(pFriends->GetWindow()))
    {
        ASSERT_NO_FATAL_FAILURE(Click(pFriends->GetCloseButton()));
    }
    if (Visible(pMail->GetListWindow()))
    {
        ASSERT_NO_FATAL_FAILURE(ClickNamed("close_bt", pMail->GetListWindow()));
    }
}

// Bob deleted through his row's menu, then asked again from the menu over
// his figure in room 1001: first while he is away, then while he is there
// as a second client of this process (logged in through the exchange as
// bob), stepped with this step's own rounds and gone before the next step.
void VisitXvfb::DeleteTheFriendAndAddHimBackInTheRoom()
{
    const int kBob = 6;
    platformserver::RelationService& kRelations = m_pServer->GetCommunity().GetRelations();
    Nx::relation::SCtFriendSystem* pOwn = Region()->GetFriendSystem();
    Nx::CtUIFriend* pFriends = Friends();
    ASSERT_TRUE(pOwn && pFriends && Bar());
    std::unique_ptr<ClientXvfbTest::RoomFriendPeer> pBob;
    auto Until = [&](const std::function<bool()>& fnDone, int iRounds)
    {
        for (int i = 0; i < iRounds; ++i)
        {
            Round();
            if (pBob)
                pBob->Step(m_iCount, 0.05f);
            if (fnDone && fnDone())
                return true;
        }
        return false;
    };

    // His row's menu deletes him: the server's record and the row go.
    ASSERT_NO_FATAL_FAILURE(Click(Bar()->GetButton(Nx::CtUIToolTip::GROUP_MESSAGE)));
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pFriends->GetWindow()); }, 200)) << "no friend window";
    Nx::CtUIListEx* pList = pFriends->GetList();
    ASSERT_TRUE(RoundsUntil([&] { return pList->GetItemAtRow(0) && FriendRow(pList, 0); }, 300));
    Rounds(10);
    const VisitFrame kListed = Shot(ShotName("friend_listed"));
    ExpectWriting(kListed, FriendRow(pList, 0), "Bob's row");
    ASSERT_NO_FATAL_FAILURE(Click(FriendRow(pList, 0), SDL_BUTTON_RIGHT));
    Nx::CtUIContextMenu* pMenu = pFriends->GetMenu();
    ASSERT_TRUE(
        RoundsUntil([&] { return Visible(MenuRow(pMenu, Nx::CtUIFriend::MENU_DELETE_FRIEND)); }, 100));
    Rounds(5);
    ASSERT_NO_FATAL_FAILURE(Click(MenuRow(pMenu, Nx::CtUIFriend::MENU_DELETE_FRIEND)));
    ASSERT_TRUE(RoundsUntil(
        [&] {
            return !kRelations.IsFriend(kVisitAliceAccount, kVisitBobAccount) &&
                   pList->GetItemAtRow(0) == nullptr;
        },
        300))
        << "Bob is still a friend";
    Rounds(10);
    const VisitFrame kDeleted = Shot(ShotName("friend_deleted"));
    EXPECT_GT(NewInk(kListed, kDeleted, FriendRow(pList, 0)), 15) << "Bob's row still shows";
    ASSERT_NO_FATAL_FAILURE(Click(pFriends->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pFriends->GetWindow()); }, 100));

    // The room's script stands every player of the room above the desk,
    // Bob too while he is away; the last point it gave for his figure.
    const std::string sFigure = "room figure " + std::to_string(kBob) + " ";
    int iFigure = -1;
    for (int i = FindLine(sFigure); i >= 0; i = FindLine(sFigure, i + 1))
        iFigure = i;
    ASSERT_GE(iFigure, 0) << Output();
    std::vector<int> kAt;
    {
        std::istringstream in(Lines()[size_t(iFigure)].substr(sFigure.size()));
        for (int n; in >> n;)
            kAt.push_back(n);
    }
    ASSERT_EQ(2u, kAt.size());
    const Nx::Vector2i kBobAt{int16_t(kAt[0]), int16_t(kAt[1])};
    // A right-click on him opens the player menu; its entry asks him.
    Nx::UIFrame* pPlayerMenu = nullptr;
    auto AskFromHisFigure = [&](const char* pcShot)
    {
        Until(nullptr, 10);
        PushClick(kBobAt, SDL_BUTTON_RIGHT);
        ASSERT_TRUE(Until(
            [&]
            {
                pPlayerMenu = UI().FindFrame(nullptr, "PlayerMenu Frame");
                return Visible(pPlayerMenu);
            },
            100))
            << "no menu over Bob at " << kBobAt.x << "," << kBobAt.y;
        Nx::UIButton* pAdd = UI().FindButton(pPlayerMenu, "AddFriend Button");
        ASSERT_NE(nullptr, pAdd);
        Until(nullptr, 10);
        const VisitFrame kPlayerMenu = Shot(ShotName(pcShot));
        ExpectWriting(kPlayerMenu, pAdd, "the player menu's entry");
        PushClick(Centre(pAdd));
        Until(nullptr, 4);
        EXPECT_FALSE(Visible(pPlayerMenu)) << "the menu stays after its entry was clicked";
    };

    // Asked while he is away, the add fails, told as a failure (not as his
    // refusal, which he never made).
    const Nx::CtTextTable* pTexts = m_pClient->GetTableCenter()->GetTextTable();
    const std::string sFailed =
        std::string(pTexts->GetText(2064).GetBuffer()) + "Bob" + pTexts->GetText(2065).GetBuffer();
    Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
    ASSERT_NE(nullptr, pFade);
    const VisitFrame kBeforeAsking = Grab();
    ASSERT_NO_FATAL_FAILURE(AskFromHisFigure("room_player_menu_away"));
    Nx::UILabel* pLine = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES && !pLine; ++i)
                if (pFade->GetLine(i) && std::string(pFade->GetLine(i)->GetText().c_str()) == sFailed)
                    pLine = pFade->GetLine(i);
            return pLine != nullptr;
        },
        300))
        << "no fading line tells the failed add; the lines: "
        << [&]
    {
        std::string sLines;
        for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
            if (pFade->GetLine(i))
                sLines += std::string(" [") + pFade->GetLine(i)->GetText().c_str() + "]";
        return sLines;
    }();
    Rounds(5);
    const VisitFrame kFailed = Shot(ShotName("friend_add_away"));
    EXPECT_GT(NewInk(kBeforeAsking, kFailed, pLine), 15) << "the failed add's line is not drawn";
    EXPECT_EQ(nullptr, pOwn->FindFriend(kBob + Nx::relation::RELATION_KEY_BASE));
    EXPECT_FALSE(kRelations.IsFriend(kVisitAliceAccount, kVisitBobAccount));

    // Bob logs in (through the exchange) and comes into the room; asked
    // again, his client accepts and he is her friend again, online.
    pBob.reset(new ClientXvfbTest::RoomFriendPeer(
        m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter(), m_kDir.Path(), "bob", kBob, "Bob"));
    ASSERT_TRUE(pBob->Initialize());
    pBob->LogIn("bob", "Pw-bob-2");
    ASSERT_TRUE(Until([&] { return pBob->AskForRoom(1001, kVisitBobAccount); }, 600))
        << "bob's login failed with " << pBob->iLoginFailure;
    ASSERT_TRUE(Until([&] { return kRelations.IsOnline(kVisitBobAccount); }, 600));
    ASSERT_NO_FATAL_FAILURE(AskFromHisFigure("room_player_menu"));
    ASSERT_TRUE(Until(
        [&]
        {
            const Nx::CtFriend* p = pOwn->FindFriend(kBob + Nx::relation::RELATION_KEY_BASE);
            return p && p->m_bOnline && kRelations.IsFriend(kVisitAliceAccount, kVisitBobAccount);
        },
        600))
        << Output();
    ASSERT_NO_FATAL_FAILURE(Click(Bar()->GetButton(Nx::CtUIToolTip::GROUP_MESSAGE)));
    ASSERT_TRUE(
        Until([&] { return Visible(pFriends->GetWindow()) && pList->GetItemAtRow(0) != nullptr; }, 200));
    EXPECT_EQ(kBob, pList->GetItemAtRow(0)->GetKey());
    Until(nullptr, 10);
    const VisitFrame kAdded = Shot(ShotName("friend_added"));
    ExpectWriting(kAdded, FriendRow(pList, 0), "Bob's row, back");
    EXPECT_GT(NewInk(kDeleted, kAdded, FriendRow(pList, 0)), 15) << "Bob's row is not drawn again";
    ASSERT_NO_FATAL_FAILURE(Click(pFriends->GetCloseButton()));

    // Bob goes; the server sees him leave (his player stays in the room's
    // scene, as every player of the scenario does).
    pBob.reset();
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return !kRelations.IsOnline(kVisitBobAccount) &&
                   !m_pServer->GetCommunity().GetChat().IsOnline(kVisitBobAccount) &&
                   !RoomServer(1001).GetChat().IsOnline(kVisitBobAccount);
        },
        600))
        << "Bob does not leave";
}

void VisitXvfb::ChatOnAChosenChannel()
{
    Nx::CtUIChat* pChat = Chat();
    ASSERT_NE(nullptr, pChat);
    Nx::UIList* pChannels = pChat->GetChannelList();
    ASSERT_NE(nullptr, pChannels);
    ASSERT_NO_FATAL_FAILURE(Click(pChannels));
    Nx::UIContext* pOpen = UI().GetContextMenu(false);
    ASSERT_TRUE(RoundsUntil([&] { return pOpen && Visible(pOpen) && pOpen->GetEntryCount() == 4u; }, 100))
        << "the channel selector opened no list";
    Rounds(10);
    const VisitFrame kList = Shot(ShotName("chat_channels"));
    // The region channel, the list's second entry.
    Nx::UILabel* pRegion = pOpen->GetEntryLabel(1);
    ExpectWriting(kList, pRegion, "the region channel's entry");
    ASSERT_NO_FATAL_FAILURE(Click(pRegion));
    ASSERT_TRUE(RoundsUntil([&] { return pChat->GetChatChannel() == Nx::CtUIChat::CHANNEL_REGION; }, 100))
        << "channel " << pChat->GetChatChannel();

    Rounds(10);
    const VisitFrame kBefore = Grab();
    const int iDeliveries = m_pServer->GetCommunity().GetChat().GetDeliveryCount();
    const int iParagraphs = pChat->GetParagraphCount(Nx::CtUIChat::CHANNEL_REGION);
    ASSERT_NO_FATAL_FAILURE(TypeInto(pChat->GetInput(), "Hello room"));
    PushKey(SDL_SCANCODE_RETURN);
    // The server relays it to the one player there, who shows it on that channel.
    ASSERT_TRUE(RoundsUntil(
        [&] { return m_pServer->GetCommunity().GetChat().GetDeliveryCount() == iDeliveries + 1; }, 300))
        << Dump();
    ASSERT_TRUE(RoundsUntil(
        [&] { return pChat->GetParagraphCount(Nx::CtUIChat::CHANNEL_REGION) == iParagraphs + 1; }, 300));
    EXPECT_STREQ("", pChat->GetInput()->GetText().c_str());
    Rounds(10);
    const VisitFrame kLine = Shot(ShotName("chat_line"));
    // The line shows on the chat's ground, wherever the scene lies behind.
    EXPECT_GT(NewInk(kBefore, kLine, pChat->GetArea(Nx::CtUIChat::CHANNEL_REGION)), 15)
        << "the region channel's line is not drawn legibly";
}

void VisitXvfb::LeaveToTheLobby()
{
    const size_t uLeaves = RoomServer(m_pClient->GetRegionID()).GetLeaves().GetLeaves().size();
    platformserver::RegionApp& kRoom = RoomServer(m_pClient->GetRegionID());
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Exit Button"));
    ASSERT_TRUE(RoundsUntil([&] { return Lobby() != nullptr; }, 600)) << Output() << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return kRoom.GetLeaves().GetLeaves().size() == uLeaves + 1; }, 300));
    EXPECT_FALSE(m_pClient->GetQuit()) << "the lobby ends the client";
}

void VisitXvfb::PlayCardsByClicking(int iGame)
{
    const std::string sGame = std::to_string(iGame);
    const int iLinesFrom = int(Lines().size());
    const size_t uPlayed = CardsPlayed().size();
    const std::string sDealt = "cards dealt ";
    ASSERT_TRUE(RoundsUntil([&] { return FindLine(sDealt, iLinesFrom) >= 0; }, 1200)) << Output() << Dump();
    std::vector<int> kHand;
    {
        std::istringstream in(Lines()[size_t(FindLine(sDealt, iLinesFrom))].substr(sDealt.size()));
        for (int n; in >> n;)
            kHand.push_back(n);
    }
    ASSERT_EQ(3u, kHand.size()) << Output();
    // Each card where the script said it lies, once the deal has settled.
    std::vector<std::vector<int>> kAt;
    for (size_t i = 0; i < kHand.size(); ++i)
    {
        const std::string sCard =
            "cards card " + std::to_string(i + 1) + " " + std::to_string(kHand[i]) + " ";
        ASSERT_TRUE(RoundsUntil([&] { return FindLine(sCard, iLinesFrom) >= 0; }, 1200)) << Output();
        std::istringstream in(Lines()[size_t(FindLine(sCard, iLinesFrom))].substr(sCard.size()));
        std::vector<int> k;
        for (int n; in >> n;)
            k.push_back(n);
        ASSERT_EQ(2u, k.size()) << sCard;
        kAt.push_back(k);
    }
    Rounds(10);
    const VisitFrame kDeal = Shot(ShotName(("cards_deal_" + sGame).c_str()));
    for (const std::vector<int>& k : kAt)
    {
        const VisitRgb c = kDeal.At(k[0], k[1]);
        EXPECT_TRUE(c[0] > 60 && c[0] > 3 * c[1] && c[0] > 3 * c[2])
            << "a red card at " << k[0] << "," << k[1] << ": " << c[0] << "," << c[1] << "," << c[2];
    }

    // Three rounds, each card clicked after the round before has its result.
    for (size_t i = 0; i < kHand.size(); ++i)
    {
        ASSERT_TRUE(
            RoundsUntil([&] { return CountLinesFrom("cards choose", iLinesFrom) == int(i) + 1; }, 600))
            << "the room does not ask for card " << i + 1 << "\n"
            << Output();
        Rounds(5);
        PushClick(Nx::Vector2i(int16_t(kAt[i][0]), int16_t(kAt[i][1])));
        const std::string sRound =
            "cards round " + std::to_string(i + 1) + " " + std::to_string(kHand[i]) + " ";
        ASSERT_TRUE(RoundsUntil([&] { return FindLine(sRound, iLinesFrom) >= 0; }, 600))
            << "no result of round " << i + 1 << " after its card was clicked\n"
            << Output();
        ASSERT_EQ(uPlayed + i + 1, CardsPlayed().size());
        EXPECT_EQ("{card:" + std::to_string(kHand[i]) + "}", CardsPlayed().back());
        Rounds(10);
    }

    // The result box: its text, its OK button back to the lobby.
    ASSERT_TRUE(RoundsUntil([&] { return ShownBox() != nullptr; }, 1200)) << Output() << Dump();
    Nx::CtUIMsgBox* pBox = ShownBox();
    const std::vector<int> kOver = [&]
    {
        std::vector<int> k;
        const int iOver = FindLine("cards over ", iLinesFrom);
        if (iOver >= 0)
        {
            std::istringstream in(Lines()[size_t(iOver)].substr(11));
            for (int n; in >> n;)
                k.push_back(n);
        }
        return k;
    }();
    ASSERT_EQ(2u, kOver.size()) << Output();
    Rounds(10);
    const VisitFrame kResult = Shot(ShotName(("cards_result_" + sGame).c_str()));
    ExpectWriting(kResult, pBox->GetContent(), "the result box's text");
    ExpectWriting(kResult, pBox->GetButton(0), "the result box's OK");
    Nx::UITextArea* pText = pBox->GetContent();
    ASSERT_NE(nullptr, pText);
    ASSERT_GE(pText->GetParagraphCount(), 1u);
    EXPECT_EQ(size_t(iGame), CardMatches().GetDeskEntries().size());
    // The game went into her own record: room 1001 shows what the card room does.
    platformserver::MatchRecorder& kCards = RoomServer(1002).GetMatches();
    const int iApp = kCards.AppOfMatch(CardMatches().GetDeskEntries().back().iMatchID);
    const VSvEnScoreInfo* pCard = kCards.FindScore(kVisitAliceAccount, iApp);
    const VSvEnScoreInfo* pShown = RoomServer(1001).GetMatches().FindScore(kVisitAliceAccount, iApp);
    ASSERT_NE(nullptr, pCard) << "no record of app " << iApp;
    EXPECT_EQ(3 * iGame, pCard->GetRoundCount());
    EXPECT_NE(nullptr, pShown) << "room 1001 shows no record of app " << iApp;
    for (auto fnField :
         {&VSvEnScoreInfo::GetScore, &VSvEnScoreInfo::GetRoundCount, &VSvEnScoreInfo::GetWinRound,
          &VSvEnScoreInfo::GetLoseRound, &VSvEnScoreInfo::GetStatus})
    {
        EXPECT_EQ((pCard->*fnField)(), pShown ? (pShown->*fnField)() : -1);
    }
    // The server's first deal is the seed's: played in that order it wins
    // two rounds and loses one; any game has three rounds at most.
    if (iGame == 1)
    {
        EXPECT_EQ((std::vector<int>{3, 9, 11}), kHand);
        EXPECT_EQ((std::vector<int>{2, 1}), kOver);
    }
    EXPECT_LE(kOver[0] + kOver[1], 3);
    ASSERT_NO_FATAL_FAILURE(Click(pBox->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([&] { return Lobby() != nullptr; }, 600)) << Output() << Dump();
    EXPECT_EQ(size_t(iGame), CardMatches().GetDeskExits().size());
    EXPECT_FALSE(m_pClient->GetQuit()) << "the lobby ends the client after a game";
}

void VisitXvfb::QuitThroughTheAskingBox()
{
    ASSERT_TRUE(RoundsUntil([&] { return Button("Quit Button") && Visible(Button("Quit Button")); }, 300))
        << Dump();
    Rounds(10);
    // Back from the card room, the lobby still shows what she has.
    const VisitFrame kLobby = Shot(ShotName("lobby_after_cards"));
    ExpectWriting(kLobby, UI().FindLabel(UI().FindFrame(nullptr, "Lobby Frame"), "Money Label"),
                  "the lobby's money");
    ASSERT_NO_FATAL_FAILURE(ExpectLobbyShowsWhatSheHas());
    // Cancel stays.
    ASSERT_NO_FATAL_FAILURE(ClickNamed("Quit Button"));
    ASSERT_TRUE(RoundsUntil([&] { return ShownBox() != nullptr; }, 100)) << "no asking box";
    Rounds(10);
    const VisitFrame kAsk = Shot(ShotName("quit_box"));
    Nx::CtUIMsgBox* pBox = ShownBox();
    ExpectWriting(kAsk, pBox->GetContent(), "the asking box's question");
    ExpectWriting(kAsk, pBox->GetButton(0), "the box's OK");
    ExpectWriting(kAsk, pBox->GetButton(1), "the box's Cancel");
    ASSERT_NO_FATAL_FAILURE(Click(pBox->GetButton(1)));
    Rounds(20);
    EXPECT_FALSE(m_pClient->GetQuit());
    EXPECT_EQ(nullptr, ShownBox());
    ASSERT_NE(nullptr, Lobby());

    // The window's close request asks the same; OK quits.
    dvtest::PushCloseRequest(WindowID());
    ASSERT_TRUE(RoundsUntil([&] { return ShownBox() != nullptr; }, 100)) << "a close request asked nothing";
    EXPECT_FALSE(m_pClient->GetQuit());
    Rounds(5);
    ASSERT_NO_FATAL_FAILURE(Click(ShownBox()->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([&] { return m_pClient->GetQuit(); }, 300)) << Output() << Dump();
    EXPECT_EQ(0, m_pClient->GetExitCode());
}
} // namespace

TEST_F(VisitXvfb, FromTheRememberedAccountThroughRoomsAndCardsToTheAskingBox)
{
    ASSERT_NO_FATAL_FAILURE(PickSavedAccountAndLogIn());
    ASSERT_NO_FATAL_FAILURE(EnterRoomFromLobby(1001));
    ASSERT_NO_FATAL_FAILURE(BuyThroughTheBag());
    ASSERT_NO_FATAL_FAILURE(TheBagDoesNotUseAHorn());
    ASSERT_NO_FATAL_FAILURE(DepositAtTheBank());
    ASSERT_NO_FATAL_FAILURE(TransferToBobAtTheBank());
    ASSERT_NO_FATAL_FAILURE(TakeTheMailsRoseAndGetAGrant());
    ASSERT_NO_FATAL_FAILURE(MailTheFriendFromItsMenu());
    ASSERT_NO_FATAL_FAILURE(DeleteTheFriendAndAddHimBackInTheRoom());
    ASSERT_NO_FATAL_FAILURE(ChatOnAChosenChannel());
    ASSERT_NO_FATAL_FAILURE(LeaveToTheLobby());
    for (int iGame = 1; iGame <= 2; ++iGame)
    {
        SCOPED_TRACE("card game " + std::to_string(iGame));
        ASSERT_NO_FATAL_FAILURE(EnterRoomFromLobby(1002));
        ASSERT_NO_FATAL_FAILURE(PlayCardsByClicking(iGame));
    }
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheAskingBox());
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}
