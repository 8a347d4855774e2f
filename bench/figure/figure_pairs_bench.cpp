// Pairs per second of the box-box, capsule-capsule and sphere-mesh pair tests, and of the box-box and
// capsule-capsule contact generators.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/figure/figure_pair_scenes.h"
#include "engine/core/engine_heap.h"
#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/mesh_data.h"
#include "engine/physics/figure/mesh_pair_queries.h"
#include "testing/figure/figure_image_writer.h"

namespace {

using qhgl::S_VECTOR4;
using qhgl::bench::kPairs;
using qhgl::bench::RandomBoxes;
using qhgl::bench::RandomCapsules;
using qhgl::fig::V4;

void BM_BoxBoxPenetration(benchmark::State& state) {
    std::mt19937 rng(7);
    const auto boxes = RandomBoxes(&rng);
    int i = 0;
    for (auto _ : state) {
        S_VECTOR4 a, b, n;
        benchmark::DoNotOptimize(qhgl::FindPenetrationBoxBox(&a, &b, &boxes[2 * i], &boxes[2 * i + 1], &n));
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoxBoxPenetration);

void BM_BoxBoxOverlap(benchmark::State& state) {
    std::mt19937 rng(7);
    const auto boxes = RandomBoxes(&rng);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qhgl::OverlapOrientedBoxes(&boxes[2 * i], &boxes[2 * i + 1]));
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoxBoxOverlap);

void BM_BoxBoxContacts(benchmark::State& state) {
    std::mt19937 rng(7);
    const auto boxes = RandomBoxes(&rng);
    int i = 0;
    for (auto _ : state) {
        qhgl::S_COLLISION_CONTACT_SET set{};
        benchmark::DoNotOptimize(qhgl::GenerateContactPointsBoxBox(&set, &boxes[2 * i], &boxes[2 * i + 1]));
        benchmark::DoNotOptimize(set);
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoxBoxContacts);

void BM_CapsuleCapsuleContacts(benchmark::State& state) {
    std::mt19937 rng(11);
    const auto caps = RandomCapsules(&rng);
    int i = 0;
    for (auto _ : state) {
        qhgl::S_COLLISION_CONTACT_SET set{};
        benchmark::DoNotOptimize(
            qhgl::GenerateContactPointsCapsuleCapsule(&set, &caps[2 * i], &caps[2 * i + 1]));
        benchmark::DoNotOptimize(set);
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CapsuleCapsuleContacts);

void BM_CapsuleCapsulePenetration(benchmark::State& state) {
    std::mt19937 rng(11);
    const auto caps = RandomCapsules(&rng);
    int i = 0;
    for (auto _ : state) {
        S_VECTOR4 a, b, n;
        benchmark::DoNotOptimize(
            qhgl::FindPenetrationCapsuleCapsule(&a, &b, &caps[2 * i], &caps[2 * i + 1], &n));
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CapsuleCapsulePenetration);

void BM_SphereMeshPenetration(benchmark::State& state) {
    // A 32 x 32 cell ground of 2048 triangles with a bounding-volume tree of leaves of two triangles.
    std::vector<S_VECTOR4> v;
    std::vector<qhgl::test::S_WRITER_TRIANGLE> t;
    qhgl::test::MakeGridGeometry(32, 32.0f, &v, &t);
    const auto img = qhgl::test::WriteTriangleMeshImage(v, t, 2, 4);
    qhgl::CTriangleMeshData* data =
        qhgl::CreateTriangleMeshData(img.data(), img.size(), &qhgl::CEngineHeap::Get(), true);
    qhgl::S_TRIANGLE_MESH mesh{};
    mesh.placement = qhgl::MatrixIdentity();
    mesh.scale = 1.0f;
    mesh.data = data;
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> pos(1.0f, 31.0f), height(-0.2f, 0.6f);
    std::vector<qhgl::S_SPHERE> spheres(kPairs);
    for (auto& s : spheres) {
        s = qhgl::S_SPHERE{V4(pos(rng), height(rng), pos(rng)), 0.5f};
    }
    int i = 0;
    for (auto _ : state) {
        S_VECTOR4 a, b, n;
        benchmark::DoNotOptimize(qhgl::FindPenetrationSphereMesh(&a, &b, &spheres[i], &mesh, &n));
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    data->Release();
}
BENCHMARK(BM_SphereMeshPenetration);

} // namespace

BENCHMARK_MAIN();
