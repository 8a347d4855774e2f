// Collision kinds: property tables, creation, build, release, read-back and registration.
#include "engine/physics/collision_kinds/collision_kind_type_info.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "engine/framework/engine.h"
#include "engine/framework/task_scheduler.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/bvh_collision_object.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/collision_kinds/collision_shape_objects.h"
#include "engine/physics/collision_kinds/collision_visualizer.h"
#include "engine/physics/collision_kinds/ghost_collision_object.h"
#include "engine/physics/collision_kinds/internal/kind_math.h"

namespace wexo::impl_qhgl {

using namespace kmath;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

namespace {

// ---- property tables ----
const S_COLLISION_PROPERTY kCollisionProperties[] = {
    {"LocalScale", kPropF32x3},
    {"LocalQuaternion", kPropF32x4},
    {"LocalTranslation", kPropF32x3},
    {"Type", kPropU32},
    {"ParentModel", kPropU32},
    {"WEXOAutomatonCBPBehaviorName", kPropU32},
    {"WEXOAutomatonCNPBehaviorName", kPropU32},
    {"WEXOAutomatonCEVBehaviorName", kPropU32},
    {"GroupID", kPropU32},
    {"IgnoreGroupID", kPropU32},
};
const S_COLLISION_PROPERTY kBoxProperties[] = {
    {"WorldScale", kPropF32x3},
    {"WorldPosition", kPropF32x3},
    {"WorldQuaternion", kPropF32x4},
    {"ParentModel", kPropU32},
    {"WEXOAutomatonCBPBehaviorName", kPropU32},
    {"WEXOAutomatonCNPBehaviorName", kPropU32},
    {"WEXOAutomatonCEVBehaviorName", kPropU32},
    {"GroupID", kPropU32},
    {"IgnoreGroupID", kPropU32},
};
const S_COLLISION_PROPERTY kSphereProperties[] = {
    {"Radius", kPropF32},
    {"WorldPosition", kPropF32x3},
    {"WorldQuaternion", kPropF32x4},
    {"ParentModel", kPropU32},
};
const S_COLLISION_PROPERTY kCapsuleProperties[] = {
    {"Radius", kPropF32},          {"HalfHeight", kPropF32},
    {"WorldPosition", kPropF32x3}, {"WorldQuaternion", kPropF32x4},
    {"ParentModel", kPropU32},
};
const S_COLLISION_PROPERTY kBVHProperties[] = {
    {"QHGLBVHFileResourceHash", kPropU32},
    {"WorldPosition", kPropF32x3},
    {"WorldQuaternion", kPropF32x4},
    {"WorldScale", kPropF32x3},
    {"ParentModel", kPropU32},
    {"DisplaysetObjectNameHash", kPropU32},
};
const S_COLLISION_PROPERTY kPrismProperties[] = {
    {"WorldScale", kPropF32x3}, {"WorldPosition", kPropF32x3},    {"WorldQuaternion", kPropF32x4},
    {"Height", kPropF32},       {"PositionArray", kPropF32Array}, {"ParentModel", kPropU32},
};
const S_COLLISION_PROPERTY kPointProperties[] = {
    {"WorldScale", kPropF32x3},
    {"WorldPosition", kPropF32x3},
    {"WorldQuaternion", kPropF32x4},
    {"ParentModel", kPropU32},
};
const S_COLLISION_PROPERTY kLineProperties[] = {
    {"WorldScale", kPropF32x3},       {"WorldPosition", kPropF32x3},        {"WorldQuaternion", kPropF32x4},
    {"PositionArray", kPropF32Array}, {"SegmentIndexArray", kPropU32Array}, {"ParentModel", kPropU32},
};
const S_COLLISION_PROPERTY kGhostProperties[] = {
    {"CollisionObjectNameHash", kPropU32},
    {"WorldScale", kPropF32x3},
    {"WorldPosition", kPropF32x3},
    {"WorldQuaternion", kPropF32x4},
    {"ParentModel", kPropU32},
    {"OperationFlag", kPropU32},
    {"TargetId", kPropU32},
};
const S_COLLISION_PROPERTY kVisualizerProperties[] = {
    {"MaxCollisionObjectNum", kPropU32},
    {"MaxDisplaysetNum", kPropU32},
    {"ColorTableObjectNameHash", kPropU32},
};

template <std::size_t N> constexpr std::uint32_t CountOf(const S_COLLISION_PROPERTY (&)[N]) {
    return static_cast<std::uint32_t>(N);
}

constexpr std::uint32_t kAllSteps = 0xFFu;

// ---- values read by creation ----
struct S_PLACEMENT {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 Scale() const { return V(scale[0], scale[1], scale[2]); }
    S_VECTOR4 Position() const { return V(position[0], position[1], position[2], 1.0f); }
    S_QUATERNION Rotation() const { return S_QUATERNION{rotation[0], rotation[1], rotation[2], rotation[3]}; }
};

template <typename T, typename... Args> T* NewImpl(CEngine* engine, bool zeroFill, Args&&... args) {
    void* block = engine->GetObjectAllocator()->AllocateAligned(sizeof(T), alignof(T) > 16 ? alignof(T) : 16,
                                                                &kFrameworkTag);
    if (block == nullptr) {
        return nullptr;
    }
    if (zeroFill) {
        std::memset(block, 0, sizeof(T));
    }
    return new (block) T(static_cast<Args&&>(args)...);
}

template <typename T> void DeleteImpl(CEngine* engine, T* impl) {
    if (impl != nullptr) {
        impl->~T();
        engine->GetObjectAllocator()->Free(impl);
    }
}

void FreeTemporary(CEngine* engine, void* block) {
    if (block != nullptr) {
        engine->GetObjectAllocator()->Free(block);
    }
}

bool IsPointArrayLength(std::uint32_t count) {
    return count != 0 && count % 3 == 0;
}
bool IsSegmentArrayLength(std::uint32_t count) {
    return count != 0 && count % 2 == 0;
}

// A named object with one strong reference, or null for 0 or an unknown name.
CObject* FindStrong(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    CObjectReference::Release(reference, context, engine);
    return object;
}

ResultWord Fail(CEngine* engine, CObject* object) {
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

ResultWord Succeed(CObject* object, CCollisionPlaceableObject* impl, std::uint32_t stepMask = kAllSteps) {
    object->m_instance = impl;
    object->PresetBuildSteps(stepMask);
    return MakeResult(true);
}

std::atomic<const S_COLLISION_SCENE_HOOKS*> g_sceneHooks{nullptr};

// Writes `count` floats into the parameter of `name` (element kind float); false when absent.
bool WriteFloats(CParameterList* list, const char* name, const float* values, std::uint32_t count) {
    const S_PARAMETER_RECORD* record =
        CParameterList::Find(list, qhgl::ComputeNameHash(name), E_PROPERTY_F32);
    if (record == nullptr || record->value == nullptr) {
        return false;
    }
    // The caller hands in writable value buffers; never write more than the record holds.
    const std::uint32_t held = GetPropertyCount(record->typeCode);
    const std::uint32_t n = held != 0 && held < count ? held : count;
    std::memcpy(const_cast<void*>(record->value), values, n * sizeof(float));
    return true;
}

bool WriteVector(CParameterList* list, const char* name, const S_VECTOR4& v, std::uint32_t lanes) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    return WriteFloats(list, name, values, lanes);
}

} // namespace

void SetCollisionSceneHooks(const S_COLLISION_SCENE_HOOKS* hooks) {
    g_sceneHooks.store(hooks, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------- attach /
// detach

qhgl::CCollisionObject* AttachEngineObject(CCollisionPlaceableObject* impl, const S_VECTOR4& scale,
                                           const S_VECTOR4& position, const S_QUATERNION& rotation,
                                           std::uint64_t owner) {
    qhgl::CCollisionObjectManager* manager = qhgl::GetCollisionObjectManager();
    if (manager == nullptr) {
        return nullptr;
    }
    qhgl::CCollisionObject* e = impl->CreateEngineObject(manager, position, rotation);
    if (e != nullptr) {
        const S_VECTOR4 p = WithW1(position);
        const S_VECTOR4 s = V(scale.x, scale.y, scale.z, 0.0f);
        e->SetPosition(&p);
        e->SetOrientation(&rotation);
        e->SetSize(&s);
        StoreEngineGroupWords(e, impl->m_groupId, impl->m_ignoreGroupId);
    }
    impl->m_localPosition = WithW1(position);
    impl->m_localRotation = rotation;
    impl->m_localScale = V(scale.x, scale.y, scale.z, 0.0f);
    if (owner != 0) {
        impl->m_engineObject = e;
        if (e != nullptr) {
            e->Lock();
            e->m_userData = owner;
            e->Unlock();
        }
    }
    return e;
}

void DetachEngineObject(CCollisionPlaceableObject* impl, CWorkerContext* context, CEngine* engine) {
    qhgl::CCollisionObject* e = impl->m_engineObject;
    if (e == nullptr) {
        return;
    }
    const S_COLLISION_SCENE_HOOKS* hooks = g_sceneHooks.load(std::memory_order_acquire);
    if (e->m_world != nullptr && hooks != nullptr && hooks->getWorldOwner != nullptr &&
        hooks->getStepLock != nullptr && hooks->removeFromSceneWorld != nullptr) {
        CObject* owner = hooks->getWorldOwner(e->m_world);
        if (owner != nullptr && owner->m_typeInfo != nullptr &&
            IsOrIsKindOf(owner->m_typeInfo, engine, kPhysSceneTypeHash)) {
            std::atomic<std::uint32_t>* lock = hooks->getStepLock(owner);
            std::uint32_t expected = 0;
            while (!lock->compare_exchange_strong(expected, 1u, std::memory_order_acquire)) {
                expected = 0;
                if (context != nullptr && engine->GetTaskScheduler() != nullptr) {
                    engine->GetTaskScheduler()->ExecutePendingOrYield(context, nullptr, 0);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            hooks->removeFromSceneWorld(owner, e);
            lock->store(0, std::memory_order_release);
        }
    }
    impl->m_engineObject = nullptr;
    e->Release();
}

// Undoes a Create that attached its engine object and may have filled its arrays.
template <class TImpl>
ResultWord FailWithArrays(CWorkerContext* context, CEngine* engine, CObject* object, TImpl* impl) {
    impl->ReleaseArrays(engine, context);
    DetachEngineObject(impl, context, engine);
    DeleteImpl(engine, impl);
    return Fail(engine, object);
}

// ---------------------------------------------------------------------------------------------- common base

std::uint32_t CCollisionKindTypeInfoBase::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                              std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < m_propertyCount; ++i, ++written) {
        out[written] = S_PROPERTY_DESCRIPTOR{m_properties[i].typeCode,
                                             qhgl::ComputeNameHash(m_properties[i].name), "", 0};
    }
    return written;
}

void CCollisionKindTypeInfoBase::CopyValues(void* const* destinations, const std::uint32_t* sizes,
                                            std::uint32_t count, const CParameterList* list) const {
    if (list != nullptr) {
        CopyPropertyValues(this, destinations, sizes, count, list);
    }
}

bool CCollisionKindTypeInfoBase::TakeArray(CEngine* engine, const CParameterList* list, std::uint32_t index,
                                           bool (*check)(std::uint32_t), void** data,
                                           std::uint32_t* count) const {
    *data = nullptr;
    *count = 0;
    S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
    if (list == nullptr || EnumerateProperties(&descriptor, 1, index) != 1) {
        return true;
    }
    const S_PARAMETER_RECORD* record =
        CParameterList::Find(list, descriptor.nameHash, GetPropertyKind(descriptor.typeCode));
    if (record == nullptr) {
        return true;
    }
    const std::uint32_t n = GetPropertyCount(record->typeCode);
    if (!check(n) || record->value == nullptr) {
        return false;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * GetPropertyElementSize(record->typeCode);
    void* block = engine->GetObjectAllocator()->Allocate(bytes, &kFrameworkTag);
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block, record->value, bytes);
    *data = block;
    *count = n;
    return true;
}

void CCollisionKindTypeInfoBase::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                               CCollisionPlaceableObject*) const {}

void CCollisionKindTypeInfoBase::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* impl = static_cast<CCollisionPlaceableObject*>(object->m_instance);
    if (impl != nullptr) {
        ReleaseExtras(context, engine, object, impl);
        impl->FreeAttachment(engine);
        DetachEngineObject(impl, context, engine);
        DeleteImpl(engine, impl);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

ResultWord CCollisionKindTypeInfoBase::BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step,
                                                 bool*) {
    *step = kMaxBuildSteps;
    return MakeResult(true);
}

bool CCollisionKindTypeInfoBase::GetPropertyValue(CWorkerContext*, CObject* object, std::uint32_t kindHash,
                                                  CParameterList* out) const {
    if (kindHash != kPlaceableTypeHash || object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    return ReadBack(static_cast<const CCollisionPlaceableObject*>(object->m_instance), out);
}

namespace {

// Read-back from the engine object: half-extents, centre, orientation in the order given.
bool ReadBackEngine(const CCollisionPlaceableObject* impl, CParameterList* list, bool scaleFirst) {
    const qhgl::CCollisionObject* e = impl->m_engineObject;
    S_VECTOR4 centre = V(0, 0, 0, 1);
    S_VECTOR4 half = V(1, 1, 1, 1);
    S_QUATERNION q{0, 0, 0, 1};
    if (e != nullptr) {
        e->GetCenter(&centre);
        e->GetLocalHalfExtents(&half);
        q = e->m_orientation;
    }
    if (scaleFirst) {
        return WriteVector(list, "WorldScale", half, 3) && WriteVector(list, "WorldPosition", centre, 3) &&
               WriteVector(list, "WorldQuaternion", q, 4);
    }
    return WriteVector(list, "WorldPosition", centre, 3) && WriteVector(list, "WorldQuaternion", q, 4) &&
           WriteVector(list, "WorldScale", half, 3);
}

} // namespace

// ---------------------------------------------------------------------------------------------- "Collision"

CCollisionObjectTypeInfo::CCollisionObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Collision", kCollisionTypeHash, kPlaceableTypeHash, kCollisionProperties,
                                 CountOf(kCollisionProperties)) {}

ResultWord CCollisionObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                            const CParameterList* list) {
    // The five leading values are read and not used.
    float scale[3] = {1, 1, 1};
    float rotation[4] = {0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    std::uint32_t type = 0;
    std::uint32_t parent = 0;
    void* const destinations[5] = {scale, rotation, translation, &type, &parent};
    const std::uint32_t sizes[5] = {12, 16, 12, 4, 4};
    CopyValues(destinations, sizes, 5, list);
    auto* impl = NewImpl<CCollisionPlaceableObject>(engine, false, nullptr, nullptr, nullptr, 0u, 0u);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    return Succeed(object, impl);
}

void CCollisionObjectTypeInfo::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                             CCollisionPlaceableObject*) const {}

bool CCollisionObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl, CParameterList* list) const {
    return WriteVector(list, "LocalTranslation", impl->m_localPosition, 3) &&
           WriteVector(list, "LocalQuaternion", impl->m_localRotation, 4) &&
           WriteVector(list, "LocalScale", impl->m_localScale, 3);
}

// ---------------------------------------------------------------------------------------------- "Box"

CCollisionBoxObjectTypeInfo::CCollisionBoxObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Box", kCollisionBoxTypeHash, kCollisionTypeHash, kBoxProperties,
                                 CountOf(kBoxProperties)) {}

ResultWord CCollisionBoxObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                               const CParameterList* list) {
    return CreateWithOptions(context, engine, object, list, reinterpret_cast<std::uintptr_t>(object));
}

ResultWord CCollisionBoxObjectTypeInfo::CreateWithOptions(CWorkerContext* context, CEngine* engine,
                                                          CObject* object, const CParameterList* list,
                                                          std::uint64_t option) {
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    std::uint32_t pairName = 0;
    std::uint32_t contactName = 0;
    std::uint32_t eventName = 0;
    std::uint32_t groupId = 0;
    std::uint32_t ignoreGroupId = 0;
    void* const destinations[9] = {placement.scale, placement.position, placement.rotation,
                                   &parent,         &pairName,          &contactName,
                                   &eventName,      &groupId,           &ignoreGroupId};
    const std::uint32_t sizes[9] = {12, 12, 16, 4, 4, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 9, list);

    void* block = engine->GetObjectAllocator()->AllocateAligned(sizeof(CBoxCollisionPlaceableObject), 16,
                                                                &kFrameworkTag);
    if (block == nullptr) {
        return Fail(engine, object);
    }
    CObject* eventBehavior = FindStrong(context, engine, eventName);
    CObject* contactBehavior = FindStrong(context, engine, contactName);
    CObject* pairBehavior = FindStrong(context, engine, pairName);
    auto* impl = new (block)
        CBoxCollisionPlaceableObject(pairBehavior, contactBehavior, eventBehavior, groupId, ignoreGroupId);
    // An owner of 0 would leave the engine object with nobody; the framework object owns it then.
    const std::uint64_t owner = option != 0 ? option : reinterpret_cast<std::uintptr_t>(object);
    AttachEngineObject(impl, placement.Scale(), placement.Position(), placement.Rotation(), owner);
    return Succeed(object, impl);
}

void CCollisionBoxObjectTypeInfo::ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject*,
                                                CCollisionPlaceableObject* impl) const {
    DropObject(impl->m_pairBehavior, context, engine);
    DropObject(impl->m_contactBehavior, context, engine);
    DropObject(impl->m_eventBehavior, context, engine);
    impl->m_pairBehavior = nullptr;
    impl->m_contactBehavior = nullptr;
    impl->m_eventBehavior = nullptr;
}

bool CCollisionBoxObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                           CParameterList* list) const {
    return WriteVector(list, "WorldScale", impl->m_localScale, 3) &&
           WriteVector(list, "WorldPosition", impl->m_localPosition, 3) &&
           WriteVector(list, "WorldQuaternion", impl->m_localRotation, 4);
}

std::uint32_t CCollisionBoxObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                         std::uint32_t count,
                                                                         std::uint32_t first) const {
    struct S_LAYOUT_ROW {
        const char* name;
        std::uint32_t typeCode;
        std::uint64_t offset;
    };
    // Field offsets measured on a scratch instance (the class is polymorphic, so offsetof does not apply).
    alignas(CBoxCollisionPlaceableObject) unsigned char scratch[sizeof(CBoxCollisionPlaceableObject)];
    auto* box = new (scratch) CBoxCollisionPlaceableObject(nullptr, nullptr, nullptr, 0, 0);
    auto offset = [box](const void* field) {
        return static_cast<std::uint64_t>(static_cast<const unsigned char*>(field) -
                                          reinterpret_cast<const unsigned char*>(box));
    };
    const S_LAYOUT_ROW rows[5] = {
        {"WorldScale", 0x88000003u, offset(&box->m_localScale)},
        {"WorldPosition", 0x88000003u, offset(&box->m_localPosition)},
        {"WorldQuaternion", 0x88000004u, offset(&box->m_localRotation)},
        {"GroupID", 0x85000001u, offset(&box->m_groupId)},
        {"IgnoreGroupID", 0x85000001u, offset(&box->m_ignoreGroupId)},
    };
    box->~CBoxCollisionPlaceableObject();
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < 5; ++i, ++written) {
        out[written] = S_PROPERTY_DESCRIPTOR{rows[i].typeCode, qhgl::ComputeNameHash(rows[i].name),
                                             rows[i].name, rows[i].offset};
    }
    return written;
}

// ---------------------------------------------------------------------------------------------- "Sphere"

CCollisionSphereObjectTypeInfo::CCollisionSphereObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Sphere", kCollisionSphereTypeHash, kCollisionTypeHash, kSphereProperties,
                                 CountOf(kSphereProperties)) {}

ResultWord CCollisionSphereObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                  const CParameterList* list) {
    return CreateWithOptions(context, engine, object, list, reinterpret_cast<std::uintptr_t>(object));
}

ResultWord CCollisionSphereObjectTypeInfo::CreateWithOptions(CWorkerContext*, CEngine* engine,
                                                             CObject* object, const CParameterList* list,
                                                             std::uint64_t option) {
    float radius = 1.0f;
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    void* const destinations[4] = {&radius, placement.position, placement.rotation, &parent};
    const std::uint32_t sizes[4] = {4, 12, 16, 4};
    CopyValues(destinations, sizes, 4, list);
    auto* impl = NewImpl<CSphereCollisionPlaceableObject>(engine, false, radius);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    const std::uint64_t owner = option != 0 ? option : reinterpret_cast<std::uintptr_t>(object);
    AttachEngineObject(impl, V(radius, radius, radius), placement.Position(), placement.Rotation(), owner);
    return Succeed(object, impl);
}

void CCollisionSphereObjectTypeInfo::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                                   CCollisionPlaceableObject*) const {}

bool CCollisionSphereObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                              CParameterList* list) const {
    return WriteVector(list, "WorldPosition", impl->m_localPosition, 3) &&
           WriteVector(list, "WorldQuaternion", impl->m_localRotation, 4) &&
           WriteFloats(list, "Radius", &impl->m_localScale.x, 1);
}

// ---------------------------------------------------------------------------------------------- "Capsule"

CCollisionCapsuleObjectTypeInfo::CCollisionCapsuleObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Capsule", kCollisionCapsuleTypeHash, kCollisionTypeHash, kCapsuleProperties,
                                 CountOf(kCapsuleProperties)) {}

ResultWord CCollisionCapsuleObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                   const CParameterList* list) {
    return CreateWithOptions(context, engine, object, list, reinterpret_cast<std::uintptr_t>(object));
}

ResultWord CCollisionCapsuleObjectTypeInfo::CreateWithOptions(CWorkerContext*, CEngine* engine,
                                                              CObject* object, const CParameterList* list,
                                                              std::uint64_t option) {
    float radius = 1.0f;
    float halfHeight = 1.0f;
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    void* const destinations[5] = {&radius, &halfHeight, placement.position, placement.rotation, &parent};
    const std::uint32_t sizes[5] = {4, 4, 12, 16, 4};
    CopyValues(destinations, sizes, 5, list);
    auto* impl = NewImpl<CCapsuleCollisionPlaceableObject>(engine, false, radius, halfHeight);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    const std::uint64_t owner = option != 0 ? option : reinterpret_cast<std::uintptr_t>(object);
    AttachEngineObject(impl, V(radius, halfHeight, radius), placement.Position(), placement.Rotation(),
                       owner);
    return Succeed(object, impl);
}

void CCollisionCapsuleObjectTypeInfo::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                                    CCollisionPlaceableObject*) const {}

bool CCollisionCapsuleObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                               CParameterList* list) const {
    if (!WriteVector(list, "WorldPosition", impl->m_localPosition, 3) ||
        !WriteVector(list, "WorldQuaternion", impl->m_localRotation, 4)) {
        return false;
    }
    const bool radius = WriteFloats(list, "Radius", &impl->m_localScale.x, 1);
    const bool halfHeight = WriteFloats(list, "HalfHeight", &impl->m_localScale.y, 1);
    return halfHeight || radius;
}

// ---------------------------------------------------------------------------------------------- "BVH"

CCollisionBVHObjectTypeInfo::CCollisionBVHObjectTypeInfo()
    : CCollisionKindTypeInfoBase("BVH", kCollisionBVHTypeHash, kCollisionTypeHash, kBVHProperties,
                                 CountOf(kBVHProperties)) {}

ResultWord CCollisionBVHObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                               const CParameterList* list) {
    std::uint32_t resourceHash = 0;
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    std::uint32_t displaysetName = 0;
    void* const destinations[6] = {&resourceHash, placement.position, placement.rotation, placement.scale,
                                   &parent,       &displaysetName};
    const std::uint32_t sizes[6] = {4, 12, 16, 12, 4, 4};
    CopyValues(destinations, sizes, 6, list);

    CObjectEntry* entry = nullptr;
    if (resourceHash != 0) {
        entry = CObjectTable::FindEntry(engine, resourceHash);
        if (entry != nullptr) {
            CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        }
    }
    auto giveBackEntry = [&]() {
        if (entry != nullptr) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
        }
    };
    CObject* displayset = nullptr;
    if (displaysetName != 0) {
        displayset = FindStrong(context, engine, displaysetName);
        if (displayset == nullptr) {
            giveBackEntry();
            return Fail(engine, object);
        }
    }
    auto* impl = NewImpl<CBVHCollisionPlaceableObject>(engine, false, placement.Position(),
                                                       placement.Rotation(), placement.Scale(), displayset);
    if (impl == nullptr) {
        DropObject(displayset, context, engine);
        giveBackEntry();
        return Fail(engine, object);
    }
    if (entry != nullptr && !CObjectList::Append(object, engine, &entry, 1)) {
        DeleteImpl(engine, impl);
        DropObject(displayset, context, engine);
        giveBackEntry();
        return Fail(engine, object);
    }
    // Step 0 waits for the resource; the other steps are not used.
    return Succeed(object, impl, kAllSteps & ~1u);
}

ResultWord CCollisionBVHObjectTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                                  std::uint32_t* step, bool* failed) {
    auto* impl = static_cast<CBVHCollisionPlaceableObject*>(object->m_instance);
    if (impl == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (*step == 0) {
        // A resource whose load failed never becomes ready: waiting for it would never end.
        CObjectEntry* first = CObjectList::GetFirst(object);
        if (first != nullptr && (first->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
            *failed = true;
            return MakeResult(true);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        CObjectEntry* entry = CObjectList::GetFirst(object);
        void* instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
        if (instance == nullptr) {
            *failed = true;
            return MakeResult(true);
        }
        if (impl->m_engineObject == nullptr) {
            impl->m_bvhResource = instance;
            if (AttachEngineObject(impl, impl->m_localScale, impl->m_localPosition, impl->m_localRotation,
                                   reinterpret_cast<std::uintptr_t>(object)) == nullptr) {
                *failed = true;
                return MakeResult(true);
            }
        }
    }
    if (impl->m_displayset != nullptr) {
        if (!IsSuccess(impl->m_displayset->Build(context, engine))) {
            return MakeResult(false);
        }
        if (impl->m_displayset->m_instance == nullptr) {
            *failed = true;
            return MakeResult(true);
        }
    }
    *step = 1;
    return MakeResult(true);
}

void CCollisionBVHObjectTypeInfo::ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject*,
                                                CCollisionPlaceableObject* impl) const {
    auto* bvh = static_cast<CBVHCollisionPlaceableObject*>(impl);
    DropObject(bvh->m_displayset, context, engine);
    bvh->m_displayset = nullptr;
    bvh->m_bvhResource = nullptr;
}

bool CCollisionBVHObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                           CParameterList* list) const {
    return ReadBackEngine(impl, list, false);
}

// ---------------------------------------------------------------------------------------------- "Prism"

CCollisionPrismObjectTypeInfo::CCollisionPrismObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Prism", kCollisionPrismTypeHash, kCollisionTypeHash, kPrismProperties,
                                 CountOf(kPrismProperties)) {}

ResultWord CCollisionPrismObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    S_PLACEMENT placement;
    float height = 1.0f;
    void* const destinations[4] = {placement.scale, placement.position, placement.rotation, &height};
    const std::uint32_t sizes[4] = {12, 12, 16, 4};
    CopyValues(destinations, sizes, 4, list);
    void* points = nullptr;
    std::uint32_t pointCount = 0;
    if (!TakeArray(engine, list, 4, IsPointArrayLength, &points, &pointCount)) {
        return Fail(engine, object);
    }
    auto* impl = NewImpl<CPrismCollisionPlaceableObject>(engine, true, height);
    if (impl == nullptr) {
        FreeTemporary(engine, points);
        return Fail(engine, object);
    }
    AttachEngineObject(impl, placement.Scale(), placement.Position(), placement.Rotation(),
                       reinterpret_cast<std::uintptr_t>(object));
    const bool arrays = impl->SetArrays(engine, static_cast<const float*>(points), pointCount);
    FreeTemporary(engine, points);
    if (!arrays || !impl->CreateMeshes(engine, context)) {
        return FailWithArrays(context, engine, object, impl);
    }
    return Succeed(object, impl);
}

void CCollisionPrismObjectTypeInfo::ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject*,
                                                  CCollisionPlaceableObject* impl) const {
    static_cast<CPrismCollisionPlaceableObject*>(impl)->ReleaseArrays(engine, context);
}

bool CCollisionPrismObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                             CParameterList* list) const {
    return ReadBackEngine(impl, list, true);
}

// ---------------------------------------------------------------------------------------------- "Point"

CCollisionPointObjectTypeInfo::CCollisionPointObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Point", kCollisionPointTypeHash, kCollisionTypeHash, kPointProperties,
                                 CountOf(kPointProperties)) {}

ResultWord CCollisionPointObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    void* const destinations[4] = {placement.scale, placement.position, placement.rotation, &parent};
    const std::uint32_t sizes[4] = {12, 12, 16, 4};
    CopyValues(destinations, sizes, 4, list);
    auto* impl = NewImpl<CPointCollisionPlaceableObject>(engine, false);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    // A point has no size and no orientation of its own.
    AttachEngineObject(impl, V(1, 1, 1), placement.Position(), S_QUATERNION{0, 0, 0, 1},
                       reinterpret_cast<std::uintptr_t>(object));
    return Succeed(object, impl);
}

void CCollisionPointObjectTypeInfo::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                                  CCollisionPlaceableObject*) const {}

bool CCollisionPointObjectTypeInfo::ReadBack(const CCollisionPlaceableObject*, CParameterList*) const {
    return false;
}

// ---------------------------------------------------------------------------------------------- "Line"

CCollisionLineObjectTypeInfo::CCollisionLineObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Line", kCollisionLineTypeHash, kCollisionTypeHash, kLineProperties,
                                 CountOf(kLineProperties)) {}

ResultWord CCollisionLineObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                const CParameterList* list) {
    S_PLACEMENT placement;
    void* const destinations[3] = {placement.scale, placement.position, placement.rotation};
    const std::uint32_t sizes[3] = {12, 12, 16};
    CopyValues(destinations, sizes, 3, list);
    void* points = nullptr;
    std::uint32_t pointCount = 0;
    void* segments = nullptr;
    std::uint32_t segmentCount = 0;
    if (!TakeArray(engine, list, 3, IsPointArrayLength, &points, &pointCount) ||
        !TakeArray(engine, list, 4, IsSegmentArrayLength, &segments, &segmentCount)) {
        FreeTemporary(engine, points);
        FreeTemporary(engine, segments);
        return Fail(engine, object);
    }
    auto* impl = NewImpl<CLineCollisionPlaceableObject>(engine, true);
    if (impl == nullptr) {
        FreeTemporary(engine, points);
        FreeTemporary(engine, segments);
        return Fail(engine, object);
    }
    AttachEngineObject(impl, placement.Scale(), placement.Position(), placement.Rotation(),
                       reinterpret_cast<std::uintptr_t>(object));
    const bool ok = impl->SetArrays(engine, context, static_cast<const float*>(points), pointCount,
                                    static_cast<const std::uint32_t*>(segments), segmentCount);
    FreeTemporary(engine, points);
    FreeTemporary(engine, segments);
    if (!ok) {
        return FailWithArrays(context, engine, object, impl);
    }
    return Succeed(object, impl);
}

void CCollisionLineObjectTypeInfo::ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject*,
                                                 CCollisionPlaceableObject* impl) const {
    static_cast<CLineCollisionPlaceableObject*>(impl)->ReleaseArrays(engine, context);
}

bool CCollisionLineObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                            CParameterList* list) const {
    return ReadBackEngine(impl, list, true);
}

// ---------------------------------------------------------------------------------------------- "Ghost"

CCollisionGhostObjectTypeInfo::CCollisionGhostObjectTypeInfo()
    : CCollisionKindTypeInfoBase("Ghost", kCollisionGhostTypeHash, kCollisionTypeHash, kGhostProperties,
                                 CountOf(kGhostProperties)) {}

ResultWord CCollisionGhostObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    std::uint32_t targetName = 0;
    S_PLACEMENT placement;
    std::uint32_t parent = 0;
    std::uint32_t operationFlag = 0;
    std::uint32_t targetId = 0;
    void* const destinations[7] = {&targetName, placement.scale, placement.position, placement.rotation,
                                   &parent,     &operationFlag,  &targetId};
    const std::uint32_t sizes[7] = {4, 12, 12, 16, 4, 4, 4};
    CopyValues(destinations, sizes, 7, list);

    auto* impl = NewImpl<CGhostCollisionPlaceableObject>(engine, true);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    auto giveBack = [&]() {
        DropObject(impl->m_mesh, context, engine);
        FreeTemporary(engine, impl->m_positions);
        FreeTemporary(engine, impl->m_normals);
        FreeTemporary(engine, impl->m_controlIds);
        DetachEngineObject(impl, context, engine);
        DeleteImpl(engine, impl);
        return Fail(engine, object);
    };
    AttachEngineObject(impl, placement.Scale(), placement.Position(), placement.Rotation(),
                       reinterpret_cast<std::uintptr_t>(object));
    impl->m_operationFlag = operationFlag;

    CObjectReference* reference =
        targetName != 0 ? engine->FindObjectByNameHash(context, targetName) : nullptr;
    CObject* target = CObjectReference::Get(reference);
    if (target == nullptr || target->m_instance == nullptr || target->m_typeInfo == nullptr) {
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        return giveBack();
    }
    auto* t = static_cast<CCollisionPlaceableObject*>(target->m_instance);
    const std::uint32_t triangles = t->GetDebugTriangleCount();
    const std::uint32_t idCount = t->GetVertexControlIdCount();
    impl->m_triangleCount = triangles;
    const std::uint64_t floats = static_cast<std::uint64_t>(triangles) * 9;
    if (floats != 0) {
        impl->m_positions =
            static_cast<float*>(engine->GetObjectAllocator()->AllocateCleared(floats * 4, &kFrameworkTag));
        impl->m_normals =
            static_cast<float*>(engine->GetObjectAllocator()->AllocateCleared(floats * 4, &kFrameworkTag));
        impl->m_controlIds = static_cast<std::uint32_t*>(engine->GetObjectAllocator()->AllocateCleared(
            static_cast<std::uint64_t>(triangles) * 3 * 4, &kFrameworkTag));
        if (impl->m_positions == nullptr || impl->m_normals == nullptr || impl->m_controlIds == nullptr ||
            idCount > triangles * 3) {
            CObjectReference::Release(reference, context, engine);
            return giveBack();
        }
        t->BuildDebugTriangles(engine, impl->m_positions, impl->m_normals, triangles);
        t->GetVertexControlIds(impl->m_controlIds);
    }
    impl->m_controlIdCount = idCount;
    impl->m_mesh = t->GetDebugMesh(engine);
    const ITypeInfo* info = target->m_typeInfo;
    if (IsOrIsKindOf(info, engine, kCollisionPrismTypeHash)) {
        impl->m_targetKind = kCollisionPrismTypeHash;
        impl->m_targetId = targetId;
    } else if (IsOrIsKindOf(info, engine, kCollisionLineTypeHash)) {
        impl->m_targetKind = kCollisionLineTypeHash;
        auto* line = static_cast<CLineCollisionPlaceableObject*>(t);
        if (operationFlag == CGhostCollisionPlaceableObject::kEdgeMode) {
            // A segment number past the segments selects nothing rather than reading past the array.
            if (static_cast<std::uint64_t>(targetId) * 2 + 1 < line->m_indexCount) {
                impl->m_targetId = line->m_segments[targetId * 2];
                impl->m_targetId2 = line->m_segments[targetId * 2 + 1];
            } else {
                impl->m_targetId = 0xFFFFFFFFu;
                impl->m_targetId2 = 0xFFFFFFFFu;
            }
        } else {
            impl->m_targetId = targetId;
        }
    } else if (IsOrIsKindOf(info, engine, kCollisionBoxTypeHash)) {
        // A Box hands out a new mesh that already carries the Ghost's reference.
        impl->m_targetKind = kCollisionBoxTypeHash;
        impl->m_targetId = targetId;
    } else {
        impl->m_targetKind = info->GetTypeHash();
        // Shared figure meshes are not counted for the Ghost.
        impl->m_mesh = nullptr;
    }
    if (impl->m_mesh != nullptr && impl->m_targetKind != kCollisionBoxTypeHash) {
        impl->m_mesh->AddRef();
    }
    S_VECTOR4 lo = V(0, 0, 0, 1);
    S_VECTOR4 hi = V(0, 0, 0, 1);
    t->GetLocalBounds(engine, &lo, &hi);
    impl->m_targetHalfExtents = WithW0(ScaleKeepW(SubtractW0(hi, lo), 0.5f));
    CObjectReference::Release(reference, context, engine);
    return Succeed(object, impl);
}

void CCollisionGhostObjectTypeInfo::ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject*,
                                                  CCollisionPlaceableObject* impl) const {
    auto* ghost = static_cast<CGhostCollisionPlaceableObject*>(impl);
    DropObject(ghost->m_mesh, context, engine);
    FreeTemporary(engine, ghost->m_positions);
    FreeTemporary(engine, ghost->m_normals);
    FreeTemporary(engine, ghost->m_controlIds);
    ghost->m_mesh = nullptr;
    ghost->m_positions = nullptr;
    ghost->m_normals = nullptr;
    ghost->m_controlIds = nullptr;
}

bool CCollisionGhostObjectTypeInfo::ReadBack(const CCollisionPlaceableObject* impl,
                                             CParameterList* list) const {
    return ReadBackEngine(impl, list, true);
}

// ----------------------------------------------------------------------------------------------
// "CollisionVisualizer"

CCollisionVisualizerObjectTypeInfo::CCollisionVisualizerObjectTypeInfo()
    : CCollisionKindTypeInfoBase("CollisionVisualizer", kCollisionVisualizerTypeHash, kPlaceableTypeHash,
                                 kVisualizerProperties, CountOf(kVisualizerProperties)) {}

ResultWord CCollisionVisualizerObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                      const CParameterList* list) {
    std::uint32_t maxObjects = 0;
    std::uint32_t maxDisplaysets = 0;
    std::uint32_t colorTable = 0;
    void* const destinations[3] = {&maxObjects, &maxDisplaysets, &colorTable};
    const std::uint32_t sizes[3] = {4, 4, 4};
    CopyValues(destinations, sizes, 3, list);
    if (maxObjects == 0 || maxDisplaysets == 0) {
        return Fail(engine, object);
    }
    auto* impl = NewImpl<CCollisionVisualizerObject>(engine, true);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    object->m_instance = impl;
    object->PresetBuildSteps(kAllSteps);
    return MakeResult(true);
}

void CCollisionVisualizerObjectTypeInfo::ReleaseExtras(CWorkerContext*, CEngine*, CObject*,
                                                       CCollisionPlaceableObject*) const {}

void CCollisionVisualizerObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                         CObject* object) {
    auto* impl = static_cast<CCollisionVisualizerObject*>(object->m_instance);
    if (impl != nullptr) {
        impl->ReleaseHeld(context, engine);
        DeleteImpl(engine, impl);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

bool CCollisionVisualizerObjectTypeInfo::ReadBack(const CCollisionPlaceableObject*, CParameterList*) const {
    return false;
}

// ---------------------------------------------------------------------------------------------- registration

namespace {

template <typename T> ResultWord RegisterKind(CEngine* engine) {
    static T info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace

ResultWord RegisterCollisionObjectType(CEngine* e) {
    return RegisterKind<CCollisionObjectTypeInfo>(e);
}
ResultWord RegisterCollisionBoxObjectType(CEngine* e) {
    return RegisterKind<CCollisionBoxObjectTypeInfo>(e);
}
ResultWord RegisterCollisionSphereObjectType(CEngine* e) {
    return RegisterKind<CCollisionSphereObjectTypeInfo>(e);
}
ResultWord RegisterCollisionCapsuleObjectType(CEngine* e) {
    return RegisterKind<CCollisionCapsuleObjectTypeInfo>(e);
}
ResultWord RegisterCollisionBVHObjectType(CEngine* e) {
    return RegisterKind<CCollisionBVHObjectTypeInfo>(e);
}
ResultWord RegisterCollisionPrismObjectType(CEngine* e) {
    return RegisterKind<CCollisionPrismObjectTypeInfo>(e);
}
ResultWord RegisterCollisionPointObjectType(CEngine* e) {
    return RegisterKind<CCollisionPointObjectTypeInfo>(e);
}
ResultWord RegisterCollisionLineObjectType(CEngine* e) {
    return RegisterKind<CCollisionLineObjectTypeInfo>(e);
}
ResultWord RegisterCollisionGhostObjectType(CEngine* e) {
    return RegisterKind<CCollisionGhostObjectTypeInfo>(e);
}
ResultWord RegisterCollisionVisualizerObjectType(CEngine* e) {
    return RegisterKind<CCollisionVisualizerObjectTypeInfo>(e);
}

ResultWord RegisterCollisionKinds(CEngine* engine) {
    ResultWord (*const registrars[])(CEngine*) = {
        RegisterCollisionObjectType,       RegisterCollisionBoxObjectType,
        RegisterCollisionSphereObjectType, RegisterCollisionCapsuleObjectType,
        RegisterCollisionBVHObjectType,    RegisterCollisionPrismObjectType,
        RegisterCollisionPointObjectType,  RegisterCollisionLineObjectType,
        RegisterCollisionGhostObjectType,  RegisterCollisionVisualizerObjectType,
    };
    ResultWord result = MakeResult(true);
    for (auto registrar : registrars) {
        result = registrar(engine);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return result;
}

} // namespace wexo::impl_qhgl
