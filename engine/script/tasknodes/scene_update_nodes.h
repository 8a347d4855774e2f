// The "Util" kinds that work on scene objects each frame: "UpdatePlaceable" advances world-placed effects
// and passes the live ones on to a registration list, "UpdateLevelEvent" steps the timelines of level
// events, and "SimpleCameraManipulate" moves and turns a camera from the first input device's sticks.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kUpdatePlaceableNodeHash = TypeHash("TypeInfo::TaskNode::Util::UpdatePlaceable");
constexpr std::uint32_t kUpdateLevelEventNodeHash = TypeHash("TypeInfo::TaskNode::Util::UpdateLevelEvent");
constexpr std::uint32_t kSimpleCameraManipulateNodeHash =
    TypeHash("TypeInfo::TaskNode::Util::SimpleCameraManipulate");

// The level event's parameter that names its timeline object.
constexpr std::uint32_t kLevelEventTimelineProperty = TypeHash("TimelineObjectNameHash");
// Timeline calls of a level event take this many argument objects; a node with fewer steps no event.
constexpr std::uint32_t kLevelEventArgumentCount = 8;

namespace impl_qhgl {

// An input device as the camera node reads it.
struct S_INPUT_DEVICE_STATE {
    bool enabled = false;
    bool trigger = false;
    bool blocking = false;
    std::int32_t turnX = 0;
    std::int32_t turnY = 0;
    std::int32_t moveX = 0;
    std::int32_t moveY = 0;
    std::int32_t deadZoneX[2] = {}; // inclusive minimum and maximum of the X values
    std::int32_t deadZoneY[2] = {};
};

// A world-placed effect's playback position.
struct S_EFFECT_PLAYBACK {
    std::int32_t frame = 0;
    float time = 0.0f;
};

} // namespace impl_qhgl

// What the nodes reach of effects, placeables, the user-interface manager and cameras, which lie with the
// renderer and scene layers. While none is installed: effects are left alone, level events keep their
// transform block, and the camera node finds no input device.
class ISceneUpdateNodeServices {
public:
    // The effect object's effect set still has an element playing.
    virtual bool IsAnyEffectElementPlaying(CEngine* engine, CObject* effect) = 0;
    // The effect object's own lifetime check.
    virtual bool CheckLifetime(CEngine* engine, CObject* effect) = 0;
    virtual impl_qhgl::S_EFFECT_PLAYBACK GetPlaybackState(CObject* effect) = 0;
    virtual void AdvanceToFrame(CEngine* engine, CObject* effect, std::uint32_t rate, std::int32_t frame,
                                float time) = 0;
    // The placeable's scale, rotation and translation; false when the object is no placeable.
    virtual bool GetPlaceableTransform(CObject* object, qhgl::S_VECTOR4* scaleRotationTranslation) = 0;
    // Input device `index` of the user-interface manager, or null.
    virtual const impl_qhgl::S_INPUT_DEVICE_STATE* GetInputDevice(CObject* manager, std::uint32_t index) = 0;
    virtual bool GetCameraRotation(CObject* camera, qhgl::S_QUATERNION* rotation) = 0;
    virtual void SetCameraRotation(CObject* camera, const qhgl::S_QUATERNION& rotation) = 0;
    virtual void TranslateCamera(CObject* camera, const qhgl::S_VECTOR4& offset) = 0;
    virtual void UpdateCamera(CObject* camera, CEngine* engine) = 0;

protected:
    ~ISceneUpdateNodeServices() = default;
};

void SetSceneUpdateNodeServices(ISceneUpdateNodeServices* services);
ISceneUpdateNodeServices* GetSceneUpdateNodeServices();

// The stick values the camera node uses: each 0 inside its dead zone; the Y values complemented
// (-1 - v). All four 0 when the device is not enabled. Order: turn X, turn Y, move X, move Y.
void ReadCameraSticks(const impl_qhgl::S_INPUT_DEVICE_STATE& device, std::int32_t* out);
// The camera's new rotation after a turn of (turnX, turnY) stick units, 0.01 degree each, from `rotation`.
qhgl::S_QUATERNION TurnSimpleCamera(const qhgl::S_QUATERNION& rotation, std::int32_t turnX,
                                    std::int32_t turnY);
// The camera's move for (moveX, moveY) stick units under the new rotation.
qhgl::S_VECTOR4 SimpleCameraOffset(const qhgl::S_QUATERNION& rotation, std::int32_t moveX,
                                   std::int32_t moveY);

class CUpdatePlaceableTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_frameParam = nullptr;
    CObject* m_list = nullptr;
    CObject* m_registerList = nullptr;
};

class CUpdateLevelEventTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_view = nullptr;
    CObject* m_list = nullptr;
    CObject** m_arguments = nullptr;
    std::uint32_t m_argumentCount = 0;
};

class CSimpleCameraManipulateTaskNode final : public ITaskNode {
public:
    static constexpr std::uint32_t kOff = 1u << 0;
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_userInterfaceManager = nullptr;
    CObject* m_camera = nullptr;
    std::uint32_t m_state = 0;
};

class CSceneUpdateNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    enum E_KIND : std::uint8_t { UPDATE_PLACEABLE, UPDATE_LEVEL_EVENT, SIMPLE_CAMERA_MANIPULATE };
    explicit CSceneUpdateNodeTypeInfo(E_KIND kind);
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;

private:
    E_KIND m_kind;
};

} // namespace wexo
