// Texture creation of the graphics device: Direct3D resources, shader and unordered views, the 2D, cube and
// volume texture objects, their clones, and the texture counters of video memory.
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <cstring>

namespace qhgl {

using namespace d3d;

namespace {

constexpr u32 kTextureSampleCounts[3] = {1, 2, 4};
constexpr u32 kMaxMipCount = 15; // a D3D11 texture has at most 15 levels; the format word holds 31

} // namespace

// Allocation of a texture object with its lock records, render targets and per-mip view array behind it.
void* AllocateTextureBlock(IMemoryAllocator* allocator, u64 objectBytes, u32 lockCount, u32 targetCount,
                           u32 viewCount, S_TEXTURE_LOCK** locks, CRenderTarget** targets,
                           ID3D11UnorderedAccessView*** views) {
    if (!allocator)
        return nullptr;
    const u64 lockBytes = u64(lockCount) * sizeof(S_TEXTURE_LOCK);
    const u64 targetBytes = u64(targetCount) * sizeof(CRenderTarget);
    const AllocationTag tag(kTagDeviceObject);
    void* block = allocator->AllocateAligned(
        objectBytes + lockBytes + targetBytes + u64(viewCount) * sizeof(void*), 16, &tag);
    if (!block)
        return nullptr;
    u8* at = static_cast<u8*>(block) + objectBytes;
    *locks = reinterpret_cast<S_TEXTURE_LOCK*>(at);
    if (targets)
        *targets = targetCount ? reinterpret_cast<CRenderTarget*>(at + lockBytes) : nullptr;
    *views =
        viewCount ? reinterpret_cast<ID3D11UnorderedAccessView**>(at + lockBytes + targetBytes) : nullptr;
    return block;
}

namespace {

template <class T>
void* AllocateTexture(IMemoryAllocator* allocator, u32 lockCount, u32 viewCount, S_TEXTURE_LOCK** locks,
                      ID3D11UnorderedAccessView*** views, u32 targetCount = 0,
                      CRenderTarget** targets = nullptr) {
    return AllocateTextureBlock(allocator, sizeof(T), lockCount, targetCount, viewCount, locks, targets,
                                views);
}

u32 MipCountOf(ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    return desc.MipLevels;
}

} // namespace

S_FORMAT_VIEWS CGraphicsDevice::ConvertFormat(s32 format) {
    S_FORMAT_VIEWS views{};
    if (m_formatHook)
        m_formatHook(&views, &format, m_formatHookData);
    return views;
}

// ---------------------------------------------------------------- resources

ID3D11Texture2D* CGraphicsDevice::CreateTexture2DResource(u32 width, u32 height, u32 mips, u32 dxgiFormat,
                                                          s32, s32 multisampleIndex, u32 bindFlags, u32 usage,
                                                          u32 cpuAccess, const D3D11_SUBRESOURCE_DATA* data,
                                                          u32 arraySize, u32 miscFlags) {
    if (dxgiFormat == DXGI_FORMAT_UNKNOWN || !m_d3dDevice || multisampleIndex < 0 || multisampleIndex > 2)
        return nullptr;
    S_TEXTURE2D_CREATE create;
    create.device = m_d3dDevice;
    create.desc.Width = width;
    create.desc.Height = height;
    create.desc.MipLevels = mips;
    create.desc.ArraySize = arraySize ? arraySize : 1;
    create.desc.Format = DXGI_FORMAT(dxgiFormat);
    create.desc.SampleDesc = {kTextureSampleCounts[multisampleIndex],
                              multisampleIndex ? m_multisampleQuality[multisampleIndex] : 0};
    create.desc.Usage = D3D11_USAGE(usage);
    create.desc.BindFlags = bindFlags;
    create.desc.CPUAccessFlags = cpuAccess;
    create.desc.MiscFlags = miscFlags;
    create.initialData = data;
    ID3D11Texture2D* texture = nullptr;
    const HRESULT hr = m_createTextureHook(&texture, &create, m_createTextureHookData);
    return Reported(hr, texture);
}

ID3D11Texture2D* CGraphicsDevice::CreateTexture2DResourceForFormat(u32 width, u32 height, u32 mips,
                                                                   s32 format, s32 multisampleIndex,
                                                                   u32 bindFlags, u32 usage, u32 cpuAccess,
                                                                   const D3D11_SUBRESOURCE_DATA* data,
                                                                   u32 arraySize, u32 miscFlags) {
    return CreateTexture2DResource(width, height, mips, ConvertFormat(format).resource, format,
                                   multisampleIndex, bindFlags, usage, cpuAccess, data, arraySize, miscFlags);
}

ID3D11Texture2D* CGraphicsDevice::CreateCubeResource(u32 edge, u32 cubeCount, u32 mips, s32 format) {
    return CreateTexture2DResource(edge, edge, mips, ConvertFormat(format).resource, format, 0,
                                   D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, nullptr,
                                   6 * (cubeCount ? cubeCount : 1), D3D11_RESOURCE_MISC_TEXTURECUBE);
}

ID3D11Texture2D* CGraphicsDevice::CreateTexture2DWithAccess(u32 width, u32 height, u32 mips,
                                                            u32 resourceFormat, s32 format, bool dynamic,
                                                            bool unordered, u32 arraySize) {
    return CreateTexture2DResource(width, height, mips, resourceFormat, format, 0,
                                   D3D11_BIND_SHADER_RESOURCE |
                                       (unordered ? u32(D3D11_BIND_UNORDERED_ACCESS) : 0u),
                                   dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT,
                                   dynamic ? u32(D3D11_CPU_ACCESS_WRITE) : 0u, nullptr, arraySize, 0);
}

ID3D11Texture3D* CGraphicsDevice::CreateVolumeResource(u32 width, u32 height, u32 depth, u32 mips, s32 format,
                                                       u32 miscFlags, const D3D11_SUBRESOURCE_DATA* data,
                                                       bool unordered) {
    const u32 resourceFormat = GetFormatViews(format).resource;
    if (resourceFormat == DXGI_FORMAT_UNKNOWN || !m_d3dDevice)
        return nullptr;
    D3D11_TEXTURE3D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.Depth = depth;
    desc.MipLevels = mips;
    desc.Format = DXGI_FORMAT(resourceFormat);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (unordered ? u32(D3D11_BIND_UNORDERED_ACCESS) : 0u);
    desc.MiscFlags = miscFlags;
    ID3D11Texture3D* texture = nullptr;
    const HRESULT hr = m_d3dDevice->CreateTexture3D(&desc, data, &texture);
    return Reported(hr, texture);
}

// ---------------------------------------------------------------- views

ID3D11ShaderResourceView* CGraphicsDevice::MakeShaderView(ID3D11Resource* resource,
                                                          const D3D11_SHADER_RESOURCE_VIEW_DESC& desc) {
    if (desc.Format == DXGI_FORMAT_UNKNOWN || !resource || !m_d3dDevice)
        return nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    const HRESULT hr = m_d3dDevice->CreateShaderResourceView(resource, &desc, &view);
    return Reported(hr, view);
}

ID3D11UnorderedAccessView* CGraphicsDevice::MakeUnorderedView(ID3D11Resource* resource,
                                                              const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc) {
    if (desc.Format == DXGI_FORMAT_UNKNOWN || !resource || !m_d3dDevice)
        return nullptr;
    ID3D11UnorderedAccessView* view = nullptr;
    const HRESULT hr = m_d3dDevice->CreateUnorderedAccessView(resource, &desc, &view);
    return Reported(hr, view);
}

ID3D11ShaderResourceView* CGraphicsDevice::CreateShaderView2D(ID3D11Resource* resource, u32 dxgiFormat,
                                                              u32 firstMip, u32 mipCount, bool array) {
    if (dxgiFormat == DXGI_FORMAT_UNKNOWN || !resource)
        return nullptr;
    D3D11_TEXTURE2D_DESC td{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&td);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(dxgiFormat);
    if (td.SampleDesc.Count > 1) {
        desc.ViewDimension = array ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
        if (array)
            desc.Texture2DMSArray = {0, td.ArraySize};
    } else if (array) {
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray = {firstMip, mipCount, 0, td.ArraySize};
    } else {
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        desc.Texture2D = {firstMip, mipCount};
    }
    return MakeShaderView(resource, desc);
}

ID3D11ShaderResourceView* CGraphicsDevice::CreateShaderView2DForFormat(ID3D11Resource* resource, s32 format,
                                                                       u32 srgbIndex, u32 mipCount,
                                                                       bool array) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    return CreateShaderView2D(resource, srgbIndex ? views.shaderViewSrgb : views.shaderView, 0, mipCount,
                              array);
}

ID3D11ShaderResourceView* CGraphicsDevice::CreateShaderViewCube(ID3D11Resource* resource, s32 format,
                                                                u32 srgbIndex, u32 mipCount, bool array) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(srgbIndex ? views.shaderViewSrgb : views.shaderView);
    if (desc.Format == DXGI_FORMAT_UNKNOWN || !resource)
        return nullptr;
    if (array) {
        D3D11_TEXTURE2D_DESC td{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&td);
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
        desc.TextureCubeArray = {0, mipCount, 0, td.ArraySize / 6};
    } else {
        desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        desc.TextureCube = {0, mipCount};
    }
    return MakeShaderView(resource, desc);
}

ID3D11ShaderResourceView* CGraphicsDevice::CreateShaderView3D(ID3D11Resource* resource, s32 format,
                                                              u32 srgbIndex, u32 mipCount) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(srgbIndex ? views.shaderViewSrgb : views.shaderView);
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
    desc.Texture3D = {0, mipCount};
    return MakeShaderView(resource, desc);
}

ID3D11ShaderResourceView* CGraphicsDevice::CreateShaderViewMipRange(ID3D11ShaderResourceView* view,
                                                                    u32 firstMip, u32 lastMip) {
    if (!view || lastMip < firstMip)
        return nullptr;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    view->GetDesc(&desc);
    const u32 count = lastMip - firstMip + 1;
    switch (desc.ViewDimension) {
    case D3D11_SRV_DIMENSION_TEXTURE1D:
        desc.Texture1D = {firstMip, count};
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        desc.Texture2D = {firstMip, count};
        break;
    case D3D11_SRV_DIMENSION_TEXTURE3D:
        desc.Texture3D = {firstMip, count};
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        desc.TextureCube = {firstMip, count};
        break;
    case D3D11_SRV_DIMENSION_TEXTURE1DARRAY:
        desc.Texture1DArray.MostDetailedMip = firstMip;
        desc.Texture1DArray.MipLevels = count;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        desc.Texture2DArray.MostDetailedMip = firstMip;
        desc.Texture2DArray.MipLevels = count;
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        desc.TextureCubeArray.MostDetailedMip = firstMip;
        desc.TextureCubeArray.MipLevels = count;
        break;
    default:
        return nullptr;
    }
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    ID3D11ShaderResourceView* made = MakeShaderView(resource, desc);
    SafeRelease(resource);
    return made;
}

ID3D11UnorderedAccessView* CGraphicsDevice::CreateUnorderedView2D(ID3D11Resource* resource, u32 dxgiFormat,
                                                                  u32 mip, u32 arraySize) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(dxgiFormat);
    if (arraySize) {
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray = {mip, 0, arraySize};
    } else {
        desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        desc.Texture2D = {mip};
    }
    return MakeUnorderedView(resource, desc);
}

ID3D11UnorderedAccessView* CGraphicsDevice::CreateUnorderedView2DForFormat(ID3D11Resource* resource,
                                                                           s32 format, u32 mip,
                                                                           u32 arraySize) {
    return CreateUnorderedView2D(resource, ConvertFormat(format).uavView, mip, arraySize);
}

ID3D11UnorderedAccessView* CGraphicsDevice::CreateUnorderedView3D(ID3D11Resource* resource, s32 format,
                                                                  u32 mip, u32 firstSlice, u32 sliceCount) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT(ConvertFormat(format).shaderView);
    desc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
    desc.Texture3D = {mip, firstSlice, sliceCount};
    return MakeUnorderedView(resource, desc);
}

// ---------------------------------------------------------------- texture objects

CTexture* CGraphicsDevice::CreateEmptyTexture2D(u32 width, u32 height, u32 mips, s32 format, u32 usage) {
    return CreateEmptyTexture2DEx(width, height, mips, format, usage, false, 0);
}
CTexture* CGraphicsDevice::CreateEmptyTexture2DArray(u32 width, u32 height, u32 arraySize, u32 mips,
                                                     s32 format, u32 usage) {
    return CreateEmptyTexture2DEx(width, height, mips, format, usage, false, arraySize);
}
CTexture* CGraphicsDevice::CreateUnorderedTexture2D(u32 width, u32 height, u32 mips, s32 format, u32 usage) {
    return CreateEmptyTexture2DEx(width, height, mips, format, usage, true, 0);
}
CTexture* CGraphicsDevice::CreateUnorderedTexture2DArray(u32 width, u32 height, u32 arraySize, u32 mips,
                                                         s32 format, u32 usage) {
    return CreateEmptyTexture2DEx(width, height, mips, format, usage, true, arraySize);
}

CTexture* CGraphicsDevice::CreateEmptyTexture2DEx(u32 width, u32 height, u32 mips, s32 format, u32 usage,
                                                  bool unordered, u32 arraySize) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    const bool dynamic = usage == 1;
    ID3D11Texture2D* texture = CreateTexture2DResource(
        width, height, mips, views.resource, format, 0,
        D3D11_BIND_SHADER_RESOURCE | (unordered ? u32(D3D11_BIND_UNORDERED_ACCESS) : 0u),
        dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT, dynamic ? u32(D3D11_CPU_ACCESS_WRITE) : 0u,
        nullptr, arraySize, 0);
    if (!texture)
        return nullptr;
    // A mip count of 0 asks for the whole chain: the record keeps the count the resource got.
    const u32 mipCount = MipCountOf(texture);
    ID3D11ShaderResourceView* linear =
        CreateShaderView2D(texture, views.shaderView, 0, mipCount, arraySize != 0);
    if (!linear || mipCount == 0 || mipCount > kMaxMipCount) {
        SafeRelease(linear);
        texture->Release();
        return nullptr;
    }
    ID3D11ShaderResourceView* srgb =
        (m_description.textureFlags & 1)
            ? CreateShaderView2D(texture, views.shaderViewSrgb, 0, mipCount, arraySize != 0)
            : nullptr;
    ID3D11UnorderedAccessView* uav = nullptr;
    if (unordered && !(uav = CreateUnorderedView2D(texture, views.uavView, 0, arraySize))) {
        SafeRelease(srgb);
        linear->Release();
        texture->Release();
        return nullptr;
    }
    S_TEXTURE_LOCK* locks = nullptr;
    ID3D11UnorderedAccessView** mipViews = nullptr;
    void* block = AllocateTexture<CTexture>(m_deviceAllocator, mipCount * (arraySize ? arraySize : 1),
                                            unordered ? mipCount : 0, &locks, &mipViews);
    if (!block) {
        SafeRelease(uav);
        SafeRelease(srgb);
        linear->Release();
        texture->Release();
        return nullptr;
    }
    auto* object = new (block) CTexture(texture, linear, srgb, uav, width, height, format, mipCount, false,
                                        locks, dynamic, arraySize);
    object->AddReference();
    if (unordered) {
        object->m_mipViews = mipViews;
        for (u32 i = 0; i < mipCount; ++i)
            mipViews[i] = nullptr;
        uav->AddRef();
        mipViews[0] = uav;
        for (u32 i = 1; i < mipCount; ++i) {
            if (!(mipViews[i] = CreateUnorderedView2D(texture, views.uavView, i, arraySize))) {
                // Not counted yet: destroyed without touching the counters.
                DestructIn(m_deviceAllocator, object);
                return nullptr;
            }
        }
    }
    (dynamic || unordered ? m_memory.dynamicTexture : m_memory.staticTexture)
        .fetch_add(s64(object->GetMemorySize()));
    return object;
}

CCubeTexture* CGraphicsDevice::CreateCubeTexture(u32 edge, u32 mips, s32 format, u32 usage) {
    return CreateCubeTextureEx(edge, 0, mips, format, usage);
}
CCubeTexture* CGraphicsDevice::CreateCubeTextureArray(u32 edge, u32 cubeCount, u32 mips, s32 format,
                                                      u32 usage) {
    return CreateCubeTextureEx(edge, cubeCount, mips, format, usage);
}

CCubeTexture* CGraphicsDevice::CreateCubeTextureEx(u32 edge, u32 cubeCount, u32 mips, s32 format, u32 usage) {
    ID3D11Texture2D* texture = CreateCubeResource(edge, cubeCount, mips, format);
    if (!texture)
        return nullptr;
    const u32 mipCount = MipCountOf(texture);
    ID3D11ShaderResourceView* linear = CreateShaderViewCube(texture, format, 0, mipCount, cubeCount > 0);
    if (!linear || mipCount == 0 || mipCount > kMaxMipCount) {
        SafeRelease(linear);
        texture->Release();
        return nullptr;
    }
    ID3D11ShaderResourceView* srgb = (m_description.textureFlags & 1)
                                         ? CreateShaderViewCube(texture, format, 1, mipCount, cubeCount > 0)
                                         : nullptr;
    S_TEXTURE_LOCK* locks = nullptr;
    ID3D11UnorderedAccessView** unused = nullptr;
    void* block = AllocateTexture<CCubeTexture>(m_deviceAllocator, mipCount * 6 * (cubeCount ? cubeCount : 1),
                                                0, &locks, &unused);
    if (!block) {
        SafeRelease(srgb);
        linear->Release();
        texture->Release();
        return nullptr;
    }
    auto* object = new (block)
        CCubeTexture(texture, linear, srgb, edge, format, mipCount, false, locks, usage == 1, cubeCount);
    object->AddReference();
    (usage == 1 ? m_memory.dynamicTexture : m_memory.staticTexture).fetch_add(s64(object->GetMemorySize()));
    return object;
}

CVolumeTexture* CGraphicsDevice::CreateVolumeTexture(u32 width, u32 height, u32 depth, u32 mips, s32 format,
                                                     u32 usage) {
    return CreateVolumeTextureEx(width, height, depth, mips, format, usage, false);
}
CVolumeTexture* CGraphicsDevice::CreateVolumeTextureUnordered(u32 width, u32 height, u32 depth, u32 mips,
                                                              s32 format, u32 usage) {
    return CreateVolumeTextureEx(width, height, depth, mips, format, usage, true);
}

CVolumeTexture* CGraphicsDevice::CreateVolumeTextureEx(u32 width, u32 height, u32 depth, u32 mips, s32 format,
                                                       u32 usage, bool unordered) {
    ID3D11Texture3D* texture =
        CreateVolumeResource(width, height, depth, mips, format, 0, nullptr, unordered);
    if (!texture)
        return nullptr;
    D3D11_TEXTURE3D_DESC td{};
    texture->GetDesc(&td);
    const u32 mipCount = td.MipLevels;
    ID3D11ShaderResourceView* linear = CreateShaderView3D(texture, format, 0, mipCount);
    if (!linear || mipCount == 0 || mipCount > kMaxMipCount) {
        SafeRelease(linear);
        texture->Release();
        return nullptr;
    }
    ID3D11ShaderResourceView* srgb =
        (m_description.textureFlags & 1) ? CreateShaderView3D(texture, format, 1, mipCount) : nullptr;
    ID3D11UnorderedAccessView* uav = nullptr;
    if (unordered && !(uav = CreateUnorderedView3D(texture, format, 0, 0, depth))) {
        SafeRelease(srgb);
        linear->Release();
        texture->Release();
        return nullptr;
    }
    S_TEXTURE_LOCK* locks = nullptr;
    ID3D11UnorderedAccessView** mipViews = nullptr;
    void* block = AllocateTexture<CVolumeTexture>(m_deviceAllocator, mipCount, unordered ? mipCount : 0,
                                                  &locks, &mipViews);
    if (!block) {
        SafeRelease(uav);
        SafeRelease(srgb);
        linear->Release();
        texture->Release();
        return nullptr;
    }
    auto* object = new (block)
        CVolumeTexture(texture, linear, srgb, uav, width, height, depth, format, mipCount, locks, usage == 1);
    object->AddReference();
    if (unordered) {
        object->m_mipViews = mipViews;
        for (u32 i = 0; i < mipCount; ++i)
            mipViews[i] = nullptr;
        uav->AddRef();
        mipViews[0] = uav;
        for (u32 i = 1; i < mipCount; ++i) {
            const u32 slices = i < 32 && (depth >> i) ? depth >> i : 1;
            if (!(mipViews[i] = CreateUnorderedView3D(texture, format, i, 0, slices))) {
                DestructIn(m_deviceAllocator, object);
                return nullptr;
            }
        }
    }
    (usage == 1 || unordered ? m_memory.dynamicTexture : m_memory.staticTexture)
        .fetch_add(s64(object->GetMemorySize()));
    return object;
}

// ---------------------------------------------------------------- clones

namespace {

void AddReferences(const S_TEXTURE& r) {
    for (IUnknown* o : {static_cast<IUnknown*>(r.resource), static_cast<IUnknown*>(r.linearView),
                        static_cast<IUnknown*>(r.srgbView), static_cast<IUnknown*>(r.overrideView),
                        static_cast<IUnknown*>(r.unorderedView)})
        if (o)
            o->AddRef();
}

// Re-creates in-texture targets over the same Direct3D objects (one more reference each) with their
// rectangles: both blocks for 2D targets, the viewport block for cube targets.
void CloneTargets(const CRenderTarget* source, u32 count, CRenderTarget* destination, bool bothBlocks) {
    for (u32 i = 0; i < count; ++i) {
        const CRenderTarget& s = source[i];
        ID3D11View* view = s.m_depthView ? static_cast<ID3D11View*>(s.m_depthView) : s.m_targetView;
        if (s.m_copyTexture)
            s.m_copyTexture->AddRef();
        if (s.m_stencilView)
            s.m_stencilView->AddRef();
        auto* t = new (destination + i)
            CRenderTarget(s.m_texture, view, s.m_width, s.m_height, s.m_format, s.m_multisampleIndex,
                          s.m_srgb != 0, s.m_recordIndex, s.m_embedded != 0, s.m_firstSlice, s.m_arraySize,
                          s.m_copyTexture, s.m_stencilView);
        t->AddReference();
        if ((t->m_shaderView = s.m_shaderView))
            t->m_shaderView->AddRef();
        if ((t->m_extraView = s.m_extraView))
            t->m_extraView->AddRef();
        t->m_shaderViewSrgb = s.m_shaderViewSrgb;
        t->m_shaderViewArray = s.m_shaderViewArray;
        if (bothBlocks)
            std::memcpy(t->m_scissorRects, s.m_scissorRects, sizeof t->m_scissorRects);
        std::memcpy(t->m_rects, s.m_rects, sizeof t->m_rects);
    }
}

} // namespace

CTexture* CGraphicsDevice::CloneTexture2D(CTexture* source) {
    if (!source)
        return nullptr;
    const S_TEXTURE& r = source->m_record;
    const u32 mips = r.MipCount();
    const u32 arraySize = r.Kind() == TEXTURE_KIND_2D_ARRAY ? r.depth : 0;
    S_TEXTURE_LOCK* locks = nullptr;
    ID3D11UnorderedAccessView** mipViews = nullptr;
    CRenderTarget* targets = nullptr;
    void* block =
        AllocateTexture<CTexture>(m_deviceAllocator, source->LockCount(), source->m_mipViews ? mips : 0,
                                  &locks, &mipViews, source->m_renderTargetCount, &targets);
    if (!block)
        return nullptr;
    auto* clone = new (block) CTexture(nullptr, nullptr, nullptr, nullptr, r.width, r.height, r.Format(),
                                       mips, r.SrgbSelected(), locks, source->m_dynamic, arraySize);
    // The descriptive part: interfaces (one more reference each), sizes, format and sampler words.
    AddReferences(r);
    clone->m_record = r;
    clone->m_multisampleIndex = source->m_multisampleIndex;
    clone->m_clone = 1;
    clone->AddReference();
    clone->m_perSliceTargets = source->m_perSliceTargets;
    if (source->m_renderTargetCount) {
        clone->m_renderTargets = targets;
        CloneTargets(source->m_renderTargets, source->m_renderTargetCount, targets, true);
        clone->m_renderTargetCount = source->m_renderTargetCount;
    }
    if (source->m_mipViews) {
        clone->m_mipViews = mipViews;
        for (u32 i = 0; i < mips; ++i) {
            mipViews[i] = source->m_mipViews[i];
            if (mipViews[i])
                mipViews[i]->AddRef();
        }
    }
    return clone;
}

CCubeTexture* CGraphicsDevice::CloneCubeTexture(CCubeTexture* source) {
    if (!source)
        return nullptr;
    const S_TEXTURE& r = source->m_record;
    S_TEXTURE_LOCK* locks = nullptr;
    ID3D11UnorderedAccessView** unused = nullptr;
    CRenderTarget* targets = nullptr;
    void* block = AllocateTexture<CCubeTexture>(m_deviceAllocator, source->LockCount(), 0, &locks, &unused,
                                                source->m_renderTargetCount, &targets);
    if (!block)
        return nullptr;
    auto* clone = new (block)
        CCubeTexture(nullptr, nullptr, nullptr, r.width, r.Format(), r.MipCount(), r.SrgbSelected(), locks,
                     source->m_dynamic, r.Kind() == TEXTURE_KIND_CUBE_ARRAY ? r.depth : 0);
    AddReferences(r);
    clone->m_record = r;
    clone->m_clone = 1;
    clone->AddReference();
    if (source->m_renderTargetCount) {
        clone->m_renderTargets = targets;
        CloneTargets(source->m_renderTargets, source->m_renderTargetCount, targets, false);
        clone->m_renderTargetCount = source->m_renderTargetCount;
    }
    return clone;
}

// ---------------------------------------------------------------- destruction

void CGraphicsDevice::DestroyTexture2D(CTexture* texture) {
    if (!texture)
        return;
    if (!texture->m_clone)
        (texture->m_dynamic || texture->m_renderTargets || texture->m_mipViews ? m_memory.dynamicTexture
                                                                               : m_memory.staticTexture)
            .fetch_sub(s64(texture->GetMemorySize()));
    DestructIn(m_deviceAllocator, texture);
}

void CGraphicsDevice::DestroyCubeTexture(CCubeTexture* texture) {
    if (!texture)
        return;
    if (!texture->m_clone)
        (texture->m_dynamic || texture->m_renderTargets ? m_memory.dynamicTexture : m_memory.staticTexture)
            .fetch_sub(s64(texture->GetMemorySize()));
    DestructIn(m_deviceAllocator, texture);
}

void CGraphicsDevice::DestroyVolumeTexture(CVolumeTexture* texture) {
    if (!texture)
        return;
    (texture->m_dynamic || texture->m_mipViews ? m_memory.dynamicTexture : m_memory.staticTexture)
        .fetch_sub(s64(texture->GetMemorySize()));
    DestructIn(m_deviceAllocator, texture);
}

} // namespace qhgl
