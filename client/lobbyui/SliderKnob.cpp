/*
 * Sizes slider thumbs to the share of the content on view, never letting a thumb get shorter than
 * a square. Text areas are measured in lines.
 */
#include "lobbyui/SliderKnob.h"

#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"

#include <algorithm>

namespace Nx
{
namespace
{
const float kLeastUnsized = 0.125f;
}

float KnobFraction(size_t uVisible, size_t uTotal, float fTrackWidth, float fTrackLength)
{
    if (uTotal == 0 || uVisible >= uTotal)
        return 1.0f;
    // Example: a track 16 wide and 200 long gives a floor of 0.08. Then 5 rows of 100 (0.05) is
    // raised to 0.08, while 50 of 100 stays 0.5.
    const float fLeast = fTrackWidth > 0 && fTrackLength > 0 ? fTrackWidth / fTrackLength : kLeastUnsized;
    return std::min(1.0f, std::max(fLeast, float(uVisible) / float(uTotal)));
}

void SizeKnob(UISlider* pSlider, size_t uVisible, size_t uTotal)
{
    if (!pSlider)
        return;
    const UIRegion& r = pSlider->mRegion;
    const bool bHorizontal = pSlider->IsHorizontal();
    // The width runs across the track, so a horizontal slider uses its height.
    const float fWidth = bHorizontal ? r.GetHeight() : r.GetWidth();
    const float fLength = bHorizontal ? r.GetWidth() : r.GetHeight();
    pSlider->SetKnob(KnobFraction(uVisible, uTotal, fWidth, fLength));
}

void SizeKnobToText(UISlider* pSlider, UITextArea* pArea)
{
    if (!pSlider || !pArea)
        return;
    pArea->UpdateLines();
    const uint32_t uLines = pArea->GetLineCount();
    // Not laid out yet: no lines can be said to show.
    if (pArea->mRegion.GetHeight() <= 0)
        return;
    // Visible lines are the total less the last possible first line. Example: 30 lines with a last
    // first line of 20 gives 10 of 30.
    SizeKnob(pSlider, uLines - pArea->GetLastFirstLine(), uLines);
}
} // namespace Nx
