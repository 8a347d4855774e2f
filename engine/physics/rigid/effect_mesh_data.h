// Effect meshes ("ME1G"): small instanced meshes with their vertex and index buffers and two vertex
// declarations that put a fixed per-instance layout on stream 1 in front of the file's own elements.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

namespace qhgl {

class IInputStream;
class CGraphicsDevice;
class CVertexBuffer;
class CIndexBuffer;
class CVertexDeclaration;

inline constexpr std::uint32_t kEffectMeshTag = 0x4731454Du;           // "ME1G"
inline constexpr std::uint32_t kEffectMeshLatestVersion = 0x30303031u; // "1000"
inline constexpr std::uint32_t kEffectMeshMaxElements = 6;
inline constexpr std::uint32_t kEffectMeshInstanceElements = 10;
inline constexpr std::uint32_t kEffectMeshShortInstanceElements = 5;

enum class E_EFFECT_MESH_LOAD : std::uint8_t {
    OK,
    TRUNCATED,         // the file ends inside a header, a mesh or a subset
    BAD_TAG,           // not "ME1G"
    BAD_VERSION,       // newer than "1000"
    TOO_MANY_ELEMENTS, // a mesh with more than six vertex elements
    BAD_INDEX_FORMAT,  // an index format other than 0, 1 or 2
    NO_DECLARATION,    // the device made no vertex declaration
    BUFFER_FAILED,     // the buffer loader failed a vertex or index buffer
    BAD_MESH_INDEX,    // a subset naming a mesh that was not loaded
    OUT_OF_MEMORY,
};
const char* DescribeEffectMeshLoad(E_EFFECT_MESH_LOAD reason);

struct S_EFFECT_MESH {
    CVertexDeclaration* shortDeclaration = nullptr; // instance elements 0 to 4, then the file's
    CVertexDeclaration* fullDeclaration = nullptr;  // instance elements 0 to 9, then the file's
    CVertexBuffer* vertexBuffer = nullptr;
    CIndexBuffer* indexBuffer = nullptr;
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexOffset = 0;
    std::uint32_t indexOffset = 0;
    std::uint8_t zero = 0;
};

struct S_EFFECT_MESH_SUBSET {
    S_EFFECT_MESH* mesh = nullptr;
    std::uint32_t values[5] = {};
};

// Creates a mesh's buffers from the stream; the buffer comes with one reference and the offset of the data.
class IEffectMeshBufferLoader {
public:
    IEffectMeshBufferLoader() = default;
    IEffectMeshBufferLoader(const IEffectMeshBufferLoader&) = delete;
    IEffectMeshBufferLoader& operator=(const IEffectMeshBufferLoader&) = delete;
    virtual ~IEffectMeshBufferLoader() = default;
    virtual bool LoadVertexBuffer(CVertexBuffer** buffer, std::uint32_t* offset, std::uint64_t* bytesRead,
                                  std::uint32_t vertexCount, std::uint32_t stride, IInputStream* stream,
                                  CGraphicsDevice* device) = 0;
    // Format 0: one byte per index, 1: two, 2: four.
    virtual bool LoadIndexBuffer(CIndexBuffer** buffer, std::uint32_t* offset, std::uint64_t* bytesRead,
                                 std::uint32_t indexCount, std::uint32_t format, IInputStream* stream,
                                 CGraphicsDevice* device) = 0;
};

// Static buffers of the exact size holding the bytes read; only a complete read succeeds.
class CDefaultEffectMeshBufferLoader final : public IEffectMeshBufferLoader {
public:
    bool LoadVertexBuffer(CVertexBuffer** buffer, std::uint32_t* offset, std::uint64_t* bytesRead,
                          std::uint32_t vertexCount, std::uint32_t stride, IInputStream* stream,
                          CGraphicsDevice* device) override;
    bool LoadIndexBuffer(CIndexBuffer** buffer, std::uint32_t* offset, std::uint64_t* bytesRead,
                         std::uint32_t indexCount, std::uint32_t format, IInputStream* stream,
                         CGraphicsDevice* device) override;
};

// The loaded meshes and subsets; the arrays share the object's allocation. Counted under the global lock.
class CEffectMeshData final : public CLockedResource {
public:
    explicit CEffectMeshData(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CEffectMeshData() override;
    void DeleteThis() override;

    std::uint32_t m_meshCount = 0;
    std::uint32_t m_subsetCount = 0;
    IMemoryAllocator* m_allocator;
    S_EFFECT_MESH* m_meshes = nullptr;
    S_EFFECT_MESH_SUBSET* m_subsets = nullptr;
};

// Reads one effect mesh file (null allocator: the engine heap; null loader: the default one). The object
// comes with one reference; null with the reason on refusal, nothing left allocated.
CEffectMeshData* LoadEffectMeshData(CGraphicsDevice* device, IInputStream* stream,
                                    IMemoryAllocator* allocator, IEffectMeshBufferLoader* loader,
                                    E_EFFECT_MESH_LOAD* reason = nullptr);

} // namespace qhgl
