// The client's copy of the player's item package: bags of slots, each slot
// holding a copy of the item record the server put there. The package
// changes only when the server says so (imports, removals, confirmed
// moves); the bag window reads it and the bags turn the player's use, drop
// and move into requests of the item system.
#pragma once

#include "tables/ItemInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
namespace item
{
class CtBag;

// The bag window: 64 slot widgets (8 x 8) showing one bag.
class IItemBagWindow
{
public:
    enum
    {
        SLOT_WIDGETS = 64,
    };
    virtual ~IItemBagWindow() = default;
    // The bag the window shows from now on.
    virtual void SetBag(CtBag* pBag) = 0;
    // Enables the first n slot widgets; 0..SLOT_WIDGETS only.
    virtual void SetOpenSlotCount(int iCount) = 0;
    // Redraws its slots from the bag it shows, through CtBag::GetWindowItem
    // (slots 0..SLOT_WIDGETS-1): a record in a higher slot is never drawn.
    virtual void Refresh() = 0;
    // The server's answer to a use (result 0 is success) and to an award
    // request, with the slot and item type it names.
    virtual void OnUseItemResult(int iResult, uint32_t uSlot, uint32_t uTID) = 0;
    virtual void OnAwardResult(int iResult, uint32_t uSlot, uint32_t uTID) = 0;
    // Three values whose meaning is the server's.
    virtual void ShowItemEffect(uint32_t uValue1, uint32_t uValue2, uint32_t uValue3) = 0;
    // The server's notice of items got (kind 0), lost (1) or of its third
    // kind (2), of an item type with item information; the item itself
    // arrives by the slot messages.
    virtual void OnItemNotice(int /*iNotice*/, uint32_t /*uTID*/, uint32_t /*uCount*/) {}
};

// What the package and its bags ask of the item system.
class IItemRequests
{
public:
    virtual ~IItemRequests() = default;
    // The window every bag attaches to; null while there is none.
    virtual IItemBagWindow* GetItemBagWindow() const = 0;
    virtual bool UseItem(uint32_t uBag, uint32_t uSlot) = 0;
    virtual bool DropItem(uint32_t uBag, uint32_t uSlot) = 0;
    virtual bool MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot) = 0;
};

class CtPackage;

class CtBag
{
public:
    // uOpenSlots of all ones (-1) opens every slot of the grid.
    CtBag(uint32_t uBagID, const std::string& sName, uint32_t uColumns, uint32_t uRows, uint32_t uOpenSlots,
          CtPackage* pPackage);

    uint32_t GetBagID() const { return m_uBagID; }
    uint32_t GetColumns() const { return m_uColumns; }
    uint32_t GetRows() const { return m_uRows; }
    uint32_t GetBagSize() const { return m_uOpenSlots; }
    const std::string& GetName() const { return m_sName; }
    int GetItemCount() const { return int(m_kSlots.size()); }
    const std::map<uint16_t, ItemData>& GetItems() const { return m_kSlots; }

    // The record of the slot (taken modulo 65536) or null.
    ItemData* GetItem(uint32_t uSlot);
    ItemData* GetItemAt(uint32_t uRow, uint32_t uColumn) { return GetItem(m_uColumns * uRow + uColumn); }
    // What the bag window may draw: null from slot 64 on.
    const ItemData* GetWindowItem(uint32_t uSlot);
    const ItemData* FindItemByType(uint32_t uTID) const;

    // An empty slot answers true and sends nothing.
    bool UseItem(uint32_t uSlot);
    bool RequestDrop(uint32_t uSlot);
    // False, with nothing sent, for equal slots, a slot not below the open
    // slots, or an empty source.
    bool RequestMove(uint32_t uSrcSlot, uint32_t uDstSlot);

    // Overwrites an occupied slot; a new slot only while the bag is not full.
    bool ImportItem(const ItemData* pItem);
    // False for an empty slot; redraws for an item with item information.
    bool RemoveItem(uint32_t uSlot);
    // Empties the bag and redraws; true.
    bool Clear();

    void SetItemBagWindow(IItemBagWindow* pWindow) { m_pUIItemBag = pWindow; }
    IItemBagWindow* GetItemBagWindow() const { return m_pUIItemBag; }
    void Redraw();

private:
    friend class CtPackage;

    uint32_t m_uBagID;
    uint32_t m_uColumns;
    uint32_t m_uRows;
    uint32_t m_uOpenSlots;
    std::string m_sName;
    CtPackage* m_pPackageParent;
    std::map<uint16_t, ItemData> m_kSlots;
    IItemBagWindow* m_pUIItemBag = nullptr;
};

class CtPackage
{
public:
    // The requests go to pItemSystem (not owned); item information comes
    // from kInfo.
    explicit CtPackage(IItemRequests* pItemSystem,
                       const ItemInfoManager& kInfo = ItemInfoManager::Instance());
    CtPackage(const CtPackage&) = delete;
    CtPackage& operator=(const CtPackage&) = delete;

    // Appends a bag, then attaches the item system's window to every bag in
    // turn (it ends on the last) with its open slots, at most 64 of them.
    void AddBag(uint32_t uBagID, const std::string& sName, uint32_t uColumns, uint32_t uRows,
                uint32_t uOpenSlots);
    int GetBagCount() const { return int(m_kBags.size()); }
    CtBag* GetBag(uint32_t uIndex) const;
    // 0 when already current; else current from now on, 1 for a bag and 2
    // for an index beyond the bags.
    int SetCurrentBag(uint32_t uIndex);
    uint32_t GetCurrentBag() const { return m_uCurrentBag; }
    uint32_t GetTotalSlots() const { return m_uTotalSlots; }

    ItemData* GetItem(uint32_t uBag, uint32_t uSlot) const;
    // Into the bag of the record's item information.
    bool ImportItemData(const ItemData& item);
    // The bag's answer; the window is redrawn whatever it was.
    bool RemoveItem(uint32_t uBag, uint32_t uSlot);
    // A move the server confirmed, within one existing bag with open slots.
    void OnRecvMoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot);
    int ClearAll();
    bool ClearBag(uint32_t uIndex);
    const ItemData* FindItemByType(uint32_t uTID) const;
    // The counts of the type's records in the type's own bag.
    uint32_t CountItems(uint32_t uTID) const;

    // -1 for a bag beyond the bags.
    int GetFreeSlots(uint32_t uBag) const;
    int GetItemCount(uint32_t uBag) const;
    int GetTotalFreeSlots() const;
    int GetTotalUsedSlots() const;
    bool IsSlotEmpty(uint32_t uBag, uint32_t uSlot) const;
    // The bag index of the item information; -1 without it.
    int GetBagIndexOf(uint32_t uTID) const;

    // Forwarded to the item system. By row and column: columns x row +
    // column of each bag, 0xFFFF for a bag beyond the bags.
    bool MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot);
    bool MoveItemAt(uint32_t uSrcBag, uint32_t uSrcRow, uint32_t uSrcColumn, uint32_t uDstBag,
                    uint32_t uDstRow, uint32_t uDstColumn);
    bool UseItem(uint32_t uBag, uint32_t uSlot);
    bool DropItem(uint32_t uBag, uint32_t uSlot);

    IItemRequests* GetItemSystem() const { return m_pItemSystem; }
    const ItemInfoManager& GetItemInfo() const { return m_kInfo; }

private:
    uint32_t SlotAt(uint32_t uBag, uint32_t uRow, uint32_t uColumn) const;

    uint32_t m_uCurrentBag = 0;
    uint32_t m_uTotalSlots = 0;
    IItemRequests* m_pItemSystem;
    const ItemInfoManager& m_kInfo;
    // Bags keep their addresses: the window and the item system hold them.
    std::vector<std::unique_ptr<CtBag>> m_kBags;
};
} // namespace item
} // namespace Nx
