// Small drawable figures for debug and utility drawing: a lit single-coloured cone and a mesh figure from
// caller-supplied vertices, layout and indices, each recording itself into its device's display list.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;
class CVertexBuffer;
class CIndexBuffer;
class CVertexDeclaration;
struct S_VERTEX_ELEMENT;

// Records vertex stream `slot` of the device: the buffer, a byte offset and the stride.
void RecordSetVertexBuffer(CGraphicsDevice* device, u32 slot, CVertexBuffer* buffer, u32 offset, u32 stride);

// The base of the figures: the device (one reference), the buffers, the declaration and a colour.
class CFigureBase : public CResource {
public:
    // Releases the buffers, the declaration and the device.
    ~CFigureBase() override;
    void DeleteThis() override;
    // Records the figure: index buffer and declaration when the device does not have them bound, the
    // vertex stream, the indexed draw.
    virtual void Draw();
    virtual u32 GetTopology() const = 0;

    CGraphicsDevice* m_device = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    CVertexDeclaration* m_declaration = nullptr;
    CVertexBuffer* m_vertexBuffer = nullptr;
    CIndexBuffer* m_indexBuffer = nullptr;
    u32 m_colour = 0xFF000000u;

protected:
    virtual u32 GetStride() const = 0;
    virtual u32 GetIndexCount() const = 0;
    // Holds the device once the figure is complete.
    void Adopt(CGraphicsDevice* device, IMemoryAllocator* allocator);
};

// A cone along y with its apex at +height/2, its base at -height/2: an apex ring, `rings` side rings, a
// base ring and the base centre; 28-byte vertices (position, normal, colour).
class CFigureCone final : public CFigureBase {
public:
    static constexpr u32 kVertexBytes = 28;
    static CFigureCone* Create(CGraphicsDevice* device, IMemoryAllocator* allocator, u32 colour, float radius,
                               float height, u32 segments, u32 rings, IMemoryAllocator* scratch);
    bool Initialize(CGraphicsDevice* device, u32 colour, float radius, float height, u32 segments, u32 rings,
                    IMemoryAllocator* scratch);
    static u32 VertexCount(u32 segments, u32 rings) { return segments * (rings + 2) + 1; }
    static u32 IndexCount(u32 segments, u32 rings) { return segments * rings * 6; }
    // Writes VertexCount vertices / IndexCount 32-bit indices for clamped counts.
    static void FillVertices(u8* out, u32 colour, float radius, float height, u32 segments, u32 rings);
    static void FillIndices(u32* out, u32 segments, u32 rings);

    u32 GetTopology() const override { return 3; }

    u32 m_segments = 0;
    u32 m_rings = 0;

protected:
    u32 GetStride() const override { return kVertexBytes; }
    u32 GetIndexCount() const override { return IndexCount(m_segments, m_rings); }
};

class CFigureMesh final : public CFigureBase {
public:
    // Index format 0, 1 or 2: one, two or four bytes per index.
    static CFigureMesh* Create(CGraphicsDevice* device, IMemoryAllocator* allocator,
                               const S_VERTEX_ELEMENT* elements, u32 elementCount, const void* vertices,
                               u32 vertexCount, u32 stride, const void* indices, u32 indexCount,
                               u32 indexFormat, u32 topology);
    bool Initialize(CGraphicsDevice* device, const S_VERTEX_ELEMENT* elements, u32 elementCount,
                    const void* vertices, const void* indices, u32 indexFormat);

    u32 GetTopology() const override { return m_topology; }

    u32 m_vertexCount = 0;
    u32 m_stride = 0;
    u32 m_indexCount = 0;
    u32 m_topology = 0;

protected:
    u32 GetStride() const override { return m_stride; }
    u32 GetIndexCount() const override { return m_indexCount; }
};

} // namespace qhgl
