/*
 * Reads, holds and writes a root's skins and sound tables. Loading a skin gets its texture from
 * the root and creates or updates faces by name. It then has the root refresh the old and new
 * textures, so widgets on them re-acquire their queues. Saving writes only faces that have a size.
 * Loading a sound table creates sources by name and turns each child into a sound instance once,
 * so playing is a lookup of source, then sound. Lookups are linear, case-sensitive name matches
 * under each list's lock.
 */
#include "ui/NxUISkin.h"

#include "audio/NxISound.h"
#include "basic/NxTreeNode.h"
#include "render/NxITexture.h"
#include "ui/NxUIRoot.h"

namespace Nx
{
namespace
{
bool ReadSkinShort2(const TreeValue& value, Vector2i& out)
{
    return value.GetShort2(out);
}
} // namespace

// With a 256x128 texture, a face at (64, 32) of size (32, 16) gives u 0.25 to 0.375 and v -0.25 to
// -0.375; the slider only calls this when both sides are positive.
void UIFace::GetUV(const Vector2i& textureSize, float afOut[4]) const
{
    const float w = textureSize.x, h = textureSize.y;
    afOut[0] = float(mPosition.x) / w;
    afOut[1] = float(mPosition.x + mSize.x) / w;
    afOut[2] = -float(mPosition.y) / h;
    afOut[3] = -float(mPosition.y + mSize.y) / h;
}

// Keys match without case, unknown keys are ignored, and a Border that parses is cut to 16 bits.
void UIFace::Load(const TreeNode& node)
{
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        if (sKey.IsEqualNoCase("Position"))
            ReadSkinShort2(child.Value(), mPosition);
        else if (sKey.IsEqualNoCase("Size"))
            ReadSkinShort2(child.Value(), mSize);
        else if (sKey.IsEqualNoCase("Border"))
        {
            int32_t iBorder;
            if (child.Value().GetInt(iBorder))
                mBorder = int16_t(iBorder);
        }
    }
}

UIFace* UISkin::FindFace(const String& sName)
{
    return sName.IsEmpty() ? nullptr : GetFace(sName, false);
}

UIFace* UISkin::GetFace(const String& sName, bool bCreate)
{
    // An empty name is never found or created. A new face has zero size, so Save leaves it out
    // until a document gives it one.
    if (sName.IsEmpty())
        return nullptr;
    UILockGuard guard(mFaceLock);
    for (UIFace* pFace : mFaces)
        if (pFace && pFace->mName == sName)
            return pFace;
    if (!bCreate)
        return nullptr;
    UIFace* pFace = new UIFace(sName);
    mFaces.Push(pFace);
    return pFace;
}

bool UISkin::Load(const TreeNode& node)
{
    // Reset first, so a document without a Serializable key leaves the skin saveable.
    mSerializable = true;
    bool bChanged = false;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        String sValue;
        child.Value().ToString(sValue);
        if (sKey.IsEqualNoCase("Texture"))
        {
            ITexture* pTexture = mRoot ? mRoot->GetTexture(sValue) : nullptr;
            if (pTexture != mTexture)
            {
                // The widgets still on the old texture ask for its queue first.
                if (mTexture && mRoot)
                    mRoot->RefreshTexture(mTexture);
                mTexture = pTexture;
                if (mTexture)
                {
                    // Save writes this texture's name under the skin, while the texture itself is
                    // marked not to be saved.
                    mTexture->SetFiltering(1);
                    mTexture->SetSerializable(false);
                }
                bChanged = true;
            }
        }
        else if (sKey.IsEqualNoCase("Face"))
        {
            if (UIFace* pFace = GetFace(sValue, true))
            {
                pFace->Load(child);
                bChanged = true;
            }
        }
        else if (sKey.IsEqualNoCase("Serializable"))
            child.Value().GetBool(mSerializable);
    }
    // One refresh after all keys covers every face this document changed.
    if (bChanged && mTexture && mRoot)
        mRoot->RefreshTexture(mTexture);
    return true;
}

bool UISkin::Save(TreeNode& node)
{
    if (!mSerializable)
        return false;
    TreeNode* pSkin = node.AddChild("Skin");
    pSkin->Value().SetString(mName);
    TreeNode* pTexture = pSkin->AddChild("Texture");
    if (mTexture)
        pTexture->Value().SetString(mTexture->GetName());
    UILockGuard guard(mFaceLock);
    for (UIFace* pFace : mFaces)
    {
        // Faces looked up but never loaded have zero size and are skipped; Border is written only
        // when nonzero.
        if (!pFace || !pFace->HasSize())
            continue;
        TreeNode* pOut = pSkin->AddChild("Face");
        pOut->Value().SetString(pFace->mName);
        pOut->AddChild("Position")->Value().SetShort2(pFace->mPosition);
        pOut->AddChild("Size")->Value().SetShort2(pFace->mSize);
        if (pFace->mBorder)
            pOut->AddChild("Border")->Value().SetInt(pFace->mBorder);
    }
    return true;
}

void UISound::UISource::Play(const String& sSound)
{
    UILockGuard guard(mSoundLock);
    // The first sound of that name wins; an unknown name plays nothing.
    for (NamedSound* p : mSounds)
        if (p && p->mName == sSound)
        {
            if (p->mInstance)
                p->mInstance->Play();
            return;
        }
}

void UISound::UISource::Load(const TreeNode& node)
{
    UIRoot* pRoot = mTable ? mTable->mRoot : nullptr;
    if (!pRoot)
        return;
    // Each child's name names the sound and its value names the resource the root resolves;
    // unresolved ones are skipped. Loading a source twice appends duplicates, and Play still finds
    // the first.
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        String sValue;
        child.Value().ToString(sValue);
        ISound* pSound = pRoot->GetSound(sValue);
        if (!pSound)
            continue;
        NamedSound* pNamed = new NamedSound;
        pNamed->mName = child.Name();
        pNamed->mInstance = pSound->Play(0, 0.0f, false, false);
        UILockGuard guard(mSoundLock);
        mSounds.Push(pNamed);
    }
}

UISound::UISource* UISound::GetSource(const String& sName, bool bCreate)
{
    UILockGuard guard(mSourceLock);
    for (UISource* p : mSources)
        if (p && p->mName == sName)
            return p;
    if (!bCreate)
        return nullptr;
    UISource* p = new UISource(this, sName);
    mSources.Push(p);
    return p;
}

void UISound::Play(const String& sSource, const String& sSound)
{
    // A missing source is not created here, so it plays nothing.
    if (UISource* p = GetSource(sSource, false))
        p->Play(sSound);
}

bool UISound::Load(const TreeNode& node)
{
    // Tables start unserializable; loading one makes it serializable unless the document says
    // otherwise.
    mSerializable = true;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        if (child.Name().IsEqualNoCase("Source"))
        {
            String sName;
            child.Value().ToString(sName);
            if (UISource* p = GetSource(sName, true))
                p->Load(child);
        }
        else if (child.Name().IsEqualNoCase("Serializable"))
            child.Value().GetBool(mSerializable);
    }
    return true;
}
} // namespace Nx
