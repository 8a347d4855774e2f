// The frame synchronisation node: creation, pacing against a test clock, delta times, the rate override,
// the view clock with pause and wrap, list clearing and the frame-time statistics.
#include "engine/script/tasknodes/frame_sync_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/task_node_registration.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/code_assembler.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

using test::CFrameTestKind;

// A clock that reads `now` and then moves on by `step` counts.
struct S_TEST_CLOCK {
    std::uint64_t now = 0;
    std::uint64_t step = 0;
    std::uint64_t frequency = 100'000'000;
    std::uint32_t reads = 0;
};
std::uint64_t ReadTestClock(void* context) {
    auto* clock = static_cast<S_TEST_CLOCK*>(context);
    ++clock->reads;
    const std::uint64_t value = clock->now;
    clock->now += clock->step;
    return value;
}
std::uint64_t TestClockFrequency(void* context) {
    return static_cast<S_TEST_CLOCK*>(context)->frequency;
}

class CTestView final : public impl_qhgl::IFrameSyncView {
public:
    void BeginFrame(CTask*, CEngine*) override { ++m_begun; }
    const impl_qhgl::S_FIXED_STEP* GetFixedStep() override { return m_hasFixedStep ? &m_fixedStep : nullptr; }
    const std::uint32_t* GetRateOverride() override { return m_hasOverride ? &m_override : nullptr; }
    const impl_qhgl::S_FRAME_CAMERA_STATE* GetCurrentCamera() override { return &m_camera; }
    impl_qhgl::S_VIEW_CLOCK* GetClock() override { return &m_clock; }
    void BeginTaskGraph(CTask*, CEngine*) override { ++m_taskGraphsBegun; }
    const float* GetWindHistory(std::uint32_t* writeIndex) override {
        *writeIndex = m_windIndex;
        return m_windHistory;
    }
    float GetWindScale() override { return m_windScale; }
    bool AddLocalWind(const qhgl::S_VECTOR4& position, qhgl::S_VECTOR4* wind) override {
        if (!m_hasLocalWind) {
            return false;
        }
        wind->x += position.x;
        wind->y += 1.0f;
        wind->z += 1.0f;
        wind->w += 1.0f;
        return true;
    }

    int m_begun = 0;
    int m_taskGraphsBegun = 0;
    float m_windHistory[kWindHistorySamples * 3] = {};
    std::uint32_t m_windIndex = 0;
    float m_windScale = 1.0f;
    bool m_hasLocalWind = false;
    bool m_hasFixedStep = false;
    impl_qhgl::S_FIXED_STEP m_fixedStep{0.0f};
    bool m_hasOverride = false;
    std::uint32_t m_override = 0;
    impl_qhgl::S_FRAME_CAMERA_STATE m_camera{0, 0, 0};
    impl_qhgl::S_VIEW_CLOCK m_clock{0.0f, 0.0f, 0.0f, 0.0f};
};

// Services of one test: the view, the statistics table and the sound deltas seen.
struct S_TEST_SERVICES {
    CTestView view;
    S_FRAME_STATISTICS statistics[4];
    std::vector<float> soundDeltas;
    std::vector<std::pair<CObject*, CObject*>> stackUpdates; // (child, top)
    std::uint32_t stackRate = 0;
    WindQueryRoutine windRoutine = nullptr;
    void* windContext = nullptr;
    std::vector<std::pair<CObject*, float>> timeUpdates;
    std::vector<std::pair<CObject*, CObject*>> behaviors; // (element, light list)
};
S_TEST_SERVICES* g_services = nullptr;

constexpr std::uint32_t kManager = 0x100, kFrame = 0x101, kView = 0x102, kList = 0x103;

class FrameSyncNode : public ::testing::Test {
protected:
    FrameSyncNode()
        : m_rig({&m_frameKind, &m_stackKind}, {kFrameParamKindHash, CObjectTypeInfo::kStackHash}) {
        g_services = &m_services;
        m_frameRate = 30;
        m_rig.Make(&m_rig.Kinds().m_hollow, kManager);
        m_frame = m_rig.Make(&m_frameKind, kFrame,
                             {S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                                 TypeHash("FramePerSecond"), nullptr, 0, &m_frameRate}});
        m_rig.Make(&m_rig.Kinds().m_hollow, kView);
        m_element = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
        m_list = m_rig.MakeList(kList, {m_element});
        S_FRAME_SYNC_SERVICES services;
        services.findView = [](CEngine*, CObject*) -> impl_qhgl::IFrameSyncView* {
            return &g_services->view;
        };
        services.findStatistics = [](CEngine*, std::uint32_t* count) {
            *count = 4;
            return g_services->statistics;
        };
        services.updateSound = [](CEngine*, float delta) { g_services->soundDeltas.push_back(delta); };
        services.updateStackTop = [](CTask*, CEngine*, CObject* child, CObject* top, std::uint32_t rate,
                                     const S_SCRIPT_ARRAY_REF*) {
            g_services->stackUpdates.emplace_back(child, top);
            g_services->stackRate = rate;
        };
        services.installWindQuery = [](CEngine*, WindQueryRoutine routine, void* context) {
            g_services->windRoutine = routine;
            g_services->windContext = context;
        };
        services.updateTime = [](CEngine*, CObject* element, float time) {
            g_services->timeUpdates.emplace_back(element, time);
        };
        services.updatePlaceableBehavior = [](CEngine*, CObject* element, CObject* lights, float) {
            g_services->behaviors.emplace_back(element, lights);
        };
        services.clockCount = &ReadTestClock;
        services.clockFrequency = &TestClockFrequency;
        services.clockContext = &m_clock;
        GetFrameSyncNodeTypeInfo()->SetServices(services);
    }
    ~FrameSyncNode() override {
        GetFrameSyncNodeTypeInfo()->SetServices(S_FRAME_SYNC_SERVICES{});
        g_services = nullptr;
    }

    ITaskNode* Create(std::uint8_t flag = 0, std::uint32_t clearHash = kList, std::uint32_t stackHash = 0,
                      std::uint32_t viewHash = kView, std::uint32_t eventHash = 0) {
        m_flag = flag;
        m_hashes[0] = kManager;
        m_hashes[1] = kFrame;
        m_hashes[2] = viewHash;
        m_clear[0] = clearHash;
        m_stack = stackHash;
        m_event = eventHash;
        const std::vector<S_PARAMETER_RECORD> records = {
            {kNodeFlagProperty, TypeHash("Flag"), nullptr, 0, &m_flag},
            {kNodeHashProperty, TypeHash("UserInterfaceManagerObjectNameHash"), nullptr, 0, &m_hashes[0]},
            {kNodeHashProperty, TypeHash("FrameParamObjectNameHash"), nullptr, 0, &m_hashes[1]},
            {kNodeHashProperty, TypeHash("ViewObjectNameHash"), nullptr, 0, &m_hashes[2]},
            {MakePropertyTypeCode(E_PROPERTY_U32, 8), TypeHash("ClearListContainerObjectNameHashArray"),
             nullptr, 0, m_clear},
            {kNodeHashProperty, TypeHash("ObjectStackObjectNameHash"), nullptr, 0, &m_stack},
            {kNodeHashProperty, TypeHash("EventPlayCommandObjectNameHash"), nullptr, 0, &m_event},
        };
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        ITaskNodeTypeInfo* info = GetFrameSyncNodeTypeInfo();
        return static_cast<ITaskNode*>(info->CreateNode(&m_rig.Engine(), &list));
    }
    void Release(ITaskNode* node) {
        ITaskNodeTypeInfo* info = GetFrameSyncNodeTypeInfo();
        info->ReleaseNode(&m_rig.Engine(), static_cast<IGraphNode*>(node));
    }
    void Run(ITaskNode* node) { node->Execute(static_cast<CWorkerContext*>(nullptr), &m_rig.Engine()); }
    S_FRAME_PARAMETERS* Frame() { return static_cast<S_FRAME_PARAMETERS*>(m_frame->m_instance); }

    CFrameTestKind m_frameKind;
    CStackTypeInfo m_stackKind;
    CTaskNodeEngine m_rig;
    S_TEST_SERVICES m_services;
    S_TEST_CLOCK m_clock;
    std::uint32_t m_frameRate = 30;
    std::uint8_t m_flag = 0;
    std::uint32_t m_hashes[3] = {};
    std::uint32_t m_clear[8] = {};
    std::uint32_t m_stack = 0;
    std::uint32_t m_event = 0;
    CObject* m_frame = nullptr;
    CObject* m_element = nullptr;
    CObject* m_list = nullptr;
};

TEST_F(FrameSyncNode, CreationRequiresItsObjectsAndEveryNamedClearListOrStack) {
    EXPECT_EQ(Create(0, kList, 0, 0x999), nullptr); // view names nothing
    EXPECT_EQ(Create(0, 0x998), nullptr);           // a clear list that names nothing
    EXPECT_EQ(Create(0, kList, 0x997), nullptr);    // an object stack that names nothing
    ITaskNode* node = Create(0, kList, kList);      // any object may stand as the stack here
    ASSERT_NE(node, nullptr);
    auto* frameSync = static_cast<CFrameSyncTaskNode*>(node);
    EXPECT_EQ(frameSync->m_clearListCount, 1u);
    EXPECT_EQ(frameSync->m_deltaReceiver, nullptr); // absent fixed-name receiver
    Release(node);
}

TEST_F(FrameSyncNode, PacesToTheTargetRateAndComputesTheDeltas) {
    // 30 frames per second on a 100 MHz clock: 3333333 counts per frame. The frame arrives 10 ms after the
    // previous sync and the clock moves by 0.1 ms per read while the node waits.
    for (std::uint8_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        ITaskNode* node = Create(flag);
        ASSERT_NE(node, nullptr);
        const std::uint64_t last = 1'000'000'000;
        *Frame() = S_FRAME_PARAMETERS{{last, 7, 5}, {0.5f, 0.25f, 0.125f}, {0.05f, 0.025f, 0.0125f}, 30};
        m_clock = S_TEST_CLOCK{last + 1'000'000, 10'000};
        m_services.view.m_camera.state = 0;
        Run(node);
        const S_FRAME_PARAMETERS& frame = *Frame();
        EXPECT_EQ(frame.clockCount[1], last);
        EXPECT_EQ(frame.clockCount[2], 7u);
        EXPECT_EQ(frame.deltaTime[2], 0.25f);
        EXPECT_EQ(frame.deltaTimeReal[1], 0.05f);
        EXPECT_GE(frame.clockCount[0], last + 3'333'333);
        EXPECT_LT(frame.clockCount[0], last + 3'333'333 + 10'000);
        EXPECT_FLOAT_EQ(frame.deltaTimeReal[0], 0.01f);
        if (flag == 0) {
            EXPECT_NEAR(frame.deltaTime[0], 0.0333333, 0.0001);
        } else {
            EXPECT_EQ(frame.deltaTime[0], 1.0f / 30.0f);
        }
        ASSERT_FALSE(m_services.soundDeltas.empty());
        EXPECT_EQ(m_services.soundDeltas.back(), frame.deltaTime[0]);
        Release(node);
    }
}

TEST_F(FrameSyncNode, AClockThatDoesNotAdvanceEndsTheWaitAtOnce) {
    ITaskNode* node = Create();
    const std::uint64_t last = 5'000'000;
    // Arriving before the previous sync: no wait, no wrapped delta.
    Frame()->clockCount[0] = last;
    m_clock = S_TEST_CLOCK{last - 100, 0};
    Run(node);
    EXPECT_EQ(m_clock.reads, 1u);
    EXPECT_EQ(Frame()->clockCount[0], last - 100);
    EXPECT_EQ(Frame()->deltaTimeReal[0], 0.0f);
    EXPECT_EQ(Frame()->deltaTime[0], 0.0f);
    // A clock that stands still after arriving: the first reading not above the previous sync ends it.
    Frame()->clockCount[0] = last;
    m_clock = S_TEST_CLOCK{last + 10, 0};
    m_clock.step = static_cast<std::uint64_t>(-10); // the second read goes back to `last`
    Run(node);
    EXPECT_EQ(m_clock.reads, 2u);
    Release(node);
}

TEST_F(FrameSyncNode, RateOverrideSavesTheConfiguredRateOnceAndRestoresIt) {
    ITaskNode* node = Create();
    CTestView& view = m_services.view;
    const struct {
        bool override;
        std::uint32_t rate;
        std::uint32_t expected;
    } steps[] = {{true, 60, 60}, {false, 0, 30}, {true, 45, 45}, {false, 0, 30}};
    for (const auto& step : steps) {
        view.m_hasOverride = step.override;
        view.m_override = step.rate;
        m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
        Run(node);
        EXPECT_EQ(Frame()->framePerSecond, step.expected);
    }
    EXPECT_EQ(static_cast<CFrameSyncTaskNode*>(node)->m_savedFrameRate, 30u);
    // A fixed step from the view wins over the measured delta and the flag.
    view.m_hasFixedStep = true;
    view.m_fixedStep.delta = 0.02f;
    m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
    Run(node);
    EXPECT_EQ(Frame()->deltaTime[0], 0.02f);
    Release(node);
}

TEST_F(FrameSyncNode, ViewClockWrapsAtAnHourAndStandsStillWhilePaused) {
    ITaskNode* node = Create(1);
    CTestView& view = m_services.view;
    *Frame() = S_FRAME_PARAMETERS{{1000, 0, 0}, {}, {}, 50}; // 1 / 50 = 0.02 s per frame
    view.m_clock = impl_qhgl::S_VIEW_CLOCK{3599.99f, 0.0f, 0.0f, 0.5f};
    m_clock = S_TEST_CLOCK{1000 + 100'000'000, 0};
    Run(node);
    EXPECT_NEAR(view.m_clock.currentTime, 0.01f, 0.0005f);
    EXPECT_EQ(view.m_clock.previousTime, 3599.99f);
    EXPECT_EQ(view.m_clock.delta, 0.02f);
    EXPECT_EQ(view.m_clock.timeScale, 1.0f);

    view.m_camera.state = impl_qhgl::kFrameCameraPausedBit;
    const float before = view.m_clock.currentTime;
    const std::uint64_t previousSync = Frame()->clockCount[0];
    m_clock = S_TEST_CLOCK{previousSync + 100'000'000, 0};
    Run(node);
    EXPECT_EQ(Frame()->deltaTime[0], 0.0f);
    EXPECT_EQ(Frame()->deltaTime[1], 0.02f);
    EXPECT_EQ(Frame()->clockCount[1], previousSync);
    EXPECT_EQ(view.m_clock.currentTime, before);
    EXPECT_EQ(view.m_clock.previousTime, before);
    EXPECT_EQ(view.m_clock.delta, 0.0f);
    Release(node);
}

TEST_F(FrameSyncNode, ClearsItsListsEveryFrameAndFilesStatisticsAfterTheFirstSync) {
    ITaskNode* node = Create();
    ASSERT_EQ(GetListContents(m_list)->GetCount(), 1u);
    Frame()->clockCount[0] = 0; // no previous sync: no statistics sample
    m_clock = S_TEST_CLOCK{200, 1'000'000};
    Run(node);
    EXPECT_EQ(GetListContents(m_list)->GetCount(), 0u);
    EXPECT_EQ(m_services.statistics[3].sampleCount, 0u);
    m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
    Run(node);
    EXPECT_EQ(m_services.statistics[3].sampleCount, 1u);
    EXPECT_EQ(m_services.statistics[3].samples[0], 100'000'000u);
    EXPECT_EQ(m_services.statistics[0].sampleCount, 0u);
    EXPECT_GE(m_services.view.m_begun, 2);
    Release(node);
}

TEST_F(FrameSyncNode, TheStackTopsCreationChildIsBuiltAndUpdatedEachFrame) {
    constexpr std::uint32_t kStackName = 0x104;
    CObject* stackObject = m_rig.Make(&m_stackKind, kStackName);
    ASSERT_NE(stackObject, nullptr);
    CObject* bottom = m_rig.MakeParallel(0, 0);
    CObject* top = m_rig.MakeParallel(0, 0);
    CObject* child = m_rig.MakeParallel(0, 0);
    top->m_creationChild = child;
    auto* stack = static_cast<CObjectStack*>(stackObject->m_instance);
    ASSERT_TRUE(stack->Push(&m_rig.Engine(), bottom));
    ASSERT_TRUE(stack->Push(&m_rig.Engine(), top));
    ITaskNode* node = Create(0, kList, kStackName);
    ASSERT_NE(node, nullptr);
    m_clock = S_TEST_CLOCK{100'000'000, 0};
    Run(node);
    ASSERT_EQ(m_services.stackUpdates.size(), 1u);
    EXPECT_EQ(m_services.stackUpdates[0], std::make_pair(child, top));
    EXPECT_EQ(m_services.stackRate, 30u);
    EXPECT_EQ(m_services.view.m_taskGraphsBegun, 1);
    // A top without a creation child is not updated.
    stack->Pop(nullptr, &m_rig.Engine());
    m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
    Run(node);
    EXPECT_EQ(m_services.stackUpdates.size(), 1u);
    top->m_creationChild = nullptr;
    Release(node);
}

TEST_F(FrameSyncNode, TheWindQueryReadsTheNewestSampleAddsTheLocalWindAndScales) {
    ITaskNode* node = Create();
    m_clock = S_TEST_CLOCK{100'000'000, 0};
    Run(node);
    ASSERT_EQ(m_services.windRoutine, &QueryFrameWind);
    CTestView& view = m_services.view;
    view.m_windIndex = 2;
    view.m_windHistory[6] = 1.0f;
    view.m_windHistory[7] = 2.0f;
    view.m_windHistory[8] = 3.0f;
    view.m_windScale = 2.0f;
    const qhgl::S_VECTOR4 position{0.5f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 result{9, 9, 9, 9};
    m_services.windRoutine(&result, &position, m_services.windContext);
    EXPECT_EQ(result.x, 2.0f);
    EXPECT_EQ(result.z, 6.0f);
    EXPECT_EQ(result.w, 0.0f);
    view.m_hasLocalWind = true;
    m_services.windRoutine(&result, &position, m_services.windContext);
    EXPECT_EQ(result.x, 3.0f);
    EXPECT_EQ(result.y, 6.0f);
    EXPECT_EQ(result.w, 2.0f);
    // An incomplete context leaves the result as it was.
    S_WIND_QUERY_CONTEXT empty;
    result = qhgl::S_VECTOR4{9, 9, 9, 9};
    QueryFrameWind(&result, &position, &empty);
    EXPECT_EQ(result.x, 9.0f);
    Release(node);
}

// The event play command: `Status` (eight signed words) and `Parameters` (speed first) over a frame block.
struct S_EVENT_DATA {
    std::int32_t status[8];
    float speed;
};

TEST_F(FrameSyncNode, EventsAdvanceInsideTheirLoopOrRestartAndRestoreTheViewClock) {
    constexpr std::uint32_t kEvent = 0x105;
    CObject* event = m_rig.Make(&m_frameKind, kEvent);
    ASSERT_NE(event, nullptr);
    static_assert(sizeof(S_EVENT_DATA) <= sizeof(S_FRAME_PARAMETERS));
    test::CTestParameterIndex index;
    index.Add(TypeHash("Status"), E_PROPERTY_S32, 8, 0);
    index.Add(TypeHash("Parameters"), E_PROPERTY_F32, 1, 32);
    event->m_parameterIndex = index.Build();
    auto* data = static_cast<S_EVENT_DATA*>(event->m_instance);
    ITaskNode* node = Create(1, kList, 0, kView, kEvent);
    ASSERT_NE(node, nullptr);
    CTestView& view = m_services.view;

    const struct {
        const char* name;
        std::int32_t current, remaining;
        float speed;
        bool paused;
        std::int32_t expectedCurrent, expectedRemaining;
        float expectedSpeed;
        bool clockAdvancedWhilePaused;
    } cases[] = {
        {"inside the loop", 5, 3, 0.0f, false, 6, 2, 0.0f, false},
        {"before the loop start", -4, 3, 0.0f, false, 1, 2, 0.0f, false},
        {"at or beyond the loop end", 12, 3, 0.0f, false, 0, 2147483647, 0.0f, false},
        {"last repetition", 5, 1, 0.0f, false, 5, 1, 0.0f, false},
        {"finished", 5, 0, 0.0f, false, 5, 0, 0.0f, false},
        {"forward speed", 5, 3, 2.0f, false, 5, 3, -2.0f, false},
        {"paused inside the loop", 5, 3, 0.0f, true, 6, 2, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *data = S_EVENT_DATA{{c.current, c.remaining, 0, 0, 1, 0, 10, 0}, c.speed};
        view.m_camera.state = c.paused ? impl_qhgl::kFrameCameraPausedBit : 0;
        view.m_clock = impl_qhgl::S_VIEW_CLOCK{100.0f, 0.0f, 0.0f, 1.0f};
        *Frame() = S_FRAME_PARAMETERS{{1000, 0, 0}, {}, {}, 50};
        m_clock = S_TEST_CLOCK{1000 + 100'000'000, 0};
        Run(node);
        EXPECT_EQ(data->status[EVENT_CURRENT_FRAME], c.expectedCurrent);
        EXPECT_EQ(data->status[EVENT_REMAINING_COUNT], c.expectedRemaining);
        EXPECT_EQ(data->status[EVENT_LOOP_FLAG], c.remaining < 1 ? 1 : 0);
        EXPECT_EQ(data->speed, c.expectedSpeed);
        // A paused frame keeps the clock; an event still running its loop advances it by the frame's delta.
        const float expectedTime = c.paused ? (c.clockAdvancedWhilePaused ? 100.02f : 100.0f) : 100.02f;
        EXPECT_FLOAT_EQ(view.m_clock.currentTime, expectedTime);
    }
    Release(node);
    event->m_parameterIndex = nullptr;
}

// Timeline contents: the script code object first.
struct S_TIMELINE_CONTENTS {
    CObject* code;
};

TEST_F(FrameSyncNode, TheEventTimelineScriptGivesTheFrameThatDecidesTheLoop) {
    // UpdateTimelineList(frame, arguments, loop, speed) -> (frame + step, 0.0), step a module variable.
    zop::test::CModuleImageWriter writer;
    std::string error;
    ASSERT_TRUE(zop::test::Assemble(writer, R"(
        .func zop::from_wexohost::UpdateTimelineList timeline export
              YIELD
        timeline: BLOCK_BEGIN 4 int:0 int:0 bool:0 dec:0
              PUSH_REF_BLOCK 1 0
              PUSH_REF_BLOCK 1 1
              PUSH_REF_BLOCK 1 2
              PUSH_REF_BLOCK 1 3
              ASSIGN_N 4
              ANCHOR
              PUSH_BLOCK 1 0
              PUSH_INT 7
              ADD
              PUSH_DECIMAL 0.0
              RETURN_UNWIND
    )",
                                    &error))
        << error;
    CObject* code = m_rig.Script().MakeCode(test::ModuleProperties(writer.Build()));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code->m_instance, nullptr);
    constexpr std::uint32_t kEvent = 0x105, kTimeline = 0x106;
    // The timeline object: a frame block whose first word is the code object.
    CObject* timeline = m_rig.Make(&m_frameKind, kTimeline);
    static_cast<S_TIMELINE_CONTENTS*>(timeline->m_instance)->code = code;
    CObject* event = m_rig.Make(&m_frameKind, kEvent);
    test::CTestParameterIndex index;
    index.Add(TypeHash("Status"), E_PROPERTY_S32, 8, 0);
    index.Add(TypeHash("Parameters"), E_PROPERTY_F32, 1, 32);
    event->m_parameterIndex = index.Build();
    auto* data = static_cast<S_EVENT_DATA*>(event->m_instance);
    ITaskNode* node = Create(1, kList, 0, kView, kEvent);
    ASSERT_NE(node, nullptr);
    // The script moves 7 frames on: from 2 that stays below the loop end 10, from 5 it reaches 12.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{2, 3}, {5, 0}};
    for (const auto& [current, expected] : cases) {
        *data = S_EVENT_DATA{{current, 3, static_cast<std::int32_t>(kTimeline), 0, 0, 0, 10, 0}, 0.0f};
        m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
        Run(node);
        EXPECT_EQ(data->status[EVENT_CURRENT_FRAME], expected) << current;
    }
    Release(node);
    event->m_parameterIndex = nullptr;
    static_cast<S_TIMELINE_CONTENTS*>(timeline->m_instance)->code = nullptr;
}

// The field table over a frame block: entry count, then per entry (two entries) the play command,
// visibility, placeables list, lights list and condition object hashes.
struct S_FIELD_TABLE {
    std::int32_t status;
    std::uint32_t playCommand[2], visibility[2], placeables[2], lights[2], condition[2];
};

TEST_F(FrameSyncNode, FieldFillsTheListsOfVisibleEntriesAndRunsTheirBehaviours) {
    static_assert(sizeof(S_FIELD_TABLE) <= sizeof(S_FRAME_PARAMETERS));
    constexpr std::uint32_t kPlay = 0x201, kPlaceablesA = 0x202, kPlaceablesB = 0x203, kLightsA = 0x204,
                            kLit = 0x205, kDark = 0x206, kUpdates = 0x207;
    // Data objects: frame blocks read through a parameter index.
    const auto data = [&](std::uint32_t name, test::CTestParameterIndex* index) {
        CObject* object = m_rig.Make(&m_frameKind, name);
        object->m_parameterIndex = index->Build();
        std::memset(object->m_instance, 0, sizeof(S_FRAME_PARAMETERS));
        return object;
    };
    test::CTestParameterIndex tableIndex, switchIndex, litIndex, updatesIndex;
    tableIndex.Add(kFieldStatusHash, E_PROPERTY_S32, 1, offsetof(S_FIELD_TABLE, status));
    tableIndex.Add(kFieldPlayCommandHash, E_PROPERTY_U32, 2, offsetof(S_FIELD_TABLE, playCommand));
    tableIndex.Add(kFieldVisibilityHash, E_PROPERTY_U32, 2, offsetof(S_FIELD_TABLE, visibility));
    tableIndex.Add(kFieldPlaceablesHash, E_PROPERTY_U32, 2, offsetof(S_FIELD_TABLE, placeables));
    tableIndex.Add(kFieldLightsHash, E_PROPERTY_U32, 2, offsetof(S_FIELD_TABLE, lights));
    tableIndex.Add(kFieldConditionHash, E_PROPERTY_U32, 2, offsetof(S_FIELD_TABLE, condition));
    switchIndex.Add(kFieldPlayStatusHash, E_PROPERTY_U8, 1, 0);
    litIndex.Add(kFieldLitStateHash, E_PROPERTY_S32, 1, 0);
    updatesIndex.Add(kFieldUpdateListsHash, E_PROPERTY_U32, 2, 0);
    CObject* table = data(kFieldTableNameHash, &tableIndex);
    CObject* behaviorSwitch = data(kFieldBehaviorSwitchNameHash, &switchIndex);
    CObject* lit = data(kLit, &litIndex);
    CObject* dark = data(kDark, &litIndex);
    CObject* updates = data(kFieldUpdateListsNameHash, &updatesIndex);
    m_rig.Make(&m_rig.Kinds().m_hollow, kPlay);
    // Placeables of the two entries, the first entry's lights, and the lists the frame fills.
    CObject* a1 = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
    CObject* a2 = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
    CObject* b1 = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
    CObject* light = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
    m_rig.MakeList(kPlaceablesA, {a1, a2});
    m_rig.MakeList(kPlaceablesB, {b1});
    m_rig.MakeList(kLightsA, {light});
    CObject* timed = m_rig.Make(&m_rig.Kinds().m_hollow, 0);
    m_rig.MakeList(kUpdates, {timed});
    CObject* fieldList = m_rig.MakeList(kFieldPlaceableListNameHash, {});
    CObject* lightList = m_rig.MakeList(kApplicationLightListNameHash, {});
    CObject* subject = m_rig.Make(&m_rig.Kinds().m_hollow, kFieldSubjectNameHash);
    CObject* subjectList = m_rig.MakeList(kFieldSubjectListNameHash, {});

    ITaskNode* node = Create();
    ASSERT_NE(node, nullptr);
    const struct {
        const char* name;
        std::uint8_t playStatus;
        std::uint32_t visibleB;
        std::uint32_t conditionA;
        std::vector<CObject*> field;
        std::vector<CObject*> lights;
        std::size_t behaviors, timeUpdates;
    } cases[] = {
        {"behaviours on, lit", 1, 0, kLit, {a1, a2}, {light}, 2, 1},
        {"behaviours off", 0, 0, kLit, {a1, a2}, {light}, 0, 0},
        {"dark condition", 1, 0, kDark, {a1, a2}, {}, 2, 1},
        {"second entry visible", 1, 1, kLit, {a1, a2, b1}, {light}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetListContents(fieldList)->Clear(nullptr, &m_rig.Engine());
        GetListContents(lightList)->Clear(nullptr, &m_rig.Engine());
        m_services.behaviors.clear();
        m_services.timeUpdates.clear();
        // The second entry's play command names nothing unless it is visible.
        *static_cast<S_FIELD_TABLE*>(table->m_instance) =
            S_FIELD_TABLE{2,
                          {kPlay, c.visibleB != 0 ? kPlay : 0x0BAD},
                          {1, c.visibleB},
                          {kPlaceablesA, kPlaceablesB},
                          {kLightsA, 0},
                          {c.conditionA, 0}};
        *static_cast<std::uint8_t*>(behaviorSwitch->m_instance) = c.playStatus;
        *static_cast<std::int32_t*>(lit->m_instance) = 1;
        *static_cast<std::int32_t*>(dark->m_instance) = 0;
        *static_cast<std::uint32_t*>(updates->m_instance) = kUpdates;
        m_services.view.m_clock = impl_qhgl::S_VIEW_CLOCK{10.0f, 0.0f, 0.0f, 1.0f};
        m_clock = S_TEST_CLOCK{Frame()->clockCount[0] + 100'000'000, 0};
        Run(node);
        CListContainer* field = GetListContents(fieldList);
        ASSERT_EQ(field->GetCount(), c.field.size());
        for (std::uint32_t i = 0; i < field->GetCount(); ++i) {
            EXPECT_EQ(field->GetEntry(i), c.field[i]) << i;
        }
        CListContainer* lights = GetListContents(lightList);
        ASSERT_EQ(lights->GetCount(), c.lights.size());
        for (std::uint32_t i = 0; i < lights->GetCount(); ++i) {
            EXPECT_EQ(lights->GetEntry(i), c.lights[i]);
        }
        ASSERT_EQ(m_services.behaviors.size(), c.behaviors);
        for (const auto& [element, lightsGiven] : m_services.behaviors) {
            EXPECT_EQ(lightsGiven, lightList);
        }
        ASSERT_EQ(m_services.timeUpdates.size(), c.timeUpdates);
        for (const auto& [element, time] : m_services.timeUpdates) {
            EXPECT_EQ(element, timed);
            EXPECT_GT(time, 10.0f) << "the view time after this frame's advance";
        }
    }
    EXPECT_EQ(GetListContents(subjectList)->GetCount(), std::size(cases))
        << "the subject joins its list every frame";
    EXPECT_EQ(GetListContents(subjectList)->GetEntry(0), subject);
    Release(node);
    for (CObject* object : {table, behaviorSwitch, lit, dark, updates}) {
        object->m_parameterIndex = nullptr;
    }
}

TEST(FrameStatistics, RingHoldsTheLastTenAndAveragesWhenSlotZeroIsWritten) {
    S_FRAME_STATISTICS statistics;
    for (std::uint64_t sample = 1; sample <= 25; ++sample) {
        RecordFrameStatistics(&statistics, sample);
    }
    const std::uint64_t expected[10] = {21, 22, 23, 24, 25, 16, 17, 18, 19, 20};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(statistics.samples[i], expected[i]) << i;
    }
    EXPECT_EQ(statistics.sampleCount, 25u);
    EXPECT_EQ(statistics.maximum, 25u);
    EXPECT_EQ(statistics.minimum, 1u);
    // Last recomputed at the 21st sample: 21 and 12 to 20.
    EXPECT_DOUBLE_EQ(statistics.average, 16.5);
    EXPECT_EQ(statistics.lock, 0u);
}

} // namespace
} // namespace wexo
