// The room's friend window "Friend Window": the friends the friend system
// hands it in a sortable list (a gender or offline face, the nickname, the
// level, a flag), and the right-click menu "FriendContextMenu Frame" to
// send a private message, delete the friend, write a mail or copy the
// nickname. The records belong to the friend system, which removes a row
// before it deletes its record; the window keeps pointers only.
#pragma once

#include "features/FriendPanels.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/FriendPanelHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtFriend;
class CtUISystem;
class UIArea;
class UIButton;
class UIFrame;
class UIWindow;

// The pop-up menu: a list shown next to the pointer, kept on the screen.
class CtUIContextMenu : public CtUIListEx
{
public:
    // (row position, the data of the last ShowAt).
    typedef std::function<void(int, uint32_t)> ItemCallback;

    CtUIContextMenu(CtUISystem* pUI, UIFrame* pFrame);
    ~CtUIContextMenu() override;

    // A left release inside a row hides the menu and calls back with the
    // row's position.
    bool OnItemButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed) override;
    // Shows the menu right of the point (left of it where the screen's
    // right edge would cut it; above it where the bottom would).
    virtual void ShowAt(uint32_t uData, const Vector2i& point);
    virtual void Hide();
    void SetItemCallback(const ItemCallback& fn) { m_fnItem = fn; }
    uint32_t GetData() const { return m_uData; }
    UIFrame* GetFrame() const { return m_pFrame; }

private:
    UIFrame* m_pFrame;
    uint32_t m_uData = 0;
    ItemCallback m_fnItem;
};

class CtUIFriend : public CtUIRoomPanel, public IFriendPanel, public SwappedPanel
{
public:
    // The sort modes, by the header column that picks them.
    enum SortMode
    {
        SORT_NICKNAME = 1,
        SORT_LEVEL = 2,
        SORT_DETAIL = 3,
        SORT_ONLINE = 4,
    };
    // The menu's rows.
    enum MenuItem
    {
        MENU_SEND_MESSAGE,
        MENU_DELETE_FRIEND,
        MENU_SEND_MAIL,
        MENU_COPY_NICKNAME,
    };
    // The flag table's keys of a flagged friend's icon.
    static constexpr int FLAG_KEY1 = 1, FLAG_KEY2 = 101;

    CtUIFriend(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost);
    ~CtUIFriend() override;

    // Finds the window (logged when missing) and its close button, makes
    // the list with its header and cells and the menu with its four rows.
    bool Initialize() override;

    // IFriendPanel: a record of a player id already held is not added again.
    void AddFriendItem(CtFriend* pFriend) override;
    void RemoveFriendItem(int iPlayerID) override;
    void RefreshFriendItems() override;

    // The script's operations.
    void Show();
    void Hide();
    void OnFriendButton();
    void SwapShow() override { OnFriendButton(); }
    void ShowWindow();
    void HideMenu();
    void ShowMenu(int iData, const Vector2i& point);

    // Sorts the rows by the mode in its direction: online friends first,
    // then the mode's key.
    void Sort(int iMode);
    void OnHeaderClick(int iColumn);
    void OnRowRightButton(int iPlayerID, bool bPressed);
    void OnMenuItem(int iItem, uint32_t uPlayerID);
    // An offline friend gets no chat, only the fading line saying so.
    void SendMessage(int iPlayerID);
    void DeleteFriend(int iPlayerID);
    void SendMail(int iPlayerID);
    void CopyNickname(int iPlayerID);

    // Whether a goes before b in the mode: online first, then the mode's
    // key in the direction; a missing record goes after every other.
    static bool ComesFirst(const CtFriend* pA, const CtFriend* pB, int iMode, bool bAscending);
    // Sorts rows keyed by player id by their records.
    static void SortItems(CtUIListEx::Items& kItems, const std::vector<CtFriend*>& vecFriends, int iMode,
                          bool bAscending);

    CtFriend* FindRecord(int iPlayerID) const;
    int GetSortMode() const { return m_iSortMode; }
    bool IsAscending(int iMode) const;
    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetCloseButton() const { return m_pCloseButton; }
    CtUIListEx* GetList() const { return m_pList.get(); }
    CtUIContextMenu* GetMenu() const { return m_pMenu.get(); }
    const std::vector<CtFriend*>& GetRecords() const { return m_vecFriends; }

private:
    bool FillRow(CtUIListItemVir* pItem, const CtFriend* pFriend);
    // The slot of the mode's direction flag; 0 (unused) for another mode.
    static int FlagOfMode(int iMode);
    bool OnCloseKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnWindowKey(UIArea*, const Vector2i*, uint16_t, bool);
    // A click on the menu that no row took closes it.
    void OnMenuGround(bool bPressed);
    bool OnWindowScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount);

    CtUISystem* m_pOwner;
    std::unique_ptr<FriendPanelHost> m_pHost;
    UIWindow* m_pWindow = nullptr;
    UIFrame* m_pMenuFrame = nullptr;
    UIButton* m_pCloseButton = nullptr;
    bool m_abAscending[5] = {true, true, true, true, true};
    int m_iSortMode = SORT_NICKNAME;
    std::unique_ptr<CtUIListEx> m_pList;
    std::unique_ptr<CtUIContextMenu> m_pMenu;
    std::vector<CtFriend*> m_vecFriends;
};
} // namespace Nx
