// The model-data creation callbacks: default per-stream buffers and the two shared-buffer forms.
#include "engine/physics/rigid/model_data_callback.h"

#include <algorithm>
#include <vector>

#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

namespace {

constexpr AllocationTag kStagingTag{42};
constexpr u32 kMapWrite = 1;
constexpr u32 kSharedIndexFormat = 1; // 16-bit indices

// Reads up to `count` bytes in pieces, so memory grows only with bytes the stream really has.
std::vector<u8> ReadUpTo(IInputStream* stream, u64 count) {
    constexpr u64 kPiece = 64 * 1024;
    std::vector<u8> bytes;
    while (bytes.size() < count) {
        const u64 want = std::min<u64>(kPiece, count - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const u64 got = ReadInputStream(stream, bytes.data(), at, want);
        bytes.resize(at + got);
        if (got != want) {
            break;
        }
    }
    return bytes;
}

template <typename T> void ReleaseAndClear(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- interface defaults

bool ICreateModelDataCallBack::CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                                                  const S_MODEL_VERTEX_STREAM_DESC* desc,
                                                  IInputStream* stream, CGraphicsDevice* device) {
    const u64 count = u64{desc->vertexCount} * desc->stride;
    if (result == nullptr || device == nullptr || count > 0xFFFFFFFFu) {
        return false;
    }
    const std::vector<u8> bytes = ReadUpTo(stream, count);
    if (bytesRead != nullptr) {
        *bytesRead = bytes.size();
    }
    if (bytes.size() != count) {
        return false;
    }
    result->stride = desc->stride;
    result->byteOffset = 0;
    result->buffer = device->CreateVertexBuffer(bytes.data(), static_cast<u32>(count), desc->usage);
    return result->buffer != nullptr;
}

bool ICreateModelDataCallBack::CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead,
                                                 const S_MODEL_INDEX_DESC* desc, IInputStream* stream,
                                                 CGraphicsDevice* device) {
    if (result == nullptr || device == nullptr || (desc->bitsPerIndex != 16 && desc->bitsPerIndex != 32)) {
        return false;
    }
    const u64 count = u64{desc->indexCount} * (desc->bitsPerIndex / 8);
    if (count > 0xFFFFFFFFu) {
        return false;
    }
    const std::vector<u8> bytes = ReadUpTo(stream, count);
    if (bytesRead != nullptr) {
        *bytesRead = bytes.size();
    }
    if (bytes.size() != count) {
        return false;
    }
    result->firstIndex = 0;
    result->buffer = device->CreateIndexBuffer(bytes.data(), static_cast<u32>(count),
                                               desc->bitsPerIndex == 32 ? 2u : 1u, desc->usage);
    return result->buffer != nullptr;
}

void ICreateModelDataCallBack::LockVertexBuffer(CVertexBuffer* buffer, void** out, u32 mode) {
    buffer->Lock(out, mode);
}

void ICreateModelDataCallBack::UnlockVertexBuffer(CVertexBuffer* buffer) {
    buffer->Unlock();
}

u32 ICreateModelDataCallBack::HashName(const char* text, u32 maximumLength) {
    if (text == nullptr || maximumLength == 0) {
        return 0;
    }
    u32 hash = static_cast<u32>(static_cast<s32>(static_cast<signed char>(text[0])));
    u32 power = 1;
    for (u32 i = 0; i < maximumLength; ++i) {
        const signed char c = static_cast<signed char>(text[i]);
        power *= 31u;
        hash += static_cast<u32>(static_cast<s32>(c)) * power;
        if (c == 0) {
            break;
        }
    }
    return hash;
}

bool ICreateModelDataCallBack::IsSameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// ---------------------------------------------------------------- shared buffers

CSharedBufferModelDataCallBack::~CSharedBufferModelDataCallBack() {
    Unmap();
    ReleaseSharedBuffers();
}

void CSharedBufferModelDataCallBack::ReleaseSharedBuffers() {
    ReleaseAndClear(m_indexBuffer);
    ReleaseAndClear(m_vertexBuffer);
}

void CSharedBufferModelDataCallBack::Unmap() {
    if (m_vertexWrite != nullptr && m_vertexBuffer != nullptr) {
        m_vertexBuffer->Unlock();
    }
    if (m_indexWrite != nullptr && m_indexBuffer != nullptr) {
        m_indexBuffer->Unlock();
    }
    m_vertexWrite = nullptr;
    m_indexWrite = nullptr;
}

bool CSharedBufferModelDataCallBack::BeginSharedBuffers(u32 vertexBytes, u32 indexBytes,
                                                        CGraphicsDevice* device) {
    m_indexFormat = kSharedIndexFormat;
    m_vertexOffset = 0;
    m_indexOffset = 0;
    m_vertexCapacity = vertexBytes;
    m_indexCapacity = indexBytes;
    if (device != nullptr) {
        m_vertexBuffer = device->CreateVertexBuffer(nullptr, vertexBytes, m_vertexUsage);
        m_indexBuffer = device->CreateIndexBuffer(nullptr, indexBytes, kSharedIndexFormat, m_indexUsage);
    }
    if (m_vertexBuffer != nullptr && m_indexBuffer != nullptr) {
        return true;
    }
    ReleaseSharedBuffers();
    return false;
}

void CSharedBufferModelDataCallBack::AttachSharedBuffers(CModelData*, u32) {}

bool CSharedBufferModelDataCallBack::LockSharedBuffers() {
    void* vertices = nullptr;
    void* indices = nullptr;
    if (m_vertexBuffer != nullptr) {
        m_vertexBuffer->Lock(&vertices, kMapWrite);
    }
    if (m_indexBuffer != nullptr) {
        m_indexBuffer->Lock(&indices, kMapWrite);
    }
    m_vertexWrite = static_cast<u8*>(vertices);
    m_indexWrite = static_cast<u8*>(indices);
    return true;
}

bool CSharedBufferModelDataCallBack::EndSharedBuffers() {
    Unmap();
    return true;
}

bool CSharedBufferModelDataCallBack::WriteVertexData(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                                                     const S_MODEL_VERTEX_STREAM_DESC* desc,
                                                     IInputStream* stream) {
    if (m_vertexWrite == nullptr || result == nullptr) {
        return false;
    }
    const u64 count = u64{desc->vertexCount} * desc->stride;
    // A stream past the total given at the start fails its model instead of writing past the buffer.
    if (count > u64{m_vertexCapacity} - m_vertexOffset) {
        return false;
    }
    const u64 got = ReadInputStream(stream, m_vertexWrite, m_vertexOffset, count);
    result->stride = desc->stride;
    result->byteOffset = m_vertexOffset;
    if (bytesRead != nullptr) {
        *bytesRead = got;
    }
    m_vertexOffset += static_cast<u32>(got);
    return got == count;
}

bool CSharedBufferModelDataCallBack::WriteIndexData(S_MODEL_INDEX_RESULT* result, u64* bytesRead,
                                                    const S_MODEL_INDEX_DESC* desc, IInputStream* stream) {
    if (m_indexWrite == nullptr || result == nullptr) {
        return false;
    }
    const u32 bytesPerIndex = desc->bitsPerIndex / 8;
    const u64 count = u64{bytesPerIndex} * desc->indexCount;
    if (count > u64{m_indexCapacity} - m_indexOffset) {
        return false;
    }
    const u64 got = ReadInputStream(stream, m_indexWrite, m_indexOffset, count);
    result->firstIndex = m_indexOffset / bytesPerIndex;
    if (bytesRead != nullptr) {
        *bytesRead = count;
    }
    m_indexOffset += static_cast<u32>(count);
    // Indices that the stream did not deliver would leave stale bytes in the shared buffer: a failure.
    return got == count;
}

bool CSharedBufferModelDataCallBack::CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result, u64* bytesRead,
                                                        const S_MODEL_VERTEX_STREAM_DESC* desc,
                                                        IInputStream* stream, CGraphicsDevice*) {
    if (!WriteVertexData(result, bytesRead, desc, stream)) {
        return false;
    }
    result->buffer = m_vertexBuffer;
    m_vertexBuffer->AddReference();
    return true;
}

bool CSharedBufferModelDataCallBack::CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead,
                                                       const S_MODEL_INDEX_DESC* desc, IInputStream* stream,
                                                       CGraphicsDevice* device) {
    if (desc->bitsPerIndex / 16 != m_indexFormat) {
        CDefaultModelDataCallBack own;
        return own.CreateIndexBuffer(result, bytesRead, desc, stream, device);
    }
    if (!WriteIndexData(result, bytesRead, desc, stream)) {
        return false;
    }
    result->buffer = m_indexBuffer;
    m_indexBuffer->AddReference();
    return true;
}

// ---------------------------------------------------------------- deferred shared buffers

CDeferredSharedBufferModelDataCallBack::~CDeferredSharedBufferModelDataCallBack() {
    FreeStaging();
}

void CDeferredSharedBufferModelDataCallBack::FreeStaging() {
    if (m_staging != nullptr) {
        m_stagingAllocator->Free(m_staging);
        m_staging = nullptr;
        m_vertexWrite = nullptr;
        m_indexWrite = nullptr;
    }
}

bool CDeferredSharedBufferModelDataCallBack::BeginSharedBuffers(u32 vertexBytes, u32 indexBytes,
                                                                CGraphicsDevice* device) {
    if (m_stagingAllocator == nullptr) {
        return CSharedBufferModelDataCallBack::BeginSharedBuffers(vertexBytes, indexBytes, device);
    }
    m_indexFormat = kSharedIndexFormat;
    m_vertexOffset = 0;
    m_indexOffset = 0;
    m_vertexTotal = vertexBytes;
    m_indexTotal = indexBytes;
    m_vertexCapacity = vertexBytes;
    m_indexCapacity = indexBytes;
    m_device = device;
    return true;
}

bool CDeferredSharedBufferModelDataCallBack::LockSharedBuffers() {
    if (m_stagingAllocator == nullptr) {
        return CSharedBufferModelDataCallBack::LockSharedBuffers();
    }
    FreeStaging();
    const u64 total = u64{m_vertexTotal} + m_indexTotal;
    m_staging = static_cast<u8*>(m_stagingAllocator->Allocate(total == 0 ? 1 : total, &kStagingTag));
    if (m_staging == nullptr) {
        return false;
    }
    m_vertexWrite = m_staging;
    m_indexWrite = m_staging + m_vertexTotal;
    return true;
}

bool CDeferredSharedBufferModelDataCallBack::CreateVertexBuffer(S_MODEL_VERTEX_STREAM_RESULT* result,
                                                                u64* bytesRead,
                                                                const S_MODEL_VERTEX_STREAM_DESC* desc,
                                                                IInputStream* stream,
                                                                CGraphicsDevice* device) {
    if (m_staging == nullptr) {
        return CSharedBufferModelDataCallBack::CreateVertexBuffer(result, bytesRead, desc, stream, device);
    }
    if (!WriteVertexData(result, bytesRead, desc, stream)) {
        return false;
    }
    result->buffer = nullptr; // filled in by AttachSharedBuffers
    return true;
}

bool CDeferredSharedBufferModelDataCallBack::CreateIndexBuffer(S_MODEL_INDEX_RESULT* result, u64* bytesRead,
                                                               const S_MODEL_INDEX_DESC* desc,
                                                               IInputStream* stream,
                                                               CGraphicsDevice* device) {
    if (m_staging == nullptr) {
        return CSharedBufferModelDataCallBack::CreateIndexBuffer(result, bytesRead, desc, stream, device);
    }
    if (desc->bitsPerIndex / 16 != m_indexFormat) {
        CDefaultModelDataCallBack own;
        return own.CreateIndexBuffer(result, bytesRead, desc, stream, device);
    }
    if (!WriteIndexData(result, bytesRead, desc, stream)) {
        return false;
    }
    result->buffer = nullptr;
    return true;
}

bool CDeferredSharedBufferModelDataCallBack::EndSharedBuffers() {
    if (m_staging == nullptr) {
        return CSharedBufferModelDataCallBack::EndSharedBuffers();
    }
    if (m_device != nullptr) {
        m_vertexBuffer = m_device->CreateVertexBuffer(m_staging, m_vertexTotal, m_vertexUsage);
        m_indexBuffer =
            m_device->CreateIndexBuffer(m_staging + m_vertexTotal, m_indexTotal, m_indexFormat, m_indexUsage);
    }
    FreeStaging();
    if (m_vertexBuffer != nullptr && m_indexBuffer != nullptr) {
        return true;
    }
    ReleaseSharedBuffers();
    return false;
}

void CDeferredSharedBufferModelDataCallBack::AttachSharedBuffers(CModelData* model, u32) {
    S_MODEL_BUFFER_TABLES tables;
    if (model != nullptr && GetModelDataBufferTables(model, &tables)) {
        AttachSharedBuffersToTables(&tables);
    }
}

void CDeferredSharedBufferModelDataCallBack::AttachSharedBuffersToTables(S_MODEL_BUFFER_TABLES* tables) {
    for (u32 i = 0; i < tables->vertexBufferCount && m_vertexBuffer != nullptr; ++i) {
        if (tables->vertexBuffers[i] == nullptr) {
            tables->vertexBuffers[i] = m_vertexBuffer;
            m_vertexBuffer->AddReference();
        }
    }
    for (u32 i = 0; i < tables->indexBufferCount && m_indexBuffer != nullptr; ++i) {
        if (tables->indexBuffers[i] == nullptr) {
            tables->indexBuffers[i] = m_indexBuffer;
            m_indexBuffer->AddReference();
        }
    }
}

// ---------------------------------------------------------------- model reader stand-in

CModelData* CreateG1MModelData(IInputStream*, CGraphicsDevice*, IMemoryAllocator*,
                               ICreateModelDataCallBack*) {
    return nullptr;
}

bool GetModelDataBufferTables(CModelData*, S_MODEL_BUFFER_TABLES*) {
    return false;
}

bool GetModelDataPositions(CModelData*, IMemoryAllocator*, const AllocationTag*, S_MODEL_POSITIONS*) {
    return false;
}

void ReleaseModelData(CModelData*) {}

} // namespace qhgl
