// Kinematic mover: contact gathering, conservative-advancement sweeps against every world object, the
// slide along one plane or the crease of two, push-out of shallow penetrations.
#include "engine/physics/collision/kinematic_mover.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_dispatch.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/figure/figure_pair_queries.h"
#include "engine/physics/figure/half_space_pair_queries.h"
#include "engine/physics/figure/heightfield_query.h"
#include "engine/physics/figure/mesh_contacts.h"

namespace qhgl {

using namespace coll;

namespace {

const AllocationTag kMoverTag(kCollisionObjectTag);
constexpr float kDegToRad = 0.017453292f;

struct S_CONTACT {
    S_VECTOR4 normal;
    float separation;
};

bool SamePlane(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Vector3Dot(a, b) > kMoverSamePlaneDot;
}

S_VECTOR4 Normalized3(const S_VECTOR4& v) {
    const float len = Vector3Length(v);
    return len > 0.0f ? V4(v.x / len, v.y / len, v.z / len, 0.0f) : V4(0, 0, 0, 0);
}

} // namespace

void CalcCapsuleSegment(const S_CAPSULE* capsule, S_SEGMENT* out) {
    out->start =
        WithW(Vector4Subtract(capsule->centre, Vector4Scale(capsule->axis, capsule->halfLength)), 0.0f);
    out->end = WithW(Vector4Add(capsule->centre, Vector4Scale(capsule->axis, capsule->halfLength)), 0.0f);
}

CKinematicMover* NewKinematicMover(const S_AXIS_SHAPE_DESC* capsule) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager == nullptr || capsule == nullptr) {
        return nullptr;
    }
    void* memory = manager->GetAllocator()->AllocateAligned(sizeof(CKinematicMover), 128, &kMoverTag);
    if (memory == nullptr) {
        return nullptr;
    }
    CCollisionObject* object = manager->CreateCapsule(capsule);
    if (object == nullptr) {
        // Without its capsule the mover has nothing to move.
        manager->GetAllocator()->Free(memory);
        return nullptr;
    }
    auto* mover = new (memory) CKinematicMover(object);
    mover->m_sourceAllocator = manager->GetAllocator();
    return mover;
}

CKinematicMover::CKinematicMover(CCollisionObject* capsule) : m_capsule(capsule) {
    S_VECTOR4 centre;
    capsule->GetCenter(&centre);
    m_position = WithW(centre, 1.0f);
    capsule->SetPosition(&m_position);
}

CKinematicMover::~CKinematicMover() {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (m_planes.items != nullptr && manager != nullptr) {
        manager->FreeBlock(m_planes.items);
    }
    m_planes = {};
    if (m_capsule != nullptr) {
        m_capsule->Release();
        m_capsule = nullptr;
    }
}

void CKinematicMover::DeleteThis() {
    IMemoryAllocator* allocator = m_sourceAllocator;
    this->~CKinematicMover();
    if (allocator != nullptr) {
        allocator->Free(this);
    }
}

bool CKinematicMover::AddToWorld(CCollisionWorld* world) {
    m_world = world;
    return world->AddObject(m_capsule);
}

void CKinematicMover::RemoveFromWorld(CCollisionWorld* world) {
    if (world != nullptr && world == m_world) {
        world->RemoveObject(m_capsule);
        m_world = nullptr;
    }
}

bool CKinematicMover::SetPosition(const S_VECTOR4* position) {
    m_position = *position;
    return m_capsule->SetPosition(&m_position);
}

bool CKinematicMover::Translate(const S_VECTOR4* delta) {
    m_position = Vector4Add(m_position, *delta);
    return m_capsule->SetPosition(&m_position);
}

S_VECTOR4* CKinematicMover::GetHalfExtents(S_VECTOR4* out) const {
    return m_capsule->GetLocalHalfExtents(out);
}

bool CKinematicMover::SetSize(const S_VECTOR4* size) {
    return m_capsule->SetSize(size);
}

bool CKinematicMover::SetGroupBits(u64 bits) {
    m_capsule->Lock();
    m_capsule->m_groupBits = bits;
    m_capsule->Unlock();
    return true;
}

bool CKinematicMover::SetGroupBit(u32 bit) {
    return SetGroupBits(1ull << (bit % 64));
}

bool CKinematicMover::SetIgnoreMask(u64 mask) {
    m_capsule->Lock();
    m_capsule->m_ignoreMask = mask;
    m_capsule->Unlock();
    return true;
}

bool CKinematicMover::AddIgnoreBit(u32 bit) {
    m_capsule->Lock();
    m_capsule->m_ignoreMask |= 1ull << (bit % 64);
    m_capsule->Unlock();
    return true;
}

bool CKinematicMover::IsFiltered(const CCollisionObject* object) const {
    return object == m_capsule || (m_capsule->m_ignoreMask & object->m_groupBits) != 0 ||
           (m_capsule->m_groupBits & object->m_ignoreMask) != 0;
}

S_VECTOR4 CKinematicMover::AxisDirection(const S_VECTOR4& point) const {
    S_SEGMENT segment;
    CalcCapsuleSegment(&m_capsule->Shape().capsule, &segment);
    const S_VECTOR4 ab = Vector4Subtract(segment.end, segment.start);
    const float len2 = Vector3Dot(ab, ab);
    const float t = len2 > 0.0f ? Vector3Dot(Vector4Subtract(point, segment.start), ab) / len2 : 0.0f;
    S_VECTOR4 q;
    if (t < 0.0f) {
        q = segment.start;
    } else if (t > 1.0f) {
        q = segment.end;
    } else {
        q = Vector4Add(segment.start, Vector4Scale(ab, t));
    }
    return Normalized3(Vector4Subtract(q, point));
}

void CKinematicMover::AppendPlane(const S_MOVER_PLANE& plane) {
    if (m_planes.count == m_planes.capacity) {
        CCollisionObjectManager* manager = GetCollisionObjectManager();
        const u64 capacity = m_planes.capacity + 64;
        if (manager == nullptr ||
            !manager->GrowArray(reinterpret_cast<void**>(&m_planes.items), capacity, sizeof(S_MOVER_PLANE))) {
            return; // the plane is dropped; the mover keeps the planes it has
        }
        m_planes.capacity = capacity;
    }
    m_planes.items[m_planes.count++] = plane;
}

void CKinematicMover::CollectContactsFrom(CCollisionObject* object) {
    SpinLockAcquireBits(&m_lock, 1);
    if (IsFiltered(object)) {
        SpinLockReleaseBits(&m_lock, 1);
        return;
    }
    const S_CAPSULE& capsule = m_capsule->Shape().capsule;
    S_CONTACT contacts[kMoverMaxContacts];
    u32 count = 0;
    auto fromPoints = [&](const S_VECTOR4& a, const S_VECTOR4& b) {
        const S_VECTOR4 d = Vector4Subtract(b, a);
        const float len = Vector3Length(d);
        contacts[count].separation = -len;
        contacts[count].normal =
            len >= kCollisionTolerance ? V4(d.x / len, d.y / len, d.z / len, 0.0f) : AxisDirection(a);
        ++count;
    };
    if (object->GetShapeKind() == kShapeTriangleMesh) {
        S_VECTOR4 found[kMoverMaxContacts];
        int n = CollectCapsuleMeshPenetrations(&object->Shape().mesh, found, &capsule);
        n = n < 0 ? 0 : (n > 15 ? 15 : n);
        for (int i = 0; i < n; ++i) {
            contacts[count].normal = V4(found[i].x, found[i].y, found[i].z, 0.0f);
            contacts[count].separation = found[i].w;
            ++count;
        }
    } else {
        S_AABB a;
        S_AABB b;
        m_capsule->CalcAabb(&a);
        object->CalcAabb(&b);
        if (AabbOverlap(a, b)) {
            if (object->GetShapeKind() == kShapeHeightfield) {
                S_TRIANGLE triangles[18];
                CollectHeightfieldBlockCellTriangles(object->Shape().heightfield.data, triangles,
                                                     capsule.centre.x, capsule.centre.z);
                for (const S_TRIANGLE& triangle : triangles) {
                    if (count >= kMoverMaxContacts) {
                        break;
                    }
                    S_VECTOR4 pa{};
                    S_VECTOR4 pb{};
                    if (!FindPenetrationCapsuleTriangle(&pa, &pb, &capsule, &triangle, nullptr)) {
                        continue;
                    }
                    if (pa.y - pb.y > 0.0f &&
                        !FindPenetrationCapsuleHalfSpace(&pa, &pb, &capsule, &triangle.plane, nullptr)) {
                        continue;
                    }
                    fromPoints(pa, pb);
                }
            } else {
                S_VECTOR4 pa{};
                S_VECTOR4 pb{};
                if (CalcObjectContact(&pa, &pb, m_capsule, object, nullptr)) {
                    fromPoints(pa, pb);
                }
            }
        }
    }
    for (u32 c = 0; c < count; ++c) {
        const S_CONTACT& contact = contacts[c];
        bool isNew = true;
        for (u64 i = 0; i < m_planes.count; ++i) {
            S_MOVER_PLANE& plane = m_planes.items[i];
            if (!SamePlane(plane.normal, contact.normal)) {
                continue;
            }
            if (plane.touched == 0 || contact.separation < plane.separation) {
                plane.separation = contact.separation;
                plane.normal = contact.normal;
            }
            plane.touched = 1;
            isNew = false;
            break;
        }
        if (contact.separation < m_deepestCandidate.separation) {
            m_deepestCandidate.normal = contact.normal;
            m_deepestCandidate.separation = contact.separation;
            m_deepestCandidate.touched = isNew ? 1 : 0;
        }
    }
    SpinLockReleaseBits(&m_lock, 1);
}

void CKinematicMover::SweepAgainstObject(float* outFraction, CCollisionObject* object) {
    *outFraction = 1.0f;
    SpinLockAcquireBits(&m_lock, 1);
    if (IsFiltered(object)) {
        SpinLockReleaseBits(&m_lock, 1);
        return;
    }
    S_VECTOR4 start;
    m_capsule->GetCenter(&start);
    start.w = 0.0f;
    float fraction = 0.0f;
    S_VECTOR4 normal{};
    const float motionLength = Vector3Length(m_motion);
    auto finishMiss = [&]() {
        m_capsule->SetPosition(&start);
        *outFraction = 1.0f;
        SpinLockReleaseBits(&m_lock, 1);
    };
    const CollisionShapeKind kind = object->GetShapeKind();
    if (kind == kShapeTriangleMesh || kind == kShapeHeightfield) {
        float t = 1.0f;
        const bool hit = kind == kShapeTriangleMesh
                             ? SweepCapsuleAgainstMesh(&object->Shape().mesh, &t, &normal,
                                                       &m_capsule->Shape().capsule, &m_motion)
                             : SweepCapsuleAgainstHeightfieldFigure(&object->Shape().heightfield, &t, &normal,
                                                                    &m_capsule->Shape().capsule, &m_motion);
        if (!hit) {
            *outFraction = 1.0f;
            SpinLockReleaseBits(&m_lock, 1);
            return;
        }
        fraction = t;
        normal = WithW(normal, 0.0f);
    } else {
        S_VECTOR4 a{};
        S_VECTOR4 b{};
        for (u64 i = 0; i < m_iterationLimit; ++i) {
            if (!CalcObjectClosestPoints(&a, &b, m_capsule, object)) {
                if (!CalcObjectContact(&a, &b, m_capsule, object, nullptr)) {
                    if (i == 0) {
                        object->GetCenter(&a);
                    } else {
                        a = b;
                    }
                }
                break;
            }
            const S_VECTOR4 d = Vector4Subtract(b, a);
            const float len = Vector3Length(d);
            if (len < kCollisionTolerance) {
                break;
            }
            const float v = Vector3Dot(d, m_motion) / len;
            if (v < motionLength * 0.04f + kCollisionTolerance) {
                finishMiss();
                return;
            }
            fraction += len / v;
            if (fraction > 1.0f) {
                finishMiss();
                return;
            }
            const S_VECTOR4 moved = Vector4Add(start, Vector4Scale(m_motion, fraction));
            m_capsule->SetPosition(&moved);
        }
        normal = AxisDirection(a);
        m_capsule->SetPosition(&start);
        if (Vector3Dot(normal, m_motion) > -kCollisionZeroLength) {
            *outFraction = 1.0f;
            SpinLockReleaseBits(&m_lock, 1);
            return;
        }
    }
    const float s = motionLength * fraction;
    bool matched = false;
    for (u64 i = 0; i < m_planes.count; ++i) {
        S_MOVER_PLANE& plane = m_planes.items[i];
        if (plane.touched == 1 && SamePlane(plane.normal, normal)) {
            plane.normal = WithW(normal, 0.0f);
            if (s < m_blockingCandidate.separation) {
                m_blockingCandidate = S_MOVER_PLANE{WithW(normal, 0.0f), s, 0.0f, 0};
            }
            matched = true;
            break;
        }
    }
    if (!matched) {
        if (m_deepestCandidate.touched == 1 && SamePlane(m_deepestCandidate.normal, normal)) {
            m_deepestCandidate.normal = WithW(normal, 0.0f);
            if (s < m_blockingCandidate.separation) {
                m_blockingCandidate = S_MOVER_PLANE{WithW(normal, 0.0f), s, 0.0f, 0};
            }
        } else if (s < m_blockingCandidate.separation) {
            m_blockingCandidate = S_MOVER_PLANE{WithW(normal, 0.0f), s, 0.0f, 1};
        }
    }
    *outFraction = fraction;
    SpinLockReleaseBits(&m_lock, 1);
}

float CKinematicMover::WorldFraction() {
    float t = 1.0f;
    if (m_world != nullptr) {
        m_world->CalcMoverFraction(&t, this, 0);
    }
    return t;
}

void CKinematicMover::GatherContacts() {
    for (u64 i = 0; i < m_planes.count; ++i) {
        m_planes.items[i].touched = 0;
    }
    m_deepestCandidate.touched = 0;
    m_deepestCandidate.separation = kCollisionFltMax;
    m_blockingCandidate.touched = 0;
    m_blockingCandidate.separation = kCollisionFltMax;
    if (m_world != nullptr) {
        // The gathering looks a little beyond the surface so that resting contacts stay known.
        float& radius = m_capsule->Shape().capsule.radius;
        const float saved = radius;
        radius = saved * (1.0f + m_skinFactor);
        m_world->CollectMoverContacts(this, 0);
        radius = saved;
    }
    WorldFraction();
    u64 kept = 0;
    for (u64 i = 0; i < m_planes.count; ++i) {
        if (m_planes.items[i].touched != 0) {
            m_planes.items[kept++] = m_planes.items[i];
        }
    }
    m_planes.count = kept;
    if (m_deepestCandidate.touched == 1) {
        AppendPlane(m_deepestCandidate);
    }
    if (m_blockingCandidate.touched == 1) {
        AppendPlane(m_blockingCandidate);
    }
}

S_VECTOR4 CKinematicMover::ComputeSlideMotion() {
    const S_VECTOR4 m = m_motion;
    const float groundCos = std::cos(m_groundAngle * kDegToRad);
    m_grounded = 0;
    for (u64 i = 0; i < m_planes.count; ++i) {
        if (Vector3Dot(m_planes.items[i].normal, m_up) > groundCos) {
            m_grounded = 1;
        }
    }
    if (m_planes.count == 0) {
        return m;
    }
    u64 p = 0;
    for (u64 i = 0; i < m_planes.count; ++i) {
        m_planes.items[i].sortKey = Vector3Dot(m_planes.items[i].normal, m);
        if (m_planes.items[i].sortKey < m_planes.items[p].sortKey) {
            p = i;
        }
    }
    const S_MOVER_PLANE& P = m_planes.items[p];
    if (P.sortKey > -kCollisionTolerance) {
        return m;
    }
    const S_VECTOR4 projected = Vector4Subtract(m, Vector4Scale(P.normal, Vector3Dot(P.normal, m)));
    if (Vector3Length(projected) < kCollisionZeroLength || Vector3Dot(projected, m) < 0.0f) {
        return V4(0, 0, 0, 0);
    }
    if (m_planes.count < 2) {
        return projected;
    }
    for (u64 i = 0; i < m_planes.count; ++i) {
        if (i == p) {
            continue;
        }
        const S_MOVER_PLANE& R = m_planes.items[i];
        if (Vector3Dot(projected, R.normal) <= -m_contactTolerance) {
            const S_VECTOR4 crease = Normalized3(Vector3Cross(R.normal, P.normal));
            const S_VECTOR4 slide = Vector4Scale(crease, Vector3Dot(crease, projected));
            return Vector3Dot(slide, m) >= 0.0f ? slide : V4(0, 0, 0, 0);
        }
    }
    return projected;
}

void CKinematicMover::ResolveMotion() {
    const float requested = Vector3Length(m_motion);
    const S_VECTOR4 u = requested > 0.0f ? Vector4Scale(m_motion, 1.0f / requested) : V4(0, 0, 0, 0);
    const float slopeCos = std::cos(m_slopeLimitAngle * kDegToRad);
    S_VECTOR4 v = ComputeSlideMotion();
    float vl = Vector3Length(v);
    if (vl > kCollisionZeroLength && m_grounded == 1 &&
        Vector3Dot(Vector4Scale(v, 1.0f / vl), u) < slopeCos) {
        v = V4(0, 0, 0, 0);
    }
    S_VECTOR4 push = V4(0, 0, 0, 0);
    for (u64 i = 0; i < m_planes.count; ++i) {
        const S_MOVER_PLANE& plane = m_planes.items[i];
        if (plane.separation < -m_contactTolerance) {
            const float depth = std::fabs(plane.separation);
            const float amount =
                plane.separation >= -m_skinFactor ? 0.8f * depth : depth - 0.2f * m_skinFactor;
            push = Vector4Add(push, Vector4Scale(plane.normal, amount));
        }
    }
    m_position = Vector4Add(m_position, WithW(push, 0.0f));
    m_capsule->SetPosition(&m_position);
    m_blockingCandidate.touched = 0;
    m_blockingCandidate.separation = kCollisionFltMax;
    m_motion = v;
    float t = WorldFraction();
    if (t >= 0.2f) {
        m_motion = Vector4Scale(v, t);
        return;
    }
    if (m_blockingCandidate.touched == 1) {
        AppendPlane(m_blockingCandidate);
    }
    const S_VECTOR4 w = ComputeSlideMotion();
    if (Vector3Dot(w, u) > 0.0f) {
        v = Vector4Add(Vector4Scale(v, t), Vector4Scale(w, 1.0f - t));
    }
    vl = Vector3Length(v);
    if (vl > kCollisionZeroLength) {
        const S_VECTOR4 dir = Vector4Scale(v, 1.0f / vl);
        if (Vector3Dot(dir, u) < slopeCos &&
            Vector3Dot(dir, m_up) > std::cos((90.0f - m_slopeLimitAngle) * kDegToRad) && m_grounded == 1) {
            v = V4(0, 0, 0, 0);
        }
    }
    m_motion = v;
    t = WorldFraction();
    m_motion = Vector4Scale(v, t);
}

void CKinematicMover::Move(u8 /*flag*/) {
    GatherContacts();
    if (m_planes.count != 0) {
        ResolveMotion();
    } else {
        m_grounded = 0;
    }
    m_position = Vector4Add(m_position, m_motion);
    m_capsule->SetPosition(&m_position);
}

} // namespace qhgl
