// The room's mail panel drawn for real (Mesa under Xvfb) in a whole client
// against the local platform server over 127.0.0.1. Player B is the client
// in the test process with the program's engine objects and the lobby UI;
// player A is a client stage of its own with the mail system and no UI. A
// writes to B with money and horns: B's tooltip counter rises, and B opens
// the box, reads the mail and takes the attachment with pushed SDL events.
// A's text is as long as a mail's text can be typed (280 bytes): B reads it
// to its end. Then B writes to A, typing past the form's limit and dragging
// horns from its bag onto the form. The server's mailboxes and bags show the
// moves; the frame with B's unread row is saved as mail_room.png, the one
// with the mail open and its attachment shown as mail_attached.png, the one
// with the mail read and taken as mail_read.png, the long text scrolled by
// the wheel over it and over its slider as mail_text_wheel.png and
// mail_slider_wheel.png, at its end as mail_text_end.png and the form typed past its limit as mail_typed.png,
// in the folder the test program started in.
#include "RoomRoadPeer.h"

#include "Items.h"
#include "Mail.h"
#include "Rooms.h"

#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/UIKinds.h"
#include "player/Player.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The first client to connect takes alice (Bee, player 5, 70 game money,
// 5 horns in slot 3 of her bag), the second bob (Amy,
// player 6, 300 game money, 4 horns).
const char* const kMailRoadScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                      "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                      "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001,\n"
                                      "          6, 1002, \"Amy\", 12, 2, 0, 0, 500, 300, 1001;\n"
                                      "ITEMBAGS = 1001, 0, 24, 1002, 0, 24;\n"
                                      "ITEMS = 1001, 0, 3, 1001, 5, 1002, 0, 0, 1001, 4;\n"
                                      "ENTERRESULTS = 8, 0;\n";
// The sample mail table's postage of a mail with an attachment.
const int kMailPostage = 50;

class MailRoadPlayer : public Nx::Player
{
public:
    MailRoadPlayer() : Nx::Player(nullptr) {}
    int GetPlayerID() const override { return 6; }
    void GetPlayerName(std::string& s) const override { s = "Amy"; }
    int GetGameMoney() const override { return 300; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}
};

// Player A: a stage of its own that takes the room, with the mail system on
// its stubs and a recording UI.
class MailRoadPeer : public ClientXvfbTest::RoomPeer
{
public:
    MailRoadPeer(int iPort, Nx::CtTableCenter* pTables, const Nx::item::ItemInfoManager* pInfo)
        : RoomPeer(iPort, pTables), kUI(calls), kMail(pInfo)
    {
        Take(kMail);
    }
    ~MailRoadPeer() override { UnregisterSystem(&kMail); }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }

    ClientTest::Calls calls;
    ClientTest::RecordingUI kUI;
    MailRoadPlayer kPlayer;
    Nx::mail::CtMailSystem kMail;
};

class MailWindowXvfb : public ClientXvfbTest::RoomRoadWithPeer<MailRoadPeer>
{
protected:
    MailWindowXvfb() { m_bRealMail = true; }
    const char* Scenario() const override { return kMailRoadScenario; }
    const char* ScenarioName() const override { return "mailui.cfg"; }

    // B in room 8 with its bag, then A beside it.
    void EnterBoth()
    {
        ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return Region() && Mail() && Mail()->GetListWindow() && Bag() && Bag()->GetBag() &&
                       Bag()->GetBag()->GetItems().count(3) != 0;
            },
            600))
            << Dump();
        ASSERT_TRUE(RoundsUntil([this] { return Mails().IsOnline(1001); }, 600));

        m_pPeer.reset(new MailRoadPeer(m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter(),
                                       &Region()->GetItemSystem()->GetItemInfo()));
        ASSERT_NO_FATAL_FAILURE(PeerEntersRoomEight());
        ASSERT_TRUE(RoundsUntil([this] { return Mails().IsOnline(1002); }, 600));
    }

    Nx::CtUIMail* Mail() { return dynamic_cast<Nx::CtUIMail*>(UI().GetUIMail()); }
    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    Nx::CtUIToolTip* Bar() { return RoomPanel<Nx::CtUIToolTip>(Nx::CtUIRoom::TOOLTIP); }
    platformserver::MailService& Mails() { return m_pServer->GetCommunity().GetMail(); }
    unsigned HornsOnServer(int iAccountID)
    {
        return unsigned(m_pServer->GetRegion(0).GetItems()->CountOf(iAccountID, 1001));
    }
    int MoneyOnServer(int iPlayerID)
    {
        return m_pServer->GetRegion(0).FindPlayer(iPlayerID)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY);
    }
    // A click, then a few frames for it to land.
    void ClickOn(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        PushMouse(Centre(pArea), SDL_MOUSEBUTTONDOWN);
        PushMouse(Centre(pArea), SDL_MOUSEBUTTONUP);
        Rounds(5);
    }
    // The mean colour of the area's middle 8 x 8 pixels in the open frame.
    static std::array<int, 3> MeanColour(Nx::UIArea* pArea)
    {
        const Nx::Vector2i c = Centre(pArea);
        std::array<int, 3> kSum = {0, 0, 0};
        for (int y = c.y - 4; y < c.y + 4; ++y)
            for (int x = c.x - 4; x < c.x + 4; ++x)
            {
                const std::array<int, 3> k = PixelAt(x, y);
                for (size_t i = 0; i < 3; ++i)
                    kSum[i] += k[i];
            }
        for (int& i : kSum)
            i /= 64;
        return kSum;
    }
    void TypeInto(Nx::UIArea* pInput, const std::string& sText)
    {
        ClickOn(pInput);
        // A text event holds 31 bytes.
        for (size_t i = 0; i < sText.size(); i += 16)
        {
            PushText(sText.substr(i, 16).c_str());
            Rounds(1);
        }
        Rounds(5);
    }
    // Pixels of the area (inset by 2) near the colour.
    static int PixelsLike(const Nx::UIRegion& r, const std::array<int, 3>& kColour, int iTolerance)
    {
        int iCount = 0;
        for (int y = int(r.GetTop()) + 2; y < int(r.GetBottom()) - 2; ++y)
            for (int x = int(r.GetLeft()) + 2; x < int(r.GetRight()) - 2; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                iCount +=
                    std::abs(c[0] - kColour[0]) + std::abs(c[1] - kColour[1]) + std::abs(c[2] - kColour[2]) <=
                            iTolerance
                        ? 1
                        : 0;
            }
        return iCount;
    }
};

// 280 bytes, the most the write form takes, ending in words of their own.
std::string FullMailText()
{
    std::string s = "for you, bee.";
    while (s.size() < 280)
        s += " and more";
    s.resize(280 - 8);
    return s + " THE END";
}
} // namespace

TEST_F(MailWindowXvfb, BOpensReadsAndTakesTheMailAWroteWithTheMouse)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    Nx::CtUIToolTip* pBar = Bar();
    ASSERT_NE(nullptr, pBar);
    EXPECT_EQ(0, pBar->GetMailNum());

    // A writes: 30 game money and 2 horns leave A, B's counter rises.
    const std::string sText = FullMailText();
    ASSERT_TRUE(m_pPeer->kMail.SendMail("Bee", "gift", sText, 30, 1001, 2))
        << (m_pPeer->calls.empty() ? std::string() : m_pPeer->calls.back());
    ASSERT_TRUE(RoundsUntil([&] { return pBar->GetMailNum() == 1; }, 300)) << Dump();
    const std::vector<int> kBox = Mails().BoxOf(1001);
    ASSERT_EQ(1u, kBox.size());
    const int iMail = kBox[0];
    EXPECT_EQ(2u, HornsOnServer(1002));
    EXPECT_EQ(300 - kMailPostage - 30, MoneyOnServer(6));

    // B's mail button opens the box: one unread row.
    ClickOn(pBar->GetButton(Nx::CtUIToolTip::GROUP_MAIL));
    Nx::CtUIMail* pMail = Mail();
    ASSERT_TRUE(RoundsUntil([&] { return pMail->GetMailList().size() == 1u; }, 300)) << Dump();
    Rounds(20);
    Nx::UIFrame* pRow = pMail->GetRows()[0];
    ASSERT_GT(pRow->GetAlpha(), 0.9f);
    EXPECT_EQ(std::to_string(iMail),
              std::string(Nx::FindChildOfKind<Nx::UILabel>(pRow, "RecvMailID_Label")->GetText().c_str()));
    Nx::UIArea* pReadMark = pRow->FindChild(Nx::String("read"), true);
    Nx::UIArea* pAttachMark = pRow->FindChild(Nx::String("attach"), true);
    ASSERT_TRUE(pReadMark && pAttachMark);

    // The unread mark in its green, the attachment mark in its yellow.
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("mail_room.png"));
    const std::array<int, 3> kUnread = MeanColour(pReadMark);
    const std::array<int, 3> kAttached = MeanColour(pAttachMark);
    CloseFrame();
    EXPECT_GT(kUnread[1], kUnread[0] + 100) << kUnread[0] << " " << kUnread[1] << " " << kUnread[2];
    EXPECT_GT(kAttached[0], kAttached[2] + 100) << kAttached[0] << " " << kAttached[1] << " " << kAttached[2];

    // B reads it: the read window shows the text, the row turns read.
    ClickOn(pRow);
    Nx::UIWindow* pRead = pMail->GetReadWindow();
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return std::string(Nx::FindChildOfKind<Nx::UILabel>(pRead, "MailID_Label")->GetText().c_str()) ==
                   std::to_string(iMail);
        },
        300))
        << Dump();
    EXPECT_EQ("Amy", std::string(Nx::FindChildOfKind<Nx::UILabel>(pRead, "Sender Label")->GetText().c_str()));
    EXPECT_EQ("30", std::string(Nx::FindChildOfKind<Nx::UILabel>(pRead, "Money Label")->GetText().c_str()));
    EXPECT_EQ(
        "2",
        std::string(Nx::FindChildOfKind<Nx::UILabel>(pMail->GetReadSlot(), "Item_Num")->GetText().c_str()));
    EXPECT_TRUE(Mails().FindMail(iMail)->kRecord.m_bRead);
    EXPECT_TRUE(RoundsUntil([&] { return pBar->GetMailNum() == 0; }, 300));
    // The attachment's slot: the horn's red icon with its count, yellow,
    // drawn whole over it.
    Rounds(10);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("mail_attached.png"));
    const Nx::UIRegion& kSlot = pMail->GetReadSlot()->mRegion;
    int iRed = 0, iYellow = 0;
    for (int y = int(kSlot.GetTop()); y < int(kSlot.GetBottom()); ++y)
        for (int x = int(kSlot.GetLeft()); x < int(kSlot.GetRight()); ++x)
        {
            const std::array<int, 3> c = PixelAt(x, y);
            iRed += c[0] > 150 && c[1] < 90 ? 1 : 0;
            iYellow += c[0] > 180 && c[1] > 180 && c[2] < 90 ? 1 : 0;
        }
    CloseFrame();
    EXPECT_GT(iRed, 100) << "the horn's icon";
    EXPECT_GT(iYellow, 12) << "the count is drawn over the icon";

    // And takes the attachment: money and horns reach B on the server.
    Rounds(15);
    ClickOn(pMail->GetReceiveButton());
    ASSERT_TRUE(RoundsUntil([&] { return HornsOnServer(1001) == 7u; }, 300)) << Dump();
    EXPECT_EQ(70 + 30, MoneyOnServer(5));
    EXPECT_EQ(0, Mails().FindMail(iMail)->kRecord.m_iItemCount);
    EXPECT_EQ(0, Mails().FindMail(iMail)->kRecord.m_iMoney);
    // The client's package and money follow.
    ASSERT_TRUE(RoundsUntil([&] { return Region()->GetItemSystem()->GetItemCount(1001) == 7u; }, 300));

    Rounds(15);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("mail_read.png"));
    const std::array<int, 3> kRead = MeanColour(pReadMark);
    CloseFrame();
    EXPECT_LT(std::abs(kRead[0] - kRead[1]), 30) << "the read mark is grey";

    Nx::UITextArea* pText = pMail->GetReadText();
    Nx::UISlider* pSlider = pMail->GetReadSlider();
    ASSERT_TRUE(pText && pSlider);
    const uint32_t uLines = pText->GetLineCount();
    const uint32_t uEnd = pText->GetLastFirstLine();
    ASSERT_GT(uEnd, 0u) << uLines << " lines: more than the view holds";
    EXPECT_EQ(0u, pText->GetFirstLine());

    // The wheel over the text scrolls it, a line a notch, with no click on
    // it first (the receive button keeps the focus); over the slider beside
    // it too; past either end it stays. The text's top line drawn follows.
    ASSERT_NE(pText, UI().GetKeyboardFocus());
    const auto TopBand = [&]
    {
        const Nx::UIRegion& r = pText->mRegion;
        std::vector<std::array<int, 3>> kBand;
        for (int y = int(r.GetTop()); y < int(r.GetTop()) + 14; ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                kBand.push_back(PixelAt(x, y));
        return kBand;
    };
    const struct
    {
        const char* pcOver;
        Nx::UIArea* pOver;
        int iNotches; // up: towards the first line
        const char* pcShot;
    } aWheels[] = {
        {"the text, down", pText, -1, "mail_text_wheel.png"},
        {"the text, down past the end", pText, -int(uEnd) - 2, nullptr},
        {"the slider, up", pSlider, 1, "mail_slider_wheel.png"},
        {"the text, up past the top", pText, int(uEnd) + 2, nullptr},
    };
    for (const auto& k : aWheels)
    {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        const auto kBefore = TopBand();
        const uint32_t uBefore = pText->GetFirstLine();
        CloseFrame();
        PushMouse(Centre(k.pOver), 0);
        Rounds(2);
        dvtest::PushWheel(WindowID(), k.iNotches);
        Rounds(5);
        const int64_t iWant = std::min<int64_t>(std::max<int64_t>(int64_t(uBefore) - k.iNotches, 0), uEnd);
        EXPECT_EQ(uint32_t(iWant), pText->GetFirstLine()) << "the wheel over " << k.pcOver;
        EXPECT_FLOAT_EQ(1.0f - float(pText->GetFirstLine()) / float(uEnd), pSlider->GetValue()) << k.pcOver;
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        if (k.pcShot)
        {
            EXPECT_TRUE(SaveFrameAs(k.pcShot));
        }
        EXPECT_EQ(uBefore == pText->GetFirstLine(), kBefore == TopBand())
            << "the text drawn after the wheel over " << k.pcOver;
        CloseFrame();
    }

    // The whole text reads to its end: a click into it, then End.
    ClickOn(pText);
    PushKey(SDL_SCANCODE_END);
    Rounds(5);
    EXPECT_EQ(uEnd, pText->GetFirstLine());
    EXPECT_EQ(0.0f, pSlider->GetValue());
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("mail_text_end.png"));
    // The last line drawn inside the view, white on the dark back; the knob
    // (light) at the slider's bottom and its track (dark) above it.
    const Nx::UITextLine* pLast = pText->GetLine(uLines - 1);
    const std::string sLast = pLast->GetText().c_str();
    const Nx::UIRegion& kLast = pLast->mRegion;
    const Nx::UIRegion& kView = pText->mRegion;
    const Nx::UIRegion& kBar = pSlider->mRegion;
    EXPECT_EQ(kBar.GetBottom(), pSlider->mKnobEnd);
    Nx::UIRegion kKnob = kBar, kTrack = kBar;
    kKnob.mRect[Nx::UIRegion::EDGE_TOP] = pSlider->mKnobStart;
    kTrack.mRect[Nx::UIRegion::EDGE_BOTTOM] = pSlider->mKnobStart;
    const int iWhite = PixelsLike(kLast, {255, 255, 255}, 60);
    const int iKnob = PixelsLike(kKnob, {205, 212, 230}, 30);
    const int iTrack = PixelsLike(kTrack, {30, 35, 55}, 30);
    CloseFrame();
    EXPECT_EQ(sText.substr(sText.size() - sLast.size()), sLast);
    EXPECT_NE(std::string::npos, sLast.find("THE END"));
    EXPECT_GE(kLast.GetTop(), kView.GetTop());
    EXPECT_LE(kLast.GetBottom(), kView.GetBottom());
    EXPECT_GT(iWhite, 40) << "the last line is drawn";
    EXPECT_GT(iKnob, 40) << "the knob at the bottom";
    EXPECT_GT(iTrack, 20) << "the track above";

    // The wheel a notch up, then Home: the top again, the slider at 1.
    dvtest::PushWheel(WindowID(), 1);
    Rounds(5);
    EXPECT_EQ(uEnd - 1, pText->GetFirstLine());
    PushKey(SDL_SCANCODE_HOME);
    Rounds(5);
    EXPECT_EQ(0u, pText->GetFirstLine());
    EXPECT_EQ(1.0f, pSlider->GetValue());
}

TEST_F(MailWindowXvfb, BWritesToAAndDragsTheHornsFromItsBag)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    Nx::CtUIMail* pMail = Mail();
    Nx::CtUIItemBag* pBag = Bag();

    // As the player menu's send mail does.
    m_pClient->SendMail(6);
    Rounds(20);
    ASSERT_GT(pMail->GetWriteWindow()->GetAlpha(), 0.9f);
    EXPECT_EQ("Amy", std::string(pMail->GetReceiverInput()->GetText().c_str()));
    TypeInto(pMail->GetSubjectInput(), "horns");
    // 330 digits after the words: past the form's limit.
    std::string sTyped = "for you ";
    for (int i = 0; i < 330; ++i)
        sTyped += char('0' + (i + 1) % 10);
    TypeInto(pMail->GetLine(0), sTyped);
    EXPECT_EQ("horns", std::string(pMail->GetSubjectInput()->GetText().c_str()));
    // What the lines show is what was typed, as far as they take it.
    std::string sBody;
    for (int i = 0; i < Nx::CtUIMail::LINES; ++i)
        sBody += pMail->GetLine(i)->GetText().c_str();
    EXPECT_EQ(sTyped.substr(0, sBody.size()), sBody);
    EXPECT_GT(sBody.size(), 200u);
    EXPECT_LE(sBody.size(), 280u);
    Nx::UIInput* pLast = pMail->GetLine(Nx::CtUIMail::LINES - 1);
    EXPECT_EQ(pLast->GetText().Length(), pLast->GetLine().GetCaret());
    Rounds(5);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("mail_typed.png"));
    CloseFrame();

    // The horns go from bag slot 3 onto the attachment slot.
    pBag->GetWindow()->Show(0);
    Rounds(10);
    PushMouse(Centre(pBag->GetSlot(3)), SDL_MOUSEBUTTONDOWN);
    Rounds(5);
    ASSERT_TRUE(pBag->IsDragging());
    PushMouse(Centre(pMail->GetAttachmentSlot()), 0);
    Rounds(3);
    PushMouse(Centre(pMail->GetAttachmentSlot()), SDL_MOUSEBUTTONUP);
    Rounds(10);
    EXPECT_FALSE(pBag->GetSlot(3)->ReceivesEvents()) << "the slot is locked";
    ASSERT_GT(pMail->GetCountFrame()->GetAlpha(), 0.9f);
    EXPECT_EQ("5", std::string(pMail->GetCountInput()->GetText().c_str()));
    ClickOn(Nx::FindChildOfKind<Nx::UIButton>(pMail->GetCountFrame(), "set_item_left_bt"));
    ClickOn(Nx::FindChildOfKind<Nx::UIButton>(pMail->GetCountFrame(), "set_item_ok_bt"));
    EXPECT_EQ(
        "4",
        std::string(
            Nx::FindChildOfKind<Nx::UILabel>(pMail->GetAttachmentSlot(), "Item_Num")->GetText().c_str()));
    pBag->GetWindow()->Hide(0);
    Rounds(5);

    ClickOn(pMail->GetSendButton());
    ASSERT_TRUE(RoundsUntil([&] { return Mails().BoxOf(1002).size() == 1u; }, 300)) << Dump();
    const auto* pSent = Mails().FindMail(Mails().BoxOf(1002)[0]);
    EXPECT_EQ("Bee", pSent->kRecord.m_strSenderName);
    EXPECT_EQ("horns", pSent->kRecord.m_strSubject);
    EXPECT_EQ(sBody, pSent->kRecord.m_strText);
    EXPECT_EQ(1001, pSent->kRecord.m_iItemID);
    EXPECT_EQ(4, pSent->kRecord.m_iItemCount);
    EXPECT_EQ(1u, HornsOnServer(1001));
    EXPECT_EQ(70 - kMailPostage, MoneyOnServer(5));
    // The answer closes the form and gives the slot back; A hears of the mail.
    ASSERT_TRUE(RoundsUntil([&] { return pMail->GetWriteWindow()->GetAlpha() == 0; }, 300));
    EXPECT_TRUE(pBag->GetSlot(3)->ReceivesEvents());
    EXPECT_TRUE(RoundsUntil([&] { return m_pPeer->kMail.GetUnreadMailNum() == 1; }, 300));

    // A reads it through the server: the text as B's lines showed it.
    const int iSent = Mails().BoxOf(1002)[0];
    Nx::mail::CtMailSystem& kA = m_pPeer->kMail;
    ASSERT_TRUE(kA.OpenMailBox());
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindMail(iSent) != nullptr; }, 300)) << Dump();
    ASSERT_TRUE(kA.ReadMail(iSent));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindMail(iSent)->m_bRead; }, 300)) << Dump();
    EXPECT_EQ(sBody, kA.FindMail(iSent)->m_strText);
}
