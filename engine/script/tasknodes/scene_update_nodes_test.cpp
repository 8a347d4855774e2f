// The placeable, level-event and camera nodes: world-placed effects advanced or dropped with their slots,
// level events stepped by their timeline scripts and removed when they end, and the camera's sticks,
// dead zones, on/off trigger, turn and move.
#include "engine/script/tasknodes/scene_update_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/code_assembler.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

// Objects whose contents are a zeroed 256-byte block; the test lays parameters over it.
struct alignas(16) S_BLOCK {
    std::uint8_t bytes[256];
};
template <std::uint32_t Hash> class CBlockTestKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Block"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new S_BLOCK{};
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_BLOCK*>(object->m_instance);
        object->m_instance = nullptr;
    }
};
using CEffectKind = CBlockTestKind<kWorldPQKindHash>;
using CDataKind = CBlockTestKind<TypeHash("TypeInfo::Object::Data")>;

class CTestServices final : public ISceneUpdateNodeServices {
public:
    bool IsAnyEffectElementPlaying(CEngine*, CObject* effect) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_alive[effect];
    }
    bool CheckLifetime(CEngine*, CObject* effect) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lifetime.count(effect) == 0 || m_lifetime[effect];
    }
    impl_qhgl::S_EFFECT_PLAYBACK GetPlaybackState(CObject* effect) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_playback[effect];
    }
    void AdvanceToFrame(CEngine*, CObject* effect, std::uint32_t rate, std::int32_t frame,
                        float time) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_playback[effect] = {frame, time};
        m_rate = rate;
    }
    bool GetPlaceableTransform(CObject*, qhgl::S_VECTOR4* srt) override {
        srt[0] = {1.0f, 2.0f, 3.0f, 0.0f};
        srt[1] = {0.0f, 0.0f, 0.0f, 1.0f};
        srt[2] = {4.0f, 5.0f, 6.0f, 0.0f};
        return true;
    }
    const impl_qhgl::S_INPUT_DEVICE_STATE* GetInputDevice(CObject*, std::uint32_t index) override {
        return index == 0 && m_hasDevice ? &m_device : nullptr;
    }
    bool GetCameraRotation(CObject*, qhgl::S_QUATERNION* rotation) override {
        *rotation = m_rotation;
        return true;
    }
    void SetCameraRotation(CObject*, const qhgl::S_QUATERNION& rotation) override { m_rotation = rotation; }
    void TranslateCamera(CObject*, const qhgl::S_VECTOR4& offset) override {
        m_position = {m_position.x + offset.x, m_position.y + offset.y, m_position.z + offset.z, 0.0f};
    }
    void UpdateCamera(CObject*, CEngine*) override { ++m_cameraUpdates; }

    std::mutex m_lock;
    std::map<CObject*, bool> m_alive;
    std::map<CObject*, bool> m_lifetime;
    std::map<CObject*, impl_qhgl::S_EFFECT_PLAYBACK> m_playback;
    std::uint32_t m_rate = 0;
    bool m_hasDevice = true;
    impl_qhgl::S_INPUT_DEVICE_STATE m_device;
    qhgl::S_QUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 m_position{};
    int m_cameraUpdates = 0;
};

constexpr std::uint32_t kParallel = 0x700, kFrame = 0x701, kList = 0x702, kRegister = 0x703, kView = 0x704,
                        kManager = 0x705, kCamera = 0x706, kTimeline = 0x707;

class SceneUpdateNodes : public ::testing::Test {
protected:
    SceneUpdateNodes()
        : m_rig({&m_effectKind, &m_dataKind}, {m_effectKind.GetTypeHash(), m_dataKind.GetTypeHash()}) {
        m_rig.MakeParallel(kParallel, 0);
        m_frame = m_rig.Make(&m_frameKind, kFrame);
        m_rig.MakeParallel(kView, 0);
        m_rig.MakeParallel(kManager, 0);
        m_rig.MakeParallel(kCamera, 0);
        m_registerList = m_rig.MakeList(kRegister, {});
        SetSceneUpdateNodeServices(&m_services);
    }
    ~SceneUpdateNodes() override { SetSceneUpdateNodeServices(nullptr); }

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
    static CListContainer* Contents(CObject* list) { return static_cast<CListContainer*>(list->m_instance); }
    S_FRAME_PARAMETERS* Frame() { return static_cast<S_FRAME_PARAMETERS*>(m_frame->m_instance); }

    CEffectKind m_effectKind;
    CDataKind m_dataKind;
    test::CFrameTestKind m_frameKind;
    CTaskNodeEngine m_rig;
    CTestServices m_services;
    CObject* m_frame = nullptr;
    CObject* m_registerList = nullptr;
    const std::uint32_t m_parallel = kParallel, m_frameHash = kFrame, m_list = kList, m_register = kRegister,
                        m_view = kView, m_manager = kManager, m_camera = kCamera;
};

TEST_F(SceneUpdateNodes, LiveEffectsAdvanceAndRegisterFinishedOnesLoseTheirSlotAndReference) {
    CObject* live = m_rig.Make(&m_effectKind, 0);
    CObject* finished = m_rig.Make(&m_effectKind, 0);
    CObject* other = m_rig.MakeParallel(0, 0);
    CObject* expired = m_rig.Make(&m_effectKind, 0); // still playing, but past its lifetime
    finished->AddRef();                              // the reference the spawner handed to the list
    expired->AddRef();
    const std::uint32_t strongBefore = finished->GetStrongCount();
    const std::uint32_t expiredBefore = expired->GetStrongCount();
    CObject* list = m_rig.MakeList(kList, {live, nullptr, finished, other, expired});
    m_services.m_alive = {{live, true}, {finished, false}, {expired, true}};
    m_services.m_lifetime = {{expired, false}};
    m_services.m_playback[live] = {10, 10.0f};
    *Frame() = S_FRAME_PARAMETERS{{}, {1.0f / 60.0f}, {}, 60};

    EXPECT_EQ(Create(kUpdatePlaceableNodeHash, {Hash("ListContainerObjectNameHash", &m_list)}), nullptr);
    ITaskNode* node =
        Create(kUpdatePlaceableNodeHash,
               {Hash("ParallelParamObjectNameHash", &m_parallel),
                Hash("FrameParamObjectNameHash", &m_frameHash), Hash("ListContainerObjectNameHash", &m_list),
                Hash("RegisterListContainerObjectNameHash", &m_register)});
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(m_services.m_playback[live].frame, 11);
    EXPECT_FLOAT_EQ(m_services.m_playback[live].time, 11.0f);
    EXPECT_EQ(m_services.m_rate, 60u);
    ASSERT_EQ(Contents(m_registerList)->GetCount(), 1u);
    EXPECT_EQ(Contents(m_registerList)->GetEntryLocked(0), live);
    // The finished effect's slot and the empty one are closed; the other kind stays untouched.
    ASSERT_EQ(Contents(list)->GetCount(), 2u);
    EXPECT_EQ(Contents(list)->GetEntryLocked(0), live);
    EXPECT_EQ(Contents(list)->GetEntryLocked(1), other);
    EXPECT_EQ(finished->GetStrongCount(), strongBefore - 1);
    EXPECT_EQ(expired->GetStrongCount(), expiredBefore - 1);

    // Without an effect layer the effects are left alone.
    SetSceneUpdateNodeServices(nullptr);
    Run(node);
    EXPECT_EQ(Contents(list)->GetCount(), 2u);
    SetSceneUpdateNodeServices(&m_services);
    live->AddRef(); // the node's release drops one reference of every element with contents
    other->AddRef();
    Release(kUpdatePlaceableNodeHash, node);
}

// The level event's parameters over its block: Status (8 words), the timeline hash, WorldSQT.
struct S_LEVEL_EVENT {
    std::int32_t status[8];
    std::uint32_t timeline;
    std::uint32_t pad[3];
    float sqt[12];
};

class LevelEvents : public SceneUpdateNodes {
protected:
    LevelEvents() {
        // UpdateTimelineList(frame, arguments, loop, speed) -> (2 * frame - 10, 0.0).
        zop::test::CModuleImageWriter writer;
        std::string error;
        EXPECT_TRUE(zop::test::Assemble(writer, R"(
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
                  PUSH_INT 2
                  MUL
                  PUSH_INT 10
                  SUB
                  PUSH_DECIMAL 0.0
                  RETURN_UNWIND
        )",
                                        &error))
            << error;
        m_code = m_rig.Script().MakeCode(test::ModuleProperties(writer.Build()));
        CObject* timeline = m_rig.Make(&m_dataKind, kTimeline);
        std::memcpy(timeline->m_instance, &m_code, sizeof(m_code));
        m_index.Add(TypeHash("Status"), E_PROPERTY_S32, 8, 0);
        m_index.Add(kLevelEventTimelineProperty, E_PROPERTY_U32, 1, 32);
        m_index.Add(TypeHash("WorldSQT"), E_PROPERTY_F32, 12, 48);
        for (std::int32_t frame : {12, 8, 20}) {
            CObject* event = m_rig.Make(&m_dataKind, 0);
            event->m_parameterIndex = m_index.Build();
            auto* data = static_cast<S_LEVEL_EVENT*>(event->m_instance);
            data->status[0] = frame;
            data->timeline = kTimeline;
            m_events.push_back(event);
        }
        m_eventList = m_rig.MakeList(kList, m_events);
    }
    ~LevelEvents() override {
        for (CObject* event : m_events) {
            event->m_parameterIndex = nullptr;
        }
    }
    ITaskNode* CreateNode(std::uint32_t argumentCount) {
        m_arguments.assign(argumentCount, kParallel);
        return Create(
            kUpdateLevelEventNodeHash,
            {Hash("ParallelParamObjectNameHash", &m_parallel), Hash("ViewObjectNameHash", &m_view),
             Hash("ListContainerObjectNameHash", &m_list),
             S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, argumentCount),
                                TypeHash("ArgumentObjectNameHashArray"), nullptr, 0, m_arguments.data()}});
    }
    S_LEVEL_EVENT* Event(int i) { return static_cast<S_LEVEL_EVENT*>(m_events[i]->m_instance); }

    CObject* m_code = nullptr;
    test::CTestParameterIndex m_index;
    std::vector<CObject*> m_events;
    CObject* m_eventList = nullptr;
    std::vector<std::uint32_t> m_arguments;
};

TEST_F(LevelEvents, AnEventThatEndsLeavesTheListAndTheNextIsReadAtItsIndex) {
    ASSERT_NE(m_code, nullptr);
    ITaskNode* node = CreateNode(8);
    ASSERT_NE(node, nullptr);
    Run(node);
    // 12 -> 14 goes on, 8 -> 6 ends, 20 -> 30 goes on.
    EXPECT_EQ(Event(0)->status[0], 13);
    EXPECT_EQ(Event(1)->status[0], 0);
    EXPECT_EQ(Event(2)->status[0], 21);
    ASSERT_EQ(Contents(m_eventList)->GetCount(), 2u);
    EXPECT_EQ(Contents(m_eventList)->GetEntryLocked(0), m_events[0]);
    EXPECT_EQ(Contents(m_eventList)->GetEntryLocked(1), m_events[2]);
    const float expectedSqt[12] = {1, 2, 3, 0, 0, 0, 0, 1, 4, 5, 6, 1};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(Event(0)->sqt[k], expectedSqt[k]) << k;
    }
    Release(kUpdateLevelEventNodeHash, node);
}

TEST_F(LevelEvents, SevenArgumentsOrAMissingTimelineStepNoEvent) {
    ITaskNode* node = CreateNode(7);
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(Event(0)->status[0], 12);
    EXPECT_EQ(Contents(m_eventList)->GetCount(), 3u);
    Release(kUpdateLevelEventNodeHash, node);

    node = CreateNode(8);
    Event(0)->timeline = 0x7FF; // names nothing: this event is left as it is
    Run(node);
    EXPECT_EQ(Event(0)->status[0], 12);
    EXPECT_EQ(Event(2)->status[0], 21);
    Release(kUpdateLevelEventNodeHash, node);
}

TEST(SimpleCamera, SticksInsideTheirDeadZoneGiveNothingAndTheYValuesAreComplemented) {
    impl_qhgl::S_INPUT_DEVICE_STATE device;
    device.enabled = true;
    device.deadZoneX[0] = -10;
    device.deadZoneX[1] = 10;
    device.deadZoneY[0] = -20;
    device.deadZoneY[1] = 20;
    struct SCase {
        std::int32_t turnX, turnY, moveX, moveY;
        std::int32_t out[4];
    } const kCases[] = {
        {10, 20, -10, -20, {0, -1, 0, -1}},
        {11, 21, -11, -21, {11, -22, -11, 20}},
        {100, 5, 3, 50, {100, -1, 0, -51}},
    };
    for (const SCase& c : kCases) {
        device.turnX = c.turnX;
        device.turnY = c.turnY;
        device.moveX = c.moveX;
        device.moveY = c.moveY;
        std::int32_t out[4];
        ReadCameraSticks(device, out);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[k], c.out[k]) << c.turnX << " " << k;
        }
    }
    device.enabled = false;
    std::int32_t out[4] = {9, 9, 9, 9};
    ReadCameraSticks(device, out);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
}

TEST(SimpleCamera, TurnsByAHundredthOfADegreePerUnitAndMovesAlongTheNewRotation) {
    const qhgl::S_QUATERNION identity{0.0f, 0.0f, 0.0f, 1.0f};
    const qhgl::S_QUATERNION still = TurnSimpleCamera(identity, 0, 0);
    EXPECT_NEAR(std::abs(still.w), 1.0f, 1e-5f);
    // 9000 units of turn X: a quarter turn of yaw, forward from +z to -x.
    const qhgl::S_QUATERNION turned = TurnSimpleCamera(identity, 9000, 0);
    qhgl::S_VECTOR4 forward{};
    const qhgl::S_VECTOR4 z{0.0f, 0.0f, 1.0f, 0.0f};
    qhgl::QuaternionRotateVector(&forward, &turned, &z);
    EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
    // Turn Y raises the forward vector.
    const qhgl::S_QUATERNION raised = TurnSimpleCamera(identity, 0, 1000);
    qhgl::QuaternionRotateVector(&forward, &raised, &z);
    EXPECT_NEAR(forward.y, std::sin(0.17453292f), 1e-4f);

    const qhgl::S_VECTOR4 offset = SimpleCameraOffset(identity, 10, 10);
    EXPECT_FLOAT_EQ(offset.x, -0.02f);
    EXPECT_FLOAT_EQ(offset.y, 0.0f);
    EXPECT_FLOAT_EQ(offset.z, 0.02f);
}

TEST_F(SceneUpdateNodes, TheTriggerSwitchesTheCameraOffAndOnAgain) {
    EXPECT_EQ(Create(kSimpleCameraManipulateNodeHash, {Hash("CameraObjectNameHash", &m_camera)}), nullptr);
    ITaskNode* node =
        Create(kSimpleCameraManipulateNodeHash, {Hash("UserInterfaceManagerObjectNameHash", &m_manager),
                                                 Hash("CameraObjectNameHash", &m_camera)});
    ASSERT_NE(node, nullptr);
    impl_qhgl::S_INPUT_DEVICE_STATE& device = m_services.m_device;
    device.enabled = true;
    device.moveX = 100;
    device.moveY = -1; // complemented to 0
    Run(node);
    EXPECT_EQ(m_services.m_cameraUpdates, 1);
    EXPECT_FLOAT_EQ(m_services.m_position.x, -0.2f);
    device.trigger = true;
    Run(node); // switched off
    device.trigger = false;
    Run(node);
    EXPECT_EQ(m_services.m_cameraUpdates, 1);
    device.blocking = true;
    device.trigger = true;
    Run(node); // a blocked trigger does not switch
    EXPECT_EQ(m_services.m_cameraUpdates, 1);
    device.blocking = false;
    Run(node); // on again
    EXPECT_EQ(m_services.m_cameraUpdates, 2);
    m_services.m_hasDevice = false;
    Run(node);
    EXPECT_EQ(m_services.m_cameraUpdates, 2);
    Release(kSimpleCameraManipulateNodeHash, node);
}

} // namespace
} // namespace wexo
