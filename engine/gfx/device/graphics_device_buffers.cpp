// Buffer creation of the graphics device and the video-memory counters it keeps: every creator adds the
// bytes it made to one counter and the matching destroy operation takes exactly those bytes off again.
#include "engine/core/lock_object.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

using namespace d3d;

namespace {

struct S_TYPED_FORMAT {
    DXGI_FORMAT format;
    u32 elementBytes;
};

// Formats of typed buffers by format index.
constexpr S_TYPED_FORMAT kTypedFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {DXGI_FORMAT_R32G32B32A32_UINT, 16},
    {DXGI_FORMAT_R32G32B32A32_SINT, 16},
    {DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {DXGI_FORMAT_R32G32B32_UINT, 12},
    {DXGI_FORMAT_R32G32B32_SINT, 12},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 8},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 8},
    {DXGI_FORMAT_R16G16B16A16_UINT, 8},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 8},
    {DXGI_FORMAT_R16G16B16A16_SINT, 8},
    {DXGI_FORMAT_R32G32_FLOAT, 8},
    {DXGI_FORMAT_R32G32_UINT, 8},
    {DXGI_FORMAT_R32G32_SINT, 8},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4},
    {DXGI_FORMAT_R8G8B8A8_SNORM, 4},
    {DXGI_FORMAT_R8G8B8A8_SINT, 4},
    {DXGI_FORMAT_R16G16_FLOAT, 4},
    {DXGI_FORMAT_R16G16_UNORM, 4},
    {DXGI_FORMAT_R16G16_UINT, 4},
    {DXGI_FORMAT_R16G16_SNORM, 4},
    {DXGI_FORMAT_R16G16_SINT, 4},
    {DXGI_FORMAT_R32_FLOAT, 4},
    {DXGI_FORMAT_R32_UINT, 4},
    {DXGI_FORMAT_R32_SINT, 4},
    {DXGI_FORMAT_R8G8_UNORM, 2},
    {DXGI_FORMAT_R8G8_UINT, 2},
    {DXGI_FORMAT_R8G8_SNORM, 2},
    {DXGI_FORMAT_R8G8_SINT, 2},
    {DXGI_FORMAT_R16_FLOAT, 2},
    {DXGI_FORMAT_R16_UNORM, 2},
    {DXGI_FORMAT_R16_UINT, 2},
    {DXGI_FORMAT_R16_SNORM, 2},
    {DXGI_FORMAT_R16_SINT, 2},
    {DXGI_FORMAT_R8_UNORM, 1},
    {DXGI_FORMAT_R8_UINT, 1},
    {DXGI_FORMAT_R8_SNORM, 1},
    {DXGI_FORMAT_R8_SINT, 1},
};
constexpr u32 kTypedFormatCount = sizeof(kTypedFormats) / sizeof(kTypedFormats[0]);
static_assert(kTypedFormatCount == 39);

constexpr u32 kBindShaderResource = D3D11_BIND_SHADER_RESOURCE;
constexpr u32 kBindUnorderedAccess = D3D11_BIND_UNORDERED_ACCESS;

// Usage and CPU access of general buffers by usage index.
bool DescribeUsage(u32 usageIndex, D3D11_BUFFER_DESC* desc) {
    switch (usageIndex) {
    case 0:
        desc->Usage = D3D11_USAGE_DEFAULT;
        desc->CPUAccessFlags = 0;
        return true;
    case 1:
        desc->Usage = D3D11_USAGE_IMMUTABLE;
        desc->CPUAccessFlags = 0;
        return true;
    case 2:
        desc->Usage = D3D11_USAGE_DYNAMIC;
        desc->CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        return true;
    case 3:
        desc->Usage = D3D11_USAGE_STAGING;
        desc->CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
        return true;
    default:
        return false;
    }
}

void DescribeStaticOrDynamic(u32 usage, D3D11_BUFFER_DESC* desc) {
    desc->Usage = usage == 1 ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    desc->CPUAccessFlags = usage == 1 ? UINT(D3D11_CPU_ACCESS_WRITE) : 0u;
}

} // namespace

void CGraphicsDevice::EnterContextLock() {
    if (m_currentSettings.useContextLock && m_contextLock)
        m_contextLock->Enter();
}

void CGraphicsDevice::LeaveContextLock() {
    if (m_currentSettings.useContextLock && m_contextLock)
        m_contextLock->Leave();
}

// ---------------------------------------------------------------- vertex and index buffers

CVertexBuffer* CGraphicsDevice::CreateVertexBuffer(const void* data, u32 byteSize, u32 usage) {
    return CreateVertexBufferEx(data, byteSize, usage, false);
}

CVertexBuffer* CGraphicsDevice::CreateStreamOutputVertexBuffer(const void* data, u32 byteSize, u32 usage) {
    return CreateVertexBufferEx(data, byteSize, usage, true);
}

CVertexBuffer* CGraphicsDevice::CreateVertexBufferEx(const void* data, u32 byteSize, u32 usage,
                                                     bool streamOutput) {
    if (usage >= 2 || !m_d3dDevice)
        return nullptr;
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = byteSize;
    DescribeStaticOrDynamic(usage, &desc);
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER | (streamOutput ? D3D11_BIND_STREAM_OUTPUT : 0u);
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    const HRESULT hr = m_d3dDevice->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    CVertexBuffer* object = WrapVertexBuffer(buffer, byteSize, usage == 1, false);
    buffer->Release();
    return object;
}

CVertexBuffer* CGraphicsDevice::WrapVertexBuffer(ID3D11Buffer* buffer, u64 byteSize, bool dynamic,
                                                 bool doNotCount) {
    auto* object = ConstructIn<CVertexBuffer>(m_deviceAllocator, kTagDeviceObject, 0, buffer, byteSize,
                                              dynamic, doNotCount);
    if (!object)
        return nullptr;
    object->AddReference();
    if (!doNotCount)
        (dynamic ? m_memory.dynamicBuffer : m_memory.staticBuffer).fetch_add(s64(byteSize));
    return object;
}

CIndexBuffer* CGraphicsDevice::CreateIndexBuffer(const void* data, u32 byteSize, u32 indexFormatIndex,
                                                 u32 usage) {
    if (usage >= 2 || (indexFormatIndex != 1 && indexFormatIndex != 2) || !m_d3dDevice || !m_deviceAllocator)
        return nullptr;
    const AllocationTag tag(kTagDeviceObject);
    void* block = m_deviceAllocator->AllocateAligned(sizeof(CIndexBuffer), 16, &tag);
    if (!block)
        return nullptr;
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = byteSize;
    DescribeStaticOrDynamic(usage, &desc);
    desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    const HRESULT hr = m_d3dDevice->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);
    if (FAILED(hr)) {
        ReportError(hr);
        m_deviceAllocator->Free(block);
        return nullptr;
    }
    auto* object = new (block) CIndexBuffer(buffer, byteSize, indexFormatIndex, usage == 1);
    buffer->Release();
    object->AddReference();
    // The counted size is the one the destroy operation takes off: whole indices only.
    (usage == 1 ? m_memory.dynamicBuffer : m_memory.staticBuffer).fetch_add(s64(object->ByteSize()));
    return object;
}

CAppendVertexBuffer* CGraphicsDevice::CreateAppendVertexBuffer(s32 primitiveKind, u32 capacity, u32 usage) {
    const u64 bytes = u64(capacity) * kAppendVertexBytes;
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    CVertexBuffer* vertices = CreateVertexBufferEx(nullptr, u32(bytes), usage, false);
    if (!vertices)
        return nullptr;
    auto* object = ConstructIn<CAppendVertexBuffer>(m_deviceAllocator, kTagDeviceObject, 0, vertices,
                                                    capacity, primitiveKind, usage);
    if (!object) {
        vertices->Release();
        return nullptr;
    }
    object->AddReference();
    (usage == 1 ? m_memory.dynamicBuffer : m_memory.staticBuffer).fetch_add(s64(bytes));
    return object;
}

CConstantBuffer* CGraphicsDevice::CreateConstantBuffer(const void* data, u32 length) {
    if (!m_d3dDevice)
        return nullptr;
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = u32((u64(length) + 15) & ~u64(15));
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    const HRESULT hr = m_d3dDevice->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    auto* object = ConstructIn<CConstantBuffer>(m_deviceAllocator, kTagDeviceObject, length, buffer, length);
    buffer->Release();
    if (!object)
        return nullptr;
    object->AddReference();
    m_memory.dynamicBuffer.fetch_add(s64(length));
    return object;
}

// ---------------------------------------------------------------- general buffers

CGPUBuffer* CGraphicsDevice::CreateTypedBuffer(const void* data, u32 byteSize, u32 formatIndex,
                                               u32 usageIndex, u32 bindFlags, bool indirectArguments) {
    D3D11_BUFFER_DESC desc{};
    if (formatIndex >= kTypedFormatCount || !DescribeUsage(usageIndex, &desc))
        return nullptr;
    const S_TYPED_FORMAT format = kTypedFormats[formatIndex];
    desc.ByteWidth = byteSize;
    desc.BindFlags = bindFlags;
    desc.MiscFlags = indirectArguments ? D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS : 0u;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format.format;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    view.Buffer = {0, byteSize / format.elementBytes};
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = format.format;
    uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    uav.Buffer = {0, byteSize / format.elementBytes, 0};
    return CreateGPUBuffer(desc, (bindFlags & kBindShaderResource) ? &view : nullptr,
                           (bindFlags & kBindUnorderedAccess) ? &uav : nullptr, data, usageIndex);
}

CGPUBuffer* CGraphicsDevice::CreateRawBuffer(const void* data, u32 byteSize, u32 usageIndex, u32 bindFlags,
                                             bool indirectArguments) {
    D3D11_BUFFER_DESC desc{};
    if (!DescribeUsage(usageIndex, &desc))
        return nullptr;
    desc.ByteWidth = byteSize;
    desc.BindFlags = bindFlags;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS |
                     (indirectArguments ? D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS : 0u);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R32_TYPELESS;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
    view.BufferEx = {0, byteSize / 4, D3D11_BUFFEREX_SRV_FLAG_RAW};
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = DXGI_FORMAT_R32_TYPELESS;
    uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    uav.Buffer = {0, byteSize / 4, D3D11_BUFFER_UAV_FLAG_RAW};
    return CreateGPUBuffer(desc, (bindFlags & kBindShaderResource) ? &view : nullptr,
                           (bindFlags & kBindUnorderedAccess) ? &uav : nullptr, data, usageIndex);
}

CGPUBuffer* CGraphicsDevice::CreateStructuredBuffer(const void* data, u32 byteSize, u32 stride,
                                                    u32 usageIndex, u32 bindFlags) {
    D3D11_BUFFER_DESC desc{};
    if (stride == 0 || !DescribeUsage(usageIndex, &desc))
        return nullptr;
    desc.ByteWidth = byteSize;
    desc.BindFlags = bindFlags;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    desc.StructureByteStride = stride;
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_UNKNOWN;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    view.Buffer = {0, byteSize / stride};
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = DXGI_FORMAT_UNKNOWN;
    uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    uav.Buffer = {0, byteSize / stride, 0};
    return CreateGPUBuffer(desc, (bindFlags & kBindShaderResource) ? &view : nullptr,
                           (bindFlags & kBindUnorderedAccess) ? &uav : nullptr, data, usageIndex);
}

CGPUBuffer* CGraphicsDevice::CreateTypedBufferViews(CGPUBuffer* buffer, u32 formatIndex, u32 viewFlags) {
    if (!buffer || !buffer->m_buffer || formatIndex >= kTypedFormatCount)
        return nullptr;
    const S_TYPED_FORMAT format = kTypedFormats[formatIndex];
    const u32 count = u32(buffer->m_size / format.elementBytes);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format.format;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    view.Buffer = {0, count};
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = format.format;
    uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    uav.Buffer = {0, count, 0};
    return WrapGPUBuffer(buffer->m_buffer, buffer->m_size, buffer->m_usage,
                         (viewFlags & kBindShaderResource) ? &view : nullptr,
                         (viewFlags & kBindUnorderedAccess) ? &uav : nullptr, true);
}

CGPUBuffer* CGraphicsDevice::CreateGPUBuffer(const D3D11_BUFFER_DESC& desc,
                                             const D3D11_SHADER_RESOURCE_VIEW_DESC* view,
                                             const D3D11_UNORDERED_ACCESS_VIEW_DESC* uav, const void* data,
                                             u32 usageIndex) {
    if (!m_d3dDevice)
        return nullptr;
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    const HRESULT hr = m_d3dDevice->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);
    if (FAILED(hr)) {
        ReportError(hr);
        return nullptr;
    }
    CGPUBuffer* object = WrapGPUBuffer(buffer, desc.ByteWidth, usageIndex, view, uav, false);
    buffer->Release();
    if (object && (desc.BindFlags & D3D11_BIND_VERTEX_BUFFER)) {
        // The wrapper shares the bytes the general buffer already counted.
        object->m_vertexWrapper =
            WrapVertexBuffer(object->m_buffer, desc.ByteWidth, desc.Usage == D3D11_USAGE_DYNAMIC, true);
        if (!object->m_vertexWrapper) {
            object->Release();
            return nullptr;
        }
    }
    return object;
}

CGPUBuffer* CGraphicsDevice::WrapGPUBuffer(ID3D11Buffer* buffer, u64 byteSize, u32 usageIndex,
                                           const D3D11_SHADER_RESOURCE_VIEW_DESC* view,
                                           const D3D11_UNORDERED_ACCESS_VIEW_DESC* uav, bool doNotCount) {
    if (!buffer || !m_d3dDevice)
        return nullptr;
    ID3D11ShaderResourceView* shaderView = nullptr;
    ID3D11UnorderedAccessView* accessView = nullptr;
    HRESULT hr = S_OK;
    if (view)
        hr = m_d3dDevice->CreateShaderResourceView(buffer, view, &shaderView);
    if (SUCCEEDED(hr) && uav)
        hr = m_d3dDevice->CreateUnorderedAccessView(buffer, uav, &accessView);
    if (FAILED(hr)) {
        ReportError(hr);
        SafeRelease(shaderView);
        SafeRelease(accessView);
        return nullptr;
    }
    auto* object = ConstructIn<CGPUBuffer>(m_deviceAllocator, kTagDeviceObject, 0, byteSize, usageIndex,
                                           buffer, shaderView, accessView, doNotCount, nullptr);
    // The object holds its own references to the views.
    SafeRelease(shaderView);
    SafeRelease(accessView);
    if (!object)
        return nullptr;
    object->AddReference();
    if (!doNotCount)
        (usageIndex == 1 ? m_memory.staticBuffer : m_memory.dynamicBuffer).fetch_add(s64(byteSize));
    return object;
}

// ---------------------------------------------------------------- destruction

void CGraphicsDevice::DestroyVertexBuffer(CVertexBuffer* buffer) {
    if (!buffer)
        return;
    if (!buffer->m_wrapper)
        (buffer->m_dynamic ? m_memory.dynamicBuffer : m_memory.staticBuffer).fetch_sub(s64(buffer->m_size));
    DestructIn(m_deviceAllocator, buffer);
}

void CGraphicsDevice::DestroyIndexBuffer(CIndexBuffer* buffer) {
    if (!buffer)
        return;
    (buffer->m_dynamic ? m_memory.dynamicBuffer : m_memory.staticBuffer).fetch_sub(s64(buffer->ByteSize()));
    DestructIn(m_deviceAllocator, buffer);
}

void CGraphicsDevice::DestroyGPUBuffer(CGPUBuffer* buffer) {
    if (!buffer)
        return;
    if (!buffer->m_uncounted)
        (buffer->m_usage == 1 ? m_memory.staticBuffer : m_memory.dynamicBuffer)
            .fetch_sub(s64(buffer->m_size));
    DestructIn(m_deviceAllocator, buffer);
}

void CGraphicsDevice::DestroyConstantBuffer(CConstantBuffer* buffer) {
    if (!buffer)
        return;
    m_memory.dynamicBuffer.fetch_sub(s64(buffer->m_size));
    DestructIn(m_deviceAllocator, buffer);
}

void CGraphicsDevice::DestroyAppendVertexBuffer(CAppendVertexBuffer* buffer) {
    if (!buffer)
        return;
    (buffer->m_usage == 1 ? m_memory.dynamicBuffer : m_memory.staticBuffer)
        .fetch_sub(s64(u64(buffer->m_capacity) * kAppendVertexBytes));
    DestructIn(m_deviceAllocator, buffer);
}

} // namespace qhgl
