/*
 * Holds a sprite as a textured quad whose four vertices carry normalised texture coordinates of a
 * source region and screen corners. It draws by mapping that region of the texture's surface onto
 * the box between corners 0 and 2. Place and the render calls set the corners from the hot spot,
 * scale or given points, and RenderQuad and RenderTiled read them back as pixel rectangles. Flips
 * swap texture coordinates between vertices and are redone whenever the region is laid out again.
 * The Sprite* functions do nothing or return a default for null.
 */
#include "gui/hgeSprite.h"

#include "gui/GuiTexture.h"
#include "gui/hgeAnimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Truncated toward zero, as the drawing does; values within a hair of an integer
// (the texture coordinates' float round trip) count as that integer.
int Trunc(float f)
{
    // 29.9996 becomes 30, while 29.7 and -29.7 truncate to 29 and -29.
    const float r = std::round(f);
    return std::fabs(f - r) < 1e-3f ? (int)r : (int)f;
}

bool HasImage(const GuiTexture* pTex)
{
    return pTex && pTex->m_pImage && pTex->m_pImage->GetSurface();
}
} // namespace

// ---------------------------------------------------------------- hgeRect

void hgeRect::Extend(float x, float y)
{
    // The first point after Clear sets both corners; later points only widen the box.
    if (bClean)
    {
        x1 = x2 = x;
        y1 = y2 = y;
        bClean = false;
        return;
    }
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
    y1 = std::min(y1, y);
    y2 = std::max(y2, y);
}

bool hgeRect::Overlaps(const hgeRect& o) const
{
    // Twice the centre distance is compared with the sum of sizes on each axis, using strictly
    // less. So boxes that only touch, such as 0..10 and 10..20, do not overlap.
    return std::fabs((x1 + x2) - (o.x1 + o.x2)) < (x2 - x1) + (o.x2 - o.x1) &&
           std::fabs((y1 + y2) - (o.y1 + o.y2)) < (y2 - y1) + (o.y2 - o.y1);
}

// ---------------------------------------------------------------- hgeSprite

hgeSprite::hgeSprite(GuiTexture* pTexture, float x, float y, float w, float h)
    : tx(x), ty(y), width(w), height(h)
{
    // Without a sized texture the divisor is 1, so the texture coordinates hold pixels and nothing
    // divides by zero.
    const bool bSized = pTexture && pTexture->m_nWidth > 0 && pTexture->m_nHeight > 0;
    tex_width = bSized ? (float)pTexture->m_nWidth : 1.0f;
    tex_height = bSized ? (float)pTexture->m_nHeight : 1.0f;
    m_quad.tex = pTexture;
    for (hgeVertex& v : m_quad.v)
    {
        v.x = v.y = 0.0f;
        v.z = 0.5f;
        v.col = 0xFFFFFFFFu;
    }
    _SetTexCoords(x / tex_width, y / tex_height, (x + w) / tex_width, (y + h) / tex_height);
}

void hgeSprite::_SetTexCoords(float x1, float y1, float x2, float y2)
{
    // Vertex order is top-left, top-right, bottom-right, bottom-left; _SetCorners uses the same
    // order.
    m_quad.v[0].tx = x1;
    m_quad.v[0].ty = y1;
    m_quad.v[1].tx = x2;
    m_quad.v[1].ty = y1;
    m_quad.v[2].tx = x2;
    m_quad.v[2].ty = y2;
    m_quad.v[3].tx = x1;
    m_quad.v[3].ty = y2;
}

void hgeSprite::_SetCorners(float x1, float y1, float x2, float y2)
{
    m_quad.v[0].x = x1;
    m_quad.v[0].y = y1;
    m_quad.v[1].x = x2;
    m_quad.v[1].y = y1;
    m_quad.v[2].x = x2;
    m_quad.v[2].y = y2;
    m_quad.v[3].x = x1;
    m_quad.v[3].y = y2;
}

void hgeSprite::_ReapplyFlip()
{
    // The flags are cleared so ApplyFlip sees an unflipped quad and swaps afresh; with them
    // cleared, the hot spot is left as it is.
    const bool bX = m_bFlipX, bY = m_bFlipY, bHotSpot = m_bFlipHotSpot;
    m_bFlipX = m_bFlipY = false;
    ApplyFlip(bX, bY, bHotSpot);
}

void hgeSprite::GetSourceRect(int& x, int& y, int& w, int& h) const
{
    const GuiTexture* pTex = m_quad.tex;
    const float fw = pTex ? (float)pTex->m_nWidth : 0.0f, fh = pTex ? (float)pTex->m_nHeight : 0.0f;
    // Pixels come from corners 0 and 2, and a flipped quad gives a negative size. For example,
    // v0.tx 0.75 and v2.tx 0.25 on a 100-wide texture give x 75 and w -50. Without a texture every
    // value is 0.
    x = Trunc(fw * m_quad.v[0].tx);
    y = Trunc(fh * m_quad.v[0].ty);
    w = Trunc(fw * (m_quad.v[2].tx - m_quad.v[0].tx));
    h = Trunc(fh * (m_quad.v[2].ty - m_quad.v[0].ty));
}

void hgeSprite::RenderQuad(cairo_t* pCr, float fRot) const
{
    if (!pCr || !HasImage(m_quad.tex))
        return;
    const GuiImage* pImage = m_quad.tex->m_pImage;
    int sx, sy, sw, sh;
    GetSourceRect(sx, sy, sw, sh);
    const hgeVertex& a = m_quad.v[0];
    const hgeVertex& c = m_quad.v[2];
    // The destination is the axis-aligned box from corner 0 to corner 2; corners 1 and 3 are not
    // read.
    const int dx = Trunc(a.x), dy = Trunc(a.y), dw = Trunc(c.x - a.x), dh = Trunc(c.y - a.y);
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // The part of the source rectangle inside the image, and where it lands.
    const int ix0 = std::max(std::min(sx, sx + sw), 0),
              ix1 = std::min(std::max(sx, sx + sw), pImage->GetWidth());
    const int iy0 = std::max(std::min(sy, sy + sh), 0),
              iy1 = std::min(std::max(sy, sy + sh), pImage->GetHeight());
    if (ix0 >= ix1 || iy0 >= iy1)
        return;
    // fx and fy are destination pixels per source pixel, negative on a flipped axis. ua..ub and
    // va..vb are where the clipped part lands.
    const double fx = (double)dw / sw, fy = (double)dh / sh;
    const double ua = dx + (ix0 - sx) * fx, ub = dx + (ix1 - sx) * fx;
    const double va = dy + (iy0 - sy) * fy, vb = dy + (iy1 - sy) * fy;

    cairo_save(pCr);
    // Rotation is in degrees about the quad's centre.
    if (fRot > 0.0f)
    {
        const double cx = (a.x + c.x) / 2.0, cy = (a.y + c.y) / 2.0;
        cairo_translate(pCr, cx, cy);
        cairo_rotate(pCr, fRot * M_PI / 180.0);
        cairo_translate(pCr, -cx, -cy);
    }
    cairo_surface_t* pSub =
        cairo_surface_create_for_rectangle(pImage->GetSurface(), ix0, iy0, ix1 - ix0, iy1 - iy0);
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pSub);
    // User space to the part's pixels: p = sx + (u - dx) * sw / dw - ix0.
    cairo_matrix_t m;
    // Example: source x 0..50 drawn into destination 100..200 gives fx 2, and u 150 maps to (150 -
    // 100) / 2, pixel 25 of the part.
    cairo_matrix_init(&m, 1.0 / fx, 0, 0, 1.0 / fy, sx - ix0 - dx / fx, sy - iy0 - dy / fy);
    cairo_pattern_set_matrix(pPattern, &m);
    // Nearest keeps pixels exact when the size is unchanged and there is no rotation angle; any
    // scale filters bilinearly.
    const bool bOneToOne = std::abs(sw) == std::abs(dw) && std::abs(sh) == std::abs(dh) && fRot <= 0.0f;
    cairo_pattern_set_filter(pPattern, bOneToOne ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // PAD repeats edge pixels, so bilinear samples at the part's border do not fade into
    // transparency.
    cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
    cairo_set_source(pCr, pPattern);
    cairo_rectangle(pCr, std::min(ua, ub), std::min(va, vb), std::fabs(ub - ua), std::fabs(vb - va));
    cairo_fill(pCr);
    cairo_pattern_destroy(pPattern);
    cairo_surface_destroy(pSub);
    cairo_restore(pCr);
}

void hgeSprite::Render(cairo_t* pCr, float x, float y)
{
    // Without rotation or scale, the sprite is placed at its hot spot and drawn directly;
    // otherwise the transformed path sets scaled corners.
    if (m_fRotation == 0.0f && m_fHScale == 1.0f && m_fVScale == 1.0f)
    {
        Place(x, y);
        RenderQuad(pCr, 0.0f);
    }
    else
        RenderTransformed(pCr, x, y, m_fRotation, m_fHScale, m_fVScale);
}

void hgeSprite::RenderTransformed(cairo_t* pCr, float x, float y, float fRot, float fHScale, float fVScale)
{
    if (fVScale == 0.0f)
        fVScale = fHScale;
    // The hot spot stays at (x, y) while the sprite scales around it: hot spot 10, width 40 and
    // scale 2 at x 100 give 80 to 160.
    _SetCorners(x - hotX * fHScale, y - hotY * fVScale, x + (width - hotX) * fHScale,
                y + (height - hotY) * fVScale);
    RenderQuad(pCr, fRot);
}

void hgeSprite::RenderStretched(cairo_t* pCr, float x1, float y1, float x2, float y2)
{
    _SetCorners(x1, y1, x2, y2);
    RenderQuad(pCr, m_fRotation);
}

void hgeSprite::RenderCorners(cairo_t* pCr, float x0, float y0, float x1, float y1, float x2, float y2,
                              float x3, float y3)
{
    const float afX[4] = {x0, x1, x2, x3}, afY[4] = {y0, y1, y2, y3};
    for (int i = 0; i < 4; ++i)
    {
        m_quad.v[i].x = afX[i];
        m_quad.v[i].y = afY[i];
    }
    RenderQuad(pCr, 0.0f);
}

void hgeSprite::RenderTiled(cairo_t* pCr, float x, float y, float w, float h)
{
    if (!pCr || !HasImage(m_quad.tex))
        return;
    const GuiImage* pImage = m_quad.tex->m_pImage;
    int sx, sy, sw, sh;
    GetSourceRect(sx, sy, sw, sh);
    const int ix0 = std::max(std::min(sx, sx + sw), 0),
              ix1 = std::min(std::max(sx, sx + sw), pImage->GetWidth());
    const int iy0 = std::max(std::min(sy, sy + sh), 0),
              iy1 = std::min(std::max(sy, sy + sh), pImage->GetHeight());
    // Tiling takes the clipped region as it lies in the image, so a flipped sprite tiles
    // unflipped, and each tile is drawn at one-to-one scale.
    if (ix0 >= ix1 || iy0 >= iy1 || w <= 0.0f || h <= 0.0f)
        return;
    // The frame as a surface of its own, so that repeating wraps at its edges.
    cairo_surface_t* pTile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ix1 - ix0, iy1 - iy0);
    cairo_t* pTileCr = cairo_create(pTile);
    // SOURCE copies the pixels with their alpha instead of blending them onto the new surface.
    cairo_set_operator(pTileCr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(pTileCr, pImage->GetSurface(), -ix0, -iy0);
    cairo_paint(pTileCr);
    cairo_destroy(pTileCr);

    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pTile);
    cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pPattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pPattern, &m);
    cairo_save(pCr);
    cairo_set_source(pCr, pPattern);
    cairo_rectangle(pCr, x, y, w, h);
    cairo_fill(pCr);
    cairo_restore(pCr);
    cairo_pattern_destroy(pPattern);
    cairo_surface_destroy(pTile);
}

void hgeSprite::RenderAsPlaced(cairo_t* pCr)
{
    RenderQuad(pCr, 0.0f);
}

void hgeSprite::Place(float x, float y)
{
    // The top-left corner is the point minus the hot spot; the size is the sprite's width and
    // height, unscaled.
    _SetCorners(x - hotX, y - hotY, x + width - hotX, y + height - hotY);
}

void hgeSprite::SetImage(GuiTexture* pTexture)
{
    m_quad.tex = pTexture;
    const bool bSized = pTexture && pTexture->m_nWidth > 0 && pTexture->m_nHeight > 0;
    const float tw = bSized ? (float)pTexture->m_nWidth : 1.0f,
                th = bSized ? (float)pTexture->m_nHeight : 1.0f;
    // Normalised coordinates are rescaled so the same pixel region still applies: 0.5 on a
    // 100-wide texture is pixel 50, and on a 200-wide one it becomes 0.25, still pixel 50.
    if (tw != tex_width || th != tex_height)
    {
        for (hgeVertex& v : m_quad.v)
        {
            v.tx *= tex_width / tw;
            v.ty *= tex_height / th;
        }
        tex_width = tw;
        tex_height = th;
    }
}

void hgeSprite::SetRegion(float x, float y, float w, float h, bool bAdjustSize)
{
    tx = x;
    ty = y;
    // Without bAdjustSize the drawn size stays while the texture region takes the new w and h, so
    // the region is scaled into the old size.
    if (bAdjustSize)
    {
        width = w;
        height = h;
    }
    _SetTexCoords(x / tex_width, y / tex_height, (x + w) / tex_width, (y + h) / tex_height);
    _ReapplyFlip();
}

void hgeSprite::SetVertexColour(uint32_t col, int nVertex)
{
    // -1 sets all four vertices, 0 to 3 sets one, and any other index sets none.
    for (int i = 0; i < 4; ++i)
        if (nVertex == -1 || nVertex == i)
            m_quad.v[i].col = col;
}

void hgeSprite::SetVertexZ(float z, int nVertex)
{
    for (int i = 0; i < 4; ++i)
        if (nVertex == -1 || nVertex == i)
            m_quad.v[i].z = z;
}

void hgeSprite::ApplyFlip(bool bX, bool bY, bool bHotSpot)
{
    // The hot spot is un-mirrored under the old hot-spot setting, then mirrored under the new one;
    // both steps use the flip flags from before this call.
    if (m_bFlipHotSpot && m_bFlipX)
        hotX = width - hotX;
    if (m_bFlipHotSpot && m_bFlipY)
        hotY = height - hotY;
    m_bFlipHotSpot = bHotSpot;
    if (m_bFlipHotSpot && m_bFlipX)
        hotX = width - hotX;
    if (m_bFlipHotSpot && m_bFlipY)
        hotY = height - hotY;
    if (bX != m_bFlipX)
    {
        // A horizontal flip swaps left and right vertices (0 with 1, 3 with 2); the vertical flip
        // below swaps top and bottom.
        std::swap(m_quad.v[0].tx, m_quad.v[1].tx);
        std::swap(m_quad.v[0].ty, m_quad.v[1].ty);
        std::swap(m_quad.v[3].tx, m_quad.v[2].tx);
        std::swap(m_quad.v[3].ty, m_quad.v[2].ty);
        m_bFlipX = !m_bFlipX;
    }
    if (bY != m_bFlipY)
    {
        std::swap(m_quad.v[0].tx, m_quad.v[3].tx);
        std::swap(m_quad.v[0].ty, m_quad.v[3].ty);
        std::swap(m_quad.v[1].tx, m_quad.v[2].tx);
        std::swap(m_quad.v[1].ty, m_quad.v[2].ty);
        m_bFlipY = !m_bFlipY;
    }
}

hgeRect* hgeSprite::GetTransformedBounds(float x, float y, float fRot, float fHScale, float fVScale,
                                         hgeRect* pRect) const
{
    if (fVScale == 0.0f)
        fVScale = fHScale;
    // pRect must be non-null; it is cleared so the first corner starts the box.
    pRect->Clear();
    // These are the corners relative to (x, y) before rotation, scaled about the hot spot as in
    // RenderTransformed.
    const float tx1 = -hotX * fHScale, ty1 = -hotY * fVScale;
    const float tx2 = (width - hotX) * fHScale, ty2 = (height - hotY) * fVScale;
    const float afX[4] = {tx1, tx2, tx2, tx1}, afY[4] = {ty1, ty1, ty2, ty2};
    // fRot goes into cos and sin as radians.
    const float fCos = std::cos(fRot), fSin = std::sin(fRot);
    for (int i = 0; i < 4; ++i)
    {
        if (fRot != 0.0f)
            pRect->Extend(afX[i] * fCos - afY[i] * fSin + x, afX[i] * fSin + afY[i] * fCos + y);
        else
            pRect->Extend(afX[i] + x, afY[i] + y);
    }
    return pRect;
}

// ---------------------------------------------------------------- free functions

void SpritePlace(hgeSprite* p, float x, float y)
{
    if (p)
        p->Place(x, y);
}
void SpriteSetImage(hgeSprite* p, GuiTexture* pTexture)
{
    if (p)
        p->SetImage(pTexture);
}
void SpriteSetRegion(hgeSprite* p, float x, float y, float w, float h)
{
    if (p)
        p->SetRegion(x, y, w, h, true);
}
int SpriteIsAnimation(hgeSprite* p)
{
    return p && p->IsAnimation() ? 1 : 0;
}
void SpritePlay(hgeSprite* p)
{
    if (p)
        p->Play();
}
void SpriteStop(hgeSprite* p)
{
    if (p)
        p->Stop();
}
void SpriteContinue(hgeSprite* p)
{
    if (p)
        p->Continue(-1);
}
void SpriteUpdate(hgeSprite* p, float fDeltaTime)
{
    if (p)
        p->Update(fDeltaTime);
}
void SpriteSetPlayMode(hgeSprite* p, int nMode)
{
    if (p)
        p->SetPlayMode(nMode);
}
void SpriteSetFrame(hgeSprite* p, int nFrame)
{
    if (p)
        p->SetFrame(nFrame);
}
int SpriteIsPlaying(hgeSprite* p)
{
    return p && p->IsPlaying() ? 1 : 0;
}
void SpriteSetFps(hgeSprite* p, float fFps)
{
    if (p)
        p->SetFps(fFps);
}
void SpriteSetFrameCount(hgeSprite* p, int nFrames)
{
    if (p)
        p->SetFrameCount(nFrames);
}
int SpriteGetPlayMode(hgeSprite* p)
{
    // A null sprite gives -1 as its play mode, while the other getters return 0.
    return p ? p->GetPlayMode() : -1;
}
float SpriteGetFps(hgeSprite* p)
{
    return p ? p->GetFps() : 0.0f;
}
int SpriteGetCurrentFrame(hgeSprite* p)
{
    return p ? p->GetCurrentFrame() : 0;
}
int SpriteGetFrameCount(hgeSprite* p)
{
    return p ? p->GetFrameCount() : 0;
}
float SpriteGetLength(hgeSprite* p)
{
    return p ? p->GetLength() : 0.0f;
}
void SpriteSetScale(hgeSprite* p, float h, float v)
{
    if (p)
        p->SetScale(h, v);
}
void SpriteSetRotation(hgeSprite* p, float fDegrees)
{
    if (p)
        p->SetRotation(fDegrees);
}
void SpriteAddFrame(hgeSprite* p, GuiTexture* pTexture, float x, float y, float w, float h, int nDelay)
{
    // The kind check is what permits the static_cast; other sprites ignore added frames.
    if (p && p->GetKind() == hgeSprite::KIND_DIY)
        static_cast<hgeDiyAnimation*>(p)->AddFrame(pTexture, x, y, w, h, nDelay);
}
int SpriteReserved3(hgeSprite*, int, int)
{
    return 0;
}
int SpriteReserved6(hgeSprite*, int, int, int, int, int)
{
    return 0;
}
