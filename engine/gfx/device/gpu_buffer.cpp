// Buffer objects of the graphics device and their lock protocol: a whole-buffer discard of a dynamic buffer
// maps it directly; every other lock works on a staging copy that Unlock writes back for write modes.
#include "engine/gfx/device/gpu_buffer.h"

#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"

#include <cstring>

namespace qhgl {

using namespace d3d;

namespace {

D3D11_MAP MapTypeOf(u32 mode) {
    switch (mode) {
    case BUFFER_LOCK_READ:
        return D3D11_MAP_READ;
    case BUFFER_LOCK_READ_WRITE:
        return D3D11_MAP_READ_WRITE;
    default:
        return D3D11_MAP_WRITE;
    }
}

UINT CpuAccessOf(u32 mode) {
    switch (mode) {
    case BUFFER_LOCK_READ:
        return D3D11_CPU_ACCESS_READ;
    case BUFFER_LOCK_READ_WRITE:
        return D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    default:
        return D3D11_CPU_ACCESS_WRITE;
    }
}

// The device whose immediate context serves the locks; null when none is running.
CGraphicsDevice* LockDevice() {
    CGraphicsDevice* device = GetGraphicsDevice();
    return device && device->D3DDevice() && device->m_d3dContext ? device : nullptr;
}

// Maps `buffer` itself under the context lock; null on failure (reported).
void* MapDirect(CGraphicsDevice* device, ID3D11Buffer* buffer, D3D11_MAP type) {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    device->EnterContextLock();
    const HRESULT hr = device->m_d3dContext->Map(buffer, 0, type, 0, &mapped);
    device->LeaveContextLock();
    if (FAILED(hr)) {
        device->ReportError(hr);
        return nullptr;
    }
    return mapped.pData;
}

// Creates a staging copy `width` bytes wide for `mode`, fills it from `buffer` unless the whole contents are
// replaced, and maps it. Null on failure (reported; nothing is left behind).
void* MapStaging(CGraphicsDevice* device, ID3D11Buffer* buffer, UINT width, u32 mode, bool copyIn,
                 ID3D11Buffer** outStaging) {
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = width;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = CpuAccessOf(mode);
    ID3D11Buffer* staging = nullptr;
    HRESULT hr = device->D3DDevice()->CreateBuffer(&desc, nullptr, &staging);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return nullptr;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    device->EnterContextLock();
    if (copyIn)
        device->m_d3dContext->CopyResource(staging, buffer);
    hr = device->m_d3dContext->Map(staging, 0, MapTypeOf(mode), 0, &mapped);
    device->LeaveContextLock();
    if (FAILED(hr)) {
        device->ReportError(hr);
        staging->Release();
        return nullptr;
    }
    *outStaging = staging;
    return mapped.pData;
}

// The lock of index, vertex and general buffers. `whole` is the buffer's size, `stagingWidth` the width of a
// staging copy; `mapsItself` answers whether the buffer can be mapped directly for the request and with
// which map type. Returns the pointer to the locked range, null on failure.
template <class F>
void* LockBuffer(ID3D11Buffer* buffer, S_BUFFER_LOCK& lock, u64 whole, UINT stagingWidth, u32 mode,
                 u32 offset, u32 size, F mapsItself) {
    if (size == 0) {
        if (offset != 0)
            return nullptr;
        size = u32(whole);
    }
    // A second lock would lose the first one's staging copy; a range past the end would let the caller
    // read or write outside the mapped bytes.
    if (whole == 0 || !buffer || lock.size != 0 || mode > BUFFER_LOCK_WRITE_DISCARD ||
        u64(offset) + size > whole)
        return nullptr;
    CGraphicsDevice* device = LockDevice();
    if (!device)
        return nullptr;
    const bool direct = offset == 0 && size == whole && mode == BUFFER_LOCK_WRITE_DISCARD;
    D3D11_MAP type = D3D11_MAP_WRITE_DISCARD;
    void* data = nullptr;
    ID3D11Buffer* staging = nullptr;
    if (mapsItself(direct, offset == 0 && size == whole, &type)) {
        data = MapDirect(device, buffer, type);
    } else {
        data = MapStaging(device, buffer, stagingWidth, mode, !direct, &staging);
        if (data)
            data = static_cast<u8*>(data) + offset;
    }
    if (!data)
        return nullptr;
    lock.offset = offset;
    lock.size = size;
    lock.mode = mode;
    lock.staging = staging;
    return data;
}

void UnlockBuffer(ID3D11Buffer* buffer, S_BUFFER_LOCK& lock) {
    if (lock.size == 0)
        return;
    CGraphicsDevice* device = LockDevice();
    if (device) {
        device->EnterContextLock();
        if (lock.staging) {
            device->m_d3dContext->Unmap(lock.staging, 0);
            if (lock.mode != BUFFER_LOCK_READ) {
                const D3D11_BOX box{lock.offset, 0, 0, lock.offset + lock.size, 1, 1};
                device->m_d3dContext->CopySubresourceRegion(buffer, 0, lock.offset, 0, 0, lock.staging, 0,
                                                            &box);
            }
        } else {
            device->m_d3dContext->Unmap(buffer, 0);
        }
        device->LeaveContextLock();
    }
    SafeRelease(lock.staging);
    lock.offset = 0;
    lock.size = 0;
}

UINT DescribedWidth(ID3D11Buffer* buffer) {
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

} // namespace

// ---------------------------------------------------------------- index buffer

CIndexBuffer::CIndexBuffer(ID3D11Buffer* buffer, u64 byteSize, u32 indexFormatIndex, bool dynamic)
    : m_buffer(buffer), m_dynamic(dynamic ? 1 : 0) {
    const bool wide = indexFormatIndex == 2;
    m_format = wide ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT;
    m_indexCount = u32(byteSize / (wide ? 4 : 2));
    if (m_buffer)
        m_buffer->AddRef();
}

CIndexBuffer::~CIndexBuffer() {
    SafeRelease(m_lock.staging);
    SafeRelease(m_buffer);
}

void CIndexBuffer::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyIndexBuffer);
}

void CIndexBuffer::LockRange(void** out, u32 mode, u32 offset, u32 size) {
    if (!out)
        return;
    const bool dynamic = m_dynamic != 0;
    *out = LockBuffer(m_buffer, m_lock, ByteSize(), m_buffer ? DescribedWidth(m_buffer) : 0, mode, offset,
                      size, [dynamic](bool direct, bool, D3D11_MAP*) { return dynamic && direct; });
}

void CIndexBuffer::Unlock() {
    UnlockBuffer(m_buffer, m_lock);
}

bool CIndexBuffer::UpdateIndexRange(s32 vertexCount, s32) {
    void* data = nullptr;
    Lock(&data, BUFFER_LOCK_READ);
    if (!data)
        return false;
    u32 minimum = 0xFFFFFFFFu, maximum = 0;
    for (u32 i = 0; i < m_indexCount; ++i) {
        u32 index;
        if (m_format == DXGI_FORMAT_R16_UINT) {
            u16 v;
            std::memcpy(&v, static_cast<const u8*>(data) + 2 * u64(i), 2);
            index = v;
        } else {
            std::memcpy(&index, static_cast<const u8*>(data) + 4 * u64(i), 4);
        }
        minimum = index < minimum ? index : minimum;
        maximum = index > maximum ? index : maximum;
    }
    Unlock();
    m_vertexCount = vertexCount;
    m_minIndex = minimum;
    m_indexRange = maximum - minimum + 1;
    return true;
}

u32 CIndexBuffer::GetMaxInstanceCount() const {
    // No indices: nothing bounds the repetitions.
    return m_indexCount ? 0xFFFFFFFFu / m_indexCount : 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- vertex buffer

CVertexBuffer::CVertexBuffer(ID3D11Buffer* buffer, u64 byteSize, bool dynamic, bool wrapper)
    : m_buffer(buffer), m_size(byteSize), m_dynamic(dynamic ? 1 : 0), m_wrapper(wrapper ? 1 : 0) {
    if (m_buffer)
        m_buffer->AddRef();
}

CVertexBuffer::~CVertexBuffer() {
    SafeRelease(m_lock.staging);
    SafeRelease(m_buffer);
}

void CVertexBuffer::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyVertexBuffer);
}

void CVertexBuffer::LockRange(void** out, u32 mode, u32 offset, u32 size) {
    if (!out)
        return;
    const bool dynamic = m_dynamic != 0;
    *out = LockBuffer(m_buffer, m_lock, m_size, m_buffer ? DescribedWidth(m_buffer) : 0, mode, offset, size,
                      [dynamic](bool direct, bool, D3D11_MAP*) { return dynamic && direct; });
}

void CVertexBuffer::Unlock() {
    UnlockBuffer(m_buffer, m_lock);
}

// ---------------------------------------------------------------- general buffer

CGPUBuffer::CGPUBuffer(u64 byteSize, u32 usageIndex, ID3D11Buffer* buffer, ID3D11ShaderResourceView* view,
                       ID3D11UnorderedAccessView* uav, bool uncounted, CVertexBuffer* vertexWrapper)
    : m_size(byteSize), m_buffer(buffer), m_view(view), m_uav(uav), m_usage(usageIndex),
      m_vertexWrapper(vertexWrapper), m_uncounted(uncounted ? 1 : 0) {
    if (m_buffer)
        m_buffer->AddRef();
    if (m_view)
        m_view->AddRef();
    if (m_uav)
        m_uav->AddRef();
}

CGPUBuffer::~CGPUBuffer() {
    SafeRelease(m_lock.staging);
    SafeRelease(m_vertexWrapper);
    SafeRelease(m_uav);
    SafeRelease(m_view);
    SafeRelease(m_buffer);
}

void CGPUBuffer::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyGPUBuffer);
}

u32 CGPUBuffer::LockRange(void** out, u32 mode, u32 offset, u32 size) {
    if (!out)
        return 0;
    const u32 usage = m_usage;
    *out = LockBuffer(m_buffer, m_lock, m_size, UINT(m_size), mode, offset, size,
                      [usage, mode](bool direct, bool whole, D3D11_MAP* type) {
                          if (usage == D3D11_USAGE_DYNAMIC && direct) {
                              *type = D3D11_MAP_WRITE_DISCARD;
                              return true;
                          }
                          if (usage == D3D11_USAGE_STAGING && whole) {
                              *type = MapTypeOf(mode);
                              return true;
                          }
                          return false;
                      });
    return *out ? m_lock.size : 0;
}

void CGPUBuffer::Unlock() {
    UnlockBuffer(m_buffer, m_lock);
}

// ---------------------------------------------------------------- constant buffer

CConstantBuffer::CConstantBuffer(ID3D11Buffer* buffer, u64 size)
    : m_size(size), m_buffer(buffer), m_cpuCopy(reinterpret_cast<u8*>(this + 1)) {
    if (m_buffer)
        m_buffer->AddRef();
}

CConstantBuffer::~CConstantBuffer() {
    SafeRelease(m_buffer);
    SafeRelease(m_extra);
}

void CConstantBuffer::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyConstantBuffer);
}

// ---------------------------------------------------------------- append vertex buffer

CAppendVertexBuffer::CAppendVertexBuffer(CVertexBuffer* vertices, u32 capacity, s32 primitiveKind, u32 usage)
    : m_vertexBuffer(vertices), m_capacity(capacity), m_primitiveKind(primitiveKind), m_usage(usage) {}

CAppendVertexBuffer::~CAppendVertexBuffer() {
    SafeRelease(m_staging);
    SafeRelease(m_vertexBuffer);
}

void CAppendVertexBuffer::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyAppendVertexBuffer);
}

bool CAppendVertexBuffer::Lock(u32 start, u32, u32) {
    CGraphicsDevice* device = LockDevice();
    if (!device || !m_vertexBuffer || !m_vertexBuffer->m_buffer || m_mapped || start > m_capacity)
        return false;
    ID3D11Buffer* vertices = m_vertexBuffer->m_buffer;
    void* data = nullptr;
    if (m_usage == 0) {
        data = MapStaging(device, vertices, DescribedWidth(vertices), BUFFER_LOCK_WRITE, false, &m_staging);
    } else if (m_usage == 1) {
        data = MapDirect(device, vertices, start ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD);
    }
    if (!data)
        return false;
    m_mapped = static_cast<u8*>(data);
    m_firstIndex = m_endIndex = s32(start);
    return true;
}

void CAppendVertexBuffer::PushVertex(float x, float y, float u, float v, u32 colour, float z) {
    // Vertices past the capacity would land outside the mapped bytes: they are dropped.
    if (!m_mapped || m_endIndex < 0 || u32(m_endIndex) >= m_capacity)
        return;
    const S_APPEND_VERTEX vertex{x, y, z, colour, u, v};
    std::memcpy(m_mapped + u64(m_endIndex) * kAppendVertexBytes, &vertex, sizeof vertex);
    ++m_endIndex;
}

void CAppendVertexBuffer::Unlock() {
    if (!m_mapped)
        return;
    CGraphicsDevice* device = LockDevice();
    ID3D11Buffer* vertices = m_vertexBuffer->m_buffer;
    if (device) {
        device->EnterContextLock();
        if (m_staging) {
            device->m_d3dContext->Unmap(m_staging, 0);
            if (m_firstIndex < m_endIndex) {
                const UINT left = UINT(m_firstIndex) * kAppendVertexBytes;
                const D3D11_BOX box{left, 0, 0, UINT(m_endIndex) * kAppendVertexBytes, 1, 1};
                device->m_d3dContext->CopySubresourceRegion(vertices, 0, left, 0, 0, m_staging, 0, &box);
            }
        } else {
            device->m_d3dContext->Unmap(vertices, 0);
        }
        device->LeaveContextLock();
    }
    SafeRelease(m_staging);
    m_mapped = nullptr;
    m_firstIndex = m_endIndex = -1;
}

} // namespace qhgl
