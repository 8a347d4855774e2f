// The recording device: creation of resources, views, programs, states, queries and deferred contexts
// under the documented creation rules, refused with a validation entry when broken.
#pragma once

#include "platform/d3d11/device_context.h"
#include "platform/d3d11/tracked_object.h"

#include <string>

namespace plat::d3d11::recording {

inline constexpr size_t kMaxUniqueStates = 4096;

class CDevice;

class CDxgiDevice final : public IDXGIDevice1 {
public:
    explicit CDxgiDevice(CDevice* d) : m_device(d) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT GetAdapter(IDXGIAdapter** adapter) override;
    CDevice* m_device;
};

class CDevice final : public TObject<ID3D11Device> {
public:
    CDevice(UINT flags, D3D_FEATURE_LEVEL level);
    ~CDevice() override;

    HRESULT Fail(const char* call, HRESULT hr, const std::string& why);
    template <class T> HRESULT Done(const char* call, T* object, T** out) {
        Face().Log(0, call, {Id(object)}, S_OK);
        if (out)
            *out = object;
        else
            object->Release();
        return S_OK;
    }

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                         ID3D11Buffer** out) override;

    std::string CheckTexture(DXGI_FORMAT format, UINT w, UINT h, UINT depth, UINT& mips, UINT arraySize,
                             DXGI_SAMPLE_DESC sample, D3D11_USAGE usage, UINT bind, UINT cpu, UINT misc,
                             bool hasData, bool volume);

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture2D** out) override;
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture3D** out) override;
    static void CopyInitial(S_RESOURCE_DATA& data, const D3D11_SUBRESOURCE_DATA* initial, DXGI_FORMAT format);

    // Dimension, format and array size of a resource, for view checks.
    struct S_RES_INFO {
        D3D11_RESOURCE_DIMENSION dim = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT bind = 0, misc = 0, mips = 1, slices = 1, samples = 1, width = 0, depth = 1, stride = 0;
    };
    static S_RES_INFO Describe(ID3D11Resource* r);
    static bool ViewFormatOk(const S_RES_INFO& r, DXGI_FORMAT view);
    static bool MipRange(UINT most, UINT count, UINT mips);
    static bool SliceRange(UINT first, UINT count, UINT slices);
    // Render-target and depth views pick their slices of a 2D texture the same way; only the words naming
    // the view kinds differ between the two descriptions.
    template <class DESC, class DIM>
    static bool TargetViewFits(const S_RES_INFO& r, const DESC& d, DIM plain, DIM array, DIM multi,
                               DIM multiArray) {
        if (d.ViewDimension == plain)
            return r.samples == 1 && d.Texture2D.MipSlice < r.mips;
        if (d.ViewDimension == array)
            return r.samples == 1 && d.Texture2DArray.MipSlice < r.mips &&
                   SliceRange(d.Texture2DArray.FirstArraySlice, d.Texture2DArray.ArraySize, r.slices);
        if (d.ViewDimension == multi)
            return r.samples > 1;
        if (d.ViewDimension == multiArray)
            return r.samples > 1 &&
                   SliceRange(d.Texture2DMSArray.FirstArraySlice, d.Texture2DMSArray.ArraySize, r.slices);
        return false;
    }

    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** out) override;
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** out) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** out) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** out) override;

    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              size_t length, ID3D11InputLayout** out) override;

    template <class I>
    HRESULT MakeShader(const char* call, const char* kind, uint32_t type, const void* code, size_t length,
                       ID3D11ClassLinkage* linkage, I** out) {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault(call); FAILED(f))
            return Fail(call, f, "");
        sbc::S_SHADER_INTERFACE s;
        sbc::E_CONTAINER_ERROR err;
        if (!sbc::ReadContainer(code, length, s, &err))
            return Fail(call, E_INVALIDARG, sbc::ContainerErrorText(err));
        if (s.programType != type)
            return Fail(call, E_INVALIDARG, "program kind does not match");
        if (linkage)
            return Fail(call, E_INVALIDARG, "class linkage is not supported");
        return Done<I>(call, new TShader<I>(kind, m_core, std::move(s)), out);
    }
    HRESULT CreateVertexShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                               ID3D11VertexShader** o) override;
    HRESULT CreateGeometryShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                                 ID3D11GeometryShader** o) override;
    HRESULT CreateGeometryShaderWithStreamOutput(const void* c, size_t n,
                                                 const D3D11_SO_DECLARATION_ENTRY* entries, UINT entryCount,
                                                 const UINT* strides, UINT strideCount, UINT,
                                                 ID3D11ClassLinkage* l, ID3D11GeometryShader** o) override;
    HRESULT CreatePixelShader(const void* c, size_t n, ID3D11ClassLinkage* l, ID3D11PixelShader** o) override;
    HRESULT CreateHullShader(const void* c, size_t n, ID3D11ClassLinkage* l, ID3D11HullShader** o) override;
    HRESULT CreateDomainShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                               ID3D11DomainShader** o) override;
    HRESULT CreateComputeShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                                ID3D11ComputeShader** o) override;

    template <class S, class I, class D>
    HRESULT MakeState(const char* call, const char* kind, const D& d, bool valid, I** out) {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault(call); FAILED(f))
            return Fail(call, f, "");
        if (!valid)
            return Fail(call, E_INVALIDARG, "description out of range");
        std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
        for (IUnknown* u : m_core->states) {
            void* probe = nullptr;
            if (u->QueryInterface(kIidTracked, &probe) != S_OK ||
                static_cast<CTracked*>(probe)->m_kind != kind)
                continue;
            S* s = static_cast<S*>(static_cast<I*>(u));
            if (s->m_desc == d) {
                s->AddRef();
                return Done<I>(call, s, out);
            }
        }
        if (m_core->states.size() >= kMaxUniqueStates)
            return Fail(call, D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS, "");
        S* s = new S(kind, m_core, d);
        m_core->states.push_back(static_cast<IUnknown*>(static_cast<I*>(s)));
        return Done<I>(call, s, out);
    }
    static bool Blend(D3D11_BLEND b) { return b >= 1 && b <= 19 && b != 12 && b != 13; }
    static bool Op(D3D11_BLEND_OP o) { return o >= 1 && o <= 5; }
    static bool Cmp(D3D11_COMPARISON_FUNC c) { return c >= 1 && c <= 8; }
    static bool Sop(D3D11_STENCIL_OP s) { return s >= 1 && s <= 8; }
    static bool Addr(D3D11_TEXTURE_ADDRESS_MODE a) { return a >= 1 && a <= 5; }
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** out) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                    ID3D11DepthStencilState** out) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** out) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** out) override;
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** out) override;
    HRESULT CreateDeferredContext(UINT flags, ID3D11DeviceContext** out) override;
    HRESULT OpenSharedResource(HANDLE handle, const GUID& iid, void** out) override;
    HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) override;
    HRESULT CheckQuality(DXGI_FORMAT format, UINT count, UINT* levels);
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT count, UINT* levels) override;
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return m_core->level; }
    void GetImmediateContext(ID3D11DeviceContext** context) override;

    CDxgiDevice m_dxgi;
    CContext* m_immediate;

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override;
};

} // namespace plat::d3d11::recording
