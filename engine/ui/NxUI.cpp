/*
 * Implements the UI root's link to the engine: resource lookups go through the graphics and audio
 * objects, and the clock is the platform's elapsed time. Widgets fill a CustomQueue's vertex
 * array, and BuildQueue copies it into a vertex buffer and frees the array. Between BeginRender
 * and EndRender, DrawQueue draws each built queue as quads with a fixed 2D state.
 */
#include "ui/NxUI.h"

#include "audio/NxIAudio.h"
#include "basic/NxPlatform.h"
#include "render/NxIGraphics.h"
#include "render/NxVertexTypes.h"
#include "render/NxIShader.h"
#include "render/NxIVBO.h"

namespace Nx
{
namespace
{
// The stride of every stream read from a queue's buffer.
constexpr uint32_t VERTEX_BYTES = sizeof(IUI::Vertex);

// With a buffer bound, stream pointers are byte offsets into that buffer, so an offset is passed
// as a pointer.
const void* ByteOffset(uintptr_t uOffset)
{
    return reinterpret_cast<const void*>(uOffset);
}
} // namespace

UI::CustomQueue::~CustomQueue()
{
    if (mVBO && mGraphics)
        mGraphics->ReleaseVBO(mVBO);
}

UI::UI(IGraphics* pGraphics, IAudio* pAudio) : mGraphics(pGraphics), mAudio(pAudio) {}

UI::~UI()
{
    // The queues use the graphics object: they go before this class does.
    Clear();
}

float UI::GetTime()
{
    return GetElapsedSeconds();
}

ITexture* UI::GetTexture(const String& sName)
{
    // Each lookup yields null when the engine object is missing; the true argument asks for
    // creation on request.
    return mGraphics ? mGraphics->GetTexture(sName, true) : nullptr;
}

IFont* UI::GetFont(const String& sName)
{
    return mGraphics ? mGraphics->GetFont(sName, true) : nullptr;
}

IShader* UI::GetShader(const String& sName)
{
    return mGraphics ? mGraphics->GetShader(sName, true) : nullptr;
}

ISound* UI::GetSound(const String& sName)
{
    return mAudio ? mAudio->GetSound(sName, true) : nullptr;
}

UIQueue* UI::CreateQueue()
{
    return new CustomQueue(mGraphics);
}

void UI::BuildQueue(UIQueue* pQueue)
{
    if (!pQueue)
        return;
    CustomQueue* pCustom = static_cast<CustomQueue*>(pQueue);
    // The vertex count is recorded before upload and is what DrawQueue draws.
    pCustom->mVertexCount = pCustom->mVertices.Count();
    if (pCustom->mVertexCount != 0)
    {
        // The buffer is created on the first non-empty build and kept for later builds.
        if (!pCustom->mVBO && mGraphics)
            pCustom->mVBO = mGraphics->CreateVBO();
        if (IVBO* pVBO = pCustom->mVBO)
        {
            // The old contents are released before new data is set between Lock and Unlock.
            pVBO->Release();
            pVBO->Lock();
            pVBO->SetData(pCustom->mVertices.Data(), pCustom->mVertexCount * VERTEX_BYTES, IVBO::KIND_VERTEX,
                          pCustom->mStream);
            pVBO->Unlock();
        }
        else
            pCustom->mVertexCount = 0;
    }
    else if (pCustom->mVBO)
        pCustom->mVBO->Release();
    // The client-side copy is dropped after every build; HasContent still reports the uploaded
    // vertices through the count.
    pCustom->mVertices.Free();
}

void UI::BeginRender()
{
    IGraphics* g = mGraphics;
    if (!g)
        return;
    // Fixed 2D state: no fog, depth, stencil, lighting or material, and streams the UI vertex does
    // not carry are unbound.
    g->SetFog(false);
    g->SetDepthTest(false);
    g->SetDepthWrite(false);
    g->SetColorWrite(true);
    g->SetAlphaTest(false);
    g->SetStencilTest(false);
    g->SetWireframe(false);
    g->SetLighting(LIGHTING_OFF);
    g->SetCulling(CULL_BACK);
    g->SetMaterial(nullptr);
    for (uint32_t uStream : {ATTRIBUTE_TEXCOORD1, ATTRIBUTE_TANGENT, ATTRIBUTE_NORMAL, ATTRIBUTE_BONE_INDEX,
                             ATTRIBUTE_BONE_WEIGHT})
        g->SetVertexStream(uStream, nullptr, nullptr, 0, 0, 0);
    g->Set3DMode(0);
}

uint32_t UI::DrawQueue(UIQueue* pQueue)
{
    IGraphics* g = mGraphics;
    if (!pQueue || !g)
        return 0;
    CustomQueue* pCustom = static_cast<CustomQueue*>(pQueue);
    if (pCustom->mVertexCount == 0)
        return 0;
    // Opaque queues are drawn without blending.
    g->SetBlending(pCustom->mOpaque ? BLEND_OFF : BLEND_NORMAL);
    g->SetTexture(0, pCustom->mTexture);
    // The UI vertex layout: a 2D position at byte 0, texture coordinates at byte 8 and four colour
    // bytes at byte 16.
    g->SetVertexStream(ATTRIBUTE_TEXCOORD0, pCustom->mVBO, ByteOffset(8), COMPONENT_FLOAT, 2, VERTEX_BYTES);
    g->SetVertexStream(ATTRIBUTE_COLOR, pCustom->mVBO, ByteOffset(16), COMPONENT_UNSIGNED_BYTE, 4,
                       VERTEX_BYTES);
    g->SetVertexStream(ATTRIBUTE_POSITION, pCustom->mVBO, ByteOffset(0), COMPONENT_FLOAT, 2, VERTEX_BYTES);
    UIArea* pOwner = pCustom->mShaderOwner;
    // The owning area's shader is active only around this one draw.
    if (pOwner)
        pOwner->BeginShader(g);
    uint32_t uDrawn = g->DrawArrays(PRIMITIVE_QUADS, pCustom->mVertexCount);
    if (pOwner)
        pOwner->EndShader(g);
    return uDrawn;
}

void UI::EndRender()
{
    IGraphics* g = mGraphics;
    if (!g)
        return;
    // Unbinds the texture, shader and the three streams DrawQueue bound.
    g->SetTexture(0, nullptr);
    g->SetShader(nullptr, false);
    for (uint32_t uStream : {ATTRIBUTE_TEXCOORD0, ATTRIBUTE_COLOR, ATTRIBUTE_POSITION})
        g->SetVertexStream(uStream, nullptr, nullptr, 0, 0, 0);
    g->SetShader(nullptr, false);
}
} // namespace Nx
