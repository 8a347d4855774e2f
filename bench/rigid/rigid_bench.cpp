// Time per step of a rigid-body scene of 1,000 dynamic bodies: tumbling freely under gravity, and hanging in
// chains of cone-twist joints (the constraint solver's rows for every joint).
#include <benchmark/benchmark.h>

#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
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

S_PHYS_ENTITY_DESC Body(std::int32_t kind, float x, float y, float z) {
    S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{x, y, z, 1};
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 0.1f;
    desc.mass = 1;
    desc.kind = kind;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

// Chains of four links, each hung from a kinematic pivot and laid out sideways so they swing.
void BM_JointedSceneStep(benchmark::State& state) {
    test::CTestAllocator heap;
    CPhysScene scene(&heap);
    scene.SetSceneParameters(S_PHYS_SCENE_PARAMETERS{{0, -9.8f, 0, 0}, 1.0f, 0});
    const int count = static_cast<int>(state.range(0));
    for (int chain = 0; chain < count / 4; ++chain) {
        const float z = static_cast<float>(chain) * 2.0f;
        CPhysEntity* parent = scene.CreateEntity(Body(PHYS_ENTITY_KINEMATIC, 0, 0, z));
        for (int link = 0; link < 4; ++link) {
            CPhysEntity* body =
                scene.CreateEntity(Body(PHYS_ENTITY_DYNAMIC, 0.5f + static_cast<float>(link), 0, z));
            S_PHYS_JOINT_DESC joint{};
            joint.entity0 = parent;
            joint.entity1 = body;
            joint.vectors[0] = S_VECTOR4{static_cast<float>(link), 0, z, 1};
            joint.vectors[2] = S_VECTOR4{1, 0, 0, 0};
            joint.values[0] = joint.values[1] = joint.values[2] = -1.0f;
            joint.parameters[0] = joint.parameters[1] = 1.2f; // cone half-angles
            joint.parameters[2] = -0.5f;                      // twist range
            joint.parameters[3] = 0.5f;
            CreateJointT5Defaults(&scene, joint);
            parent = body;
        }
    }
    for (auto _ : state) {
        scene.Step();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_JointedSceneStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
