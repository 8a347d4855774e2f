// The fracture mesh cutter: work-block carving, loading, plane extraction, small mesh operations and the
// convex cell cut.
#include "engine/physics/rigid/fracture_mesh_cutter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"

namespace qhgl {

namespace {

constexpr AllocationTag kCutterTag{42};
constexpr float kWeldDistanceSquared = 0.00001f;
constexpr float kMergeDistanceSquared = 0.00001f;
constexpr float kClipThird = 0.33333f;

bool NearZero(float v) {
    return v >= -kFractureEpsilon && v <= kFractureEpsilon;
}

S_VECTOR4 Sub3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

float Distance(const S_FRACTURE_PLANE& plane, const S_VECTOR4& x) {
    return Vector3Dot(plane.normal, x) - Vector3Dot(plane.normal, plane.point);
}

bool IsParallel(float dot) {
    return (dot >= 0.9999881f && dot <= 1.0000119f) || (dot >= -1.0000119f && dot <= -0.9999881f);
}

bool Collinear(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
    const S_VECTOR4 cross = Vector3Cross(Sub3(b, a), Sub3(c, b));
    return NearZero(cross.x) && NearZero(cross.y) && NearZero(cross.z);
}

std::int32_t Scaled(std::int32_t hint, float factor, float scale, std::int32_t minimum) {
    const double value = std::trunc(static_cast<double>(hint) * factor * scale);
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(minimum), 32767.0));
}

} // namespace

// Byte offsets of every array of a carved block; 0-sized streams are absent.
struct CFractureMeshCutter::S_LAYOUT {
    std::int32_t capacity;
    std::int32_t cutPoints;
    std::uint64_t positions[2];
    std::uint64_t cutPointList;
    std::uint64_t normals[2], tangents[2], binormals[2], colours[2], uv0[2], uv1[2];
    bool hasNormals, hasTangents, hasBinormals, hasColours, hasUv0, hasUv1;
    std::uint64_t planes;
    std::uint64_t scratch;
    std::uint64_t indices[2];
    std::uint64_t ids[2];
    std::uint64_t remap;
    std::uint64_t total;
};

void CFractureMeshCutter::Initialize() {
    m_allocator = nullptr;
    m_source = m_cell = nullptr;
    m_sourceTransform = MatrixIdentity();
    m_cellTransform = MatrixIdentity();
    m_buffers[0] = S_FRACTURE_MESH{};
    m_buffers[1] = S_FRACTURE_MESH{};
    m_currentIndex = 0;
    m_current = &m_buffers[0];
    m_cutPoints = nullptr;
    m_remap = nullptr;
    m_planes = nullptr;
    m_scratch = nullptr;
    m_capProjection = nullptr;
    m_planeCount = 0;
    m_classifiedVertexCount = m_classifiedIndexCount = 0;
    m_capacity = m_cutPointCapacity = m_currentPlane = 0;
    m_block = nullptr;
    std::fill(std::begin(m_attributeBlocks), std::end(m_attributeBlocks), nullptr);
}

CFractureMeshCutter::S_LAYOUT
CFractureMeshCutter::ComputeLayout(std::int32_t capacity, std::int32_t cutPoints, bool withAttributes) const {
    S_LAYOUT l{};
    l.capacity = capacity;
    l.cutPoints = cutPoints;
    const std::uint64_t c = static_cast<std::uint64_t>(capacity);
    const std::uint64_t p = static_cast<std::uint64_t>(cutPoints);
    std::uint64_t at = 0;
    auto take = [&at](std::uint64_t bytes) {
        const std::uint64_t here = at;
        at += bytes;
        return here;
    };
    l.positions[0] = take(16 * c);
    l.positions[1] = take(16 * c);
    l.cutPointList = take(16 * p);
    const std::uint32_t flags = withAttributes ? m_buffers[0].flags : 0;
    auto pair = [&take, c](bool present, std::uint64_t unit, std::uint64_t* out) {
        if (present) {
            out[0] = take(unit * c);
            out[1] = take(unit * c);
        }
        return present;
    };
    l.hasNormals = pair((flags & FRACTURE_MESH_NORMALS) != 0, 16, l.normals);
    l.hasTangents = pair((flags & FRACTURE_MESH_TANGENTS) != 0, 16, l.tangents);
    l.hasBinormals = pair((flags & FRACTURE_MESH_BINORMALS) != 0, 16, l.binormals);
    l.hasColours = pair((flags & FRACTURE_MESH_COLOURS) != 0, 16, l.colours);
    l.hasUv0 = pair((flags & FRACTURE_MESH_UV0) != 0, 8, l.uv0);
    l.hasUv1 = pair((flags & FRACTURE_MESH_UV1) != 0, 8, l.uv1);
    l.planes = take(32 * p);
    l.scratch = take(4 * c);
    l.indices[0] = take(2 * c);
    l.indices[1] = take(2 * c);
    l.ids[0] = take(4 * c);
    l.ids[1] = take(4 * c);
    l.remap = take(2 * c);
    l.total = at;
    return l;
}

std::uint64_t CFractureMeshCutter::GetWorkBlockSize(std::int32_t sizeHint, std::uint32_t meshFlags,
                                                    float scale, bool withAttributes) {
    const std::uint64_t c =
        static_cast<std::uint64_t>(Scaled(sizeHint, 3.0f, scale, kAttachedMinimumCapacity));
    const std::uint64_t p =
        static_cast<std::uint64_t>(Scaled(sizeHint, 4.0f, scale, kAttachedMinimumCutPoints));
    if (!withAttributes) {
        return 50 * c + 48 * p;
    }
    // Every stream pair the flags ask for, as the block is carved.
    std::uint64_t bytes = 50 * c + 48 * p;
    bytes += (meshFlags & FRACTURE_MESH_NORMALS) != 0 ? 32 * c : 0;
    bytes += (meshFlags & FRACTURE_MESH_TANGENTS) != 0 ? 32 * c : 0;
    bytes += (meshFlags & FRACTURE_MESH_BINORMALS) != 0 ? 32 * c : 0;
    bytes += (meshFlags & FRACTURE_MESH_COLOURS) != 0 ? 32 * c : 0;
    bytes += (meshFlags & FRACTURE_MESH_UV0) != 0 ? 16 * c : 0;
    bytes += (meshFlags & FRACTURE_MESH_UV1) != 0 ? 16 * c : 0;
    return bytes;
}

void CFractureMeshCutter::Carve(std::uint8_t* block, const S_LAYOUT& l) {
    m_capacity = l.capacity;
    m_cutPointCapacity = l.cutPoints;
    for (int b = 0; b < 2; ++b) {
        S_FRACTURE_MESH& m = m_buffers[b];
        m.vertexCount = m.indexCount = 0;
        m.positions = reinterpret_cast<S_VECTOR4*>(block + l.positions[b]);
        m.indices = reinterpret_cast<std::uint16_t*>(block + l.indices[b]);
        m.ids = reinterpret_cast<std::int32_t*>(block + l.ids[b]);
        m.normals = l.hasNormals ? reinterpret_cast<S_VECTOR4*>(block + l.normals[b]) : nullptr;
        m.tangents = l.hasTangents ? reinterpret_cast<S_VECTOR4*>(block + l.tangents[b]) : nullptr;
        m.binormals = l.hasBinormals ? reinterpret_cast<S_VECTOR4*>(block + l.binormals[b]) : nullptr;
        m.colours = l.hasColours ? reinterpret_cast<S_VECTOR4*>(block + l.colours[b]) : nullptr;
        m.uv0 = l.hasUv0 ? reinterpret_cast<S_VECTOR2*>(block + l.uv0[b]) : nullptr;
        m.uv1 = l.hasUv1 ? reinterpret_cast<S_VECTOR2*>(block + l.uv1[b]) : nullptr;
        std::memset(m.ids, 0xFF, 4 * static_cast<std::size_t>(l.capacity));
    }
    m_cutPoints = reinterpret_cast<S_VECTOR4*>(block + l.cutPointList);
    m_planes = reinterpret_cast<S_FRACTURE_PLANE*>(block + l.planes);
    m_scratch = reinterpret_cast<float*>(block + l.scratch);
    m_remap = reinterpret_cast<std::int16_t*>(block + l.remap);
    m_sourceTransform = MatrixIdentity();
    m_cellTransform = MatrixIdentity();
    MakeCurrent(0);
}

bool CFractureMeshCutter::AttachWorkBlock(std::int32_t sizeHint, void* block, std::uint64_t blockBytes,
                                          float scale, bool withAttributes) {
    const S_LAYOUT layout =
        ComputeLayout(Scaled(sizeHint, 3.0f, scale, kAttachedMinimumCapacity),
                      Scaled(sizeHint, 4.0f, scale, kAttachedMinimumCutPoints), withAttributes);
    if (block == nullptr || layout.total > blockBytes) {
        return false;
    }
    ReleaseBuffers();
    Carve(static_cast<std::uint8_t*>(block), layout);
    return true;
}

bool CFractureMeshCutter::AllocateBuffers(std::int32_t sizeHint, IMemoryAllocator* allocator, float scale,
                                          bool withAttributes) {
    ReleaseBuffers();
    const std::uint32_t flags = m_buffers[0].flags;
    m_allocator = allocator != nullptr ? allocator : &CEngineHeap::Get();
    const S_LAYOUT layout = ComputeLayout(Scaled(sizeHint, 3.0f, scale, kAllocatedMinimum),
                                          Scaled(sizeHint, 4.0f, scale, kAllocatedMinimum), false);
    m_block = m_allocator->AllocateAlignedCleared(layout.total, 16, &kCutterTag);
    if (m_block == nullptr) {
        ReleaseBuffers();
        return false;
    }
    Carve(static_cast<std::uint8_t*>(m_block), layout);
    if (!withAttributes) {
        return true;
    }
    const std::uint64_t c = static_cast<std::uint64_t>(m_capacity);
    struct {
        std::uint32_t bit;
        std::uint64_t unit;
    } const kStreams[6] = {{FRACTURE_MESH_NORMALS, 16},   {FRACTURE_MESH_UV0, 8},
                           {FRACTURE_MESH_UV1, 8},        {FRACTURE_MESH_TANGENTS, 16},
                           {FRACTURE_MESH_BINORMALS, 16}, {FRACTURE_MESH_COLOURS, 16}};
    for (int s = 0; s < 6; ++s) {
        if ((flags & kStreams[s].bit) == 0) {
            continue;
        }
        auto* pair = static_cast<std::uint8_t*>(
            m_allocator->AllocateAlignedCleared(2 * kStreams[s].unit * c, 16, &kCutterTag));
        if (pair == nullptr) {
            ReleaseBuffers();
            return false;
        }
        m_attributeBlocks[s] = pair;
        for (int b = 0; b < 2; ++b) {
            S_FRACTURE_MESH& m = m_buffers[b];
            std::uint8_t* at = pair + static_cast<std::uint64_t>(b) * kStreams[s].unit * c;
            switch (kStreams[s].bit) {
            case FRACTURE_MESH_NORMALS:
                m.normals = reinterpret_cast<S_VECTOR4*>(at);
                break;
            case FRACTURE_MESH_UV0:
                m.uv0 = reinterpret_cast<S_VECTOR2*>(at);
                break;
            case FRACTURE_MESH_UV1:
                m.uv1 = reinterpret_cast<S_VECTOR2*>(at);
                break;
            case FRACTURE_MESH_TANGENTS:
                m.tangents = reinterpret_cast<S_VECTOR4*>(at);
                break;
            case FRACTURE_MESH_BINORMALS:
                m.binormals = reinterpret_cast<S_VECTOR4*>(at);
                break;
            default:
                m.colours = reinterpret_cast<S_VECTOR4*>(at);
                break;
            }
        }
    }
    return true;
}

void CFractureMeshCutter::ReleaseBuffers() {
    const std::uint32_t flags[2] = {m_buffers[0].flags, m_buffers[1].flags};
    if (m_allocator != nullptr) {
        m_allocator->Free(m_block);
        for (void*& block : m_attributeBlocks) {
            m_allocator->Free(block);
            block = nullptr;
        }
        m_block = nullptr;
        m_allocator = nullptr;
    }
    for (int b = 0; b < 2; ++b) {
        m_buffers[b] = S_FRACTURE_MESH{};
        m_buffers[b].flags = flags[b]; // the attribute wishes outlive the block
    }
    m_cutPoints = nullptr;
    m_planes = nullptr;
    m_scratch = nullptr;
    m_remap = nullptr;
    m_capacity = m_cutPointCapacity = m_planeCount = 0;
    m_classifiedVertexCount = m_classifiedIndexCount = 0;
    m_sourceTransform = MatrixIdentity();
    m_cellTransform = MatrixIdentity();
    m_source = m_cell = nullptr;
    m_current = nullptr;
}

void CFractureMeshCutter::MakeCurrent(std::int32_t index) {
    m_currentIndex = index;
    m_current = &m_buffers[index];
}

void CFractureMeshCutter::SetMeshes(const S_FRACTURE_MESH* source, const S_FRACTURE_MESH* cell) {
    m_source = source;
    m_cell = cell;
    MakeCurrent(0);
}

void CFractureMeshCutter::AddAttributeFlags(std::uint32_t bits) {
    m_buffers[0].flags |= bits;
    m_buffers[1].flags |= bits;
}

void CFractureMeshCutter::SetPlanes(std::int32_t count, const S_FRACTURE_PLANE* planes) {
    m_planeCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        AppendPlane(planes[i]);
    }
}

bool CFractureMeshCutter::AppendPlane(const S_FRACTURE_PLANE& plane) {
    if (m_planes == nullptr || m_planeCount >= m_cutPointCapacity) {
        return false;
    }
    m_planes[m_planeCount++] = plane;
    return true;
}

bool CFractureMeshCutter::ResetToSource(bool withTransform) {
    MakeCurrent(0);
    S_FRACTURE_MESH& m = m_buffers[0];
    m.vertexCount = m.indexCount = 0;
    const S_FRACTURE_MESH* s = m_source;
    if (s == nullptr || m.positions == nullptr) {
        return false;
    }
    if (s->vertexCount > m_capacity || s->indexCount > m_capacity) {
        return false;
    }
    const std::uint32_t flags = s->flags;
    const std::size_t v = s->vertexCount;
    if ((flags & FRACTURE_MESH_POSITIONS) != 0) {
        std::memcpy(m.positions, s->positions, 16 * v);
        std::memcpy(m.indices, s->indices, 2 * static_cast<std::size_t>(s->indexCount));
        // Ids run per vertex in attributed meshes and per triangle in cells: as many as either needs.
        const std::size_t ids = std::max<std::size_t>(v, s->indexCount / 3u);
        if (s->ids != nullptr) {
            std::memcpy(m.ids, s->ids, 4 * ids);
        }
        if (withTransform) {
            for (std::size_t i = 0; i < v; ++i) {
                m.positions[i] =
                    Vector4Transform(S_VECTOR4{m.positions[i].x, m.positions[i].y, m.positions[i].z, 1.0f},
                                     &m_sourceTransform);
            }
        }
    }
    auto copy = [v](std::uint32_t present, void* to, const void* from, std::size_t unit) {
        if (present != 0 && to != nullptr && from != nullptr) {
            std::memcpy(to, from, unit * v);
        }
    };
    copy(flags & FRACTURE_MESH_NORMALS, m.normals, s->normals, 16);
    copy(flags & FRACTURE_MESH_UV0, m.uv0, s->uv0, 8);
    copy(flags & FRACTURE_MESH_UV1, m.uv1, s->uv1, 8);
    copy(flags & FRACTURE_MESH_TANGENTS, m.tangents, s->tangents, 16);
    copy(flags & FRACTURE_MESH_BINORMALS, m.binormals, s->binormals, 16);
    copy(flags & FRACTURE_MESH_COLOURS, m.colours, s->colours, 16);
    m.vertexCount = s->vertexCount;
    m.indexCount = s->indexCount;
    m_sourceLargestId = -1;
    for (std::uint32_t t = 0; s->ids != nullptr && t < s->indexCount / 3u; ++t) {
        m_sourceLargestId = std::max(m_sourceLargestId, s->ids[t]);
    }
    return true;
}

void CFractureMeshCutter::ExtractMeshPlanes() {
    m_planeCount = 0;
    const S_FRACTURE_MESH* cell = m_cell;
    if (cell == nullptr || cell->positions == nullptr || cell->indices == nullptr || m_planes == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i + 2 < cell->indexCount; i += 3) {
        const S_VECTOR4& a = cell->positions[cell->indices[i]];
        const S_VECTOR4& b = cell->positions[cell->indices[i + 1]];
        const S_VECTOR4& c = cell->positions[cell->indices[i + 2]];
        if (Vector3LengthSquared(Sub3(b, a)) < 0.001f || Vector3LengthSquared(Sub3(c, a)) < 0.001f ||
            Vector3LengthSquared(Sub3(b, c)) < 0.001f) {
            continue;
        }
        S_VECTOR4 n = Vector3Cross(Sub3(b, a), Sub3(c, a));
        const float length = Vector3Length(n);
        if (!(length >= 0.001f)) {
            continue;
        }
        n = S_VECTOR4{n.x / length, n.y / length, n.z / length, 0.0f};
        const S_VECTOR4 centroid{(a.x + b.x + c.x) * 0.33333334f, (a.y + b.y + c.y) * 0.33333334f,
                                 (a.z + b.z + c.z) * 0.33333334f, 1.0f};
        bool stored = false;
        for (std::int32_t k = 0; k < m_planeCount && !stored; ++k) {
            const S_FRACTURE_PLANE& p = m_planes[k];
            const double offset =
                static_cast<double>(Vector3Dot(p.normal, centroid)) - Vector3Dot(p.normal, p.point);
            const double facing = static_cast<double>(Vector3Dot(n, p.normal)) - 1.0;
            stored = std::fabs(offset) <= 0.01 && std::fabs(facing) <= 0.01;
        }
        if (!stored) {
            AppendPlane(S_FRACTURE_PLANE{centroid, n});
        }
    }
    if (m_planeCount == 0) {
        return;
    }
    S_VECTOR4 sum{0, 0, 0, 0};
    for (std::int32_t k = 0; k < m_planeCount; ++k) {
        sum = S_VECTOR4{sum.x + m_planes[k].point.x, sum.y + m_planes[k].point.y, sum.z + m_planes[k].point.z,
                        0};
    }
    const float inverse = 1.0f / static_cast<float>(m_planeCount);
    const S_VECTOR4 mean{sum.x * inverse, sum.y * inverse, sum.z * inverse, 1.0f};
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < m_planeCount; ++k) {
        if (Vector3Dot(Sub3(m_planes[k].point, mean), m_planes[k].normal) > 0.0f) {
            m_planes[kept++] = m_planes[k];
        }
    }
    m_planeCount = kept;
}

void CFractureMeshCutter::Translate(const S_VECTOR4& v) {
    for (std::uint32_t i = 0; m_current != nullptr && i < m_current->vertexCount; ++i) {
        S_VECTOR4& p = m_current->positions[i];
        p = S_VECTOR4{p.x + v.x, p.y + v.y, p.z + v.z, p.w};
    }
}

void CFractureMeshCutter::TranslateBack(const S_VECTOR4& v) {
    Translate(S_VECTOR4{-v.x, -v.y, -v.z, 0.0f});
}

void CFractureMeshCutter::GetBounds(S_VECTOR4* minimum, S_VECTOR4* maximum) const {
    S_VECTOR4 lo{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    S_VECTOR4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (std::uint32_t i = 0; m_current != nullptr && i < m_current->vertexCount; ++i) {
        const S_VECTOR4& p = m_current->positions[i];
        lo = S_VECTOR4{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), FLT_MAX};
        hi = S_VECTOR4{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), -FLT_MAX};
    }
    *minimum = lo;
    *maximum = hi;
}

void CFractureMeshCutter::ComputeVertexNormals() {
    S_FRACTURE_MESH* m = m_current;
    if (m == nullptr || m->normals == nullptr || m_scratch == nullptr) {
        return;
    }
    std::fill(m->normals, m->normals + m->vertexCount, S_VECTOR4{0, 0, 0, 0});
    std::fill(m_scratch, m_scratch + m->vertexCount, 0.0f);
    for (std::uint32_t i = 0; i + 2 < m->indexCount; i += 3) {
        S_FRACTURE_PLANE plane{};
        MakePlaneFromTriangle(&plane, m->positions[m->indices[i]], m->positions[m->indices[i + 1]],
                              m->positions[m->indices[i + 2]]);
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t v = m->indices[i + k];
            S_VECTOR4& n = m->normals[v];
            n = S_VECTOR4{n.x + plane.normal.x, n.y + plane.normal.y, n.z + plane.normal.z, n.w};
            m_scratch[v] += 1.0f;
        }
    }
    for (std::uint32_t v = 0; v < m->vertexCount; ++v) {
        if (m_scratch[v] > 0.0f) {
            S_VECTOR4& n = m->normals[v];
            n = S_VECTOR4{n.x / m_scratch[v], n.y / m_scratch[v], n.z / m_scratch[v], n.w};
        }
    }
}

void CFractureMeshCutter::Weld() {
    S_FRACTURE_MESH* m = m_current;
    if (m == nullptr || m_scratch == nullptr) {
        return;
    }
    S_FRACTURE_MESH& o = Other();
    const std::uint32_t vertexCount = m->vertexCount;
    std::uint8_t* done = nullptr;
    if (m_allocator != nullptr) {
        done = static_cast<std::uint8_t*>(m_allocator->AllocateCleared(vertexCount + 1u, &kCutterTag));
    }
    const bool allocated = done != nullptr;
    if (!allocated) {
        done = reinterpret_cast<std::uint8_t*>(m_scratch); // 4 bytes per vertex: room for the flags
        std::memset(done, 0, vertexCount);
    }
    // The index list is renamed in place: every number below j already names an output vertex, and output
    // numbers never reach j, so input and output numbers cannot be confused.
    std::uint16_t* indices = m->indices;
    const std::uint32_t indexCount = m->indexCount;
    auto rename = [indices, indexCount](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = 0; i < indexCount; ++i) {
            if (indices[i] == from) {
                indices[i] = static_cast<std::uint16_t>(to);
            }
        }
    };
    std::uint32_t out = 0;
    for (std::uint32_t j = 0; j < vertexCount; ++j) {
        if (done[j] != 0) {
            continue;
        }
        for (std::uint32_t k = j + 1; k < vertexCount; ++k) {
            if (done[k] == 0 &&
                Vector3LengthSquared(Sub3(m->positions[k], m->positions[j])) < kWeldDistanceSquared) {
                done[k] = 1;
                rename(k, j);
            }
        }
        rename(j, out);
        o.positions[out] = m->positions[j];
        if (o.normals != nullptr && m->normals != nullptr) {
            o.normals[out] = m->normals[j];
        }
        done[j] = 1;
        ++out;
    }
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
        const std::uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a != b && b != c && a != c) {
            o.indices[kept++] = a;
            o.indices[kept++] = b;
            o.indices[kept++] = c;
        }
    }
    if (allocated) {
        m_allocator->Free(done);
    }
    o.vertexCount = static_cast<std::uint16_t>(out);
    o.indexCount = static_cast<std::uint16_t>(kept);
    MakeCurrent(m_currentIndex ^ 1);
}

void CFractureMeshCutter::SetPlaceholder() {
    if (m_current == nullptr || m_current->positions == nullptr) {
        return;
    }
    m_current->positions[0] = S_VECTOR4{0, 0, 0, 1};
    m_current->indices[0] = m_current->indices[1] = m_current->indices[2] = 0;
    m_current->vertexCount = 1;
    m_current->indexCount = 3;
}

void CFractureMeshCutter::ClearCurrent() {
    SetPlaceholder();
    if (m_current != nullptr) {
        m_current->vertexCount = 0;
        m_current->indexCount = 0;
    }
}

S_VECTOR4 CFractureMeshCutter::FaceNormal(std::int32_t id, const S_VECTOR4& p, const S_VECTOR4& q,
                                          const S_VECTOR4& r) const {
    const S_FRACTURE_MESH* s = m_source;
    // Only faces of the source are looked up there; the table has no slots for faces cuts made.
    const bool sourceFace = s != nullptr && id >= 0 && id <= m_sourceLargestId;
    if (sourceFace && (s->flags & FRACTURE_MESH_FACE_NORMALS) != 0 && s->faceNormals != nullptr) {
        return s->faceNormals[id];
    }
    if (sourceFace && s->ids != nullptr && s->positions != nullptr && s->indices != nullptr) {
        for (std::uint32_t i = 0; i + 2 < s->indexCount; i += 3) {
            if (s->ids[i / 3] == id) {
                S_FRACTURE_PLANE plane{};
                MakePlaneFromTriangle(&plane, s->positions[s->indices[i]], s->positions[s->indices[i + 1]],
                                      s->positions[s->indices[i + 2]]);
                return plane.normal;
            }
        }
    }
    // A face an earlier cut made lies in that cut's plane: the triangle's own normal is the plane's, up to
    // its sign, which the parallel test does not look at.
    S_FRACTURE_PLANE plane{};
    MakePlaneFromTriangle(&plane, p, q, r);
    return plane.normal;
}

bool CFractureMeshCutter::FailCut() {
    ResetToSource(false);
    return false;
}

bool CFractureMeshCutter::CutConvexCell(const S_FRACTURE_PLANE& plane) {
    S_FRACTURE_MESH* m = m_current;
    if (m == nullptr || m->positions == nullptr) {
        return false;
    }
    if (m->indexCount < 3) {
        m->vertexCount = m->indexCount = 0;
        return true;
    }
    S_FRACTURE_MESH& o = Other();
    std::int32_t ov = 0, oi = 0, cuts = 0, largest = -1;
    const std::int32_t capacity = m_capacity;
    auto emit = [&o, &ov, &oi](const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c, std::int32_t id) {
        o.positions[ov] = a;
        o.positions[ov + 1] = b;
        o.positions[ov + 2] = c;
        o.indices[oi] = static_cast<std::uint16_t>(ov);
        o.indices[oi + 1] = static_cast<std::uint16_t>(ov + 1);
        o.indices[oi + 2] = static_cast<std::uint16_t>(ov + 2);
        o.ids[oi / 3] = id;
        ov += 3;
        oi += 3;
    };
    for (std::uint32_t i = 0; i + 2 < m->indexCount; i += 3) {
        if (ov + 6 >= capacity || oi + 6 >= capacity) {
            return FailCut();
        }
        const S_VECTOR4 p = m->positions[m->indices[i]];
        const S_VECTOR4 q = m->positions[m->indices[i + 1]];
        const S_VECTOR4 r = m->positions[m->indices[i + 2]];
        const std::int32_t g = m->ids[i / 3];
        largest = std::max(largest, g);
        const float d[3] = {Distance(plane, p), Distance(plane, q), Distance(plane, r)};
        if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) {
            continue;
        }
        if (NearZero(Vector3LengthSquared(Sub3(q, p))) || NearZero(Vector3LengthSquared(Sub3(r, q))) ||
            NearZero(Vector3LengthSquared(Sub3(p, r)))) {
            continue;
        }
        const S_VECTOR4 c{(p.x + q.x + r.x) * kClipThird, (p.y + q.y + r.y) * kClipThird,
                          (p.z + q.z + r.z) * kClipThird, 1.0f};
        const bool parallel = IsParallel(Vector3Dot(FaceNormal(g, p, q, r), plane.normal));
        const bool behind = d[0] <= 0.0f && d[1] <= 0.0f && d[2] <= 0.0f;
        const int onPlane = int(NearZero(d[0])) + int(NearZero(d[1])) + int(NearZero(d[2]));
        const std::int32_t cutsBefore = cuts;
        if (!behind && !parallel && onPlane < 2) {
            // A corner on the plane belongs to both sides: it is kept and becomes a point of the new face,
            // so that a triangle with one corner on the plane and one in front is clipped, not kept whole.
            const S_VECTOR4 corners[3] = {p, q, r};
            int side[3];
            for (int e = 0; e < 3; ++e) {
                side[e] = NearZero(d[e]) ? 0 : (d[e] < 0.0f ? -1 : 1);
            }
            S_VECTOR4 polygon[4];
            int points = 0;
            bool overflow = false;
            auto addCut = [&](const S_VECTOR4& x) {
                if (cuts >= m_cutPointCapacity) {
                    overflow = true;
                } else {
                    m_cutPoints[cuts++] = x;
                }
            };
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                if (side[e] <= 0 && points < 4) {
                    polygon[points++] = corners[e];
                    if (side[e] == 0) {
                        addCut(corners[e]);
                    }
                }
                if (side[e] * side[f] < 0) {
                    S_VECTOR4 hit = corners[e];
                    float t = 0.0f;
                    if (IntersectSegmentPlane(plane.point, plane.normal, corners[e], corners[f], &hit, &t)) {
                        hit.w = 1.0f;
                        if (points < 4) {
                            polygon[points++] = hit;
                        }
                        addCut(hit);
                    }
                }
            }
            if (overflow) {
                return FailCut();
            }
            const bool straddles = side[0] > 0 || side[1] > 0 || side[2] > 0;
            if (straddles && (points == 3 || points == 4)) {
                emit(polygon[0], polygon[1], polygon[2], g);
                if (points == 4) {
                    emit(polygon[2], polygon[3], polygon[0], g);
                }
                continue;
            }
        }
        cuts = cutsBefore;
        const float test = onPlane < 2 ? d[0] : Distance(plane, c);
        if (behind || parallel || test <= 0.0f) {
            emit(p, q, r, g);
        }
    }
    if (cuts == 0) {
        if (oi == 0) {
            m->vertexCount = m->indexCount = 0;
        }
        return true;
    }

    // Phase 2: close the opening and rebuild every face as a convex fan, back into the current buffer.
    const std::int32_t newId = largest + 1;
    if (cuts + ov >= capacity || 3 * (cuts - 2) + oi > capacity) {
        return FailCut();
    }
    for (std::int32_t k = 0; k < cuts; ++k) {
        o.positions[ov + k] = m_cutPoints[k];
    }
    S_VECTOR4 centre{};
    ComputeCentroid(&centre, o.positions, static_cast<std::uint32_t>(ov + cuts));
    std::int32_t mv = 0, mi = 0;
    std::int32_t cursor = 0; // the first O triangle not yet gathered
    const std::int32_t triangles = oi / 3;
    for (std::int32_t f = 0; f <= newId; ++f) {
        const std::int32_t faceStart = mv;
        auto gather = [&](const S_VECTOR4& x) {
            for (std::int32_t k = faceStart; k < mv; ++k) {
                if (Vector3LengthSquared(Sub3(m->positions[k], x)) < kMergeDistanceSquared) {
                    return;
                }
            }
            m->positions[mv++] = x;
        };
        if (f < newId) {
            while (cursor < triangles && o.ids[cursor] < f) {
                ++cursor;
            }
            if (cursor >= triangles || o.ids[cursor] != f) {
                continue;
            }
            while (cursor < triangles && o.ids[cursor] == f) {
                for (int k = 0; k < 3; ++k) {
                    gather(o.positions[o.indices[3 * cursor + k]]);
                }
                ++cursor;
            }
        } else {
            for (std::int32_t k = 0; k < cuts; ++k) {
                gather(m_cutPoints[k]);
            }
        }
        std::int32_t count = mv - faceStart;
        if (count < 3) {
            mv = faceStart;
            continue;
        }
        S_VECTOR4* points = m->positions + faceStart;
        S_VECTOR4 faceCentre{};
        ComputeCentroid(&faceCentre, points, static_cast<std::uint32_t>(count));
        S_VECTOR4 normal = plane.normal;
        if (f < newId) {
            S_FRACTURE_PLANE facePlane{};
            MakePlaneFromTriangle(&facePlane, faceCentre, points[0], points[count - 1]);
            normal = facePlane.normal;
            if (Vector3Dot(normal, Sub3(faceCentre, centre)) < 0.0f) {
                normal = S_VECTOR4{-normal.x, -normal.y, -normal.z, normal.w};
            }
        }
        S_VECTOR4 a{}, b{};
        const S_VECTOR4 axis{normal.x, normal.y, normal.z, 0.0f};
        MakePerpendicularBasis(&a, &b, &axis);
        float* angles = m_scratch;
        for (std::int32_t k = 0; k < count; ++k) {
            const S_VECTOR4 rel = Sub3(points[k], faceCentre);
            angles[k] = std::atan2(Vector3Dot(b, rel), Vector3Dot(a, rel));
        }
        for (std::int32_t pass = 0; pass < count; ++pass) {
            for (std::int32_t k = 0; k + 1 < count - pass; ++k) {
                if (angles[k] > angles[k + 1]) {
                    std::swap(angles[k], angles[k + 1]);
                    std::swap(points[k], points[k + 1]);
                }
            }
        }
        auto remove = [&points, &count](std::int32_t at) {
            for (std::int32_t k = at; k + 1 < count; ++k) {
                points[k] = points[k + 1];
            }
            --count;
        };
        while (count >= 3 && Collinear(points[count - 1], points[0], points[1])) {
            points[0] = points[count - 1];
            --count;
        }
        for (std::int32_t k = 0; k < count && count >= 3; ++k) {
            while (count >= 3) {
                const std::int32_t j = (k + 1) % count;
                const std::int32_t l = (k + 2) % count;
                if (!Collinear(points[k], points[j], points[l])) {
                    break;
                }
                remove(j);
                if (j < k) {
                    --k;
                }
            }
        }
        if (count < 3 || mi + 3 * (count - 2) > capacity) {
            if (count >= 3) {
                return FailCut();
            }
            mv = faceStart;
            continue;
        }
        for (std::int32_t k = 0; k + 2 < count; ++k) {
            m->indices[mi] = static_cast<std::uint16_t>(faceStart);
            m->indices[mi + 1] = static_cast<std::uint16_t>(faceStart + k + 1);
            m->indices[mi + 2] = static_cast<std::uint16_t>(faceStart + k + 2);
            m->ids[mi / 3] = f;
            mi += 3;
        }
        mv = faceStart + count;
    }
    m->vertexCount = static_cast<std::uint16_t>(mv);
    m->indexCount = static_cast<std::uint16_t>(mi);
    return true;
}

bool CFractureMeshCutter::BoundingSpheresOverlap() const {
    if (m_source == nullptr || m_cell == nullptr) {
        return false;
    }
    const auto largest = [](const S_FRACTURE_MESH& mesh, const S_MATRIX* rows) {
        float best = 0.0f;
        for (std::uint32_t i = 0; mesh.positions != nullptr && i < mesh.vertexCount; ++i) {
            S_VECTOR4 p = mesh.positions[i];
            if (rows != nullptr) {
                p = S_VECTOR4{p.x * rows->r[0].x + p.y * rows->r[1].x + p.z * rows->r[2].x,
                              p.x * rows->r[0].y + p.y * rows->r[1].y + p.z * rows->r[2].y,
                              p.x * rows->r[0].z + p.y * rows->r[1].z + p.z * rows->r[2].z, 0.0f};
            }
            best = std::max(best, Vector3LengthSquared(p));
        }
        return std::sqrt(best);
    };
    const bool sourceRadius = (m_source->flags & FRACTURE_MESH_RADIUS_VALID) != 0;
    const bool cellRadius = (m_cell->flags & FRACTURE_MESH_RADIUS_VALID) != 0;
    const float a = sourceRadius ? m_source->radius : largest(*m_source, nullptr);
    const float b = cellRadius ? m_cell->radius * Vector3Length(m_cellTransform.r[0])
                               : largest(*m_cell, &m_cellTransform);
    const S_VECTOR4 d = Sub3(m_cellTransform.r[3], m_sourceTransform.r[3]);
    return Vector3Length(d) <= a + b;
}

bool CFractureMeshCutter::CutCellByPlanes(float offset) {
    if (!ResetToSource(true)) {
        return false;
    }
    for (std::int32_t i = 0; i < m_planeCount; ++i) {
        if (m_current->vertexCount == 0) {
            return true;
        }
        S_FRACTURE_PLANE& plane = m_planes[i];
        TransformPlane(&plane, m_cellTransform);
        plane.point =
            S_VECTOR4{plane.point.x + offset * plane.normal.x, plane.point.y + offset * plane.normal.y,
                      plane.point.z + offset * plane.normal.z, plane.point.w};
        if (!CutConvexCell(plane)) {
            return false;
        }
    }
    return true;
}

} // namespace qhgl

namespace qhgl {

namespace {

// Copies every stream the buffers carry of vertex `from` of `in` to vertex `to` of `out`.
void CopyVertex(S_FRACTURE_MESH& out, std::uint32_t to, const S_FRACTURE_MESH& in, std::uint32_t from) {
    out.positions[to] = in.positions[from];
    if (out.normals != nullptr && in.normals != nullptr) {
        out.normals[to] = in.normals[from];
    }
    if (out.uv0 != nullptr && in.uv0 != nullptr) {
        out.uv0[to] = in.uv0[from];
    }
    if (out.uv1 != nullptr && in.uv1 != nullptr) {
        out.uv1[to] = in.uv1[from];
    }
    if (out.tangents != nullptr && in.tangents != nullptr) {
        out.tangents[to] = in.tangents[from];
    }
    if (out.binormals != nullptr && in.binormals != nullptr) {
        out.binormals[to] = in.binormals[from];
    }
    if (out.colours != nullptr && in.colours != nullptr) {
        out.colours[to] = in.colours[from];
    }
}

S_VECTOR2 Lerp2(const S_VECTOR2& a, const S_VECTOR2& b, float s) {
    return S_VECTOR2{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
}

S_VECTOR4 Lerp4(const S_VECTOR4& a, const S_VECTOR4& b, float s) {
    return S_VECTOR4{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s,
                     a.w + (b.w - a.w) * s};
}

} // namespace

void ProjectCapUv(float* u, float* v, const S_CAP_UV_PROJECTION& projection, const S_VECTOR4& position,
                  const S_VECTOR4& centre, const S_VECTOR4&, const S_VECTOR4& a, const S_VECTOR4& b,
                  float extent) {
    const S_VECTOR4 d{position.x - centre.x, position.y - centre.y, position.z - centre.z, 0.0f};
    const float length = Vector3Length(d);
    const S_VECTOR4 n =
        NearZero(length) ? S_VECTOR4{0, 0, 1, 0} : S_VECTOR4{d.x / length, d.y / length, d.z / length, 0};
    float uu = 0.0f, vv = 0.0f;
    switch (projection.mode) {
    case 0:
        uu = 0.5f - std::atan2(n.z, n.x) * 0.15915494f;
        vv = 0.5f - std::asin(std::clamp(n.y, -1.0f, 1.0f)) * 0.31830987f;
        break;
    case 1:
        uu = 0.5f - std::atan2(n.y, n.z) * 0.15915494f;
        vv = (1.0f - n.x) * 0.5f;
        break;
    case 2:
        uu = 0.5f - std::atan2(n.z, n.x) * 0.15915494f;
        vv = (1.0f - n.y) * 0.5f;
        break;
    case 3:
        uu = 0.5f - std::atan2(n.x, n.y) * 0.15915494f;
        vv = (1.0f - n.z) * 0.5f;
        break;
    case 4:
        uu = (std::clamp(Vector3Dot(d, a) / extent, -1.0f, 1.0f) + 1.0f) * 0.5f;
        vv = (std::clamp(Vector3Dot(d, b) / extent, -1.0f, 1.0f) + 1.0f) * 0.5f;
        break;
    default:
        break;
    }
    *u = uu * projection.uScale + projection.uOffset;
    *v = vv * projection.vScale + projection.vOffset;
}

bool CFractureMeshCutter::ClassifyTriangles(std::int32_t planeCount) {
    S_FRACTURE_MESH& m = *m_current;
    S_FRACTURE_MESH& o = Other();
    const std::uint32_t triangles = m.indexCount / 3u;
    auto* classes = reinterpret_cast<std::int32_t*>(m_scratch);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        classes[t] = 0;
    }
    for (std::int32_t j = 0; j < planeCount; ++j) {
        const S_FRACTURE_PLANE& plane = m_planes[j];
        for (std::uint32_t t = 0; t < triangles; ++t) {
            if (classes[t] != 0) {
                continue;
            }
            int front = 0;
            for (int k = 0; k < 3; ++k) {
                front += Distance(plane, m.positions[m.indices[3 * t + k]]) > 0.0f ? 1 : 0;
            }
            classes[t] = front == 3 ? -1 : (front > 0 ? 1 : 0);
        }
    }
    for (std::uint32_t i = 0; i < m.indexCount; ++i) {
        m_remap[i] = -1;
    }
    std::int32_t ov = 0, oi = 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        if (classes[t] != 0) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t v = m.indices[3 * t + k];
            if (m_remap[v] < 0) {
                if (ov >= m_capacity) {
                    return false;
                }
                m_remap[v] = static_cast<std::int16_t>(ov);
                CopyVertex(o, static_cast<std::uint32_t>(ov++), m, v);
            }
            o.indices[oi++] = static_cast<std::uint16_t>(m_remap[v]);
        }
    }
    m_classifiedVertexCount = static_cast<std::uint16_t>(ov);
    m_classifiedIndexCount = static_cast<std::uint16_t>(oi);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        if (classes[t] != 1) {
            continue;
        }
        if (ov + 3 > m_capacity) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            CopyVertex(o, static_cast<std::uint32_t>(ov), m, m.indices[3 * t + k]);
            o.indices[oi++] = static_cast<std::uint16_t>(ov++);
        }
    }
    for (std::int32_t v = 0; v < ov; ++v) {
        o.ids[v] = -1;
    }
    // Both buffers start with the same inside part: the clip passes write after it in either.
    for (std::uint32_t v = 0; v < m_classifiedVertexCount; ++v) {
        CopyVertex(m, v, o, v);
        m.ids[v] = -1;
    }
    std::memcpy(m.indices, o.indices, 2u * m_classifiedIndexCount);
    o.vertexCount = static_cast<std::uint16_t>(ov);
    o.indexCount = static_cast<std::uint16_t>(oi);
    MakeCurrent(m_currentIndex ^ 1);
    return true;
}

bool CFractureMeshCutter::ClipAttributedMesh(const S_FRACTURE_PLANE& plane) {
    S_FRACTURE_MESH& m = *m_current;
    if (m.normals == nullptr || m_capProjection == nullptr) {
        return false;
    }
    S_FRACTURE_MESH& o = Other();
    for (std::uint32_t i = 0; i < m.indexCount; ++i) {
        m_remap[i] = -1;
    }
    std::int32_t g = m_classifiedVertexCount, t = m_classifiedIndexCount, cuts = 0;
    for (std::uint32_t i = m_classifiedIndexCount; i + 2 < m.indexCount; i += 3) {
        if (g + 4 >= m_capacity || t + 6 >= m_capacity) {
            return FailCut();
        }
        const std::uint16_t corner[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
        const float d[3] = {Distance(plane, m.positions[corner[0]]), Distance(plane, m.positions[corner[1]]),
                            Distance(plane, m.positions[corner[2]])};
        if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) {
            continue;
        }
        const S_VECTOR4 n0 = m.normals[corner[0]], n1 = m.normals[corner[1]], n2 = m.normals[corner[2]];
        const S_VECTOR4 average{(n0.x + n1.x + n2.x) * 0.33333334f, (n0.y + n1.y + n2.y) * 0.33333334f,
                                (n0.z + n1.z + n2.z) * 0.33333334f, (n0.w + n1.w + n2.w) * 0.33333334f};
        const bool parallel = IsParallel(Vector3Dot(average, plane.normal));
        const bool behind = d[0] <= 0.0f && d[1] <= 0.0f && d[2] <= 0.0f;
        const bool onPlane = NearZero(d[0]) || NearZero(d[1]) || NearZero(d[2]);
        const std::int32_t id = m.ids[corner[0]];
        const std::int32_t cutsBefore = cuts;
        int side[3];
        for (int e = 0; e < 3; ++e) {
            side[e] = NearZero(d[e]) ? 0 : (d[e] < 0.0f ? -1 : 1);
        }
        const bool straddles =
            (side[0] > 0 || side[1] > 0 || side[2] > 0) && (side[0] < 0 || side[1] < 0 || side[2] < 0);
        if (!behind && !parallel && straddles) {
            // A corner on the plane is kept with its own attributes and is an end of the cap's edge, so that
            // a triangle with a corner on the plane and another in front is split, not kept whole.
            std::int32_t made = 0, crossed = 0;
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                if (side[e] <= 0 && made < 4) {
                    CopyVertex(o, static_cast<std::uint32_t>(g + made), m, corner[e]);
                    o.ids[g + made] = id;
                    ++made;
                    if (side[e] == 0) {
                        if (cuts >= m_cutPointCapacity) {
                            return FailCut();
                        }
                        m_cutPoints[cuts++] = m.positions[corner[e]];
                        ++crossed;
                    }
                }
                if (side[e] * side[f] < 0) {
                    S_VECTOR4 hit = m.positions[corner[e]];
                    float s = 0.0f;
                    if (IntersectSegmentPlane(plane.point, plane.normal, m.positions[corner[e]],
                                              m.positions[corner[f]], &hit, &s)) {
                        if (cuts >= m_cutPointCapacity || made >= 4) {
                            return FailCut();
                        }
                        const std::uint32_t at = static_cast<std::uint32_t>(g + made);
                        CopyVertex(o, at, m, corner[e]);
                        hit.w = 1.0f;
                        o.positions[at] = hit;
                        o.normals[at] = average;
                        o.ids[at] = id;
                        if (id == -1) {
                            const std::uint16_t a = corner[e], b = corner[f];
                            if (o.uv0 != nullptr && m.uv0 != nullptr) {
                                o.uv0[at] = Lerp2(m.uv0[a], m.uv0[b], s);
                            }
                            if (o.uv1 != nullptr && m.uv1 != nullptr) {
                                o.uv1[at] = Lerp2(m.uv1[a], m.uv1[b], s);
                            }
                            if (o.tangents != nullptr && m.tangents != nullptr) {
                                const S_VECTOR4 lerp = Lerp4(m.tangents[a], m.tangents[b], s);
                                o.tangents[at] = S_VECTOR4{lerp.x, lerp.y, lerp.z, m.tangents[a].w};
                            }
                            if (o.colours != nullptr && m.colours != nullptr) {
                                o.colours[at] = Lerp4(m.colours[a], m.colours[b], s);
                            }
                        }
                        m_cutPoints[cuts++] = hit;
                        ++made;
                        ++crossed;
                    }
                }
            }
            if (crossed == 2 && (made == 3 || made == 4)) {
                o.indices[t] = static_cast<std::uint16_t>(g);
                o.indices[t + 1] = static_cast<std::uint16_t>(g + 1);
                o.indices[t + 2] = static_cast<std::uint16_t>(g + 2);
                t += 3;
                if (made == 4) {
                    o.indices[t] = static_cast<std::uint16_t>(g + 2);
                    o.indices[t + 1] = static_cast<std::uint16_t>(g + 3);
                    o.indices[t + 2] = static_cast<std::uint16_t>(g);
                    t += 3;
                }
                g += made;
                continue;
            }
        }
        cuts = cutsBefore;
        const S_VECTOR4& a = m.positions[corner[0]];
        const S_VECTOR4& b = m.positions[corner[1]];
        const S_VECTOR4& c = m.positions[corner[2]];
        const float test =
            onPlane ? Distance(plane, S_VECTOR4{(a.x + b.x + c.x) * 0.333f, (a.y + b.y + c.y) * 0.333f,
                                                (a.z + b.z + c.z) * 0.333f, 1.0f})
                    : d[0];
        if (!(behind || parallel || test <= 0.0f)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            if (m_remap[corner[k]] < 0) {
                m_remap[corner[k]] = static_cast<std::int16_t>(g);
                CopyVertex(o, static_cast<std::uint32_t>(g), m, corner[k]);
                o.ids[g] = id;
                ++g;
            }
            o.indices[t++] = static_cast<std::uint16_t>(m_remap[corner[k]]);
        }
        // A kept triangle with an edge lying in the plane: that edge bounds the cap as well.
        const int cornersOnPlane = int(side[0] == 0) + int(side[1] == 0) + int(side[2] == 0);
        if (!parallel && cornersOnPlane == 2 && (side[0] < 0 || side[1] < 0 || side[2] < 0)) {
            for (int k = 0; k < 3; ++k) {
                if (side[k] == 0) {
                    if (cuts >= m_cutPointCapacity) {
                        return FailCut();
                    }
                    m_cutPoints[cuts++] = m.positions[corner[k]];
                }
            }
        }
    }
    if (cuts > 0) {
        if (!(g + cuts + 1 < m_capacity) || !(t + 2 * cuts < m_capacity)) {
            return FailCut();
        }
        const std::int32_t first = g;
        for (std::int32_t k = 0; k < cuts; ++k) {
            // The cap's other attributes come later, from ApplyCapAttributes.
            o.positions[g] = m_cutPoints[k];
            o.normals[g] = plane.normal;
            o.ids[g] = m_currentPlane;
            ++g;
        }
        S_VECTOR4 centre{};
        ComputeCentroid(&centre, m_cutPoints, static_cast<std::uint32_t>(cuts));
        const std::int32_t z = g;
        o.positions[z] = centre;
        o.normals[z] = plane.normal;
        o.ids[z] = m_currentPlane;
        ++g;
        for (std::int32_t k = 0; k + 1 < cuts; k += 2) {
            const S_VECTOR4 pu = Sub3(m_cutPoints[k], centre), pv = Sub3(m_cutPoints[k + 1], centre);
            const bool along = Vector3Dot(Vector3Cross(pu, pv), plane.normal) > 0.0f;
            o.indices[t] = static_cast<std::uint16_t>(z);
            o.indices[t + 1] = static_cast<std::uint16_t>(first + (along ? k : k + 1));
            o.indices[t + 2] = static_cast<std::uint16_t>(first + (along ? k + 1 : k));
            t += 3;
        }
    }
    // Without a crossing the other buffer holds exactly the triangles kept (those wholly in front are gone),
    // so it becomes current in every case.
    o.vertexCount = static_cast<std::uint16_t>(g);
    o.indexCount = static_cast<std::uint16_t>(t);
    if (g == 0) {
        o.indexCount = 0;
    }
    MakeCurrent(m_currentIndex ^ 1);
    return true;
}

void CFractureMeshCutter::ApplyCapAttributes() {
    S_FRACTURE_MESH& m = *m_current;
    if (m.vertexCount == 0 || m_capProjection == nullptr) {
        return;
    }
    S_VECTOR4 centre{};
    ComputeCentroid(&centre, m.positions, m.vertexCount);
    S_VECTOR4 lo{}, hi{};
    GetBounds(&lo, &hi);
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const std::uint32_t flags = m_source != nullptr ? m_source->flags : m.flags;
    for (std::uint32_t v = 0; v < m.vertexCount; ++v) {
        const std::int32_t plane = m.ids[v];
        if (plane < 0 || plane >= m_planeCount) {
            continue;
        }
        const S_VECTOR4& n = m_planes[plane].normal;
        S_VECTOR4 a{}, b{};
        const S_VECTOR4 axis{n.x, n.y, n.z, 0.0f};
        MakePerpendicularBasis(&a, &b, &axis);
        float u = 0.0f, w = 0.0f;
        ProjectCapUv(&u, &w, *m_capProjection, m.positions[v], centre, n, a, b, extent);
        if (m.uv0 != nullptr) {
            m.uv0[v] = S_VECTOR2{u, w};
        }
        if ((flags & FRACTURE_MESH_UV1) != 0 && m.uv1 != nullptr) {
            m.uv1[v] = S_VECTOR2{u, w};
        }
        if ((flags & FRACTURE_MESH_TANGENTS) != 0 && m.tangents != nullptr) {
            m.tangents[v] = a;
        }
        if ((flags & FRACTURE_MESH_BINORMALS) != 0 && m.binormals != nullptr) {
            m.binormals[v] = b;
        }
        if ((flags & FRACTURE_MESH_COLOURS) != 0 && m.colours != nullptr) {
            m.colours[v] = S_VECTOR4{1, 1, 1, 1};
        }
    }
}

bool CFractureMeshCutter::ClipByPlanes(float offset) {
    if (!ResetToSource(false)) {
        return false;
    }
    for (std::int32_t i = 0; i < m_planeCount; ++i) {
        S_FRACTURE_PLANE& plane = m_planes[i];
        TransformPlane(&plane, m_cellTransform);
        plane.point =
            S_VECTOR4{plane.point.x + offset * plane.normal.x, plane.point.y + offset * plane.normal.y,
                      plane.point.z + offset * plane.normal.z, plane.point.w};
    }
    if (!ClassifyTriangles(m_planeCount)) {
        return FailCut();
    }
    m_currentPlane = 0;
    for (std::int32_t i = 0; i < m_planeCount; ++i) {
        if (m_current->vertexCount == 0) {
            return true;
        }
        if (!ClipAttributedMesh(m_planes[i])) {
            return false;
        }
        ++m_currentPlane;
    }
    ApplyCapAttributes();
    return true;
}

} // namespace qhgl
