// Time per step of a rigid-body scene of 1,000 dynamic bodies tumbling under gravity.
#include <benchmark/benchmark.h>

#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace {

using namespace qhgl;

void BM_SceneStep(benchmark::State& state) {
    test::CTestAllocator heap;
    CPhysScene scene(&heap);
    scene.SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, -9.8f, 0, 0}, 1.0f, 0});
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        S_PHYS_ENTITY_DESC desc{};
        desc.position = S_VECTOR4{static_cast<float>(i % 32), 10.0f, static_cast<float>(i / 32), 1};
        desc.orientation = S_QUATERNION{0, 0, 0, 1};
        desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
        desc.massPosition = S_VECTOR4{0, 0, 0, 1};
        desc.angularVelocity = S_VECTOR4{0.3f, 1.0f + 0.001f * i, 0.2f, 0};
        desc.inertia[0] = 1;
        desc.inertia[1] = 2;
        desc.inertia[2] = 3;
        desc.mass = 1;
        desc.massFrameIsLocal = 1;
        desc.massIsGiven = 1;
        scene.CreateEntity(desc);
    }
    for (auto _ : state) {
        scene.Step();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
