// The market's goods table: its pair lists, the records it builds, the files
// it refuses, and the sample market tables of the install folder.
#include "TableTestSupport.h"

#include "tables/GoodsTable.h"
#include "tables/ItemInfo.h"

#include "Utility/TUtTable.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Nx::market;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;

namespace
{
// Checks the market goods table from three sides. ReadGoodsList and GoodsInfo turn "id:count;..."
// texts into pair lists. GoodsInfoManager::LoadAllGoods reads goods.tab from a scratch folder into
// one GoodsInfo per row, by column position, and a refused or missing file must empty the manager
// and leave one error report. DumpAll is checked line by line through the captured reports. The
// last test loads the shipped sample folder and checks the goods against the item tables, and the
// shelves in goods_text against categories.
const std::string kSampleFolder = std::string(DV_SOURCE_DIR) + "/data/table";

// Rows keyed by the integer value of their first cell; std::map keeps them in ascending id order.
typedef std::map<int, std::vector<TUtString>> RowsByID;

// The rows of a sample table of exactly iColumns columns, by their first cell.
RowsByID ReadRows(const char* pcName, int iColumns)
{
    RowsByID rows;
    TUtTable file;
    // A failed load is only recorded and the function goes on, so the FindTable check below still
    // reports the missing table and returns an empty map.
    EXPECT_TRUE(file.Load((kSampleFolder + "/" + pcName + ".tab").c_str())) << pcName;
    TUtTableListData* pTable = file.FindTable(0);
    if (!pTable)
    {
        ADD_FAILURE() << pcName << " has no table 0";
        return rows;
    }
    EXPECT_EQ(pTable->GetDimCount(), 2) << pcName;
    EXPECT_EQ(pTable->GetDimSize(1), iColumns) << pcName;
    // Cells are stored row after row, so row r, column c sits at r * iColumns + c; with 4 columns,
    // row 2 column 1 is cell 9.
    for (int r = 0; r < pTable->GetDimSize(0); ++r)
    {
        std::vector<TUtString> cells;
        for (int c = 0; c < iColumns; ++c)
            cells.push_back(*pTable->GetCell(r * iColumns + c));
        // emplace does not overwrite, so the first row of an id is kept and each repeat is
        // reported with its id.
        EXPECT_TRUE(rows.emplace(cells[0].ToInt(), cells).second)
            << pcName << " repeats " << cells[0].GetBuffer();
    }
    return rows;
}

class GoodsTableTest : public testing::Test
{
protected:
    // Writes goods.tab with the given rows and reloads the manager from the scratch folder,
    // answering what LoadAllGoods answers; iColumns is passed to TableText unchanged.
    bool Load(const std::vector<TableRow>& rows, int iColumns = -1)
    {
        PutTable(m_Folder, "goods.tab", TableText(rows, iColumns));
        return m_Goods.LoadAllGoods(m_Folder.Path().c_str());
    }

    dvtest::ScratchFolder m_Folder{"dv_goodstable"};
    // Declared before m_Goods, so it collects the reports the manager writes from its first load
    // on.
    FileReports m_Reports;
    GoodsInfoManager m_Goods;
};
} // namespace

TEST(GoodsListTest, TextsGivePairs)
{
    struct Case
    {
        const char* pcText;
        GoodsList expected;
    } const cases[] = {
        {"101:2;205", {{101, 2}, {205, 1}}},
        {"101:2;", {{101, 2}}},
        {"", {}},
        {"0:5;7:0", {{7, 0}}},
        {"-3:4", {{-3, 4}}},
        {";;9", {{9, 1}}},
        {"x:3;8:y", {{8, 0}}},
    };
    // Each text is read into a list that already holds {1,1}, and the expected lists show the list
    // is replaced. A missing count reads as 1, and pairs with id 0 and empty pieces are dropped. A
    // negative id is kept, a non-numeric id is dropped and a non-numeric count reads as 0.
    for (const Case& c : cases)
    {
        GoodsList out{{1, 1}};
        ReadGoodsList(c.pcText, out);
        EXPECT_EQ(out, c.expected) << c.pcText;
    }

    // Setting a text rebuilds the matching list at once, so each getter follows the latest text
    // and an empty text gives an empty list.
    GoodsInfo goods(4);
    goods.SetDestGoodsText("101:2;205");
    goods.SetNormalPriceText("1:30");
    goods.SetVipPriceText("1:20;");
    EXPECT_EQ(goods.GetDestGoods()->size(), 2u);
    goods.SetDestGoodsText("7");
    EXPECT_EQ(*goods.GetDestGoods(), (GoodsList{{7, 1}})) << "a new text rebuilds its list";
    EXPECT_EQ(goods.GetDestGoodsText(), "7");
    goods.SetVipPriceText("");
    EXPECT_TRUE(goods.GetVipPrice()->empty());
    EXPECT_EQ(*goods.GetNormalPrice(), (GoodsList{{1, 30}}));
}

TEST_F(GoodsTableTest, RowsBecomeRecordsByPosition)
{
    // Columns by position: id, goods type, given goods, recommend flags, pay type, normal price,
    // VIP price, addition value, on-sale cell.
    ASSERT_TRUE(Load({{"7", "3", "101:2;205", "2", "1", "1:30", "1:25", "5", "9"},
                      {"8", "1", "", "0", "0", "", "", "0", "0"}}));
    EXPECT_EQ(m_Goods.Goods().size(), 2u);
    const GoodsInfo* p = m_Goods.GetGoodsInfo(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetID(), 7u);
    EXPECT_EQ(p->GetGoodsType(), 3);
    EXPECT_EQ(*p->GetDestGoods(), (GoodsList{{101, 2}, {205, 1}}));
    EXPECT_EQ(p->GetRecommendFlags(), 2);
    EXPECT_EQ(p->GetPayType(), 1);
    EXPECT_EQ(*p->GetNormalPrice(), (GoodsList{{1, 30}}));
    EXPECT_EQ(*p->GetVipPrice(), (GoodsList{{1, 25}}));
    EXPECT_EQ(p->GetAdditionValue(), 5);
    EXPECT_TRUE(p->GetOnSale());
    // An on-sale cell of 0 reads as false, while the 9 above reads as true.
    EXPECT_FALSE(m_Goods.GetGoodsInfo(8)->GetOnSale());
    EXPECT_TRUE(m_Goods.GetGoodsInfo(8)->GetDestGoods()->empty());
    // An id with no row gives nullptr, not a default record.
    EXPECT_EQ(m_Goods.GetGoodsInfo(9), nullptr);
}

TEST_F(GoodsTableTest, RefusedOrMissingFileLeavesTheManagerEmpty)
{
    const TableRow row{"7", "3", "101:2", "2", "1", "1:30", "1:25", "5", "1"};
    for (int iCase = 0; iCase < 2; ++iCase)
    {
        // Each pass starts from a good load, so the empty manager afterwards shows that the
        // failing load also dropped the records it already held.
        ASSERT_TRUE(Load({row}));
        ASSERT_EQ(m_Goods.Goods().size(), 1u);
        m_Reports.Clear();
        if (iCase == 0)
        {
            // The row minus its last cell, written as an 8-column file, one column short of the
            // row above.
            EXPECT_FALSE(Load({TableRow(row.begin(), row.end() - 1)}, 8)) << "8 columns";
        }
        else
        {
            std::remove((m_Folder / "goods.tab").c_str());
            EXPECT_FALSE(m_Goods.LoadAllGoods(m_Folder.Path().c_str())) << "no file";
        }
        EXPECT_TRUE(m_Goods.Goods().empty());
        EXPECT_EQ(m_Goods.GetGoodsInfo(7), nullptr);
        ASSERT_FALSE(m_Reports.All().empty());
        EXPECT_EQ(m_Reports.All().back().sTitle, "GoodsInfoManager::LoadAllGoods Error");
        // The report names the table path without its .tab ending.
        EXPECT_EQ(m_Reports.LastText(), "load table:" + (m_Folder / "goods") + " failed!");
    }
}

TEST_F(GoodsTableTest, DumpWritesEveryGoodsInIdOrder)
{
    // The rows are given as 9 then 3, yet the dump must list id 3 first.
    ASSERT_TRUE(Load({{"9", "2", "5:1", "0", "0", "", "", "0", "1"},
                      {"3", "1", "101:2;205", "0", "0", "1:30;2:4", "", "0", "1"}}));
    m_Reports.Clear();
    m_Goods.DumpAll();
    std::vector<std::string> lines;
    for (const FileReport& r : m_Reports.All())
        lines.push_back(r.sText);
    // normalPrice prints 30 for "1:30;2:4", the count of its first pair, and 0 for an empty price
    // list.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "**************All Goods Info:", "id:3, type:1, destGoodsID:101:2;205, normalPrice:30",
                  "id:9, type:2, destGoodsID:5:1, normalPrice:0", "**************Goods Info End"}));
}

// The market tables of the install folder agree with one another and with
// the item tables.
TEST(SampleMarketTablesTest, GoodsNameItemsAndShelvesNameCategories)
{
    FileReports reports;
    GoodsInfoManager goods;
    ASSERT_TRUE(goods.LoadAllGoods(kSampleFolder.c_str()));
    Nx::item::ItemInfoManager items;
    ASSERT_TRUE(items.LoadItemContext(kSampleFolder.c_str()));
    const RowsByID categories = ReadRows("categories", 4);
    const RowsByID texts = ReadRows("goods_text", 6);
    // Every goods record needs its own goods_text row, so the two counts must match.
    ASSERT_EQ(texts.size(), goods.Goods().size());

    ASSERT_GE(goods.Goods().size(), 6u);
    std::set<int32_t> payTypes;
    // For each goods item: everything it gives must be a known item, its price items must exist
    // when the pay type is 2, its goods_text row needs a non-empty cell 1, and cell 5 lists the
    // categories it is shelved in.
    for (const auto& kv : goods.Goods())
    {
        const GoodsInfo& g = *kv.second;
        payTypes.insert(g.GetPayType());
        ASSERT_FALSE(g.GetDestGoods()->empty()) << g.GetID();
        for (const GoodsPair& pair : *g.GetDestGoods())
            EXPECT_NE(items.GetItemInfo(uint32_t(pair.ID)), nullptr) << g.GetID() << " gives " << pair.ID;
        for (const GoodsPair& pair : *g.GetNormalPrice())
        {
            // Combination goods are paid with items.
            EXPECT_TRUE(g.GetPayType() != 2 || items.GetItemInfo(uint32_t(pair.ID)) != nullptr)
                << g.GetID() << " costs " << pair.ID;
        }
        auto text = texts.find(int(g.GetID()));
        ASSERT_NE(text, texts.end()) << g.GetID();
        EXPECT_FALSE(text->second[1].IsEmpty()) << g.GetID();
        std::vector<uint32_t> shelves;
        // Cell 5 is a ';' list of category ids; a parse failure or an empty list fails the goods
        // item.
        ASSERT_TRUE(Nx::item::ItemInfoManager::_GetVectorByFlag(text->second[5], ';', shelves));
        ASSERT_FALSE(shelves.empty()) << g.GetID();
        for (uint32_t uShelf : shelves)
            EXPECT_EQ(categories.count(int(uShelf)), 1u) << g.GetID() << " on " << uShelf;
    }
    // The sample must use all three pay types, 0, 1 and 2.
    EXPECT_EQ(payTypes, (std::set<int32_t>{0, 1, 2}));

    // Two levels: every sub-category's parent is a main category; tabs 0-4 and 0-7.
    for (const auto& kv : categories)
    {
        const int iParent = kv.second[2].ToInt();
        const int iPosition = kv.second[3].ToInt();
        // A parent cell below 1 marks a main category. Any other value must name a category that
        // is itself a main one, so nesting stops at two levels.
        if (iParent < 1)
        {
            EXPECT_TRUE(iPosition >= 0 && iPosition <= 4) << kv.first;
            continue;
        }
        auto parent = categories.find(iParent);
        ASSERT_NE(parent, categories.end()) << kv.first;
        EXPECT_LT(parent->second[2].ToInt(), 1) << kv.first;
        EXPECT_TRUE(iPosition >= 0 && iPosition <= 7) << kv.first;
    }
}
