// The room's reward window on the panel bench, in a room container with the
// bag (whose description it shows) and the bank, the install's documents
// and a recording room.
#include "RoomPanelSupport.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIReward.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Fixture for the reward panel: a room holding the bag, reward and bank panels, with the reward
// panel and the bag's description panel kept for the tests.
class RewardPanel : public PanelTest::RoomPanelBench
{
protected:
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        // Base setup comes first, so the room and its UI exist before anything below fills them.
        SetUpRoom({Nx::CtUIItemBag::TEXT_DROP_QUESTION});
        // Item types go from 10 to 70 in steps of ten, so an id such as 15 has no item
        // information.
        for (uint32_t uTID : {10, 20, 30, 40, 50, 60, 70})
            PanelTest::AddItemType(m_kRoom.kInfo, uTID, "item" + std::to_string(uTID), "about it", 1);
        // Items are written as "id:count" joined by ';', so reward 1 gives one of item 10 and
        // reward 2 gives two of item 20.
        AddReward(1, "10:1", "first");
        AddReward(2, "20:2", "second");
        PutDocument("ui/roomframes.cs",
                    "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n"
                    "\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n\t}\n}\n");
        // The document is put as "ui/roomframes.cs" and loaded by the name without ".cs"; it holds
        // the Tool Frame and Chat Frame.
        ASSERT_TRUE(m_pUI->LoadLayout("ui/roomframes"));
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::ITEM_BAG,
                                 [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 { return std::make_unique<Nx::CtUIItemBag>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::REWARD,
                                 [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 { return std::make_unique<Nx::CtUIReward>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(Nx::CtUIRoom::BANK,
                                 [this](Nx::CtUISystem* pOwner) -> std::unique_ptr<Nx::CtUIRoomPanel>
                                 { return std::make_unique<Nx::CtUIBank>(pOwner, Host()); });
        m_pUI->InitRoomUI();
        // The cast gives null if the room's reward panel is of another type; the last report is
        // shown to explain a failed build.
        m_pReward = dynamic_cast<Nx::CtUIReward*>(m_pUI->GetUIReward());
        ASSERT_NE(nullptr, m_pReward) << m_kReports.LastText();
        // The room's own pointer to the reward panel is set to this panel; TearDown checks that
        // releasing the room clears it.
        ASSERT_EQ(m_pReward, m_kRoom.pRewardPanel);
        ASSERT_NE(nullptr, m_pReward->GetWindow());
        Nx::CtUIItemBag* pBag =
            dynamic_cast<Nx::CtUIItemBag*>(m_pUI->GetUIRoom()->GetPanel(Nx::CtUIRoom::ITEM_BAG));
        ASSERT_NE(nullptr, pBag);
        m_pDesc = pBag->GetDescPanel();
        Advance(0.01);
    }
    void TearDown() override
    {
        // The room is released before the base teardown so the expectation on pRewardPanel is
        // checked while the room record still exists.
        m_pUI->ReleaseRoomUI();
        EXPECT_EQ(nullptr, m_kRoom.pRewardPanel);
        RoomPanelBench::TearDown();
    }
    void AddReward(int iID, const char* pcItems, const char* pcHint)
    {
        // operator[] creates the entry, or overwrites one with the same id, so a test may add
        // rewards under new ids at any time.
        Nx::reward::RewardInfo& kInfo = m_kRoom.kRewards[iID];
        Nx::reward::CtRewardSystem::ParseItems(pcItems, ';', ':', kInfo.Items);
        kInfo.PresentedHint = pcHint;
        kInfo.SceneHint = "scene";
    }
    // The item ids the five slots show, and whether each is usable.
    std::vector<std::string> Slots()
    {
        // Each entry reads "id" + "x" + "count", for example "20x2", and ends in " off" when the
        // slot takes no events.
        std::vector<std::string> kShown;
        for (int i = 1; i <= Nx::CtUIReward::SLOTS; ++i)
        {
            Nx::UIButton* pSlot = m_pReward->GetSlot(i);
            kShown.push_back(LabelText(pSlot, "Item_ID") + "x" + LabelText(pSlot, "Item_Num") +
                             (pSlot->ReceivesEvents() ? "" : " off"));
        }
        return kShown;
    }
    float WindowAlpha()
    {
        // Half a second is advanced before reading, so fades have settled and the tests compare
        // only 0 and 1.
        Advance(0.5);
        return m_pReward->GetWindow()->GetAlpha();
    }

    Nx::CtUIReward* m_pReward = nullptr;
    Nx::CtUIItemDescPannel* m_pDesc = nullptr;
};
} // namespace

TEST_F(RewardPanel, RewardsStackAndOkGoesBackToTheOneBefore)
{
    EXPECT_FLOAT_EQ(0.0f, WindowAlpha());
    // Rewards 1 and 2 arrive in that order; the newest, 2, is shown first, so slot one reads
    // "20x2".
    m_pReward->OnRewarded(1, 0);
    m_pReward->OnRewarded(2, 0);
    EXPECT_FLOAT_EQ(1.0f, WindowAlpha());
    EXPECT_EQ("20x2", Slots()[0]);
    Nx::UITextArea* pHints = m_pUI->FindTextArea(m_pReward->GetWindow(), "Presented_Hints");
    ASSERT_NE(nullptr, pHints);
    // Only the shown reward's hint is in the text area, so it holds one paragraph.
    EXPECT_EQ(1u, pHints->GetParagraphCount());

    Click(m_pReward->GetOkButton());
    EXPECT_EQ("10x1", Slots()[0]);
    EXPECT_FLOAT_EQ(1.0f, WindowAlpha());
    // A right release and a press do nothing.
    Key(m_pReward->GetOkButton(), 241, false, Centre(m_pReward->GetOkButton()));
    // The key event left the pending count at 1, reward 1 still waiting; the next click empties it
    // and hides the window.
    EXPECT_EQ(1u, m_pReward->GetPendingCount());
    Click(m_pReward->GetOkButton());
    EXPECT_EQ(0u, m_pReward->GetPendingCount());
    EXPECT_FLOAT_EQ(0.0f, WindowAlpha());

    // An unknown reward stays pending and is logged; newer ones still show.
    m_kReports.Clear();
    // Reward 99 has no entry, so it is logged, the window stays hidden, and the later reward 1
    // shows; both stay pending, giving 2.
    m_pReward->OnRewarded(99, 0);
    EXPECT_TRUE(m_kReports.Has("CtRewardSystem::OnRecvRewarded() Error!", "GetRewardInfo(99) failed"));
    EXPECT_FLOAT_EQ(0.0f, WindowAlpha());
    m_pReward->OnRewarded(1, 0);
    EXPECT_FLOAT_EQ(1.0f, WindowAlpha());
    EXPECT_EQ(2u, m_pReward->GetPendingCount());
}

TEST_F(RewardPanel, ItemsFillTheSlotsInIdOrderAndEmptyOnesStayClosed)
{
    struct Case
    {
        const char* pcItems;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"30:1;10:2;20:0", {"10x2", "0x off", "30x1", "0x off", "0x off"}},
        {"60:1;50:1;40:1;30:1;20:1;10:1", {"10x1", "20x1", "30x1", "40x1", "50x1"}},
        // An item without item information ends the fill there.
        {"10:1;15:1;20:1", {"10x1", "0x off", "0x off", "0x off", "0x off"}},
    };
    // Ids start at 100 so they never overwrite rewards 1 and 2 from SetUp.
    int iID = 100;
    for (const Case& c : cases)
    {
        AddReward(iID, c.pcItems, "hint");
        m_pReward->OnRewarded(uint32_t(iID++), 0);
        // The counts of the empty slots are out of sight: only their text is kept.
        std::vector<std::string> kShown = Slots();
        // An empty slot's count is dropped: "0x3 off" becomes "0x off", keeping the text up to and
        // including the 'x'.
        for (std::string& s : kShown)
            if (s.find(" off") != std::string::npos)
                s = s.substr(0, s.find('x') + 1) + " off";
        EXPECT_EQ(c.expected, kShown) << c.pcItems;
    }
    // The side buttons are never usable.
    EXPECT_FALSE(m_pUI->FindButton(m_pReward->GetWindow(), "Left_Button")->ReceivesEvents());
}

TEST_F(RewardPanel, HoveringASlotShowsTheBagsDescriptionBesideIt)
{
    AddReward(5, "30:1", "hint");
    m_pReward->OnRewarded(5, 0);
    Advance(0.5);
    Nx::UIButton* pFull = m_pReward->GetSlot(1);
    Nx::UIButton* pEmpty = m_pReward->GetSlot(2);
    // An empty slot reads "0": no description.
    ASSERT_TRUE(pEmpty->mOnTooltip);
    // Slot 2 is empty, so hovering it shows nothing and the shown type stays -1.
    pEmpty->mOnTooltip(pEmpty, true);
    EXPECT_EQ(-1, m_pDesc->GetShownType());
    pFull->mOnTooltip(pFull, true);
    EXPECT_EQ(30, m_pDesc->GetShownType());
    Advance(0.5);
    EXPECT_FLOAT_EQ(1.0f, m_pDesc->GetDescWindow()->GetAlpha());
    const Nx::UIRegion& r = pFull->mRegion;
    // The description opens with its left edge at the slot's horizontal middle and its top at the
    // slot's bottom.
    EXPECT_FLOAT_EQ((r.GetLeft() + r.GetRight()) / 2, m_pDesc->GetDescWindow()->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(r.GetBottom(), m_pDesc->GetDescWindow()->mRegion.GetTop());
    pFull->mOnTooltip(pFull, false);
    Advance(0.5);
    EXPECT_FLOAT_EQ(0.0f, m_pDesc->GetDescWindow()->GetAlpha());
}

TEST_F(RewardPanel, TheUISystemsMoneyRefreshesReachTheBagAndTheBank)
{
    Nx::CtUIItemBag* pBag =
        dynamic_cast<Nx::CtUIItemBag*>(m_pUI->GetUIRoom()->GetPanel(Nx::CtUIRoom::ITEM_BAG));
    Nx::CtUIBank* pBank = dynamic_cast<Nx::CtUIBank*>(m_pUI->GetUIBank());
    ASSERT_NE(nullptr, pBag);
    ASSERT_NE(nullptr, pBank);
    m_kRoom.iMoney = 321;
    m_kRoom.iGameMoney = 4000000;
    // The bag's labels change at once; the bank's "Carried_Money_Lab" does not until
    // RefreshBankMoney is called.
    m_pUI->RefreshItemBagMoney();
    EXPECT_EQ("321", LabelText(pBag->GetWindow(), "Money_Gold"));
    EXPECT_EQ("4000000", LabelText(pBag->GetWindow(), "Money_Silver"));
    EXPECT_NE("321", LabelText(pBank->GetWindow(), "Carried_Money_Lab"));
    m_pUI->RefreshBankMoney();
    EXPECT_EQ("321", LabelText(pBank->GetWindow(), "Carried_Money_Lab"));
    EXPECT_EQ("4000000", LabelText(pBank->GetWindow(), "Carried_GameMoney_Lab"));
    // Without the room there is nothing to refresh.
    m_pUI->ReleaseRoomUI();
    EXPECT_EQ(nullptr, m_pUI->GetUIBank());
    EXPECT_EQ(nullptr, m_pUI->GetUIReward());
    // With the room released there are no panels; both refreshes must still return without
    // failing.
    m_pUI->RefreshItemBagMoney();
    m_pUI->RefreshBankMoney();
}

TEST(RewardDescriptionPlace, ItOpensLeftAndAboveNearTheRightAndBottomEdges)
{
    struct Case
    {
        const char* pcWhat;
        float fLeft, fTop, fRight, fBottom;
        float x, y;
    };
    // A 100 x 50 description on an 800 x 600 screen; slots 40 pixels square.
    const Case cases[] = {
        {"top left", 100, 100, 140, 140, 120, 140},
        {"bottom right", 740, 540, 780, 580, 660, 490},
        {"right edge, reaching the margin", 670, 100, 710, 140, 590, 140},
        {"right edge, one short of the margin", 668, 100, 710, 140, 689, 140},
        {"bottom edge", 100, 500, 140, 540, 120, 450},
    };
    // Example, bottom right: the middle 760 plus width 100 passes 800, so x becomes 660; the
    // bottom 580 plus 50 passes 600, so y becomes 540 - 50 = 490. A middle at 690 (690 + 100 =
    // 790) moves left to 590, while one at 689 stays; a bottom at 540 (540 + 50 = 590) moves up to
    // 450.
    for (const Case& c : cases)
    {
        const Nx::Vector2f at =
            Nx::CtUIReward::DescriptionPlace(c.fLeft, c.fTop, c.fRight, c.fBottom, 100, 50, 800, 600);
        EXPECT_FLOAT_EQ(c.x, at.x) << c.pcWhat;
        EXPECT_FLOAT_EQ(c.y, at.y) << c.pcWhat;
    }
}
