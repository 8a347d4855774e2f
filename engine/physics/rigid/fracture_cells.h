// Fracture piece shapes: convex polyhedron shapes from closed triangle meshes, the Voronoi cells of
// tetrahedralised sites as plane lists or shapes, the shape of one tetrahedron, and the offset that leaves
// gaps between neighbouring pieces.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

class CDelaunayTetrahedralizer;

// The working record of one polyhedron shape: the copies of the mesh, their counts, the allocator of every
// allocation, the two families of eight support-direction tables and the centroid. It lives for one call.
class CPolyhedronBuilder {
public:
    struct S_DIRECTION_TABLE {
        IMemoryAllocator* allocator = nullptr;
        std::uint16_t* entries = nullptr;
        std::uint32_t count = 0;
    };

    CPolyhedronBuilder(S_VECTOR4* vertices, std::uint16_t* indices, std::uint32_t vertexCount,
                       std::uint32_t indexCount, IMemoryAllocator* allocator);
    CPolyhedronBuilder(const CPolyhedronBuilder&) = delete;
    CPolyhedronBuilder& operator=(const CPolyhedronBuilder&) = delete;
    // Releases every direction table.
    ~CPolyhedronBuilder();

    // The centroid of the vertices, zero when it lies within 0.0011920929 of the origin on every axis. The
    // shape creation centres the vertices on it and keeps it in the shape.
    const S_VECTOR4& ComputeCentroid();
    // The counted shape of the copies (with the support-direction tables when asked), or null.
    CCollisionHullData* CreateShape(bool buildTables, std::uint32_t mode, std::uint32_t subdivisions);

    S_VECTOR4* m_vertices;
    std::uint16_t* m_indices;
    std::uint32_t m_vertexCount;
    std::uint32_t m_indexCount;
    IMemoryAllocator* m_allocator;
    S_DIRECTION_TABLE m_supportTables[8];
    S_DIRECTION_TABLE m_faceTables[8];
    S_VECTOR4 m_centroid{0.0f, 0.0f, 0.0f, 0.0f};
};

// The counted convex polyhedron shape of a closed convex mesh (x, y, z of each vertex; the vertices centred
// unless already about the origin). Null when a copy or the shape cannot be made.
CCollisionHullData* CreatePolyhedronFromMesh(IMemoryAllocator* allocator, const S_VECTOR4* vertices,
                                             std::uint64_t vertexCount, const std::uint16_t* indices,
                                             std::uint64_t indexCount, bool buildTables, std::uint32_t mode,
                                             std::uint32_t subdivisions);

// Moves every point off the centre by d along its direction, never closer than 0.1 to it; |d| within the
// tolerance moves nothing, and points on the centre stay.
void OffsetPointsFromCentre(S_VECTOR4* points, std::uint32_t count, const S_VECTOR4& centre, float d);

// The face planes of every site's Voronoi cell, grouped by site.
class CVoronoiCellPlanes {
public:
    static CVoronoiCellPlanes* Create(IMemoryAllocator* allocator);
    void Initialize(IMemoryAllocator* allocator);
    bool Build(CDelaunayTetrahedralizer* tetrahedralisation);
    void Release();
    void Destroy();

    std::int32_t GetSiteCount() const { return m_siteCount; }
    std::int32_t GetPlaneCount() const { return m_planeCount; }
    std::int32_t GetSitePlaneCount(std::int32_t site) const { return m_counts[site]; }
    const S_FRACTURE_PLANE* GetSitePlanes(std::int32_t site) const { return m_starts[site]; }
    const S_VECTOR4& GetSitePosition(std::int32_t site) const { return m_sites[site]; }

private:
    std::int32_t m_siteCount = 0;
    std::int32_t m_planeCount = 0;
    S_VECTOR4* m_sites = nullptr;
    S_FRACTURE_PLANE* m_planes = nullptr;
    std::int32_t* m_counts = nullptr;
    S_FRACTURE_PLANE** m_starts = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
};

// The Voronoi cell of a site as a polyhedron shape: optionally cut to a convex clip mesh (moved by the clip
// offset), faces with non-finite normals dropped when asked, offset about its centre (written to `centre`).
// Null when the cell has no vertex, does not fit its work buffer or memory runs out.
CCollisionHullData* CreateVoronoiCellShape(CDelaunayTetrahedralizer* tetrahedralisation,
                                           IMemoryAllocator* shapeAllocator, std::int32_t site,
                                           S_VECTOR4* centre, const S_FRACTURE_MESH* clipMesh,
                                           const S_VECTOR4* clipOffset, float offset,
                                           IMemoryAllocator* scratchAllocator, bool dropNonFiniteFaces);

// One tetrahedron of the tetrahedralisation as a polyhedron shape, its centre the mean of its corners.
CCollisionHullData* CreateTetrahedronShape(CDelaunayTetrahedralizer* tetrahedralisation,
                                           IMemoryAllocator* allocator, std::int32_t tetrahedron,
                                           S_VECTOR4* centre, float offset);

} // namespace qhgl
