// The room's friend window and tooltip bar drawn for real (Mesa under Xvfb)
// from the install's "friends" document: an online friend's row, the
// header's captions and the prompt counter's digit read back as pixels. The frame is saved as
// friendwindow.png in the working folder the test program started in.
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
    CloseFrame();
}
} // namespace
