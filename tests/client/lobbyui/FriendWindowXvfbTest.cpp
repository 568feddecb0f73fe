// The room's friend window and tooltip bar drawn for real (Mesa under Xvfb)
// from the install's "friends" document: an online friend's row, the
// header's captions and the prompt counter's digit read back as pixels, the
// bar's buttons inside its border and the row menu's items whole on their
// faces. The frames are saved as friendwindow.png and friendmenu.png in the
// working folder the test program started in.
#include "ClientXvfb.h"
#include "FriendPanelSupport.h"

#include "features/CtFriendSystem.h"
#include "features/CtUserDB.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
using FriendPanelTest::RecordingFriendHost;

class FriendWindowXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    std::unique_ptr<Nx::FriendPanelHost> Host() { return std::make_unique<RecordingFriendHost>(m_pShared); }
    // The brightest pixel (r + g + b) inside the area's region.
    int BrightestIn(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int iBest = 0;
        for (int y = int(r.GetTop()) + 1; y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()); ++x)
            {
                const Nx::Color4ub c = Pixel(x, y);
                iBest = std::max(iBest, c.r + c.g + c.b);
            }
        return iBest;
    }
    // Pixels darker than the button face (text strokes) inside the area's
    // region between the columns x0 and x1.
    int DarkIn(const Nx::UIArea& kArea, int x0, int x1)
    {
        const Nx::UIRegion& r = kArea.mRegion;
        int n = 0;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Nx::Color4ub c = Pixel(x, y);
                n += c.r + c.g + c.b < 450 ? 1 : 0;
            }
        return n;
    }
    // Whether a strongly red pixel lies inside the area's region.
    bool RedIn(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        for (int y = int(r.GetTop()); y <= int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x <= int(r.GetRight()); ++x)
            {
                const Nx::Color4ub c = Pixel(x, y);
                if (c.r > 150 && c.g < 90 && c.b < 90)
                    return true;
            }
        return false;
    }
    void BeforeRelease() override
    {
        if (m_pUI)
            UI().ReleaseRoomUI();
    }

    // Outlives the room's panels, which the tear-down releases.
    std::unique_ptr<CtUserDB> m_pDB;
    std::shared_ptr<RecordingFriendHost::Shared> m_pShared = std::make_shared<RecordingFriendHost::Shared>();
    std::string m_sStartFolder = StartFolder();
    Nx::CtFriend m_kBob;

private:
    static std::string StartFolder()
    {
        char ac[4096];
        return getcwd(ac, sizeof ac) ? ac : ".";
    }
};

TEST_F(FriendWindowXvfb, AnOnlineFriendsRowAndThePromptDigitAreDrawn)
{
    std::filesystem::create_directories(m_scratch / "db");
    m_pDB.reset(new CtUserDB(m_scratch / "db"));
    ASSERT_TRUE(m_pDB->Initialize("ann"));
    m_pShared->pUserDB = m_pDB.get();
    m_pShared->iMainID = 5;
    UI().SetRoomPanelMaker(Nx::CtUIRoom::TOOLTIP, [this](Nx::CtUISystem* pOwner)
                           { return std::make_unique<Nx::CtUIToolTip>(pOwner, Host()); });
    UI().SetRoomPanelMaker(Nx::CtUIRoom::FRIEND, [this](Nx::CtUISystem* pOwner)
                           { return std::make_unique<Nx::CtUIFriend>(pOwner, Host()); });
    UI().SetRoomPanelMaker(Nx::CtUIRoom::SYSTEM_PROMPT, [this](Nx::CtUISystem* pOwner)
                           { return std::make_unique<Nx::CtUISystemPrompt>(pOwner, Host()); });
    ASSERT_TRUE(UI().LoadLayout("ui/friends"));
    UI().InitRoomUI();
    auto* pFriends = dynamic_cast<Nx::CtUIFriend*>(UI().GetUIRoom()->GetPanel(Nx::CtUIRoom::FRIEND));
    auto* pBar = dynamic_cast<Nx::CtUIToolTip*>(UI().GetUIRoom()->GetPanel(Nx::CtUIRoom::TOOLTIP));
    ASSERT_TRUE(pFriends && pBar && pFriends->GetWindow());

    Nx::CtFriend& kBob = m_kBob;
    kBob.m_iID = 12;
    kBob.m_iUID = 1012;
    kBob.m_strName = "bob";
    kBob.m_bOnline = true;
    kBob.m_iDetail4 = 30;
    kBob.m_iSex = 1;
    pFriends->AddFriendItem(&kBob);
    pFriends->Show();
    pBar->SetHintNum(7);
    Frames(3);

    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(m_sStartFolder + "/friendwindow.png"));
    Nx::CtUIListEx* pList = pFriends->GetList();
    ASSERT_NE(nullptr, pList->GetItemAtRow(0));
    EXPECT_EQ(12, pList->GetItemAtRow(0)->GetKey());
    EXPECT_GT(BrightestIn(pList->GetItemCtrlAt(0)->GetWidget()), 150) << "the row is drawn";
    Nx::UISubPicture* pUnits = pBar->GetDigit(Nx::CtUIToolTip::GROUP_HINT, Nx::CtUIToolTip::UNITS);
    ASSERT_NE(nullptr, pUnits);
    EXPECT_TRUE(RedIn(pUnits)) << "the digit's red face is drawn";
    EXPECT_FALSE(RedIn(pList->GetItemCtrlAt(0)->GetWidget()));
    // The nickname and level headers carry their two-character captions:
    // strokes in each half of the caption's place inside the button's frame,
    // so neither character is cut.
    for (int i = 0; i < 2; ++i)
    {
        Nx::UIButton* pHeader = pList->GetHeader()->GetLabelButton(i);
        ASSERT_NE(nullptr, pHeader);
        const Nx::UILabel& kCaption = pHeader->GetLabel();
        const int iLeft = int(kCaption.mRegion.GetLeft()), iRight = int(kCaption.mRegion.GetRight());
        const int iMiddle = (iLeft + iRight) / 2;
        EXPECT_GT(DarkIn(kCaption, iLeft, iMiddle), 5) << "header " << i << "'s first character";
        EXPECT_GT(DarkIn(kCaption, iMiddle, iRight), 5) << "header " << i << "'s second character";
    }
    // The corner bar holds its four buttons inside its border: nothing of
    // them past its right or bottom edge.
    Nx::UIWindow* pBarWindow = pBar->GetWindow();
    ASSERT_NE(nullptr, pBarWindow);
    const Nx::UIRegion& kBar = pBarWindow->mRegion;
    for (const char* pcButton : {"mail_bt", "hint_bt", "message_bt", "user_bt"})
    {
        Nx::UIButton* pButton = UI().FindButton(pBarWindow, pcButton);
        ASSERT_NE(nullptr, pButton) << pcButton;
        const Nx::UIRegion& r = pButton->mRegion;
        EXPECT_TRUE(r.GetLeft() >= kBar.GetLeft() && r.GetTop() >= kBar.GetTop() &&
                    r.GetRight() <= kBar.GetRight() && r.GetBottom() <= kBar.GetBottom())
            << pcButton << " at " << r.GetLeft() << "," << r.GetTop() << " " << r.GetRight() << ","
            << r.GetBottom() << " past the bar at " << kBar.GetLeft() << "," << kBar.GetTop() << " "
            << kBar.GetRight() << "," << kBar.GetBottom();
    }
    int iPast = 0;
    for (int y = int(kBar.GetTop()); y < m_iHeight; ++y)
        for (int x = int(kBar.GetLeft()); x < m_iWidth; ++x)
            if (!kBar.Contains(Nx::Vector2i(int16_t(x), int16_t(y))))
            {
                const Nx::Color4ub c = Pixel(x, y);
                iPast += c.r + c.g + c.b > 60 ? 1 : 0;
            }
    EXPECT_EQ(0, iPast) << "pixels of the bar drawn past its edges";
    CloseFrame();

    // The row's menu: each item's writing sits inside its face, a row of the
    // face between it and the item's dark edge below and above.
    pFriends->ShowMenu(12, Nx::Vector2i(560, 150));
    Frames(3);
    Nx::CtUIContextMenu* pMenu = pFriends->GetMenu();
    ASSERT_NE(nullptr, pMenu);
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(m_sStartFolder + "/friendmenu.png"));
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        Nx::CtUIListItemEx* pItem = pMenu->GetItemCtrlAt(i);
        ASSERT_NE(nullptr, pItem);
        ASSERT_NE(nullptr, pItem->GetLabel(0));
        const Nx::UIRegion& r = pItem->GetWidget()->mRegion;
        const Nx::UIRegion& kText = pItem->GetLabel(0)->mRegion;
        // The face: the rows of the colour the item shows left of its text;
        // the writing: strokes darker than the face and its edges.
        const int x = int(r.GetLeft()) + 4, iMiddle = int((r.GetTop() + r.GetBottom()) / 2);
        const Nx::Color4ub kFace = Pixel(x, iMiddle);
        const auto IsFace = [&](int y)
        {
            const Nx::Color4ub c = Pixel(x, y);
            return c.r == kFace.r && c.g == kFace.g && c.b == kFace.b;
        };
        int iFaceTop = iMiddle, iFaceBottom = iMiddle;
        while (iFaceTop > int(r.GetTop()) && IsFace(iFaceTop - 1))
            --iFaceTop;
        while (iFaceBottom < int(r.GetBottom()) - 1 && IsFace(iFaceBottom + 1))
            ++iFaceBottom;
        int iInkTop = -1, iInkBottom = -1;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int xx = int(kText.GetLeft()); xx < int(kText.GetRight()); ++xx)
            {
                const Nx::Color4ub c = Pixel(xx, y);
                if (c.r + c.g + c.b < 200)
                {
                    iInkTop = iInkTop < 0 ? y : iInkTop;
                    iInkBottom = y;
                }
            }
        ASSERT_GE(iInkTop, 0) << "the item's writing";
        EXPECT_GT(iInkTop, iFaceTop) << "face rows " << iFaceTop << " to " << iFaceBottom;
        EXPECT_LT(iInkBottom, iFaceBottom) << "face rows " << iFaceTop << " to " << iFaceBottom;
    }
    CloseFrame();
}
} // namespace
