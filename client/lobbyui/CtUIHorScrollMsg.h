// The room's scrolling notice bar: texts (server broadcasts, announcements)
// run from right to left through the common widgets' bar at 40 pixels a
// second, one after another, each starting as soon as the one before has
// wholly entered the bar. The bar works in steps of 0.3 s. Each running
// text is a notice item: a frame of the bar copied from the layout's
// template, reused once its text has left.
//
// Texts wait in a queue of at most MAX_PENDING (server broadcasts could
// otherwise fill memory); the oldest goes first, with a warning. A text
// whose item cannot be initialised (the layout lacks the bar, the template
// or the label) stays pending, and the failure is logged once until an item
// initialises again.
#pragma once

#include "lobbyui/CtUIRoom.h"

#include "Utility/TUtTimer.h"
#include "basic/NxString.h"

#include <deque>
#include <memory>
#include <vector>

namespace Nx
{
class CtUIHorScrollMsg;
class CtUISystem;
class UIFrame;
class UILabel;

// One notice item. Idle, prepared (waiting just right of the bar), scrolling,
// leaving (fading out), then idle again.
class _HorScrollMsg
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_PREPARED = 1,
        STATE_SCROLLING = 2,
        STATE_LEAVING = 4,
    };
    // Pixels a second.
    static constexpr float SPEED = 40.0f;

    _HorScrollMsg(CtUIHorScrollMsg* pBar, int iIndex);
    virtual ~_HorScrollMsg() {}
    _HorScrollMsg(const _HorScrollMsg&) = delete;
    _HorScrollMsg& operator=(const _HorScrollMsg&) = delete;

    // Finds (or loads) the bar, makes or finds this item's frame and copies
    // the template into it; false when a piece is missing. The template is
    // looked up each time: a pointer kept across layouts could outlive it.
    bool Initialize();
    void SetText(const String& sText);
    // Places the frame just right of the bar, as wide as the text + 1.
    void Prepare();
    // Sends the frame across the bar, its right edge ending on the bar's left.
    void Start();
    // The whole text lies inside the bar (the next one may follow).
    bool HasEntered() const;

    int GetIndex() const { return m_iIndex; }
    int GetState() const { return m_iState; }
    void SetState(int iState) { m_iState = iState; }
    const String& GetText() const { return m_sText; }
    float GetDuration() const { return m_fDuration; }
    float GetRunSeconds() const { return m_kRun.Elapsed(); }
    UIFrame* GetBar() const { return m_pBar; }
    UIFrame* GetContent() const { return m_pContent; }
    UILabel* GetLabel() const { return m_pLabel; }

private:
    int m_iIndex;
    String m_sText;
    int m_iState = STATE_IDLE;
    TUtTimer m_kRun{10.0f};
    float m_fDuration = 10.0f;
    CtUIHorScrollMsg* m_pOwnerBar;
    UIFrame* m_pBar = nullptr;
    UIFrame* m_pContent = nullptr;
    UILabel* m_pLabel = nullptr;
};

class CtUIHorScrollMsg : public CtUIRoomPanel
{
public:
    static const char* const LAYOUT;
    static const char* const BAR;
    static const char* const TEMPLATE;
    static const char* const LABEL;
    static constexpr float STEP_SECONDS = 0.3f;
    static constexpr float FADE_SECONDS = 0.15f;
    static constexpr size_t MAX_PENDING = 100;

    explicit CtUIHorScrollMsg(CtUISystem* pOwner);
    ~CtUIHorScrollMsg() override;

    // Nothing to prepare: each item initialises itself when taken.
    bool Initialize() override { return true; }
    void Update() override;

    void AddMsg(const String& sText);

    CtUISystem* GetOwner() const { return m_pOwner; }
    size_t GetPendingCount() const { return m_kPending.size(); }
    size_t GetRunningCount() const { return m_kRunning.size(); }
    size_t GetItemCount() const { return m_vecNotices.size(); }
    _HorScrollMsg* GetItem(size_t i) const
    {
        return i < m_vecNotices.size() ? m_vecNotices[i].get() : nullptr;
    }

    // Whether failures are still to be logged (and the layout still to be
    // tried); an item that initialises turns it on again.
    bool IsReporting() const { return m_bReporting; }
    void SetReporting(bool bOn) { m_bReporting = bOn; }

private:
    // The last idle item, initialised again, or a new one; null when the
    // item does not initialise.
    _HorScrollMsg* GetIdleItem();

    CtUISystem* m_pOwner;
    std::vector<std::unique_ptr<_HorScrollMsg>> m_vecNotices;
    std::deque<_HorScrollMsg*> m_kRunning;
    std::deque<String> m_kPending;
    TUtTimer m_kStep{STEP_SECONDS};
    bool m_bReporting = true;
};
} // namespace Nx
