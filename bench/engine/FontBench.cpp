// Fonts: BuildQuads of a 40-character line beside a loop that emits the same
// quads from a glyph table computed beforehand, in the same run; and the
// first use of 3,000 GBK characters in a fresh font at two sizes, glyph
// pages growing as they fill. The graphics object runs on the inert OpenGL table, so page
// textures are made and filled in memory without a driver.
#include "basic/NxLog.h"
#include "font/NxFontFiles.h"
#include "font/NxIFont.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLGraphics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const char* const LINE = "The quick brown fox jumps over a lazy dog";

struct Setup
{
    Setup()
    {
        Nx::LogOpen(nullptr); // page uploads fail without a driver; no log file for that
        Nx::GLState().caps.uMaxTextureSize = 2048;
    }
};

Nx::GLGraphics& Graphics()
{
    static Setup s_setup;
    static Nx::GLGraphics s_graphics;
    return s_graphics;
}

void BM_BuildQuadsLine(benchmark::State& state)
{
    Nx::IFont* pFont = Graphics().GetFont("DejaVuSans 16", true);
    if (!pFont)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const Nx::WString line(LINE);
    pFont->GetWidth(line, 0, Nx::WString::END, false); // every glyph made before the timing
    Nx::Array<Nx::UIVertex> vertices;
    for (auto _ : state)
    {
        vertices.Clear();
        pFont->BuildQuads(vertices, pFont->GetPage(0), Nx::Vector2f(10, 40), Nx::Color4ub(255, 255, 255, 255),
                          line, 0, Nx::WString::END, Nx::IFont::TAGS_APPLY, nullptr);
        benchmark::DoNotOptimize(vertices.Data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * line.Length());
}
BENCHMARK(BM_BuildQuadsLine);

// The same quads from a table of each character's glyph metrics.
void BM_BuildQuadsLineBaseline(benchmark::State& state)
{
    Nx::IFont* pFont = Graphics().GetFont("DejaVuSans 16", true);
    if (!pFont)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    struct Entry
    {
        float fOffsetX, fOffsetY, fWidth, fRows, s0, t0, s1, t1, fAdvance;
    };
    std::vector<Entry> table(128);
    for (char16_t c = 32; c < 128; ++c)
    {
        Nx::IGlyph* p = pFont->GetGlyph(c);
        table[c] = Entry{float(p->GetOffset().x), float(p->GetOffset().y), float(p->GetSize().x),
                         float(p->GetSize().y),   p->GetTexCoordMin().x,   p->GetTexCoordMin().y,
                         p->GetTexCoordMax().x,   p->GetTexCoordMax().y,   p->GetAdvance().x};
    }
    const Nx::WString line(LINE);
    const Nx::Color4ub colour(255, 255, 255, 255);
    Nx::Array<Nx::UIVertex> vertices;
    for (auto _ : state)
    {
        vertices.Clear();
        float x = 10;
        const float y = 40;
        for (uint32_t i = 0; i < line.Length(); ++i)
        {
            const Entry& e = table[line.CharAt(i) & 127];
            const float x0 = x + e.fOffsetX, x1 = x0 + e.fWidth, y0 = y - e.fOffsetY, y1 = y0 + e.fRows;
            vertices.Push(Nx::UIVertex{x0, y0, e.s0, e.t0, colour});
            vertices.Push(Nx::UIVertex{x0, y1, e.s0, e.t1, colour});
            vertices.Push(Nx::UIVertex{x1, y1, e.s1, e.t1, colour});
            vertices.Push(Nx::UIVertex{x1, y0, e.s1, e.t0, colour});
            x += e.fAdvance;
        }
        benchmark::DoNotOptimize(vertices.Data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * line.Length());
}
BENCHMARK(BM_BuildQuadsLineBaseline);

// 3,000 characters of the GBK hanzi rows, as UTF-16.
Nx::WString GbkCharacters()
{
    std::string s;
    for (int iLead = 0xB0; iLead <= 0xF7 && s.size() < 6000; ++iLead)
        for (int iTrail = 0xA1; iTrail <= 0xFE && s.size() < 6000; ++iTrail)
        {
            s.push_back(char(iLead));
            s.push_back(char(iTrail));
        }
    Nx::WString out;
    Nx::ConvertToWide(s.data(), uint32_t(s.size()), out);
    return out;
}

void BM_FirstUseOf3000GbkCharacters(benchmark::State& state)
{
    const Nx::WString text = GbkCharacters();
    Graphics();
    uint32_t uPages = 0;
    for (auto _ : state)
    {
        // A fresh font each time: the pages are the graphics object's, found again by name.
        std::unique_ptr<Nx::IFont> pFont(
            Nx::CreateFont(Nx::String(0, "wqy-zenhei %d", int(state.range(0))), &Graphics()));
        if (!pFont)
        {
            state.SkipWithError("WenQuanYi Zen Hei is not installed");
            return;
        }
        for (uint32_t i = 0; i < text.Length(); ++i)
            benchmark::DoNotOptimize(pFont->GetGlyph(text.CharAt(i)));
        Nx::ITexture* pFirst = nullptr;
        uPages = pFont->GetPages(&pFirst);
    }
    state.counters["pages"] = uPages;
    state.SetItemsProcessed(int64_t(state.iterations()) * text.Length());
}
// At 16 pixels one page takes them all; at 48 they fill three.
BENCHMARK(BM_FirstUseOf3000GbkCharacters)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond);
} // namespace
