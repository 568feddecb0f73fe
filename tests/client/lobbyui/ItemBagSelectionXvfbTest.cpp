// The room's item bag drawn for real (Mesa under Xvfb) in a whole client
// against the local platform server over 127.0.0.1, driven with the mouse
// (SDL events into the window): a slot selected with the right button shows
// the selection marker over it, a filled slot under the pointer shows the
// item's description beside it, and an item dropped out of the bag takes
// the selection and the use button with it. The frames are saved as
// itembag_selected.png, itembag_tooltip.png and itembag_dropped.png in the
// folder the test program started in.
#include "RoomRoadXvfb.h"

#include "Items.h"

#include "features/ItemMsg.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIRoom.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// alice (Bee, player 5) has 5 horns (not used from the bag) in slot 3 of
// her bag and a gift bag (usable) in slot 4.
const char* const kBagSelectionScenario = "SERVERMANAGERID = 3;\n"
                                          "GAMEBASEID = 9;\n"
                                          "COMMUNITYID = 4;\n"
                                          "ACCOUNTS = alice, 1001;\n"
                                          "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                          "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                          "ITEMBAGS = 1001, 0, 24;\n"
                                          "ITEMS = 1001, 0, 3, 1001, 5, 1001, 0, 4, 3001, 1;\n"
                                          "ENTERRESULTS = 8, 0;\n";

typedef std::vector<std::array<int, 3>> Pixels;

class ItemBagSelectionXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override { return kBagSelectionScenario; }
    const char* ScenarioName() const override { return "bagselection.cfg"; }

    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    bool ServerHas(uint16_t wSlot)
    {
        const platformserver::ServerPackage* pPackage = m_pServer->GetRegion(0).GetItems()->GetPackage(1001);
        return pPackage && !pPackage->empty() && (*pPackage)[0].kSlots.count(wSlot) != 0;
    }
    // Logs in, waits for the bag with both items and shows it.
    void OpenBag()
    {
        ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return Region() && Bag() && Bag()->GetBag() && Bag()->GetBag()->GetItems().count(3) != 0 &&
                       Bag()->GetBag()->GetItems().count(4) != 0 && Bag()->GetOpenSlotCount() == 24;
            },
            600))
            << "region " << (Region() != nullptr) << ", bag panel " << (Bag() != nullptr) << "\n"
            << Dump();
        Bag()->GetWindow()->Show(0);
        // The pointer rests outside the bag, on nothing that answers it.
        PushMouse(Nx::Vector2i(100, 300), 0);
        Rounds(10);
    }
    // Every pixel of the area in the open frame, row by row.
    static Pixels Read(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        Pixels k;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                k.push_back(PixelAt(x, y));
        return k;
    }
    static int Changed(const Pixels& a, const Pixels& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2]) > 40;
        return n;
    }
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
    Nx::UIButton* UseButton() { return UI().FindButton(Bag()->GetWindow(), "Slot_UseBtn"); }
    Nx::UISubPicture* Marker() { return UI().FindSubPicture(Bag()->GetWindow(), "Slot_SelectState"); }
    static bool Enabled(Nx::UIButton* p) { return (p->GetState() & Nx::UIButton::STATE_ENABLED) != 0; }
};
} // namespace

TEST_F(ItemBagSelectionXvfb, ARightClickedSlotShowsTheMarkerOverIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenBag());
    Nx::CtUIItemBag* pBag = Bag();
    Nx::UIButton* pSlot = pBag->GetSlot(3);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const Pixels kBefore = Read(pSlot);
    const Pixels kNeighbourBefore = Read(pBag->GetSlot(4));
    CloseFrame();

    PushMouse(Centre(pSlot), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushMouse(Centre(pSlot), SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetSelected() == 3; }, 100)) << Dump();
    PushMouse(Nx::Vector2i(100, 300), 0);
    Rounds(10);
    ASSERT_NE(nullptr, Marker());
    EXPECT_EQ(pSlot->mRegion.GetLeft(), Marker()->mRegion.GetLeft());
    EXPECT_EQ(pSlot->mRegion.GetTop(), Marker()->mRegion.GetTop());

    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("itembag_selected.png"));
    const Pixels kAfter = Read(pSlot);
    const Pixels kNeighbourAfter = Read(pBag->GetSlot(4));
    const std::array<int, 3> kIcon = MeanColour(pSlot);
    CloseFrame();
    // The marker changes the selected slot's look, and no other's.
    EXPECT_GT(Changed(kBefore, kAfter), int(kBefore.size()) / 10)
        << "the selected slot looks as it did before: its marker is not seen";
    EXPECT_LT(Changed(kNeighbourBefore, kNeighbourAfter), 10);
    // The horn's red icon still shows through.
    EXPECT_GT(kIcon[0], kIcon[1] + 60) << "the marker hides the item's icon";
}

TEST_F(ItemBagSelectionXvfb, APointerRestingOnAFilledSlotShowsTheItemsDescriptionBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenBag());
    Nx::CtUIItemBag* pBag = Bag();
    Nx::CtUIItemDescPannel* pDesc = pBag->GetDescPanel();
    ASSERT_NE(nullptr, pDesc);
    Nx::UIWindow* pTip = pDesc->GetDescWindow();
    ASSERT_NE(nullptr, pTip);
    Nx::UIButton* pSlot = pBag->GetSlot(4);

    PushMouse(Centre(pSlot), 0);
    ASSERT_TRUE(RoundsUntil([&] { return pTip->mRegion.GetRelativeAlpha() > 0.99f; }, 200))
        << "no description shown for the gift bag under the pointer\n"
        << Dump();
    EXPECT_EQ(3001, pDesc->GetShownType());
    // The fade in and the place it was given.
    Rounds(15);
    // Beside the slot: its top-left corner at the slot's centre and bottom.
    const Nx::UIRegion& t = pTip->mRegion;
    const Nx::UIRegion& s = pSlot->mRegion;
    EXPECT_NEAR((s.GetLeft() + s.GetRight()) / 2, t.GetLeft(), 1.5);
    EXPECT_NEAR(s.GetBottom(), t.GetTop(), 1.5);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("itembag_tooltip.png"));
    // The window's face (its commonest colour) covers the slots under it,
    // and its text (the name, then the description) stands out of it.
    std::map<std::array<int, 3>, int> kColours;
    const int iLeft = int(t.GetLeft()) + 4, iRight = int(t.GetRight()) - 4;
    const int iTop = int(t.GetTop()) + 2, iBottom = int(t.GetBottom()) - 2;
    for (int y = iTop; y < iBottom; ++y)
        for (int x = iLeft; x < iRight; ++x)
            ++kColours[PixelAt(x, y)];
    std::array<int, 3> kFace{};
    int iFace = 0;
    for (const auto& k : kColours)
        if (k.second > iFace)
            kFace = k.first, iFace = k.second;
    int iText = 0;
    for (int y = iTop; y < iBottom; ++y)
        for (int x = iLeft; x < iRight; ++x)
            iText += Distance(PixelAt(x, y), kFace) > 50;
    const std::array<int, 3> kGrid = PixelAt(int(s.GetLeft()) + 1, int(s.GetBottom()) + 1);
    CloseFrame();
    EXPECT_GT(iFace * 2, (iRight - iLeft) * (iBottom - iTop)) << "the window has no face of its own";
    EXPECT_GT(Distance(kFace, kGrid), 40) << "the window's face is the bag's grid";
    EXPECT_GT(iText, 40) << "the description window shows no text";

    // Off the slot, the description goes.
    PushMouse(Nx::Vector2i(100, 300), 0);
    ASSERT_TRUE(RoundsUntil([&] { return pTip->mRegion.GetRelativeAlpha() < 0.01f; }, 200));
}

TEST_F(ItemBagSelectionXvfb, AnItemDroppedOutOfTheBagTakesTheSelectionAndTheUseButtonWithIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenBag());
    Nx::CtUIItemBag* pBag = Bag();
    Nx::UIButton* pUse = UseButton();
    ASSERT_NE(nullptr, pUse);
    Nx::UILabel* pName = UI().FindLabel(pBag->GetWindow(), "Item_Name");
    ASSERT_NE(nullptr, pName);

    // The gift bag, selected, can be used.
    PushMouse(Centre(pBag->GetSlot(4)), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushMouse(Centre(pBag->GetSlot(4)), SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetSelected() == 4; }, 100)) << Dump();
    EXPECT_TRUE(Enabled(pUse));
    EXPECT_FALSE(pName->GetText().IsEmpty());
    Rounds(5);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const std::array<int, 3> kUseEnabled = MeanColour(pUse);
    CloseFrame();

    // Dragged out of the window and dropped, the question answered OK.
    PushMouse(Centre(pBag->GetSlot(4)), SDL_MOUSEBUTTONDOWN);
    Rounds(5);
    ASSERT_TRUE(pBag->IsDragging());
    PushMouse(Nx::Vector2i(120, 300), 0);
    Rounds(3);
    PushMouse(Nx::Vector2i(100, 300), SDL_MOUSEBUTTONUP);
    Nx::CtUIMsgBox* pBox = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            const Nx::CtUICommonWidgets& kWidgets = UI().GetCommonWidgets();
            for (size_t i = 0; i < kWidgets.GetMsgBoxCount(); ++i)
                if (kWidgets.GetMsgBox(i)->IsActive())
                    pBox = kWidgets.GetMsgBox(i);
            return pBox != nullptr;
        },
        100))
        << Dump();
    Rounds(10);
    PushClick(Centre(pBox->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([&] { return !ServerHas(4) && ServerHas(3); }, 300)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetBag()->GetItems().count(4) == 0; }, 300)) << Dump();
    PushMouse(Nx::Vector2i(100, 300), 0);
    Rounds(15);

    // Nothing is selected: no marker, no detail, and the use button is off.
    EXPECT_EQ(-1, pBag->GetSelected());
    EXPECT_FALSE(Enabled(pUse)) << "the use button stays enabled for an item that is gone";
    EXPECT_TRUE(pName->GetText().IsEmpty()) << pName->GetText().c_str();
    EXPECT_LT(Marker()->mRegion.GetRelativeAlpha(), 0.01f);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("itembag_dropped.png"));
    const std::array<int, 3> kUseNow = MeanColour(pUse);
    // The detail's name is not written any more.
    const Nx::UIRegion& n = pName->mRegion;
    const std::array<int, 3> kGround = PixelAt(int(n.GetRight()) - 2, int(n.GetBottom()) - 2);
    int iWritten = 0;
    for (int y = int(n.GetTop()); y < int(n.GetBottom()); ++y)
        for (int x = int(n.GetLeft()); x < int(n.GetRight()); ++x)
            iWritten += Distance(PixelAt(x, y), kGround) > 120;
    CloseFrame();
    EXPECT_GT(Distance(kUseEnabled, kUseNow), 20) << "the use button looks as it did while usable";
    EXPECT_EQ(0, iWritten) << "the dropped item's name is still written";

    // A click on the use button asks the server nothing.
    const int iUsesBefore =
        m_pServer->GetRegion(0).GetItems()->GetRequestCount(Nx::item::ID_OF_SITEMMSG_USEITEM);
    PushClick(Centre(pUse));
    Rounds(20);
    EXPECT_EQ(iUsesBefore,
              m_pServer->GetRegion(0).GetItems()->GetRequestCount(Nx::item::ID_OF_SITEMMSG_USEITEM));
}
