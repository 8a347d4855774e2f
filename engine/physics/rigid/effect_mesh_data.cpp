// The effect mesh reader and its default buffer loader.
#include "engine/physics/rigid/effect_mesh_data.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/shader_program.h"

namespace qhgl {

namespace {

constexpr AllocationTag kEffectMeshAllocationTag{9};

// The per-instance record on stream 1 (112 bytes): four float4 rows, packed values and texture sets.
constexpr S_VERTEX_ELEMENT kInstanceElements[kEffectMeshInstanceElements] = {
    {1, 0, 3, 0, 1, 0},   {1, 16, 3, 0, 2, 0},  {1, 32, 3, 0, 7, 0}, {1, 48, 7, 0, 10, 1},
    {1, 56, 7, 0, 5, 3},  {1, 64, 3, 0, 5, 4},  {1, 80, 7, 0, 5, 5}, {1, 88, 7, 0, 10, 2},
    {1, 96, 7, 0, 10, 3}, {1, 104, 1, 0, 5, 6},
};

// Reads up to `count` bytes in pieces, so memory grows only with bytes the stream really has.
std::vector<std::uint8_t> ReadUpTo(IInputStream* stream, std::uint64_t count) {
    constexpr std::uint64_t kPiece = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        const std::uint64_t want = std::min<std::uint64_t>(kPiece, count - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const std::uint64_t got = ReadInputStream(stream, bytes.data(), at, want);
        bytes.resize(at + got);
        if (got != want) {
            break;
        }
    }
    return bytes;
}

bool ReadAll(IInputStream* stream, void* out, std::uint64_t count) {
    return ReadInputStream(stream, out, 0, count) == count;
}

template <typename T> void ReleaseAndClear(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

void ReleaseMesh(S_EFFECT_MESH* mesh) {
    if (mesh->shortDeclaration != nullptr) {
        ReleaseEngineObjectRef(mesh->shortDeclaration);
    }
    if (mesh->fullDeclaration != nullptr) {
        ReleaseEngineObjectRef(mesh->fullDeclaration);
    }
    mesh->shortDeclaration = nullptr;
    mesh->fullDeclaration = nullptr;
    ReleaseAndClear(mesh->vertexBuffer);
    ReleaseAndClear(mesh->indexBuffer);
}

std::uint32_t Word(const std::uint8_t* at) {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

E_EFFECT_MESH_LOAD ReadEffectMesh(CGraphicsDevice* device, IInputStream* stream,
                                  IEffectMeshBufferLoader* loader, S_EFFECT_MESH* mesh) {
    std::uint32_t elementCount = 0;
    if (!ReadAll(stream, &elementCount, 4)) {
        return E_EFFECT_MESH_LOAD::TRUNCATED;
    }
    if (elementCount > kEffectMeshMaxElements) {
        return E_EFFECT_MESH_LOAD::TOO_MANY_ELEMENTS;
    }
    S_VERTEX_ELEMENT elements[kEffectMeshInstanceElements + kEffectMeshMaxElements];
    std::memcpy(elements, kInstanceElements, sizeof(kInstanceElements));
    S_VERTEX_ELEMENT* own = elements + kEffectMeshInstanceElements;
    if (!ReadAll(stream, own, std::uint64_t{elementCount} * sizeof(S_VERTEX_ELEMENT))) {
        return E_EFFECT_MESH_LOAD::TRUNCATED;
    }
    for (std::uint32_t i = 0; i < elementCount; ++i) {
        own[i].stream = 0;
    }
    std::uint8_t counts[16];
    if (!ReadAll(stream, counts, sizeof(counts))) {
        return E_EFFECT_MESH_LOAD::TRUNCATED;
    }
    const std::uint32_t vertexCount = Word(counts);
    const std::uint32_t stride = Word(counts + 4);
    const std::uint32_t indexCount = Word(counts + 8);
    const std::uint32_t indexFormat = Word(counts + 12);
    if (indexFormat > 2) {
        return E_EFFECT_MESH_LOAD::BAD_INDEX_FORMAT;
    }
    mesh->fullDeclaration =
        device->GetVertexDeclaration(elements, kEffectMeshInstanceElements + elementCount);
    // The short form: instance elements 0 to 4 followed by the file's.
    S_VERTEX_ELEMENT shortElements[kEffectMeshShortInstanceElements + kEffectMeshMaxElements];
    std::memcpy(shortElements, kInstanceElements,
                kEffectMeshShortInstanceElements * sizeof(S_VERTEX_ELEMENT));
    std::memcpy(shortElements + kEffectMeshShortInstanceElements, own,
                elementCount * sizeof(S_VERTEX_ELEMENT));
    mesh->shortDeclaration =
        device->GetVertexDeclaration(shortElements, kEffectMeshShortInstanceElements + elementCount);
    if (mesh->fullDeclaration == nullptr || mesh->shortDeclaration == nullptr) {
        return E_EFFECT_MESH_LOAD::NO_DECLARATION;
    }
    std::uint64_t read = 0;
    if (!loader->LoadVertexBuffer(&mesh->vertexBuffer, &mesh->vertexOffset, &read, vertexCount, stride,
                                  stream, device) ||
        !loader->LoadIndexBuffer(&mesh->indexBuffer, &mesh->indexOffset, &read, indexCount, indexFormat,
                                 stream, device)) {
        return E_EFFECT_MESH_LOAD::BUFFER_FAILED;
    }
    mesh->vertexStride = stride;
    return E_EFFECT_MESH_LOAD::OK;
}

E_EFFECT_MESH_LOAD ReadEffectMeshSubset(IInputStream* stream, bool latest, CEffectMeshData* data,
                                        S_EFFECT_MESH_SUBSET* subset) {
    std::uint8_t bytes[24];
    if (!ReadAll(stream, bytes, latest ? 24 : 16)) {
        return E_EFFECT_MESH_LOAD::TRUNCATED;
    }
    const std::uint32_t meshIndex = Word(bytes);
    if (meshIndex >= data->m_meshCount) {
        return E_EFFECT_MESH_LOAD::BAD_MESH_INDEX;
    }
    subset->mesh = &data->m_meshes[meshIndex];
    subset->values[0] = Word(bytes + 4);
    for (int i = 0; i < 4; ++i) {
        if (latest) {
            subset->values[1 + i] = Word(bytes + 8 + 4 * i);
        } else {
            std::uint16_t v;
            std::memcpy(&v, bytes + 8 + 2 * i, 2);
            subset->values[1 + i] = v;
        }
    }
    return E_EFFECT_MESH_LOAD::OK;
}

} // namespace

const char* DescribeEffectMeshLoad(E_EFFECT_MESH_LOAD reason) {
    switch (reason) {
    case E_EFFECT_MESH_LOAD::OK:
        return "loaded";
    case E_EFFECT_MESH_LOAD::TRUNCATED:
        return "the file ends inside a header, a mesh or a subset";
    case E_EFFECT_MESH_LOAD::BAD_TAG:
        return "wrong file tag";
    case E_EFFECT_MESH_LOAD::BAD_VERSION:
        return "version newer than 1000";
    case E_EFFECT_MESH_LOAD::TOO_MANY_ELEMENTS:
        return "more than six vertex elements";
    case E_EFFECT_MESH_LOAD::BAD_INDEX_FORMAT:
        return "unknown index format";
    case E_EFFECT_MESH_LOAD::NO_DECLARATION:
        return "no vertex declaration";
    case E_EFFECT_MESH_LOAD::BUFFER_FAILED:
        return "a vertex or index buffer could not be loaded";
    case E_EFFECT_MESH_LOAD::BAD_MESH_INDEX:
        return "a subset names a mesh that is not there";
    case E_EFFECT_MESH_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    }
    return "unknown";
}

bool CDefaultEffectMeshBufferLoader::LoadVertexBuffer(CVertexBuffer** buffer, std::uint32_t* offset,
                                                      std::uint64_t* bytesRead, std::uint32_t vertexCount,
                                                      std::uint32_t stride, IInputStream* stream,
                                                      CGraphicsDevice* device) {
    const std::uint64_t size = std::uint64_t{vertexCount} * stride;
    *buffer = nullptr;
    *offset = 0;
    if (device == nullptr || size > 0xFFFFFFFFu) {
        return false;
    }
    // The bytes come first: a size field is only a promise, the buffer is made for what arrived.
    const std::vector<std::uint8_t> bytes = ReadUpTo(stream, size);
    *bytesRead = bytes.size();
    if (bytes.size() != size) {
        return false;
    }
    *buffer = device->CreateVertexBuffer(bytes.data(), static_cast<std::uint32_t>(size), 0);
    return *buffer != nullptr;
}

bool CDefaultEffectMeshBufferLoader::LoadIndexBuffer(CIndexBuffer** buffer, std::uint32_t* offset,
                                                     std::uint64_t* bytesRead, std::uint32_t indexCount,
                                                     std::uint32_t format, IInputStream* stream,
                                                     CGraphicsDevice* device) {
    static constexpr std::uint32_t kIndexBytes[3] = {1, 2, 4};
    *buffer = nullptr;
    *offset = 0;
    if (device == nullptr || format > 2) {
        return false;
    }
    const std::uint64_t size = std::uint64_t{indexCount} * kIndexBytes[format];
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    const std::vector<std::uint8_t> bytes = ReadUpTo(stream, size);
    *bytesRead = bytes.size();
    if (bytes.size() != size) {
        return false;
    }
    // The device knows 16- and 32-bit indices only; single-byte index data has no buffer.
    *buffer = device->CreateIndexBuffer(bytes.data(), static_cast<std::uint32_t>(size), format, 0);
    return *buffer != nullptr;
}

CEffectMeshData::~CEffectMeshData() {
    for (std::uint32_t i = 0; i < m_meshCount; ++i) {
        ReleaseMesh(&m_meshes[i]);
    }
}

void CEffectMeshData::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CEffectMeshData();
    allocator->Free(this);
}

CEffectMeshData* LoadEffectMeshData(CGraphicsDevice* device, IInputStream* stream,
                                    IMemoryAllocator* allocator, IEffectMeshBufferLoader* loader,
                                    E_EFFECT_MESH_LOAD* reason) {
    E_EFFECT_MESH_LOAD local = E_EFFECT_MESH_LOAD::OK;
    E_EFFECT_MESH_LOAD& result = reason != nullptr ? *reason : local;
    result = E_EFFECT_MESH_LOAD::OK;
    IMemoryAllocator* owner = allocator != nullptr ? allocator : &CEngineHeap::Get();
    std::uint8_t header[16];
    if (stream == nullptr || device == nullptr || !ReadAll(stream, header, sizeof(header))) {
        result = E_EFFECT_MESH_LOAD::TRUNCATED;
        return nullptr;
    }
    if (Word(header) != kEffectMeshTag) {
        result = E_EFFECT_MESH_LOAD::BAD_TAG;
        return nullptr;
    }
    const std::uint32_t version = Word(header + 4);
    if (version > kEffectMeshLatestVersion) {
        result = E_EFFECT_MESH_LOAD::BAD_VERSION;
        return nullptr;
    }
    std::uint16_t meshCount;
    std::uint16_t subsetCount;
    std::memcpy(&meshCount, header + 12, 2);
    std::memcpy(&subsetCount, header + 14, 2);
    const std::uint64_t meshesAt = (sizeof(CEffectMeshData) + 15) / 16 * 16;
    const std::uint64_t subsetsAt =
        (meshesAt + std::uint64_t{meshCount} * sizeof(S_EFFECT_MESH) + 15) / 16 * 16;
    const std::uint64_t total = subsetsAt + std::uint64_t{subsetCount} * sizeof(S_EFFECT_MESH_SUBSET);
    void* block = owner->AllocateAlignedCleared(total, 16, &kEffectMeshAllocationTag);
    if (block == nullptr) {
        result = E_EFFECT_MESH_LOAD::OUT_OF_MEMORY;
        return nullptr;
    }
    auto* data = new (block) CEffectMeshData(owner);
    data->SetReferenceCount(1);
    auto* bytes = static_cast<std::uint8_t*>(block);
    data->m_meshes = reinterpret_cast<S_EFFECT_MESH*>(bytes + meshesAt);
    data->m_subsets = reinterpret_cast<S_EFFECT_MESH_SUBSET*>(bytes + subsetsAt);
    for (std::uint32_t i = 0; i < meshCount; ++i) {
        new (&data->m_meshes[i]) S_EFFECT_MESH();
    }
    for (std::uint32_t i = 0; i < subsetCount; ++i) {
        new (&data->m_subsets[i]) S_EFFECT_MESH_SUBSET();
    }
    CDefaultEffectMeshBufferLoader defaultLoader;
    IEffectMeshBufferLoader* use = loader != nullptr ? loader : &defaultLoader;
    for (std::uint32_t i = 0; i < meshCount; ++i) {
        result = ReadEffectMesh(device, stream, use, &data->m_meshes[i]);
        if (result != E_EFFECT_MESH_LOAD::OK) {
            ReleaseMesh(&data->m_meshes[i]);
            data->Release();
            return nullptr;
        }
        data->m_meshCount = i + 1;
    }
    const bool latest = version == kEffectMeshLatestVersion;
    for (std::uint32_t i = 0; i < subsetCount; ++i) {
        result = ReadEffectMeshSubset(stream, latest, data, &data->m_subsets[i]);
        if (result != E_EFFECT_MESH_LOAD::OK) {
            data->Release();
            return nullptr;
        }
        data->m_subsetCount = i + 1;
    }
    return data;
}

} // namespace qhgl
