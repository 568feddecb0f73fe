/*
 * Builds the vertex quads of single-line text widgets into UI queues. A text line answers each
 * visible change by acquiring a queue for every page texture of its font, and at draw time it
 * fills only a queue whose texture is one of those pages on its own layer with no shader owner.
 * Pen picks the baseline and colour, and DrawRange lays the black outline or shadow passes under
 * the coloured text for a range of characters. The basic label and the label narrow that range to
 * what fits the region's width; the label also moves the pen for centre and right alignment.
 * Properties are read and written as named tree nodes.
 */
#include "ui/NxUILabel.h"

#include "basic/NxTreeNode.h"
#include "font/NxIFont.h"
#include "render/NxITexture.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
// Walks the font's pages from index 0 until GetPage returns null and acquires a queue for each
// one, because any page may hold some of the line's glyphs. Without a font nothing is acquired.
void UITextLine::SetDirty()
{
    if (!mFont)
        return;
    for (uint32_t i = 0;; ++i)
    {
        ITexture* pPage = mFont->GetPage(i);
        if (!pPage)
            break;
        AcquireQueue(pPage);
    }
}

// Uses the same walk as SetDirty, ending at the first null page. A null font or texture gives
// false.
bool UITextLine::UsesTexture(const ITexture* pTexture) const
{
    if (!mFont || !pTexture)
        return false;
    for (uint32_t i = 0;; ++i)
    {
        ITexture* pPage = mFont->GetPage(i);
        if (!pPage)
            return false;
        if (pPage == pTexture)
            return true;
    }
}

void UITextLine::SetText(const String& sText)
{
    if (sText == mText)
        return;
    mText = sText;
    // The wide copy is the one the font lays out and measures, so both copies change together
    // here.
    mWideText = mText;
    // A line at zero alpha draws nothing, so changing its text while hidden skips the requeue.
    if (GetAlpha() > 0)
        SetDirty();
}

void UITextLine::SetFont(IFont* pFont)
{
    if (pFont == mFont)
        return;
    // Dirtied under the old font and again under the new one, so queues are acquired for both
    // fonts' pages.
    SetDirty();
    mFont = pFont;
    SetDirty();
}

void UITextLine::SetColor(const Vector3f& colour)
{
    // Channels are compared with UIFloatsDiffer, so a colour that differs only within that
    // tolerance is not a change and queues nothing.
    if (!UIFloatsDiffer(colour.x, mColor.x) && !UIFloatsDiffer(colour.y, mColor.y) &&
        !UIFloatsDiffer(colour.z, mColor.z))
        return;
    mColor = colour;
    SetDirty();
}

void UITextLine::SetColor(const Color4ub& packed)
{
    // Byte channels scale to 0..1, so 255 becomes 1.0. The packed alpha is ignored, because the
    // line's alpha comes from its region.
    SetColor(Vector3f(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f));
}

void UITextLine::SetShadow(bool bOn)
{
    if (bOn == mShadow)
        return;
    mShadow = bOn;
    SetDirty();
}

void UITextLine::SetOutline(bool bOn)
{
    if (bOn == mOutline)
        return;
    mOutline = bOn;
    SetDirty();
}

bool UITextLine::QueueIsMine(const UIQueue* pQueue) const
{
    return pQueue->mTexture && pQueue->mLayer == mLayer && !pQueue->mShaderOwner &&
           UsesTexture(pQueue->mTexture);
}

void UITextLine::Pen(Vector2f& pen, Color4ub& colour) const
{
    // The font size is read as a byte. With no font it is 0, and the text is placed as if it had
    // no height.
    const float h = mFont ? float(uint8_t(mFont->GetSize())) : 0.0f;
    pen.x = std::round(mRegion.GetLeft());
    // First estimate: one pixel above the bottom, raised by half the spare height. For top 100,
    // bottom 130 and size 16 this gives 130 - 1 - 7 = 122.
    pen.y = std::round(mRegion.GetBottom() - 1 - (mRegion.GetHeight() - h) / 2);
    // The pen is the baseline and ideographs reach below it: centre the ink
    // of a full-height one, so a caption clears its button's bottom border.
    if (IGlyph* pInk = mFont ? mFont->GetGlyph(u'\x56FD') : nullptr)
    {
        const Vector2i offset = pInk->GetOffset(), size = pInk->GetSize();
        // The glyph's height and offset move the baseline so that its ink is centred. The same
        // region with height 16 and offset 13 gives (230 - 16) / 2 + 13 = 120. A zero-height glyph
        // keeps the first estimate.
        if (size.y > 0)
            pen.y =
                std::round((mRegion.GetTop() + mRegion.GetBottom() - float(size.y)) / 2 + float(offset.y));
    }
    // RGB comes from the line's colour and alpha from the region's computed alpha, so fades reach
    // the text.
    colour = Color4ub(UIColorByte(mColor.x), UIColorByte(mColor.y), UIColorByte(mColor.z),
                      UIColorByte(mRegion.mComputedAlpha));
}

void UITextLine::DrawRange(UIQueue* pQueue, Vector2f pen, const Color4ub& colour, uint32_t uFrom,
                           uint32_t uTo, const UIRegion* pClip)
{
    ClipRect clip;
    if (pClip)
        clip = pClip->GetClipRect();
    const ClipRect* pRect = pClip ? &clip : nullptr;
    const Color4ub black(0, 0, 0, colour.a);
    // The black passes skip tags when the line uses tags and take them as text when it does not.
    // This way they cover the same characters as the coloured pass.
    const uint32_t uDarkTags = mTags != 0 ? IFont::TAGS_SKIP : IFont::TAGS_AS_TEXT;
    // The outline is the text in black one pixel off in every direction; it
    // takes the shadow's place, which it covers.
    for (int dy = -1; mOutline && dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                mFont->BuildQuads(pQueue->mVertices, pQueue->mTexture,
                                  Vector2f(pen.x + float(dx), pen.y + float(dy)), black, mWideText, uFrom,
                                  uTo, uDarkTags, pRect);
    // The one-pixel shadow down and to the right is drawn only when the outline is off.
    if (mShadow && !mOutline)
        mFont->BuildQuads(pQueue->mVertices, pQueue->mTexture, Vector2f(pen.x + 1, pen.y + 1), black,
                          mWideText, uFrom, uTo, uDarkTags, pRect);
    // The coloured text is added last, so it lands over the dark passes in the queue.
    mFont->BuildQuads(pQueue->mVertices, pQueue->mTexture, pen, colour, mWideText, uFrom, uTo, mTags, pRect);
}

void UITextLine::DrawSelf(UIQueue* pQueue)
{
    if (!QueueIsMine(pQueue))
        return;
    Vector2f pen;
    Color4ub colour;
    Pen(pen, colour);
    UIRegion clip;
    // Only a clip region reported by GetClipRect limits the text; otherwise it is drawn unclipped.
    const bool bClip = GetClipRect(clip);
    DrawRange(pQueue, pen, colour, 0, mWideText.Length(), bClip ? &clip : nullptr);
}

bool UITextLine::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    const TreeValue& value = node.Value();
    if (sKey.IsEqualNoCase("Color"))
    {
        Color3f c;
        // An unreadable colour leaves the old colour, but the key still counts as handled.
        if (value.GetColor3(c))
            SetColor(Vector3f(c.r, c.g, c.b));
        return true;
    }
    if (sKey.IsEqualNoCase("Font"))
    {
        String sName;
        value.ToString(sName);
        // An empty name or a missing root clears the font instead of keeping the old one.
        SetFont(mRoot && sName.IsNotEmpty() ? mRoot->GetFont(sName) : nullptr);
        return true;
    }
    if (sKey.IsEqualNoCase("Text"))
    {
        uint32_t uId = 0;
        // A numeric value is a text id, looked up in the root's text table and kept in mTextID so
        // saving writes the id back. Any other value is the text itself.
        if ((value.IsInt() || value.IsUInt() || value.IsUShort()) && value.GetUInt(uId))
        {
            mTextID = uId;
            SetText(mRoot ? mRoot->GetText(uId) : String());
        }
        else
        {
            String sText;
            value.ToString(sText);
            SetText(sText);
        }
        return true;
    }
    if (sKey.IsEqualNoCase("MaxText"))
        return value.GetUInt(mMaxText);
    if (sKey.IsEqualNoCase("Tags"))
        return value.GetUInt(mTags);
    if (sKey.IsEqualNoCase("Shadow") || sKey.IsEqualNoCase("Outline"))
    {
        bool b = false;
        // A value that is not a bool rejects the key and leaves shadow and outline unchanged.
        if (!value.GetBool(b))
            return false;
        if (sKey.IsEqualNoCase("Shadow"))
            SetShadow(b);
        else
            SetOutline(b);
        return true;
    }
    return false;
}

void UITextLine::SaveProperties(TreeNode& node)
{
    SaveKeys(node, true);
}

void UITextLine::SaveKeys(TreeNode& node, bool bWithText)
{
    node.AddChild("Color")->Value().SetFloat3(mColor);
    if (mFont)
        node.AddChild("Font")->Value().SetString(mFont->GetName());
    // A text id is written in place of the literal text, so a reloaded document looks its text up
    // again. With neither an id nor text, no Text key is written.
    if (bWithText && mTextID)
        node.AddChild("Text")->Value().SetUInt(mTextID);
    else if (bWithText && mText.IsNotEmpty())
        node.AddChild("Text")->Value().SetString(mText);
    node.AddChild("MaxText")->Value().SetUInt(mMaxText);
    node.AddChild("Tags")->Value().SetUInt(mTags);
    node.AddChild("Shadow")->Value().SetBool(mShadow);
    // Written only when on: documents without it read and write as before.
    if (mOutline)
        node.AddChild("Outline")->Value().SetBool(true);
}

void BasicLabel::DrawSelf(UIQueue* pQueue)
{
    if (!QueueIsMine(pQueue))
        return;
    // The width is rounded and clamped at 0, so a negative width counts as no room.
    const uint32_t uWidth = uint32_t(std::max(0l, std::lround(mRegion.GetWidth())));
    // Clamped so that a shortened text never leaves the start past its end.
    mFirstVisible = std::min(mFirstVisible, mWideText.Length());
    // The last visible character is the first plus the count that fits the width from there. This
    // range is drawn with no clip rect.
    mLastVisible = mFirstVisible + mFont->CountCharsInWidth(mWideText, uWidth, mFirstVisible, WString::END,
                                                            false, false, mTags != 0);
    Vector2f pen;
    Color4ub colour;
    Pen(pen, colour);
    DrawRange(pQueue, pen, colour, mFirstVisible, mLastVisible, nullptr);
}

void UILabel::SetAlignment(int8_t iAlignment)
{
    if (iAlignment == mAlignment)
        return;
    mAlignment = iAlignment;
    SetDirty();
}

void UILabel::DrawSelf(UIQueue* pQueue)
{
    // An empty text draws nothing and skips all measuring.
    if (mText.IsEmpty() || !QueueIsMine(pQueue))
        return;
    const bool bSkip = mTags != 0;
    const uint32_t uWidth = uint32_t(std::max(0l, std::lround(mRegion.GetWidth())));
    const uint32_t uLength = mWideText.Length();
    Vector2f pen;
    Color4ub colour;
    Pen(pen, colour);
    // Right alignment keeps the end of the text, reading the count as the characters that fit at
    // the end. For 20 characters with 12 fitting it draws 8..20, then moves the pen right by the
    // unused width.
    if (mAlignment == ALIGN_RIGHT)
    {
        mLastVisible = uLength;
        const uint32_t uFit =
            mFont->CountCharsInWidth(mWideText, uWidth, 0, WString::END, true, false, bSkip);
        mFirstVisible = uLength - std::min(uFit, uLength);
        pen.x += float(uWidth) - mFont->GetWidth(mWideText, mFirstVisible, mLastVisible, bSkip);
    }
    else
    {
        // Left and centre keep the start of the text. Centre moves the pen by half the unused
        // width only when the text is narrower: 60 drawn in 100 moves it by 20.
        mFirstVisible = 0;
        mLastVisible = std::min(
            mFont->CountCharsInWidth(mWideText, uWidth, 0, WString::END, false, false, bSkip), uLength);
        const float fDrawn = mFont->GetWidth(mWideText, 0, mLastVisible, bSkip);
        if (mAlignment == ALIGN_CENTER && fDrawn < float(uWidth))
            pen.x += (float(uWidth) - fDrawn) / 2;
    }
    UIRegion clip;
    const bool bClip = GetClipRect(clip);
    DrawRange(pQueue, pen, colour, mFirstVisible, mLastVisible, bClip ? &clip : nullptr);
}

bool UILabel::LoadProperties(const TreeNode& node)
{
    if (UITextLine::LoadProperties(node))
        return true;
    if (!node.Name().IsEqualNoCase("Alignment"))
        return false;
    String s;
    node.Value().ToString(s);
    // Any value other than Left or Right, including an empty one, gives centre.
    SetAlignment(s.IsEqualNoCase("Left")    ? ALIGN_LEFT
                 : s.IsEqualNoCase("Right") ? ALIGN_RIGHT
                                            : ALIGN_CENTER);
    return true;
}

void UILabel::SaveProperties(TreeNode& node)
{
    UITextLine::SaveProperties(node);
    node.AddChild("Alignment")
        ->Value()
        .SetString(mAlignment == ALIGN_LEFT    ? "Left"
                   : mAlignment == ALIGN_RIGHT ? "Right"
                                               : "Center");
}
} // namespace Nx
