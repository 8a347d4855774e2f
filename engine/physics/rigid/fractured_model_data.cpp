// Piece vertex writing in the source layout, stream merging and the piece model data entry points.
#include "engine/physics/rigid/fractured_model_data.h"

#include <algorithm>
#include <cstring>

#include "engine/physics/rigid/fracture_mesh_cutter.h"

namespace qhgl {

namespace {

constexpr u8 kUsagePosition = 0;
constexpr u8 kUsageNormal = 3;
constexpr u8 kUsageTexcoord = 5;
constexpr u8 kUsageTangent = 6;
constexpr u8 kUsageBinormal = 7;
constexpr u8 kUsageColour = 10;

void PutFloats(u8* at, const float* values, u32 count) {
    std::memcpy(at, values, count * 4u);
}

} // namespace

u32 GetVertexElementSize(u8 format) {
    static constexpr u32 kSizes[14] = {4, 8, 12, 16, 2, 4, 4, 8, 8, 16, 4, 8, 4, 4};
    return format < 14 ? kSizes[format] : 0;
}

std::vector<S_VERTEX_ELEMENT> MergeDeclarationStreams(const S_VERTEX_ELEMENT* elements, u32 count,
                                                      const u32* streamStrides, u32 streamCount) {
    std::vector<S_VERTEX_ELEMENT> merged(elements, elements + count);
    for (S_VERTEX_ELEMENT& e : merged) {
        u32 before = 0;
        for (s32 s = 0; s < e.stream && static_cast<u32>(s) < streamCount; ++s) {
            before += streamStrides[s];
        }
        e.offset = static_cast<s16>(e.offset + static_cast<s32>(before));
        e.stream = 0;
    }
    return merged;
}

u32 MergedStride(const std::vector<S_VERTEX_ELEMENT>& elements) {
    return elements.empty()
               ? 0u
               : static_cast<u32>(elements.back().offset) + GetVertexElementSize(elements.back().type);
}

u8 PieceColourByte(float channel) {
    if (channel >= 1.0f) {
        return 255;
    }
    // Negative and NaN channels give 0 rather than a conversion out of range.
    return channel > 0.0f ? static_cast<u8>(channel * 255.0f) : 0;
}

void WritePieceVertices(u8* out, u32 stride, const std::vector<S_VERTEX_ELEMENT>& elements,
                        const S_FRACTURE_MESH& record, S_VECTOR4* boundsMinimum, S_VECTOR4* boundsMaximum) {
    for (u32 v = 0; v < record.vertexCount; ++v) {
        u8* vertex = out + std::size_t{v} * stride;
        for (const S_VERTEX_ELEMENT& e : elements) {
            const u32 size = GetVertexElementSize(e.type);
            // An element that would reach past the vertex (an unsorted declaration) is not written.
            if (e.offset < 0 || static_cast<u32>(e.offset) + size > stride) {
                continue;
            }
            u8* at = vertex + e.offset;
            std::memset(at, 0, size);
            const S_VECTOR4* source = nullptr;
            switch (e.usage) {
            case kUsagePosition:
                source = record.positions != nullptr ? &record.positions[v] : nullptr;
                break;
            case kUsageNormal:
                source = record.normals != nullptr ? &record.normals[v] : nullptr;
                break;
            case kUsageTangent:
                source = record.tangents != nullptr ? &record.tangents[v] : nullptr;
                break;
            case kUsageBinormal:
                source = record.binormals != nullptr ? &record.binormals[v] : nullptr;
                break;
            case kUsageTexcoord: {
                const S_VECTOR2* uv = e.usageIndex == 0 ? record.uv0 : record.uv1;
                if (uv != nullptr && size >= 8) {
                    const float values[2] = {uv[v].x, uv[v].y};
                    PutFloats(at, values, 2);
                }
                break;
            }
            case kUsageColour:
                if (record.colours != nullptr && size >= 4) {
                    const S_VECTOR4& c = record.colours[v];
                    const u8 bytes[4] = {PieceColourByte(c.x), PieceColourByte(c.y), PieceColourByte(c.z),
                                         PieceColourByte(c.w)};
                    std::memcpy(at, bytes, 4);
                }
                break;
            default:
                break;
            }
            if (source != nullptr && size >= 12) {
                const float values[3] = {source->x, source->y, source->z};
                // A fourth component of tangents and binormals stays 0 (cleared above).
                PutFloats(at, values, 3);
            }
        }
        if (record.positions != nullptr && boundsMinimum != nullptr && boundsMaximum != nullptr) {
            const S_VECTOR4& p = record.positions[v];
            *boundsMinimum = S_VECTOR4{std::min(boundsMinimum->x, p.x), std::min(boundsMinimum->y, p.y),
                                       std::min(boundsMinimum->z, p.z), 1.0f};
            *boundsMaximum = S_VECTOR4{std::max(boundsMaximum->x, p.x), std::max(boundsMaximum->y, p.y),
                                       std::max(boundsMaximum->z, p.z), 1.0f};
        }
    }
}

CModelData* CreateFracturedModelData(CGraphicsDevice*, u32, const S_FRACTURE_MESH*, const u32*,
                                     CModelData* source, IMemoryAllocator*,
                                     const S_FRACTURE_SHARED_BUFFERS*) {
    (void)source;
    return nullptr;
}

CModelData* CreatePieceModelData(CGraphicsDevice* device, u32 count, CFractureMeshCutter* const* cutters,
                                 CModelData* source, IMemoryAllocator* allocator,
                                 const S_FRACTURE_SHARED_BUFFERS* shared) {
    std::vector<S_FRACTURE_MESH> records(count);
    std::vector<u32> order(count);
    for (u32 k = 0; k < count; ++k) {
        records[k] = *cutters[k]->GetCurrent();
        order[k] = k;
    }
    return CreateFracturedModelData(device, count, records.data(), order.data(), source, allocator, shared);
}

} // namespace qhgl
