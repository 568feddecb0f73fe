// The room's UI container: made when the region stage enters its world, it
// makes, initialises, updates and deletes the room panels in fixed orders,
// and it is the path by which the feature systems reach them. A panel is
// made by the maker its slot was given on the UI system; a slot without one
// stays empty and its steps are skipped, but for the scrolling notices and
// the fading message, which the room makes itself when no maker is given.
#pragma once

#include <array>
#include <functional>
#include <memory>

namespace Nx
{
class CtUIHorScrollMsg;
class CtUISystem;
class CtUIToolBar;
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
    typedef std::function<CtUIRoomPanel*(CtUISystem*)> Maker;
    typedef std::array<Maker, SLOT_COUNT> Makers;

    CtUIRoom(CtUISystem* pOwner, const Makers& kMakers);
    ~CtUIRoom();
    CtUIRoom(const CtUIRoom&) = delete;
    CtUIRoom& operator=(const CtUIRoom&) = delete;

    // The first failure ends it with false (some logged); the panels before
    // it stay initialised.
    bool Initialize();
    bool Update();

    CtUIRoomPanel* GetPanel(Slot eSlot) const { return eSlot < SLOT_COUNT ? m_apPanels[eSlot] : nullptr; }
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

    CtUISystem* m_pOwner;
    UIFrame* m_pToolFrame = nullptr;
    std::unique_ptr<CtUIToolBar> m_pToolBar;
    UIFrame* m_pChatFrame = nullptr;
    CtUIRoomPanel* m_apPanels[SLOT_COUNT] = {};
    CtUIHorScrollMsg* m_pHorScrollMsg = nullptr;
    CtUIUpperFadeMsg* m_pUpperFadeMsg = nullptr;
};
} // namespace Nx
