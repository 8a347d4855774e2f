// The physics instance of a broken model: one rigid body per fragment, a snapshot of the source object's
// draw entries so the fragments still draw after the source changes, and the blast that pushes fragments
// inside an ellipsoid. Also the deferred release queue of the physics objects and the principal-axis
// decomposition of an inertia tensor.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gfx/renderobject/displayset.h"

namespace qhgl {
class CCollisionObject;
class CCollisionObjectManager;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// What the fragments need of the physics scene; the physics layer installs it. Without one no body is
// touched: the blast pushes nothing and the release removes nothing.
class IFragmentPhysics {
public:
    virtual ~IFragmentPhysics() = default;
    virtual void RemoveBody(void* world, void* body) = 0;
    virtual void ClearWorldFlags(void* world, std::uint32_t bits) = 0;
    // The body's collision object: its centre (four floats) and half-extents (three floats).
    virtual void GetBodyShape(const void* body, float centre[4], float halfExtents[3]) = 0;
    // The orientation (quaternion) of the body's collision object.
    virtual void GetBodyOrientation(const void* body, float orientation[4]) = 0;
    virtual void ApplyImpulse(void* body, const float impulse[4], const float point[4]) = 0;
    virtual void NotifyBody(void* body, std::uint32_t value) = 0;

    // What building and breaking a fragment set needs; a physics scene that lacks them answers neutrally
    // (the world cannot be locked, no body or joint is made, no neighbour query exists, nothing touches).
    virtual bool LockWorld(void* /*world*/) { return false; }
    virtual void UnlockWorld(void* /*world*/) {}
    // A body from a fragment's 144-byte body description (position at byte 64, orientation at 80) with its
    // shape; the body takes its own reference on the shape. Null on failure.
    virtual void* CreateBody(void* /*world*/, const std::uint8_t* /*description*/,
                             qhgl::CCollisionObject* /*shape*/) {
        return nullptr;
    }
    virtual void SetBodyWakeThreshold(void* /*body*/, float /*threshold*/) {}
    virtual void SetBodyIdentity(void* /*body*/, std::uint32_t /*identity*/) {}
    // A breakable joint between two bodies at their collision-object centres; `flag` 0 joins them rigidly.
    virtual void* CreateJoint(void* /*world*/, void* /*bodyA*/, void* /*bodyB*/, std::uint8_t /*flag*/,
                              const float /*centreA*/[4], const float /*centreB*/[4]) {
        return nullptr;
    }
    virtual void RemoveJoint(void* /*world*/, void* /*joint*/) {}
    virtual void AddLinearVelocity(void* /*body*/, const float /*velocity*/[4]) {}
    // The model data's settings record applied to the world; the world's flag bits set.
    virtual void ApplyWorldSettings(void* /*world*/, const std::uint8_t* /*settings*/) {}
    virtual void SetWorldFlags(void* /*world*/, std::uint32_t /*bits*/) {}
    // The callback the world calls for a body (with the value), and the world's set-up-changed mark.
    virtual void SetBodyNotification(void* /*world*/, void (* /*callback*/)(void*), std::uint32_t /*value*/) {
    }
    virtual void MarkSetUpChanged(void* /*world*/) {}
    // Spatial query over points: null when it cannot be built; the neighbours of point i (any index but i),
    // at most `capacity` written, the number found answered.
    virtual void* BuildNeighbourQuery(const float* /*positions*/, std::uint32_t /*count*/) { return nullptr; }
    virtual std::uint32_t QueryNeighbours(void* /*query*/, std::uint32_t /*point*/, std::uint32_t* /*out*/,
                                          std::uint32_t /*capacity*/) {
        return 0;
    }
    virtual void FreeNeighbourQuery(void* /*query*/) {}
    // Whether two shapes, each placed at its position and orientation, come within the margin.
    virtual bool TestContact(const qhgl::CCollisionObject* /*a*/, const float /*positionA*/[4],
                             const float /*orientationA*/[4], const qhgl::CCollisionObject* /*b*/,
                             const float /*positionB*/[4], const float /*orientationB*/[4],
                             float /*margin*/) {
        return false;
    }
};
void SetFragmentPhysics(IFragmentPhysics* physics);

// A copy of a payload's draw entries and their body numbers, drawn in its three groups.
class CDrawEntrySnapshot final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;

    SDrawItem* m_entries = nullptr;
    std::uint32_t* m_groupNumbers = nullptr;
    std::uint32_t m_counts[kDrawGroupCount] = {};
};
// The snapshot of a "DestructionModel" object's entries (one allocation), or null without one.
CDrawEntrySnapshot* MakeDrawEntrySnapshot(CEngine* engine, const CObject* sourceObject);
void FreeDrawEntrySnapshot(CEngine* engine, CDrawEntrySnapshot* snapshot);

struct S_FRAGMENT_BODY_PARAMS {
    float values[4]; // {1.0, 1.0, 0.0, scale}
};

class CFragmentPhysicsInstance {
public:
    CObject* m_source = nullptr; // its instance is the physics world of the bodies
    void** m_bodies = nullptr;
    void** m_extras = nullptr;
    std::uint32_t* m_extraValues = nullptr;
    S_FRAGMENT_BODY_PARAMS* m_bodyParams = nullptr;
    std::uint32_t m_bodyCount = 0;
    std::uint32_t m_extraCount = 0;
    float m_one = 1.0f;
    std::uint32_t m_flags = 0; // bit 0 the caller's flag, bit 4 a scale away from 1
    float m_oneAgain = 1.0f;
    float m_pairs[8][2] = {};
    void* m_model = nullptr;
    CObject* m_sourceObject = nullptr;
    CDrawEntrySnapshot* m_snapshot = nullptr;
};

inline constexpr std::uint32_t kFragmentScaled = 0x10;

// One allocation holding the record and its arrays; null when it cannot be allocated.
CFragmentPhysicsInstance* CreateFragmentPhysicsInstance(CEngine* engine, CObject* source, void* const* bodies,
                                                        void* const* extras, const std::uint32_t* extraValues,
                                                        std::uint32_t bodyCount, std::uint32_t extraCount,
                                                        bool flag, CObject* sourceObject, float scale);
void ReleaseFragmentPhysicsInstance(CWorkerContext* context, CEngine* engine,
                                    CFragmentPhysicsInstance* record, bool clearWorldFlags = false);

// Blast parameters of a destructible object.
struct S_BLAST {
    float centre[3];
    float radii[3];
    float radiusScale;
    float strength;
    std::uint32_t notifyValue;
    std::uint32_t flags; // bit 12: notify the bodies
};
// Pushes every body inside the ellipsoid away from its centre, at a point drawn on the body's box.
void ApplyBlast(const S_BLAST& blast, const CFragmentPhysicsInstance& record, const float offset[4]);
void NotifyBodyOnce(void* body);

// A copy of a fragment's collision object grown by `scale`: a box's half-extents, a sphere's radius, a
// cylinder's or capsule's half-length and radius; a convex hull shares its data (one more reference) and
// takes the scale in its transform. Null for other kinds, without a source or when the manager has no room.
qhgl::CCollisionObject* CloneCollisionObjectScaled(qhgl::CCollisionObjectManager* manager,
                                                   const qhgl::CCollisionObject* source, float scale);
IFragmentPhysics* GetFragmentPhysics();

// A queue of objects the physics side releases later: {kind, pointer} entries behind a spin-lock word.
struct S_DEFERRED_ENTRY {
    std::uint32_t kind;
    void* pointer;
};
struct S_DEFERRED_QUEUE {
    std::atomic<std::uint32_t> lock{0};
    std::uint64_t count = 0;
    std::uint64_t capacity = 0;
    S_DEFERRED_ENTRY* entries = nullptr;
};
// Appends {2, pointer}; false when the array cannot grow (the queue is then unchanged).
bool DeferRelease(S_DEFERRED_QUEUE* queue, void* pointer, CEngine* engine);

// Jacobi rotation of a symmetric 3x3 tensor: the principal moments (fourth 1) and the rotation (quaternion)
// whose axes are the principal axes.
void PrincipalAxes(float rotation[4], float moments[4], const float tensor[3][3], std::uint32_t maxSweeps,
                   float tolerance);

} // namespace wexo::impl_qhgl
