// A render queue: the quads of every widget below one frame that share a
// texture, a layer and a shader owner. Widgets append quads to it while their
// frame rebuilds it; the UI builds it into a vertex buffer and draws it.
#pragma once

#include "basic/NxArray.h"
#include "ui/NxIUI.h"

#include <cstdint>

namespace Nx
{
class ITexture;
class UIArea;

class UIQueue
{
public:
    virtual ~UIQueue() {}
    virtual bool HasContent() const { return mVertices.Count() != 0; }

    // Whether a widget of this texture, layer and shader owner draws here.
    bool Matches(const ITexture* pTexture, uint32_t uLayer, const UIArea* pShaderOwner) const
    {
        return mTexture == pTexture && mLayer == uLayer && mShaderOwner == pShaderOwner;
    }
    // One quad, corners in the order given.
    void AddQuad(const IUI::Vertex& a, const IUI::Vertex& b, const IUI::Vertex& c, const IUI::Vertex& d)
    {
        mVertices.Push(a);
        mVertices.Push(b);
        mVertices.Push(c);
        mVertices.Push(d);
    }
    // An axis-aligned quad: (left, top), (left, bottom), (right, bottom), (right, top).
    void AddRect(float fLeft, float fTop, float fRight, float fBottom, float uLeft, float vTop, float uRight,
                 float vBottom, Color4ub colour)
    {
        AddQuad(IUI::Vertex{fLeft, fTop, uLeft, vTop, colour},
                IUI::Vertex{fLeft, fBottom, uLeft, vBottom, colour},
                IUI::Vertex{fRight, fBottom, uRight, vBottom, colour},
                IUI::Vertex{fRight, fTop, uRight, vTop, colour});
    }

    ITexture* mTexture = nullptr;
    UIArea* mShaderOwner = nullptr;
    Array<IUI::Vertex> mVertices;
    bool mStream = false;
    bool mDirty = false;
    uint32_t mLayer = 0;
    // Drawn with blending off (pictures that ignore alpha set it while they draw).
    bool mOpaque = false;
};
} // namespace Nx
