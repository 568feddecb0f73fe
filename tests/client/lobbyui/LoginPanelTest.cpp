// The login panel and its saved-account pop-up on the panel bench: the
// install's "login" document, a store in the scratch folder, a recording
// login host, and input pushed through the UI root as the window hands it.
#include "PanelBench.h"

#include "features/CtLoadUsers.h"
#include "lobbyui/CtUIAccounts.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUIProgress.h"
#include "script/CLuaState.h"

#include "basic/NxKeyCodes.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUISlider.h"
#include "ui/NxUIWindow.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::CtUIAccounts;
using Nx::CtUILogin;
using Nx::UIArea;
using Nx::UIButton;
using Nx::Vector2i;

// What the panel asked of the client, in order; the password is recorded
// only to check that it went where it belongs.
struct LoginPanelRecord
{
    // What InLoginStage answers. A test sets it to false to put the panel outside the login stage,
    // where the login button only empties the inputs.
    bool bInStage = true;
    // Each host call is appended here as text, in the order the panel made it, so a test compares
    // the whole sequence. For example, a login from the button gives "logining progress" and then
    // "start abc/pw progress".
    std::vector<std::string> vecCalls;
    // What GetAccount and GetPassword hand back. With keep-password checked, the panel refills its
    // inputs from these after starting a login, as the "prev"/"prevpw" test shows.
    TUtString sAccount, sPassword;
    // Stays -1 until the panel calls SetNetLine. A test with only one line box relies on it
    // staying -1.
    int iLine = -1;
};

// The host given to each CtUILogin by the maker installed in Open. It writes every call into the
// fixture's record. It holds the UI system only to check whether the progress frame is showing at
// the moment of each call, which adds " progress" to the recorded text.
class LoginPanelRecordingHost : public Nx::LoginPanelHost
{
public:
    // Keeps a reference, so the record must outlive the host. It is the fixture's m_kRecord, and
    // the panel is released in TearDown before the fixture goes away.
    LoginPanelRecordingHost(LoginPanelRecord& r, Nx::CtUISystem* pUI) : m_r(r), m_pUI(pUI) {}
    bool InLoginStage() override { return m_r.bInStage; }
    // Records "start <account>/<password>", plus " progress" if the progress frame is visible at
    // that moment. An empty account gives "start /pw".
    void StartLogin(const TUtString& sAccount, const TUtString& sPassword) override
    {
        m_r.vecCalls.push_back(std::string("start ") + sAccount.GetBuffer() + "/" + sPassword.GetBuffer() +
                               (ProgressOpen() ? " progress" : ""));
    }
    // Recorded before StartLogin when login starts from the button. The tests expect this entry
    // first, with the progress frame already open.
    void CallOnLogining() override
    {
        m_r.vecCalls.push_back(ProgressOpen() ? "logining progress" : "logining");
    }
    // The code tells the failure apart: 8 for an account with no password, and 7 whenever the
    // account is empty.
    void OnLoginFailed(int iCode) override { m_r.vecCalls.push_back("failed " + std::to_string(iCode)); }
    // These return whatever a test stored in the record, empty by default.
    TUtString GetAccount() override { return m_r.sAccount; }
    TUtString GetPassword() override { return m_r.sPassword; }
    // The line the panel picked from its line boxes, or the stored line after the panel corrected
    // it.
    void SetNetLine(int iLine) override { m_r.iLine = iLine; }

private:
    // Only declared here, because its body uses LoginProgressOpen, which comes after the class.
    bool ProgressOpen() const;
    LoginPanelRecord& m_r;
    Nx::CtUISystem* m_pUI;
};

// True only when the UI has a progress object, that object has a frame, and the frame's relative
// alpha is above zero. A progress frame that exists but is faded out counts as closed.
bool LoginProgressOpen(Nx::CtUISystem* pUI)
{
    Nx::CtUIProgress* p = pUI->GetProgress();
    return p && p->GetFrame() && p->GetFrame()->mRegion.GetRelativeAlpha() > 0;
}

bool LoginPanelRecordingHost::ProgressOpen() const
{
    return LoginProgressOpen(m_pUI);
}

// The file's permission bits, plus the setuid, setgid and sticky bits kept by the 07777 mask, or 0
// when stat fails. For example, a directory made with mode 0700 gives 0700u, and a missing path
// gives 0.
unsigned LoginModeOf(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// The fixture runs every login test on the panel bench with the lobby UI copied in. Tests later
// read ui/login.cs from m_scratch and write edited copies of it beside the original.
class LoginPanel : public PanelTest::PanelBench
{
protected:
    void SetUp() override
    {
        PanelBench::SetUp();
        CopyLobbyUI();
    }
    // The login panel is released while the bench's UI system still exists. Its widgets and the
    // recording host (which refers to m_kRecord) go first.
    void TearDown() override
    {
        m_pUI->ReleaseLoginPanel();
        PanelBench::TearDown();
    }

    // Saved records in this order (passwords kept where given), then the line.
    void Save(const std::vector<std::pair<std::string, std::string>>& vecUsers, int iLine = -1)
    {
        // A store rooted at the working folder, the same place the panel's own store reads.
        // Accounts saved here appear in the panel opened afterwards.
        CtLoadUsers kStore(".");
        kStore.Initialize();
        // The index i gives the order, so the first pair listed becomes the first saved account,
        // the one the panel fills in on opening.
        for (size_t i = 0; i < vecUsers.size(); ++i)
            kStore.AddUser(vecUsers[i].first.c_str(), vecUsers[i].second.c_str(), false, int(i));
        kStore.SortUsers();
        // Only a line of 0 or more is written. A value out of range, such as 5, is stored as
        // given, so a test can watch the panel reset it to 0.
        if (iLine >= 0)
        {
            kStore.GetLineID();
            kStore.SetLineID(iLine);
        }
    }
    // Saves acct0 to acct(n-1), all without passwords. For example, 7 gives acct0 to acct6.
    void SaveNumbered(int n)
    {
        std::vector<std::pair<std::string, std::string>> v;
        for (int i = 0; i < n; ++i)
            v.push_back({"acct" + std::to_string(i), ""});
        Save(v);
    }
    // The open panel's store holds just these accounts, in this order, and
    // the pop-up is closed.
    void Restock(const std::vector<std::string>& vecAccounts)
    {
        // The pop-up is closed and its button unpressed first, so the next OpenPopup starts from a
        // closed pop-up whatever the previous case left.
        m_pList->ShowPopup(false);
        m_pLogin->SetPopupButtonPressed(false);
        CtLoadUsers* pStore = m_pLogin->GetStore();
        // Always removes the account at index 0, because the remaining accounts move up after each
        // removal.
        while (pStore->GetUserCount() > 0)
            pStore->RemoveUser(pStore->GetAccountAt(0));
        for (size_t i = 0; i < vecAccounts.size(); ++i)
            pStore->AddUser(vecAccounts[i].c_str(), "", false, int(i));
        pStore->SortUsers();
    }
    // The same names SaveNumbered writes, for Restock on an open panel.
    static std::vector<std::string> Numbered(int n)
    {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i)
            v.push_back("acct" + std::to_string(i));
        return v;
    }
    // Loads the layout document, then installs a maker so the panel is built with a recording host
    // tied to m_kRecord. It initialises the panel and checks that the result is a CtUILogin. After
    // a short step it reads the account list, which can be null if the list failed to set up.
    void Open(const char* pcDocument = "ui/login")
    {
        ASSERT_TRUE(m_pUI->LoadLayout(pcDocument));
        // The lambda captures this, so the maker depends on the fixture staying alive for as long
        // as it can be called.
        m_pUI->SetLoginPanelMaker(
            [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
            {
                return std::make_unique<CtUILogin>(
                    pOwner,
                    std::unique_ptr<Nx::LoginPanelHost>(new LoginPanelRecordingHost(m_kRecord, pOwner)));
            });
        m_pUI->InitLoginPanel();
        m_pLogin = dynamic_cast<CtUILogin*>(m_pUI->GetUILogin());
        ASSERT_NE(nullptr, m_pLogin);
        Advance(0.01);
        m_pList = m_pLogin->GetAccountList();
    }
    // Input as the window hands it to the UI root.
    void Press(UIArea* pArea, uint16_t uKey = 240) { PressAt(Centre(pArea), uKey); }
    // The pointer is moved first, so the UI root's hover is on the target before the key goes down
    // and up at the same point. Key 240 is the default, the same code one test sends straight to a
    // row's handler.
    void PressAt(const Vector2i& at, uint16_t uKey = 240)
    {
        MoveTo(at);
        Vector2i p = at;
        m_pUI->OnKey(&p, uKey, true);
        m_pUI->OnKey(&p, uKey, false);
    }
    // Sends a single down or up edge at the current mouse position. Tests use this to check press
    // and release apart, for example Enter (28) on the login button acting only on release.
    void KeyDown(uint16_t uKey, bool bPressed)
    {
        Vector2i p = m_pUI->GetMouse();
        m_pUI->OnKey(&p, uKey, bPressed);
    }
    // Each byte goes through uint8_t, so a byte above 127 becomes a code up to 255 instead of
    // being sign-extended.
    void Type(const char* pc)
    {
        for (; *pc; ++pc)
            m_pUI->OnChar(uint16_t(uint8_t(*pc)));
    }
    // A plain move to the given point with a fixed (1, 1) delta. The UI root updates its hover
    // from this, which the pop-up's open or closed state follows.
    void MoveTo(const Vector2i& at)
    {
        Vector2i p = at, d(1, 1);
        m_pUI->OnMouseMove(&p, &d);
    }
    // A wheel turn at the current mouse position. Starting from slider 0, +1 gives 0.5 and +0.4
    // gives 0.2. The value is clamped, so -5 gives 0 and +5 gives 1.
    void Wheel(float fSteps)
    {
        Vector2i p = m_pUI->GetMouse();
        m_pUI->OnMouseWheel(&p, fSteps);
    }
    // Past the slider's animation.
    void Settle() { Advance(1.0); }
    // The panel's account and password texts, converted to std::string for comparison.
    std::string AccountText() const { return m_pLogin->GetAccountText().GetBuffer(); }
    std::string PasswordText() const { return m_pLogin->GetPasswordText().GetBuffer(); }
    // A null button counts as unchecked, so a missing line box can be tested without a crash.
    bool Checked(UIButton* p) const { return p && (p->GetState() & UIButton::STATE_PRESSED) != 0; }
    // The keep-password check box's pressed state.
    bool KeepPassword() const { return Checked(m_pLogin->GetKeepPassword()); }
    // Looked up by name from the root on every call. The tests assume the layout defines it.
    Nx::UIWindow* Popup() const { return m_pUI->FindWindow(nullptr, "Accounts Frame"); }
    // The pop-up's height for n template rows: they lie inside the 6-pixel
    // border of its face, above and below them.
    static float RowsHigh(int n) { return 20.0f * float(n) + 2 * 6.0f; }
    // Open means visible: relative alpha above zero.
    bool PopupOpen() const { return Popup()->mRegion.GetRelativeAlpha() > 0; }
    // The list's rows are cast without a check; they are assumed to be CtUIAccountItem.
    Nx::CtUIAccountItem* Row(int i) const { return static_cast<Nx::CtUIAccountItem*>(m_pList->GetRow(i)); }
    // A row counts as shown only if it is visible, takes events, and has the lowest bit of its
    // state set. A row that fails any one of these is reported as "-".
    bool RowShown(int i) const
    {
        UIButton* p = Row(i)->GetWidget();
        return p->mRegion.GetRelativeAlpha() > 0 && p->ReceivesEvents() && (p->GetState() & 1) != 0;
    }
    // The accounts the rows show, "-" for a hidden row.
    std::vector<std::string> Rows() const
    {
        // One entry for each row the list holds, shown or not, so the vector is always a page
        // long. For example, one account gives {"solo", "-", "-", "-", "-"}.
        std::vector<std::string> v;
        for (int i = 0; i < m_pList->GetRowCount(); ++i)
            v.push_back(RowShown(i) ? Row(i)->GetAccountLabel()->GetText().c_str() : "-");
        return v;
    }
    // The same press of the pop-up button is used whether the pop-up is open or not. Each test
    // checks afterwards whether it opened.
    void OpenPopup()
    {
        Press(m_pLogin->GetPopupButton());
        Advance(0.01);
    }

    // Declared before the panel pointers, and referred to by every host Open creates.
    LoginPanelRecord m_kRecord;
    // Owned by the UI system, not by the fixture. After ReleaseLoginPanel it points to freed
    // memory, so a test that releases the panel sets it to null.
    CtUILogin* m_pLogin = nullptr;
    CtUIAccounts* m_pList = nullptr;
};

// ---- the saved-account pop-up

TEST_F(LoginPanel, OneListedAccountGivesAOneRowPopupInItsPlace)
{
    // The input is emptied after Open because the pop-up never offers the account already in the
    // input.
    Save({{"solo", ""}});
    Open();
    ASSERT_NE(nullptr, m_pList);
    // A page of five rows always exists. The rows it does not need are hidden.
    ASSERT_EQ(5, m_pList->GetRowCount());
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    // Position taken before opening, to show that opening does not move the pop-up.
    const float fTop = Popup()->mRegion.GetTop();
    const float fLeft = Popup()->mRegion.GetLeft();
    OpenPopup();
    ASSERT_TRUE(PopupOpen());
    EXPECT_TRUE(Checked(m_pLogin->GetPopupButton())) << "the button shows pressed while it is open";
    // Where the document put it under the login frame, not displaced by the
    // frame's own offset; one template row high.
    EXPECT_FLOAT_EQ(fTop, Popup()->mRegion.GetTop());
    EXPECT_FLOAT_EQ(fLeft, Popup()->mRegion.GetLeft());
    // One row: 20 + 2 × 6 = 32 pixels.
    EXPECT_FLOAT_EQ(RowsHigh(1), Popup()->mRegion.GetHeight());
    EXPECT_EQ((std::vector<std::string>{"solo", "-", "-", "-", "-"}), Rows());
    // With one account there is nothing to scroll, so the slider and both arrows stay hidden.
    for (UIArea* p :
         {static_cast<UIArea*>(m_pList->GetSlider()), static_cast<UIArea*>(m_pList->GetUpButton()),
          static_cast<UIArea*>(m_pList->GetDownButton())})
        EXPECT_FLOAT_EQ(0.0f, p->mRegion.GetRelativeAlpha()) << p->GetName().c_str();
    // A hidden row takes no click.
    EXPECT_NE(Row(1)->GetWidget(), m_pUI->HitTest(Centre(Row(1)->GetWidget())));
}

TEST_F(LoginPanel, SevenAccountsScrollWithTheSliderAndTheCtrlEndsAtIt)
{
    // Seven accounts on a five-row page leave two scroll steps, so the first row runs from 0 to 2.
    SaveNumbered(7);
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    OpenPopup();
    EXPECT_EQ(0, m_pList->GetFirstRow());
    EXPECT_EQ((std::vector<std::string>{"acct0", "acct1", "acct2", "acct3", "acct4"}), Rows());
    EXPECT_FLOAT_EQ(RowsHigh(5), Popup()->mRegion.GetHeight());
    // The last row ends where the border begins.
    EXPECT_FLOAT_EQ(Popup()->GetRegion()->GetBottom(), Row(4)->GetWidget()->mRegion.GetBottom());
    EXPECT_FLOAT_EQ(Popup()->mRegion.GetBottom() - 6.0f, Row(4)->GetWidget()->mRegion.GetBottom());
    Nx::UISlider* pSlider = m_pList->GetSlider();
    for (UIArea* p : {static_cast<UIArea*>(pSlider), static_cast<UIArea*>(m_pList->GetUpButton()),
                      static_cast<UIArea*>(m_pList->GetDownButton())})
        EXPECT_FLOAT_EQ(1.0f, p->mRegion.GetRelativeAlpha()) << p->GetName().c_str();
    UIArea* pCtrl = m_pList->GetCtrl();
    // The rows' container ends where the slider begins, both in the anchor and on screen.
    EXPECT_FLOAT_EQ(pSlider->mRegion.mLeft.mRelative, pCtrl->mRegion.mRight.mRelative);
    EXPECT_NEAR(pSlider->mRegion.GetLeft(), pCtrl->mRegion.GetRight(), 0.01);

    // Slider value 1 is the top and 0 is the end. With two scroll steps, a value of 0 puts acct2
    // first.
    pSlider->SetValue(0.0f);
    Settle();
    EXPECT_EQ(2, m_pList->GetFirstRow());
    EXPECT_EQ((std::vector<std::string>{"acct2", "acct3", "acct4", "acct5", "acct6"}), Rows());
    EXPECT_TRUE(PopupOpen());
}

// The pop-up offers the saved accounts but the one in the account input, a
// page of them at most, and is as high as the rows it shows; with none to
// offer the button opens nothing (and closes the pop-up if it was open).
TEST_F(LoginPanel, ThePopupIsAsHighAsTheAccountsItOffersAndNeverOpensEmpty)
{
    // Used only by the last case. Seven saved with one in the input leaves six offered, one more
    // than a page, so only that case scrolls.
    const std::vector<std::string> kSeven = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
    // iHigh is the number of rows the open pop-up is sized for. When it is 0, the pop-up is
    // expected to stay closed and its button unpressed.
    const struct
    {
        const char* pcWhat;
        std::vector<std::string> kSaved;
        const char* pcInput;
        bool bOpenBefore; // opened on another account first
        std::vector<std::string> kRows;
        int iHigh; // rows; 0: closed
        bool bScrolls;
    } aCases[] = {
        {"nothing saved", {}, "", false, {"-", "-", "-", "-", "-"}, 0, false},
        {"nothing saved, one typed", {}, "carol", false, {"-", "-", "-", "-", "-"}, 0, false},
        {"the only saved one in the input", {"alice"}, "alice", false, {"-", "-", "-", "-", "-"}, 0, false},
        {"the only saved one, put in the open input",
         {"alice"},
         "alice",
         true,
         {"-", "-", "-", "-", "-"},
         0,
         false},
        {"the only saved one, input empty", {"alice"}, "", false, {"alice", "-", "-", "-", "-"}, 1, false},
        {"the only saved one, input changed",
         {"alice"},
         "ali",
         false,
         {"alice", "-", "-", "-", "-"},
         1,
         false},
        {"three saved, one in the input",
         {"one", "two", "three"},
         "two",
         false,
         {"one", "three", "-", "-", "-"},
         2,
         false},
        {"three saved, another typed",
         {"one", "two", "three"},
         "four",
         false,
         {"one", "two", "three", "-", "-"},
         3,
         false},
        {"six saved, one in the input",
         {"a0", "a1", "a2", "a3", "a4", "a5"},
         "a0",
         false,
         {"a1", "a2", "a3", "a4", "a5"},
         5,
         false},
        {"seven saved, one in the input", kSeven, "a3", false, {"a0", "a1", "a2", "a4", "a5"}, 5, true},
    };
    // One panel serves every case. Restock resets its store and closes the pop-up before each
    // case.
    Open();
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        Restock(k.kSaved);
        // When bOpenBefore is set, the input stays empty for the first press so the pop-up has
        // rows to open with. The account is put in only while the pop-up is open.
        m_pLogin->GetAccountInput()->SetText(Nx::String(k.bOpenBefore ? "" : k.pcInput));
        if (k.bOpenBefore)
        {
            OpenPopup();
            ASSERT_TRUE(PopupOpen());
            m_pLogin->GetAccountInput()->SetText(Nx::String(k.pcInput));
        }
        OpenPopup();
        // The second press must leave the pop-up closed in every iHigh 0 case, including one where
        // it was open.
        EXPECT_EQ(k.iHigh > 0, PopupOpen());
        EXPECT_EQ(k.iHigh > 0, Checked(m_pLogin->GetPopupButton()))
            << "the button shows pressed only while the pop-up is open";
        EXPECT_EQ(k.kRows, Rows());
        if (k.iHigh > 0)
        {
            // For example, three saved with "two" typed gives 2 rows: 52 pixels.
            EXPECT_FLOAT_EQ(RowsHigh(k.iHigh), Popup()->mRegion.GetHeight());
            EXPECT_FLOAT_EQ(Popup()->GetRegion()->GetBottom(),
                            Row(k.iHigh - 1)->GetWidget()->mRegion.GetBottom())
                << "the last row shown ends where the border begins";
        }
        // The scroll controls only when more are offered than a page holds.
        EXPECT_FLOAT_EQ(k.bScrolls ? 1.0f : 0.0f, m_pList->GetSlider()->mRegion.GetRelativeAlpha());
        // Without scrolling, the container spans the full width (right anchor 1.0). With
        // scrolling, it stops at the slider's left edge.
        EXPECT_FLOAT_EQ(k.bScrolls ? m_pList->GetSlider()->mRegion.mLeft.mRelative : 1.0f,
                        m_pList->GetCtrl()->mRegion.mRight.mRelative);
    }
}

// In a real session the account in the input is offered once the player
// has erased it.
TEST_F(LoginPanel, TheAccountInTheInputIsOfferedOnceItIsErased)
{
    // Open puts alice in the input, so the first press finds nothing to offer and the pop-up stays
    // shut.
    Save({{"alice", "pw"}});
    Open();
    ASSERT_EQ("alice", AccountText());
    OpenPopup();
    EXPECT_FALSE(PopupOpen());
    // Five backspace presses erase the five letters of "alice".
    m_pLogin->GetAccountInput()->SetFocus(true);
    for (int i = 0; i < 5; ++i)
    {
        KeyDown(Nx::KEY_BACKSPACE, true);
        KeyDown(Nx::KEY_BACKSPACE, false);
    }
    ASSERT_EQ("", AccountText());
    OpenPopup();
    ASSERT_TRUE(PopupOpen());
    EXPECT_EQ((std::vector<std::string>{"alice", "-", "-", "-", "-"}), Rows());
    // Picking the row fills the account and also its saved password, and closes the pop-up.
    Press(Row(0)->GetWidget());
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ("alice", AccountText());
    EXPECT_EQ("pw", PasswordText());
}

TEST_F(LoginPanel, ArrowsAndTheWheelMoveTheSliderWhichMovesTheRows)
{
    SaveNumbered(7);
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    OpenPopup();
    Nx::UISlider* pSlider = m_pList->GetSlider();
    // Up at the top changes nothing.
    Press(m_pList->GetUpButton());
    Settle();
    EXPECT_EQ(0, m_pList->GetFirstRow());
    EXPECT_FLOAT_EQ(1.0f, pSlider->GetValue());
    // One step down moves half of the two-step range: slider 0.5, first row 1.
    Press(m_pList->GetDownButton());
    Settle();
    EXPECT_EQ(1, m_pList->GetFirstRow());
    EXPECT_FLOAT_EQ(0.5f, pSlider->GetValue());
    EXPECT_EQ("acct1", Rows()[0]);

    // Each case starts at the end (slider 0, first row 2). The cases: +1 gives slider 0.5 and row
    // 1; +0.4 gives 0.2 and still row 1; -5 clamps to 0 and stays at row 2; +5 clamps to 1 and
    // goes back to row 0.
    struct Case
    {
        float fAmount, fSlider;
        int iFirst;
    } aCases[] = {{1.0f, 0.5f, 1}, {0.4f, 0.2f, 1}, {-5.0f, 0.0f, 2}, {5.0f, 1.0f, 0}};
    for (const Case& c : aCases)
    {
        // Reset to the end before every case, so each wheel turn starts from the same place.
        pSlider->SetValue(0.0f);
        Settle();
        ASSERT_EQ(2, m_pList->GetFirstRow());
        Wheel(c.fAmount);
        EXPECT_NEAR(c.fSlider, pSlider->GetValue(), 1e-6) << c.fAmount;
        Settle();
        EXPECT_EQ(c.iFirst, m_pList->GetFirstRow()) << c.fAmount;
    }
}

TEST_F(LoginPanel, ALeftPressOnARowChoosesItsAccountAReleaseAloneNothing)
{
    Save({{"abc", "pw"}, {"xyz", ""}});
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    OpenPopup();
    ASSERT_EQ("abc", Rows()[0]);
    UIButton* pRow = Row(0)->GetWidget();
    // A release on its own (the press went elsewhere) chooses nothing.
    Vector2i at = Centre(pRow);
    // The handler is called directly with only a release, bypassing the UI root. This is what a
    // press that began elsewhere looks like to the row.
    ASSERT_TRUE(pRow->mOnKey);
    pRow->mOnKey(pRow, &at, 240, false);
    EXPECT_TRUE(PopupOpen());
    EXPECT_EQ("", AccountText());

    Press(pRow);
    EXPECT_FALSE(PopupOpen());
    EXPECT_FALSE(Checked(m_pLogin->GetPopupButton()));
    EXPECT_EQ("abc", AccountText());
    EXPECT_EQ("pw", PasswordText());
    // Keep-password follows the chosen account: checked for abc, which has a password, and
    // unchecked for xyz, which has none.
    EXPECT_TRUE(KeepPassword());

    OpenPopup();
    // With abc now in the input, the offered list starts at xyz.
    EXPECT_EQ("xyz", Rows()[0]) << "the chosen account is now the typed one";
    EXPECT_TRUE(PopupOpen());
    Press(Row(0)->GetWidget());
    EXPECT_EQ("xyz", AccountText());
    EXPECT_EQ("", PasswordText());
    EXPECT_FALSE(KeepPassword());
}

TEST_F(LoginPanel, ARowsCloseButtonForgetsItsAccount)
{
    // abc is the fourth of seven, the only one with a password.
    Save({{"r0", ""}, {"r1", ""}, {"r2", ""}, {"abc", "pw"}, {"r4", ""}, {"r5", ""}, {"r6", ""}});
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    OpenPopup();
    // Forgetting an account leaves the pop-up open and the input untouched.
    Press(Row(3)->GetCloseButton());
    EXPECT_TRUE(PopupOpen());
    EXPECT_EQ(6, m_pLogin->GetStore()->GetUserCount());
    EXPECT_EQ(nullptr, m_pLogin->GetStore()->FindUser("abc"));
    EXPECT_EQ("", AccountText()) << "deleting chooses nothing";
    // Gone from the database too.
    CtLoadUsers kOther(".");
    kOther.Initialize();
    EXPECT_EQ(6, kOther.GetUserCount());
    EXPECT_EQ(nullptr, kOther.FindUser("abc"));
}

// After a row is forgotten the pop-up shows from the same row, moved up as
// far as keeps its last page full, as high as the rows left (a page at
// most); it closes when none is left to offer.
TEST_F(LoginPanel, AfterARowIsForgottenTheLastPageIsFullAndTheHeightFollows)
{
    // iFirst and kRows are what the pop-up shows once the row is gone. For example, "seven, at the
    // end" starts at first row 2; acct3 is removed, six are left and the last first row is 1, so
    // the view moves up to acct1..acct6 without acct3.
    const struct
    {
        const char* pcWhat;
        int iSaved;  // acct0.. offered, the input empty
        bool bAtEnd; // scrolled to the last page first
        int iRow;    // whose close button
        int iFirst;
        std::vector<std::string> kRows;
        int iHigh; // rows; 0: closed
    } aCases[] = {
        {"seven, at the top", 7, false, 0, 0, {"acct1", "acct2", "acct3", "acct4", "acct5"}, 5},
        {"seven, at the end", 7, true, 1, 1, {"acct1", "acct2", "acct4", "acct5", "acct6"}, 5},
        {"six, at the end", 6, true, 4, 0, {"acct0", "acct1", "acct2", "acct3", "acct4"}, 5},
        {"three", 3, false, 1, 0, {"acct0", "acct2", "-", "-", "-"}, 2},
        {"the last one", 1, false, 0, 0, {"-", "-", "-", "-", "-"}, 0},
    };
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        // A fresh set of accounts for each case, with the input already empty.
        Restock(Numbered(k.iSaved));
        OpenPopup();
        ASSERT_TRUE(PopupOpen());
        // From the top, whatever the case before left.
        m_pList->GetSlider()->SetValue(1.0f);
        Settle();
        if (k.bAtEnd)
        {
            m_pList->GetSlider()->SetValue(0.0f);
            Settle();
        }
        // At the end, the first row is the count minus a page, for example 7 - 5 = 2.
        ASSERT_EQ(k.bAtEnd ? k.iSaved - 5 : 0, m_pList->GetFirstRow());
        // The name is read before deletion, because the rows refill afterwards.
        const std::string sGone = Rows()[size_t(k.iRow)];
        Press(Row(k.iRow)->GetCloseButton());
        Advance(0.01);
        ASSERT_EQ(nullptr, m_pLogin->GetStore()->FindUser(sGone.c_str()));
        // Once the slider has followed too.
        for (bool bSettled : {false, true})
        {
            // Checked once right after the click and again after the slider's animation, so both
            // the immediate and the settled state must agree.
            if (bSettled)
                Settle();
            EXPECT_EQ(k.iHigh > 0, PopupOpen()) << bSettled;
            EXPECT_EQ(k.iHigh > 0, Checked(m_pLogin->GetPopupButton())) << bSettled;
            EXPECT_EQ(k.iFirst, m_pList->GetFirstRow()) << bSettled;
            EXPECT_EQ(k.kRows, Rows()) << bSettled;
            if (k.iHigh > 0)
            {
                EXPECT_FLOAT_EQ(RowsHigh(k.iHigh), Popup()->mRegion.GetHeight()) << bSettled;
            }
        }
        // Only while more than a page is left. The slider must match 1 - first / (left - 5). For
        // example, six left with first row 1 gives 1 - 1/1 = 0, and first row 0 gives 1.
        if (k.iSaved - 1 > 5)
        {
            EXPECT_FLOAT_EQ(1.0f - float(k.iFirst) / float(k.iSaved - 1 - 5),
                            m_pList->GetSlider()->GetValue());
        }
    }
}

TEST_F(LoginPanel, ThePopupStaysOpenOverItsSliderAndClosesOutside)
{
    SaveNumbered(7);
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    OpenPopup();
    ASSERT_TRUE(Checked(m_pLogin->GetPopupButton()));
    // Confirms the move reaches the row before hover is trusted in the steps below.
    MoveTo(Centre(Row(0)->GetWidget()));
    ASSERT_EQ(Row(0)->GetWidget(), m_pUI->GetHover());
    MoveTo(Centre(m_pList->GetSlider()));
    EXPECT_TRUE(PopupOpen());
    MoveTo(Centre(Row(2)->GetWidget()));
    EXPECT_TRUE(PopupOpen());
    // Moving to (5, 5), outside the pop-up, closes it and unpresses its button.
    MoveTo(Vector2i(5, 5));
    EXPECT_FALSE(PopupOpen());
    EXPECT_FALSE(Checked(m_pLogin->GetPopupButton()));
}

// The pointer moving between the pop-up's parts (its rows, their close
// buttons, the empty part below the rows, its rim, the slider and the
// arrows) keeps it open; leaving it from any of them closes it.
TEST_F(LoginPanel, ThePopupClosesWhenThePointerLeavesItFromAnyPart)
{
    // The stops a pointer path can visit. OUTSIDE has no expected hover and stands for (5, 5).
    enum Where
    {
        ROW,
        CLOSE,
        EMPTY,
        RIM,
        SLIDER,
        DOWN,
        OUTSIDE,
    };
    const struct
    {
        const char* pcWhat;
        // All but the first offered when there are two: one row, in a pop-up
        // made a row taller, as a taller layout would leave it, for a bare
        // part of the container below the row.
        int iSaved;
        std::vector<Where> path;
    } aCases[] = {
        // Seven saved first; two after the last five are forgotten.
        {"from the slider onto a row and an arrow", 7, {SLIDER, ROW, DOWN}},
        {"out from an arrow", 7, {ROW, DOWN, OUTSIDE}},
        {"from the empty part onto a row", 2, {EMPTY, ROW}},
        {"from a row onto the empty part and back", 2, {ROW, EMPTY, ROW}},
        {"from the empty part onto the rim and a row", 2, {EMPTY, RIM, ROW}},
        {"out from the empty part", 2, {ROW, EMPTY, OUTSIDE}},
        {"out from the rim", 2, {ROW, RIM, OUTSIDE}},
        {"out from a close button", 2, {ROW, CLOSE, OUTSIDE}},
        {"from a close button onto the empty part", 2, {CLOSE, EMPTY}},
        {"out from a row", 2, {ROW, OUTSIDE}},
    };
    // Seven are saved once. Each case then trims the open panel's store down to its count.
    SaveNumbered(7);
    Open();
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        // The pointer first leaves, so the pop-up from the previous case closes and hover starts
        // clean.
        MoveTo(Vector2i(5, 5));
        // Removes acct6 down to acct(iSaved). For seven this removes nothing; for two it leaves
        // acct0 and acct1.
        for (int i = 6; i >= k.iSaved; --i)
            m_pLogin->GetStore()->RemoveUser(TUtString(("acct" + std::to_string(i)).c_str()));
        ASSERT_EQ(k.iSaved, m_pLogin->GetStore()->GetUserCount());
        // With two saved and acct0 in the input, only acct1 is offered: one row.
        m_pLogin->GetAccountInput()->SetText(Nx::String(k.iSaved == 2 ? "acct0" : ""));
        OpenPopup();
        ASSERT_TRUE(PopupOpen());
        // The bottom anchor moves 20 pixels, one row, so a bare strip of the container lies below
        // the single row.
        if (k.iSaved == 2)
        {
            const Nx::UIAnchor kBottom = Popup()->mRegion.mBottom;
            Popup()->mRegion.SetBottom(kBottom.mRelative, kBottom.mAbsolute + 20.0f);
            Advance(0.01);
        }
        UIArea* pCtrl = m_pList->GetCtrl();
        const Nx::UIRegion& kOuter = Popup()->mRegion;
        // Where the shown rows end: row 0 when one is offered, row 4 for a full page.
        const float fRowsEnd = Row(k.iSaved == 2 ? 0 : 4)->GetWidget()->mRegion.GetBottom();
        auto At = [&](Where e)
        {
            switch (e)
            {
            case ROW:
                return Centre(Row(0)->GetWidget());
            case CLOSE:
                return Centre(Row(0)->GetCloseButton());
            case EMPTY:
                // Midway between the rows' end and the container's bottom, 40 pixels in. That is
                // the bare strip the taller pop-up leaves.
                return Vector2i(int16_t(pCtrl->mRegion.GetLeft() + 40),
                                int16_t((fRowsEnd + pCtrl->mRegion.GetBottom()) / 2));
            case RIM:
                // Two pixels above the pop-up's bottom, inside its 6-pixel border, where the frame
                // itself is hit.
                return Vector2i(int16_t(kOuter.GetLeft() + 40), int16_t(kOuter.GetBottom() - 2));
            case SLIDER:
                return Centre(m_pList->GetSlider());
            case DOWN:
                return Centre(m_pList->GetDownButton());
            case OUTSIDE:
                break;
            }
            return Vector2i(5, 5);
        };
        // The widget that must be under the pointer at each stop other than OUTSIDE.
        const std::map<Where, UIArea*> kHit = {
            {ROW, Row(0)->GetWidget()},     {CLOSE, Row(0)->GetCloseButton()}, {EMPTY, pCtrl}, {RIM, Popup()},
            {SLIDER, m_pList->GetSlider()}, {DOWN, m_pList->GetDownButton()},
        };
        for (Where e : k.path)
        {
            MoveTo(At(e));
            if (e == OUTSIDE)
                continue;
            EXPECT_EQ(kHit.at(e), m_pUI->GetHover()) << "stop " << int(e);
            EXPECT_TRUE(PopupOpen()) << "stop " << int(e);
        }
        // After the last stop, the pop-up is open exactly when the path did not end outside.
        EXPECT_EQ(k.path.back() != OUTSIDE, PopupOpen());
        EXPECT_EQ(k.path.back() != OUTSIDE, Checked(m_pLogin->GetPopupButton()));
    }
}

TEST_F(LoginPanel, AClickOnTheFrameBackgroundClosesThePopupAKeyIsNotTaken)
{
    SaveNumbered(2);
    Open();
    OpenPopup();
    ASSERT_TRUE(PopupOpen());
    UIArea* pFrame = m_pLogin->GetLoginFrame();
    // Inside the frame, beside every widget.
    const Nx::UIRegion& r = pFrame->mRegion;
    // Four pixels in from the frame's bottom-left corner, where the frame itself takes the press.
    PressAt(Vector2i(int16_t(r.GetLeft() + 4), int16_t(r.GetBottom() - 4)));
    EXPECT_FALSE(PopupOpen());
    EXPECT_FALSE(Checked(m_pLogin->GetPopupButton()));
    Vector2i at = Centre(pFrame);
    // The frame's key handler returns false for key 28, so the key is left for others.
    EXPECT_FALSE(pFrame->mOnKey(pFrame, &at, 28, true));
}

// ---- the login panel

TEST_F(LoginPanel, FirstStartShowsEmptyInputsAndStoresLineZero)
{
    Open();
    EXPECT_EQ("", AccountText());
    EXPECT_EQ("", PasswordText());
    EXPECT_FALSE(KeepPassword());
    EXPECT_TRUE(Checked(m_pLogin->GetLineBox(0)));
    EXPECT_FALSE(Checked(m_pLogin->GetLineBox(1)));
    EXPECT_EQ(0, m_kRecord.iLine);
    EXPECT_EQ(m_pLogin->GetAccountInput(), m_pUI->GetKeyboardFocus());
    EXPECT_TRUE(m_pLogin->GetPasswordInput()->GetLine().mEncrypt);
    // The store creates its folder as owner-only (0700) and its database as owner read/write
    // (0600).
    EXPECT_EQ(0700u, LoginModeOf("accounts"));
    EXPECT_EQ(0600u, LoginModeOf("accounts/users.db"));
    CtLoadUsers kOther(".");
    kOther.Initialize();
    // The line chosen on start is saved, so a fresh store reads it back.
    EXPECT_EQ(0, kOther.GetLineID());
}

TEST_F(LoginPanel, AStoredLineOutOfRangeBecomesZeroAndTheBoxesArePaired)
{
    Save({{"abc", "pw"}}, 5);
    Open();
    EXPECT_TRUE(Checked(m_pLogin->GetLineBox(0)));
    EXPECT_FALSE(Checked(m_pLogin->GetLineBox(1)));
    EXPECT_EQ(0, m_kRecord.iLine);
    EXPECT_EQ(0, m_pLogin->GetStore()->GetLineID());
    // The first saved account with its kept password.
    EXPECT_EQ("abc", AccountText());
    EXPECT_EQ("pw", PasswordText());
    EXPECT_TRUE(KeepPassword());

    // The two boxes act as a pair: choosing one clears the other, and the choice reaches both the
    // host and the store.
    Press(m_pLogin->GetLineBox(1));
    EXPECT_FALSE(Checked(m_pLogin->GetLineBox(0)));
    EXPECT_TRUE(Checked(m_pLogin->GetLineBox(1)));
    EXPECT_EQ(1, m_kRecord.iLine);
    EXPECT_EQ(1, m_pLogin->GetStore()->GetLineID());
    Press(m_pLogin->GetLineBox(1));
    EXPECT_TRUE(Checked(m_pLogin->GetLineBox(1))) << "a click on the chosen line keeps it";
    Press(m_pLogin->GetLineBox(0));
    EXPECT_TRUE(Checked(m_pLogin->GetLineBox(0)));
    EXPECT_FALSE(Checked(m_pLogin->GetLineBox(1)));
    EXPECT_EQ(0, m_pLogin->GetStore()->GetLineID());
}

TEST_F(LoginPanel, WithoutBothLineBoxesTheLineIsInert)
{
    // The document is edited so the second line box is no longer named "Telecom", and the panel
    // finds only one box.
    std::string sDoc = dvtest::GetFile(m_scratch / "ui/login.cs");
    const std::string sFrom = "Checkbox = \"Telecom\"";
    ASSERT_NE(std::string::npos, sDoc.find(sFrom));
    sDoc.replace(sDoc.find(sFrom), sFrom.size(), "Checkbox = \"Other\"");
    PutDocument("ui/login_one_line.cs", sDoc);
    Save({}, 1);
    Open("ui/login_one_line");
    EXPECT_EQ(nullptr, m_pLogin->GetLineBox(1));
    EXPECT_EQ(-1, m_kRecord.iLine);
    // With a box missing, SetLine reaches neither the host nor the store.
    m_pLogin->SetLine(0);
    EXPECT_EQ(-1, m_kRecord.iLine);
    EXPECT_EQ(1, m_pLogin->GetStore()->GetLineID());
}

TEST_F(LoginPanel, EmptyTextsFailAtTheButtonWithoutProgress)
{
    Open();
    struct Case
    {
        const char* pcAccount;
        const char* pcPassword;
        const char* pcCall;
    } aCases[] = {{"abc", "", "failed 8"}, {"", "pw", "failed 7"}, {"", "", "failed 7"}};
    for (const Case& c : aCases)
    {
        m_kRecord.vecCalls.clear();
        m_pLogin->GetAccountInput()->SetText(c.pcAccount);
        m_pLogin->GetPasswordInput()->SetText(c.pcPassword);
        Press(m_pLogin->GetLoginButton());
        EXPECT_EQ(std::vector<std::string>{c.pcCall}, m_kRecord.vecCalls) << c.pcAccount;
        EXPECT_EQ(c.pcAccount, AccountText()) << "the inputs stay as they were";
        EXPECT_EQ(c.pcPassword, PasswordText());
        // An empty field fails before any progress frame is shown.
        EXPECT_FALSE(LoginProgressOpen(m_pUI.get()));
    }
}

TEST_F(LoginPanel, TheButtonOpensProgressCallsTheScriptThenLogsInAndEmptiesTheInputs)
{
    Open();
    m_pLogin->GetAccountInput()->SetText("abc");
    m_pLogin->GetPasswordInput()->SetText("pw");
    ASSERT_FALSE(KeepPassword());
    Press(m_pLogin->GetLoginButton());
    // The progress frame is already open when the panel announces the login and when it starts it.
    EXPECT_EQ((std::vector<std::string>{"logining progress", "start abc/pw progress"}), m_kRecord.vecCalls);
    EXPECT_EQ("", AccountText());
    EXPECT_EQ("", PasswordText());
    // The later success keeps the account first, without its password.
    m_pUI->SaveLoginAccount("abc", "pw");
    TUtString sAccount, sPassword;
    m_pLogin->GetStore()->GetUserAt(0, sAccount, sPassword);
    EXPECT_STREQ("abc", sAccount.GetBuffer());
    EXPECT_STREQ("", sPassword.GetBuffer());
}

TEST_F(LoginPanel, KeepPasswordSavesItAndRefillsFromTheLastSuccess)
{
    Save({{"old", ""}});
    Open();
    // The host's last account and password, which the panel puts back in the inputs after it
    // starts a login with keep-password checked.
    m_kRecord.sAccount = "prev";
    m_kRecord.sPassword = "prevpw";
    m_pLogin->GetAccountInput()->SetText("abc");
    m_pLogin->GetPasswordInput()->SetText("pw");
    m_pLogin->GetKeepPassword()->SetState(UIButton::STATE_PRESSED, true);
    // Enter on the focused button acts as a click.
    m_pLogin->GetLoginButton()->SetKeyboardFocus();
    // Enter goes down on the focused login button without acting; it acts on the release.
    KeyDown(28, true);
    EXPECT_TRUE(m_kRecord.vecCalls.empty()) << "the press does not act";
    KeyDown(28, false);
    EXPECT_EQ((std::vector<std::string>{"logining progress", "start abc/pw progress"}), m_kRecord.vecCalls);
    EXPECT_EQ("prev", AccountText());
    EXPECT_EQ("prevpw", PasswordText());
    m_pUI->SaveLoginAccount("abc", "pw");
    // Two accounts, old and abc, with abc first and its password saved because keep-password was
    // checked.
    EXPECT_EQ(2, m_pLogin->GetStore()->GetUserCount());
    EXPECT_STREQ("abc", m_pLogin->GetStore()->GetAccountAt(0).GetBuffer());
    EXPECT_STREQ("pw", m_pLogin->GetStore()->GetPassword("abc").GetBuffer());
}

TEST_F(LoginPanel, EnterInThePasswordInputStartsTheLoginAsTyped)
{
    Open();
    m_pLogin->GetPasswordInput()->SetText("pw");
    m_pLogin->GetPasswordInput()->SetFocus(true);
    // Enter in the password input acts on the press. The recorded text has no " progress" even
    // though the frame is open right after, and there is no "logining" entry.
    KeyDown(28, true);
    EXPECT_EQ(std::vector<std::string>{"start /pw"}, m_kRecord.vecCalls) << "the empty account goes as it is";
    EXPECT_TRUE(LoginProgressOpen(m_pUI.get()));
    EXPECT_EQ("pw", PasswordText()) << "the inputs are not reset";
    // The release starts nothing more.
    KeyDown(28, false);
    EXPECT_EQ(1u, m_kRecord.vecCalls.size());
}

TEST_F(LoginPanel, OutsideTheLoginStageTheButtonOnlyResetsTheInputs)
{
    Open();
    // Outside the login stage the button only empties the inputs and the host receives no call.
    m_kRecord.bInStage = false;
    m_pLogin->GetAccountInput()->SetText("abc");
    m_pLogin->GetPasswordInput()->SetText("pw");
    Press(m_pLogin->GetLoginButton());
    EXPECT_TRUE(m_kRecord.vecCalls.empty());
    EXPECT_EQ("", AccountText());
    EXPECT_EQ("", PasswordText());
    m_pLogin->GetPasswordInput()->SetText("pw");
    m_pLogin->GetPasswordInput()->SetFocus(true);
    // Enter in the password input does nothing outside the stage either.
    KeyDown(28, true);
    EXPECT_TRUE(m_kRecord.vecCalls.empty());
}

TEST_F(LoginPanel, TypingASavedAccountFillsItsPassword)
{
    Save({{"abc", "pw"}, {"other", "x"}});
    Open();
    m_pLogin->GetAccountInput()->SetText(Nx::String());
    m_pLogin->GetPasswordInput()->SetText(Nx::String());
    m_pLogin->GetAccountInput()->SetFocus(true);
    // "ab" matches no saved account exactly, so the password stays empty.
    Type("ab");
    EXPECT_EQ("ab", AccountText());
    EXPECT_EQ("", PasswordText());
    EXPECT_FALSE(KeepPassword());
    Type("c");
    EXPECT_EQ("abc", AccountText());
    EXPECT_EQ("pw", PasswordText());
    EXPECT_TRUE(KeepPassword());
    // Backspace erases, then the password goes with the match.
    KeyDown(14, true);
    KeyDown(14, false);
    EXPECT_EQ("ab", AccountText());
    EXPECT_EQ("", PasswordText());
    EXPECT_FALSE(KeepPassword());
    // "abC" does not match "abc", since letter case matters.
    Type("C");
    EXPECT_EQ("", PasswordText()) << "letter case matters";
}

TEST_F(LoginPanel, TabGoesFromAccountToPasswordToTheButtonAndBack)
{
    Save({{"abc", "secret"}});
    Open();
    Nx::UIInput* pAccount = m_pLogin->GetAccountInput();
    Nx::UIInput* pPassword = m_pLogin->GetPasswordInput();
    ASSERT_EQ(pAccount, m_pUI->GetKeyboardFocus());
    // Tab (15) moves focus on the press. On the release, the newly focused input selects its whole
    // text: caret 6 for "secret" and 3 for "abc".
    KeyDown(15, true);
    EXPECT_EQ(pPassword, m_pUI->GetKeyboardFocus());
    KeyDown(15, false);
    EXPECT_EQ(0u, pPassword->GetLine().GetAnchor());
    EXPECT_EQ(6u, pPassword->GetLine().GetCaret()) << "the whole password selected";
    KeyDown(15, true);
    EXPECT_EQ(m_pLogin->GetLoginButton(), m_pUI->GetKeyboardFocus());
    KeyDown(15, false);
    // A Tab released on the login button does not press it.
    EXPECT_TRUE(m_kRecord.vecCalls.empty());
    KeyDown(15, true);
    EXPECT_EQ(pAccount, m_pUI->GetKeyboardFocus());
    KeyDown(15, false);
    EXPECT_EQ(0u, pAccount->GetLine().GetAnchor());
    EXPECT_EQ(3u, pAccount->GetLine().GetCaret()) << "the whole account selected";
    // Enter in the account input goes on to the password.
    KeyDown(28, true);
    EXPECT_EQ(pPassword, m_pUI->GetKeyboardFocus());
    EXPECT_TRUE(m_kRecord.vecCalls.empty());
}

TEST_F(LoginPanel, AMissingWidgetLeavesThePanelInertWithoutALogLine)
{
    Save({{"abc", "pw"}});
    const std::string sDoc = dvtest::GetFile(m_scratch / "ui/login.cs");
    // Each name is renamed in turn. Without "Keep Psw" the panel binds nothing, has no store and
    // reports nothing. Without "Accounts Slider" the list fails with a report and the panel
    // neither fills its inputs nor sets a line.
    for (const char* pcName : {"Keep Psw", "Accounts Slider"})
    {
        SCOPED_TRACE(pcName);
        const bool bMain = std::string(pcName) == "Keep Psw";
        std::string s = sDoc;
        const std::string sFrom = std::string("\"") + pcName + "\"";
        ASSERT_NE(std::string::npos, s.find(sFrom));
        s.replace(s.find(sFrom), sFrom.size(), "\"Renamed\"");
        PutDocument("ui/login_broken.cs", s);
        // The previous panel and the root are cleared, so the edited document loads on its own.
        // The reports are emptied so the count starts at zero.
        m_pUI->ReleaseLoginPanel();
        m_pUI->ClearRoot();
        m_kReports.Clear();
        Open("ui/login_broken");
        if (bMain)
        {
            EXPECT_TRUE(m_pLogin->GetLoginButton()->mOnKey.empty()) << "nothing bound";
            EXPECT_EQ(nullptr, m_pLogin->GetStore());
            EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
        }
        else
        {
            EXPECT_NE(std::string::npos, m_kReports.LastText().find("CtUIAccounts init failed"))
                << m_kReports.Dump();
            EXPECT_EQ("", AccountText()) << "the inputs are not filled from the store";
            EXPECT_FALSE(Checked(m_pLogin->GetLineBox(0))) << "nor the line set";
        }
    }
}
TEST_F(LoginPanel, AReleasedPanelLeavesItsWidgetsHiddenAndDeaf)
{
    SaveNumbered(3);
    Open();
    OpenPopup();
    UIButton* pButton = m_pLogin->GetLoginButton();
    UIButton* pRow = Row(0)->GetWidget();
    UIArea* pFrame = m_pLogin->GetLoginFrame();
    Nx::UIInput* pAccount = m_pLogin->GetAccountInput();
    // The pointers taken above outlive the panel. Only the widgets themselves, which stay with the
    // UI, are checked below.
    m_pUI->ReleaseLoginPanel();
    ASSERT_EQ(nullptr, m_pUI->GetUILogin());
    EXPECT_TRUE(pButton->mOnKey.empty());
    EXPECT_TRUE(pRow->mOnKey.empty());
    EXPECT_TRUE(pRow->mOnMouseOver.empty());
    EXPECT_TRUE(pAccount->mOnChar.empty());
    EXPECT_TRUE(pAccount->mOnFocus.empty());
    EXPECT_FLOAT_EQ(0.0f, pFrame->mRegion.GetRelativeAlpha()) << "the frame leaves with its stage";
    // Input that still reaches the widgets finds nobody.
    pAccount->SetFocus(true);
    Type("x");
    KeyDown(15, true);
    // Nulled because the panel is freed; TearDown's second release finds no panel.
    m_pLogin = nullptr;
}

TEST_F(LoginPanel, AFailedLoginShowsItsTextUnlessTheScriptShowsBoxes)
{
    // A text table with two entries, "2060" and "2072". In the cases below, code 2 shows "wrong"
    // and code 9 has no text.
    ASSERT_TRUE(
        m_texts.LoadTable(ClientTest::PutTable(m_scratch, "text.tab",
                                               ClientTest::TableText({{"2060", "T2060"}, {"2072", "wrong"}}))
                              .c_str(),
                          0));
    Open();
    // Every stage script can call Nx_MsgBox; this one's failure hook did not.
    Nx::CLuaState kScript;
    // The script defines an Nx_MsgBox that shows nothing, so the function exists but no box comes
    // from it.
    std::unique_ptr<Nx::CLuaFunction> pChunk(kScript.LoadBuffer("login", "function Nx_MsgBox() end"));
    ASSERT_NE(nullptr, pChunk);
    pChunk->CallNoArgs();
    struct
    {
        const char* pcWhat;
        Nx::CLuaState* pScript;
        bool bScriptBox; // the login script's hook put up a box of its own
        int iCode;
        std::vector<std::string> kShown;
    } const kCases[] = {
        {"no script", nullptr, false, 2, {"wrong"}},
        {"a script that showed nothing", &kScript, false, 2, {"wrong"}},
        {"a code without a text", &kScript, false, 9, {}},
        {"the script showed its own", &kScript, true, 2, {"script's"}},
    };
    for (const auto& c : kCases)
    {
        // Each case starts with no boxes and none recorded.
        m_pUI->DiscardMessageBoxes();
        m_pUI->m_kBoxes.clear();
        m_pUI->SetScriptState(c.pScript);
        // A box put up by the script first. The failure must then add none of its own.
        if (c.bScriptBox)
            m_pUI->ShowMsgBox(Nx::MsgBoxRequest::Notice("script's", "T"));
        m_pUI->ShowLoginFailure(c.iCode);
        std::vector<std::string> kShown;
        for (const Nx::MsgBoxRequest& kBox : m_pUI->m_kBoxes)
            kShown.push_back(kBox.sContent);
        EXPECT_EQ(c.kShown, kShown) << c.pcWhat;
        if (!c.bScriptBox && !c.kShown.empty())
        {
            // The panel's own failure box carries this fixed title.
            EXPECT_EQ("提示", m_pUI->m_kBoxes[0].sTitle) << c.pcWhat;
        }
    }
    // The script state is detached before kScript goes out of scope.
    m_pUI->SetScriptState(nullptr);
}
} // namespace
