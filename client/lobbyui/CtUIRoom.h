// The room's UI container: made when the region stage enters its world, it
// makes, initialises, updates and deletes the room panels in fixed orders,
// and it is the path by which the feature systems reach them. A panel is
// made by the maker its slot was given on the UI system; a slot without one
// stays empty and its steps are skipped, but for the scrolling notices and
// the fading message, which the room makes itself when no maker is given.
// Each slot has a typed accessor: the panel the slot's maker made when it
// is of the slot's kind, null when the slot is empty or holds another kind
// (tests fill slots with their own recording panels).
#pragma once

#include <array>
#include <functional>
#include <memory>

namespace Nx
{
class CtUIBank;
class CtUIFriend;
class CtUIHorScrollMsg;
class CtUIItemBag;
class CtUIMail;
class CtUIMarket;
class CtUIPrivateChatDialog;
class CtUIReward;
class CtUISystem;
class CtUISystemPrompt;
class CtUIToolBar;
class CtUIToolTip;
class CtUIUpperFadeMsg;
class UIFrame;

// What the container asks of a room panel.
class CtUIRoomPanel
{
public:
    virtual ~CtUIRoomPanel() {}
    virtual bool Initialize() = 0;
    // Per frame, for the timed panels (notices, fading message, tooltip).
    virtual void Update() {}
};

class CtUIRoom
{
public:
    // The panels in the order they are made.
    enum Slot
    {
        FRIEND,
        SYSTEM_PROMPT,
        MARKET,
        ITEM_BAG,
        REWARD,
        MAIL,
        BANK,
        HOR_SCROLL_MSG,
        UPPER_FADE_MSG,
        PRIVATE_CHAT_DIALOG,
        TOOLTIP,
        SLOT_COUNT,
    };
    typedef std::function<std::unique_ptr<CtUIRoomPanel>(CtUISystem*)> Maker;
    typedef std::array<Maker, SLOT_COUNT> Makers;

    CtUIRoom(CtUISystem* pOwner, const Makers& kMakers);
    ~CtUIRoom();
    CtUIRoom(const CtUIRoom&) = delete;
    CtUIRoom& operator=(const CtUIRoom&) = delete;

    // The first failure ends it with false (some logged); the panels before
    // it stay initialised.
    bool Initialize();
    bool Update();

    CtUIRoomPanel* GetPanel(Slot eSlot) const
    {
        return eSlot < SLOT_COUNT ? m_apPanels[eSlot].get() : nullptr;
    }
    CtUIFriend* GetFriend() const { return m_pFriend; }
    CtUISystemPrompt* GetSystemPrompt() const { return m_pSystemPrompt; }
    CtUIMarket* GetMarket() const { return m_pMarket; }
    CtUIItemBag* GetItemBag() const { return m_pItemBag; }
    CtUIReward* GetReward() const { return m_pReward; }
    CtUIMail* GetMail() const { return m_pMail; }
    CtUIBank* GetBank() const { return m_pBank; }
    CtUIPrivateChatDialog* GetPrivateChatDialog() const { return m_pPrivateChatDialog; }
    CtUIToolTip* GetToolTip() const { return m_pToolTip; }
    UIFrame* GetToolFrame() const { return m_pToolFrame; }
    // The tool frame's buttons (bag, bank, market, exit).
    CtUIToolBar* GetToolBar() const { return m_pToolBar.get(); }
    UIFrame* GetChatFrame() const { return m_pChatFrame; }
    // The room's own notice bar and fading message; null when a maker gave
    // another panel in their slots.
    CtUIHorScrollMsg* GetHorScrollMsg() const { return m_pHorScrollMsg; }
    CtUIUpperFadeMsg* GetUpperFadeMsg() const { return m_pUpperFadeMsg; }

private:
    // False when the panel is there and fails; the log line when one is given.
    bool InitializePanel(Slot eSlot, const char* pcTitle = nullptr, const char* pcText = nullptr);
    // The slot's panel when it is of that kind.
    template <typename T> T* PanelOfKind(Slot eSlot) const;
    // The typed accessors follow the slots.
    void ReadKinds();

    CtUISystem* m_pOwner;
    UIFrame* m_pToolFrame = nullptr;
    std::unique_ptr<CtUIToolBar> m_pToolBar;
    UIFrame* m_pChatFrame = nullptr;
    std::unique_ptr<CtUIRoomPanel> m_apPanels[SLOT_COUNT];
    // The slots' panels by kind, read once when they are made.
    CtUIFriend* m_pFriend = nullptr;
    CtUISystemPrompt* m_pSystemPrompt = nullptr;
    CtUIMarket* m_pMarket = nullptr;
    CtUIItemBag* m_pItemBag = nullptr;
    CtUIReward* m_pReward = nullptr;
    CtUIMail* m_pMail = nullptr;
    CtUIBank* m_pBank = nullptr;
    CtUIPrivateChatDialog* m_pPrivateChatDialog = nullptr;
    CtUIToolTip* m_pToolTip = nullptr;
    CtUIHorScrollMsg* m_pHorScrollMsg = nullptr;
    CtUIUpperFadeMsg* m_pUpperFadeMsg = nullptr;
};
} // namespace Nx
