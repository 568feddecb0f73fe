// The room's item bag: one bag of the player's package as a grid of 8 x 8
// slot buttons, the player's money, a detail area for the selected item with
// use, give, award and market buttons, an award window for items claimed
// with a note, and drag and drop between slots. It holds no item data: the
// bag it is bound to owns the records, tells it how many slots are open and
// asks it to redraw after each change; every request goes back through the
// bag and the item system, and the window changes only when the server's
// answer reaches the bag.
#pragma once

#include "features/CtPackage.h"
#include "lobbyui/CtUIRoom.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtUIItemDescPannel;
class CtUISystem;
class ITexture;
class RoomPanelHost;
class UIArea;
class UIButton;
class UIFrame;
class UIInput;
class UILabel;
class UIPicture;
class UISubPicture;
class UITextArea;
class UIWindow;

class CtUIItemBag : public CtUIRoomPanel, public item::IItemBagWindow
{
public:
    enum
    {
        ROWS = 8,
        COLUMNS = 8,
        // What SlotAt gives for a point in the window on no slot.
        SLOT_NONE = 255,
        // The drop question of the text table.
        TEXT_DROP_QUESTION = 10402,
        // The notices of items got and lost: count and item name.
        TEXT_ITEM_GOT = 10416,
        TEXT_ITEM_LOST = 10417,
        // Rows of the URL table.
        URL_ITEM_INFO = 11,
        URL_ITEM_POSITION = 10000,
        URL_AWARD_PAGE = 20000,
    };

    CtUIItemBag(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost);
    ~CtUIItemBag() override;
    CtUIItemBag(const CtUIItemBag&) = delete;
    CtUIItemBag& operator=(const CtUIItemBag&) = delete;

    // Attaches to the item system, loads "item_bag" and finds its widgets;
    // false (not logged) at the first that is missing.
    bool Initialize() override;

    // item::IItemBagWindow
    void SetBag(item::CtBag* pBag) override { m_pBag = pBag; }
    // A count outside 0..64 is refused with a warning; the previous stays.
    void SetOpenSlotCount(int iCount) override;
    void Refresh() override;
    // Upper fading messages of the item's use text or the text table's.
    void OnUseItemResult(int iResult, uint32_t uSlot, uint32_t uTID) override;
    void OnAwardResult(int iResult, uint32_t uSlot, uint32_t uTID) override;
    void ShowItemEffect(uint32_t, uint32_t, uint32_t) override {}
    // Items got or lost as an upper fading line, as a purchase is told; the
    // third kind's meaning is the server's and shows nothing.
    void OnItemNotice(int iNotice, uint32_t uTID, uint32_t uCount) override;

    // The main player's money ("Money_Gold") and game money ("Money_Silver").
    void ShowMoney();
    // The slot under a screen point: -1 outside the window, SLOT_NONE in it
    // on no slot.
    int SlotAt(int x, int y) const;
    // Slots the mail panel holds for an attachment.
    void LockSlot(int iIndex);
    void UnlockSlot(int iIndex);
    void UnlockSlots(const std::vector<int>& kIndices);

    CtUIItemDescPannel* GetDescPanel() const { return m_pDescPanel.get(); }
    item::CtBag* GetBag() const { return m_pBag; }
    int GetOpenSlotCount() const { return m_iOpenSlots; }
    int GetSelected() const { return m_iSelected; }
    bool IsDragging() const { return m_bDragging; }
    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetSlot(int iIndex) const
    {
        return iIndex >= 0 && iIndex < SLOT_WIDGETS ? m_apSlots[iIndex] : nullptr;
    }
    UIFrame* GetDragFrame() const { return m_pDragFrame; }
    UIFrame* GetAwardFrame() const { return m_pAwardFrame; }

private:
    // Makes the slots from the template "Slot", places and binds them.
    bool CreateSlots();
    bool ClearSlot(int iIndex);
    bool ShowSlotItem(const item::ItemData& kItem);
    void MoveSelectMarker(UIButton* pSlot);
    // No slot selected: no marker, an empty detail, its buttons off.
    void ClearSelection();
    void SetItemInfo(const item::ItemData& kItem);
    void FillAwardWindow(const item::ItemData& kItem);
    // The icon's texture, or null without graphics.
    ITexture* IconTexture(const std::string& sIcon) const;
    // The slot's index from its name; -1 when it does not read.
    static int IndexOfSlot(UIArea* pSlot);
    item::ItemData* SelectedItem() const;
    void CentreDragImage(const Vector2i& at, float fWidth, float fHeight);
    std::string Text(int iTextID) const;

    bool OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSlotKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnItemDescTooltip(UIArea* pArea, bool bShow);
    bool OnDragMove(UIArea* pArea, const Vector2i* pPoint, const Vector2i* pMovement);
    bool OnDragDrop(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnUseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnGiveButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnAcceptAward(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnGoMarket(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnGoCombining(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnAwardClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnIdentityInfo(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnBindInfo(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnItemPosition(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnAwardConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnExchangeGoldConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    void OnDropConfirm(int iBox, int iButton);

    CtUISystem* m_pOwner;
    std::unique_ptr<RoomPanelHost> m_pHost;
    item::CtBag* m_pBag = nullptr;
    int m_iOpenSlots = 0;
    UIWindow* m_pWindow = nullptr;
    UIButton* m_pCloseButton = nullptr;
    UIButton* m_apSlots[SLOT_WIDGETS] = {};
    UILabel* m_pGold = nullptr;
    UILabel* m_pSilver = nullptr;
    UILabel* m_pCopper = nullptr;
    UIFrame* m_pDragFrame = nullptr;
    UIPicture* m_pDragImage = nullptr;
    int m_iSelected = -1;
    // The slot a move of the selected item left, until the bag shows the
    // item in its new slot; -1 otherwise.
    int m_iMovedFrom = -1;
    bool m_bDragging = false;
    std::unique_ptr<CtUIItemDescPannel> m_pDescPanel;
    UIFrame* m_pProcessFrame = nullptr;
    UILabel* m_pNotify = nullptr;
    UISubPicture* m_pMarker = nullptr;
    UILabel* m_pItemName = nullptr;
    UIPicture* m_pItemImage = nullptr;
    UITextArea* m_pItemInfo = nullptr;
    UIButton* m_pUseButton = nullptr;
    UIButton* m_pAwardButton = nullptr;
    UIButton* m_pGiveButton = nullptr;
    UIButton* m_pMarketButton = nullptr;
    UIButton* m_pCombiningButton = nullptr;
    UIFrame* m_pAwardFrame = nullptr;
    UIWindow* m_pAwardWindow = nullptr;
    UILabel* m_pAwardName = nullptr;
    UILabel* m_pAwardWay = nullptr;
    UILabel* m_pExchangeGold = nullptr;
    UITextArea* m_pAwardDescription = nullptr;
    UIInput* m_pLeaveWord = nullptr;
};
} // namespace Nx
