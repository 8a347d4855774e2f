// The recording device: shader-resource, unordered-access, render-target and depth-stencil views, each
// checked against the resource it views.
#include "platform/d3d11/recording_device.h"

#include "platform/d3d11/format_table.h"
#include "platform/d3d11/view.h"

#include <algorithm>

namespace plat::d3d11::recording {

CDevice::S_RES_INFO CDevice::Describe(ID3D11Resource* r) {
    S_RES_INFO i;
    if (!r)
        return i;
    r->GetType(&i.dim);
    if (i.dim == D3D11_RESOURCE_DIMENSION_BUFFER) {
        D3D11_BUFFER_DESC d;
        static_cast<ID3D11Buffer*>(r)->GetDesc(&d);
        i.bind = d.BindFlags, i.misc = d.MiscFlags, i.width = d.ByteWidth, i.stride = d.StructureByteStride;
    } else if (i.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        D3D11_TEXTURE2D_DESC d;
        static_cast<ID3D11Texture2D*>(r)->GetDesc(&d);
        i.format = d.Format, i.bind = d.BindFlags, i.misc = d.MiscFlags, i.mips = d.MipLevels;
        i.slices = d.ArraySize, i.samples = d.SampleDesc.Count, i.width = d.Width;
    } else if (i.dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        D3D11_TEXTURE3D_DESC d;
        static_cast<ID3D11Texture3D*>(r)->GetDesc(&d);
        i.format = d.Format, i.bind = d.BindFlags, i.misc = d.MiscFlags, i.mips = d.MipLevels;
        i.width = d.Width, i.depth = d.Depth;
    }
    return i;
}

bool CDevice::ViewFormatOk(const S_RES_INFO& r, DXGI_FORMAT view) {
    if (r.dim == D3D11_RESOURCE_DIMENSION_BUFFER)
        return true;
    return view != DXGI_FORMAT_UNKNOWN && !FormatInfo(view).typeless && SameFamily(r.format, view);
}

bool CDevice::MipRange(UINT most, UINT count, UINT mips) {
    return most < mips && (count == 0xFFFFFFFFu || (count > 0 && most + count <= mips));
}

bool CDevice::SliceRange(UINT first, UINT count, UINT slices) {
    return count > 0 && first < slices && first + count <= slices;
}

HRESULT CDevice::CreateShaderResourceView(ID3D11Resource* resource,
                                          const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                          ID3D11ShaderResourceView** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateShaderResourceView"); FAILED(f))
        return Fail("CreateShaderResourceView", f, "");
    const S_RES_INFO r = Describe(resource);
    if (r.dim == D3D11_RESOURCE_DIMENSION_UNKNOWN || !(r.bind & D3D11_BIND_SHADER_RESOURCE))
        return Fail("CreateShaderResourceView", E_INVALIDARG, "resource not bound for shader reading");
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else {
        d.Format = r.format;
        d.ViewDimension = r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D ? D3D11_SRV_DIMENSION_TEXTURE3D
                          : r.samples > 1                             ? D3D11_SRV_DIMENSION_TEXTURE2DMS
                          : r.slices > 1                              ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY
                                                                      : D3D11_SRV_DIMENSION_TEXTURE2D;
        d.Texture2DArray = {0, r.mips, 0, r.slices};
        if (r.dim == D3D11_RESOURCE_DIMENSION_BUFFER)
            return Fail("CreateShaderResourceView", E_INVALIDARG, "buffer views need a description");
    }
    bool ok = ViewFormatOk(r, d.Format);
    switch (d.ViewDimension) {
    case D3D11_SRV_DIMENSION_BUFFER:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_BUFFER && d.Buffer.NumElements > 0;
        break;
    case D3D11_SRV_DIMENSION_BUFFEREX:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_BUFFER && d.BufferEx.NumElements > 0;
        if (d.BufferEx.Flags & D3D11_BUFFEREX_SRV_FLAG_RAW)
            ok = ok && d.Format == DXGI_FORMAT_R32_TYPELESS &&
                 (r.misc & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r.samples == 1 &&
             MipRange(d.Texture2D.MostDetailedMip, d.Texture2D.MipLevels, r.mips);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r.samples == 1 &&
             MipRange(d.Texture2DArray.MostDetailedMip, d.Texture2DArray.MipLevels, r.mips) &&
             SliceRange(d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, r.slices);
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMS:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r.samples > 1;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && r.samples > 1 &&
             SliceRange(d.Texture2DMSArray.FirstArraySlice, d.Texture2DMSArray.ArraySize, r.slices);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D &&
             (r.misc & D3D11_RESOURCE_MISC_TEXTURECUBE) &&
             MipRange(d.TextureCube.MostDetailedMip, d.TextureCube.MipLevels, r.mips);
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D &&
             (r.misc & D3D11_RESOURCE_MISC_TEXTURECUBE) &&
             MipRange(d.TextureCubeArray.MostDetailedMip, d.TextureCubeArray.MipLevels, r.mips) &&
             d.TextureCubeArray.NumCubes > 0 &&
             d.TextureCubeArray.First2DArrayFace + 6 * d.TextureCubeArray.NumCubes <= r.slices;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE3D:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D &&
             MipRange(d.Texture3D.MostDetailedMip, d.Texture3D.MipLevels, r.mips);
        break;
    default:
        ok = false;
    }
    if (!ok)
        return Fail("CreateShaderResourceView", E_INVALIDARG, "view does not fit the resource");
    return Done<ID3D11ShaderResourceView>(
        "CreateShaderResourceView", new CShaderResourceView("ShaderResourceView", m_core, resource, d), out);
}

HRESULT CDevice::CreateUnorderedAccessView(ID3D11Resource* resource,
                                           const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                           ID3D11UnorderedAccessView** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateUnorderedAccessView"); FAILED(f))
        return Fail("CreateUnorderedAccessView", f, "");
    const S_RES_INFO r = Describe(resource);
    if (r.dim == D3D11_RESOURCE_DIMENSION_UNKNOWN || !(r.bind & D3D11_BIND_UNORDERED_ACCESS) || !desc)
        return Fail("CreateUnorderedAccessView", E_INVALIDARG, "resource not bound for unordered access");
    const D3D11_UNORDERED_ACCESS_VIEW_DESC& d = *desc;
    bool ok = ViewFormatOk(r, d.Format);
    switch (d.ViewDimension) {
    case D3D11_UAV_DIMENSION_BUFFER:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_BUFFER && d.Buffer.NumElements > 0;
        if (d.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW)
            ok = ok && d.Format == DXGI_FORMAT_R32_TYPELESS &&
                 (r.misc & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS);
        break;
    case D3D11_UAV_DIMENSION_TEXTURE2D:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && d.Texture2D.MipSlice < r.mips;
        break;
    case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE2D && d.Texture2DArray.MipSlice < r.mips &&
             SliceRange(d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, r.slices);
        break;
    case D3D11_UAV_DIMENSION_TEXTURE3D:
        ok = ok && r.dim == D3D11_RESOURCE_DIMENSION_TEXTURE3D && d.Texture3D.MipSlice < r.mips &&
             (d.Texture3D.WSize == 0xFFFFFFFFu ||
              d.Texture3D.FirstWSlice + d.Texture3D.WSize <= std::max(1u, r.depth >> d.Texture3D.MipSlice));
        break;
    default:
        ok = false;
    }
    if (!ok)
        return Fail("CreateUnorderedAccessView", E_INVALIDARG, "view does not fit the resource");
    return Done<ID3D11UnorderedAccessView>(
        "CreateUnorderedAccessView", new CUnorderedAccessView("UnorderedAccessView", m_core, resource, d),
        out);
}

HRESULT CDevice::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                        ID3D11RenderTargetView** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateRenderTargetView"); FAILED(f))
        return Fail("CreateRenderTargetView", f, "");
    const S_RES_INFO r = Describe(resource);
    if (r.dim != D3D11_RESOURCE_DIMENSION_TEXTURE2D || !(r.bind & D3D11_BIND_RENDER_TARGET))
        return Fail("CreateRenderTargetView", E_INVALIDARG, "resource not bound as a render target");
    D3D11_RENDER_TARGET_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else {
        d.Format = r.format;
        d.ViewDimension =
            r.samples > 1
                ? (r.slices > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D11_RTV_DIMENSION_TEXTURE2DMS)
                : (r.slices > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DARRAY : D3D11_RTV_DIMENSION_TEXTURE2D);
        if (r.slices > 1)
            d.Texture2DArray = {0, 0, r.slices};
    }
    const bool ok = ViewFormatOk(r, d.Format) && !FormatInfo(d.Format).depth &&
                    TargetViewFits(r, d, D3D11_RTV_DIMENSION_TEXTURE2D, D3D11_RTV_DIMENSION_TEXTURE2DARRAY,
                                   D3D11_RTV_DIMENSION_TEXTURE2DMS, D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY);
    if (!ok)
        return Fail("CreateRenderTargetView", E_INVALIDARG, "view does not fit the resource");
    return Done<ID3D11RenderTargetView>("CreateRenderTargetView",
                                        new CRenderTargetView("RenderTargetView", m_core, resource, d), out);
}

HRESULT CDevice::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                        ID3D11DepthStencilView** out) {
    if (out)
        *out = nullptr;
    if (HRESULT f = Face().Fault("CreateDepthStencilView"); FAILED(f))
        return Fail("CreateDepthStencilView", f, "");
    const S_RES_INFO r = Describe(resource);
    if (r.dim != D3D11_RESOURCE_DIMENSION_TEXTURE2D || !(r.bind & D3D11_BIND_DEPTH_STENCIL))
        return Fail("CreateDepthStencilView", E_INVALIDARG, "resource not bound as a depth target");
    D3D11_DEPTH_STENCIL_VIEW_DESC d{};
    if (desc) {
        d = *desc;
    } else {
        d.Format = r.format;
        d.ViewDimension = r.samples > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    }
    const bool ok = ViewFormatOk(r, d.Format) && FormatInfo(d.Format).depth &&
                    TargetViewFits(r, d, D3D11_DSV_DIMENSION_TEXTURE2D, D3D11_DSV_DIMENSION_TEXTURE2DARRAY,
                                   D3D11_DSV_DIMENSION_TEXTURE2DMS, D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY);
    if (!ok)
        return Fail("CreateDepthStencilView", E_INVALIDARG, "view does not fit the resource");
    return Done<ID3D11DepthStencilView>("CreateDepthStencilView",
                                        new CDepthStencilView("DepthStencilView", m_core, resource, d), out);
}

} // namespace plat::d3d11::recording
