// Ragdoll set-up from part descriptors, pose transfer both ways, and its mass, momentum and support queries.
#include "engine/physics/rigid/phys_ragdoll.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/math/pose.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/srt.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"
#include "engine/physics/rigid/phys_solver.h"
#include "engine/physics/rigid/rigid_math.h"

namespace qhgl {

namespace {

constexpr float kDefaultRootDrive[4] = {3000000.0f, 100000.0f, 3000000.0f, 100000.0f};
constexpr float kRagdollImmovableMass = 1e20f;
constexpr float kRagdollTwoPi = 6.2831855f;

using rigid::Conjugate;
using rigid::Cross;
using rigid::MatrixRotation;
using rigid::Multiply;
using rigid::Rotate;
using rigid::TransformPoint;

S_VECTOR4 EntityCentre(const CPhysEntity* e) {
    return e->m_state != nullptr ? e->m_state->position : e->m_referencePosition;
}
S_QUATERNION EntityOrientation(const CPhysEntity* e) {
    return e->m_state != nullptr ? e->m_state->orientation : e->m_referenceOrientation;
}

bool IsDescendant(const CPose* pose, std::int32_t joint, std::int32_t ancestor) {
    const std::int32_t count = pose->GetJointCount();
    std::int32_t parent = pose->GetParentIndices()[joint];
    // Bounded walk: a parent loop in bad data ends it.
    for (std::int32_t steps = 0; parent >= 0 && parent < count && steps < count; ++steps) {
        if (parent == ancestor) {
            return true;
        }
        parent = pose->GetParentIndices()[parent];
    }
    return false;
}

// Brings a joint's local transform up to date from its global one and its parent's.
void RefreshLocal(CPose* pose, std::int32_t joint) {
    if (pose->GetLocalDirtyFlags()[joint] == 0) {
        return;
    }
    const std::int32_t parent = pose->GetParentIndices()[joint];
    const S_SRT& g = pose->GetGlobalTransforms()[joint];
    S_SRT& local = pose->GetLocalTransforms()[joint];
    if (parent < 0 || parent >= pose->GetJointCount()) {
        local = g;
    } else {
        const S_SRT p = *CPose::GetTransform(pose, parent);
        const S_QUATERNION inverse = Conjugate(p.rotation);
        const S_VECTOR4 d =
            Rotate(inverse, S_VECTOR4{g.position.x - p.position.x, g.position.y - p.position.y,
                                      g.position.z - p.position.z, 0.0f});
        const auto divide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        local.position =
            S_VECTOR4{divide(d.x, p.scale.x), divide(d.y, p.scale.y), divide(d.z, p.scale.z), 0.0f};
        local.rotation = Multiply(inverse, g.rotation);
        QuaternionNormalize(&local.rotation, &local.rotation);
        local.scale = S_VECTOR4{divide(g.scale.x, p.scale.x), divide(g.scale.y, p.scale.y),
                                divide(g.scale.z, p.scale.z), divide(g.scale.w, p.scale.w)};
    }
    pose->GetLocalDirtyFlags()[joint] = 0;
}

// Writes a joint's global transform: descendants keep their local transforms (stale ones are brought up to
// date first) and have their globals recomputed on demand; the joint's own local becomes stale.
void WriteGlobal(CPose* pose, std::int32_t joint, const S_SRT& global) {
    const std::int32_t count = pose->GetJointCount();
    for (std::int32_t d = 0; d < count; ++d) {
        if (d != joint && IsDescendant(pose, d, joint)) {
            RefreshLocal(pose, d);
        }
    }
    pose->GetGlobalTransforms()[joint] = global;
    pose->GetGlobalDirtyFlags()[joint] = 0;
    pose->GetLocalDirtyFlags()[joint] = 1;
    for (std::int32_t d = 0; d < count; ++d) {
        if (d != joint && IsDescendant(pose, d, joint)) {
            pose->GetGlobalDirtyFlags()[d] = 1;
        }
    }
}

CCollisionObject* MakePartShape(std::int32_t kind, const float size[3]) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr) {
        return nullptr; // no collision world: the part cannot be made
    }
    const S_VECTOR4 centre{0, 0, 0, 1};
    switch (kind) {
    case RAGDOLL_SHAPE_BOX: {
        S_BOX_DESC desc{centre,
                        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
                        {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f, 0}};
        return manager->CreateBox(&desc);
    }
    case RAGDOLL_SHAPE_SPHERE: {
        S_SPHERE_DESC desc{centre, {size[0], 0, 0, 0}};
        return manager->CreateSphere(&desc);
    }
    case RAGDOLL_SHAPE_CAPSULE: {
        S_AXIS_SHAPE_DESC desc{centre, {0, 1, 0, 0}, {size[0] * 0.5f, size[1], 0, 0}};
        return manager->CreateCapsule(&desc);
    }
    default:
        return nullptr;
    }
}

// Direction angle from a to b on the x-z plane, growing from +z towards +x; -1 for coincident points.
float DirectionAngle(const S_VECTOR4& a, const S_VECTOR4& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length < 1e-14f) {
        return -1.0f;
    }
    float c = dz / length;
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    return dx >= 0.0f ? std::acos(c) : kRagdollTwoPi - std::acos(c);
}

} // namespace

void RagdollRotationVector(const S_QUATERNION& q, float* angle, S_VECTOR4* axis) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (n >= 1e-14f) {
        const float half = std::asin(n < 1.0f ? n : 1.0f);
        *angle = q.w >= 0.0f ? 2.0f * half : 2.0f * (3.14159265f - half);
        *axis = S_VECTOR4{q.x / n, q.y / n, q.z / n, 0.0f};
    } else {
        *angle = 0.0f;
        *axis = S_VECTOR4{1, 0, 0, 0};
    }
}

std::int32_t ConvexHullXZ(const S_VECTOR4* points, std::int32_t n, std::int32_t* order) {
    if (n <= 0) {
        return 0;
    }
    std::int32_t start = 0;
    for (std::int32_t i = 1; i < n; ++i) {
        if (points[i].x < points[start].x) {
            start = i;
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    order[n] = start; // the closing slot
    std::int32_t current = start;
    std::int32_t filled = 0;
    float previous = 0.0f;
    for (;;) {
        const std::int32_t swapped = order[filled];
        order[filled] = order[current];
        order[current] = swapped;
        const S_VECTOR4& from = points[order[filled]];
        ++filled;
        std::int32_t best = -1;
        float bestAngle = kRagdollTwoPi;
        for (std::int32_t k = filled; k <= n; ++k) {
            const float angle = DirectionAngle(from, points[order[k]]);
            // The first edge may run straight along +z (angle 0): excluding it would drop the corner ahead
            // of the start from every hull that has one, a square's included.
            const bool turns = filled == 1 ? angle >= previous : angle > previous;
            if (angle >= 0.0f && turns && angle < bestAngle) {
                best = k;
                bestAngle = angle;
            }
        }
        if (best < 0 || best == n || filled >= n) {
            return filled;
        }
        current = best;
        previous = bestAngle;
    }
}

CPhysRagdoll* CPhysRagdoll::Create(IMemoryAllocator* allocator, CPhysScene* scene) {
    if (allocator == nullptr || scene == nullptr) {
        return nullptr;
    }
    void* block = allocator->AllocateAligned(sizeof(CPhysRagdoll), alignof(CPhysRagdoll), &kPhysicsTag);
    return block != nullptr ? new (block) CPhysRagdoll(allocator, scene) : nullptr;
}

void CPhysRagdoll::Destroy(CPhysRagdoll* ragdoll) {
    if (ragdoll == nullptr) {
        return;
    }
    IMemoryAllocator* allocator = ragdoll->m_allocator;
    ragdoll->~CPhysRagdoll();
    allocator->Free(ragdoll);
}

CPhysRagdoll::~CPhysRagdoll() {
    Release();
}

void CPhysRagdoll::Release() {
    CPose** poses[3] = {&m_referencePose, &m_scratchPoseA, &m_scratchPoseB};
    for (CPose** pose : poses) {
        if (*pose != nullptr) {
            (*pose)->Release();
            *pose = nullptr;
        }
    }
    if (m_partEntity != nullptr) {
        for (std::int32_t i = 0; i < m_partCount; ++i) {
            if (m_partEntity[i] != nullptr) {
                m_scene->DestroyEntity(m_partEntity[i]); // its joints go with it
                m_partEntity[i] = nullptr;
            }
        }
    }
    if (m_anchor != nullptr) {
        m_scene->DestroyEntity(m_anchor);
        m_anchor = nullptr;
    }
    m_partCount = 0;
    if (m_arrays != nullptr) {
        m_allocator->Free(m_arrays);
    }
    m_arrays = nullptr;
    m_partOffset = nullptr;
    m_partEntity = nullptr;
    m_partLink = nullptr;
    m_partDrive = nullptr;
    m_partJoint = nullptr;
    m_jointPart = nullptr;
}

S_VECTOR4 CPhysRagdoll::PartPoint(CPose* pose, std::int32_t i, const S_MATRIX& world) const {
    const S_SRT* t = CPose::GetTransform(pose, m_partJoint[i]);
    const S_VECTOR4& o = m_partOffset[i];
    const S_VECTOR4 r =
        Rotate(t->rotation, S_VECTOR4{o.x * t->scale.x, o.y * t->scale.y, o.z * t->scale.z, 0});
    return TransformPoint(world,
                          S_VECTOR4{t->position.x + r.x, t->position.y + r.y, t->position.z + r.z, 1.0f});
}

S_QUATERNION CPhysRagdoll::PartRotation(CPose* pose, std::int32_t i, const S_MATRIX& world) const {
    return Multiply(MatrixRotation(world), CPose::GetTransform(pose, m_partJoint[i])->rotation);
}

float CPhysRagdoll::PartMass(std::int32_t i) const {
    const CPhysEntity* e = m_partEntity[i];
    return e->IsImmovable() || e->m_state == nullptr ? kRagdollImmovableMass : e->m_state->mass;
}

bool CPhysRagdoll::CreatePartEntity(std::int32_t i, const S_PHYS_RAGDOLL_PART& part, const S_MATRIX& world) {
    CPose::UpdateGlobalTransform(m_referencePose, m_partJoint[i]);
    const S_VECTOR4 point = PartPoint(m_referencePose, i, world);
    const S_QUATERNION massOrientation = PartRotation(m_referencePose, i, world);
    S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{point.x, point.y, point.z, 0.0f};
    desc.orientation = Multiply(massOrientation, part.shapeOrientation);
    desc.massPosition = desc.position;
    desc.massOrientation = massOrientation;
    desc.inertia[0] = part.inertia.x;
    desc.inertia[1] = part.inertia.y;
    desc.inertia[2] = part.inertia.z;
    desc.mass = part.mass;
    desc.friction = part.friction;
    desc.restitution = part.restitution;
    desc.kind = PHYS_ENTITY_DYNAMIC;
    desc.shape = MakePartShape(part.shapeKind, part.size);
    desc.massFrameIsLocal = 0;
    desc.massIsGiven = 1;
    if (desc.shape == nullptr) {
        return false;
    }
    CPhysEntity* entity = m_scene->CreateEntity(desc);
    desc.shape->Release(); // the entity holds its own reference
    if (entity == nullptr) {
        return false;
    }
    entity->m_ownerIndex = i;
    entity->m_owner = this;
    entity->m_userGroup = part.group;
    entity->m_state->angularDamping = 1.0f;
    m_partEntity[i] = entity;
    return true;
}

bool CPhysRagdoll::CreateAnchorEntity() {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr) {
        return false;
    }
    S_BOX_DESC box{
        {0, 0, 0, 1}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {0.00001f, 0.00001f, 0.00001f, 0}};
    S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{0, -1000.0f, 0, 1};
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
    desc.mass = 1.0f;
    desc.friction = 0.2f;
    desc.restitution = 0.2f;
    desc.kind = PHYS_ENTITY_KINEMATIC;
    desc.shape = manager->CreateBox(&box);
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 0;
    if (desc.shape == nullptr) {
        return false;
    }
    m_anchor = m_scene->CreateEntity(desc);
    desc.shape->Release();
    return m_anchor != nullptr;
}

std::int32_t CPhysRagdoll::ParentPart(std::int32_t i) const {
    if (i < 0 || i >= m_partCount || m_referencePose == nullptr) {
        return -1;
    }
    const std::int32_t count = m_referencePose->GetJointCount();
    std::int32_t joint = m_referencePose->GetParentIndices()[m_partJoint[i]];
    for (std::int32_t steps = 0; joint >= 0 && joint < count && steps < count; ++steps) {
        if (m_jointPart[joint] >= 0) {
            return m_jointPart[joint];
        }
        joint = m_referencePose->GetParentIndices()[joint];
    }
    return -1;
}

CPhysEntity* CPhysRagdoll::ParentEntity(std::int32_t i) const {
    const std::int32_t parent = ParentPart(i);
    return parent >= 0 ? m_partEntity[parent] : nullptr;
}

bool CPhysRagdoll::SetupFromData(const S_PHYS_RAGDOLL_DATA* data, CPose* pose, const S_MATRIX& world) {
    if (data == nullptr) {
        return false;
    }
    return Setup(data->partCount, data->partJoint, pose, data->rootDrive, data->parts, world);
}

bool CPhysRagdoll::SetupWithDefaultDrive(std::int32_t partCount, const std::int32_t* partJoint, CPose* pose,
                                         S_PHYS_RAGDOLL_PART* parts, const S_MATRIX& world) {
    return Setup(partCount, partJoint, pose, kDefaultRootDrive, parts, world);
}

bool CPhysRagdoll::Setup(std::int32_t partCount, const std::int32_t* partJoint, CPose* pose,
                         const float rootDrive[4], S_PHYS_RAGDOLL_PART* parts, const S_MATRIX& world) {
    if (m_arrays != nullptr) {
        Release();
    }
    if (pose == nullptr || parts == nullptr || partJoint == nullptr || partCount <= 0) {
        return false;
    }
    const std::int32_t joints = pose->GetJointCount();
    // Every part names a joint of the skeleton, and no joint has two parts.
    for (std::int32_t i = 0; i < partCount; ++i) {
        if (partJoint[i] < 0 || partJoint[i] >= joints) {
            return false;
        }
    }
    const std::size_t n = static_cast<std::size_t>(partCount);
    const std::size_t bytes = n * (sizeof(S_VECTOR4) + 3 * sizeof(void*) + sizeof(std::int32_t)) +
                              static_cast<std::size_t>(joints) * sizeof(std::int32_t);
    m_arrays = m_allocator->AllocateAligned(bytes, 16, &kPhysicsTag);
    if (m_arrays == nullptr) {
        return false;
    }
    std::memset(m_arrays, 0, bytes);
    auto* cursor = static_cast<std::uint8_t*>(m_arrays);
    m_partOffset = reinterpret_cast<S_VECTOR4*>(cursor);
    cursor += n * sizeof(S_VECTOR4);
    m_partEntity = reinterpret_cast<CPhysEntity**>(cursor);
    cursor += n * sizeof(void*);
    m_partLink = reinterpret_cast<CPhysJoint**>(cursor);
    cursor += n * sizeof(void*);
    m_partDrive = reinterpret_cast<CPhysJoint**>(cursor);
    cursor += n * sizeof(void*);
    m_partJoint = reinterpret_cast<std::int32_t*>(cursor);
    cursor += n * sizeof(std::int32_t);
    m_jointPart = reinterpret_cast<std::int32_t*>(cursor);

    m_referencePose = CPose::Create(joints, m_allocator);
    m_scratchPoseA = CPose::Create(joints, m_allocator);
    m_scratchPoseB = CPose::Create(joints, m_allocator);
    if (m_referencePose == nullptr || m_scratchPoseA == nullptr || m_scratchPoseB == nullptr ||
        !CPose::CopyFrom(m_referencePose, pose)) {
        Release();
        return false;
    }
    for (std::int32_t j = 0; j < joints; ++j) {
        m_jointPart[j] = -1;
    }
    for (std::int32_t i = 0; i < partCount; ++i) {
        m_partJoint[i] = partJoint[i];
        m_partOffset[i] = parts[i].offset;
        if (m_jointPart[partJoint[i]] >= 0) {
            Release();
            return false;
        }
        m_jointPart[partJoint[i]] = i;
    }
    m_partCount = partCount;
    for (std::int32_t i = 0; i < partCount; ++i) {
        if (!CreatePartEntity(i, parts[i], world)) {
            Release(); // destroys the parts made so far (the rest are null)
            return false;
        }
    }
    if (!CreateAnchorEntity()) {
        Release();
        return false;
    }
    // The root is always tied to the anchor by a drive joint.
    parts[0].linkKind = RAGDOLL_LINK_DRIVE;
    parts[0].linkFrame = S_QUATERNION{0, 0, 0, 1};
    for (std::int32_t i = 0; i < partCount; ++i) {
        const S_PHYS_RAGDOLL_PART& part = parts[i];
        if (part.linkKind < RAGDOLL_LINK_HINGE || part.linkKind > RAGDOLL_LINK_DRIVE) {
            continue; // kind 5 and others: simulated without a link
        }
        CPhysEntity* parent = ParentEntity(i);
        S_PHYS_JOINT_DESC desc{};
        desc.entity0 = parent != nullptr ? parent : m_anchor;
        desc.entity1 = m_partEntity[i];
        desc.breakable = 0;
        if (parent == nullptr) {
            desc.vectors[0] = EntityCentre(m_partEntity[i]);
        } else {
            desc.vectors[0] =
                TransformPoint(world, CPose::GetTransform(m_referencePose, m_partJoint[i])->position);
        }
        const S_QUATERNION frame = Multiply(PartRotation(m_referencePose, i, world), part.linkFrame);
        desc.vectors[1] = Rotate(frame, S_VECTOR4{0, 0, 1, 0});
        desc.vectors[2] = Rotate(frame, S_VECTOR4{1, 0, 0, 0});
        for (int k = 0; k < 3; ++k) {
            desc.values[k] = part.linkValues[k];
        }
        for (int k = 0; k < 4; ++k) {
            desc.parameters[k] = part.linkKind == RAGDOLL_LINK_DRIVE ? rootDrive[k] : part.linkParameters[k];
        }
        CPhysJoint* joint = nullptr;
        switch (part.linkKind) {
        case RAGDOLL_LINK_HINGE:
            joint = CreateJointT3(m_scene, desc);
            break;
        case RAGDOLL_LINK_TWO_AXIS:
            joint = CreateJointT4(m_scene, desc);
            break;
        case RAGDOLL_LINK_CONE_TWIST:
            joint = CreateJointT5(m_scene, desc);
            break;
        case RAGDOLL_LINK_WELD:
            joint = CreateJointT1(m_scene, desc);
            break;
        default:
            joint = CreateJointT0(m_scene, desc);
            break;
        }
        if (joint == nullptr) {
            Release();
            return false;
        }
        m_partLink[i] = joint;
        m_partDrive[i] = part.linkKind == RAGDOLL_LINK_WELD ? nullptr : joint;
    }
    return true;
}

void CPhysRagdoll::CopyUnsimulatedJoints(CPose* pose) {
    if (m_partCount == 0 || pose == nullptr || pose->GetJointCount() != m_referencePose->GetJointCount()) {
        return;
    }
    const std::int32_t joints = pose->GetJointCount();
    for (std::int32_t j = 0; j < joints; ++j) {
        if (m_jointPart[j] >= 0) {
            continue;
        }
        RefreshLocal(m_referencePose, j);
        // Keep the target's descendants consistent: their locals stay, their globals follow the new local.
        for (std::int32_t d = 0; d < joints; ++d) {
            if (d != j && IsDescendant(pose, d, j)) {
                RefreshLocal(pose, d);
            }
        }
        pose->GetLocalTransforms()[j] = m_referencePose->GetLocalTransforms()[j];
        pose->GetLocalDirtyFlags()[j] = 0;
        pose->GetGlobalDirtyFlags()[j] = 1;
        for (std::int32_t d = 0; d < joints; ++d) {
            if (d != j && IsDescendant(pose, d, j)) {
                pose->GetGlobalDirtyFlags()[d] = 1;
            }
        }
    }
}

void CPhysRagdoll::TeleportToPose(CPose* pose, const S_MATRIX& world) {
    if (m_partCount == 0 || pose == nullptr || pose->GetJointCount() != m_referencePose->GetJointCount() ||
        !CPose::CopyFrom(m_scratchPoseA, m_referencePose)) {
        return;
    }
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const std::int32_t j = m_partJoint[i];
        const S_SRT source = *CPose::GetTransform(pose, j);
        S_SRT target = *CPose::GetTransform(m_scratchPoseA, j);
        if (i == 0) {
            target = source;
        } else {
            target.rotation = source.rotation;
        }
        WriteGlobal(m_scratchPoseA, j, target);
        m_partEntity[i]->SetOrientation(PartRotation(m_scratchPoseA, i, world));
        m_partEntity[i]->SetPosition(PartPoint(m_scratchPoseA, i, world));
    }
}

void CPhysRagdoll::ReadPose(const S_MATRIX& world, CPose* outPose) {
    if (m_partCount == 0 || outPose == nullptr || !CPose::CopyFrom(outPose, m_referencePose)) {
        return;
    }
    const S_MATRIX inverse = MatrixInverse(world);
    const S_QUATERNION qi = MatrixRotation(inverse);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const std::int32_t j = m_partJoint[i];
        S_SRT t = *CPose::GetTransform(outPose, j);
        S_QUATERNION rotation = Multiply(qi, EntityOrientation(m_partEntity[i]));
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                       rotation.z * rotation.z + rotation.w * rotation.w);
        if (length >= 0.000011920929f) {
            rotation = S_QUATERNION{rotation.x / length, rotation.y / length, rotation.z / length,
                                    rotation.w / length};
            t.rotation = rotation;
        }
        if (i == 0) {
            const S_VECTOR4 centre = TransformPoint(inverse, EntityCentre(m_partEntity[i]));
            const S_VECTOR4 offset = Rotate(t.rotation, m_partOffset[i]);
            t.position =
                S_VECTOR4{centre.x - offset.x, centre.y - offset.y, centre.z - offset.z, t.position.w};
        }
        WriteGlobal(outPose, j, t);
    }
}

std::int32_t CPhysRagdoll::DriveToPose(CPose* poseA, CPose* poseB, const S_MATRIX& worldA,
                                       const S_MATRIX& worldB, float dt) {
    if (m_partCount == 0 || poseA == nullptr || poseB == nullptr || !(dt > 0.0f) ||
        !CPose::CopyFrom(m_scratchPoseA, poseA) || !CPose::CopyFrom(m_scratchPoseB, poseB)) {
        return 0;
    }
    CopyUnsimulatedJoints(m_scratchPoseA);
    CopyUnsimulatedJoints(m_scratchPoseB);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const S_QUATERNION qA = PartRotation(m_scratchPoseA, i, worldA);
        const S_QUATERNION qB = PartRotation(m_scratchPoseB, i, worldB);
        float angle;
        S_VECTOR4 axis;
        RagdollRotationVector(Multiply(qB, Conjugate(qA)), &angle, &axis);
        const S_VECTOR4 pA = PartPoint(m_scratchPoseA, i, worldA);
        const S_VECTOR4 pB = PartPoint(m_scratchPoseB, i, worldB);
        m_partEntity[i]->SetLinearVelocity(
            S_VECTOR4{(pB.x - pA.x) / dt, (pB.y - pA.y) / dt, (pB.z - pA.z) / dt, 0.0f});
        const float rate = angle / dt;
        m_partEntity[i]->SetAngularVelocity(S_VECTOR4{axis.x * rate, axis.y * rate, axis.z * rate, 0.0f});
    }
    return m_partCount;
}

void CPhysRagdoll::TeleportWithVelocities(const S_MATRIX& world, CPose* pose, const S_VECTOR4* linear,
                                          const S_VECTOR4* angular) {
    if (m_partCount == 0 || pose == nullptr || !CPose::CopyFrom(m_scratchPoseA, pose)) {
        return;
    }
    CopyUnsimulatedJoints(m_scratchPoseA);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        m_partEntity[i]->SetOrientation(PartRotation(m_scratchPoseA, i, world));
        m_partEntity[i]->SetPosition(PartPoint(m_scratchPoseA, i, world));
    }
    const S_QUATERNION turn = MatrixRotation(world);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        if (linear == nullptr || angular == nullptr) {
            m_partEntity[i]->SetLinearVelocity(S_VECTOR4{0, 0, 0, 0});
            m_partEntity[i]->SetAngularVelocity(S_VECTOR4{0, 0, 0, 0});
            continue;
        }
        const S_VECTOR4 r =
            Rotate(CPose::GetTransform(m_scratchPoseA, m_partJoint[i])->rotation, m_partOffset[i]);
        const S_VECTOR4 spin = Cross(angular[i], r);
        m_partEntity[i]->SetLinearVelocity(
            Rotate(turn, S_VECTOR4{linear[i].x + spin.x, linear[i].y + spin.y, linear[i].z + spin.z, 0.0f}));
        m_partEntity[i]->SetAngularVelocity(Rotate(turn, angular[i]));
    }
}

void CPhysRagdoll::ReadPoseOwn(const S_MATRIX& inverseWorld, CPose* outPose, bool fillUnsimulated) {
    if (m_partCount == 0 || outPose == nullptr || !CPose::CopyFrom(outPose, m_referencePose)) {
        return;
    }
    if (fillUnsimulated) {
        CopyUnsimulatedJoints(outPose);
    }
    const S_QUATERNION qi = MatrixRotation(inverseWorld);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const std::int32_t j = m_partJoint[i];
        S_SRT t = *CPose::GetTransform(outPose, j);
        S_VECTOR4 position;
        S_QUATERNION orientation;
        // The entity's own mass frame, right also while it is welded into a rigid cluster.
        m_partEntity[i]->GetOwnPose(&position, &orientation);
        S_QUATERNION rotation = Multiply(qi, orientation);
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                       rotation.z * rotation.z + rotation.w * rotation.w);
        if (length >= 0.000011920929f) {
            t.rotation = S_QUATERNION{rotation.x / length, rotation.y / length, rotation.z / length,
                                      rotation.w / length};
        }
        const std::int32_t parentJoint = outPose->GetParentIndices()[j];
        if (i != 0 && m_partLink[i] != nullptr && parentJoint >= 0 &&
            parentJoint < outPose->GetJointCount()) {
            // A linked part hangs from its parent joint: its position follows from the parent's transform.
            const S_SRT* parent = CPose::GetTransform(outPose, parentJoint);
            const S_VECTOR4& local = m_referencePose->GetLocalTransforms()[j].position;
            const S_VECTOR4 r =
                Rotate(parent->rotation, S_VECTOR4{local.x * parent->scale.x, local.y * parent->scale.y,
                                                   local.z * parent->scale.z, 0.0f});
            t.position = S_VECTOR4{parent->position.x + r.x, parent->position.y + r.y,
                                   parent->position.z + r.z, t.position.w};
        } else {
            const S_VECTOR4 centre = TransformPoint(inverseWorld, position);
            const S_VECTOR4 offset = Rotate(t.rotation, m_partOffset[i]);
            t.position =
                S_VECTOR4{centre.x - offset.x, centre.y - offset.y, centre.z - offset.z, t.position.w};
        }
        WriteGlobal(outPose, j, t);
    }
}

void CPhysRagdoll::ComputePoseMomentum(CPose* poseA, CPose* poseB, const S_MATRIX& worldA,
                                       const S_MATRIX& worldB, float dt, S_VECTOR4* outLinear,
                                       S_VECTOR4* outAngular) {
    if (outLinear != nullptr) {
        *outLinear = S_VECTOR4{0, 0, 0, 0};
    }
    if (outAngular != nullptr) {
        *outAngular = S_VECTOR4{0, 0, 0, 0};
    }
    if (m_partCount == 0 || poseA == nullptr || poseB == nullptr || !(dt > 0.0f)) {
        return;
    }
    const S_VECTOR4 c = ComputePoseCentreOfMass(poseA, worldA);
    if (!CPose::CopyFrom(m_scratchPoseA, poseA) || !CPose::CopyFrom(m_scratchPoseB, poseB)) {
        return;
    }
    CopyUnsimulatedJoints(m_scratchPoseA);
    CopyUnsimulatedJoints(m_scratchPoseB);
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const S_QUATERNION qA = PartRotation(m_scratchPoseA, i, worldA);
        const S_QUATERNION qB = PartRotation(m_scratchPoseB, i, worldB);
        float angle;
        S_VECTOR4 axis;
        RagdollRotationVector(Multiply(qB, Conjugate(qA)), &angle, &axis);
        const S_VECTOR4 w{axis.x * angle / dt, axis.y * angle / dt, axis.z * angle / dt, 0.0f};
        const S_VECTOR4 pA = PartPoint(m_scratchPoseA, i, worldA);
        const S_VECTOR4 pB = PartPoint(m_scratchPoseB, i, worldB);
        const float m = PartMass(i);
        const S_VECTOR4 j{m * (pB.x - pA.x) / dt, m * (pB.y - pA.y) / dt, m * (pB.z - pA.z) / dt, 0.0f};
        if (outLinear != nullptr) {
            *outLinear = S_VECTOR4{outLinear->x + j.x, outLinear->y + j.y, outLinear->z + j.z, 0.0f};
        }
        if (outAngular != nullptr) {
            // R diag(I) Rᵀ w with R the rotation of qA; immovable parts count with principal moments 1e20.
            const CPhysEntity* e = m_partEntity[i];
            S_VECTOR4 spin;
            if (e->IsImmovable() || e->m_state == nullptr) {
                spin = S_VECTOR4{kRagdollImmovableMass * w.x, kRagdollImmovableMass * w.y,
                                 kRagdollImmovableMass * w.z, 0.0f};
            } else {
                const S_VECTOR4 local = Rotate(Conjugate(qA), w);
                const S_VECTOR4& inertia = e->m_state->inertia;
                spin = Rotate(qA,
                              S_VECTOR4{inertia.x * local.x, inertia.y * local.y, inertia.z * local.z, 0.0f});
            }
            const S_VECTOR4 orbital = Cross(S_VECTOR4{pA.x - c.x, pA.y - c.y, pA.z - c.z, 0.0f}, j);
            *outAngular = S_VECTOR4{outAngular->x + spin.x + orbital.x, outAngular->y + spin.y + orbital.y,
                                    outAngular->z + spin.z + orbital.z, 0.0f};
        }
    }
}

S_VECTOR4 CPhysRagdoll::ComputePoseCentreOfMass(CPose* pose, const S_MATRIX& world) {
    S_VECTOR4 sum{0, 0, 0, 0};
    if (m_partCount == 0 || pose == nullptr || !CPose::CopyFrom(m_scratchPoseA, pose)) {
        return sum;
    }
    CopyUnsimulatedJoints(m_scratchPoseA);
    float total = 0.0f;
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const float m = PartMass(i);
        const S_VECTOR4 p = PartPoint(m_scratchPoseA, i, world);
        sum = S_VECTOR4{sum.x + m * p.x, sum.y + m * p.y, sum.z + m * p.z, 0.0f};
        total += m;
    }
    return S_VECTOR4{sum.x / total, sum.y / total, sum.z / total, 0.0f};
}

S_VECTOR4 CPhysRagdoll::ComputeCentreOfMass() const {
    S_VECTOR4 sum{0, 0, 0, 0};
    float total = 0.0f;
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const float m = PartMass(i);
        const S_VECTOR4 c = EntityCentre(m_partEntity[i]);
        sum = S_VECTOR4{sum.x + m * c.x, sum.y + m * c.y, sum.z + m * c.z, 0.0f};
        total += m;
    }
    return total > 0.0f ? S_VECTOR4{sum.x / total, sum.y / total, sum.z / total, 0.0f} : sum;
}

S_VECTOR4 CPhysRagdoll::ComputeLinearMomentum() const {
    S_VECTOR4 sum{0, 0, 0, 0};
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const float m = PartMass(i);
        const S_VECTOR4& v = m_partEntity[i]->m_linearVelocity;
        sum = S_VECTOR4{sum.x + m * v.x, sum.y + m * v.y, sum.z + m * v.z, 0.0f};
    }
    return sum;
}

S_VECTOR4 CPhysRagdoll::ComputeAngularMomentum() const {
    const S_VECTOR4 c = ComputeCentreOfMass();
    S_VECTOR4 sum{0, 0, 0, 0};
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        const CPhysEntity* e = m_partEntity[i];
        S_VECTOR4 own{0, 0, 0, 0};
        e->GetAngularMomentum(&own);
        const float m = PartMass(i);
        const S_VECTOR4 centre = EntityCentre(e);
        const S_VECTOR4 r{centre.x - c.x, centre.y - c.y, centre.z - c.z, 0.0f};
        const S_VECTOR4 p{m * e->m_linearVelocity.x, m * e->m_linearVelocity.y, m * e->m_linearVelocity.z,
                          0.0f};
        const S_VECTOR4 orbital = Cross(r, p);
        sum =
            S_VECTOR4{sum.x + own.x + orbital.x, sum.y + own.y + orbital.y, sum.z + own.z + orbital.z, 0.0f};
    }
    return sum;
}

void CPhysRagdoll::SetRootDriveValue(float x) {
    if (m_partCount == 0 || m_partDrive[0] == nullptr || !m_partDrive[0]->HasActiveSecondDrive()) {
        return;
    }
    if (S_PHYS_JOINT_DRIVE* second = GetJointSecondRecord(m_partDrive[0])) {
        second->value = x;
    }
}

void CPhysRagdoll::SetPartDriveValue(std::int32_t part, float x) {
    if (part < 0 || part >= m_partCount || m_partDrive[part] == nullptr ||
        !m_partDrive[part]->IsDriveEnabled()) {
        return;
    }
    if (S_PHYS_JOINT_DRIVE* drive = GetJointDrive(m_partDrive[part])) {
        drive->value = x;
    }
}

void CPhysRagdoll::SetAllDriveValues(float x) {
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        SetPartDriveValue(i, x);
    }
}

bool CPhysRagdoll::ContainsEntity(const CPhysEntity* entity) const {
    for (std::int32_t i = 0; i < m_partCount; ++i) {
        if (m_partEntity[i] == entity) {
            return true;
        }
    }
    return false;
}

std::int32_t CPhysRagdoll::GetSupportPolygon(const CPhysEntity* ground, S_VECTOR4* out,
                                             std::int32_t maxCount) const {
    constexpr std::int32_t kMaxPoints = 64;
    S_VECTOR4 points[kMaxPoints];
    std::int32_t order[kMaxPoints + 1];
    const std::int32_t limit = maxCount < kMaxPoints ? maxCount : kMaxPoints;
    std::int32_t n = 0;
    std::uint32_t count = 0;
    const S_PHYS_CONTACT* contacts = m_scene->GetLastContacts(&count);
    for (std::uint32_t k = 0; k < count && n < limit; ++k) {
        const S_PHYS_CONTACT& c = contacts[k];
        const S_VECTOR4* point = nullptr;
        if (c.entityA == ground && ContainsEntity(c.entityB)) {
            point = &c.pointB;
        } else if (c.entityB == ground && ContainsEntity(c.entityA)) {
            point = &c.pointA;
        }
        if (point != nullptr) {
            points[n++] = S_VECTOR4{point->x, point->y, point->z, 0.0f};
        }
    }
    if (n == 0) {
        return 0;
    }
    const std::int32_t hull = ConvexHullXZ(points, n, order);
    for (std::int32_t i = 0; i < hull; ++i) {
        out[i] = points[order[i]];
    }
    return hull;
}

} // namespace qhgl
