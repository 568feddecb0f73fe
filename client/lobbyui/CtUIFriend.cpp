/*
 * Runs the lobby friend list window: one row per friend record, header columns that sort the rows,
 * and a right-click menu per row. Rows are keyed by the player ID, and the same ID is carried as
 * the menu's data, so the list, the menu and the records are all joined on that ID. Records come
 * in through AddFriendItem, RefreshFriendItems and RemoveFriendItem. Each of these refills or
 * removes rows, re-sorts them by the current mode and refreshes the list. Menu actions and double
 * clicks go through the FriendPanelHost for chat, deletion and the player's own ID, and through
 * the owning UI system for mail and messages.
 */
#include "lobbyui/CtUIFriend.h"

#include "features/ChatMarkup.h"
#include "features/CtFriendSystem.h"
#include "lobbyui/CtUISystem.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "platform/Clipboard.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIRegion.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <unordered_map>

namespace Nx
{
namespace
{
const char* const kFriendInitTitle = "CtUIFriend::Initialize() Error!";
const char* const kFriendSkin = "Room Playerlist";
// The labels of menu items 0 to 3, in the order of their item keys.
const char* const kFriendMenuTexts[4] = {"发送消息", "删除好友", "发送邮件", "复制昵称"};
// The fading message shown when a chat is requested with an offline friend.
const char* const kFriendOfflineText = "对方不在线，无法发送消息。";
} // namespace

// ---------------------------------------------------------------- menu

CtUIContextMenu::CtUIContextMenu(CtUISystem* pUI, UIFrame* pFrame) : CtUIListEx(pUI, pFrame), m_pFrame(pFrame)
{
}

CtUIContextMenu::~CtUIContextMenu()
{
    // The item callback captures the friend window, so it is dropped when the menu is destroyed.
    m_fnItem = nullptr;
}

bool CtUIContextMenu::OnItemButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Only a left-button release inside the row counts as a choice.
    if (uKey != KEY_MOUSE_LEFT || bPressed || !pArea || !pPoint || !pArea->mRegion.Contains(*pPoint))
        return true;
    // The menu is hidden before the callback runs, so a callback that opens a window or shows the
    // menu again is not hidden afterwards.
    Hide();
    // The row's item key: the same as its position while the four rows
    // are not scrolled, and still the right item when they are.
    CtUIListItemVir* pItem = GetItemAtRow(RowOfWidget(pArea));
    // A copy: the callback may reach this menu again.
    const ItemCallback fn = m_fnItem;
    if (fn && pItem)
        fn(pItem->GetKey(), m_uData);
    return true;
}

void CtUIContextMenu::ShowAt(uint32_t uData, const Vector2i& point)
{
    if (!m_pFrame)
        return;
    CtUISystem* pUI = static_cast<CtUISystem*>(m_pFrame->GetRoot());
    const Vector2i screen = pUI ? pUI->GetScreenSize() : Vector2i();
    m_uData = uData;
    const float w = m_pFrame->mRegion.GetWidth(), h = m_pFrame->mRegion.GetHeight();
    // The menu is placed 5 pixels right of the point and flipped to the left side when it would
    // pass the screen's right edge. For example, on an 800-wide screen with a 120-wide menu at x
    // 700, 705 + 120 = 825 is too far, so x becomes 700 - 5 - 120 = 575.
    float x = float(point.x) + 5;
    if (float(point.x) + 5 + w > float(screen.x))
        x = float(point.x) - 5 - w;
    float y = float(point.y);
    // Vertically the menu opens downward from the point, or upward by its full height when it
    // would pass the bottom edge.
    if (float(point.y) + h > float(screen.y))
        y = float(point.y) - h;
    UIRegion& r = m_pFrame->mRegion;
    r.SetLeft(0, x);
    r.SetTop(0, y);
    r.SetRight(0, x + w);
    r.SetBottom(0, y + h);
    m_pFrame->SetAlpha(1.0f, 0.0f);
    if (pUI)
        pUI->BringToFront(m_pFrame);
}

void CtUIContextMenu::Hide()
{
    // A 0.15 fade, so hiding is not instant.
    if (m_pFrame)
        m_pFrame->Hide(0.15f);
}

// ---------------------------------------------------------------- window

CtUIFriend::CtUIFriend(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUIFriend::~CtUIFriend()
{
    // Delegates are removed from widgets that outlive this object, so that later input never
    // reaches a destroyed object.
    if (m_pCloseButton)
        m_pCloseButton->mOnKey.clear();
    if (m_pWindow)
    {
        m_pWindow->mOnKey.clear();
        m_pWindow->mOnScroll.clear();
    }
    m_pList.reset();
    m_pMenu.reset();
    m_pWindow = nullptr;
    m_pMenuFrame = nullptr;
    m_pCloseButton = nullptr;
    m_vecFriends.clear();
}

bool CtUIFriend::Initialize()
{
    if (!m_pOwner)
        return false;
    m_pWindow = m_pOwner->FindWindow(nullptr, "Friend Window");
    // The menu frame is optional, unlike the window and its close button. Without it the menu is
    // never initialized and right clicks do nothing.
    m_pMenuFrame = m_pOwner->FindFrame(nullptr, "FriendContextMenu Frame");
    if (!m_pWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kFriendInitTitle, "%s",
                  "UIFrame(Friend Window) is not exist");
        return false;
    }
    m_pCloseButton = m_pOwner->FindButton(m_pWindow, "Close Button");
    if (!m_pCloseButton)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kFriendInitTitle, "%s",
                  "UIButton(Close Button) is not exist");
        return false;
    }
    m_pList.reset(new CtUIListEx(m_pOwner, m_pWindow));
    m_pList->Initialize();
    // Any left click or key in the list hides the menu. A right click opens the menu, and a double
    // click starts a chat with that row's player.
    m_pList->SetOnLeftClick([this](int, bool) { HideMenu(); });
    m_pList->SetOnRightClick([this](int iKey, bool bPressed) { OnRowRightButton(iKey, bPressed); });
    m_pList->SetOnListKey([this](int, bool) { HideMenu(); });
    m_pList->SetOnDoubleClick([this](int iKey) { SendMessage(iKey); });
    if (CtUIListHeader* pHeader = m_pList->GetHeader())
    {
        // The left and right edges of the three header buttons. Only the first two are given
        // skins.
        const float afSpans[3][2] = {{50, 82}, {125, 158}, {160, 193}};
        for (int i = 0; i < 3; ++i)
        {
            pHeader->SetLabelButtonLeft(i, 0, afSpans[i][0]);
            pHeader->SetLabelButtonRight(i, 0, afSpans[i][1]);
        }
        pHeader->SetLabelButtonSkin(0, "Friendlist_Nickname_Button");
        pHeader->SetLabelButtonSkin(1, "Friendlist_Level_Button");
        pHeader->SetColumnCallback([this](int iColumn) { OnHeaderClick(iColumn); });
        // The header's close callback is set to do nothing.
        pHeader->SetCloseCallback([](int) {});
    }
    m_pList->SetSubPictureLeft(0, 0, 20);
    m_pList->SetSubPictureRight(0, 0, 33);
    const float afLabels[3][2] = {{40, 120}, {132, 152}, {170, 220}};
    for (int i = 0; i < 3; ++i)
    {
        m_pList->SetLabelLeft(i, 0, afLabels[i][0]);
        m_pList->SetLabelRight(i, 0, afLabels[i][1]);
    }

    m_pMenu.reset(new CtUIContextMenu(m_pOwner, m_pMenuFrame));
    if (m_pMenuFrame && m_pMenu->Initialize())
    {
        m_pMenu->SetItemCallback([this](int iItem, uint32_t uData) { OnMenuItem(iItem, uData); });
        m_pMenu->SetOnListKey([this](int, bool bPressed) { OnMenuGround(bPressed); });
        // The menu rows use keys 0 to 3, which OnMenuItem compares against the MENU_ constants.
        for (int i = 0; i < 4; ++i)
            if (CtUIListItemVir* pItem = m_pMenu->AddItem(i))
                pItem->SetLabel(0, String(kFriendMenuTexts[i]));
        m_pMenu->Refresh();
    }
    m_pCloseButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIFriend::OnCloseKey);
    m_pWindow->mOnKey = fastdelegate::MakeDelegate(this, &CtUIFriend::OnWindowKey);
    m_pWindow->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIFriend::OnWindowScroll);
    return true;
}

CtFriend* CtUIFriend::FindRecord(int iPlayerID) const
{
    for (CtFriend* pFriend : m_vecFriends)
        if (pFriend && pFriend->m_iID == iPlayerID)
            return pFriend;
    return nullptr;
}

void CtUIFriend::AddFriendItem(CtFriend* pFriend)
{
    // A null record, or an ID that is already listed, is ignored.
    if (!pFriend || FindRecord(pFriend->m_iID))
        return;
    m_vecFriends.push_back(pFriend);
    if (!m_pList)
        return;
    // Sorting before Refresh makes the new row appear in its sorted place.
    FillRow(m_pList->AddItem(pFriend->m_iID), pFriend);
    Sort(m_iSortMode);
    m_pList->Refresh();
}

void CtUIFriend::RefreshFriendItems()
{
    if (!m_pList)
        return;
    for (CtFriend* pFriend : m_vecFriends)
    {
        // Rows missing from the list are added. Rows whose record has already been removed are not
        // touched here.
        CtUIListItemVir* pItem = m_pList->FindItem(pFriend->m_iID);
        if (!pItem)
            pItem = m_pList->AddItem(pFriend->m_iID);
        FillRow(pItem, pFriend);
    }
    Sort(m_iSortMode);
    m_pList->Refresh();
}

void CtUIFriend::RemoveFriendItem(int iPlayerID)
{
    auto it = std::find_if(m_vecFriends.begin(), m_vecFriends.end(),
                           [iPlayerID](const CtFriend* p) { return p && p->m_iID == iPlayerID; });
    // Only the first record with this ID is erased.
    if (it != m_vecFriends.end())
        m_vecFriends.erase(it);
    if (!m_pList)
        return;
    m_pList->RemoveItem(iPlayerID);
    m_pList->Refresh();
}

bool CtUIFriend::FillRow(CtUIListItemVir* pItem, const CtFriend* pFriend)
{
    if (!pItem || !pFriend)
        return false;
    // A nickname is the player's own text: it sets no colour or line.
    const String sName(NeutraliseMarkup(pFriend->m_strName).c_str());
    if (!pFriend->m_bOnline)
    {
        // An offline friend gets the grey icon, a blank level and no flag picture.
        pItem->SetSubPicture(0, kFriendSkin, "Man_Gray");
        pItem->SetLabel(0, sName);
        pItem->SetLabel(1, String(" "));
        pItem->SetPicture(0, String());
        return true;
    }
    // A sex value of 1 shows "Man"; any other value shows "Woman".
    pItem->SetSubPicture(0, kFriendSkin, pFriend->m_iSex == 1 ? "Man" : "Woman");
    pItem->SetLabel(0, sName);
    // The second column shows m_iDetail4, which is also the value the level sort compares.
    pItem->SetLabel(1, String(std::to_string(pFriend->m_iDetail4).c_str()));
    if (pFriend->m_bMark)
    {
        // A marked friend's picture is the flag file from the host, or empty when there is no
        // host.
        const std::string sFile = m_pHost ? m_pHost->GetFlagFile(FLAG_KEY1, FLAG_KEY2) : std::string();
        pItem->SetPicture(0, String(sFile.c_str()));
    }
    return true;
}

// Maps a sort mode to its slot in m_abAscending, so each mode keeps its own direction. Any unknown
// mode uses slot 0.
int CtUIFriend::FlagOfMode(int iMode)
{
    switch (iMode)
    {
    case SORT_NICKNAME:
        return 1;
    case SORT_LEVEL:
        return 2;
    case SORT_ONLINE:
        return 3;
    case SORT_DETAIL:
        return 4;
    default:
        return 0;
    }
}

bool CtUIFriend::IsAscending(int iMode) const
{
    return m_abAscending[FlagOfMode(iMode)];
}

bool CtUIFriend::ComesFirst(const CtFriend* pA, const CtFriend* pB, int iMode, bool bAscending)
{
    // Null records sort after every real record.
    if (!pA || !pB)
        return pA && !pB;
    // Online friends come before offline ones in every mode and in both directions.
    if (pA->m_bOnline != pB->m_bOnline)
        return pA->m_bOnline;
    switch (iMode)
    {
    case SORT_NICKNAME:
        return bAscending ? pA->m_strName < pB->m_strName : pB->m_strName < pA->m_strName;
    case SORT_LEVEL:
        return bAscending ? pA->m_iDetail4 < pB->m_iDetail4 : pB->m_iDetail4 < pA->m_iDetail4;
    case SORT_DETAIL:
        return bAscending ? pA->m_iDetail8 < pB->m_iDetail8 : pB->m_iDetail8 < pA->m_iDetail8;
    // SORT_ONLINE and unknown modes order only by online state, so rows within each group keep no
    // particular order.
    default:
        return false;
    }
}

void CtUIFriend::SortItems(CtUIListEx::Items& kItems, const std::vector<CtFriend*>& vecFriends, int iMode,
                           bool bAscending)
{
    // One lookup per row, not one per comparison: a long list sorts in
    // n log n.
    std::unordered_map<int, const CtFriend*> kByID;
    kByID.reserve(vecFriends.size());
    for (const CtFriend* pFriend : vecFriends)
        if (pFriend)
            kByID.emplace(pFriend->m_iID, pFriend);
    auto Record = [&kByID](const std::unique_ptr<CtUIListItemVir>& p) -> const CtFriend*
    {
        // A row whose key has no record gets null, which puts it last.
        auto it = p ? kByID.find(p->GetKey()) : kByID.end();
        return it == kByID.end() ? nullptr : it->second;
    };
    kItems.sort([&](const std::unique_ptr<CtUIListItemVir>& a, const std::unique_ptr<CtUIListItemVir>& b)
                { return ComesFirst(Record(a), Record(b), iMode, bAscending); });
}

void CtUIFriend::Sort(int iMode)
{
    if (m_pList)
        SortItems(m_pList->GetItems(), m_vecFriends, iMode, IsAscending(iMode));
}

void CtUIFriend::OnHeaderClick(int iColumn)
{
    static const int s_aModes[4] = {SORT_NICKNAME, SORT_LEVEL, SORT_ONLINE, SORT_DETAIL};
    if (iColumn >= 0 && iColumn < 4)
    {
        // Each click flips the direction of the chosen column's mode. For example, clicking the
        // level column twice gives the opposite order and then the original order.
        m_iSortMode = s_aModes[iColumn];
        bool& bAscending = m_abAscending[FlagOfMode(m_iSortMode)];
        bAscending = !bAscending;
    }
    Sort(m_iSortMode);
    if (m_pList)
        m_pList->Refresh();
    HideMenu();
}

void CtUIFriend::OnRowRightButton(int iPlayerID, bool bPressed)
{
    if (bPressed || !m_pMenu || !m_pMenuFrame)
        return;
    // The send item is turned on or off, and made to receive events or not, based on whether the
    // friend is online. For an unknown ID the menu keeps its last state.
    if (const CtFriend* pFriend = FindRecord(iPlayerID))
    {
        m_pMenu->SetItemCtrlEnabled(MENU_SEND_MESSAGE, pFriend->m_bOnline);
        m_pMenu->SetItemCtrlReceivesEvents(MENU_SEND_MESSAGE, pFriend->m_bOnline);
    }
    m_pMenu->ShowAt(uint32_t(iPlayerID), m_pOwner->GetMousePos());
}

void CtUIFriend::OnMenuItem(int iItem, uint32_t uPlayerID)
{
    // The menu data is the player ID that OnRowRightButton stored.
    const int iPlayerID = int(uPlayerID);
    switch (iItem)
    {
    case MENU_SEND_MESSAGE:
        SendMessage(iPlayerID);
        break;
    case MENU_DELETE_FRIEND:
        DeleteFriend(iPlayerID);
        break;
    case MENU_SEND_MAIL:
        SendMail(iPlayerID);
        break;
    case MENU_COPY_NICKNAME:
        CopyNickname(iPlayerID);
        break;
    default:
        break;
    }
}

void CtUIFriend::OnMenuGround(bool bPressed)
{
    if (bPressed || !m_pMenu)
        return;
    // The send row of an offline friend takes no events: its click lands
    // here, and the player is told why no chat opens.
    CtUIListItemEx* pSend = m_pMenu->GetItemCtrlAt(MENU_SEND_MESSAGE);
    UIButton* pRow = pSend ? pSend->GetWidget() : nullptr;
    // The menu is hidden only after this check, while the send row's region is still known to
    // contain the mouse.
    const bool bOnSend = pRow && !pRow->ReceivesEvents() && pRow->mRegion.Contains(m_pOwner->GetMousePos());
    HideMenu();
    if (bOnSend)
        SendMessage(int(m_pMenu->GetData()));
}

void CtUIFriend::SendMessage(int iPlayerID)
{
    const CtFriend* pFriend = FindRecord(iPlayerID);
    // Asking for an offline friend shows the offline message instead of a chat.
    if (pFriend && !pFriend->m_bOnline)
    {
        m_pOwner->ShowUpperFadeMsg(kFriendOfflineText);
        return;
    }
    if (!pFriend || !m_pHost)
        return;
    const int iMainID = m_pHost->GetMainPlayerID();
    // No chat opens when the host reports a main player ID of zero, or for the player's own ID.
    if (iMainID == 0 || iMainID == iPlayerID)
        return;
    m_pHost->OpenChat(iPlayerID, pFriend->m_strName, 0, std::string());
}

void CtUIFriend::DeleteFriend(int iPlayerID)
{
    const CtFriend* pFriend = FindRecord(iPlayerID);
    if (!pFriend || !m_pHost || m_pHost->GetMainPlayerID() == iPlayerID)
        return;
    // A copy: the record may go while the request is made.
    const std::string sName = pFriend->m_strName;
    m_pHost->DelFriend(iPlayerID, sName);
}

void CtUIFriend::SendMail(int iPlayerID)
{
    const CtFriend* pFriend = FindRecord(iPlayerID);
    // Sending mail to the player's own ID is blocked only when a host exists to report that ID.
    if (!pFriend || (m_pHost && m_pHost->GetMainPlayerID() == iPlayerID))
        return;
    m_pOwner->ShowWriteMailWindow(pFriend->m_strName.c_str(), 1);
}

void CtUIFriend::CopyNickname(int iPlayerID)
{
    if (const CtFriend* pFriend = FindRecord(iPlayerID))
        plat::SetClipboardText(pFriend->m_strName.c_str());
}

// Only shows the window. Unlike Show, it does not raise the window or focus the list.
void CtUIFriend::ShowWindow()
{
    if (m_pWindow)
        m_pWindow->Show(0.0f);
}

void CtUIFriend::Show()
{
    if (!m_pWindow)
        return;
    m_pWindow->Show(0.0f);
    m_pOwner->BringToFront(m_pWindow);
    if (m_pList)
        m_pList->FocusList();
}

void CtUIFriend::Hide()
{
    if (m_pWindow)
        m_pWindow->Hide(0.0f);
    HideMenu();
}

void CtUIFriend::OnFriendButton()
{
    if (!m_pWindow)
        return;
    // Only an alpha of exactly zero counts as hidden, so a window that is still fading is hidden
    // again.
    if (m_pWindow->mRegion.mAlpha == 0.0f)
        Show();
    else
        Hide();
}

void CtUIFriend::HideMenu()
{
    if (m_pMenu)
        m_pMenu->Hide();
}

void CtUIFriend::ShowMenu(int iData, const Vector2i& point)
{
    if (m_pMenu)
        m_pMenu->ShowAt(uint32_t(iData), point);
}

bool CtUIFriend::OnCloseKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Only a left-button release inside the close button hides the window.
    if (uKey == KEY_MOUSE_LEFT && !bPressed && pArea && pPoint && pArea->mRegion.Contains(*pPoint))
        Hide();
    return true;
}

bool CtUIFriend::OnWindowKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    HideMenu();
    return true;
}

bool CtUIFriend::OnWindowScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount)
{
    // The scroll is passed to the list, so scrolling anywhere over the window scrolls the rows.
    if (m_pList)
        m_pList->OnListScroll(pArea, pPoint, fAmount);
    return true;
}
} // namespace Nx
