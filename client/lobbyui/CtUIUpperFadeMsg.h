// The room's fading message: up to three short lines at the top of the
// screen (results of item use, friend requests, mail, match actions),
// newest at the bottom. Three seconds after the previous line left (or
// after its own arrival, when it came to an empty display) the oldest line
// goes and the others move up at once; the last one fades out. A line's
// shade band ("Line Back", when its layout has one) spans its text and a
// margin, centred as the text is, so that it darkens no more of the
// windows under it than the text needs.
#pragma once

#include "lobbyui/CtUIRoom.h"

#include "Utility/TUtTimer.h"
#include "basic/NxString.h"

#include <deque>

namespace Nx
{
class CtUISystem;
class UIFrame;
class UILabel;
class UISubPicture;

class CtUIUpperFadeMsg : public CtUIRoomPanel
{
public:
    static const char* const FRAME;
    static constexpr int LINES = 3;
    static constexpr float LINE_SECONDS = 3.0f;
    static constexpr float SHOW_SECONDS = 0.25f;
    static constexpr float HIDE_SECONDS = 0.5f;
    // The band's margin on each side of the text, in pixels.
    static constexpr float BAND_MARGIN = 8.0f;

    explicit CtUIUpperFadeMsg(CtUISystem* pOwner) : m_pOwner(pOwner) {}
    // Hides the lines: no update would take them away after it.
    ~CtUIUpperFadeMsg() override;

    // Finds the frame and its three lines, loading the common widgets when
    // no one has yet; false, logged, without the frame. A missing line is
    // left out of the display.
    bool Initialize() override;
    void Update() override;

    void AddMsg(const String& sText);
    void Refresh();

    UIFrame* GetFrame() const { return m_pFrame; }
    // Line 1 to 3; null when missing.
    UILabel* GetLine(int iLine) const
    {
        return iLine >= 1 && iLine <= LINES ? m_apLines[iLine - 1] : nullptr;
    }
    size_t GetTextCount() const { return m_kTexts.size(); }
    bool IsInitialized() const { return m_bInitialized; }

private:
    // The band of line i to its label's text.
    void FitBand(int i);

    CtUISystem* m_pOwner;
    UIFrame* m_pFrame = nullptr;
    UILabel* m_apLines[LINES] = {};
    UISubPicture* m_apBands[LINES] = {};
    std::deque<String> m_kTexts;
    TUtTimer m_kLine{-1.0f};
    bool m_bInitialized = false;
};
} // namespace Nx
