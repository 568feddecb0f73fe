/*
 * Draws the images of the two image widgets and keeps their skin, face and rotation. UIImageBase
 * holds the skin, face, angle and hot point and turns them into quads in DrawImage; UISubPicture
 * draws with its skin's texture and insets its children's region by the face border, while
 * UIPicture draws with a texture of its own. The setters call SetDirty, which acquires the render
 * queue of the texture in use so it is rebuilt. DrawSelf then adds quads only to a queue that
 * matches that texture and layer with no shader owner.
 */
#include "ui/NxUIPicture.h"

#include "basic/NxMath.h"
#include "basic/NxTreeNode.h"
#include "render/NxITexture.h"
#include "ui/NxUIQueue.h"
#include "ui/NxUIRoot.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
void UIImageBase::Set(UISkin* pSkin, const String& sFace, bool bMarkDirty)
{
    // Returns early only when a face is shown with this name on this skin; with no face the lookup
    // runs again.
    if (pSkin == mSkin && mFace && mFace->mName == sFace)
        return;
    // SetDirty runs before and after the change; a sub-picture picks its queue by the skin's
    // texture, so the old texture's queue and the new one's are both rebuilt.
    if (bMarkDirty)
        SetDirty();
    mSkin = pSkin;
    mFace = pSkin ? pSkin->GetFace(sFace, true) : nullptr;
    // The name is kept even with a null skin or no such face, so a later SetSkin can look it up
    // again.
    mKeptFace = sFace;
    if (bMarkDirty)
        SetDirty();
}

void UIImageBase::SetSkin(UISkin* pSkin, bool bMarkDirty)
{
    if (pSkin == mSkin)
        return;
    if (bMarkDirty)
        SetDirty();
    mSkin = pSkin;
    // Keeps the current face's name so the new skin is searched for the same face.
    if (mFace)
        mKeptFace = mFace->mName;
    // Without a skin the face goes; its name waits for the next skin.
    mFace = pSkin && mKeptFace.IsNotEmpty() ? pSkin->GetFace(mKeptFace, true) : nullptr;
    if (bMarkDirty)
        SetDirty();
}

void UIImageBase::SetFace(const String& sName, bool bMarkDirty)
{
    // Without a skin nothing changes, not even the kept name; LoadProperties stores the name
    // itself in that case.
    if (!mSkin)
        return;
    if (sName.IsEmpty())
    {
        // An empty name clears the face and the kept name, dirtying the area only if a face was
        // shown.
        if (mFace && bMarkDirty)
            SetDirty();
        mFace = nullptr;
        mKeptFace.Clear();
        return;
    }
    if (!mFace || !(mFace->mName == sName))
    {
        mFace = mSkin->GetFace(sName, true);
        mKeptFace = sName;
        if (bMarkDirty)
            SetDirty();
    }
}

void UIImageBase::Rotation(float fDelta, bool bMarkDirty)
{
    // Each delta below UI_EPSILON is dropped on its own and never adds up: a thousand calls of
    // 1e-7 leave the angle as it was.
    if (std::fabs(fDelta) < UI_EPSILON)
        return;
    mAngle += fDelta;
    if (bMarkDirty)
        SetDirty();
}

void UIImageBase::RotationTo(float fAngle, bool bMarkDirty)
{
    if (std::fabs(fAngle - mAngle) < UI_EPSILON)
        return;
    mAngle = fAngle;
    if (bMarkDirty)
        SetDirty();
}

bool UIImageBase::LoadProperties(const TreeNode& node)
{
    const String& sKey = node.Name();
    String sValue;
    node.Value().ToString(sValue);
    if (sKey.IsEqualNoCase("Skin"))
    {
        SetSkin(mRoot ? mRoot->GetSkin(sValue) : nullptr, true);
        return true;
    }
    if (sKey.IsEqualNoCase("Face"))
    {
        // A face read before its skin is kept by name, so SetSkin finds it when Skin comes later
        // and the two keys load in either order.
        if (!mSkin)
            mKeptFace = sValue;
        SetFace(sValue, true);
        return true;
    }
    // Skin and Face always count as handled; HotPoint and Angle report whether their value parsed.
    if (sKey.IsEqualNoCase("HotPoint"))
        return node.Value().GetFloat2(mHotPoint);
    if (sKey.IsEqualNoCase("Angle"))
        return node.Value().GetFloat(mAngle);
    return false;
}

void UIImageBase::DrawImage(UIQueue* pQueue, ITexture* pTexture)
{
    const UIRegion& r = mRegion;
    const float L = r.GetLeft(), T = r.GetTop(), R = r.GetRight(), B = r.GetBottom();
    const float w = R - L, h = B - T;
    const Color4ub colour(255, 255, 255, UIColorByte(r.mComputedAlpha));
    const Vector2i size = pTexture ? pTexture->GetSize() : Vector2i();
    // Without a face the whole texture is used, v running from 1 at the top to 0 at the bottom.
    float uv[4] = {0, 1, 1, 0}; // uLeft, uRight, vTop, vBottom
    if (mFace)
        mFace->GetUV(size, uv);

    const bool bRotated = std::fabs(mAngle) >= UI_EPSILON;
    float dL = 0, dR = 0, dT = 0, dB = 0;
    float cl = L, cr = R, ct = T, cb = B;
    UIRegion clip;
    // Clipping trims the quad and its texture coordinates together, and only for an unrotated,
    // non-empty rectangle whose face has a sized texture; a rotated image is drawn whole.
    if (!bRotated && IsCulling() && w > 0 && h > 0 && (!mFace || (size.x > 0 && size.y > 0)) &&
        GetClipRect(clip))
    {
        // Each d is the fraction of the rectangle cut off on its side: a 100 px wide rectangle
        // clipped 25 px on the left gives dL = 0.25.
        if (clip.GetLeft() > L)
            dL = (clip.GetLeft() - L) / w, cl = clip.GetLeft();
        if (clip.GetRight() < R)
            dR = (R - clip.GetRight()) / w, cr = clip.GetRight();
        if (clip.GetTop() > T)
            dT = (clip.GetTop() - T) / h, ct = clip.GetTop();
        if (clip.GetBottom() < B)
            dB = (B - clip.GetBottom()) / h, cb = clip.GetBottom();
        // Fractions become texture units by the face's share of the texture: a 64 px face on a 256
        // px texture gives fw = 0.25, so dL = 0.25 moves u by 0.0625, a quarter of the face.
        if (mFace)
        {
            const float fw = float(mFace->mSize.x) / size.x, fh = float(mFace->mSize.y) / size.y;
            dL *= fw, dR *= fw, dT *= fh, dB *= fh;
        }
        if (cl >= cr || ct >= cb)
            return; // cut away entirely
    }

    // Rotation turns each corner about the top-left corner plus the hot point, around the z axis.
    const Vector2f centre(L + mHotPoint.x, T + mHotPoint.y);
    auto corner = [&](float x, float y, float u, float v)
    {
        IUI::Vertex vertex{x, y, u, v, colour};
        if (bRotated)
        {
            Vector3f p(x - centre.x, y - centre.y, 0);
            p.Rotate(Vector3f(0, 0, 1), mAngle);
            vertex.x = p.x + centre.x;
            vertex.y = p.y + centre.y;
        }
        return vertex;
    };
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Corners go (x0, y0), (x0, y1), (x1, y1), (x1, y0), the order UIQueue::AddRect uses.
        pQueue->AddQuad(corner(x0, y0, u0, v0), corner(x0, y1, u0, v1), corner(x1, y1, u1, v1),
                        corner(x1, y0, u1, v0));
    };

    const int16_t b = mFace ? mFace->mBorder : 0;
    if (b == 0 || size.x == 0 || size.y == 0)
    {
        if (bRotated)
            quad(L, T, R, B, uv[0], uv[2], uv[1], uv[3]);
        else
            quad(cl, ct, cr, cb, uv[0] + dL, uv[2] - dT, uv[1] - dR, uv[3] + dB);
        return;
    }
    // The border in texture units: 8 px on a 256 px texture is 0.03125.
    const float bu = float(b) / size.x, bv = float(b) / size.y;
    const float x0 = bRotated ? L : cl, x1 = bRotated ? R : cr, y0 = bRotated ? T : ct,
                y1 = bRotated ? B : cb;
    float X[4], Y[4], U[4], V[4];
    // A positive border puts the inner grid lines b pixels and b texels inside the edges, so
    // corner cells keep their size however the rectangle stretches.
    if (b > 0)
    {
        X[0] = x0, X[1] = x0 + b, X[2] = x1 - b, X[3] = x1;
        Y[0] = y0, Y[1] = y0 + b, Y[2] = y1 - b, Y[3] = y1;
        U[0] = uv[0], U[1] = uv[0] + bu, U[2] = uv[1] - bu, U[3] = uv[1];
        V[0] = uv[2], V[1] = uv[2] - bv, V[2] = uv[3] + bv, V[3] = uv[3];
    }
    else
    {
        // A negative border moves the outer grid lines outward, both on screen and in texture:
        // with b = -4 the left column runs from x0 - 4 to x0.
        X[0] = x0 + b, X[1] = x0, X[2] = x1, X[3] = x1 - b;
        Y[0] = y0 + b, Y[1] = y0, Y[2] = y1, Y[3] = y1 - b;
        U[0] = uv[0] + bu, U[1] = uv[0], U[2] = uv[1], U[3] = uv[1] - bu;
        V[0] = uv[2] - bv, V[1] = uv[2], V[2] = uv[3], V[3] = uv[3] + bv;
    }
    // Nine cells, row j and column i, each between neighbouring grid lines.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            if (bRotated)
                quad(X[i], Y[j], X[i + 1], Y[j + 1], U[i], V[j], U[i + 1], V[j + 1]);
            else
                quad(X[i], Y[j], X[i + 1], Y[j + 1], U[i] + dL, V[j] - dT, U[i + 1] - dR, V[j + 1] + dB);
        }
}

void UISubPicture::SetDirty()
{
    if (mSkin && mSkin->mTexture)
        AcquireQueue(mSkin->mTexture);
}

void UISubPicture::OnTextureChanged(ITexture* pTexture)
{
    if (mSkin && pTexture && pTexture == mSkin->mTexture)
        AcquireQueue(pTexture);
}

bool UISubPicture::OnLayout(bool bChanged)
{
    // The inner region, which GetRegion gives to children, is inset by the face border, a negative
    // border insetting nothing; mBorder starts at 0, so only a non-zero border forces this layout.
    const int16_t b = mFace ? mFace->mBorder : 0;
    if (b != mBorder)
    {
        mBorder = b;
        const float fb = std::max<float>(b, 0);
        mInnerRegion.SetLeft(0, fb);
        mInnerRegion.SetTop(0, fb);
        mInnerRegion.SetRight(1, -fb);
        mInnerRegion.SetBottom(1, -fb);
        bChanged = true;
    }
    if (bChanged)
        mInnerRegion.Layout(mRegion, true);
    return bChanged;
}

void UISubPicture::DrawSelf(UIQueue* pQueue)
{
    ITexture* pTexture = mSkin ? mSkin->mTexture : nullptr;
    // Draws only with a face, into the queue of the skin's texture and this layer with no shader
    // owner.
    if (!pTexture || !mFace || !pQueue->Matches(pTexture, mLayer, nullptr))
        return;
    DrawImage(pQueue, pTexture);
}

void UISubPicture::SaveProperties(TreeNode& node)
{
    // Skin and Face are written even when empty; read back, an empty Skin clears the skin and an
    // empty Face clears the face.
    TreeNode* pSkin = node.AddChild("Skin");
    if (mSkin)
        pSkin->Value().SetString(mSkin->GetName());
    TreeNode* pFace = node.AddChild("Face");
    if (mFace)
        pFace->Value().SetString(mFace->mName);
    // The hot point goes out only with a non-zero angle, whereas UIPicture::SaveProperties always
    // writes it.
    if (mAngle != 0)
    {
        node.AddChild("Angle")->Value().SetFloat(mAngle);
        node.AddChild("HotPoint")->Value().SetFloat2(mHotPoint);
    }
}

void UIPicture::SetDirty()
{
    if (mTexture)
        AcquireQueue(mTexture);
}

void UIPicture::SetTexture(ITexture* pTexture)
{
    if (pTexture == mTexture)
        return;
    // The picture leaves the old texture's queue and joins the new one's, so both are marked.
    if (mTexture)
        AcquireQueue(mTexture);
    mTexture = pTexture;
    if (mTexture)
        AcquireQueue(mTexture);
}

void UIPicture::IgnoreAlpha(bool bOn)
{
    if (bOn == mIgnoreAlpha)
        return;
    mIgnoreAlpha = bOn;
    SetDirty();
}

void UIPicture::DrawSelf(UIQueue* pQueue)
{
    if (!mTexture || !pQueue->Matches(mTexture, mLayer, nullptr))
        return;
    // The flag is set on the whole queue, so it holds the value of the last picture drawn into it.
    pQueue->mOpaque = mIgnoreAlpha;
    DrawImage(pQueue, mTexture);
}

bool UIPicture::LoadProperties(const TreeNode& node)
{
    if (node.Name().IsEqualNoCase("Texture"))
    {
        String sValue;
        node.Value().ToString(sValue);
        SetTexture(mRoot ? mRoot->GetTexture(sValue) : nullptr);
        return true;
    }
    if (node.Name().IsEqualNoCase("Ignore Alpha"))
    {
        bool b = false;
        // A value that does not parse leaves the flag as it was yet still counts as handled.
        if (node.Value().GetBool(b))
            IgnoreAlpha(b);
        return true;
    }
    return UIImageBase::LoadProperties(node);
}

void UIPicture::SaveProperties(TreeNode& node)
{
    if (mTexture)
    {
        node.AddChild("Texture")->Value().SetString(mTexture->GetName());
        node.AddChild("Ignore Alpha")->Value().SetBool(mIgnoreAlpha);
    }
    if (mSkin)
        node.AddChild("Skin")->Value().SetString(mSkin->GetName());
    if (mFace)
        node.AddChild("Face")->Value().SetString(mFace->mName);
    if (mAngle != 0)
        node.AddChild("Angle")->Value().SetFloat(mAngle);
    node.AddChild("HotPoint")->Value().SetFloat2(mHotPoint);
}
} // namespace Nx
