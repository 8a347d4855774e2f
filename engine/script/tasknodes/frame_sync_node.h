// The "FrameSync" node that opens each frame of the task graph: frame-rate override, list clearing,
// pacing to the target rate, the frame's delta times, the view clock and the frame-time statistics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

class CListContainer;

constexpr std::uint32_t kFrameSyncNodeHash = TypeHash("TypeInfo::TaskNode::Util::FrameSync");
constexpr std::uint32_t kFrameParamKindHash = TypeHash("TypeInfo::Object::Param::Frame");

// Parameter block of the "Frame" object; index 0 of each history is the newest frame.
struct S_FRAME_PARAMETERS {
    std::uint64_t clockCount[3];  // "ClockCount"
    float deltaTime[3];           // "DeltaTime": seconds the game advances by
    float deltaTimeReal[3];       // "DeltaTimeReal": measured seconds of the frame's work
    std::uint32_t framePerSecond; // "FramePerSecond": target rate, 0 counts as 1
};
static_assert(offsetof(S_FRAME_PARAMETERS, clockCount) == 0);
static_assert(offsetof(S_FRAME_PARAMETERS, deltaTime) == 24);
static_assert(offsetof(S_FRAME_PARAMETERS, deltaTimeReal) == 36);
static_assert(offsetof(S_FRAME_PARAMETERS, framePerSecond) == 48);

// One record of the engine's frame-statistics table (the frame node writes the fourth).
struct S_FRAME_STATISTICS {
    std::uint32_t lock = 0; // the engine's spin-lock word (0 free, 1 held)
    std::uint64_t maximum = 0;
    std::uint64_t minimum = ~std::uint64_t{0};
    std::uint64_t sampleCount = 0;
    double average = 0.0;
    std::uint64_t samples[10] = {};
};
constexpr std::uint32_t kFrameSyncStatisticsIndex = 3;

// Files one frame interval (clock counts) under the record's spin lock: ring slot (count mod 10), maximum,
// minimum and count; the average over the samples held is recomputed whenever slot 0 was written.
void RecordFrameStatistics(S_FRAME_STATISTICS* statistics, std::uint64_t sample);

namespace impl_qhgl {

// A view's fixed frame step: the delta in seconds a frame advances by.
struct S_FIXED_STEP {
    float delta;
};

// The view clock, seconds.
struct S_VIEW_CLOCK {
    float currentTime;
    float previousTime;
    float delta;
    float timeScale;
};

// What the frame node reads of the view's current camera.
struct S_FRAME_CAMERA_STATE {
    std::int32_t mode;
    std::uint32_t flags; // bit 9: primary when the mode is 1
    std::uint32_t state; // bit 3: paused
};
constexpr std::uint32_t kFrameCameraPausedBit = 1u << 3;

// What the frame node uses of a view's contents: the sub-view and camera update that open the frame, the
// frame-control queries, the current camera and the view clock. The view objects lie with the renderer;
// without them the node finds no view and the steps that need one do nothing.
class IFrameSyncView {
public:
    // Updates sub-view 0 and, when the view has a source and a current camera, the current camera (with
    // the camera handler's begin-frame call and the primary flag of the view's camera object).
    virtual void BeginFrame(CTask* task, CEngine* engine) = 0;
    virtual const S_FIXED_STEP* GetFixedStep() = 0;
    virtual const std::uint32_t* GetRateOverride() = 0;
    virtual const S_FRAME_CAMERA_STATE* GetCurrentCamera() = 0;
    virtual S_VIEW_CLOCK* GetClock() = 0;
    // When the current camera has a handler object, its begin-task-graph call.
    virtual void BeginTaskGraph(CTask* task, CEngine* engine) = 0;
    // The wind history ring (300 samples of three floats) and its write index, and the wind scale.
    virtual const float* GetWindHistory(std::uint32_t* writeIndex) = 0;
    virtual float GetWindScale() = 0;
    // Adds the view's local wind at the position to `wind`; false when the view has none.
    virtual bool AddLocalWind(const qhgl::S_VECTOR4& position, qhgl::S_VECTOR4* wind) = 0;
    // The view's camera object (the "Field" step hands its camera view to the octrees); null without one.
    virtual CObject* GetCameraObject() { return nullptr; }

protected:
    ~IFrameSyncView() = default;
};

} // namespace impl_qhgl

// The services the node reaches beyond the framework, filled at start-up by the layers that own them. A
// null member stands for an absent service: its step is skipped. The clock members exist so that tests
// can drive the pacing; null means the engine clock.
constexpr std::uint32_t kWindHistorySamples = 300;

// The context of the wind-query routine the frame node hands to the effect runtime.
struct S_WIND_QUERY_CONTEXT {
    CEngine* engine = nullptr;
    impl_qhgl::IFrameSyncView* view = nullptr;
};
using WindQueryRoutine = void (*)(qhgl::S_VECTOR4* result, const qhgl::S_VECTOR4* position, void* context);
// The wind at a position as the effects see it: the newest wind history sample (w 0) plus the view's local
// wind, scaled by the view's wind scale. An incomplete context leaves the result unchanged.
void QueryFrameWind(qhgl::S_VECTOR4* result, const qhgl::S_VECTOR4* position, void* context);

struct S_FRAME_SYNC_SERVICES {
    impl_qhgl::IFrameSyncView* (*findView)(CEngine* engine, CObject* view) = nullptr;
    // The engine's frame-statistics table and its record count.
    S_FRAME_STATISTICS* (*findStatistics)(CEngine* engine, std::uint32_t* count) = nullptr;
    void (*updateSound)(CEngine* engine, float delta) = nullptr;
    void (*updateUserInterface)(CTask* task, CEngine* engine, CObject* manager) = nullptr;
    // The update of the built creation child of the object on top of the object stack, with the top
    // element, the frame rate and the GMLO argument objects as an object-array record.
    void (*updateStackTop)(CTask* task, CEngine* engine, CObject* child, CObject* top, std::uint32_t rate,
                           const S_SCRIPT_ARRAY_REF* gmloArguments) = nullptr;
    // Sets the effect runtime's wind-query hook when the renderer's effect system 0 exists.
    void (*installWindQuery)(CEngine* engine, WindQueryRoutine routine, void* context) = nullptr;
    // The "Field" step's updates of the field's objects (the placeable and animation layers own them).
    void (*updateTime)(CEngine* engine, CObject* element, float time) = nullptr;
    void (*updatePlaceableBehavior)(CEngine* engine, CObject* element, CObject* lights, float time) = nullptr;
    void (*updateOctreeBehavior)(CTask* task, CEngine* engine, const impl_qhgl::S_FRAME_CAMERA_STATE* camera,
                                 CObject* octree, CObject* lights, float time) = nullptr;
    // The camera view of a camera object, and an octree's update from it.
    const void* (*resolveCameraViewFromObjects)(CEngine* engine, CObject* camera) = nullptr;
    void (*updateOctreeView)(CEngine* engine, CObject* octree, const void* cameraView) = nullptr;
    std::uint64_t (*clockCount)(void* context) = nullptr;
    std::uint64_t (*clockFrequency)(void* context) = nullptr;
    void* clockContext = nullptr;
};

class CFrameSyncTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    static constexpr std::uint32_t kClearListSlots = 8;

    CObject* m_userInterfaceManager = nullptr;
    CObject* m_frameParam = nullptr;
    CObject* m_view = nullptr;
    CObject* m_objectStack = nullptr;
    CObject* m_deltaReceiver = nullptr;
    CObject* m_clearLists[kClearListSlots] = {};
    std::uint32_t m_clearListCount = 0;
    // The four arrays live behind the record in the node's block.
    CObject** m_eventArguments = nullptr;
    std::uint32_t m_eventArgumentCount = 0;
    CObject** m_gmloArguments = nullptr;
    std::uint32_t m_gmloArgumentCount = 0;
    CObject** m_offscreenClearLists = nullptr;
    std::uint32_t m_offscreenClearListCount = 0;
    CObject** m_terrainClearLists = nullptr;
    std::uint32_t m_terrainClearListCount = 0;
    std::uint32_t m_eventPlayCommandHash = 0;
    std::uint32_t m_savedFrameRate = 0; // 0 while no override has saved the rate
    std::uint8_t m_flag = 0;            // bit 0: fixed step of 1 / rate
    CObject* m_layoutProvider = nullptr;
    S_WIND_QUERY_CONTEXT m_windContext;
    S_FRAME_SYNC_SERVICES m_services;

private:
    std::uint64_t ReadClock() const;
    // Fills the field's lists for the frame and runs its behaviours at view time `time`.
    void StepField(CTask* task, CEngine* engine, impl_qhgl::IFrameSyncView* view,
                   const impl_qhgl::S_FRAME_CAMERA_STATE* camera, float time);
    // Steps the current event's timeline. `stepClock` holds the view clock as the frame left it (null
    // without a view); `unpausedDelta` is the frame's delta before a pause cleared it.
    void StepEvent(CTask* task, CEngine* engine, impl_qhgl::S_VIEW_CLOCK* clock, bool paused,
                   float unpausedDelta);
};

// The fixed name of the object that stands as the fifth event argument of the event timeline call.
constexpr std::uint32_t kEventTimelineContextNameHash = TypeHash("EventTimelineContext");
// The event play command's `Status` elements.
enum E_EVENT_STATUS : std::uint32_t {
    EVENT_CURRENT_FRAME,
    EVENT_REMAINING_COUNT,
    EVENT_TIMELINE_HASH,
    EVENT_CAMERA_HASH,
    EVENT_LOOP_FLAG,
    EVENT_LOOP_START,
    EVENT_LOOP_END,
    EVENT_SECOND_CAMERA_HASH,
    EVENT_STATUS_COUNT,
};

// The fixed names of the objects the "Field" step reaches.
constexpr std::uint32_t kFieldPlaceableListNameHash = TypeHash("FieldPlaceableList");
constexpr std::uint32_t kFieldSecondListNameHash = TypeHash("FieldSecondList");
constexpr std::uint32_t kFieldSubjectNameHash = TypeHash("FieldSubject");
constexpr std::uint32_t kFieldSubjectListNameHash = TypeHash("FieldSubjectList");
constexpr std::uint32_t kFieldBehaviorSwitchNameHash = TypeHash("FieldBehaviorSwitch");
constexpr std::uint32_t kFieldTableNameHash = TypeHash("FieldTable");
constexpr std::uint32_t kFieldUpdateListsNameHash = TypeHash("FieldUpdateLists");
// The per-frame lists B: their contents hold list containers as their third and fourth pointers, the
// third being the octree list.
constexpr std::uint32_t kPerFrameListsBNameHash = TypeHash("PerFrameListsB");
struct S_PER_FRAME_LISTS_B {
    void* reserved[2];
    CListContainer* octrees;
    CListContainer* second;
};
// The field table's properties, one element per entry ("Status" element 0 is the entry count).
constexpr std::uint32_t kFieldStatusHash = TypeHash("Status");
constexpr std::uint32_t kFieldPlayCommandHash = TypeHash("PlayCommand");
constexpr std::uint32_t kFieldVisibilityHash = TypeHash("Visibility");
constexpr std::uint32_t kFieldPlaceablesHash = TypeHash("Placeables");
constexpr std::uint32_t kFieldLightsHash = TypeHash("Lights");
constexpr std::uint32_t kFieldConditionHash = TypeHash("Condition");
// The behaviour switch's flag, the update lists' hash array and the condition object's light state.
constexpr std::uint32_t kFieldPlayStatusHash = TypeHash("PlayStatus");
constexpr std::uint32_t kFieldUpdateListsHash = TypeHash("UpdateLists");
constexpr std::uint32_t kFieldLitStateHash = TypeHash("LitState");

// Contents of the frame-delta receiver: the frame's delta in seconds.
struct S_FRAME_DELTA_RECEIVER {
    float delta;
};
// The fixed name the frame-delta receiver is looked up by.
constexpr std::uint32_t kFrameDeltaReceiverNameHash = TypeHash("FrameDeltaReceiver");

class CFrameSyncTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CFrameSyncTaskNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
    // Nodes created afterwards use these services.
    void SetServices(const S_FRAME_SYNC_SERVICES& services) { m_services = services; }

private:
    S_FRAME_SYNC_SERVICES m_services;
};

} // namespace wexo
