// The physics instance of a broken model: one rigid body per fragment, a snapshot of the source object's
// draw entries so the fragments still draw after the source changes, and the blast that pushes fragments
// inside an ellipsoid. Also the deferred release queue of the physics objects and the principal-axis
// decomposition of an inertia tensor.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gfx/renderobject/displayset.h"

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
