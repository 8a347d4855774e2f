// Occluder sets: the source pool, the "_COQ" loader, the per-camera volume build and the figure tests.
#include "engine/scene/occluder_set.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/system.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

namespace {

constexpr u32 kOccluderAllocationTag = 36;
constexpr u32 kTagCOQ = 0x514F435Fu;      // "_COQ"
constexpr u32 kVersion0100 = 0x30303130u; // "0100"
constexpr float kPlanarCosine = 0.98489773f;
const S_PLANE kNeverRejecting{{0.0f, 0.0f, 0.0f, FLT_MAX}};

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A point's value on a plane (the point's w taken as 1).
float Value(const S_PLANE& plane, const S_VECTOR4& p) {
    return Dot3(plane.v, p) + plane.v.w;
}
S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
S_VECTOR4 Normalize(const S_VECTOR4& v) {
    const float length = std::sqrt(Dot3(v, v));
    return length > 0.0f ? S_VECTOR4{v.x / length, v.y / length, v.z / length, 0.0f} : S_VECTOR4{0, 0, 0, 0};
}
S_VECTOR4 Scale(const S_VECTOR4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, 0.0f};
}
S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f};
}

// The plane through the eye and the edge (a, b).
S_PLANE SidePlane(const S_VECTOR4& eye, const S_VECTOR4& a, const S_VECTOR4& b) {
    const S_VECTOR4 n = Normalize(Cross(Sub(eye, a), Sub(eye, b)));
    return S_PLANE{{n.x, n.y, n.z, -Dot3(n, eye)}};
}

// Depth of a point: minus its value on the frustum's depth plane.
float Depth(const S_FRUSTUM& frustum, const S_VECTOR4& p) {
    return -Value(frustum.planes[4], p);
}

// True when the three points lie entirely on the outer side of one frustum plane.
bool TriangleOutside(const S_FRUSTUM& frustum, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    for (const S_PLANE& plane : frustum.planes)
        if (Value(plane, a) > 0.0f && Value(plane, b) > 0.0f && Value(plane, c) > 0.0f)
            return true;
    return false;
}

u32 Label(u8 labels, int i) {
    return (labels >> (2 * i)) & 3u;
}
u8 MakeLabels(u32 f0, u32 f1, u32 f2, u32 f3) {
    return u8(f0 | f1 << 2 | f2 << 4 | f3 << 6);
}

bool EdgeOutside(const S_PLANE& viewPlane, const S_VECTOR4& a, const S_VECTOR4& b) {
    return Value(viewPlane, a) >= 0.0f && Value(viewPlane, b) >= 0.0f;
}

// Support point of a capsule or cylinder's end points pushed out by the radius across the axis.
S_VECTOR4 EndPoint(const S_VECTOR4& centre, const S_VECTOR4& axis, float halfLength, float sign) {
    return {centre.x + sign * halfLength * axis.x, centre.y + sign * halfLength * axis.y,
            centre.z + sign * halfLength * axis.z, 1.0f};
}

} // namespace

COccluderSet* COccluderSet::Create(u32 capacity, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr || capacity == 0 || capacity > 0x7FFFFFFFu / 2)
        return nullptr;
    const u64 head = (sizeof(COccluderSet) + 15) & ~u64(15);
    const u64 sources = (u64(capacity) * sizeof(S_OCCLUDER_SOURCE) + 15) & ~u64(15);
    const u64 volumes = u64(capacity) * sizeof(S_OCCLUSION_VOLUME);
    static constexpr AllocationTag kTag(kOccluderAllocationTag);
    auto* memory = static_cast<u8*>(allocator->AllocateAlignedCleared(head + sources + volumes, 16, &kTag));
    if (memory == nullptr)
        return nullptr;
    auto* set = new (memory) COccluderSet();
    set->SetReferenceCount(1);
    set->m_allocator = allocator;
    set->m_capacity = capacity;
    set->m_sources = reinterpret_cast<S_OCCLUDER_SOURCE*>(memory + head);
    set->m_volumes = reinterpret_cast<S_OCCLUSION_VOLUME*>(memory + head + sources);
    set->Reset();
    return set;
}

void COccluderSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~COccluderSet();
    allocator->Free(this);
}

void COccluderSet::Reset() {
    for (u32 i = 0; i < m_capacity; ++i) {
        m_sources[i].group = -1;
        m_sources[i].next = i + 1 < m_capacity ? 1 : 0;
        m_sources[i].previous = 0;
    }
    m_firstFree = m_sources;
    m_firstUsed = nullptr;
    m_usedCount = 0;
    m_volumeCount = 0;
    m_valid = 0;
}

S_OCCLUDER_SOURCE* COccluderSet::AllocateSource() {
    S_OCCLUDER_SOURCE* source = m_firstFree;
    if (source == nullptr)
        return nullptr;
    m_firstFree = source->next != 0 ? source + source->next : nullptr;
    source->previous = 0;
    source->next = m_firstUsed != nullptr ? s32(m_firstUsed - source) : 0;
    if (m_firstUsed != nullptr)
        m_firstUsed->previous = s32(source - m_firstUsed);
    m_firstUsed = source;
    return source;
}

S_OCCLUDER_SOURCE* COccluderSet::FreeSource(S_OCCLUDER_SOURCE* source) {
    S_OCCLUDER_SOURCE* next = source->next != 0 ? source + source->next : nullptr;
    S_OCCLUDER_SOURCE* previous = source->previous != 0 ? source + source->previous : nullptr;
    if (previous != nullptr)
        previous->next = next != nullptr ? s32(next - previous) : 0;
    else
        m_firstUsed = next;
    if (next != nullptr)
        next->previous = previous != nullptr ? s32(previous - next) : 0;
    source->group = -1;
    source->previous = 0;
    source->next = m_firstFree != nullptr ? s32(m_firstFree - source) : 0;
    m_firstFree = source;
    return next;
}

u32 COccluderSet::AddQuad(const S_VECTOR4 corners[4]) {
    S_OCCLUDER_SOURCE* source = AllocateSource();
    if (source == nullptr)
        return kNone;
    std::memcpy(source->corners, corners, sizeof source->corners);
    source->group = s32(IndexOf(source));
    source->fromFile = 0;
    source->enabled = 1;
    ++m_usedCount;
    m_valid = 0;
    return IndexOf(source);
}

u32 COccluderSet::LoadFile(IInputStream* stream, E_OCCLUDER_LOAD* reason) {
    E_OCCLUDER_LOAD local;
    E_OCCLUDER_LOAD& why = reason != nullptr ? *reason : local;
    auto refuse = [&](E_OCCLUDER_LOAD r, const char* text) {
        why = r;
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "scene", "occluder file refused: %s", text);
        return kNone;
    };
    u32 header[4];
    if (stream == nullptr || stream->Read(header, 0, sizeof header) != sizeof header)
        return refuse(E_OCCLUDER_LOAD::ShortHeader, "short header");
    if (header[0] != kTagCOQ)
        return refuse(E_OCCLUDER_LOAD::BadTag, "wrong tag");
    if (header[1] != kVersion0100)
        return refuse(E_OCCLUDER_LOAD::BadVersion, "wrong version");
    const u32 count = header[3];
    if (count == 0)
        return refuse(E_OCCLUDER_LOAD::NoQuads, "no quads");
    if (u64(header[2]) != 16 + 64 * u64(count))
        return refuse(E_OCCLUDER_LOAD::BadSize, "size does not match the quad count");
    if (count > m_capacity - m_usedCount)
        return refuse(E_OCCLUDER_LOAD::NoRoom, "fewer free sources than quads");
    const u32 group = IndexOf(m_firstFree);
    for (u32 i = 0; i < count; ++i) {
        S_OCCLUDER_SOURCE* source = AllocateSource();
        source->group = s32(group);
        source->fromFile = 1;
        source->enabled = 1;
        float values[16];
        if (stream->Read(values, 0, sizeof values) != sizeof values) {
            // Give back what the group took.
            for (S_OCCLUDER_SOURCE* s = m_firstUsed; s != nullptr;)
                s = s->group == s32(group) && s->fromFile ? FreeSource(s) : (s->next ? s + s->next : nullptr);
            return refuse(E_OCCLUDER_LOAD::ShortQuad, "short quad");
        }
        for (int c = 0; c < 4; ++c)
            source->corners[c] = S_VECTOR4{values[4 * c], values[4 * c + 1], values[4 * c + 2], 1.0f};
    }
    m_usedCount += count;
    m_valid = 0;
    why = E_OCCLUDER_LOAD::Ok;
    return group;
}

bool COccluderSet::RemoveGroup(u32 id) {
    if (id >= m_capacity || m_sources[id].group != s32(id))
        return false;
    // The whole used list is walked: a group's sources are not adjacent to its first one in list order.
    for (S_OCCLUDER_SOURCE* s = m_firstUsed; s != nullptr;) {
        if (s->group == s32(id)) {
            s = FreeSource(s);
            --m_usedCount;
        } else {
            s = s->next != 0 ? s + s->next : nullptr;
        }
    }
    m_valid = 0;
    return true;
}

bool COccluderSet::SetGroupEnabled(u32 id, bool enabled) {
    if (id >= m_capacity || m_sources[id].group != s32(id))
        return false;
    for (S_OCCLUDER_SOURCE* s = m_firstUsed; s != nullptr; s = s->next != 0 ? s + s->next : nullptr) {
        if (s->group == s32(id) && s->enabled != u8(enabled)) {
            s->enabled = enabled ? 1 : 0;
            m_valid = 0;
        }
    }
    return true;
}

S_OCCLUDER_SOURCE* COccluderSet::GetQuad(u32 id) {
    if (id >= m_capacity || m_sources[id].group != s32(id) || m_sources[id].fromFile)
        return nullptr;
    return &m_sources[id];
}

bool COccluderSet::SetQuad(u32 id, const S_VECTOR4 corners[4]) {
    S_OCCLUDER_SOURCE* source = GetQuad(id);
    if (source == nullptr)
        return false;
    if (std::memcmp(source->corners, corners, sizeof source->corners) != 0) {
        std::memcpy(source->corners, corners, sizeof source->corners);
        m_valid = 0;
    }
    return true;
}

bool COccluderSet::IsQuadPlanar(const S_VECTOR4 corners[4]) {
    const S_PLANE a = MakePlaneFromTriangle(&corners[0], &corners[1], &corners[2]);
    const S_PLANE b = MakePlaneFromTriangle(&corners[1], &corners[2], &corners[3]);
    return Dot3(a.v, b.v) >= kPlanarCosine;
}

bool COccluderSet::Build(const S_OCCLUDER_CAMERA* camera) {
    S_FRUSTUM frustum{};
    BuildFrustumFromMatrix(&frustum, &camera->viewProjection, (camera->flags & 2u) != 0,
                           kFrustumDepthZeroToOne);
    if (m_valid && std::memcmp(&frustum, &m_frustum, sizeof frustum) == 0)
        return true;
    m_frustum = frustum;
    // 2. The enabled quads in view.
    m_volumeCount = 0;
    for (S_OCCLUDER_SOURCE* s = m_firstUsed; s != nullptr; s = s->next != 0 ? s + s->next : nullptr) {
        if (!s->enabled)
            continue;
        const S_VECTOR4* c = s->corners;
        if (TriangleOutside(m_frustum, c[0], c[1], c[2]) && TriangleOutside(m_frustum, c[2], c[3], c[0]))
            continue;
        S_OCCLUSION_VOLUME& v = m_volumes[m_volumeCount++];
        v = S_OCCLUSION_VOLUME{};
        v.quad = MakePlaneFromTriangle(&c[0], &c[1], &c[2]);
        v.source = s;
        v.key = FLT_MAX;
        for (int i = 0; i < 4; ++i)
            v.key = std::min(v.key, Depth(m_frustum, c[i]));
    }
    // 3. Nearest first.
    std::stable_sort(m_volumes, m_volumes + m_volumeCount,
                     [](const S_OCCLUSION_VOLUME& a, const S_OCCLUSION_VOLUME& b) { return a.key < b.key; });
    // 4. Side planes through the eye.
    const S_VECTOR4& e = camera->eye;
    for (u32 i = 0; i < m_volumeCount; ++i) {
        S_OCCLUSION_VOLUME& v = m_volumes[i];
        const S_VECTOR4* c = v.source->corners;
        if (Value(v.quad, e) < 0.0f) {
            v.labels = MakeLabels(3, 0, 2, 1);
            v.sides[0] = SidePlane(e, c[2], c[3]);
            v.sides[1] = SidePlane(e, c[0], c[1]);
            v.sides[2] = SidePlane(e, c[3], c[0]);
            v.sides[3] = SidePlane(e, c[1], c[2]);
        } else {
            v.quad.v = S_VECTOR4{-v.quad.v.x, -v.quad.v.y, -v.quad.v.z, -v.quad.v.w};
            v.labels = MakeLabels(0, 3, 1, 2);
            v.sides[0] = SidePlane(e, c[1], c[0]);
            v.sides[1] = SidePlane(e, c[3], c[2]);
            v.sides[2] = SidePlane(e, c[0], c[3]);
            v.sides[3] = SidePlane(e, c[2], c[1]);
        }
    }
    // 5. Volumes inside a nearer one go.
    for (u32 i = 0; i < m_volumeCount; ++i) {
        if (m_volumes[i].redundant)
            continue;
        for (u32 j = i + 1; j < m_volumeCount; ++j)
            if (!m_volumes[j].redundant &&
                PointsInsideVolume(m_volumes[i], m_volumes[j].source->corners, 4, 0.0f))
                m_volumes[j].redundant = 1;
    }
    m_volumeCount = u32(std::remove_if(m_volumes, m_volumes + m_volumeCount,
                                       [](const S_OCCLUSION_VOLUME& v) { return v.redundant != 0; }) -
                        m_volumes);
    // 6. Orientation: the side planes ordered by the camera's left, bottom, right and top.
    if (m_volumeCount != 0) {
        const S_VECTOR4 f = Normalize(Sub(camera->target, camera->eye));
        const S_VECTOR4 side = Normalize(Cross(f, camera->up));
        const S_VECTOR4 w = Cross(side, f);
        const S_VECTOR4 basis[4] = {Scale(w, -1.0f), Scale(side, -1.0f), w, side};
        static constexpr int kRows[4][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}};
        static constexpr int kPlanes[4][4] = {{0, 1, 2, 3}, {3, 2, 0, 1}, {1, 0, 3, 2}, {2, 3, 1, 0}};
        // New labels f0..f3 as old label positions, so that each side keeps the corners of its edge.
        static constexpr int kLabels[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
        for (u32 i = 0; i < m_volumeCount; ++i) {
            S_OCCLUSION_VOLUME& v = m_volumes[i];
            int best = 0;
            float bestScore = -100.0f;
            for (int r = 0; r < 4; ++r) {
                const int* t = kRows[r];
                const float score = Dot3(v.sides[2].v, basis[t[0]]) + Dot3(v.sides[1].v, basis[t[1]]) +
                                    Dot3(v.sides[3].v, basis[t[2]]) + Dot3(v.sides[0].v, basis[t[3]]);
                if (score > bestScore) {
                    bestScore = score;
                    best = r;
                }
            }
            if (best != 0) {
                const S_OCCLUSION_VOLUME old = v;
                for (int k = 0; k < 4; ++k)
                    v.sides[k] = old.sides[kPlanes[best][k]];
                v.labels =
                    MakeLabels(Label(old.labels, kLabels[best][0]), Label(old.labels, kLabels[best][1]),
                               Label(old.labels, kLabels[best][2]), Label(old.labels, kLabels[best][3]));
            }
        }
    }
    // 7. Side planes the view frustum makes unnecessary.
    for (u32 i = 0; i < m_volumeCount; ++i) {
        S_OCCLUSION_VOLUME& v = m_volumes[i];
        const S_VECTOR4* c = v.source->corners;
        const S_VECTOR4& o = c[Label(v.labels, 0)];
        const S_VECTOR4& t = c[Label(v.labels, 1)];
        const S_VECTOR4& q = c[Label(v.labels, 2)];
        const S_VECTOR4& p = c[Label(v.labels, 3)];
        auto trim = [](S_PLANE& a, S_PLANE& b, bool aOut, bool bOut) {
            if (aOut && bOut) {
                a = kNeverRejecting;
                b = kNeverRejecting;
            } else if (aOut) {
                a = b;
            } else if (bOut) {
                b = a;
            }
        };
        trim(v.sides[0], v.sides[1], EdgeOutside(m_frustum.planes[0], o, q),
             EdgeOutside(m_frustum.planes[1], t, p));
        trim(v.sides[2], v.sides[3], EdgeOutside(m_frustum.planes[3], o, t),
             EdgeOutside(m_frustum.planes[2], q, p));
    }
    m_valid = 1;
    return true;
}

bool COccluderSet::PointsInsideVolume(const S_OCCLUSION_VOLUME& volume, const S_VECTOR4* points, u32 count,
                                      float margin) {
    for (u32 i = 0; i < count; ++i) {
        if (Value(volume.quad, points[i]) <= margin)
            return false;
        for (const S_PLANE& side : volume.sides)
            if (Value(side, points[i]) <= margin)
                return false;
    }
    return true;
}

template <class Support, class Inside> bool COccluderSet::IsOccludedBy(Support support, Inside inside) const {
    if (!m_valid || m_volumeCount == 0)
        return false;
    const S_PLANE& depthPlane = m_frustum.planes[4];
    const float depth = -Value(depthPlane, support(depthPlane.v));
    for (u32 i = 0; i < m_volumeCount; ++i) {
        if (m_volumes[i].key > depth)
            return false;
        if (inside(m_volumes[i]))
            return true;
    }
    return false;
}

bool COccluderSet::IsOccluded(const S_SPHERE& sphere) const {
    const S_VECTOR4 centre{sphere.centre.x, sphere.centre.y, sphere.centre.z, 1.0f};
    return IsOccludedBy(
        [&](const S_VECTOR4& n) { return Add(centre, Scale(Normalize(n), sphere.radius)); },
        [&](const S_OCCLUSION_VOLUME& v) { return PointsInsideVolume(v, &centre, 1, sphere.radius); });
}

bool COccluderSet::IsOccluded(const S_CAPSULE& capsule) const {
    const S_VECTOR4 ends[2] = {EndPoint(capsule.centre, capsule.axis, capsule.halfLength, -1.0f),
                               EndPoint(capsule.centre, capsule.axis, capsule.halfLength, 1.0f)};
    return IsOccludedBy(
        [&](const S_VECTOR4& n) {
            const S_VECTOR4& end = Dot3(ends[0], n) >= Dot3(ends[1], n) ? ends[0] : ends[1];
            return Add(end, Scale(Normalize(n), capsule.radius));
        },
        [&](const S_OCCLUSION_VOLUME& v) { return PointsInsideVolume(v, ends, 2, capsule.radius); });
}

bool COccluderSet::IsOccluded(const S_CYLINDER& cylinder) const {
    const S_VECTOR4 ends[2] = {EndPoint(cylinder.centre, cylinder.axis, cylinder.halfLength, -1.0f),
                               EndPoint(cylinder.centre, cylinder.axis, cylinder.halfLength, 1.0f)};
    const S_VECTOR4& axis = cylinder.axis;
    return IsOccludedBy(
        [&](const S_VECTOR4& n) {
            const S_VECTOR4& end = Dot3(ends[0], n) >= Dot3(ends[1], n) ? ends[0] : ends[1];
            // The rim point farthest along n: n with its axis part removed.
            const S_VECTOR4 across = Normalize(Sub(n, Scale(axis, Dot3(n, axis))));
            return Add(end, Scale(across, cylinder.radius));
        },
        [&](const S_OCCLUSION_VOLUME& v) {
            const S_PLANE* planes[5] = {&v.quad, &v.sides[0], &v.sides[1], &v.sides[2], &v.sides[3]};
            for (const S_PLANE* plane : planes) {
                const float along = Dot3(plane->v, axis);
                const float reach = cylinder.radius * std::sqrt(std::max(0.0f, 1.0f - along * along));
                if (Value(*plane, ends[0]) <= reach || Value(*plane, ends[1]) <= reach)
                    return false;
            }
            return true;
        });
}

bool COccluderSet::IsOccluded(const S_AABB& box) const {
    auto supportOf = [&](const S_VECTOR4& n) {
        return S_VECTOR4{n.x >= 0 ? box.max.x : box.min.x, n.y >= 0 ? box.max.y : box.min.y,
                         n.z >= 0 ? box.max.z : box.min.z, 1.0f};
    };
    return IsOccludedBy(supportOf, [&](const S_OCCLUSION_VOLUME& v) {
        const S_PLANE* planes[5] = {&v.quad, &v.sides[0], &v.sides[1], &v.sides[2], &v.sides[3]};
        for (const S_PLANE* plane : planes) {
            if (plane->v.x == 0.0f && plane->v.y == 0.0f && plane->v.z == 0.0f)
                continue;
            // Entirely on the positive side: the point farthest against the normal is positive.
            const S_VECTOR4 back{-plane->v.x, -plane->v.y, -plane->v.z, 0.0f};
            if (Value(*plane, supportOf(back)) <= 0.0f)
                return false;
        }
        return true;
    });
}

} // namespace qhgl
