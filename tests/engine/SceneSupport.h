// Scene objects for the core and scene tests: objects that queue themselves
// and log their draws, lights with plain parameter blocks, pick targets, and
// a fixture that owns a core over the recording fakes and a manual clock.
#pragma once

#include "testkit/engine/RecordingFakes.h"
#include "MathSupport.h"

#include "basic/NxBounds.h"
#include "basic/NxPlatform.h"
#include "core/NxCore.h"
#include "platform/Clock.h"
#include "scene/NxCamera.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

namespace NxTest
{
NX_CLASS_NAME(CLASS_DRAWABLE, "Drawable");

// Queues itself when its parent is visible, and logs each draw.
class Drawable : public Nx::Object
{
public:
    int32_t m_iGroup = 0;
    uint32_t m_uBatch = 0;
    float m_fDistance = 0;
    uint32_t m_uDraws = 1;
    uint32_t m_uUpdates = 0;
    CallLog* m_pLog = nullptr;

    Nx::ClassID GetClassID() const override { return CLASS_DRAWABLE; }
    bool IsOfClass(Nx::ClassID id) const override { return id == CLASS_DRAWABLE || Object::IsOfClass(id); }
    void Update() override { ++m_uUpdates; }
    bool Cull(Nx::CullContext* pContext, bool bParentVisible, bool bEnqueue) override
    {
        if (bParentVisible && bEnqueue)
            pContext->pRenderables->Push(Renderable{this, m_iGroup, m_uBatch, m_fDistance});
        return bParentVisible;
    }
    uint32_t Render(Nx::IGraphics*, Nx::ITechnique* pTechnique, bool) override
    {
        if (m_pLog)
            m_pLog->Add("draw " + std::string(GetName().c_str()) + " " + pTechnique->GetName().c_str());
        return m_uDraws;
    }
};

NX_CLASS_NAME(CLASS_TEST_LIGHT, "Test Light");

// A light that is always in the list.
class TestLight : public Nx::Object, public Nx::ILight
{
public:
    bool Cull(Nx::CullContext* pContext, bool, bool) override
    {
        pContext->pLights->Push(Entry{this, 0});
        return true;
    }
    Nx::ClassID GetClassID() const override { return CLASS_TEST_LIGHT; }
    uint32_t GetType() const override { return TYPE_POINT; }
    const Nx::Color4f* GetAmbient() const override { return &m_color; }
    const Nx::Color4f* GetDiffuse() const override { return &m_color; }
    const Nx::Color4f* GetSpecular() const override { return &m_color; }
    const Nx::Vector3f* GetPosition() const override { return &m_worldPosition; }
    const Nx::Vector3f* GetDirection() const override { return &m_worldPosition; }
    const Nx::Vector3f* GetAttenuation() const override { return &m_worldPosition; }
    const Nx::LightSpot* GetSpot() const override { return nullptr; }

private:
    Nx::Color4f m_color;
};

// Reports a pick hit at a set distance.
class PickTarget : public Nx::Object
{
public:
    explicit PickTarget(float fDistance) : m_fDistance(fDistance) { SetFlag(FLAG_PICKABLE, true); }
    bool Cull(Nx::CullContext*, bool bParentVisible, bool) override { return bParentVisible; }
    void Pick(const Nx::PickQuery*, Object** ppNearest, float* pfNearest) override
    {
        if (m_fDistance < *pfNearest)
        {
            *ppNearest = this;
            *pfNearest = m_fDistance;
        }
    }

private:
    float m_fDistance;
};

// A core over the four fakes, with the engine clock driven by hand.
class CoreFixture : public testing::Test
{
protected:
    CoreFixture() : m_source(m_clock), m_window(&m_log), m_graphics(&m_log), m_audio(&m_log), m_ui(&m_log)
    {
        Nx::ResetClock();
    }
    ~CoreFixture() override { Nx::ResetClock(); }

    void MakeCore(bool bWindow = true, bool bGraphics = true, bool bAudio = true, bool bUI = true)
    {
        m_pCore.reset(new Nx::Core(bWindow ? &m_window : nullptr, bGraphics ? &m_graphics : nullptr,
                                   bAudio ? &m_audio : nullptr, bUI ? &m_ui : nullptr));
    }
    Nx::Scene& GetScene() { return *m_pCore->GetScene(); }
    // A drawable child of the parent (the scene when null), named and logging.
    Drawable* AddDrawable(const char* pcName, Nx::Object* pParent = nullptr)
    {
        Drawable* p = new Drawable;
        p->SetName(pcName);
        p->SetCore(m_pCore.get());
        p->m_pLog = &m_log;
        p->SetParent(pParent ? pParent : &GetScene());
        return p;
    }
    // Advances the clock so that the next frame sees time pass.
    void Tick(uint32_t uMs = 16) { m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000); }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    CallLog m_log;
    FakeWindow m_window;
    FakeGraphics m_graphics;
    FakeAudio m_audio;
    FakeUI m_ui;
    std::unique_ptr<Nx::Core> m_pCore;
};
} // namespace NxTest
