// Calls per second of the geometric tests over a fixed, seeded mix of hits and
// misses (the share of hits is reported beside each), so that a frame's budget
// of picking and collision tests can be planned. Items per second = tests per
// second.
#include "Maths/TMhGeometry.h"
#include "Maths/TMhMatrix.h"
#include "Maths/TMhVector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kCases = 1024; // a power of two: the index wraps with a mask

struct Scene
{
    std::vector<TMhVector3> origins, directions, ends, centres;
    std::vector<TMhVector3> triangles; // three per case
    std::vector<TMhVector3> boxes;     // min, max per case
    std::vector<TMhVector3> axes;      // three per case
    std::vector<TMhVector3> halves;
    std::vector<TMhVector2> points2; // four per case: two segments
};

const Scene& TheScene()
{
    static const Scene s_scene = []
    {
        Scene s;
        std::mt19937 gen(2024);
        std::uniform_real_distribution<float> pos(-2, 2), unit(-1, 1), size(0.3f, 1.2f), angle(-3.1f, 3.1f);
        auto vec = [&](std::uniform_real_distribution<float>& d)
        { return TMhVector3(d(gen), d(gen), d(gen)); };
        for (int i = 0; i < kCases; ++i)
        {
            const TMhVector3 o = vec(pos) * 2.0f;
            // Aim at the origin with a jitter, so that about half the tests hit.
            TMhVector3 target = vec(unit) * 0.8f;
            s.origins.push_back(o);
            s.directions.push_back(target - o);
            s.ends.push_back(target * 2.0f - o);
            s.centres.push_back(vec(unit) * 1.5f);
            for (int k = 0; k < 3; ++k)
                s.triangles.push_back(vec(unit));
            const TMhVector3 half = vec(size);
            const TMhVector3 c = vec(unit) * 0.5f;
            s.boxes.push_back(c - half);
            s.boxes.push_back(c + half);
            TMhMatrix43 m;
            m.SetRotationX(angle(gen));
            m.RotateY(angle(gen), true);
            m.RotateZ(angle(gen), true);
            for (int k = 0; k < 3; ++k)
            {
                TMhVector3 row;
                m.GetRow(k, row);
                s.axes.push_back(row);
            }
            s.halves.push_back(half);
            for (int k = 0; k < 4; ++k)
                s.points2.push_back(TMhVector2(unit(gen), unit(gen)));
        }
        return s;
    }();
    return s_scene;
}

// Runs one test over the cases in turn; the test returns whether it hit.
template <class Test> void RunCases(benchmark::State& state, Test test)
{
    const Scene& s = TheScene();
    int i = 0, iHits = 0;
    for (auto _ : state)
    {
        iHits += test(s, i) ? 1 : 0;
        i = (i + 1) & (kCases - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = benchmark::Counter(double(iHits) / double(state.iterations()));
}

// Outputs that the tests write and nothing reads.
TMhVector3 s_out;
float s_t;

void BM_RayHitsTriangle(benchmark::State& state)
{
    RunCases(
        state, [](const Scene& s, int i)
        { return TMhRayHitsTriangle(&s.origins[i], &s.directions[i], &s.triangles[3 * i], &s_out, &s_t); });
}
BENCHMARK(BM_RayHitsTriangle);

void BM_SegmentHitsTriangle(benchmark::State& state)
{
    RunCases(state,
             [](const Scene& s, int i) {
                 return TMhSegmentHitsTriangle(&s.origins[i], &s.ends[i], &s.triangles[3 * i], &s_out, &s_t);
             });
}
BENCHMARK(BM_SegmentHitsTriangle);

void BM_RayHitsBox(benchmark::State& state)
{
    RunCases(state, [](const Scene& s, int i)
             { return TMhRayHitsBox(&s.origins[i], &s.directions[i], &s.boxes[2 * i], &s_out, &s_t); });
}
BENCHMARK(BM_RayHitsBox);

void BM_SegmentHitsBox(benchmark::State& state)
{
    RunCases(state, [](const Scene& s, int i)
             { return TMhSegmentHitsBox(&s.origins[i], &s.ends[i], &s.boxes[2 * i], &s_out, &s_t); });
}
BENCHMARK(BM_SegmentHitsBox);

void BM_RayHitsOrientedBox(benchmark::State& state)
{
    RunCases(state,
             [](const Scene& s, int i)
             {
                 return TMhRayHitsOrientedBox(&s.origins[i], &s.directions[i], &s.centres[i], &s.axes[3 * i],
                                              &s.halves[i], &s_out, &s_t);
             });
}
BENCHMARK(BM_RayHitsOrientedBox);

void BM_OrientedBoxesOverlap(benchmark::State& state)
{
    RunCases(state,
             [](const Scene& s, int i)
             {
                 const int j = (i * 7 + 3) & (kCases - 1);
                 return TMhOrientedBoxesOverlap(&s.halves[i], &s.centres[i], &s.axes[3 * i], &s.halves[j],
                                                &s.centres[j], &s.axes[3 * j]);
             });
}
BENCHMARK(BM_OrientedBoxesOverlap);

void BM_BoxTouchesTriangle(benchmark::State& state)
{
    RunCases(
        state, [](const Scene& s, int i)
        { return TMhBoxTouchesTriangle(&s.boxes[2 * i], &s.triangles[3 * ((i * 5 + 1) & (kCases - 1))]); });
}
BENCHMARK(BM_BoxTouchesTriangle);

void BM_SegmentCrossesBoxSurface(benchmark::State& state)
{
    RunCases(state, [](const Scene& s, int i)
             { return TMhSegmentCrossesBoxSurface(&s.origins[i], &s.ends[i], &s.boxes[2 * i]); });
}
BENCHMARK(BM_SegmentCrossesBoxSurface);

void BM_SphereTouchesBox(benchmark::State& state)
{
    RunCases(state,
             [](const Scene& s, int i) { return TMhSphereTouchesBox(&s.boxes[2 * i], &s.origins[i], 4.0f); });
}
BENCHMARK(BM_SphereTouchesBox);

void BM_SegmentsCross2D(benchmark::State& state)
{
    RunCases(state,
             [](const Scene& s, int i)
             {
                 const TMhVector2* p = &s.points2[4 * i];
                 return TMhSegmentsCross(&p[0], &p[1], &p[2], &p[3]);
             });
}
BENCHMARK(BM_SegmentsCross2D);
} // namespace
