// Engine-side buffer objects of the graphics device: index, vertex, general (shader-visible), constant and
// append vertex buffers, with the lock protocol that gives the CPU access to their bytes.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"

namespace qhgl {

// How a lock uses the bytes it hands out. Constant buffers use kConstantBufferUnlocked for "not locked".
enum BufferLockMode : u32 {
    BUFFER_LOCK_READ = 0,
    BUFFER_LOCK_WRITE = 1,
    BUFFER_LOCK_READ_WRITE = 2,
    BUFFER_LOCK_WRITE_DISCARD = 3, // the whole locked range is replaced; old bytes are not read
};
inline constexpr u32 kConstantBufferUnlocked = 4;
inline constexpr u32 kAppendVertexBytes = 24;

// The lock state shared by index, vertex and general buffers: one lock at a time per object.
struct S_BUFFER_LOCK {
    u32 offset = 0;
    u32 size = 0; // 0 when not locked
    u32 mode = 0;
    d3d::ID3D11Buffer* staging = nullptr; // the copy the CPU works on, when the buffer is not mapped itself
};

class CIndexBuffer final : public CResource {
public:
    // indexFormatIndex 1: 16-bit indices, 2: 32-bit. Adds a reference to `buffer`.
    CIndexBuffer(d3d::ID3D11Buffer* buffer, u64 byteSize, u32 indexFormatIndex, bool dynamic);
    ~CIndexBuffer() override;
    void DeleteThis() override;

    void Lock(void** out, u32 mode) { LockRange(out, mode, 0, 0); }
    // *out is null on any failure; the lock state is then unchanged.
    void LockRange(void** out, u32 mode, u32 offset, u32 size);
    void Unlock();
    // Scans the indices for their minimum and range and stores vertexCount. False when the lock fails.
    bool UpdateIndexRange(s32 vertexCount, s32 unused);
    // How many repetitions of the whole index range stay within 32-bit index arithmetic.
    u32 GetMaxInstanceCount() const;
    u32 ByteSize() const { return m_indexCount * (m_format == d3d::DXGI_FORMAT_R16_UINT ? 2u : 4u); }
    d3d::DXGI_FORMAT Format() const { return d3d::DXGI_FORMAT(m_format); }

    d3d::ID3D11Buffer* m_buffer = nullptr;
    u32 m_format = d3d::DXGI_FORMAT_R16_UINT;
    u32 m_indexCount = 0;
    s32 m_vertexCount = 1;
    u32 m_minIndex = 0;
    u32 m_indexRange = 0;
    S_BUFFER_LOCK m_lock;
    u8 m_dynamic = 0;
};

class CVertexBuffer final : public CResource {
public:
    // Adds a reference to `buffer`. `wrapper`: the bytes belong to a general buffer and are counted there.
    CVertexBuffer(d3d::ID3D11Buffer* buffer, u64 byteSize, bool dynamic, bool wrapper);
    ~CVertexBuffer() override;
    void DeleteThis() override;

    void Lock(void** out, u32 mode) { LockRange(out, mode, 0, 0); }
    void LockRange(void** out, u32 mode, u32 offset, u32 size);
    void Unlock();

    d3d::ID3D11Buffer* m_buffer = nullptr;
    u64 m_size = 0;
    u32 m_stride = 0;   // stride of the last binding as a vertex stream
    u32 m_stepRate = 1; // 1: per-vertex data
    u8 m_dynamic = 0;
    u8 m_wrapper = 0;
    S_BUFFER_LOCK m_lock;
};

// A general buffer with its optional shader-resource and unordered-access views.
class CGPUBuffer final : public CResource {
public:
    // Adds references to the buffer and views; `vertexWrapper` is taken over with its reference.
    CGPUBuffer(u64 byteSize, u32 usageIndex, d3d::ID3D11Buffer* buffer, d3d::ID3D11ShaderResourceView* view,
               d3d::ID3D11UnorderedAccessView* uav, bool uncounted, CVertexBuffer* vertexWrapper);
    ~CGPUBuffer() override;
    void DeleteThis() override;

    u32 GetSize(u32* out) const {
        if (out)
            *out = u32(m_size);
        return u32(m_size);
    }
    u32 Lock(void** out, u32 mode) { return LockRange(out, mode, 0, 0); }
    // Returns the locked size, 0 on failure (then *out is null).
    u32 LockRange(void** out, u32 mode, u32 offset, u32 size);
    void Unlock();

    u64 m_size = 0;
    d3d::ID3D11Buffer* m_buffer = nullptr;
    d3d::ID3D11ShaderResourceView* m_view = nullptr;
    d3d::ID3D11UnorderedAccessView* m_uav = nullptr;
    S_BUFFER_LOCK m_lock;
    u32 m_usage = 0; // 0 default, 1 immutable, 2 dynamic, 3 staging
    CVertexBuffer* m_vertexWrapper = nullptr;
    u8 m_uncounted = 0;
};

// A constant buffer with a CPU copy right behind the object in the same allocation. Locks only touch the
// copy; the bytes reach the GPU when a display list binds the buffer after a change.
class CConstantBuffer final : public CResource {
public:
    // The CPU copy is the `size` bytes after the object; the creator allocates them.
    CConstantBuffer(d3d::ID3D11Buffer* buffer, u64 size);
    ~CConstantBuffer() override;
    void DeleteThis() override;

    u32 Lock(void** out, u32 mode) {
        if (out)
            *out = m_cpuCopy;
        ++m_changeCount;
        m_mapMode = mode;
        return u32(m_size);
    }
    void Unlock() { m_mapMode = kConstantBufferUnlocked; }
    bool HasUnsentChange() const { return m_changeCount != m_uploadedChangeCount; }

    u64 m_size = 0; // the Direct3D buffer is this size rounded up to 16
    d3d::ID3D11Buffer* m_buffer = nullptr;
    d3d::IUnknown* m_extra = nullptr;
    u8* m_cpuCopy = nullptr;
    u32 m_changeCount = 0;
    u32 m_uploadedChangeCount = 0;
    u32 m_mapMode = kConstantBufferUnlocked;
};

// 24-byte vertices appended one by one between Lock and Unlock (the 2D drawing's vertex source).
class CAppendVertexBuffer final : public CResource {
public:
    // Takes over the reference held on `vertices`.
    CAppendVertexBuffer(CVertexBuffer* vertices, u32 capacity, s32 primitiveKind, u32 usage);
    ~CAppendVertexBuffer() override;
    void DeleteThis() override;

    // Usage 1 maps the buffer itself: no-overwrite from a non-zero start, else discard. Usage 0 writes into
    // a staging copy. False on failure or while a lock is open.
    bool Lock(u32 start, u32 unused1, u32 unused2);
    void PushVertex(float x, float y, float u, float v, u32 colour, float z);
    void Unlock();

    CVertexBuffer* m_vertexBuffer = nullptr;
    d3d::ID3D11Buffer* m_staging = nullptr;
    u32 m_capacity = 0;
    s32 m_primitiveKind = 0;
    u32 m_usage = 0;
    u64 m_reserved = 0;
    u8* m_mapped = nullptr;
    s32 m_firstIndex = -1;
    s32 m_endIndex = -1;
};

struct S_APPEND_VERTEX {
    float x, y, z;
    u32 colour;
    float u, v;
};
static_assert(sizeof(S_APPEND_VERTEX) == kAppendVertexBytes);

} // namespace qhgl
