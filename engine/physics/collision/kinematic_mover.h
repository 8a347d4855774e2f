// A capsule moved through a collision world by collide-and-slide: contact planes are gathered, shallow
// penetrations pushed out, the motion projected on the opposing planes and swept to the first contact.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"

namespace qhgl {

class CCollisionWorld;

struct S_MOVER_PLANE {
    S_VECTOR4 normal;
    float separation;
    float sortKey;
    u8 touched;
};

inline constexpr float kMoverSamePlaneDot = 0.9988079f;
inline constexpr u32 kMoverMaxContacts = 16;

// Fields, each an m_-prefixed member: motion, sourceAllocator, position, up, grounded, iterationLimit,
// capsule, world, contactTolerance, skinFactor, slopeLimitAngle, groundAngle, lock, planes,
// deepestCandidate, blockingCandidate. Only the world's object array is read while it moves (no arrayLock).
class CKinematicMover final : public CResource {
public:
    // Final release: runs the destructor and frees the mover; the mover's capsule is released with it.
    void DeleteThis() override;

    bool AddToWorld(CCollisionWorld* world);
    void RemoveFromWorld(CCollisionWorld* world);
    void Move(u8 flag);
    bool SetPosition(const S_VECTOR4* position);
    bool Translate(const S_VECTOR4* delta);
    S_VECTOR4* GetHalfExtents(S_VECTOR4* out) const;
    bool SetSize(const S_VECTOR4* size);
    bool SetGroupBits(u64 bits);
    bool SetGroupBit(u32 bit);
    u64 GetGroupBits() const { return m_capsule->m_groupBits; }
    s32 GetGroupNumber() const { return CollisionGroupNumber(m_capsule->m_groupBits); }
    bool SetIgnoreMask(u64 mask);
    bool AddIgnoreBit(u32 bit);
    u64 GetIgnoreMask() const { return m_capsule->m_ignoreMask; }

    void SweepAgainstObject(float* fraction, CCollisionObject* object);
    void CollectContactsFrom(CCollisionObject* object);

    S_VECTOR4 m_motion{0.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4& GetPosition() const { return m_position; }
    bool IsGrounded() const { return m_grounded != 0; }
    CCollisionObject* GetCapsule() const { return m_capsule; }
    CCollisionWorld* GetWorld() const { return m_world; }
    u64 GetPlaneCount() const { return m_planes.count; }
    const S_MOVER_PLANE* GetPlanes() const { return m_planes.items; }
    void SetSlopeLimitAngle(float degrees) { m_slopeLimitAngle = degrees; }
    void SetGroundAngle(float degrees) { m_groundAngle = degrees; }
    // The slide of the current motion over the current planes (exposed for inspection).
    S_VECTOR4 ComputeSlideMotion();
    void AppendPlane(const S_MOVER_PLANE& plane);

private:
    friend CKinematicMover* NewKinematicMover(const S_AXIS_SHAPE_DESC* capsule);
    explicit CKinematicMover(CCollisionObject* capsule);
    ~CKinematicMover() override;

    void GatherContacts();
    void ResolveMotion();
    S_VECTOR4 AxisDirection(const S_VECTOR4& point) const;
    bool IsFiltered(const CCollisionObject* object) const;
    float WorldFraction();

    IMemoryAllocator* m_sourceAllocator = nullptr;
    S_VECTOR4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    u8 m_grounded = 0;
    u64 m_iterationLimit = 5;
    CCollisionObject* m_capsule;
    CCollisionWorld* m_world = nullptr;
    float m_contactTolerance = 0.0011920929f;
    float m_skinFactor = 0.005f;
    float m_slopeLimitAngle = 90.0f;
    float m_groundAngle = 90.0f;
    u32 m_lock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    S_COLLISION_ARRAY<S_MOVER_PLANE> m_planes;
    S_MOVER_PLANE m_deepestCandidate{};
    S_MOVER_PLANE m_blockingCandidate{};
};

// Allocates the mover (count 0) around a new capsule made from the descriptor; null on failure.
CKinematicMover* NewKinematicMover(const S_AXIS_SHAPE_DESC* capsule);

// End-sphere centres of a capsule: centre -/+ half-length x axis, w 0.
void CalcCapsuleSegment(const S_CAPSULE* capsule, S_SEGMENT* out);

} // namespace qhgl
