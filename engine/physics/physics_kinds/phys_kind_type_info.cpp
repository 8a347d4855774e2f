// Physics kinds: property tables, creation, build, release, read-back, registration and the command runner.
#include "engine/physics/physics_kinds/phys_kind_type_info.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "engine/core/debug_log.h"
#include "engine/core/math/matrix.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/physics_kinds/phys_fluid_scene.h"
#include "engine/physics/physics_kinds/phys_impulse.h"
#include "engine/physics/physics_kinds/phys_joint_object.h"
#include "engine/physics/physics_kinds/phys_rigid_body_object.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/physics_kinds/phys_scene_param.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

namespace {

constexpr std::uint32_t kU32 = 0x05000001u;
constexpr std::uint32_t kS32 = 0x04000001u;
constexpr std::uint32_t kF32 = 0x08000001u;
constexpr std::uint32_t kF32x3 = 0x08000003u;
constexpr std::uint32_t kF32x4 = 0x08000004u;
constexpr std::uint32_t kF32x5 = 0x08000005u;
constexpr std::uint32_t kAllSteps = 0xFFu;
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;

// ---- property tables ----
const S_PHYS_PROPERTY kBoxProperties[] = {
    {"Size", kF32x3},
    {"WorldPosition", kF32x3},
    {"WorldQuaternion", kF32x4},
    {"LocalPosition", kF32x3},
    {"LocalQuaternion", kF32x4},
    {"InitialVelocity", kF32x3},
    {"InitialAngularVelocity", kF32x3},
    {"InertiaTensor", kF32x3},
    {"Mass", kF32},
    {"Friction", kF32},
    {"Restitution", kF32},
    {"flag", kU32},
    {"AttachOID", kS32},
};
const S_PHYS_PROPERTY kSphereProperties[] = {
    {"Radius", kF32},
    {"WorldPosition", kF32x3},
    {"WorldQuaternion", kF32x4},
    {"LocalPosition", kF32x3},
    {"LocalQuaternion", kF32x4},
    {"InitialVelocity", kF32x3},
    {"InitialAngularVelocity", kF32x3},
    {"InertiaTensor", kF32x3},
    {"Mass", kF32},
    {"Friction", kF32},
    {"Restitution", kF32},
    {"flag", kU32},
    {"AttachOID", kS32},
};
const S_PHYS_PROPERTY kPhysDataProperties[] = {
    {"G1COCollisionResourceNameHash", kU32},
    {"CollisionType", kU32},
    {"ModelOffset", kF32x3},
    {"MotionBoneId", kS32},
    {"UnitCoef", kF32},
    {"PositionWS", kF32x4},
    {"OrientationWS", kF32x4},
    {"MassPosition", kF32x4},
    {"MassOrientation", kF32x4},
    {"InitVelocity", kF32x4},
    {"InitAngularVelocity", kF32x4},
    {"InertiaTensor", kF32x4},
    {"Mass", kF32},
    {"Friction", kF32},
    {"Restitution", kF32},
    {"IsKinematic", kU32},
    {"IsObjectSpace", kU32},
    {"IgnoreForceStabilityMode", kU32},
    {"BankObjectNameHash", kU32},
    {"ProgId", kU32},
};
const S_PHYS_PROPERTY kHingeJointProperties[] = {
    {"WorldPosition", kF32x3},           {"Entity0SpaceQuaternion", kF32x4},
    {"Entity1SpaceQuaternion", kF32x4},  {"HingeAngleLimitMin", kF32},
    {"HingeAngleLimitMax", kF32},        {"Side0EntityObjectNameHash", kU32},
    {"Side1EntityObjectNameHash", kU32}, {"PhysSceneNameHash", kU32},
};
const S_PHYS_PROPERTY kRagdollBallJointProperties[] = {
    {"Entity0SpaceQuaternion", kF32x4},
    {"Entity1SpaceQuaternion", kF32x4},
    {"SwingMaxY", kF32},
    {"SwingMaxZ", kF32},
    {"TwistMin", kF32x5},
    {"TwistMax", kF32x5},
    {"Flag", kU32},
    {"Side0EntityObjectNameHash", kU32},
    {"Side1EntityObjectNameHash", kU32},
    {"PhysSceneNameHash", kU32},
};
const S_PHYS_PROPERTY kRagdollHingeJointProperties[] = {
    {"Entity0SpaceQuaternion", kF32x4},  {"Entity1SpaceQuaternion", kF32x4},
    {"HingeAngleLimitMin", kF32},        {"HingeAngleLimitMax", kF32},
    {"Side0EntityObjectNameHash", kU32}, {"Side1EntityObjectNameHash", kU32},
    {"PhysSceneNameHash", kU32},
};
const S_PHYS_PROPERTY kSceneProperties[] = {
    {"MaxDynamicEntityCount", kU32},
    {"MaxKinematicEntityCount", kU32},
    {"MaxJointCount", kU32},
    {"MaxThreadCount", kU32},
};
const S_PHYS_PROPERTY kSceneParamProperties[] = {
    {"UpVector", kF32x3},
    {"TimeStep", kF32},
    {"Tolerance", kF32},
    {"UnitLengthValue", kF32},
    {"GravityAcceleration", kF32},
    {"SkinDepth", kF32},
    {"IterationMax", kU32},
    {"SubStepCount", kU32},
    {"Flag", kU32},
};
const S_PHYS_PROPERTY kSimpleImpulseProperties[] = {
    {"Impulse", kF32x3},
    {"ActionPoint", kF32x3},
};
const S_PHYS_PROPERTY kPlaceableImpulseProperties[] = {
    {"WorldPosition", kF32x3},
    {"WorldQuaternion", kF32x4},
    {"Impulse", kF32},
};

// ---- parameter layouts (offsets into the implementation objects) ----
const S_PHYS_PROPERTY kSceneParamLayout[] = {
    {"UpVector", 0x88000003u, offsetof(CPhysSceneParamObject, upVector)},
    {"TimeStep", 0x88000001u, offsetof(CPhysSceneParamObject, timeStep)},
    {"Tolerance", 0x88000001u, offsetof(CPhysSceneParamObject, tolerance)},
    {"UnitLengthValue", 0x88000001u, offsetof(CPhysSceneParamObject, unitLength)},
    {"GravityAcceleration", 0x88000001u, offsetof(CPhysSceneParamObject, gravityAcceleration)},
    {"SkinDepth", 0x88000001u, offsetof(CPhysSceneParamObject, skinDepth)},
    {"IterationMax", 0x85000001u, offsetof(CPhysSceneParamObject, iterationMax)},
    {"SubStepCount", 0x85000001u, offsetof(CPhysSceneParamObject, subStepCount)},
    {"Flag", 0x85000001u, offsetof(CPhysSceneParamObject, flags)},
};

template <std::size_t N> constexpr std::uint32_t CountOf(const S_PHYS_PROPERTY (&)[N]) {
    return static_cast<std::uint32_t>(N);
}

// Offset of a member measured on a live instance (the kinds' classes are polymorphic or hold owning members,
// so offsetof does not apply to them).
template <typename T, typename F> std::uint64_t OffsetIn(const T& instance, const F& field) {
    return static_cast<std::uint64_t>(reinterpret_cast<const unsigned char*>(&field) -
                                      reinterpret_cast<const unsigned char*>(&instance));
}

std::uint32_t EnumerateRows(const S_PHYS_PROPERTY* rows, std::uint32_t rowCount, S_PROPERTY_DESCRIPTOR* out,
                            std::uint32_t count, std::uint32_t first, bool layout) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < rowCount; ++i, ++written) {
        out[written] = S_PROPERTY_DESCRIPTOR{rows[i].typeCode, qhgl::ComputeNameHash(rows[i].name),
                                             layout ? rows[i].name : "", layout ? rows[i].offset : 0};
    }
    return written;
}

void* Allocate(CEngine* engine, std::size_t bytes) {
    return engine->GetObjectAllocator()->AllocateAligned(bytes, 16, &kFrameworkTag);
}

void FreeBlock(CEngine* engine, void* block) {
    if (block != nullptr) {
        engine->GetObjectAllocator()->Free(block);
    }
}

template <typename T, typename... Args> T* NewImpl(CEngine* engine, Args&&... args) {
    void* block = Allocate(engine, sizeof(T));
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T> void DeleteImpl(CEngine* engine, T* impl) {
    if (impl != nullptr) {
        impl->~T();
        engine->GetObjectAllocator()->Free(impl);
    }
}

ResultWord Fail(CEngine* engine, CObject* object) {
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

ResultWord Succeed(CObject* object, void* impl, std::uint32_t stepMask = kAllSteps) {
    object->m_instance = impl;
    object->PresetBuildSteps(stepMask);
    return MakeResult(true);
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

S_VECTOR4 V(float x, float y, float z, float w = 0.0f) {
    return S_VECTOR4{x, y, z, w};
}

// Writes `count` floats (or words) into the list entry of `name` with element kind `kind`; false when absent.
bool WriteEntry(CParameterList* list, std::uint32_t nameHash, std::uint32_t kind, const void* values,
                std::uint32_t count) {
    if (list == nullptr) {
        return false;
    }
    const S_PARAMETER_RECORD* record = CParameterList::Find(list, nameHash, kind);
    if (record == nullptr || record->value == nullptr) {
        return false;
    }
    // The caller hands in writable value buffers; never write more than the record holds.
    const std::uint32_t held = GetPropertyCount(record->typeCode);
    const std::uint32_t n = held != 0 && held < count ? held : count;
    std::memcpy(const_cast<void*>(record->value), values, n * 4u);
    return true;
}

bool WriteFloats(CParameterList* list, const char* name, const float* values, std::uint32_t count) {
    return WriteEntry(list, qhgl::ComputeNameHash(name), E_PROPERTY_F32, values, count);
}

// One word per setting: each is read and written whole, and a scene reads them once at its creation.
std::atomic<std::uint32_t> g_settings[5] = {0, 0, 0, 0, 0};

CPhysSceneObject* SceneOf(CObject* sceneObject) {
    return GetPhysSceneObject(sceneObject);
}

} // namespace

const char* DescribePhysKindValueError(EPhysKindValueError error) {
    switch (error) {
    case EPhysKindValueError::None:
        return "none";
    case EPhysKindValueError::BadNumber:
        return "non-finite value";
    case EPhysKindValueError::BadSize:
        return "size not positive";
    case EPhysKindValueError::BadMaterial:
        return "negative mass or inertia";
    }
    return "unknown";
}

EPhysKindValueError CheckBodyValues(const float size[3], bool sphere, const float* floats,
                                    std::uint32_t count, float mass, const float inertia[3]) {
    const std::uint32_t sizeCount = sphere ? 1u : 3u;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(floats[i])) {
            return EPhysKindValueError::BadNumber;
        }
    }
    for (std::uint32_t i = 0; i < sizeCount; ++i) {
        if (!std::isfinite(size[i])) {
            return EPhysKindValueError::BadNumber;
        }
    }
    if (!std::isfinite(mass) || !std::isfinite(inertia[0]) || !std::isfinite(inertia[1]) ||
        !std::isfinite(inertia[2])) {
        return EPhysKindValueError::BadNumber;
    }
    for (std::uint32_t i = 0; i < sizeCount; ++i) {
        if (!(size[i] > 0.0f)) {
            return EPhysKindValueError::BadSize;
        }
    }
    if (mass < 0.0f || inertia[0] < 0.0f || inertia[1] < 0.0f || inertia[2] < 0.0f) {
        return EPhysKindValueError::BadMaterial;
    }
    return EPhysKindValueError::None;
}

void SetPhysSettings(const S_PHYS_SETTINGS& settings) {
    g_settings[0].store(settings.maxDynamicEntityCount, std::memory_order_relaxed);
    g_settings[1].store(settings.maxKinematicEntityCount, std::memory_order_relaxed);
    g_settings[2].store(settings.maxJointCount, std::memory_order_relaxed);
    g_settings[3].store(settings.maxThreadCount, std::memory_order_relaxed);
    g_settings[4].store(settings.fluids, std::memory_order_relaxed);
}

S_PHYS_SETTINGS GetPhysSettings() {
    return S_PHYS_SETTINGS{
        g_settings[0].load(std::memory_order_relaxed), g_settings[1].load(std::memory_order_relaxed),
        g_settings[2].load(std::memory_order_relaxed), g_settings[3].load(std::memory_order_relaxed),
        g_settings[4].load(std::memory_order_relaxed)};
}

CPhysSceneObject* GetPhysSceneObject(CObject* sceneObject) {
    if (sceneObject == nullptr || sceneObject->m_typeInfo == nullptr ||
        sceneObject->m_typeInfo->GetTypeHash() != kPhysSceneTypeHash) {
        return nullptr;
    }
    return static_cast<CPhysSceneObject*>(sceneObject->m_instance);
}

bool RunPhysKindCommand(CPhysSceneObject* scene, CEngine* engine, std::uint32_t kind, void* pointer) {
    if (kind != kPhysCommandBuildRigidBody && kind != kPhysCommandBuildJoint) {
        // The model placeables' attachments are not in this tree: nobody to call.
        return true;
    }
    auto* object = static_cast<CObject*>(pointer);
    if (object == nullptr) {
        return true;
    }
    // Builds and the references they give back need the engine: without one the command waits.
    if (engine == nullptr) {
        return false;
    }
    bool done = true;
    // A released object keeps its memory through the command's weak reference but has no payload.
    if (object->m_instance != nullptr && object->m_typeInfo != nullptr) {
        const std::uint32_t hash = object->m_typeInfo->GetTypeHash();
        if (kind == kPhysCommandBuildRigidBody && (hash == kPhysBoxTypeHash || hash == kPhysSphereTypeHash)) {
            done = static_cast<CPhysRigidBodyObject*>(object->m_instance)->BuildRigidBody(scene, engine);
        } else if (kind == kPhysCommandBuildJoint &&
                   (hash == kPhysRagdollBallJointTypeHash || hash == kPhysRagdollHingeJointTypeHash ||
                    hash == kPhysHingeJointTypeHash)) {
            done = static_cast<CPhysJointObject*>(object->m_instance)->BuildJoint(scene, engine);
        }
    }
    if (done) {
        object->ReleaseWeak(nullptr, engine);
    }
    return done;
}

// ---------------------------------------------------------------------------------------------- common base

std::uint32_t CPhysKindTypeInfoBase::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                         std::uint32_t first) const {
    return EnumerateRows(m_properties, m_propertyCount, out, count, first, false);
}

void CPhysKindTypeInfoBase::CopyValues(void* const* destinations, const std::uint32_t* sizes,
                                       std::uint32_t count, const CParameterList* list) const {
    if (list != nullptr) {
        CopyPropertyValues(this, destinations, sizes, count, list);
    }
}

ResultWord CPhysKindTypeInfoBase::BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) {
    *step = kMaxBuildSteps;
    return MakeResult(true);
}

bool CPhysKindTypeInfoBase::GetPropertyValue(CWorkerContext*, CObject*, std::uint32_t,
                                             CParameterList*) const {
    return false;
}

// ---------------------------------------------------------------------------------------------- rigid bodies

namespace {

struct S_BODY_VALUES {
    float size[3] = {1.0f, 1.0f, 1.0f}; // "Size", or "Radius" in the first lane
    float position[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float localPosition[3] = {0.0f, 0.0f, 0.0f};
    float localRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float angularVelocity[3] = {0.0f, 0.0f, 0.0f};
    float inertia[3] = {1.0f, 1.0f, 1.0f};
    float mass = 1.0f;
    float friction = 0.2f;
    float restitution = 0.2f;
    std::uint32_t flags = 0;
    std::int32_t attachId = -1;
};

S_MATRIX MatrixOf(const float rotation[4], const float translation[3]) {
    const S_QUATERNION q{rotation[0], rotation[1], rotation[2], rotation[3]};
    const S_VECTOR4 t = V(translation[0], translation[1], translation[2], 1.0f);
    S_MATRIX m;
    qhgl::MatrixFromQuaternionTranslation(&m, &q, &t);
    return m;
}

S_PHYS_BODY_DESCRIPTION* MakeBodyDescription(CEngine* engine, const S_BODY_VALUES& v) {
    auto* description =
        static_cast<S_PHYS_BODY_DESCRIPTION*>(Allocate(engine, sizeof(S_PHYS_BODY_DESCRIPTION)));
    if (description == nullptr) {
        return nullptr;
    }
    std::memcpy(description->initialVelocity, v.velocity, sizeof(v.velocity));
    std::memcpy(description->initialAngularVelocity, v.angularVelocity, sizeof(v.angularVelocity));
    description->worldPlacement = MatrixOf(v.rotation, v.position);
    description->attachId = v.attachId;
    return description;
}

// Around the option's body: the option is a framework object of the same kind whose payload has a body.
template <typename T>
ResultWord CreateAroundBody(const IObjectTypeInfo* info, CEngine* engine, CObject* object,
                            std::uint64_t option) {
    auto* source = reinterpret_cast<CObject*>(static_cast<std::uintptr_t>(option));
    T* s = source != nullptr && source->m_typeInfo == info ? static_cast<T*>(source->m_instance) : nullptr;
    // An option without a body has nothing to hand over.
    if (s == nullptr || s->body == nullptr) {
        return Fail(engine, object);
    }
    T* impl = nullptr;
    if constexpr (std::is_same_v<T, CPhysBoxObject>) {
        impl = NewImpl<CPhysBoxObject>(engine, s->body, s->localInverse, s->flags, s->halfExtents);
    } else {
        impl = NewImpl<CPhysSphereObject>(engine, s->body, s->localInverse, s->flags, s->radius);
    }
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    impl->sceneRef = s->sceneRef;
    if (impl->sceneRef != nullptr) {
        impl->sceneRef->AddRef();
    }
    s->body = nullptr;
    return Succeed(object, impl);
}

void ReleaseRigidBody(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* impl = static_cast<CPhysRigidBodyObject*>(object->m_instance);
    if (impl != nullptr) {
        FreeBlock(engine, impl->bodyDescription);
        impl->bodyDescription = nullptr;
        if (impl->sceneRef != nullptr) {
            CPhysSceneObject* scene = SceneOf(impl->sceneRef);
            if (impl->body != nullptr && scene != nullptr) {
                scene->EnqueueCommand(kPhysCommandDestroyBody, impl->body);
            }
            impl->body = nullptr;
            DropObject(impl->sceneRef, context, engine);
            impl->sceneRef = nullptr;
        }
        DeleteImpl(engine, impl);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

std::uint32_t RigidBodyLayout(const CPhysRigidBodyObject& probe, S_PROPERTY_DESCRIPTOR* out,
                              std::uint32_t count, std::uint32_t first) {
    const S_PHYS_PROPERTY rows[4] = {
        {"InertiaTensor", 0x88000003u, OffsetIn(probe, probe.inertiaTensor)},
        {"Mass", 0x88000001u, OffsetIn(probe, probe.mass)},
        {"Friction", 0x88000001u, OffsetIn(probe, probe.friction)},
        {"Restitution", 0x88000001u, OffsetIn(probe, probe.restitution)},
    };
    return EnumerateRows(rows, 4, out, count, first, true);
}

// The material read-back (pushed into the live body too) and the placement read-back.
bool ReadBackRigidBody(CPhysRigidBodyObject* impl, std::uint32_t hash, CParameterList* list, bool box) {
    qhgl::CPhysEntity* body = impl->body;
    if (hash == qhgl::ComputeNameHash("Mass")) {
        if (body != nullptr && body->IsDynamic() && body->m_state != nullptr) {
            body->m_state->mass = impl->mass;
        }
        return WriteFloats(list, "Mass", &impl->mass, 1);
    }
    if (hash == qhgl::ComputeNameHash("Friction")) {
        if (body != nullptr) {
            body->m_friction = impl->friction;
        }
        return WriteFloats(list, "Friction", &impl->friction, 1);
    }
    if (hash == qhgl::ComputeNameHash("Restitution")) {
        if (body != nullptr) {
            body->m_restitution = impl->restitution;
        }
        return WriteFloats(list, "Restitution", &impl->restitution, 1);
    }
    if (hash == qhgl::ComputeNameHash("InertiaTensor")) {
        SetBodyInertia(body, impl->inertiaTensor[0], impl->inertiaTensor[1], impl->inertiaTensor[2]);
        return WriteFloats(list, "InertiaTensor", impl->inertiaTensor, 3);
    }
    if (hash == kPlaceableTypeHash) {
        const S_MATRIX local = qhgl::MatrixInverse(impl->localInverse);
        S_QUATERNION q;
        qhgl::QuaternionFromMatrix(&q, &local);
        const float translation[3] = {local.r[3].x, local.r[3].y, local.r[3].z};
        const float rotation[4] = {q.x, q.y, q.z, q.w};
        WriteFloats(list, "LocalPosition", translation, 3);
        WriteFloats(list, "LocalQuaternion", rotation, 4);
        const S_VECTOR4 scale = impl->GetScale();
        if (box) {
            const float size[3] = {2.0f * scale.x, 2.0f * scale.y, 2.0f * scale.z};
            return WriteFloats(list, "Size", size, 3);
        }
        return WriteFloats(list, "Radius", &scale.x, 1);
    }
    return false;
}

} // namespace

namespace {

// The thirteen values of a rigid-body kind (the sphere's placement defaults to the origin).
S_BODY_VALUES CopyBodyValues(const CPhysKindTypeInfoBase* info, bool sphere, const CParameterList* list,
                             void (*copy)(const CPhysKindTypeInfoBase*, void* const*, const std::uint32_t*,
                                          std::uint32_t, const CParameterList*)) {
    S_BODY_VALUES v;
    if (sphere) {
        v.position[0] = v.position[1] = v.position[2] = 0.0f;
    }
    void* const destinations[13] = {
        v.size,    v.position, v.rotation,  v.localPosition, v.localRotation, v.velocity, v.angularVelocity,
        v.inertia, &v.mass,    &v.friction, &v.restitution,  &v.flags,        &v.attachId};
    const std::uint32_t sizes[13] = {sphere ? 4u : 12u, 12, 16, 12, 16, 12, 12, 12, 4, 4, 4, 4, 4};
    copy(info, destinations, sizes, 13, list);
    return v;
}

// Refuses a body whose values cannot make a body; logged once per refusal with its reason.
bool BodyValuesUsable(const S_BODY_VALUES& v, bool sphere) {
    const float floats[] = {
        v.position[0],      v.position[1],        v.position[2],        v.rotation[0],
        v.rotation[1],      v.rotation[2],        v.rotation[3],        v.localPosition[0],
        v.localPosition[1], v.localPosition[2],   v.localRotation[0],   v.localRotation[1],
        v.localRotation[2], v.localRotation[3],   v.velocity[0],        v.velocity[1],
        v.velocity[2],      v.angularVelocity[0], v.angularVelocity[1], v.angularVelocity[2],
        v.friction,         v.restitution};
    const EPhysKindValueError error = CheckBodyValues(v.size, sphere, floats, 22, v.mass, v.inertia);
    if (error != EPhysKindValueError::None) {
        qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "physics",
                       "rigid body refused: %s", DescribePhysKindValueError(error));
        return false;
    }
    return true;
}

void CopyThrough(const CPhysKindTypeInfoBase* info, void* const* destinations, const std::uint32_t* sizes,
                 std::uint32_t count, const CParameterList* list) {
    if (list != nullptr) {
        IObjectTypeInfo::CopyPropertyValues(info, destinations, sizes, count, list);
    }
}

} // namespace

CPhysBoxObjectTypeInfo::CPhysBoxObjectTypeInfo()
    : CPhysKindTypeInfoBase("Box", kPhysBoxTypeHash, kPhysEntityUnitCategoryHash, kPlaceableTypeHash,
                            kBoxProperties, CountOf(kBoxProperties)) {}

ResultWord CPhysBoxObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                          const CParameterList* list) {
    const S_BODY_VALUES v = CopyBodyValues(this, false, list, &CopyThrough);
    if (!BodyValuesUsable(v, false)) {
        return Fail(engine, object);
    }
    S_PHYS_BODY_DESCRIPTION* description = MakeBodyDescription(engine, v);
    if (description == nullptr) {
        return Fail(engine, object);
    }
    const S_MATRIX localInverse = qhgl::MatrixInverse(MatrixOf(v.localRotation, v.localPosition));
    auto* impl = NewImpl<CPhysBoxObject>(engine, v.inertia, v.mass, v.friction, v.restitution, description,
                                         localInverse, v.flags,
                                         V(v.size[0] * 0.5f, v.size[1] * 0.5f, v.size[2] * 0.5f, 0.0f));
    if (impl == nullptr) {
        FreeBlock(engine, description);
        return Fail(engine, object);
    }
    return Succeed(object, impl);
}

ResultWord CPhysBoxObjectTypeInfo::CreateWithOptions(CWorkerContext* context, CEngine* engine,
                                                     CObject* object, const CParameterList* list,
                                                     std::uint64_t option) {
    if (option == 0) {
        return Create(context, engine, object, list);
    }
    return CreateAroundBody<CPhysBoxObject>(this, engine, object, option);
}

void CPhysBoxObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    ReleaseRigidBody(context, engine, object);
}

std::uint32_t CPhysBoxObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                    std::uint32_t count,
                                                                    std::uint32_t first) const {
    const float inertia[3] = {1, 1, 1};
    const CPhysBoxObject probe(inertia, 1, 0, 0, nullptr, qhgl::MatrixIdentity(), 0, V(0, 0, 0));
    return RigidBodyLayout(probe, out, count, first);
}

bool CPhysBoxObjectTypeInfo::GetPropertyValue(CWorkerContext*, CObject* object, std::uint32_t hash,
                                              CParameterList* out) const {
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    return ReadBackRigidBody(static_cast<CPhysRigidBodyObject*>(object->m_instance), hash, out, true);
}

CPhysSphereObjectTypeInfo::CPhysSphereObjectTypeInfo()
    : CPhysKindTypeInfoBase("Sphere", kPhysSphereTypeHash, kPhysEntityUnitCategoryHash, kPlaceableTypeHash,
                            kSphereProperties, CountOf(kSphereProperties)) {}

ResultWord CPhysSphereObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                             const CParameterList* list) {
    const S_BODY_VALUES v = CopyBodyValues(this, true, list, &CopyThrough);
    if (!BodyValuesUsable(v, true)) {
        return Fail(engine, object);
    }
    S_PHYS_BODY_DESCRIPTION* description = MakeBodyDescription(engine, v);
    if (description == nullptr) {
        return Fail(engine, object);
    }
    const S_MATRIX localInverse = qhgl::MatrixInverse(MatrixOf(v.localRotation, v.localPosition));
    auto* impl = NewImpl<CPhysSphereObject>(engine, v.inertia, v.mass, v.friction, v.restitution, description,
                                            localInverse, v.flags, v.size[0]);
    if (impl == nullptr) {
        FreeBlock(engine, description);
        return Fail(engine, object);
    }
    return Succeed(object, impl);
}

ResultWord CPhysSphereObjectTypeInfo::CreateWithOptions(CWorkerContext* context, CEngine* engine,
                                                        CObject* object, const CParameterList* list,
                                                        std::uint64_t option) {
    if (option == 0) {
        return Create(context, engine, object, list);
    }
    return CreateAroundBody<CPhysSphereObject>(this, engine, object, option);
}

void CPhysSphereObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    ReleaseRigidBody(context, engine, object);
}

std::uint32_t CPhysSphereObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                       std::uint32_t count,
                                                                       std::uint32_t first) const {
    const float inertia[3] = {1, 1, 1};
    const CPhysSphereObject probe(inertia, 1, 0, 0, nullptr, qhgl::MatrixIdentity(), 0, 1.0f);
    return RigidBodyLayout(probe, out, count, first);
}

bool CPhysSphereObjectTypeInfo::GetPropertyValue(CWorkerContext*, CObject* object, std::uint32_t hash,
                                                 CParameterList* out) const {
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    return ReadBackRigidBody(static_cast<CPhysRigidBodyObject*>(object->m_instance), hash, out, false);
}

// ---------------------------------------------------------------------------------------------- joints

namespace {

struct S_JOINT_NAMES {
    std::uint32_t side0Hash = 0;
    std::uint32_t side1Hash = 0;
    std::uint32_t sceneHash = 0;
};

// Joint values come from a stage's properties: a non-finite frame, anchor or limit refuses the joint.
bool JointValuesUsable(std::initializer_list<const float*> arrays,
                       std::initializer_list<std::uint32_t> counts) {
    auto count = counts.begin();
    for (const float* a : arrays) {
        for (std::uint32_t i = 0; i < *count; ++i) {
            if (!std::isfinite(a[i])) {
                qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "physics",
                               "joint refused: %s",
                               DescribePhysKindValueError(EPhysKindValueError::BadNumber));
                return false;
            }
        }
        ++count;
    }
    return true;
}

// Steps 1 to 5 of a joint kind's creation once its values are read; `make` constructs the joint object over
// the description and the parameter block.
template <typename MakeJoint>
ResultWord CreateJointKind(CWorkerContext* context, CEngine* engine, CObject* object, const float entity0[4],
                           const float entity1[4], const S_JOINT_NAMES& names, const void* parameters,
                           std::size_t parameterBytes, MakeJoint make) {
    auto* description =
        static_cast<S_PHYS_JOINT_OBJECT_DESC*>(Allocate(engine, sizeof(S_PHYS_JOINT_OBJECT_DESC)));
    void* block = Allocate(engine, parameterBytes);
    if (description == nullptr || block == nullptr) {
        FreeBlock(engine, description);
        FreeBlock(engine, block);
        return Fail(engine, object);
    }
    std::memcpy(block, parameters, parameterBytes);
    description->entity0Space = S_QUATERNION{entity0[0], entity0[1], entity0[2], entity0[3]};
    description->entity1Space = S_QUATERNION{entity1[0], entity1[1], entity1[2], entity1[3]};
    description->side0Hash = names.side0Hash;
    description->side1Hash = names.side1Hash;
    description->sceneHash = names.sceneHash;
    description->side0 = nullptr;
    description->side1 = nullptr;
    CPhysJointObject* impl = make(description, block);
    if (impl == nullptr) {
        FreeBlock(engine, description);
        FreeBlock(engine, block);
        return Fail(engine, object);
    }
    auto undo = [&]() {
        DropObject(impl->sceneObject, context, engine);
        DeleteImpl(engine, impl);
        FreeBlock(engine, description);
        FreeBlock(engine, block);
        return Fail(engine, object);
    };
    impl->sceneObject = FindStrong(context, engine, names.sceneHash);
    CPhysSceneObject* scene = SceneOf(impl->sceneObject);
    if (scene == nullptr) {
        return undo();
    }
    description->side0 = FindStrong(context, engine, names.side0Hash);
    description->side1 = FindStrong(context, engine, names.side1Hash);
    object->AddWeakRef();
    if (!scene->EnqueueCommand(kPhysCommandBuildJoint, object)) {
        object->ReleaseWeak(context, engine);
        DropObject(description->side0, context, engine);
        DropObject(description->side1, context, engine);
        return undo();
    }
    return Succeed(object, impl);
}

void ReleaseJoint(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* impl = static_cast<CPhysJointObject*>(object->m_instance);
    if (impl != nullptr) {
        CPhysSceneObject* scene = SceneOf(impl->sceneObject);
        if (impl->joint != nullptr && scene != nullptr) {
            scene->EnqueueCommand(kPhysCommandDestroyJoint, impl->joint);
        }
        impl->joint = nullptr;
        FreeBlock(engine, impl->jointParameters);
        impl->jointParameters = nullptr;
        if (impl->jointDescription != nullptr) {
            DropObject(impl->jointDescription->side0, context, engine);
            DropObject(impl->jointDescription->side1, context, engine);
            FreeBlock(engine, impl->jointDescription);
            impl->jointDescription = nullptr;
        }
        DropObject(impl->sceneObject, context, engine);
        impl->sceneObject = nullptr;
        DeleteImpl(engine, impl);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

} // namespace

CPhysHingeJointObjectTypeInfo::CPhysHingeJointObjectTypeInfo()
    : CPhysKindTypeInfoBase("HingeJoint", kPhysHingeJointTypeHash, kPhysConstraintCategoryHash,
                            kPlaceableTypeHash, kHingeJointProperties, CountOf(kHingeJointProperties)) {}

ResultWord CPhysHingeJointObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    float position[3] = {0, 0, 0};
    float entity0[4] = {0, 0, 0, 1};
    float entity1[4] = {0, 0, 0, 1};
    S_PHYS_HINGE_JOINT_PARAMS limits{-kPi, kPi};
    S_JOINT_NAMES names;
    void* const destinations[8] = {position,
                                   entity0,
                                   entity1,
                                   &limits.hingeAngleLimitMin,
                                   &limits.hingeAngleLimitMax,
                                   &names.side0Hash,
                                   &names.side1Hash,
                                   &names.sceneHash};
    const std::uint32_t sizes[8] = {12, 16, 16, 4, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 8, list);
    const float* limitWords = &limits.hingeAngleLimitMin;
    if (!JointValuesUsable({position, entity0, entity1, limitWords, &limits.hingeAngleLimitMax},
                           {3, 4, 4, 1, 1})) {
        return Fail(engine, object);
    }
    const S_VECTOR4 anchor = V(position[0], position[1], position[2], 1.0f);
    return CreateJointKind(context, engine, object, entity0, entity1, names, &limits, sizeof(limits),
                           [&](S_PHYS_JOINT_OBJECT_DESC* d, void* p) -> CPhysJointObject* {
                               return NewImpl<CPhysHingeJointObject>(engine, d, p, anchor);
                           });
}

void CPhysHingeJointObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                    CObject* object) {
    ReleaseJoint(context, engine, object);
}

CPhysRagdollBallJointObjectTypeInfo::CPhysRagdollBallJointObjectTypeInfo()
    : CPhysKindTypeInfoBase("RagdollBallJoint", kPhysRagdollBallJointTypeHash, kPhysConstraintCategoryHash,
                            kPlaceableTypeHash, kRagdollBallJointProperties,
                            CountOf(kRagdollBallJointProperties)) {}

ResultWord CPhysRagdollBallJointObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine,
                                                       CObject* object, const CParameterList* list) {
    float entity0[4] = {0, 0, 0, 1};
    float entity1[4] = {0, 0, 0, 1};
    S_PHYS_BALL_JOINT_PARAMS limits{
        kHalfPi, kHalfPi, {-kPi, -kPi, -kPi, -kPi, -kPi}, {kPi, kPi, kPi, kPi, kPi}, 0};
    S_JOINT_NAMES names;
    void* const destinations[10] = {entity0,          entity1,         &limits.swingMaxY, &limits.swingMaxZ,
                                    limits.twistMin,  limits.twistMax, &limits.flags,     &names.side0Hash,
                                    &names.side1Hash, &names.sceneHash};
    const std::uint32_t sizes[10] = {16, 16, 4, 4, 20, 20, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 10, list);
    if (!JointValuesUsable(
            {entity0, entity1, &limits.swingMaxY, &limits.swingMaxZ, limits.twistMin, limits.twistMax},
            {4, 4, 1, 1, 5, 5})) {
        return Fail(engine, object);
    }
    return CreateJointKind(context, engine, object, entity0, entity1, names, &limits, sizeof(limits),
                           [&](S_PHYS_JOINT_OBJECT_DESC* d, void* p) -> CPhysJointObject* {
                               return NewImpl<CPhysRagdollBallJointObject>(engine, d, p);
                           });
}

void CPhysRagdollBallJointObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                          CObject* object) {
    ReleaseJoint(context, engine, object);
}

CPhysRagdollHingeJointObjectTypeInfo::CPhysRagdollHingeJointObjectTypeInfo()
    : CPhysKindTypeInfoBase("RagdollHingeJoint", kPhysRagdollHingeJointTypeHash, kPhysConstraintCategoryHash,
                            kPlaceableTypeHash, kRagdollHingeJointProperties,
                            CountOf(kRagdollHingeJointProperties)) {}

ResultWord CPhysRagdollHingeJointObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine,
                                                        CObject* object, const CParameterList* list) {
    float entity0[4] = {0, 0, 0, 1};
    float entity1[4] = {0, 0, 0, 1};
    S_PHYS_HINGE_JOINT_PARAMS limits{-kPi, kPi};
    S_JOINT_NAMES names;
    void* const destinations[7] = {entity0,
                                   entity1,
                                   &limits.hingeAngleLimitMin,
                                   &limits.hingeAngleLimitMax,
                                   &names.side0Hash,
                                   &names.side1Hash,
                                   &names.sceneHash};
    const std::uint32_t sizes[7] = {16, 16, 4, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 7, list);
    if (!JointValuesUsable({entity0, entity1, &limits.hingeAngleLimitMin, &limits.hingeAngleLimitMax},
                           {4, 4, 1, 1})) {
        return Fail(engine, object);
    }
    return CreateJointKind(context, engine, object, entity0, entity1, names, &limits, sizeof(limits),
                           [&](S_PHYS_JOINT_OBJECT_DESC* d, void* p) -> CPhysJointObject* {
                               return NewImpl<CPhysRagdollHingeJointObject>(engine, d, p);
                           });
}

void CPhysRagdollHingeJointObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                           CObject* object) {
    ReleaseJoint(context, engine, object);
}

// ---------------------------------------------------------------------------------------------- impulses

CPhysSimpleImpulseObjectTypeInfo::CPhysSimpleImpulseObjectTypeInfo()
    : CPhysKindTypeInfoBase("SimpleImpulse", kPhysSimpleImpulseTypeHash, kPhysActionCategoryHash, 0,
                            kSimpleImpulseProperties, CountOf(kSimpleImpulseProperties)) {}

ResultWord CPhysSimpleImpulseObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                    const CParameterList* list) {
    // A list without a value leaves the zero impulse at the origin.
    float impulse[3] = {0, 0, 0};
    float point[3] = {0, 0, 0};
    void* const destinations[2] = {impulse, point};
    const std::uint32_t sizes[2] = {12, 12};
    CopyValues(destinations, sizes, 2, list);
    auto* impl = NewImpl<CPhysSimpleImpulseObject>(engine);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    impl->impulse = V(impulse[0], impulse[1], impulse[2], 0.0f);
    impl->actionPoint = V(point[0], point[1], point[2], 1.0f);
    return Succeed(object, impl);
}

void CPhysSimpleImpulseObjectTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    DeleteImpl(engine, static_cast<CPhysSimpleImpulseObject*>(object->m_instance));
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

namespace {

std::uint32_t SimpleImpulseLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count, std::uint32_t first) {
    const CPhysSimpleImpulseObject probe;
    const S_PHYS_PROPERTY rows[2] = {
        {"Impulse", 0x88000003u, OffsetIn(probe, probe.impulse)},
        {"ActionPoint", 0x88000003u, OffsetIn(probe, probe.actionPoint)},
    };
    return EnumerateRows(rows, 2, out, count, first, true);
}

// Reads a field of a live implementation through a kind's layout and writes it into the list entry of the
// same name hash.
bool ReadThroughLayout(const void* impl, const S_PHYS_PROPERTY* rows, std::uint32_t rowCount,
                       std::uint32_t hash, CParameterList* list) {
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        if (qhgl::ComputeNameHash(rows[i].name) != hash) {
            continue;
        }
        const auto* field = static_cast<const unsigned char*>(impl) + rows[i].offset;
        return WriteEntry(list, hash, GetPropertyKind(rows[i].typeCode), field,
                          GetPropertyCount(rows[i].typeCode));
    }
    return false;
}

} // namespace

std::uint32_t CPhysSimpleImpulseObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                              std::uint32_t count,
                                                                              std::uint32_t first) const {
    return SimpleImpulseLayout(out, count, first);
}

bool CPhysSimpleImpulseObjectTypeInfo::GetPropertyValue(CWorkerContext*, CObject* object, std::uint32_t hash,
                                                        CParameterList* out) const {
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    const CPhysSimpleImpulseObject probe;
    const S_PHYS_PROPERTY rows[2] = {
        {"Impulse", 0x88000003u, OffsetIn(probe, probe.impulse)},
        {"ActionPoint", 0x88000003u, OffsetIn(probe, probe.actionPoint)},
    };
    return ReadThroughLayout(object->m_instance, rows, 2, hash, out);
}

CPhysPlaceableImpulseObjectTypeInfo::CPhysPlaceableImpulseObjectTypeInfo()
    : CPhysKindTypeInfoBase("PlaceableImpulse", kPhysPlaceableImpulseTypeHash, kPhysicsCategoryHash,
                            kPlaceableTypeHash, kPlaceableImpulseProperties,
                            CountOf(kPlaceableImpulseProperties)) {}

ResultWord CPhysPlaceableImpulseObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                       const CParameterList* list) {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float magnitude = 0.0f;
    void* const destinations[3] = {position, rotation, &magnitude};
    const std::uint32_t sizes[3] = {12, 16, 4};
    CopyValues(destinations, sizes, 3, list);
    auto* impl = NewImpl<CPhysPlaceableImpulseObject>(engine);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    impl->localPosition = V(position[0], position[1], position[2], 1.0f);
    impl->localOrientation = S_QUATERNION{rotation[0], rotation[1], rotation[2], rotation[3]};
    impl->impulseMagnitude = magnitude;
    impl->visualMaxScale = 100.0f;
    impl->visualTau = 0.0f;
    impl->impulseFlags = 0;
    return Succeed(object, impl);
}

void CPhysPlaceableImpulseObjectTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* impl = static_cast<CPhysPlaceableImpulseObject*>(object->m_instance);
    if (impl != nullptr) {
        impl->Detach();
    }
    DeleteImpl(engine, impl);
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

std::uint32_t CPhysPlaceableImpulseObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                                 std::uint32_t count,
                                                                                 std::uint32_t first) const {
    const CPhysPlaceableImpulseObject probe;
    const S_PHYS_PROPERTY rows[4] = {
        {"Impulse", 0x88000001u, OffsetIn(probe, probe.impulseMagnitude)},
        {"VisualMaxScale", 0x88000001u, OffsetIn(probe, probe.visualMaxScale)},
        {"VisualTau", 0x88000001u, OffsetIn(probe, probe.visualTau)},
        {"Flag", 0x85000001u, OffsetIn(probe, probe.impulseFlags)},
    };
    return EnumerateRows(rows, 4, out, count, first, true);
}

// ---------------------------------------------------------------------------------------------- "SceneParam"

CPhysSceneParamObjectTypeInfo::CPhysSceneParamObjectTypeInfo()
    : CPhysKindTypeInfoBase("SceneParam", kPhysSceneParamTypeHash, kPhysicsCategoryHash, 0,
                            kSceneParamProperties, CountOf(kSceneParamProperties)) {}

ResultWord CPhysSceneParamObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    auto* impl = NewImpl<CPhysSceneParamObject>(engine);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    // Values the list lacks keep the record's defaults.
    float up[3] = {impl->upVector.x, impl->upVector.y, impl->upVector.z};
    void* const destinations[9] = {up,
                                   &impl->timeStep,
                                   &impl->tolerance,
                                   &impl->unitLength,
                                   &impl->gravityAcceleration,
                                   &impl->skinDepth,
                                   &impl->iterationMax,
                                   &impl->subStepCount,
                                   &impl->flags};
    const std::uint32_t sizes[9] = {12, 4, 4, 4, 4, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 9, list);
    impl->upVector = V(up[0], up[1], up[2], 0.0f);
    impl->collisionOptions = 15;
    return Succeed(object, impl);
}

void CPhysSceneParamObjectTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    DeleteImpl(engine, static_cast<CPhysSceneParamObject*>(object->m_instance));
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

std::uint32_t CPhysSceneParamObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                           std::uint32_t count,
                                                                           std::uint32_t first) const {
    return EnumerateRows(kSceneParamLayout, CountOf(kSceneParamLayout), out, count, first, true);
}

bool CPhysSceneParamObjectTypeInfo::GetPropertyValue(CWorkerContext*, CObject* object, std::uint32_t hash,
                                                     CParameterList* out) const {
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    return ReadThroughLayout(object->m_instance, kSceneParamLayout, CountOf(kSceneParamLayout), hash, out);
}

// ---------------------------------------------------------------------------------------------- "PhysData"

CPhysDataObjectTypeInfo::CPhysDataObjectTypeInfo()
    : CPhysKindTypeInfoBase("PhysData", kPhysDataTypeHash, kPhysicsCategoryHash, 0, kPhysDataProperties,
                            CountOf(kPhysDataProperties)) {}

ResultWord CPhysDataObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                           const CParameterList* list) {
    std::uint32_t resourceHash = 0;
    std::uint32_t collisionType = 0;
    float modelOffset[3] = {0, 0, 0};
    std::int32_t motionBoneId = -1;
    float unitCoef = 100.0f;
    float ignored[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                           {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    float inertia[4] = {0, 0, 0, 1};
    float mass = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    std::uint32_t kinematic = 0;
    std::uint32_t objectSpace = 0;
    std::uint32_t ignoreStability = 0;
    std::uint32_t bankName = 0;
    std::uint32_t progId = 0;
    void* const destinations[20] = {
        &resourceHash, &collisionType, modelOffset,  &motionBoneId,    &unitCoef, ignored[0], ignored[1],
        ignored[2],    ignored[3],     ignored[4],   ignored[5],       inertia,   &mass,      &friction,
        &restitution,  &kinematic,     &objectSpace, &ignoreStability, &bankName, &progId};
    const std::uint32_t sizes[20] = {4, 4, 12, 4, 4, 16, 16, 16, 16, 16, 16, 16, 4, 4, 4, 4, 4, 4, 4, 4};
    CopyValues(destinations, sizes, 20, list);

    auto* impl = NewImpl<CPhysDataObject>(engine);
    if (impl == nullptr) {
        return Fail(engine, object);
    }
    std::uint32_t stepMask = kAllSteps;
    if (resourceHash != 0) {
        CObjectEntry* entry = CObjectTable::FindEntry(engine, resourceHash);
        if (entry == nullptr) {
            DeleteImpl(engine, impl);
            return Fail(engine, object);
        }
        CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        if (!CObjectList::Append(object, engine, &entry, 1)) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            DeleteImpl(engine, impl);
            return Fail(engine, object);
        }
        // Steps 0 (the resource) and 1 (the bank object) run.
        stepMask = kAllSteps & ~3u;
    }
    impl->motionBoneId = motionBoneId;
    impl->modelOffset = V(modelOffset[0], modelOffset[1], modelOffset[2], 1.0f);
    impl->inertia = V(inertia[0], inertia[1], inertia[2], 0.0f);
    impl->mass = mass;
    impl->friction = friction;
    impl->restitution = restitution;
    impl->flags =
        (kinematic != 0 ? 1u : 0u) | (objectSpace != 0 ? 2u : 0u) | (ignoreStability != 0 ? 4u : 0u);
    // A bank object that does not exist leaves the record without one.
    impl->bankObject = FindStrong(nullptr, engine, bankName);
    impl->progId = impl->bankObject != nullptr ? progId : 0u;
    return Succeed(object, impl, stepMask);
}

ResultWord CPhysDataObjectTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                              std::uint32_t* step, bool* failed) {
    auto* impl = static_cast<CPhysDataObject*>(object->m_instance);
    if (impl == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (*step == 0) {
        CObjectEntry* first = CObjectList::GetFirst(object);
        // A resource whose load failed never becomes ready: waiting for it would never end.
        if (first != nullptr && (first->m_state.load(std::memory_order_acquire) & kEntryFailedBit) != 0) {
            *failed = true;
            return MakeResult(true);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        void* instance = first != nullptr ? CObjectEntry::GetInstanceIfReady(first, engine) : nullptr;
        impl->resourceData = instance != nullptr ? *static_cast<void**>(instance) : nullptr;
        *step = 1;
        return MakeResult(false);
    }
    if (*step == 1) {
        if (impl->bankObject == nullptr || IsSuccess(impl->bankObject->Build(context, engine))) {
            *step = 2;
        }
    }
    return MakeResult(*step == 2);
}

void CPhysDataObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* impl = static_cast<CPhysDataObject*>(object->m_instance);
    if (impl != nullptr) {
        impl->resourceData = nullptr;
        DropObject(impl->bankObject, context, engine);
        impl->bankObject = nullptr;
        DeleteImpl(engine, impl);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

// ---------------------------------------------------------------------------------------------- "Scene"

CPhysSceneObjectTypeInfo::CPhysSceneObjectTypeInfo()
    : CPhysKindTypeInfoBase("Scene", kPhysSceneTypeHash, kPhysicsCategoryHash, 0, kSceneProperties,
                            CountOf(kSceneProperties)) {}

std::int32_t CPhysSceneObjectTypeInfo::SetWorkerProcessor(std::uint32_t index, std::uint32_t processor) {
    if (index < 6) {
        workerProcessors[index] = processor;
    }
    return static_cast<std::int32_t>(processor) - 1;
}

std::int32_t CPhysSceneObjectTypeInfo::SetWorkerCount(std::uint32_t count) {
    if (count >= 1 && count <= 6) {
        workerCount = count;
    }
    return static_cast<std::int32_t>(count) - 1;
}

ResultWord CPhysSceneObjectTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                            const CParameterList* list) {
    qhgl::CCollisionObjectManager* manager = qhgl::GetCollisionObjectManager();
    if (manager == nullptr) {
        return Fail(engine, object);
    }
    std::uint32_t dynamicCount = 1000;
    std::uint32_t kinematicCount = 10;
    std::uint32_t jointCount = 1000;
    std::uint32_t threadCount = 2;
    void* const destinations[4] = {&dynamicCount, &kinematicCount, &jointCount, &threadCount};
    const std::uint32_t sizes[4] = {4, 4, 4, 4};
    CopyValues(destinations, sizes, 4, list);
    const S_PHYS_SETTINGS settings = GetPhysSettings();
    auto pick = [](std::uint32_t setting, std::uint32_t value) { return setting >= 1 ? setting : value; };
    threadCount = pick(settings.maxThreadCount, threadCount);
    dynamicCount = pick(settings.maxDynamicEntityCount, dynamicCount);
    kinematicCount = pick(settings.maxKinematicEntityCount, kinematicCount);
    jointCount = pick(settings.maxJointCount, jointCount);

    qhgl::CCollisionWorld* world =
        manager->CreateWorld(static_cast<qhgl::u64>(dynamicCount) + kinematicCount, nullptr);
    if (world == nullptr) {
        return Fail(engine, object);
    }
    auto* physScene = NewImpl<qhgl::CPhysScene>(engine, engine->GetObjectAllocator());
    if (physScene == nullptr) {
        world->Release();
        return Fail(engine, object);
    }
    // The tracked spheres' world has room for half the dynamic bodies.
    qhgl::CCollisionWorld* sphereWorld = manager->CreateWorld(dynamicCount / 2, nullptr);
    auto* scene = sphereWorld != nullptr
                      ? NewImpl<CPhysSceneObject>(engine, physScene, world, engine->GetObjectAllocator(),
                                                  manager->IsParallel())
                      : nullptr;
    if (scene == nullptr ||
        !scene->trackedSpheres.InitTrackedSpheres(sphereWorld, engine->GetObjectAllocator())) {
        DeleteImpl(engine, scene);
        if (sphereWorld != nullptr) {
            sphereWorld->Release();
        }
        DeleteImpl(engine, physScene);
        world->Release();
        return Fail(engine, object);
    }
    // Asked for, the fluid scene must exist: a scene without the fluid it was configured for fails.
    if (settings.fluids != 0) {
        scene->fluidScene = qhgl::CreateFluidScene(engine->GetObjectAllocator(), world);
        if (scene->fluidScene == nullptr) {
            scene->trackedSpheres.Clear();
            DeleteImpl(engine, scene);
            sphereWorld->Release();
            DeleteImpl(engine, physScene);
            world->Release();
            return Fail(engine, object);
        }
    }
    // The set holds its own count on its world.
    sphereWorld->Release();
    // Without a free callback id the scene simply notifies nobody.
    scene->contactCallbacks.Register(engine, manager, world);
    return Succeed(object, scene);
}

void CPhysSceneObjectTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* scene = static_cast<CPhysSceneObject*>(object->m_instance);
    if (scene != nullptr) {
        scene->trackedSpheres.Clear();
        scene->contactCallbacks.Reset();
        // Queued destructions of bodies and joints run while their scene still exists.
        scene->ProcessCommands(engine);
        scene->SetPendingImpulse(nullptr);
        qhgl::DestroyFluidScene(scene->fluidScene);
        scene->fluidScene = nullptr;
        qhgl::CPhysScene* physScene = scene->GetPhysScene();
        qhgl::CCollisionWorld* world = scene->GetCollisionWorld();
        DeleteImpl(engine, scene);
        // The world lets go of the bodies' shapes before the bodies give back their references.
        if (world != nullptr) {
            world->RemoveAllObjects();
        }
        DeleteImpl(engine, physScene);
        if (world != nullptr) {
            world->Release();
        }
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

// ---------------------------------------------------------------------------------------------- registration

namespace {

template <typename T> T& Instance() {
    static T info;
    return info;
}

template <typename T> ResultWord RegisterKind(CEngine* engine) {
    T& info = Instance<T>();
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace

ResultWord RegisterPhysSceneParamObjectType(CEngine* e) {
    return RegisterKind<CPhysSceneParamObjectTypeInfo>(e);
}
ResultWord RegisterPhysSceneObjectType(CEngine* e) {
    SetPhysSceneCommandRunner(&RunPhysKindCommand);
    return RegisterKind<CPhysSceneObjectTypeInfo>(e);
}
ResultWord RegisterPhysPlaceableImpulseObjectType(CEngine* e) {
    return RegisterKind<CPhysPlaceableImpulseObjectTypeInfo>(e);
}
ResultWord RegisterPhysSimpleImpulseObjectType(CEngine* e) {
    return RegisterKind<CPhysSimpleImpulseObjectTypeInfo>(e);
}
ResultWord RegisterPhysBoxObjectType(CEngine* e) {
    return RegisterKind<CPhysBoxObjectTypeInfo>(e);
}
ResultWord RegisterPhysSphereObjectType(CEngine* e) {
    return RegisterKind<CPhysSphereObjectTypeInfo>(e);
}
ResultWord RegisterPhysRagdollHingeJointObjectType(CEngine* e) {
    return RegisterKind<CPhysRagdollHingeJointObjectTypeInfo>(e);
}
ResultWord RegisterPhysRagdollBallJointObjectType(CEngine* e) {
    return RegisterKind<CPhysRagdollBallJointObjectTypeInfo>(e);
}
ResultWord RegisterPhysDataObjectType(CEngine* e) {
    return RegisterKind<CPhysDataObjectTypeInfo>(e);
}
CPhysHingeJointObjectTypeInfo& GetPhysHingeJointObjectTypeInfo() {
    return Instance<CPhysHingeJointObjectTypeInfo>();
}

} // namespace wexo::impl_qhgl
