// The login screen drawn for real (Mesa under Xvfb) in a whole client against
// the local platform server over 127.0.0.1: the login panel from the
// install's "login" document, the account and password typed as SDL text
// events and "Login Button" clicked. The frames read back show the typed
// account, the progress window, then the lobby without the login frame; the
// account is saved first in accounts/users.db (mode 0600). A wrong password
// is told in one box: the login script's own, or the client's when the
// script shows none. The frames are saved as loginui_*.png (the long list's
// slider as login_slider_*.png) in the folder the test program started in.
#include "RoomRoadXvfb.h"

#include "features/CtLoadUsers.h"
#include "lobbyui/CtUIAccounts.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUIProgress.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const kLoginWindowPassword = "Pw-window-5";

class LoginWindowXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"Pw-window-5\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 8;\n";
    }
    const char* ScenarioName() const override { return "loginwindow.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        Nx::InstallLoginPanel(kUI);
        RoomRoadXvfb::InstallPanels(kUI);
    }

    Nx::CtUILogin* Panel() { return dynamic_cast<Nx::CtUILogin*>(UI().GetUILogin()); }
    // Types into the input after a click on it.
    void TypeInto(Nx::UIInput* pInput, const char* pcText)
    {
        PushClick(Centre(pInput));
        Rounds(3);
        PushText(pcText);
        Rounds(3);
    }
    // The same point differs between two frames by more than a shade.
    static bool Differs(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    }
    // Types the account and a wrong password and clicks the login button;
    // once the login has failed, the boxes shown.
    std::vector<std::string> FailALogin()
    {
        Nx::CtUILogin* pPanel = Panel();
        EXPECT_NE(nullptr, pPanel) << Dump();
        if (pPanel == nullptr)
            return {};
        Rounds(5);
        TypeInto(pPanel->GetAccountInput(), "alice");
        TypeInto(pPanel->GetPasswordInput(), "not-it");
        PushClick(Centre(pPanel->GetLoginButton()));
        EXPECT_TRUE(RoundsUntil([&] { return !ShownBoxes().empty(); }, 600)) << Dump();
        Rounds(5);
        EXPECT_FALSE(ProgressShown());
        EXPECT_NE(nullptr, Panel()) << "the login stage stays";
        EXPECT_EQ(nullptr, Lobby());
        return ShownBoxes();
    }
};

unsigned LoginWindowModeOf(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}
} // namespace

TEST_F(LoginWindowXvfb, TheTypedAccountLogsInThroughThePanelAndIsSavedFirst)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    ASSERT_NE(nullptr, pPanel->GetLoginFrame()) << "the login document was read";
    Rounds(5);
    OpenFrame();
    const Nx::Vector2i kAccountAt = Centre(pPanel->GetAccountInput());
    const Nx::Vector2i kMiddle(WIDTH / 2, HEIGHT / 2);
    const std::array<int, 3> kEmptyInput = PixelAt(kAccountAt.x - 40, kAccountAt.y);
    const std::array<int, 3> kMiddleBefore = PixelAt(kMiddle.x, kMiddle.y);
    CloseFrame();

    TypeInto(pPanel->GetAccountInput(), "alice");
    TypeInto(pPanel->GetPasswordInput(), kLoginWindowPassword);
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    EXPECT_STREQ(kLoginWindowPassword, pPanel->GetPasswordText().GetBuffer());
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("loginui_typed.png"));
    // The typed account shows in its input.
    bool bText = false;
    for (int x = int(pPanel->GetAccountInput()->mRegion.GetLeft()) + 2; x < kAccountAt.x && !bText; ++x)
        bText = Differs(kEmptyInput, PixelAt(x, kAccountAt.y));
    EXPECT_TRUE(bText) << "no text drawn in the account input";
    CloseFrame();

    PushClick(Centre(pPanel->GetLoginButton()));
    ASSERT_TRUE(RoundsUntil([this] { return ProgressShown() || Lobby(); }, 200)) << Dump();
    if (!Lobby())
    {
        OpenFrame();
        EXPECT_TRUE(SaveFrameAs("loginui_progress.png"));
        EXPECT_TRUE(Differs(kMiddleBefore, PixelAt(kMiddle.x, kMiddle.y))) << "the progress window is drawn";
        CloseFrame();
    }
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    Rounds(5);
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("loginui_lobby.png"));
    // The login frame went with its stage.
    EXPECT_FALSE(Differs(PixelAt(5, 5), PixelAt(kAccountAt.x, kAccountAt.y)))
        << "the login frame is still drawn";
    CloseFrame();
    EXPECT_EQ(nullptr, UI().GetUILogin());

    const std::string sStore = m_kDir / "lobby/accounts/users.db";
    EXPECT_EQ(0600u, LoginWindowModeOf(sStore));
    EXPECT_EQ(0700u, LoginWindowModeOf(m_kDir / "lobby/accounts"));
    CtLoadUsers kStore(m_kDir / "lobby");
    kStore.Initialize();
    ASSERT_LE(1, kStore.GetUserCount());
    EXPECT_STREQ("alice", kStore.GetAccountAt(0).GetBuffer());
    EXPECT_STREQ("", kStore.GetPassword("alice").GetBuffer()) << "keep-password was off";
}

TEST_F(LoginWindowXvfb, AWrongPasswordShowsTheSampleScriptsFailureBox)
{
    // The install's login script in place of the test's.
    ASSERT_TRUE(
        dvtest::PutFile(m_kDir / "lobby/ai/login.es", dvtest::GetFile(DV_INSTALL_DIR "/lobby/ai/login.es")));
    LoginAt(m_pServer->GetMasterLoginPort());
    // The script's own box, and no second one from the client.
    EXPECT_EQ(std::vector<std::string>{"提示: 密码错误。"}, FailALogin());
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("loginui_failed.png"));
    CloseFrame();
}

TEST_F(LoginWindowXvfb, AWrongPasswordIsToldWhenTheLoginScriptShowsNothing)
{
    // The test's login script hears the failure and shows nothing: the
    // client tells it with the text table's line.
    EXPECT_EQ(std::vector<std::string>{"提示: 密码错误。"}, FailALogin());
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("loginui_failed_quiet_script.png"));
    CloseFrame();
}

namespace
{
// Two accounts saved by earlier runs: alice with her password kept, bob
// without one.
class SavedLoginWindowXvfb : public LoginWindowXvfb
{
protected:
    void PrepareInstall() override
    {
        CtLoadUsers kStore(m_kDir / "lobby");
        kStore.Initialize();
        kStore.AddUser("bob", "", true, -1);
        kStore.AddUser("alice", kLoginWindowPassword, true, -1);
    }
    // acct1 to acctN saved in front of the others.
    void SaveNumbered(int n)
    {
        for (int i = 1; i <= n; ++i)
            Panel()->GetStore()->AddUser(TUtString(("acct" + std::to_string(i)).c_str()), TUtString(), true,
                                         -1);
    }
    Nx::CtUIAccountItem* Row(int i)
    {
        return static_cast<Nx::CtUIAccountItem*>(Panel()->GetAccountList()->GetRow(i));
    }
    static bool RowShown(Nx::CtUIAccountItem* pRow)
    {
        return pRow->GetWidget() && pRow->GetWidget()->mRegion.GetRelativeAlpha() > 0 &&
               pRow->GetWidget()->ReceivesEvents();
    }
    std::vector<std::string> ShownAccounts()
    {
        std::vector<std::string> kShown;
        for (int i = 0; i < Panel()->GetAccountList()->GetRowCount(); ++i)
            if (RowShown(Row(i)))
                kShown.push_back(Panel()->GetAccountList()->GetRowAccount(Row(i)->GetWidget()).GetBuffer());
        return kShown;
    }
    // Pixels inside the area's two-pixel rim darker than its light face: the
    // mark drawn on it (an arrow, a cross), in the open frame.
    static int MarkPixels(const Nx::UIArea* pArea)
    {
        const Nx::UIRegion& m = pArea->mRegion;
        int iMark = 0;
        for (int y = int(m.GetTop()) + 2; y < int(m.GetBottom()) - 2; ++y)
            for (int x = int(m.GetLeft()) + 2; x < int(m.GetRight()) - 2; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                iMark += c[0] + c[1] + c[2] < 450 ? 1 : 0;
            }
        return iMark;
    }
    // The mean colour of the slider's width between two heights (a pixel in
    // from each side) in the open frame.
    static std::array<int, 3> MeanAcross(const Nx::UISlider* pSlider, float fTop, float fBottom)
    {
        const Nx::UIRegion& r = pSlider->mRegion;
        std::array<int, 3> kSum = {0, 0, 0};
        int iCount = 0;
        for (int y = int(fTop) + 1; y < int(fBottom) - 1; ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()) - 1; ++x, ++iCount)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                for (size_t i = 0; i < 3; ++i)
                    kSum[i] += c[i];
            }
        for (int& i : kSum)
            i /= std::max(iCount, 1);
        return kSum;
    }
    // Dark pixels in the first 40 of a row's label, in the open frame: its
    // text drawn over its ground.
    int LabelTextPixels(int iRow)
    {
        const Nx::UIRegion& r = Row(iRow)->GetAccountLabel()->mRegion;
        int iDark = 0;
        for (int y = int(r.GetTop()) + 1; y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetLeft()) + 40; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                iDark += c[0] + c[1] + c[2] < 200 ? 1 : 0;
            }
        return iDark;
    }
    // The pop-up grown a row below its rows, as a taller layout leaves it:
    // a bare part of its container there.
    void GrowPopupByARow()
    {
        Nx::UIArea* pFrame = Panel()->GetAccountList()->GetFrame();
        const Nx::UIAnchor kBottom = pFrame->mRegion.mBottom;
        pFrame->mRegion.SetBottom(kBottom.mRelative, kBottom.mAbsolute + 20.0f);
        Rounds(2);
    }
    // The pop-up's height for rows of the template: they lie inside its
    // face's border.
    float RowsHigh(int iRows)
    {
        Nx::CtUIAccounts* pList = Panel()->GetAccountList();
        const Nx::UIWindow* pWindow = dynamic_cast<const Nx::UIWindow*>(pList->GetFrame());
        const float fRow = Row(0)->GetWidget()->mRegion.GetHeight();
        return float(iRows) * fRow + (pWindow ? pWindow->GetHeightAroundClient() : 0.0f);
    }
    // The points of a window rectangle (clipped to the window) where two
    // whole frames differ by more than a shade.
    static int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float fLeft,
                             float fTop, float fRight, float fBottom)
    {
        int iChanged = 0;
        for (int y = std::max(0, int(fTop)); y < std::min(HEIGHT, int(fBottom)); ++y)
            for (int x = std::max(0, int(fLeft)); x < std::min(WIDTH, int(fRight)); ++x)
            {
                const size_t i = (size_t(HEIGHT - 1 - y) * size_t(WIDTH) + size_t(x)) * 4;
                iChanged +=
                    std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24
                        ? 1
                        : 0;
            }
        return iChanged;
    }
    static int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                             const Nx::UIRegion& r)
    {
        return ChangedPixels(a, b, r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom());
    }
    // The frame as shown now, read back whole, saved under the name given.
    std::vector<uint8_t> ShownFrame(const char* pcShot = nullptr)
    {
        OpenFrame();
        if (pcShot)
        {
            EXPECT_TRUE(SaveFrameAs(pcShot));
        }
        std::vector<uint8_t> kPixels = WholeFrame();
        CloseFrame();
        return kPixels;
    }
    // The open frame, read back whole (bottom row first, as GL gives it).
    static std::vector<uint8_t> WholeFrame()
    {
        std::vector<uint8_t> kPixels(size_t(WIDTH) * size_t(HEIGHT) * 4);
        Nx::gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, kPixels.data());
        return kPixels;
    }
    // The open pop-up's rows are drawn inside the border of its face and
    // nowhere else: from its top edge down to a margin below it and out to
    // a margin at each side, only its client region changes when the rows
    // are hidden. The frame with the rows goes to the shot named.
    void ExpectRowsInsideThePopup(const char* pcShot)
    {
        Nx::CtUIAccounts* pList = Panel()->GetAccountList();
        Nx::UIArea* pFrame = pList->GetFrame();
        OpenFrame();
        EXPECT_TRUE(SaveFrameAs(pcShot));
        const std::vector<uint8_t> kWith = WholeFrame();
        CloseFrame();
        std::vector<Nx::UIArea*> kShown;
        for (int i = 0; i < pList->GetRowCount(); ++i)
            if (RowShown(Row(i)))
                kShown.push_back(Row(i)->GetWidget());
        // The UI lays its quads out in the client's round, not at the draw.
        for (Nx::UIArea* pRow : kShown)
            pRow->SetAlpha(0.0f, 0);
        Rounds(2);
        OpenFrame();
        const std::vector<uint8_t> kWithout = WholeFrame();
        CloseFrame();
        for (Nx::UIArea* pRow : kShown)
            pRow->SetAlpha(1.0f, 0);
        Rounds(2);

        const Nx::UIRegion& kOuter = pFrame->mRegion;
        const Nx::UIRegion& kInner = *pFrame->GetRegion();
        const int iMargin = 24;
        int iInside = 0, iOutside = 0;
        std::string sFirst;
        for (int y = std::max(0, int(kOuter.GetTop()));
             y < std::min(HEIGHT, int(kOuter.GetBottom()) + iMargin); ++y)
            for (int x = std::max(0, int(kOuter.GetLeft()) - iMargin);
                 x < std::min(WIDTH, int(kOuter.GetRight()) + iMargin); ++x)
            {
                const size_t i = (size_t(HEIGHT - 1 - y) * size_t(WIDTH) + size_t(x)) * 4;
                const int iDiff = std::abs(kWith[i] - kWithout[i]) +
                                  std::abs(kWith[i + 1] - kWithout[i + 1]) +
                                  std::abs(kWith[i + 2] - kWithout[i + 2]);
                if (iDiff <= 24)
                    continue;
                if (x >= int(kInner.GetLeft()) && x < int(kInner.GetRight()) && y >= int(kInner.GetTop()) &&
                    y < int(kInner.GetBottom()))
                    ++iInside;
                else if (iOutside++ == 0)
                    sFirst = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_GT(iInside, 100) << pcShot << ": the rows are drawn";
        EXPECT_EQ(0, iOutside) << pcShot << ": pixels drawn by the rows outside the client region ("
                               << kInner.GetLeft() << "," << kInner.GetTop() << " to " << kInner.GetRight()
                               << "," << kInner.GetBottom() << ") of the pop-up (" << kOuter.GetLeft() << ","
                               << kOuter.GetTop() << " to " << kOuter.GetRight() << "," << kOuter.GetBottom()
                               << "), the first at " << sFirst;
    }
};
} // namespace

// The pop-up opened by its button, drawn: the saved accounts other than the
// one in the input, each in a row with its label in dark text, inside the
// pop-up's border; picking one fills the account and its kept password
// (none for bob).
TEST_F(SavedLoginWindowXvfb, ThePopupListsTheSavedAccountsAndAPickFillsTheInputs)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Rounds(5);
    // The last login's account starts in the input with its kept password.
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    EXPECT_STREQ(kLoginWindowPassword, pPanel->GetPasswordText().GetBuffer());

    const struct
    {
        const char* pcShown;
        const char* pcPassword;
        bool bKept;
        const char* pcShot;
    } aPicks[] = {
        {"bob", "", false, "loginui_popup.png"},
        {"alice", kLoginWindowPassword, true, "loginui_popup_again.png"},
    };
    for (const auto& k : aPicks)
    {
        PushClick(Centre(pPanel->GetPopupButton()));
        Rounds(5);
        ASSERT_TRUE(pPanel->GetAccountList()->IsOpen()) << k.pcShown;
        ASSERT_EQ(std::vector<std::string>{k.pcShown}, ShownAccounts());
        ExpectRowsInsideThePopup(k.pcShot);
        ASSERT_NE(nullptr, Row(0)->GetAccountLabel());
        OpenFrame();
        // The row's label draws dark text over its ground.
        EXPECT_GT(LabelTextPixels(0), 5) << k.pcShown << "'s row shows no text";
        // The popup button's arrow and the row's close mark, dark on light
        // faces (inside their two-pixel rims).
        for (Nx::UIArea* pMarked : {static_cast<Nx::UIArea*>(pPanel->GetPopupButton()),
                                    static_cast<Nx::UIArea*>(Row(0)->GetCloseButton())})
            EXPECT_GT(MarkPixels(pMarked), 3) << pMarked->mName.c_str() << " shows no mark";
        CloseFrame();

        PushClick(Centre(Row(0)->GetWidget()));
        Rounds(5);
        EXPECT_FALSE(pPanel->GetAccountList()->IsOpen());
        EXPECT_STREQ(k.pcShown, pPanel->GetAccountText().GetBuffer());
        EXPECT_STREQ(k.pcPassword, pPanel->GetPasswordText().GetBuffer());
        EXPECT_EQ(k.bKept, (pPanel->GetKeepPassword()->GetState() & Nx::UIButton::STATE_PRESSED) != 0);
    }

    // Another account typed: each saved one is offered, in rows inside the
    // pop-up's border, and so when one is left after the first is forgotten.
    pPanel->GetAccountInput()->SetText(Nx::String(""));
    TypeInto(pPanel->GetAccountInput(), "carol");
    ASSERT_STREQ("carol", pPanel->GetAccountText().GetBuffer());
    PushClick(Centre(pPanel->GetPopupButton()));
    Rounds(5);
    ASSERT_TRUE(pPanel->GetAccountList()->IsOpen());
    const std::vector<std::string> kBoth = ShownAccounts();
    ASSERT_EQ(2u, kBoth.size());
    ExpectRowsInsideThePopup("loginui_popup_typed_two.png");
    PushClick(Centre(Row(0)->GetCloseButton()));
    Rounds(5);
    ASSERT_TRUE(pPanel->GetAccountList()->IsOpen());
    ASSERT_EQ(std::vector<std::string>{kBoth[1]}, ShownAccounts());
    ExpectRowsInsideThePopup("loginui_popup_typed.png");
}

// Eight saved accounts, seven listed (one is in the input), more than the
// pop-up's five rows: its slider is drawn, a thumb of five sevenths of the
// track unlike its track and a track unlike the pop-up's ground under it,
// with a mark on each arrow. The wheel over the rows to their end shows the
// last five listed, no row empty, and takes the thumb from the top of the
// track to its bottom, drawn there. The
// frames are saved as login_slider_drawn.png and login_slider_scrolled.png.
TEST_F(SavedLoginWindowXvfb, ALongListsSliderDrawsItsTrackThumbAndArrows)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Nx::CtUIAccounts* pList = pPanel->GetAccountList();
    Rounds(5);
    SaveNumbered(6);
    ASSERT_EQ(8, pPanel->GetStore()->GetUserCount());
    PushClick(Centre(pPanel->GetPopupButton()));
    Rounds(5);
    ASSERT_TRUE(pList->IsOpen());
    Nx::UISlider* pSlider = pList->GetSlider();
    ASSERT_GT(pSlider->mRegion.GetRelativeAlpha(), 0.0f) << "the slider is shown";
    const Nx::UIRegion& kBar = pSlider->mRegion;
    const float fTop = kBar.GetTop(), fBottom = kBar.GetBottom();
    ASSERT_EQ(1.0f, pSlider->GetValue());
    const float fKnobStart = pSlider->mKnobStart, fKnobEnd = pSlider->mKnobEnd;
    // The thumb at the top of the track; below it is track only.
    const bool bThumb = fKnobEnd - fKnobStart >= 6.0f && fBottom - fKnobEnd >= 6.0f;
    EXPECT_TRUE(bThumb) << "a thumb of some length with track below it, not from " << fKnobStart << " to "
                        << fKnobEnd << " on " << fTop << " to " << fBottom;
    EXPECT_EQ(fTop, fKnobStart);
    const float fBelowThumb = fKnobEnd;

    // The ground under the slider, with the slider hidden.
    pSlider->SetAlpha(0.0f, 0);
    Rounds(2);
    OpenFrame();
    const std::array<int, 3> kGround = MeanAcross(pSlider, fBelowThumb, fBottom);
    CloseFrame();
    pSlider->SetAlpha(1.0f, 0);
    Rounds(2);

    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("login_slider_drawn.png"));
    const std::array<int, 3> kThumb = MeanAcross(pSlider, fKnobStart, fKnobEnd);
    const std::array<int, 3> kTrack = MeanAcross(pSlider, fBelowThumb, fBottom);
    const int iUpMark = MarkPixels(pList->GetUpButton());
    const int iDownMark = MarkPixels(pList->GetDownButton());
    CloseFrame();
    const auto Distance = [](const std::array<int, 3>& a, const std::array<int, 3>& b)
    { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); };
    EXPECT_GT(Distance(kTrack, kGround), 90) << "the track is drawn over the pop-up's ground";
    EXPECT_GT(iUpMark, 3) << "the up arrow shows no mark";
    EXPECT_GT(iDownMark, 3) << "the down arrow shows no mark";
    ASSERT_TRUE(bThumb);
    EXPECT_GT(Distance(kThumb, kTrack), 90) << "the thumb stands out of its track";

    // Seven accounts listed (alice is in the input): the thumb is five
    // sevenths of the track.
    EXPECT_NEAR(5.0f / 7.0f * (fBottom - fTop), fKnobEnd - fKnobStart, 1.0f);

    // The wheel over the rows, down past their end: the last page, every
    // row of it filled, the thumb at the bottom of the track, and track
    // where it was.
    PushMouse(Centre(Row(0)->GetWidget()), 0);
    Rounds(2);
    dvtest::PushWheel(WindowID(), -10);
    Rounds(5);
    ASSERT_TRUE(pList->IsOpen());
    EXPECT_EQ(7 - pList->GetPageSize(), pList->GetFirstRow());
    std::vector<std::string> kLastPage;
    for (int i = 0; i < pPanel->GetStore()->GetUserCount(); ++i)
        if (std::string(pPanel->GetStore()->GetAccountAt(i).GetBuffer()) != "alice")
            kLastPage.push_back(pPanel->GetStore()->GetAccountAt(i).GetBuffer());
    ASSERT_EQ(7u, kLastPage.size());
    kLastPage.erase(kLastPage.begin(), kLastPage.begin() + 2);
    EXPECT_EQ(kLastPage, ShownAccounts()) << "the last page holds a listed account in every row";
    EXPECT_EQ(0.0f, pSlider->GetValue());
    EXPECT_EQ(fBottom, pSlider->mKnobEnd);
    EXPECT_GT(pSlider->mKnobStart, fKnobStart + 6.0f) << "the thumb moved down";
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("login_slider_scrolled.png"));
    const std::array<int, 3> kMovedThumb = MeanAcross(pSlider, pSlider->mKnobStart, pSlider->mKnobEnd);
    // Where the thumb was and no longer is.
    const std::array<int, 3> kWhereItWas = MeanAcross(pSlider, fKnobStart, pSlider->mKnobStart);
    CloseFrame();
    EXPECT_LT(Distance(kMovedThumb, kThumb), 30) << "the thumb is drawn at the bottom";
    EXPECT_LT(Distance(kWhereItWas, kTrack), 30) << "the track is drawn where the thumb was";
}

// Whatever was done in the open pop-up before (the pointer resting on the
// empty part below the rows a taller layout leaves, a click there, a press there let go over a
// row, a click on its rim, its slider or an arrow), a click on a row then
// picks that row: the pop-up closes and the row's account and kept password
// fill the inputs; the click does not land on the password input under the
// pop-up. The frame before each pick is saved as loginui_pick_<case>.png.
TEST_F(SavedLoginWindowXvfb, ARowIsPickedWhateverWasDoneInTheOpenListBefore)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Nx::CtUIAccounts* pList = pPanel->GetAccountList();
    Rounds(5);
    enum Before
    {
        REST_ON_EMPTY,
        CLICK_EMPTY,
        PRESS_EMPTY_RELEASE_ON_ROW,
        CLICK_RIM,
        CLICK_SLIDER,
        CLICK_DOWN_ARROW,
    };
    const struct
    {
        const char* pcWhat;
        Before eBefore;
        bool bLongStore; // more accounts than a page: the slider and arrows shown
    } aCases[] = {
        {"rest_on_empty", REST_ON_EMPTY, false},
        {"click_empty", CLICK_EMPTY, false},
        {"press_empty_release_on_row", PRESS_EMPTY_RELEASE_ON_ROW, false},
        {"click_rim", CLICK_RIM, false},
        {"click_slider", CLICK_SLIDER, true},
        {"click_down_arrow", CLICK_DOWN_ARROW, true},
    };
    bool bLong = false;
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        if (k.bLongStore && !bLong)
        {
            SaveNumbered(6);
            bLong = true;
        }
        PushClick(Centre(pPanel->GetPopupButton()));
        Rounds(5);
        ASSERT_TRUE(pList->IsOpen());
        // One account listed: the pop-up is one row high, with no empty part
        // but for a taller layout.
        if (!k.bLongStore)
            GrowPopupByARow();
        Nx::UIArea* pFrame = pList->GetFrame();
        Nx::UIArea* pRow = Row(0)->GetWidget();
        ASSERT_TRUE(RowShown(Row(0)));
        // The empty part: the row container below the last row shown.
        float fLastBottom = pRow->mRegion.GetBottom();
        for (int i = 1; i < pList->GetRowCount(); ++i)
            if (RowShown(Row(i)))
                fLastBottom = std::max(fLastBottom, Row(i)->GetWidget()->mRegion.GetBottom());
        const Nx::UIRegion& kCtrl = pList->GetCtrl()->mRegion;
        const Nx::Vector2i kEmpty(int16_t(kCtrl.GetLeft() + 40),
                                  int16_t((fLastBottom + kCtrl.GetBottom()) / 2));
        const Nx::UIRegion& kOuter = pFrame->mRegion;
        const Nx::Vector2i kRim(int16_t(kOuter.GetLeft() + 40), int16_t(kOuter.GetBottom() - 2));
        switch (k.eBefore)
        {
        case REST_ON_EMPTY:
        case CLICK_EMPTY:
        case PRESS_EMPTY_RELEASE_ON_ROW:
            ASSERT_GE(kCtrl.GetBottom() - fLastBottom, 10.0f) << "an empty part below the rows";
            ASSERT_EQ(pList->GetCtrl(), UI().HitTest(kEmpty));
            if (k.eBefore == REST_ON_EMPTY)
                PushMouse(kEmpty, 0);
            else if (k.eBefore == CLICK_EMPTY)
                PushClick(kEmpty);
            else
            {
                PushMouse(kEmpty, SDL_MOUSEBUTTONDOWN);
                Rounds(2);
                PushMouse(Centre(pRow), 0);
                Rounds(2);
                PushMouse(Centre(pRow), SDL_MOUSEBUTTONUP);
            }
            break;
        case CLICK_RIM:
            ASSERT_GE(kOuter.GetBottom() - pFrame->GetRegion()->GetBottom(), 3.0f) << "a rim below the rows";
            ASSERT_EQ(pFrame, UI().HitTest(kRim));
            PushClick(kRim);
            break;
        case CLICK_SLIDER:
            ASSERT_EQ(pList->GetSlider(), UI().HitTest(Centre(pList->GetSlider())));
            PushClick(Centre(pList->GetSlider()));
            break;
        case CLICK_DOWN_ARROW:
            ASSERT_EQ(pList->GetDownButton(), UI().HitTest(Centre(pList->GetDownButton())));
            PushClick(Centre(pList->GetDownButton()));
            break;
        }
        Rounds(5);
        if (!pList->IsOpen())
        {
            ADD_FAILURE() << "what was done inside the pop-up closed it";
            continue;
        }
        const std::string sPick = pList->GetRowAccount(pRow).GetBuffer();
        ASSERT_FALSE(sPick.empty());
        ASSERT_NE(sPick, std::string(pPanel->GetAccountText().GetBuffer()));
        OpenFrame();
        EXPECT_TRUE(SaveFrameAs(std::string("loginui_pick_") + k.pcWhat + ".png"));
        CloseFrame();

        PushMouse(Centre(pRow), 0);
        Rounds(3);
        EXPECT_TRUE(pList->IsOpen()) << "the pointer on a row keeps the pop-up open";
        PushClick(Centre(pRow));
        Rounds(5);
        EXPECT_FALSE(pList->IsOpen());
        EXPECT_EQ(sPick, std::string(pPanel->GetAccountText().GetBuffer()));
        EXPECT_STREQ(pPanel->GetStore()->GetPassword(TUtString(sPick.c_str())).GetBuffer(),
                     pPanel->GetPasswordText().GetBuffer());
        Nx::UIArea* pFocus = UI().GetKeyboardFocus();
        EXPECT_FALSE(pFocus && pFocus->IsChildOf(pPanel->GetPasswordInput()))
            << "the click went through to the password input";
    }
}

// Only the account in the input saved (the last login's, password kept):
// the pop-up's button opens nothing, and nothing covers the password input
// (a click there reaches it). Once the player has erased the input the
// button offers that account in one row, drawn, which a click picks. The
// frames are saved as loginui_only_saved_account.png (nothing open) and
// loginui_only_saved_account_listed.png.
TEST_F(SavedLoginWindowXvfb, TheAccountInTheInputAloneIsOfferedOnlyOnceErased)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Nx::CtUIAccounts* pList = pPanel->GetAccountList();
    Rounds(5);
    pPanel->GetStore()->RemoveUser("bob");
    ASSERT_EQ(1, pPanel->GetStore()->GetUserCount());
    ASSERT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    ASSERT_STREQ(kLoginWindowPassword, pPanel->GetPasswordText().GetBuffer());
    const std::vector<uint8_t> kBefore = ShownFrame();

    PushClick(Centre(pPanel->GetPopupButton()));
    Rounds(5);
    EXPECT_FALSE(pList->IsOpen());
    EXPECT_EQ(0, pPanel->GetPopupButton()->GetState() & Nx::UIButton::STATE_PRESSED)
        << "the button is not left pressed";
    const std::vector<uint8_t> kAfter = ShownFrame("loginui_only_saved_account.png");
    const Nx::UIRegion& kPassword = pPanel->GetPasswordInput()->mRegion;
    EXPECT_EQ(0, ChangedPixels(kBefore, kAfter, kPassword)) << "something drawn over the password input";
    EXPECT_EQ(0, ChangedPixels(kBefore, kAfter, pList->GetFrame()->mRegion))
        << "something drawn where the pop-up goes";
    PushClick(Centre(pPanel->GetPasswordInput()));
    Rounds(3);
    Nx::UIArea* pFocus = UI().GetKeyboardFocus();
    EXPECT_TRUE(pFocus && pFocus->IsChildOf(pPanel->GetPasswordInput()))
        << "the click reaches the password input";
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());

    // The player erases the account.
    PushClick(Centre(pPanel->GetAccountInput()));
    Rounds(3);
    for (int i = 0; i < 6; ++i)
    {
        PushKey(SDL_SCANCODE_BACKSPACE);
        Rounds(2);
    }
    ASSERT_STREQ("", pPanel->GetAccountText().GetBuffer());
    PushClick(Centre(pPanel->GetPopupButton()));
    Rounds(5);
    ASSERT_TRUE(pList->IsOpen());
    ASSERT_EQ(std::vector<std::string>{"alice"}, ShownAccounts());
    EXPECT_FLOAT_EQ(RowsHigh(1), pList->GetFrame()->mRegion.GetHeight());
    ExpectRowsInsideThePopup("loginui_only_saved_account_listed.png");
    OpenFrame();
    EXPECT_GT(LabelTextPixels(0), 5) << "alice's row shows no text";
    CloseFrame();
    PushClick(Centre(Row(0)->GetWidget()));
    Rounds(5);
    EXPECT_FALSE(pList->IsOpen());
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    EXPECT_STREQ(kLoginWindowPassword, pPanel->GetPasswordText().GetBuffer());
    EXPECT_NE(0, pPanel->GetKeepPassword()->GetState() & Nx::UIButton::STATE_PRESSED);
}

// Six accounts listed besides alice in the input, the list scrolled to its
// end: forgetting its last row leaves five rows, every one drawn with its
// account, and no slider. Each row forgotten after that leaves the pop-up a
// row shorter, with nothing of it drawn below; the last one closes it, and
// nothing is left drawn over the password input. The frames are saved as
// loginui_forget_<rows left>.png.
TEST_F(SavedLoginWindowXvfb, ForgottenRowsShrinkThePopupAndTheLastClosesIt)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Nx::CtUIAccounts* pList = pPanel->GetAccountList();
    Rounds(5);
    SaveNumbered(5);
    ASSERT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
    const std::vector<uint8_t> kClosed = ShownFrame();

    PushClick(Centre(pPanel->GetPopupButton()));
    Rounds(5);
    ASSERT_TRUE(pList->IsOpen());
    PushMouse(Centre(Row(0)->GetWidget()), 0);
    Rounds(2);
    dvtest::PushWheel(WindowID(), -10);
    Rounds(5);
    ASSERT_EQ(1, pList->GetFirstRow());
    const float fOpenBottom = pList->GetFrame()->mRegion.GetBottom();

    PushClick(Centre(Row(4)->GetCloseButton()));
    Rounds(5);
    ASSERT_TRUE(pList->IsOpen());
    EXPECT_EQ(0, pList->GetFirstRow());
    EXPECT_EQ(5u, ShownAccounts().size()) << "the last page is full";
    EXPECT_EQ(0.0f, pList->GetSlider()->mRegion.GetRelativeAlpha());
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("loginui_forget_5.png"));
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(LabelTextPixels(i), 5) << "row " << i << " shows no text";
    CloseFrame();

    // (The wheel up changes nothing: all five are on view.)
    dvtest::PushWheel(WindowID(), 10);
    Rounds(5);
    for (int iLeft = 4; iLeft >= 0; --iLeft)
    {
        SCOPED_TRACE(iLeft);
        PushClick(Centre(Row(0)->GetCloseButton()));
        Rounds(5);
        ASSERT_EQ(size_t(iLeft), ShownAccounts().size());
        EXPECT_EQ(iLeft > 0, pList->IsOpen());
        const std::vector<uint8_t> kNow =
            ShownFrame(("loginui_forget_" + std::to_string(iLeft) + ".png").c_str());
        const Nx::UIRegion& kFrame = pList->GetFrame()->mRegion;
        if (iLeft > 0)
        {
            EXPECT_FLOAT_EQ(RowsHigh(iLeft), kFrame.GetHeight());
            ExpectRowsInsideThePopup(("loginui_forget_rows_" + std::to_string(iLeft) + ".png").c_str());
        }
        // Below the rows left and their border (all of the pop-up's place
        // once it closed) the frame is as it was before it opened.
        const float fTop = kFrame.GetTop() + (iLeft > 0 ? RowsHigh(iLeft) + 1.0f : 0.0f);
        EXPECT_EQ(0, ChangedPixels(kClosed, kNow, kFrame.GetLeft(), fTop, kFrame.GetRight(), fOpenBottom))
            << "the pop-up drawn below its rows";
        if (iLeft == 0)
        {
            EXPECT_EQ(0, ChangedPixels(kClosed, kNow, pPanel->GetPasswordInput()->mRegion))
                << "something drawn over the password input";
            EXPECT_EQ(0, pPanel->GetPopupButton()->GetState() & Nx::UIButton::STATE_PRESSED);
        }
    }
    EXPECT_EQ(1, pPanel->GetStore()->GetUserCount());
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
}

// A wrong password sent with Enter from its input (which leaves the inputs
// as typed while the login runs) is gone from its field once the login has
// failed; the account stays for the next try.
TEST_F(LoginWindowXvfb, AFailedLoginEmptiesThePasswordField)
{
    Nx::CtUILogin* pPanel = Panel();
    ASSERT_NE(nullptr, pPanel) << Dump();
    Rounds(5);
    TypeInto(pPanel->GetAccountInput(), "alice");
    TypeInto(pPanel->GetPasswordInput(), "not-it");
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RoundsUntil([&] { return !ShownBoxes().empty(); }, 600)) << Dump();
    Rounds(3);
    ASSERT_EQ(pPanel, Panel());
    EXPECT_STREQ("", pPanel->GetPasswordText().GetBuffer());
    EXPECT_STREQ("alice", pPanel->GetAccountText().GetBuffer());
}
