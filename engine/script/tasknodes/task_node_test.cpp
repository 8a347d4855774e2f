// The node frame: kind registration and tests, property enumeration, creation from parameters with held
// objects, range splitting of list walks, and the "Print" node.
#include "engine/script/tasknodes/task_node.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/print_task_node.h"
#include "engine/script/tasknodes/script_task_nodes.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

ITaskNodeTypeInfo* Kind(CEngine& engine, std::uint32_t hash) {
    return dynamic_cast<ITaskNodeTypeInfo*>(engine.FindTypeInfo(hash));
}

TEST(TaskNodeKinds, RegisterUnderTheirPathHashesBelowTheirCategories) {
    CTaskNodeEngine rig;
    CEngine& engine = rig.Engine();
    EXPECT_EQ(kPrintNodeHash, qhgl::ComputeNameHash("TypeInfo::TaskNode::Print"));
    const struct {
        std::uint32_t hash;
        const char* name;
        std::uint32_t category;
    } kinds[] = {
        {kPrintNodeHash, "Print", kTaskNodeCategoryHash},
        {kApplicationCallbackNodeHash, "ApplicationCallback", kUtilCategoryHash},
        {kEvaluateScriptNodeHash, "EvaluateScript", kUtilCategoryHash},
        {kUpdateObjectWithScriptNodeHash, "UpdateObjectWithScript", kUtilCategoryHash},
        {kUpdateWithScriptNodeHash, "UpdateWithScript", kUtilCategoryHash},
        {kFrameSyncNodeHash, "FrameSync", kUtilCategoryHash},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ITaskNodeTypeInfo* info = Kind(engine, kind.hash);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetKindName(), kind.name);
        EXPECT_EQ(info->GetParentCount(), 1u);
        EXPECT_EQ(info->GetParentTypeHash(0), kind.category);
        EXPECT_EQ(info->GetParentTypeHash(1), 0u);
        EXPECT_STREQ(info->GetDescription(), "");
        EXPECT_TRUE(IsNodeKindOf(info, &engine, kTaskNodeCategoryHash));
        EXPECT_TRUE(IsNodeKindOf(info, &engine, kTypeInfoRootHash));
        EXPECT_FALSE(IsNodeKindOf(info, &engine, kind.hash));
        EXPECT_TRUE(IsKindOrExactly(info, &engine, kind.hash));
        EXPECT_FALSE(IsNodeKindOf(info, &engine, kAudioNodeCategoryHash));
    }
    // Categories: "TaskNode" under the root, the others under "TaskNode".
    EXPECT_EQ(engine.FindTypeInfo(kTaskNodeCategoryHash)->GetParentTypeHash(0), kTypeInfoRootHash);
    for (std::uint32_t category :
         {kUtilCategoryHash, kPhysicsNodeCategoryHash, kAnimationPlayerNodeCategoryHash,
          kBehaviorNodeCategoryHash, kAudioNodeCategoryHash}) {
        ASSERT_NE(engine.FindTypeInfo(category), nullptr);
        EXPECT_EQ(engine.FindTypeInfo(category)->GetParentTypeHash(0), kTaskNodeCategoryHash);
    }
}

TEST(TaskNodeKinds, EnumeratePropertiesInIndexOrderAndStopAtTheEnd) {
    CTaskNodeEngine rig;
    ITaskNodeTypeInfo* info = Kind(rig.Engine(), kUpdateObjectWithScriptNodeHash);
    S_PROPERTY_DESCRIPTOR out[8] = {};
    ASSERT_EQ(info->EnumerateProperties(out, 8, 0), 4u);
    EXPECT_STREQ(out[2].name, "ScriptCodeObjectNameHash");
    EXPECT_EQ(out[2].typeCode, 0x05000001u);
    EXPECT_EQ(out[3].typeCode, 0x05000000u); // a variable-length hash array
    EXPECT_EQ(out[3].nameHash, TypeHash("ArgumentObjectNameHashArray"));
    EXPECT_STREQ(reinterpret_cast<const char*>(out[3].offsetOrType), "");
    EXPECT_EQ(info->EnumerateProperties(out, 8, 3), 1u);
    EXPECT_EQ(info->EnumerateProperties(out, 8, 4), 0u);
    S_PROPERTY_DESCRIPTOR found{};
    EXPECT_TRUE(info->FindProperty(TypeHash("ListContainerObjectNameHash"), &found));
    EXPECT_FALSE(info->FindProperty(TypeHash("Timing"), &found));
    ASSERT_EQ(Kind(rig.Engine(), kPrintNodeHash)->EnumerateProperties(out, 8, 0), 1u);
    EXPECT_EQ(out[0].typeCode, 16u); // 16 signed characters
}

std::vector<S_PARAMETER_RECORD>
HashParameters(const std::vector<std::pair<const char*, const std::uint32_t*>>& singles,
               const std::vector<std::uint32_t>* arguments) {
    std::vector<S_PARAMETER_RECORD> records;
    for (const auto& [name, value] : singles) {
        records.push_back({0x05000001u, TypeHash(name), name, 0, value});
    }
    if (arguments != nullptr) {
        records.push_back({0x05000000u | static_cast<std::uint32_t>(arguments->size()),
                           TypeHash("ArgumentObjectNameHashArray"), nullptr, 0, arguments->data()});
    }
    return records;
}

class NodeCreation : public ::testing::Test {
protected:
    void SetUp() override {
        m_code = m_rig.Script().MakeCode(test::ModuleProperties(test::EmptyModule()), kCode);
        m_argument = m_rig.MakeList(kArgument, {});
        m_hollow = m_rig.Make(&m_rig.Kinds().m_hollow, kHollow);
    }
    ITaskNode* Create(const std::vector<S_PARAMETER_RECORD>& records) {
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        return static_cast<ITaskNode*>(
            static_cast<INodeTypeInfo*>(Kind(m_rig.Engine(), kUpdateWithScriptNodeHash))
                ->CreateNode(&m_rig.Engine(), &list));
    }
    void Release(ITaskNode* node) {
        static_cast<INodeTypeInfo*>(Kind(m_rig.Engine(), kUpdateWithScriptNodeHash))
            ->ReleaseNode(&m_rig.Engine(), node);
    }

    static constexpr std::uint32_t kCode = 0xC0DE0001;
    static constexpr std::uint32_t kArgument = 0xA0000001;
    static constexpr std::uint32_t kHollow = 0xB0000001;
    CTaskNodeEngine m_rig;
    CObject* m_code = nullptr;
    CObject* m_argument = nullptr;
    CObject* m_hollow = nullptr;
};

TEST_F(NodeCreation, HoldsItsObjectsWithOneStrongReferenceEachUntilReleased) {
    ASSERT_NE(m_code, nullptr);
    const std::uint32_t codeBefore = m_code->GetStrongCount();
    const std::uint32_t argumentBefore = m_argument->GetStrongCount();
    const std::uint32_t code = kCode;
    // An unknown name leaves a null element that still counts.
    const std::vector<std::uint32_t> arguments = {kArgument, 0x0BADBAD0, kArgument};
    ITaskNode* node = Create(HashParameters({{"ScriptCodeObjectNameHash", &code}}, &arguments));
    ASSERT_NE(node, nullptr);
    auto* update = static_cast<CUpdateWithScriptTaskNode*>(node);
    EXPECT_EQ(update->m_code, m_code);
    ASSERT_EQ(update->m_argumentCount, 3u);
    EXPECT_EQ(update->m_arguments[0], m_argument);
    EXPECT_EQ(update->m_arguments[1], nullptr);
    EXPECT_EQ(update->m_arguments[2], m_argument);
    EXPECT_EQ(m_code->GetStrongCount(), codeBefore + 1);
    EXPECT_EQ(m_argument->GetStrongCount(), argumentBefore + 2);
    bool failed = false;
    EXPECT_TRUE(IsSuccess(node->Prepare(static_cast<CWorkerContext*>(nullptr), &m_rig.Engine(), &failed)));
    EXPECT_FALSE(failed);
    Release(node);
    EXPECT_EQ(m_code->GetStrongCount(), codeBefore);
    EXPECT_EQ(m_argument->GetStrongCount(), argumentBefore);
}

TEST_F(NodeCreation, AbsentArrayGivesNoArguments) {
    const std::uint32_t code = kCode;
    ITaskNode* node = Create(HashParameters({{"ScriptCodeObjectNameHash", &code}}, nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<CUpdateWithScriptTaskNode*>(node)->m_argumentCount, 0u);
    Release(node);
}

TEST_F(NodeCreation, FailuresReleaseEverythingTaken) {
    const std::uint32_t codeBefore = m_code->GetStrongCount();
    const std::uint32_t argumentBefore = m_argument->GetStrongCount();
    const std::uint32_t code = kCode;
    const std::uint32_t missing = 0x0BADBAD0;
    // A required object that does not exist.
    EXPECT_EQ(Create(HashParameters({{"ScriptCodeObjectNameHash", &missing}}, nullptr)), nullptr);
    // An argument without contents, between good ones.
    const std::vector<std::uint32_t> arguments = {kArgument, kHollow, kArgument};
    EXPECT_EQ(Create(HashParameters({{"ScriptCodeObjectNameHash", &code}}, &arguments)), nullptr);
    // Out of memory for the node block.
    m_rig.Script().Objects().FailAfter(0);
    EXPECT_EQ(Create(HashParameters({{"ScriptCodeObjectNameHash", &code}}, nullptr)), nullptr);
    m_rig.Script().Objects().FailAfter(-1);
    EXPECT_EQ(m_code->GetStrongCount(), codeBefore);
    EXPECT_EQ(m_argument->GetStrongCount(), argumentBefore);
}

TEST_F(NodeCreation, PrepareFailsForAnObjectBuiltWithoutContents) {
    CObject* objects[] = {m_code, m_hollow};
    bool failed = false;
    CTaskNodeTask task(nullptr, &m_rig.Engine());
    EXPECT_TRUE(IsSuccess(PrepareHeldObjects(&task, &m_rig.Engine(), objects, 1, &failed)));
    EXPECT_FALSE(failed);
    PrepareHeldObjects(&task, &m_rig.Engine(), objects, 2, &failed);
    EXPECT_TRUE(failed);
}

// Objects whose one build step waits a set number of attempts before it completes with contents.
struct S_SLOW_CONTENTS {
    int waits;
    std::atomic<int> attempts{0};
};
class CSlowBuildKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Slow"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Slow"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new S_SLOW_CONTENTS{m_waits};
        object->PresetBuildSteps(0xFE);
        return MakeResult(true);
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject* object, std::uint32_t* step, bool*) override {
        auto* contents = static_cast<S_SLOW_CONTENTS*>(object->m_instance);
        if (contents->attempts.fetch_add(1) < contents->waits) {
            return MakeResult(false);
        }
        *step = 1;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_SLOW_CONTENTS*>(object->m_instance);
        object->m_instance = nullptr;
    }
    int m_waits = 0;
};

TEST(ObjectBuildTask, RetriesWaitingBuildsOnTheWorkersUntilTheCounterReachesItsAnswer) {
    // The kind outlives the rig, whose objects it releases.
    CSlowBuildKind slow;
    CTaskNodeEngine rig;
    std::vector<CObject*> objects;
    for (int waits : {0, 3, 7, 1}) {
        slow.m_waits = waits;
        objects.push_back(rig.Make(&slow, 0));
        ASSERT_NE(objects.back(), nullptr);
    }
    CTaskScheduler scheduler(&rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    std::atomic<std::int32_t> pending{0};
    ASSERT_TRUE(QueueObjectBuildTasks(&scheduler, &rig.Engine(), objects.data(),
                                      static_cast<std::uint32_t>(objects.size()), &pending));
    while (pending.load() > 0) {
        plat::YieldThread();
    }
    EXPECT_EQ(pending.load(), 0) << "every object built with contents";
    for (CObject* object : objects) {
        const auto* contents = static_cast<const S_SLOW_CONTENTS*>(object->m_instance);
        EXPECT_TRUE(object->IsBuildComplete());
        EXPECT_EQ(contents->attempts.load(), contents->waits + 1) << "one attempt per turn, none after";
    }

    // One object that completes without contents turns the answer into failure.
    CObject* hollow = rig.Make(&rig.Kinds().m_hollow, 0);
    slow.m_waits = 2;
    CObject* mixed[] = {rig.Make(&slow, 0), hollow};
    ASSERT_TRUE(QueueObjectBuildTasks(&scheduler, &rig.Engine(), mixed, 2, &pending));
    while (pending.load() >= 0) {
        plat::YieldThread();
    }
    scheduler.Stop();
    EXPECT_LT(pending.load(), 0) << "stays negative whatever finishes after the failure";
}

// Records which task handled each element.
class CRecordingWork final : public IListElementWork {
public:
    void Run(CTask* task, std::uint32_t index) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handled[index]++;
        const auto* range = dynamic_cast<const CListRangeTask*>(task);
        if (range == nullptr) {
            m_onNodeTask = true;
        } else {
            m_ranges.insert({range->GetBegin(), range->GetEnd()});
            // Halves keep the kind the walk started with.
            EXPECT_NE(dynamic_cast<const CListWalkRangeTask*>(task), nullptr);
            EXPECT_TRUE(index >= range->GetBegin() && index < range->GetEnd());
        }
    }
    std::mutex m_mutex;
    std::map<std::uint32_t, int> m_handled;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_ranges;
    bool m_onNodeTask = false;
};

TEST(ListWalk, SplitsRangesUntilEachHoldsAtMostTheChunk) {
    CTaskNodeEngine rig;
    CTaskScheduler scheduler(&rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &rig.Engine();
    const std::uint32_t c = 10;
    // (chunk, the sizes of the ranges that walk elements; 0 = the node's own task)
    const std::vector<std::tuple<std::uint32_t, std::multiset<std::size_t>, bool>> cases = {
        {0, {10}, true},        {c, {10}, true},          {c + 5, {10}, true},
        {c - 1, {5, 5}, false}, {4, {3, 2, 3, 2}, false}, {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
    };
    for (const auto& [chunk, sizes, onNodeTask] : cases) {
        SCOPED_TRACE(chunk);
        CTaskNodeTask task(&context, &rig.Engine());
        CRecordingWork work;
        WalkListElements<CListWalkRangeTask>(&task, &work, c, chunk);
        ASSERT_EQ(work.m_handled.size(), c);
        for (const auto& [index, times] : work.m_handled) {
            EXPECT_EQ(times, 1) << index;
        }
        EXPECT_EQ(work.m_onNodeTask, onNodeTask);
        std::multiset<std::size_t> seen;
        for (const auto& [begin, end] : work.m_ranges) {
            seen.insert(end - begin);
        }
        if (!onNodeTask) {
            EXPECT_EQ(seen, sizes);
        }
        EXPECT_EQ(task.m_pendingChildren.load(), 0u);
    }
    scheduler.Stop();
}

TEST(PrintNode, PrintsItsNameDepthAndWorker) {
    CTaskNodeEngine rig;
    INodeTypeInfo* info = Kind(rig.Engine(), kPrintNodeHash);
    for (const char* name : {"Frame", "ExactlySixteen!!", ""}) {
        std::int8_t text[16] = {};
        std::memcpy(text, name, std::strlen(name));
        const S_PARAMETER_RECORD record{16u, TypeHash("Name"), "Name", 0, text};
        const CParameterList list{*name != '\0' ? 1u : 0u, &record};
        IGraphNode* node = info->CreateNode(&rig.Engine(), &list);
        ASSERT_NE(node, nullptr);
        plat::CDebugOutputCapture capture;
        CWorkerContext context;
        context.m_workerIndex = 2;
        node->Execute(&context, &rig.Engine());
        node->Execute(nullptr, &rig.Engine());
        EXPECT_EQ(capture.Text(), "CPrintTaskNode Execute [" + std::string(name) + "] Depth[0] Owner[2]\n" +
                                      "CPrintTaskNode Execute [" + std::string(name) +
                                      "] Depth[0] Owner[0]\n");
        info->ReleaseNode(&rig.Engine(), node);
    }
}

} // namespace
} // namespace wexo
