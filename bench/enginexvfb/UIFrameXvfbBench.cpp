// The UI toolkit's every-widget document (the one its tests check) drawn at
// 800x600 in a real window on the X server bench.sh starts for this program,
// through Mesa's software renderer on this thread, each frame drawn by the
// engine core's frame path (the picture kept when nothing changed) and
// finished (glFinish) before its time is taken:
// - a frame with every queue rebuilt (every widget marked dirty, the text
//   area scrolled), beside the floor of a frame that only clears the window;
// - a frame where nothing changed (no queue is dirty: the kept picture in
//   one copy), beside the frame with every queue rebuilt;
// - the toolkit's and the core's own part of those two frames, without the
//   drawing.
#include "testkit/BenchPair.h"
#include "testkit/MesaPreload.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Window.h"
#include "scene/NxCamera.h"
#include "ui/NxUI.h"
#include "ui/NxUITextArea.h"
#include "window/NxGLWindow.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void FailUIFrame(const std::string& sWhy)
{
    std::fprintf(stderr, "UI frame benchmark: %s\n", sWhy.c_str());
    std::abort();
}

// An RGBA picture of 32 x 32 cells, each of its own colour with a lighter
// edge, as the document's faces are cut from.
bool WriteCells(const std::string& sPath, uint32_t uWidth, uint32_t uHeight)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(uWidth) * uHeight * 4);
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            const uint32_t uCell = (y / 32) * (uWidth / 32) + x / 32;
            const bool bEdge = x % 32 < 2 || y % 32 < 2 || x % 32 > 29 || y % 32 > 29;
            const uint8_t au[4] = {uint8_t(30 + uCell * 7), uint8_t(bEdge ? 230 : 100),
                                   uint8_t(210 - uCell * 3), 255};
            rgba.insert(rgba.end(), au, au + 4);
        }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = uWidth;
    image.height = uHeight;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, sPath.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The window, the graphics and the document's UI, in a scratch folder that
// holds the document's pictures.
class EveryWidgetWindow
{
public:
    static constexpr int WIDTH = 800, HEIGHT = 600;

    EveryWidgetWindow()
    {
        if (!std::getenv("DISPLAY"))
            FailUIFrame("no DISPLAY: bench.sh runs this program under its own X server");
        if (!m_kHere.Entered() || !WriteCells("skin.png", 256, 128) || !WriteCells("clip.png", 64, 64))
            FailUIFrame("no scratch folder for the document's pictures");
        dvtest::PreloadMesa();
        std::string sError;
        m_pSystem = plat::OpenSdlWindowSystem(&sError);
        if (!m_pSystem)
            FailUIFrame("no SDL video: " + sError);
        Nx::SetFontFolders({"/usr/share/fonts/truetype/wqy"});
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString("UI frame");
        node.AddChild("Size")->Value().SetShort2(Nx::Vector2i(WIDTH, HEIGHT));
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
        m_pWindow->SetGraphics(&m_kGL);
        if (!m_pWindow->Load(node))
            FailUIFrame("the window did not open");
        m_pWindow->BeginFrame();
        m_kGL.SetBackgroundColor(Nx::Color4f(0, 0, 0, 1));

        std::string sText = dvtest::GetFile(DV_SOURCE_DIR "/tests/engine/documents/every_widget.cs");
        Nx::TreeNode doc;
        if (sText.empty() ||
            !doc.LoadDocument(reinterpret_cast<uint8_t*>(&sText[0]), uint32_t(sText.size()), "document"))
            FailUIFrame("the every-widget document did not parse");
        m_pUI.reset(new Nx::UI(&m_kGL, nullptr));
        if (!m_pUI->Load(doc))
            FailUIFrame("the every-widget document did not load");
        m_pArea = static_cast<Nx::UITextArea*>(m_pUI->FindArea("text area", true));
        if (!m_pArea)
            FailUIFrame("the document has no text area");
        for (int i = 0; i < 40; ++i)
            m_pArea->AddParagraph(("第" + std::to_string(i) + "行 of the chat, long enough to wrap").c_str(),
                                  nullptr, Nx::Vector3f(1, 1, 0.5f), true);
        const Nx::Vector2i size(WIDTH, HEIGHT);
        m_pUI->OnResize(&size);
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_kGL, nullptr, m_pUI.get()));
        SteadyFrame();
        SteadyFrame();
    }
    ~EveryWidgetWindow()
    {
        m_pCore.reset();
        m_pUI.reset();
        m_kGL.ReleaseResources();
        m_kGL.BeginScene();
        m_pWindow->EndFrame();
        m_pWindow.reset();
        m_pSystem.reset();
    }

    // The UI drawn as it stands.
    void SteadyFrame()
    {
        SubmitFrame();
        Finish();
    }
    // The toolkit's and the core's part of a frame: the layout pass, then
    // the kept picture or the clear and the queues handed to the renderer,
    // which draws them by the finish.
    void SubmitFrame()
    {
        m_kGL.BeginScene();
        m_pUI->Update();
        m_pCore->DrawFrame(&m_kCamera);
    }
    static void Finish() { Nx::gl.glFinish(); }
    // Every queue rebuilt: every widget marked dirty, the text area
    // scrolled to another place.
    void RebuiltFrame()
    {
        MarkAll();
        SteadyFrame();
    }
    // Every widget's queue to be rebuilt by the next frame.
    void MarkAll()
    {
        for (uint32_t i = 0; i < m_pUI->GetAreaCount(); ++i)
            MarkDirty(m_pUI->GetAreaAt(i));
        m_pArea->SetScroll(float(++m_iScroll % 4) / 8);
    }
    // The floor: the window cleared.
    void EmptyFrame()
    {
        m_kGL.BeginScene();
        m_kGL.Clear(true, true, false);
        Nx::gl.glFinish();
    }

    static void MarkDirty(Nx::UIArea* pArea)
    {
        if (!pArea)
            return;
        pArea->SetDirty();
        for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
            MarkDirty(pArea->GetChildAt(i));
    }

    dvtest::ScratchFolder m_kFolder{"dv_ui_frame"};
    dvtest::WorkingFolder m_kHere{m_kFolder.Path()};
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    Nx::GLGraphics m_kGL;
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    std::unique_ptr<Nx::UI> m_pUI;
    std::unique_ptr<Nx::Core> m_pCore;
    Nx::Camera m_kCamera;
    Nx::UITextArea* m_pArea = nullptr;
    int m_iScroll = 0;
};

void BM_UIEveryWidgetFrame(benchmark::State& state)
{
    EveryWidgetWindow window;
    dvbench::PairTimer timer;
    for (auto _ : state)
        timer.Both([&] { window.RebuiltFrame(); }, [&] { window.EmptyFrame(); });
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_UIEveryWidgetFrame)->Unit(benchmark::kMillisecond);

void BM_UIEveryWidgetSteadyFrame(benchmark::State& state)
{
    EveryWidgetWindow window;
    dvbench::PairTimer timer;
    for (auto _ : state)
        timer.Both([&] { window.SteadyFrame(); }, [&] { window.RebuiltFrame(); });
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_UIEveryWidgetSteadyFrame)->Unit(benchmark::kMillisecond);

// The toolkit's and the core's own part of the same two frames (the layout
// pass, the check that nothing changed, the queues or the kept picture
// handed over), each frame drawn out untimed before the next, going first
// by turns.
void BM_UIEveryWidgetSteadyWork(benchmark::State& state)
{
    EveryWidgetWindow window;
    dvbench::PairTimer timer;
    bool bSteadyFirst = false;
    for (auto _ : state)
    {
        bSteadyFirst = !bSteadyFirst;
        for (int i = 0; i < 2; ++i)
        {
            if ((i == 0) == bSteadyFirst)
                timer.Path([&] { window.SubmitFrame(); });
            else
            {
                window.MarkAll();
                timer.Base([&] { window.SubmitFrame(); });
            }
            window.Finish();
        }
    }
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_UIEveryWidgetSteadyWork)->Unit(benchmark::kMillisecond);
} // namespace
