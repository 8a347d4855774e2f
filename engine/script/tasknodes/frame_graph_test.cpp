// A whole frame as a task-graph file runs it: frame synchronisation, the application callbacks, physics,
// behaviour and sound updates, light and placeable registration, the view's close and the commit, run for
// several frames on the scheduler's workers. Every step runs once per frame, in the order the graph's
// edges give.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/framework/graph_object.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/behavior_audio_nodes.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/physics_task_nodes.h"
#include "engine/script/tasknodes/render_registration_nodes.h"
#include "engine/script/tasknodes/task_node_registration.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "platform/kernel/clock.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

// Every step the frame's nodes reach, with a global order number.
struct S_STEP {
    std::string what;
    std::uint64_t order;
};
std::mutex g_lock;
std::vector<S_STEP> g_steps;
std::uint64_t g_order = 0;
void Record(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_steps.push_back(S_STEP{what, g_order++});
}

class CApplication final : public impl_qhgl::IApplication {
public:
    void ExecuteOnPreBeginRegisterLight(CTask*, CEngine*, CObject* const*) override {
        Record("lights callback");
    }
    void ExecuteOnTiming(CTask*, CEngine*, std::uint32_t timing) override {
        Record("timing " + std::to_string(timing));
    }
};
CApplication g_application;

class CScene final : public impl_qhgl::CPhysicsSceneControl {
public:
    void UpdateBroadPhase() override { Record("broad phase"); }

protected:
    void RunFullStep(CTask*, CEngine*, CObject*) override { Record("physics step"); }
    void RunCollisionOnlyStep(CTask*, CObject*) override { Record("collision step"); }
};

class CPhysics final : public IPhysicsNodeServices {
public:
    impl_qhgl::CPhysicsSceneControl* FindScene(CEngine*, CObject*) override { return &scene; }
    void UpdateEntityInScene(CEngine*, CObject*, impl_qhgl::CPhysicsSceneControl*, CObject*) override {}
    void ApplyAction(CEngine*, CObject*, CListContainer*) override {}
    CScene scene;
};

class CView final : public impl_qhgl::IRegistrationView {
public:
    void RunBeginRegisterLightTask(CTask*, CEngine*, std::uint32_t, std::uint32_t, CObject* const*,
                                   std::uint32_t) override {
        Record("begin lights");
    }
    void RunEndRegisterLightTask(CTask*, CEngine*) override { Record("end lights"); }
    void RunEndRegisterPrimitiveTask(CTask*, CEngine*) override { Record("end primitives"); }
};

class CRenderer final : public IRenderRegistrationServices {
public:
    impl_qhgl::IRegistrationView* FindView(CEngine*, CObject*) override { return &view; }
    void RegisterLight(CEngine*, impl_qhgl::IRegistrationView*, CObject*, std::uint32_t) override {}
    void RegisterPlaceableToView(CTask*, CEngine*, impl_qhgl::IRegistrationView*, CObject*,
                                 const std::uint32_t*) override {
        Record("placeable");
    }
    std::uint32_t GetRegistrationCost(CObject*) override { return 0; }
    void TakeViewRenderPacket(CTask*, CEngine*, CObject*) override { Record("packet"); }
    CView view;
};

constexpr std::uint32_t kManager = 0xF100, kFrame = 0xF101, kView = 0xF102, kClear = 0xF103,
                        kParallel = 0xF104, kScene = 0xF105, kPlaceables = 0xF106, kBehaviors = 0xF107,
                        kGraphFile = 0xF1F1;

class FrameGraph : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        g_order = 0;
        GetApplicationCallbackNodeTypeInfo()->SetFindApplication(
            [](CEngine*) -> impl_qhgl::IApplication* { return &g_application; });
        S_FRAME_SYNC_SERVICES syncServices;
        syncServices.updateSound = [](CEngine*, float) { Record("frame sync"); };
        GetFrameSyncNodeTypeInfo()->SetServices(syncServices);
        SetPhysicsNodeServices(&m_physics);
        SetRenderRegistrationServices(&m_renderer);
        S_BEHAVIOR_AUDIO_NODE_SERVICES updates;
        updates.updateBehavior = [](CTask*, CEngine*, CObject*, CObject*, std::uint32_t,
                                    const S_SCRIPT_ARRAY_REF*) { Record("behaviour"); };
        updates.updateSound = [](CTask*, CEngine*, float) { Record("sound"); };
        SetBehaviorAudioNodeServices(updates);
        m_physics.scene.m_mode = impl_qhgl::CPhysicsSceneControl::kModeFullSimulation;

        const std::uint32_t rate = 1000; // paced to a millisecond a frame
        m_rig.MakeParallel(kManager, 0);
        m_frame = m_rig.Make(&m_frameKind, kFrame,
                             {S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                                 TypeHash("FramePerSecond"), nullptr, 0, &rate}});
        m_rig.MakeParallel(kView, 0);
        m_rig.MakeList(kClear, {});
        m_rig.MakeParallel(kParallel, 2);
        m_rig.MakeParallel(kScene, 0);
        std::vector<CObject*> placeables, behaviors;
        for (int i = 0; i < 6; ++i) {
            placeables.push_back(m_rig.MakeParallel(0, 0));
            CObject* element = m_rig.MakeParallel(0, 0);
            CObject* behavior = m_rig.MakeParallel(0, 0);
            behavior->AddRef();
            element->m_creationChild = behavior;
            behaviors.push_back(element);
        }
        m_rig.MakeList(kPlaceables, placeables);
        m_rig.MakeList(kBehaviors, behaviors);

        qhgl::test::CTaskGraphWriter w;
        const std::uint32_t root = w.Root();
        const std::uint32_t sync = w.Node("TypeInfo::TaskNode::Util::FrameSync");
        w.Flag("Flag", 0)
            .Hash("UserInterfaceManagerObjectNameHash", kManager)
            .Hash("FrameParamObjectNameHash", kFrame)
            .Hash("ViewObjectNameHash", kView)
            .HashArray("ClearListContainerObjectNameHashArray", {kClear});
        const std::uint32_t first = w.Node("TypeInfo::TaskNode::Util::ApplicationCallback");
        w.Hash("Timing", 1);
        const std::uint32_t simulate = w.Node("TypeInfo::TaskNode::Physics::Simulate");
        w.Hash("PhysicsSceneObjectNameHash", kScene).Hash("PhysicsSceneParamObjectNameHash", kParallel);
        const std::uint32_t behavior = w.Node("TypeInfo::TaskNode::Behavior::Update");
        w.Hash("ParallelParamObjectNameHash", kParallel)
            .Hash("FrameParamObjectNameHash", kFrame)
            .Hash("ListContainerObjectNameHash", kBehaviors);
        const std::uint32_t sound = w.Node("TypeInfo::TaskNode::Audio::Update");
        w.Hash("FrameParamObjectNameHash", kFrame);
        const std::uint32_t beginLights = w.Node("TypeInfo::TaskNode::View::3D::BeginRegisterLight");
        w.Hash("ViewObjectNameHash", kView);
        const std::uint32_t lightsCallback = w.Node("TypeInfo::TaskNode::Util::ApplicationCallback");
        w.Hash("Timing", 0).Hash("ViewObjectNameHash", kView);
        const std::uint32_t endLights =
            w.Node("TypeInfo::TaskNode::View::3D::EndRegisterLightAndBeginRegisterPrimitive");
        w.Hash("ViewObjectNameHash", kView);
        const std::uint32_t placeablesNode =
            w.Node("TypeInfo::TaskNode::View::3D::RegisterScenePlaceableByListContainer");
        w.Hash("ParallelParamObjectNameHash", kParallel)
            .Hash("ViewObjectNameHash", kView)
            .Hash("ListContainerObjectNameHash", kPlaceables);
        const std::uint32_t endPrimitives = w.Node("TypeInfo::TaskNode::View::3D::EndRegisterPrimitive");
        w.Hash("ViewObjectNameHash", kView);
        const std::uint32_t commit = w.Node("TypeInfo::TaskNode::View::CommitToNextRender");
        const std::uint32_t last = w.Node("TypeInfo::TaskNode::Util::ApplicationCallback");
        w.Hash("Timing", 2);
        w.Edge(root, sync).Edge(sync, first).Edge(first, simulate).Edge(first, behavior).Edge(first, sound);
        w.Edge(simulate, beginLights).Edge(behavior, beginLights).Edge(sound, beginLights);
        w.Edge(beginLights, lightsCallback).Edge(lightsCallback, endLights).Edge(endLights, placeablesNode);
        w.Edge(placeablesNode, endPrimitives).Edge(endPrimitives, commit).Edge(commit, last);

        m_folder =
            std::filesystem::path(::testing::TempDir()) / ("frame_graph_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_RESOURCE resource;
        resource.key = kGraphFile;
        resource.typeHash = internal::kTaskGraphFileHash;
        resource.plain = w.Write();
        package.resources.push_back(resource);
        const std::string path = (m_folder / "frame.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        CEngine& engine = m_rig.Engine();
        ASSERT_TRUE(IsSuccess(engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        GetApplicationCallbackNodeTypeInfo()->SetFindApplication(nullptr);
        GetFrameSyncNodeTypeInfo()->SetServices(S_FRAME_SYNC_SERVICES{});
        SetPhysicsNodeServices(nullptr);
        SetRenderRegistrationServices(nullptr);
        SetBehaviorAudioNodeServices({});
        std::filesystem::remove_all(m_folder);
    }
    CObject* BuildGraph() {
        const std::uint32_t file = kGraphFile;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                        kTaskGraphFileResourceHashProperty, nullptr, 0, &file};
        const CParameterList list{1, &record};
        CObject* graph = m_rig.Engine().CreateObject(nullptr, &m_rig.Kinds().m_taskGraph, &list);
        for (int i = 0; graph != nullptr && i < 20000 && !IsSuccess(graph->Build(nullptr, &m_rig.Engine()));
             ++i) {
            plat::Sleep(1);
        }
        return graph;
    }

    test::CFrameTestKind m_frameKind;
    test::CTaskNodeEngine m_rig{{&m_frameKind}, {kFrameParamKindHash}};
    CPhysics m_physics;
    CRenderer m_renderer;
    std::filesystem::path m_folder;
    CObject* m_frame = nullptr;
};

TEST_F(FrameGraph, EveryStepRunsOncePerFrameInTheOrderOfTheEdges) {
    CObject* graph = BuildGraph();
    ASSERT_NE(graph, nullptr);
    auto* contents = static_cast<CGraphContents*>(graph->m_instance);
    ASSERT_NE(contents, nullptr);
    CTaskScheduler scheduler(&m_rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &m_rig.Engine();
    for (int frame = 0; frame < 6; ++frame) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_steps.clear();
        }
        ASSERT_TRUE(CTaskGraph::Run(contents, &scheduler, &context, &m_rig.Engine()));
        std::map<std::string, std::vector<std::uint64_t>> at;
        for (const S_STEP& step : g_steps) {
            at[step.what].push_back(step.order);
        }
        for (const char* once : {"frame sync", "timing 1", "physics step", "sound", "begin lights",
                                 "lights callback", "end lights", "end primitives", "packet", "timing 2"}) {
            ASSERT_EQ(at[once].size(), 1u) << once << " in frame " << frame;
        }
        EXPECT_EQ(at["behaviour"].size(), 6u);
        EXPECT_EQ(at["placeable"].size(), 6u);
        const auto before = [&](const char* a, const char* b) {
            EXPECT_LT(at[a].back(), at[b].front()) << a << " before " << b << " in frame " << frame;
        };
        before("frame sync", "timing 1");
        for (const char* middle : {"physics step", "behaviour", "sound"}) {
            before("timing 1", middle);
            before(middle, "begin lights");
        }
        before("begin lights", "lights callback");
        before("lights callback", "end lights");
        before("end lights", "placeable");
        before("placeable", "end primitives");
        before("end primitives", "packet");
        before("packet", "timing 2");
    }
    scheduler.Stop();
    EXPECT_EQ(m_physics.scene.m_busy, 0u);
    EXPECT_GT(static_cast<const S_FRAME_PARAMETERS*>(m_frame->m_instance)->clockCount[0], 0u)
        << "the frame object was written";
    graph->Release(nullptr, &m_rig.Engine());
}

} // namespace
} // namespace wexo
