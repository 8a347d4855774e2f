// Texture records and objects: view switching, mip ranges, tagged extra data, memory sizes and the locks of
// single subresources (a direct map only for a discard of a dynamic 2D texture, else a staging copy).
#include "engine/gfx/device/texture.h"

#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/pixel_format.h"
#include "engine/gfx/device/render_target.h"

#include <cstring>

namespace qhgl {

using namespace d3d;

namespace {

D3D11_MAP MapTypeOf(u32 mode) {
    return mode == BUFFER_LOCK_READ         ? D3D11_MAP_READ
           : mode == BUFFER_LOCK_READ_WRITE ? D3D11_MAP_READ_WRITE
                                            : D3D11_MAP_WRITE;
}

UINT CpuAccessOf(u32 mode) {
    return mode == BUFFER_LOCK_READ         ? UINT(D3D11_CPU_ACCESS_READ)
           : mode == BUFFER_LOCK_READ_WRITE ? UINT(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)
                                            : UINT(D3D11_CPU_ACCESS_WRITE);
}

CGraphicsDevice* LockDevice() {
    CGraphicsDevice* device = GetGraphicsDevice();
    return device && device->D3DDevice() && device->m_d3dContext ? device : nullptr;
}

template <class T> void ReleaseOf(T*& p) {
    SafeRelease(p);
}

u32 Shift(u32 v, u32 mip) {
    const u32 s = mip < 32 ? v >> mip : 0;
    return s ? s : 1;
}

// Maps a staging copy of one subresource; null on failure (reported, nothing left behind).
void* MapStagingCopy(CGraphicsDevice* device, ID3D11Resource* staging, ID3D11Resource* resource,
                     u32 subresource, u32 mode, D3D11_MAPPED_SUBRESOURCE* mapped) {
    device->EnterContextLock();
    if (mode != BUFFER_LOCK_WRITE_DISCARD)
        device->m_d3dContext->CopySubresourceRegion(staging, 0, 0, 0, 0, resource, subresource, nullptr);
    const HRESULT hr = device->m_d3dContext->Map(staging, 0, MapTypeOf(mode), 0, mapped);
    device->LeaveContextLock();
    if (FAILED(hr)) {
        device->ReportError(hr);
        return nullptr;
    }
    return mapped->pData;
}

// A staging 2D texture of one mip of `source`, for `mode`. Null on failure (reported).
ID3D11Texture2D* CreateStaging2D(CGraphicsDevice* device, ID3D11Texture2D* source, u32 width, u32 height,
                                 u32 mode) {
    D3D11_TEXTURE2D_DESC desc{};
    source->GetDesc(&desc);
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = CpuAccessOf(mode);
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    const HRESULT hr = device->D3DDevice()->CreateTexture2D(&desc, nullptr, &staging);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return nullptr;
    }
    return staging;
}

void UnlockStaging(S_TEXTURE_LOCK& lock, ID3D11Resource* resource, u32 subresource) {
    CGraphicsDevice* device = LockDevice();
    if (device) {
        device->EnterContextLock();
        if (lock.staging) {
            device->m_d3dContext->Unmap(lock.staging, 0);
            if (lock.mode != BUFFER_LOCK_READ)
                device->m_d3dContext->CopySubresourceRegion(resource, subresource, 0, 0, 0, lock.staging, 0,
                                                            nullptr);
        } else if (lock.mode == BUFFER_LOCK_WRITE_DISCARD) {
            device->m_d3dContext->Unmap(resource, subresource);
        }
        device->LeaveContextLock();
    }
    SafeRelease(lock.staging);
    lock.mode = 0;
}

bool IsLocked(const S_TEXTURE_LOCK& lock) {
    return lock.staging || lock.mode == BUFFER_LOCK_WRITE_DISCARD;
}

} // namespace

S_TEXTURE MakeTextureRecord(ID3D11Resource* resource, ID3D11ShaderResourceView* linear,
                            ID3D11ShaderResourceView* srgb, ID3D11UnorderedAccessView* unordered, u32 width,
                            u32 height, u32 depth, s32 format, u32 kind, u32 mips, bool srgbSelected) {
    S_TEXTURE r{};
    r.resource = resource;
    r.linearView = linear;
    r.srgbView = srgb;
    r.unorderedView = unordered;
    r.width = u16(width);
    r.height = u16(height);
    r.depth = u16(depth ? depth : 1);
    r.formatWord = MakeFormatWord(format, kind, mips, srgbSelected);
    r.samplerKey = (mips > 1 ? 0x9415u : 0x1415u) | u64(0x0030) << 16; // bias 0.0 in the high word
    r.overrideFormat = kNoOverrideFormat;
    return r;
}

// ---------------------------------------------------------------- record operations

bool CTexture::FindExtraData(const S_TEXTURE* record, s16 id, const void** data, u32* bytes) {
    if (!record || !record->extraData)
        return false;
    for (const u8* block = record->extraData;;) {
        s16 blockId;
        std::memcpy(&blockId, block, 2);
        const u32 length = u32(block[2]) * 4;
        if (blockId == id) {
            if (data)
                *data = block + 4;
            if (bytes)
                *bytes = length;
            return true;
        }
        if (block[3] != 0)
            return false;
        block += 4 + length;
    }
}

const void* CTexture::FindExtraDataPointer(const S_TEXTURE* record, s16 id) {
    const void* data = nullptr;
    return FindExtraData(record, id, &data, nullptr) ? data : nullptr;
}

void CTexture::SelectSRGBView(S_TEXTURE* record, CGraphicsDevice* device, u32 mode) {
    if (!record || record->SrgbSelected() == (mode != 0))
        return;
    if (device && !(device->Description().textureFlags & 1)) {
        // One view per texture: make the view of the other mode from the current one's description.
        ID3D11ShaderResourceView* current = record->View();
        if (!current)
            return;
        D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
        current->GetDesc(&desc);
        const s32 format = record->Format();
        const u32 mips = record->MipCount();
        const u32 srgbIndex = mode ? 1 : 0;
        ID3D11ShaderResourceView* made = nullptr;
        switch (desc.ViewDimension) {
        case D3D11_SRV_DIMENSION_TEXTURE2D:
        case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
            made =
                device->CreateShaderView2DForFormat(record->resource, format, srgbIndex, mips,
                                                    desc.ViewDimension == D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
            break;
        case D3D11_SRV_DIMENSION_TEXTURE3D:
            made = device->CreateShaderView3D(record->resource, format, srgbIndex, mips);
            break;
        case D3D11_SRV_DIMENSION_TEXTURECUBE:
        case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
            made = device->CreateShaderViewCube(record->resource, format, srgbIndex, mips,
                                                desc.ViewDimension == D3D11_SRV_DIMENSION_TEXTURECUBEARRAY);
            break;
        default:
            break;
        }
        if (!made)
            return;
        ID3D11ShaderResourceView*& slot = mode ? record->srgbView : record->linearView;
        SafeRelease(slot);
        slot = made;
    }
    record->formatWord = u16((record->formatWord & 0x7FFF) | (mode ? 0x8000 : 0));
    SafeRelease(record->overrideView);
    record->overrideFormat = kNoOverrideFormat;
}

bool CTexture::SetMipRange(S_TEXTURE* record, CGraphicsDevice* device, u32 firstMip, u32 lastMip) {
    if (!record || !device || lastMip < firstMip)
        return false;
    const bool both = (device->Description().textureFlags & 1) != 0;
    ID3D11ShaderResourceView* linear = nullptr;
    ID3D11ShaderResourceView* srgb = nullptr;
    if (both) {
        if (record->linearView &&
            !(linear = device->CreateShaderViewMipRange(record->linearView, firstMip, lastMip)))
            return false;
        if (record->srgbView &&
            !(srgb = device->CreateShaderViewMipRange(record->srgbView, firstMip, lastMip))) {
            SafeRelease(linear);
            return false;
        }
    } else {
        ID3D11ShaderResourceView* current = record->View();
        ID3D11ShaderResourceView* made =
            current ? device->CreateShaderViewMipRange(current, firstMip, lastMip) : nullptr;
        if (current && !made)
            return false;
        (record->SrgbSelected() ? srgb : linear) = made;
    }
    SafeRelease(record->linearView);
    SafeRelease(record->srgbView);
    record->linearView = linear;
    record->srgbView = srgb;
    return true;
}

void CTexture::ReleaseViews(S_TEXTURE* record) {
    if (!record)
        return;
    SafeRelease(record->resource);
    SafeRelease(record->linearView);
    SafeRelease(record->srgbView);
    SafeRelease(record->overrideView);
    SafeRelease(record->unorderedView);
    record->overrideFormat = kNoOverrideFormat;
}

bool CTexture::AssignViews(S_TEXTURE* record, const S_TEXTURE* source, bool addReferenceSource,
                           bool releaseOwn) {
    if (addReferenceSource) {
        for (IUnknown* o :
             std::initializer_list<IUnknown*>{source->resource, source->linearView, source->srgbView,
                                              source->overrideView, source->unorderedView})
            if (o)
                o->AddRef();
    }
    if (releaseOwn) {
        SafeRelease(record->resource);
        SafeRelease(record->linearView);
        SafeRelease(record->srgbView);
        SafeRelease(record->overrideView);
        SafeRelease(record->unorderedView);
    }
    record->resource = source->resource;
    record->linearView = source->linearView;
    record->srgbView = source->srgbView;
    record->overrideView = source->overrideView;
    record->unorderedView = source->unorderedView;
    return source->resource != nullptr;
}

void CTexture::CopyRecord(const S_TEXTURE* source, S_TEXTURE* destination) {
    *destination = *source;
}

S_TEXTURE* CTexture::AllocateRecord(CGraphicsDevice* device) {
    if (!device || !device->m_deviceAllocator)
        return nullptr;
    const AllocationTag tag(kTagDeviceObject);
    return static_cast<S_TEXTURE*>(device->m_deviceAllocator->Allocate(sizeof(S_TEXTURE), &tag));
}

void CTexture::FreeRecord(S_TEXTURE* record, CGraphicsDevice* device) {
    if (record && device && device->m_deviceAllocator)
        device->m_deviceAllocator->Free(record);
}

u64 CTexture::GetMemorySize2D(const S_TEXTURE* record, u32 sampleShift) {
    const u64 bpp = GetBitsPerPixel(record->Format());
    u64 w = record->width, h = record->height, total = 0;
    for (u32 i = 0; i < record->MipCount(); ++i) {
        total += bpp * ((u64(record->depth) << sampleShift) * w * h) / 8;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

u64 CTexture::GetMemorySizeCube(const S_TEXTURE* record, u32 sampleShift) {
    const u64 bpp = GetBitsPerPixel(record->Format());
    u64 w = record->width, total = 0;
    for (u32 i = 0; i < record->MipCount(); ++i) {
        total += ((u64(record->depth) << sampleShift) * w * w * 6 * bpp) >> 3;
        w = w > 1 ? w / 2 : 1;
    }
    return total;
}

u64 CTexture::GetMemorySizeVolume(const S_TEXTURE* record) {
    const u64 bpp = GetBitsPerPixel(record->Format());
    u64 w = record->width, h = record->height, d = record->depth, total = 0;
    for (u32 i = 0; i < record->MipCount(); ++i) {
        total += bpp * (d * h * w) / 8;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        d = d > 1 ? d / 2 : 1;
    }
    return total;
}

u64 CTexture::GetMemorySizeByKind(const S_TEXTURE* record) {
    switch (record->Kind()) {
    case TEXTURE_KIND_CUBE:
    case TEXTURE_KIND_CUBE_ARRAY:
        return GetMemorySizeCube(record, 0);
    case TEXTURE_KIND_VOLUME:
        return GetMemorySizeVolume(record);
    case 5:
    case 6:
    case 7:
        return 0;
    default:
        return GetMemorySize2D(record, 0);
    }
}

// ---------------------------------------------------------------- 2D and 2D-array textures

CTexture::CTexture(ID3D11Resource* resource, ID3D11ShaderResourceView* linear, ID3D11ShaderResourceView* srgb,
                   ID3D11UnorderedAccessView* unordered, u32 width, u32 height, s32 format, u32 mips,
                   bool srgbSelected, S_TEXTURE_LOCK* locks, bool dynamic, u32 arraySize)
    : m_record(MakeTextureRecord(resource, linear, srgb, unordered, width, height, arraySize, format,
                                 arraySize ? TEXTURE_KIND_2D_ARRAY : TEXTURE_KIND_2D, mips, srgbSelected)),
      m_locks(locks), m_dynamic(dynamic ? 1 : 0) {
    if (m_locks)
        std::memset(static_cast<void*>(m_locks), 0, sizeof(S_TEXTURE_LOCK) * LockCount());
}

CTexture::~CTexture() {
    if (m_locks)
        for (u32 i = 0; i < LockCount(); ++i)
            SafeRelease(m_locks[i].staging);
    for (u32 i = 0; i < m_renderTargetCount; ++i)
        m_renderTargets[i].~CRenderTarget(); // their memory is part of the texture's
    if (m_mipViews)
        for (u32 i = 0; i < m_record.MipCount(); ++i)
            SafeRelease(m_mipViews[i]);
    ReleaseViews(&m_record);
}

void CTexture::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyTexture2D);
}

u32 CTexture::LockSubresource(void** out, u32 slice, u32 mip, u32 mode) {
    if (!out)
        return 0;
    *out = nullptr;
    const u32 mips = m_record.MipCount();
    CGraphicsDevice* device = LockDevice();
    // Out-of-range subresources and a second lock of one subresource are refused before any call.
    if (!m_record.resource || !m_locks || !device || mip >= mips || slice >= m_record.depth ||
        mode > BUFFER_LOCK_WRITE_DISCARD)
        return 0;
    const u32 subresource = mip + mips * slice;
    S_TEXTURE_LOCK& lock = m_locks[subresource];
    if (IsLocked(lock))
        return 0;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (m_dynamic && mode == BUFFER_LOCK_WRITE_DISCARD) {
        device->EnterContextLock();
        const HRESULT hr =
            device->m_d3dContext->Map(m_record.resource, subresource, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        device->LeaveContextLock();
        if (FAILED(hr)) {
            device->ReportError(hr);
            return 0;
        }
        lock = {nullptr, BUFFER_LOCK_WRITE_DISCARD};
        *out = mapped.pData;
        return mapped.RowPitch;
    }
    ID3D11Texture2D* staging = CreateStaging2D(device, static_cast<ID3D11Texture2D*>(m_record.resource),
                                               Shift(m_record.width, mip), Shift(m_record.height, mip), mode);
    if (!staging)
        return 0;
    if (!MapStagingCopy(device, staging, m_record.resource, subresource, mode, &mapped)) {
        staging->Release();
        return 0;
    }
    lock = {staging, mode};
    *out = mapped.pData;
    return mapped.RowPitch;
}

void CTexture::UnlockSubresource(u32 slice, u32 mip) {
    const u32 mips = m_record.MipCount();
    if (!m_locks || mip >= mips || slice >= m_record.depth)
        return;
    const u32 subresource = mip + mips * slice;
    if (IsLocked(m_locks[subresource]))
        UnlockStaging(m_locks[subresource], m_record.resource, subresource);
}

void CTexture::SetSRGBRead(u32 mode) {
    SelectSRGBView(&m_record, GetGraphicsDevice(), mode);
}

u64 CTexture::GetMemorySize() const {
    if (!m_renderTargets || !m_renderTargetCount)
        return GetMemorySize2D(&m_record, 0);
    const s32 shift = m_renderTargets[0].m_multisampleIndex;
    const u64 size = GetMemorySize2D(&m_record, shift > 0 && shift < 32 ? u32(shift) : 0);
    return IsDepthFormat(m_record.Format()) ? 2 * size : size;
}

// ---------------------------------------------------------------- cube textures

CCubeTexture::CCubeTexture(ID3D11Resource* resource, ID3D11ShaderResourceView* linear,
                           ID3D11ShaderResourceView* srgb, u32 edge, s32 format, u32 mips, bool srgbSelected,
                           S_TEXTURE_LOCK* locks, bool dynamic, u32 cubeCount)
    : m_record(MakeTextureRecord(resource, linear, srgb, nullptr, edge, edge, cubeCount, format,
                                 cubeCount ? TEXTURE_KIND_CUBE_ARRAY : TEXTURE_KIND_CUBE, mips,
                                 srgbSelected)),
      m_locks(locks), m_dynamic(dynamic ? 1 : 0) {
    if (m_locks)
        std::memset(static_cast<void*>(m_locks), 0, sizeof(S_TEXTURE_LOCK) * LockCount());
}

CCubeTexture::~CCubeTexture() {
    if (m_locks)
        for (u32 i = 0; i < LockCount(); ++i)
            SafeRelease(m_locks[i].staging);
    for (u32 i = 0; i < m_renderTargetCount; ++i)
        m_renderTargets[i].~CRenderTarget();
    CTexture::ReleaseViews(&m_record);
}

void CCubeTexture::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyCubeTexture);
}

u32 CCubeTexture::LockFace(void** out, u32 slice, u32 face, u32 mip, u32 mode) {
    if (!out)
        return 0;
    *out = nullptr;
    const u32 mips = m_record.MipCount();
    CGraphicsDevice* device = LockDevice();
    if (!m_record.resource || !m_locks || !device || mip >= mips || face >= 6 || slice >= CubeCount() ||
        mode > BUFFER_LOCK_WRITE_DISCARD)
        return 0;
    const u32 subresource = mip + mips * (face + 6 * slice);
    S_TEXTURE_LOCK& lock = m_locks[subresource];
    if (IsLocked(lock))
        return 0;
    const u32 edge = Shift(m_record.width, mip);
    ID3D11Texture2D* staging =
        CreateStaging2D(device, static_cast<ID3D11Texture2D*>(m_record.resource), edge, edge, mode);
    if (!staging)
        return 0;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (!MapStagingCopy(device, staging, m_record.resource, subresource, mode, &mapped)) {
        staging->Release();
        return 0;
    }
    lock = {staging, mode};
    *out = mapped.pData;
    return mapped.RowPitch;
}

void CCubeTexture::UnlockFace(u32 slice, u32 face, u32 mip) {
    const u32 mips = m_record.MipCount();
    if (!m_locks || mip >= mips || face >= 6 || slice >= CubeCount())
        return;
    const u32 subresource = mip + mips * (face + 6 * slice);
    if (m_locks[subresource].staging)
        UnlockStaging(m_locks[subresource], m_record.resource, subresource);
}

void CCubeTexture::SetSRGBRead(u32 mode) {
    CTexture::SelectSRGBView(&m_record, GetGraphicsDevice(), mode);
}

u64 CCubeTexture::GetMemorySize() const {
    const s32 shift = m_renderTargets && m_renderTargetCount ? m_renderTargets[0].m_multisampleIndex : 0;
    return CTexture::GetMemorySizeCube(&m_record, shift > 0 && shift < 32 ? u32(shift) : 0);
}

// ---------------------------------------------------------------- volume textures

CVolumeTexture::CVolumeTexture(ID3D11Resource* resource, ID3D11ShaderResourceView* linear,
                               ID3D11ShaderResourceView* srgb, ID3D11UnorderedAccessView* unordered,
                               u32 width, u32 height, u32 depth, s32 format, u32 mips, S_TEXTURE_LOCK* locks,
                               bool dynamic)
    : m_record(MakeTextureRecord(resource, linear, srgb, unordered, width, height, depth, format,
                                 TEXTURE_KIND_VOLUME, mips, false)),
      m_locks(locks), m_dynamic(dynamic ? 1 : 0) {
    if (m_locks)
        std::memset(static_cast<void*>(m_locks), 0, sizeof(S_TEXTURE_LOCK) * mips);
}

CVolumeTexture::~CVolumeTexture() {
    for (u32 i = 0; i < m_record.MipCount(); ++i) {
        if (m_locks)
            SafeRelease(m_locks[i].staging);
        if (m_mipViews)
            SafeRelease(m_mipViews[i]);
    }
    CTexture::ReleaseViews(&m_record);
}

void CVolumeTexture::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyVolumeTexture);
}

bool CVolumeTexture::Lock(u32 pitches[2], void** out, u32 mip, u32 x, u32 y, u32 z, u32 mode) {
    if (out)
        *out = nullptr;
    CGraphicsDevice* device = LockDevice();
    const u32 width = Shift(m_record.width, mip), height = Shift(m_record.height, mip),
              depth = Shift(m_record.depth, mip);
    // A corner outside the mip would point the caller outside the mapped bytes.
    if (!out || !m_record.resource || !m_locks || !device || mip >= m_record.MipCount() || x >= width ||
        y >= height || z >= depth || mode > BUFFER_LOCK_WRITE_DISCARD || m_locks[mip].staging)
        return false;
    D3D11_TEXTURE3D_DESC desc{};
    static_cast<ID3D11Texture3D*>(m_record.resource)->GetDesc(&desc);
    desc.Width = width;
    desc.Height = height;
    desc.Depth = depth;
    desc.MipLevels = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = CpuAccessOf(mode);
    desc.MiscFlags = 0;
    ID3D11Texture3D* staging = nullptr;
    const HRESULT hr = device->D3DDevice()->CreateTexture3D(&desc, nullptr, &staging);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return false;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (!MapStagingCopy(device, staging, m_record.resource, mip, mode, &mapped)) {
        staging->Release();
        return false;
    }
    m_locks[mip] = {staging, mode};
    if (pitches) {
        pitches[0] = mapped.RowPitch;
        pitches[1] = mapped.DepthPitch;
    }
    *out = static_cast<u8*>(mapped.pData) + u64(mapped.DepthPitch) * z + u64(mapped.RowPitch) * y +
           u64(GetBitsPerPixel(m_record.Format())) * x / 8;
    return true;
}

void CVolumeTexture::Unlock(u32 mip) {
    if (m_locks && mip < m_record.MipCount() && m_locks[mip].staging)
        UnlockStaging(m_locks[mip], m_record.resource, mip);
}

} // namespace qhgl
