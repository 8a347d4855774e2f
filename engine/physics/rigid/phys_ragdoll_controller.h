// Makes a simulated ragdoll follow an animated skeleton pose: from the pose's change since the last update
// it asks each part for a relative angular velocity about its parent, with spring-like corrections towards
// the animated rotations and root position, and hands the result to the part drives or the entities.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"

namespace qhgl {

class CPhysRagdoll;
class CPose;

enum E_RAGDOLL_DRIVE_MODE : std::int32_t {
    RAGDOLL_DRIVE_VELOCITY = 0,       // the drives follow velocity targets
    RAGDOLL_DRIVE_ROTATION_ERROR = 1, // the drives follow rotation-error targets
    RAGDOLL_DRIVE_NONE = 2,           // the controller sets the entities' velocities itself
};

// Per part: the animated rotation relative to the parent part's joint (the root: to the model), the
// velocities asked for, and the rotation error.
struct alignas(16) S_RAGDOLL_CONTROL_PART {
    S_QUATERNION targetRotation;
    S_VECTOR4 targetAngularVelocity;
    S_VECTOR4 desiredRelativeAngularVelocity;
    S_VECTOR4 rotationError;
    S_VECTOR4 desiredAngularVelocity;
    S_VECTOR4 desiredLinearVelocity;
    S_VECTOR4 unused;
};

// Difference from a to b along the shorter arc: b' * conjugate(a), b' = -b when that is nearer to a.
S_QUATERNION ShortestQuaternionDifference(const S_QUATERNION& a, const S_QUATERNION& b);

class CPhysRagdollController final : public CResource {
public:
    // With one reference; null when the allocation fails.
    static CPhysRagdollController* Create(IMemoryAllocator* allocator);

    bool Begin(CPhysRagdoll* ragdoll, std::uintptr_t userWord0, std::uintptr_t userWord1,
               const S_MATRIX& world, CPose* pose, float timeStep, std::int32_t beginValue, bool reallocate);
    bool Reset(CPhysRagdoll* ragdoll, const S_MATRIX& world, CPose* pose, float timeStep,
               std::int32_t beginValue, bool reallocate);
    // Modes: 2 velocity targets on the drives, 3 rotation-error targets, anything else sets the entities'
    // velocities. Either momentum output may be null.
    void Update(CPhysRagdoll* ragdoll, const S_MATRIX& world, CPose* pose, std::int32_t mode,
                S_VECTOR4* outLinearMomentum, S_VECTOR4* outAngularMomentum);

    void DeleteThis() override;

    IMemoryAllocator* m_allocator;
    std::uintptr_t m_userWord0 = 0;
    CPhysRagdoll* m_ragdoll = nullptr;
    std::uintptr_t m_userWord1 = 0;
    S_QUATERNION m_inverseWorldRotation{0, 0, 0, 1};
    S_QUATERNION m_worldRotation{0, 0, 0, 1};
    S_MATRIX m_inverseWorldMatrix{};
    S_MATRIX m_worldMatrix{};
    S_RAGDOLL_CONTROL_PART* m_parts = nullptr;
    std::int32_t m_partCapacity = 0;
    S_QUATERNION m_rootWorldRotation{0, 0, 0, 1};
    S_VECTOR4 m_rootTargetPoint{0, 0, 0, 1};
    S_VECTOR4 m_rootTargetVelocityWorld{};
    S_VECTOR4 m_rootVelocityTarget{};
    S_VECTOR4 m_rootPositionError{};
    float m_inverseTimeStep = 0.0f;
    float m_timeStep = 0.0f;
    std::int32_t m_beginValue = 0;
    std::int32_t m_clearedValue = 0;
    float m_rotationGain = 0.25f;
    float m_velocityGain = 1.0f;
    float m_maxRootCorrectionSpeed = 1000.0f;
    float m_maxCorrectionAngularSpeed = 31.415926f;

private:
    explicit CPhysRagdollController(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CPhysRagdollController() override;
    void SetWorld(const S_MATRIX& world);
};

} // namespace qhgl
