// Delaunay tetrahedralisation of a point set by incremental insertion inside a fixed bounding cube, with
// the neighbour queries the Voronoi cells of the fracture toolkit and the renderer's cluster builder use.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

struct alignas(16) S_DELAUNAY_VERTEX {
    std::int32_t number; // index in the vertex array: corners 0 to 7, then the sites
    S_VECTOR4 position;  // w 1
    std::uint8_t corner;
    std::uint8_t visited; // scratch of the neighbour queries
};

struct alignas(16) S_DELAUNAY_TETRAHEDRON {
    S_DELAUNAY_VERTEX* vertices[4];
    S_VECTOR4 centre; // circumcentre, w 1
    float radiusSquared;
    std::uint8_t alive; // 0: a free slot (all bytes clear)
};

// True when each of the first three references occurs among the second three.
bool IsSameTriangle(S_DELAUNAY_VERTEX* const* a, S_DELAUNAY_VERTEX* const* b);

class CDelaunayTetrahedralizer {
public:
    static constexpr std::int32_t kCornerCount = 8;
    static constexpr float kCubeHalfSize = 5.0f;

    // An empty object from the allocator (null: the engine heap); null when allocation fails.
    static CDelaunayTetrahedralizer* Create(IMemoryAllocator* allocator);
    // The same on caller storage: every member cleared, the allocator kept.
    void Initialize(IMemoryAllocator* allocator);
    // Frees the arrays and clears every member but the allocator.
    void Release();
    // Releases, then frees an object made by Create.
    void Destroy();

    // Sets up the cube and copies the sites in (count < 1: nothing, true). False, with everything released,
    // when an allocation fails. Setting sites again needs a Release first.
    bool SetSites(const S_VECTOR4* points, std::int32_t count);
    // Inserts every site, in the sites' own coordinates afterwards.
    void Build();

    // The distinct sites sharing a live tetrahedron with `site`, in order of discovery (corners left out);
    // their site numbers go to `out` (room for the vertex count) when given. 0 for a site out of range.
    std::int32_t GetNeighbours(std::int32_t site, std::int32_t* out);
    // The same with corners, as vertex numbers.
    std::int32_t GetNeighbourVertices(std::int32_t site, std::int32_t* out);
    void GetSitePosition(std::int32_t site, S_VECTOR4* out) const;

    bool TetrahedronHasVertex(std::int32_t tetrahedron, const S_DELAUNAY_VERTEX* vertex) const;
    static bool TetrahedronHasVertex(const S_DELAUNAY_TETRAHEDRON& tetrahedron,
                                     const S_DELAUNAY_VERTEX* vertex);
    bool IsCornerVertex(std::int32_t vertex) const;
    bool IsInteriorTetrahedron(std::int32_t tetrahedron) const;
    // Face f is the one without vertex f: (b, d, c), (a, c, d), (a, d, b), (a, b, c).
    static void GetTetrahedronFace(const S_DELAUNAY_TETRAHEDRON& tetrahedron, std::int32_t face,
                                   S_DELAUNAY_VERTEX** out);
    // Frees the slot holding the record.
    void RemoveTetrahedron(S_DELAUNAY_TETRAHEDRON* tetrahedron);
    void ClearVisited();

    std::int32_t GetVertexCount() const { return m_vertexCount; }
    std::int32_t GetTetrahedronCapacity() const { return m_tetrahedronCapacity; }
    std::int32_t GetLiveTetrahedronCount() const { return m_liveCount; }
    const S_DELAUNAY_TETRAHEDRON* GetTetrahedron(std::int32_t i) const {
        return i >= 0 && i < m_tetrahedronCapacity ? &m_tetrahedra[i] : nullptr;
    }
    const S_DELAUNAY_VERTEX* GetVertex(std::int32_t i) const {
        return i >= 0 && i < m_vertexCount ? &m_vertices[i] : nullptr;
    }
    // The Voronoi cell faces of a site: the bisector plane towards every neighbour (corners included) whose
    // face is not degenerate (the circumcentres around it spread at least 0.001 across both of its axes).
    std::int32_t CountCellPlanes(std::int32_t site);
    std::int32_t GetCellPlanes(std::int32_t site, S_VECTOR4* points, S_VECTOR4* normals);
    std::int32_t GetCellPlaneRecords(std::int32_t site, S_FRACTURE_PLANE* planes);
    // The live tetrahedra around a site (slot order) into the tetrahedron list and their count; clears the
    // visited flags. The neighbour vertices (corners included) into the neighbour list; their count.
    std::int32_t CollectSiteTetrahedra(std::int32_t site);
    std::int32_t CollectSiteNeighbours(std::int32_t site, std::int32_t tetrahedra);
    const S_DELAUNAY_TETRAHEDRON* GetCollectedTetrahedron(std::int32_t i) const {
        return m_tetrahedronList[i];
    }
    const S_DELAUNAY_VERTEX* GetCollectedNeighbour(std::int32_t i) const { return m_neighbourList[i]; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }

    // The circumsphere of a tetrahedron from its four vertices.
    static void ComputeCircumsphere(S_DELAUNAY_TETRAHEDRON* tetrahedron);

private:
    struct S_FACE {
        S_DELAUNAY_VERTEX* vertices[3];
    };
    static constexpr std::int32_t kStackLimit = 200;

    void Insert(S_DELAUNAY_VERTEX* vertex);
    S_DELAUNAY_TETRAHEDRON* TakeFreeSlot();
    std::int32_t CollectNeighbours(std::int32_t site, bool withCorners, std::int32_t* out);
    // Walks the non-degenerate faces of a site, calling `face(midpoint, normal)` for each.
    template <typename Face> std::int32_t ForEachCellFace(std::int32_t site, Face face);

    std::int32_t m_vertexCount = 0;
    std::int32_t m_tetrahedronCapacity = 0;
    std::int32_t m_liveCount = 0;
    S_VECTOR4 m_scale{};
    S_VECTOR4 m_centre{};
    S_DELAUNAY_VERTEX* m_vertices = nullptr;
    S_DELAUNAY_TETRAHEDRON* m_tetrahedra = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    S_DELAUNAY_VERTEX** m_neighbourList = nullptr;
    S_DELAUNAY_TETRAHEDRON** m_tetrahedronList = nullptr;
    S_FACE* m_faceList = nullptr;
    std::int32_t m_faceCapacity = 0;
    std::int32_t m_firstFreeHint = 0; // no slot below it is free
};

} // namespace qhgl
