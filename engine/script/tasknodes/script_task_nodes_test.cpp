// A task graph written by the task-graph writer, run for several frames on worker threads: the script nodes
// call their script functions once per element (folders: code children only), the callback node reaches
// the application once per frame, and nodes run after their predecessors.
#include "engine/script/tasknodes/script_task_nodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/framework/resource_analyzer.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/host_function_type_info.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "engine/script/vm/host_call_context.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

// What one script call saw: its tag (1 EvaluateScript, 2 UpdateObjectWithScript, 3 UpdateWithScript), the
// subject object, the argument objects, and its place in the order of all calls.
struct S_CALL {
    std::int32_t tag;
    CObject* subject;
    std::vector<CObject*> arguments;
    std::uint32_t argumentTypeCode;
    std::uint64_t sequence;
    const void* userData; // what the host functions read as the calling worker
};

std::mutex gMutex;
std::vector<S_CALL> gCalls;
std::atomic<std::uint64_t> gSequence{0};

std::vector<CObject*> Objects(const S_SCRIPT_ARRAY* array) {
    std::vector<CObject*> objects;
    for (std::uint32_t i = 0; array != nullptr && i < (array->m_typeCode & kScriptArrayCountMask); ++i) {
        objects.push_back(static_cast<CObject* const*>(array->m_data)[i]);
    }
    return objects;
}

std::uint16_t Record(zop::CHostCallContext* context) {
    CHostCallArguments a(context);
    std::int32_t tag = 0, subject = 0, arguments = 0;
    if (!a.Fetch() || !a.Read(0, &tag) || !a.Read(1, &subject) || !a.Read(2, &arguments)) {
        return zop::kHostCallFailed;
    }
    const S_SCRIPT_ARRAY* subjectArray = ResolveScriptArray(a.Arena(), subject);
    const S_SCRIPT_ARRAY* argumentArray = ResolveScriptArray(a.Arena(), arguments);
    std::vector<CObject*> subjects = Objects(subjectArray);
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.push_back({tag, subjects.size() == 1 ? subjects[0] : nullptr, Objects(argumentArray),
                      argumentArray != nullptr ? argumentArray->m_typeCode : 0, gSequence++,
                      a.Arena()->m_userData});
    return 0;
}

constexpr std::uint32_t kRecordHash = 0x5C7A0001;
const S_HOST_FUNCTION_SIGNATURE kRecordSignature = MakeHostFunctionSignature("wexo::test::Record", "iii_");
CScriptHostFunctionNullTypeInfo<kRecordHash> gRecordInfo(kRecordSignature, &Record, nullptr);

void Parameters(zop::test::CCodeBuilder& c, std::uint16_t count) {
    c.Op(zop::E_OPCODE::BLOCK_BEGIN).U16(count);
    for (std::uint16_t k = 0; k < count; ++k) {
        c.Cell(zop::test::IntegerVar(0));
    }
    for (std::uint16_t k = 0; k < count; ++k) {
        c.Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(k);
    }
    c.Op(zop::E_OPCODE::ASSIGN_N).U16(count);
}

// The three entry functions, each passing its tag and its arrays on to the host's Record.
std::vector<std::uint8_t> NodeScripts() {
    zop::test::CModuleImageWriter w;
    zop::test::CCodeBuilder& c = w.Code();
    const std::uint16_t record = w.AddExportedVariable("wexo::test::Record", zop::test::HostFunctionVar());
    c.Yield();
    const struct {
        const char* name;
        std::int32_t tag;
        std::uint16_t parameters;
    } entries[] = {{kEvaluateScriptFunction, 1, 2},
                   {kUpdateObjectWithScriptFunction, 2, 2},
                   {kUpdateWithScriptFunction, 3, 1}};
    for (const auto& entry : entries) {
        const int label = c.NewLabel();
        c.Bind(label);
        Parameters(c, entry.parameters);
        c.Anchor().Anchor().PushInt(entry.tag);
        c.Op(zop::E_OPCODE::PUSH_BLOCK).U16(1).U16(0);
        c.Op(zop::E_OPCODE::PUSH_BLOCK).U16(1).U16(entry.parameters - 1);
        c.Op(zop::E_OPCODE::CALL_HOST_VAR).U16(record).Op(zop::E_OPCODE::ASSIGN_N).U16(0);
        c.Anchor().Op(zop::E_OPCODE::RETURN_UNWIND);
        w.AddExportedFunction(entry.name, label);
    }
    return w.Build();
}

// The application: counts its callbacks and what they were given.
class CApplication final : public impl_qhgl::IApplication {
public:
    void ExecuteOnPreBeginRegisterLight(CTask* task, CEngine*, CObject* const* lightList) override {
        std::lock_guard<std::mutex> lock(gMutex);
        m_lightLists.push_back(lightList[0]);
        m_sequence.push_back(gSequence++);
        EXPECT_NE(task, nullptr);
    }
    void ExecuteOnTiming(CTask*, CEngine*, std::uint32_t timing) override {
        std::lock_guard<std::mutex> lock(gMutex);
        m_timings.push_back(timing);
    }
    std::vector<CObject*> m_lightLists;
    std::vector<std::uint64_t> m_sequence;
    std::vector<std::uint32_t> m_timings;
};
CApplication* gApplication = nullptr;
impl_qhgl::IApplication* FindApplication(CEngine*) {
    return gApplication;
}

constexpr std::uint32_t kParallel = 0x9A000001, kParallelNone = 0x9A000002;
constexpr std::uint32_t kFolders = 0x1F000001, kElements = 0x1E000001, kCode = 0xC0DE0001;
constexpr std::uint32_t kArgumentA = 0xA0000001, kArgumentB = 0xA0000002, kMissing = 0x0BADBAD0;
constexpr std::uint32_t kGraphFile = 0x7A5C0001;

class ScriptNodeGraph : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gSequence = 0;
        gApplication = &m_application;
        GetApplicationCallbackNodeTypeInfo()->SetFindApplication(&FindApplication);
        CEngine& engine = m_rig.Engine();
        m_code = m_rig.Script().MakeCode(test::ModuleProperties(NodeScripts(), {kRecordHash}), kCode);
        ASSERT_NE(m_code, nullptr);
        ASSERT_NE(m_code->m_instance, nullptr);
        m_rig.MakeParallel(kParallel, 2);
        m_rig.MakeParallel(kParallelNone, 0);
        m_argumentA = m_rig.MakeList(kArgumentA, {});
        m_argumentB = m_rig.MakeList(kArgumentB, {});
        // Folders: code children between a non-code child and a null one; a list element that is no folder.
        for (int i = 0; i < 4; ++i) {
            m_folderCode.push_back(
                m_rig.Script().MakeCode(test::ModuleProperties(NodeScripts(), {kRecordHash})));
        }
        CObject* first = m_rig.MakeFolder(0, {m_folderCode[0], m_argumentA, nullptr, m_folderCode[1]});
        CObject* second = m_rig.MakeFolder(0, {m_folderCode[2], m_folderCode[3]});
        m_rig.MakeList(kFolders, {first, m_argumentB, nullptr, second});
        // Elements: seven objects with contents, one without, one null.
        std::vector<CObject*> elements;
        for (int i = 0; i < 7; ++i) {
            m_elements.push_back(m_rig.MakeList(0, {}));
            elements.push_back(m_elements.back());
        }
        elements.insert(elements.begin() + 3, m_rig.Make(&m_rig.Kinds().m_hollow, 0));
        elements.insert(elements.begin() + 5, nullptr);
        m_rig.MakeList(kElements, elements);

        qhgl::test::CTaskGraphWriter writer;
        const std::uint32_t root = writer.Root();
        const std::uint32_t print = writer.Node("TypeInfo::TaskNode::Print");
        writer.Name16("Name", "Frame");
        const std::uint32_t evaluate = writer.Node("TypeInfo::TaskNode::Util::EvaluateScript");
        writer.Hash("ParallelParamObjectNameHash", kParallelNone)
            .Hash("ListContainerObjectNameHash", kFolders);
        writer.HashArray("ArgumentObjectNameHashArray", {kArgumentA, kMissing, kArgumentB});
        const std::uint32_t update = writer.Node("TypeInfo::TaskNode::Util::UpdateObjectWithScript");
        writer.Hash("ParallelParamObjectNameHash", kParallel)
            .Hash("ListContainerObjectNameHash", kElements)
            .Hash("ScriptCodeObjectNameHash", kCode);
        const std::uint32_t once = writer.Node("TypeInfo::TaskNode::Util::UpdateWithScript");
        writer.Hash("ScriptCodeObjectNameHash", kCode).HashArray("ArgumentObjectNameHashArray", {kArgumentB});
        const std::uint32_t lights = writer.Node("TypeInfo::TaskNode::Util::ApplicationCallback");
        writer.Hash("Timing", 0).Hash("ViewObjectNameHash", 0x12345678);
        const std::uint32_t timing = writer.Node("TypeInfo::TaskNode::Util::ApplicationCallback");
        writer.Hash("Timing", 7);
        writer.Edge(root, print)
            .Edge(print, evaluate)
            .Edge(print, update)
            .Edge(evaluate, once)
            .Edge(update, once);
        writer.Edge(once, lights).Edge(lights, timing);

        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("tasknodes_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_RESOURCE resource;
        resource.key = kGraphFile;
        resource.typeHash = internal::kTaskGraphFileHash;
        resource.plain = writer.Write();
        package.resources.push_back(resource);
        const std::string path = (m_folder / "graphs.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        ASSERT_TRUE(IsSuccess(engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        GetApplicationCallbackNodeTypeInfo()->SetFindApplication(nullptr);
        gApplication = nullptr;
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

    test::CTaskNodeEngine m_rig{{&gRecordInfo}, {kRecordHash}};
    CApplication m_application;
    std::filesystem::path m_folder;
    CObject* m_code = nullptr;
    CObject* m_argumentA = nullptr;
    CObject* m_argumentB = nullptr;
    std::vector<CObject*> m_folderCode;
    std::vector<CObject*> m_elements;
};

TEST_F(ScriptNodeGraph, RunsEveryNodeOncePerFrameOnTheWorkers) {
    const std::uint32_t codeBefore = m_code->GetStrongCount();
    CObject* graph = BuildGraph();
    ASSERT_NE(graph, nullptr);
    auto* contents = static_cast<CGraphContents*>(graph->m_instance);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(m_code->GetStrongCount(), codeBefore + 2) << "held by the two nodes that call it";

    CTaskScheduler scheduler(&m_rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &m_rig.Engine();
    constexpr int kFrames = 5;
    plat::CDebugOutputCapture capture;
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::size_t callsBefore = gCalls.size();
        ASSERT_TRUE(CTaskGraph::Run(contents, &scheduler, &context, &m_rig.Engine()));
        std::vector<S_CALL> calls(gCalls.begin() + static_cast<std::ptrdiff_t>(callsBefore), gCalls.end());
        std::map<std::int32_t, std::vector<const S_CALL*>> byTag;
        for (const S_CALL& call : calls) {
            byTag[call.tag].push_back(&call);
        }
        // EvaluateScript: only the code children of folders, in child order, with the three arguments.
        ASSERT_EQ(byTag[1].size(), 4u);
        std::vector<CObject*> evaluated;
        for (const S_CALL* call : byTag[1]) {
            evaluated.push_back(call->subject);
            EXPECT_EQ(call->arguments, (std::vector<CObject*>{m_argumentA, nullptr, m_argumentB}));
            EXPECT_EQ(call->argumentTypeCode, 0x01000003u);
        }
        EXPECT_EQ(evaluated, m_folderCode) << "one folder's children are walked in order on one task";
        // UpdateObjectWithScript: each element with contents exactly once.
        std::multiset<CObject*> updated;
        for (const S_CALL* call : byTag[2]) {
            updated.insert(call->subject);
            EXPECT_TRUE(call->arguments.empty());
        }
        EXPECT_EQ(updated, std::multiset<CObject*>(m_elements.begin(), m_elements.end()));
        // UpdateWithScript: once, after both walks.
        ASSERT_EQ(byTag[3].size(), 1u);
        EXPECT_EQ(byTag[3][0]->arguments, std::vector<CObject*>{m_argumentB});
        for (const S_CALL& call : calls) {
            if (call.tag != 3) {
                EXPECT_LT(call.sequence, byTag[3][0]->sequence);
            }
            // Host functions find the calling worker in the call record: a worker of this scheduler.
            const auto* worker = static_cast<const CWorkerContext*>(call.userData);
            ASSERT_NE(worker, nullptr);
            EXPECT_EQ(worker->m_scheduler, &scheduler);
        }
        // The callbacks: one light callback after the script, then the timing callback.
        ASSERT_EQ(m_application.m_sequence.size(), static_cast<std::size_t>(frame + 1));
        EXPECT_GT(m_application.m_sequence.back(), byTag[3][0]->sequence);
        ASSERT_EQ(m_application.m_timings.size(), static_cast<std::size_t>(frame + 1));
        EXPECT_EQ(m_application.m_timings.back(), 7u);
        EXPECT_EQ(m_application.m_lightLists.back(), nullptr) << "no light list is named";
    }
    scheduler.Stop();
    std::string text = capture.Text();
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = text.find("CPrintTaskNode Execute [Frame] Depth[0] Owner[", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kFrames));
    graph->Release(nullptr, &m_rig.Engine());
    EXPECT_EQ(m_code->GetStrongCount(), codeBefore) << "released with the graph";
}

TEST_F(ScriptNodeGraph, LightListIsLookedUpUntilFoundAndThenKept) {
    CObject* graph = BuildGraph();
    ASSERT_NE(graph, nullptr);
    auto* contents = static_cast<CGraphContents*>(graph->m_instance);
    ASSERT_TRUE(CTaskGraph::Run(contents, nullptr, nullptr, &m_rig.Engine()));
    EXPECT_EQ(m_application.m_lightLists.back(), nullptr);
    CObject* lights = m_rig.MakeList(kApplicationLightListNameHash, {});
    const std::uint32_t before = lights->GetStrongCount();
    ASSERT_TRUE(CTaskGraph::Run(contents, nullptr, nullptr, &m_rig.Engine()));
    ASSERT_TRUE(CTaskGraph::Run(contents, nullptr, nullptr, &m_rig.Engine()));
    EXPECT_EQ(m_application.m_lightLists.back(), lights);
    EXPECT_EQ(lights->GetStrongCount(), before + 1) << "one reference, kept across runs";
    graph->Release(nullptr, &m_rig.Engine());
    EXPECT_EQ(lights->GetStrongCount(), before);
}

TEST_F(ScriptNodeGraph, NoApplicationMeansNoCallback) {
    gApplication = nullptr;
    CObject* graph = BuildGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(
        CTaskGraph::Run(static_cast<CGraphContents*>(graph->m_instance), nullptr, nullptr, &m_rig.Engine()));
    EXPECT_TRUE(m_application.m_timings.empty());
    EXPECT_TRUE(m_application.m_lightLists.empty());
    EXPECT_EQ(gCalls.size(), 4u + 7u + 1u) << "the script nodes still ran";
    graph->Release(nullptr, &m_rig.Engine());
}

} // namespace
} // namespace wexo
