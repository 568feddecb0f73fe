// The room's mail panel on the panel bench over the install's "mail_layout"
// document, beside the room's bag panel and tooltip bar: the list's rows,
// order and paging, the read window, and the write form with its limits,
// line wrapping and the attachment's count window and bag slot lock. The
// mail system is a recorder that answers as the test says.
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/UIKinds.h"

#include "RoomPanelSupport.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISkin.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Nx::CtUIMail;
using Nx::mail::CMailDetails;

namespace
{
using PanelTest::MailRecord;
using PanelTest::RecordingMailHost;

// The tooltip bar needs a host; nothing of it is used here.
class MailBarHost : public Nx::FriendPanelHost
{
public:
    // Each override returns null, zero, false or an empty string, so the tooltip bar can be built
    // here without a user database or a chat.
    CtUserDB* GetUserDB() override { return nullptr; }
    int GetMainPlayerID() override { return 0; }
    void OpenChat(int, const std::string&, int, const std::string&) override {}
    bool DelFriend(int, const std::string&) override { return false; }
    std::string GetFlagFile(int, int) override { return std::string(); }
};

// The ids the room loads; the text table built in SetUp maps each one to "T" followed by the id,
// so an expected label such as "T10820Tom" shows which text the panel used.
const int kMailTexts[] = {CtUIMail::TEXT_SYSTEM_SENDER,
                          CtUIMail::TEXT_EXPIRY,
                          CtUIMail::TEXT_SEND,
                          CtUIMail::TEXT_RECEIVE,
                          CtUIMail::TEXT_SENDING,
                          CtUIMail::TEXT_RECEIVING,
                          Nx::CtUIItemBag::TEXT_DROP_QUESTION};

// Builds a room with the tooltip bar, the bag and the mail panel, and keeps typed pointers to all
// three for the tests.
class MailPanel : public PanelTest::RoomPanelBench
{
protected:
    // The order matters: the bench and room come first, then the texts and item types the panels
    // read, then the frames layout, then the panel makers, and only then InitRoomUI; the asserts
    // after it expect every panel to exist.
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        // Sets up the room with every mail text id plus the bag's drop question.
        SetUpRoom(std::vector<int>(std::begin(kMailTexts), std::end(kMailTexts)));
        // The two format texts with their placeholders.
        std::vector<ClientTest::TableRow> kRows;
        for (int iID : kMailTexts)
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        // These two rows carry a %1% placeholder that the write form fills, so "at most %1% bytes"
        // with the 280-byte body limit reads "at most 280 bytes".
        kRows.push_back({"10832", "postage %1%"});
        kRows.push_back({"10833", "at most %1% bytes"});
        // The table is written to the scratch folder first; an ASSERT here stops the test before
        // any label check could compare against missing texts.
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "mailtext.tab", ClientTest::TableText(kRows)).c_str(), 0));
        // Types 1001 and 1002 are the only known item types; a test that needs an unknown type
        // uses 4242, which is not added.
        PanelTest::AddItemType(m_kRoom.kInfo, 1001, "horn", "a horn", 1, "laba.png");
        PanelTest::AddItemType(m_kRoom.kInfo, 1002, "rose", "a rose", 1, "rose.png");
        // A layout with just the tool and chat frames, which is all the room needs to load.
        PutDocument("ui/roomframes.cs",
                    "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n"
                    "\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n\t}\n}\n");
        ASSERT_TRUE(m_pUI->LoadLayout("ui/roomframes"));
        // The bar gets its own host, so none of its lookups reach the mail record.
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::TOOLTIP,
                                 [](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 {
                                     return std::make_unique<Nx::CtUIToolTip>(
                                         pOwner, std::unique_ptr<Nx::FriendPanelHost>(new MailBarHost()));
                                 });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::ITEM_BAG,
                                 [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 { return std::make_unique<Nx::CtUIItemBag>(pOwner, Host()); });
        // Each mail panel gets a recording host over the shared record, so its requests show up in
        // m_kMailRecord.
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::MAIL,
                                 [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 { return std::make_unique<CtUIMail>(pOwner, MailHost()); });
        m_pUI->InitRoomUI();
        // The mail panel and its read window must exist; on failure the reports dump explains
        // which layout step went wrong.
        m_pMail = dynamic_cast<CtUIMail*>(m_pUI->GetUIMail());
        ASSERT_NE(nullptr, m_pMail) << m_kReports.Dump();
        ASSERT_NE(nullptr, m_pMail->GetReadWindow()) << m_kReports.Dump();
        m_pBag = dynamic_cast<Nx::CtUIItemBag*>(m_pUI->GetUIRoom()->GetPanel(Nx::CtUIRoom::ITEM_BAG));
        ASSERT_NE(nullptr, m_pBag);
        m_pBar = dynamic_cast<Nx::CtUIToolTip*>(m_pUI->GetUIRoom()->GetPanel(Nx::CtUIRoom::TOOLTIP));
        ASSERT_NE(nullptr, m_pBar);
        // Lets the room info reach the live mail panel; TearDown clears it again before the room
        // UI is released.
        m_kRoom.pMail = m_pMail;
        // One short tick so the panels run an update before each test begins.
        Advance(0.01);
    }
    void TearDown() override
    {
        // Cleared first, so the room info is not left pointing at a panel that ReleaseRoomUI is
        // about to release.
        m_kRoom.pMail = nullptr;
        m_pUI->ReleaseRoomUI();
        RoomPanelBench::TearDown();
    }
    // Every call makes a new recording host over the same record and item info, so requests from
    // any panel built with it are gathered in one list.
    std::unique_ptr<Nx::MailPanelHost> MailHost()
    {
        return std::unique_ptr<Nx::MailPanelHost>(new RecordingMailHost(m_kMailRecord, m_kRoom.kInfo));
    }
    // The swap hands back the calls recorded so far and leaves the list empty, so each check sees
    // only the calls since the previous take.
    std::vector<std::string> TakeMailCalls()
    {
        std::vector<std::string> k;
        k.swap(m_kMailRecord.kCalls);
        return k;
    }
    // A mail with a fixed subject "subject " plus the id, a send time written without leading
    // zeros and 12 days left; type 3 is shown without the system prefix, while the tests show
    // types 1 and 2 with it.
    static CMailDetails Mail(int iID, bool bRead = false, const char* pcSender = "Tom", int iType = 3)
    {
        CMailDetails k;
        k.m_iMailID = iID;
        k.m_bRead = bRead;
        k.m_strSenderName = pcSender;
        k.m_cMailType = uint8_t(iType);
        k.m_strSubject = "subject " + std::to_string(iID);
        k.m_strSendTime = "2009-3-7 9:5:0";
        k.m_iDaysLeft = 12;
        return k;
    }
    // The list is a map keyed by mail id, so a repeated id keeps only the last entry;
    // UpdateRecvedMailList then redraws the rows, and the tick lets them take effect.
    void GiveMails(const std::vector<CMailDetails>& kMails)
    {
        Nx::IMailPanel::MailList kList;
        for (const CMailDetails& k : kMails)
            kList[k.m_iMailID] = k;
        m_pMail->SetMailList(kList);
        m_pMail->UpdateRecvedMailList();
        Advance(0.01);
    }
    // Mails 10 down to 1 as ids, all unread: the list shows them as 10, 9, ... 1.
    void GiveTenMails()
    {
        // Ids 1 to 10, all unread, so the descending-id order puts 10 at the top.
        std::vector<CMailDetails> k;
        for (int i = 1; i <= 10; ++i)
            k.push_back(Mail(i));
        GiveMails(k);
    }
    // A 250-pixel receive frame and a 60-pixel template.
    void FourRows()
    {
        // Stretches the receive frame to 250 pixels below its top; the rows are rebuilt from the
        // template height, so 250 / 60 gives 4 whole rows, with row 3 spanning 180 to 240.
        Nx::UIRegion& rFrame = m_pMail->GetReceiveFrame()->mRegion;
        rFrame.SetBottom(rFrame.GetRelativeTop().mRelative, rFrame.GetRelativeTop().mAbsolute + 250);
        Nx::UIArea* pTemplate =
            m_pMail->GetReceiveFrame()->FindChild(Nx::String("MailTemplate Frame"), false);
        ASSERT_NE(nullptr, pTemplate);
        // The template's bottom is set as an absolute offset of 60 pixels below its top.
        pTemplate->mRegion.SetBottom(0, pTemplate->mRegion.GetRelativeTop().mAbsolute + 60);
        // Rebuilds the rows from the resized frame and template; the asserted count of 4 confirms
        // the layout change took.
        ASSERT_TRUE(m_pMail->InitMailListFace());
        ASSERT_EQ(4u, m_pMail->GetRows().size());
        ShowList();
    }
    // Rows count as shown only in a list window that shows.
    void ShowList()
    {
        // SwapMailShow toggles the list window; half a second lets its fade reach full, and the
        // alpha check confirms it is open rather than closed.
        m_pMail->SwapMailShow();
        Advance(0.5);
        ASSERT_GT(m_pMail->GetListWindow()->GetAlpha(), 0.9f);
        // Opening the list records an "open" request, cleared here so tests start from an empty
        // call list.
        m_kMailRecord.kCalls.clear();
    }
    // The ids the rows show, "-" for a hidden row.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> k;
        for (Nx::UIFrame* pRow : m_pMail->GetRows())
            k.push_back(pRow->GetAlpha() > 0 ? LabelText(pRow, "RecvMailID_Label") : "-");
        return k;
    }
    // Twenty ticks of 0.05 give the list a full second to follow the new slider value before the
    // rows are read.
    void SlideTo(float fValue)
    {
        m_pMail->GetListSlider()->SetValue(fValue);
        for (int i = 0; i < 20; ++i)
            Advance(0.05);
    }
    static std::string FaceOf(Nx::UIArea* pIn, const char* pcName)
    {
        Nx::UISubPicture* p = Nx::FindChildOfKind<Nx::UISubPicture>(pIn, pcName);
        if (!p)
            return "<none>";
        return p->GetFace() ? p->GetFace()->mName.c_str() : "";
    }
    static bool Ticked(Nx::UIArea* pRow)
    {
        Nx::UICheckbox* p = Nx::FindChildOfKind<Nx::UICheckbox>(pRow, "Recv_Checkbox");
        // A missing checkbox counts as not ticked; otherwise the pressed state bit decides.
        return p && (p->GetState() & Nx::UIButton::STATE_PRESSED);
    }
    Nx::UIButton* Button(Nx::UIArea* pIn, const char* pcName)
    {
        return Nx::FindChildOfKind<Nx::UIButton>(pIn, pcName);
    }
    // A left click through the button's own key handling: a disabled one
    // ignores it.
    void Press(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        // The key down and key up both go to the area's centre, so the button sees a complete
        // press at a point inside it.
        Nx::Vector2i at = Centre(pArea);
        pArea->OnKey(&at, 240, true);
        pArea->OnKey(&at, 240, false);
    }
    // A null button counts as disabled.
    static bool Enabled(Nx::UIButton* p) { return p && (p->GetState() & Nx::UIButton::STATE_ENABLED); }
    // Lines are numbered from 1 in the tests, while GetLine takes a 0-based index.
    Nx::UIInput* Line(int n) { return m_pMail->GetLine(n - 1); }
    void Type(Nx::UIInput* pInput, const std::string& s)
    {
        // Each byte goes through the unsigned char cast before widening, so a byte above 127
        // arrives as its own value and not sign-extended.
        for (char c : s)
            pInput->OnChar(uint16_t(uint8_t(c)));
    }
    std::string SlotLabel(const char* pcName) { return LabelText(m_pMail->GetAttachmentSlot(), pcName); }
    Nx::UILabel* SlotNumber()
    {
        // The attachment slot's count label, read directly so tests can check its alpha as well as
        // its text.
        return Nx::FindChildOfKind<Nx::UILabel>(m_pMail->GetAttachmentSlot(), "Item_Num");
    }
    Nx::item::ItemData BagItem(uint32_t uTID, uint32_t uCount, uint16_t wSlot)
    {
        Nx::item::ItemData k;
        k.TID = uTID;
        k.Count = uCount;
        k.Slot = wSlot;
        return k;
    }
    // A bag slot that no longer receives events is what the tests call locked.
    bool Locked(int iSlot) { return !m_pBag->GetSlot(iSlot)->ReceivesEvents(); }

    // Shared with every recording host: kCalls gathers the requests and bSendAnswer sets what a
    // send request answers.
    MailRecord m_kMailRecord;
    CtUIMail* m_pMail = nullptr;
    Nx::CtUIItemBag* m_pBag = nullptr;
    Nx::CtUIToolTip* m_pBar = nullptr;
};

// ---------------------------------------------------------------- the list

TEST_F(MailPanel, RowsAreAsManyAsTheFrameHoldsAndATallTemplateGivesNone)
{
    // The install's layout: 240 pixels of 40-pixel rows.
    EXPECT_EQ(6u, m_pMail->GetRows().size());
    // Shrinking the frame to 250 pixels with 60-pixel rows leaves 4 rows named MailItem_0 to
    // MailItem_3, each at its index times 60.
    FourRows();
    EXPECT_EQ("MailItem_3", std::string(m_pMail->GetRows()[3]->GetName().c_str()));
    EXPECT_FLOAT_EQ(180, m_pMail->GetRows()[3]->mRegion.GetRelativeTop().mAbsolute);
    EXPECT_FLOAT_EQ(240, m_pMail->GetRows()[3]->mRegion.GetRelativeBottom().mAbsolute);

    // A template of 400 pixels in a new room: no rows, the template hidden,
    // the panel initialised.
    m_pUI->ReleaseRoomUI();
    // A fresh root so the panel below loads the edited layout document instead of the one already
    // loaded.
    m_pUI->ClearRoot();
    std::ifstream kIn(DV_SOURCE_DIR "/data/lobby/ui/mail_layout.cs", std::ios::binary);
    std::stringstream kText;
    kText << kIn.rdbuf();
    std::string s = kText.str();
    // The search for the template's bottom starts at the template's name, so the first matching
    // bottom after it is the template's own.
    const size_t uTemplate = s.find("\"MailTemplate Frame\"");
    const size_t uBottom = s.find("Bottom = 0.000000 40.000000", uTemplate);
    ASSERT_NE(std::string::npos, uBottom);
    // 27 is the length of the text being replaced, so the whole "40.000000" value becomes
    // "400.000000"; a 400-pixel template cannot fit in the 240-pixel frame.
    s.replace(uBottom, 27, "Bottom = 0.000000 400.000000");
    PutDocument("ui/mail_layout.cs", s);
    // A second panel built directly on the same UI from the edited document, outside the room's
    // panel list.
    CtUIMail kTall(m_pUI.get(), MailHost());
    EXPECT_TRUE(kTall.Initialize()) << m_kReports.Dump();
    EXPECT_TRUE(kTall.GetRows().empty());
    Nx::UIArea* pTemplate = kTall.GetReceiveFrame()->FindChild(Nx::String("MailTemplate Frame"), false);
    ASSERT_NE(nullptr, pTemplate);
    EXPECT_EQ(0, pTemplate->GetAlpha());
    // Redrawing with no rows at all is called to show the list update copes with an empty row set.
    kTall.UpdateRecvedMailList();
}

TEST_F(MailPanel, RowsAlternateTheirBackgroundAndLeavingAHoverRestoresIt)
{
    // With rows 0 to 3, indexes 0 and 2 take the even face and 1 and 3 have their face cleared.
    FourRows();
    const std::vector<Nx::UIFrame*>& kRows = m_pMail->GetRows();
    const std::vector<std::string> kPattern = {CtUIMail::FACE_EVEN, "", CtUIMail::FACE_EVEN, ""};
    for (size_t i = 0; i < kRows.size(); ++i)
        EXPECT_EQ(kPattern[i], FaceOf(kRows[i], "background")) << i;
    // One odd and one even row are hovered, so restoring has to give back each row's own face, not
    // a single shared one.
    for (size_t i : {1u, 2u})
    {
        kRows[i]->mOnMouseOver(kRows[i], true);
        EXPECT_EQ(CtUIMail::FACE_HOVER, FaceOf(kRows[i], "background"));
        kRows[i]->mOnMouseOver(kRows[i], false);
    }
    for (size_t i = 0; i < kRows.size(); ++i)
        EXPECT_EQ(kPattern[i], FaceOf(kRows[i], "background")) << i;
}

TEST_F(MailPanel, TheSliderPagesTenMailsFourAtATime)
{
    // Ten mails in four rows give a knob of 4 / 10 = 0.4 of the slider.
    FourRows();
    GiveTenMails();
    Nx::UISlider* pSlider = m_pMail->GetListSlider();
    ASSERT_NE(nullptr, pSlider);
    EXPECT_FLOAT_EQ(0.4f, pSlider->mKnob);
    struct Page
    {
        float fValue;
        std::vector<std::string> kIDs;
    };
    // A value of 1 is the top of the list; the first shown index is (1 - value) times the 6 hidden
    // positions, so 0.5 starts at index 3, id 7, and 0 starts at index 6, id 4.
    const Page aPages[] = {
        {0.0f, {"4", "3", "2", "1"}},
        {0.5f, {"7", "6", "5", "4"}},
        {1.0f, {"10", "9", "8", "7"}},
    };
    // Before any sliding the list sits at the top, showing the four newest ids.
    EXPECT_EQ(aPages[2].kIDs, Shown());
    for (const Page& k : aPages)
    {
        SlideTo(k.fValue);
        EXPECT_EQ(k.kIDs, Shown()) << "at " << k.fValue;
    }
}

TEST_F(MailPanel, TwoMailsFillTwoRowsAndTheWheelWaitsForMails)
{
    FourRows();
    Nx::UIFrame* pFrame = m_pMail->GetReceiveFrame();
    // The wheel goes to the frame's handler at its centre, as a real pointer would.
    Nx::Vector2i at = Centre(pFrame);
    // No mails: the wheel leaves the slider where it is.
    EXPECT_TRUE(pFrame->mOnScroll(pFrame, &at, -1.0f));
    // With no mails the handler still takes the wheel event but the slider stays at the top.
    EXPECT_FLOAT_EQ(1.0f, m_pMail->GetListSlider()->GetValue());
    GiveMails({Mail(5), Mail(6)});
    EXPECT_EQ((std::vector<std::string>{"6", "5", "-", "-"}), Shown());
    // Both mails fit in the four rows, so the knob fills the whole slider.
    EXPECT_FLOAT_EQ(1.0f, m_pMail->GetListSlider()->mKnob);
}

TEST_F(MailPanel, UnreadMailsComeFirstAndHigherIdsFirstInEach)
{
    FourRows();
    GiveMails({Mail(3, true), Mail(9, true), Mail(4), Mail(2)});
    // Unread mails 4 and 2 come before read mails 9 and 3, each group ordered by descending id.
    EXPECT_EQ((std::vector<std::string>{"4", "2", "9", "3"}), Shown());
    const std::vector<Nx::UIFrame*>& kRows = m_pMail->GetRows();
    EXPECT_EQ(CtUIMail::FACE_UNREAD, FaceOf(kRows[0], "read"));
    EXPECT_EQ(CtUIMail::FACE_READ, FaceOf(kRows[2], "read"));
}

TEST_F(MailPanel, ARowShowsTheSenderTimeDaysAndAttachmentMark)
{
    FourRows();
    // Type 1 shows the system sender text before the name, while types 3 and 4 show the bare name;
    // money alone on the system mail is enough for the attachment mark.
    CMailDetails kSystem = Mail(4, false, "Tom", 1);
    kSystem.m_iMoney = 1;
    CMailDetails kPlain = Mail(3, false, "Ann", 3);
    CMailDetails kAttached = Mail(2, false, "Bob", 4);
    kAttached.m_iItemCount = 1;
    CMailDetails kNothing = Mail(1, false, "Cy", 4);
    GiveMails({kSystem, kPlain, kAttached, kNothing});
    const std::vector<Nx::UIFrame*>& kRows = m_pMail->GetRows();
    EXPECT_EQ("T10820Tom", LabelText(kRows[0], "RecvSender_Label"));
    EXPECT_EQ("Ann", LabelText(kRows[1], "RecvSender_Label"));
    EXPECT_EQ("Bob", LabelText(kRows[2], "RecvSender_Label"));
    EXPECT_EQ("subject 4", LabelText(kRows[0], "RecvTheme_Label"));
    // The send time is shown with hours and minutes first, then the date, each part padded to two
    // digits.
    EXPECT_EQ("09:05 09-03-07", LabelText(kRows[0], "RecvTime_Label"));
    // The days left, followed by the unit suffix.
    EXPECT_EQ("12天", LabelText(kRows[0], "RecvInTime_Label"));
    // Only mails with money or an item count get the attachment face; mail 1, with neither, shows
    // none.
    const std::vector<std::string> kMarks = {CtUIMail::FACE_ATTACHED, "", CtUIMail::FACE_ATTACHED, ""};
    for (size_t i = 0; i < kRows.size(); ++i)
        EXPECT_EQ(kMarks[i], FaceOf(kRows[i], "attach")) << i;
}

TEST_F(MailPanel, ScrollingClearsTheTicksBeforeDeleteSeesThem)
{
    FourRows();
    GiveTenMails();
    const std::vector<Nx::UIFrame*>& kRows = m_pMail->GetRows();
    // Ticks the top two rows, ids 10 and 9, through the checkboxes' own press handling.
    for (int i : {0, 1})
        Press(Nx::FindChildOfKind<Nx::UICheckbox>(kRows[size_t(i)], "Recv_Checkbox"));
    ASSERT_TRUE(Ticked(kRows[0]) && Ticked(kRows[1]));
    Nx::UIFrame* pFrame = m_pMail->GetReceiveFrame();
    Nx::Vector2i at = Centre(pFrame);
    // The wheel moves the list down by one row here, to ids 9 to 6, and the ticks are cleared even
    // though mail 9 is still shown.
    pFrame->mOnScroll(pFrame, &at, -2.0f);
    for (int i = 0; i < 20; ++i)
        Advance(0.05);
    EXPECT_EQ((std::vector<std::string>{"9", "8", "7", "6"}), Shown());
    EXPECT_FALSE(Ticked(kRows[0]) || Ticked(kRows[1]));
    Click(Button(m_pMail->GetListWindow(), "deletemail_bt"));
    // Nothing is ticked after the scroll, so delete sends no request at all.
    EXPECT_TRUE(TakeMailCalls().empty());

    // Ticked rows are deleted one request each; select-all ticks every shown row.
    Press(Nx::FindChildOfKind<Nx::UICheckbox>(kRows[2], "Recv_Checkbox"));
    Click(Button(m_pMail->GetListWindow(), "deletemail_bt"));
    EXPECT_EQ((std::vector<std::string>{"delete 7"}), TakeMailCalls());
    GiveMails({Mail(5), Mail(6)});
    // Select-all ticks only the two shown rows, and delete sends one request each from the top row
    // down.
    Click(Button(m_pMail->GetListWindow(), "allselected_bt"));
    Click(Button(m_pMail->GetListWindow(), "deletemail_bt"));
    EXPECT_EQ((std::vector<std::string>{"delete 6", "delete 5"}), TakeMailCalls());
}

TEST_F(MailPanel, ReceiveAllReadsAndTakesEveryShownRow)
{
    FourRows();
    GiveMails({Mail(5), Mail(6), Mail(7)});
    // For each shown row from the top, the panel asks to read the mail and then to take its
    // contents.
    Click(Button(m_pMail->GetListWindow(), "invert_bt"));
    EXPECT_EQ((std::vector<std::string>{"read 7", "take 7", "read 6", "take 6", "read 5", "take 5"}),
              TakeMailCalls());
}

TEST_F(MailPanel, OpeningTwiceBeforeTheResultAsksTwiceAndTheBarCountsUnread)
{
    // Goes through the UI system rather than the panel; each opening records an "open" request and
    // closing records nothing.
    m_pUI->SwapMailShow();
    Advance(0.5);
    EXPECT_GT(m_pMail->GetListWindow()->GetAlpha(), 0.9f);
    m_pUI->SwapMailShow();
    Advance(0.5);
    EXPECT_EQ(0, m_pMail->GetListWindow()->GetAlpha());
    // A third opening asks again even though no list has arrived for the earlier requests, which
    // the two "open" calls show.
    m_pUI->SwapMailShow();
    EXPECT_EQ((std::vector<std::string>{"open", "open"}), TakeMailCalls());
    // The unread count passed to the panel is passed on to the tooltip bar.
    m_pMail->UpdateUnreadMailNum(3);
    EXPECT_EQ(3, m_pBar->GetMailNum());
}

TEST_F(MailPanel, ARowClickOpensTheReadWindowAndAsksForTheMail)
{
    // ShowList opens the list and clears its "open" request, so only the row click's request
    // remains.
    ShowList();
    GiveMails({Mail(5)});
    Click(m_pMail->GetRows()[0]);
    EXPECT_EQ((std::vector<std::string>{"read 5"}), TakeMailCalls());
    Advance(0.5);
    EXPECT_GT(m_pMail->GetReadWindow()->GetAlpha(), 0.9f);
    // The read window opens at once but keeps the id "-1" until the mail's contents are given to
    // it.
    EXPECT_EQ("-1", LabelText(m_pMail->GetReadWindow(), "MailID_Label"));
}
// ---------------------------------------------------------------- reading

TEST_F(MailPanel, ASystemMailShowsItsPrefixAndTheReplyGoesToTheBareName)
{
    Nx::UIWindow* pRead = m_pMail->GetReadWindow();
    // Filled directly, as if the read answer had arrived; type 2 is a system mail, so the shown
    // sender gets the prefix while the hidden real-sender label keeps the bare name.
    m_pMail->InitReadMailWindowContent(Mail(8, true, "Tom", 2));
    EXPECT_EQ("8", LabelText(pRead, "MailID_Label"));
    EXPECT_EQ("T10820Tom", LabelText(pRead, "Sender Label"));
    EXPECT_EQ("Tom", LabelText(pRead, "Real_Sender Label"));
    EXPECT_EQ("subject 8", LabelText(pRead, "Title Label"));
    // The reply uses the real-sender label, so the receiver is the bare name without the prefix.
    Click(Button(pRead, "answer_bt"));
    Advance(0.5);
    EXPECT_GT(m_pMail->GetWriteWindow()->GetAlpha(), 0.9f);
    EXPECT_EQ("Tom", std::string(m_pMail->GetReceiverInput()->GetText().c_str()));

    // Without a sender the reply opens nothing.
    m_pMail->ShowWriteMailWindow(false, "");
    Advance(0.5);
    // An empty real sender leaves the reply with nobody to write to.
    Nx::FindChildOfKind<Nx::UILabel>(pRead, "Real_Sender Label")->SetText(Nx::String(""));
    Click(Button(pRead, "answer_bt"));
    Advance(0.5);
    EXPECT_EQ(0, m_pMail->GetWriteWindow()->GetAlpha());
}

TEST_F(MailPanel, ALongMailScrollsToItsLastLineByKeysWheelAndSlider)
{
    // 20 lines of 35 digits over the 284-pixel text, 9 lines in view.
    CMailDetails k = Mail(8);
    // 700 digits at 35 per line of the text area give 20 lines; with 9 in view the last first line
    // is 20 - 9 = 11.
    for (int i = 0; i < 700; ++i)
        k.m_strText += char('0' + i % 10);
    // The final character is marked so the last line's last position can be checked, showing the
    // wrap falls exactly at 35.
    k.m_strText.back() = 'Z';
    m_pMail->InitReadMailWindowContent(k);
    Nx::UITextArea* pText = m_pMail->GetReadText();
    Nx::UISlider* pSlider = m_pMail->GetReadSlider();
    ASSERT_TRUE(pText && pSlider);
    ASSERT_EQ(20u, pText->GetLineCount());
    EXPECT_EQ(11u, pText->GetLastFirstLine());
    EXPECT_EQ(0u, pText->GetFirstLine());
    // The slider runs from 1 at the top to 0 at the last first line, and the knob is 9 / 20 =
    // 0.45.
    EXPECT_FLOAT_EQ(1.0f, pSlider->GetValue());
    EXPECT_EQ(1.0f, pSlider->mRegion.mAlpha) << "a longer text shows its slider";
    EXPECT_FLOAT_EQ(9.0f / 20.0f, pSlider->mKnob);
    EXPECT_EQ('Z', pText->GetLine(19)->GetText().c_str()[34]);

    // Keys and the wheel as they arrive, each from where the one before left it.
    struct Step
    {
        const char* pcWhat;
        uint16_t uKey;
        float fWheel;
        uint32_t uFirst;
    };
    // Lines move by one with Up, Down or a wheel step, and by 8 with a page key, one less than the
    // 9 in view: PageUp from 10 gives 2 and PageDown from 9 would give 17 but stops at 11.
    const Step aSteps[] = {
        {"End", Nx::KEY_END, 0, 11},
        {"Up", Nx::KEY_UP, 0, 10},
        {"PageUp", Nx::KEY_PAGE_UP, 0, 2},
        {"PageUp at the top", Nx::KEY_PAGE_UP, 0, 0},
        {"Down", Nx::KEY_DOWN, 0, 1},
        {"PageDown", Nx::KEY_PAGE_DOWN, 0, 9},
        {"PageDown to the end", Nx::KEY_PAGE_DOWN, 0, 11},
        {"Down at the end", Nx::KEY_DOWN, 0, 11},
        {"wheel down at the end", 0, -3, 11},
        {"wheel up", 0, 2, 9},
        {"Home", Nx::KEY_HOME, 0, 0},
        {"wheel up at the top", 0, 1, 0},
    };
    for (const Step& kStep : aSteps)
    {
        SCOPED_TRACE(kStep.pcWhat);
        Nx::Vector2i at = Centre(pText);
        if (kStep.uKey)
        {
            pText->OnKey(&at, kStep.uKey, true);
            pText->OnKey(&at, kStep.uKey, false);
        }
        else
            pText->OnScroll(&at, kStep.fWheel);
        EXPECT_EQ(kStep.uFirst, pText->GetFirstLine());
        EXPECT_FLOAT_EQ(1.0f - float(kStep.uFirst) / 11.0f, pSlider->GetValue());
    }
    // Keys that do not scroll are left to others.
    Nx::Vector2i at = Centre(pText);
    EXPECT_FALSE(pText->OnKey(&at, Nx::KEY_ENTER, true));
    EXPECT_EQ(0u, pText->GetFirstLine());
    // The wheel over the slider, and keys there, move the text as well.
    at = Centre(pSlider);
    // The wheel over the slider is sent to its parent, which moves the text down by 4 lines from
    // the top.
    EXPECT_TRUE(pSlider->GetParent()->OnScroll(&at, -4));
    EXPECT_EQ(4u, pText->GetFirstLine());
    pSlider->OnKey(&at, Nx::KEY_END, true);
    EXPECT_EQ(11u, pText->GetFirstLine());
    EXPECT_FLOAT_EQ(0.0f, pSlider->GetValue());
    // The slider moved by the pointer scrolls the text: half way is line 6 of 11.
    pSlider->SetValue(0.5f);
    pSlider->mOnValueChange(pSlider);
    EXPECT_EQ(6u, pText->GetFirstLine());

    // A mail that fits starts at the top and hides the slider.
    k.m_strText = "short";
    m_pMail->InitReadMailWindowContent(k);
    EXPECT_EQ(0u, pText->GetFirstLine());
    EXPECT_EQ(0.0f, pSlider->mRegion.mAlpha);
    EXPECT_FALSE(pSlider->ReceivesEvents());
}

TEST_F(MailPanel, MoneyAloneEnablesTheReceiveButtonWithTheRedExpiryNotice)
{
    CMailDetails k = Mail(8);
    k.m_strText = "hello";
    k.m_iMoney = 500;
    // Money with no item: the receive button is enabled on the money alone.
    m_pMail->InitReadMailWindowContent(k);
    Nx::UIWindow* pRead = m_pMail->GetReadWindow();
    EXPECT_EQ("500", LabelText(pRead, "Money Label"));
    Nx::UIButton* pReceive = m_pMail->GetReceiveButton();
    EXPECT_TRUE(Enabled(pReceive) && pReceive->ReceivesEvents());
    EXPECT_EQ("T20037", std::string(pReceive->mLabel.GetText().c_str()));
    Nx::UITextArea* pNotice = Nx::FindChildOfKind<Nx::UITextArea>(pRead, "Txt_ExpressExpiredNotify");
    ASSERT_NE(nullptr, pNotice);
    // The expiry notice is one paragraph coloured full red with no green.
    ASSERT_EQ(1u, pNotice->GetParagraphCount());
    EXPECT_EQ(1.0f, pNotice->mParagraphs[0].mColor.x);
    EXPECT_EQ(0.0f, pNotice->mParagraphs[0].mColor.y);
    Nx::UITextArea* pText = Nx::FindChildOfKind<Nx::UITextArea>(pRead, "Message Region");
    ASSERT_NE(nullptr, pText);
    EXPECT_EQ(1u, pText->GetParagraphCount());
    // The read slot stays empty, with id "-1", a hidden count of 0, and no events.
    EXPECT_FALSE(m_pMail->GetReadSlot()->ReceivesEvents());
    EXPECT_EQ("-1", LabelText(m_pMail->GetReadSlot(), "Lab_ItemID"));
    EXPECT_EQ("0", LabelText(m_pMail->GetReadSlot(), "Item_Num"));
    EXPECT_EQ(0, Nx::FindChildOfKind<Nx::UILabel>(m_pMail->GetReadSlot(), "Item_Num")->mRegion.mAlpha);

    // Clicking sends one request and waits; a second click does nothing.
    Press(pReceive);
    EXPECT_FALSE(Enabled(pReceive));
    EXPECT_EQ("T20039", std::string(pReceive->mLabel.GetText().c_str()));
    Press(pReceive);
    EXPECT_EQ((std::vector<std::string>{"take 8"}), TakeMailCalls());
}

TEST_F(MailPanel, ItemsOfAKnownTypeShowTheirIconAndCountAndAnUnknownTypeNone)
{
    CMailDetails k = Mail(8);
    k.m_iItemID = 1001;
    k.m_iItemCount = 3;
    // Item type 1001 is known, so its id, count and icon are shown and the slot and receive button
    // come alive.
    m_pMail->InitReadMailWindowContent(k);
    Nx::UIButton* pSlot = m_pMail->GetReadSlot();
    EXPECT_EQ("1001", LabelText(pSlot, "Lab_ItemID"));
    EXPECT_EQ("3", LabelText(pSlot, "Item_Num"));
    EXPECT_EQ(1, Nx::FindChildOfKind<Nx::UIPicture>(pSlot, "Item_Image")->mRegion.mAlpha);
    EXPECT_TRUE(pSlot->ReceivesEvents());
    EXPECT_TRUE(Enabled(m_pMail->GetReceiveButton()));

    // Type 4242 is not among the known types, so the slot is emptied and, with money set, the
    // receive button is left disabled and the slot takes no events.
    k.m_iItemID = 4242;
    k.m_iMoney = 7;
    m_pMail->InitReadMailWindowContent(k);
    EXPECT_EQ("7", LabelText(m_pMail->GetReadWindow(), "Money Label"));
    EXPECT_EQ("-1", LabelText(pSlot, "Lab_ItemID"));
    EXPECT_EQ(0, Nx::FindChildOfKind<Nx::UILabel>(pSlot, "Item_Num")->mRegion.mAlpha);
    EXPECT_EQ(nullptr, Nx::FindChildOfKind<Nx::UIPicture>(pSlot, "Item_Image")->GetTexture());
    EXPECT_FALSE(Enabled(m_pMail->GetReceiveButton()));
    EXPECT_FALSE(pSlot->ReceivesEvents());
}

TEST_F(MailPanel, TheItemDescriptionOfASlotInTheLowerRightOpensLeftAndAbove)
{
    CMailDetails k = Mail(8);
    k.m_iItemID = 1001;
    k.m_iItemCount = 3;
    m_pMail->InitReadMailWindowContent(k);
    m_pMail->GetReadWindow()->Show(0);
    Nx::UIButton* pSlot = m_pMail->GetReadSlot();
    // The slot is set near the screen's lower right, at 760 by 560 and 36 pixels square, so there
    // is no room for the description on its right or below it.
    pSlot->mRegion.SetRect(760, 560, 36, 36, true);
    Advance(0.01);
    Nx::CtUIItemDescPannel* pDesc = m_pBag->GetDescPanel();
    ASSERT_NE(nullptr, pDesc);
    // Asking for the slot's tooltip opens the bag's description panel for the slot's item type.
    ASSERT_TRUE(pSlot->mOnTooltip(pSlot, true));
    Advance(0.01);
    EXPECT_EQ(1001, pDesc->GetShownType());
    // The panel's own size, left of the slot's middle and above its top.
    const Nx::UIRegion& kDesc = pDesc->GetDescWindow()->mRegion;
    const float fWidth = kDesc.GetRelativeRight().mAbsolute - kDesc.GetRelativeLeft().mAbsolute;
    const float fHeight = kDesc.GetRelativeBottom().mAbsolute - kDesc.GetRelativeTop().mAbsolute;
    const Nx::UIRegion& r = pSlot->mRegion;
    EXPECT_GT(fWidth, 0);
    // With the slot's middle at 760 + 18 = 778, the panel's left edge is 778 minus its width, so
    // its right edge meets the slot's middle and its bottom meets the slot's top.
    EXPECT_FLOAT_EQ((r.GetLeft() + r.GetRight()) * 0.5f - fWidth, kDesc.GetRelativeLeft().mAbsolute);
    EXPECT_FLOAT_EQ(r.GetTop() - fHeight, kDesc.GetRelativeTop().mAbsolute);
    ASSERT_TRUE(pSlot->mOnTooltip(pSlot, false));
}

// ---------------------------------------------------------------- writing

TEST_F(MailPanel, TheSubjectTakesThirtyBytesAndTheSevenLinesTwoHundredEighty)
{
    m_pMail->ShowWriteMailWindow(true, "");
    Nx::UIInput* pSubject = m_pMail->GetSubjectInput();
    // 29 bytes plus two typed ones: "a" makes 30 and "b" is refused.
    pSubject->SetText(Nx::String(std::string(29, 's').c_str()));
    Type(pSubject, "ab");
    EXPECT_EQ(30u, pSubject->GetText().Length());

    // Forty characters a line fill each of the 340-pixel lines exactly.
    for (int n = 1; n <= 7; ++n)
        Line(n)->SetText(Nx::String(std::string(40, char('a' + n)).c_str()));
    // A full line refuses another character instead of growing past its width.
    Type(Line(4), "x");
    EXPECT_EQ(40u, Line(4)->GetText().Length());
    Line(7)->SetText(Nx::String(std::string(39, 'z').c_str()));
    Type(Line(7), "xy");
    EXPECT_EQ(40u, Line(7)->GetText().Length());
    EXPECT_EQ("at most 280 bytes", LabelText(m_pMail->GetWriteWindow(), "Lab_Notify_Content_Input"));
    EXPECT_EQ("postage 50", LabelText(m_pMail->GetWriteWindow(), "Lab_Notify"));
}

TEST_F(MailPanel, TypingPastALinesWidthMovesToTheNextLineButNotPastTheSeventh)
{
    m_pMail->ShowWriteMailWindow(true, "");
    Advance(0.5);
    Line(3)->SetText(Nx::String(std::string(41, 'c').c_str()));
    Line(3)->SetFocus(true);
    Type(Line(3), "d");
    // The current line is 0-based, so 3 is the fourth line, where the focus moved with its caret
    // at the start.
    EXPECT_EQ(3, m_pMail->GetCurrentLine());
    EXPECT_EQ(Line(4), m_pUI->GetKeyboardFocus());
    EXPECT_EQ(0u, Line(4)->GetLine().GetCaret());

    // A click into a line below the text lands at the text's end.
    Line(4)->SetText(Nx::String("ab"));
    Line(6)->SetFocus(true);
    EXPECT_EQ(Line(4), m_pUI->GetKeyboardFocus());
    EXPECT_EQ(2u, Line(4)->GetLine().GetCaret());

    Line(7)->SetText(Nx::String(std::string(41, 'g').c_str()));
    Line(7)->SetFocus(true);
    // Caret at the end of the over-full last line, where there is no next line to move to.
    Line(7)->SelectText(41, 41);
    Type(Line(7), "h");
    EXPECT_EQ(6, m_pMail->GetCurrentLine());
    EXPECT_EQ(Line(7), m_pUI->GetKeyboardFocus());
    EXPECT_EQ(std::string(41, 'g'), Line(7)->GetText().c_str());
    EXPECT_EQ(41u, Line(7)->GetLine().GetCaret());
}

TEST_F(MailPanel, TypingPastTheLimitTakesNothingMoreAndKeepsTheTextAsTyped)
{
    // 330 digits typed where the focus is, as the keyboard types them: the
    // body stops at 280 bytes with the window's lines, and at the seventh
    // line's end with lines too narrow for 280 digits.
    struct Case
    {
        const char* pcWhat;
        float fLineWidth;
        bool bFull;
    };
    // A width of 0 means the lines keep the window's own width; 200 pixels makes lines too narrow
    // for 280 digits in seven lines.
    const Case aCases[] = {{"the window's lines", 0, true}, {"200-pixel lines", 200, false}};
    std::string sTyped;
    // Digits 1 to 9 repeating, so any skipped or reordered character would show in the comparison.
    for (int i = 0; i < 330; ++i)
        sTyped += char('1' + i % 9);
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        m_pMail->ShowWriteMailWindow(true, "");
        // Only the narrow case resizes the lines, setting each right edge to an absolute 200
        // pixels.
        for (int n = 1; n <= 7 && k.fLineWidth > 0; ++n)
            Line(n)->mRegion.SetRight(0, k.fLineWidth);
        Advance(0.5);
        Line(1)->SetFocus(true);
        for (char c : sTyped)
            m_pUI->OnChar(uint16_t(uint8_t(c)));
        std::string sBody;
        for (int n = 1; n <= 7; ++n)
            sBody += Line(n)->GetText().c_str();
        // The body must be exactly the typed text up to the point where typing stopped, with no
        // character lost or repeated between lines.
        EXPECT_EQ(sTyped.substr(0, sBody.size()), sBody);
        EXPECT_EQ(k.bFull, sBody.size() == 280u) << sBody.size();
        EXPECT_FALSE(Line(7)->GetText().IsEmpty());
        EXPECT_EQ(Line(7), m_pUI->GetKeyboardFocus());
        EXPECT_EQ(Line(7)->GetText().Length(), Line(7)->GetLine().GetCaret());
        // Anything more, anywhere in the last line, is refused.
        Line(7)->SelectText(0, 0);
        m_pUI->OnChar(uint16_t('x'));
        std::string sAfter;
        for (int n = 1; n <= 7; ++n)
            sAfter += Line(n)->GetText().c_str();
        EXPECT_EQ(sBody, sAfter);
        for (int n = 1; n <= 7; ++n)
            Line(n)->mRegion.SetRight(1, 0);
        // Closing between cases so each case starts from a fresh form.
        m_pMail->ShowWriteMailWindow(false, "");
        Advance(0.5);
    }
}

TEST_F(MailPanel, ADroppedItemLocksItsSlotAndTheCountWindowChoosesItsCount)
{
    m_pMail->ShowWriteMailWindow(true, "");
    Advance(0.5);
    // The slot lookup returns slot 1 at the slot's centre while the write window shows.
    EXPECT_EQ(1, m_pMail->GetAttachmentSlotAt(Centre(m_pMail->GetAttachmentSlot()).x,
                                              Centre(m_pMail->GetAttachmentSlot()).y));
    const Nx::item::ItemData kItem = BagItem(1001, 20, 5);
    // Bag item 1001, 20 held, in bag slot 5: the attachment slot shows all three values and the
    // bag slot is locked.
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kItem));
    EXPECT_EQ("1001", SlotLabel("Lab_ItemID"));
    EXPECT_EQ("20", SlotLabel("Item_Num"));
    EXPECT_EQ("5", SlotLabel("Lab_SlotIndex"));
    EXPECT_TRUE(Locked(5));
    // The count window opens with the full held count.
    EXPECT_EQ("20", std::string(m_pMail->GetCountInput()->GetText().c_str()));
    Advance(0.01);
    EXPECT_GT(m_pMail->GetCountFrame()->GetAlpha(), 0.9f);
    // The left button lowers the count by one, and the slot and input both follow: 20 becomes 19.
    Click(Button(m_pMail->GetCountFrame(), "set_item_left_bt"));
    EXPECT_EQ("19", SlotLabel("Item_Num"));
    EXPECT_EQ("19", std::string(m_pMail->GetCountInput()->GetText().c_str()));
    Click(Button(m_pMail->GetCountFrame(), "set_item_ok_bt"));
    EXPECT_EQ("19", SlotLabel("Item_Num"));
    // OK keeps the chosen 19 and resets the count limit to 0.
    EXPECT_EQ(0, m_pMail->GetItemCountLimit());

    // Closing the window gives the slot back; the labels stay until the next form.
    m_pMail->ShowWriteMailWindow(false, "");
    // The bag slot is unlocked at once, while the slot labels keep their values until the next
    // form.
    EXPECT_FALSE(Locked(5));
    EXPECT_EQ("5", SlotLabel("Lab_SlotIndex"));
    Advance(0.5);
    // Once the window has faded out, the same point no longer hits a slot.
    EXPECT_EQ(-1, m_pMail->GetAttachmentSlotAt(Centre(m_pMail->GetAttachmentSlot()).x,
                                               Centre(m_pMail->GetAttachmentSlot()).y));
}

TEST_F(MailPanel, TheCountOkClampsToTheHeldCountAndZeroRemovesTheAttachment)
{
    struct Case
    {
        const char* pcTyped;
        const char* pcCount;
        const char* pcItem;
    };
    // Each case: text typed into the count input, the count then shown and the item id left: 50 is
    // clamped to the 20 held, while 0 or an empty input remove the item and show "-1".
    const Case aCases[] = {{"5", "5", "1001"}, {"50", "20", "1001"}, {"0", "0", "-1"}, {"", "0", "-1"}};
    for (const Case& k : aCases)
    {
        // A new form each round clears the previous round's attachment.
        m_pMail->ShowWriteMailWindow(true, "");
        const Nx::item::ItemData kItem = BagItem(1001, 20, 5);
        ASSERT_TRUE(m_pMail->SetAttachment(1, &kItem));
        m_pMail->GetCountInput()->SetText(Nx::String(k.pcTyped));
        Click(Button(m_pMail->GetCountFrame(), "set_item_ok_bt"));
        EXPECT_EQ(k.pcCount, SlotLabel("Item_Num")) << k.pcTyped;
        EXPECT_EQ(k.pcItem, SlotLabel("Lab_ItemID")) << k.pcTyped;
        // The bag slot is unlocked exactly when the attachment was removed.
        EXPECT_EQ(std::string(k.pcItem) == "-1", !Locked(5)) << k.pcTyped;
    }
    // Plus at the limit keeps it, minus at 1 keeps 1, and the input takes digits only.
    const Nx::item::ItemData kItem = BagItem(1001, 2, 5);
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kItem));
    // With 2 held, the right button at 2 stays at 2.
    Click(Button(m_pMail->GetCountFrame(), "set_item_right_bt"));
    EXPECT_EQ("2", SlotLabel("Item_Num"));
    m_pMail->GetCountInput()->SetText(Nx::String("1"));
    // The left button at 1 stays at 1.
    Click(Button(m_pMail->GetCountFrame(), "set_item_left_bt"));
    EXPECT_EQ("1", SlotLabel("Item_Num"));
    // The input's character handler refuses a letter.
    EXPECT_FALSE(m_pMail->GetCountInput()->mOnChar(m_pMail->GetCountInput(), 'x'));
    // The count window's close drops the attachment.
    Click(Button(m_pMail->GetCountFrame(), "set_item_close_bt"));
    EXPECT_EQ("-1", SlotLabel("Lab_ItemID"));
    EXPECT_FALSE(Locked(5));
}

// The input hears its character handler before and after each accepted
// digit, so a typed count is clamped, and the attachment follows it, as the
// digit goes in rather than only at OK.
TEST_F(MailPanel, TypedCountDigitsAreClampedAsTheyGoIn)
{
    m_pMail->ShowWriteMailWindow(true, "");
    const Nx::item::ItemData kItem = BagItem(1001, 20, 5);
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kItem));
    Nx::UIInput* pCount = m_pMail->GetCountInput();
    // Selects the whole "20" so the typed 5 replaces it.
    pCount->SelectText(0, 2);
    Type(pCount, "5");
    EXPECT_EQ("5", std::string(pCount->GetText().c_str()));
    EXPECT_EQ("5", SlotLabel("Item_Num")) << "the attachment shows the typed count at once";
    // The typed 0 makes 50, which is clamped to the 20 held at once, and the slot follows it.
    Type(pCount, "0");
    EXPECT_EQ("20", std::string(pCount->GetText().c_str())) << "50 is more than the 20 held";
    EXPECT_EQ("20", SlotLabel("Item_Num"));
    Type(pCount, "x");
    EXPECT_EQ("20", std::string(pCount->GetText().c_str()));
}

TEST_F(MailPanel, AttachingAgainKeepsTheLockOfTheSlotItStillHolds)
{
    m_pMail->ShowWriteMailWindow(true, "");
    const Nx::item::ItemData kFive = BagItem(1001, 20, 5);
    const Nx::item::ItemData kSeven = BagItem(1002, 3, 7);
    // Attaching the same bag slot twice keeps it locked.
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kFive));
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kFive));
    EXPECT_TRUE(Locked(5));
    // A different item moves the lock to its slot and gives slot 5 back.
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kSeven));
    EXPECT_TRUE(Locked(7));
    EXPECT_FALSE(Locked(5));
    // A new form drops the attachment and its lock.
    m_pMail->ShowWriteMailWindow(true, "Amy");
    EXPECT_FALSE(Locked(7));
    EXPECT_EQ("-1", SlotLabel("Lab_SlotIndex"));
    // The slot's own close button removes it too.
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kSeven));
    // The slot's close button unlocks the bag slot and clears the slot's id.
    Click(Button(m_pMail->GetAttachmentSlot(), "close_bt"));
    EXPECT_FALSE(Locked(7));
    EXPECT_EQ("-1", SlotLabel("Lab_ItemID"));
}

TEST_F(MailPanel, SendingCollectsTheFormAndWaitsForTheAnswer)
{
    m_pMail->ShowWriteMailWindow(true, "Bob");
    m_pMail->GetSubjectInput()->SetText(Nx::String("hi"));
    Line(1)->SetText(Nx::String("one "));
    Line(2)->SetText(Nx::String("two"));
    // The recorder is told to refuse this send, so the button stays enabled for another try.
    m_kMailRecord.bSendAnswer = false;
    Press(m_pMail->GetSendButton());
    // The request joins receiver, subject, body, money, item id and count with bars; the lines are
    // joined as typed, so "one " and "two" give "one two", and no attachment gives -1 and 0.
    EXPECT_EQ((std::vector<std::string>{"send Bob|hi|one two|0|-1|0"}), TakeMailCalls());
    EXPECT_TRUE(Enabled(m_pMail->GetSendButton()));

    const Nx::item::ItemData kItem = BagItem(1001, 20, 5);
    ASSERT_TRUE(m_pMail->SetAttachment(1, &kItem));
    m_pMail->GetMoneyInput()->SetText(Nx::String("30"));
    // An accepted send disables the button and changes its label; the next press sends nothing.
    m_kMailRecord.bSendAnswer = true;
    Press(m_pMail->GetSendButton());
    EXPECT_EQ((std::vector<std::string>{"send Bob|hi|one two|30|1001|20"}), TakeMailCalls());
    EXPECT_FALSE(Enabled(m_pMail->GetSendButton()));
    EXPECT_EQ("T20038", std::string(m_pMail->GetSendButton()->mLabel.GetText().c_str()));
    Press(m_pMail->GetSendButton());
    EXPECT_TRUE(TakeMailCalls().empty());
    // EnableSendButton restores the button and its label, as when the answer to the send arrives.
    m_pMail->EnableSendButton();
    EXPECT_TRUE(Enabled(m_pMail->GetSendButton()));
    EXPECT_EQ("T20034", std::string(m_pMail->GetSendButton()->mLabel.GetText().c_str()));
}

TEST_F(MailPanel, TheUISystemOpensTheWriteWindowToAPlayerAndTheBagGivesItsItem)
{
    // The UI system opens the write window with the receiver already filled.
    m_pUI->ShowWriteMailWindow("Amy", 1);
    Advance(0.5);
    EXPECT_GT(m_pMail->GetWriteWindow()->GetAlpha(), 0.9f);
    EXPECT_EQ("Amy", std::string(m_pMail->GetReceiverInput()->GetText().c_str()));
    // An empty receiver with 0 closes the write window instead.
    m_pUI->ShowWriteMailWindow("", 0);
    Advance(0.5);
    EXPECT_EQ(0, m_pMail->GetWriteWindow()->GetAlpha());
    // The UI system still hands back the same mail panel it used for both calls.
    EXPECT_EQ(m_pMail, m_pUI->GetUIMail());
}
} // namespace
