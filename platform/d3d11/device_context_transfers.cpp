// Contexts of the recording device: map and unmap, copies and clears, which move real bytes.
#include "platform/d3d11/device_context.h"

#include "platform/d3d11/format_table.h"
#include "platform/d3d11/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace plat::d3d11::recording {
namespace {

uint8_t Unorm8(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
float ToSrgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
uint16_t Half(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000;
    int32_t exp = int32_t((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mant = x & 0x7FFFFF;
    if (exp <= 0)
        return uint16_t(sign);
    if (exp >= 31)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | uint32_t(exp) << 10 | mant >> 13);
}

// Encodes one texel of a clear colour; returns its byte count, 0 when the format is only recorded.
uint32_t EncodeTexel(DXGI_FORMAT view, const float c[4], uint8_t* out) {
    const bool srgb = FormatInfo(view).srgb;
    float r = srgb ? ToSrgb(c[0]) : c[0], g = srgb ? ToSrgb(c[1]) : c[1], b = srgb ? ToSrgb(c[2]) : c[2];
    switch (view) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        out[0] = Unorm8(r), out[1] = Unorm8(g), out[2] = Unorm8(b), out[3] = Unorm8(c[3]);
        return 4;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
        out[0] = Unorm8(b), out[1] = Unorm8(g), out[2] = Unorm8(r), out[3] = Unorm8(c[3]);
        return 4;
    case DXGI_FORMAT_R8_UNORM:
        out[0] = Unorm8(r);
        return 1;
    case DXGI_FORMAT_A8_UNORM:
        out[0] = Unorm8(c[3]);
        return 1;
    case DXGI_FORMAT_R8G8_UNORM:
        out[0] = Unorm8(r), out[1] = Unorm8(g);
        return 2;
    case DXGI_FORMAT_R32_FLOAT:
        std::memcpy(out, &c[0], 4);
        return 4;
    case DXGI_FORMAT_R32G32_FLOAT:
        std::memcpy(out, c, 8);
        return 8;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        std::memcpy(out, c, 16);
        return 16;
    case DXGI_FORMAT_R16_FLOAT: {
        const uint16_t h = Half(c[0]);
        std::memcpy(out, &h, 2);
        return 2;
    }
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        const uint32_t n = view == DXGI_FORMAT_R16G16_FLOAT ? 2 : 4;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t h = Half(c[i]);
            std::memcpy(out + 2 * i, &h, 2);
        }
        return 2 * n;
    }
    case DXGI_FORMAT_R10G10B10A2_UNORM: {
        auto q = [](float v, uint32_t m) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * float(m) + 0.5f); };
        const uint32_t v = q(c[0], 1023) | q(c[1], 1023) << 10 | q(c[2], 1023) << 20 | q(c[3], 3) << 30;
        std::memcpy(out, &v, 4);
        return 4;
    }
    case DXGI_FORMAT_R11G11B10_FLOAT: {
        auto small = [](float v, int mantBits) {
            const uint16_t h = Half(std::max(v, 0.0f));
            return uint32_t(h & 0x7FFF) >> (10 - mantBits);
        };
        const uint32_t v = small(c[0], 6) | small(c[1], 6) << 11 | small(c[2], 5) << 22;
        std::memcpy(out, &v, 4);
        return 4;
    }
    default:
        return 0;
    }
}

// Subresources a view covers: (first array slice, slice count, mip).
void ViewRange(const D3D11_RENDER_TARGET_VIEW_DESC& d, uint32_t& first, uint32_t& count, uint32_t& mip) {
    first = 0, count = 1, mip = 0;
    if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D)
        mip = d.Texture2D.MipSlice;
    else if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DARRAY)
        mip = d.Texture2DArray.MipSlice, first = d.Texture2DArray.FirstArraySlice,
        count = d.Texture2DArray.ArraySize;
    else if (d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY)
        first = d.Texture2DMSArray.FirstArraySlice, count = d.Texture2DMSArray.ArraySize;
}

} // namespace

bool CContext::CopyCompatible(S_RESOURCE_DATA& d, S_RESOURCE_DATA& s, D3D11_RESOURCE_DIMENSION dd,
                              D3D11_RESOURCE_DIMENSION sd) {
    if (dd != sd || d.subs.size() != s.subs.size())
        return false;
    for (size_t i = 0; i < d.subs.size(); ++i)
        if (d.subs[i].size != s.subs[i].size)
            return false;
    return dd == D3D11_RESOURCE_DIMENSION_BUFFER ||
           FormatInfo(d.format).family == FormatInfo(s.format).family;
}

void CContext::CopyResource(ID3D11Resource* dst, ID3D11Resource* src) {
    CGuard g(this);
    Log("CopyResource", {Id(dst), Id(src)});
    Keep(dst);
    Keep(src);
    if (m_deferred) {
        Defer([=](CContext& c) { c.CopyResource(dst, src); });
        return;
    }
    IResourceData* d = DataOf(dst);
    IResourceData* s = DataOf(src);
    if (!d || !s || d == s || !CopyCompatible(d->Data(), s->Data(), d->Dimension(), s->Dimension())) {
        Face().Invalid("CopyResource: resources differ in size or format");
        return;
    }
    std::scoped_lock lock(d->Data().mutex, s->Data().mutex);
    for (size_t i = 0; i < s->Data().subs.size(); ++i) {
        if (s->Data().subs[i].bytes.empty() && d->Data().subs[i].bytes.empty())
            continue;
        std::memcpy(d->Data().Touch(uint32_t(i)), s->Data().Touch(uint32_t(i)), s->Data().subs[i].size);
    }
}

HRESULT CContext::Map(ID3D11Resource* resource, UINT sub, D3D11_MAP type, UINT flags,
                      D3D11_MAPPED_SUBRESOURCE* mapped) {
    CGuard g(this);
    IResourceData* r = DataOf(resource);
    HRESULT hr = Face().Fault("Map");
    if (SUCCEEDED(hr) && (!r || !mapped || sub >= r->Data().subs.size()))
        hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
        S_RESOURCE_DATA& d = r->Data();
        const bool dynamicOk = d.usage == D3D11_USAGE_DYNAMIC &&
                               (type == D3D11_MAP_WRITE_DISCARD || type == D3D11_MAP_WRITE_NO_OVERWRITE);
        const bool stagingOk = d.usage == D3D11_USAGE_STAGING &&
                               ((type == D3D11_MAP_READ && (d.cpuAccess & D3D11_CPU_ACCESS_READ)) ||
                                (type == D3D11_MAP_WRITE && (d.cpuAccess & D3D11_CPU_ACCESS_WRITE)) ||
                                (type == D3D11_MAP_READ_WRITE &&
                                 (d.cpuAccess & (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) ==
                                     (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)));
        if (!dynamicOk && !stagingOk) {
            hr = E_INVALIDARG;
        } else if (m_deferred && type != D3D11_MAP_WRITE_DISCARD &&
                   (type != D3D11_MAP_WRITE_NO_OVERWRITE ||
                    std::find(m_discarded.begin(), m_discarded.end(), r) == m_discarded.end())) {
            hr = m_deferred && d.usage == D3D11_USAGE_DYNAMIC
                     ? D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD
                     : E_INVALIDARG;
        } else {
            std::lock_guard<std::mutex> lock(d.mutex);
            S_SUBRESOURCE& s = d.subs[sub];
            if (s.mapped) {
                hr = E_INVALIDARG;
            } else {
                s.mapped = true;
                mapped->RowPitch = s.rowPitch;
                mapped->DepthPitch = s.depthPitch;
                if (m_deferred) {
                    // The bytes reach the resource when the command list executes.
                    auto bytes = std::make_shared<std::vector<uint8_t>>(s.size, 0);
                    if (type == D3D11_MAP_WRITE_NO_OVERWRITE && !s.bytes.empty())
                        *bytes = s.bytes;
                    for (const S_PENDING_MAP& p : m_pendingMaps)
                        if (p.resource == r && p.sub == sub && type == D3D11_MAP_WRITE_NO_OVERWRITE)
                            *bytes = *p.bytes;
                    m_pendingMaps.push_back({r, sub, bytes});
                    mapped->pData = bytes->data();
                    if (type == D3D11_MAP_WRITE_DISCARD)
                        m_discarded.push_back(r);
                } else {
                    mapped->pData = d.Touch(sub);
                }
            }
        }
    }
    if (FAILED(hr) && hr != D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD)
        Face().Invalid("Map refused on resource " + std::to_string(Id(resource)));
    if (FAILED(hr) && mapped)
        *mapped = {};
    Log("Map", {Id(resource), sub, type, flags}, hr);
    return hr;
}

void CContext::Unmap(ID3D11Resource* resource, UINT sub) {
    CGuard g(this);
    Log("Unmap", {Id(resource), sub});
    IResourceData* r = DataOf(resource);
    if (!r || sub >= r->Data().subs.size())
        return;
    S_RESOURCE_DATA& d = r->Data();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.subs[sub].mapped) {
            Face().Invalid("Unmap of a resource that is not mapped");
            return;
        }
        d.subs[sub].mapped = false;
    }
    if (m_deferred) {
        for (auto it = m_pendingMaps.rbegin(); it != m_pendingMaps.rend(); ++it) {
            if (it->resource == r && it->sub == sub) {
                auto bytes = it->bytes;
                Keep(resource);
                Defer([r, sub, bytes](CContext&) {
                    std::lock_guard<std::mutex> lock(r->Data().mutex);
                    std::memcpy(r->Data().Touch(sub), bytes->data(), bytes->size());
                });
                break;
            }
        }
    }
}

void CContext::CopySubresourceRegion(ID3D11Resource* dst, UINT dstSub, UINT x, UINT y, UINT z,
                                     ID3D11Resource* src, UINT srcSub, const D3D11_BOX* box) {
    CGuard g(this);
    std::vector<uint64_t> args{Id(dst), dstSub, x, y, z, Id(src), srcSub};
    if (box)
        args.insert(args.end(), {box->left, box->top, box->front, box->right, box->bottom, box->back});
    Log("CopySubresourceRegion", std::move(args));
    Keep(dst);
    Keep(src);
    if (m_deferred) {
        const bool hasBox = box != nullptr;
        const D3D11_BOX b = box ? *box : D3D11_BOX{};
        Defer([=](CContext& c) {
            c.CopySubresourceRegion(dst, dstSub, x, y, z, src, srcSub, hasBox ? &b : nullptr);
        });
        return;
    }
    IResourceData* d = DataOf(dst);
    IResourceData* s = DataOf(src);
    if (!d || !s || dstSub >= d->Data().subs.size() || srcSub >= s->Data().subs.size()) {
        Face().Invalid("CopySubresourceRegion: bad subresource");
        return;
    }
    S_RESOURCE_DATA& dd = d->Data();
    S_RESOURCE_DATA& sd = s->Data();
    const bool buffers = d->Dimension() == D3D11_RESOURCE_DIMENSION_BUFFER;
    if (!buffers && FormatInfo(dd.format).family != FormatInfo(sd.format).family) {
        Face().Invalid("CopySubresourceRegion: formats of different families");
        return;
    }
    const S_SUBRESOURCE& ss = sd.subs[srcSub];
    const S_SUBRESOURCE& ds = dd.subs[dstSub];
    D3D11_BOX b = box ? *box : D3D11_BOX{0, 0, 0, ss.width, ss.height, ss.depth};
    const DXGI_FORMAT f = buffers ? DXGI_FORMAT_R8_UINT : sd.format;
    const S_FORMAT_INFO& info = FormatInfo(f);
    const uint32_t block = info.compressed ? 4 : 1;
    if (b.right > ss.width || b.bottom > ss.height || b.back > ss.depth || b.left > b.right ||
        b.top > b.bottom || b.front > b.back || uint64_t(x) + (b.right - b.left) > ds.width ||
        uint64_t(y) + (b.bottom - b.top) > ds.height || uint64_t(z) + (b.back - b.front) > ds.depth ||
        (block > 1 && (b.left % 4 || b.top % 4 || x % 4 || y % 4))) {
        Face().Invalid("CopySubresourceRegion: region out of range or not block aligned");
        return;
    }
    std::scoped_lock lock(dd.mutex, sd.mutex);
    if (d == s && dstSub == srcSub)
        return;
    uint8_t* out = dd.Touch(dstSub);
    const uint8_t* in = sd.Touch(srcSub);
    const uint32_t bytesPerUnit = buffers ? 1 : (info.compressed ? info.bits / 8 : info.bits / 8);
    const uint32_t rowBytes = ((b.right - b.left + block - 1) / block) * std::max(1u, bytesPerUnit);
    for (uint32_t slice = 0; slice < b.back - b.front; ++slice)
        for (uint32_t row = 0; row < (b.bottom - b.top + block - 1) / block; ++row)
            std::memcpy(out + size_t(z + slice) * ds.depthPitch + size_t(y / block + row) * ds.rowPitch +
                            size_t(x / block) * std::max(1u, bytesPerUnit),
                        in + size_t(b.front + slice) * ss.depthPitch +
                            size_t(b.top / block + row) * ss.rowPitch +
                            size_t(b.left / block) * std::max(1u, bytesPerUnit),
                        rowBytes);
}

namespace {

// Repeats one texel over the whole texels of `size` bytes: one texel written, then the filled part copied
// onto the rest in doubling runs (a frame clears whole targets, so this is the clear's cost).
void FillTexels(uint8_t* p, size_t size, const uint8_t* texel, uint32_t bytes) {
    const size_t whole = size - size % bytes;
    if (whole == 0)
        return;
    std::memcpy(p, texel, bytes);
    for (size_t filled = bytes; filled < whole;) {
        const size_t run = std::min(filled, whole - filled);
        std::memcpy(p + filled, p, run);
        filled += run;
    }
}

} // namespace

void CContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) {
    CGuard g(this);
    Log("ClearRenderTargetView",
        {Id(view), FloatBits(color[0]), FloatBits(color[1]), FloatBits(color[2]), FloatBits(color[3])});
    Keep(view);
    if (m_deferred) {
        const std::array<float, 4> c{color[0], color[1], color[2], color[3]};
        Defer([view, c](CContext& ctx) { ctx.ClearRenderTargetView(view, c.data()); });
        return;
    }
    auto* v = static_cast<CRenderTargetView*>(view);
    IResourceData* r = DataOf(v->m_resource);
    if (!r || r->Dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    uint8_t texel[16];
    const uint32_t bytes = EncodeTexel(v->m_desc.Format, color, texel);
    if (!bytes)
        return;
    D3D11_TEXTURE2D_DESC td;
    static_cast<CTexture2D*>(static_cast<ID3D11Texture2D*>(v->m_resource))->GetDesc(&td);
    uint32_t first, count, mip;
    ViewRange(v->m_desc, first, count, mip);
    std::lock_guard<std::mutex> lock(r->Data().mutex);
    for (uint32_t s = first; s < first + count && s < td.ArraySize; ++s) {
        const uint32_t sub = mip + s * td.MipLevels;
        if (sub >= r->Data().subs.size())
            continue;
        uint8_t* p = r->Data().Touch(sub);
        FillTexels(p, r->Data().subs[sub].size, texel, bytes);
    }
}

void CContext::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, uint8_t stencil) {
    CGuard g(this);
    Log("ClearDepthStencilView", {Id(view), flags, FloatBits(depth), stencil});
    Keep(view);
    if (m_deferred) {
        Defer([=](CContext& c) { c.ClearDepthStencilView(view, flags, depth, stencil); });
        return;
    }
    auto* v = static_cast<CDepthStencilView*>(view);
    IResourceData* r = DataOf(v->m_resource);
    if (!r || r->Dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    std::lock_guard<std::mutex> lock(r->Data().mutex);
    for (uint32_t sub = 0; sub < r->Data().subs.size(); ++sub) {
        uint8_t* p = r->Data().Touch(sub);
        const uint32_t size = r->Data().subs[sub].size;
        switch (v->m_desc.Format) {
        case DXGI_FORMAT_D16_UNORM:
            if (flags & D3D11_CLEAR_DEPTH)
                for (uint32_t at = 0; at + 2 <= size; at += 2) {
                    const uint16_t d16 = uint16_t(std::clamp(depth, 0.0f, 1.0f) * 65535.0f + 0.5f);
                    std::memcpy(p + at, &d16, 2);
                }
            break;
        case DXGI_FORMAT_D24_UNORM_S8_UINT:
            for (uint32_t at = 0; at + 4 <= size; at += 4) {
                uint32_t w;
                std::memcpy(&w, p + at, 4);
                if (flags & D3D11_CLEAR_DEPTH)
                    w = (w & 0xFF000000u) | uint32_t(std::clamp(depth, 0.0f, 1.0f) * 16777215.0f + 0.5f);
                if (flags & D3D11_CLEAR_STENCIL)
                    w = (w & 0x00FFFFFFu) | uint32_t(stencil) << 24;
                std::memcpy(p + at, &w, 4);
            }
            break;
        case DXGI_FORMAT_D32_FLOAT:
            if (flags & D3D11_CLEAR_DEPTH)
                for (uint32_t at = 0; at + 4 <= size; at += 4)
                    std::memcpy(p + at, &depth, 4);
            break;
        case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
            for (uint32_t at = 0; at + 8 <= size; at += 8) {
                if (flags & D3D11_CLEAR_DEPTH)
                    std::memcpy(p + at, &depth, 4);
                if (flags & D3D11_CLEAR_STENCIL)
                    p[at + 4] = stencil;
            }
            break;
        default:
            break;
        }
    }
}

} // namespace plat::d3d11::recording
