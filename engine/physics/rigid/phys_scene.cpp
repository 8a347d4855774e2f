// The rigid-body scene's entity bookkeeping and step.
#include "engine/physics/rigid/phys_scene.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/math/quaternion.h"
#include "engine/core/system.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_solver.h"

namespace qhgl {

CPhysScene::CPhysScene(IMemoryAllocator* allocator)
    : m_allocator(allocator != nullptr ? allocator : GetSystemAllocator()), m_graph(m_allocator) {}

CPhysScene::~CPhysScene() {
    delete m_solver;
    m_solver = nullptr;
    while (m_jointHead != nullptr) {
        DestroyJoint(this, m_jointHead->joint);
    }
    for (void* block = m_jointBlocks; block != nullptr;) {
        void* next = *static_cast<void**>(block);
        m_allocator->Free(block);
        block = next;
    }
    while (m_entityCount != 0) {
        DestroyEntity(m_entities[m_entityCount - 1]);
    }
    if (m_allocator != nullptr) {
        m_allocator->Free(m_entities);
        m_allocator->Free(m_pending);
    }
}

bool CPhysScene::SetAutoMass(float mass, float minimumHalfExtent) {
    if (m_running) {
        return false;
    }
    m_autoMass = mass;
    m_autoMassMinimumHalfExtent = minimumHalfExtent;
    m_autoMassOn = 1;
    return true;
}

void CPhysScene::SetUnitLength(float length) {
    m_unitLength = length;
    GetPhysEntityDefaults().sleepEnergyThreshold = 0.005f * length * length;
}

void CPhysScene::SetSceneParameters(const S_PHYS_SCENE_PARAMETERS& parameters) {
    m_gravity = parameters.gravity;
    m_gravity.w = 0.0f;
    SetUnitLength(parameters.unitLength);
    if (parameters.impulseThreshold > 0.0f) {
        GetPhysEntityDefaults().impulseThreshold = parameters.impulseThreshold;
    }
}

bool CPhysScene::ReservePointerArray(CPhysEntity*** array, std::uint32_t* capacity,
                                     std::uint32_t newCapacity) {
    if (m_allocator == nullptr) {
        return false;
    }
    auto* next = static_cast<CPhysEntity**>(
        m_allocator->Allocate(sizeof(CPhysEntity*) * static_cast<u64>(newCapacity), &kPhysicsTag));
    if (next == nullptr) {
        return false;
    }
    const std::uint32_t keep = *capacity < newCapacity ? *capacity : newCapacity;
    if (*array != nullptr && keep != 0) {
        std::memcpy(next, *array, sizeof(CPhysEntity*) * keep);
    }
    m_allocator->Free(*array);
    *array = next;
    *capacity = newCapacity;
    return true;
}

std::int32_t CPhysScene::ListPending(CPhysEntity* entity) {
    const std::uint32_t slot = m_pendingCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot >= m_pendingCapacity) {
        // Creation keeps the capacity above the entity count, so this only guards a corrupted count.
        m_pendingCount.fetch_sub(1, std::memory_order_acq_rel);
        return -1;
    }
    m_pending[slot] = entity;
    return static_cast<std::int32_t>(slot);
}

CPhysEntity* CPhysScene::CreateEntity(const S_PHYS_ENTITY_DESC& desc) {
    // The pending list can hold every entity at once, so listing never overflows.
    std::uint32_t pendingCapacity = m_pendingCapacity < 16 ? 16 : m_pendingCapacity;
    while (pendingCapacity <= m_entityCount + 1) {
        pendingCapacity *= 2;
    }
    if (pendingCapacity != m_pendingCapacity &&
        !ReservePointerArray(&m_pending, &m_pendingCapacity, pendingCapacity)) {
        return nullptr;
    }
    if (m_entityCount == m_entityCapacity &&
        !ReservePointerArray(&m_entities, &m_entityCapacity,
                             m_entityCapacity == 0 ? 16 : m_entityCapacity * 2)) {
        return nullptr;
    }
    const bool dynamic = desc.kind == PHYS_ENTITY_DYNAMIC;
    const u64 recordSize = (sizeof(CPhysEntity) + 15) / 16 * 16;
    const u64 size = recordSize + (dynamic ? sizeof(S_PHYS_ENTITY_STATE) : 0);
    auto* block = static_cast<std::uint8_t*>(m_allocator->AllocateAligned(size, 16, &kPhysicsTag));
    if (block == nullptr) {
        return nullptr;
    }
    S_PHYS_ENTITY_STATE* state = dynamic ? new (block + recordSize) S_PHYS_ENTITY_STATE : nullptr;
    auto* entity = new (block) CPhysEntity(this, desc, state);
    entity->m_id = m_serial++;
    if (desc.shape != nullptr) {
        desc.shape->SetOrientation(&desc.orientation);
        desc.shape->SetPosition(&desc.position);
    }
    entity->AttachShape(desc.shape);
    if (!dynamic) {
        entity->m_referencePosition = desc.position;
        entity->m_referenceOrientation = desc.orientation;
    }
    entity->SetShapePose(desc.position, desc.orientation);
    if (desc.shape != nullptr) {
        S_VECTOR4 h;
        desc.shape->GetLocalHalfExtents(&h);
        entity->m_characteristicSize = 2.0f * (h.x + h.y + h.z) / 3.0f;
    }
    if (m_graph.AddEntity(entity) == nullptr) {
        entity->~CPhysEntity(); // releases the shape reference it took
        m_allocator->Free(block);
        return nullptr;
    }
    if (dynamic) {
        ++m_dynamicCount;
    } else {
        ++m_kinematicCount;
    }
    m_entities[m_entityCount++] = entity;
    entity->m_sceneListNode = &m_entities[m_entityCount - 1];
    m_graphFlag = 1;
    if (m_autoMassOn != 0 && desc.massIsGiven == 0) {
        entity->FitMassToShape();
    }
    if (dynamic) {
        entity->UpdateShapePoseCache();
    }
    return entity;
}

void CPhysScene::DestroyEntity(CPhysEntity* entity) {
    if (entity == nullptr) {
        return;
    }
    if (m_solver != nullptr) {
        // Contacts given for the coming step must not outlive their entities.
        for (auto* contacts : {&m_solver->m_contacts, &m_solver->m_lastContacts}) {
            contacts->erase(std::remove_if(contacts->begin(), contacts->end(),
                                           [entity](const S_PHYS_CONTACT& c) {
                                               return c.entityA == entity || c.entityB == entity;
                                           }),
                            contacts->end());
        }
    }
    if (entity->m_state != nullptr && entity->m_state->pendingSlot >= 0 &&
        static_cast<std::uint32_t>(entity->m_state->pendingSlot) < m_pendingCapacity) {
        m_pending[entity->m_state->pendingSlot] = nullptr;
    }
    m_graph.RemoveEntity(entity);
    for (std::uint32_t i = 0; i < m_entityCount; ++i) {
        if (m_entities[i] == entity) {
            for (std::uint32_t k = i + 1; k < m_entityCount; ++k) {
                m_entities[k - 1] = m_entities[k];
            }
            --m_entityCount;
            break;
        }
    }
    if (entity->m_kind == PHYS_ENTITY_DYNAMIC) {
        --m_dynamicCount;
    } else {
        --m_kinematicCount;
    }
    m_graphFlag = 1;
    entity->~CPhysEntity();
    m_allocator->Free(entity);
}

bool CPhysScene::LinkJoint(CPhysJoint* joint) {
    if (m_jointFree == nullptr) {
        const u64 size = sizeof(void*) + sizeof(S_PHYS_JOINT_LINK) * static_cast<u64>(m_jointLinksPerBlock);
        auto* block = static_cast<std::uint8_t*>(m_allocator->Allocate(size, &kPhysicsTag));
        if (block == nullptr) {
            return false;
        }
        *reinterpret_cast<void**>(block) = m_jointBlocks;
        m_jointBlocks = block;
        auto* links = reinterpret_cast<S_PHYS_JOINT_LINK*>(block + sizeof(void*));
        for (std::uint32_t i = 0; i < m_jointLinksPerBlock; ++i) {
            links[i] =
                S_PHYS_JOINT_LINK{nullptr, nullptr, i + 1 < m_jointLinksPerBlock ? &links[i + 1] : nullptr};
        }
        m_jointFree = links;
    }
    S_PHYS_JOINT_LINK* link = m_jointFree;
    m_jointFree = link->next;
    ++m_jointLinksUsed;
    link->joint = joint;
    link->previous = nullptr;
    link->next = m_jointHead;
    if (m_jointHead != nullptr) {
        m_jointHead->previous = link;
    }
    m_jointHead = link;
    joint->m_link = link;
    ++m_jointCount;
    return true;
}

void CPhysScene::UnlinkJoint(CPhysJoint* joint) {
    S_PHYS_JOINT_LINK* link = joint != nullptr ? joint->m_link : nullptr;
    if (link == nullptr) {
        return;
    }
    if (link->previous != nullptr) {
        link->previous->next = link->next;
    } else {
        m_jointHead = link->next;
    }
    if (link->next != nullptr) {
        link->next->previous = link->previous;
    }
    link->joint = nullptr;
    link->previous = nullptr;
    link->next = m_jointFree;
    m_jointFree = link;
    --m_jointLinksUsed;
    --m_jointCount;
    joint->m_link = nullptr;
}

void CPhysScene::SetContactSource(PhysContactSource source, void* user) {
    m_contactSource = source;
    m_contactSourceUser = user;
}

bool CPhysScene::AddContact(const S_PHYS_CONTACT& contact) {
    if (contact.entityA == nullptr || contact.entityB == nullptr || contact.entityA == contact.entityB) {
        return false;
    }
    if (m_solver == nullptr) {
        m_solver = new (std::nothrow) CPhysSolver();
        if (m_solver == nullptr) {
            return false;
        }
    }
    m_solver->m_contacts.push_back(contact);
    return true;
}

std::uint32_t CPhysScene::GetContactCount() const {
    return m_solver != nullptr ? static_cast<std::uint32_t>(m_solver->m_contacts.size()) : 0u;
}

const S_PHYS_CONTACT* CPhysScene::GetLastContacts(std::uint32_t* count) const {
    if (m_solver == nullptr || m_solver->m_lastContacts.empty()) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<std::uint32_t>(m_solver->m_lastContacts.size());
    return m_solver->m_lastContacts.data();
}

namespace {

// ω = R D⁻¹ Rᵀ L with the entity's current orientation.
void AngularVelocityFromMomentum(CPhysEntity* entity, const S_VECTOR4& momentum) {
    const S_PHYS_ENTITY_STATE* s = entity->m_state;
    S_VECTOR4 local;
    const S_VECTOR4 l{momentum.x, momentum.y, momentum.z, 0.0f};
    QuaternionRotateVector(&local, &s->inverseOrientation, &l);
    local.x *= s->inverseInertia.x;
    local.y *= s->inverseInertia.y;
    local.z *= s->inverseInertia.z;
    local.w = 0.0f;
    QuaternionRotateVector(&entity->m_angularVelocity, &s->orientation, &local);
    entity->m_angularVelocity.w = 0.0f;
}

// L = R D Rᵀ ω.
S_VECTOR4 MomentumFromAngularVelocity(const CPhysEntity* entity, const S_VECTOR4& w) {
    const S_PHYS_ENTITY_STATE* s = entity->m_state;
    S_VECTOR4 local;
    const S_VECTOR4 v{w.x, w.y, w.z, 0.0f};
    QuaternionRotateVector(&local, &s->inverseOrientation, &v);
    local.x *= s->inertia.x;
    local.y *= s->inertia.y;
    local.z *= s->inertia.z;
    local.w = 0.0f;
    S_VECTOR4 out;
    QuaternionRotateVector(&out, &s->orientation, &local);
    out.w = 0.0f;
    return out;
}

bool Moves(const CPhysEntity* entity) {
    return entity->m_state != nullptr && !entity->IsImmovable() && entity->m_held == 0;
}

} // namespace

void CPhysScene::Step() {
    m_running = true;
    const float dt = m_timeStep;
    // Velocities: gravity and the accumulated impulses; torques were added to the momentum directly.
    for (std::uint32_t i = 0; i < m_entityCount; ++i) {
        CPhysEntity* entity = m_entities[i];
        S_PHYS_ENTITY_STATE* s = entity->m_state;
        if (s == nullptr || !Moves(entity)) {
            continue;
        }
        const float inverseMass = s->mass > 0.0f ? 1.0f / s->mass : 0.0f;
        S_VECTOR4& v = entity->m_linearVelocity;
        v.x += m_gravity.x * dt + s->linearImpulse.x * inverseMass;
        v.y += m_gravity.y * dt + s->linearImpulse.y * inverseMass;
        v.z += m_gravity.z * dt + s->linearImpulse.z * inverseMass;
        s->angularMomentum.x += s->angularImpulse.x;
        s->angularMomentum.y += s->angularImpulse.y;
        s->angularMomentum.z += s->angularImpulse.z;
        AngularVelocityFromMomentum(entity, s->angularMomentum);
    }

    if (m_contactSource != nullptr) {
        m_contactSource(this, m_contactSourceUser);
    }
    const std::uint32_t contactCount = GetContactCount();
    // A zero step (a paused scene) has no velocities to solve for: every correction would divide by it.
    const bool solve = dt > 0.0f && m_entityCount != 0 && (m_jointHead != nullptr || contactCount != 0);
    if (solve && m_solver == nullptr) {
        m_solver = new (std::nothrow) CPhysSolver();
    }
    const bool solved = solve && m_solver != nullptr;
    if (solved) {
        m_solver->Solve(*this, m_solver->m_contacts.data(), contactCount);
    }

    for (std::uint32_t i = 0; i < m_entityCount; ++i) {
        CPhysEntity* entity = m_entities[i];
        S_PHYS_ENTITY_STATE* s = entity->m_state;
        if (s == nullptr) {
            continue;
        }
        if (Moves(entity)) {
            // The first pass's changes move the body; the velocity it keeps is the second pass's, so the
            // position correction's speed does not stay in it.
            const float* d1 = solved ? m_solver->FirstPass(i) : nullptr;
            const float* d2 = solved ? m_solver->SecondPass(i) : nullptr;
            S_VECTOR4 momentum = s->angularMomentum;
            S_VECTOR4& v = entity->m_linearVelocity;
            S_VECTOR4& w = entity->m_angularVelocity;
            if (solved) {
                const S_VECTOR4 change =
                    MomentumFromAngularVelocity(entity, S_VECTOR4{d2[3], d2[4], d2[5], 0.0f});
                momentum =
                    S_VECTOR4{momentum.x + change.x, momentum.y + change.y, momentum.z + change.z, 0.0f};
                v.x += d1[0];
                v.y += d1[1];
                v.z += d1[2];
                w.x += d1[3];
                w.y += d1[4];
                w.z += d1[5];
            }
            entity->Integrate(dt);
            if (solved) {
                v.x += d2[0] - d1[0];
                v.y += d2[1] - d1[1];
                v.z += d2[2] - d1[2];
            }
            s->angularMomentum = momentum;
            AngularVelocityFromMomentum(entity, momentum);
        }
        s->linearImpulse = S_VECTOR4{0, 0, 0, 0};
        s->angularImpulse = S_VECTOR4{0, 0, 0, 0};
        s->pendingSlot = -1;
        entity->ProcessVelocities();
        entity->UpdateShapePoseCache();
    }
    if (m_solver != nullptr) {
        m_solver->m_lastContacts.swap(m_solver->m_contacts);
        m_solver->m_contacts.clear();
    }
    m_pendingCount.store(0, std::memory_order_release);
}

} // namespace qhgl
