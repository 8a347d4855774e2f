// Polyhedron shapes from meshes, Voronoi cell planes and shapes, tetrahedron shapes and the piece offset.
#include "engine/physics/rigid/fracture_cells.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/physics/collision/hull_builder.h"
#include "engine/physics/rigid/delaunay_tetrahedralizer.h"
#include "engine/physics/rigid/fracture_mesh_cutter.h"

namespace qhgl {

namespace {

constexpr AllocationTag kShapeTag{28};
constexpr AllocationTag kFractureTag{42};

bool NearZero(float v) {
    return v >= -kFractureEpsilon && v <= kFractureEpsilon;
}

S_VECTOR4 Sub3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// A block from an allocator, freed when the scope ends.
class CScratch {
public:
    CScratch(IMemoryAllocator* allocator, std::uint64_t bytes)
        : m_allocator(allocator),
          m_block(allocator != nullptr ? allocator->AllocateAlignedCleared(bytes, 16, &kFractureTag)
                                       : nullptr) {}
    ~CScratch() {
        if (m_block != nullptr) {
            m_allocator->Free(m_block);
        }
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    std::uint8_t* Get() const { return static_cast<std::uint8_t*>(m_block); }

private:
    IMemoryAllocator* m_allocator;
    void* m_block;
};

} // namespace

CPolyhedronBuilder::CPolyhedronBuilder(S_VECTOR4* vertices, std::uint16_t* indices, std::uint32_t vertexCount,
                                       std::uint32_t indexCount, IMemoryAllocator* allocator)
    : m_vertices(vertices), m_indices(indices), m_vertexCount(vertexCount), m_indexCount(indexCount),
      m_allocator(allocator) {
    for (int i = 0; i < 8; ++i) {
        m_supportTables[i].allocator = allocator;
        m_faceTables[i].allocator = allocator;
    }
}

CPolyhedronBuilder::~CPolyhedronBuilder() {
    for (int i = 0; i < 8; ++i) {
        for (S_DIRECTION_TABLE* table : {&m_supportTables[i], &m_faceTables[i]}) {
            if (table->allocator != nullptr && table->entries != nullptr) {
                table->allocator->Free(table->entries);
            }
            table->entries = nullptr;
            table->count = 0;
        }
    }
}

const S_VECTOR4& CPolyhedronBuilder::ComputeCentroid() {
    S_VECTOR4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < m_vertexCount; ++i) {
        sum = S_VECTOR4{sum.x + m_vertices[i].x, sum.y + m_vertices[i].y, sum.z + m_vertices[i].z, 0.0f};
    }
    const float inverse = m_vertexCount != 0 ? 1.0f / static_cast<float>(m_vertexCount) : 0.0f;
    const S_VECTOR4 centre{sum.x * inverse, sum.y * inverse, sum.z * inverse, 0.0f};
    constexpr float kNearOrigin = 0.0011920929f;
    const bool nearOrigin = std::fabs(centre.x) < kNearOrigin && std::fabs(centre.y) < kNearOrigin &&
                            std::fabs(centre.z) < kNearOrigin;
    m_centroid = nearOrigin ? S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f} : centre;
    return m_centroid;
}

CCollisionHullData* CPolyhedronBuilder::CreateShape(bool buildTables, std::uint32_t mode,
                                                    std::uint32_t subdivisions) {
    // The collision world builds the tables into the shape's own block and centres the vertices on the same
    // mean, so the builder's tables stay empty here.
    return BuildConvexHullData(m_allocator, m_vertices, m_vertexCount, m_indices, m_indexCount, buildTables,
                               mode, subdivisions);
}

CCollisionHullData* CreatePolyhedronFromMesh(IMemoryAllocator* allocator, const S_VECTOR4* vertices,
                                             std::uint64_t vertexCount, const std::uint16_t* indices,
                                             std::uint64_t indexCount, bool buildTables, std::uint32_t mode,
                                             std::uint32_t subdivisions) {
    if (allocator == nullptr || vertices == nullptr || indices == nullptr || vertexCount == 0 ||
        indexCount == 0 || vertexCount > 0xFFFFFFFFu || indexCount > 0xFFFFFFFFu) {
        return nullptr;
    }
    auto* copy = static_cast<S_VECTOR4*>(allocator->AllocateAligned(16 * vertexCount, 16, &kShapeTag));
    auto* indexCopy = static_cast<std::uint16_t*>(allocator->Allocate(2 * indexCount, &kShapeTag));
    CCollisionHullData* shape = nullptr;
    if (copy != nullptr && indexCopy != nullptr) {
        // Only x, y and z carry meaning; the fourth lane is cleared so that it cannot leak into the shape.
        for (std::uint64_t i = 0; i < vertexCount; ++i) {
            copy[i] = S_VECTOR4{vertices[i].x, vertices[i].y, vertices[i].z, 0.0f};
        }
        std::memcpy(indexCopy, indices, 2 * indexCount);
        CPolyhedronBuilder builder(copy, indexCopy, static_cast<u32>(vertexCount),
                                   static_cast<u32>(indexCount), allocator);
        builder.ComputeCentroid();
        shape = builder.CreateShape(buildTables, mode, subdivisions);
    }
    allocator->Free(indexCopy);
    allocator->Free(copy);
    return shape;
}

void OffsetPointsFromCentre(S_VECTOR4* points, std::uint32_t count, const S_VECTOR4& centre, float d) {
    if (std::fabs(d) <= kFractureEpsilon) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        S_VECTOR4& p = points[i];
        const S_VECTOR4 rel = Sub3(p, centre);
        const float length = Vector3Length(rel);
        if (NearZero(length)) {
            continue;
        }
        const float move = std::max(0.1f - length, d);
        p = S_VECTOR4{p.x + rel.x / length * move, p.y + rel.y / length * move, p.z + rel.z / length * move,
                      p.w};
    }
}

CVoronoiCellPlanes* CVoronoiCellPlanes::Create(IMemoryAllocator* allocator) {
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    void* memory = owner->AllocateCleared(sizeof(CVoronoiCellPlanes), &kFractureTag);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* planes = new (memory) CVoronoiCellPlanes;
    planes->m_allocator = owner;
    return planes;
}

void CVoronoiCellPlanes::Initialize(IMemoryAllocator* allocator) {
    *this = CVoronoiCellPlanes{};
    m_allocator = allocator != nullptr ? allocator : &CEngineHeap::Get();
}

void CVoronoiCellPlanes::Release() {
    IMemoryAllocator* allocator = m_allocator;
    if (allocator != nullptr) {
        allocator->Free(m_sites);
        allocator->Free(m_planes);
        allocator->Free(m_counts);
        allocator->Free(m_starts);
    }
    *this = CVoronoiCellPlanes{};
    m_allocator = allocator;
}

void CVoronoiCellPlanes::Destroy() {
    Release();
    IMemoryAllocator* allocator = m_allocator;
    this->~CVoronoiCellPlanes();
    allocator->Free(this);
}

bool CVoronoiCellPlanes::Build(CDelaunayTetrahedralizer* tetrahedralisation) {
    Release();
    if (m_allocator == nullptr) {
        m_allocator = &CEngineHeap::Get();
    }
    const std::int32_t sites = tetrahedralisation->GetVertexCount() - CDelaunayTetrahedralizer::kCornerCount;
    if (sites <= 0) {
        return false;
    }
    std::int64_t total = 0;
    std::int32_t largest = 0;
    m_counts = static_cast<std::int32_t*>(
        m_allocator->AllocateCleared(4u * static_cast<std::uint64_t>(sites), &kFractureTag));
    if (m_counts == nullptr) {
        Release();
        return false;
    }
    for (std::int32_t s = 0; s < sites; ++s) {
        m_counts[s] = tetrahedralisation->CountCellPlanes(s);
        total += m_counts[s];
        largest = std::max(largest, m_counts[s]);
    }
    m_sites = static_cast<S_VECTOR4*>(
        m_allocator->AllocateAlignedCleared(16u * static_cast<std::uint64_t>(sites), 16, &kFractureTag));
    m_starts = static_cast<S_FRACTURE_PLANE**>(m_allocator->AllocateCleared(
        sizeof(S_FRACTURE_PLANE*) * static_cast<std::uint64_t>(sites), &kFractureTag));
    m_planes = static_cast<S_FRACTURE_PLANE*>(m_allocator->AllocateAlignedCleared(
        sizeof(S_FRACTURE_PLANE) * static_cast<std::uint64_t>(std::max<std::int64_t>(total, 1)), 16,
        &kFractureTag));
    if (m_sites == nullptr || m_starts == nullptr || m_planes == nullptr) {
        Release();
        return false;
    }
    m_siteCount = sites;
    m_planeCount = static_cast<std::int32_t>(total);
    std::int32_t next = 0;
    for (std::int32_t s = 0; s < sites; ++s) {
        tetrahedralisation->GetSitePosition(s, &m_sites[s]);
        m_starts[s] = m_planes + next;
        // The count was taken from the same tetrahedralisation: the planes fill exactly that many slots.
        next += tetrahedralisation->GetCellPlaneRecords(s, m_starts[s]);
    }
    return true;
}

CCollisionHullData* CreateVoronoiCellShape(CDelaunayTetrahedralizer* tetrahedralisation,
                                           IMemoryAllocator* shapeAllocator, std::int32_t site,
                                           S_VECTOR4* centre, const S_FRACTURE_MESH* clipMesh,
                                           const S_VECTOR4* clipOffset, float offset,
                                           IMemoryAllocator* scratchAllocator, bool dropNonFiniteFaces) {
    IMemoryAllocator* shapes = shapeAllocator != nullptr ? shapeAllocator : &CEngineHeap::Get();
    IMemoryAllocator* scratch = scratchAllocator != nullptr ? scratchAllocator : shapes;
    const std::int32_t w = std::clamp(tetrahedralisation->GetVertexCount(), 600, 32767);
    const std::uint64_t uw = static_cast<std::uint64_t>(w);
    CScratch block(scratch, 44 * uw);
    if (block.Get() == nullptr) {
        return nullptr;
    }
    auto* vertices = reinterpret_cast<S_VECTOR4*>(block.Get());
    auto* faceNormals = reinterpret_cast<S_VECTOR4*>(block.Get() + 16 * uw);
    auto* polygon = reinterpret_cast<std::uint16_t*>(block.Get() + 32 * uw);
    auto* indices = reinterpret_cast<std::uint16_t*>(block.Get() + 34 * uw);
    auto* ids = reinterpret_cast<std::int32_t*>(block.Get() + 36 * uw);
    auto* angles = reinterpret_cast<float*>(block.Get() + 40 * uw);
    std::memset(faceNormals, 0xFF, 16 * uw);

    const std::int32_t tetrahedra = tetrahedralisation->CollectSiteTetrahedra(site);
    if (tetrahedra == 0 || tetrahedra > w) {
        return nullptr; // no cell, or one larger than its work buffer
    }
    for (std::int32_t t = 0; t < tetrahedra; ++t) {
        vertices[t] = tetrahedralisation->GetCollectedTetrahedron(t)->centre;
    }
    std::int32_t v = tetrahedra;
    const std::int32_t neighbours = tetrahedralisation->CollectSiteNeighbours(site, tetrahedra);
    S_VECTOR4 s{};
    tetrahedralisation->GetSitePosition(site, &s);
    std::int32_t indexCount = 0;
    for (std::int32_t f = 0; f < neighbours; ++f) {
        const S_DELAUNAY_VERTEX* q = tetrahedralisation->GetCollectedNeighbour(f);
        std::int32_t size = 0;
        S_VECTOR4 mean{0, 0, 0, 0};
        for (std::int32_t t = 0; t < tetrahedra; ++t) {
            if (CDelaunayTetrahedralizer::TetrahedronHasVertex(
                    *tetrahedralisation->GetCollectedTetrahedron(t), q)) {
                polygon[size++] = static_cast<std::uint16_t>(t);
                mean =
                    S_VECTOR4{mean.x + vertices[t].x, mean.y + vertices[t].y, mean.z + vertices[t].z, 0.0f};
            }
        }
        if (size < 3) {
            continue;
        }
        mean = S_VECTOR4{mean.x / static_cast<float>(size), mean.y / static_cast<float>(size),
                         mean.z / static_cast<float>(size), 1.0f};
        const S_VECTOR4 toQ = Sub3(q->position, s);
        const float length = Vector3Length(toQ);
        const S_VECTOR4 n =
            NearZero(length) ? S_VECTOR4{0, 0, 1, 0}
                             : S_VECTOR4{toQ.x / length, toQ.y / length, toQ.z / length, q->position.w - s.w};
        S_VECTOR4 a{}, b{};
        const S_VECTOR4 axis{n.x, n.y, n.z, 0.0f};
        MakePerpendicularBasis(&a, &b, &axis);
        for (std::int32_t k = 0; k < size; ++k) {
            S_VECTOR4 d = Sub3(vertices[polygon[k]], mean);
            const float dl = Vector3Length(d);
            d = NearZero(dl) ? S_VECTOR4{0, 0, 1, 0} : S_VECTOR4{d.x / dl, d.y / dl, d.z / dl, 0.0f};
            angles[k] = std::atan2(Vector3Dot(b, d), Vector3Dot(a, d));
        }
        for (std::int32_t i = 0; i < size; ++i) {
            for (std::int32_t j = 0; j + 1 < size - i; ++j) {
                if (angles[j] > angles[j + 1]) {
                    std::swap(angles[j], angles[j + 1]);
                    std::swap(polygon[j], polygon[j + 1]);
                }
            }
        }
        for (std::int32_t k = 2; k < size; ++k) {
            const S_VECTOR4& p0 = vertices[polygon[0]];
            const S_VECTOR4& p1 = vertices[polygon[k - 1]];
            const S_VECTOR4& p2 = vertices[polygon[k]];
            if (Vector3Length(Sub3(p1, p0)) <= kFractureEpsilon ||
                Vector3Length(Sub3(p2, p1)) <= kFractureEpsilon ||
                Vector3Length(Sub3(p0, p2)) <= kFractureEpsilon) {
                continue;
            }
            if (indexCount + 3 > w) {
                return nullptr; // more indices than the work buffer holds
            }
            indices[indexCount] = polygon[0];
            indices[indexCount + 1] = polygon[k - 1];
            indices[indexCount + 2] = polygon[k];
            ids[indexCount / 3] = f;
            indexCount += 3;
            faceNormals[f] = n;
        }
    }
    S_FRACTURE_MESH cell;
    cell.vertexCount = static_cast<std::uint16_t>(v);
    cell.indexCount = static_cast<std::uint16_t>(indexCount);
    cell.flags = FRACTURE_MESH_POSITIONS | FRACTURE_MESH_FACE_NORMALS;
    cell.positions = vertices;
    cell.indices = indices;
    cell.ids = ids;
    cell.faceNormals = faceNormals;

    if (clipMesh != nullptr) {
        CFractureMeshCutter cutter;
        cutter.AddAttributeFlags(cell.flags);
        const std::int32_t hint = 3 * tetrahedralisation->GetVertexCount() + clipMesh->indexCount;
        if (cutter.AllocateBuffers(hint, tetrahedralisation->GetAllocator(), 1.0f, false)) {
            cutter.SetMeshes(&cell, clipMesh);
            S_MATRIX transform = MatrixIdentity();
            if (clipOffset != nullptr) {
                transform.r[3] = S_VECTOR4{clipOffset->x, clipOffset->y, clipOffset->z, 1.0f};
            }
            cutter.SetCellTransform(transform);
            cutter.ExtractMeshPlanes();
            if (cutter.CutCellByPlanes(-0.0001f)) {
                cutter.Weld();
                const S_FRACTURE_MESH& welded = *cutter.GetCurrent();
                if (welded.vertexCount <= w && welded.indexCount <= w) {
                    std::memcpy(vertices, welded.positions, 16u * welded.vertexCount);
                    std::memcpy(indices, welded.indices, 2u * welded.indexCount);
                    v = welded.vertexCount;
                    indexCount = welded.indexCount;
                }
            }
        }
    }
    if (v == 0 || indexCount == 0) {
        return nullptr;
    }
    if (dropNonFiniteFaces) {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i + 2 < indexCount; i += 3) {
            const S_VECTOR4 n =
                Vector3Normalize(Vector3Cross(Sub3(vertices[indices[i + 1]], vertices[indices[i]]),
                                              Sub3(vertices[indices[i + 2]], vertices[indices[i]])));
            if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) {
                continue;
            }
            std::memmove(indices + kept, indices + i, 6);
            kept += 3;
        }
        indexCount = kept;
    }
    ComputeCentroid(centre, vertices, static_cast<std::uint32_t>(v));
    OffsetPointsFromCentre(vertices, static_cast<std::uint32_t>(v), *centre, offset);
    return CreatePolyhedronFromMesh(shapes, vertices, static_cast<std::uint64_t>(v), indices,
                                    static_cast<std::uint64_t>(indexCount), false, 0, 72);
}

CCollisionHullData* CreateTetrahedronShape(CDelaunayTetrahedralizer* tetrahedralisation,
                                           IMemoryAllocator* allocator, std::int32_t tetrahedron,
                                           S_VECTOR4* centre, float offset) {
    const S_DELAUNAY_TETRAHEDRON* t = tetrahedralisation->GetTetrahedron(tetrahedron);
    if (t == nullptr || t->alive == 0) {
        return nullptr;
    }
    S_VECTOR4 points[4];
    for (int k = 0; k < 4; ++k) {
        points[k] = t->vertices[k]->position;
    }
    ComputeCentroid(centre, points, 4);
    OffsetPointsFromCentre(points, 4, *centre, offset);
    IMemoryAllocator* shapes = allocator != nullptr ? allocator : &CEngineHeap::Get();
    static const std::uint16_t kFaces[12] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    return CreatePolyhedronFromMesh(shapes, points, 4, kFaces, 12, false, 0, 72);
}

} // namespace qhgl
