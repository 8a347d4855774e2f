// The tracked contact spheres of a physics scene.
#include "engine/physics/physics_kinds/phys_tracked_spheres.h"

#include "engine/core/math/math.h"
#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/rigid/phys_entity.h"

namespace wexo::impl_qhgl {

namespace {

using qhgl::S_MATRIX;
using qhgl::S_VECTOR4;

constexpr qhgl::u64 kTargetGroupBit = qhgl::u64{1} << 31;
constexpr float kSphereRadiusScale = 0.55f;

// Rotation rows scaled by their axis's scale, translation in row 3.
S_MATRIX TransformMatrix(const S_VECTOR4& position, const qhgl::S_QUATERNION& rotation,
                         const S_VECTOR4& scale) {
    S_MATRIX m;
    qhgl::MatrixFromQuaternion(&m, &rotation);
    m.r[0] = qhgl::Vector4Scale(m.r[0], scale.x);
    m.r[1] = qhgl::Vector4Scale(m.r[1], scale.y);
    m.r[2] = qhgl::Vector4Scale(m.r[2], scale.z);
    m.r[0].w = m.r[1].w = m.r[2].w = 0.0f;
    m.r[3] = S_VECTOR4{position.x, position.y, position.z, 1.0f};
    return m;
}

S_MATRIX TransformMatrix(const S_TRACKED_TRANSFORM& t) {
    return TransformMatrix(t.position, t.rotation, t.scale);
}

class CSetLock {
public:
    explicit CSetLock(u32* word) : m_word(word) { qhgl::SpinLockAcquireBits(m_word, 1); }
    ~CSetLock() { qhgl::SpinLockReleaseBits(m_word, 1); }
    CSetLock(const CSetLock&) = delete;
    CSetLock& operator=(const CSetLock&) = delete;

private:
    u32* m_word;
};

} // namespace

CPhysTrackedSphereSet::~CPhysTrackedSphereSet() {
    Clear();
}

void CPhysTrackedSphereSet::FreeEntry(S_ENTRY& entry) {
    if (entry.sphere != nullptr) {
        if (m_world != nullptr) {
            m_world->LeaveGroupList(static_cast<u32>(m_listId), entry.sphere);
            m_world->RemoveObject(entry.sphere);
        }
        entry.sphere->Release();
    }
    entry = S_ENTRY{};
}

bool CPhysTrackedSphereSet::InitTrackedSpheres(qhgl::CCollisionWorld* world,
                                               qhgl::IMemoryAllocator* allocator) {
    Clear();
    CSetLock lock(&m_setLock);
    m_allocator = allocator;
    if (world == nullptr) {
        return true;
    }
    qhgl::S_COLLISION_GROUP_DESC desc;
    desc.type = qhgl::E_COLLISION_GROUP_TWO_SIDED;
    desc.reportFrame = 0;
    // Every frame of a contact is reported: a subject asks for contacts pass by pass.
    desc.flags = qhgl::kGroupFlagRepeat | qhgl::kGroupFlagAfter;
    const s32 list = world->CreateGroupList(&desc, this);
    if (list < 0) {
        return false;
    }
    world->AddReference();
    m_world = world;
    m_listId = list;
    return true;
}

void CPhysTrackedSphereSet::Clear() {
    CSetLock lock(&m_setLock);
    for (S_ENTRY& entry : m_entries) {
        FreeEntry(entry);
    }
    if (m_world != nullptr) {
        m_world->DestroyGroupList(static_cast<u32>(m_listId));
        m_world->Release();
        m_world = nullptr;
    }
    m_listId = -1;
}

s32 CPhysTrackedSphereSet::RegisterSubject(TrackedSubject* subject, float size, u32 mask) {
    CSetLock lock(&m_setLock);
    if (subject == nullptr || subject->skeletonJointCount == 0) {
        return -1;
    }
    for (u32 i = 0; i < kEntryCount; ++i) {
        S_ENTRY& entry = m_entries[i];
        if (entry.subject != nullptr) {
            continue;
        }
        entry.subject = subject;
        entry.state = 0;
        entry.mask = mask;
        if (m_world == nullptr) {
            return static_cast<s32>(i);
        }
        qhgl::CCollisionObjectManager* manager =
            qhgl::HasCollisionObjectManager() ? qhgl::GetCollisionObjectManager() : nullptr;
        const qhgl::S_SPHERE_DESC desc{S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f},
                                       S_VECTOR4{kSphereRadiusScale * size, 0.0f, 0.0f, 0.0f}};
        qhgl::CCollisionObject* sphere = manager != nullptr ? manager->CreateSphere(&desc) : nullptr;
        if (sphere == nullptr) {
            // The entry stays taken without a sphere.
            return -1;
        }
        sphere->Lock();
        sphere->m_groupBits = qhgl::u64{1} << i;
        sphere->Unlock();
        m_world->AddObject(sphere);
        sphere->Lock();
        sphere->m_ownerBody = nullptr;
        sphere->Unlock();
        m_world->JoinSide(static_cast<u32>(m_listId), sphere, 0);
        entry.sphere = sphere;
        return static_cast<s32>(i);
    }
    return -1;
}

void CPhysTrackedSphereSet::UnregisterSubject(TrackedSubject* subject) {
    CSetLock lock(&m_setLock);
    for (S_ENTRY& entry : m_entries) {
        if (entry.subject == subject) {
            FreeEntry(entry);
        }
    }
}

void CPhysTrackedSphereSet::AddTarget(qhgl::CCollisionObject* object) {
    CSetLock lock(&m_setLock);
    if (m_world == nullptr || object == nullptr) {
        return;
    }
    // Targets share group bit 31 and ignore it: they are never tested against each other.
    object->Lock();
    object->m_groupBits = kTargetGroupBit;
    object->m_ignoreMask |= kTargetGroupBit;
    object->m_ownerBody = nullptr;
    object->Unlock();
    m_world->AddObject(object);
    m_world->JoinSide(static_cast<u32>(m_listId), object, 1);
}

void CPhysTrackedSphereSet::RemoveTarget(qhgl::CCollisionObject* object) {
    CSetLock lock(&m_setLock);
    if (m_world == nullptr || object == nullptr) {
        return;
    }
    m_world->LeaveGroupList(static_cast<u32>(m_listId), object);
    m_world->RemoveObject(object);
}

void CPhysTrackedSphereSet::UpdateTrackedSpheres(bool fromPose) {
    CSetLock lock(&m_setLock);
    if (m_world == nullptr) {
        return;
    }
    for (S_ENTRY& entry : m_entries) {
        TrackedSubject* subject = entry.subject;
        if (subject == nullptr) {
            continue;
        }
        S_MATRIX m;
        if (fromPose) {
            m = TransformMatrix(subject->poseNodes[(subject->selector & 1u) != 0 ? 0 : 1]);
        } else {
            S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
            qhgl::S_QUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
            S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
            if (subject->placeable != nullptr) {
                position = subject->placeable->GetWorldPosition();
                orientation = subject->placeable->GetWorldOrientation();
                scale = subject->placeable->GetWorldScale();
            }
            const S_MATRIX placement = TransformMatrix(position, orientation, scale);
            m = qhgl::MatrixMultiply(TransformMatrix(subject->jointNode), &placement);
        }
        if (entry.sphere != nullptr) {
            entry.sphere->SetPosition(&m.r[3]);
        }
        if (subject->statusFlags != nullptr && (*subject->statusFlags & kTrackedContactRequest) != 0) {
            entry.state = 2;
        }
    }
    m_world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0);
    m_world->Dispatch(0, nullptr);
    for (S_ENTRY& entry : m_entries) {
        if (entry.subject != nullptr) {
            entry.state = 0;
            if (entry.subject->statusFlags != nullptr) {
                *entry.subject->statusFlags &= ~kTrackedContactRequest;
            }
        }
    }
}

void CPhysTrackedSphereSet::OnGroupPair(const qhgl::S_COLLISION_GROUP_LIST*, qhgl::CCollisionObject* a,
                                        qhgl::CCollisionObject* b, qhgl::s64 n, const void*) {
    if (n >= 0) {
        Notify(0, a, b);
    }
}

qhgl::u64 CPhysTrackedSphereSet::Notify(qhgl::u64, qhgl::CCollisionObject* a, qhgl::CCollisionObject* b) {
    for (S_ENTRY& entry : m_entries) {
        if (entry.subject == nullptr || entry.state != 2 || (entry.sphere != a && entry.sphere != b)) {
            continue;
        }
        qhgl::CCollisionObject* other = entry.sphere == a ? b : a;
        const auto* body = static_cast<const qhgl::CPhysEntity*>(other->m_ownerBody);
        if ((body == nullptr || (entry.mask & static_cast<u32>(body->m_userGroup)) != 0) &&
            entry.subject->contactHandler != nullptr) {
            entry.subject->contactHandler->OnTrackedSphereContact(other);
        }
        return 0;
    }
    return 0;
}

} // namespace wexo::impl_qhgl
