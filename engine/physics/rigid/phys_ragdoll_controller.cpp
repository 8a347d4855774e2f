// The ragdoll's pose-tracking controller: velocity asks from the animated pose's change and spring-like
// corrections, propagated down the part chain and handed to the drives or the entities.
#include "engine/physics/rigid/phys_ragdoll_controller.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/math/matrix.h"
#include "engine/core/math/pose.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_ragdoll.h"
#include "engine/physics/rigid/phys_scene.h"
#include "engine/physics/rigid/rigid_math.h"

namespace qhgl {

namespace {

using rigid::Add;
using rigid::Conjugate;
using rigid::Cross;
using rigid::MatrixRotation;
using rigid::Multiply;
using rigid::Rotate;
using rigid::Scale;
using rigid::Subtract;
using rigid::TransformPoint;

constexpr float kImmovablePartMass = 1e20f;

S_VECTOR4 Centre(const CPhysEntity* e) {
    return e->m_state != nullptr ? e->m_state->position : e->m_referencePosition;
}
S_QUATERNION Orientation(const CPhysEntity* e) {
    return e->m_state != nullptr ? e->m_state->orientation : e->m_referenceOrientation;
}
// The rotation's angle times its axis.
S_VECTOR4 RotationVector(const S_QUATERNION& q) {
    float angle;
    S_VECTOR4 axis;
    RagdollRotationVector(q, &angle, &axis);
    return Scale(axis, angle);
}
// The joint's global transform in the pose applied to a point.
S_VECTOR4 JointPoint(CPose* pose, std::int32_t joint, const S_VECTOR4& local) {
    const S_SRT* t = CPose::GetTransform(pose, joint);
    const S_VECTOR4 r =
        Rotate(t->rotation, S_VECTOR4{local.x * t->scale.x, local.y * t->scale.y, local.z * t->scale.z, 0});
    return S_VECTOR4{t->position.x + r.x, t->position.y + r.y, t->position.z + r.z, 1.0f};
}
// The part joint's rotation relative to its nearest ancestor part's joint (the root's: its global one).
S_QUATERNION RelativeTargetRotation(CPhysRagdoll* ragdoll, CPose* pose, std::int32_t part) {
    const S_QUATERNION own = CPose::GetTransform(pose, ragdoll->m_partJoint[part])->rotation;
    const std::int32_t parent = ragdoll->ParentPart(part);
    if (parent < 0) {
        return own;
    }
    return Multiply(Conjugate(CPose::GetTransform(pose, ragdoll->m_partJoint[parent])->rotation), own);
}

bool Usable(const CPhysRagdoll* ragdoll, const CPose* pose) {
    return ragdoll != nullptr && pose != nullptr && ragdoll->m_partCount > 0 &&
           ragdoll->m_referencePose != nullptr &&
           pose->GetJointCount() == ragdoll->m_referencePose->GetJointCount();
}

} // namespace

S_QUATERNION ShortestQuaternionDifference(const S_QUATERNION& a, const S_QUATERNION& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    const float sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z, sw = a.w + b.w;
    const bool flip = dx * dx + dy * dy + dz * dz + dw * dw > sx * sx + sy * sy + sz * sz + sw * sw;
    const S_QUATERNION near = flip ? S_QUATERNION{-b.x, -b.y, -b.z, -b.w} : b;
    return Multiply(near, Conjugate(a));
}

CPhysRagdollController* CPhysRagdollController::Create(IMemoryAllocator* allocator) {
    if (allocator == nullptr) {
        return nullptr;
    }
    void* block = allocator->AllocateAligned(sizeof(CPhysRagdollController), alignof(CPhysRagdollController),
                                             &kPhysicsTag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* controller = new (block) CPhysRagdollController(allocator);
    controller->AddReference();
    return controller;
}

CPhysRagdollController::~CPhysRagdollController() {
    if (m_parts != nullptr) {
        m_allocator->Free(m_parts);
    }
}

void CPhysRagdollController::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CPhysRagdollController();
    allocator->Free(this);
}

void CPhysRagdollController::SetWorld(const S_MATRIX& world) {
    m_worldMatrix = world;
    m_inverseWorldMatrix = MatrixInverse(world);
    m_worldRotation = MatrixRotation(world);
    m_inverseWorldRotation = MatrixRotation(m_inverseWorldMatrix);
}

bool CPhysRagdollController::Begin(CPhysRagdoll* ragdoll, std::uintptr_t userWord0, std::uintptr_t userWord1,
                                   const S_MATRIX& world, CPose* pose, float timeStep,
                                   std::int32_t beginValue, bool reallocate) {
    m_userWord0 = userWord0;
    m_userWord1 = userWord1;
    SetWorld(world);
    return Reset(ragdoll, world, pose, timeStep, beginValue, reallocate);
}

bool CPhysRagdollController::Reset(CPhysRagdoll* ragdoll, const S_MATRIX& world, CPose* pose, float timeStep,
                                   std::int32_t beginValue, bool reallocate) {
    m_timeStep = timeStep;
    m_beginValue = beginValue;
    m_ragdoll = ragdoll;
    m_inverseTimeStep = timeStep > 0.0f ? 1.0f / timeStep : 0.0f;
    m_clearedValue = 0;
    if (!Usable(ragdoll, pose)) {
        return false;
    }
    if (reallocate) {
        if (m_parts != nullptr) {
            m_allocator->Free(m_parts);
        }
        m_partCapacity = 0;
        const std::size_t bytes =
            static_cast<std::size_t>(ragdoll->m_partCount) * sizeof(S_RAGDOLL_CONTROL_PART);
        m_parts = static_cast<S_RAGDOLL_CONTROL_PART*>(m_allocator->AllocateAligned(bytes, 16, &kPhysicsTag));
        if (m_parts == nullptr) {
            return false;
        }
        m_partCapacity = ragdoll->m_partCount;
    }
    // Records too few for the ragdoll (it changed without a reallocating reset) are refused.
    if (m_parts == nullptr || m_partCapacity < ragdoll->m_partCount) {
        return false;
    }
    const std::int32_t rootJoint = ragdoll->m_partJoint[0];
    m_rootWorldRotation = Multiply(MatrixRotation(world), CPose::GetTransform(pose, rootJoint)->rotation);
    m_rootTargetPoint = TransformPoint(world, JointPoint(pose, rootJoint, ragdoll->m_partOffset[0]));
    m_rootTargetVelocityWorld = S_VECTOR4{0, 0, 0, 0};
    for (std::int32_t i = 0; i < ragdoll->m_partCount; ++i) {
        S_RAGDOLL_CONTROL_PART& part = m_parts[i];
        part = S_RAGDOLL_CONTROL_PART{};
        part.targetRotation = RelativeTargetRotation(ragdoll, pose, i);
    }
    return true;
}

void CPhysRagdollController::Update(CPhysRagdoll* ragdoll, const S_MATRIX& world, CPose* pose,
                                    std::int32_t mode, S_VECTOR4* outLinearMomentum,
                                    S_VECTOR4* outAngularMomentum) {
    if (outLinearMomentum != nullptr) {
        *outLinearMomentum = S_VECTOR4{0, 0, 0, 0};
    }
    if (outAngularMomentum != nullptr) {
        *outAngularMomentum = S_VECTOR4{0, 0, 0, 0};
    }
    if (!Usable(ragdoll, pose) || m_parts == nullptr || m_partCapacity < ragdoll->m_partCount) {
        return; // no Reset has succeeded for this ragdoll
    }
    SetWorld(world);
    CPhysEntity* root = ragdoll->m_partEntity[0];
    const float dt = root->m_scene->m_timeStep;
    m_inverseTimeStep = dt > 0.0f ? 1.0f / dt : 0.0f;

    // Root position: back towards where the animation had the root, at most the correction speed.
    const S_VECTOR4 rootCentre = Centre(root);
    S_VECTOR4 c = Scale(Subtract(TransformPoint(m_inverseWorldMatrix, m_rootTargetPoint),
                                 TransformPoint(m_inverseWorldMatrix,
                                                S_VECTOR4{rootCentre.x, rootCentre.y, rootCentre.z, 1.0f})),
                        m_rotationGain * m_inverseTimeStep);
    const float cLength = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (cLength > m_maxRootCorrectionSpeed) {
        c = Scale(c, m_maxRootCorrectionSpeed / cLength);
    }
    // Root velocity: the animation's own motion of the root since the last update.
    const S_VECTOR4 next = JointPoint(pose, ragdoll->m_partJoint[0], ragdoll->m_partOffset[0]);
    const S_VECTOR4 a =
        Scale(Subtract(next, TransformPoint(m_inverseWorldMatrix, m_rootTargetPoint)), m_inverseTimeStep);
    m_rootTargetPoint = TransformPoint(world, next);
    const S_VECTOR4 j = Rotate(m_inverseWorldRotation, root->m_linearVelocity);
    m_rootTargetVelocityWorld = Rotate(m_worldRotation, a);
    m_rootVelocityTarget = Add(Add(c, j), Scale(Subtract(a, j), m_velocityGain));
    m_parts[0].desiredLinearVelocity = m_rootVelocityTarget;
    m_rootPositionError = Rotate(m_inverseWorldRotation, Subtract(m_rootTargetPoint, rootCentre));
    m_rootPositionError.w = m_rootTargetPoint.w - 1.0f;

    for (std::int32_t i = 0; i < ragdoll->m_partCount; ++i) {
        S_RAGDOLL_CONTROL_PART& part = m_parts[i];
        CPhysEntity* entity = ragdoll->m_partEntity[i];
        const std::int32_t parentPart = ragdoll->ParentPart(i);
        const CPhysEntity* parent = parentPart >= 0 ? ragdoll->m_partEntity[parentPart] : nullptr;
        // The rotation error against the animated relative rotation, and the spring back towards it.
        const S_QUATERNION current = parent == nullptr
                                         ? Multiply(m_inverseWorldRotation, Orientation(entity))
                                         : Multiply(Conjugate(Orientation(parent)), Orientation(entity));
        float angle;
        S_VECTOR4 axis;
        RagdollRotationVector(ShortestQuaternionDifference(current, part.targetRotation), &angle, &axis);
        const S_VECTOR4 restoring =
            Scale(axis, m_rotationGain * std::min(angle * m_inverseTimeStep, m_maxCorrectionAngularSpeed));
        const S_VECTOR4 rotationError = Scale(axis, angle);
        // The relative angular velocity now, and the animation's over the last interval.
        const S_VECTOR4 w = parent == nullptr
                                ? Rotate(m_inverseWorldRotation, entity->m_angularVelocity)
                                : Rotate(Conjugate(Orientation(parent)),
                                         Subtract(entity->m_angularVelocity, parent->m_angularVelocity));
        const S_QUATERNION target = RelativeTargetRotation(ragdoll, pose, i);
        const S_VECTOR4 m = Scale(RotationVector(ShortestQuaternionDifference(part.targetRotation, target)),
                                  m_inverseTimeStep);
        part.targetRotation = target;
        part.targetAngularVelocity = m;
        const S_VECTOR4 ask = Add(Add(restoring, w), Scale(Subtract(m, w), m_velocityGain));
        if (parent == nullptr) {
            part.desiredRelativeAngularVelocity = ask;
            part.rotationError = rotationError;
        } else {
            const S_QUATERNION toModel = Multiply(m_inverseWorldRotation, Orientation(parent));
            part.desiredRelativeAngularVelocity = Rotate(toModel, ask);
            part.rotationError = Rotate(toModel, rotationError);
        }
        // Down the chain: each driven ancestor's relative ask turns this part about that ancestor's anchor.
        S_VECTOR4 angular{0, 0, 0, 0};
        S_VECTOR4 linear{0, 0, 0, 0};
        const S_VECTOR4 centre = Centre(entity);
        const std::int32_t limit = ragdoll->m_partCount;
        std::int32_t k = i;
        for (std::int32_t steps = 0; k >= 0 && steps < limit; ++steps) {
            CPhysJoint* drive = ragdoll->m_partDrive[k];
            if (drive != nullptr) {
                S_VECTOR4 anchor0;
                S_VECTOR4 anchor1;
                drive->GetWorldAnchors(&anchor0, &anchor1);
                const S_VECTOR4 arm = Rotate(m_inverseWorldRotation, Subtract(centre, anchor1));
                angular = Add(angular, m_parts[k].desiredRelativeAngularVelocity);
                linear = Add(linear, Cross(m_parts[k].desiredRelativeAngularVelocity, arm));
            }
            k = ragdoll->ParentPart(k);
        }
        part.desiredAngularVelocity = angular;
        part.desiredLinearVelocity = Add(linear, m_rootVelocityTarget);
    }

    // The momentum of what is asked for.
    const S_VECTOR4 centreOfMass = ragdoll->ComputeCentreOfMass();
    for (std::int32_t i = 0; i < ragdoll->m_partCount; ++i) {
        const CPhysEntity* entity = ragdoll->m_partEntity[i];
        const float mass =
            entity->IsImmovable() || entity->m_state == nullptr ? kImmovablePartMass : entity->m_state->mass;
        const S_VECTOR4 p = Scale(Rotate(m_worldRotation, m_parts[i].desiredLinearVelocity), mass);
        if (outLinearMomentum != nullptr) {
            *outLinearMomentum = Add(*outLinearMomentum, p);
        }
        if (outAngularMomentum != nullptr) {
            S_MATRIX inertia;
            entity->ComputeWorldInertia(&inertia);
            const S_VECTOR4 w = Rotate(m_worldRotation, m_parts[i].desiredAngularVelocity);
            const S_VECTOR4 spin{inertia.r[0].x * w.x + inertia.r[1].x * w.y + inertia.r[2].x * w.z,
                                 inertia.r[0].y * w.x + inertia.r[1].y * w.y + inertia.r[2].y * w.z,
                                 inertia.r[0].z * w.x + inertia.r[1].z * w.y + inertia.r[2].z * w.z, 0.0f};
            *outAngularMomentum =
                Add(*outAngularMomentum, Add(spin, Cross(Subtract(Centre(entity), centreOfMass), p)));
        }
    }

    for (std::int32_t i = 0; i < ragdoll->m_partCount; ++i) {
        CPhysEntity* entity = ragdoll->m_partEntity[i];
        CPhysJoint* drive = ragdoll->m_partDrive[i];
        const S_RAGDOLL_CONTROL_PART& part = m_parts[i];
        if (mode == 2) {
            if (drive != nullptr) {
                drive->m_driveMode = RAGDOLL_DRIVE_VELOCITY;
                S_PHYS_JOINT_DRIVE* record = GetJointDrive(drive);
                if (record != nullptr && drive->IsDriveEnabled()) {
                    record->velocityTarget = Rotate(m_worldRotation, part.desiredRelativeAngularVelocity);
                }
                if (i == 0 && GetJointSecondRecord(drive) != nullptr) {
                    GetJointSecondRecord(drive)->velocityTarget =
                        Rotate(m_worldRotation, m_rootVelocityTarget);
                }
            }
            continue;
        }
        if (entity->IsImmovable()) {
            // Parts that do not move under the simulation are placed where the animation has them.
            entity->SetOrientation(ragdoll->PartRotation(pose, i, world));
            entity->SetPosition(ragdoll->PartPoint(pose, i, world));
        }
        if (mode == 3) {
            if (drive != nullptr && !entity->IsImmovable()) {
                drive->m_driveMode = RAGDOLL_DRIVE_ROTATION_ERROR;
                S_PHYS_JOINT_DRIVE* record = GetJointDrive(drive);
                if (record != nullptr && drive->IsDriveEnabled()) {
                    record->target = Rotate(m_worldRotation, part.rotationError);
                }
                if (i == 0 && GetJointSecondRecord(drive) != nullptr) {
                    GetJointSecondRecord(drive)->target = Rotate(m_worldRotation, m_rootPositionError);
                }
            }
            continue;
        }
        if (drive != nullptr) {
            drive->m_driveMode = RAGDOLL_DRIVE_NONE;
        }
        if (!entity->IsImmovable()) {
            entity->SetAngularVelocity(Rotate(m_worldRotation, part.desiredAngularVelocity));
            entity->SetLinearVelocity(Rotate(m_worldRotation, part.desiredLinearVelocity));
        }
    }
}

} // namespace qhgl
