// Two small drawing widgets: a movie clip ("Movie Clip") plays the cells of
// a grid in one texture as a frame animation; a shaded area ("Shaded Area")
// fills its rectangle through a shader of its own, with textures on numbered
// units, in a queue of its own.
#pragma once

#include "basic/NxArray.h"
#include "ui/NxUIArea.h"

namespace Nx
{
class IShader;

NX_CLASS_NAME(CLASS_UI_MOVIE_CLIP, "Movie Clip");
NX_CLASS_NAME(CLASS_UI_SHADED_AREA, "Shaded Area");

class UIMovieClip : public UIArea
{
public:
    enum : uint32_t
    {
        PLAYING = 1,
        PAUSED = 2,
        STOPPED = 3,
        NO_FRAME = 0xFFFFFFFFu,
    };

    static ClassID TypeName() { return CLASS_UI_MOVIE_CLIP; }
    ~UIMovieClip() override;
    ClassID GetClassID() const override { return CLASS_UI_MOVIE_CLIP; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_MOVIE_CLIP || UIArea::IsOfClass(id); }
    void SetDirty() override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;

    void Set(const String& sSource, const Vector2i& dimension, uint32_t uFrames, float fInterval, bool bLoop,
             bool bReverse);
    void SetSource(const String& sName);
    // First is 1-based; one outside 1 .. the frame count counts as 1.
    void Start(uint32_t uFirst = 1);
    void Stop();
    void Pause();
    void Restart();
    uint32_t GetState() const { return mPlayState; }
    // The texture rectangle of a frame; false (nothing stored) without a
    // grid, or while the texture has no size.
    bool ComputeFrame(uint32_t uFrame);

    String mSource;
    ITexture* mTexture = nullptr;
    uint32_t mShownFrame = NO_FRAME;
    float mFrameRect[4] = {0, 0, 0, 0}; // left, right, top, bottom
    bool mHasFrameRect = false;
    Vector2i mDimension; // rows, columns
    uint32_t mFrameCount = 0;
    float mInterval = 0;
    bool mLoop = false;
    bool mReverse = false;
    uint32_t mPlayState = STOPPED;
    float mElapsed = 0;
};

class UIShadedArea : public UIArea
{
public:
    // Texture units above this are refused.
    static constexpr uint32_t MAX_UNITS = 8;

    static ClassID TypeName() { return CLASS_UI_SHADED_AREA; }
    ClassID GetClassID() const override { return CLASS_UI_SHADED_AREA; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_SHADED_AREA || UIArea::IsOfClass(id); }
    void SetDirty() override { GetQueue(nullptr, mLayer, this); }
    void DrawSelf(UIQueue* pQueue) override;
    void BeginShader(IGraphics* pGraphics) override;
    bool UsesShader() const override { return mShader != nullptr; }
    void EndShader(IGraphics* pGraphics) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    void SetShader(IShader* pShader);
    // False, with a log line, for a unit of MAX_UNITS or more.
    bool SetTexture(uint32_t uUnit, ITexture* pTexture);

    IShader* mShader = nullptr;
    Array<ITexture*> mTextures;
};
} // namespace Nx
