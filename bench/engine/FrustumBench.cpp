// Frustum culling: spheres, boxes and placed bounds tested per second against a
// camera's frustum, over a field of objects of which about half are visible.
#include "basic/NxBounds.h"
#include "basic/NxRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The camera and 4096 boxes shared by every frustum benchmark, each box paired with an offset in
// positions for the placed test.
struct Field
{
    Nx::Frustum frustum;
    std::vector<Nx::BoundingBox> boxes;
    std::vector<Nx::Vector3f> positions;

    Field()
    {
        Nx::Matrix44 view, projection, viewProjection;
        // The eye is at the origin, looking along +y with +z up.
        view.SetLookAt(Nx::Vector3f(0, 0, 0), Nx::Vector3f(0, 1, 0), Nx::Vector3f(0, 0, 1));
        // Field of view 90, aspect 4:3, near plane at 1 and far plane at 500.
        projection.SetPerspective(90, 4.0f / 3.0f, 1, 500);
        // The product is written to viewProjection, and the frustum's planes are taken from it.
        view.Multiply(projection, viewProjection);
        frustum.SetFromMatrix(viewProjection);
        const uint32_t auWords[3] = {1, 2, 3};
        // A fixed seed and fixed words, so every run tests the same field.
        Nx::Random random(7, auWords);
        for (int i = 0; i < 4096; ++i)
        {
            Nx::Vector3f center(random.GenerateRangeFloat() * 200, random.GenerateRangeFloat() * 400,
                                random.GenerateRangeFloat() * 100);
            float fSize = 0.5f + random.GenerateFloat() * 4;
            Nx::BoundingBox box;
            // A cube of half-extent fSize on each axis around center.
            box.Set(center.SubtractScalar(fSize), center.AddScalar(fSize));
            box.GetRadius(); // the sphere is cached before the frame
            boxes.push_back(box);
            // The offsets vary only along x.
            positions.push_back(Nx::Vector3f(random.GenerateRangeFloat() * 10, 0, 0));
        }
    }
};

const Field& TheField()
{
    static Field s_field;
    return s_field;
}

// Runs one test over every box of the field per iteration.
template <typename Test> void OverField(benchmark::State& state, Test test)
{
    const Field& field = TheField();
    // Results are summed and passed to DoNotOptimize so the tests are not discarded.
    size_t uVisible = 0;
    for (auto _ : state)
        for (size_t i = 0; i < field.boxes.size(); ++i)
            uVisible += test(field, i);
    benchmark::DoNotOptimize(uVisible);
    // Items are boxes tested: 4096 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
}

void BM_FrustumTestSphere(benchmark::State& state)
{
    // The sphere is the box's center with the radius cached in the constructor.
    OverField(state, [](const Field& f, size_t i)
              { return f.frustum.TestSphere(f.boxes[i].GetCenter(), f.boxes[i].GetRadius()); });
}
BENCHMARK(BM_FrustumTestSphere);

void BM_FrustumTestBox(benchmark::State& state)
{
    OverField(state, [](const Field& f, size_t i)
              { return f.frustum.TestBox(f.boxes[i].GetMin(), f.boxes[i].GetMax()); });
}
BENCHMARK(BM_FrustumTestBox);

void BM_FrustumTestBounds(benchmark::State& state)
{
    OverField(state, [](const Field& f, size_t i) { return f.frustum.TestBounds(f.boxes[i]); });
}
BENCHMARK(BM_FrustumTestBounds);

void BM_FrustumTestPlacedBounds(benchmark::State& state)
{
    // Arg 1 gives an angle of 0.5 about z and Arg 0 an angle of zero, so the two runs compare
    // turned and unturned placement.
    const Nx::Quaternion rotation(Nx::Vector3f(0, 0, 1), state.range(0) ? 0.5f : 0.0f);
    OverField(state, [&rotation](const Field& f, size_t i)
              { return f.frustum.TestPlacedBounds(f.boxes[i], f.positions[i], rotation, 1.5f); });
}
BENCHMARK(BM_FrustumTestPlacedBounds)->Arg(0)->Arg(1)->ArgName("rotated");
} // namespace
