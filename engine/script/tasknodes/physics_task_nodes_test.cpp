// The physics nodes: required and optional objects, the scene's mode and flag words deciding the step,
// the busy bit held during a step, entity updates on one worker and on several, actions in list order,
// and nodes that do nothing while no physics layer is installed.
#include "engine/script/tasknodes/physics_task_nodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "platform/kernel/clock.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

class CTestScene final : public impl_qhgl::CPhysicsSceneControl {
public:
    void UpdateBroadPhase() override { m_calls.push_back(m_sceneLock == 1 ? "bp(locked)" : "bp"); }
    std::vector<std::string> m_calls;
    CObject* m_lastParameters = reinterpret_cast<CObject*>(1);

protected:
    void RunFullStep(CTask*, CEngine*, CObject* parameters) override {
        m_calls.push_back(Describe("full"));
        m_lastParameters = parameters;
    }
    void RunCollisionOnlyStep(CTask*, CObject* parameters) override {
        m_calls.push_back(Describe("collision"));
        m_lastParameters = parameters;
    }

private:
    std::string Describe(const char* step) const {
        std::string text = step;
        text += (m_busy & kBusyStepping) != 0 ? "+busy" : "";
        text += m_sceneLock == 1 ? "+locked" : "";
        return text;
    }
};

class CTestServices final : public IPhysicsNodeServices {
public:
    impl_qhgl::CPhysicsSceneControl* FindScene(CEngine*, CObject*) override { return &m_scene; }
    void UpdateEntityInScene(CEngine*, CObject* entity, impl_qhgl::CPhysicsSceneControl* scene,
                             CObject* sceneObject) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_updated[entity];
        m_order.push_back(entity);
        m_sceneSeen = scene;
        m_sceneObjectSeen = sceneObject;
    }
    void ApplyAction(CEngine*, CObject* action, CListContainer* entities) override {
        m_applied.push_back(action);
        m_entitiesSeen = entities;
    }

    CTestScene m_scene;
    std::mutex m_lock;
    std::map<CObject*, int> m_updated;
    std::vector<CObject*> m_order;
    std::vector<CObject*> m_applied;
    impl_qhgl::CPhysicsSceneControl* m_sceneSeen = nullptr;
    CObject* m_sceneObjectSeen = nullptr;
    CListContainer* m_entitiesSeen = nullptr;
};

constexpr std::uint32_t kScene = 0x500, kParameters = 0x501, kParallel = 0x502, kFrame = 0x503, kList = 0x504,
                        kActions = 0x505;

class PhysicsNodes : public ::testing::Test {
protected:
    PhysicsNodes() {
        m_sceneObject = m_rig.MakeParallel(kScene, 0); // any object with contents stands for the scene
        m_parameters = m_rig.MakeParallel(kParameters, 0);
        m_rig.MakeParallel(kParallel, 0);
        m_rig.Make(&m_frameKind, kFrame);
        for (int i = 0; i < 6; ++i) {
            m_elements.push_back(m_rig.MakeParallel(0, 0));
        }
        m_elements.insert(m_elements.begin() + 2, nullptr);
        m_elements.push_back(m_rig.Make(&m_rig.Kinds().m_hollow, 0)); // no contents: skipped
        m_entityList = m_rig.MakeList(kList, m_elements);
        m_rig.MakeList(kActions, {m_elements[3], nullptr, m_elements[0]});
        SetPhysicsNodeServices(&m_services);
    }
    ~PhysicsNodes() override { SetPhysicsNodeServices(nullptr); }

    ITaskNode* Create(std::uint32_t kind, std::vector<S_PARAMETER_RECORD> records) {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(m_rig.Engine().FindTypeInfo(kind));
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        return info != nullptr ? static_cast<ITaskNode*>(info->CreateNode(&m_rig.Engine(), &list)) : nullptr;
    }
    void Release(std::uint32_t kind, ITaskNode* node) {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(m_rig.Engine().FindTypeInfo(kind));
        info->ReleaseNode(&m_rig.Engine(), static_cast<IGraphNode*>(node));
    }
    void Run(ITaskNode* node) { node->Execute(static_cast<CWorkerContext*>(nullptr), &m_rig.Engine()); }
    static S_PARAMETER_RECORD Hash(const char* name, const std::uint32_t* value) {
        return S_PARAMETER_RECORD{kNodeHashProperty, TypeHash(name), nullptr, 0, value};
    }
    ITaskNode* CreateUpdateEntity() {
        return Create(kPhysicsUpdateEntityNodeHash, {Hash("ParallelParamObjectNameHash", &m_parallel),
                                                     Hash("FrameParamObjectNameHash", &m_frame),
                                                     Hash("ListContainerObjectNameHash", &m_list),
                                                     Hash("PhysicsSceneObjectNameHash", &m_scene)});
    }

    test::CFrameTestKind m_frameKind; // outlives the rig, which releases the frame object
    CTaskNodeEngine m_rig;
    CTestServices m_services;
    std::vector<CObject*> m_elements;
    CObject* m_sceneObject = nullptr;
    CObject* m_parameters = nullptr;
    CObject* m_entityList = nullptr;
    const std::uint32_t m_scene = kScene, m_params = kParameters, m_parallel = kParallel, m_frame = kFrame,
                        m_list = kList, m_actions = kActions, m_unknown = 0x5FF;
};

TEST_F(PhysicsNodes, KindsRegisterUnderThePhysicsCategory) {
    CEngine& engine = m_rig.Engine();
    for (std::uint32_t kind : {kPhysicsActionNodeHash, kPhysicsSimulateNodeHash, kPhysicsUpdateBPNodeHash,
                               kPhysicsUpdateEntityNodeHash}) {
        const ITypeInfo* info = engine.FindTypeInfo(kind);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetParentTypeHash(0), kPhysicsNodeCategoryHash);
        EXPECT_TRUE(IsNodeKindOf(info, &engine, kTaskNodeCategoryHash));
    }
    EXPECT_EQ(kPhysicsUpdateBPNodeHash, TypeHash("TypeInfo::TaskNode::Physics::UpdateBP"));
}

TEST_F(PhysicsNodes, SimulateStepsByTheSceneWordsWithTheBusyBitAndTheLockHeld) {
    ITaskNode* node = Create(kPhysicsSimulateNodeHash, {Hash("PhysicsSceneObjectNameHash", &m_scene),
                                                        Hash("PhysicsSceneParamObjectNameHash", &m_params)});
    ASSERT_NE(node, nullptr);
    using Control = impl_qhgl::CPhysicsSceneControl;
    struct SCase {
        std::uint32_t mode;
        std::uint8_t flags;
        std::int32_t counter;
        const char* expected; // empty: no step
    } const kCases[] = {
        {Control::kModeFullSimulation, 0, 5, "full+busy+locked"},
        {Control::kModeFullSimulation | Control::kModeDisabled, 1, 0, ""},
        {Control::kModeDisabled, 1, 0, ""},
        {0, Control::kFlagCollisionOnlyStep, 0, "collision+busy+locked"},
        {0, Control::kFlagCollisionOnlyStep, -3, "collision+busy+locked"},
        {0, Control::kFlagCollisionOnlyStep, 1, ""},
        {0, 0, 0, ""},
    };
    CTestScene& scene = m_services.m_scene;
    for (const SCase& c : kCases) {
        scene.m_calls.clear();
        scene.m_mode = c.mode;
        scene.m_flags = c.flags;
        scene.m_coreCounter = c.counter;
        Run(node);
        const std::vector<std::string> expected =
            *c.expected != 0 ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
        EXPECT_EQ(scene.m_calls, expected) << c.mode << " " << int(c.flags) << " " << c.counter;
        EXPECT_EQ(scene.m_busy, 0u) << "the busy bit is held for the step only";
        EXPECT_EQ(scene.m_sceneLock, 0u);
    }
    EXPECT_EQ(scene.m_lastParameters, m_parameters);
    Release(kPhysicsSimulateNodeHash, node);
}

TEST_F(PhysicsNodes, SimulateNeedsTheSceneAndAKnownParameterName) {
    EXPECT_EQ(Create(kPhysicsSimulateNodeHash, {Hash("PhysicsSceneParamObjectNameHash", &m_params)}),
              nullptr);
    EXPECT_EQ(Create(kPhysicsSimulateNodeHash, {Hash("PhysicsSceneObjectNameHash", &m_scene),
                                                Hash("PhysicsSceneParamObjectNameHash", &m_unknown)}),
              nullptr)
        << "an unknown parameter name fails the node";
    EXPECT_EQ(Create(kPhysicsSimulateNodeHash, {Hash("PhysicsSceneObjectNameHash", &m_scene)}), nullptr)
        << "hash 0 names nothing";
    ITaskNode* node = Create(kPhysicsSimulateNodeHash, {Hash("PhysicsSceneObjectNameHash", &m_scene),
                                                        Hash("PhysicsSceneParamObjectNameHash", &m_params)});
    ASSERT_NE(node, nullptr);
    // A node whose parameter name held no object steps with null parameters.
    auto* simulate = static_cast<CPhysicsSimulateTaskNode*>(node);
    ReleaseHeldObject(nullptr, &m_rig.Engine(), simulate->m_parameters);
    simulate->m_parameters = nullptr;
    m_services.m_scene.m_mode = impl_qhgl::CPhysicsSceneControl::kModeFullSimulation;
    bool failed = false;
    EXPECT_TRUE(IsSuccess(static_cast<CPhysicsSimulateTaskNode*>(node)->Prepare(static_cast<CTask*>(nullptr),
                                                                                &m_rig.Engine(), &failed)));
    EXPECT_FALSE(failed);
    Run(node);
    EXPECT_EQ(m_services.m_scene.m_lastParameters, nullptr);
    Release(kPhysicsSimulateNodeHash, node);
}

TEST_F(PhysicsNodes, UpdateBPRunsUnderTheSceneLockAndWaitsForIt) {
    ITaskNode* node = Create(kPhysicsUpdateBPNodeHash, {Hash("PhysicsSceneObjectNameHash", &m_scene)});
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(m_services.m_scene.m_calls, (std::vector<std::string>{"bp(locked)"}));
    EXPECT_EQ(m_services.m_scene.m_sceneLock, 0u);

    // Held elsewhere: the node waits (1 ms sleeps without a task) until the holder lets go.
    m_services.m_scene.m_sceneLock = 1;
    std::atomic<bool> done{false};
    std::thread runner([&] {
        Run(node);
        done = true;
    });
    plat::Sleep(20);
    EXPECT_FALSE(done.load());
    impl_qhgl::ReleasePhysicsSceneLock(&m_services.m_scene.m_sceneLock);
    runner.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(m_services.m_scene.m_calls.size(), 2u);
    Release(kPhysicsUpdateBPNodeHash, node);
}

TEST_F(PhysicsNodes, ActionsApplyInListOrderAndEntitiesUpdateOnceEach) {
    ITaskNode* action =
        Create(kPhysicsActionNodeHash, {Hash("EntityListContainerObjectNameHash", &m_list),
                                        Hash("ActionListContainerObjectNameHash", &m_actions)});
    ASSERT_NE(action, nullptr);
    Run(action);
    EXPECT_EQ(m_services.m_applied, (std::vector<CObject*>{m_elements[3], m_elements[0]}));
    EXPECT_EQ(m_services.m_entitiesSeen, static_cast<CListContainer*>(m_entityList->m_instance));
    Release(kPhysicsActionNodeHash, action);

    EXPECT_EQ(Create(kPhysicsUpdateEntityNodeHash, {Hash("ListContainerObjectNameHash", &m_list)}), nullptr);
    ITaskNode* update = CreateUpdateEntity();
    ASSERT_NE(update, nullptr);
    Run(update);
    std::vector<CObject*> expected;
    for (CObject* element : m_elements) {
        if (element != nullptr && element->m_instance != nullptr) {
            expected.push_back(element);
        }
    }
    EXPECT_EQ(m_services.m_order, expected) << "unit 0: list order on the node's task";
    EXPECT_EQ(m_services.m_sceneSeen, &m_services.m_scene);
    EXPECT_EQ(m_services.m_sceneObjectSeen, m_sceneObject);

    // Without a physics layer nothing is updated, applied or stepped.
    SetPhysicsNodeServices(nullptr);
    m_services.m_order.clear();
    Run(update);
    EXPECT_TRUE(m_services.m_order.empty());
    Release(kPhysicsUpdateEntityNodeHash, update);
}

TEST_F(PhysicsNodes, EntityUpdatesSplitAcrossTheWorkers) {
    std::vector<CObject*> many;
    for (int i = 0; i < 50; ++i) {
        many.push_back(m_rig.MakeParallel(0, 0));
    }
    const std::uint32_t manyList = 0x510, unitParallel = 0x511;
    m_rig.MakeList(manyList, many);
    m_rig.MakeParallel(unitParallel, 4);
    CTaskScheduler scheduler(&m_rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &m_rig.Engine();
    ITaskNode* node = Create(
        kPhysicsUpdateEntityNodeHash,
        {Hash("ParallelParamObjectNameHash", &unitParallel), Hash("FrameParamObjectNameHash", &m_frame),
         Hash("ListContainerObjectNameHash", &manyList), Hash("PhysicsSceneObjectNameHash", &m_scene)});
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        m_services.m_updated.clear();
        node->Execute(&context, &m_rig.Engine());
        ASSERT_EQ(m_services.m_updated.size(), many.size());
        for (CObject* element : many) {
            EXPECT_EQ(m_services.m_updated[element], 1);
        }
    }
    scheduler.Stop();
    Release(kPhysicsUpdateEntityNodeHash, node);
}

} // namespace
} // namespace wexo
