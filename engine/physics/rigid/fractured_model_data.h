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
