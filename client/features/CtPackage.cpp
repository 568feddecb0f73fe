/*
 * Keeps the client's copy of the player's bags and answers the bag window and game code from it.
 * Each CtBag maps slot numbers to item records and reaches the item system through its parent
 * package, so use, drop and move turn into requests, while the maps change only through import,
 * removal, confirmed move and clear. The package owns the bags by index and sends each imported
 * record to the bag its item information names. After a change, a bag redraws through the window
 * it holds. AddBag must run before any bag-indexed call can find a bag.
 */
#include "features/CtPackage.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace Nx
{
namespace item
{
// ---------------------------------------------------------------- bag

CtBag::CtBag(uint32_t uBagID, const std::string& sName, uint32_t uColumns, uint32_t uRows,
             uint32_t uOpenSlots, CtPackage* pPackage)
    : m_uBagID(uBagID), m_uColumns(uColumns), m_uRows(uRows),
      m_uOpenSlots(uOpenSlots == 0xFFFFFFFFu ? uColumns * uRows : uOpenSlots), m_sName(sName),
      m_pPackageParent(pPackage)
{
}

ItemData* CtBag::GetItem(uint32_t uSlot)
{
    // The slot is narrowed to 16 bits before the lookup, so slot 65537 finds the record in slot 1.
    std::map<uint16_t, ItemData>::iterator it = m_kSlots.find(uint16_t(uSlot));
    return it == m_kSlots.end() ? nullptr : &it->second;
}

const ItemData* CtBag::GetWindowItem(uint32_t uSlot)
{
    // From slot SLOT_WIDGETS (64) on, this gives null even when the bag holds a record there, so
    // the window only ever draws the first 64 slots.
    return uSlot < IItemBagWindow::SLOT_WIDGETS ? GetItem(uSlot) : nullptr;
}

const ItemData* CtBag::FindItemByType(uint32_t uTID) const
{
    // The map walks in ascending slot order, so the lowest slot holding the type is the one
    // returned.
    for (const auto& kSlot : m_kSlots)
        if (kSlot.second.TID == uTID)
            return &kSlot.second;
    return nullptr;
}

bool CtBag::UseItem(uint32_t uSlot)
{
    // Without an item system the request is not sent and the call answers false; an empty slot, by
    // contrast, answers true.
    if (GetItem(uSlot) == nullptr)
        return true;
    IItemRequests* pSystem = m_pPackageParent->GetItemSystem();
    return pSystem != nullptr && pSystem->UseItem(m_uBagID, uSlot);
}

bool CtBag::RequestDrop(uint32_t uSlot)
{
    IItemRequests* pSystem = m_pPackageParent->GetItemSystem();
    return pSystem != nullptr && pSystem->DropItem(m_uBagID, uSlot);
}

bool CtBag::RequestMove(uint32_t uSrcSlot, uint32_t uDstSlot)
{
    // Bounds are the open slots, not the grid: with 40 open slots on an 8 x 8 grid, slot 40 is
    // refused even though it lies on the grid.
    if (uSrcSlot == uDstSlot || uSrcSlot >= m_uOpenSlots || uDstSlot >= m_uOpenSlots ||
        GetItem(uSrcSlot) == nullptr)
        return false;
    IItemRequests* pSystem = m_pPackageParent->GetItemSystem();
    return pSystem != nullptr && pSystem->MoveItem(m_uBagID, uSrcSlot, m_uBagID, uDstSlot);
}

bool CtBag::ImportItem(const ItemData* pItem)
{
    if (pItem == nullptr)
        return false;
    // The record's own Slot field is the key, so an import replaces whatever is held there,
    // whatever its type.
    ItemData* pHeld = GetItem(pItem->Slot);
    if (pHeld != nullptr)
    {
        *pHeld = *pItem;
        return true;
    }
    // The full check applies only to a new slot: a bag with 40 open slots and 40 records refuses a
    // 41st slot but still takes updates to held ones.
    if (m_kSlots.size() >= m_uOpenSlots)
        return false;
    m_kSlots.emplace(pItem->Slot, *pItem);
    return true;
}

bool CtBag::RemoveItem(uint32_t uSlot)
{
    std::map<uint16_t, ItemData>::iterator it = m_kSlots.find(uint16_t(uSlot));
    if (it == m_kSlots.end())
        return false;
    // The type is read before the erase, because the iterator and its record go with it.
    const uint32_t uTID = it->second.TID;
    m_kSlots.erase(it);
    // Redraws only when item information knows the type; removing a record of an unknown type
    // leaves the window as drawn until the next redraw.
    if (m_pPackageParent->GetItemInfo().GetItemInfo(uTID) != nullptr)
        Redraw();
    return true;
}

bool CtBag::Clear()
{
    m_kSlots.clear();
    Redraw();
    return true;
}

void CtBag::Redraw()
{
    // Before a window is attached, a redraw does nothing.
    if (m_pUIItemBag != nullptr)
        m_pUIItemBag->Refresh();
}

// ---------------------------------------------------------------- package

CtPackage::CtPackage(IItemRequests* pItemSystem, const ItemInfoManager& kInfo)
    : m_pItemSystem(pItemSystem), m_kInfo(kInfo)
{
}

void CtPackage::AddBag(uint32_t uBagID, const std::string& sName, uint32_t uColumns, uint32_t uRows,
                       uint32_t uOpenSlots)
{
    // The bag gets this package as parent; the unique_ptr keeps its address fixed while the vector
    // grows.
    m_kBags.emplace_back(new CtBag(uBagID, sName, uColumns, uRows, uOpenSlots, this));
    IItemBagWindow* pWindow = m_pItemSystem ? m_pItemSystem->GetItemBagWindow() : nullptr;
    // Every bag, not only the new one, is pointed at the window and set into it in turn, so after
    // the loop the window shows the last bag added.
    for (auto& pBag : m_kBags)
    {
        pBag->SetItemBagWindow(pWindow);
        if (pWindow == nullptr)
            continue;
        pWindow->SetBag(pBag.get());
        // The server's number stays the bag's; the window has 64 widgets.
        uint32_t uShown = pBag->GetBagSize();
        // For example, a bag with 100 open slots logs this warning and the window enables 64,
        // while the bag keeps its 100.
        if (uShown > IItemBagWindow::SLOT_WIDGETS)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtPackage::AddBag() Warning !",
                      "bag<%u> has %u open slots; the window shows %d", pBag->GetBagID(), uShown,
                      int(IItemBagWindow::SLOT_WIDGETS));
            uShown = IItemBagWindow::SLOT_WIDGETS;
        }
        pWindow->SetOpenSlotCount(int(uShown));
    }
    // The argument is added as given, not the bag's computed size.
    m_uTotalSlots += uOpenSlots;
}

CtBag* CtPackage::GetBag(uint32_t uIndex) const
{
    return uIndex < m_kBags.size() ? m_kBags[uIndex].get() : nullptr;
}

int CtPackage::SetCurrentBag(uint32_t uIndex)
{
    if (uIndex == m_uCurrentBag)
        return 0;
    m_uCurrentBag = uIndex;
    // The index is stored even when no bag has it; 2 then tells the caller that the current bag is
    // missing.
    return GetBag(uIndex) != nullptr ? 1 : 2;
}

ItemData* CtPackage::GetItem(uint32_t uBag, uint32_t uSlot) const
{
    CtBag* pBag = GetBag(uBag);
    return pBag ? pBag->GetItem(uSlot) : nullptr;
}

bool CtPackage::ImportItemData(const ItemData& item)
{
    // The bag is chosen by item information, not by the caller: a type without information, or
    // with a bag index beyond the bags, is refused.
    const int iBag = GetBagIndexOf(item.TID);
    CtBag* pBag = iBag >= 0 ? GetBag(uint32_t(iBag)) : nullptr;
    if (pBag == nullptr || !pBag->ImportItem(&item))
        return false;
    // Only the current bag is redrawn; an import into another bag shows once that bag is drawn.
    if (uint32_t(iBag) == m_uCurrentBag)
        pBag->Redraw();
    return true;
}

bool CtPackage::RemoveItem(uint32_t uBag, uint32_t uSlot)
{
    CtBag* pBag = GetBag(uBag);
    if (pBag == nullptr)
        return false;
    const bool bRemoved = pBag->RemoveItem(uSlot);
    pBag->Redraw();
    return bRemoved;
}

void CtPackage::OnRecvMoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot)
{
    CtBag* pBag = GetBag(uSrcBag);
    // The package keeps moves within one bag; the server names the bags.
    if (uSrcBag != uDstBag || pBag == nullptr || pBag->GetBagSize() == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPackage::OnRecvMoveItem() Error!",
                  "a move from bag<%u> to bag<%u> is not within one bag of the %d; nothing moved", uSrcBag,
                  uDstBag, GetBagCount());
        return;
    }
    // The bag's map is edited directly through friendship, so no request goes out; the server has
    // already made the move.
    std::map<uint16_t, ItemData>& kSlots = pBag->m_kSlots;
    const uint16_t wSrc = uint16_t(uSrcSlot);
    const uint16_t wDst = uint16_t(uDstSlot);
    std::map<uint16_t, ItemData>::iterator itSrc = kSlots.find(wSrc);
    if (itSrc == kSlots.end())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPackage::OnRecvMoveItem() Error!",
                  "find Src item obj form slotindex<%d> failed", int(uSrcSlot));
        return;
    }
    if (wSrc != wDst)
    {
        // The source is copied out and erased before the destination is looked up, so a
        // destination record can take the source's key. Moving 3 to 7 with 7 held: the record from
        // 7 becomes slot 3 and the one from 3 becomes slot 7; with 7 empty, slot 3 is left empty.
        ItemData kSource = itSrc->second;
        kSlots.erase(itSrc);
        std::map<uint16_t, ItemData>::iterator itDst = kSlots.find(wDst);
        if (itDst != kSlots.end())
        {
            ItemData kTarget = itDst->second;
            kSlots.erase(itDst);
            // The Slot fields are rewritten so each record agrees with its map key.
            kTarget.Slot = wSrc;
            kSlots.emplace(wSrc, kTarget);
        }
        kSource.Slot = wDst;
        kSlots.emplace(wDst, kSource);
    }
    pBag->Redraw();
}

int CtPackage::ClearAll()
{
    for (auto& pBag : m_kBags)
        pBag->Clear();
    // Gives the number of bags cleared.
    return GetBagCount();
}

bool CtPackage::ClearBag(uint32_t uIndex)
{
    if (CtBag* pBag = GetBag(uIndex))
        pBag->Clear();
    // True whether or not the index named a bag.
    return true;
}

const ItemData* CtPackage::FindItemByType(uint32_t uTID) const
{
    // Bags are searched in index order, and within each bag by ascending slot.
    for (const auto& pBag : m_kBags)
        if (const ItemData* pItem = pBag->FindItemByType(uTID))
            return pItem;
    return nullptr;
}

uint32_t CtPackage::CountItems(uint32_t uTID) const
{
    // Only the bag named by the type's item information is counted: two records there with counts
    // 5 and 3 give 8.
    const int iBag = GetBagIndexOf(uTID);
    CtBag* pBag = iBag >= 0 ? GetBag(uint32_t(iBag)) : nullptr;
    if (pBag == nullptr)
        return 0;
    uint32_t uCount = 0;
    for (const auto& kSlot : pBag->GetItems())
        if (kSlot.second.TID == uTID)
            uCount += kSlot.second.Count;
    return uCount;
}

int CtPackage::GetFreeSlots(uint32_t uBag) const
{
    CtBag* pBag = GetBag(uBag);
    // Open slots minus records: 40 open with 12 held gives 28.
    return pBag ? int(pBag->GetBagSize()) - pBag->GetItemCount() : -1;
}

int CtPackage::GetItemCount(uint32_t uBag) const
{
    CtBag* pBag = GetBag(uBag);
    return pBag ? pBag->GetItemCount() : -1;
}

int CtPackage::GetTotalFreeSlots() const
{
    int iFree = 0;
    for (uint32_t i = 0; i < m_kBags.size(); ++i)
        iFree += GetFreeSlots(i);
    return iFree;
}

int CtPackage::GetTotalUsedSlots() const
{
    int iUsed = 0;
    for (const auto& pBag : m_kBags)
        iUsed += pBag->GetItemCount();
    return iUsed;
}

bool CtPackage::IsSlotEmpty(uint32_t uBag, uint32_t uSlot) const
{
    CtBag* pBag = GetBag(uBag);
    // A missing bag answers false, not "empty".
    return pBag != nullptr && pBag->GetItem(uSlot) == nullptr;
}

int CtPackage::GetBagIndexOf(uint32_t uTID) const
{
    const ItemDetailInfo* pInfo = m_kInfo.GetItemInfo(uTID);
    return pInfo ? int(pInfo->BagIndex) : -1;
}

uint32_t CtPackage::SlotAt(uint32_t uBag, uint32_t uRow, uint32_t uColumn) const
{
    CtBag* pBag = GetBag(uBag);
    // Row-major: with 8 columns, row 2 and column 3 give slot 19; neither row nor column is
    // checked against the grid.
    return pBag ? pBag->GetColumns() * uRow + uColumn : 0xFFFFu;
}

bool CtPackage::MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot)
{
    // No local check is made; the package changes only when the server's confirmation arrives
    // through OnRecvMoveItem.
    return m_pItemSystem != nullptr && m_pItemSystem->MoveItem(uSrcBag, uSrcSlot, uDstBag, uDstSlot);
}

bool CtPackage::MoveItemAt(uint32_t uSrcBag, uint32_t uSrcRow, uint32_t uSrcColumn, uint32_t uDstBag,
                           uint32_t uDstRow, uint32_t uDstColumn)
{
    // A missing bag puts 0xFFFF into the request as its slot.
    return MoveItem(uSrcBag, SlotAt(uSrcBag, uSrcRow, uSrcColumn), uDstBag,
                    SlotAt(uDstBag, uDstRow, uDstColumn));
}

bool CtPackage::UseItem(uint32_t uBag, uint32_t uSlot)
{
    return m_pItemSystem != nullptr && m_pItemSystem->UseItem(uBag, uSlot);
}

bool CtPackage::DropItem(uint32_t uBag, uint32_t uSlot)
{
    return m_pItemSystem != nullptr && m_pItemSystem->DropItem(uBag, uSlot);
}
} // namespace item
} // namespace Nx
