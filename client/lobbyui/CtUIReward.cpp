/*
 * Runs the reward window. Initialize registers the panel with the host's reward system and binds
 * the OK button, the arrows and the five slots. Each reward from OnRewarded is pushed on a pending
 * stack, and the newest is drawn by FillWindow. OK pops it and shows the one below, hiding the
 * window when none is left. Hovering a slot opens the item bag's description panel, placed by
 * DescriptionPlace so that it stays on screen.
 */
#include "lobbyui/CtUIReward.h"

#include "base/Settings.h"
#include "features/CtRewardSystem.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/RoomPanelHost.h"
#include "lobbyui/UIKinds.h"
#include "tables/ItemInfo.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "render/NxIGraphics.h"
#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cstdio>
#include <cstdlib>

namespace Nx
{
namespace
{
// A closed slot shows as disabled and takes no events; a null button, such as a missing arrow, is
// skipped.
void SetRewardSlotOpen(UIButton* pButton, bool bOpen)
{
    if (!pButton)
        return;
    pButton->SetState(UIButton::STATE_ENABLED, bOpen);
    pButton->SetReceivesEvents(bOpen);
}
} // namespace

CtUIReward::CtUIReward(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUIReward::~CtUIReward()
{
    // The reward system must not hand rewards to a panel that is gone.
    if (m_pHost)
        m_pHost->SetRewardUI(nullptr);
}

bool CtUIReward::Initialize()
{
    if (!m_pOwner || !m_pHost)
        return false;
    // Registration comes before the layout load, so the panel stays registered even when
    // Initialize fails; the destructor clears it.
    m_pHost->SetRewardUI(this);
    if (!m_pOwner->LoadLayout((::Pathes::Instance().ui + "reward").c_str()))
        return false;
    m_pWindow = FindAreaOfKind<UIWindow>(m_pOwner, "RewardMsg_Window");
    if (!m_pWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIReward::Initialize()",
                  "can not find window<RewardMsg_Window>");
        return false;
    }
    // Keys on the window, the arrows and the slots go to panelkey::Swallow; only OK has a handler
    // of its own.
    m_pWindow->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
    if ((m_pOk = FindChildOfKind<UIButton>(m_pWindow, "Ok_Button")) != nullptr)
        m_pOk->mOnKey = fastdelegate::MakeDelegate(this, &CtUIReward::OnOkButton);
    for (UIButton** ppButton : {&m_pLeft, &m_pRight})
    {
        *ppButton =
            FindChildOfKind<UIButton>(m_pWindow, ppButton == &m_pLeft ? "Left_Button" : "Right_Button");
        if (*ppButton)
            (*ppButton)->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
    }
    for (int i = 0; i < SLOTS; ++i)
    {
        char acName[32];
        // Slot names count from 1: index 0 looks up "Slot_1" and index 4 looks up "Slot_5". Any
        // missing slot fails Initialize, leaving the earlier slots bound.
        snprintf(acName, sizeof acName, "Slot_%d", i + 1);
        m_apSlots[i] = FindChildOfKind<UIButton>(m_pWindow, acName);
        if (!m_apSlots[i])
            return false;
        m_apSlots[i]->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
        m_apSlots[i]->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUIReward::OnSlotTooltip);
    }
    m_pPresentedHints = FindChildOfKind<UITextArea>(m_pWindow, "Presented_Hints");
    m_pSceneHints = FindChildOfKind<UITextArea>(m_pWindow, "Scene_Hints");
    return true;
}

void CtUIReward::OnRewarded(uint32_t uRewardID, uint32_t uValue)
{
    m_kPending.emplace_back(uRewardID, uValue);
    ShowNewest();
}

void CtUIReward::ShowNewest()
{
    // Only the top of the stack is drawn. An unknown id is logged, and the window keeps whatever
    // it showed before.
    if (m_kPending.empty() || !m_pHost || !m_pWindow)
        return;
    const uint32_t uID = m_kPending.back().first;
    const reward::RewardInfo* pInfo = m_pHost->GetRewardInfo(int(uID));
    if (!pInfo)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtRewardSystem::OnRecvRewarded() Error!",
                  "GetRewardInfo(%d) failed", int(uID));
        return;
    }
    FillWindow(*pInfo);
    m_pWindow->Show(CtUIPanel::FADE_SECONDS);
    m_pOwner->BringToFront(m_pWindow);
}

bool CtUIReward::OnOkButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Only a release of a non-right button inside the OK button's region acts. A press, a right
    // click or a release outside is still answered true, with no change.
    if (uKey == KEY_MOUSE_RIGHT || bPressed || !pPoint || !pArea->mRegion.Contains(*pPoint))
        return true;
    if (!m_kPending.empty())
        m_kPending.pop_back();
    // With two rewards pending, the first OK redraws the older one through ShowNewest. The second
    // empties the stack, so the window hides and ShowNewest returns at once.
    if (m_kPending.empty() && m_pWindow)
        m_pWindow->Hide(CtUIPanel::FADE_SECONDS);
    ShowNewest();
    return true;
}

void CtUIReward::FillWindow(const reward::RewardInfo& kInfo)
{
    // Each slot is reset first: no texture, id "0" (which OnSlotTooltip treats as no item), and
    // the count hidden by alpha 0.
    SetRewardSlotOpen(m_pLeft, false);
    SetRewardSlotOpen(m_pRight, false);
    for (UIButton* pSlot : m_apSlots)
    {
        SetRewardSlotOpen(pSlot, false);
        if (UIPicture* pImage = FindChildOfKind<UIPicture>(pSlot, "Item_Image"))
            pImage->SetTexture(nullptr);
        if (UILabel* pID = FindChildOfKind<UILabel>(pSlot, "Item_ID"))
            pID->SetText(String("0"));
        if (UILabel* pNumber = FindChildOfKind<UILabel>(pSlot, "Item_Num"))
            pNumber->SetAlpha(0, 0);
    }
    for (UITextArea* pArea : {m_pPresentedHints, m_pSceneHints})
        if (pArea)
            pArea->Clear();
    IGraphics* pGraphics = m_pOwner->GetGraphics();
    int iSlot = 0;
    // Items fill the slots in order. An item whose id or count is not positive still uses up its
    // slot, leaving it blank, and items past the fifth are dropped.
    for (const auto& kItem : kInfo.Items)
    {
        if (iSlot >= SLOTS)
            break;
        UIButton* pSlot = m_apSlots[iSlot++];
        if (kItem.first <= 0 || kItem.second <= 0)
            continue;
        const item::ItemDetailInfo* pItem = m_pHost->GetItemInfo().GetItemInfo(uint32_t(kItem.first));
        // An unknown item stops the fill: what follows stays empty.
        if (!pItem)
            return;
        // The texture path is "ui/icon/" followed by the item's icon name; without graphics the
        // image stays empty.
        if (UIPicture* pImage = FindChildOfKind<UIPicture>(pSlot, "Item_Image"))
            pImage->SetTexture(pGraphics
                                   ? pGraphics->GetTexture(String(("ui/icon/" + pItem->Icon).c_str()), true)
                                   : nullptr);
        if (UILabel* pID = FindChildOfKind<UILabel>(pSlot, "Item_ID"))
            pID->SetText(String(std::to_string(kItem.first).c_str()));
        if (UILabel* pNumber = FindChildOfKind<UILabel>(pSlot, "Item_Num"))
        {
            pNumber->SetText(String(std::to_string(kItem.second).c_str()));
            pNumber->SetAlpha(1, 0);
        }
        SetRewardSlotOpen(pSlot, true);
    }
    const Vector3f white(1, 1, 1);
    if (m_pPresentedHints)
        m_pPresentedHints->AddParagraph(String(kInfo.PresentedHint.GetBuffer()), m_pPresentedHints->GetFont(),
                                        white, false);
    if (m_pSceneHints)
        m_pSceneHints->AddParagraph(String(kInfo.SceneHint.GetBuffer()), m_pSceneHints->GetFont(), white,
                                    false);
}

// The description panel belongs to the room's item bag; a missing owner, room or bag gives null,
// and the tooltip then does nothing.
CtUIItemDescPannel* CtUIReward::DescPanel() const
{
    CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
    CtUIItemBag* pBag = pRoom ? pRoom->GetItemBag() : nullptr;
    return pBag ? pBag->GetDescPanel() : nullptr;
}

Vector2f CtUIReward::DescriptionPlace(float fSlotLeft, float fSlotTop, float fSlotRight, float fSlotBottom,
                                      float fWidth, float fHeight, float fScreenWidth, float fScreenHeight)
{
    // For example, a slot from 100 to 140 with a 200-wide description on a 1024-wide screen gives
    // x = 120, and 320 < 1014 keeps it there. A slot from 900 to 940 gives 920 + 200 >= 1014, so x
    // = 720 and the description ends at the slot's centre.
    float x = (fSlotLeft + fSlotRight) * 0.5f;
    if (x + fWidth >= fScreenWidth - EDGE_MARGIN)
        x -= fWidth;
    // Vertically, the description opens below the slot unless its bottom edge would come within
    // EDGE_MARGIN of the screen's bottom; it then ends at the slot's top.
    float y = fSlotBottom;
    if (fSlotBottom + fHeight >= fScreenHeight - EDGE_MARGIN)
        y = fSlotTop - fHeight;
    return Vector2f(x, y);
}

bool CtUIReward::OnSlotTooltip(UIArea* pArea, bool bShow)
{
    CtUIItemDescPannel* pDesc = DescPanel();
    if (!pDesc)
        return true;
    if (!bShow)
    {
        pDesc->Hide();
        return true;
    }
    UILabel* pID = FindChildOfKind<UILabel>(pArea, "Item_ID");
    // The id is read back from the label that FillWindow wrote, so a blank slot reads 0 and shows
    // nothing.
    const int iID = pID ? std::atoi(pID->GetText().c_str()) : 0;
    if (iID == 0)
        return true;
    pDesc->SetItemData(uint32_t(iID));
    const UIRegion& r = pArea->mRegion;
    const Vector2i& screen = m_pOwner->GetScreenSize();
    const Vector2f at =
        DescriptionPlace(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), pDesc->GetWidth(),
                         pDesc->GetHeight(), float(screen.x), float(screen.y));
    pDesc->ShowAt(at.x, at.y);
    return true;
}
} // namespace Nx
