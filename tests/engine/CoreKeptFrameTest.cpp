// The core's choice between drawing a frame afresh and presenting the kept
// picture of the last one, against recording fakes: only a frame of the UI
// alone is kept, and any input, scene object, UI change or refusal of the
// graphics object means a full draw.
#include "SceneSupport.h"

#include "core/NxCore.h"
#include "scene/NxCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using NxTest::CallLog;

class KeepingGraphics : public NxTest::FakeGraphics
{
public:
    using FakeGraphics::FakeGraphics;
    bool KeepFrame() override
    {
        m_pKeepLog->Add("KeepFrame");
        return m_bKeeps;
    }
    bool PresentKeptFrame() override
    {
        m_pKeepLog->Add("PresentKeptFrame");
        return m_bPresents;
    }
    CallLog* m_pKeepLog = nullptr;
    bool m_bKeeps = true, m_bPresents = true;
};

class SteadyUI : public NxTest::FakeUI
{
public:
    using FakeUI::FakeUI;
    bool IsUnchangedSinceRender() override { return m_bUnchanged; }
    bool m_bUnchanged = true;
};

class CoreKeptFrame : public NxTest::CoreFixture
{
protected:
    CoreKeptFrame()
    {
        m_keeping.m_pKeepLog = &m_log;
        m_pCore.reset(new Nx::Core(&m_window, &m_keeping, nullptr, &m_steady));
    }
    // One frame after time passed: what it did, in order, of the calls that
    // tell a drawn frame from a presented one.
    std::vector<std::string> Frame()
    {
        Tick();
        m_log.Clear();
        EXPECT_TRUE(m_pCore->Frame(&m_camera));
        return m_log.Only({"KeepFrame", "PresentKeptFrame", "Clear(", "ui.Render", "EndScene"});
    }

    KeepingGraphics m_keeping{&m_log};
    SteadyUI m_steady{&m_log};
    Nx::Camera m_camera;
    const std::vector<std::string> m_drawn{"Clear(111)", "ui.Render", "KeepFrame", "EndScene"};
    const std::vector<std::string> m_presented{"PresentKeptFrame", "EndScene"};
};

TEST_F(CoreKeptFrame, AnUnchangedFrameIsTheKeptPictureInOneCopy)
{
    // The first frame has nothing kept to show.
    EXPECT_EQ(m_drawn, Frame());
    EXPECT_EQ(m_presented, Frame());
    EXPECT_EQ(m_presented, Frame());
    // The UI changed: drawn and kept again.
    m_steady.m_bUnchanged = false;
    EXPECT_EQ(std::vector<std::string>({"Clear(111)", "ui.Render", "KeepFrame", "EndScene"}), Frame());
    m_steady.m_bUnchanged = true;
    EXPECT_EQ(m_presented, Frame());
    // The graphics object finds its side changed (or has nothing kept).
    m_keeping.m_bPresents = false;
    EXPECT_EQ(
        std::vector<std::string>({"PresentKeptFrame", "Clear(111)", "ui.Render", "KeepFrame", "EndScene"}),
        Frame());
    m_keeping.m_bPresents = true;
    // A frame it could not keep is never presented.
    m_keeping.m_bKeeps = false;
    m_steady.m_bUnchanged = false;
    EXPECT_EQ(m_drawn, Frame());
    m_keeping.m_bKeeps = true;
    m_steady.m_bUnchanged = true;
    EXPECT_EQ(m_drawn, Frame());
    EXPECT_EQ(m_presented, Frame());
}

TEST_F(CoreKeptFrame, AnyInputMeansAFullDraw)
{
    const Nx::Vector2i position(5, 5), movement(1, 0), size(640, 480);
    struct Case
    {
        const char* pcName;
        std::function<void(Nx::Core&)> send;
    } cases[] = {
        {"char", [](Nx::Core& c) { c.OnChar('a'); }},
        {"key", [&](Nx::Core& c) { c.OnKey(&position, 'A', true); }},
        {"move", [&](Nx::Core& c) { c.OnMouseMove(&position, &movement); }},
        {"wheel", [&](Nx::Core& c) { c.OnMouseWheel(&position, 1.0f); }},
        {"resize", [&](Nx::Core& c) { c.OnResize(&size); }},
    };
    Frame();
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_presented, Frame()) << c.pcName;
        c.send(*m_pCore);
        EXPECT_EQ(m_drawn, Frame()) << c.pcName;
    }
    EXPECT_EQ(m_presented, Frame());
}

TEST_F(CoreKeptFrame, AFrameWithTheSceneIsNeverKept)
{
    Frame();
    EXPECT_EQ(m_presented, Frame());
    Nx::Object* pObject = AddDrawable("a");
    // Drawn, and not kept: the scene moves with its camera and its effects.
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<std::string> calls = Frame();
        EXPECT_EQ(0u, std::count(calls.begin(), calls.end(), "KeepFrame")) << i;
        EXPECT_EQ(0u, std::count(calls.begin(), calls.end(), "PresentKeptFrame")) << i;
        EXPECT_EQ(1u, m_log.Count("Clear(111)")) << i;
    }
    pObject->SetParent(nullptr);
    delete pObject;
    EXPECT_EQ(m_drawn, Frame());
    EXPECT_EQ(m_presented, Frame());
}

TEST_F(CoreKeptFrame, AMinimisedWindowDrawsNothingAndKeepsNothing)
{
    Frame();
    m_window.m_bMinimized = true;
    EXPECT_EQ(std::vector<std::string>({"EndScene"}), Frame());
    m_window.m_bMinimized = false;
    EXPECT_EQ(m_drawn, Frame());
    EXPECT_EQ(m_presented, Frame());
}
} // namespace
