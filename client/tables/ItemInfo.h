// The item information tables: "items" (numbers: bag, kind, limits) and
// "item_text" (name, descriptions, icon), merged into one record per item
// type id (TID) that every bag slot, item panel and package looks up.
//
// Both files come from the update server. A file of fewer columns than its
// rows read is refused before any row is parsed; an "items" TID without an
// "item_text" row keeps empty texts (one error line names the TID); the
// per-column lookups answer their defaults with one error line for an
// unknown TID.
#pragma once

#include "tables/GameTable.h"
#include "tables/TableRows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TUtMemoryStream;

namespace Nx
{
namespace item
{
class ItemInfoEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 29,
        // Cells 1 to 24 and 26 hold integers, 25, 27 and 28 texts.
        LAST_INT_CELL = 26,
        APPS_CELL = 25,
        UNUSED_CELL = 27,
        EXTRA_CELL = 28,
    };

    ItemInfoEntry()
    {
        for (int32_t& i : m_aiInts)
            i = -1;
    }

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // The integer of cell n (1 to 24, 26); -1 before parsing and 0 for a
    // text cell or a cell outside the row.
    int32_t Int(int n) const;
    // The text of cell 25, 27 or 28; empty for the others.
    TUtString Text(int n) const;

private:
    int32_t m_aiInts[LAST_INT_CELL + 1];
    TUtString m_sApps;
    TUtString m_sUnused{" "};
    TUtString m_sExtra;
};

class ItemInfoLoader : public GameTableLoader
{
public:
    ItemInfoLoader() : GameTableLoader(ItemInfoEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new ItemInfoEntry; }

    ItemInfoEntry* GetEntry(uint32_t uTID) const { return static_cast<ItemInfoEntry*>(FindEntry(int(uTID))); }
    // The integer of cell n of the TID's row; 0 (logged once) without the row.
    int32_t GetInt(uint32_t uTID, int n) const;
    // The text of cell 25, 27 or 28 of the TID's row; empty (logged once) without the row.
    TUtString GetText(uint32_t uTID, int n) const;

private:
    MissingRows m_Missing;
};

class ItemTextInfoEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 8,
        TEXTS = 7,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // Text n (1 to 7); empty outside them.
    TUtString Text(int n) const { return n >= 1 && n <= TEXTS ? m_asTexts[n - 1] : TUtString(); }

private:
    TUtString m_asTexts[TEXTS];
};

class ItemTextInfoLoader : public GameTableLoader
{
public:
    ItemTextInfoLoader() : GameTableLoader(ItemTextInfoEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new ItemTextInfoEntry; }

    ItemTextInfoEntry* GetEntry(uint32_t uTID) const
    {
        return static_cast<ItemTextInfoEntry*>(FindEntry(int(uTID)));
    }
    // Empty (logged once for the TID) without the row.
    TUtString GetName(uint32_t uTID) const { return Text(uTID, 1, "ItemTextInfoLoader::GetName Error !"); }
    TUtString GetText2(uint32_t uTID) const { return Text(uTID, 2, "ItemTextInfoLoader::GetText2 Error !"); }
    TUtString GetText3(uint32_t uTID) const { return Text(uTID, 3, "ItemTextInfoLoader::GetText3 Error !"); }
    TUtString GetIcon(uint32_t uTID) const { return Text(uTID, 4, "ItemTextInfoLoader::GetIcon Error !"); }
    TUtString GetUseText(uint32_t uTID) const
    {
        return Text(uTID, 5, "ItemTextInfoLoader::GetUseText Error !");
    }
    TUtString GetText6(uint32_t uTID) const { return Text(uTID, 6, "ItemTextInfoLoader::GetText6 Error !"); }
    TUtString GetText7(uint32_t uTID) const { return Text(uTID, 7, "ItemTextInfoLoader::GetText7 Error !"); }

private:
    TUtString Text(uint32_t uTID, int n, const char* pcTitle) const;
    MissingRows m_Missing;
};

class ItemBaseInfo
{
public:
    virtual ~ItemBaseInfo() = default;

    // The give flag, cell 4: non-zero for items a player may give another
    // (by mail).
    bool MayBeGiven() const { return Attr4 != 0; }

    uint32_t TID = 0;
    uint16_t Attr1 = 0;
    uint32_t Attr2 = 0;
    uint8_t Attr3 = 0;
    uint8_t Attr4 = 0;
    uint8_t BagIndex = 0;
    uint32_t Attr6 = 0;
    uint32_t Attr7 = 0;
    bool Flag8 = false;
    bool Flag9 = false;
    uint32_t Attr10 = 0;
    uint32_t Attr11 = 0;
    uint32_t Attr12 = 0;
    // 1 usable, 3 usable and awardable.
    uint8_t Kind = 0;
    uint32_t Attr14 = 0;
    bool Flag15 = false;
    uint8_t Attr16 = 0;
    uint32_t Attr17 = 0;
    uint8_t Attr18 = 0;
    uint32_t Attr19 = 0;
    uint8_t MinLevel = 0;
    uint8_t Job = 0;
    uint8_t GenderRule = 0;
    uint8_t Attr23 = 0;
    uint8_t Attr24 = 0;
    uint16_t Value16 = 0;
    // The apps the item may be used in; 0 for any.
    std::vector<uint32_t> Apps;
    uint32_t Attr26 = 0;
    std::string ExtraText;
};

class ItemDetailInfo : public ItemBaseInfo
{
public:
    std::string Name;
    std::string Text2;
    std::string Text3;
    // Looked for under "ui/icon/".
    std::string Icon;
    std::string UseText;
    std::string Text6;
    std::string Text7;
};

class ItemInfoManager
{
public:
    ItemInfoManager() = default;
    virtual ~ItemInfoManager() { Clear(); }
    ItemInfoManager(const ItemInfoManager&) = delete;
    ItemInfoManager& operator=(const ItemInfoManager&) = delete;

    // The one manager of the client; the item system loads it.
    static ItemInfoManager& Instance();

    // (Re)builds every record from "items" and "item_text" in the folder.
    // False (logged, the manager left empty) when either file is missing or refused.
    bool LoadItemContext(const char* pcTableFolder);
    // Adds a record for every row of the loaded tables (what LoadItemContext
    // does once both files are read).
    void BuildFrom(ItemInfoLoader& items, ItemTextInfoLoader& texts);
    // Null for a TID without record.
    const ItemDetailInfo* GetItemInfo(uint32_t uTID) const;
    // Stores the record under its TID; a TID already stored keeps its first
    // record (logged) and the new one is dropped.
    void InsertItemInfo(std::unique_ptr<ItemDetailInfo> pInfo);
    void Clear() { m_Items.clear(); }
    size_t Count() const { return m_Items.size(); }
    const std::map<uint32_t, std::unique_ptr<ItemDetailInfo>>& Items() const { return m_Items; }

    // Splits sText at cSeparator into out (emptied first). Every piece must be
    // a whole decimal integer: an unreadable piece before a separator logs and
    // answers false (what was appended stays); an unreadable last piece logs,
    // appends nothing and still answers true. Pieces before a separator are
    // kept above 0, the last piece at 0 and above.
    static bool _GetVectorByFlag(const TUtString& sText, char cSeparator, std::vector<uint32_t>& out);

private:
    std::map<uint32_t, std::unique_ptr<ItemDetailInfo>> m_Items;
};

// The optional block of an item record.
struct ItemDataDetail
{
    std::vector<uint32_t> Values;
    uint8_t Value = 0;
};

// The item record of a bag slot, as the item messages carry it.
class ItemData
{
public:
    enum
    {
        // The block's element count is sent in 8 bits.
        MAX_DETAIL_VALUES = 255,
    };

    ItemData() = default;
    ~ItemData() = default;
    ItemData(const ItemData& other) { *this = other; }
    ItemData& operator=(const ItemData& other);

    // Bit-packed: TID 32, count 32, Value1 8, Text2, Text3 (strings),
    // Value5 32, slot 16, a bit for the block, then the block's element count
    // 8, each element 32 and its value 8. False, with the stream as it was,
    // when a string is too long for the stream (1024 bytes or more), the block
    // holds more than 255 elements or the stream is full: the message is not
    // to be sent.
    bool Write(TUtMemoryStream& stream) const;
    // The same order; the leading two numbers become 0. False at the first
    // field that cannot be read, leaving no block.
    bool Read(TUtMemoryStream& stream);

    uint32_t Serial1 = 0;
    uint32_t Serial2 = 0;
    uint32_t TID = 0;
    uint32_t Count = 0;
    uint8_t Value1 = 0;
    uint32_t Reserved[3] = {0, 0, 0};
    std::string Text1;
    std::string Text2;
    std::string Text3;
    uint32_t Value5 = 0;
    uint8_t Value6 = 0;
    uint16_t Slot = 0;
    uint8_t Value7 = 0;
    uint32_t Value8 = 0;
    std::unique_ptr<ItemDataDetail> Detail;
};
} // namespace item
} // namespace Nx
