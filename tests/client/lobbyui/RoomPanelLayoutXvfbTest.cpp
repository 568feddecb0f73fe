// The room's panel documents of the install drawn for real (Mesa under Xvfb)
// with the program's engine objects: the reward window keeps its buttons
// inside its border, its counts whole and its white hints on a dark ground;
// fading lines leave the mailbox's title bars and close buttons alone; the
// friend and notice windows show a title and a mark on their close boxes,
// the friend window clear of the room's tool bar; the bag, bank, market and
// mail windows keep every part inside their borders, caption their figures
// and draw item counts over the icons. The frames are saved as
// panellayout_*.png in the folder the test program started in.
#include "ClientXvfb.h"

#include "font/NxIFont.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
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
// ground stays light around it. Every figure has its caption, as the layout
// writes it, beside it on its left or heading its column.
TEST_F(RoomPanelLayoutXvfb, MoneyAndCaptionsReadDarkOnTheLightWindows)
{
    struct Caption
    {
        const char* pcName;
        const char* pcText;
        const char* pcFigure;
    };
    const char* const pcMoney = "金钱";
    const char* const pcGameMoney = "游戏币";
    const struct
    {
        const char* pcLayout;
        const char* pcWindow;
        const char* pcFrame; // a page to show inside the window, or null
        std::vector<const char*> kLabels;
        std::vector<Caption> kCaptions;
    } aCases[] = {
        {"ui/item_bag",
         "Item_Bag_Window",
         nullptr,
         {"Money_Gold", "Money_Silver", "Money_Copper", "Item_Name"},
         {{"Caption_Money", pcMoney, "Money_Gold"}, {"Caption_GameMoney", pcGameMoney, "Money_Silver"}}},
        {"ui/bank_layout",
         "Bank_Window",
         "Savings Frame",
         {"Bank_Money_Lab", "Carried_Money_Lab", "Bank_GameMoney_Lab", "Carried_GameMoney_Lab",
          "Caption_savingmoney_Input", "Caption_savingGamemoney_Input"},
         {{"Caption_Money", pcMoney, "Bank_Money_Lab"},
          {"Caption_GameMoney", pcGameMoney, "Bank_GameMoney_Lab"},
          {"Caption_Bank", "银行", "Bank_Money_Lab"},
          {"Caption_Carried", "身上", "Carried_Money_Lab"}}},
        {"ui/market",
         "Market_Window",
         nullptr,
         {"Gold_Caption", "Gold_Money", "Money_Caption", "Remain_Money"},
         {{"Gold_Caption", pcGameMoney, "Gold_Money"}, {"Money_Caption", pcMoney, "Remain_Money"}}},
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
        // Searched for in the whole window; one that is missing stays missing.
        const auto Find = [&](const char* pcLabel) { return UI().FindLabel(pWindow, pcLabel); };
        // The captions as the layout has them: beside or above their figures.
        std::vector<Nx::UILabel*> kLabels;
        for (const Caption& k : c.kCaptions)
        {
            Nx::UILabel* pCaption = Find(k.pcName);
            Nx::UILabel* pFigure = Find(k.pcFigure);
            ASSERT_TRUE(pCaption && pFigure) << k.pcName << " for " << k.pcFigure;
            EXPECT_EQ(std::string(k.pcText), std::string(pCaption->GetText().c_str())) << k.pcName;
            EXPECT_GT(pCaption->GetAlpha(), 0.9f) << k.pcName;
            kLabels.push_back(pCaption);
        }
        // A figure the panel never writes shows nothing of its own.
        if (Nx::UILabel* pCopper = Find("Money_Copper"))
        {
            EXPECT_TRUE(pCopper->GetText().IsEmpty()) << "the bag's third figure, never written";
        }
        for (const char* pcLabel : c.kLabels)
        {
            kLabels.push_back(Find(pcLabel));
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
        for (const Caption& k : c.kCaptions)
        {
            const Nx::UIRegion& a = Find(k.pcName)->mRegion;
            const Nx::UIRegion& b = Find(k.pcFigure)->mRegion;
            const bool bLeft = a.GetRight() <= b.GetLeft() && b.GetLeft() - a.GetRight() < 40 &&
                               a.GetTop() < b.GetBottom() && b.GetTop() < a.GetBottom();
            const bool bAbove = a.GetBottom() <= b.GetTop() && b.GetTop() - a.GetBottom() < 40 &&
                                a.GetLeft() < b.GetRight() && b.GetLeft() < a.GetRight();
            EXPECT_TRUE(bLeft || bAbove) << k.pcName << " captions " << k.pcFigure;
        }
    }
}

// The bag, bank, market and mail windows and their dialogs (each page of the
// bank in turn): every part lies inside its window's client area, and a
// strip past the window's right and bottom edges reads the same with the
// window shown and hidden.
TEST_F(RoomPanelLayoutXvfb, BagBankMarketAndMailWindowsKeepTheirPartsInside)
{
    for (const char* pcLayout : {"ui/item_bag", "ui/bank_layout", "ui/market", "ui/mail_layout"})
        ASSERT_TRUE(UI().LoadLayout(pcLayout)) << pcLayout;
    const struct
    {
        const char* pcWindow;
        const char* pcHolder; // the full-screen frame the window sits in, or null
        const char* pcPage;   // the one page of the window to show, or null
    } aCases[] = {
        {"Item_Bag_Window", nullptr, nullptr},
        {"AcceptAward_Wnd", "AcceptAward_Frame", nullptr},
        {"Bank_Window", nullptr, "Savings Frame"},
        {"Bank_Window", nullptr, "Getmoney Frame"},
        {"Bank_Window", nullptr, "Changeaccouts Frame"},
        {"Bank_Window", nullptr, "Changepassword Frame"},
        {"Market_Window", nullptr, nullptr},
        {"Settle_Up_Window", "Settle_Up_Frame", nullptr},
        {"Market_Combin", "Combin_Frame", nullptr},
        {"Mail_List_Window", nullptr, nullptr},
        {"Read_Mail_Window", nullptr, nullptr},
        {"Write_Mail_Window", nullptr, nullptr},
        {"Write_Mail_Set_Item_Num_Window", "Write_Mail_Set_Item_Num_Frame", nullptr},
    };
    const char* const apPages[] = {"Savings Frame", "Getmoney Frame", "Changeaccouts Frame",
                                   "Changepassword Frame"};
    const auto HideAll = [&]
    {
        for (const auto& c : aCases)
        {
            UI().FindWindow(nullptr, c.pcWindow)->SetAlpha(0.0f, 0.0f);
            if (c.pcHolder)
                UI().FindFrame(nullptr, c.pcHolder)->SetAlpha(0.0f, 0.0f);
        }
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pcWindow) + (c.pcPage ? std::string(" / ") + c.pcPage : std::string()));
        Nx::UIWindow* pWindow = UI().FindWindow(nullptr, c.pcWindow);
        ASSERT_NE(nullptr, pWindow);
        Nx::UIArea* pHolder = c.pcHolder ? UI().FindFrame(nullptr, c.pcHolder) : nullptr;
        ASSERT_TRUE(pHolder || !c.pcHolder) << c.pcHolder;
        HideAll();
        if (c.pcPage)
            for (const char* pcPage : apPages)
            {
                Nx::UIArea* pPage = UI().FindFrame(pWindow, pcPage);
                ASSERT_NE(nullptr, pPage) << pcPage;
                pPage->SetAlpha(std::string(pcPage) == c.pcPage ? 1.0f : 0.0f, 0.0f);
            }
        // The strip past the edges with nothing of ours drawn, then with the window.
        Frames(2);
        const Nx::UIRegion& w = pWindow->mRegion;
        std::vector<std::vector<int>> kStrips(2);
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            if (iPass == 1)
            {
                if (pHolder)
                    pHolder->SetAlpha(1.0f, 0.0f);
                pWindow->SetAlpha(1.0f, 0.0f);
                Frames(2);
            }
            OpenFrame();
            const int iRight = int(w.GetRight()), iBottom = int(w.GetBottom());
            for (int y = int(w.GetTop()); y < iBottom + 8; ++y)
                for (int x = y < iBottom ? iRight : int(w.GetLeft()); x < iRight + 8; ++x)
                    kStrips[size_t(iPass)].push_back(PanelBrightness(Pixel(x, y)));
            CloseFrame();
        }
        ASSERT_FALSE(kStrips[0].empty());
        EXPECT_EQ(kStrips[0], kStrips[1]) << "something is drawn past the window's right or bottom edge";

        // Each shown part within the client area, its parts within it in turn.
        const Nx::UIRegion& kClient = pWindow->mClientRegion;
        std::vector<Nx::UIArea*> kOpen{pWindow};
        while (!kOpen.empty())
        {
            Nx::UIArea* pArea = kOpen.back();
            kOpen.pop_back();
            for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
            {
                Nx::UIArea* pChild = pArea->GetChildAt(i);
                if (!pChild || pChild->mRegion.GetRelativeAlpha() <= 0.0f)
                    continue;
                const Nx::UIRegion& r = pChild->mRegion;
                EXPECT_TRUE(
                    Inside(r, kClient.GetLeft(), kClient.GetTop(), kClient.GetRight(), kClient.GetBottom()))
                    << pChild->mName.c_str() << " at " << r.GetLeft() << "," << r.GetTop() << " "
                    << r.GetRight() << "," << r.GetBottom() << " in " << kClient.GetLeft() << ","
                    << kClient.GetTop() << " " << kClient.GetRight() << "," << kClient.GetBottom();
                kOpen.push_back(pChild);
            }
        }
    }
}

// An item's count in the bag's slot and the mail windows' attachment slots,
// with the horn's icon under it: the yellow digits are drawn whole over the
// icon, not hidden behind it.
TEST_F(RoomPanelLayoutXvfb, ItemCountsShowOverTheirIcons)
{
    ASSERT_TRUE(UI().LoadLayout("ui/item_bag"));
    ASSERT_TRUE(UI().LoadLayout("ui/mail_layout"));
    ASSERT_TRUE(UI().LoadLayout("ui/reward"));
    Nx::ITexture* pHorn = Graphics().GetTexture(Nx::String("ui/icon/laba.png"), true);
    ASSERT_NE(nullptr, pHorn);
    const struct
    {
        const char* pcWindow;
        const char* pcSlot;
    } aCases[] = {
        {"Item_Bag_Window", "Slot"},
        {"Read_Mail_Window", "scene_bt1"},
        {"Write_Mail_Window", "scene_bt1"},
        {"RewardMsg_Window", "Slot_1"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pcWindow);
        for (const auto& kOther : aCases)
            UI().FindWindow(nullptr, kOther.pcWindow)->SetAlpha(0.0f, 0.0f);
        Nx::UIWindow* pWindow = ShowWindow(c.pcWindow);
        ASSERT_NE(nullptr, pWindow);
        Nx::UIButton* pSlot = UI().FindButton(pWindow, c.pcSlot);
        ASSERT_NE(nullptr, pSlot);
        Nx::UIPicture* pImage = UI().FindPicture(pSlot, "Item_Image");
        Nx::UILabel* pCount = UI().FindLabel(pSlot, "Item_Num");
        ASSERT_TRUE(pImage && pCount);
        pImage->SetTexture(pHorn);
        pImage->SetAlpha(1.0f, 0.0f);
        pCount->SetText(Nx::String("5"));
        pCount->SetAlpha(1.0f, 0.0f);
        Frames(3);
        OpenFrame();
        if (c.pcWindow[0] == 'R')
            Save("panellayout_mail_count.png");
        const int iRed = CountIn(pImage->mRegion, [](const Color4ub& k) { return k.r > 150 && k.g < 90; });
        const int iYellow =
            CountIn(pSlot->mRegion, [](const Color4ub& k) { return k.r > 180 && k.g > 180 && k.b < 90; });
        CloseFrame();
        EXPECT_GT(iRed, 100) << "the horn's icon is drawn";
        EXPECT_GT(iYellow, 12) << "the count's digit is drawn over the icon";
        EXPECT_TRUE(Inside(pCount->mRegion, pSlot->mRegion.GetLeft(), pSlot->mRegion.GetTop(),
                           pSlot->mRegion.GetRight(), pSlot->mRegion.GetBottom()))
            << "the count lies on its slot";
        pCount->SetText(Nx::String(""));
    }
}
