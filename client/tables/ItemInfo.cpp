/*
 * Builds the item catalogue from two tables keyed by TID: the numeric "items" file and the
 * "item_text" file. Rows of each are parsed by position into entries. BuildFrom then walks the
 * item rows in TID order, narrows each number to its record field, attaches the texts of the
 * matching text row and inserts one record per TID. ItemData carries one item's state and copies
 * its detail deeply. It writes or reads a fixed sequence of fields on a bit stream, with Write
 * checking sizes first and undoing a partial write.
 */
#include "tables/ItemInfo.h"

#include "tables/TableCell.h"
#include "tables/TablePath.h"

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace Nx
{
namespace item
{
namespace
{
const char* const kLoadError = "ItemInfoManager::LoadItemContext Error";

bool IsIntCell(int n)
{
    // Integer cells are 1 to 24 plus LAST_INT_CELL; Int answers 0 for any other position.
    return (n >= 1 && n <= 24) || n == ItemInfoEntry::LAST_INT_CELL;
}
} // namespace

void ItemInfoEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // Cells are read by position; the loader has made sure the row has them all.
    auto cell = [&](int n) -> TUtString { return ppCells[n] ? *ppCells[n] : TUtString(); };
    // Only integer positions are parsed. The array is indexed by cell number, so Int(n) reads slot
    // n directly.
    for (int n = 1; n <= LAST_INT_CELL; ++n)
        if (IsIntCell(n))
            m_aiInts[n] = cell(n).ToInt();
    m_sApps = cell(APPS_CELL);
    m_sUnused = cell(UNUSED_CELL);
    m_sExtra = cell(EXTRA_CELL);
    // col is moved to COLUMNS, past every cell this row reads.
    col = COLUMNS;
}

int32_t ItemInfoEntry::Int(int n) const
{
    return IsIntCell(n) ? m_aiInts[n] : 0;
}

// Only the three text cells answer; every other number gives an empty string.
TUtString ItemInfoEntry::Text(int n) const
{
    switch (n)
    {
    case APPS_CELL:
        return m_sApps;
    case UNUSED_CELL:
        return m_sUnused;
    case EXTRA_CELL:
        return m_sExtra;
    default:
        return TUtString();
    }
}

int32_t ItemInfoLoader::GetInt(uint32_t uTID, int n) const
{
    // A null from m_Missing.Find gives 0, which a caller cannot tell apart from a cell that holds
    // 0.
    const TUtTableEntry* p = m_Missing.Find(*this, int(uTID), "ItemInfoLoader::GetInt Error !");
    return p ? static_cast<const ItemInfoEntry*>(p)->Int(n) : 0;
}

TUtString ItemInfoLoader::GetText(uint32_t uTID, int n) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, int(uTID), "ItemInfoLoader::GetText Error !");
    return p ? static_cast<const ItemInfoEntry*>(p)->Text(n) : TUtString();
}

void ItemTextInfoEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    // Each text slot takes the next cell in order, and TableRowReader moves col on by one per
    // slot.
    for (TUtString& s : m_asTexts)
        s = row.Text();
}

TUtString ItemTextInfoLoader::Text(uint32_t uTID, int n, const char* pcTitle) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, int(uTID), pcTitle);
    return p ? static_cast<const ItemTextInfoEntry*>(p)->Text(n) : TUtString();
}

ItemInfoManager& ItemInfoManager::Instance()
{
    // There is one manager per process, built on the first call; a function-local static is
    // initialised once even when several threads call.
    static ItemInfoManager s_Manager;
    return s_Manager;
}

bool ItemInfoManager::LoadItemContext(const char* pcTableFolder)
{
    // Records are built only once both files have loaded; a failure of either returns before
    // BuildFrom runs.
    Clear();
    ItemInfoLoader items;
    const std::string sItems = TableFilePath(pcTableFolder, "items");
    if (!items.LoadTable(sItems.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kLoadError, "load table:%s failed!",
                  sItems.c_str());
        return false;
    }
    ItemTextInfoLoader texts;
    const std::string sTexts = TableFilePath(pcTableFolder, "item_text");
    if (!texts.LoadTable(sTexts.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kLoadError, "load table:%s failed!",
                  sTexts.c_str());
        return false;
    }
    BuildFrom(items, texts);
    return true;
}

void ItemInfoManager::BuildFrom(ItemInfoLoader& items, ItemTextInfoLoader& texts)
{
    // Item rows drive the build, so a text row whose TID has no item row is never read.
    items.VisitRows(
        [&](const TUtTableEntry& entry)
        {
            const ItemInfoEntry& row = static_cast<const ItemInfoEntry&>(entry);
            std::unique_ptr<ItemDetailInfo> p(new ItemDetailInfo);
            p->TID = uint32_t(row.EntryID);
            // Each cell is narrowed to its field's width, keeping the low bits. A cell of 70000
            // becomes 4464 in the 16-bit Attr1, and -1 becomes 255 in a uint8_t field.
            p->Attr1 = uint16_t(row.Int(1));
            p->Attr2 = uint32_t(row.Int(2));
            p->Attr3 = uint8_t(row.Int(3));
            p->Attr4 = uint8_t(row.Int(4));
            p->BagIndex = uint8_t(row.Int(5));
            p->Attr6 = uint32_t(row.Int(6));
            p->Attr7 = uint32_t(row.Int(7));
            // Any nonzero cell sets a flag, so 2 and -1 both read as true.
            p->Flag8 = row.Int(8) != 0;
            p->Flag9 = row.Int(9) != 0;
            p->Attr10 = uint32_t(row.Int(10));
            p->Attr11 = uint32_t(row.Int(11));
            p->Attr12 = uint32_t(row.Int(12));
            p->Kind = uint8_t(row.Int(13));
            p->Attr14 = uint32_t(row.Int(14));
            p->Flag15 = row.Int(15) != 0;
            p->Attr16 = uint8_t(row.Int(16));
            p->Attr17 = uint32_t(row.Int(17));
            p->Attr18 = uint8_t(row.Int(18));
            p->Attr19 = uint32_t(row.Int(19));
            p->MinLevel = uint8_t(row.Int(20));
            p->Job = uint8_t(row.Int(21));
            p->GenderRule = uint8_t(row.Int(22));
            p->Attr23 = uint8_t(row.Int(23));
            p->Attr24 = uint8_t(row.Int(24));
            const TUtString sApps = row.Text(ItemInfoEntry::APPS_CELL);
            // A failed split is logged, but the record is still inserted, with Apps holding the
            // values read before the failure.
            if (!_GetVectorByFlag(sApps, ';', p->Apps))
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                          "ItemInfoManager::LoadItemContext() Error", "_GetVectorByFlag(%s) failed",
                          sApps.GetBuffer());
            p->Attr26 = uint32_t(row.Int(ItemInfoEntry::LAST_INT_CELL));
            p->ExtraText = row.Text(ItemInfoEntry::EXTRA_CELL).GetBuffer();
            // A TID the text table lacks keeps empty texts: one line names it.
            if (const ItemTextInfoEntry* pText = texts.GetEntry(p->TID))
            {
                p->Name = pText->Text(1).GetBuffer();
                p->Text2 = pText->Text(2).GetBuffer();
                p->Text3 = pText->Text(3).GetBuffer();
                p->Icon = pText->Text(4).GetBuffer();
                p->UseText = pText->Text(5).GetBuffer();
                p->Text6 = pText->Text(6).GetBuffer();
                p->Text7 = pText->Text(7).GetBuffer();
            }
            else
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kLoadError,
                          "item TID<%u> has no row in %s; its texts are left empty", p->TID,
                          texts.GetFileName().IsEmpty() ? "item_text" : texts.GetFileName().GetBuffer());
            }
            // Every row that reaches here is offered for insertion; a TID already present keeps
            // its first record.
            InsertItemInfo(std::move(p));
            return false;
        });
}

const ItemDetailInfo* ItemInfoManager::GetItemInfo(uint32_t uTID) const
{
    auto it = m_Items.find(uTID);
    return it == m_Items.end() ? nullptr : it->second.get();
}

void ItemInfoManager::InsertItemInfo(std::unique_ptr<ItemDetailInfo> pInfo)
{
    if (!pInfo)
        return;
    const uint32_t uTID = pInfo->TID;
    // A duplicate TID is logged, and the new record is destroyed when this call returns.
    if (m_Items.count(uTID))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ItemInfoManager::InsertItemInfo Error !",
                  "TID<%u>, already exist in m_ItemInfoMap. Keep the first one.", uTID);
        return;
    }
    m_Items[uTID] = std::move(pInfo);
}

// Splits on cSeparator and parses each piece as a whole integer. A piece before the last adds only
// values above 0, while the last piece also adds 0. So "3;0;5" gives 3 and 5, and "3;0" gives 3
// and 0. A piece that does not parse stops the split: false if more pieces follow it, true if it
// was the last.
bool ItemInfoManager::_GetVectorByFlag(const TUtString& sText, char cSeparator, std::vector<uint32_t>& out)
{
    out.clear();
    const std::string sAll = sText.GetBuffer();
    size_t uStart = 0;
    for (;;)
    {
        const size_t uSep = sAll.find(cSeparator, uStart);
        const bool bLast = uSep == std::string::npos;
        const std::string sPiece = sAll.substr(uStart, bLast ? std::string::npos : uSep - uStart);
        int32_t iValue = 0;
        if (!Table_ReadWholeInt(sPiece, &iValue))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ClReward::_GetVectorByFlag() Error!",
                      "lexical_cast string<%s> to int failed", sPiece.c_str());
            return bLast;
        }
        if (bLast)
        {
            if (iValue >= 0)
                out.push_back(uint32_t(iValue));
            return true;
        }
        if (iValue > 0)
            out.push_back(uint32_t(iValue));
        uStart = uSep + 1;
    }
}

ItemData& ItemData::operator=(const ItemData& other)
{
    // Self-assignment returns early, before Detail would be reset with a copy of itself.
    if (this == &other)
        return *this;
    Serial1 = other.Serial1;
    Serial2 = other.Serial2;
    TID = other.TID;
    Count = other.Count;
    Value1 = other.Value1;
    for (int i = 0; i < 3; ++i)
        Reserved[i] = other.Reserved[i];
    Text1 = other.Text1;
    Text2 = other.Text2;
    Text3 = other.Text3;
    Value5 = other.Value5;
    Value6 = other.Value6;
    Slot = other.Slot;
    Value7 = other.Value7;
    Value8 = other.Value8;
    // Detail is copied into a new object, so two ItemData never share one; a null detail stays
    // null.
    Detail.reset(other.Detail ? new ItemDataDetail(*other.Detail) : nullptr);
    return *this;
}

bool ItemData::Write(TUtMemoryStream& stream) const
{
    // A string the stream would cut or a count that does not fit its 8 bits
    // would put a record on the wire that reads back wrong: refuse it whole.
    if (Text2.size() >= TUtMemoryStream::m_iMaxStrLen || Text3.size() >= TUtMemoryStream::m_iMaxStrLen)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ItemData::Write Error !",
                  "TID<%u>: a text of %u bytes is too long; not written", TID,
                  unsigned(Text2.size() > Text3.size() ? Text2.size() : Text3.size()));
        return false;
    }
    if (Detail && Detail->Values.size() > MAX_DETAIL_VALUES)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ItemData::Write Error !",
                  "TID<%u>: %u detail values do not fit their count; not written", TID,
                  unsigned(Detail->Values.size()));
        return false;
    }
    // The position and bit size are taken before any write, so a failure can restore both.
    const int32_t iPos = stream.GetPos();
    const uint32_t uSize = stream.GetBitSize();
    // This is the wire order, and Read mirrors it: TID, Count, Value1, Text2, Text3, Value5, Slot,
    // then a detail flag. Serial1, Serial2, Text1, Value6 to Value8 and Reserved are never
    // written.
    bool bOk = iPos >= 0 && stream.WriteInt(int(TID), 32) && stream.WriteInt(int(Count), 32) &&
               stream.WriteInt(Value1, 8) && stream.WriteString(Text2.c_str()) &&
               stream.WriteString(Text3.c_str()) && stream.WriteInt(int(Value5), 32) &&
               stream.WriteInt(Slot, 16) && stream.WriteBool(Detail != nullptr);
    if (bOk && Detail)
    {
        // The value count goes out in 8 bits, which is why a size over MAX_DETAIL_VALUES is
        // refused above.
        bOk = stream.WriteInt(int(Detail->Values.size()), 8);
        for (size_t i = 0; bOk && i < Detail->Values.size(); ++i)
            bOk = stream.WriteInt(int(Detail->Values[i]), 32);
        bOk = bOk && stream.WriteInt(Detail->Value, 8);
    }
    if (!bOk && iPos >= 0)
    {
        // What fitted is taken back: the stream ends where it did.
        stream.SetBitPos(uSize, true);
        stream.SetBitPos(uint32_t(iPos));
    }
    return bOk;
}

bool ItemData::Read(TUtMemoryStream& stream)
{
    // Serial1 and Serial2 are zeroed and the detail dropped first, since the stream carries none
    // of them. Text1, Value6 to Value8 and Reserved keep what they held.
    Serial1 = 0;
    Serial2 = 0;
    Detail.reset();
    int iTID = 0, iCount = 0, iValue1 = 0, iValue5 = 0, iSlot = 0;
    TUtString sText2, sText3;
    bool bDetail = false;
    // Each field is stored as soon as it reads, so a failure part way leaves the earlier fields
    // updated and Detail empty.
    if (!stream.ReadInt(iTID, 32))
        return false;
    TID = uint32_t(iTID);
    if (!stream.ReadInt(iCount, 32))
        return false;
    Count = uint32_t(iCount);
    if (!stream.ReadInt(iValue1, 8))
        return false;
    Value1 = uint8_t(iValue1);
    if (!stream.ReadString(sText2))
        return false;
    Text2 = sText2.GetBuffer();
    if (!stream.ReadString(sText3))
        return false;
    Text3 = sText3.GetBuffer();
    if (!stream.ReadInt(iValue5, 32))
        return false;
    Value5 = uint32_t(iValue5);
    if (!stream.ReadInt(iSlot, 16))
        return false;
    Slot = uint16_t(iSlot);
    if (!stream.ReadBool(bDetail))
        return false;
    if (!bDetail)
        return true;
    // The detail is built aside and attached only once its last field reads, so a short stream
    // never leaves a partial detail.
    std::unique_ptr<ItemDataDetail> pDetail(new ItemDataDetail);
    int iValues = 0, iValue = 0;
    if (!stream.ReadInt(iValues, 8))
        return false;
    // At most 255 elements, each read only while the bits last.
    for (int i = 0; i < iValues; ++i)
    {
        int iElement = 0;
        if (!stream.ReadInt(iElement, 32))
            return false;
        pDetail->Values.push_back(uint32_t(iElement));
    }
    if (!stream.ReadInt(iValue, 8))
        return false;
    pDetail->Value = uint8_t(iValue);
    Detail = std::move(pDetail);
    return true;
}
} // namespace item
} // namespace Nx
