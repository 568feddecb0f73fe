// Sprites of the GUI toolkit: a region of a GuiTexture drawn into a Cairo
// context at a position, with hot spot, flips, scale and rotation. The region
// is kept as the texture coordinates of a quad of four vertices; drawing maps
// the quad's source rectangle onto its destination rectangle. A sprite also
// carries the frame clock its animations (gui/hgeAnimation.h) run on.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

class GuiTexture;

struct hgeVertex
{
    float x, y, z;
    uint32_t col;
    float tx, ty;
};

struct hgeQuad
{
    hgeVertex v[4];
    GuiTexture* tex; // not owned
};

struct hgeRect
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool bClean = true; // empty: the next Extend sets all four edges

    void Clear() { bClean = true; }
    void Extend(float x, float y);
    bool Contains(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
    bool Overlaps(const hgeRect& other) const;
};

class hgeSprite
{
public:
    enum
    {
        KIND_SPRITE = 0,
        KIND_ANIMATION = 1,
        KIND_GIF = 2,
        KIND_DIY = 3,
    };
    enum
    {
        MODE_REV = 1,
        MODE_PINGPONG = 2,
        MODE_LOOP = 4,
    };

    hgeSprite(GuiTexture* pTexture, float x, float y, float w, float h);
    hgeSprite(const hgeSprite&) = default;
    hgeSprite& operator=(const hgeSprite&) = default;
    virtual ~hgeSprite() = default;

    virtual bool IsAnimation() const { return false; }
    virtual void Play() {}
    virtual void Stop() { m_bPlaying = false; }
    virtual void StopAt(int nFrame)
    {
        m_bPlaying = false;
        SetFrame(nFrame);
    }
    virtual void Continue(int) { m_bPlaying = true; }
    virtual void Update(float) {}
    virtual void SetPlayMode(int) {}
    virtual void SetFrame(int) {}
    virtual bool IsPlaying() const { return m_bPlaying; }
    virtual void SetFps(float fFps) { fSpeed = 1.0f / fFps; }
    virtual void SetFrameCount(int n) { nFrames = n; }
    virtual int GetPlayMode() const { return m_nMode; }
    virtual float GetFps() const { return 1.0f / fSpeed; }
    virtual int GetCurrentFrame() const { return nCurFrame; }
    virtual int GetFrameCount() const { return nFrames; }
    virtual float GetLength() const { return 0.0f; }

    void Render(cairo_t* pCr, float x, float y);
    void RenderTransformed(cairo_t* pCr, float x, float y, float fRot, float fHScale, float fVScale = 0.0f);
    void RenderStretched(cairo_t* pCr, float x1, float y1, float x2, float y2);
    void RenderCorners(cairo_t* pCr, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                       float y3);
    // A pattern of the frame repeated from (x, y) over w x h.
    void RenderTiled(cairo_t* pCr, float x, float y, float w, float h);
    void RenderAsPlaced(cairo_t* pCr);
    void Place(float x, float y);

    void SetImage(GuiTexture* pTexture);
    void SetRegion(float x, float y, float w, float h, bool bAdjustSize = true);
    void SetVertexColour(uint32_t col, int nVertex = -1);
    void SetVertexZ(float z, int nVertex = -1);
    void ApplyFlip(bool bX, bool bY, bool bHotSpot);
    void SetHotSpot(float x, float y)
    {
        hotX = x;
        hotY = y;
    }
    void SetScale(float h, float v)
    {
        m_fHScale = h;
        m_fVScale = v;
    }
    void SetRotation(float fDegrees) { m_fRotation = fDegrees; }
    void SetOnFinished(std::function<void()> fn) { m_onFinished = std::move(fn); }
    // Called when an animation moves to another frame (its owner repaints).
    void SetOnFrameChanged(std::function<void()> fn) { m_onFrameChanged = std::move(fn); }
    void InvokeFinished()
    {
        if (m_onFinished)
            m_onFinished();
    }

    GuiTexture* GetTexture() const { return m_quad.tex; }
    const hgeQuad& GetQuad() const { return m_quad; }
    int GetKind() const { return m_nKind; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetTimeSinceLastFrame() const { return fSinceLastFrame; }
    // The frame's rectangle in the image, from the quad (negative sizes when flipped).
    void GetSourceRect(int& x, int& y, int& w, int& h) const;
    // The four corners of the region around the hot spot, transformed and moved to (x, y).
    hgeRect* GetTransformedBounds(float x, float y, float fRot, float fHScale, float fVScale,
                                  hgeRect* pRect) const;

protected:
    // Draws the quad: its source rectangle onto its destination, rotated about its
    // centre by degrees when positive.
    void RenderQuad(cairo_t* pCr, float fRot) const;
    void _SetCorners(float x1, float y1, float x2, float y2);
    void _SetTexCoords(float x1, float y1, float x2, float y2);
    void _ReapplyFlip();
    // Direction and first frame for the current mode.
    void _Rewind();
    void _Play();
    void _SetPlayMode(int nMode);
    // The GIF and list animations' step: dt in seconds, delays in milliseconds.
    void _StepTimed(float fDeltaTime, const std::function<int(int)>& delayOf);
    void _FrameChanged()
    {
        if (m_onFrameChanged)
            m_onFrameChanged();
    }

    int m_nKind = KIND_SPRITE;
    hgeQuad m_quad;
    float tx, ty, width, height;
    float tex_width, tex_height;
    float hotX = 0.0f, hotY = 0.0f;
    bool m_bFlipX = false, m_bFlipY = false, m_bFlipHotSpot = false;
    float m_fHScale = 1.0f, m_fVScale = 1.0f;
    float m_fRotation = 0.0f;
    int orig_width = 0;
    bool m_bPlaying = false;
    float fSpeed = 0.0f;
    float fSinceLastFrame = 0.0f;
    int m_nMode = 0;
    int nDelta = 0;
    int nFrames = 0;
    int nCurFrame = 0;
    std::function<void()> m_onFinished;
    std::function<void()> m_onFrameChanged;
};

// One free function per sprite operation; each does nothing (or returns 0, -1 for
// SpriteGetPlayMode, 0.0 for the float getters) on a null sprite.
void SpritePlace(hgeSprite* p, float x, float y);
void SpriteSetImage(hgeSprite* p, GuiTexture* pTexture);
void SpriteSetRegion(hgeSprite* p, float x, float y, float w, float h);
int SpriteIsAnimation(hgeSprite* p);
void SpritePlay(hgeSprite* p);
void SpriteStop(hgeSprite* p);
void SpriteContinue(hgeSprite* p);
void SpriteUpdate(hgeSprite* p, float fDeltaTime);
void SpriteSetPlayMode(hgeSprite* p, int nMode);
void SpriteSetFrame(hgeSprite* p, int nFrame);
int SpriteIsPlaying(hgeSprite* p);
void SpriteSetFps(hgeSprite* p, float fFps);
void SpriteSetFrameCount(hgeSprite* p, int nFrames);
int SpriteGetPlayMode(hgeSprite* p);
float SpriteGetFps(hgeSprite* p);
int SpriteGetCurrentFrame(hgeSprite* p);
int SpriteGetFrameCount(hgeSprite* p);
float SpriteGetLength(hgeSprite* p);
void SpriteSetScale(hgeSprite* p, float h, float v);
void SpriteSetRotation(hgeSprite* p, float fDegrees);
// Acts only on a list animation, whose frame addition is empty.
void SpriteAddFrame(hgeSprite* p, GuiTexture* pTexture, float x, float y, float w, float h, int nDelay);
// The two further entries, of three and of six arguments: they return 0.
int SpriteReserved3(hgeSprite* p, int a, int b);
int SpriteReserved6(hgeSprite* p, int a, int b, int c, int d, int e);
