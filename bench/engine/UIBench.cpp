// The UI toolkit's frame: a steady frame of 2,000 widgets in one frame (the
// layout pass finds nothing changed, the queues are drawn from their buffers)
// against a walk over a flat array of the same rectangles doing the same
// per-rectangle work, in the same run; a forced relayout of them all, and a
// hit test through a chain of 64 nested areas, reported on their own.
#include "testkit/BenchPair.h"
#include "testkit/engine/GraphicsFakes.h"

#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "platform/Clock.h"
#include "ui/NxUI.h"
#include "ui/NxUIQueue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
NX_CLASS_NAME(CLASS_BENCH_WIDGET, "Bench Widget");

// One quad of the frame's texture-less queue.
class BenchWidget : public Nx::UIArea
{
public:
    static Nx::ClassID TypeName() { return CLASS_BENCH_WIDGET; }
    Nx::ClassID GetClassID() const override { return CLASS_BENCH_WIDGET; }
    void SetDirty() override { AcquireQueue(nullptr); }
    void DrawSelf(Nx::UIQueue* pQueue) override
    {
        if (pQueue->Matches(nullptr, mLayer, nullptr))
            pQueue->AddRect(mRegion.GetLeft(), mRegion.GetTop(), mRegion.GetRight(), mRegion.GetBottom(), 0,
                            0, 1, 1, Nx::Color4ub(255, 255, 255, 255));
    }
};

constexpr int WIDGETS = 2000;

// The engine clock ten seconds on: a new frame's first fade is long over.
struct Clock
{
    plat::ManualClock clock;
    plat::ScopedClockSource source{clock};
    Clock()
    {
        Nx::ResetClock();
        Nx::UpdateClock();
        clock.AdvanceSeconds(10);
        Nx::UpdateClock();
    }
};

struct Scene
{
    Clock clock;
    NxTest::NullGraphics graphics;
    Nx::UI ui{&graphics, nullptr};
    Nx::UIArea* frame = nullptr;

    Scene()
    {
        Nx::LogOpen(nullptr);
        ui.RegisterWidget<BenchWidget>();
        Nx::Vector2i size(1024, 768);
        ui.OnResize(&size);
        frame = ui.GetArea("Frame", "frame", false);
        for (int i = 0; i < WIDGETS; ++i)
        {
            Nx::UIArea* w = frame->GetChild("Bench Widget", Nx::String(0, "w%d", i), false);
            w->mRegion.SetRect(float(i % 50) * 20, float(i / 50) * 18, 18, 16, true);
        }
        ui.Update();
        ui.Render();
    }
};

// The same rectangles in a flat array, laid out and tested as the regions are.
struct Flat
{
    std::vector<Nx::UIRegion> regions;
    Nx::UIRegion parent = Nx::UIRegion::Screen(Nx::Vector2i(1024, 768));

    Flat() : regions(WIDGETS)
    {
        for (int i = 0; i < WIDGETS; ++i)
        {
            regions[i].SetRect(float(i % 50) * 20, float(i / 50) * 18, 18, 16, true);
            regions[i].Layout(parent, true);
        }
    }
    uint32_t Walk()
    {
        uint32_t uVisible = 0;
        for (Nx::UIRegion& r : regions)
        {
            r.Layout(parent, false);
            uVisible += r.IsVisible();
        }
        return uVisible;
    }
};

void BM_UISteadyFrame(benchmark::State& state)
{
    Scene scene;
    Flat flat;
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        timer.Both(
            [&]
            {
                scene.ui.Update();
                benchmark::DoNotOptimize(scene.ui.Render());
            },
            [&] { benchmark::DoNotOptimize(flat.Walk()); });
    }
    timer.Report(state, 1, "us");
}
BENCHMARK(BM_UISteadyFrame);

void BM_UIForcedRelayout(benchmark::State& state)
{
    Scene scene;
    int16_t iWidth = 1024;
    for (auto _ : state)
    {
        iWidth = iWidth == 1024 ? 1000 : 1024;
        Nx::Vector2i size(iWidth, 768);
        scene.ui.OnResize(&size);
        scene.ui.Update();
        benchmark::DoNotOptimize(scene.ui.Render());
    }
}
BENCHMARK(BM_UIForcedRelayout)->Unit(benchmark::kMicrosecond);

void BM_UIDeepHitTest(benchmark::State& state)
{
    Clock clock;
    NxTest::NullGraphics graphics;
    Nx::UI ui(&graphics, nullptr);
    Nx::Vector2i size(1024, 768);
    ui.OnResize(&size);
    Nx::UIArea* p = ui.GetArea("Area", "top", false);
    for (int i = 0; i < 64; ++i)
    {
        for (int j = 0; j < 4; ++j) // siblings passed over on the way down
            p->GetChild("Area", Nx::String(0, "s%d", j), false)->mRegion.SetRect(0, 0, 1, 1, true);
        p = p->GetChild("Area", "next", false);
        p->mRegion.SetLeft(0, 2);
        p->mRegion.SetTop(0, 2);
        p->mRegion.SetRight(1, -2);
        p->mRegion.SetBottom(1, -2);
    }
    ui.Update();
    const Nx::Vector2i point(500, 400);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui.HitTest(point));
}
BENCHMARK(BM_UIDeepHitTest);
} // namespace
