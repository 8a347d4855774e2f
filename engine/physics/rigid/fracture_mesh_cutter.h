// The mesh cutter of the fracture toolkit: a source mesh, a cell mesh, two transforms, the cut planes and
// two ping-pong mesh buffers carved from one work block, with the set-up, loading, plane extraction, small
// mesh operations (bounds, normals, weld, placeholder) and the convex cell cut by one plane.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

// How the cap vertices of a clipped render mesh get texture coordinates: mode 0 spherical, 1 to 3 around the
// X, Y or Z axis, 4 planar in the cap's plane; then scaled and offset.
struct S_CAP_UV_PROJECTION {
    std::int32_t mode;
    float uOffset;
    float uScale;
    float vOffset;
    float vScale;
};

// The texture coordinates of a cap vertex at `position` of a piece about `centre`; `a` and `b` span the cap
// plane and `extent` is the piece's largest side. The normal is not used by any mode.
void ProjectCapUv(float* u, float* v, const S_CAP_UV_PROJECTION& projection, const S_VECTOR4& position,
                  const S_VECTOR4& centre, const S_VECTOR4& normal, const S_VECTOR4& a, const S_VECTOR4& b,
                  float extent);

class CFractureMeshCutter {
public:
    static constexpr std::int32_t kAttachedMinimumCapacity = 500;
    static constexpr std::int32_t kAttachedMinimumCutPoints = 400;
    static constexpr std::int32_t kAllocatedMinimum = 1000;

    CFractureMeshCutter() { Initialize(); }
    ~CFractureMeshCutter() { ReleaseBuffers(); }
    CFractureMeshCutter(const CFractureMeshCutter&) = delete;
    CFractureMeshCutter& operator=(const CFractureMeshCutter&) = delete;

    // Every member cleared, the current mesh buffer 0.
    void Initialize();
    // Bytes of a work block for an index-count hint H at scale S: C = max(3HS, 500) vertices and indices
    // per buffer, P = max(4HS, 400) cut points and planes; 50C + 48P without attribute streams, plus the
    // streams `meshFlags` asks for.
    static std::uint64_t GetWorkBlockSize(std::int32_t sizeHint, std::uint32_t meshFlags, float scale,
                                          bool withAttributes);
    // Carves a caller's block (the attribute streams as the buffers' flags ask, see AddAttributeFlags);
    // false, with nothing attached, when `blockBytes` is smaller than the carving needs.
    bool AttachWorkBlock(std::int32_t sizeHint, void* block, std::uint64_t blockBytes, float scale,
                         bool withAttributes);
    // The same from an allocator (null: the engine heap), with minimums of 1000; false after releasing
    // everything when an allocation fails.
    bool AllocateBuffers(std::int32_t sizeHint, IMemoryAllocator* allocator, float scale,
                         bool withAttributes);
    void ReleaseBuffers();

    void SetMeshes(const S_FRACTURE_MESH* source, const S_FRACTURE_MESH* cell);
    void AddAttributeFlags(std::uint32_t bits);
    void SetSourceTransform(const S_MATRIX& m) { m_sourceTransform = m; }
    void SetCellTransform(const S_MATRIX& m) { m_cellTransform = m; }
    void SetCapProjection(const S_CAP_UV_PROJECTION* projection) { m_capProjection = projection; }

    // Planes beyond the cut-point capacity are not stored.
    void SetPlanes(std::int32_t count, const S_FRACTURE_PLANE* planes);
    void ClearPlanes() { m_planeCount = 0; }
    bool AppendPlane(const S_FRACTURE_PLANE& plane);
    std::int32_t GetPlaneCount() const { return m_planeCount; }
    const S_FRACTURE_PLANE* GetPlanes() const { return m_planes; }

    // Buffer 0 becomes current with a copy of the source's streams (positions through the source transform
    // when asked). False, with an empty current mesh, when the source does not fit the capacity.
    bool ResetToSource(bool withTransform);
    // The distinct outward face planes of the cell mesh into the cut-plane list.
    void ExtractMeshPlanes();

    void Translate(const S_VECTOR4& v);
    void TranslateBack(const S_VECTOR4& v);
    void GetBounds(S_VECTOR4* minimum, S_VECTOR4* maximum) const;
    void ComputeVertexNormals();
    // Merges vertices closer than sqrt(0.00001) into the other buffer and drops triangles that collapse.
    void Weld();
    void SetPlaceholder();
    void ClearCurrent();

    // Cuts the current convex polyhedron by the plane, keeping the part behind it and closing it with a new
    // face in the plane. False (and the cutter reset to its untransformed source) when a buffer would
    // overflow.
    bool CutConvexCell(const S_FRACTURE_PLANE& plane);
    // Loads the source through its transform and cuts it by every cut plane in turn, each taken through
    // the cell transform and moved by `offset` along its normal when it is reached. True with an empty
    // mesh when a cut leaves nothing; false (cutter reset) when a cut overflows.
    bool CutCellByPlanes(float offset);
    // True when the source's and the cell's bounding spheres, placed by their transforms, meet.
    bool BoundingSpheresOverlap() const;

    // Render meshes: sorts the current mesh's triangles against the first `planeCount` cut planes into an
    // inside part (placed at the start of both buffers) and straddling triangles with vertices of their
    // own; drops the triangles wholly in front of a plane. False when the result would not fit.
    bool ClassifyTriangles(std::int32_t planeCount);
    // Clips the straddling triangles by one plane with every attribute carried over and closes the opening
    // with a cap fan. False (cutter reset) on overflow, and at once without normals or a cap projection.
    bool ClipAttributedMesh(const S_FRACTURE_PLANE& plane);
    // Texture coordinates, tangents, binormals and colours of the cap vertices.
    void ApplyCapAttributes();
    // The render-mesh form of CutCellByPlanes: every plane moved first, the triangles sorted, the straddling
    // ones clipped plane by plane, the caps given their attributes.
    bool ClipByPlanes(float offset);

    S_FRACTURE_MESH* GetCurrent() { return m_current; }
    const S_FRACTURE_MESH* GetCurrent() const { return m_current; }
    std::int32_t GetCapacity() const { return m_capacity; }
    std::int32_t GetCutPointCapacity() const { return m_cutPointCapacity; }

private:
    struct S_LAYOUT;
    S_LAYOUT ComputeLayout(std::int32_t capacity, std::int32_t cutPoints, bool withAttributes) const;
    void Carve(std::uint8_t* block, const S_LAYOUT& layout);
    S_FRACTURE_MESH& Other() { return m_buffers[m_currentIndex ^ 1]; }
    void MakeCurrent(std::int32_t index);
    // The normal of face `id` of the source, or of the triangle itself for a face an earlier cut made.
    S_VECTOR4 FaceNormal(std::int32_t id, const S_VECTOR4& p, const S_VECTOR4& q, const S_VECTOR4& r) const;
    bool FailCut();

    IMemoryAllocator* m_allocator = nullptr;
    const S_FRACTURE_MESH* m_source = nullptr;
    const S_FRACTURE_MESH* m_cell = nullptr;
    S_MATRIX m_sourceTransform{};
    S_MATRIX m_cellTransform{};
    S_FRACTURE_MESH* m_current = nullptr;
    S_FRACTURE_MESH m_buffers[2];
    std::int32_t m_currentIndex = 0;
    S_VECTOR4* m_cutPoints = nullptr;
    std::int16_t* m_remap = nullptr;
    S_FRACTURE_PLANE* m_planes = nullptr;
    float* m_scratch = nullptr;
    const S_CAP_UV_PROJECTION* m_capProjection = nullptr;
    std::int32_t m_planeCount = 0;
    std::uint16_t m_classifiedVertexCount = 0;
    std::uint16_t m_classifiedIndexCount = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_cutPointCapacity = 0;
    std::int32_t m_currentPlane = 0;
    std::int32_t m_sourceLargestId = -1; // faces above it were made by cuts
    void* m_block = nullptr;             // the allocated work block (null for an attached one)
    void* m_attributeBlocks[6] = {};     // attribute stream pairs allocated separately
};

} // namespace qhgl
