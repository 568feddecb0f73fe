/*
 * Draws push buttons and check boxes from one skinned sub-picture and one sub-label that each
 * button owns and keeps wired to its own parent, root and layer. Input arrives through OnMouseOver
 * and OnKey, which change the three state bits through SetState; SetState marks the picture dirty
 * and fires the state-change delegate. DrawSelf then stacks the faces for those bits into the
 * picture's queue and sends every other queue to the label. The UIAnimated template wraps SetState
 * and DrawSelf, so the highlight and pressed overlays fade in and out instead of snapping.
 */
#include "ui/NxUIButton.h"

#include "basic/NxTreeNode.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <algorithm>

namespace Nx
{
namespace
{
const char* const BUTTON_FACES[4] = {"Button: Enabled", "Button: Highlighted", "Button: Pressed",
                                     "Button: Disabled"};
const char* const CHECKBOX_FACES[4] = {"Checkbox: Unchecked", "Checkbox: Highlighted", "Checkbox: Checked",
                                       "Checkbox: Disabled"};
} // namespace

UIButton::UIButton()
{
    mPicture.mName = "Picture";
    mLabel.mName = "Label";
    mLabel.mAlignment = UILabel::ALIGN_CENTER;
    mPicture.SetParent(this);
    mLabel.SetParent(this);
    // The caption sits one layer above the picture so its queue comes after it; OnLayerChanged
    // keeps that offset.
    mLabel.mLayer = 1;
}

void UIButton::SetParent(UIArea* pParent)
{
    UIArea::SetParent(pParent);
    mPicture.SetParent(this);
    mLabel.SetParent(this);
}

void UIButton::SetRoot(UIRoot* pRoot)
{
    UIArea::SetRoot(pRoot);
    mPicture.SetRoot(pRoot);
    mLabel.SetRoot(pRoot);
}

void UIButton::SetDirty()
{
    mPicture.SetDirty();
    mLabel.SetDirty();
}

void UIButton::OnLayerChanged()
{
    mPicture.SetLayer(mLayer, false);
    mLabel.SetLayer(mLayer + 1, false);
}

const char* const* UIButton::FaceNames() const
{
    return BUTTON_FACES;
}

void UIButton::SetEnabled(bool bOn)
{
    SetState(STATE_ENABLED, bOn);
    // Dropping highlight and pressed as well keeps a re-enabled button from showing a stale press.
    SetState(STATE_HIGHLIGHTED | STATE_PRESSED, false);
}

bool UIButton::SetState(uint32_t uFlags, bool bOn)
{
    // Example: mState 3 (enabled, highlighted) with uFlags 6 set gives 7; the same call again
    // gives 7, so it returns false and fires nothing.
    const uint32_t uNew = bOn ? (mState | uFlags) : (mState & ~uFlags);
    if (uNew == mState)
        return false;
    // Only a clear of exactly the pressed bit drops the latch; a combined clear such as
    // SetEnabled's leaves mLatched as it is.
    if (uFlags == STATE_PRESSED && !bOn)
        mLatched = false;
    mState = uNew;
    // Without a skin there is nothing whose face depends on the state.
    if (mPicture.GetSkin())
        mPicture.SetDirty();
    FireStateChange();
    return true;
}

void UIButton::Play(const char* pcSound)
{
    if (mSound)
        mSound->Play("button", pcSound);
}

bool UIButton::OnMouseOver(bool bEntered)
{
    // A disabled button plays no sound, changes no state and calls no delegate, yet still reports
    // the event as handled.
    if (mState & STATE_ENABLED)
    {
        Play(bEntered ? "in" : "out");
        SetState(STATE_HIGHLIGHTED, bEntered);
        UIArea::OnMouseOver(bEntered);
    }
    return true;
}

bool UIButton::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    if (mState & STATE_ENABLED)
        UIArea::OnMouseMove(pPosition, pMovement);
    return true;
}

bool UIButton::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (!(mState & STATE_ENABLED))
        return false;
    // Only the left mouse button drives the state; other keys go straight to the delegate.
    if (uKey != KEY_MOUSE_LEFT)
        return UIArea::OnKey(pPosition, uKey, bPressed);
    if (bPressed)
    {
        Play("down");
        if (mLatched)
        {
            mLatched = false;
            return true;
        }
        // Sticky toggle traced: the first press latches and sets pressed. The release inside stays
        // latched and returns, so the button stays down. The second press finds the latch, clears
        // it and returns. The next release inside clears pressed and reaches the delegate. A check
        // box works the same way because it is always sticky.
        mLatched = mSticky && !(mState & STATE_PRESSED);
        SetState(STATE_HIGHLIGHTED | STATE_PRESSED, true);
        return UIArea::OnKey(pPosition, uKey, bPressed);
    }
    if (pPosition && mRegion.Contains(*pPosition))
    {
        Play("up");
        if (mLatched)
            return true;
        SetState(STATE_PRESSED, false);
        return UIArea::OnKey(pPosition, uKey, bPressed);
    }
    // A release outside the rectangle cancels the press and any latch.
    mLatched = false;
    SetState(STATE_HIGHLIGHTED | STATE_PRESSED, false);
    return UIArea::OnKey(pPosition, uKey, bPressed);
}

bool UIButton::OnLayout(bool bChanged)
{
    const bool bPicture = mPicture.UpdateLayout(mRegion, bChanged);
    // The caption is laid out inside the picture's region, so it is forced again whenever the
    // picture moved.
    mLabel.UpdateLayout(*mPicture.GetRegion(), bChanged || bPicture);
    return false;
}

bool UICheckbox::OnLayout(bool bChanged)
{
    // A check box lays out the box and the caption each against the whole area instead.
    mPicture.UpdateLayout(mRegion, bChanged);
    mLabel.UpdateLayout(mRegion, bChanged);
    return false;
}

UICheckbox::UICheckbox()
{
    mSticky = true;
    mLabel.mAlignment = UILabel::ALIGN_LEFT;
}

const char* const* UICheckbox::FaceNames() const
{
    return CHECKBOX_FACES;
}

bool UIButton::IsPictureQueue(const UIQueue* pQueue) const
{
    UISkin* pSkin = mPicture.GetSkin();
    // The picture queue is the skin texture's queue at the button's own layer with no shader
    // owner. Any other queue this area is asked to draw into holds the label.
    return pSkin && pSkin->mTexture && pQueue->Matches(pSkin->mTexture, mLayer, nullptr);
}

void UIButton::SelectFace(const char* pcName)
{
    UISkin* pSkin = mPicture.GetSkin();
    mPicture.mFace = pSkin ? pSkin->GetFace(pcName, true) : nullptr;
}

void UIButton::DrawPicture(UIQueue* pQueue, float fAlpha)
{
    // Laid out as a region only: an area's layout would ask the frame for a
    // queue while the frame holds its queue lock.
    mPicture.mRegion.mAlpha = fAlpha;
    mPicture.mRegion.Layout(mRegion, false);
    if (fAlpha > 0)
        mPicture.DrawSelf(pQueue);
}

void UIButton::DrawLabel(UIQueue* pQueue)
{
    if (mLabel.mRegion.IsVisible())
        mLabel.DrawSelf(pQueue);
}

void UIButton::DrawSelf(UIQueue* pQueue)
{
    if (!IsPictureQueue(pQueue))
    {
        DrawLabel(pQueue);
        return;
    }
    const char* const* apcFaces = FaceNames();
    if (!(mState & STATE_ENABLED))
    {
        SelectFace(apcFaces[3]);
        mPicture.DrawSelf(pQueue);
        return;
    }
    // The base face always goes first, and the highlight and pressed faces are drawn over it in
    // that order.
    SelectFace(apcFaces[0]);
    mPicture.DrawSelf(pQueue);
    if (mState & STATE_HIGHLIGHTED)
    {
        SelectFace(apcFaces[1]);
        mPicture.DrawSelf(pQueue);
    }
    if (mState & STATE_PRESSED)
    {
        SelectFace(apcFaces[2]);
        mPicture.DrawSelf(pQueue);
    }
}

bool UIButton::ReadState(const String& sValue)
{
    // Unknown values leave the state alone, yet the key still counts as read.
    if (sValue.IsEqualNoCase("Disabled"))
        SetState(STATE_ENABLED, false);
    else if (sValue.IsEqualNoCase(IsCheckbox() ? "Checked" : "Pressed"))
        SetState(STATE_ENABLED | STATE_PRESSED, true);
    else if (sValue.IsEqualNoCase("Enabled"))
        SetState(STATE_ENABLED, true);
    return true;
}

const char* UIButton::StateText() const
{
    // A press is saved only when it can persist, as on a check box or a sticky button. A plain
    // button that is down saves as Enabled.
    if (mState & STATE_PRESSED)
    {
        if (IsCheckbox())
            return "Checked";
        if (mSticky)
            return "Pressed";
    }
    return (mState & STATE_ENABLED) ? "Enabled" : "Disabled";
}

bool UIButton::LoadProperties(const TreeNode& node)
{
    if (mPicture.LoadProperties(node))
        return true;
    const String& sKey = node.Name();
    String sValue;
    node.Value().ToString(sValue);
    if (sKey.IsEqualNoCase("Sound"))
    {
        // The sound table is looked up through the root, so without a root the key is consumed and
        // leaves no sound.
        mSound = mRoot ? mRoot->GetSoundTable(sValue) : nullptr;
        return true;
    }
    if (sKey.IsEqualNoCase("State"))
        return ReadState(sValue);
    if (!IsCheckbox() && sKey.IsEqualNoCase("Sticky"))
        return node.Value().GetBool(mSticky);
    return mLabel.LoadProperties(node);
}

void UIButton::SaveProperties(TreeNode& node)
{
    // The Skin key is written even without a skin, with its value left unset.
    TreeNode* pSkin = node.AddChild("Skin");
    if (mPicture.GetSkin())
        pSkin->Value().SetString(mPicture.GetSkin()->GetName());
    if (mSound)
        node.AddChild("Sound")->Value().SetString(mSound->GetName());
    mLabel.SaveProperties(node);
    node.AddChild("State")->Value().SetString(StateText());
    if (!IsCheckbox())
        node.AddChild("Sticky")->Value().SetBool(mSticky);
}

void UIFades::Retarget(uint32_t uState, float fNow)
{
    for (int i = 0; i < 2; ++i)
    {
        // Each fade restarts from its current weight, so reversing mid-fade continues smoothly.
        // Example: a highlight at 0.4 when the mouse leaves fades from 0.4 to 0 over
        // mAnimationTime.
        mStartWeight[i] = mWeight[i];
        mTargetWeight[i] = 0;
        mStartTime[i] = fNow;
    }
    if (uState & UIButton::STATE_HIGHLIGHTED)
        mTargetWeight[0] = 1;
    if (uState & UIButton::STATE_PRESSED)
        mTargetWeight[1] = 1;
}

bool UIFades::Running() const
{
    return UIFloatsDiffer(mWeight[0], mTargetWeight[0]) || UIFloatsDiffer(mWeight[1], mTargetWeight[1]);
}

void UIFades::Step(float fNow)
{
    for (int i = 0; i < 2; ++i)
    {
        if (!UIFloatsDiffer(mWeight[i], mTargetWeight[i]))
            continue;
        const float f = UIFadeFraction(fNow, mStartTime[i], mAnimationTime);
        // Linear blend: a start of 0, a target of 1 and a fraction of 0.25 give a weight of 0.25.
        mWeight[i] = (1 - f) * mStartWeight[i] + f * mTargetWeight[i];
    }
}

template <typename Base> bool UIAnimated<Base>::SetState(uint32_t uFlags, bool bOn)
{
    const bool bChanged = Base::SetState(uFlags, bOn);
    if (bChanged)
        mFades.Retarget(this->mState, this->mRoot ? this->mRoot->GetTime() : 0.0f);
    return bChanged;
}

template <typename Base> bool UIAnimated<Base>::OnLayout(bool bChanged)
{
    const bool bBase = Base::OnLayout(bChanged);
    // While a fade runs this reports a change even when nothing else changed.
    return bBase || bChanged || mFades.Running();
}

template <typename Base> void UIAnimated<Base>::DrawSelf(UIQueue* pQueue)
{
    if (!this->IsPictureQueue(pQueue))
    {
        this->DrawLabel(pQueue);
        return;
    }
    const char* const* apcFaces = this->FaceNames();
    if (!(this->mState & UIButton::STATE_ENABLED))
    {
        this->SelectFace(apcFaces[3]);
        this->DrawPicture(pQueue, 1);
        return;
    }
    this->SelectFace(apcFaces[0]);
    this->DrawPicture(pQueue, 1);
    // The overlays are drawn at their fade weights as alpha, and a weight of zero draws nothing.
    mFades.Step(this->mRoot ? this->mRoot->GetTime() : 0.0f);
    for (int i = 0; i < 2; ++i)
        if (mFades.mWeight[i] > 0)
        {
            this->SelectFace(apcFaces[1 + i]);
            this->DrawPicture(pQueue, mFades.mWeight[i]);
        }
    // This restores the picture's full alpha and layout, so the last overlay's weight does not
    // carry over into the next draw.
    this->mPicture.mRegion.mAlpha = 1;
    this->mPicture.mRegion.Layout(this->mRegion, false);
}

template <typename Base> bool UIAnimated<Base>::LoadProperties(const TreeNode& node)
{
    if (node.Name().IsEqualNoCase("Animation Time"))
        return node.Value().GetFloat(mFades.mAnimationTime);
    // For buttons, the mere presence of a Disabled key disables the button, whatever its value.
    if (!this->IsCheckbox() && node.Name().IsEqualNoCase("Disabled"))
    {
        this->SetState(UIButton::STATE_ENABLED, false);
        return true;
    }
    return Base::LoadProperties(node);
}

template <typename Base> void UIAnimated<Base>::SaveProperties(TreeNode& node)
{
    Base::SaveProperties(node);
    node.AddChild("Animation Time")->Value().SetFloat(mFades.mAnimationTime);
}

// Explicit instantiations, because the template's members are defined only in this file.
template class UIAnimated<UIButton>;
template class UIAnimated<UICheckbox>;
} // namespace Nx
