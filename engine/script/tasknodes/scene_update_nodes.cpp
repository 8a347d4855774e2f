// The placeable, level-event and camera node kinds.
#include "engine/script/tasknodes/scene_update_nodes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/node_with_arguments.h"

namespace wexo {

namespace {

std::atomic<ISceneUpdateNodeServices*> g_services{nullptr};

const S_PROPERTY_DESCRIPTOR kUpdatePlaceableProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "FrameParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "RegisterListContainerObjectNameHash"),
};
const S_PROPERTY_DESCRIPTOR kUpdateLevelEventProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "ArgumentObjectNameHashArray"),
};
const S_PROPERTY_DESCRIPTOR kCameraProperties[] = {
    NodeProperty(kNodeHashProperty, "UserInterfaceManagerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "CameraObjectNameHash"),
};

struct S_KIND_TABLE {
    const char* name;
    std::uint32_t hash;
    const S_PROPERTY_DESCRIPTOR* properties;
    std::uint32_t propertyCount;
};
const S_KIND_TABLE kKinds[] = {
    {"UpdatePlaceable", kUpdatePlaceableNodeHash, kUpdatePlaceableProperties, 4},
    {"UpdateLevelEvent", kUpdateLevelEventNodeHash, kUpdateLevelEventProperties, 4},
    {"SimpleCameraManipulate", kSimpleCameraManipulateNodeHash, kCameraProperties, 2},
};

constexpr float kTwoPi = 6.2831855f;
constexpr float kStickTurn = 0.017453292f * 0.01f; // radians per stick unit and frame
constexpr float kStickMove = 0.002f;

CWorkerContext* ContextOf(const CTask* task) {
    return task != nullptr ? task->m_context : nullptr;
}

// The list's end of an update: the slots the walk left null are closed up.
void EndListUpdate(CListContainer* list, CWorkerContext* context, CEngine* engine) {
    for (std::uint32_t i = list->GetCount(); i-- > 0;) {
        if (list->GetEntryLocked(i) == nullptr) {
            list->RemoveAt(context, engine, i);
        }
    }
}

class CEffectWork final : public IListElementWork {
public:
    CEffectWork(ISceneUpdateNodeServices* services, CEngine* engine, CListContainer* list,
                CListContainer* registerList, std::uint32_t rate, float delta)
        : m_services(services), m_engine(engine), m_list(list), m_registerList(registerList), m_rate(rate),
          m_delta(delta) {}
    void Run(CTask* task, std::uint32_t index) override {
        CObject* element = m_list->GetEntryLocked(index);
        if (element == nullptr || element->m_instance == nullptr ||
            !IsObjectKindOrExactly(element, m_engine, kWorldPQKindHash) || m_registerList == nullptr ||
            m_services == nullptr) {
            return;
        }
        if (m_services->IsAnyEffectElementPlaying(m_engine, element) &&
            m_services->CheckLifetime(m_engine, element)) {
            impl_qhgl::S_EFFECT_PLAYBACK playback = m_services->GetPlaybackState(element);
            playback.frame += 1;
            playback.time += static_cast<float>(m_rate) * m_delta;
            m_services->AdvanceToFrame(m_engine, element, m_rate, playback.frame, playback.time);
            m_registerList->AddOne(element);
            return;
        }
        // A finished effect gives up the reference its spawner handed to the list, and its slot.
        ReleaseHeldObject(ContextOf(task), m_engine, element);
        m_list->ReleaseAt(ContextOf(task), m_engine, index);
    }

private:
    ISceneUpdateNodeServices* m_services;
    CEngine* m_engine;
    CListContainer* m_list;
    CListContainer* m_registerList;
    std::uint32_t m_rate;
    float m_delta;
};

// The 32-bit integer elements of a parameter, or false when it is missing, too short or of another width.
bool FindIntegerParameter(CObject* object, std::uint32_t hash, std::int32_t minimumCount,
                          base::internal::S_PARAMETER* out) {
    return base::internal::FindParameter(object, hash, out) && out->m_count >= minimumCount &&
           out->m_kind <= E_PROPERTY_U32 && GetPropertyElementSize(MakePropertyTypeCode(out->m_kind, 1)) == 4;
}

std::int32_t ReadInteger(const base::internal::S_PARAMETER& p, std::uint32_t i) {
    std::int32_t value = 0;
    std::memcpy(&value, p.At(i), 4);
    return value;
}

void WriteInteger(const base::internal::S_PARAMETER& p, std::uint32_t i, std::int32_t value) {
    std::memcpy(p.At(i), &value, 4);
}

template <typename Node> Node* NewNode(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Node), &kTaskNodeTag);
    return memory != nullptr ? new (memory) Node : nullptr;
}

template <typename Node> void DeleteNode(CEngine* engine, Node* node) {
    node->~Node();
    engine->GetObjectAllocator()->Free(node);
}

constexpr CObject* CUpdateLevelEventTaskNode::*kLevelEventMembers[] = {&CUpdateLevelEventTaskNode::m_parallel,
                                                                       &CUpdateLevelEventTaskNode::m_view,
                                                                       &CUpdateLevelEventTaskNode::m_list};

float WrapTurn(float angle) {
    while (angle > kTwoPi) {
        angle -= kTwoPi;
    }
    while (angle < -kTwoPi) {
        angle += kTwoPi;
    }
    return angle;
}

std::int32_t OutsideDeadZone(std::int32_t value, const std::int32_t* zone) {
    return value >= zone[0] && value <= zone[1] ? 0 : value;
}

} // namespace

void SetSceneUpdateNodeServices(ISceneUpdateNodeServices* services) {
    g_services.store(services, std::memory_order_release);
}

ISceneUpdateNodeServices* GetSceneUpdateNodeServices() {
    return g_services.load(std::memory_order_acquire);
}

void ReadCameraSticks(const impl_qhgl::S_INPUT_DEVICE_STATE& device, std::int32_t* out) {
    if (!device.enabled) {
        std::fill(out, out + 4, 0);
        return;
    }
    out[0] = OutsideDeadZone(device.turnX, device.deadZoneX);
    out[1] = ~OutsideDeadZone(device.turnY, device.deadZoneY);
    out[2] = OutsideDeadZone(device.moveX, device.deadZoneX);
    out[3] = ~OutsideDeadZone(device.moveY, device.deadZoneY);
}

qhgl::S_QUATERNION TurnSimpleCamera(const qhgl::S_QUATERNION& rotation, std::int32_t turnX,
                                    std::int32_t turnY) {
    qhgl::S_MATRIX matrix{};
    qhgl::MatrixFromQuaternion(&matrix, &rotation);
    const qhgl::S_VECTOR4 look = matrix.r[2];
    // A forward y a hair outside [-1, 1] from rounding would give no angle at all.
    float pitch = std::asin(std::clamp(look.y, -1.0f, 1.0f)) + static_cast<float>(turnY) * kStickTurn;
    float yaw = std::atan2(look.x, look.z) - static_cast<float>(turnX) * kStickTurn;
    pitch = WrapTurn(pitch);
    yaw = WrapTurn(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch), sy = std::sin(yaw), cy = std::cos(yaw);
    const qhgl::S_VECTOR4 forward = qhgl::Vector3Normalize(qhgl::S_VECTOR4{cp * sy, sp, cp * cy, 0.0f});
    qhgl::S_VECTOR4 up = qhgl::Vector3Normalize(qhgl::S_VECTOR4{-sp * sy, cp, -sp * cy, 0.0f});
    up = qhgl::Vector3Normalize(qhgl::Vector3Cross(forward, qhgl::Vector3Cross(up, forward)));
    qhgl::S_MATRIX frame{};
    qhgl::MatrixFromDirectionAndUp(&frame, &forward, &up);
    qhgl::S_QUATERNION result{};
    qhgl::QuaternionFromMatrix(&result, &frame);
    return result;
}

qhgl::S_VECTOR4 SimpleCameraOffset(const qhgl::S_QUATERNION& rotation, std::int32_t moveX,
                                   std::int32_t moveY) {
    const qhgl::S_VECTOR4 local{static_cast<float>(moveX) * -kStickMove, 0.0f,
                                static_cast<float>(moveY) * kStickMove, 0.0f};
    qhgl::S_VECTOR4 offset{};
    qhgl::QuaternionRotateVector(&offset, &rotation, &local);
    offset.w = 0.0f;
    return offset;
}

void CUpdatePlaceableTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (count == 0) {
        return;
    }
    const auto* frame =
        m_frameParam != nullptr ? static_cast<const S_FRAME_PARAMETERS*>(m_frameParam->m_instance) : nullptr;
    const std::uint32_t rate = frame != nullptr ? frame->framePerSecond : 0;
    const float delta = frame != nullptr ? frame->deltaTime[0] : 0.0f;
    CEffectWork work(GetSceneUpdateNodeServices(), engine, list, GetListContents(m_registerList), rate,
                     delta);
    WalkListElements<CUpdatePlaceableRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
    EndListUpdate(list, ContextOf(task), engine);
}

ResultWord CUpdatePlaceableTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_parallel, m_frameParam, m_list, m_registerList};
    return PrepareHeldObjects(task, engine, held, 4, failed);
}

void CUpdateLevelEventTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CWorkerContext* context = ContextOf(task);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    ISceneUpdateNodeServices* services = GetSceneUpdateNodeServices();
    std::uint32_t removed = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = i - removed;
        CObject* event = list->GetEntryLocked(at);
        if (event == nullptr || event->m_instance == nullptr) {
            continue;
        }
        base::internal::S_PARAMETER status;
        base::internal::S_PARAMETER timelineHash;
        if (!FindIntegerParameter(event, TypeHash("Status"), 5, &status) ||
            !FindIntegerParameter(event, kLevelEventTimelineProperty, 1, &timelineHash)) {
            continue; // not a level event
        }
        base::internal::S_PARAMETER transform;
        qhgl::S_VECTOR4 srt[3];
        if (services != nullptr && base::internal::FindParameter(event, TypeHash("WorldSQT"), &transform) &&
            transform.m_kind == E_PROPERTY_F32 && transform.m_count >= 12 &&
            services->GetPlaceableTransform(event, srt)) {
            srt[2].w = 1.0f;
            std::memcpy(transform.At(0), srt, sizeof(srt));
        }
        CObject* timeline =
            ResolveHeldObject(context, engine, static_cast<std::uint32_t>(ReadInteger(timelineHash, 0)));
        if (timeline == nullptr) {
            continue; // an unknown name, or a name that holds no object
        }
        if (timeline->m_instance == nullptr) {
            ReleaseHeldObject(context, engine, timeline);
            break;
        }
        if (m_argumentCount < kLevelEventArgumentCount) {
            ReleaseHeldObject(context, engine, timeline);
            continue;
        }
        CObject* arguments[kLevelEventArgumentCount];
        std::copy(m_arguments, m_arguments + kLevelEventArgumentCount, arguments);
        arguments[4] = event;
        const std::int32_t current = ReadInteger(status, 0);
        float frame = static_cast<float>(current);
        const std::int32_t next = CallScriptUpdateTimelineList(
            static_cast<CObject* const*>(timeline->m_instance), context, engine, current, arguments,
            kLevelEventArgumentCount, ReadInteger(status, 4) != 0, &frame, 0.0f);
        if (next < current) {
            WriteInteger(status, 0, 0);
            list->RemoveAt(context, engine, at);
            ++removed;
        } else {
            WriteInteger(status, 0, current + 1);
        }
        ReleaseHeldObject(context, engine, timeline);
    }
}

ResultWord CUpdateLevelEventTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_parallel, m_view, m_list};
    return PrepareArgumentNode(task, engine, singles, m_arguments, m_argumentCount, failed);
}

void CSimpleCameraManipulateTaskNode::Execute(CTask* task) {
    ISceneUpdateNodeServices* services = GetSceneUpdateNodeServices();
    const impl_qhgl::S_INPUT_DEVICE_STATE* device =
        services != nullptr ? services->GetInputDevice(m_userInterfaceManager, 0) : nullptr;
    if (device == nullptr) {
        return;
    }
    if (device->enabled && device->trigger && !device->blocking) {
        m_state ^= kOff;
    }
    if ((m_state & kOff) != 0) {
        return;
    }
    std::int32_t sticks[4];
    ReadCameraSticks(*device, sticks);
    qhgl::S_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    if (!services->GetCameraRotation(m_camera, &rotation)) {
        return;
    }
    const qhgl::S_QUATERNION turned = TurnSimpleCamera(rotation, sticks[0], sticks[1]);
    services->SetCameraRotation(m_camera, turned);
    services->TranslateCamera(m_camera, SimpleCameraOffset(turned, sticks[2], sticks[3]));
    services->UpdateCamera(m_camera, GetTaskEngine(task));
}

ResultWord CSimpleCameraManipulateTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_userInterfaceManager, m_camera};
    return PrepareHeldObjects(task, engine, held, 2, failed);
}

CSceneUpdateNodeTypeInfo::CSceneUpdateNodeTypeInfo(E_KIND kind)
    : ITaskNodeTypeInfo(kKinds[kind].name, kKinds[kind].hash, kUtilCategoryHash, kKinds[kind].properties,
                        kKinds[kind].propertyCount),
      m_kind(kind) {}

ITaskNode* CSceneUpdateNodeTypeInfo::CreateNode(CTask* task, CEngine* engine, const CParameterList* list) {
    CWorkerContext* context = ContextOf(task);
    if (m_kind == UPDATE_LEVEL_EVENT) {
        return CreateArgumentNode<CUpdateLevelEventTaskNode, 3>(this, task, engine, list, kLevelEventMembers);
    }
    const std::uint32_t propertyCount = kKinds[m_kind].propertyCount;
    std::uint32_t hashes[4] = {};
    void* destinations[] = {&hashes[0], &hashes[1], &hashes[2], &hashes[3]};
    const std::uint32_t sizes[] = {4, 4, 4, 4};
    CopyNodePropertyValues(this, destinations, sizes, propertyCount, list);
    CObject* held[4] = {};
    if (!ResolveRequiredObjects(context, engine, hashes, held, propertyCount)) {
        return nullptr;
    }
    ITaskNode* result = nullptr;
    if (m_kind == UPDATE_PLACEABLE) {
        if (auto* node = NewNode<CUpdatePlaceableTaskNode>(engine)) {
            node->m_parallel = held[0];
            node->m_frameParam = held[1];
            node->m_list = held[2];
            node->m_registerList = held[3];
            result = node;
        }
    } else if (auto* node = NewNode<CSimpleCameraManipulateTaskNode>(engine)) {
        node->m_userInterfaceManager = held[0];
        node->m_camera = held[1];
        result = node;
    }
    if (result == nullptr) {
        ReleaseHeldObjects(context, engine, held, propertyCount);
    }
    return result;
}

void CSceneUpdateNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    CWorkerContext* context = ContextOf(task);
    switch (m_kind) {
    case UPDATE_PLACEABLE: {
        auto* node = static_cast<CUpdatePlaceableTaskNode*>(base);
        ReleaseHeldObject(context, engine, node->m_parallel);
        // The effects still in the list give up the references their spawners handed to it.
        if (CListContainer* list = GetListContents(node->m_list)) {
            const std::uint32_t count = list->GetCount();
            for (std::uint32_t i = 0; i < count; ++i) {
                CObject* element = list->GetEntryLocked(i);
                if (element != nullptr && element->m_instance != nullptr) {
                    ReleaseHeldObject(context, engine, element);
                }
            }
        }
        CObject* held[] = {node->m_list, node->m_registerList, node->m_frameParam};
        ReleaseHeldObjects(context, engine, held, 3);
        DeleteNode(engine, node);
        return;
    }
    case UPDATE_LEVEL_EVENT:
        ReleaseArgumentNode(task, engine, base, kLevelEventMembers);
        return;
    case SIMPLE_CAMERA_MANIPULATE: {
        auto* node = static_cast<CSimpleCameraManipulateTaskNode*>(base);
        CObject* held[] = {node->m_userInterfaceManager, node->m_camera};
        ReleaseHeldObjects(context, engine, held, 2);
        DeleteNode(engine, node);
        return;
    }
    }
}

} // namespace wexo
