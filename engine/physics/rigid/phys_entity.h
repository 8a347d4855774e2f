// Rigid bodies of the physics scene: the creation descriptor, the motion state, the entity record with its
// pose, velocity, force and impulse operations, and the per-step motion update (exact rotation, velocity
// limits, damping, kinetic energy and sleep counters).
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

class CCollisionObject;
class CPhysScene;
class CPhysJoint;
struct S_PHYS_GRAPH_NODE;
struct S_PHYS_ISLAND;

enum E_PHYS_ENTITY_KIND : std::int32_t {
    PHYS_ENTITY_DYNAMIC = 0,
    PHYS_ENTITY_KINEMATIC = 1,
    PHYS_ENTITY_STATELESS = 2,
};

// Mass and inertia every immovable entity counts with.
constexpr float kImmovableMass = 1e20f;

struct alignas(16) S_PHYS_ENTITY_DESC {
    S_VECTOR4 position;
    S_QUATERNION orientation;
    S_VECTOR4 massPosition;
    S_QUATERNION massOrientation;
    S_VECTOR4 linearVelocity;
    S_VECTOR4 angularVelocity;
    float inertia[3];
    float mass;
    float friction;
    float restitution;
    std::int32_t kind;
    CCollisionObject* shape;
    std::uint8_t massFrameIsLocal;
    std::uint8_t massIsGiven;
};

struct alignas(16) S_PHYS_ENTITY_STATE {
    S_VECTOR4 position; // centre of mass, w = 1
    S_QUATERNION orientation;
    S_QUATERNION inverseOrientation;
    S_VECTOR4 linearImpulse;
    S_VECTOR4 angularImpulse;
    S_VECTOR4 angularMomentum; // w = 0
    std::int32_t solverCounter;
    std::uint8_t solverByte;
    std::int32_t pendingSlot;
    S_VECTOR4 shapePosition;
    S_QUATERNION shapeOrientation;
    S_QUATERNION shapeInverseOrientation;
    float kineticEnergy;
    float previousKineticEnergy;
    std::uint8_t quietCounter;
    std::uint8_t risingCounter;
    S_VECTOR4 inertia; // principal moments, w = 1
    S_VECTOR4 inverseInertia;
    float mass;
    S_VECTOR4 savedInertia;
    float savedMass;
    float maxAngularSpeed;      // negative: the default
    float angularDamping;       // negative: the default
    float sleepEnergyThreshold; // negative: the default
    float linearDamping[4];
    float impulseThreshold; // not positive: the default
    float secondThreshold;
};

// Process-wide defaults of every scene (the scene rewrites the sleep energy and impulse thresholds).
struct S_PHYS_ENTITY_DEFAULTS {
    float maxLinearSpeed = -1.0f;
    float maxAngularSpeed = 25.132741f;
    float angularDamping = 0.99f;
    float angularRestSpeed = 0.031415928f;
    float sleepEnergyThreshold = 0.005f;
    float impulseThreshold = 0.0011920929f;
};
S_PHYS_ENTITY_DEFAULTS& GetPhysEntityDefaults();

constexpr std::uint8_t kPhysCounterCeiling = 6;
constexpr float kPhysSmallHalfAngle = 0.0011920929f;

class CPhysEntity {
public:
    // Builds the record from the descriptor; `state` is the motion state that follows the record for a
    // dynamic entity (null for the other kinds).
    CPhysEntity(CPhysScene* scene, const S_PHYS_ENTITY_DESC& desc, S_PHYS_ENTITY_STATE* state);
    // id -1, solver words cleared, the shape's reference released.
    virtual ~CPhysEntity();
    CPhysEntity(const CPhysEntity&) = delete;
    CPhysEntity& operator=(const CPhysEntity&) = delete;

    bool IsDynamic() const { return m_kind == PHYS_ENTITY_DYNAMIC; }
    // Kinematic, stateless or pinned.
    bool IsImmovable() const { return m_kind != PHYS_ENTITY_DYNAMIC || m_pinned != 0; }

    // Pose and velocity setters; each ends with the wake rule.
    virtual const S_QUATERNION* GetInverseOrientation() const;
    virtual void SetPosition(const S_VECTOR4& position);
    virtual void SetOrientation(const S_QUATERNION& orientation);
    virtual void SetPose(const S_VECTOR4& position, const S_QUATERNION& orientation);
    void SetLinearVelocity(const S_VECTOR4& v);
    void AddLinearVelocity(const S_VECTOR4& v);
    void SetAngularVelocity(const S_VECTOR4& w);
    void AddAngularVelocity(const S_VECTOR4& w);

    // Forces and torques (times the time step) and impulses; dynamic, unpinned entities only.
    void AddForce(const S_VECTOR4& force);
    void AddForceAtPosition(const S_VECTOR4& force, const S_VECTOR4& position);
    void AddTorque(const S_VECTOR4& torque);
    void AddImpulse(const S_VECTOR4& impulse);
    void AddImpulseAtPosition(const S_VECTOR4& impulse, const S_VECTOR4& position);

    // False for an entity that cannot be pinned (not dynamic, or jointed to an immovable entity).
    bool SetPinned(bool on);
    void SetHeld(bool on);
    // Clamps the shape's half extents to the scene's minimum and gives the entity the scene's automatic mass
    // with the box inertia of the clamped extents.
    void FitMassToShape();
    void UpdateInverseInertia();
    void SyncShapeFromState();
    void RebaseMassFrame(float mass, const S_VECTOR4& position, const S_QUATERNION& orientation,
                         const S_VECTOR4& inertia, const S_VECTOR4& linearVelocity,
                         const S_VECTOR4& angularMomentum, const S_VECTOR4& linearImpulse,
                         const S_VECTOR4& angularImpulse);
    void RestoreMassFrame();
    void GetOwnPose(S_VECTOR4* position, S_QUATERNION* orientation) const;
    void CopyMotionTo(CPhysEntity* target) const;

    // Joints: the first of the entity's joints, the next one after `joint` (the same one when there is no
    // other), and the removal of its breakable joints.
    CPhysJoint* GetFirstJoint() const;
    CPhysJoint* GetNextJoint(CPhysJoint* joint) const;
    void RemoveFlaggedJoints();
    // Breaks the breakable welds of the welded region within `depth` breakable welds of this entity, so it
    // falls apart into its unbreakably welded groups; false when the scratch array cannot be had.
    bool BreakJointChain(std::int32_t depth);
    // The number of contact points of the contact edge with `other` (with null, of the first contact edge).
    std::int32_t CountContactPoints(const CPhysEntity* other) const;
    // Writes, for each point of the contact edge with `other`, the witness point on this entity's side (w 0)
    // and answers their number; 0 when the two do not touch. `out` must hold CountContactPoints(other).
    std::int32_t GetContactPoints(const CPhysEntity* other, S_VECTOR4* out) const;

    // Shape.
    CCollisionObject* GetShape() const { return m_shape; }
    void AttachShape(CCollisionObject* shape);
    void SetShapePosition(const S_VECTOR4& position);
    void SetShapePose(const S_VECTOR4& position, const S_QUATERNION& orientation);
    void SetShapePoseWithInverse(const S_VECTOR4& position, const S_QUATERNION& orientation,
                                 const S_QUATERNION& inverse);
    // The shape's world pose; without a shape, the pose the entity's frames give it.
    void GetShapeWorldPose(S_VECTOR4* position, S_QUATERNION* orientation) const;

    // Motion update.
    void ComputeWorldInertia(S_MATRIX* out) const;
    void UpdateAngularMomentum();
    void GetAngularMomentum(S_VECTOR4* out) const;
    void Integrate(float dt);
    void ProcessVelocities();
    void UpdateEnergyAndSleepCounters();
    void UpdateShapePoseCache();

    // Fields (see the record's layout in the docs).
    S_QUATERNION m_inverseShapeOrientation{0, 0, 0, 1};
    CCollisionObject* m_shape = nullptr;
    std::int32_t m_baseValue = 0;
    S_VECTOR4 m_linearVelocity{};
    S_VECTOR4 m_angularVelocity{};
    S_VECTOR4 m_referencePosition{};
    S_QUATERNION m_referenceOrientation{0, 0, 0, 1};
    S_VECTOR4 m_savedReferencePosition{};
    S_QUATERNION m_savedReferenceOrientation{0, 0, 0, 1};
    S_QUATERNION m_savedInverseReferenceOrientation{0, 0, 0, 1};
    float m_friction = 0;
    float m_restitution = 0;
    float m_characteristicSize = 0;
    std::int32_t m_kind = PHYS_ENTITY_DYNAMIC;
    std::int32_t m_id = 0;
    std::int32_t m_userGroup = 0;
    std::int32_t m_reserved = 0;
    std::int16_t m_solverLevels[5] = {0, 32767, 32767, 32767, 0};
    S_PHYS_GRAPH_NODE* m_graphNode = nullptr;
    CPhysScene* m_scene = nullptr;
    S_PHYS_ENTITY_STATE* m_state = nullptr;
    void* m_sceneListNode = nullptr;
    void* m_owner = nullptr;
    std::int32_t m_ownerIndex = -1;
    std::uint64_t m_solverWords[2] = {0, 0};
    std::uint8_t m_pinned = 0;
    std::uint8_t m_clusterMember = 0;
    void* m_cluster = nullptr;
    std::uint8_t m_held = 0;
    std::uint8_t m_solverFlags[2] = {0, 1};
    float m_solverLimit = 1e20f;
    std::int32_t m_solverLimitWord = 0;
    std::uint8_t m_solverLimitByte = 0;

private:
    // Wakes the entity's sleeping island, or, for an immovable entity, the islands across its flagged edges.
    void Wake();
    // Lists the entity in the scene's pending-impulse list once its accumulated impulse passes the threshold.
    void CheckPending();
};

// The principal moments of a box of half extents a, b, c and mass m: (m/3)(b²+c²), (m/3)(a²+c²),
// (m/3)(a²+b²).
S_VECTOR4 BoxInertia(float mass, float a, float b, float c);

} // namespace qhgl
