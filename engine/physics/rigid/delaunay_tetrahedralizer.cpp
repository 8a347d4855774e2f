// Bowyer-Watson insertion of sites into the tetrahedralised bounding cube, circumspheres and neighbour
// queries.
#include "engine/physics/rigid/delaunay_tetrahedralizer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

namespace {

constexpr AllocationTag kDelaunayTag{42};

const float kCorners[8][3] = {{-5, -5, -5}, {-5, -5, 5}, {5, -5, 5}, {5, -5, -5},
                              {-5, 5, -5},  {-5, 5, 5},  {5, 5, 5},  {5, 5, -5}};
const std::int32_t kCubeTetrahedra[6][4] = {{6, 7, 4, 0}, {6, 7, 0, 3}, {0, 3, 2, 6},
                                            {4, 5, 6, 0}, {0, 5, 6, 2}, {2, 5, 1, 0}};
const std::int32_t kFaces[4][3] = {{1, 3, 2}, {0, 2, 3}, {0, 3, 1}, {0, 1, 2}};

float Determinant3(const S_VECTOR4* rows) {
    return rows[0].x * (rows[1].y * rows[2].z - rows[1].z * rows[2].y) -
           rows[0].y * (rows[1].x * rows[2].z - rows[1].z * rows[2].x) +
           rows[0].z * (rows[1].x * rows[2].y - rows[1].y * rows[2].x);
}

float LengthSquared(const S_VECTOR4& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

template <typename T> T* AllocateArray(IMemoryAllocator* allocator, std::int64_t count) {
    if (count <= 0) {
        return nullptr;
    }
    return static_cast<T*>(allocator->AllocateAlignedCleared(
        sizeof(T) * static_cast<std::uint64_t>(count), alignof(T) < 16 ? 16 : alignof(T), &kDelaunayTag));
}

} // namespace

bool IsSameTriangle(S_DELAUNAY_VERTEX* const* a, S_DELAUNAY_VERTEX* const* b) {
    for (int i = 0; i < 3; ++i) {
        if (a[i] != b[0] && a[i] != b[1] && a[i] != b[2]) {
            return false;
        }
    }
    return true;
}

CDelaunayTetrahedralizer* CDelaunayTetrahedralizer::Create(IMemoryAllocator* allocator) {
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    void* memory = owner->AllocateAlignedCleared(sizeof(CDelaunayTetrahedralizer), 16, &kDelaunayTag);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* object = new (memory) CDelaunayTetrahedralizer;
    object->m_allocator = owner;
    return object;
}

void CDelaunayTetrahedralizer::Initialize(IMemoryAllocator* allocator) {
    *this = CDelaunayTetrahedralizer{};
    m_allocator = allocator != nullptr ? allocator : &CEngineHeap::Get();
}

void CDelaunayTetrahedralizer::Release() {
    IMemoryAllocator* allocator = m_allocator;
    if (allocator != nullptr) {
        allocator->Free(m_vertices);
        allocator->Free(m_tetrahedra);
        allocator->Free(m_neighbourList);
        allocator->Free(m_tetrahedronList);
        allocator->Free(m_faceList);
    }
    *this = CDelaunayTetrahedralizer{};
    m_allocator = allocator;
}

void CDelaunayTetrahedralizer::Destroy() {
    Release();
    IMemoryAllocator* allocator = m_allocator;
    this->~CDelaunayTetrahedralizer();
    allocator->Free(this);
}

bool CDelaunayTetrahedralizer::SetSites(const S_VECTOR4* points, std::int32_t count) {
    if (count < 1) {
        return true;
    }
    if (m_allocator == nullptr) {
        m_allocator = &CEngineHeap::Get();
    }
    const std::int64_t vertexCount = static_cast<std::int64_t>(count) + kCornerCount;
    const std::int64_t capacity = 10 * static_cast<std::int64_t>(count) + 80;
    if (capacity > INT32_MAX) {
        return false;
    }
    m_vertices = AllocateArray<S_DELAUNAY_VERTEX>(m_allocator, vertexCount);
    m_tetrahedra = AllocateArray<S_DELAUNAY_TETRAHEDRON>(m_allocator, capacity);
    m_neighbourList = AllocateArray<S_DELAUNAY_VERTEX*>(m_allocator, vertexCount);
    m_tetrahedronList = AllocateArray<S_DELAUNAY_TETRAHEDRON*>(m_allocator, capacity);
    // Eight bytes per vertex: room for a third as many boundary faces as there are vertices, the largest
    // working limit an insertion can have.
    const std::int64_t faceCapacity = vertexCount * 8 / static_cast<std::int64_t>(sizeof(S_FACE)) + 1;
    m_faceList = AllocateArray<S_FACE>(m_allocator, faceCapacity);
    if (m_vertices == nullptr || m_tetrahedra == nullptr || m_neighbourList == nullptr ||
        m_tetrahedronList == nullptr || m_faceList == nullptr) {
        Release();
        return false;
    }
    m_vertexCount = static_cast<std::int32_t>(vertexCount);
    m_tetrahedronCapacity = static_cast<std::int32_t>(capacity);
    m_faceCapacity = static_cast<std::int32_t>(faceCapacity);
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        S_DELAUNAY_VERTEX& vertex = m_vertices[i];
        vertex.number = i;
        if (i < kCornerCount) {
            vertex.position = S_VECTOR4{kCorners[i][0], kCorners[i][1], kCorners[i][2], 1.0f};
            vertex.corner = 1;
        } else {
            const S_VECTOR4& p = points[i - kCornerCount];
            vertex.position = S_VECTOR4{p.x, p.y, p.z, 1.0f};
        }
    }
    for (const auto& corners : kCubeTetrahedra) {
        S_DELAUNAY_TETRAHEDRON* tetrahedron = TakeFreeSlot();
        for (int k = 0; k < 4; ++k) {
            tetrahedron->vertices[k] = &m_vertices[corners[k]];
        }
        tetrahedron->alive = 1;
        ComputeCircumsphere(tetrahedron);
        ++m_liveCount;
    }
    return true;
}

void CDelaunayTetrahedralizer::Build() {
    if (m_vertexCount <= kCornerCount) {
        return;
    }
    // Normalise the sites into the cube: centred on their mean, the widest axis spanning 2.
    S_VECTOR4 sum{0, 0, 0, 0};
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    const std::int32_t sites = m_vertexCount - kCornerCount;
    for (std::int32_t i = kCornerCount; i < m_vertexCount; ++i) {
        const float p[3] = {m_vertices[i].position.x, m_vertices[i].position.y, m_vertices[i].position.z};
        sum = S_VECTOR4{sum.x + p[0], sum.y + p[1], sum.z + p[2], 0.0f};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    m_centre = S_VECTOR4{sum.x / static_cast<float>(sites), sum.y / static_cast<float>(sites),
                         sum.z / static_cast<float>(sites), 1.0f};
    float scale = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        const float extent = hi[a] - lo[a];
        scale = std::min(scale, std::fabs(extent) <= kFractureEpsilon ? 1.0f : 2.0f / extent);
    }
    m_scale = S_VECTOR4{scale, scale, scale, 0.0f};
    for (std::int32_t i = kCornerCount; i < m_vertexCount; ++i) {
        S_VECTOR4& p = m_vertices[i].position;
        p = S_VECTOR4{(p.x - m_centre.x) * scale, (p.y - m_centre.y) * scale, (p.z - m_centre.z) * scale,
                      1.0f};
    }
    for (std::int32_t i = kCornerCount; i < m_vertexCount; ++i) {
        Insert(&m_vertices[i]);
    }
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        S_VECTOR4& p = m_vertices[i].position;
        p = S_VECTOR4{p.x / scale + m_centre.x, p.y / scale + m_centre.y, p.z / scale + m_centre.z, 1.0f};
    }
    for (std::int32_t i = 0; i < m_tetrahedronCapacity; ++i) {
        if (m_tetrahedra[i].alive != 0) {
            ComputeCircumsphere(&m_tetrahedra[i]);
        }
    }
}

S_DELAUNAY_TETRAHEDRON* CDelaunayTetrahedralizer::TakeFreeSlot() {
    for (std::int32_t i = m_firstFreeHint; i < m_tetrahedronCapacity; ++i) {
        if (m_tetrahedra[i].alive == 0) {
            m_firstFreeHint = i + 1;
            return &m_tetrahedra[i];
        }
    }
    m_firstFreeHint = m_tetrahedronCapacity;
    return nullptr;
}

void CDelaunayTetrahedralizer::RemoveTetrahedron(S_DELAUNAY_TETRAHEDRON* tetrahedron) {
    std::memset(static_cast<void*>(tetrahedron), 0, sizeof(*tetrahedron));
    m_firstFreeHint = std::min(m_firstFreeHint, static_cast<std::int32_t>(tetrahedron - m_tetrahedra));
}

void CDelaunayTetrahedralizer::Insert(S_DELAUNAY_VERTEX* vertex) {
    const std::int32_t limit = std::max(kStackLimit, std::min(m_vertexCount / 3, m_vertexCount));
    S_DELAUNAY_TETRAHEDRON* stackBad[kStackLimit];
    S_FACE stackFaces[kStackLimit];
    S_DELAUNAY_TETRAHEDRON** bad = limit == kStackLimit ? stackBad : m_tetrahedronList;
    S_FACE* faces = limit == kStackLimit ? stackFaces : m_faceList;
    const std::int32_t badLimit = limit == kStackLimit ? kStackLimit : std::min(limit, m_tetrahedronCapacity);
    const std::int32_t faceLimit = limit == kStackLimit ? kStackLimit : std::min(limit, m_faceCapacity);

    std::int32_t badCount = 0;
    for (std::int32_t i = 0; i < m_tetrahedronCapacity; ++i) {
        S_DELAUNAY_TETRAHEDRON& t = m_tetrahedra[i];
        if (t.alive != 0 && CircumsphereMargin(t.centre, t.radiusSquared, vertex->position) >= 0.0f) {
            if (badCount == badLimit) {
                return; // too many: this site is left out
            }
            bad[badCount++] = &t;
        }
    }
    std::int32_t faceCount = 0;
    for (std::int32_t b = 0; b < badCount; ++b) {
        for (std::int32_t f = 0; f < 4; ++f) {
            S_FACE face{};
            GetTetrahedronFace(*bad[b], f, face.vertices);
            bool shared = false;
            for (std::int32_t o = 0; o < badCount && !shared; ++o) {
                if (o == b) {
                    continue;
                }
                for (std::int32_t g = 0; g < 4 && !shared; ++g) {
                    S_DELAUNAY_VERTEX* other[3];
                    GetTetrahedronFace(*bad[o], g, other);
                    shared = IsSameTriangle(face.vertices, other);
                }
            }
            if (!shared) {
                if (faceCount == faceLimit) {
                    return;
                }
                faces[faceCount++] = face;
            }
        }
    }
    for (std::int32_t b = 0; b < badCount; ++b) {
        RemoveTetrahedron(bad[b]);
    }
    m_liveCount -= badCount;
    for (std::int32_t f = 0; f < faceCount; ++f) {
        S_DELAUNAY_VERTEX* p = faces[f].vertices[0];
        S_DELAUNAY_VERTEX* q = faces[f].vertices[1];
        S_DELAUNAY_VERTEX* r = faces[f].vertices[2];
        S_DELAUNAY_TETRAHEDRON* t = TakeFreeSlot();
        if (t == nullptr) {
            continue;
        }
        const bool front =
            OrientPointToTriangle(p->position, q->position, r->position, vertex->position) >= 0.0f;
        t->vertices[0] = vertex;
        t->vertices[1] = front ? p : r;
        t->vertices[2] = q;
        t->vertices[3] = front ? r : p;
        t->alive = 1;
        ComputeCircumsphere(t);
    }
    m_liveCount += faceCount;
}

void CDelaunayTetrahedralizer::ComputeCircumsphere(S_DELAUNAY_TETRAHEDRON* tetrahedron) {
    S_VECTOR4 rows[3];
    S_VECTOR4 bestRows[3];
    const S_DELAUNAY_VERTEX* base = nullptr;
    const S_DELAUNAY_VERTEX* others[3] = {};
    const S_DELAUNAY_VERTEX* bestBase = nullptr;
    const S_DELAUNAY_VERTEX* bestOthers[3] = {};
    float bestDeterminant = -1.0f;
    for (int k = 0; k < 4; ++k) {
        base = tetrahedron->vertices[k];
        others[0] = tetrahedron->vertices[(k + 1) % 4];
        others[1] = tetrahedron->vertices[(k + 2) % 4];
        others[2] = tetrahedron->vertices[(k + 3) % 4];
        for (int i = 0; i < 3; ++i) {
            const S_VECTOR4& x = others[i]->position;
            rows[i] = S_VECTOR4{x.x - base->position.x, x.y - base->position.y, x.z - base->position.z, 0.0f};
        }
        const float determinant = std::fabs(Determinant3(rows));
        if (determinant > bestDeterminant) {
            bestDeterminant = determinant;
            bestBase = base;
            std::copy(others, others + 3, bestOthers);
            std::copy(rows, rows + 3, bestRows);
        }
        if (determinant > kFractureEpsilon) {
            break;
        }
    }
    S_MATRIX edges = MatrixIdentity();
    for (int i = 0; i < 3; ++i) {
        edges.r[i] = bestRows[i];
    }
    S_MATRIX inverse = MatrixIdentity();
    InvertAffineMatrix(&inverse, &edges);
    const float baseSquared = LengthSquared(bestBase->position);
    float rhs[3];
    for (int i = 0; i < 3; ++i) {
        rhs[i] = (LengthSquared(bestOthers[i]->position) - baseSquared) * 0.5f;
    }
    S_VECTOR4 centre{0, 0, 0, 1.0f};
    float* lanes[3] = {&centre.x, &centre.y, &centre.z};
    for (int j = 0; j < 3; ++j) {
        const S_VECTOR4& row = inverse.r[j];
        *lanes[j] = row.x * rhs[0] + row.y * rhs[1] + row.z * rhs[2];
    }
    tetrahedron->centre = centre;
    const S_VECTOR4& a = tetrahedron->vertices[0]->position;
    const S_VECTOR4 d{a.x - centre.x, a.y - centre.y, a.z - centre.z, 0.0f};
    tetrahedron->radiusSquared = LengthSquared(d);
}

std::int32_t CDelaunayTetrahedralizer::CollectNeighbours(std::int32_t site, bool withCorners,
                                                         std::int32_t* out) {
    const std::int32_t number = site + kCornerCount;
    if (site < 0 || number >= m_vertexCount) {
        return 0;
    }
    const S_DELAUNAY_VERTEX* vertex = &m_vertices[number];
    ClearVisited();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < m_tetrahedronCapacity; ++i) {
        const S_DELAUNAY_TETRAHEDRON& t = m_tetrahedra[i];
        if (t.alive == 0 || !TetrahedronHasVertex(t, vertex)) {
            continue;
        }
        for (S_DELAUNAY_VERTEX* other : t.vertices) {
            if (other->visited != 0 || other == vertex || (!withCorners && other->corner != 0)) {
                continue;
            }
            other->visited = 1;
            m_neighbourList[count] = other;
            if (out != nullptr) {
                out[count] = withCorners ? other->number : other->number - kCornerCount;
            }
            ++count;
        }
    }
    return count;
}

std::int32_t CDelaunayTetrahedralizer::GetNeighbours(std::int32_t site, std::int32_t* out) {
    return CollectNeighbours(site, false, out);
}

std::int32_t CDelaunayTetrahedralizer::GetNeighbourVertices(std::int32_t site, std::int32_t* out) {
    return CollectNeighbours(site, true, out);
}

void CDelaunayTetrahedralizer::GetSitePosition(std::int32_t site, S_VECTOR4* out) const {
    if (site >= 0 && site + kCornerCount < m_vertexCount) {
        *out = m_vertices[site + kCornerCount].position;
    }
}

bool CDelaunayTetrahedralizer::TetrahedronHasVertex(const S_DELAUNAY_TETRAHEDRON& tetrahedron,
                                                    const S_DELAUNAY_VERTEX* vertex) {
    return tetrahedron.vertices[0] == vertex || tetrahedron.vertices[1] == vertex ||
           tetrahedron.vertices[2] == vertex || tetrahedron.vertices[3] == vertex;
}

bool CDelaunayTetrahedralizer::TetrahedronHasVertex(std::int32_t tetrahedron,
                                                    const S_DELAUNAY_VERTEX* vertex) const {
    const S_DELAUNAY_TETRAHEDRON* t = GetTetrahedron(tetrahedron);
    return t != nullptr && TetrahedronHasVertex(*t, vertex);
}

bool CDelaunayTetrahedralizer::IsCornerVertex(std::int32_t vertex) const {
    return vertex >= 0 && vertex < m_vertexCount && m_vertices[vertex].corner != 0;
}

bool CDelaunayTetrahedralizer::IsInteriorTetrahedron(std::int32_t tetrahedron) const {
    const S_DELAUNAY_TETRAHEDRON* t = GetTetrahedron(tetrahedron);
    if (t == nullptr || t->alive == 0) {
        return false;
    }
    for (const S_DELAUNAY_VERTEX* v : t->vertices) {
        if (v->corner != 0) {
            return false;
        }
    }
    return true;
}

void CDelaunayTetrahedralizer::GetTetrahedronFace(const S_DELAUNAY_TETRAHEDRON& tetrahedron,
                                                  std::int32_t face, S_DELAUNAY_VERTEX** out) {
    if (face < 0 || face > 3) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = tetrahedron.vertices[kFaces[face][i]];
    }
}

std::int32_t CDelaunayTetrahedralizer::CollectSiteTetrahedra(std::int32_t site) {
    const std::int32_t number = site + kCornerCount;
    if (site < 0 || number >= m_vertexCount) {
        return 0;
    }
    const S_DELAUNAY_VERTEX* vertex = &m_vertices[number];
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < m_tetrahedronCapacity; ++i) {
        if (m_tetrahedra[i].alive != 0 && TetrahedronHasVertex(m_tetrahedra[i], vertex)) {
            m_tetrahedronList[count++] = &m_tetrahedra[i];
        }
    }
    ClearVisited();
    return count;
}

std::int32_t CDelaunayTetrahedralizer::CollectSiteNeighbours(std::int32_t site, std::int32_t tetrahedra) {
    const S_DELAUNAY_VERTEX* vertex = &m_vertices[site + kCornerCount];
    std::int32_t count = 0;
    for (std::int32_t t = 0; t < tetrahedra; ++t) {
        for (S_DELAUNAY_VERTEX* other : m_tetrahedronList[t]->vertices) {
            if (other != vertex && other->visited == 0) {
                other->visited = 1;
                m_neighbourList[count++] = other;
            }
        }
    }
    return count;
}

template <typename Face>
std::int32_t CDelaunayTetrahedralizer::ForEachCellFace(std::int32_t site, Face face) {
    const std::int32_t tetrahedra = CollectSiteTetrahedra(site);
    if (tetrahedra == 0) {
        return 0;
    }
    const std::int32_t neighbours = CollectSiteNeighbours(site, tetrahedra);
    const S_VECTOR4& s = m_vertices[site + kCornerCount].position;
    std::int32_t faces = 0;
    for (std::int32_t k = 0; k < neighbours; ++k) {
        const S_DELAUNAY_VERTEX* q = m_neighbourList[k];
        const S_VECTOR4 toQ{q->position.x - s.x, q->position.y - s.y, q->position.z - s.z, 0.0f};
        const float length = std::sqrt(LengthSquared(toQ));
        const S_VECTOR4 normal = std::fabs(length) <= kFractureEpsilon
                                     ? S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}
                                     : S_VECTOR4{toQ.x / length, toQ.y / length, toQ.z / length, 1.0f};
        S_VECTOR4 a{}, b{};
        const S_VECTOR4 axis{normal.x, normal.y, normal.z, 0.0f};
        MakePerpendicularBasis(&a, &b, &axis);
        double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX};
        for (std::int32_t t = 0; t < tetrahedra; ++t) {
            if (!TetrahedronHasVertex(*m_tetrahedronList[t], q)) {
                continue;
            }
            const S_VECTOR4& c = m_tetrahedronList[t]->centre;
            const double pa = static_cast<double>(a.x) * c.x + static_cast<double>(a.y) * c.y +
                              static_cast<double>(a.z) * c.z;
            const double pb = static_cast<double>(b.x) * c.x + static_cast<double>(b.y) * c.y +
                              static_cast<double>(b.z) * c.z;
            lo[0] = std::min(lo[0], pa);
            hi[0] = std::max(hi[0], pa);
            lo[1] = std::min(lo[1], pb);
            hi[1] = std::max(hi[1], pb);
        }
        if (hi[0] - lo[0] >= 0.001 && hi[1] - lo[1] >= 0.001) {
            const S_VECTOR4 mid{(s.x + q->position.x) * 0.5f, (s.y + q->position.y) * 0.5f,
                                (s.z + q->position.z) * 0.5f, 1.0f};
            face(faces, mid, normal);
            ++faces;
        }
    }
    return faces;
}

std::int32_t CDelaunayTetrahedralizer::CountCellPlanes(std::int32_t site) {
    return ForEachCellFace(site, [](std::int32_t, const S_VECTOR4&, const S_VECTOR4&) {});
}

std::int32_t CDelaunayTetrahedralizer::GetCellPlanes(std::int32_t site, S_VECTOR4* points,
                                                     S_VECTOR4* normals) {
    return ForEachCellFace(
        site, [points, normals](std::int32_t i, const S_VECTOR4& point, const S_VECTOR4& normal) {
            points[i] = point;
            normals[i] = normal;
        });
}

std::int32_t CDelaunayTetrahedralizer::GetCellPlaneRecords(std::int32_t site, S_FRACTURE_PLANE* planes) {
    return ForEachCellFace(site, [planes](std::int32_t i, const S_VECTOR4& point, const S_VECTOR4& normal) {
        planes[i] = S_FRACTURE_PLANE{point, normal};
    });
}

void CDelaunayTetrahedralizer::ClearVisited() {
    for (std::int32_t i = 0; i < m_vertexCount; ++i) {
        m_vertices[i].visited = 0;
    }
}

} // namespace qhgl
