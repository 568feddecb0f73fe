// The room's reward window: a reward the server granted, with up to five
// item slots (icon, item id, count), two hint texts and an OK button. The
// reward system hands it every reward; the panel keeps those not yet
// acknowledged as a stack, shows the newest, and OK goes back to the one
// before. Hovering a slot shows the bag's item description beside it.
#pragma once

#include "features/MarketPanels.h"
#include "lobbyui/CtUIRoom.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Nx
{
class CtUIItemDescPannel;
class CtUISystem;
class RoomPanelHost;
class UIArea;
class UIButton;
class UITextArea;
class UIWindow;

namespace reward
{
struct RewardInfo;
}

class CtUIReward : public CtUIRoomPanel, public IRewardPanel
{
public:
    static constexpr int SLOTS = 5;
    // The description keeps this far from the screen's right and bottom edges.
    static constexpr float EDGE_MARGIN = 10;

    CtUIReward(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost);
    ~CtUIReward() override;
    CtUIReward(const CtUIReward&) = delete;
    CtUIReward& operator=(const CtUIReward&) = delete;

    // Registers with the reward system and loads "reward"; false when the
    // layout, the window (logged) or a slot is missing.
    bool Initialize() override;
    void OnRewarded(uint32_t uRewardID, uint32_t uValue) override;

    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetSlot(int iSlot) const
    {
        return iSlot >= 1 && iSlot <= SLOTS ? m_apSlots[iSlot - 1] : nullptr;
    }
    UIButton* GetOkButton() const { return m_pOk; }
    size_t GetPendingCount() const { return m_kPending.size(); }

    // Where the description of a hovered slot opens: below the slot's centre,
    // or left of it and above it where it would reach the screen's edges.
    static Vector2f DescriptionPlace(float fSlotLeft, float fSlotTop, float fSlotRight, float fSlotBottom,
                                     float fWidth, float fHeight, float fScreenWidth, float fScreenHeight);

private:
    void ShowNewest();
    void FillWindow(const reward::RewardInfo& kInfo);
    CtUIItemDescPannel* DescPanel() const;
    bool OnOkButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSlotTooltip(UIArea* pArea, bool bShow);

    CtUISystem* m_pOwner;
    std::unique_ptr<RoomPanelHost> m_pHost;
    std::vector<std::pair<uint32_t, uint32_t>> m_kPending;
    UIWindow* m_pWindow = nullptr;
    UIButton* m_pOk = nullptr;
    UIButton* m_apSlots[SLOTS] = {};
    UIButton* m_pLeft = nullptr;
    UIButton* m_pRight = nullptr;
    UITextArea* m_pPresentedHints = nullptr;
    UITextArea* m_pSceneHints = nullptr;
};
} // namespace Nx
