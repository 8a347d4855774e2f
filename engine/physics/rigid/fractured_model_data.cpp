// Piece vertex writing in the source layout, stream merging and the piece model data entry points.
#include "engine/physics/rigid/fractured_model_data.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/engine_heap.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/physics/rigid/fracture_by_cells.h"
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

S_MODEL_DATA_LAYOUT ComputeModelDataLayout(const S_MODEL_DATA_LAYOUT& source, u32 recordCount) {
    S_MODEL_DATA_LAYOUT layout;
    layout.jointMatrixCount = source.jointMatrixCount;
    layout.materialCount = source.materialCount;
    layout.parameterSetCount = source.parameterSetCount;
    layout.parameterEntryCount = source.parameterEntryCount;
    layout.parameterNameBytes = source.parameterNameBytes;
    layout.parameterDataBytes = source.parameterDataBytes;
    layout.jointMapCount = source.jointMapCount;
    layout.meshGroupCount = source.meshGroupCount;
    layout.firstGroupMeshCount = source.firstGroupMeshCount;
    layout.vertexBufferCount = recordCount;
    layout.declarationSetCount = recordCount;
    layout.indexBufferCount = recordCount;
    layout.submeshCount = recordCount;
    layout.jointCount = 1;
    return layout;
}

void CPieceModelSections::Release() {
    for (S_PIECE_MODEL_SECTION& section : m_sections) {
        if (section.indexBuffer != nullptr) {
            section.indexBuffer->Release();
        }
        if (section.vertexBuffer != nullptr) {
            section.vertexBuffer->Release();
        }
        if (section.declaration != nullptr) {
            section.declaration->LockedRelease();
        }
    }
    m_sections.clear();
}

bool BuildPieceModelSections(CGraphicsDevice* device, u32 count, const S_FRACTURE_MESH* records,
                             const S_SOURCE_VERTEX_LAYOUT* layouts, IMemoryAllocator* allocator,
                             CPieceModelSections* out) {
    out->Release();
    constexpr float kLargest = std::numeric_limits<float>::max();
    out->m_boundsMinimum = S_VECTOR4{kLargest, kLargest, kLargest, 1.0f};
    out->m_boundsMaximum = S_VECTOR4{-kLargest, -kLargest, -kLargest, 1.0f};
    if (count == 0) {
        return true;
    }
    if (device == nullptr || records == nullptr || layouts == nullptr) {
        return false;
    }
    // Merged layouts first: the staging block is sized by the largest record.
    std::vector<std::vector<S_VERTEX_ELEMENT>> merged(count);
    u64 staging = 0;
    for (u32 k = 0; k < count; ++k) {
        const S_SOURCE_VERTEX_LAYOUT& layout = layouts[k];
        if (layout.elements == nullptr || layout.elementCount == 0 ||
            (layout.streamCount != 0 && layout.streamStrides == nullptr)) {
            return false;
        }
        merged[k] = MergeDeclarationStreams(layout.elements, layout.elementCount, layout.streamStrides,
                                            layout.streamCount);
        staging = std::max<u64>(staging, u64(MergedStride(merged[k])) * records[k].vertexCount);
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    static constexpr AllocationTag kPieceTag{42};
    CAllocatorBlock block(staging != 0 ? owner->Allocate(staging, &kPieceTag) : nullptr, owner);
    if (staging != 0 && block.Get() == nullptr) {
        return false;
    }
    out->m_sections.resize(count);
    for (u32 k = 0; k < count; ++k) {
        const S_FRACTURE_MESH& record = records[k];
        S_PIECE_MODEL_SECTION& section = out->m_sections[k];
        section.stride = MergedStride(merged[k]);
        section.vertexCount = record.vertexCount;
        section.indexCount = record.indexCount;
        section.declaration =
            device->GetVertexDeclaration(merged[k].data(), static_cast<u32>(merged[k].size()));
        if (section.declaration == nullptr) {
            out->Release();
            return false;
        }
        auto* bytes = static_cast<u8*>(block.Get());
        const u32 vertexBytes = section.stride * record.vertexCount;
        if (vertexBytes != 0) {
            std::memset(bytes, 0, vertexBytes);
        }
        WritePieceVertices(bytes, section.stride, merged[k], record, &out->m_boundsMinimum,
                           &out->m_boundsMaximum);
        section.vertexBuffer = device->CreateVertexBuffer(bytes, vertexBytes, 0);
        section.indexBuffer = section.vertexBuffer != nullptr && record.indices != nullptr
                                  ? device->CreateIndexBuffer(record.indices, 2u * record.indexCount, 1, 0)
                                  : nullptr;
        if (section.indexBuffer == nullptr) {
            out->Release();
            return false;
        }
    }
    return true;
}

bool BuildSharedBufferModelSections(u32 count, const S_FRACTURE_MESH* records,
                                    const S_FRACTURE_SHARED_BUFFERS& shared, CPieceModelSections* out) {
    out->Release();
    out->m_boundsMinimum = S_VECTOR4{-10.0f, -10.0f, -10.0f, 1.0f};
    out->m_boundsMaximum = S_VECTOR4{10.0f, 10.0f, 10.0f, 1.0f};
    if (count == 0) {
        return true;
    }
    if (records == nullptr || shared.declaration == nullptr || shared.vertexBuffer == nullptr ||
        shared.indexBuffer == nullptr || shared.vertexOffset == nullptr || shared.indexOffset == nullptr) {
        return false;
    }
    const std::vector<S_VERTEX_ELEMENT> elements(shared.declaration->Elements(),
                                                 shared.declaration->Elements() +
                                                     std::max<s32>(shared.declaration->m_elementCount, 0));
    const u32 stride = MergedStride(elements);
    // The ranges are checked against the buffers before any offset moves, so a refused piece leaves the
    // shared state as it was.
    u64 vertexAt = *shared.vertexOffset;
    u64 indexAt = *shared.indexOffset;
    for (u32 k = 0; k < count; ++k) {
        vertexAt += u64(stride) * records[k].vertexCount;
        indexAt += 2ull * records[k].indexCount;
    }
    if (vertexAt > shared.vertexBuffer->m_size || indexAt > shared.indexBuffer->ByteSize()) {
        return false;
    }
    out->m_sections.resize(count);
    for (u32 k = 0; k < count; ++k) {
        S_PIECE_MODEL_SECTION& section = out->m_sections[k];
        section.stride = stride;
        section.vertexByteOffset = *shared.vertexOffset;
        section.vertexCount = records[k].vertexCount;
        section.indexStart = *shared.indexOffset / 2;
        section.indexCount = records[k].indexCount;
        *shared.vertexOffset += stride * records[k].vertexCount;
        *shared.indexOffset += 2u * records[k].indexCount;
        shared.declaration->LockedAddReference();
        section.declaration = shared.declaration;
        shared.vertexBuffer->AddReference();
        section.vertexBuffer = shared.vertexBuffer;
        shared.indexBuffer->AddReference();
        section.indexBuffer = shared.indexBuffer;
    }
    return true;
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
