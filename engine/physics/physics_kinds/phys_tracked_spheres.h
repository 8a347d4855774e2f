// Tracked contact spheres: up to 31 skeletons handed in by sequences and model placeables, each one sphere
// in a small collision world of its own, moved to its subject every pass; contacts of a sphere with the
// target objects added to that world go to the subject's contact handler.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_group_table.h"

namespace qhgl {
class CCollisionObject;
class CCollisionWorld;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo::impl_qhgl {

using qhgl::s32;
using qhgl::u32;

struct S_TRACKED_TRANSFORM {
    qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_QUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
};

// The world placement of a subject's placeable.
class ITrackedPlaceable {
public:
    virtual ~ITrackedPlaceable() = default;
    virtual qhgl::S_VECTOR4 GetWorldPosition() const = 0;
    virtual qhgl::S_QUATERNION GetWorldOrientation() const = 0;
    virtual qhgl::S_VECTOR4 GetWorldScale() const = 0;
};

class ITrackedContactHandler {
public:
    virtual ~ITrackedContactHandler() = default;
    virtual void OnTrackedSphereContact(qhgl::CCollisionObject* other) = 0;
};

// What the set reads of a tracked skeleton; the caller owns it.
struct TrackedSubject {
    u32 skeletonJointCount = 0;
    S_TRACKED_TRANSFORM jointNode;
    S_TRACKED_TRANSFORM poseNodes[2];
    u32 selector = 0; // bit 0: the first pose node
    const ITrackedPlaceable* placeable = nullptr;
    u32* statusFlags = nullptr; // bit 1 asks for contact reports in the next pass; null: no status object
    ITrackedContactHandler* contactHandler = nullptr;
};

inline constexpr u32 kTrackedContactRequest = 0x2;

// Receives the two collision objects of a contact pair.
class IPhysContactListener {
public:
    virtual ~IPhysContactListener() = default;
    virtual qhgl::u64 Notify(qhgl::u64 context, qhgl::CCollisionObject* a, qhgl::CCollisionObject* b) = 0;
};

class CPhysTrackedSphereSet final : public qhgl::ICollisionGroupCallback, public IPhysContactListener {
public:
    static constexpr u32 kEntryCount = 31;

    CPhysTrackedSphereSet() = default;
    ~CPhysTrackedSphereSet() override;
    CPhysTrackedSphereSet(const CPhysTrackedSphereSet&) = delete;
    CPhysTrackedSphereSet& operator=(const CPhysTrackedSphereSet&) = delete;

    // Takes a count on `world` (dropping the old one's), registers the set's group list there and clears
    // every entry. False when the world has no room for another group list (the set keeps no world then).
    bool InitTrackedSpheres(qhgl::CCollisionWorld* world, qhgl::IMemoryAllocator* allocator);
    // Frees every entry and lets the world go.
    void Clear();

    // The entry index 0 to 30, or -1 for a skeleton without joints, a full set or a failed sphere.
    s32 RegisterSubject(TrackedSubject* subject, float size, u32 mask);
    void UnregisterSubject(TrackedSubject* subject);
    void AddTarget(qhgl::CCollisionObject* object);
    void RemoveTarget(qhgl::CCollisionObject* object);
    void RemoveTarget2(qhgl::CCollisionObject* object) { RemoveTarget(object); }
    // Moves every sphere to its subject (from the chosen pose node with `fromPose`, else from the joint node
    // under the placeable), runs the world and reports the contacts the subjects asked for.
    void UpdateTrackedSpheres(bool fromPose);

    // The contact notification: the first active entry whose sphere is a or b hands the other object to
    // its subject's handler, when that object has no body or a body of the entry's groups.
    qhgl::u64 Notify(qhgl::u64 context, qhgl::CCollisionObject* a, qhgl::CCollisionObject* b) override;
    // The group list's reports of a contact (not of its end) become notifications.
    void OnGroupPair(const qhgl::S_COLLISION_GROUP_LIST* list, qhgl::CCollisionObject* a,
                     qhgl::CCollisionObject* b, qhgl::s64 n, const void* output) override;

    const TrackedSubject* GetSubject(u32 index) const { return m_entries[index].subject; }
    qhgl::CCollisionObject* GetSphere(u32 index) const { return m_entries[index].sphere; }
    qhgl::CCollisionWorld* GetWorld() const { return m_world; }

private:
    struct S_ENTRY {
        TrackedSubject* subject = nullptr;
        qhgl::CCollisionObject* sphere = nullptr;
        u32 state = 0;
        u32 mask = 0;
    };
    void FreeEntry(S_ENTRY& entry);

    u32 m_setLock = 0;
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    qhgl::CCollisionWorld* m_world = nullptr;
    s32 m_listId = -1;
    S_ENTRY m_entries[kEntryCount];
};

} // namespace wexo::impl_qhgl
