// The core's choice between drawing a frame afresh and presenting the kept
// picture of the last one, against recording fakes: only a frame of the UI
// alone is kept, and any input, scene object, UI change or refusal of the
// graphics object means a full draw.
//
// The graphics object's copies of that picture against the recording table,
// at level 1.0: where the driver blits, the picture goes to and from a
// framebuffer object of its own by blits that turn it over, past the
// caller's bindings and switches, which go back as they were; any doubt (no
// blit extension or entry, a multisampled window, an incomplete object) keeps
// the copy and the quad, without a word in the log; the object goes with
// the texture.
#include "SceneSupport.h"
#include "TestSupport.h"

#include "core/NxCore.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "scene/NxCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

using KeptCalls = std::vector<std::string>;

const char* const s_pcBlittingDriver =
    "GL_EXT_framebuffer_object GL_EXT_framebuffer_blit GL_ARB_framebuffer_sRGB";

// A 640 x 480 window of a scripted driver; the graphics object goes before
// the recorder.
struct KeptFrameRecorded
{
    explicit KeptFrameRecorded(const char* pcExtensions,
                               const std::function<void(Nx::GlRecorder&)>& script = {})
    {
        Nx::ResetCapabilitiesForTests();
        rec.SetString(GL_VERSION, "4.5 (Compatibility Profile)");
        rec.SetString(GL_EXTENSIONS, pcExtensions);
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 4096);
        rec.SetAnswer("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_COMPLETE_EXT);
        if (script)
            script(rec);
        pGraphics.reset(new Nx::GLGraphics);
        EXPECT_TRUE(pGraphics->Initialize());
        pGraphics->SetViewport(Nx::Vector2i(640, 480));
        rec.Clear();
    }
    ~KeptFrameRecorded()
    {
        pGraphics.reset();
        Nx::ResetCapabilitiesForTests();
    }
    static bool Has(const KeptCalls& calls, const std::string& s)
    {
        return std::find(calls.begin(), calls.end(), s) != calls.end();
    }
    static bool HasNamed(const KeptCalls& calls, const std::string& sName)
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& s)
                           { return s.compare(0, sName.size() + 1, sName + "(") == 0; });
    }
    // Whether the calls hold these in this order, others between.
    static bool InOrder(const KeptCalls& calls, const KeptCalls& wanted)
    {
        auto it = calls.begin();
        for (const std::string& s : wanted)
        {
            it = std::find(it, calls.end(), s);
            if (it == calls.end())
                return false;
            ++it;
        }
        return true;
    }

    NxTest::LogCapture log;
    Nx::GlRecorder rec;
    std::unique_ptr<Nx::GLGraphics> pGraphics;
};

TEST(KeptFrameRecorded, TurnedBlitsCopyThePicturePastTheCallersState)
{
    KeptFrameRecorded f(s_pcBlittingDriver,
                        [](Nx::GlRecorder& rec)
                        {
                            // The caller left its own framebuffers bound, the scissor test and
                            // sRGB writing on (every switch answers on) and red masked.
                            rec.SetInteger(GL_READ_FRAMEBUFFER_BINDING_EXT, 7);
                            rec.SetInteger(GL_DRAW_FRAMEBUFFER_BINDING_EXT, 9);
                            rec.SetAnswer("glIsEnabled", 1);
                            rec.SetInteger(GL_COLOR_WRITEMASK, 0);
                        });
    const std::string sBefore = f.log.Text();
    ASSERT_TRUE(f.pGraphics->KeepFrame());
    const uint32_t uTexture = Nx::GLState().uKeptFrameTexture, uObject = Nx::GLState().uKeptFrameFramebuffer;
    ASSERT_NE(0u, uObject);
    const std::string sObject = std::to_string(uObject), sTexture = std::to_string(uTexture);
    const KeptCalls kept = f.rec.Take();
    // Stored in the window's byte order, attached, and the window turned into it.
    EXPECT_TRUE(f.Has(kept, "glTexImage2D(3553,0,6408,1024,1024,0,32993,5121,0)"));
    EXPECT_TRUE(f.Has(kept, "glFramebufferTexture2DEXT(36160,36064,3553," + sTexture + ",0)"));
    EXPECT_TRUE(
        f.InOrder(kept, {"glBindFramebufferEXT(36008,0)", "glBindFramebufferEXT(36009," + sObject + ")",
                         "glBlitFramebufferEXT(0,0,640,480,0,480,640,0,16384,9728)"}));
    EXPECT_FALSE(f.HasNamed(kept, "glCopyTexSubImage2D"));

    ASSERT_TRUE(f.pGraphics->PresentKeptFrame());
    const KeptCalls presented = f.rec.Take();
    EXPECT_TRUE(
        f.InOrder(presented, {"glDisable(3089)", "glDisable(36281)", "glColorMask(1,1,1,1)",
                              "glBindFramebufferEXT(36008," + sObject + ")", "glBindFramebufferEXT(36009,0)",
                              "glBlitFramebufferEXT(0,0,640,480,0,480,640,0,16384,9728)",
                              "glBindFramebufferEXT(36008,7)", "glBindFramebufferEXT(36009,9)",
                              "glEnable(3089)", "glEnable(36281)", "glColorMask(0,1,1,1)"}))
        << ::testing::PrintToString(presented);
    EXPECT_FALSE(f.HasNamed(presented, "glBegin"));
    EXPECT_EQ(sBefore, f.log.Text());

    // The object goes with the texture.
    f.pGraphics->ReleaseResources();
    const KeptCalls released = f.rec.Take();
    EXPECT_TRUE(f.Has(released, "glDeleteFramebuffersEXT(1,[" + sObject + "])"));
    EXPECT_TRUE(f.Has(released, "glDeleteTextures(1,[" + sTexture + "])"));
    EXPECT_EQ(0u, Nx::GLState().uKeptFrameFramebuffer);
    EXPECT_EQ(0u, Nx::GLState().uKeptFrameTexture);
}

TEST(KeptFrameRecorded, AnyDoubtKeepsTheQuadQuietly)
{
    const struct
    {
        const char* pcName;
        const char* pcExtensions;
        std::function<void(Nx::GlRecorder&)> script;
        // Whether an object was made (and deleted) before the doubt showed.
        bool bObjectMade;
    } cases[] = {
        {"no blit extension", "GL_EXT_framebuffer_object GL_EXT_framebuffer_blitz", {}, false},
        {"no framebuffer objects", "GL_EXT_framebuffer_blit", {}, false},
        {"no blit entry", s_pcBlittingDriver,
         [](Nx::GlRecorder& rec) { rec.SetMissing("glBlitFramebufferEXT"); }, false},
        {"multisampled window", s_pcBlittingDriver,
         [](Nx::GlRecorder& rec) { rec.SetInteger(GL_SAMPLE_BUFFERS, 1); }, false},
        {"incomplete object", s_pcBlittingDriver,
         [](Nx::GlRecorder& rec)
         { rec.SetAnswer("glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_UNSUPPORTED_EXT); },
         true},
    };
    for (const auto& c : cases)
    {
        KeptFrameRecorded f(c.pcExtensions, c.script);
        const std::string sBefore = f.log.Text();
        ASSERT_TRUE(f.pGraphics->KeepFrame()) << c.pcName;
        EXPECT_EQ(0u, Nx::GLState().uKeptFrameFramebuffer) << c.pcName;
        const KeptCalls kept = f.rec.Take();
        EXPECT_EQ(c.bObjectMade, f.HasNamed(kept, "glGenFramebuffersEXT")) << c.pcName;
        EXPECT_EQ(c.bObjectMade, f.HasNamed(kept, "glDeleteFramebuffersEXT")) << c.pcName;
        // The storage the quad samples, given last, and the window copied into it.
        EXPECT_TRUE(f.InOrder(kept, {"glTexImage2D(3553,0,32856,1024,1024,0,6408,5121,0)",
                                     "glCopyTexSubImage2D(3553,0,0,0,0,0,640,480)"}))
            << c.pcName;
        EXPECT_FALSE(f.HasNamed(kept, "glBlitFramebufferEXT")) << c.pcName;
        ASSERT_TRUE(f.pGraphics->PresentKeptFrame()) << c.pcName;
        const KeptCalls presented = f.rec.Take();
        EXPECT_TRUE(f.Has(presented, "glBegin(7)")) << c.pcName;
        EXPECT_FALSE(f.HasNamed(presented, "glBlitFramebufferEXT")) << c.pcName;
        EXPECT_EQ(sBefore, f.log.Text()) << c.pcName;
    }
}
} // namespace
