// The scene's constraint solver: one row per constrained degree of freedom of the joints and contacts, a
// projected Gauss-Seidel iteration on the bodies' velocity changes, in a correcting pass and a pass without
// position correction, so joints and contacts hold without their correction speed staying in the bodies.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/math_types.h"

namespace qhgl {

class CPhysDrivenJoint;
class CPhysEntity;
class CPhysJoint;
class CPhysJointT0;
class CPhysScene;

// One row of the constraint problem. After preparation the Jacobian and both right-hand sides are divided
// by (J M⁻¹ Jᵀ + cfm), so a sweep needs no division.
struct S_CONSTRAINT_ROW {
    float jacobian[12];        // linear A, angular A, linear B, angular B
    float invMassJacobian[12]; // M⁻¹Jᵀ in the same four groups
    float effectiveMass;
    float invDenominator;
    float denominatorRatio;
    float lower;
    float upper;
    float rhsVelocity; // constraint velocity without position correction
    float rhs;         // with position, limit and penetration correction
    float cfm;
    float frictionCoefficient;
    float invMassScaleA;
    float invMassScaleB;
    std::int32_t bodyIndexA;
    std::int32_t bodyIndexB;
    std::int32_t normalRow; // friction rows: the index of their normal row; -1 otherwise
};

// A contact point between two entities for one step: a world point on each, and the unit normal pointing
// from the first entity towards the second.
struct alignas(16) S_PHYS_CONTACT {
    CPhysEntity* entityA;
    CPhysEntity* entityB;
    S_VECTOR4 pointA;
    S_VECTOR4 pointB;
    S_VECTOR4 normal;
};

// Hinge limit violation: positive when the angle is below the minimum, negative above the maximum, 0 when
// inside. A minimum above the maximum is a wrapped range (angles at or above the minimum, or at or below the
// maximum, are inside).
float AngleLimitViolation(float angle, float minimum, float maximum);

class CPhysSolver {
public:
    // Builds the rows of the scene's joints and of `contacts`, runs the passes and leaves each body's
    // velocity changes (linear then angular, three floats each) readable by its index in the scene's entity
    // list.
    void Solve(CPhysScene& scene, const S_PHYS_CONTACT* contacts, std::uint32_t contactCount);

    const float* FirstPass(std::uint32_t body) const { return &m_firstPass[body * 6]; }
    const float* SecondPass(std::uint32_t body) const { return &m_secondPass[body * 6]; }
    const std::vector<S_CONSTRAINT_ROW>& Rows() const { return m_rows; }

    // The contacts gathered for the coming solve.
    std::vector<S_PHYS_CONTACT> m_contacts;
    // The contacts of the last step, for queries between steps.
    std::vector<S_PHYS_CONTACT> m_lastContacts;

private:
    struct S_BODY {
        float invMass;
        float invInertia[9];
        S_VECTOR4 linearVelocity;
        S_VECTOR4 angularVelocity;
        S_VECTOR4 centre;
        std::int32_t index;
    };
    const S_BODY& Body(std::int32_t index) const { return m_bodies[static_cast<std::size_t>(index)]; }
    std::int32_t AddRows(std::int32_t count, std::int32_t bodyA, std::int32_t bodyB);
    void PrepareRows(std::size_t first, std::size_t count);
    void BuildJointRows(CPhysScene& scene, CPhysJoint* joint);
    // The twist row and the two swing rows of a cone-twist joint from both joint frames (axis z, reference x)
    // and the relative angular velocity.
    void BuildConeTwistRows(const CPhysDrivenJoint& joint, std::int32_t first, const S_VECTOR4& zA,
                            const S_VECTOR4& xA, const S_VECTOR4& zB, const S_VECTOR4& xB,
                            const S_VECTOR4& wRel, float* impulses, CPhysJoint* state);
    void BuildDriveJointRows(CPhysJointT0* joint);
    void BuildContactRows(CPhysScene& scene, const S_PHYS_CONTACT& contact);
    void Sweep(std::vector<float>& velocities, bool correct);

    std::vector<S_BODY> m_bodies;
    std::vector<S_CONSTRAINT_ROW> m_rows;
    std::vector<float> m_impulses;
    std::vector<float> m_firstPass;
    std::vector<float> m_secondPass;
    // Where each joint's rows start, for storing their impulses back.
    std::vector<std::pair<CPhysJoint*, std::size_t>> m_jointRows;
    float m_h = 1.0f / 60.0f;
    float m_unitLength = 1.0f;
    float m_skinDepth = 0.005f;
    float m_restitutionThreshold = 0.0f;
    float m_warmStartResetSpeedSq = 0.1f;
};

} // namespace qhgl
