// The thumb of a list's or a text's slider sized to the part of the content
// on view, the one rule for every window that scrolls.
#pragma once

#include <cstddef>

namespace Nx
{
class UISlider;
class UITextArea;

// The thumb's share of the track: what is on view of the whole, never
// shorter than the track is wide (a square thumb; an eighth of the track
// while the track has no size yet), and the whole track when all fits.
float KnobFraction(size_t uVisible, size_t uTotal, float fTrackWidth, float fTrackLength);

// The slider's thumb for uVisible rows of uTotal.
void SizeKnob(UISlider* pSlider, size_t uVisible, size_t uTotal);

// The slider's thumb for the lines of the text area on view (laid out now
// when the paragraphs changed).
void SizeKnobToText(UISlider* pSlider, UITextArea* pArea);
} // namespace Nx
