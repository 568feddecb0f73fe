/*
 * Binds the tool frame's four buttons to one key hook, which tells them apart by area pointer and
 * turns a click into an action on the room's panels or its host. Each panel is fetched from the
 * room at click time, so a slot the room never filled is skipped. The destructor clears the hooks,
 * because the buttons stay in the UI after the bar is gone, and then hides the frame.
 */
#include "lobbyui/CtUIToolBar.h"

#include "features/RoomHost.h"
#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIPanel.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUISystem.h"

#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIWindow.h"

namespace Nx
{
namespace
{
// A left-button release over the button.
bool ToolBarClicked(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Only the release counts, and only when it lands inside the button's region, so pressing the
    // button and dragging off it does nothing; a null point or area is never a click.
    return !bPressed && uKey == KEY_MOUSE_LEFT && pPoint && pArea && pArea->mRegion.Contains(*pPoint);
}

// A window counts as open once it is more than faintly drawn.
bool ToolBarWindowOpen(UIArea* pWindow)
{
    // A window partway through a fade-in is treated as closed while its alpha is under 0.1, so a
    // click then starts another show rather than a hide.
    return pWindow->GetAlpha() >= 0.1f;
}
} // namespace

CtUIToolBar::CtUIToolBar(CtUISystem* pOwner, CtUIRoom* pRoom) : m_pOwner(pOwner), m_pRoom(pRoom) {}

CtUIToolBar::~CtUIToolBar()
{
    for (UIButton* pButton : {m_pBag, m_pBank, m_pMarket, m_pExit})
        if (pButton)
            pButton->mOnKey.clear();
    if (m_pFrame)
        m_pFrame->Hide(0);
}

bool CtUIToolBar::Initialize(UIFrame* pFrame)
{
    m_pFrame = pFrame;
    // The frame is stored before this check, so even when there is no owner, the destructor still
    // hides it.
    if (!m_pFrame || !m_pOwner)
        return false;
    m_pBag = m_pOwner->FindButton(m_pFrame, "Bag Button");
    m_pBank = m_pOwner->FindButton(m_pFrame, "Bank Button");
    m_pMarket = m_pOwner->FindButton(m_pFrame, "Market Button");
    m_pExit = m_pOwner->FindButton(m_pFrame, "Exit Button");
    // All four buttons share OnButton, which compares the area against these pointers to pick the
    // action.
    for (UIButton* pButton : {m_pBag, m_pBank, m_pMarket, m_pExit})
        if (pButton)
            pButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIToolBar::OnButton);
    m_pFrame->Show(0);
    m_pOwner->BringToFront(m_pFrame);
    return true;
}

void CtUIToolBar::SwapItemBag()
{
    CtUIItemBag* pBag = m_pRoom->GetItemBag();
    UIWindow* pWindow = pBag ? pBag->GetWindow() : nullptr;
    if (!pWindow)
        return;
    // An open bag fades out. Otherwise ShowMoney runs before the fade-in starts, and the window is
    // then raised above the room's other windows.
    if (ToolBarWindowOpen(pWindow))
    {
        pWindow->Hide(CtUIPanel::FADE_SECONDS);
        return;
    }
    pBag->ShowMoney();
    pWindow->Show(CtUIPanel::FADE_SECONDS);
    m_pOwner->BringToFront(pWindow);
}

void CtUIToolBar::SwapBank()
{
    if (CtUIBank* pBank = m_pRoom->GetBank())
        pBank->SwapBankShow();
}

void CtUIToolBar::ShowMarket()
{
    if (CtUIMarket* pMarket = m_pRoom->GetMarket())
        pMarket->ShowWindow(true);
}

void CtUIToolBar::ExitRoom()
{
    // The host may already be gone with its stage: then there is no room
    // to leave.
    if (std::shared_ptr<RoomHost> pHost = m_pOwner->GetRoomHost().lock())
        pHost->LeaveRoom();
}

bool CtUIToolBar::OnButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Every other key event also returns true, without acting.
    if (!ToolBarClicked(pArea, pPoint, uKey, bPressed))
        return true;
    if (pArea == m_pBag)
        SwapItemBag();
    else if (pArea == m_pBank)
        SwapBank();
    else if (pArea == m_pMarket)
        ShowMarket();
    else if (pArea == m_pExit)
        ExitRoom();
    return true;
}
} // namespace Nx
