// The room's item bag and the item description on the panel bench, with the
// install's "item_bag" document and a recording item system.
#include "RoomPanelSupport.h"

#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Nx::Vector2i;

namespace
{
class ItemBagPanel : public PanelTest::RoomPanelBench
{
protected:
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        SetUpRoom({Nx::CtUIItemBag::TEXT_DROP_QUESTION, 10403, 10405, 10411, 10414, 10415});
        PanelTest::AddItemType(m_kRoom.kInfo, 1001, "horn", "shout once", 1);
        PanelTest::AddItemType(m_kRoom.kInfo, 1002, "card", "a[CRLF][CRLF]b", 0);
        PanelTest::AddItemType(m_kRoom.kInfo, 3001, "gift", "open it", 3);
        m_pBag.reset(new Nx::CtUIItemBag(m_pUI.get(), Host()));
        ASSERT_TRUE(m_pBag->Initialize()) << m_kReports.LastText();
        ASSERT_EQ(m_pBag.get(), m_kRoom.pWindow);
        m_pItems.reset(new PanelTest::RecordingItemRequests(m_kRoom));
        m_pPackage.reset(new Nx::item::CtPackage(m_pItems.get(), m_kRoom.kInfo));
        m_pPackage->AddBag(0, "bag", 8, 8, 20);
        Put(1001, 3, 5);
        Put(1002, 7, 1);
        Put(3001, 9, 1);
        m_pBag->GetWindow()->Show(0);
        Advance(0.01);
        TakeCalls();
    }
    void TearDown() override
    {
        m_pBag.reset();
        EXPECT_EQ(nullptr, m_kRoom.pWindow);
        m_pPackage.reset();
        RoomPanelBench::TearDown();
    }
    void Put(uint32_t uTID, uint16_t wSlot, uint32_t uCount)
    {
        const Nx::item::ItemData item = ClientTest::Item(uTID, wSlot, uCount);
        ASSERT_TRUE(m_pPackage->GetBag(0)->ImportItem(&item));
        m_pPackage->GetBag(0)->Redraw();
    }
    Nx::UIButton* Slot(int i) { return m_pBag->GetSlot(i); }
    // A left press on the slot as the button takes it (its pressed and
    // hover looks, then the panel's handler), then the release on the drag
    // frame.
    void Drag(int iFrom, const Vector2i& to)
    {
        ASSERT_NE(nullptr, Slot(iFrom));
        Vector2i from = Centre(Slot(iFrom));
        Slot(iFrom)->OnKey(&from, 240, true);
        ASSERT_TRUE(m_pBag->IsDragging());
        Advance(0.2);
        Vector2i at = to;
        Nx::UIFrame* pFrame = m_pBag->GetDragFrame();
        pFrame->mOnMouseMove(pFrame, &at, nullptr);
        Key(pFrame, 240, false, to);
        EXPECT_FALSE(m_pBag->IsDragging());
    }
    void RightClick(int i) { Key(Slot(i), 241, true, Centre(Slot(i))); }

    std::unique_ptr<Nx::CtUIItemBag> m_pBag;
    std::unique_ptr<PanelTest::RecordingItemRequests> m_pItems;
    std::unique_ptr<Nx::item::CtPackage> m_pPackage;
};
} // namespace

TEST_F(ItemBagPanel, SlotsGoRowByRowAndOnlyTheOpenOnesAreEnabled)
{
    EXPECT_EQ("Slot_2_5", std::string(Slot(21)->GetName().c_str()));
    EXPECT_EQ(21, m_pBag->SlotAt(int(Centre(Slot(21)).x), int(Centre(Slot(21)).y)));
    // Neighbours touch: the slot to the right starts where this one ends.
    EXPECT_FLOAT_EQ(Slot(21)->mRegion.GetRight(), Slot(22)->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(Slot(21)->mRegion.GetBottom(), Slot(29)->mRegion.GetTop());
    EXPECT_EQ(20, m_pBag->GetOpenSlotCount());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i < 20, (Slot(i)->GetState() & Nx::UIButton::STATE_ENABLED) != 0) << i;
    // The slots show what the bag holds.
    EXPECT_EQ("5", LabelText(Slot(3), "Item_Num"));
    EXPECT_EQ("shout once", std::string(Slot(3)->mTooltip.c_str()));
    EXPECT_EQ("", LabelText(Slot(4), "Item_Num"));

    // A count outside the grid is refused and the slots stay as they were.
    for (int iCount : {-1, 65, 1000})
    {
        m_kReports.Clear();
        m_pBag->SetOpenSlotCount(iCount);
        EXPECT_EQ(20, m_pBag->GetOpenSlotCount()) << iCount;
        EXPECT_TRUE(
            m_kReports.Has("CtUIItemBag::SetOpenSlotCount() Warning!",
                           "open slot count " + std::to_string(iCount) + " is outside 0..64; 20 stays"))
            << m_kReports.LastText();
        EXPECT_FALSE(Slot(20)->GetState() & Nx::UIButton::STATE_ENABLED);
        EXPECT_TRUE(Slot(19)->GetState() & Nx::UIButton::STATE_ENABLED);
    }
    m_pBag->SetOpenSlotCount(64);
    EXPECT_TRUE(Slot(63)->GetState() & Nx::UIButton::STATE_ENABLED);
}

TEST_F(ItemBagPanel, ADragBetweenSlotsSendsOneMoveAndOtherDropsSendNothing)
{
    Nx::UIWindow* pWindow = m_pBag->GetWindow();
    // In the window, on no slot: the money row under the grid.
    const Vector2i between = Centre(m_pUI->FindLabel(pWindow, "Money_Silver"));
    ASSERT_EQ(int(Nx::CtUIItemBag::SLOT_NONE), m_pBag->SlotAt(between.x, between.y));
    struct Case
    {
        const char* pcWhat;
        int iTo;
        std::vector<std::string> expected;
        int iSelected;
    };
    const Case cases[] = {
        {"to another open slot", 5, {"move 0 3 0 5"}, 5},
        {"between slots", -1, {}, 3},
        {"on its own slot", 3, {}, 3},
    };
    for (const Case& c : cases)
    {
        Drag(3, c.iTo < 0 ? between : Centre(Slot(c.iTo)));
        EXPECT_EQ(c.expected, TakeCalls()) << c.pcWhat;
        EXPECT_EQ(c.iSelected, m_pBag->GetSelected()) << c.pcWhat;
        // The pressed look is gone and the dragged slot is usable again.
        EXPECT_EQ(0u, Slot(3)->GetState() & Nx::UIButton::STATE_PRESSED) << c.pcWhat;
        EXPECT_EQ(0u, Slot(3)->GetState() & Nx::UIButton::STATE_HIGHLIGHTED)
            << c.pcWhat << ": the pointer left with the drag, so does the lighter face";
        EXPECT_TRUE(Slot(3)->GetState() & Nx::UIButton::STATE_ENABLED) << c.pcWhat;
        EXPECT_TRUE(m_pUI->m_kBoxes.empty()) << c.pcWhat;
    }
    // A drop never opens a closed slot.
    EXPECT_FALSE(Slot(40)->GetState() & Nx::UIButton::STATE_ENABLED);
    // The server's confirmation moves the record; the window follows.
    m_pPackage->OnRecvMoveItem(0, 3, 0, 5);
    EXPECT_EQ("", LabelText(Slot(3), "Item_Num"));
    EXPECT_EQ("5", LabelText(Slot(5), "Item_Num"));
}

TEST_F(ItemBagPanel, ADropOutsideWithoutAMailPanelAsksAndOnlyOkDrops)
{
    Drag(3, Vector2i(2, 2));
    EXPECT_TRUE(TakeCalls().empty());
    ASSERT_EQ(1u, m_pUI->m_kBoxes.size());
    const Nx::MsgBoxRequest kBox = m_pUI->m_kBoxes[0];
    EXPECT_EQ("T10402", kBox.sContent);
    EXPECT_EQ("  提示", kBox.sTitle);
    EXPECT_EQ(3, kBox.iButtons);
    EXPECT_TRUE(kBox.bModal);
    EXPECT_EQ(-1, kBox.iKey);
    ASSERT_TRUE(kBox.fnCallback);
    kBox.fnCallback(0, 2);
    EXPECT_TRUE(TakeCalls().empty());
    kBox.fnCallback(0, 1);
    EXPECT_EQ(std::vector<std::string>{"drop 0 3"}, TakeCalls());
}

TEST_F(ItemBagPanel, TheDetailAreaFollowsTheUseKind)
{
    Nx::UIButton* pUse = m_pUI->FindButton(m_pBag->GetWindow(), "Slot_UseBtn");
    Nx::UIButton* pAward = m_pUI->FindButton(m_pBag->GetWindow(), "Slot_AcceptAwardBtn");
    Nx::UITextArea* pInfo = m_pUI->FindTextArea(m_pBag->GetWindow(), "Item_Info");
    ASSERT_NE(nullptr, pInfo);
    // Kind 1: usable.
    RightClick(3);
    Advance(0.01);
    EXPECT_EQ(3, m_pBag->GetSelected());
    EXPECT_EQ("horn", LabelText(m_pBag->GetWindow(), "Item_Name"));
    EXPECT_FLOAT_EQ(1.0f, pUse->GetAlpha());
    EXPECT_TRUE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    EXPECT_FLOAT_EQ(0.0f, pAward->GetAlpha());
    Click(pUse);
    EXPECT_EQ(std::vector<std::string>{"use 0 3"}, TakeCalls());

    // Kind 3: the use button goes out of sight as it was, the award button shows.
    RightClick(9);
    Advance(0.01);
    EXPECT_FLOAT_EQ(0.0f, pUse->GetAlpha());
    EXPECT_TRUE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    EXPECT_FLOAT_EQ(1.0f, pAward->GetAlpha());
    Click(pAward);
    EXPECT_FLOAT_EQ(1.0f, m_pBag->GetAwardFrame()->mRegion.GetRelativeAlpha());
    EXPECT_EQ("gift", LabelText(m_pBag->GetAwardFrame(), "ItemName"));

    // Kind 0: shown, disabled, deaf; "a[CRLF][CRLF]b" is two paragraphs.
    RightClick(7);
    Advance(0.01);
    EXPECT_FLOAT_EQ(1.0f, pUse->GetAlpha());
    EXPECT_FALSE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    EXPECT_FALSE(pUse->ReceivesEvents());
    EXPECT_EQ(2u, pInfo->GetParagraphCount());
    // A right click on an empty slot keeps the selection.
    RightClick(4);
    EXPECT_EQ(7, m_pBag->GetSelected());
}

TEST_F(ItemBagPanel, ASelectionWaitsForItsMoveAndGoesWithItsItem)
{
    Nx::UIButton* pUse = m_pUI->FindButton(m_pBag->GetWindow(), "Slot_UseBtn");
    Nx::UITextArea* pInfo = m_pUI->FindTextArea(m_pBag->GetWindow(), "Item_Info");
    ASSERT_NE(nullptr, pInfo);
    // Moved to slot 5: the bag redraws for another item before the answer,
    // and the selection waits in the empty slot 5.
    Drag(3, Centre(Slot(5)));
    ASSERT_EQ(std::vector<std::string>{"move 0 3 0 5"}, TakeCalls());
    Put(1002, 8, 1);
    EXPECT_EQ(5, m_pBag->GetSelected());
    EXPECT_TRUE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    m_pPackage->OnRecvMoveItem(0, 3, 0, 5);
    EXPECT_EQ(5, m_pBag->GetSelected());
    // Another item leaving changes nothing.
    m_pPackage->RemoveItem(0, 8);
    EXPECT_EQ(5, m_pBag->GetSelected());
    EXPECT_EQ("horn", LabelText(m_pBag->GetWindow(), "Item_Name"));

    // The selected item leaves the bag: nothing is selected and the detail
    // area's buttons do nothing.
    m_pPackage->RemoveItem(0, 5);
    Advance(0.01);
    EXPECT_EQ(-1, m_pBag->GetSelected());
    EXPECT_EQ("", LabelText(m_pBag->GetWindow(), "Item_Name"));
    EXPECT_EQ(0u, pInfo->GetParagraphCount());
    EXPECT_FALSE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    EXPECT_FLOAT_EQ(0.0f, m_pUI->FindSubPicture(m_pBag->GetWindow(), "Slot_SelectState")->GetAlpha());
    Click(pUse);
    Click(m_pUI->FindButton(m_pBag->GetWindow(), "Slot_GiveBtn"));
    EXPECT_TRUE(TakeCalls().empty());

    // A new selection gives the use button back.
    Put(1001, 3, 2);
    RightClick(3);
    Advance(0.01);
    EXPECT_EQ(3, m_pBag->GetSelected());
    Click(pUse);
    EXPECT_EQ(std::vector<std::string>{"use 0 3"}, TakeCalls());
}

TEST_F(ItemBagPanel, MoneyGoesToGoldAndSilverAndCopperKeepsTheLayouts)
{
    Nx::UIWindow* pWindow = m_pBag->GetWindow();
    const std::string sCopper = LabelText(pWindow, "Money_Copper");
    m_kRoom.iMoney = 1234;
    m_kRoom.iGameMoney = 5600000;
    m_pBag->ShowMoney();
    EXPECT_EQ("1234", LabelText(pWindow, "Money_Gold"));
    EXPECT_EQ("5600000", LabelText(pWindow, "Money_Silver"));
    EXPECT_EQ(sCopper, LabelText(pWindow, "Money_Copper"));
    // Without a main player the labels keep what they show.
    m_kRoom.bPlayer = false;
    m_pBag->ShowMoney();
    EXPECT_EQ("1234", LabelText(pWindow, "Money_Gold"));
}

TEST(ItemDescText, ParagraphsAreCutAtTheBreakAndAtTwentyPieces)
{
    struct Case
    {
        std::string sText;
        std::vector<std::string> expected;
    };
    std::string sTwentyFive, sTwentyEmpty;
    std::vector<std::string> kTwenty;
    for (int i = 0; i < 25; ++i)
    {
        sTwentyFive += (i ? "[CRLF]" : "") + std::to_string(i);
        if (i < 20)
            kTwenty.push_back(std::to_string(i));
    }
    for (int i = 0; i < 20; ++i)
        sTwentyEmpty += "[CRLF]";
    const Case cases[] = {
        {"a[CRLF][CRLF]b", {"a", "b"}},
        {"", {}},
        {"[CRLF]a[CRLF]", {"a"}},
        {"one line", {"one line"}},
        {sTwentyFive, kTwenty},
        // Empty pieces count towards the twenty.
        {sTwentyEmpty + "late", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Nx::CtUIItemDescPannel::SplitParagraphs(c.sText)) << c.sText;
}

TEST_F(ItemBagPanel, TheDescriptionSizesItselfToItsLines)
{
    Nx::CtUIItemDescPannel* pDesc = m_pBag->GetDescPanel();
    ASSERT_NE(nullptr, pDesc);
    Nx::UITextArea* pText = pDesc->GetTextArea();
    std::string sLong;
    for (int i = 0; i < 25; ++i)
        sLong += std::string(i ? "[CRLF]" : "") + (i == 4 ? "the widest line" : "l" + std::to_string(i));
    PanelTest::AddItemType(m_kRoom.kInfo, 4001, "named", "", 1);
    PanelTest::AddItemType(m_kRoom.kInfo, 4002, "long", sLong, 1);
    const Nx::UIRegion before = pText->mRegion;

    // No description: the name alone, the area as it was.
    pDesc->SetItemData(4001);
    EXPECT_EQ(1u, pText->GetParagraphCount());
    EXPECT_EQ(before.GetRelativeRight().mAbsolute, pText->mRegion.GetRelativeRight().mAbsolute);
    EXPECT_EQ(before.GetRelativeBottom().mAbsolute, pText->mRegion.GetRelativeBottom().mAbsolute);
    EXPECT_EQ(4001, pDesc->GetShownType());

    // Twenty-five lines: the name and twenty of them.
    Advance(0.01);
    const float fLeft = pText->mRegion.GetRelativeLeft().mAbsolute;
    const float fInset = pText->mRegion.GetLeft() - pDesc->GetDescWindow()->mRegion.GetLeft();
    pDesc->SetItemData(4002);
    EXPECT_EQ(21u, pText->GetParagraphCount());
    const float fLine = 12 * pText->GetLinespacing() + 1;
    const float fWidest = 15 * PanelTest::FixedAdvanceFont::ADVANCE + fLeft + 1;
    EXPECT_FLOAT_EQ(fWidest + 2 * fInset, pDesc->GetWidth());
    EXPECT_FLOAT_EQ(21 * fLine + 2 * fInset, pDesc->GetHeight());
    EXPECT_FLOAT_EQ(fLeft + fWidest, pText->mRegion.GetRelativeRight().mAbsolute);

    // The same type again rebuilds nothing; an unknown type is logged.
    pText->Clear();
    pDesc->SetItemData(4002);
    EXPECT_EQ(0u, pText->GetParagraphCount());
    m_kReports.Clear();
    pDesc->SetItemData(777);
    EXPECT_TRUE(
        m_kReports.Has("CtUIItemDescPannel::SetItemData() Error!", "get item<777> detail info failed"));
    EXPECT_EQ(4002, pDesc->GetShownType());

    // Placed where its user asks, at its size.
    pDesc->ShowAt(100, 50);
    Advance(0.5);
    EXPECT_FLOAT_EQ(100, pDesc->GetDescWindow()->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(50 + pDesc->GetHeight(), pDesc->GetDescWindow()->mRegion.GetBottom());
    EXPECT_FLOAT_EQ(1.0f, pDesc->GetDescWindow()->GetAlpha());
}
