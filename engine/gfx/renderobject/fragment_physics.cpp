// Fragment physics instances: creation and release of the record, the draw-entry snapshot, the blast
// impulse, the deferred release queue and the principal axes of an inertia tensor.
#include "engine/gfx/renderobject/fragment_physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/result.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<IFragmentPhysics*> g_physics{nullptr};
constexpr float kEpsilon = 1.1920929e-05f;

std::uint64_t AlignUp(std::uint64_t n) {
    return (n + 15) & ~std::uint64_t(15);
}

} // namespace

void SetFragmentPhysics(IFragmentPhysics* physics) {
    g_physics.store(physics, std::memory_order_release);
}

void CDrawEntrySnapshot::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                        std::uint32_t* count) const {
    *entries = nullptr;
    *count = 0;
    if (group >= kDrawGroupCount) {
        return;
    }
    const std::uint32_t first = group == 0 ? 0u : group == 1 ? m_counts[0] : m_counts[0] + m_counts[1];
    *entries = m_entries + first;
    *count = m_counts[group];
}

CDrawEntrySnapshot* MakeDrawEntrySnapshot(CEngine* engine, const CObject* sourceObject) {
    const auto* payload = sourceObject != nullptr
                              ? dynamic_cast<const CDestructionModelDisplayset*>(
                                    static_cast<const CDisplayset*>(sourceObject->m_instance))
                              : nullptr;
    if (payload == nullptr || payload->m_drawEntries == nullptr) {
        return nullptr;
    }
    const std::uint64_t n =
        std::uint64_t(payload->m_groupCount0) + payload->m_groupCount1 + payload->m_groupCount2;
    const std::uint64_t head = AlignUp(sizeof(CDrawEntrySnapshot));
    void* block = engine->GetObjectAllocator()->AllocateAligned(
        head + n * sizeof(SDrawItem) + n * sizeof(std::uint32_t), 16, &kFrameworkTag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* snapshot = new (block) CDrawEntrySnapshot();
    auto* bytes = static_cast<std::uint8_t*>(block);
    snapshot->m_entries = reinterpret_cast<SDrawItem*>(bytes + head);
    snapshot->m_groupNumbers = reinterpret_cast<std::uint32_t*>(bytes + head + n * sizeof(SDrawItem));
    std::copy_n(payload->m_drawEntries, n, snapshot->m_entries);
    if (payload->m_entryBody != nullptr) {
        std::copy_n(payload->m_entryBody, n, snapshot->m_groupNumbers);
    } else {
        std::fill_n(snapshot->m_groupNumbers, n, 0u);
    }
    snapshot->m_counts[0] = payload->m_groupCount0;
    snapshot->m_counts[1] = payload->m_groupCount1;
    snapshot->m_counts[2] = payload->m_groupCount2;
    return snapshot;
}

void FreeDrawEntrySnapshot(CEngine* engine, CDrawEntrySnapshot* snapshot) {
    if (snapshot != nullptr) {
        snapshot->m_entries = nullptr;
        snapshot->m_groupNumbers = nullptr;
        snapshot->~CDrawEntrySnapshot();
        engine->GetObjectAllocator()->Free(snapshot);
    }
}

CFragmentPhysicsInstance* CreateFragmentPhysicsInstance(CEngine* engine, CObject* source, void* const* bodies,
                                                        void* const* extras, const std::uint32_t* extraValues,
                                                        std::uint32_t bodyCount, std::uint32_t extraCount,
                                                        bool flag, CObject* sourceObject, float scale) {
    const std::uint64_t head = AlignUp(sizeof(CFragmentPhysicsInstance));
    const std::uint64_t bodyBytes = AlignUp(std::uint64_t(bodyCount) * sizeof(void*));
    const std::uint64_t extraBytes = AlignUp(std::uint64_t(extraCount) * sizeof(void*));
    const std::uint64_t valueBytes = AlignUp(std::uint64_t(extraCount) * 4);
    const std::uint64_t paramBytes = std::uint64_t(bodyCount) * sizeof(S_FRAGMENT_BODY_PARAMS);
    void* block = engine->GetObjectAllocator()->AllocateAlignedCleared(
        head + bodyBytes + extraBytes + valueBytes + paramBytes, 16, &kFrameworkTag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* record = new (block) CFragmentPhysicsInstance();
    auto* bytes = static_cast<std::uint8_t*>(block);
    record->m_source = source;
    record->m_bodies = reinterpret_cast<void**>(bytes + head);
    record->m_extras = reinterpret_cast<void**>(bytes + head + bodyBytes);
    record->m_extraValues = reinterpret_cast<std::uint32_t*>(bytes + head + bodyBytes + extraBytes);
    record->m_bodyParams =
        reinterpret_cast<S_FRAGMENT_BODY_PARAMS*>(bytes + head + bodyBytes + extraBytes + valueBytes);
    record->m_bodyCount = bodyCount;
    record->m_extraCount = extraCount;
    for (auto& pair : record->m_pairs) {
        pair[0] = pair[1] = 1.0f;
    }
    for (std::uint32_t i = 0; i < bodyCount; ++i) {
        record->m_bodies[i] = bodies != nullptr ? bodies[i] : nullptr;
        record->m_bodyParams[i] = {{1.0f, 1.0f, 0.0f, scale}};
    }
    for (std::uint32_t i = 0; i < extraCount; ++i) {
        record->m_extras[i] = extras != nullptr ? extras[i] : nullptr;
        record->m_extraValues[i] = extraValues != nullptr ? extraValues[i] : 0u;
    }
    record->m_flags = (flag ? 1u : 0u) | (scale < 0.9999881f || scale > 1.0000119f ? kFragmentScaled : 0u);
    if (sourceObject != nullptr) {
        sourceObject->AddRef();
        record->m_sourceObject = sourceObject;
        record->m_snapshot = MakeDrawEntrySnapshot(engine, sourceObject);
    }
    return record;
}

void ReleaseFragmentPhysicsInstance(CWorkerContext* context, CEngine* engine,
                                    CFragmentPhysicsInstance* record, bool clearWorldFlags) {
    if (record == nullptr) {
        return;
    }
    IFragmentPhysics* physics = g_physics.load(std::memory_order_acquire);
    void* world = record->m_source != nullptr ? record->m_source->m_instance : nullptr;
    if (clearWorldFlags && physics != nullptr && world != nullptr) {
        physics->ClearWorldFlags(world, 0x3);
    }
    FreeDrawEntrySnapshot(engine, record->m_snapshot);
    record->m_snapshot = nullptr;
    // The fragments' model belongs to the placeable that attached it; the record only forgets it.
    record->m_model = nullptr;
    for (std::uint32_t i = 0; i < record->m_bodyCount; ++i) {
        if (record->m_bodies[i] != nullptr && physics != nullptr && world != nullptr) {
            physics->RemoveBody(world, record->m_bodies[i]);
        }
        record->m_bodies[i] = nullptr;
    }
    if (CObject* source = record->m_sourceObject) {
        if (source->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(source->m_heldReference, context, engine);
        } else {
            source->Release(context, engine);
        }
        record->m_sourceObject = nullptr;
    }
    record->~CFragmentPhysicsInstance();
    engine->GetObjectAllocator()->Free(record);
}

void ApplyBlast(const S_BLAST& blast, const CFragmentPhysicsInstance& record, const float offset[4]) {
    IFragmentPhysics* physics = g_physics.load(std::memory_order_acquire);
    if (physics == nullptr) {
        return;
    }
    const float c[3] = {blast.centre[0] + offset[0], blast.centre[1] + offset[1],
                        blast.centre[2] + offset[2]};
    const float r[3] = {blast.radiusScale * blast.radii[0], blast.radiusScale * blast.radii[1],
                        blast.radiusScale * blast.radii[2]};
    std::uint32_t seed = 0;
    for (std::uint32_t b = 0; b < record.m_bodyCount; ++b) {
        void* body = record.m_bodies[b];
        if (body == nullptr) {
            continue;
        }
        float p[4] = {}, e[3] = {};
        physics->GetBodyShape(body, p, e);
        float d[4] = {p[0] - c[0], p[1] - c[1], p[2] - c[2], p[3] - offset[3]};
        const float q =
            (d[0] / r[0]) * (d[0] / r[0]) + (d[1] / r[1]) * (d[1] / r[1]) + (d[2] / r[2]) * (d[2] / r[2]);
        if (!(q <= 1.0f)) {
            continue;
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        float direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        if (std::fabs(length) > kEpsilon) {
            for (float& component : d) {
                component /= length;
            }
            std::copy_n(d, 4, direction);
        }
        if ((blast.flags & 0x1000u) != 0) {
            physics->NotifyBody(body, blast.notifyValue);
        }
        if (std::fabs(blast.strength) > kEpsilon) {
            std::uint32_t x[3];
            std::uint32_t state = seed;
            for (std::uint32_t& value : x) {
                state = 69069u * state + 1u;
                value = state;
            }
            // x3 for X, x2 for Y, x1 for Z; a non-zero extent gives +e or -e.
            const std::uint32_t draws[3] = {x[2], x[1], x[0]};
            float point[4] = {p[0], p[1], p[2], p[3]};
            for (int axis = 0; axis < 3; ++axis) {
                const float extent = std::fabs(e[axis]);
                float v = (float(draws[axis] >> 16) / 65535.0f - 0.5f) * extent;
                if (std::fabs(v) < extent) {
                    v = std::copysign(extent, v);
                }
                point[axis] += v;
            }
            const float impulse[4] = {direction[0] * blast.strength, direction[1] * blast.strength,
                                      direction[2] * blast.strength, direction[3] * blast.strength};
            physics->ApplyImpulse(body, impulse, point);
            seed = x[2];
        }
    }
}

IFragmentPhysics* GetFragmentPhysics() {
    return g_physics.load(std::memory_order_acquire);
}

void NotifyBodyOnce(void* body) {
    if (IFragmentPhysics* physics = g_physics.load(std::memory_order_acquire)) {
        physics->NotifyBody(body, 1);
    }
}

qhgl::CCollisionObject* CloneCollisionObjectScaled(qhgl::CCollisionObjectManager* manager,
                                                   const qhgl::CCollisionObject* source, float scale) {
    if (manager == nullptr || source == nullptr) {
        return nullptr;
    }
    const qhgl::CollisionShapeKind kind = source->GetShapeKind();
    if (kind != qhgl::kShapeBox && kind != qhgl::kShapeSphere && kind != qhgl::kShapeCylinder &&
        kind != qhgl::kShapeCapsule && kind != qhgl::kShapeConvexHull) {
        return nullptr;
    }
    // The manager's copy keeps centre, orientation and groups and takes a reference on shared hull data.
    qhgl::CCollisionObject* copy = manager->Clone(source);
    if (copy == nullptr) {
        return nullptr;
    }
    qhgl::U_COLLISION_SHAPE& shape = copy->Shape();
    switch (kind) {
    case qhgl::kShapeBox:
        shape.box.halfExtents.x *= scale;
        shape.box.halfExtents.y *= scale;
        shape.box.halfExtents.z *= scale;
        break;
    case qhgl::kShapeSphere:
        shape.sphere.radius *= scale;
        break;
    case qhgl::kShapeCylinder:
        shape.cylinder.halfLength *= scale;
        shape.cylinder.radius *= scale;
        break;
    case qhgl::kShapeCapsule:
        shape.capsule.halfLength *= scale;
        shape.capsule.radius *= scale;
        break;
    default:
        shape.hull.scale = scale;
        break;
    }
    return copy;
}

bool DeferRelease(S_DEFERRED_QUEUE* queue, void* pointer, CEngine* engine) {
    std::uint32_t expected = 0;
    while (!queue->lock.compare_exchange_weak(expected, 1u, std::memory_order_acquire)) {
        expected = 0;
    }
    bool appended = true;
    if (queue->count + 1 > queue->capacity) {
        const std::uint64_t grow = (queue->count + 1 - queue->capacity + 63) / 64 * 64;
        auto* grown = static_cast<S_DEFERRED_ENTRY*>(engine->GetObjectAllocator()->Allocate(
            (queue->capacity + grow) * sizeof(S_DEFERRED_ENTRY), &kFrameworkTag));
        if (grown == nullptr) {
            appended = false;
        } else {
            std::copy_n(queue->entries, queue->count, grown);
            engine->GetObjectAllocator()->Free(queue->entries);
            queue->entries = grown;
            queue->capacity += grow;
        }
    }
    if (appended) {
        queue->entries[queue->count++] = {2, pointer};
    }
    queue->lock.store(0, std::memory_order_release);
    return appended;
}

void PrincipalAxes(float rotation[4], float moments[4], const float tensor[3][3], std::uint32_t maxSweeps,
                   float tolerance) {
    double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[i][j] = tensor[i][j];
        }
    }
    for (std::uint32_t sweep = 0; sweep < maxSweeps; ++sweep) {
        int p = 0, q = 1;
        double largest = std::fabs(a[0][1]);
        for (const auto& [i, j] : {std::pair{0, 2}, std::pair{1, 2}}) {
            if (std::fabs(a[i][j]) > largest) {
                largest = std::fabs(a[i][j]);
                p = i, q = j;
            }
        }
        const double smallest = std::min({std::fabs(a[0][0]), std::fabs(a[1][1]), std::fabs(a[2][2])});
        if (smallest > 0.0 ? double(tolerance) > largest / smallest : largest == 0.0) {
            break;
        }
        const double theta = std::atan2(-2.0 * a[p][q], a[p][p] - a[q][q]) / 2.0;
        const double cs = std::cos(theta), sn = std::sin(theta);
        double j[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        j[p][p] = cs, j[q][q] = cs, j[p][q] = sn, j[q][p] = -sn;
        double t[3][3] = {}, next[3][3] = {}, vj[3][3] = {};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < 3; ++k) {
                    t[r][c] += a[r][k] * j[k][c];
                    vj[r][c] += v[r][k] * j[k][c];
                }
            }
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < 3; ++k) {
                    next[r][c] += j[k][r] * t[k][c];
                }
            }
        }
        std::memcpy(a, next, sizeof a);
        std::memcpy(v, vj, sizeof v);
    }
    moments[0] = float(a[0][0]);
    moments[1] = float(a[1][1]);
    moments[2] = float(a[2][2]);
    moments[3] = 1.0f;
    // An orthonormal frame from the first two axes, then its quaternion.
    double x[3] = {v[0][0], v[1][0], v[2][0]}, y[3] = {v[0][1], v[1][1], v[2][1]};
    const auto normalise = [](double* w) {
        const double n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        for (int i = 0; i < 3; ++i) {
            w[i] = n > 0.0 ? w[i] / n : 0.0;
        }
    };
    normalise(x);
    double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    normalise(z);
    y[0] = z[1] * x[2] - z[2] * x[1], y[1] = z[2] * x[0] - z[0] * x[2], y[2] = z[0] * x[1] - z[1] * x[0];
    const double m[3][3] = {{x[0], y[0], z[0]}, {x[1], y[1], z[1]}, {x[2], y[2], z[2]}};
    const double trace = m[0][0] + m[1][1] + m[2][2];
    double w, qx, qy, qz;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s, qx = (m[2][1] - m[1][2]) / s, qy = (m[0][2] - m[2][0]) / s,
        qz = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        w = (m[2][1] - m[1][2]) / s, qx = 0.25 * s, qy = (m[0][1] + m[1][0]) / s,
        qz = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        w = (m[0][2] - m[2][0]) / s, qx = (m[0][1] + m[1][0]) / s, qy = 0.25 * s,
        qz = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        w = (m[1][0] - m[0][1]) / s, qx = (m[0][2] + m[2][0]) / s, qy = (m[1][2] + m[2][1]) / s,
        qz = 0.25 * s;
    }
    rotation[0] = float(qx);
    rotation[1] = float(qy);
    rotation[2] = float(qz);
    rotation[3] = float(w);
}

} // namespace wexo::impl_qhgl
