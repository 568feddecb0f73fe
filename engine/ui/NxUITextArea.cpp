#include "ui/NxUITextArea.h"

#include "basic/NxTreeNode.h"
#include "font/NxIFont.h"
#include "render/NxITexture.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
namespace
{
// A length in whole pixels: 0 for what is not a positive number, and no
// more than a screen could ever hold (a document may give any float).
uint32_t Pixels(float f)
{
    return f > 0 ? uint32_t(std::min(f, 65535.0f)) : 0;
}

// The paragraph's UTF-16 text, ASCII without the converter, and what the
// layout wants to know of it beforehand.
void Widen(const String& s, UITextParagraph& p)
{
    p.mAscii = true;
    p.mTagged = false;
    for (uint32_t i = 0; i < s.Length() && p.mAscii; ++i)
    {
        p.mAscii = uint8_t(s.CharAt(i)) < 0x80 && s.CharAt(i) != 0;
        p.mTagged |= s.CharAt(i) == '[';
    }
    if (!p.mAscii)
    {
        p.mText = s;
        for (uint32_t i = 0; i < p.mText.Length() && !p.mTagged; ++i)
            p.mTagged = p.mText.CharAt(i) == u'[';
        return;
    }
    char16_t* pOut = p.mText.SetLength(s.Length());
    for (uint32_t i = 0; i < s.Length(); ++i)
        pOut[i] = char16_t(s.CharAt(i));
}
} // namespace

void UITextArea::RequestQueues()
{
    UILockGuard guard(mParagraphLock);
    // The fonts of the paragraphs, each once: an area holds hundreds of
    // paragraphs, mostly in one font, and requests at every add.
    if (m_bFontsStale)
    {
        m_fonts.Clear();
        for (const UITextParagraph& p : mParagraphs)
            if (p.mFont && m_fonts.IndexOf(p.mFont) < 0)
                m_fonts.Push(p.mFont);
        m_bFontsStale = false;
    }
    for (IFont* pFont : m_fonts)
        for (uint32_t i = 0;; ++i)
        {
            ITexture* pPage = pFont->GetPage(i);
            if (!pPage)
                break;
            AcquireQueue(pPage);
        }
}

void UITextArea::SetDirty()
{
    mRelayout = true;
    RequestQueues();
}

void UITextArea::DestroyLines()
{
    // The lines go out of the list at once; their objects wait for the next
    // layout to take them up again (a full chat area is laid out anew for
    // each paragraph that drops the oldest) and the rest go after it.
    UILockGuard guard(mLineLock);
    for (UITextLine* pLine : mLines)
        m_spare.Push(pLine);
    mLines.Free();
}

void UITextArea::DropSpareLines()
{
    PointerArray<UITextLine> doomed;
    {
        UILockGuard guard(mLineLock);
        for (UITextLine* pLine : m_spare)
            doomed.Push(pLine);
        m_spare.Free();
    }
    doomed.Release();
}

void UITextArea::AddParagraph(const String& sText, IFont* pFont, const Vector3f& colour, bool bShadow)
{
    if (!pFont)
        pFont = mFont;
    if (!pFont)
        return;
    {
        UILockGuard guard(mParagraphLock);
        while (mParagraphs.Count() > mMaxParagraphs)
        {
            mRelayout = true;
            m_bFontsStale = true;
            mParagraphs.RemoveAt(0);
        }
        if (!m_bFontsStale && m_fonts.IndexOf(pFont) < 0)
            m_fonts.Push(pFont);
        UITextParagraph* p = mParagraphs.Append();
        p->mColor = colour;
        p->mFont = pFont;
        Widen(sText, *p);
        p->mShadow = bShadow;
        if (!mRelayout)
            LayOut(mParagraphs.Count() - 1);
    }
    RequestQueues();
}

void UITextArea::AddLine(const UITextParagraph& paragraph, uint32_t uFrom, uint32_t uTo,
                         const Vector3f& colour)
{
    // Filled in as its setters would fill a new line, without their queue
    // requests; the parent comes last, as a line asks for queues through it,
    // which a rebuild inside the frame's drawing must not do.
    UITextLine* pLine = nullptr;
    if (m_spare.IsEmpty())
        pLine = new UITextLine;
    else
    {
        pLine = m_spare[m_spare.Count() - 1];
        m_spare.RemoveLast();
        pLine->mRegion = UIRegion();
        pLine->mWideText.Clear();
    }
    pLine->SetRoot(mRoot);
    pLine->mWideText.Append(paragraph.mText.c_str() + uFrom, uTo - uFrom);
    if (paragraph.mAscii)
    {
        char* p = pLine->mText.SetLength(uTo - uFrom);
        for (uint32_t i = uFrom; i < uTo; ++i)
            *p++ = char(paragraph.mText.CharAt(i));
    }
    else
        pLine->mText = pLine->mWideText;
    pLine->mFont = paragraph.mFont;
    pLine->mTags = mTags;
    pLine->mColor = colour;
    pLine->mShadow = paragraph.mShadow;
    pLine->mLayer = mLayer;
    pLine->SetParent(this);
    mLines.Push(pLine);
}

void UITextArea::LayOut(uint32_t uFirst)
{
    mRelayout = false;
    UILockGuard lines(mLineLock);
    const uint32_t w = Pixels(mRegion.GetWidth());
    const bool bSkipTags = mTags != 0;
    for (uint32_t k = uFirst; k < mParagraphs.Count(); ++k)
    {
        const UITextParagraph& p = mParagraphs[k];
        if (!p.mFont)
            continue;
        const WString& s = p.mText;
        const uint32_t uLength = s.Length();
        Vector3f colour = p.mColor;
        // A tag starts with '[': without one the colour stays the paragraph's.
        const bool bApplyTags = mTags == IFont::TAGS_APPLY && p.mTagged;
        uint32_t pos = 0;
        for (;;)
        {
            const uint32_t n = p.mFont->CountCharsInWidth(s, w, pos, WString::END, false, false, bSkipTags);
            if (n == 0)
                break;
            uint32_t uEnd = std::min(pos + n, uLength), uNext = uEnd;
            if (uEnd < uLength)
            {
                // Back to the last blank in the line; a word longer than
                // the line is split at the width.
                for (uint32_t i = uEnd; i > pos; --i)
                    if (s.CharAt(i) <= 32)
                    {
                        uEnd = i;
                        uNext = i + 1;
                        break;
                    }
            }
            AddLine(p, pos, uEnd, colour);
            if (bApplyTags)
            {
                Color4ub c(UIColorByte(colour.x), UIColorByte(colour.y), UIColorByte(colour.z), 255);
                if (p.mFont->FindColorTag(s, c, pos, uEnd))
                    colour = Vector3f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
            }
            if (uNext >= uLength)
                break;
            pos = uNext;
        }
    }
}

void UITextArea::Clear()
{
    SetDirty();
    {
        UILockGuard guard(mParagraphLock);
        mParagraphs.Free();
        m_fonts.Free();
        m_bFontsStale = false;
    }
    DestroyLines();
}

void UITextArea::SetScroll(float fPosition)
{
    fPosition = std::min(std::max(fPosition, 0.0f), 1.0f);
    if (!UIFloatsDiffer(fPosition, mScroll) || mLines.IsEmpty())
        return;
    mScroll = fPosition;
    RequestQueues();
}

void UITextArea::RelayOutIfStale()
{
    if (!mRelayout)
        return;
    DestroyLines();
    LayOut(0);
    DropSpareLines();
}

void UITextArea::UpdateLines()
{
    UILockGuard guard(mParagraphLock);
    RelayOutIfStale();
}

uint32_t UITextArea::GetFirstLine()
{
    UILockGuard lines(mLineLock);
    const uint32_t N = mLines.Count();
    return N == 0 ? 0 : std::min(uint32_t(std::lround(float(N) * mScroll)), N - 1);
}

uint32_t UITextArea::GetLastFirstLine()
{
    UILockGuard lines(mLineLock);
    // As the drawing counts: a line whose bottom is the area's own still fits.
    const uint32_t H = Pixels(mRegion.GetHeight());
    uint32_t uFirst = mLines.Count(), y = 0;
    while (uFirst > 0)
    {
        y += LineHeight(mLines[uFirst - 1]);
        if (y > H)
            break;
        --uFirst;
    }
    // A view lower than one line still shows each line in turn.
    return std::min(uFirst, mLines.IsEmpty() ? 0u : mLines.Count() - 1);
}

void UITextArea::ScrollToLine(uint32_t uLine)
{
    uint32_t N = 0;
    {
        UILockGuard lines(mLineLock);
        N = mLines.Count();
    }
    if (N != 0)
        SetScroll(float(std::min(uLine, N - 1)) / float(N));
}

void UITextArea::SetLinespacing(float fValue)
{
    if (!UIFloatsDiffer(fValue, mLinespacing))
        return;
    mLinespacing = fValue;
    SetDirty();
}

void UITextArea::SetStyle(uint32_t uStyle)
{
    mStyle = uStyle;
    UpdateStyle();
}

uint32_t UITextArea::LineHeight(const UITextLine* pLine) const
{
    const IFont* pFont = pLine->GetFont();
    const float h = pFont ? float(uint8_t(pFont->GetSize())) : 0.0f;
    return Pixels(std::round(h * mLinespacing));
}

void UITextArea::DrawSelf(UIQueue* pQueue)
{
    if (pQueue->mLayer != mLayer || pQueue->mShaderOwner)
        return;
    UILockGuard guard(mParagraphLock);
    RelayOutIfStale();
    UILockGuard lines(mLineLock);
    const uint32_t N = mLines.Count();
    if (N == 0)
        return;
    const uint32_t H = Pixels(mRegion.GetHeight());
    const uint32_t uFirst = std::min(uint32_t(std::lround(float(N) * mScroll)), N - 1);
    const bool bChat = mStyle == STYLE_CHAT;
    uint32_t y = 0;
    for (uint32_t i = uFirst; i < N; ++i)
    {
        UITextLine* pLine = mLines[bChat ? N - 1 - i : i];
        const uint32_t y1 = y + LineHeight(pLine);
        if (pLine->UsesTexture(pQueue->mTexture))
        {
            // A line whose bottom is the area's own still fits.
            if (y1 > H)
                break;
            // Only the region: an area's layout would ask the frame for a
            // queue while the frame holds its queue lock.
            UIRegion& r = pLine->mRegion;
            if (bChat)
            {
                r.SetTop(1, -float(y1));
                r.SetBottom(1, -float(y));
            }
            else
            {
                r.SetTop(0, float(y));
                r.SetBottom(0, float(y1));
            }
            r.Layout(mRegion, true);
            r.mComputedAlpha = mRegion.mComputedAlpha;
            pLine->DrawSelf(pQueue);
        }
        y = y1;
    }
}

bool UITextArea::OnScroll(const Vector2i* pPosition, float fSteps)
{
    if (UIArea::OnScroll(pPosition, fSteps))
        return true;
    const uint32_t N = mLines.Count();
    if (N == 0)
        return true;
    float v = float(N) * mScroll + (mStyle == STYLE_CHAT ? fSteps : -fSteps);
    v = std::min(std::max(v, 0.0f), float(N - 1));
    SetScroll(v / float(N));
    return true;
}

bool UITextArea::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    const TreeValue& value = node.Value();
    if (sKey.IsEqualNoCase("Style"))
    {
        if (!value.IsString())
            return false;
        String s;
        value.ToString(s);
        mStyle = s.IsEqualNoCase("Chat") ? STYLE_CHAT : STYLE_NORMAL;
        return true;
    }
    if (sKey.IsEqualNoCase("Linespacing"))
        return value.GetFloat(mLinespacing);
    if (sKey.IsEqualNoCase("Font"))
    {
        String sName;
        value.ToString(sName);
        SetFont(mRoot && sName.IsNotEmpty() ? mRoot->GetFont(sName) : nullptr);
        return true;
    }
    if (sKey.IsEqualNoCase("Tags"))
        return value.GetUInt(mTags);
    return false;
}

void UITextArea::SaveProperties(TreeNode& node)
{
    if (mFont)
        node.AddChild("Font")->Value().SetString(mFont->GetName());
    node.AddChild("Style")->Value().SetString(mStyle == STYLE_CHAT ? "Chat" : "Normal");
    node.AddChild("Tags")->Value().SetUInt(mTags);
    node.AddChild("Linespacing")->Value().SetFloat(mLinespacing);
}
} // namespace Nx
