// The text area: adding 256 paragraphs of 200 characters and laying them
// out into lines (the draw after the adds builds them all), against a
// baseline that counts the same widths at the same break points without
// making lines, in the same run; and a draw pass while the full area
// scrolls, reported on its own. The font is FreeType's on the inert OpenGL
// table; the UI draws into the null graphics.
#include "testkit/BenchPair.h"
#include "testkit/engine/GraphicsFakes.h"

#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "font/NxIFont.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLGraphics.h"
#include "platform/Clock.h"
#include "ui/NxUI.h"
#include "ui/NxUITextArea.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int PARAGRAPHS = 256;
constexpr int CHARACTERS = 200;
constexpr float AREA_WIDTH = 400, AREA_HEIGHT = 300;

Nx::GLGraphics& FontGraphics()
{
    struct Setup
    {
        Setup()
        {
            Nx::LogOpen(nullptr); // page uploads fail without a driver; no log file for that
            Nx::GLState().caps.uMaxTextureSize = 2048;
        }
    };
    static Setup s_setup;
    static Nx::GLGraphics s_graphics;
    return s_graphics;
}

// Paragraphs of words of 1 to 11 letters, the same every run.
std::vector<Nx::String> Paragraphs()
{
    std::vector<Nx::String> out;
    uint32_t uSeed = 12345;
    for (int p = 0; p < PARAGRAPHS; ++p)
    {
        std::string s;
        while (s.size() < size_t(CHARACTERS))
        {
            uSeed = uSeed * 1103515245u + 12345u;
            const int iLength = 1 + int((uSeed >> 16) % 11);
            for (int i = 0; i < iLength && s.size() < size_t(CHARACTERS); ++i)
                s.push_back(char('a' + (uSeed >> (i % 16)) % 26));
            if (s.size() < size_t(CHARACTERS))
                s.push_back(' ');
        }
        out.emplace_back(s.c_str());
    }
    return out;
}

struct Area
{
    plat::ManualClock clock;
    plat::ScopedClockSource source{clock};
    NxTest::NullGraphics graphics;
    Nx::UI ui{&graphics, nullptr};
    Nx::UITextArea* area = nullptr;
    Nx::IFont* font = nullptr;

    Area()
    {
        Nx::ResetClock();
        clock.AdvanceSeconds(10);
        Nx::UpdateClock();
        font = FontGraphics().GetFont("DejaVuSans 12", true);
        Nx::Vector2i size(1024, 768);
        ui.OnResize(&size);
        Nx::UIArea* frame = ui.GetArea("Frame", "frame", false);
        area = static_cast<Nx::UITextArea*>(frame->GetChild("Text Area", "chat", false));
        area->mRegion.SetRect(10, 10, AREA_WIDTH, AREA_HEIGHT, true);
        area->SetFont(font);
        ui.Update();
        ui.Render();
    }
    void Fill(const std::vector<Nx::String>& paragraphs)
    {
        area->Clear();
        for (const Nx::String& s : paragraphs)
            area->AddParagraph(s, nullptr, Nx::Vector3f(1, 1, 1), false);
        ui.Update();
        ui.Render();
    }
};

// The widths the layout counts, at the same break points, with no lines made.
uint32_t CountLines(Nx::IFont* pFont, const std::vector<Nx::WString>& paragraphs)
{
    uint32_t uLines = 0;
    const uint32_t w = uint32_t(AREA_WIDTH);
    for (const Nx::WString& s : paragraphs)
    {
        uint32_t pos = 0;
        for (;;)
        {
            const uint32_t n = pFont->CountCharsInWidth(s, w, pos, Nx::WString::END, false, false, true);
            if (n == 0)
                break;
            uint32_t uNext = pos + n;
            if (uNext < s.Length())
                for (uint32_t i = uNext; i > pos; --i)
                    if (s.CharAt(i) <= 32)
                    {
                        uNext = i + 1;
                        break;
                    }
            ++uLines;
            if (uNext >= s.Length())
                break;
            pos = uNext;
        }
    }
    return uLines;
}

void BM_TextAreaAddAndLayOut(benchmark::State& state)
{
    Area a;
    if (!a.font)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const std::vector<Nx::String> paragraphs = Paragraphs();
    std::vector<Nx::WString> wide;
    for (const Nx::String& s : paragraphs)
        wide.emplace_back(s);
    a.Fill(paragraphs); // every glyph made before the timing
    if (a.area->GetLineCount() != CountLines(a.font, wide))
    {
        state.SkipWithError("the baseline counts other lines than the area makes");
        return;
    }
    dvbench::PairTimer timer;
    for (auto _ : state)
        timer.Both([&] { a.Fill(paragraphs); }, [&] { benchmark::DoNotOptimize(CountLines(a.font, wide)); });
    timer.Report(state, 1, "ms");
    state.counters["lines"] = double(a.area->GetLineCount());
}
BENCHMARK(BM_TextAreaAddAndLayOut)->Unit(benchmark::kMillisecond);

void BM_TextAreaDrawWhileScrolling(benchmark::State& state)
{
    Area a;
    if (!a.font)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    a.Fill(Paragraphs());
    int i = 0;
    for (auto _ : state)
    {
        a.area->SetScroll(float(i++ % 100) / 100);
        a.ui.Update();
        benchmark::DoNotOptimize(a.ui.Render());
    }
}
BENCHMARK(BM_TextAreaDrawWhileScrolling)->Unit(benchmark::kMicrosecond);
} // namespace
