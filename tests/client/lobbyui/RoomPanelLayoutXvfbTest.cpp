// The room's panel documents of the install drawn for real (Mesa under Xvfb)
// with the program's engine objects: the reward window keeps its buttons
// inside its border, its counts whole and its white hints on a dark ground;
// fading lines leave the mailbox's title bars and close buttons alone; the
// friend and notice windows show a title and a mark on their close boxes,
// the friend window clear of the room's tool bar. The frames are saved as panellayout_*.png in the folder the
// test program started in.
#include "ClientXvfb.h"

#include "font/NxIFont.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <string>
#include <vector>

namespace
{
using Nx::Color4ub;

int PanelBrightness(const Color4ub& c)
{
    return c.r + c.g + c.b;
}

class RoomPanelLayoutXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    Nx::UIWindow* ShowWindow(const char* pcName)
    {
        Nx::UIWindow* pWindow = UI().FindWindow(nullptr, pcName);
        EXPECT_NE(nullptr, pWindow) << pcName;
        if (pWindow)
            pWindow->SetAlpha(1.0f, 0.0f);
        return pWindow;
    }
    void Save(const char* pcName) { EXPECT_TRUE(SaveScreenshot(StartFolder() + "/" + pcName)); }
    // Pixels of the area's inside that pass the test.
    template <class Test> int CountIn(const Nx::UIRegion& r, Test fnTest)
    {
        int n = 0;
        for (int y = int(r.GetTop()) + 1; y < int(r.GetBottom()) - 1; ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()) - 1; ++x)
                n += fnTest(Pixel(x, y)) ? 1 : 0;
        return n;
    }
    // Whether a lies inside b, edges included.
    static bool Inside(const Nx::UIRegion& a, float fLeft, float fTop, float fRight, float fBottom)
    {
        return a.GetLeft() >= fLeft && a.GetTop() >= fTop && a.GetRight() <= fRight &&
               a.GetBottom() <= fBottom;
    }
};
} // namespace

// The reward window as its panel fills it: a count of three digits in the
// first slot, a white paragraph in each hint.
TEST_F(RoomPanelLayoutXvfb, TheRewardWindowKeepsItsPartsInsideAndItsHintsReadable)
{
    ASSERT_TRUE(UI().LoadLayout("ui/reward"));
    Nx::UIWindow* pWindow = ShowWindow("RewardMsg_Window");
    ASSERT_NE(nullptr, pWindow);
    Nx::UIArea* pSlot = UI().FindButton(pWindow, "Slot_1");
    ASSERT_NE(nullptr, pSlot);
    auto* pCount = static_cast<Nx::UILabel*>(pSlot->GetChild(Nx::UILabel::TypeName(), "Item_Num", true));
    ASSERT_NE(nullptr, pCount);
    pCount->SetText(Nx::String("128"));
    pCount->SetAlpha(1.0f, 0.0f);
    std::vector<Nx::UITextArea*> kHints;
    for (const char* pcHint : {"Presented_Hints", "Scene_Hints"})
    {
        auto* pHint =
            static_cast<Nx::UITextArea*>(pWindow->GetChild(Nx::UITextArea::TypeName(), pcHint, true));
        ASSERT_NE(nullptr, pHint) << pcHint;
        pHint->AddParagraph(Nx::String("WWWW MMMM WWWW"), pHint->GetFont(), Nx::Vector3f(1, 1, 1), false);
        kHints.push_back(pHint);
    }
    Frames(3);
    OpenFrame();
    Save("panellayout_reward.png");

    // Every button within the window's border (the skin's 6 pixels).
    const Nx::UIRegion& w = pWindow->mRegion;
    for (const char* pcButton : {"Ok_Button", "Left_Button", "Right_Button", "Slot_1", "Slot_5"})
    {
        Nx::UIButton* pButton = UI().FindButton(pWindow, pcButton);
        ASSERT_NE(nullptr, pButton) << pcButton;
        EXPECT_TRUE(
            Inside(pButton->mRegion, w.GetLeft() + 6, w.GetTop() + 24, w.GetRight() - 6, w.GetBottom() - 6))
            << pcButton << " at " << pButton->mRegion.GetLeft() << "," << pButton->mRegion.GetTop() << " "
            << pButton->mRegion.GetRight() << "," << pButton->mRegion.GetBottom();
    }
    // Under the OK button the window's own ground shows, not what lies behind.
    Nx::UIButton* pOk = UI().FindButton(pWindow, "Ok_Button");
    const Color4ub kGround = Pixel(int(w.GetLeft()) + 12, int(w.GetBottom()) - 8);
    const Color4ub kUnderOk =
        Pixel(int((pOk->mRegion.GetLeft() + pOk->mRegion.GetRight()) / 2), int(pOk->mRegion.GetBottom()) + 2);
    EXPECT_GT(PanelBrightness(kUnderOk), 500) << "the window's light ground under its OK button";
    EXPECT_EQ(PanelBrightness(kGround), PanelBrightness(kUnderOk));

    // The count fits its label whole.
    const float fCountWidth =
        pCount->GetFont()->GetWidth(pCount->mWideText, 0, pCount->mWideText.Length(), false);
    EXPECT_LE(fCountWidth, pCount->mRegion.GetWidth());
    EXPECT_GT(CountIn(pCount->mRegion, [](const Color4ub& c) { return c.r > 180 && c.g > 180 && c.b < 90; }),
              10)
        << "the yellow count is drawn";

    // White text on a dark ground in both hints.
    for (Nx::UITextArea* pHint : kHints)
    {
        const int iWhite =
            CountIn(pHint->mRegion, [](const Color4ub& c) { return PanelBrightness(c) > 690; });
        const int iDark = CountIn(pHint->mRegion, [](const Color4ub& c) { return PanelBrightness(c) < 450; });
        const int iAll = int(pHint->mRegion.GetWidth() - 2) * int(pHint->mRegion.GetHeight() - 2);
        EXPECT_GT(iWhite, 30) << pHint->mName.c_str() << ": the white text";
        EXPECT_GT(iDark, iAll / 2) << pHint->mName.c_str() << ": its ground is dark";
    }
    CloseFrame();
}

// Three lines of fading text over each mail window and the market in turn:
// the window's title bar and close button read the same with and without
// them.
TEST_F(RoomPanelLayoutXvfb, FadingLinesLeaveTheMailAndMarketTitleBarsAlone)
{
    ASSERT_TRUE(UI().LoadLayout("ui/lobby_common_widgets"));
    ASSERT_TRUE(UI().LoadLayout("ui/mail_layout"));
    ASSERT_TRUE(UI().LoadLayout("ui/market"));
    Nx::UIArea* pFade = UI().FindFrame(nullptr, "Common_Widget_Uppder_Fade_Msg_Frame");
    ASSERT_NE(nullptr, pFade);
    std::vector<Nx::UILabel*> kLines;
    for (const char* pcLine : {"Frm_Content1", "Frm_Content2", "Frm_Content3"})
    {
        Nx::UIArea* pLine = UI().FindFrame(pFade, pcLine);
        ASSERT_NE(nullptr, pLine) << pcLine;
        kLines.push_back(
            static_cast<Nx::UILabel*>(pLine->GetChild(Nx::UILabel::TypeName(), "LabContent", true)));
        ASSERT_NE(nullptr, kLines.back());
        kLines.back()->SetText(
            Nx::String("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    }
    const auto ShowLines = [&](float fAlpha)
    {
        for (Nx::UILabel* pLabel : kLines)
            pLabel->GetParent()->SetAlpha(fAlpha, 0.0f);
    };
    const struct
    {
        const char* pcWindow;
        const char* pcClose;
    } aWindows[] = {
        {"Mail_List_Window", "close_bt"},
        {"Read_Mail_Window", nullptr},
        {"Write_Mail_Window", nullptr},
        {"Market_Window", "Close_Button"},
    };
    for (const auto& k : aWindows)
    {
        SCOPED_TRACE(k.pcWindow);
        for (const auto& kOther : aWindows)
            if (Nx::UIWindow* p = UI().FindWindow(nullptr, kOther.pcWindow))
                p->SetAlpha(0.0f, 0.0f);
        Nx::UIWindow* pWindow = ShowWindow(k.pcWindow);
        ASSERT_NE(nullptr, pWindow);
        ShowLines(0.0f);
        Frames(2);
        // Where the window and its button lie once laid out.
        std::vector<Nx::UIRegion> kKept{pWindow->mRegion};
        kKept[0].SetBottom(0, pWindow->mRegion.GetTop() + 24);
        if (k.pcClose)
        {
            Nx::UIButton* pClose = UI().FindButton(pWindow, k.pcClose);
            ASSERT_NE(nullptr, pClose);
            kKept.push_back(pClose->mRegion);
        }
        std::vector<std::vector<int>> kSeen(2);
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            ShowLines(iPass == 0 ? 0.0f : 1.0f);
            Frames(2);
            OpenFrame();
            if (iPass == 1 && k.pcClose)
                Save((std::string("panellayout_fade_") + k.pcWindow + ".png").c_str());
            for (const Nx::UIRegion& r : kKept)
            {
                const int iTop = int(r.GetTop()), iBottom = int(r.GetBottom());
                for (int y = iTop + 1; y < iBottom - 1; y += 2)
                    for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()) - 1; x += 2)
                        kSeen[size_t(iPass)].push_back(PanelBrightness(Pixel(x, y)));
            }
            CloseFrame();
        }
        ASSERT_FALSE(kSeen[0].empty());
        EXPECT_EQ(kSeen[0], kSeen[1]) << "a fading line is drawn over the title bar or the close button";
    }
}

// The friend window and the notice (system prompt) window: a title in the
// title bar, and a dark mark on the close box's light face. The friend
// window opens below the room's tool bar, which reads the same with it.
TEST_F(RoomPanelLayoutXvfb, FriendAndNoticeWindowsShowATitleAndACloseMark)
{
    ASSERT_TRUE(UI().LoadLayout("ui/room"));
    Nx::UIArea* pTools = UI().FindFrame(nullptr, "Tool Frame");
    ASSERT_NE(nullptr, pTools);
    ASSERT_TRUE(UI().LoadLayout("ui/friends"));
    const auto ToolBar = [&]
    {
        std::vector<int> kSeen;
        OpenFrame();
        const Nx::UIRegion& r = pTools->mRegion;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                kSeen.push_back(PanelBrightness(Pixel(x, y)));
        CloseFrame();
        return kSeen;
    };
    for (const char* pcEach : {"Friend Window", "SystemPrompt Window"})
        UI().FindWindow(nullptr, pcEach)->SetAlpha(0.0f, 0.0f);
    Frames(2);
    const std::vector<int> kAlone = ToolBar();
    ASSERT_NE(nullptr, ShowWindow("Friend Window"));
    Frames(2);
    const Nx::UIRegion& kFriends = UI().FindWindow(nullptr, "Friend Window")->mRegion;
    EXPECT_GE(kFriends.GetTop(), pTools->mRegion.GetBottom())
        << "the friend window's title over the tool bar";
    EXPECT_EQ(kAlone, ToolBar()) << "the friend window is drawn over the tool bar";
    for (const char* pcWindow : {"Friend Window", "SystemPrompt Window"})
    {
        SCOPED_TRACE(pcWindow);
        for (const char* pcEach : {"Friend Window", "SystemPrompt Window"})
            UI().FindWindow(nullptr, pcEach)->SetAlpha(0.0f, 0.0f);
        Nx::UIWindow* pWindow = ShowWindow(pcWindow);
        ASSERT_NE(nullptr, pWindow);
        Frames(2);
        OpenFrame();
        Save(pcWindow[0] == 'F' ? "panellayout_friends.png" : "panellayout_notice.png");
        EXPECT_FALSE(pWindow->mTitle.GetText().IsEmpty()) << "a title";
        // The title's text: light pixels on the blue bar.
        Nx::UIRegion kBar = pWindow->mRegion;
        kBar.SetBottom(0, pWindow->mRegion.GetTop() + 24);
        kBar.SetRight(0, pWindow->mRegion.GetLeft() + 100);
        EXPECT_GT(CountIn(kBar, [](const Color4ub& c) { return PanelBrightness(c) > 600; }), 10)
            << "its title";
        Nx::UIButton* pClose = UI().FindButton(pWindow, "Close Button");
        ASSERT_NE(nullptr, pClose);
        EXPECT_TRUE(Inside(pClose->mRegion, pWindow->mRegion.GetRight() - 40, pWindow->mRegion.GetTop(),
                           pWindow->mRegion.GetRight(), pWindow->mRegion.GetTop() + 50))
            << "the close box sits in the top right corner";
        EXPECT_GT(CountIn(pClose->mRegion, [](const Color4ub& c) { return PanelBrightness(c) < 200; }), 8)
            << "the close box's mark";
        CloseFrame();
    }
}

// The bag's money, the bank's captions and balances and the market's money
// on their windows' light ground: each label's writing is dark, and its
// ground stays light around it.
TEST_F(RoomPanelLayoutXvfb, MoneyAndCaptionsReadDarkOnTheLightWindows)
{
    const struct
    {
        const char* pcLayout;
        const char* pcWindow;
        const char* pcFrame; // a page to show inside the window, or null
        std::vector<const char*> kLabels;
    } aCases[] = {
        {"ui/item_bag",
         "Item_Bag_Window",
         nullptr,
         {"Money_Gold", "Money_Silver", "Money_Copper", "Item_Name"}},
        {"ui/bank_layout",
         "Bank_Window",
         "Savings Frame",
         {"Bank_Money_Lab", "Carried_Money_Lab", "Bank_GameMoney_Lab", "Carried_GameMoney_Lab",
          "Caption_Money", "Caption_GameMoney", "Caption_savingmoney_Input",
          "Caption_savingGamemoney_Input"}},
        {"ui/market",
         "Market_Window",
         nullptr,
         {"Gold_Caption", "Gold_Money", "Money_Caption", "Remain_Money"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pcWindow);
        ASSERT_TRUE(UI().LoadLayout(c.pcLayout));
        for (const auto& kOther : aCases)
            if (Nx::UIWindow* p = UI().FindWindow(nullptr, kOther.pcWindow))
                p->SetAlpha(0.0f, 0.0f);
        Nx::UIWindow* pWindow = ShowWindow(c.pcWindow);
        ASSERT_NE(nullptr, pWindow);
        if (c.pcFrame)
        {
            Nx::UIArea* pFrame = UI().FindFrame(pWindow, c.pcFrame);
            ASSERT_NE(nullptr, pFrame) << c.pcFrame;
            pFrame->SetAlpha(1.0f, 0.0f);
        }
        std::vector<Nx::UILabel*> kLabels;
        for (const char* pcLabel : c.kLabels)
        {
            kLabels.push_back(
                static_cast<Nx::UILabel*>(pWindow->GetChild(Nx::UILabel::TypeName(), pcLabel, true)));
            ASSERT_NE(nullptr, kLabels.back()) << pcLabel;
            kLabels.back()->SetText(Nx::String("8888"));
            kLabels.back()->SetAlpha(1.0f, 0.0f);
        }
        Frames(3);
        OpenFrame();
        Save((std::string("panellayout_legible_") + c.pcWindow + ".png").c_str());
        for (Nx::UILabel* pLabel : kLabels)
        {
            const Nx::UIRegion& r = pLabel->mRegion;
            const int iAll = int(r.GetWidth() - 2) * int(r.GetHeight() - 2);
            const int iDark = CountIn(r, [](const Color4ub& k) { return PanelBrightness(k) < 300; });
            const int iLight = CountIn(r, [](const Color4ub& k) { return PanelBrightness(k) > 500; });
            const Nx::UIRegion& w = pWindow->mRegion;
            EXPECT_TRUE(Inside(r, w.GetLeft(), w.GetTop(), w.GetRight(), w.GetBottom()))
                << pLabel->mName.c_str() << " lies past the window's border";
            EXPECT_GT(iDark, 15) << pLabel->mName.c_str() << ": dark writing";
            EXPECT_GT(iLight, iAll / 2) << pLabel->mName.c_str() << ": on a light ground";
        }
        CloseFrame();
    }
}
