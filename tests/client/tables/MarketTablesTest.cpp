// The market's category and goods tables: shelf texts, shelf pages in their
// order, main categories, missing tables and the two dumps.
#include "TableTestSupport.h"

#include "tables/MarketTables.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Nx::market;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;

namespace
{
// The log title that SetShelves writes when a piece of a shelf text does not convert to an int;
// the case table below checks it together with the piece that failed.
const char* const kShelfTitle = "CtGoodsInfo::SetShelves() Error!";

// Builds a nine-column goods row from id, recommend flags, on-sale flag and a price pair list; the
// dump test shows column three as destgoods and column six as normalPrice, and the other columns
// are fixed for every row.
TableRow GoodsRow(int iID, int iFlags, int iOnSale, const std::string& sPrice = "1:10")
{
    return {std::to_string(iID),    "1", "501:1", std::to_string(iFlags), "1", sPrice, "1:8", "0",
            std::to_string(iOnSale)};
}

// Builds a six-column text row of id, name "goods N", desc, sell info, icon and the semicolon
// shelf list that the goods test reads back through GetName, GetDesc, GetSellInfo, GetIcon and
// GetShelves.
TableRow TextRow(int iID, const std::string& sShelves)
{
    return {std::to_string(iID), "goods " + std::to_string(iID), "desc", "sell", "icon.png", sShelves};
}

// m_Categories is declared before m_Goods, so it is built first and m_Goods receives a live
// pointer to it; m_Reports comes before both and so collects every line they log.
class MarketTables : public testing::Test
{
protected:
    // The default categories are 1 (parent 0), 2 (parent -1, position 1) and 3 (parent 2); the
    // tests treat the first two as main and 3 as a sub-shelf under 2.
    void Put(const std::vector<TableRow>& kGoods, const std::vector<TableRow>& kTexts,
             const std::vector<TableRow>& kCategories = {
                 {"1", "Hot", "0", "0"}, {"2", "Props", "-1", "1"}, {"3", "Cards", "2", "0"}})
    {
        PutTable(m_Folder, "goods.tab", TableText(kGoods, 9));
        PutTable(m_Folder, "goods_text.tab", TableText(kTexts, 6));
        PutTable(m_Folder, "categories.tab", TableText(kCategories, 4));
    }
    // SetTableFolder has to come before LoadAllCategories, and && means the goods are not loaded
    // when the categories fail.
    bool Load()
    {
        m_Categories.SetTableFolder(m_Folder.Path());
        return m_Categories.LoadAllCategories() && m_Goods.LoadAllGoods(m_Folder.Path().c_str());
    }
    // Returns only the ids on the page; iTotal is an out value and is left untouched when the
    // category is unknown.
    std::vector<int> Page(int iCategory, int iPage, int& iTotal)
    {
        std::vector<int> ids;
        for (CtGoodsInfo* p : m_Goods.GetLocalShelfGoodsList(iCategory, iPage, iTotal))
            ids.push_back(int(p->GetID()));
        return ids;
    }

    dvtest::ScratchFolder m_Folder{"dv_markettables"};
    FileReports m_Reports;
    CtCategoryInfoManager m_Categories;
    CtGoodsInfoManager m_Goods{&m_Categories};
};
} // namespace

// Zero and negative ids are dropped without a log line; a non-number or an overflowing piece ends
// the parse with false, keeping only what came before it, so "4;x;9" keeps 4 and loses 9.
TEST(MarketShelvesTest, ShelfTextsGiveCategoryIds)
{
    struct Case
    {
        const char* pcText;
        bool bResult;
        std::vector<int32_t> expected;
        const char* pcLogged; // the piece named in the log line; null for none
    } const cases[] = {
        {"3;5;12", true, {3, 5, 12}, nullptr},
        {"3;0;-2;7", true, {3, 7}, nullptr},
        {"4;x;9", false, {4}, "x"},
        {"4;9;", true, {4, 9}, ""},
        {"", true, {}, ""},
        {"+6; 7", true, {6}, " 7"},
        {"99999999999;2", false, {}, "99999999999"},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own FileReports, so only the lines from that one SetShelves call are
        // checked.
        FileReports reports;
        CtGoodsInfo g(1);
        EXPECT_EQ(c.bResult, g.SetShelves(c.pcText)) << c.pcText;
        EXPECT_EQ(c.expected, g.GetShelves()) << c.pcText;
        if (c.pcLogged)
            EXPECT_TRUE(reports.Has(kShelfTitle,
                                    std::string("lexical_cast string<") + c.pcLogged + "> to int failed"))
                << c.pcText << "\n"
                << reports.Dump();
        else
            EXPECT_TRUE(reports.All().empty()) << c.pcText << "\n" << reports.Dump();
    }
}

// Twenty goods at nine per page give pages of 9, 9 and 2, so iTotal is 3; with all flags equal the
// order is by descending id.
TEST_F(MarketTables, TwentyGoodsMakeThreePages)
{
    std::vector<TableRow> goods, texts;
    for (int i = 1; i <= 20; ++i)
    {
        goods.push_back(GoodsRow(i, 0, 1));
        texts.push_back(TextRow(i, "3"));
    }
    Put(goods, texts);
    ASSERT_TRUE(Load());
    int iTotal = -1;
    const std::vector<int> kPage1 = Page(3, 1, iTotal);
    EXPECT_EQ(3, iTotal);
    EXPECT_EQ((std::vector<int>{20, 19, 18, 17, 16, 15, 14, 13, 12}), kPage1);
    EXPECT_EQ(9u, Page(3, 2, iTotal).size());
    EXPECT_EQ((std::vector<int>{2, 1}), Page(3, 3, iTotal));
    iTotal = -1;
    // A page past the end comes back empty but still reports the total.
    EXPECT_TRUE(Page(3, 4, iTotal).empty());
    EXPECT_EQ(3, iTotal);
    EXPECT_TRUE(Page(3, 0, iTotal).empty());
}

// On shelf 3 the expected order is flags 3 (id 1), flags 2 (ids 5 then 3), flags 1 (id 4), then
// flags 0 (id 2), so higher flags come first and ties go to the higher id.
TEST_F(MarketTables, HotAndNewComeFirstThenHigherIds)
{
    // Flags 3, 0, 2, 1 on ids 1..4; id 5 shares flags 2 with id 3; id 6 is
    // off sale; id 7 is on another shelf.
    Put({GoodsRow(1, 3, 1), GoodsRow(2, 0, 1), GoodsRow(3, 2, 1), GoodsRow(4, 1, 1), GoodsRow(5, 2, 1),
         GoodsRow(6, 3, 0), GoodsRow(7, 3, 1)},
        {TextRow(1, "3"), TextRow(2, "3"), TextRow(3, "1;3"), TextRow(4, "3;1"), TextRow(5, "3"),
         TextRow(6, "3"), TextRow(7, "1")});
    ASSERT_TRUE(Load());
    int iTotal = 0;
    EXPECT_EQ((std::vector<int>{1, 5, 3, 4, 2}), Page(3, 1, iTotal));
    EXPECT_EQ(1, iTotal);
    EXPECT_EQ((std::vector<int>{7, 3, 4}), Page(1, 1, iTotal));
}

// The only goods row is off sale, so shelf 3 exists but is empty and iTotal becomes 0.
TEST_F(MarketTables, AnEmptyShelfHasNoPagesAndAnUnknownCategoryIsLogged)
{
    Put({GoodsRow(1, 0, 0)}, {TextRow(1, "3")});
    ASSERT_TRUE(Load());
    int iTotal = 7;
    EXPECT_TRUE(Page(3, 1, iTotal).empty());
    EXPECT_EQ(0, iTotal);
    iTotal = 7;
    // An unknown category leaves iTotal at the caller's 7 and writes a log line instead.
    EXPECT_TRUE(Page(42, 1, iTotal).empty());
    EXPECT_EQ(7, iTotal);
    EXPECT_TRUE(
        m_Reports.Has("CtGoodsInfoManager::GetLocalShelfGoodsList Error", "Get CategoryInfo<42> failed"));
}

TEST_F(MarketTables, CategoriesAndGoodsCarryTheirColumns)
{
    Put({GoodsRow(1, 2, 1, "0:25;7:3"), GoodsRow(2, 0, 1)},
        {{"1", "Rose", "red[CRLF]flower", "two lines", "rose.png", "2;3"}});
    ASSERT_TRUE(Load());
    const CtCategoryInfo* pMain0 = m_Categories.GetCategoryInfo(1);
    const CtCategoryInfo* pMainNeg = m_Categories.GetCategoryInfo(2);
    const CtCategoryInfo* pSub = m_Categories.GetCategoryInfo(3);
    ASSERT_TRUE(pMain0 && pMainNeg && pSub);
    // Category 1 (parent 0) and category 2 (parent -1) are both main, and category 3 (parent 2) is
    // not.
    EXPECT_TRUE(pMain0->IsMain());
    EXPECT_TRUE(pMainNeg->IsMain());
    EXPECT_FALSE(pSub->IsMain());
    EXPECT_EQ(2, pSub->GetParentID());
    EXPECT_EQ(0, pSub->GetPosition());
    EXPECT_STREQ("Cards", pSub->GetTitle().GetBuffer());
    EXPECT_EQ(nullptr, m_Categories.GetCategoryInfo(4));

    const CtGoodsInfo* p = m_Goods.GetGoods(1);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("Rose", p->GetName().GetBuffer());
    EXPECT_STREQ("red[CRLF]flower", p->GetDesc().GetBuffer());
    EXPECT_STREQ("two lines", p->GetSellInfo().GetBuffer());
    EXPECT_STREQ("rose.png", p->GetIcon().GetBuffer());
    EXPECT_EQ((std::vector<int32_t>{2, 3}), p->GetShelves());
    EXPECT_EQ(2, p->GetRecommendFlags());
    EXPECT_TRUE(p->GetOnSale());
    // The pair list "0:25;7:3" drops its id-0 entry.
    ASSERT_EQ(1u, p->GetNormalPrice()->size());
    EXPECT_EQ(7, p->GetNormalPrice()->front().ID);

    // Goods 2 has no text row: kept with empty texts, named in a warning.
    const CtGoodsInfo* pBare = m_Goods.GetGoods(2);
    ASSERT_NE(nullptr, pBare);
    EXPECT_TRUE(pBare->GetName().IsEmpty());
    EXPECT_TRUE(pBare->GetShelves().empty());
    bool bNamed = false;
    for (const FileReport& r : m_Reports.All())
        bNamed = bNamed || r.sText.find("goods<2> has no row") != std::string::npos;
    EXPECT_TRUE(bNamed) << m_Reports.Dump();
}

// No table is written here, so the folder is empty.
TEST_F(MarketTables, AMissingTableAnswersFalseWithItsLine)
{
    const std::string sFolder = m_Folder.Path();
    m_Categories.SetTableFolder(sFolder);
    EXPECT_FALSE(m_Categories.LoadAllCategories());
    EXPECT_TRUE(m_Reports.Has("CtCategoryInfoManager::LoadAllCategories Error!",
                              "load table:" + (m_Folder / "categories") + " failed!"))
        << m_Reports.Dump();
    // The goods loader reads goods_text first, so its failure names that table; once goods_text
    // exists, the next failure names goods.
    EXPECT_FALSE(m_Goods.LoadAllGoods(sFolder.c_str()));
    EXPECT_TRUE(m_Reports.Has("CtGoodsInfoManager::LoadAllGoods Error",
                              "load table:" + (m_Folder / "goods_text") + " failed!"))
        << m_Reports.Dump();

    PutTable(m_Folder, "goods_text.tab", TableText({TextRow(1, "3")}, 6));
    EXPECT_FALSE(m_Goods.LoadAllGoods(sFolder.c_str()));
    EXPECT_TRUE(m_Reports.Has("GoodsInfoManager::LoadAllGoods Error",
                              "load table:" + (m_Folder / "goods") + " failed!"))
        << m_Reports.Dump();
    // A failed load leaves no goods behind.
    EXPECT_TRUE(m_Goods.Goods().empty());
}

TEST_F(MarketTables, DumpsListEveryRowInIdOrder)
{
    // The rows are written as id 2 then id 1, so the dump's id order does not come from the file
    // order.
    Put({GoodsRow(2, 0, 1, "1:25"), GoodsRow(1, 0, 1, "1:7;1:9")}, {TextRow(1, "3"), TextRow(2, "3")});
    ASSERT_TRUE(Load());
    // Clearing drops the load lines, so only the two dumps are compared.
    m_Reports.Clear();
    m_Categories.Dump();
    m_Goods.DumpAll();
    std::vector<std::string> lines;
    for (const FileReport& r : m_Reports.All())
        lines.push_back(r.sText);
    const std::vector<std::string> expected = {
        "**************All Categories Info:",
        "ID:1, Title:Hot, ParentID:0, Position:0",
        "ID:2, Title:Props, ParentID:-1, Position:1",
        "ID:3, Title:Cards, ParentID:2, Position:0",
        "**************Categories Info End",
        "**************All Goods Info:",
        "id:1, title:goods 1, type:1, destgoods:501:1, normalPrice:7, desc:desc",
        "id:2, title:goods 2, type:1, destgoods:501:1, normalPrice:25, desc:desc",
        "**************Goods Info End",
    };
    EXPECT_EQ(expected, lines);
}
