// The cone and mesh figures: their buffers, the cone's rings and fans, and the indexed draw they record.
#include "engine/physics/rigid/debug_figures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/math/scalar.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/shader_program.h"

namespace qhgl {

namespace {

constexpr AllocationTag kFigureTag{13};
constexpr u32 kMapWrite = 1;

constexpr S_VERTEX_ELEMENT kConeElements[3] = {
    {0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 13, 0, 10, 0}};

void PutVertex(u8* at, float x, float y, float z, float nx, float ny, float nz, u32 colour) {
    const float values[6] = {x, y, z, nx, ny, nz};
    std::memcpy(at, values, sizeof(values));
    std::memcpy(at + 24, &colour, 4);
}

// Copies `bytes` into a new static buffer through a lock; null when it cannot be made or mapped.
template <typename TBuffer> bool FillByLock(TBuffer* buffer, const void* data, u64 bytes) {
    void* mapped = nullptr;
    buffer->Lock(&mapped, kMapWrite);
    if (mapped == nullptr) {
        return false;
    }
    std::memcpy(mapped, data, bytes);
    buffer->Unlock();
    return true;
}

template <typename TFigure, typename... Args> TFigure* NewFigure(IMemoryAllocator* allocator) {
    void* memory = allocator->AllocateAligned(sizeof(TFigure), alignof(TFigure), &kFigureTag);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* figure = new (memory) TFigure();
    figure->m_allocator = allocator;
    figure->AddReference();
    return figure;
}

} // namespace

void RecordSetVertexBuffer(CGraphicsDevice* device, u32 slot, CVertexBuffer* buffer, u32 offset, u32 stride) {
    u32 words[3] = {offset, 0, 0};
    WritePointer(words + 1, buffer);
    device->WriteCommand(dl::SetVertexBuffer, (slot & 0x1F) | (stride & 0xFF) << 8, words, 3);
    if (slot < kStreamCount) {
        device->m_streamBuffer[slot] = buffer;
        device->m_streamStride[slot] = static_cast<s32>(stride);
        device->m_streamOffset[slot] = offset;
    }
}

// ---------------------------------------------------------------- base

CFigureBase::~CFigureBase() {
    if (m_vertexBuffer != nullptr) {
        m_vertexBuffer->Release();
    }
    if (m_indexBuffer != nullptr) {
        m_indexBuffer->Release();
    }
    if (m_declaration != nullptr) {
        ReleaseEngineObjectRef(m_declaration);
    }
    if (m_device != nullptr) {
        ReleaseEngineObjectRef(m_device);
    }
}

void CFigureBase::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CFigureBase();
    allocator->Free(this);
}

void CFigureBase::Adopt(CGraphicsDevice* device, IMemoryAllocator* allocator) {
    AddReferenceUnderGlobalLock(device);
    m_device = device;
    m_allocator = allocator;
}

void CFigureBase::Draw() {
    CGraphicsDevice* device = m_device;
    if (device == nullptr) {
        return;
    }
    u32 words[2];
    if (device->m_boundIndexBuffer != m_indexBuffer) {
        WritePointer(words, m_indexBuffer);
        device->WriteCommand(dl::SetIndexBuffer, 0, words, 2);
        device->m_boundIndexBuffer = m_indexBuffer;
    }
    if (device->m_vertexDeclaration != m_declaration) {
        WritePointer(words, m_declaration);
        device->WriteCommand(dl::SetVertexDeclaration, 0, words, 2);
        device->m_vertexDeclaration = m_declaration;
    }
    RecordSetVertexBuffer(device, 0, m_vertexBuffer, 0, GetStride());
    const u32 draw[2] = {0, GetIndexCount()};
    device->WriteCommand(dl::DrawIndexed, GetTopology(), draw, 2);
    device->CountHeavyCommand();
}

// ---------------------------------------------------------------- cone

void CFigureCone::FillVertices(u8* out, u32 colour, float radius, float height, u32 segments, u32 rings) {
    const u32 s = segments;
    const u32 r = rings;
    const float step = 6.2831855f / static_cast<float>(s);
    const float slant = std::sqrt(radius * radius + height * height);
    const float nh = slant > 0.0f ? height / slant : 0.0f;
    const float nr = slant > 0.0f ? radius / slant : 0.0f;
    u8* at = out;
    for (u32 j = 0; j < s; ++j, at += kVertexBytes) {
        const float t = static_cast<float>(j) * step;
        PutVertex(at, 0.0f, height / 2, 0.0f, nh * ScalarCos(t), nr, nh * ScalarSin(t), colour);
    }
    for (u32 i = 1; i <= r; ++i) {
        const float along = static_cast<float>(i) * radius / static_cast<float>(r);
        const float y = static_cast<float>(r - i) * height / static_cast<float>(r) - height / 2;
        for (u32 j = 0; j < s; ++j, at += kVertexBytes) {
            const float t = static_cast<float>(j) * step;
            const float c = ScalarCos(t);
            const float sn = ScalarSin(t);
            PutVertex(at, c * along, y, sn * along, nh * c, nr, nh * sn, colour);
        }
    }
    for (u32 j = 0; j < s; ++j, at += kVertexBytes) {
        const float t = static_cast<float>(j) * step;
        PutVertex(at, ScalarCos(t) * radius, -height / 2, ScalarSin(t) * radius, 0.0f, -1.0f, 0.0f, colour);
    }
    PutVertex(at, 0.0f, -height / 2, 0.0f, 0.0f, -1.0f, 0.0f, colour);
}

void CFigureCone::FillIndices(u32* out, u32 segments, u32 rings) {
    const u32 s = segments;
    const u32 r = rings;
    u32* at = out;
    const auto next = [s](u32 j) { return (j + 1) % s; };
    for (u32 j = 0; j < s; ++j) {
        *at++ = j;
        *at++ = s + next(j);
        *at++ = s + j;
    }
    for (u32 q = 1; q + 1 <= r; ++q) {
        for (u32 j = 0; j < s; ++j) {
            *at++ = q * s + j;
            *at++ = q * s + next(j);
            *at++ = (q + 1) * s + j;
            *at++ = q * s + next(j);
            *at++ = (q + 1) * s + next(j);
            *at++ = (q + 1) * s + j;
        }
    }
    for (u32 j = 0; j < s; ++j) {
        *at++ = s * (r + 2);
        *at++ = (r + 1) * s + j;
        *at++ = (r + 1) * s + next(j);
    }
}

bool CFigureCone::Initialize(CGraphicsDevice* device, u32 colour, float radius, float height, u32 segments,
                             u32 rings, IMemoryAllocator* scratch) {
    m_colour = colour;
    m_segments = std::max(segments, 3u);
    m_rings = std::max(rings, 1u);
    const u64 vertexBytes = u64{VertexCount(m_segments, m_rings)} * kVertexBytes;
    const u64 indexBytes = u64{IndexCount(m_segments, m_rings)} * 4;
    if (vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu) {
        return false;
    }
    // The data is written once: into a scratch block the buffers are created from, or through a lock.
    void* block = scratch != nullptr ? scratch->Allocate(vertexBytes + indexBytes, &kFigureTag) : nullptr;
    std::vector<u8> local;
    u8* data = static_cast<u8*>(block);
    if (data == nullptr) {
        local.resize(vertexBytes + indexBytes);
        data = local.data();
    }
    FillVertices(data, colour, radius, height, m_segments, m_rings);
    FillIndices(reinterpret_cast<u32*>(data + vertexBytes), m_segments, m_rings);
    if (block != nullptr) {
        m_vertexBuffer = device->CreateVertexBuffer(data, static_cast<u32>(vertexBytes), 0);
        m_indexBuffer = device->CreateIndexBuffer(data + vertexBytes, static_cast<u32>(indexBytes), 2, 0);
        scratch->Free(block);
    } else {
        m_vertexBuffer = device->CreateVertexBuffer(nullptr, static_cast<u32>(vertexBytes), 0);
        m_indexBuffer = device->CreateIndexBuffer(nullptr, static_cast<u32>(indexBytes), 2, 0);
        if (m_vertexBuffer == nullptr || m_indexBuffer == nullptr ||
            !FillByLock(m_vertexBuffer, data, vertexBytes) ||
            !FillByLock(m_indexBuffer, data + vertexBytes, indexBytes)) {
            return false;
        }
    }
    m_declaration = device->GetVertexDeclaration(kConeElements, 3);
    return m_vertexBuffer != nullptr && m_indexBuffer != nullptr && m_declaration != nullptr;
}

CFigureCone* CFigureCone::Create(CGraphicsDevice* device, IMemoryAllocator* allocator, u32 colour,
                                 float radius, float height, u32 segments, u32 rings,
                                 IMemoryAllocator* scratch) {
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    if (device == nullptr) {
        return nullptr;
    }
    CFigureCone* cone = NewFigure<CFigureCone>(owner);
    if (cone == nullptr) {
        return nullptr;
    }
    if (!cone->Initialize(device, colour, radius, height, segments, rings, scratch)) {
        cone->Release();
        return nullptr;
    }
    cone->Adopt(device, owner);
    return cone;
}

// ---------------------------------------------------------------- mesh

bool CFigureMesh::Initialize(CGraphicsDevice* device, const S_VERTEX_ELEMENT* elements, u32 elementCount,
                             const void* vertices, const void* indices, u32 indexFormat) {
    static constexpr u32 kIndexBytes[3] = {1, 2, 4};
    const u64 vertexBytes = u64{m_vertexCount} * m_stride;
    const u64 indexBytes = u64{m_indexCount} * kIndexBytes[indexFormat];
    if (vertexBytes == 0 || vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu) {
        return false;
    }
    m_vertexBuffer = device->CreateVertexBuffer(nullptr, static_cast<u32>(vertexBytes), 0);
    if (m_vertexBuffer == nullptr || !FillByLock(m_vertexBuffer, vertices, vertexBytes)) {
        return false;
    }
    m_declaration = device->GetVertexDeclaration(elements, elementCount);
    m_indexBuffer = device->CreateIndexBuffer(nullptr, static_cast<u32>(indexBytes), indexFormat, 0);
    return m_declaration != nullptr && m_indexBuffer != nullptr &&
           FillByLock(m_indexBuffer, indices, indexBytes);
}

CFigureMesh* CFigureMesh::Create(CGraphicsDevice* device, IMemoryAllocator* allocator,
                                 const S_VERTEX_ELEMENT* elements, u32 elementCount, const void* vertices,
                                 u32 vertexCount, u32 stride, const void* indices, u32 indexCount,
                                 u32 indexFormat, u32 topology) {
    if (device == nullptr || elements == nullptr || elementCount == 0 || vertices == nullptr || stride == 0 ||
        indices == nullptr || indexFormat >= 3) {
        return nullptr;
    }
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    CFigureMesh* mesh = NewFigure<CFigureMesh>(owner);
    if (mesh == nullptr) {
        return nullptr;
    }
    mesh->m_vertexCount = vertexCount;
    mesh->m_stride = stride;
    mesh->m_indexCount = indexCount;
    mesh->m_topology = topology;
    if (!mesh->Initialize(device, elements, elementCount, vertices, indices, indexFormat)) {
        mesh->Release();
        return nullptr;
    }
    mesh->Adopt(device, owner);
    return mesh;
}

} // namespace qhgl
