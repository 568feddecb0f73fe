// The UI root bound to the engine's graphics and audio objects: the clock,
// resources by name, and the render path. Widgets append quads to render
// queues; this class builds a queue into a vertex buffer and draws it with a
// fixed 2D state.
#pragma once

#include "ui/NxUIRoot.h"

namespace Nx
{
class IAudio;
class IGraphics;
class IVBO;

class UI : public UIRoot
{
public:
    // The queue kind this class makes: a vertex buffer and a vertex count.
    class CustomQueue : public UIQueue
    {
    public:
        explicit CustomQueue(IGraphics* pGraphics) : mGraphics(pGraphics) {}
        // Hands the buffer back to the graphics object.
        ~CustomQueue() override;
        bool HasContent() const override { return mVertices.Count() != 0 || mVertexCount > 0; }

        IGraphics* mGraphics;
        IVBO* mVBO = nullptr;
        uint32_t mVertexCount = 0;
    };

    UI(IGraphics* pGraphics, IAudio* pAudio);
    ~UI() override;

    float GetTime() override;
    ITexture* GetTexture(const String& sName) override;
    IFont* GetFont(const String& sName) override;
    IShader* GetShader(const String& sName) override;
    ISound* GetSound(const String& sName) override;
    UIQueue* CreateQueue() override;
    void BuildQueue(UIQueue* pQueue) override;
    void BeginRender() override;
    uint32_t DrawQueue(UIQueue* pQueue) override;
    void EndRender() override;

    IGraphics* GetGraphics() const { return mGraphics; }
    IAudio* GetAudio() const { return mAudio; }

    IGraphics* mGraphics;
    IAudio* mAudio;
};
} // namespace Nx
