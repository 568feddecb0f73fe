// The world table's regions and the world clock on a hand-driven clock.
#include "MwTestSupport.h"
#include "World/VSvTimeManager.h"
#include "World/VSvWorld.h"

#include "Utility/TUtTable.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A table of rows given as cells, the first column the row's key.
void Fill(TUtTableListData& table, const std::vector<std::vector<std::string>>& rows)
{
    // Rows by columns, the width taken from the first row; an empty list gives 0 by 0. Cells are
    // set row-major through one running index, so every row must be as wide as the first.
    const int32_t sizes[2] = {int32_t(rows.size()), int32_t(rows.empty() ? 0 : rows[0].size())};
    ASSERT_TRUE(table.SetDimensions(sizes, 2));
    int i = 0;
    for (const auto& row : rows)
        for (const std::string& cell : row)
            table.SetCell(i++, cell.c_str());
}

// A client's row: the region's own cells first, then a name.
class NamedRegion : public VSvWrDiscreteRegion
{
public:
    // The base parser runs first so col points past the region's cells; that column is recorded,
    // and a name is read only if the base accepted the row and a cell remains.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override
    {
        VSvWrDiscreteRegion::ParseRow(ppCells, iCol, col);
        m_iColAfterBase = col;
        if (IsRowParsed() && col < iCol)
            SetName(*ppCells[col++]);
    }
    int m_iColAfterBase = -1;
};

class NamedRegionTable : public VSvWrRegionTable
{
public:
    // Every loaded row becomes a NamedRegion, so it goes through the override above.
    TUtTableEntry* CreateEntry() override { return new NamedRegion(); }
};
} // namespace

TEST(WorldTest, RegionRowsAreReadFromTheGivenColumn)
{
    TUtTableListData table;
    Fill(table, {{"30", "2.5", "1", "40", "Harbour"},
                 {"10", "0.5", "0", "8", "Hills"},
                 {"20", "1", "2", "0", "Mine"}});
    NamedRegionTable rows;
    ASSERT_TRUE(rows.LoadFromTable(&table));
    // The world reads its regions from rows; a null table aborts, as shown further down.
    VSvWrDiscreteWorld world(&rows);
    ASSERT_EQ(world.GetRegionCount(), 3);

    VSvWrRegion* pHarbour = world.GetRegion(30);
    ASSERT_NE(pHarbour, nullptr);
    EXPECT_EQ(pHarbour->RegionKind(), 1);
    EXPECT_EQ(pHarbour->RegionID(), 30);
    EXPECT_FLOAT_EQ(pHarbour->GetValue(), 2.5f);
    EXPECT_TRUE(pHarbour->GetFlag());
    EXPECT_EQ(pHarbour->MaxVisitor(), 40);
    EXPECT_STREQ(pHarbour->Name().GetBuffer(), "Harbour");
    // No scene column is given, so the scene file stays empty.
    EXPECT_STREQ(pHarbour->SceneFile().GetBuffer(), "");
    // The key is column 0; the region's three cells move the column from 1 to 4.
    EXPECT_EQ(static_cast<NamedRegion*>(pHarbour)->m_iColAfterBase, 4);
    // Only a flag of exactly 1 is set.
    EXPECT_FALSE(world.GetRegion(10)->GetFlag());
    EXPECT_FALSE(world.GetRegion(20)->GetFlag());
    // A key absent from the table gives null, not a neighbouring region.
    EXPECT_EQ(world.GetRegion(11), nullptr);

    std::vector<int> kSeen;
    int iHandle = -1;
    // The handle starts at -1 and is moved by GetFirstRegion and GetNextRegion; regions come out
    // in key order 10, 20, 30 although the table listed 30, 10, 20.
    for (VSvWrRegion* p = world.GetFirstRegion(iHandle); p != nullptr; p = world.GetNextRegion(iHandle))
        kSeen.push_back(p->RegionID());
    EXPECT_TRUE(world.EndRegions(iHandle));
    EXPECT_EQ(kSeen, (std::vector<int>{10, 20, 30}));
}

TEST(WorldTest, ADefaultRegionRow)
{
    VSvWrDiscreteRegion row;
    // Defaults: value 1.0, flag set, max visitor 0, and not parsed until ParseRow accepts cells.
    EXPECT_FLOAT_EQ(row.GetValue(), 1.0f);
    EXPECT_TRUE(row.GetFlag());
    EXPECT_EQ(row.MaxVisitor(), 0);
    EXPECT_FALSE(row.IsRowParsed());
}

TEST(WorldTest, RowsTooShortAreSkippedWithAWarning)
{
    FileReports reports;
    // Four cells: fewer than a region row needs.
    TUtTableListData narrow;
    Fill(narrow, {{"1", "2.0", "1", "5"}, {"2", "3.0", "1", "6"}});
    VSvWrRegionTable rows;
    ASSERT_TRUE(rows.LoadFromTable(&narrow));
    // Both four-cell rows are dropped, so the table stays empty and a warning is reported.
    EXPECT_EQ(rows.GetEntryCount(), 0);
    EXPECT_TRUE(ReportedKind(reports, TUT_REPORT_KIND_WARNING));

    // Five cells, but a column given past the last three: nothing read.
    const TUtString cells[5] = {"1", "2", "3", "4", "5"};
    const TUtString* pCells[5] = {&cells[0], &cells[1], &cells[2], &cells[3], &cells[4]};
    VSvWrDiscreteRegion row;
    // From column 3 only two of the three cells a region reads remain, so the row is rejected and
    // col is left at 3.
    int col = 3;
    row.ParseRow(pCells, 5, col);
    EXPECT_EQ(col, 3);
    EXPECT_FALSE(row.IsRowParsed());
    EXPECT_EQ(row.MaxVisitor(), 0);
    col = 2;
    row.ParseRow(pCells, 5, col);
    // From column 2 the cells "3", "4", "5" are read and col moves to 5; the third of them, 5,
    // becomes the max visitor.
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row.MaxVisitor(), 5);
}

TEST(WorldDeathTest, AWorldNeedsItsTable)
{
    EXPECT_DEATH(VSvWrDiscreteWorld(nullptr), "exp: \"m_pRegionMap\"");
}

class TimeManagerTest : public ::testing::Test
{
protected:
    // The manual clock is the clock source for the fixture's lifetime, so time moves only on
    // AdvanceSeconds.
    plat::ManualClock m_kClock;
    plat::ScopedClockSource m_kScope{m_kClock};
};

TEST_F(TimeManagerTest, WorldTimeFromTheServerAndHalfTheEcho)
{
    VSvTimeManager time;
    EXPECT_EQ(time.GetWorldTime(), 0u);
    EXPECT_EQ(time.GetLastEchoTime(), 0.0f);
    time.SetWorldTime(123456789012ull);
    EXPECT_EQ(time.GetWorldTime(), 123456789012ull);
    time.SetLastEchoTime(0.2f);
    time.SetWorldTime(123456789012ull);
    // Half the 0.2 s echo is 0.1 s, which is 1000 ticks at 10000 ticks per second, added to the
    // server's time.
    EXPECT_EQ(time.GetWorldTime(), 123456789012ull + 1000);
}

TEST_F(TimeManagerTest, TicksAreTruncatedAndBounded)
{
    VSvTimeManager time;
    // 0.00005 s is 0.5 ticks, truncated to 0; a negative time clamps to 0 and 1e30 s clamps to
    // INT64_MAX.
    EXPECT_EQ(time.ToTicks(0.00005f), 0);
    EXPECT_EQ(time.ToTicks(1.0f), 10000);
    EXPECT_EQ(time.ToTicks(-1.0f), 0);
    EXPECT_EQ(time.ToTicks(1e30f), INT64_MAX);
}

TEST_F(TimeManagerTest, TickAddsTheStopwatchTimeAndRestartsIt)
{
    VSvTimeManager time;
    time.SetWorldTime(500);
    m_kClock.AdvanceSeconds(1.5);
    time.Tick(99.0f); // the argument is not the measure
    // The clock moved 1.5 s, so 15000 ticks are added, not the 99 passed in.
    EXPECT_EQ(time.GetWorldTime(), 500u + 15000);
    time.Tick(1.0f);
    // The stopwatch restarted at the previous Tick and the clock has not moved, so nothing is
    // added.
    EXPECT_EQ(time.GetWorldTime(), 500u + 15000);
    m_kClock.AdvanceSeconds(0.25);
    time.Tick(0.0f);
    EXPECT_EQ(time.GetWorldTime(), 500u + 15000 + 2500);
}
