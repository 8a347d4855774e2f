// The physics scene object: commands run sorted by kind in one pass per step (waiting ones stay, ones
// appended meanwhile wait for the next pass), the scene parameters, the step and its switches, and the
// body found by a ray.
#include "engine/physics/physics_kinds/phys_scene_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "engine/framework/object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/physics_kinds/phys_fluid_scene.h"
#include "engine/physics/physics_kinds/phys_scene_step_task.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_VECTOR4;

struct CommandLog {
    std::vector<std::pair<u32, void*>> ran;
    void* waitOnce = nullptr; // answers "not yet" for this pointer once
    CPhysSceneObject* appendTo = nullptr;
    std::atomic<int> attachments{0};
};
CommandLog* g_log = nullptr;

bool Runner(CPhysSceneObject*, CEngine*, u32 kind, void* pointer) {
    if (g_log->appendTo != nullptr) {
        g_log->attachments.fetch_add(1);
        return true;
    }
    g_log->ran.emplace_back(kind, pointer);
    if (pointer != nullptr && pointer == g_log->waitOnce) {
        g_log->waitOnce = nullptr;
        return false;
    }
    return true;
}

qhgl::S_PHYS_ENTITY_DESC BodyDesc(qhgl::CCollisionObject* shape) {
    qhgl::S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{0, 0, 10, 1};
    desc.orientation = qhgl::S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = qhgl::S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
    desc.mass = 1.0f;
    desc.kind = qhgl::PHYS_ENTITY_DYNAMIC;
    desc.shape = shape;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

class PhysSceneObjectTest : public qhgl::testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        m_world = m_manager->CreateWorld(64, nullptr);
        ASSERT_NE(m_world, nullptr);
        g_log = &m_log;
        SetPhysSceneCommandRunner(Runner);
    }
    void TearDown() override {
        SetPhysSceneCommandRunner(nullptr);
        g_log = nullptr;
        m_object.reset();
        m_scene.reset();
        m_world->Release();
        CollisionFixture::TearDown();
    }
    CPhysSceneObject& Object() {
        if (!m_object) {
            m_scene = std::make_unique<qhgl::CPhysScene>(&m_heap);
            m_object = std::make_unique<CPhysSceneObject>(m_scene.get(), m_world, &m_heap, false);
        }
        return *m_object;
    }

    qhgl::test::CTestAllocator m_heap;
    qhgl::CCollisionWorld* m_world = nullptr;
    std::unique_ptr<qhgl::CPhysScene> m_scene;
    std::unique_ptr<CPhysSceneObject> m_object;
    CommandLog m_log;
};

TEST_F(PhysSceneObjectTest, CommandsRunByKindInArrivalOrderAndWaitingOnesStay) {
    CPhysSceneObject& scene = Object();
    int a, b, c, x;
    ASSERT_TRUE(scene.EnqueueCommand(8, &a));
    ASSERT_TRUE(scene.EnqueueCommand(4, &x));
    ASSERT_TRUE(scene.EnqueueCommand(256, &b));
    ASSERT_TRUE(scene.EnqueueCommand(4, &c));
    ASSERT_TRUE(scene.EnqueueCommand(16, &b));
    ASSERT_TRUE(scene.EnqueueCommand(kPhysCommandDestroyJoint, nullptr)); // the scene's own, nothing to do
    m_log.waitOnce = &x;
    scene.ProcessCommands(nullptr);
    const std::vector<std::pair<u32, void*>> expected = {{4, &x}, {4, &c}, {8, &a}, {16, &b}, {256, &b}};
    EXPECT_EQ(m_log.ran, expected);
    ASSERT_EQ(scene.GetCommandCount(), 1u);
    EXPECT_EQ(scene.GetCommands()[0].kind, 4u); // no batch mark left behind
    EXPECT_EQ(scene.GetCommands()[0].pointer, &x);

    m_log.ran.clear();
    scene.ProcessCommands(nullptr);
    EXPECT_EQ(m_log.ran, (std::vector<std::pair<u32, void*>>{{4, &x}}));
    EXPECT_EQ(scene.GetCommandCount(), 0u);
}

TEST_F(PhysSceneObjectTest, BodiesAreDestroyedByTheirCommandAndTheQueueKeepsItsContentsWhenFull) {
    CPhysSceneObject& scene = Object();
    qhgl::CPhysEntity* body = m_scene->CreateEntity(BodyDesc(nullptr));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(scene.EnqueueCommand(kPhysCommandDestroyBody, body));
    scene.ProcessCommands(nullptr);
    EXPECT_EQ(m_scene->m_entityCount, 0u);

    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(scene.EnqueueCommand(16, nullptr));
    }
    m_heap.FailAfter(0);
    EXPECT_FALSE(scene.EnqueueCommand(16, nullptr)); // the 65th needs a second block
    EXPECT_EQ(scene.GetCommandCount(), 64u);
}

// Commands appended from other threads while the queue is processed are never lost, and each runs once.
TEST_F(PhysSceneObjectTest, CommandsAppendedDuringProcessingWaitForTheNextPass) {
    CPhysSceneObject& scene = Object();
    m_log.appendTo = &scene;
    constexpr int kCommands = 2000;
    std::thread appender([&] {
        for (int i = 0; i < kCommands; ++i) {
            while (!scene.EnqueueCommand(16, nullptr)) {
            }
        }
    });
    while (m_log.attachments.load() < kCommands) {
        scene.ProcessCommands(nullptr);
    }
    appender.join();
    scene.ProcessCommands(nullptr);
    EXPECT_EQ(m_log.attachments.load(), kCommands);
    EXPECT_EQ(scene.GetCommandCount(), 0u);
}

TEST_F(PhysSceneObjectTest, SceneParametersReachTheRigidBodyScene) {
    CPhysSceneObject& scene = Object();
    CPhysSceneParamObject record;
    record.upVector = S_VECTOR4{0.0f, 2.0f, 0.0f, 0.0f};
    record.timeStep = 0.02f;
    record.unitLength = 2.0f;
    record.tolerance = 0.25f;
    record.gravityAcceleration = -10.0f;
    record.flags = 2;
    scene.Step(nullptr, nullptr, &record);
    EXPECT_EQ(m_scene->m_timeStep, 0.02f);
    EXPECT_EQ(m_scene->m_unitLength, 2.0f);
    EXPECT_EQ(m_scene->m_gravity.y, -10.0f);
    const S_PHYS_SCENE_SOLVER_VALUES& values = scene.GetSolverValues();
    EXPECT_EQ(values.upVector.y, 1.0f);
    EXPECT_EQ(values.tolerance, 0.25f); // not the unit length's derived value
    EXPECT_EQ(values.toleranceSquared, 0.0625f);
    EXPECT_EQ(values.optionA, 0);
    EXPECT_EQ(values.optionB, 1);

    // A zero up vector keeps the direction; the gravity is rebuilt from it with the new acceleration.
    record.upVector = S_VECTOR4{};
    record.gravityAcceleration = 5.0f;
    scene.Step(nullptr, nullptr, &record);
    EXPECT_EQ(m_scene->m_gravity.y, 5.0f);

    // A record with a bad number changes nothing; the step still runs.
    const qhgl::u64 steps = scene.GetStepCount();
    CPhysSceneParamObject bad = record;
    bad.timeStep = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(CheckSceneParameters(bad), ESceneParamError::BadNumber);
    bad.timeStep = 0.02f;
    bad.unitLength = 0.0f;
    EXPECT_EQ(CheckSceneParameters(bad), ESceneParamError::BadUnitLength);
    bad.unitLength = 1.0f;
    bad.subStepCount = -1;
    EXPECT_EQ(CheckSceneParameters(bad), ESceneParamError::BadCounts);
    bad.gravityAcceleration = -1000.0f;
    scene.Step(nullptr, nullptr, &bad);
    EXPECT_EQ(m_scene->m_gravity.y, 5.0f);
    EXPECT_EQ(scene.GetStepCount(), steps + 1);

    // Ignoring parameters keeps the scene's own values.
    scene.stateFlags |= kPhysSceneIgnoreParameters;
    record.timeStep = 0.5f;
    scene.Step(nullptr, nullptr, &record);
    EXPECT_EQ(m_scene->m_timeStep, 0.02f);
}

TEST_F(PhysSceneObjectTest, FramesStepBodiesUnlessPausedOrCollisionOnly) {
    CPhysSceneObject& scene = Object();
    qhgl::CPhysEntity* body = m_scene->CreateEntity(BodyDesc(nullptr));
    ASSERT_NE(body, nullptr);
    CPhysSceneParamObject record;
    scene.RunFrame(nullptr, &record);
    EXPECT_EQ(scene.GetStepCount(), 1u);
    EXPECT_LT(body->m_linearVelocity.y, 0.0f);

    scene.stateFlags |= kPhysScenePaused;
    scene.RunFrame(nullptr, &record);
    scene.stateFlags &= ~kPhysScenePaused;
    scene.stateFlags &= ~kPhysSceneSimulate; // collision only, and only without bodies
    scene.RunFrame(nullptr, &record);
    EXPECT_EQ(scene.GetStepCount(), 1u);

    record.timeStep = 0.0f; // a scene with a zero time step does not simulate
    scene.stateFlags |= kPhysSceneSimulate;
    scene.RunFrame(nullptr, &record);
    EXPECT_EQ(scene.GetStepCount(), 1u);
    EXPECT_EQ(*scene.GetLockWord(), 0u);
    EXPECT_EQ(*scene.GetStepLockWord(), 0u);
}

// The step task runs on a worker (or on the waiting thread, which helps), under its lock bit; the wait
// returns once it has left, with the marks cleared. A scene with bodies that does not simulate is not
// stepped.
TEST_F(PhysSceneObjectTest, TheStepTaskStepsTheSceneOnTheScheduler) {
    CPhysSceneObject& scene = Object();
    qhgl::CPhysEntity* body = m_scene->CreateEntity(BodyDesc(nullptr));
    ASSERT_NE(body, nullptr);
    CTaskScheduler scheduler(nullptr);
    S_TASK_SCHEDULER_START start;
    start.workerCount = 2;
    ASSERT_TRUE(scheduler.Start(start));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    CPhysSceneParamObject record;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(StartStepTask(&context, nullptr, &scene, &record));
        EXPECT_NE(scene.stateFlags & kPhysSceneStepQueued, 0u);
        WaitStepTask(&context, &scene);
        EXPECT_EQ(scene.stateFlags & kPhysSceneStepQueued, 0u);
        EXPECT_EQ(*scene.GetLockWord(), 0u);
    }
    EXPECT_EQ(scene.GetStepCount(), 3u);

    scene.stateFlags &= ~kPhysSceneSimulate;
    ASSERT_TRUE(StartStepTask(&context, nullptr, &scene, &record));
    WaitStepTask(&context, &scene);
    EXPECT_EQ(scene.GetStepCount(), 3u);
    scheduler.Stop();
    EXPECT_FALSE(StartStepTask(nullptr, nullptr, &scene, &record));
}

TEST_F(PhysSceneObjectTest, ARayFindsTheBodyOfTheObjectItHits) {
    CPhysSceneObject& scene = Object();
    qhgl::CCollisionObject* ball = Sphere(S_VECTOR4{0, 0, 10, 1}, 1.0f);
    qhgl::CCollisionObject* loose = Sphere(S_VECTOR4{10, 0, 0, 1}, 1.0f);
    ASSERT_TRUE(m_world->AddObject(ball));
    ASSERT_TRUE(m_world->AddObject(loose));
    qhgl::CPhysEntity* body = m_scene->CreateEntity(BodyDesc(ball));
    ASSERT_NE(body, nullptr);
    scene.UpdateCollisionWorld();
    qhgl::CPhysEntity* found = nullptr;
    EXPECT_TRUE(scene.FindBodyByRay(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 0, 1, 0}, &found));
    EXPECT_EQ(found, body);
    EXPECT_FALSE(scene.FindBodyByRay(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{1, 0, 0, 0}, &found)); // no body
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(scene.FindBodyByRay(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 1, 0, 0}, &found));
    m_scene->DestroyEntity(body);
    m_world->RemoveObject(ball);
    m_world->RemoveObject(loose);
    ball->Release();
    loose->Release();
}

// Bodies stand for their shapes in the world's group lists; each list mode has its own operations.
TEST_F(PhysSceneObjectTest, GroupListsByMode) {
    CPhysSceneObject& scene = Object();
    qhgl::CCollisionObject* ball = Sphere(S_VECTOR4{0, 0, 10, 1}, 1.0f);
    qhgl::CPhysEntity* body = scene.CreateRigidBody(BodyDesc(ball));
    ASSERT_NE(body, nullptr);
    ball->Release();
    EXPECT_TRUE(m_world->ContainsObject(body->GetShape()));
    qhgl::S_COLLISION_GROUP_DESC twoSided;
    twoSided.type = qhgl::E_COLLISION_GROUP_TWO_SIDED;
    qhgl::S_COLLISION_GROUP_DESC allPairs;
    allPairs.type = qhgl::E_COLLISION_GROUP_ALL_PAIRS;
    const qhgl::s32 side = m_world->CreateGroupList(&twoSided, nullptr);
    const qhgl::s32 all = m_world->CreateGroupList(&allPairs, nullptr);
    ASSERT_GE(side, 0);
    ASSERT_GE(all, 0);
    EXPECT_TRUE(scene.GroupListQuery(static_cast<u32>(side)));
    EXPECT_FALSE(scene.GroupListQuery(30));
    EXPECT_TRUE(scene.GroupListJoin(static_cast<u32>(side), body, 1));
    EXPECT_FALSE(scene.GroupListJoinKind1(static_cast<u32>(side), body)); // wrong mode
    EXPECT_TRUE(scene.GroupListJoinKind1(static_cast<u32>(all), body));
    EXPECT_FALSE(scene.GroupListJoinKind2(static_cast<u32>(all), body));
    EXPECT_TRUE(scene.GroupListLeave(static_cast<u32>(side), body));
    EXPECT_TRUE(scene.GroupListSetGroupKind1(static_cast<u32>(all), 3));
    EXPECT_FALSE(scene.GroupListSetGroup(static_cast<u32>(all), 3, 0));
    EXPECT_TRUE(scene.GroupListClearGroup(static_cast<u32>(all), 3));
    EXPECT_FALSE(scene.GroupListJoin(static_cast<u32>(side), nullptr, 0));
    scene.GroupListRemoveFromAll(body);
    // A plain framework object is no collision object.
    CObject plain;
    EXPECT_FALSE(scene.AddCollisionObject(nullptr, &plain));
    scene.DestroyRigidBody(body);
    EXPECT_EQ(m_world->GetObjectCount(), 0u);
}

struct PairRecorder final : IPhysBodyPairListener {
    u64 Notify(u64, qhgl::CPhysEntity* a, qhgl::CPhysEntity* b) override {
        pairs.emplace_back(a, b);
        return 1;
    }
    std::vector<std::pair<qhgl::CPhysEntity*, qhgl::CPhysEntity*>> pairs;
};

// Registered listeners hear the first report of each contact between two bodies in the scene's own lists,
// once per listener however often it registers; a list made without the scene reaches none of them.
TEST_F(PhysSceneObjectTest, GroupListenersHearFirstContactsOfBodies) {
    CPhysSceneObject& scene = Object();
    qhgl::CCollisionObject* ballA = Sphere(S_VECTOR4{0, 0, 0, 1}, 1.0f);
    qhgl::CCollisionObject* ballB = Sphere(S_VECTOR4{1, 0, 0, 1}, 1.0f);
    qhgl::CPhysEntity* a = scene.CreateRigidBody(BodyDesc(ballA));
    qhgl::CPhysEntity* b = scene.CreateRigidBody(BodyDesc(ballB));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ballA->Release();
    ballB->Release();
    PairRecorder heard;
    PairRecorder other;
    int owner = 0;
    EXPECT_FALSE(scene.RegisterGroupListener(nullptr, &owner));
    ASSERT_TRUE(scene.RegisterGroupListener(&heard, &owner));
    ASSERT_TRUE(scene.RegisterGroupListener(&heard, &owner));
    ASSERT_TRUE(scene.RegisterGroupListener(&other, nullptr));
    EXPECT_EQ(heard.owner, &owner);
    EXPECT_EQ(scene.GetGroupListenerCount(), 2u);
    scene.UnregisterGroupListener(&other);

    qhgl::S_COLLISION_GROUP_DESC allPairs;
    allPairs.type = qhgl::E_COLLISION_GROUP_ALL_PAIRS;
    const qhgl::s32 list = scene.CreateGroupList(&allPairs);
    ASSERT_GE(list, 0);
    ASSERT_TRUE(scene.GroupListJoinKind1(static_cast<u32>(list), a));
    ASSERT_TRUE(scene.GroupListJoinKind1(static_cast<u32>(list), b));
    for (int frame = 0; frame < 3; ++frame) {
        m_world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0);
        m_world->Dispatch(0, nullptr);
    }
    ASSERT_EQ(heard.pairs.size(), 1u);
    EXPECT_TRUE((heard.pairs[0].first == a && heard.pairs[0].second == b) ||
                (heard.pairs[0].first == b && heard.pairs[0].second == a));
    EXPECT_TRUE(other.pairs.empty());
    scene.GroupListRemoveFromAll(a);
    scene.GroupListRemoveFromAll(b);
    scene.DestroyRigidBody(a);
    scene.DestroyRigidBody(b);
}

struct CountingListener final : IPhysFrameListener {
    void OnPhysicsFrame(u64 a, u64 b) override {
        lastA = a;
        lastB = b;
        ++calls;
    }
    u64 lastA = 0;
    u64 lastB = 0;
    int calls = 0;
};

TEST_F(PhysSceneObjectTest, InstancesAndFrameListeners) {
    CPhysSceneObject& scene = Object();
    int a = 0;
    int b = 0;
    EXPECT_TRUE(scene.AddInstance(&a));
    EXPECT_TRUE(scene.AddInstance(&b));
    EXPECT_TRUE(scene.AddInstance(&a)); // listed once
    EXPECT_EQ(scene.GetInstanceCount(), 2u);
    scene.RemoveInstance(&a);
    EXPECT_EQ(scene.GetInstance(0), &b);
    scene.RemoveInstance(&a);
    EXPECT_EQ(scene.GetInstanceCount(), 1u);

    CountingListener first;
    CountingListener second;
    EXPECT_EQ(scene.AddFrameListener(&first), 0);
    EXPECT_EQ(scene.AddFrameListener(&second), 1);
    EXPECT_EQ(scene.AddFrameListener(&first), 0);
    scene.listenerBase = 100;
    scene.listenerOffset = 40;
    scene.NotifyFrameListeners(7, 50);
    EXPECT_EQ(second.lastA, 7u);
    EXPECT_EQ(second.lastB, 110u);
    EXPECT_EQ(first.calls, 1);
    scene.ClearFrameListeners();
    EXPECT_EQ(scene.GetFrameListenerCount(), 0u);
    scene.NotifyFrameListeners(1, 1);
    EXPECT_EQ(first.calls, 1);
}

// Without a fluid scene every fluid call answers neutrally; the configuration switch still follows.
TEST_F(PhysSceneObjectTest, FluidCallsWithoutAFluidScene) {
    CPhysSceneObject& scene = Object();
    EXPECT_TRUE(scene.FluidIsReady());
    EXPECT_EQ(scene.CountFluidParticles(), 0u);
    scene.ConfigureFluid(nullptr);
    EXPECT_NE(scene.stateFlags & kPhysSceneFluidStep, 0u);
    scene.FluidPrepareRender();
    u32 count = 7;
    EXPECT_FALSE(scene.FluidGetRenderCount(&count));
    EXPECT_EQ(count, 0u);
    void* buffer = &count;
    EXPECT_FALSE(scene.FluidGetRenderBuffer(nullptr, nullptr, &buffer));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(scene.FluidGetRenderResource(), nullptr);
    int user = 0;
    scene.SetFluidUserData(&user);
    EXPECT_EQ(scene.GetFluidUserData(), &user);
    scene.ResetFluid();
    EXPECT_EQ(scene.stateFlags & kPhysSceneFluidStep, 0u);
    EXPECT_EQ(qhgl::CreateFluidScene(nullptr, m_world), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
