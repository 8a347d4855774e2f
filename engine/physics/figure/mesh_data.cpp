// Triangle-mesh and convex-hull data resources: loading, checking and cloning of their images.
#include "engine/physics/figure/mesh_data.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/system.h"
#include "engine/physics/figure/figure_data_error.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

namespace {

constexpr std::size_t kAlignment = 16;

std::uint64_t AlignUp16(std::uint64_t v) {
    return (v + 15u) & ~std::uint64_t{15};
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint16_t ReadU16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool RangeInside(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) {
    return offset <= size && bytes <= size - offset;
}

constexpr const char* kMeshKind = "triangle mesh";
constexpr const char* kHullKind = "convex hull";

} // namespace

IMemoryAllocator* ResolveFigureAllocator(IMemoryAllocator* allocator) {
    IMemoryAllocator* a = ResolveAllocator(allocator);
    return a != nullptr ? a : &CEngineHeap::Get();
}

int GetOctant(const S_VECTOR4* v) {
    return (v->x > 0.0f ? 1 : 0) | (v->y > 0.0f ? 2 : 0) | (v->z > 0.0f ? 4 : 0);
}

// ---- image checks ----

namespace {

using Error = E_FIGURE_DATA_ERROR;

// Every read the mesh queries make stays inside the image, at the alignment its record needs.
Error CheckTriangleMeshImage(const std::uint8_t* image, std::size_t size) {
    if (image == nullptr) {
        return Error::kNoImage;
    }
    if (size < sizeof(S_TRIANGLE_MESH_HEADER)) {
        return Error::kShortHeader;
    }
    S_TRIANGLE_MESH_HEADER h;
    std::memcpy(&h, image, sizeof h);
    if (h.magic != kTriangleMeshMagic) {
        return Error::kBadMagic;
    }
    if (!(h.version > 49)) {
        return Error::kBadVersion;
    }
    if (h.imageSize != size) {
        return Error::kSizeMismatch;
    }
    // Nothing may lie inside the header: the loader rewrites its plane offset after these checks, which
    // would change triangle indices, vertices or node fields that shared those bytes.
    if (h.triangleOffset < sizeof h && h.triangleCount != 0) {
        return Error::kTrianglesOutside;
    }
    if (h.vertexOffset < sizeof h) {
        return Error::kVerticesOutside;
    }
    if (h.rootOffset < sizeof h) {
        return Error::kNodeOutside;
    }
    // The queries read the triangles as arrays of 16-bit indices.
    if (h.triangleOffset % alignof(S_MESH_TRIANGLE) != 0) {
        return Error::kTrianglesMisaligned;
    }
    if (!RangeInside(h.triangleOffset, std::uint64_t{h.triangleCount} * 6u, size)) {
        return Error::kTrianglesOutside;
    }
    if (h.vertexOffset > size) {
        return Error::kVerticesOutside;
    }
    if (h.vertexOffset % kAlignment != 0) {
        return Error::kVerticesMisaligned;
    }
    const std::uint64_t vertexRoom = (size - h.vertexOffset) / 16u;
    for (std::uint64_t t = 0; t < h.triangleCount; ++t) {
        const std::uint8_t* tri = image + h.triangleOffset + t * 6u;
        for (int k = 0; k < 3; ++k) {
            if (ReadU16(tri + 2 * k) >= vertexRoom) {
                return Error::kVertexIndexOutside;
            }
        }
    }
    // Tree: every node inside the image and 16-byte aligned, children after their parent (so the walk
    // ends), at most 8 children, leaf ranges inside the triangle array, depth and node visits bounded.
    if (!RangeInside(h.rootOffset, sizeof(S_MESH_NODE), size)) {
        return Error::kNodeOutside;
    }
    if (h.rootOffset % kAlignment != 0) {
        return Error::kNodeMisaligned;
    }
    struct S_ITEM {
        std::uint64_t offset;
        int depth;
    };
    S_ITEM stack[kMaxMeshTreeDepth * 8 + 8];
    int top = 0;
    stack[top++] = {h.rootOffset, 1};
    std::uint64_t visits = 0;
    const std::uint64_t maxVisits = size / sizeof(S_MESH_NODE);
    while (top > 0) {
        const S_ITEM item = stack[--top];
        if (++visits > maxVisits) {
            return Error::kTooManyNodeVisits;
        }
        const std::uint8_t* node = image + item.offset;
        const std::uint32_t childCount = ReadU32(node + 0x20);
        const std::uint32_t first = ReadU32(node + 0x24);
        if (childCount == 0) {
            const std::uint32_t count = ReadU32(node + 0x28);
            const std::uint32_t firstTri = ReadU32(node + 0x2C);
            if (std::uint64_t{firstTri} + count > h.triangleCount) {
                return Error::kLeafTrianglesOutside;
            }
            continue;
        }
        if (childCount > 8) {
            return Error::kTooManyChildren;
        }
        if (first == 0) {
            return Error::kChildBeforeParent;
        }
        if (item.depth >= kMaxMeshTreeDepth) {
            return Error::kTreeTooDeep;
        }
        for (std::uint32_t i = 0; i < childCount; ++i) {
            const std::uint64_t off = item.offset + (std::uint64_t{first} + i) * sizeof(S_MESH_NODE);
            if (!RangeInside(off, sizeof(S_MESH_NODE), size)) {
                return Error::kNodeOutside;
            }
            stack[top++] = {off, item.depth + 1};
        }
    }
    return Error::kNone;
}

Error CheckConvexHullImage(const std::uint8_t* image, std::size_t size) {
    if (image == nullptr) {
        return Error::kNoImage;
    }
    if (size < sizeof(S_CONVEX_HULL_HEADER)) {
        return Error::kShortHeader;
    }
    if (size > kConvexHullMaxImageSize) {
        return Error::kTooLarge;
    }
    S_CONVEX_HULL_HEADER h;
    std::memcpy(&h, image, sizeof h);
    if (h.magic != kConvexHullMagic) {
        return Error::kBadMagic;
    }
    if (!(h.version > 50)) {
        return Error::kBadVersion;
    }
    if (h.imageSize != size) {
        return Error::kSizeMismatch;
    }
    if (h.vertexCount == 0) {
        return Error::kNoVertices;
    }
    if (h.vertexOffset % kAlignment != 0) {
        return Error::kVerticesMisaligned;
    }
    if (!RangeInside(h.vertexOffset, std::uint64_t{h.vertexCount} * 16u, size)) {
        return Error::kVerticesOutside;
    }
    // The queries read the faces as arrays of 16-bit indices.
    if (h.faceOffset % alignof(S_MESH_TRIANGLE) != 0) {
        return Error::kTrianglesMisaligned;
    }
    if (!RangeInside(h.faceOffset, std::uint64_t{h.faceCount} * 6u, size)) {
        return Error::kFacesOutside;
    }
    for (std::uint64_t f = 0; f < h.faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            if (ReadU16(image + h.faceOffset + f * 6u + 2 * k) >= h.vertexCount) {
                return Error::kVertexIndexOutside;
            }
        }
    }
    auto checkList = [&](std::uint64_t offset, std::uint64_t count, std::uint32_t limit) {
        if (offset % 2 != 0) {
            return Error::kOctantListMisaligned;
        }
        if (!RangeInside(offset, count * 2u, size)) {
            return Error::kOctantListOutside;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            if (ReadU16(image + offset + 2 * i) >= limit) {
                return Error::kOctantIndexOutside;
            }
        }
        return Error::kNone;
    };
    if (h.vertexOctants[0].count != 0) {
        for (const auto& o : h.vertexOctants) {
            if (const Error e = checkList(o.offset, o.count, h.vertexCount); e != Error::kNone) {
                return e;
            }
        }
    }
    if (h.faceOctantOffset != 0) {
        if (h.faceOctantOffset % 2 != 0) {
            return Error::kOctantListMisaligned;
        }
        if (!RangeInside(h.faceOctantOffset, 32, size)) {
            return Error::kOctantListOutside;
        }
        for (int o = 0; o < 8; ++o) {
            const std::uint16_t off = ReadU16(image + h.faceOctantOffset + 4 * o);
            const std::uint16_t count = ReadU16(image + h.faceOctantOffset + 4 * o + 2);
            if (const Error e = checkList(std::uint64_t{h.faceOctantOffset} + off, count, h.faceCount);
                e != Error::kNone) {
                return e;
            }
        }
    }
    return Error::kNone;
}

} // namespace

bool ValidateTriangleMeshImage(const std::uint8_t* image, std::size_t size) {
    return CheckTriangleMeshImage(image, size) == Error::kNone;
}

bool ValidateConvexHullImage(const std::uint8_t* image, std::size_t size) {
    return CheckConvexHullImage(image, size) == Error::kNone;
}

bool ReadFigureImage(IInputStream* stream, const void* header, std::size_t headerSize,
                     std::uint64_t imageSize, std::vector<std::uint8_t>* image) {
    // The buffer grows with the bytes that arrive, so a size field that promises gigabytes costs nothing
    // until the data is really there.
    constexpr std::uint64_t kPiece = 1u << 20;
    image->assign(static_cast<const std::uint8_t*>(header),
                  static_cast<const std::uint8_t*>(header) + headerSize);
    while (image->size() < imageSize) {
        const std::uint64_t have = image->size();
        const std::uint64_t want = std::min<std::uint64_t>(kPiece, imageSize - have);
        image->resize(have + want);
        const std::uint64_t got = stream->Read(image->data(), have, want);
        if (got != want) {
            image->clear();
            return false;
        }
    }
    return true;
}

// ---- triangle mesh ----

std::size_t CTriangleMeshData::ImageOffset() {
    return sizeof(CTriangleMeshData) - sizeof(S_TRIANGLE_MESH_HEADER);
}

CTriangleMeshData* CTriangleMeshData::Emplace(void* block, IMemoryAllocator* allocator) {
    // The image bytes are already in place behind the object part; keep them across construction.
    S_TRIANGLE_MESH_HEADER header;
    std::uint8_t* imageStart = static_cast<std::uint8_t*>(block) + ImageOffset();
    std::memcpy(&header, imageStart, sizeof header);
    auto* data = new (block) CTriangleMeshData();
    std::memcpy(&data->m_header, &header, sizeof header);
    data->m_allocator = allocator;
    data->SetReferenceCount(1);
    return data;
}

void CTriangleMeshData::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CTriangleMeshData();
    allocator->Free(this);
}

namespace {

std::uint64_t MeshBlockSize(const S_TRIANGLE_MESH_HEADER& h, bool planes) {
    std::uint64_t size = CTriangleMeshData::ImageOffset() + h.imageSize;
    if (planes) {
        size =
            CTriangleMeshData::ImageOffset() + AlignUp16(h.imageSize) + std::uint64_t{h.triangleCount} * 16u;
    }
    return size;
}

void BuildPlanes(CTriangleMeshData* data) {
    S_PLANE* planes = const_cast<S_PLANE*>(data->Plane(0));
    for (std::uint32_t t = 0; t < data->Header().triangleCount; ++t) {
        S_TRIANGLE tri;
        ExtractMeshTriangle(data, data->Triangle(t), &tri, false);
        planes[t] = tri.plane;
    }
}

} // namespace

CTriangleMeshData* CTriangleMeshData::Clone(IMemoryAllocator* allocator) const {
    IMemoryAllocator* target = allocator != nullptr ? allocator : m_allocator;
    const bool planes = m_header.planeOffset != 0;
    const std::uint64_t blockSize = MeshBlockSize(m_header, planes);
    const AllocationTag tag(kFigureDataAllocationTag);
    void* block = target->AllocateAligned(blockSize, kAlignment, &tag);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(static_cast<std::uint8_t*>(block) + ImageOffset(), Image(), blockSize - ImageOffset());
    return Emplace(block, target);
}

CTriangleMeshData* LoadTriangleMeshData(IInputStream* stream, IMemoryAllocator* allocator) {
    ClearFigureDataError();
    if (stream == nullptr) {
        return RefuseFigureData(Error::kNoImage, kMeshKind);
    }
    S_TRIANGLE_MESH_HEADER h;
    if (stream->Read(&h, 0, sizeof h) != sizeof h) {
        return RefuseFigureData(Error::kShortHeader, kMeshKind);
    }
    if (h.magic != kTriangleMeshMagic) {
        return RefuseFigureData(Error::kBadMagic, kMeshKind);
    }
    if (!(h.version > 49)) {
        return RefuseFigureData(Error::kBadVersion, kMeshKind);
    }
    if (h.imageSize < sizeof h) {
        return RefuseFigureData(Error::kSizeMismatch, kMeshKind);
    }
    std::vector<std::uint8_t> image;
    if (!ReadFigureImage(stream, &h, sizeof h, h.imageSize, &image)) {
        return RefuseFigureData(Error::kShortImage, kMeshKind);
    }
    return CreateTriangleMeshData(image.data(), image.size(), allocator, false);
}

CTriangleMeshData* CreateTriangleMeshData(const void* image, std::size_t size, IMemoryAllocator* allocator,
                                          bool buildPlanes) {
    ClearFigureDataError();
    // Checked before allocating: the plane array's size comes from the triangle count.
    if (const Error e = CheckTriangleMeshImage(static_cast<const std::uint8_t*>(image), size);
        e != Error::kNone) {
        return RefuseFigureData(e, kMeshKind);
    }
    S_TRIANGLE_MESH_HEADER h;
    std::memcpy(&h, image, sizeof h);
    IMemoryAllocator* a = ResolveFigureAllocator(allocator);
    const AllocationTag tag(kFigureDataAllocationTag);
    void* block = a->AllocateAligned(MeshBlockSize(h, buildPlanes), kAlignment, &tag);
    if (block == nullptr) {
        return RefuseFigureData(Error::kOutOfMemory, kMeshKind);
    }
    std::memcpy(static_cast<std::uint8_t*>(block) + CTriangleMeshData::ImageOffset(), image, size);
    CTriangleMeshData* data = CTriangleMeshData::Emplace(block, a);
    auto* header = const_cast<S_TRIANGLE_MESH_HEADER*>(&data->Header());
    header->planeOffset = buildPlanes ? static_cast<std::uint32_t>(AlignUp16(h.imageSize)) : 0u;
    if (buildPlanes) {
        BuildPlanes(data);
    }
    return data;
}

S_TRIANGLE* ExtractMeshTriangle(const CTriangleMeshData* data, const S_MESH_TRIANGLE* tri, S_TRIANGLE* out,
                                bool flip) {
    out->p[0] = *data->Vertex(tri->i[0]);
    out->p[1] = *data->Vertex(flip ? tri->i[2] : tri->i[1]);
    out->p[2] = *data->Vertex(flip ? tri->i[1] : tri->i[2]);
    for (auto& p : out->p) {
        p.w = 0.0f;
    }
    return UpdateTrianglePlane(out);
}

S_TRIANGLE* GetMeshTriangle(const CTriangleMeshData* data, std::uint32_t index, S_TRIANGLE* out, bool flip) {
    const S_PLANE* plane = data->Plane(index);
    if (plane == nullptr) {
        return ExtractMeshTriangle(data, data->Triangle(index), out, flip);
    }
    const S_MESH_TRIANGLE* tri = data->Triangle(index);
    out->p[0] = *data->Vertex(tri->i[0]);
    out->p[1] = *data->Vertex(flip ? tri->i[2] : tri->i[1]);
    out->p[2] = *data->Vertex(flip ? tri->i[1] : tri->i[2]);
    for (auto& p : out->p) {
        p.w = 0.0f;
    }
    out->plane = *plane;
    if (flip) {
        out->plane.v = {-plane->v.x, -plane->v.y, -plane->v.z, -plane->v.w};
    }
    return out;
}

// ---- convex hull ----

std::size_t CConvexHullData::ImageOffset() {
    return sizeof(CConvexHullData) - sizeof(S_CONVEX_HULL_HEADER);
}

CConvexHullData* CConvexHullData::Emplace(void* block, IMemoryAllocator* allocator) {
    S_CONVEX_HULL_HEADER header;
    std::uint8_t* imageStart = static_cast<std::uint8_t*>(block) + ImageOffset();
    std::memcpy(&header, imageStart, sizeof header);
    auto* data = new (block) CConvexHullData();
    std::memcpy(&data->m_header, &header, sizeof header);
    data->m_allocator = allocator;
    data->m_header.magic = kConvexHullMagic;
    data->m_header.version = 51;
    data->SetReferenceCount(1);
    return data;
}

void CConvexHullData::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CConvexHullData();
    allocator->Free(this);
}

const std::uint16_t* CConvexHullData::VertexOctantList(int octant, std::uint32_t* count) const {
    *count = m_header.vertexOctants[octant].count;
    return reinterpret_cast<const std::uint16_t*>(Image() + m_header.vertexOctants[octant].offset);
}

const std::uint16_t* CConvexHullData::FaceOctantList(int octant, std::uint32_t* count) const {
    const std::uint8_t* table = Image() + m_header.faceOctantOffset;
    const std::uint16_t offset = ReadU16(table + 4 * octant);
    *count = ReadU16(table + 4 * octant + 2);
    return reinterpret_cast<const std::uint16_t*>(table + offset);
}

CConvexHullData* CConvexHullData::Clone(IMemoryAllocator* allocator) const {
    IMemoryAllocator* target = allocator != nullptr ? allocator : m_allocator;
    const AllocationTag tag(kFigureDataAllocationTag);
    void* block = target->AllocateAligned(ImageOffset() + m_header.imageSize, kAlignment, &tag);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(static_cast<std::uint8_t*>(block) + ImageOffset(), Image(), m_header.imageSize);
    return Emplace(block, target);
}

CConvexHullData* LoadConvexHullData(IInputStream* stream, IMemoryAllocator* allocator) {
    ClearFigureDataError();
    if (stream == nullptr) {
        return RefuseFigureData(Error::kNoImage, kHullKind);
    }
    S_CONVEX_HULL_HEADER h;
    if (stream->Read(&h, 0, sizeof h) != sizeof h) {
        return RefuseFigureData(Error::kShortHeader, kHullKind);
    }
    if (h.imageSize > kConvexHullMaxImageSize) {
        return RefuseFigureData(Error::kTooLarge, kHullKind);
    }
    if (h.imageSize < sizeof h) {
        return RefuseFigureData(Error::kSizeMismatch, kHullKind);
    }
    if (h.magic != kConvexHullMagic) {
        return RefuseFigureData(Error::kBadMagic, kHullKind);
    }
    if (!(h.version > 50)) {
        return RefuseFigureData(Error::kBadVersion, kHullKind);
    }
    std::vector<std::uint8_t> image;
    if (!ReadFigureImage(stream, &h, sizeof h, h.imageSize, &image)) {
        return RefuseFigureData(Error::kShortImage, kHullKind);
    }
    return CreateConvexHullData(image.data(), image.size(), allocator);
}

CConvexHullData* CreateConvexHullData(const void* image, std::size_t size, IMemoryAllocator* allocator) {
    ClearFigureDataError();
    if (const Error e = CheckConvexHullImage(static_cast<const std::uint8_t*>(image), size);
        e != Error::kNone) {
        return RefuseFigureData(e, kHullKind);
    }
    IMemoryAllocator* a = ResolveFigureAllocator(allocator);
    const AllocationTag tag(kFigureDataAllocationTag);
    void* block = a->AllocateAligned(CConvexHullData::ImageOffset() + size, kAlignment, &tag);
    if (block == nullptr) {
        return RefuseFigureData(Error::kOutOfMemory, kHullKind);
    }
    std::memcpy(static_cast<std::uint8_t*>(block) + CConvexHullData::ImageOffset(), image, size);
    return CConvexHullData::Emplace(block, a);
}

} // namespace qhgl
