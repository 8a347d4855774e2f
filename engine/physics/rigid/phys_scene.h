// The rigid-body scene as its entities see it: time step, unit length, automatic mass, the pending-impulse
// list, the entity list with its counts and serial numbers, the change flags, entity creation and removal,
// the joint list with its pool, the constraint graph of entities and joints, and a step that runs the
// per-entity motion update with the constraint solver of joints and contacts. Contacts come from a contact
// source the scene asks each step (the narrow phase is not part of it); islands are not kept: nothing sleeps.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/physics/rigid/phys_constraint_graph.h"

namespace qhgl {

class CPhysEntity;
class CPhysJoint;
class CPhysScene;
class CPhysSolver;
struct S_PHYS_CONTACT;
struct S_PHYS_ENTITY_DESC;

// Asked at the start of each step for the step's contact points, which it gives through AddContact.
using PhysContactSource = void (*)(CPhysScene* scene, void* user);

// A link of the scene's joint list, taken from the joint-list pool.
struct S_PHYS_JOINT_LINK {
    CPhysJoint* joint;
    S_PHYS_JOINT_LINK* previous;
    S_PHYS_JOINT_LINK* next;
};

inline constexpr AllocationTag kPhysicsTag{22};

struct alignas(16) S_PHYS_SCENE_PARAMETERS {
    S_VECTOR4 gravity;
    float unitLength;
    float impulseThreshold; // not positive: the default stays
};

class CPhysScene {
public:
    // `allocator` serves entities and lists (tag 22); null: the system's default allocator.
    explicit CPhysScene(IMemoryAllocator* allocator = nullptr);
    ~CPhysScene();
    CPhysScene(const CPhysScene&) = delete;
    CPhysScene& operator=(const CPhysScene&) = delete;

    // Refused once the scene has stepped.
    bool SetAutoMass(float mass, float minimumHalfExtent);
    // Gravity and unit length; the sleep energy default becomes 0.005 x unit length², the impulse default
    // the parameter when positive.
    void SetSceneParameters(const S_PHYS_SCENE_PARAMETERS& parameters);
    void SetUnitLength(float length);

    // Null on failure (nothing is left behind). Dynamic entities get their motion state in the same block.
    CPhysEntity* CreateEntity(const S_PHYS_ENTITY_DESC& desc);
    void DestroyEntity(CPhysEntity* entity);

    // One step of dt = the time step: per movable dynamic entity, gravity and the accumulated impulses
    // become velocity and angular momentum; the contact source gives the step's contacts; the solver finds
    // the velocity changes that hold joints and contacts; then per entity Integrate, the angular velocity
    // from the momentum, ProcessVelocities and UpdateShapePoseCache; the pending-impulse list is emptied.
    void Step();

    // The contact source (null: no contacts). Without one nothing touches: the narrow phase that would find
    // contacts between shapes is not part of the scene.
    void SetContactSource(PhysContactSource source, void* user);
    // A contact point of this step (normal from entity A towards entity B); false when either entity is null
    // or the list cannot grow.
    bool AddContact(const S_PHYS_CONTACT& contact);
    std::uint32_t GetContactCount() const;
    // The contacts the last step solved (null and 0 before the first).
    const S_PHYS_CONTACT* GetLastContacts(std::uint32_t* count) const;

    // Reallocates an array of pointers to `capacity` entries; false (array unchanged) when that fails.
    bool ReservePointerArray(CPhysEntity*** array, std::uint32_t* capacity, std::uint32_t newCapacity);
    // Takes the next slot of the pending-impulse list (atomic); -1 when the list is full.
    std::int32_t ListPending(CPhysEntity* entity);

    float m_timeStep = 1.0f / 60.0f;
    float m_unitLength = 1.0f;
    S_VECTOR4 m_gravity{0, 0, 0, 0};
    // Solver settings: sweeps per pass, skin depth (penetration allowed before recovery), one pass only
    // (position correction stays in the velocities), warm starting from last step's joint impulses.
    std::int32_t m_solverIterations = 10;
    float m_skinDepth = 0.005f;
    bool m_singlePass = false;
    bool m_warmStart = true;
    std::uint8_t m_autoMassOn = 0;
    float m_autoMass = 0;
    float m_autoMassMinimumHalfExtent = 0;
    bool m_running = false;
    std::uint8_t m_jointFlag = 1;
    std::uint8_t m_structureFlag = 1;
    std::uint8_t m_graphFlag = 1;
    std::uint32_t m_dynamicCount = 0;
    std::uint32_t m_kinematicCount = 0;
    std::int32_t m_serial = 0;

    CPhysEntity** m_pending = nullptr;
    std::atomic<std::uint32_t> m_pendingCount{0};
    std::uint32_t m_pendingCapacity = 0;
    CPhysEntity** m_entities = nullptr;
    std::uint32_t m_entityCount = 0;
    std::uint32_t m_entityCapacity = 0;

    IMemoryAllocator* GetAllocator() const { return m_allocator; }

    // Joint list: takes a link from the pool (growing it by a block of links when its free ring is empty)
    // and puts the joint at the head of the list; false when the pool cannot grow.
    bool LinkJoint(CPhysJoint* joint);
    // Returns the joint's link to the pool (nothing when it has none).
    void UnlinkJoint(CPhysJoint* joint);
    S_PHYS_JOINT_LINK* GetJointListHead() const { return m_jointHead; }
    std::uint32_t m_jointCount = 0;
    std::uint32_t m_jointLinksUsed = 0;
    std::uint32_t m_jointLinksPerBlock = 32;

private:
    IMemoryAllocator* m_allocator;

public:
    CPhysConstraintGraph m_graph;

private:
    CPhysSolver* m_solver = nullptr;
    PhysContactSource m_contactSource = nullptr;
    void* m_contactSourceUser = nullptr;
    S_PHYS_JOINT_LINK* m_jointHead = nullptr;
    S_PHYS_JOINT_LINK* m_jointFree = nullptr;
    void* m_jointBlocks = nullptr; // chain of link blocks, each led by the pointer to the next
};

} // namespace qhgl
