// Drawable data for cut pieces: the cut submeshes' vertices written in the source model's vertex layout with
// its streams merged into one, and the piece's model data built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/physics/rigid/fracture_geometry.h"

namespace qhgl {

class CGraphicsDevice;
class CVertexBuffer;
class CIndexBuffer;
class CModelData;
class CFractureMeshCutter;

// Byte size of a vertex element format; 0 for a format this engine does not know.
u32 GetVertexElementSize(u8 format);

// The elements of a declaration with every stream merged into stream 0: an element's offset grows by the
// strides of the streams before its own. `streamStrides[s]` is the stride of stream s.
std::vector<S_VERTEX_ELEMENT> MergeDeclarationStreams(const S_VERTEX_ELEMENT* elements, u32 count,
                                                      const u32* streamStrides, u32 streamCount);
// The stride of a merged declaration: the last element's offset plus its size.
u32 MergedStride(const std::vector<S_VERTEX_ELEMENT>& elements);

// A colour channel as a byte: 255 from 1 up, else the integer part of channel x 255.
u8 PieceColourByte(float channel);

// Writes every vertex of the cut record at `stride` into `out`, element by element by usage, and widens
// the bounds by every position.
void WritePieceVertices(u8* out, u32 stride, const std::vector<S_VERTEX_ELEMENT>& elements,
                        const S_FRACTURE_MESH& record, S_VECTOR4* boundsMinimum, S_VECTOR4* boundsMaximum);

// The shared-buffer state of the model callbacks when the pieces go into shared buffers.
struct S_FRACTURE_SHARED_BUFFERS {
    CVertexDeclaration* declaration = nullptr;
    CVertexBuffer* vertexBuffer = nullptr;
    CIndexBuffer* indexBuffer = nullptr;
    u32* vertexOffset = nullptr;
    u32* indexOffset = nullptr;
};

// The counts of a model data object that fix its size: what the piece's model data takes from its source
// model and what it builds itself (one vertex buffer, declaration set, index buffer and submesh per cut
// record, one joint).
struct S_MODEL_DATA_LAYOUT {
    u32 jointMatrixCount = 0; // 64-byte matrices
    u32 materialCount = 0;
    u32 parameterSetCount = 0;
    u32 parameterEntryCount = 0;
    u32 parameterNameBytes = 0;
    u32 parameterDataBytes = 0; // each entry's data rounded up to 16
    u32 jointMapCount = 0;
    u32 meshGroupCount = 0;
    u32 firstGroupMeshCount = 0;
    u32 vertexBufferCount = 0;
    u32 declarationSetCount = 0;
    u32 indexBufferCount = 0;
    u32 submeshCount = 0;
    u32 jointCount = 0;
};

// The layout of a piece's model data built from `recordCount` cut records of a source model with the counts
// in `source` (its own buffer, declaration, submesh and joint counts are not taken).
S_MODEL_DATA_LAYOUT ComputeModelDataLayout(const S_MODEL_DATA_LAYOUT& source, u32 recordCount);

// One cut record's drawable part: its declaration, vertex range and index range, each buffer and declaration
// holding one reference for the piece.
struct S_PIECE_MODEL_SECTION {
    CVertexDeclaration* declaration = nullptr;
    CVertexBuffer* vertexBuffer = nullptr;
    CIndexBuffer* indexBuffer = nullptr;
    u32 stride = 0;
    u32 vertexByteOffset = 0;
    u32 vertexCount = 0;
    u32 indexStart = 0;
    u32 indexCount = 0;
};

// The sections of a piece: one per cut record, with the bounding box over them.
class CPieceModelSections {
public:
    CPieceModelSections() = default;
    CPieceModelSections(const CPieceModelSections&) = delete;
    CPieceModelSections& operator=(const CPieceModelSections&) = delete;
    // Drops every reference still held.
    ~CPieceModelSections() { Release(); }
    void Release();

    std::vector<S_PIECE_MODEL_SECTION> m_sections;
    S_VECTOR4 m_boundsMinimum{};
    S_VECTOR4 m_boundsMaximum{};
};

// The vertex layout of the source submesh a record was cut from: its elements and its streams' strides.
struct S_SOURCE_VERTEX_LAYOUT {
    const S_VERTEX_ELEMENT* elements = nullptr;
    u32 elementCount = 0;
    const u32* streamStrides = nullptr;
    u32 streamCount = 0;
};

// Own buffers: per record the source layout merged into one stream (the declaration from the device), the
// vertices written into one static vertex buffer and the indices into one static 16-bit index buffer; the
// bounds widened by every position. False on any failed declaration, allocation or buffer, with every
// reference taken released.
bool BuildPieceModelSections(CGraphicsDevice* device, u32 count, const S_FRACTURE_MESH* records,
                             const S_SOURCE_VERTEX_LAYOUT* layouts, IMemoryAllocator* allocator,
                             CPieceModelSections* out);

// Shared buffers: per record a range of the shared vertex buffer at its running byte offset (advanced by
// stride x vertex count) and of the shared index buffer at its running offset / 2 (advanced by 2 x index
// count), the shared declaration; no vertex data is written and the bounds are (-10, -10, -10) to (10, 10,
// 10). False when the shared state is incomplete or a range would pass the end of its buffer.
bool BuildSharedBufferModelSections(u32 count, const S_FRACTURE_MESH* records,
                                    const S_FRACTURE_SHARED_BUFFERS& shared, CPieceModelSections* out);

// The piece's model data from the cut records (record k cut from source submesh `sourceSubmeshes[k]`);
// null on any failure. The model data format belongs to the model reader, which is not part of the engine
// yet: until it is, no piece model can be made and the answer is null.
CModelData* CreateFracturedModelData(CGraphicsDevice* device, u32 count, const S_FRACTURE_MESH* records,
                                     const u32* sourceSubmeshes, CModelData* source,
                                     IMemoryAllocator* allocator, const S_FRACTURE_SHARED_BUFFERS* shared);
// The same from each cutter's current record, in source submesh order.
CModelData* CreatePieceModelData(CGraphicsDevice* device, u32 count, CFractureMeshCutter* const* cutters,
                                 CModelData* source, IMemoryAllocator* allocator,
                                 const S_FRACTURE_SHARED_BUFFERS* shared);

} // namespace qhgl
