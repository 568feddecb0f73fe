// The package and its bags: imports, removals and confirmed moves as the
// server sends them, what the bags forward to the item system, the window
// they attach to, and the moves and slot numbers a server may send that
// the package cannot hold.
#include "features/CtPackage.h"

#include "ItemTestSupport.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx::item;

using ClientTest::Item;
using ClientTest::RecordingWindow;

namespace
{
class RecordingItemSystem : public IItemRequests
{
public:
    // The window handed out is whatever m_pWindow holds at the time; AddBag reads it, so setting
    // it to null before an AddBag leaves the bags with no window, as the last AddBag test shows.
    IItemBagWindow* GetItemBagWindow() const override { return m_pWindow; }
    bool UseItem(uint32_t uBag, uint32_t uSlot) override { return Note("use", {uBag, uSlot}); }
    bool DropItem(uint32_t uBag, uint32_t uSlot) override { return Note("drop", {uBag, uSlot}); }
    // The four numbers are recorded in the order they arrive, so "move 0 1 1 2" reads source bag,
    // source slot, target bag, target slot as the package passes them.
    bool MoveItem(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override
    {
        return Note("move", {a, b, c, d});
    }

    // Builds one line from the request name and its numbers joined by spaces and always answers
    // true, so any false a bag or the package returns comes from their own checks, never from
    // here.
    bool Note(const char* pcWhat, std::vector<uint32_t> kArgs)
    {
        std::string s = pcWhat;
        for (uint32_t u : kArgs)
            s += " " + std::to_string(u);
        m_kSent.push_back(s);
        return true;
    }

    // Read through GetItemBagWindow; SetUp points it at the fixture's recording window before any
    // bag is added.
    IItemBagWindow* m_pWindow = nullptr;
    // Every forwarded request in order; tests clear it before each case and compare it whole.
    std::vector<std::string> m_kSent;
};

// Builds a package over four item types and two bags on 8 by 8 grids: bag 0 with three open slots,
// bag 1 with eight. Bag 3 is named by type 300 but never added.
class Package : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Types 100 and 101 live in bag 0, 200 in bag 1, 300 in bag 3 (none).
        for (auto kType : {std::make_pair(100u, 0), std::make_pair(101u, 0), std::make_pair(200u, 1),
                           std::make_pair(300u, 3)})
        {
            auto pInfo = std::make_unique<ItemDetailInfo>();
            pInfo->TID = kType.first;
            pInfo->BagIndex = uint8_t(kType.second);
            // The manager takes ownership of each info record, so the package looks types up in
            // m_kInfo for as long as the test runs.
            m_kInfo.InsertItemInfo(std::move(pInfo));
        }
        // The window must be set before the first AddBag, or the bags would have nothing to attach
        // and the window would not record "bag 0", "open 3".
        m_kSystem.m_pWindow = &m_kWindow;
        m_pPackage = std::make_unique<CtPackage>(&m_kSystem, m_kInfo);
        m_pPackage->AddBag(0, "Item Bag", 8, 8, 3);
        m_pPackage->AddBag(1, "Item Bag", 8, 8, 8);
        // Drops the attach calls made by AddBag, so each test sees only the calls it causes.
        m_kWindow.m_kCalls.clear();
    }

    // GetBag is dereferenced unchecked, so this is only used with bags that exist.
    CtBag& Bag(uint32_t u) { return *m_pPackage->GetBag(u); }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> kCalls;
        // Swapping empties the recording, so each call returns only what happened since the
        // previous one.
        kCalls.swap(m_kWindow.m_kCalls);
        return kCalls;
    }

    // Collects the reports logged during the test; tests clear it and then check the count, mode,
    // kind, title and text.
    FileReports m_reports;
    ItemInfoManager m_kInfo;
    RecordingWindow m_kWindow;
    RecordingItemSystem m_kSystem;
    std::unique_ptr<CtPackage> m_pPackage;
};
} // namespace

TEST_F(Package, ImportsFollowTheBagOfTheItemInformation)
{
    ASSERT_TRUE(m_pPackage->ImportItemData(Item(100, 0)));
    ASSERT_TRUE(m_pPackage->ImportItemData(Item(101, 1)));
    ASSERT_TRUE(m_pPackage->ImportItemData(Item(100, 2)));
    // Slots 0, 1 and 2 fill all three open slots of bag 0, so the next case starts with a full
    // bag.
    EXPECT_EQ(0, m_pPackage->GetFreeSlots(0));
    Calls();
    struct Case
    {
        const char* pcWhat;
        ItemData item;
        bool bAccepted;
    };
    const Case kCases[] = {
        // Bag 0 is full with its three open slots.
        {"an occupied slot of a full bag is replaced", Item(101, 2, 9), true},
        {"a new slot of a full bag is refused", Item(100, 5), false},
        {"a slot beyond the open slots while the bag has room", Item(200, 40), true},
        {"an item type without item information", Item(999, 0), false},
        {"an item type whose bag does not exist", Item(300, 0), false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        EXPECT_EQ(c.bAccepted, m_pPackage->ImportItemData(c.item));
    }
    EXPECT_EQ(101u, m_pPackage->GetItem(0, 2)->TID);
    // The replacing import carries count 9, so both the type and the count of slot 2 change.
    EXPECT_EQ(9u, m_pPackage->GetItem(0, 2)->Count);
    EXPECT_EQ(nullptr, m_pPackage->GetItem(0, 5));
    // Bag 1 has eight open slots but still takes slot 40, because one item leaves it room.
    EXPECT_EQ(200u, m_pPackage->GetItem(1, 40)->TID);
    // Only imports into the current bag (0) redraw.
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    // A null record is refused at the bag, before any slot is looked at.
    EXPECT_FALSE(Bag(0).ImportItem(nullptr));
}

TEST_F(Package, ConfirmedMovesMoveOrSwapRecordsAndTheirSlots)
{
    m_pPackage->ImportItemData(Item(100, 0, 5));
    m_pPackage->ImportItemData(Item(101, 1, 6));
    Calls();
    // Onto an empty slot: the record and its slot index move.
    m_pPackage->OnRecvMoveItem(0, 1, 0, 2);
    EXPECT_EQ(nullptr, m_pPackage->GetItem(0, 1));
    ASSERT_NE(nullptr, m_pPackage->GetItem(0, 2));
    EXPECT_EQ(101u, m_pPackage->GetItem(0, 2)->TID);
    // The record's own Slot field is rewritten along with its place in the bag.
    EXPECT_EQ(2, m_pPackage->GetItem(0, 2)->Slot);
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    // Onto an occupied slot: both records and both indexes swap.
    m_pPackage->OnRecvMoveItem(0, 0, 0, 2);
    EXPECT_EQ(101u, m_pPackage->GetItem(0, 0)->TID);
    EXPECT_EQ(0, m_pPackage->GetItem(0, 0)->Slot);
    EXPECT_EQ(100u, m_pPackage->GetItem(0, 2)->TID);
    EXPECT_EQ(2, m_pPackage->GetItem(0, 2)->Slot);
    EXPECT_EQ(5u, m_pPackage->GetItem(0, 2)->Count);
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    // From an empty slot: logged, nothing changes or redraws.
    m_reports.Clear();
    m_pPackage->OnRecvMoveItem(0, 1, 0, 0);
    ASSERT_EQ(1u, m_reports.Count());
    // Mode 0, kind 1 is the error report this move gives; the text names the empty source slot.
    EXPECT_EQ(0, m_reports.All()[0].iMode);
    EXPECT_EQ(1, m_reports.All()[0].iKind);
    EXPECT_EQ("CtPackage::OnRecvMoveItem() Error!", m_reports.All()[0].sTitle);
    EXPECT_EQ("find Src item obj form slotindex<1> failed", m_reports.All()[0].sText);
    EXPECT_TRUE(Calls().empty());
    // Both records are still held after the failed move.
    EXPECT_EQ(2, m_pPackage->GetItemCount(0));
}

TEST_F(Package, MovesOutsideOneExistingBagChangeNothing)
{
    m_pPackage->ImportItemData(Item(100, 0));
    m_pPackage->ImportItemData(Item(200, 0));
    // Bag 2 exists but has zero open slots, so it cannot take a move either.
    m_pPackage->AddBag(2, "Item Bag", 8, 8, 0);
    Calls();
    struct Case
    {
        const char* pcWhat;
        uint32_t aMove[4];
    };
    const Case kCases[] = {
        {"two bags", {0, 0, 1, 1}},
        {"a bag beyond the bags", {7, 0, 7, 1}},
        {"a bag with no open slots", {2, 0, 2, 1}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_reports.Clear();
        // Each refused move logs exactly one error, redraws nothing and leaves slot 0 of bags 0
        // and 1 as imported.
        m_pPackage->OnRecvMoveItem(c.aMove[0], c.aMove[1], c.aMove[2], c.aMove[3]);
        ASSERT_EQ(1u, m_reports.Count());
        EXPECT_EQ("CtPackage::OnRecvMoveItem() Error!", m_reports.All()[0].sTitle);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(100u, m_pPackage->GetItem(0, 0)->TID);
        EXPECT_EQ(200u, m_pPackage->GetItem(1, 0)->TID);
        EXPECT_EQ(nullptr, m_pPackage->GetItem(1, 1));
    }
}

TEST_F(Package, BagsForwardOnlyRequestsThatCanBeMet)
{
    m_pPackage->ImportItemData(Item(100, 0));
    m_pPackage->ImportItemData(Item(101, 2));
    struct Case
    {
        const char* pcWhat;
        uint32_t uSrc, uDst;
        bool bSent;
    };
    // Bag 0 holds slots 0 and 2 and opens three slots, so slot 3 is already outside it. Only a
    // move between two valid, different slots with a held source is forwarded.
    const Case kCases[] = {
        {"equal slots", 0, 0, false},           {"a target at the open slots", 0, 3, false},
        {"a target beyond them", 0, 64, false}, {"a source beyond them", 5, 1, false},
        {"an empty source", 1, 0, false},       {"onto an empty slot", 0, 1, true},
        {"onto an occupied slot", 2, 0, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_kSystem.m_kSent.clear();
        EXPECT_EQ(c.bSent, Bag(0).RequestMove(c.uSrc, c.uDst));
        EXPECT_EQ(c.bSent ? 1u : 0u, m_kSystem.m_kSent.size());
    }
    m_kSystem.m_kSent.clear();
    // An empty slot answers true and sends nothing; a held one is sent.
    EXPECT_TRUE(Bag(0).UseItem(1));
    EXPECT_TRUE(Bag(0).UseItem(2));
    EXPECT_TRUE(Bag(0).RequestDrop(1));
    EXPECT_TRUE(Bag(0).RequestMove(0, 1));
    EXPECT_EQ((std::vector<std::string>{"use 0 2", "drop 0 1", "move 0 0 0 1"}), m_kSystem.m_kSent);
    // The package's forwarders, by slot and by row and column.
    m_kSystem.m_kSent.clear();
    EXPECT_TRUE(m_pPackage->UseItem(1, 4));
    EXPECT_TRUE(m_pPackage->DropItem(0, 2));
    EXPECT_TRUE(m_pPackage->MoveItem(0, 1, 1, 2));
    // A row and column become a slot as row times 8 plus column on the 8-wide grid: 2 and 3 give
    // 19, and 7 and 7 give 63.
    EXPECT_TRUE(m_pPackage->MoveItemAt(0, 2, 3, 1, 7, 7));
    // The target bag 9 does not exist, so its slot goes out as 65535 while the source row 0,
    // column 1 becomes slot 1.
    EXPECT_TRUE(m_pPackage->MoveItemAt(0, 0, 1, 9, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"use 1 4", "drop 0 2", "move 0 1 1 2", "move 0 19 1 63",
                                        "move 0 1 9 65535"}),
              m_kSystem.m_kSent);
    // Requests leave the records alone; row 0, column 2 is still slot 2 with type 101, because
    // only a confirmed move from the server moves records.
    EXPECT_EQ(101u, Bag(0).GetItemAt(0, 2)->TID);
}

TEST_F(Package, CurrentBagAnswers)
{
    EXPECT_EQ(0u, m_pPackage->GetCurrentBag());
    // SetCurrentBag answers 0 when the index is unchanged, 1 when it switches to an existing bag
    // and 2 when it switches to an index with no bag. The current index takes the new value in
    // both switching cases.
    EXPECT_EQ(0, m_pPackage->SetCurrentBag(0));
    EXPECT_EQ(1, m_pPackage->SetCurrentBag(1));
    EXPECT_EQ(1u, m_pPackage->GetCurrentBag());
    EXPECT_EQ(2, m_pPackage->SetCurrentBag(5));
    EXPECT_EQ(5u, m_pPackage->GetCurrentBag());
    EXPECT_EQ(0, m_pPackage->SetCurrentBag(5));
    // No bag is current now: imports redraw nothing.
    Calls();
    EXPECT_TRUE(m_pPackage->ImportItemData(Item(100, 0)));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Package, CountsAndQueries)
{
    m_pPackage->ImportItemData(Item(100, 0, 4));
    m_pPackage->ImportItemData(Item(100, 1, 5));
    m_pPackage->ImportItemData(Item(101, 2, 7));
    // The same type placed in another bag is not counted.
    ItemData kStray = Item(100, 6, 50);
    ASSERT_TRUE(Bag(1).ImportItem(&kStray));
    // 4 plus 5 from bag 0; the 50 placed in bag 1 are left out because type 100 belongs to bag 0.
    EXPECT_EQ(9u, m_pPackage->CountItems(100));
    EXPECT_EQ(7u, m_pPackage->CountItems(101));
    EXPECT_EQ(0u, m_pPackage->CountItems(300)); // its bag does not exist
    EXPECT_EQ(0u, m_pPackage->CountItems(999)); // no item information
    EXPECT_EQ(0, m_pPackage->GetFreeSlots(0));
    // Bag 1 opens eight slots and holds the one stray record.
    EXPECT_EQ(7, m_pPackage->GetFreeSlots(1));
    // -1 marks a bag that does not exist, for free slots and item counts alike.
    EXPECT_EQ(-1, m_pPackage->GetFreeSlots(2));
    EXPECT_EQ(3, m_pPackage->GetItemCount(0));
    EXPECT_EQ(-1, m_pPackage->GetItemCount(2));
    // Totals over the existing bags: free 0 + 7, used 3 + 1, slots 3 + 8.
    EXPECT_EQ(7, m_pPackage->GetTotalFreeSlots());
    EXPECT_EQ(4, m_pPackage->GetTotalUsedSlots());
    EXPECT_EQ(11u, m_pPackage->GetTotalSlots());
    EXPECT_FALSE(m_pPackage->IsSlotEmpty(0, 0));
    EXPECT_TRUE(m_pPackage->IsSlotEmpty(0, 3));
    EXPECT_FALSE(m_pPackage->IsSlotEmpty(2, 0));
    EXPECT_EQ(1, m_pPackage->GetBagIndexOf(200));
    EXPECT_EQ(-1, m_pPackage->GetBagIndexOf(999));
    // The found record is the one kept in bag 0's item container under slot 0, not a copy.
    EXPECT_EQ(&Bag(0).GetItems().at(0), m_pPackage->FindItemByType(100));
    EXPECT_EQ(nullptr, m_pPackage->FindItemByType(200));
    EXPECT_EQ(nullptr, m_pPackage->GetItem(4, 0));
    // Slots are taken modulo 65536.
    EXPECT_EQ(m_pPackage->GetItem(0, 1), Bag(0).GetItem(0x10001));
}

TEST_F(Package, AddBagAttachesTheWindowToEachBagAndEndsOnTheLast)
{
    // 100 open slots do not fit the 8 by 8 grid, so the window is told 64 and a kind-2 warning is
    // logged.
    m_pPackage->AddBag(2, "Item Bag", 8, 8, 100);
    EXPECT_EQ((std::vector<std::string>{"bag 0", "open 3", "bag 1", "open 8", "bag 2", "open 64"}), Calls());
    // The bag keeps the server's number; the window was told 64, with a warning.
    EXPECT_EQ(100u, Bag(2).GetBagSize());
    ASSERT_EQ(1u, m_reports.Count());
    EXPECT_EQ(2, m_reports.All()[0].iKind);
    // Each AddBag hands the window its bag in turn, so the window ends on the last bag added.
    EXPECT_EQ(&Bag(2), m_kWindow.m_pBag);
    for (uint32_t u = 0; u < 3; ++u)
        EXPECT_EQ(&m_kWindow, Bag(u).GetItemBagWindow());
    // A record in slot 64 or above stays in the bag and is never drawn.
    m_pPackage->SetCurrentBag(2);
    ItemData kHigh = Item(7, 64);
    ItemData kLow = Item(7, 63);
    // Type 7 has no item information, yet a bag's own ImportItem accepts it; only the package's
    // import checks the type.
    ASSERT_TRUE(Bag(2).ImportItem(&kHigh));
    ASSERT_TRUE(Bag(2).ImportItem(&kLow));
    Bag(2).Redraw();
    // Of the two records only slot 63 is drawn; slot 64 is still counted.
    EXPECT_EQ(1, m_kWindow.m_iDrawn);
    EXPECT_EQ(2, Bag(2).GetItemCount());
    EXPECT_EQ(nullptr, Bag(2).GetWindowItem(64));
    // An unset open-slot number opens the grid.
    m_pPackage->AddBag(3, "Item Bag", 4, 2, 0xFFFFFFFFu);
    EXPECT_EQ(8u, Bag(3).GetBagSize());
    // Without a window nothing is attached.
    m_kSystem.m_pWindow = nullptr;
    m_pPackage->AddBag(4, "Item Bag", 8, 8, 1);
    // A missing window is applied to every bag, so bag 0 also loses the window it had.
    EXPECT_EQ(nullptr, Bag(0).GetItemBagWindow());
}

TEST_F(Package, RemovalsAndClearing)
{
    m_pPackage->ImportItemData(Item(100, 0));
    ItemData kUnknown = Item(999, 1);
    ASSERT_TRUE(Bag(0).ImportItem(&kUnknown));
    Calls();
    // The bag redraws only for an item type with item information.
    EXPECT_TRUE(Bag(0).RemoveItem(1));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Bag(0).RemoveItem(1));
    EXPECT_TRUE(Calls().empty());
    // 0x10000 wraps to slot 0, whose type 100 has item information, so this removal redraws.
    EXPECT_TRUE(Bag(0).RemoveItem(0x10000)); // slot 0
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    // The package redraws whatever the bag answers.
    ASSERT_TRUE(Bag(0).ImportItem(&kUnknown));
    // The package redraws after a removal from an existing bag whether or not the bag held the
    // slot; a bag that does not exist answers false with no redraw.
    EXPECT_TRUE(m_pPackage->RemoveItem(0, 1));
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    EXPECT_FALSE(m_pPackage->RemoveItem(0, 1));
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
    EXPECT_FALSE(m_pPackage->RemoveItem(9, 0));
    EXPECT_TRUE(Calls().empty());
    // Clearing answers the bag count and redraws every bag.
    m_pPackage->ImportItemData(Item(100, 0));
    m_pPackage->ImportItemData(Item(200, 0));
    Calls();
    // Answers the number of bags cleared, two here, and redraws once for each.
    EXPECT_EQ(2, m_pPackage->ClearAll());
    EXPECT_EQ((std::vector<std::string>{"refresh", "refresh"}), Calls());
    EXPECT_EQ(0, m_pPackage->GetTotalUsedSlots());
    EXPECT_TRUE(m_pPackage->ClearBag(1));
    // Clearing a bag that does not exist still answers true; only bag 1's clearing redraws.
    EXPECT_TRUE(m_pPackage->ClearBag(9));
    EXPECT_EQ((std::vector<std::string>{"refresh"}), Calls());
}
