// The room's per-frame notice work: 1,000 frames of the scrolling notice
// bar's and the fading message's updates, with a notice scrolling and three
// fading lines shown, beside a bare loop that checks two interval timers
// each frame, on the same manual clock. Both must allocate nothing: a
// counting operator new of this program counts every allocation made while
// the frames run, and the benchmark fails when the notice side made any.
#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "Utility/TUtTimer.h"
#include "basic/NxPlatform.h"
#include "platform/Clock.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<unsigned long> s_uNoticeBenchNews{0};

void* CountedNew(std::size_t uSize)
{
    s_uNoticeBenchNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(uSize ? uSize : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t uSize)
{
    return CountedNew(uSize);
}
void* operator new[](std::size_t uSize)
{
    return CountedNew(uSize);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
constexpr int kNoticeFrames = 1000;
constexpr int64_t kNoticeFrameNs = 16666667;

// The common widgets' two displays made by hand: a 600-pixel bar with its
// template and label, and the fading frame with three lines.
void MakeNoticeWidgets(Nx::CtUISystem& rUI)
{
    Nx::UIFrame* pBar = rUI.AddFrame(nullptr, Nx::CtUIHorScrollMsg::BAR);
    pBar->mRegion.SetRect(100, 10, 600, 30, true);
    Nx::UIFrame* pTemplate = rUI.AddFrame(pBar, Nx::CtUIHorScrollMsg::TEMPLATE);
    pTemplate->mRegion.SetRect(0, 5, 50, 20, true);
    rUI.AddLabel(pTemplate, Nx::CtUIHorScrollMsg::LABEL);
    Nx::UIFrame* pFade = rUI.AddFrame(nullptr, Nx::CtUIUpperFadeMsg::FRAME);
    pFade->mRegion.SetRect(100, 60, 600, 80, true);
    for (const char* pcLine : {"Frm_Content1", "Frm_Content2", "Frm_Content3"})
        rUI.AddLabel(rUI.AddFrame(pFade, pcLine), "LabContent");
}

void BM_NoticeFrames(benchmark::State& st)
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kSource(kClock);
    Nx::ResetClock();
    Nx::UpdateClock();
    Nx::CtUISystem kUI(nullptr, nullptr);
    const Nx::Vector2i size(800, 600);
    kUI.OnResize(&size);
    MakeNoticeWidgets(kUI);
    Nx::CtUIHorScrollMsg kBar(&kUI);
    Nx::CtUIUpperFadeMsg kFade(&kUI);
    if (!kFade.Initialize())
    {
        st.SkipWithError("the fading message did not initialise");
        return;
    }
    auto Frame = [&]
    {
        kClock.AdvanceNanoseconds(kNoticeFrameNs);
        kBar.Update();
        kFade.Update();
    };
    dvbench::PairTimer kTimer;
    TUtTimer kStepCheck(0.3f), kLineCheck(3.0f);
    unsigned long uNews = 0;
    for (auto _ : st)
    {
        st.PauseTiming();
        // A notice already scrolling (it runs about 15 s) and three lines,
        // which leave one by one during the frames.
        kBar.AddMsg(Nx::String("a notice that stays in the bar for most of the frames"));
        for (const char* pc : {"one", "two", "three"})
            kFade.AddMsg(Nx::String(pc));
        for (int i = 0; i < 40; ++i)
            Frame();
        st.ResumeTiming();

        const unsigned long uBefore = s_uNoticeBenchNews.load();
        kTimer.Both(
            [&]
            {
                for (int i = 0; i < kNoticeFrames; ++i)
                    Frame();
            },
            [&]
            {
                for (int i = 0; i < kNoticeFrames; ++i)
                {
                    kClock.AdvanceNanoseconds(kNoticeFrameNs);
                    benchmark::DoNotOptimize(kStepCheck.IsTimeUp());
                    benchmark::DoNotOptimize(kLineCheck.IsTimeUp());
                }
            });
        uNews += s_uNoticeBenchNews.load() - uBefore;

        st.PauseTiming();
        // The notice leaves before the next round.
        for (int i = 0; i < 1000; ++i)
            Frame();
        st.ResumeTiming();
    }
    kTimer.Report(st, double(kNoticeFrames), "ns");
    st.counters["allocations"] = double(uNews);
    if (uNews != 0)
        st.SkipWithError("the notice frames allocated memory");
}
BENCHMARK(BM_NoticeFrames)->Unit(benchmark::kMicrosecond)->Iterations(20);
} // namespace
