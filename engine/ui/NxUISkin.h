// Skins and UI sounds. A skin is one texture with named rectangles in it (its
// faces); a sound table holds named sources, each with named sounds that
// widgets play on events ("in", "out", "down", "up" of the source "button").
// Both belong to the UI root and are read from a UI document.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"
#include "ui/NxUILock.h"

#include <cstdint>

namespace Nx
{
class ISoundInstance;
class ITexture;
class TreeNode;
class UIRoot;

class UIFace
{
public:
    explicit UIFace(const String& sName) : mName(sName) {}
    // (uLeft, uRight, vTop, vBottom) on a texture of that size; v is negated.
    void GetUV(const Vector2i& textureSize, float afOut[4]) const;
    bool HasSize() const { return mSize.x != 0 || mSize.y != 0; }
    void Load(const TreeNode& node);

    String mName;
    Vector2i mPosition;
    Vector2i mSize;
    int16_t mBorder = 0;
};

class UISkin
{
public:
    UISkin(UIRoot* pRoot, const String& sName) : mRoot(pRoot), mName(sName) {}

    UIFace* FindFace(const String& sName);
    // The face, added empty when missing and asked to create.
    UIFace* GetFace(const String& sName, bool bCreate);
    void SetName(const String& sName) { mName = sName; }
    const String& GetName() const { return mName; }
    ITexture* GetTexture() const { return mTexture; }
    bool Load(const TreeNode& node);
    bool Save(TreeNode& node);
    void SetSerializable(bool b) { mSerializable = b; }
    bool IsSerializable() const { return mSerializable; }

    UIRoot* mRoot;
    String mName;
    bool mSerializable = true;
    ITexture* mTexture = nullptr;
    PointerArray<UIFace> mFaces;
    UILock mFaceLock{"face list"};
};

class UISound
{
public:
    class UISource
    {
    public:
        struct NamedSound
        {
            String mName;
            ISoundInstance* mInstance = nullptr;
        };

        UISource(UISound* pTable, const String& sName) : mTable(pTable), mName(sName) {}
        void Play(const String& sSound);
        void Load(const TreeNode& node);

        UISound* mTable;
        String mName;
        PointerArray<NamedSound> mSounds;
        UILock mSoundLock{"named-sound list"};
    };

    UISound(UIRoot* pRoot, const String& sName) : mRoot(pRoot), mName(sName) {}

    UISource* GetSource(const String& sName, bool bCreate);
    void Play(const String& sSource, const String& sSound);
    bool Load(const TreeNode& node);
    void SetSerializable(bool b) { mSerializable = b; }
    const String& GetName() const { return mName; }

    UIRoot* mRoot;
    String mName;
    PointerArray<UISource> mSources;
    UILock mSourceLock{"source list"};
    bool mSerializable = false;
};
} // namespace Nx
