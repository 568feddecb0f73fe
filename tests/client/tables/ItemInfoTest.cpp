// The item information tables merged into one record per item type, the
// list reader of their app cells, and the refused and incomplete files.
#include "TableTestSupport.h"

#include "tables/ItemInfo.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Nx;
using namespace Nx::item;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;

namespace
{
// Checks ItemInfoManager, which joins two tables by TID into one ItemDetailInfo per item type. The
// items table has 29 columns: numbers, an app list and an extra text. The item_text table has 8
// columns of texts. Tests write both tables into a scratch folder with ItemRow and TextRow and
// call LoadItemContext, or load the shipped sample folder, then count the captured reports by kind
// and title. They cover each column's field and width, the ';' app-list reader, an item without a
// text row, refused or missing files, duplicate TIDs and the two loaders' lookups.
const std::string kItemSampleFolder = std::string(DV_SOURCE_DIR) + "/data/table";

// An "items" row: the TID, cells 1 to 24 as given (the rest "0"), apps, cell
// 26 and the extra text.
TableRow ItemRow(const std::string& sTID, std::vector<std::string> ints, const std::string& sApps = "0",
                 const std::string& sExtra = "")
{
    // Pads the given numbers to cells 1-24 with "0"; more than 24 numbers would be cut.
    ints.resize(24, "0");
    TableRow row{sTID};
    row.insert(row.end(), ints.begin(), ints.end());
    // Cells 25 to 28: the app list, cell 26, an empty cell and the extra text, giving 29 cells in
    // all.
    row.insert(row.end(), {sApps, "0", "", sExtra});
    return row;
}

TableRow TextRow(const std::string& sTID, const std::string& sName)
{
    // The TID and seven texts, 8 cells; the fifth text is built from the name, so each row's use
    // text differs.
    return {sTID, sName, "说明", "提示", "icon.png", "用了" + sName, "六", "七"};
}

size_t CountErrors(const FileReports& reports, const std::string& sTitle)
{
    size_t n = 0;
    for (const FileReport& r : reports.All())
        n += r.iKind == TUT_REPORT_KIND_ERROR && r.sTitle == sTitle ? 1 : 0;
    return n;
}

class ItemInfoTest : public testing::Test
{
protected:
    void Put(const std::string& sName, const std::vector<TableRow>& rows, int iColumns = -1)
    {
        PutTable(m_Folder, sName + ".tab", TableText(rows, iColumns));
    }
    bool Load() { return m_Items.LoadItemContext(m_Folder.Path().c_str()); }

    dvtest::ScratchFolder m_Folder{"dv_iteminfo"};
    FileReports m_Reports;
    ItemInfoManager m_Items;
};
} // namespace

TEST(ItemInfoVectorTest, AppListsSplitOnTheSeparator)
{
    struct Case
    {
        const char* pcText;
        std::vector<uint32_t> expected;
        bool bResult;
        size_t uErrors;
        const char* pcError;
    } const cases[] = {
        {"3;7", {3, 7}, true, 0, ""},
        {"0;5", {5}, true, 0, ""},
        {"5;0", {5, 0}, true, 0, ""},
        {"-2;4", {4}, true, 0, ""},
        {"12", {12}, true, 0, ""},
        {"", {}, true, 1, "lexical_cast string<> to int failed"},
        {"5;x;7", {5}, false, 1, "lexical_cast string<x> to int failed"},
        {"5; 7", {5}, true, 1, "lexical_cast string< 7> to int failed"},
        {"1;99999999999", {1}, true, 1, "lexical_cast string<99999999999> to int failed"},
        {"4;", {4}, true, 1, "lexical_cast string<> to int failed"},
    };
    // As the table shows, a leading 0 is dropped while a trailing 0 is kept, and negatives are
    // dropped. A non-numeric piece stops the reader and makes it answer false. An empty, space-led
    // or oversize piece logs one error yet still answers true.
    for (const Case& c : cases)
    {
        FileReports reports;
        // Starts non-empty, so the expected lists show that the reader replaces the vector.
        std::vector<uint32_t> out{77};
        EXPECT_EQ(ItemInfoManager::_GetVectorByFlag(c.pcText, ';', out), c.bResult) << c.pcText;
        EXPECT_EQ(out, c.expected) << c.pcText;
        ASSERT_EQ(CountErrors(reports, "ClReward::_GetVectorByFlag() Error!"), c.uErrors) << c.pcText;
        if (c.uErrors)
        {
            EXPECT_EQ(reports.LastText(), c.pcError);
        }
    }
}

TEST_F(ItemInfoTest, SampleTablesFillEveryFieldFromItsCell)
{
    // The reports are checked before the result, so any error line shows even when the load fails.
    const bool bLoaded = m_Items.LoadItemContext(kItemSampleFolder.c_str());
    // The sample install loads without an error or a warning line.
    for (const FileReport& r : m_Reports.All())
        EXPECT_TRUE(r.iKind != TUT_REPORT_KIND_ERROR && r.iKind != TUT_REPORT_KIND_WARNING)
            << r.sTitle << " " << r.sText;
    ASSERT_TRUE(bLoaded);
    // The sample folder holds 7 item types.
    EXPECT_EQ(m_Items.Count(), 7u);

    const ItemDetailInfo* p = m_Items.GetItemInfo(3001);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TID, 3001u);
    EXPECT_EQ(p->Attr3, 44) << "300 narrowed to 8 bits";
    EXPECT_EQ(p->BagIndex, 0) << "every sample item lies in bag 0, the one the bag window shows";
    EXPECT_TRUE(p->Flag8) << "any cell but 0 sets a flag";
    EXPECT_EQ(p->Apps, (std::vector<uint32_t>{1, 4})) << "usable in apps 1 and 4";
    EXPECT_EQ(p->MinLevel, 10);
    EXPECT_EQ(p->Attr17, 15u) << "the gold it holds";
    EXPECT_EQ(p->Name, "金币礼包") << "GBK kept as read";

    const ItemDetailInfo* pRename = m_Items.GetItemInfo(3002);
    ASSERT_NE(pRename, nullptr);
    EXPECT_EQ(pRename->Icon, "rename.png");
    EXPECT_FALSE(m_Items.GetItemInfo(1002)->Text6.empty());
    EXPECT_FALSE(m_Items.GetItemInfo(1002)->Text7.empty());
    // The give flag is cell 4: the rename card stays with its owner.
    EXPECT_FALSE(pRename->MayBeGiven());
    EXPECT_TRUE(m_Items.GetItemInfo(1001)->MayBeGiven());

    EXPECT_EQ(m_Items.GetItemInfo(1002)->Apps, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(m_Items.GetItemInfo(2001)->Apps, (std::vector<uint32_t>{5}));
    EXPECT_EQ(m_Items.GetItemInfo(2002)->Apps, (std::vector<uint32_t>{5, 0}));
    EXPECT_EQ(m_Items.GetItemInfo(2002)->Attr26, 7u);
    EXPECT_EQ(m_Items.GetItemInfo(2001)->Job, 0) << "every sample item is for an ordinary player";
    EXPECT_EQ(m_Items.GetItemInfo(2002)->GenderRule, 0) << "the cake is everyone's";
    EXPECT_EQ(m_Items.GetItemInfo(1002)->Kind, 3);
    EXPECT_EQ(m_Items.GetItemInfo(4242), nullptr);
}

TEST_F(ItemInfoTest, EveryColumnLandsInItsFieldAtItsWidth)
{
    std::vector<std::string> ints;
    // Cell n holds 1000n + n, so each field shows which cell it came from, and narrow fields show
    // their width: 3003 read as 8 bits is uint8_t(3003). Cell 1 gets 70000 to overflow its 16
    // bits.
    for (int n = 1; n <= 24; ++n)
        ints.push_back(std::to_string(n == 1 ? 70000 : 1000 * n + n));
    // Any cell but 0 sets a flag, even -1.
    ints[7] = "0";  // flag 8
    ints[8] = "-1"; // flag 9
    TableRow row = ItemRow("5", ints, "8;9", "额外");
    // Cell 26, read as -2 and stored in a 32-bit unsigned field.
    row[26] = "-2";
    Put("items", {row});
    Put("item_text", {TextRow("5", "名")});
    ASSERT_TRUE(Load());
    const ItemDetailInfo* p = m_Items.GetItemInfo(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Attr1, uint16_t(70000));
    EXPECT_EQ(p->Attr2, 2002u);
    EXPECT_EQ(p->Attr3, uint8_t(3003));
    EXPECT_EQ(p->Attr4, uint8_t(4004));
    EXPECT_EQ(p->BagIndex, uint8_t(5005));
    EXPECT_EQ(p->Attr6, 6006u);
    EXPECT_EQ(p->Attr7, 7007u);
    EXPECT_FALSE(p->Flag8);
    EXPECT_TRUE(p->Flag9);
    EXPECT_EQ(p->Attr10, 10010u);
    EXPECT_EQ(p->Attr11, 11011u);
    EXPECT_EQ(p->Attr12, 12012u);
    EXPECT_EQ(p->Kind, uint8_t(13013));
    EXPECT_EQ(p->Attr14, 14014u);
    EXPECT_TRUE(p->Flag15);
    EXPECT_EQ(p->Attr16, uint8_t(16016));
    EXPECT_EQ(p->Attr17, 17017u);
    EXPECT_EQ(p->Attr18, uint8_t(18018));
    EXPECT_EQ(p->Attr19, 19019u);
    EXPECT_EQ(p->MinLevel, uint8_t(20020));
    EXPECT_EQ(p->Job, uint8_t(21021));
    EXPECT_EQ(p->GenderRule, uint8_t(22022));
    EXPECT_EQ(p->Attr23, uint8_t(23023));
    EXPECT_EQ(p->Attr24, uint8_t(24024));
    // Value16 stays 0 whatever the cells hold.
    EXPECT_EQ(p->Value16, 0);
    EXPECT_EQ(p->Apps, (std::vector<uint32_t>{8, 9}));
    EXPECT_EQ(p->Attr26, uint32_t(-2));
    EXPECT_EQ(p->ExtraText, "额外");
    const std::vector<std::string> texts{p->Name,    p->Text2, p->Text3, p->Icon,
                                         p->UseText, p->Text6, p->Text7};
    EXPECT_EQ(texts, (std::vector<std::string>{"名", "说明", "提示", "icon.png", "用了名", "六", "七"}));
}

TEST_F(ItemInfoTest, BadAppCellLogsAndKeepsTheRecord)
{
    // The bad piece x stops the app list after 5.
    Put("items", {ItemRow("1", {}, "5;x;7")});
    Put("item_text", {TextRow("1", "甲")});
    // The load still succeeds and keeps the record, with one error line under the manager's title.
    ASSERT_TRUE(Load());
    ASSERT_NE(m_Items.GetItemInfo(1), nullptr);
    EXPECT_EQ(m_Items.GetItemInfo(1)->Apps, (std::vector<uint32_t>{5}));
    EXPECT_EQ(CountErrors(m_Reports, "ItemInfoManager::LoadItemContext() Error"), 1u);
    EXPECT_EQ(m_Reports.LastText(), "_GetVectorByFlag(5;x;7) failed");
}

// Mended: a TID the text table lacks used to stop the program.
TEST_F(ItemInfoTest, ItemWithoutTextRowKeepsEmptyTexts)
{
    // Item 2 has no item_text row; the load still succeeds, logs one error naming TID<2>, and
    // leaves its texts empty.
    Put("items", {ItemRow("1", {}), ItemRow("2", {})});
    Put("item_text", {TextRow("1", "甲")});
    ASSERT_TRUE(Load());
    const ItemDetailInfo* p = m_Items.GetItemInfo(2);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Name.empty() && p->Icon.empty() && p->UseText.empty() && p->Text7.empty());
    EXPECT_EQ(m_Items.GetItemInfo(1)->Name, "甲");
    ASSERT_EQ(CountErrors(m_Reports, "ItemInfoManager::LoadItemContext Error"), 1u);
    EXPECT_NE(m_Reports.LastText().find("TID<2>"), std::string::npos) << m_Reports.LastText();
}

TEST_F(ItemInfoTest, MissingOrShortFilesLeaveTheManagerEmpty)
{
    struct Case
    {
        const char* pcWhat;
        int iItemColumns, iTextColumns; // 0: no file
        const char* pcFailed;
    } const cases[] = {
        {"no items", 0, 8, "items"},
        {"no item_text", 29, 0, "item_text"},
        {"items of 28 columns", 28, 8, "items"},
        {"item_text of 7 columns", 29, 7, "item_text"},
    };
    for (const Case& c : cases)
    {
        // A load that works first: its records must go.
        Put("items", {ItemRow("1", {})});
        Put("item_text", {TextRow("1", "甲")});
        ASSERT_TRUE(Load());
        ASSERT_EQ(m_Items.Count(), 1u);
        // Both files are removed, then only those the case asks for are written again with its
        // column counts.
        std::remove((m_Folder / "items.tab").c_str());
        std::remove((m_Folder / "item_text.tab").c_str());
        if (c.iItemColumns)
            Put("items", {ItemRow("1", {}), ItemRow("2", {})}, c.iItemColumns);
        if (c.iTextColumns)
            Put("item_text", {TextRow("1", "甲")}, c.iTextColumns);
        m_Reports.Clear();
        EXPECT_FALSE(Load()) << c.pcWhat;
        EXPECT_EQ(m_Items.Count(), 0u) << c.pcWhat;
        ASSERT_EQ(CountErrors(m_Reports, "ItemInfoManager::LoadItemContext Error"), 1u) << c.pcWhat;
        // The report names the table that failed, without its .tab ending.
        EXPECT_EQ(m_Reports.LastText(), "load table:" + (m_Folder / c.pcFailed) + " failed!") << c.pcWhat;
    }
}

TEST_F(ItemInfoTest, FirstRecordOfATIDIsKept)
{
    std::unique_ptr<ItemDetailInfo> pFirst(new ItemDetailInfo), pSecond(new ItemDetailInfo);
    pFirst->TID = pSecond->TID = 9;
    pFirst->Name = "first";
    pSecond->Name = "second";
    // InsertItemInfo takes ownership; the second record with TID 9 is refused with a report, and
    // the first one stays.
    m_Items.InsertItemInfo(std::move(pFirst));
    m_Items.InsertItemInfo(std::move(pSecond));
    EXPECT_EQ(m_Items.GetItemInfo(9)->Name, "first");
    EXPECT_EQ(m_Reports.LastText(), "TID<9>, already exist in m_ItemInfoMap. Keep the first one.");
    // Clear drops every record, so the TID is unknown again.
    m_Items.Clear();
    EXPECT_EQ(m_Items.GetItemInfo(9), nullptr);
}

TEST_F(ItemInfoTest, ColumnLookupsAnswerDefaultsForUnknownTIDs)
{
    // The two loaders are used directly here, without the manager.
    ItemInfoLoader items;
    ItemTextInfoLoader texts;
    PutTable(m_Folder, "items.tab", TableText({ItemRow("1", {"11", "12"}, "3;4", "x")}));
    PutTable(m_Folder, "item_text.tab", TableText({TextRow("1", "甲")}));
    // LoadTable takes the path without the .tab ending.
    ASSERT_TRUE(items.LoadTable((m_Folder / "items").c_str(), 0));
    ASSERT_TRUE(texts.LoadTable((m_Folder / "item_text").c_str(), 0));
    // Cell 2 of TID 1 is the second given number, 12.
    EXPECT_EQ(items.GetInt(1, 2), 12);
    EXPECT_EQ(items.GetText(1, ItemInfoEntry::APPS_CELL), "3;4");
    EXPECT_EQ(items.GetText(1, ItemInfoEntry::UNUSED_CELL), "");
    EXPECT_EQ(texts.GetUseText(1), "用了甲");
    // A default entry answers -1 for a number and a single space for text, unlike the loaders' 0
    // and empty text for an unknown TID below.
    EXPECT_EQ(ItemInfoEntry().Int(4), -1);
    EXPECT_EQ(ItemInfoEntry().Text(ItemInfoEntry::UNUSED_CELL), " ");

    m_Reports.Clear();
    // Each unknown-TID lookup runs twice; the report count below shows that repeats add no lines.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(items.GetInt(7, 2), 0);
        EXPECT_EQ(items.GetText(7, ItemInfoEntry::EXTRA_CELL), "");
        EXPECT_EQ(texts.GetName(7), "");
        EXPECT_EQ(texts.GetIcon(7), "");
    }
    // One line for each loader and TID, however often asked.
    EXPECT_EQ(m_Reports.Count(), 2u);
}
