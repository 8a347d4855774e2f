// Task and render graphs built from graph files: node creation, preparation, run order and failures.
#include "engine/framework/graph_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/task_scheduler.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kStepNode = TypeHash("TypeInfo::TaskNode::Test::Step");
constexpr std::uint32_t kTag = TypeHash("Tag");

// Nodes that log their tag when executed; a node tagged 99 fails its preparation.
class CStepNodeTypeInfo final : public INodeTypeInfo {
public:
    class CNode final : public IGraphNode {
    public:
        CNode(CStepNodeTypeInfo* owner, std::uint32_t tag) : m_owner(owner), m_tag(tag) {}
        ResultWord Prepare(CWorkerContext*, CEngine*, bool* failed) override {
            *failed = m_tag == 99;
            return MakeResult(++m_prepares >= 2); // ready on the second call
        }
        void Execute(CWorkerContext*, CEngine* engine) override {
            std::lock_guard<std::mutex> lock(m_owner->m_mutex);
            m_owner->m_log.push_back(m_tag);
            if (m_owner->m_onExecute) {
                m_owner->m_onExecute(engine, m_owner->m_log.size());
            }
            // Ends a running main loop once enough nodes ran.
            if (m_owner->m_stopAfter != 0 && m_owner->m_log.size() >= m_owner->m_stopAfter &&
                engine->GetMainLoop() != nullptr) {
                engine->GetMainLoop()->running.store(0);
            }
        }
        CStepNodeTypeInfo* m_owner;
        std::uint32_t m_tag;
        int m_prepares = 0;
    };
    const char* GetKindName() const override { return "Step"; }
    std::uint32_t GetTypeHash() const override { return kStepNode; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kTypeInfoRootHash : 0; }
    IGraphNode* CreateNode(CEngine*, const CParameterList* list) override {
        const S_PARAMETER_RECORD* tag = list->Find(kTag, E_PROPERTY_U32);
        ++m_live;
        return new CNode(this, tag != nullptr ? *static_cast<const std::uint32_t*>(tag->value) : 0);
    }
    void ReleaseNode(CEngine*, IGraphNode* node) override {
        --m_live;
        delete node;
    }
    std::mutex m_mutex;
    std::vector<std::uint32_t> m_log;
    std::size_t m_stopAfter = 0;
    // Called under the log's lock with the log's new length.
    std::function<void(CEngine*, std::size_t)> m_onExecute;
    int m_live = 0;
};

qhgl::test::S_GRAPH_NODE Node(std::uint32_t tag, std::vector<std::uint32_t> successors) {
    qhgl::test::S_GRAPH_NODE node;
    node.kindHash = kStepNode;
    node.successors = std::move(successors);
    node.values = {qhgl::test::StoredValue<std::uint32_t>(E_PROPERTY_U32, kTag, {tag})};
    return node;
}

// root -> A(1) -> {B(2), C(3)} -> D(4)
qhgl::test::Bytes Diamond(std::uint32_t tag, std::uint32_t badTag = 0, std::uint32_t kind = kStepNode) {
    qhgl::test::S_GRAPH_FILE file;
    file.tag = tag;
    qhgl::test::S_GRAPH_NODE root;
    root.successors = {1};
    qhgl::test::S_GRAPH_NODE c = Node(badTag != 0 ? badTag : 3, {4});
    c.kindHash = kind;
    file.nodes = {qhgl::test::WriteGraphNode(root), qhgl::test::WriteGraphNode(Node(1, {2, 3})),
                  qhgl::test::WriteGraphNode(Node(2, {4})), qhgl::test::WriteGraphNode(c),
                  qhgl::test::WriteGraphNode(Node(4, {}))};
    return qhgl::test::WriteGraphFile(file);
}

// Records that wait on each other: two roots that are each other's successor, or root -> A -> B -> A.
qhgl::test::Bytes Cycle(std::uint32_t tag, bool betweenRoots) {
    qhgl::test::S_GRAPH_FILE file;
    file.tag = tag;
    qhgl::test::S_GRAPH_NODE first;
    qhgl::test::S_GRAPH_NODE second;
    if (betweenRoots) {
        first.successors = {1};
        second.successors = {0};
        file.nodes = {qhgl::test::WriteGraphNode(first), qhgl::test::WriteGraphNode(second)};
    } else {
        first.successors = {1};
        file.nodes = {qhgl::test::WriteGraphNode(first), qhgl::test::WriteGraphNode(Node(1, {2})),
                      qhgl::test::WriteGraphNode(Node(2, {1}))};
    }
    return qhgl::test::WriteGraphFile(file);
}

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) /
                   ("fw_graph_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        auto add = [&](std::uint32_t key, std::uint32_t type, qhgl::test::Bytes bytes) {
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = type;
            r.plain = std::move(bytes);
            package.resources.push_back(r);
        };
        add(0x100, internal::kTaskGraphFileHash, Diamond(internal::kTaskGraphFileTag));
        add(0x200, internal::kRenderGraphFileHash, Diamond(internal::kRenderGraphFileTag));
        add(0x300, internal::kTaskGraphFileHash, Diamond(internal::kTaskGraphFileTag, 0, 0x5151));
        add(0x400, internal::kTaskGraphFileHash, Diamond(internal::kTaskGraphFileTag, 99));
        add(0x500, internal::kTaskGraphFileHash, Diamond(internal::kTaskGraphFileTag, 7));
        add(0x600, internal::kTaskGraphFileHash, Cycle(internal::kTaskGraphFileTag, true));
        add(0x601, internal::kTaskGraphFileHash, Cycle(internal::kTaskGraphFileTag, false));
        add(0x602, internal::kRenderGraphFileHash, Cycle(internal::kRenderGraphFileTag, false));
        const std::string path = (m_folder / "graphs.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{
                 &m_root, &m_taskFile, &m_renderFile, &m_taskGraph, &m_renderGraph, &m_steps, &m_scene}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        m_engine.EndTypeRegistration();
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        m_engine.Shutdown();
        fs::remove_all(m_folder);
    }
    CObject* Build(CGraphObjectTypeInfo* kind, std::uint32_t fileHash) {
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                        kind == &m_taskGraph ? kTaskGraphFileResourceHashProperty
                                                             : kRenderGraphFileResourceHashProperty,
                                        nullptr, 0, &fileHash};
        const CParameterList list{1, &record};
        CObject* object = m_engine.CreateObject(nullptr, kind, &list);
        for (int i = 0; object != nullptr && i < 20000 && !IsSuccess(object->Build(nullptr, &m_engine));
             ++i) {
            plat::Sleep(1);
        }
        return object;
    }

    fs::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    internal::CTaskGraphFileTypeInfo m_taskFile;
    internal::CRenderGraphFileTypeInfo m_renderFile;
    CGraphObjectTypeInfo m_taskGraph{"TaskGraph", kTaskGraphHash, kTaskGraphFileResourceHashProperty,
                                     "TaskGraphFileResourceHash"};
    CGraphObjectTypeInfo m_renderGraph{"RenderGraph", kRenderGraphHash, kRenderGraphFileResourceHashProperty,
                                       "RenderGraphFileResourceHash"};
    CStepNodeTypeInfo m_steps;
    CSceneDatabaseTypeInfo m_scene;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
};

TEST_F(GraphFixture, TaskGraphRunsNodesAfterTheirPredecessors) {
    EXPECT_EQ(m_renderGraph.GetTypeHash(), 0x60985F9Eu);
    CObject* graph = Build(&m_taskGraph, 0x100);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->IsBuildComplete());
    auto* contents = static_cast<CGraphContents*>(graph->m_instance);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(m_steps.m_live, 4);
    CTaskScheduler scheduler(&m_engine);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    for (int run = 0; run < 20; ++run) {
        m_steps.m_log.clear();
        ASSERT_TRUE(CTaskGraph::Run(contents, &scheduler, &context, &m_engine));
        ASSERT_EQ(m_steps.m_log.size(), 4u);
        EXPECT_EQ(m_steps.m_log.front(), 1u);
        EXPECT_EQ(m_steps.m_log.back(), 4u);
    }
    scheduler.Stop();
    m_steps.m_log.clear();
    ASSERT_TRUE(CTaskGraph::Run(contents, nullptr, nullptr, &m_engine));
    EXPECT_EQ(m_steps.m_log, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    graph->Release(nullptr, &m_engine);
    EXPECT_EQ(m_steps.m_live, 0);
}

TEST_F(GraphFixture, RenderGraphOrdersDepthFirstFromTheRoot) {
    CObject* graph = Build(&m_renderGraph, 0x200);
    ASSERT_NE(graph, nullptr);
    auto* contents = static_cast<CGraphContents*>(graph->m_instance);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(CRenderGraph::OrderRecords(contents), 5u);
    EXPECT_EQ(CRenderGraph::Run(contents, nullptr, &m_engine), 4u) << "the root does no work";
    EXPECT_EQ(m_steps.m_log, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    CRenderGraph::ResetDevice(contents, &m_engine);
    graph->Release(nullptr, &m_engine);
}

TEST_F(GraphFixture, MainLoopRunsFramesUntilTheRecordIsCleared) {
    constexpr std::uint32_t kTaskName = 0xBD13A52Eu;
    constexpr std::uint32_t kRenderName = 0x024496EEu;
    EXPECT_FALSE(IsSuccess(m_engine.RunMainLoop(kTaskName, kRenderName, nullptr))) << "graphs not named yet";
    ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
    for (auto [kind, file, name] :
         {std::tuple{&m_taskGraph, 0x100u, kTaskName}, std::tuple{&m_renderGraph, 0x200u, kRenderName}}) {
        const std::uint32_t property =
            kind == &m_taskGraph ? kTaskGraphFileResourceHashProperty : kRenderGraphFileResourceHashProperty;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1), property, nullptr, 0, &file};
        const CParameterList list{1, &record};
        CObject* graph = m_engine.CreateObject(nullptr, kind, &list);
        ASSERT_NE(graph, nullptr);
        ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, graph, nullptr, name), nullptr);
        graph->Release(nullptr, &m_engine);
    }
    m_steps.m_stopAfter = 3 * 8; // three frames of four task nodes and four render nodes
    // The application's frame hook runs once per frame, between the task graph and the render graph.
    struct S_HOOK_LOG {
        std::vector<std::size_t> stepsSeen;
        const std::vector<std::uint32_t>* log;
    } hookLog{{}, &m_steps.m_log};
    S_APPLICATION_FRAME_HOOK hook;
    hook.application = &hookLog;
    hook.frame = [](void* application, void* frameContext, CEngine* engine) -> std::uint32_t {
        auto* seen = static_cast<S_HOOK_LOG*>(application);
        EXPECT_EQ(frameContext, nullptr);
        EXPECT_NE(engine->GetMainLoop(), nullptr);
        seen->stepsSeen.push_back(seen->log->size());
        return 0;
    };
    m_engine.SetApplicationFrameHook(hook);
    const S_TASK_SCHEDULER_START start{2, 0x40000};
    const ResultWord result = m_engine.RunMainLoop(kTaskName, kRenderName, &start);
    m_engine.SetApplicationFrameHook(S_APPLICATION_FRAME_HOOK{});
    ASSERT_TRUE(IsSuccess(result));
    EXPECT_EQ(GetResultValue(result), 3u);
    EXPECT_EQ(m_steps.m_log.size(), 24u);
    EXPECT_EQ(hookLog.stepsSeen, (std::vector<std::size_t>{4, 12, 20}));
    EXPECT_EQ(m_engine.GetMainLoop(), nullptr);
    EXPECT_EQ(m_engine.GetTaskScheduler(), nullptr) << "workers stopped and joined";
}

// With a renderer set the loop renders its graph through it: one frame bracket per frame around the records.
TEST_F(GraphFixture, MainLoopRendersThroughTheRenderer) {
    class CCountingRenderer final : public IRenderGraphRenderer {
    public:
        bool BeginRenderNode(CEngine*, std::uint32_t, impl_qhgl::CRenderGraphFrameContext* context) override {
            ++m_begun;
            m_sawContext = m_sawContext || context != nullptr;
            return true;
        }
        void EndRenderNode(CEngine*, std::uint32_t, std::uint32_t workCount,
                           impl_qhgl::CRenderGraphFrameContext*) override {
            m_work += workCount;
        }
        void Present(CEngine*, std::uint32_t, impl_qhgl::CRenderGraphFrameContext*, bool) override {
            ++m_presented;
        }
        bool IsSkipping() const override { return false; }
        void BeginProfileMarker(const char*) override {}
        void EndProfileMarker() override {}
        int m_begun = 0;
        int m_presented = 0;
        std::uint32_t m_work = 0;
        bool m_sawContext = false;
    } renderer;
    constexpr std::uint32_t kTaskName = 0xBD13A52Eu;
    constexpr std::uint32_t kRenderName = 0x024496EEu;
    ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
    for (auto [kind, file, name] :
         {std::tuple{&m_taskGraph, 0x100u, kTaskName}, std::tuple{&m_renderGraph, 0x200u, kRenderName}}) {
        const std::uint32_t property =
            kind == &m_taskGraph ? kTaskGraphFileResourceHashProperty : kRenderGraphFileResourceHashProperty;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1), property, nullptr, 0, &file};
        const CParameterList list{1, &record};
        CObject* graph = m_engine.CreateObject(nullptr, kind, &list);
        ASSERT_NE(graph, nullptr);
        ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, graph, nullptr, name), nullptr);
        graph->Release(nullptr, &m_engine);
    }
    m_engine.SetRenderer(&renderer);
    m_steps.m_stopAfter = 3 * 8;
    const S_TASK_SCHEDULER_START start{2, 0x40000};
    ASSERT_TRUE(IsSuccess(m_engine.RunMainLoop(kTaskName, kRenderName, &start)));
    m_engine.SetRenderer(nullptr);
    EXPECT_EQ(renderer.m_begun, 3);
    EXPECT_EQ(renderer.m_presented, 3);
    EXPECT_EQ(renderer.m_work, 12u) << "four render nodes a frame report work";
    EXPECT_FALSE(renderer.m_sawContext) << "no frame context was opened";
}

// A factory whose contexts are plain numbers; it logs what the engine takes, presents and gives back.
class CLoggingFrameFactory final : public IFrameContextFactory {
public:
    void* TakeFrameContext(CWorkerContext*, CEngine*, CObject* object, std::uint8_t frameNumber) override {
        if (object != m_filler) {
            return nullptr;
        }
        m_log.push_back("take " + std::to_string(m_next) + "@" + std::to_string(frameNumber));
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_next++));
    }
    void ReleaseFrameContext(CWorkerContext* context, CEngine*, void* frameContext) override {
        m_log.push_back(std::string(context != nullptr ? "give back " : "give back late ") +
                        std::to_string(reinterpret_cast<std::uintptr_t>(frameContext)));
    }
    impl_qhgl::CRenderGraphFrameContext* PresentFrameContext(CEngine*, void* frameContext) override {
        m_log.push_back("present " + std::to_string(reinterpret_cast<std::uintptr_t>(frameContext)));
        return reinterpret_cast<impl_qhgl::CRenderGraphFrameContext*>(&m_presented);
    }
    CObject* m_filler = nullptr;
    std::uintptr_t m_next = 1;
    std::vector<std::string> m_log;
    int m_presented = 0;
};

// Records the frame number and context of every rendered frame; reports one device reset when asked.
class CFrameRecordingRenderer final : public IRenderGraphRenderer {
public:
    bool BeginRenderNode(CEngine*, std::uint32_t frameNumber,
                         impl_qhgl::CRenderGraphFrameContext* context) override {
        m_frames.push_back({frameNumber, context != nullptr});
        return true;
    }
    void EndRenderNode(CEngine*, std::uint32_t, std::uint32_t,
                       impl_qhgl::CRenderGraphFrameContext*) override {}
    void Present(CEngine*, std::uint32_t, impl_qhgl::CRenderGraphFrameContext*, bool) override {}
    bool IsSkipping() const override { return false; }
    void BeginProfileMarker(const char*) override {}
    void EndProfileMarker() override {}
    void OnDeviceReset(CEngine*) override { ++m_resets; }
    bool TakeDeviceResetReport() override { return std::exchange(m_reportReset, false); }
    void OnFrameHook(CEngine*, std::uint32_t) override { ++m_hooks; }
    std::vector<std::pair<std::uint32_t, bool>> m_frames;
    bool m_reportReset = false;
    int m_resets = 0;
    int m_hooks = 0;
};

// The frame hand-over: the context a filler finished is committed with the next frame number, rendered
// until a newer commit replaces it, and given back exactly once whichever way it leaves the engine.
TEST_F(GraphFixture, FrameContextsAreCommittedRenderedAndGivenBack) {
    CObject* graph = Build(&m_renderGraph, 0x200);
    CObject* filler = Build(&m_taskGraph, 0x100);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(filler, nullptr);
    CLoggingFrameFactory factory;
    factory.m_filler = filler;
    CFrameRecordingRenderer renderer;
    m_engine.SetRenderer(&renderer);
    CWorkerContext worker;

    EXPECT_FALSE(m_engine.OpenFrameContext(&worker, filler)) << "no factory installed";
    EXPECT_FALSE(m_engine.RenderFrame(nullptr, true)) << "no render root";
    m_engine.SetFrameContextFactory(&factory);
    EXPECT_FALSE(m_engine.OpenFrameContext(&worker, graph)) << "not one of the factory's objects";

    // The graph becomes the render root (frame 1, no context); frames 2 and 3 commit contexts 1 and 3.
    m_engine.CommitFrame(&worker, graph);
    EXPECT_EQ(m_engine.GetFrameNumber(), 1u);
    EXPECT_TRUE(m_engine.RenderFrame(nullptr, true));
    ASSERT_TRUE(m_engine.OpenFrameContext(&worker, filler));
    EXPECT_EQ(filler->GetStrongCount(), 2u) << "held with its context";
    m_engine.CommitFrame(&worker, nullptr);
    EXPECT_TRUE(m_engine.RenderFrame(nullptr, true));
    EXPECT_TRUE(m_engine.RenderFrame(nullptr, true)) << "nothing new: the same context again";
    ASSERT_TRUE(m_engine.OpenFrameContext(&worker, filler));
    ASSERT_TRUE(m_engine.OpenFrameContext(&worker, filler)) << "replaces the one being filled";
    m_engine.CommitFrame(&worker, nullptr);
    renderer.m_reportReset = true;
    EXPECT_TRUE(m_engine.RenderFrame(nullptr, true));
    EXPECT_EQ(renderer.m_resets, 1);
    EXPECT_EQ(m_steps.m_log.size(), 16u) << "four frames of the four render nodes";
    EXPECT_EQ(renderer.m_hooks, 4);
    EXPECT_EQ(renderer.m_frames,
              (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {2, true}, {2, true}, {3, true}}));

    // A commit the render step never took is given back by the next commit; the end gives back the rest.
    ASSERT_TRUE(m_engine.OpenFrameContext(&worker, filler));
    m_engine.CommitFrame(&worker, nullptr);
    m_engine.CommitFrame(&worker, nullptr);
    ASSERT_TRUE(m_engine.OpenFrameContext(&worker, filler));
    m_engine.ReleaseFrameContexts(&worker);
    EXPECT_EQ(factory.m_log,
              (std::vector<std::string>{"take 1@2", "present 1", "present 1", "take 2@3", "give back 2",
                                        "take 3@3", "give back late 1", "present 3", "take 4@4",
                                        "give back 4", "take 5@6", "give back 5", "give back late 3"}));
    EXPECT_EQ(filler->GetStrongCount(), 1u) << "every hold released";
    EXPECT_EQ(m_engine.GetFrameNumber(), 5u);
    EXPECT_FALSE(m_engine.RenderFrame(nullptr, true)) << "the last commit's context is gone with frame 5";

    m_engine.SetRenderer(nullptr);
    m_engine.SetFrameContextFactory(nullptr);
    graph->Release(nullptr, &m_engine);
    filler->Release(nullptr, &m_engine);
}

// The frame number runs 1..255 and wraps to 1; committing the render root again changes nothing.
TEST_F(GraphFixture, FrameNumberWrapsAndTheSameRootIsNoCommit) {
    CObject* graph = Build(&m_renderGraph, 0x200);
    ASSERT_NE(graph, nullptr);
    m_engine.CommitFrame(nullptr, graph);
    m_engine.CommitFrame(nullptr, graph);
    EXPECT_EQ(m_engine.GetFrameNumber(), 1u);
    for (int i = 0; i < 254; ++i) {
        m_engine.CommitFrame(nullptr, nullptr);
    }
    EXPECT_EQ(m_engine.GetFrameNumber(), 255u);
    m_engine.CommitFrame(nullptr, nullptr);
    EXPECT_EQ(m_engine.GetFrameNumber(), 1u);
    EXPECT_EQ(graph->GetStrongCount(), 2u) << "ours and the render root's";
    graph->Release(nullptr, &m_engine);
}

// The loop publishes its task-graph slots; a graph put in the second slot runs from the next frame, and one
// that is no task graph is dropped without disturbing the graph in effect.
TEST_F(GraphFixture, MainLoopTakesTheNextTaskGraphAtAFrameBoundary) {
    ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
    CObject* graphs[2] = {};
    for (std::uint32_t i : {0u, 1u}) {
        const std::uint32_t file = i == 0 ? 0x100u : 0x200u;
        const std::uint32_t property =
            i == 0 ? kTaskGraphFileResourceHashProperty : kRenderGraphFileResourceHashProperty;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1), property, nullptr, 0, &file};
        const CParameterList list{1, &record};
        graphs[i] = m_engine.CreateObject(nullptr, i == 0 ? &m_taskGraph : &m_renderGraph, &list);
        ASSERT_NE(graphs[i], nullptr);
        ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, graphs[i], nullptr, 0x70 + i), nullptr);
    }
    const std::uint32_t otherFile = 0x500;
    const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                    kTaskGraphFileResourceHashProperty, nullptr, 0, &otherFile};
    const CParameterList list{1, &record};
    CObject* other = m_engine.CreateObject(nullptr, &m_taskGraph, &list);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_engine.GetTaskGraphSlots(), nullptr);

    bool sawSlots = false;
    m_steps.m_onExecute = [&](CEngine* engine, std::size_t count) {
        S_TASK_GRAPH_SLOTS* slots = engine->GetTaskGraphSlots();
        if (slots == nullptr) {
            return;
        }
        CObject* next = count == 1 ? other : count == 9 ? graphs[1] : nullptr;
        if (next != nullptr) {
            sawSlots = sawSlots || slots->m_current.load() == graphs[0];
            next->AddRef(); // the slot's reference
            EXPECT_EQ(slots->m_next.exchange(next), nullptr);
        }
    };
    m_steps.m_stopAfter = 3 * 8;
    const S_TASK_SCHEDULER_START start{2, 0x40000};
    ASSERT_TRUE(IsSuccess(m_engine.RunMainLoop(0x70, 0x71, &start)));
    m_steps.m_onExecute = nullptr;
    EXPECT_TRUE(sawSlots);
    EXPECT_EQ(m_engine.GetTaskGraphSlots(), nullptr) << "withdrawn when the loop ends";
    ASSERT_EQ(m_steps.m_log.size(), 24u);
    // Frame 1 runs the named graph; frames 2 and 3 the other one, which has node 7 for node 3.
    EXPECT_EQ(std::count(m_steps.m_log.begin(), m_steps.m_log.end(), 7u), 2);
    EXPECT_EQ(std::count(m_steps.m_log.begin(), m_steps.m_log.end(), 3u), 4) << "one task node, three render";
    for (CObject* graph : {graphs[0], graphs[1], other}) {
        // The render graph stays the render root after the loop.
        EXPECT_EQ(graph->GetStrongCount(), graph == other       ? 1u
                                           : graph == graphs[1] ? 3u
                                                                : 2u)
            << "slot references given back";
    }
    for (CObject* graph : {graphs[0], graphs[1], other}) {
        graph->Release(nullptr, &m_engine);
    }
}

TEST_F(GraphFixture, FailedBuildsCompleteWithoutContents) {
    for (std::uint32_t file :
         {0x300u /* unknown node kind */, 0x400u /* preparation fails */,
          0x200u /* render file for a task graph: still a graph file */, 0x999u /* missing */}) {
        ClearLoadRefusal();
        CObject* graph = Build(&m_taskGraph, file);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->IsBuildComplete()) << std::hex << file;
        if (file != 0x200u) {
            EXPECT_EQ(graph->m_instance, nullptr) << std::hex << file;
        }
        // Only the file's own refusal is a loader's; a failed preparation or a missing file records none.
        EXPECT_EQ(GetLastLoadRefusal(), file == 0x300u ? ELoadRefusal::kUnknownKind : ELoadRefusal::kNone)
            << std::hex << file;
        graph->Release(nullptr, &m_engine);
        EXPECT_EQ(m_steps.m_live, 0) << "nodes made before the failure were released";
    }
}

TEST_F(GraphFixture, CyclesAreRefusedWhenTheGraphIsBuilt) {
    const std::pair<CGraphObjectTypeInfo*, std::uint32_t> cases[] = {
        {&m_taskGraph, 0x600u}, {&m_taskGraph, 0x601u}, {&m_renderGraph, 0x602u}};
    for (const auto& [kind, file] : cases) {
        ClearLoadRefusal();
        CObject* graph = Build(kind, file);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->IsBuildComplete()) << std::hex << file;
        EXPECT_EQ(graph->m_instance, nullptr) << "a cycle would hang every run: " << std::hex << file;
        EXPECT_EQ(GetLastLoadRefusal(), ELoadRefusal::kCycle) << std::hex << file;
        graph->Release(nullptr, &m_engine);
        EXPECT_EQ(m_steps.m_live, 0) << "nodes made before the refusal were released";
    }
    // A run never starts on contents whose build did not check them.
    CGraphContents unchecked;
    S_GRAPH_RECORD record{};
    unchecked.m_records = &record;
    unchecked.m_recordCount = 1;
    EXPECT_FALSE(CTaskGraph::Run(&unchecked, nullptr, nullptr, &m_engine));
}

} // namespace
} // namespace wexo
