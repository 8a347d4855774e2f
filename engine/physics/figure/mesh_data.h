// Triangle-mesh and convex-hull data images and the reference-counted resources that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/resource.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

inline constexpr std::uint32_t kTriangleMeshMagic = 0x5F425648u; // "HVB_"
inline constexpr std::uint32_t kConvexHullMagic = 0x5F504C48u;   // "HLP_"
inline constexpr std::uint32_t kConvexHullMaxImageSize = 65535;
inline constexpr std::uint32_t kFigureDataAllocationTag = 28;
// Deepest mesh tree the loaders accept; the tree walks recurse once per level.
inline constexpr int kMaxMeshTreeDepth = 64;

struct S_TRIANGLE_MESH_HEADER {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t reserved08;
    std::uint32_t imageSize;   // header included, plane array excluded
    std::uint32_t vertexCount; // written by our builder; not read by the queries
    std::uint32_t rootOffset;
    std::uint32_t triangleCount;
    std::uint32_t triangleOffset;
    std::uint32_t nodeCount; // written by our builder; not read by the queries
    std::uint32_t vertexOffset;
    std::uint32_t planeOffset; // 0: no plane array
    std::uint32_t reserved2C;
};
static_assert(sizeof(S_TRIANGLE_MESH_HEADER) == 48);

struct alignas(16) S_MESH_NODE {
    S_VECTOR4 max;
    S_VECTOR4 min;
    std::uint32_t childCount; // 0: leaf
    std::uint32_t firstChild; // in nodes from this node
    std::uint32_t triangleCount;
    std::uint32_t firstTriangle;
};
static_assert(sizeof(S_MESH_NODE) == 48);

struct S_MESH_TRIANGLE {
    std::uint16_t i[3];
};
static_assert(sizeof(S_MESH_TRIANGLE) == 6);

struct S_CONVEX_HULL_HEADER {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t reserved08;
    std::uint32_t imageSize;
    std::uint32_t faceCount;
    std::uint32_t faceOffset;
    std::uint32_t vertexCount;
    std::uint16_t vertexOffset;
    std::uint16_t faceOctantOffset; // 0: no face-octant table
    struct {
        std::uint16_t offset;
        std::uint16_t count;
    } vertexOctants[8];
    std::uint8_t reserved40[16];
};
static_assert(sizeof(S_CONVEX_HULL_HEADER) == 80);

// Octant of a direction or position: bit 0 x > 0, bit 1 y > 0, bit 2 z > 0.
int GetOctant(const S_VECTOR4* v);

class CTriangleMeshData final : public CResource {
public:
    void DeleteThis() override;

    // Copy of this resource (allocator null: this one's allocator), plane array included; null on failure.
    CTriangleMeshData* Clone(IMemoryAllocator* allocator) const;

    const S_TRIANGLE_MESH_HEADER& Header() const { return m_header; }
    const std::uint8_t* Image() const { return reinterpret_cast<const std::uint8_t*>(&m_header); }
    const S_MESH_NODE* Root() const {
        return reinterpret_cast<const S_MESH_NODE*>(Image() + m_header.rootOffset);
    }
    const S_MESH_NODE* Child(const S_MESH_NODE* node, std::uint32_t i) const {
        return node + node->firstChild + i;
    }
    const S_MESH_TRIANGLE* Triangle(std::uint32_t index) const {
        return reinterpret_cast<const S_MESH_TRIANGLE*>(Image() + m_header.triangleOffset) + index;
    }
    const S_VECTOR4* Vertex(std::uint32_t index) const {
        return reinterpret_cast<const S_VECTOR4*>(Image() + m_header.vertexOffset) + index;
    }
    // Null without a plane array.
    const S_PLANE* Plane(std::uint32_t triangle) const {
        return m_header.planeOffset == 0
                   ? nullptr
                   : reinterpret_cast<const S_PLANE*>(Image() + m_header.planeOffset) + triangle;
    }
    IMemoryAllocator* Allocator() const { return m_allocator; }

    // Size of the object part in front of the image.
    static std::size_t ImageOffset();
    static CTriangleMeshData* Emplace(void* block, IMemoryAllocator* allocator);

private:
    CTriangleMeshData() = default;
    ~CTriangleMeshData() override = default;

    IMemoryAllocator* m_allocator = nullptr;
    alignas(16) S_TRIANGLE_MESH_HEADER m_header; // the image continues past the object
};

class CConvexHullData final : public CResource {
public:
    void DeleteThis() override;
    CConvexHullData* Clone(IMemoryAllocator* allocator) const;

    const S_CONVEX_HULL_HEADER& Header() const { return m_header; }
    const std::uint8_t* Image() const { return reinterpret_cast<const std::uint8_t*>(&m_header); }
    const S_VECTOR4* Vertex(std::uint32_t index) const {
        return reinterpret_cast<const S_VECTOR4*>(Image() + m_header.vertexOffset) + index;
    }
    const S_MESH_TRIANGLE* Face(std::uint32_t index) const {
        return reinterpret_cast<const S_MESH_TRIANGLE*>(Image() + m_header.faceOffset) + index;
    }
    bool HasVertexOctants() const { return m_header.vertexOctants[0].count != 0; }
    const std::uint16_t* VertexOctantList(int octant, std::uint32_t* count) const;
    bool HasFaceOctants() const { return m_header.faceOctantOffset != 0; }
    const std::uint16_t* FaceOctantList(int octant, std::uint32_t* count) const;
    IMemoryAllocator* Allocator() const { return m_allocator; }

    static std::size_t ImageOffset();
    static CConvexHullData* Emplace(void* block, IMemoryAllocator* allocator);

private:
    CConvexHullData() = default;
    ~CConvexHullData() override = default;

    IMemoryAllocator* m_allocator = nullptr;
    alignas(16) S_CONVEX_HULL_HEADER m_header;
};

// Loaders. Every offset, count, index and tree node is checked against the image before the resource is
// handed out; a bad image gives null, with the reason in GetLastFigureDataError (figure_data_error.h). The
// stream loaders read the whole image before they allocate the resource. A null allocator selects the
// default allocator.
CTriangleMeshData* LoadTriangleMeshData(IInputStream* stream, IMemoryAllocator* allocator);
CTriangleMeshData* CreateTriangleMeshData(const void* image, std::size_t size, IMemoryAllocator* allocator,
                                          bool buildPlanes);
CConvexHullData* LoadConvexHullData(IInputStream* stream, IMemoryAllocator* allocator);
CConvexHullData* CreateConvexHullData(const void* image, std::size_t size, IMemoryAllocator* allocator);

// Image checks used by the loaders: true when every read the queries make stays inside the image, at the
// alignment of the record read.
bool ValidateTriangleMeshImage(const std::uint8_t* image, std::size_t size);
bool ValidateConvexHullImage(const std::uint8_t* image, std::size_t size);

// Reads the image after its already-read header (headerSize bytes at header) into *image, growing the buffer
// only as bytes arrive; false, with *image empty, when the stream ends before imageSize bytes.
bool ReadFigureImage(IInputStream* stream, const void* header, std::size_t headerSize,
                     std::uint64_t imageSize, std::vector<std::uint8_t>* image);

// The triangle of a mesh in the requested winding with its plane (computed).
S_TRIANGLE* ExtractMeshTriangle(const CTriangleMeshData* data, const S_MESH_TRIANGLE* tri, S_TRIANGLE* out,
                                bool flip);
// The same, taking the stored plane when the image has a plane array.
S_TRIANGLE* GetMeshTriangle(const CTriangleMeshData* data, std::uint32_t index, S_TRIANGLE* out, bool flip);

// Default allocator, or the engine heap when no system exists.
IMemoryAllocator* ResolveFigureAllocator(IMemoryAllocator* allocator);

} // namespace qhgl
