// Render-target creation of the graphics device: target resources and views, render-target textures with
// their in-texture targets (2D, 2D array, cube), stand-alone targets, and adopting a host's bound targets.
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

using namespace d3d;

void* AllocateTextureBlock(IMemoryAllocator* allocator, u64 objectBytes, u32 lockCount, u32 targetCount,
                           u32 viewCount, S_TEXTURE_LOCK** locks, CRenderTarget** targets,
                           ID3D11UnorderedAccessView*** views);

namespace {

u32 Halved(u32 v, u32 level) {
    const u32 s = level < 32 ? v >> level : 0;
    return s ? s : 1;
}

// Colour and depth target views choose their slices of a 2D texture the same way; only the words naming the
// view kinds differ between the two descriptions.
template <class DESC, class DIM>
void DescribeTargetView(DESC& d, u32 dxgiFormat, u32 mip, u32 firstSlice, u32 sliceCount, bool array,
                        bool msaa, DIM plain, DIM arrayed, DIM multi, DIM multiArray) {
    d.Format = DXGI_FORMAT(dxgiFormat);
    if (array && msaa) {
        d.ViewDimension = multiArray;
        d.Texture2DMSArray = {firstSlice, sliceCount};
    } else if (array) {
        d.ViewDimension = arrayed;
        d.Texture2DArray = {mip, firstSlice, sliceCount};
    } else {
        d.ViewDimension = msaa ? multi : plain;
        d.Texture2D = {mip};
    }
}

// One depth or colour view over the given slices; the device's result word is returned as it came.
HRESULT MakeTargetView(ID3D11Device* device, ID3D11Texture2D* texture, bool depth, u32 dxgiFormat, u32 mip,
                       u32 firstSlice, u32 sliceCount, bool array, bool msaa, ID3D11View** view) {
    if (depth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC d{};
        DescribeTargetView(d, dxgiFormat, mip, firstSlice, sliceCount, array, msaa,
                           D3D11_DSV_DIMENSION_TEXTURE2D, D3D11_DSV_DIMENSION_TEXTURE2DARRAY,
                           D3D11_DSV_DIMENSION_TEXTURE2DMS, D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY);
        ID3D11DepthStencilView* dsv = nullptr;
        const HRESULT hr = device->CreateDepthStencilView(texture, &d, &dsv);
        *view = dsv;
        return hr;
    }
    D3D11_RENDER_TARGET_VIEW_DESC d{};
    DescribeTargetView(d, dxgiFormat, mip, firstSlice, sliceCount, array, msaa, D3D11_RTV_DIMENSION_TEXTURE2D,
                       D3D11_RTV_DIMENSION_TEXTURE2DARRAY, D3D11_RTV_DIMENSION_TEXTURE2DMS,
                       D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY);
    ID3D11RenderTargetView* rtv = nullptr;
    const HRESULT hr = device->CreateRenderTargetView(texture, &d, &rtv);
    *view = rtv;
    return hr;
}

} // namespace

// ---------------------------------------------------------------- resources and views

ID3D11Texture2D* CGraphicsDevice::CreateTargetResource2D(u32 width, u32 height, u32 mips, u32 resourceFormat,
                                                         s32 format, s32 multisampleIndex, bool unordered,
                                                         u32 arraySize) {
    const bool depth = IsDepthFormat(format);
    const u32 bind = (depth ? 0x48u : 0x28u) | (unordered ? 0x80u : 0u);
    return CreateTexture2DResource(width, height, mips, resourceFormat, format, multisampleIndex, bind,
                                   D3D11_USAGE_DEFAULT, 0, nullptr, arraySize, 0);
}

ID3D11Texture2D* CGraphicsDevice::CreateTargetResource2DForFormat(u32 width, u32 height, u32 mips, s32 format,
                                                                  s32 multisampleIndex, bool unordered,
                                                                  u32 arraySize) {
    return CreateTargetResource2D(width, height, mips, ConvertFormat(format).resource, format,
                                  multisampleIndex, unordered, arraySize);
}

ID3D11Texture2D* CGraphicsDevice::CreateCubeTargetResource(u32 edge, u32 cubeCount, u32 mips, s32 format,
                                                           s32 multisampleIndex) {
    return CreateTexture2DResource(edge, edge, mips, ConvertFormat(format).resource, format, multisampleIndex,
                                   IsDepthFormat(format) ? 0x48u : 0x28u, D3D11_USAGE_DEFAULT, 0, nullptr,
                                   6 * (cubeCount ? cubeCount : 1), D3D11_RESOURCE_MISC_TEXTURECUBE);
}

ID3D11Texture2D* CGraphicsDevice::CreateMultisampleTargetResource(u32 width, u32 height, s32 format,
                                                                  s32 multisampleIndex) {
    return CreateTexture2DResource(
        width, height, 1, GetFormatViews(format).resource, format, multisampleIndex,
        IsDepthFormat(format) ? u32(D3D11_BIND_DEPTH_STENCIL) : u32(D3D11_BIND_RENDER_TARGET),
        D3D11_USAGE_DEFAULT, 0, nullptr, 1, 0);
}

ID3D11View* CGraphicsDevice::CreateTargetView2D(ID3D11Texture2D* texture, u32 dxgiFormat, s32 format, u32 mip,
                                                u32 firstSlice, u32 sliceCount) {
    if (!texture || dxgiFormat == DXGI_FORMAT_UNKNOWN || !m_d3dDevice)
        return nullptr;
    D3D11_TEXTURE2D_DESC td{};
    texture->GetDesc(&td);
    const bool msaa = td.SampleDesc.Count > 1;
    if (msaa && mip != 0)
        return nullptr;
    // One slice of an array texture still needs an array view to reach that slice.
    const bool array = sliceCount > 1 || td.ArraySize > 1;
    ID3D11View* view = nullptr;
    const HRESULT hr = MakeTargetView(m_d3dDevice, texture, IsDepthFormat(format), dxgiFormat, mip,
                                      firstSlice, sliceCount, array, msaa, &view);
    return Reported(hr, view);
}

ID3D11View* CGraphicsDevice::CreateTargetView2DForFormat(ID3D11Texture2D* texture, s32 format, u32 srgb,
                                                         u32 mip, u32 firstSlice, u32 sliceCount) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    return CreateTargetView2D(texture, srgb ? views.targetViewSrgb : views.targetView, format, mip,
                              firstSlice, sliceCount);
}

ID3D11View* CGraphicsDevice::CreateTargetViewCube(ID3D11Texture2D* texture, s32 format, u32 srgbIndex,
                                                  u32 cube, u32 face, u32 mip) {
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    const u32 dxgiFormat = srgbIndex ? views.targetViewSrgb : views.targetView;
    if (!texture || dxgiFormat == DXGI_FORMAT_UNKNOWN || !m_d3dDevice || face > 6)
        return nullptr;
    const u32 first = face == 6 ? cube * 6 : cube * 6 + face;
    const u32 count = face == 6 ? 6 : 1;
    // Faces of a cube texture are slices of a plain 2D array.
    ID3D11View* view = nullptr;
    const HRESULT hr = MakeTargetView(m_d3dDevice, texture, IsDepthFormat(format), dxgiFormat, mip, first,
                                      count, true, false, &view);
    return Reported(hr, view);
}

// ---------------------------------------------------------------- stand-alone targets

CRenderTarget* CGraphicsDevice::CreateRenderTargetRecord(u32 width, u32 height, s32 format,
                                                         s32 multisampleIndex, u32 srgb,
                                                         ID3D11Texture2D* texture, ID3D11View* view) {
    auto* target = ConstructIn<CRenderTarget>(m_deviceAllocator, kTagDeviceObject, 0, texture, view,
                                              s32(width), s32(height), format, multisampleIndex, srgb != 0, 0,
                                              false, 0, 1, nullptr, nullptr);
    if (!target)
        return nullptr;
    target->AddReference();
    m_memory.dynamicTexture.fetch_add(s64(target->GetMemorySize()));
    return target;
}

CRenderTarget* CGraphicsDevice::CreateRenderTargetForTexture(u32 width, u32 height, s32 format,
                                                             s32 multisampleIndex, u32 srgb,
                                                             ID3D11Texture2D* texture) {
    ID3D11View* view = CreateTargetView2DForFormat(texture, format, srgb, 0, 0, 1);
    if (!view)
        return nullptr;
    CRenderTarget* target =
        CreateRenderTargetRecord(width, height, format, multisampleIndex, srgb, texture, view);
    view->Release();
    return target;
}

CRenderTarget* CGraphicsDevice::CreateMultisampleRenderTarget(u32 width, u32 height, s32 format,
                                                              s32 multisampleIndex, u32 srgb) {
    ID3D11Texture2D* texture = CreateMultisampleTargetResource(width, height, format, multisampleIndex);
    if (!texture)
        return nullptr;
    CRenderTarget* target =
        CreateRenderTargetForTexture(width, height, format, multisampleIndex, srgb, texture);
    texture->Release();
    return target;
}

// ---------------------------------------------------------------- render-target textures

CTexture* CGraphicsDevice::CreateRenderTarget(u32 width, u32 height, u32 mips, s32 format,
                                              s32 multisampleIndex, u32 srgb) {
    return CreateRenderTargetEx(width, height, mips, format, multisampleIndex, srgb, false, 0, false);
}
CTexture* CGraphicsDevice::CreateRenderTargetArray(u32 width, u32 height, u32 arraySize, u32 mips, s32 format,
                                                   s32 multisampleIndex, u32 srgb, bool perSlice) {
    return CreateRenderTargetEx(width, height, mips, format, multisampleIndex, srgb, false, arraySize,
                                perSlice);
}
CTexture* CGraphicsDevice::CreateUnorderedRenderTarget(u32 width, u32 height, u32 mips, s32 format,
                                                       s32 multisampleIndex, u32 srgb) {
    return CreateRenderTargetEx(width, height, mips, format, multisampleIndex, srgb, true, 0, false);
}
CTexture* CGraphicsDevice::CreateUnorderedRenderTargetArray(u32 width, u32 height, u32 arraySize, u32 mips,
                                                            s32 format, s32 multisampleIndex, u32 srgb,
                                                            bool perSlice) {
    return CreateRenderTargetEx(width, height, mips, format, multisampleIndex, srgb, true, arraySize,
                                perSlice);
}
CTexture* CGraphicsDevice::CreateRenderTargetEx(u32 width, u32 height, u32 mips, s32 format,
                                                s32 multisampleIndex, u32 srgb, bool unordered, u32 arraySize,
                                                bool perSlice) {
    return CreateRenderTargetTexture(width, height, mips, format, multisampleIndex, srgb, unordered,
                                     arraySize, perSlice, m_descriptionHook, m_descriptionHookData);
}

CTexture* CGraphicsDevice::CreateRenderTargetTexture(u32 width, u32 height, u32 mips, s32 format,
                                                     s32 multisampleIndex, u32 srgb, bool unordered,
                                                     u32 arraySize, bool perSlice, TargetDescriptionHook hook,
                                                     void* hookData) {
    // 1. The description hook may ask for a separate shader-readable copy of a depth target.
    S_TARGET_DESC desc;
    desc.kind = arraySize ? 3 : 0;
    desc.width = width;
    desc.height = height;
    desc.arraySize = arraySize ? arraySize : 1;
    desc.mipCount = mips;
    desc.format = format;
    desc.multisampleIndex = multisampleIndex;
    desc.srgb = srgb;
    desc.reservedByte = 0;
    desc.shaderReadable = 1;
    desc.unorderedAccess = unordered ? 1 : 0;
    u8 needsCopy = 0;
    if (hook)
        hook(&needsCopy, &desc, hookData);
    // 2-3. Formats, the target texture and the copy.
    const S_FORMAT_VIEWS views = ConvertFormat(format);
    const u32 targetFormat = srgb ? views.targetViewSrgb : views.targetView;
    ID3D11Texture2D* texture = CreateTargetResource2D(width, height, mips, views.resource, format,
                                                      multisampleIndex, unordered, arraySize);
    if (!texture)
        return nullptr;
    D3D11_TEXTURE2D_DESC td{};
    texture->GetDesc(&td);
    const u32 mipCount = td.MipLevels;
    const bool depth = IsDepthFormat(format);
    ID3D11Texture2D* copy = nullptr;
    if (depth && needsCopy) {
        copy = CreateTexture2DResource(width, height, mips, views.resource, format, 0,
                                       D3D11_BIND_SHADER_RESOURCE |
                                           (unordered ? u32(D3D11_BIND_UNORDERED_ACCESS) : 0u),
                                       D3D11_USAGE_DEFAULT, 0, nullptr, arraySize, 0);
        if (!copy) {
            texture->Release();
            return nullptr;
        }
    }
    ID3D11Texture2D* readable = copy ? copy : texture;
    // 4. Shader and unordered views.
    const bool keep = (m_description.textureFlags & 1) != 0;
    ID3D11ShaderResourceView* linear = nullptr;
    ID3D11ShaderResourceView* srgbView = nullptr;
    ID3D11UnorderedAccessView* uav = nullptr;
    ID3D11ShaderResourceView* stencil[kMaxTargetMips] = {};
    auto releaseAll = [&] {
        for (auto*& v : stencil)
            SafeRelease(v);
        SafeRelease(uav);
        SafeRelease(srgbView);
        SafeRelease(linear);
        SafeRelease(copy);
        texture->Release();
    };
    if (mipCount == 0 || mipCount > kMaxTargetMips) {
        releaseAll();
        return nullptr;
    }
    if ((keep || !srgb) &&
        !(linear = CreateShaderView2D(readable, views.shaderView, 0, mipCount, arraySize != 0))) {
        releaseAll();
        return nullptr;
    }
    if (keep || srgb)
        srgbView = CreateShaderView2D(readable, views.shaderViewSrgb, 0, mipCount, arraySize != 0);
    if (unordered && !(uav = CreateUnorderedView2D(readable, views.uavView, 0, arraySize))) {
        releaseAll();
        return nullptr;
    }
    // 5. One stencil view per mip for the formats that have a stencil.
    if (const u32 stencilFormat = GetStencilViewFormat(format)) {
        for (u32 i = 0; i < mipCount; ++i) {
            if (!(stencil[i] = CreateShaderView2D(readable, stencilFormat, i, 1, arraySize != 0))) {
                releaseAll();
                return nullptr;
            }
        }
    }
    // 6. The object with its records.
    const u32 slices = arraySize ? arraySize : 1;
    const bool slicesToo = perSlice && arraySize;
    const u32 targetCount = mipCount * (slicesToo ? arraySize + 1 : 1);
    S_TEXTURE_LOCK* locks = nullptr;
    CRenderTarget* targets = nullptr;
    ID3D11UnorderedAccessView** mipViews = nullptr;
    void* block = AllocateTextureBlock(m_deviceAllocator, sizeof(CTexture), mipCount * slices, targetCount,
                                       unordered ? mipCount : 0, &locks, &targets, &mipViews);
    if (!block) {
        releaseAll();
        return nullptr;
    }
    auto* object = new (block) CTexture(texture, linear, srgbView, uav, width, height, format, mipCount,
                                        srgb != 0, locks, false, arraySize);
    object->AddReference();
    object->m_renderTargets = targets;
    object->m_perSliceTargets = slicesToo ? 1 : 0;
    object->m_multisampleIndex = u32(multisampleIndex);
    auto fail = [&] {
        for (auto*& v : stencil)
            SafeRelease(v);
        SafeRelease(copy);
        DestructIn(m_deviceAllocator, object); // not counted yet
        return nullptr;
    };
    // 7. One target per mip over every slice.
    for (u32 i = 0; i < mipCount; ++i) {
        ID3D11View* view = CreateTargetView2D(texture, targetFormat, format, i, 0, slices);
        if (!view)
            return fail();
        if (copy)
            copy->AddRef();
        CRenderTarget* t = new (targets + object->m_renderTargetCount)
            CRenderTarget(texture, view, s32(Halved(width, i)), s32(Halved(height, i)), format,
                          multisampleIndex, srgb != 0, s32(i), true, 0, s32(arraySize), copy, stencil[i]);
        stencil[i] = nullptr; // taken over
        view->Release();
        t->AddReference();
        ++object->m_renderTargetCount;
        if (mipCount == 1 && arraySize == 0) {
            ID3D11ShaderResourceView* cached = srgb ? srgbView : linear;
            if (cached)
                cached->AddRef();
            t->m_shaderView = cached;
            t->m_shaderViewSrgb = srgb ? 1 : 0;
            t->m_shaderViewArray = 0;
        }
    }
    // 8. With per-slice targets, one more per slice and mip.
    if (slicesToo) {
        for (u32 j = 0; j < arraySize; ++j) {
            for (u32 l = 0; l < mipCount; ++l) {
                ID3D11View* view = CreateTargetView2D(texture, targetFormat, format, l, j, 1);
                if (!view)
                    return fail();
                if (copy)
                    copy->AddRef();
                CRenderTarget* t = new (targets + object->m_renderTargetCount)
                    CRenderTarget(texture, view, s32(Halved(width, l)), s32(Halved(height, l)), format,
                                  multisampleIndex, srgb != 0, s32(l), true, s32(j), 1, copy, nullptr);
                view->Release();
                t->AddReference();
                ++object->m_renderTargetCount;
            }
        }
    }
    // 9. Unordered views of every mip.
    if (unordered) {
        object->m_mipViews = mipViews;
        for (u32 i = 0; i < mipCount; ++i)
            mipViews[i] = nullptr;
        uav->AddRef();
        mipViews[0] = uav;
        for (u32 i = 1; i < mipCount; ++i)
            if (!(mipViews[i] = CreateUnorderedView2D(readable, views.uavView, i, arraySize)))
                return fail();
    }
    SafeRelease(copy); // the targets hold theirs
    // 10. Counted as dynamic texture memory.
    m_memory.dynamicTexture.fetch_add(s64(object->GetMemorySize()));
    return object;
}

CCubeTexture* CGraphicsDevice::CreateCubeRenderTarget(u32 edge, u32 mips, s32 format, s32 multisampleIndex,
                                                      u32 srgb) {
    return CreateCubeRenderTarget(edge, 0, mips, format, multisampleIndex, srgb);
}

CCubeTexture* CGraphicsDevice::CreateCubeRenderTarget(u32 edge, u32 cubeCount, u32 mips, s32 format,
                                                      s32 multisampleIndex, u32 srgb) {
    ID3D11Texture2D* texture = CreateCubeTargetResource(edge, cubeCount, mips, format, multisampleIndex);
    if (!texture)
        return nullptr;
    D3D11_TEXTURE2D_DESC td{};
    texture->GetDesc(&td);
    const u32 mipCount = td.MipLevels;
    const bool keep = (m_description.textureFlags & 1) != 0;
    ID3D11ShaderResourceView* linear = nullptr;
    ID3D11ShaderResourceView* srgbView = nullptr;
    auto releaseAll = [&] {
        SafeRelease(srgbView);
        SafeRelease(linear);
        texture->Release();
    };
    if (mipCount == 0 || mipCount > kMaxTargetMips ||
        ((keep || !srgb) && !(linear = CreateShaderViewCube(texture, format, 0, mipCount, cubeCount > 0)))) {
        releaseAll();
        return nullptr;
    }
    if ((keep || srgb) && !(srgbView = CreateShaderViewCube(texture, format, 1, mipCount, cubeCount > 0)) &&
        srgb) {
        releaseAll();
        return nullptr;
    }
    const u32 cubes = cubeCount ? cubeCount : 1;
    S_TEXTURE_LOCK* locks = nullptr;
    CRenderTarget* targets = nullptr;
    ID3D11UnorderedAccessView** unused = nullptr;
    void* block = AllocateTextureBlock(m_deviceAllocator, sizeof(CCubeTexture), mipCount * cubes * 6,
                                       mipCount * cubes * 7, 0, &locks, &targets, &unused);
    if (!block) {
        releaseAll();
        return nullptr;
    }
    auto* object = new (block)
        CCubeTexture(texture, linear, srgbView, edge, format, mipCount, srgb != 0, locks, false, cubeCount);
    object->AddReference();
    object->m_renderTargets = targets;
    auto add = [&](u32 cube, u32 face, u32 mip) {
        ID3D11View* view = CreateTargetViewCube(texture, format, srgb, cube, face, mip);
        if (!view)
            return false;
        const s32 size = s32(Halved(edge, mip));
        const bool all = face == 6;
        CRenderTarget* t = new (targets + object->m_renderTargetCount)
            CRenderTarget(texture, view, size, size, format, multisampleIndex, srgb != 0,
                          s32(mip + mipCount * ((all ? 0 : face) + 6 * cube)), true, s32(cube * 6),
                          all ? 6 : 1, nullptr, nullptr);
        view->Release();
        t->AddReference();
        ++object->m_renderTargetCount;
        return true;
    };
    for (u32 c = 0; c < cubes; ++c)
        for (u32 f = 0; f < 6; ++f)
            for (u32 m = 0; m < mipCount; ++m)
                if (!add(c, f, m)) {
                    DestructIn(m_deviceAllocator, object);
                    return nullptr;
                }
    for (u32 c = 0; c < cubes; ++c)
        for (u32 m = 0; m < mipCount; ++m)
            if (!add(c, 6, m)) {
                DestructIn(m_deviceAllocator, object);
                return nullptr;
            }
    m_memory.dynamicTexture.fetch_add(s64(object->GetMemorySize()));
    return object;
}

// ---------------------------------------------------------------- a host's bound targets

bool CGraphicsDevice::AdoptBoundTargets() {
    if (m_swapChain || !m_d3dContext)
        return true;
    ID3D11RenderTargetView* colour = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    m_d3dContext->OMGetRenderTargets(1, &colour, &depth);
    if (!colour && !depth)
        return false;
    if (m_mainColorTarget && m_mainColorTarget->m_targetView != colour)
        SafeRelease(m_mainColorTarget);
    if (m_mainDepthTarget && m_mainDepthTarget->m_depthView != depth)
        SafeRelease(m_mainDepthTarget);
    auto wrap = [this](ID3D11View* view, s32 format, u32 srgb) -> CRenderTarget* {
        ID3D11Resource* resource = nullptr;
        view->GetResource(&resource);
        if (!resource)
            return nullptr;
        auto* texture = static_cast<ID3D11Texture2D*>(resource);
        D3D11_TEXTURE2D_DESC td{};
        texture->GetDesc(&td);
        const s32 sampleIndex = td.SampleDesc.Count >= 4 ? 2 : td.SampleDesc.Count == 2 ? 1 : 0;
        CRenderTarget* t =
            CreateRenderTargetRecord(td.Width, td.Height, format, sampleIndex, srgb, texture, view);
        resource->Release();
        return t;
    };
    bool ok = true;
    if (colour && !m_mainColorTarget) {
        D3D11_RENDER_TARGET_VIEW_DESC rd{};
        colour->GetDesc(&rd);
        s32 format = 0;
        u32 srgb = 0;
        if (rd.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) {
            srgb = 1;
        } else if (rd.Format == DXGI_FORMAT_B8G8R8A8_UNORM) {
            format = 1;
        } else if (rd.Format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB) {
            format = 1;
            srgb = 1;
        }
        ok = (m_mainColorTarget = wrap(colour, format, srgb)) != nullptr;
    }
    if (ok && depth && !m_mainDepthTarget) {
        D3D11_DEPTH_STENCIL_VIEW_DESC dd{};
        depth->GetDesc(&dd);
        const s32 format = dd.Format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT ? 108
                           : dd.Format == DXGI_FORMAT_D24_UNORM_S8_UINT  ? 5
                           : dd.Format == DXGI_FORMAT_D16_UNORM          ? 20
                                                                         : 78;
        ok = (m_mainDepthTarget = wrap(depth, format, 0)) != nullptr;
    }
    SafeRelease(colour);
    SafeRelease(depth);
    return ok;
}

} // namespace qhgl
