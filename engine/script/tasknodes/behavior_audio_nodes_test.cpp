// The behaviour, animation-player and audio nodes: the rate a behaviour update receives on paused and
// running frames, elements without a behaviour skipped, updates on the workers, the sound update with the
// frame delta, and the kinds that hold objects or nothing and do nothing.
#include "engine/script/tasknodes/behavior_audio_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "engine/script/tasknodes/tasknodes_test_support.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

struct S_RECORDED {
    std::mutex lock;
    std::map<CObject*, int> updated;    // by element
    std::map<CObject*, CObject*> child; // element -> behaviour seen
    std::vector<std::uint32_t> rates;
    std::uint32_t argumentCount = 0;
    std::vector<float> soundDeltas;
};
S_RECORDED* g_recorded = nullptr;

void RecordBehavior(CTask*, CEngine*, CObject* behavior, CObject* element, std::uint32_t rate,
                    const S_SCRIPT_ARRAY_REF* arguments) {
    std::lock_guard<std::mutex> lock(g_recorded->lock);
    ++g_recorded->updated[element];
    g_recorded->child[element] = behavior;
    g_recorded->rates.push_back(rate);
    g_recorded->argumentCount = arguments->m_typeCode & kScriptArrayCountMask;
}
void RecordSound(CTask*, CEngine*, float delta) {
    g_recorded->soundDeltas.push_back(delta);
}

constexpr std::uint32_t kParallel = 0x600, kFrame = 0x601, kList = 0x602, kArgument = 0x603;

class BehaviorAudioNodes : public ::testing::Test {
protected:
    BehaviorAudioNodes() {
        g_recorded = &m_recorded;
        m_rig.MakeParallel(kParallel, 0);
        m_frame = m_rig.Make(&m_frameKind, kFrame);
        m_rig.MakeParallel(kArgument, 0);
        for (int i = 0; i < 4; ++i) {
            CObject* element = m_rig.MakeParallel(0, 0);
            CObject* behavior = m_rig.MakeParallel(0, 0);
            behavior->AddRef(); // the element releases its creation child
            element->m_creationChild = behavior;
            m_elements.push_back(element);
        }
        m_elements.push_back(m_rig.MakeParallel(0, 0)); // no behaviour
        CObject* hollowOwner = m_rig.MakeParallel(0, 0);
        CObject* hollow = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
        hollow->AddRef();
        hollowOwner->m_creationChild = hollow; // a behaviour without contents
        m_elements.push_back(hollowOwner);
        m_elements.push_back(nullptr);
        m_rig.MakeList(kList, m_elements);
        SetBehaviorAudioNodeServices({&RecordBehavior, &RecordSound});
    }
    ~BehaviorAudioNodes() override {
        SetBehaviorAudioNodeServices({});
        g_recorded = nullptr;
    }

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
    S_FRAME_PARAMETERS* Frame() { return static_cast<S_FRAME_PARAMETERS*>(m_frame->m_instance); }
    ITaskNode* CreateBehaviorUpdate(std::uint32_t parallel) {
        m_arguments = {kArgument, kArgument};
        m_parallelHash = parallel;
        return Create(
            kBehaviorUpdateNodeHash,
            {Hash("ParallelParamObjectNameHash", &m_parallelHash),
             Hash("FrameParamObjectNameHash", &m_frameHash), Hash("ListContainerObjectNameHash", &m_listHash),
             S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, 2),
                                TypeHash("ArgumentObjectNameHashArray"), nullptr, 0, m_arguments.data()}});
    }

    S_RECORDED m_recorded;
    test::CFrameTestKind m_frameKind; // outlives the rig, which releases the frame object
    CTaskNodeEngine m_rig;
    CObject* m_frame = nullptr;
    std::vector<CObject*> m_elements;
    std::vector<std::uint32_t> m_arguments;
    std::uint32_t m_parallelHash = kParallel;
    const std::uint32_t m_frameHash = kFrame, m_listHash = kList;
};

TEST(BehaviorUpdateRate, PausedFramesPassZeroAndNaNCountsAsRunning) {
    EXPECT_EQ(BehaviorUpdateRate(0.0f, 30), 0u);
    EXPECT_EQ(BehaviorUpdateRate(-0.0f, 30), 0u);
    EXPECT_EQ(BehaviorUpdateRate(1.0f / 30.0f, 30), 30u);
    EXPECT_EQ(BehaviorUpdateRate(std::numeric_limits<float>::quiet_NaN(), 60), 60u);
}

TEST_F(BehaviorAudioNodes, BehavioursOfElementsUpdateWithTheFrameRateOrZeroWhenPaused) {
    EXPECT_EQ(Create(kBehaviorUpdateNodeHash, {Hash("ListContainerObjectNameHash", &m_listHash)}), nullptr);
    ITaskNode* node = CreateBehaviorUpdate(kParallel);
    ASSERT_NE(node, nullptr);
    Frame()->framePerSecond = 30;
    Frame()->deltaTime[0] = 1.0f / 30.0f;
    Run(node);
    ASSERT_EQ(m_recorded.updated.size(), 4u) << "elements without a behaviour or its contents are skipped";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_recorded.updated[m_elements[i]], 1);
        EXPECT_EQ(m_recorded.child[m_elements[i]], m_elements[i]->m_creationChild);
    }
    EXPECT_EQ(m_recorded.rates, std::vector<std::uint32_t>(4, 30));
    EXPECT_EQ(m_recorded.argumentCount, 2u);

    m_recorded.rates.clear();
    Frame()->deltaTime[0] = 0.0f;
    Run(node);
    EXPECT_EQ(m_recorded.rates, std::vector<std::uint32_t>(4, 0));
    Release(kBehaviorUpdateNodeHash, node);
}

TEST_F(BehaviorAudioNodes, BehaviourUpdatesSplitAcrossTheWorkers) {
    const std::uint32_t unit = 0x610;
    m_rig.MakeParallel(unit, 1);
    CTaskScheduler scheduler(&m_rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &m_rig.Engine();
    ITaskNode* node = CreateBehaviorUpdate(unit);
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        m_recorded.updated.clear();
        node->Execute(&context, &m_rig.Engine());
        ASSERT_EQ(m_recorded.updated.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m_recorded.updated[m_elements[i]], 1);
        }
    }
    scheduler.Stop();
    Release(kBehaviorUpdateNodeHash, node);
}

TEST_F(BehaviorAudioNodes, AudioUpdatePassesTheFrameDeltaAndTheOtherKindsDoNothing) {
    EXPECT_EQ(Create(kAudioUpdateNodeHash, {}), nullptr);
    ITaskNode* audio = Create(kAudioUpdateNodeHash, {Hash("FrameParamObjectNameHash", &m_frameHash)});
    ASSERT_NE(audio, nullptr);
    Frame()->deltaTime[0] = 0.25f;
    Run(audio);
    EXPECT_EQ(m_recorded.soundDeltas, std::vector<float>{0.25f});
    SetBehaviorAudioNodeServices({});
    Run(audio); // no sound layer: nothing happens
    EXPECT_EQ(m_recorded.soundDeltas.size(), 1u);
    Release(kAudioUpdateNodeHash, audio);

    ITaskNode* player = Create(kAnimationPlayerUpdateNodeHash, {});
    ASSERT_NE(player, nullptr);
    Run(player);
    Release(kAnimationPlayerUpdateNodeHash, player);

    const char* const names[] = {"FileStreamDataObjectNameHashA", "FileStreamDataObjectNameHashB",
                                 "MemStreamDataObjectNameHash_A", "MemStreamDataObjectNameHash_B",
                                 "MemStreamDataObjectNameHash_C", "SoundBankObjectNameHash"};
    std::vector<S_PARAMETER_RECORD> records;
    for (const char* name : names) {
        records.push_back(Hash(name, &m_frameHash));
    }
    EXPECT_EQ(Create(kAudioTestNodeHash, {records.begin(), records.end() - 1}), nullptr);
    ITaskNode* test = Create(kAudioTestNodeHash, records);
    ASSERT_NE(test, nullptr);
    const auto* held = static_cast<CAudioTestTaskNode*>(test)->m_held;
    for (std::uint32_t slot : {0u, 1u, 3u, 4u, 5u, 7u}) {
        EXPECT_EQ(held[slot], m_frame);
    }
    EXPECT_EQ(held[2], nullptr);
    EXPECT_EQ(held[6], nullptr);
    Run(test);
    Release(kAudioTestNodeHash, test);
}

} // namespace
} // namespace wexo
