// The recording device: resources with real bytes, creation and map rules, contexts that log their calls,
// deferred contexts that record command lists, queries on a virtual GPU clock, and the DXGI objects.
#include "platform/d3d11/format_table.h"
#include "platform/d3d11/graphics_api.h"
#include "platform/d3d11/png_writer.h"
#include "platform/d3d11/test_face.h"
#include "platform/shaderbytecode/shader_container.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::d3d11 {
namespace {

constexpr GUID kIidTracked{0x71510000, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0x7f}};
constexpr uint64_t kTimestampFrequency = 10000000; // virtual GPU clock, 10 MHz
constexpr uint64_t kDrawCost = 50;                 // ticks per draw
constexpr uint64_t kDispatchCost = 100;            // ticks per dispatch
constexpr size_t kMaxUniqueStates = 4096;

CTestFace& Face() {
    return CTestFace::Get();
}

class CDevice;

// Shared core: lives while the device or any child lives.
struct S_CORE {
    std::recursive_mutex mutex;
    CDevice* device = nullptr; // null once the device object is gone
    UINT createFlags = 0;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    std::vector<IUnknown*> states; // unique state objects, for sharing identical descriptions
};

// Bookkeeping every object carries: id, debug name, reference count.
class CTracked {
public:
    // The process-wide DXGI objects live for the whole run and are not counted as live objects.
    CTracked(const char* kind) : m_id(Face().NextId()), m_kind(kind), m_counted(!IsProcessWide(kind)) {
        if (m_counted)
            Face().Created(kind);
    }
    virtual ~CTracked() {
        if (m_counted)
            Face().Destroyed();
    }
    static bool IsProcessWide(const char* kind) {
        return std::strcmp(kind, "Factory") == 0 || std::strcmp(kind, "Adapter") == 0 ||
               std::strcmp(kind, "Output") == 0;
    }
    uint32_t m_id;
    const char* m_kind;
    bool m_counted;
    std::string m_name;
    std::atomic<uint32_t> m_refs{1};
    std::shared_ptr<S_CORE> m_core;
};

CTracked* Tracked(const IUnknown* object) {
    if (!object)
        return nullptr;
    void* out = nullptr;
    if (const_cast<IUnknown*>(object)->QueryInterface(kIidTracked, &out) != S_OK)
        return nullptr;
    return static_cast<CTracked*>(out);
}

template <class I> class TObject : public I, public CTracked {
public:
    explicit TObject(const char* kind) : CTracked(kind) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == kIidTracked) {
            *out = static_cast<CTracked*>(this);
            return S_OK;
        }
        if (iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IUnknown*>(static_cast<I*>(this));
            return S_OK;
        }
        return QueryMore(iid, out);
    }
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual HRESULT QueryMore(const GUID&, void**) { return E_NOINTERFACE; }
};

void GetDeviceOf(const std::shared_ptr<S_CORE>& core, ID3D11Device** out);

template <class I> class TChild : public TObject<I> {
public:
    TChild(const char* kind, std::shared_ptr<S_CORE> core) : TObject<I>(kind) {
        this->m_core = std::move(core);
    }
    void GetDevice(ID3D11Device** device) override { GetDeviceOf(this->m_core, device); }
    HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) override {
        if (guid == WKPDID_D3DDebugObjectName) {
            this->m_name.assign(static_cast<const char*>(data), data ? size : 0);
            return S_OK;
        }
        return S_OK;
    }
};

template <class T> void SafeRelease(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}
template <class T> T* Ref(T* p) {
    if (p)
        p->AddRef();
    return p;
}

// ---- Resources ----
struct S_SUBRESOURCE {
    uint32_t rowPitch = 0, depthPitch = 0, size = 0;
    uint32_t width = 0, height = 0, depth = 0;
    std::vector<uint8_t> bytes; // allocated on first touch
    bool mapped = false;
};

struct S_RESOURCE_DATA {
    std::mutex mutex;
    std::vector<S_SUBRESOURCE> subs;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT cpuAccess = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t sampleCount = 1;

    uint8_t* Touch(uint32_t sub) {
        S_SUBRESOURCE& s = subs[sub];
        if (s.bytes.size() != s.size)
            s.bytes.assign(s.size, 0);
        return s.bytes.data();
    }
};

class IResourceData {
public:
    virtual S_RESOURCE_DATA& Data() = 0;
    virtual D3D11_RESOURCE_DIMENSION Dimension() = 0;

protected:
    ~IResourceData() = default;
};
constexpr GUID kIidResourceData{0x71510000, 2, 0, {0, 0, 0, 0, 0, 0, 0, 0x7e}};

IResourceData* DataOf(ID3D11Resource* r) {
    if (!r)
        return nullptr;
    void* out = nullptr;
    if (r->QueryInterface(kIidResourceData, &out) != S_OK)
        return nullptr;
    return static_cast<IResourceData*>(out);
}

template <class I> class TResource : public TChild<I>, public IResourceData {
public:
    using TChild<I>::TChild;
    S_RESOURCE_DATA& Data() override { return m_data; }

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override {
        if (iid == kIidResourceData) {
            *out = static_cast<IResourceData*>(this);
            return S_OK;
        }
        if (iid == IID_ID3D11Texture2D && this->Dimension() == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
            this->AddRef();
            *out = static_cast<I*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    S_RESOURCE_DATA m_data;
};

class CBuffer final : public TResource<ID3D11Buffer> {
public:
    CBuffer(std::shared_ptr<S_CORE> core, const D3D11_BUFFER_DESC& d)
        : TResource("Buffer", std::move(core)), m_desc(d) {
        m_data.usage = d.Usage;
        m_data.cpuAccess = d.CPUAccessFlags;
        m_data.subs.resize(1);
        m_data.subs[0].size = m_data.subs[0].rowPitch = m_data.subs[0].depthPitch = d.ByteWidth;
        m_data.subs[0].width = d.ByteWidth;
        m_data.subs[0].height = m_data.subs[0].depth = 1;
    }
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_BUFFER; }
    void GetDesc(D3D11_BUFFER_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_BUFFER; }
    D3D11_BUFFER_DESC m_desc;
};

void LayoutMips(S_RESOURCE_DATA& data, DXGI_FORMAT format, uint32_t w, uint32_t h, uint32_t d, uint32_t mips,
                uint32_t slices) {
    for (uint32_t s = 0; s < slices; ++s) {
        for (uint32_t m = 0; m < mips; ++m) {
            S_SUBRESOURCE sub;
            sub.width = std::max(1u, w >> m);
            sub.height = std::max(1u, h >> m);
            sub.depth = std::max(1u, d >> m);
            sub.rowPitch = RowPitch(format, sub.width);
            sub.depthPitch = sub.rowPitch * RowCount(format, sub.height);
            sub.size = sub.depthPitch * sub.depth * data.sampleCount;
            data.subs.push_back(std::move(sub));
        }
    }
}

uint32_t FullMipCount(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t m = 1;
    uint32_t v = std::max({w, h, d});
    while (v > 1) {
        v >>= 1;
        ++m;
    }
    return m;
}

class CTexture2D final : public TResource<ID3D11Texture2D> {
public:
    CTexture2D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE2D_DESC& d)
        : TResource("Texture2D", std::move(core)), m_desc(d) {
        m_data.usage = d.Usage;
        m_data.cpuAccess = d.CPUAccessFlags;
        m_data.format = d.Format;
        m_data.sampleCount = d.SampleDesc.Count;
        LayoutMips(m_data, d.Format, d.Width, d.Height, 1, d.MipLevels, d.ArraySize);
    }
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    void GetDesc(D3D11_TEXTURE2D_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    D3D11_TEXTURE2D_DESC m_desc;
};

class CTexture3D final : public TResource<ID3D11Texture3D> {
public:
    CTexture3D(std::shared_ptr<S_CORE> core, const D3D11_TEXTURE3D_DESC& d)
        : TResource("Texture3D", std::move(core)), m_desc(d) {
        m_data.usage = d.Usage;
        m_data.cpuAccess = d.CPUAccessFlags;
        m_data.format = d.Format;
        LayoutMips(m_data, d.Format, d.Width, d.Height, d.Depth, d.MipLevels, 1);
    }
    void GetType(D3D11_RESOURCE_DIMENSION* d) override { *d = D3D11_RESOURCE_DIMENSION_TEXTURE3D; }
    void GetDesc(D3D11_TEXTURE3D_DESC* d) override { *d = m_desc; }
    D3D11_RESOURCE_DIMENSION Dimension() override { return D3D11_RESOURCE_DIMENSION_TEXTURE3D; }
    D3D11_TEXTURE3D_DESC m_desc;
};

// ---- Views ----
template <class I, class D> class TView final : public TChild<I> {
public:
    TView(const char* kind, std::shared_ptr<S_CORE> core, ID3D11Resource* r, const D& d)
        : TChild<I>(kind, std::move(core)), m_resource(Ref(r)), m_desc(d) {}
    ~TView() override { SafeRelease(m_resource); }
    void GetResource(ID3D11Resource** r) override { *r = Ref(m_resource); }
    void GetDesc(D* d) override { *d = m_desc; }
    ID3D11Resource* m_resource;
    D m_desc;
};
using CShaderResourceView = TView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
using CRenderTargetView = TView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
using CDepthStencilView = TView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;
using CUnorderedAccessView = TView<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC>;

// ---- Shaders and layouts ----
class IShaderData {
public:
    virtual const sbc::S_SHADER_INTERFACE& Interface() = 0;

protected:
    ~IShaderData() = default;
};
constexpr GUID kIidShaderData{0x71510000, 3, 0, {0, 0, 0, 0, 0, 0, 0, 0x7d}};

template <class I> class TShader final : public TChild<I>, public IShaderData {
public:
    TShader(const char* kind, std::shared_ptr<S_CORE> core, sbc::S_SHADER_INTERFACE s)
        : TChild<I>(kind, std::move(core)), m_interface(std::move(s)) {}
    const sbc::S_SHADER_INTERFACE& Interface() override { return m_interface; }

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override {
        if (iid == kIidShaderData) {
            *out = static_cast<IShaderData*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    sbc::S_SHADER_INTERFACE m_interface;
};

const sbc::S_SHADER_INTERFACE* InterfaceOf(IUnknown* shader) {
    if (!shader)
        return nullptr;
    void* out = nullptr;
    if (shader->QueryInterface(kIidShaderData, &out) != S_OK)
        return nullptr;
    return &static_cast<IShaderData*>(out)->Interface();
}

class CInputLayout final : public TChild<ID3D11InputLayout> {
public:
    using TChild::TChild;
};

// ---- States: identical descriptions share one object ----
template <class I, class D> class TState final : public TChild<I> {
public:
    TState(const char* kind, std::shared_ptr<S_CORE> core, const D& d)
        : TChild<I>(kind, std::move(core)), m_desc(d) {}
    void GetDesc(D* d) override { *d = m_desc; }
    uint32_t Release() override {
        std::lock_guard<std::recursive_mutex> lock(this->m_core->mutex);
        const uint32_t left = this->m_refs.fetch_sub(1) - 1;
        if (left == 0) {
            auto& v = this->m_core->states;
            v.erase(std::remove(v.begin(), v.end(), static_cast<IUnknown*>(static_cast<I*>(this))), v.end());
            delete this;
        }
        return left;
    }
    D m_desc;
};
using CBlendState = TState<ID3D11BlendState, D3D11_BLEND_DESC>;
using CDepthStencilState = TState<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
using CRasterizerState = TState<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using CSamplerState = TState<ID3D11SamplerState, D3D11_SAMPLER_DESC>;

// ---- Queries ----
class CQuery final : public TChild<ID3D11Query> {
public:
    CQuery(std::shared_ptr<S_CORE> core, const D3D11_QUERY_DESC& d)
        : TChild("Query", std::move(core)), m_desc(d) {}
    void GetDesc(D3D11_QUERY_DESC* d) override { *d = m_desc; }
    UINT GetDataSize() override {
        switch (m_desc.Query) {
        case D3D11_QUERY_EVENT:
            return sizeof(BOOL);
        case D3D11_QUERY_TIMESTAMP:
        case D3D11_QUERY_OCCLUSION:
            return sizeof(uint64_t);
        case D3D11_QUERY_TIMESTAMP_DISJOINT:
            return sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT);
        default:
            return sizeof(D3D11_QUERY_DATA_PIPELINE_STATISTICS);
        }
    }
    D3D11_QUERY_DESC m_desc;
    // Written only by the immediate context under its guard.
    bool m_issued = false;
    uint64_t m_retireAt = 0;
    uint64_t m_timestamp = 0;
    bool m_disjoint = false;
    D3D11_QUERY_DATA_PIPELINE_STATISTICS m_begin{}, m_result{};
};

// ---- Command lists ----
class CContext;
using FOp = std::function<void(CContext&)>;

class CCommandList final : public TChild<ID3D11CommandList> {
public:
    CCommandList(std::shared_ptr<S_CORE> core) : TChild("CommandList", std::move(core)) {}
    ~CCommandList() override {
        for (IUnknown* k : m_kept)
            k->Release();
    }
    std::vector<FOp> m_ops;
    std::vector<IUnknown*> m_kept;
};

// ---- Contexts ----
class CContext;

class CMultithread final : public ID3D10Multithread {
public:
    explicit CMultithread(CContext* c) : m_context(c) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    BOOL SetMultithreadProtected(BOOL on) override;
    BOOL GetMultithreadProtected() override;
    CContext* m_context;
};

class CAnnotation final : public ID3DUserDefinedAnnotation {
public:
    explicit CAnnotation(CContext* c) : m_context(c) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t BeginEvent(const char16_t* name) override;
    int32_t EndEvent() override;
    void SetMarker(const char16_t* name) override;
    CContext* m_context;
};

uint64_t Id(const IUnknown* o) {
    CTracked* t = Tracked(o);
    return t ? t->m_id : 0;
}

class CContext final : public TChild<ID3D11DeviceContext> {
public:
    CContext(std::shared_ptr<S_CORE> core, bool deferred)
        : TChild("DeviceContext", std::move(core)), m_deferred(deferred), m_multithread(this),
          m_annotation(this) {}
    ~CContext() override {
        ResetState();
        DropRecording();
    }

    // Detects two threads inside one context at once; with protection on, serialises them instead.
    class CGuard {
    public:
        explicit CGuard(CContext* c) : m_c(c) {
            if (c->m_protected.load()) {
                c->m_lock.lock();
                m_locked = true;
            }
            if (c->m_inUse.exchange(true))
                Face().Invalid("two threads inside context " + std::to_string(c->m_id));
        }
        ~CGuard() {
            m_c->m_inUse.store(false);
            if (m_locked)
                m_c->m_lock.unlock();
        }

    private:
        CContext* m_c;
        bool m_locked = false;
    };

    void Log(const char* call, std::vector<uint64_t> args, HRESULT hr = S_OK) {
        Face().Log(m_id, call, std::move(args), hr);
    }
    bool Deferred() const { return m_deferred; }
    void Defer(FOp op) { m_ops.push_back(std::move(op)); }
    void Keep(IUnknown* o) {
        if (o) {
            o->AddRef();
            m_kept.push_back(o);
        }
    }
    void DropRecording() {
        for (IUnknown* k : m_kept)
            k->Release();
        m_kept.clear();
        m_ops.clear();
        m_discarded.clear();
    }

    D3D11_DEVICE_CONTEXT_TYPE GetType() override {
        return m_deferred ? D3D11_DEVICE_CONTEXT_DEFERRED : D3D11_DEVICE_CONTEXT_IMMEDIATE;
    }

#define QH_DEFER(expr)                                                                                       \
    if (m_deferred) {                                                                                        \
        Defer([=](CContext& c) { c.expr; });                                                                 \
        return;                                                                                              \
    }

    void IASetInputLayout(ID3D11InputLayout* layout) override {
        CGuard g(this);
        Log("IASetInputLayout", {Id(layout)});
        Keep(layout);
        QH_DEFER(IASetInputLayout(layout));
    }
    void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override {
        CGuard g(this);
        std::vector<uint64_t> args{start, count};
        std::vector<ID3D11Buffer*> b(count);
        std::vector<UINT> s(count), o(count);
        for (UINT i = 0; i < count; ++i) {
            b[i] = buffers ? buffers[i] : nullptr;
            s[i] = strides ? strides[i] : 0;
            o[i] = offsets ? offsets[i] : 0;
            args.insert(args.end(), {Id(b[i]), s[i], o[i]});
            Keep(b[i]);
        }
        Log("IASetVertexBuffers", std::move(args));
        if (start + count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
            Face().Invalid("IASetVertexBuffers: slot out of range");
            return;
        }
        QH_DEFER(IASetVertexBuffers(start, count, b.data(), s.data(), o.data()));
        for (UINT i = 0; i < count; ++i) {
            SafeRelease(m_vertexBuffers[start + i]);
            m_vertexBuffers[start + i] = Ref(b[i]);
            m_vertexOffsets[start + i] = o[i];
        }
    }
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override {
        CGuard g(this);
        Log("IASetIndexBuffer", {Id(buffer), format, offset});
        Keep(buffer);
        if (buffer && format != DXGI_FORMAT_R16_UINT && format != DXGI_FORMAT_R32_UINT)
            Face().Invalid("IASetIndexBuffer: not an index format");
        QH_DEFER(IASetIndexBuffer(buffer, format, offset));
        SafeRelease(m_indexBuffer);
        m_indexBuffer = Ref(buffer);
        m_indexOffset = offset;
    }
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override {
        CGuard g(this);
        Log("IASetPrimitiveTopology", {topology});
        QH_DEFER(IASetPrimitiveTopology(topology));
        m_topology = topology;
    }
    template <class I>
    void SetShaderOf(const char* name, uint32_t stage, uint32_t programType, I* shader, UINT instances) {
        Log(name, {Id(shader)});
        Keep(shader);
        const sbc::S_SHADER_INTERFACE* s = InterfaceOf(shader);
        if (shader && (!s || s->programType != programType))
            Face().Invalid(std::string(name) + ": wrong program kind");
        if (instances)
            Face().Invalid(std::string(name) + ": class instances are not supported");
        m_shaders[stage] = shader;
    }
    void VSSetShader(ID3D11VertexShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("VSSetShader", 0, sbc::E_PROGRAM_VERTEX, s, n);
        QH_DEFER(VSSetShader(s, nullptr, 0));
    }
    void HSSetShader(ID3D11HullShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("HSSetShader", 1, sbc::E_PROGRAM_HULL, s, n);
        QH_DEFER(HSSetShader(s, nullptr, 0));
    }
    void DSSetShader(ID3D11DomainShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("DSSetShader", 2, sbc::E_PROGRAM_DOMAIN, s, n);
        QH_DEFER(DSSetShader(s, nullptr, 0));
    }
    void GSSetShader(ID3D11GeometryShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("GSSetShader", 3, sbc::E_PROGRAM_GEOMETRY, s, n);
        QH_DEFER(GSSetShader(s, nullptr, 0));
    }
    void PSSetShader(ID3D11PixelShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("PSSetShader", 4, sbc::E_PROGRAM_PIXEL, s, n);
        QH_DEFER(PSSetShader(s, nullptr, 0));
    }
    void CSSetShader(ID3D11ComputeShader* s, ID3D11ClassInstance* const*, UINT n) override {
        CGuard g(this);
        SetShaderOf("CSSetShader", 5, sbc::E_PROGRAM_COMPUTE, s, n);
        QH_DEFER(CSSetShader(s, nullptr, 0));
    }
    template <class T> std::vector<T*> Objects(UINT count, T* const* items, std::vector<uint64_t>& args) {
        std::vector<T*> v(count);
        for (UINT i = 0; i < count; ++i) {
            v[i] = items ? items[i] : nullptr;
            args.push_back(Id(v[i]));
            Keep(v[i]);
        }
        return v;
    }
    void SetShaderResources(UINT stage, UINT start, UINT count,
                            ID3D11ShaderResourceView* const* views) override {
        CGuard g(this);
        std::vector<uint64_t> args{stage, start, count};
        auto v = Objects(count, views, args);
        Log("SetShaderResources", std::move(args));
        if (stage > 5 || start + count > D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT)
            Face().Invalid("SetShaderResources: slot out of range");
        QH_DEFER(SetShaderResources(stage, start, count, v.data()));
    }
    void SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) override {
        CGuard g(this);
        std::vector<uint64_t> args{stage, start, count};
        auto v = Objects(count, samplers, args);
        Log("SetSamplers", std::move(args));
        if (stage > 5 || start + count > D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT)
            Face().Invalid("SetSamplers: slot out of range");
        QH_DEFER(SetSamplers(stage, start, count, v.data()));
    }
    void SetConstantBuffers(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers) override {
        CGuard g(this);
        std::vector<uint64_t> args{stage, start, count};
        auto v = Objects(count, buffers, args);
        Log("SetConstantBuffers", std::move(args));
        if (stage > 5 || start + count > D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT) {
            Face().Invalid("SetConstantBuffers: slot out of range");
            return;
        }
        QH_DEFER(SetConstantBuffers(stage, start, count, v.data()));
        for (UINT i = 0; i < count; ++i) {
            SafeRelease(m_constantBuffers[stage][start + i]);
            m_constantBuffers[stage][start + i] = Ref(v[i]);
        }
    }
    void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                   const UINT*) override {
        CGuard g(this);
        std::vector<uint64_t> args{start, count};
        auto v = Objects(count, views, args);
        Log("CSSetUnorderedAccessViews", std::move(args));
        if (start + count > D3D11_PS_CS_UAV_REGISTER_COUNT)
            Face().Invalid("CSSetUnorderedAccessViews: slot out of range");
        QH_DEFER(CSSetUnorderedAccessViews(start, count, v.data(), nullptr));
    }
    void SetTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth) {
        for (auto& t : m_targets)
            SafeRelease(t);
        SafeRelease(m_depth);
        for (UINT i = 0; i < count && i < 8; ++i)
            m_targets[i] = Ref(views ? views[i] : nullptr);
        m_depth = Ref(depth);
    }
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depth) override {
        CGuard g(this);
        std::vector<uint64_t> args{count};
        auto v = Objects(count, views, args);
        args.push_back(Id(depth));
        Keep(depth);
        Log("OMSetRenderTargets", std::move(args));
        if (count > 8)
            Face().Invalid("OMSetRenderTargets: more than eight targets");
        SetTargets(std::min(count, 8u), v.data(), depth);
        QH_DEFER(OMSetRenderTargets(count, v.data(), depth));
    }
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                   ID3D11DepthStencilView* depth, UINT uavStart,
                                                   UINT uavCount, ID3D11UnorderedAccessView* const* uavs,
                                                   const UINT*) override {
        CGuard g(this);
        std::vector<uint64_t> args{count};
        auto v = Objects(count, views, args);
        args.push_back(Id(depth));
        Keep(depth);
        args.insert(args.end(), {uavStart, uavCount});
        auto u = Objects(uavCount, uavs, args);
        Log("OMSetRenderTargetsAndUnorderedAccessViews", std::move(args));
        SetTargets(std::min(count, 8u), v.data(), depth);
        QH_DEFER(OMSetRenderTargetsAndUnorderedAccessViews(count, v.data(), depth, uavStart, uavCount,
                                                           u.data(), nullptr));
    }
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                            ID3D11DepthStencilView** depth) override {
        CGuard g(this);
        Log("OMGetRenderTargets", {count});
        for (UINT i = 0; views && i < count; ++i)
            views[i] = i < 8 ? Ref(m_targets[i]) : nullptr;
        if (depth)
            *depth = Ref(m_depth);
    }
    void OMSetBlendState(ID3D11BlendState* state, const float factor[4], UINT mask) override {
        CGuard g(this);
        Log("OMSetBlendState", {Id(state), factor ? 1u : 0u, mask});
        Keep(state);
        QH_DEFER(OMSetBlendState(state, nullptr, mask));
    }
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT ref) override {
        CGuard g(this);
        Log("OMSetDepthStencilState", {Id(state), ref});
        Keep(state);
        QH_DEFER(OMSetDepthStencilState(state, ref));
    }
    void RSSetState(ID3D11RasterizerState* state) override {
        CGuard g(this);
        Log("RSSetState", {Id(state)});
        Keep(state);
        QH_DEFER(RSSetState(state));
    }
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* vp) override {
        CGuard g(this);
        std::vector<uint64_t> args{count};
        std::vector<D3D11_VIEWPORT> v(vp, vp + count);
        for (const D3D11_VIEWPORT& x : v)
            args.insert(args.end(), {FloatBits(x.TopLeftX), FloatBits(x.TopLeftY), FloatBits(x.Width),
                                     FloatBits(x.Height), FloatBits(x.MinDepth), FloatBits(x.MaxDepth)});
        Log("RSSetViewports", std::move(args));
        QH_DEFER(RSSetViewports(count, v.data()));
    }
    void RSSetScissorRects(UINT count, const D3D11_RECT* rects) override {
        CGuard g(this);
        std::vector<uint64_t> args{count};
        std::vector<D3D11_RECT> v(rects, rects + count);
        for (const D3D11_RECT& r : v)
            args.insert(args.end(), {uint64_t(uint32_t(r.left)), uint64_t(uint32_t(r.top)),
                                     uint64_t(uint32_t(r.right)), uint64_t(uint32_t(r.bottom))});
        Log("RSSetScissorRects", std::move(args));
        QH_DEFER(RSSetScissorRects(count, v.data()));
    }
    void SOSetTargets(UINT count, ID3D11Buffer* const* targets, const UINT* offsets) override {
        CGuard g(this);
        std::vector<uint64_t> args{count};
        auto v = Objects(count, targets, args);
        std::vector<UINT> o(count);
        for (UINT i = 0; i < count; ++i) {
            o[i] = offsets ? offsets[i] : 0;
            args.push_back(o[i]);
        }
        Log("SOSetTargets", std::move(args));
        QH_DEFER(SOSetTargets(count, v.data(), o.data()));
    }

    static std::vector<uint8_t> BytesFrom(ID3D11Buffer* buffer, uint32_t offset) {
        std::vector<uint8_t> bytes = ResourceBytesOf(buffer);
        if (offset >= bytes.size())
            return {};
        return std::vector<uint8_t>(bytes.begin() + offset, bytes.end());
    }
    static std::vector<uint8_t> ResourceBytesOf(ID3D11Buffer* buffer) {
        IResourceData* r = DataOf(buffer);
        if (!r)
            return {};
        std::lock_guard<std::mutex> lock(r->Data().mutex);
        return r->Data().subs[0].bytes;
    }
    void Snapshot(const char* call, std::vector<uint64_t> args) {
        if (!Face().m_snapshotDraws.load())
            return;
        S_DRAW_SNAPSHOT s;
        s.context = m_id;
        s.call = call;
        s.args = std::move(args);
        s.topology = m_topology;
        for (int i = 0; i < 6; ++i) {
            const sbc::S_SHADER_INTERFACE* in = InterfaceOf(m_shaders[i]);
            s.shaders[i] = in ? in->identity : std::string();
        }
        for (int i = 0; i < 2; ++i)
            s.vertexBytes[i] = BytesFrom(m_vertexBuffers[i], m_vertexOffsets[i]);
        s.indexBytes = BytesFrom(m_indexBuffer, m_indexOffset);
        for (uint32_t stage = 0; stage < 6; ++stage)
            for (uint32_t slot = 0; slot < 14; ++slot)
                if (m_constantBuffers[stage][slot])
                    s.constants.push_back({stage, slot, ResourceBytesOf(m_constantBuffers[stage][slot])});
        Face().AddSnapshot(std::move(s));
    }
    // Work reaching the immediate context advances the virtual GPU clock and the statistics.
    void CountDraw(uint64_t vertices, uint64_t instances) {
        m_gpuClock += kDrawCost;
        const uint64_t v = vertices * std::max<uint64_t>(instances, 1);
        m_stats.IAVertices += v;
        m_stats.VSInvocations += v;
        uint64_t prims = 0;
        switch (m_topology) {
        case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
            prims = v;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
            prims = v / 2;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
            prims = vertices > 1 ? (vertices - 1) * std::max<uint64_t>(instances, 1) : 0;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
            prims = v / 3;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
            prims = vertices > 2 ? (vertices - 2) * std::max<uint64_t>(instances, 1) : 0;
            break;
        default:
            if (m_topology >= 33 && m_topology <= 64) {
                prims = v / (m_topology - 32);
                m_stats.HSInvocations += prims;
                m_stats.DSInvocations += prims;
            }
            break;
        }
        m_stats.IAPrimitives += prims;
        m_stats.CInvocations += prims;
        if (m_shaders[3]) {
            m_stats.GSInvocations += prims;
            m_stats.GSPrimitives += prims;
        }
    }
    void Draw(UINT count, UINT start) override {
        CGuard g(this);
        Log("Draw", {count, start});
        QH_DEFER(Draw(count, start));
        CountDraw(count, 1);
        Snapshot("Draw", {count, start});
    }
    void DrawIndexed(UINT count, UINT start, int32_t base) override {
        CGuard g(this);
        Log("DrawIndexed", {count, start, uint64_t(uint32_t(base))});
        QH_DEFER(DrawIndexed(count, start, base));
        CountDraw(count, 1);
        Snapshot("DrawIndexed", {count, start, uint64_t(uint32_t(base))});
    }
    void DrawInstanced(UINT count, UINT instances, UINT start, UINT startInstance) override {
        CGuard g(this);
        Log("DrawInstanced", {count, instances, start, startInstance});
        QH_DEFER(DrawInstanced(count, instances, start, startInstance));
        CountDraw(count, instances);
        Snapshot("DrawInstanced", {count, instances, start, startInstance});
    }
    void DrawIndexedInstanced(UINT count, UINT instances, UINT start, int32_t base,
                              UINT startInstance) override {
        CGuard g(this);
        Log("DrawIndexedInstanced", {count, instances, start, uint64_t(uint32_t(base)), startInstance});
        QH_DEFER(DrawIndexedInstanced(count, instances, start, base, startInstance));
        CountDraw(count, instances);
        Snapshot("DrawIndexedInstanced", {count, instances, start, uint64_t(uint32_t(base)), startInstance});
    }
    void DrawInstancedIndirect(ID3D11Buffer* args, UINT offset) override {
        CGuard g(this);
        Log("DrawInstancedIndirect", {Id(args), offset});
        Keep(args);
        QH_DEFER(DrawInstancedIndirect(args, offset));
        m_gpuClock += kDrawCost;
    }
    void DrawIndexedInstancedIndirect(ID3D11Buffer* args, UINT offset) override {
        CGuard g(this);
        Log("DrawIndexedInstancedIndirect", {Id(args), offset});
        Keep(args);
        QH_DEFER(DrawIndexedInstancedIndirect(args, offset));
        m_gpuClock += kDrawCost;
    }
    void DrawAuto() override {
        CGuard g(this);
        Log("DrawAuto", {});
        QH_DEFER(DrawAuto());
        m_gpuClock += kDrawCost;
    }
    void Dispatch(UINT x, UINT y, UINT z) override {
        CGuard g(this);
        Log("Dispatch", {x, y, z});
        QH_DEFER(Dispatch(x, y, z));
        m_gpuClock += kDispatchCost;
        Snapshot("Dispatch", {x, y, z});
        uint64_t group = 1;
        if (const sbc::S_SHADER_INTERFACE* s = InterfaceOf(m_shaders[5]))
            group = uint64_t(s->threadGroup[0]) * s->threadGroup[1] * s->threadGroup[2];
        m_stats.CSInvocations += uint64_t(x) * y * z * group;
    }

    HRESULT Map(ID3D11Resource* resource, UINT sub, D3D11_MAP type, UINT flags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT sub) override;

    static bool CopyCompatible(S_RESOURCE_DATA& d, S_RESOURCE_DATA& s, D3D11_RESOURCE_DIMENSION dd,
                               D3D11_RESOURCE_DIMENSION sd) {
        if (dd != sd || d.subs.size() != s.subs.size())
            return false;
        for (size_t i = 0; i < d.subs.size(); ++i)
            if (d.subs[i].size != s.subs[i].size)
                return false;
        return dd == D3D11_RESOURCE_DIMENSION_BUFFER ||
               FormatInfo(d.format).family == FormatInfo(s.format).family;
    }
    void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override {
        CGuard g(this);
        Log("CopyResource", {Id(dst), Id(src)});
        Keep(dst);
        Keep(src);
        QH_DEFER(CopyResource(dst, src));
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
    void CopySubresourceRegion(ID3D11Resource* dst, UINT dstSub, UINT x, UINT y, UINT z, ID3D11Resource* src,
                               UINT srcSub, const D3D11_BOX* box) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth,
                               uint8_t stencil) override;

    void Begin(ID3D11Asynchronous* query) override {
        CGuard g(this);
        Log("Begin", {Id(query)});
        Keep(query);
        QH_DEFER(Begin(query));
        auto* q = static_cast<CQuery*>(static_cast<ID3D11Query*>(query));
        if (q->m_desc.Query == D3D11_QUERY_PIPELINE_STATISTICS)
            q->m_begin = m_stats;
        q->m_issued = false;
    }
    void End(ID3D11Asynchronous* query) override {
        CGuard g(this);
        Log("End", {Id(query)});
        Keep(query);
        QH_DEFER(End(query));
        auto* q = static_cast<CQuery*>(static_cast<ID3D11Query*>(query));
        q->m_issued = true;
        q->m_retireAt = m_boundaries + Face().m_gpuLatency.load();
        q->m_timestamp = m_gpuClock;
        if (q->m_desc.Query == D3D11_QUERY_TIMESTAMP_DISJOINT)
            q->m_disjoint = Face().m_forceDisjoint.exchange(false);
        if (q->m_desc.Query == D3D11_QUERY_PIPELINE_STATISTICS) {
            const uint64_t* a = &q->m_begin.IAVertices;
            const uint64_t* b = &m_stats.IAVertices;
            uint64_t* r = &q->m_result.IAVertices;
            for (int i = 0; i < 11; ++i)
                r[i] = b[i] - a[i];
        }
    }
    HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) override {
        CGuard g(this);
        HRESULT hr = S_OK;
        auto* q = static_cast<CQuery*>(static_cast<ID3D11Query*>(query));
        if (m_deferred || !q) {
            hr = DXGI_ERROR_INVALID_CALL;
        } else if (HRESULT f = Face().Fault("GetData"); FAILED(f)) {
            hr = f;
        } else if (!q->m_issued || m_boundaries < q->m_retireAt) {
            hr = S_FALSE;
        } else if (data && size != q->GetDataSize()) {
            hr = E_INVALIDARG;
        } else if (data) {
            switch (q->m_desc.Query) {
            case D3D11_QUERY_EVENT: {
                const BOOL done = 1;
                std::memcpy(data, &done, sizeof done);
                break;
            }
            case D3D11_QUERY_TIMESTAMP:
            case D3D11_QUERY_OCCLUSION:
                std::memcpy(data, &q->m_timestamp, 8);
                break;
            case D3D11_QUERY_TIMESTAMP_DISJOINT: {
                const D3D11_QUERY_DATA_TIMESTAMP_DISJOINT d{kTimestampFrequency, q->m_disjoint ? 1 : 0};
                std::memcpy(data, &d, sizeof d);
                break;
            }
            default:
                std::memcpy(data, &q->m_result, sizeof q->m_result);
                break;
            }
        }
        Log("GetData", {Id(query), size, flags}, hr);
        return hr;
    }
    void Flush() override {
        CGuard g(this);
        Log("Flush", {});
        if (!m_deferred)
            ++m_boundaries;
    }
    HRESULT FinishCommandList(BOOL restore, ID3D11CommandList** out) override {
        CGuard g(this);
        HRESULT hr = Face().Fault("FinishCommandList");
        if (SUCCEEDED(hr) && (!m_deferred || !out))
            hr = DXGI_ERROR_INVALID_CALL;
        if (SUCCEEDED(hr) && restore)
            Face().Invalid("FinishCommandList: restore state is not supported");
        if (FAILED(hr)) {
            Log("FinishCommandList", {uint64_t(restore)}, hr);
            if (out)
                *out = nullptr;
            return hr;
        }
        auto* list = new CCommandList(m_core);
        list->m_ops = std::move(m_ops);
        list->m_kept = std::move(m_kept);
        m_ops.clear();
        m_kept.clear();
        m_discarded.clear();
        ResetState();
        *out = list;
        Log("FinishCommandList", {uint64_t(restore), list->m_id}, hr);
        return hr;
    }
    void ExecuteCommandList(ID3D11CommandList* list, BOOL restore) override {
        {
            CGuard g(this);
            Log("ExecuteCommandList", {Id(list), uint64_t(restore)});
            if (m_deferred) {
                Face().Invalid("ExecuteCommandList on a deferred context");
                return;
            }
        }
        auto* l = static_cast<CCommandList*>(list);
        for (FOp& op : l->m_ops)
            op(*this);
        CGuard g(this);
        ResetState();
    }
    void ResetState() {
        for (auto& b : m_vertexBuffers)
            SafeRelease(b);
        SafeRelease(m_indexBuffer);
        for (auto& stage : m_constantBuffers)
            for (auto& b : stage)
                SafeRelease(b);
        for (auto& t : m_targets)
            SafeRelease(t);
        SafeRelease(m_depth);
        for (auto& s : m_shaders)
            s = nullptr;
        m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    }
    void Boundary() {
        ++m_boundaries;
    }

    bool m_deferred;
    CMultithread m_multithread;
    CAnnotation m_annotation;
    std::atomic<bool> m_protected{false};
    std::atomic<bool> m_inUse{false};
    std::recursive_mutex m_lock;
    std::vector<FOp> m_ops;
    std::vector<IUnknown*> m_kept;
    std::vector<IResourceData*> m_discarded; // resources mapped with discard in this command list
    ID3D11Buffer* m_vertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT m_vertexOffsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11Buffer* m_indexBuffer = nullptr;
    UINT m_indexOffset = 0;
    ID3D11Buffer* m_constantBuffers[6][D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
    ID3D11RenderTargetView* m_targets[8] = {};
    ID3D11DepthStencilView* m_depth = nullptr;
    IUnknown* m_shaders[6] = {}; // not referenced: only for checks and statistics
    D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    uint64_t m_gpuClock = 0;
    uint64_t m_boundaries = 0;
    D3D11_QUERY_DATA_PIPELINE_STATISTICS m_stats{};
    // Map data of a deferred context, captured at Unmap.
    struct S_PENDING_MAP {
        IResourceData* resource;
        UINT sub;
        std::shared_ptr<std::vector<uint8_t>> bytes;
    };
    std::vector<S_PENDING_MAP> m_pendingMaps;

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override {
        if (iid == IID_ID3D10Multithread && !m_deferred) {
            AddRef();
            *out = static_cast<ID3D10Multithread*>(&m_multithread);
            return S_OK;
        }
        if (iid == IID_ID3DUserDefinedAnnotation) {
            AddRef();
            *out = static_cast<ID3DUserDefinedAnnotation*>(&m_annotation);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
};
#undef QH_DEFER

HRESULT CMultithread::QueryInterface(const GUID& iid, void** out) {
    return m_context->QueryInterface(iid, out);
}
uint32_t CMultithread::AddRef() {
    return m_context->AddRef();
}
uint32_t CMultithread::Release() {
    return m_context->Release();
}
BOOL CMultithread::SetMultithreadProtected(BOOL on) {
    const bool was = m_context->m_protected.exchange(on != 0);
    Face().Log(m_context->m_id, "SetMultithreadProtected", {uint64_t(on)}, S_OK);
    return was ? 1 : 0;
}
BOOL CMultithread::GetMultithreadProtected() {
    return m_context->m_protected.load() ? 1 : 0;
}

std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s)
        out.push_back(*s < 128 ? char(*s) : '?');
    return out;
}
HRESULT CAnnotation::QueryInterface(const GUID& iid, void** out) {
    return m_context->QueryInterface(iid, out);
}
uint32_t CAnnotation::AddRef() {
    return m_context->AddRef();
}
uint32_t CAnnotation::Release() {
    return m_context->Release();
}
int32_t CAnnotation::BeginEvent(const char16_t* name) {
    Face().Log(m_context->m_id, "BeginEvent", {std::hash<std::string>{}(Narrow(name))}, S_OK);
    return 0;
}
int32_t CAnnotation::EndEvent() {
    Face().Log(m_context->m_id, "EndEvent", {}, S_OK);
    return 0;
}
void CAnnotation::SetMarker(const char16_t* name) {
    Face().Log(m_context->m_id, "SetMarker", {std::hash<std::string>{}(Narrow(name))}, S_OK);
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
        b.top > b.bottom || b.front > b.back || x + (b.right - b.left) > ds.width ||
        y + (b.bottom - b.top) > ds.height || z + (b.back - b.front) > ds.depth ||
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
        for (uint32_t at = 0; at + bytes <= r->Data().subs[sub].size; at += bytes)
            std::memcpy(p + at, texel, bytes);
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

// ---- DXGI ----
struct S_MONITOR {
    D3D11_RECT desktop;
};

class CAdapter;

class COutput final : public TObject<IDXGIOutput> {
public:
    COutput(CAdapter* adapter, uint32_t index, D3D11_RECT desktop)
        : TObject("Output"), m_adapter(adapter), m_index(index), m_desktop(desktop) {}
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override {
        if (!desc)
            return E_INVALIDARG;
        *desc = {};
        const char* name = m_index == 0 ? "\\\\.\\DISPLAY1" : "\\\\.\\DISPLAY2";
        for (int i = 0; name[i] && i < 31; ++i)
            desc->DeviceName[i] = char16_t(name[i]);
        desc->DesktopCoordinates = m_desktop;
        desc->AttachedToDesktop = 1;
        desc->Rotation = 1;
        desc->Monitor = reinterpret_cast<HMONITOR>(uintptr_t(0x1000 + m_index));
        return S_OK;
    }
    static bool ModeFormat(DXGI_FORMAT f) {
        return f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB ||
               f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
               f == DXGI_FORMAT_R10G10B10A2_UNORM;
    }
    std::vector<DXGI_MODE_DESC> Modes(DXGI_FORMAT format) const {
        static const uint32_t sizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                            {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080},
                                            {2560, 1440}, {3840, 2160}};
        std::vector<DXGI_MODE_DESC> modes;
        if (!ModeFormat(format))
            return modes;
        for (const auto& s : sizes) {
            DXGI_MODE_DESC m;
            m.Width = s[0];
            m.Height = s[1];
            m.RefreshRate = {Face().m_refreshNumerator.load(), Face().m_refreshDenominator.load()};
            m.Format = format;
            modes.push_back(m);
        }
        return modes;
    }
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) override {
        if (!count)
            return E_INVALIDARG;
        if (Face().m_modeListUnavailable.load())
            return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
        const std::vector<DXGI_MODE_DESC> all = Modes(format);
        if (!modes) {
            *count = UINT(all.size());
            return S_OK;
        }
        const UINT n = std::min<UINT>(*count, UINT(all.size()));
        std::copy(all.begin(), all.begin() + n, modes);
        *count = n;
        return n < all.size() ? DXGI_ERROR_WAS_STILL_DRAWING : S_OK; // list larger than the caller's array
    }
    HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest, IUnknown*) override {
        if (!mode || !closest)
            return E_INVALIDARG;
        const DXGI_FORMAT f = mode->Format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_B8G8R8A8_UNORM : mode->Format;
        const std::vector<DXGI_MODE_DESC> all = Modes(f);
        if (all.empty())
            return DXGI_ERROR_NOT_FOUND;
        int64_t best = -1;
        for (const DXGI_MODE_DESC& m : all) {
            const int64_t d =
                std::llabs(int64_t(m.Width) - mode->Width) + std::llabs(int64_t(m.Height) - mode->Height);
            if (best < 0 || d < best) {
                best = d;
                *closest = m;
            }
        }
        return S_OK;
    }
    HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) override {
        if (!caps)
            return E_INVALIDARG;
        *caps = {};
        caps->ScaleAndOffsetSupported = 0;
        caps->MaxConvertedValue = 1.0f;
        caps->MinConvertedValue = 0.0f;
        caps->NumGammaControlPoints = std::min<uint32_t>(Face().m_gammaPoints.load(), 1025);
        for (UINT i = 0; i < caps->NumGammaControlPoints; ++i)
            caps->ControlPointPositions[i] =
                caps->NumGammaControlPoints > 1 ? float(i) / float(caps->NumGammaControlPoints - 1) : 0.0f;
        return S_OK;
    }
    HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) override;
    HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* gamma) override;
    CAdapter* m_adapter;
    std::mutex m_gammaMutex;
    std::unique_ptr<DXGI_GAMMA_CONTROL> m_gamma; // the last ramp set; none until then
    uint32_t m_index;
    D3D11_RECT m_desktop;
    std::atomic<bool> m_fullscreenOwner{false};
};

class CFactory;

class CAdapter final : public TObject<IDXGIAdapter> {
public:
    explicit CAdapter(CFactory* factory);
    ~CAdapter() override {
        for (COutput* o : m_outputs)
            o->Release();
    }
    HRESULT GetParent(const GUID& iid, void** parent) override;
    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override {
        if (!output)
            return E_INVALIDARG;
        if (index >= m_outputs.size()) {
            *output = nullptr;
            return DXGI_ERROR_NOT_FOUND;
        }
        *output = Ref(m_outputs[index]);
        return S_OK;
    }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override {
        if (!desc)
            return E_INVALIDARG;
        *desc = {};
        const char* name = "Recording Device";
        for (int i = 0; name[i]; ++i)
            desc->Description[i] = char16_t(name[i]);
        desc->DedicatedVideoMemory = size_t(2048) << 20;
        desc->SharedSystemMemory = size_t(4096) << 20;
        desc->AdapterLuid = 1;
        return S_OK;
    }
    CFactory* m_factory; // not referenced: the factory outlives its adapter through the adapter's parent link
    std::vector<COutput*> m_outputs;
};

class CSwapChain;

class CFactory final : public TObject<IDXGIFactory> {
public:
    CFactory() : TObject("Factory") { m_adapter = new CAdapter(this); }
    ~CFactory() override { m_adapter->Release(); }
    HRESULT GetParent(const GUID&, void** parent) override {
        if (parent)
            *parent = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override {
        if (!adapter)
            return E_INVALIDARG;
        if (index > 0) {
            *adapter = nullptr;
            return DXGI_ERROR_NOT_FOUND;
        }
        *adapter = Ref(m_adapter);
        return S_OK;
    }
    HRESULT MakeWindowAssociation(HWND window, UINT flags) override {
        Face().Log(0, "MakeWindowAssociation", {uint64_t(uintptr_t(window)), flags}, S_OK);
        return S_OK;
    }
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                            IDXGISwapChain** swapChain) override;
    CAdapter* m_adapter;
};

CAdapter::CAdapter(CFactory* factory) : TObject("Adapter"), m_factory(factory) {
    m_outputs.push_back(new COutput(this, 0, {0, 0, 1920, 1080}));
}
HRESULT CAdapter::GetParent(const GUID& iid, void** parent) {
    if (!parent)
        return E_INVALIDARG;
    if (iid == IID_IDXGIFactory) {
        *parent = static_cast<IDXGIFactory*>(Ref(m_factory));
        return S_OK;
    }
    *parent = nullptr;
    return E_NOINTERFACE;
}
HRESULT COutput::GetParent(const GUID& iid, void** parent) {
    if (!parent)
        return E_INVALIDARG;
    if (iid == IID_IUnknown) {
        *parent = static_cast<IUnknown*>(static_cast<IDXGIAdapter*>(Ref(m_adapter)));
        return S_OK;
    }
    *parent = nullptr;
    return E_NOINTERFACE;
}

// The adapter is process-wide: every factory and device reports the same one.
CFactory* SharedFactory() {
    static CFactory* factory = new CFactory(); // intentionally never destroyed: outlives every device
    return factory;
}

// ---- Device ----
class CDevice;

class CDxgiDevice final : public IDXGIDevice1 {
public:
    explicit CDxgiDevice(CDevice* d) : m_device(d) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetParent(const GUID& iid, void** parent) override {
        return SharedFactory()->m_adapter->QueryInterface(iid, parent);
    }
    HRESULT GetAdapter(IDXGIAdapter** adapter) override {
        if (!adapter)
            return E_INVALIDARG;
        *adapter = Ref(static_cast<IDXGIAdapter*>(SharedFactory()->m_adapter));
        return S_OK;
    }
    CDevice* m_device;
};

bool ValidUsage(D3D11_USAGE usage, UINT bind, UINT cpu, bool hasData) {
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        return cpu == 0;
    case D3D11_USAGE_IMMUTABLE:
        return cpu == 0 && hasData &&
               !(bind & (D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_RENDER_TARGET |
                         D3D11_BIND_DEPTH_STENCIL));
    case D3D11_USAGE_DYNAMIC:
        return cpu == D3D11_CPU_ACCESS_WRITE &&
               !(bind & (D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_RENDER_TARGET |
                         D3D11_BIND_DEPTH_STENCIL));
    case D3D11_USAGE_STAGING:
        return bind == 0 && cpu != 0 && (cpu & ~(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) == 0;
    }
    return false;
}

bool IsDepthFamily(DXGI_FORMAT f) {
    const DXGI_FORMAT fam = FormatInfo(f).family;
    return fam == DXGI_FORMAT_R32G8X24_TYPELESS || fam == DXGI_FORMAT_R24G8_TYPELESS ||
           fam == DXGI_FORMAT_R32_TYPELESS || fam == DXGI_FORMAT_R16_TYPELESS;
}

bool SameSemantic(const char* a, const std::string& b) {
    if (!a)
        return false;
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return !a[i] && i == b.size();
}

class CDevice final : public TObject<ID3D11Device> {
public:
    CDevice(UINT flags, D3D_FEATURE_LEVEL level) : TObject("Device"), m_dxgi(this) {
        m_core = std::make_shared<S_CORE>();
        m_core->device = this;
        m_core->createFlags = flags;
        m_core->level = level;
        m_immediate = new CContext(m_core, false);
    }
    ~CDevice() override {
        {
            std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
            m_core->device = nullptr;
        }
        m_immediate->Release();
    }

    HRESULT Fail(const char* call, HRESULT hr, const std::string& why) {
        if (!why.empty())
            Face().Invalid(std::string(call) + ": " + why);
        Face().Log(0, call, {}, hr);
        return hr;
    }
    template <class T> HRESULT Done(const char* call, T* object, T** out) {
        Face().Log(0, call, {Id(object)}, S_OK);
        if (out)
            *out = object;
        else
            object->Release();
        return S_OK;
    }

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                         ID3D11Buffer** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateBuffer"); FAILED(f))
            return Fail("CreateBuffer", f, "");
        if (!desc || desc->ByteWidth == 0)
            return Fail("CreateBuffer", E_INVALIDARG, "no description or zero size");
        const D3D11_BUFFER_DESC& d = *desc;
        if (!ValidUsage(d.Usage, d.BindFlags, d.CPUAccessFlags, initial && initial->pSysMem))
            return Fail("CreateBuffer", E_INVALIDARG, "usage, bind and CPU access do not agree");
        if (d.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL))
            return Fail("CreateBuffer", E_INVALIDARG, "buffers cannot be render or depth targets");
        if ((d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) &&
            (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 ||
             d.ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16))
            return Fail("CreateBuffer", E_INVALIDARG, "constant buffer size or binding");
        if (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) {
            if (d.StructureByteStride == 0 || d.StructureByteStride % 4 != 0 ||
                d.StructureByteStride > 2048 || d.ByteWidth % d.StructureByteStride != 0 ||
                (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS))
                return Fail("CreateBuffer", E_INVALIDARG, "structured buffer stride");
        }
        if (d.ByteWidth > (128u << 20) * 16)
            return Fail("CreateBuffer", E_OUTOFMEMORY, "");
        auto* b = new CBuffer(m_core, d);
        if (initial && initial->pSysMem)
            std::memcpy(b->Data().Touch(0), initial->pSysMem, d.ByteWidth);
        return Done<ID3D11Buffer>("CreateBuffer", b, out);
    }

    std::string CheckTexture(DXGI_FORMAT format, UINT w, UINT h, UINT depth, UINT& mips, UINT arraySize,
                             DXGI_SAMPLE_DESC sample, D3D11_USAGE usage, UINT bind, UINT cpu, UINT misc,
                             bool hasData, bool volume) {
        const S_FORMAT_INFO& info = FormatInfo(format);
        if (!info.known)
            return "unknown format";
        const UINT maxDim =
            volume ? D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION : D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
        if (w == 0 || h == 0 || depth == 0 || w > maxDim || h > maxDim || depth > maxDim)
            return "size out of range";
        if (arraySize == 0 || arraySize > D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION)
            return "array size out of range";
        const UINT full = FullMipCount(w, h, volume ? depth : 1);
        if (mips == 0)
            mips = full;
        if (mips > full)
            return "more mips than the size allows";
        if (!ValidUsage(usage, bind, cpu, hasData))
            return "usage, bind and CPU access do not agree";
        if (info.compressed &&
            (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS)))
            return "compressed formats cannot be targets";
        if (info.depth && (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)))
            return "a depth format cannot be a render target";
        if (info.depth && (bind & D3D11_BIND_SHADER_RESOURCE))
            return "a typed depth format cannot be read by shaders";
        if ((bind & D3D11_BIND_DEPTH_STENCIL) && (!IsDepthFamily(format) || volume))
            return "format cannot be a depth target";
        if ((misc & D3D11_RESOURCE_MISC_TEXTURECUBE) && (arraySize % 6 != 0 || w != h))
            return "cube textures need square faces and a multiple of six slices";
        if (sample.Count == 0 || sample.Count > 8 || (sample.Count & (sample.Count - 1)))
            return "sample count";
        if (sample.Count > 1) {
            // A typeless resource takes the levels of a renderable format of its family (its views are
            // typed).
            UINT levels = 0;
            if (info.typeless) {
                for (UINT f = 1; f < 256 && levels == 0; ++f)
                    if (f != UINT(format) && FormatInfo(DXGI_FORMAT(f)).known &&
                        FormatInfo(DXGI_FORMAT(f)).family == format)
                        CheckQuality(DXGI_FORMAT(f), sample.Count, &levels);
            } else {
                CheckQuality(format, sample.Count, &levels);
            }
            if (sample.Quality >= levels)
                return "sample quality above the reported levels";
            if (mips != 1)
                return "a multisampled resource accepts only mip 0";
            if (usage != D3D11_USAGE_DEFAULT || (bind & D3D11_BIND_UNORDERED_ACCESS))
                return "multisampled resources must be default usage without unordered access";
        } else if (sample.Quality != 0) {
            return "sample quality without multisampling";
        }
        return {};
    }

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture2D** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateTexture2D"); FAILED(f))
            return Fail("CreateTexture2D", f, "");
        if (!desc)
            return Fail("CreateTexture2D", E_INVALIDARG, "no description");
        D3D11_TEXTURE2D_DESC d = *desc;
        const std::string why =
            CheckTexture(d.Format, d.Width, d.Height, 1, d.MipLevels, d.ArraySize, d.SampleDesc, d.Usage,
                         d.BindFlags, d.CPUAccessFlags, d.MiscFlags, initial && initial->pSysMem, false);
        if (!why.empty())
            return Fail("CreateTexture2D", E_INVALIDARG, why);
        auto* t = new CTexture2D(m_core, d);
        if (initial)
            CopyInitial(t->Data(), initial, d.Format);
        return Done<ID3D11Texture2D>("CreateTexture2D", t, out);
    }
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                            ID3D11Texture3D** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateTexture3D"); FAILED(f))
            return Fail("CreateTexture3D", f, "");
        if (!desc)
            return Fail("CreateTexture3D", E_INVALIDARG, "no description");
        D3D11_TEXTURE3D_DESC d = *desc;
        const std::string why =
            CheckTexture(d.Format, d.Width, d.Height, d.Depth, d.MipLevels, 1, DXGI_SAMPLE_DESC{}, d.Usage,
                         d.BindFlags, d.CPUAccessFlags, d.MiscFlags, initial && initial->pSysMem, true);
        if (!why.empty() || (d.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE))
            return Fail("CreateTexture3D", E_INVALIDARG,
                        why.empty() ? "volume textures cannot be cubes" : why);
        auto* t = new CTexture3D(m_core, d);
        if (initial)
            CopyInitial(t->Data(), initial, d.Format);
        return Done<ID3D11Texture3D>("CreateTexture3D", t, out);
    }
    static void CopyInitial(S_RESOURCE_DATA& data, const D3D11_SUBRESOURCE_DATA* initial,
                            DXGI_FORMAT format) {
        for (size_t i = 0; i < data.subs.size(); ++i) {
            const D3D11_SUBRESOURCE_DATA& in = initial[i];
            if (!in.pSysMem)
                continue;
            S_SUBRESOURCE& s = data.subs[i];
            uint8_t* out = data.Touch(uint32_t(i));
            const uint32_t rows = RowCount(format, s.height);
            for (uint32_t z = 0; z < s.depth; ++z)
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(out + size_t(z) * s.depthPitch + size_t(r) * s.rowPitch,
                                static_cast<const uint8_t*>(in.pSysMem) + size_t(z) * in.SysMemSlicePitch +
                                    size_t(r) * in.SysMemPitch,
                                s.rowPitch);
        }
    }

    // Dimension, format and array size of a resource, for view checks.
    struct S_RES_INFO {
        D3D11_RESOURCE_DIMENSION dim = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT bind = 0, misc = 0, mips = 1, slices = 1, samples = 1, width = 0, depth = 1, stride = 0;
    };
    static S_RES_INFO Describe(ID3D11Resource* r) {
        S_RES_INFO i;
        if (!r)
            return i;
        r->GetType(&i.dim);
        if (i.dim == D3D11_RESOURCE_DIMENSION_BUFFER) {
            D3D11_BUFFER_DESC d;
            static_cast<ID3D11Buffer*>(r)->GetDesc(&d);
            i.bind = d.BindFlags, i.misc = d.MiscFlags, i.width = d.ByteWidth,
            i.stride = d.StructureByteStride;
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
    static bool ViewFormatOk(const S_RES_INFO& r, DXGI_FORMAT view) {
        if (r.dim == D3D11_RESOURCE_DIMENSION_BUFFER)
            return true;
        return view != DXGI_FORMAT_UNKNOWN && !FormatInfo(view).typeless && SameFamily(r.format, view);
    }
    static bool MipRange(UINT most, UINT count, UINT mips) {
        return most < mips && (count == 0xFFFFFFFFu || (count > 0 && most + count <= mips));
    }
    static bool SliceRange(UINT first, UINT count, UINT slices) {
        return count > 0 && first < slices && first + count <= slices;
    }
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
                                     ID3D11ShaderResourceView** out) override {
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
            "CreateShaderResourceView", new CShaderResourceView("ShaderResourceView", m_core, resource, d),
            out);
    }
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** out) override {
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
                 (d.Texture3D.WSize == 0xFFFFFFFFu || d.Texture3D.FirstWSlice + d.Texture3D.WSize <=
                                                          std::max(1u, r.depth >> d.Texture3D.MipSlice));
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
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** out) override {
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
        const bool ok =
            ViewFormatOk(r, d.Format) && !FormatInfo(d.Format).depth &&
            TargetViewFits(r, d, D3D11_RTV_DIMENSION_TEXTURE2D, D3D11_RTV_DIMENSION_TEXTURE2DARRAY,
                           D3D11_RTV_DIMENSION_TEXTURE2DMS, D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY);
        if (!ok)
            return Fail("CreateRenderTargetView", E_INVALIDARG, "view does not fit the resource");
        return Done<ID3D11RenderTargetView>(
            "CreateRenderTargetView", new CRenderTargetView("RenderTargetView", m_core, resource, d), out);
    }
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** out) override {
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
        const bool ok =
            ViewFormatOk(r, d.Format) && FormatInfo(d.Format).depth &&
            TargetViewFits(r, d, D3D11_DSV_DIMENSION_TEXTURE2D, D3D11_DSV_DIMENSION_TEXTURE2DARRAY,
                           D3D11_DSV_DIMENSION_TEXTURE2DMS, D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY);
        if (!ok)
            return Fail("CreateDepthStencilView", E_INVALIDARG, "view does not fit the resource");
        return Done<ID3D11DepthStencilView>(
            "CreateDepthStencilView", new CDepthStencilView("DepthStencilView", m_core, resource, d), out);
    }

    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              size_t length, ID3D11InputLayout** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateInputLayout"); FAILED(f))
            return Fail("CreateInputLayout", f, "");
        sbc::S_SHADER_INTERFACE s;
        if (!sbc::ReadContainer(bytecode, length, s) || s.programType != sbc::E_PROGRAM_VERTEX)
            return Fail("CreateInputLayout", E_INVALIDARG, "not vertex shader bytecode");
        if (count > 32 || (count && !elements))
            return Fail("CreateInputLayout", E_INVALIDARG, "element count");
        for (UINT i = 0; i < count; ++i) {
            const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
            if (!e.SemanticName || !FormatInfo(e.Format).known || e.InputSlot >= 32 ||
                e.InputSlotClass > D3D11_INPUT_PER_INSTANCE_DATA)
                return Fail("CreateInputLayout", E_INVALIDARG, "element " + std::to_string(i) + " malformed");
        }
        for (const sbc::S_SIGNATURE_ELEMENT& in : s.inputs) {
            if (in.systemValueType != 0)
                continue; // generated by the input assembler, not fed from a stream
            bool found = false;
            for (UINT i = 0; i < count && !found; ++i)
                found = SameSemantic(elements[i].SemanticName, in.semanticName) &&
                        elements[i].SemanticIndex == in.semanticIndex;
            if (!found)
                return Fail("CreateInputLayout", E_INVALIDARG,
                            "input " + in.semanticName + std::to_string(in.semanticIndex) + " not supplied");
        }
        return Done<ID3D11InputLayout>("CreateInputLayout", new CInputLayout("InputLayout", m_core), out);
    }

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
                               ID3D11VertexShader** o) override {
        return MakeShader("CreateVertexShader", "VertexShader", sbc::E_PROGRAM_VERTEX, c, n, l, o);
    }
    HRESULT CreateGeometryShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                                 ID3D11GeometryShader** o) override {
        return MakeShader("CreateGeometryShader", "GeometryShader", sbc::E_PROGRAM_GEOMETRY, c, n, l, o);
    }
    HRESULT CreateGeometryShaderWithStreamOutput(const void* c, size_t n,
                                                 const D3D11_SO_DECLARATION_ENTRY* entries, UINT entryCount,
                                                 const UINT* strides, UINT strideCount, UINT,
                                                 ID3D11ClassLinkage* l, ID3D11GeometryShader** o) override {
        if (o)
            *o = nullptr;
        sbc::S_SHADER_INTERFACE s;
        if (!sbc::ReadContainer(c, n, s) || entryCount == 0 || !entries || strideCount > 4 ||
            (strideCount && !strides))
            return Fail("CreateGeometryShaderWithStreamOutput", E_INVALIDARG, "stream output declaration");
        for (UINT i = 0; i < entryCount; ++i) {
            if (!entries[i].SemanticName)
                continue; // a gap entry
            bool found = false;
            for (const sbc::S_SIGNATURE_ELEMENT& e : s.outputs)
                found = found || (SameSemantic(entries[i].SemanticName, e.semanticName) &&
                                  e.semanticIndex == entries[i].SemanticIndex);
            if (!found)
                return Fail("CreateGeometryShaderWithStreamOutput", E_INVALIDARG,
                            std::string("stream output names no output: ") + entries[i].SemanticName);
        }
        // Vertex and domain programs may feed stream output directly, as the documented API allows.
        const uint32_t type =
            s.programType == sbc::E_PROGRAM_GEOMETRY ? sbc::E_PROGRAM_GEOMETRY : s.programType;
        if (type != sbc::E_PROGRAM_GEOMETRY && type != sbc::E_PROGRAM_VERTEX && type != sbc::E_PROGRAM_DOMAIN)
            return Fail("CreateGeometryShaderWithStreamOutput", E_INVALIDARG, "program kind does not match");
        return MakeShader("CreateGeometryShaderWithStreamOutput", "GeometryShader", type, c, n, l, o);
    }
    HRESULT CreatePixelShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                              ID3D11PixelShader** o) override {
        return MakeShader("CreatePixelShader", "PixelShader", sbc::E_PROGRAM_PIXEL, c, n, l, o);
    }
    HRESULT CreateHullShader(const void* c, size_t n, ID3D11ClassLinkage* l, ID3D11HullShader** o) override {
        return MakeShader("CreateHullShader", "HullShader", sbc::E_PROGRAM_HULL, c, n, l, o);
    }
    HRESULT CreateDomainShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                               ID3D11DomainShader** o) override {
        return MakeShader("CreateDomainShader", "DomainShader", sbc::E_PROGRAM_DOMAIN, c, n, l, o);
    }
    HRESULT CreateComputeShader(const void* c, size_t n, ID3D11ClassLinkage* l,
                                ID3D11ComputeShader** o) override {
        return MakeShader("CreateComputeShader", "ComputeShader", sbc::E_PROGRAM_COMPUTE, c, n, l, o);
    }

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
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** out) override {
        bool valid = desc != nullptr;
        for (int i = 0; valid && i < 8; ++i) {
            const D3D11_RENDER_TARGET_BLEND_DESC& t = desc->RenderTarget[i];
            valid = Blend(t.SrcBlend) && Blend(t.DestBlend) && Op(t.BlendOp) && Blend(t.SrcBlendAlpha) &&
                    Blend(t.DestBlendAlpha) && Op(t.BlendOpAlpha) && t.RenderTargetWriteMask <= 0xF;
            // Alpha factors must not name colour channels.
            for (D3D11_BLEND a : {t.SrcBlendAlpha, t.DestBlendAlpha})
                valid = valid && a != D3D11_BLEND_SRC_COLOR && a != D3D11_BLEND_INV_SRC_COLOR &&
                        a != D3D11_BLEND_DEST_COLOR && a != D3D11_BLEND_INV_DEST_COLOR &&
                        a != D3D11_BLEND_SRC1_COLOR && a != D3D11_BLEND_INV_SRC1_COLOR;
        }
        return MakeState<CBlendState>("CreateBlendState", "BlendState", desc ? *desc : D3D11_BLEND_DESC{},
                                      valid, out);
    }
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                    ID3D11DepthStencilState** out) override {
        bool valid = desc && desc->DepthWriteMask <= 1 && Cmp(desc->DepthFunc);
        for (const D3D11_DEPTH_STENCILOP_DESC* f :
             {desc ? &desc->FrontFace : nullptr, desc ? &desc->BackFace : nullptr})
            valid = valid && Sop(f->StencilFailOp) && Sop(f->StencilDepthFailOp) && Sop(f->StencilPassOp) &&
                    Cmp(f->StencilFunc);
        return MakeState<CDepthStencilState>("CreateDepthStencilState", "DepthStencilState",
                                             desc ? *desc : D3D11_DEPTH_STENCIL_DESC{}, valid, out);
    }
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** out) override {
        const bool valid = desc &&
                           (desc->FillMode == D3D11_FILL_WIREFRAME || desc->FillMode == D3D11_FILL_SOLID) &&
                           desc->CullMode >= 1 && desc->CullMode <= 3;
        return MakeState<CRasterizerState>("CreateRasterizerState", "RasterizerState",
                                           desc ? *desc : D3D11_RASTERIZER_DESC{}, valid, out);
    }
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** out) override {
        bool valid = desc && Addr(desc->AddressU) && Addr(desc->AddressV) && Addr(desc->AddressW) &&
                     desc->MaxAnisotropy <= 16 && Cmp(desc->ComparisonFunc) && !(desc->MinLOD > desc->MaxLOD);
        if (valid) {
            // Filter: bit 0 mip linear, bit 2 mag linear, bit 4 min linear, 0x40 anisotropic, 0x80
            // comparison.
            const uint32_t f = desc->Filter;
            valid = (f & ~0xD5u) == 0 && (!(f & 0x40) || (f & 0x15) == 0x15);
            valid = valid && (!(f & 0x40) || desc->MaxAnisotropy >= 1);
        }
        return MakeState<CSamplerState>("CreateSamplerState", "SamplerState",
                                        desc ? *desc : D3D11_SAMPLER_DESC{}, valid, out);
    }
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateQuery"); FAILED(f))
            return Fail("CreateQuery", f, "");
        if (!desc || desc->Query > D3D11_QUERY_PIPELINE_STATISTICS || desc->MiscFlags != 0)
            return Fail("CreateQuery", E_INVALIDARG, "query kind");
        return Done<ID3D11Query>("CreateQuery", new CQuery(m_core, *desc), out);
    }
    HRESULT CreateDeferredContext(UINT flags, ID3D11DeviceContext** out) override {
        if (out)
            *out = nullptr;
        if (HRESULT f = Face().Fault("CreateDeferredContext"); FAILED(f))
            return Fail("CreateDeferredContext", f, "");
        if (m_core->createFlags & D3D11_CREATE_DEVICE_SINGLETHREADED)
            return Fail("CreateDeferredContext", DXGI_ERROR_INVALID_CALL, "single-threaded device");
        if (flags != 0 || !out)
            return Fail("CreateDeferredContext", E_INVALIDARG, "flags");
        return Done<ID3D11DeviceContext>("CreateDeferredContext", new CContext(m_core, true), out);
    }
    HRESULT OpenSharedResource(HANDLE handle, const GUID& iid, void** out) override {
        if (out)
            *out = nullptr;
        // Shared handles are recording-device textures handed out by the video stand-in.
        auto* t = static_cast<ID3D11Texture2D*>(handle);
        if (!handle || !out || iid != IID_ID3D11Texture2D || !Tracked(t))
            return Fail("OpenSharedResource", E_INVALIDARG, "unknown shared handle");
        *out = Ref(t);
        Face().Log(0, "OpenSharedResource", {Id(t)}, S_OK);
        return S_OK;
    }
    HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) override {
        if (!support)
            return E_INVALIDARG;
        const S_FORMAT_INFO& i = FormatInfo(format);
        *support = i.known ? i.support : 0;
        return i.known && i.support ? S_OK : E_FAIL;
    }
    HRESULT CheckQuality(DXGI_FORMAT format, UINT count, UINT* levels) {
        const S_FORMAT_INFO& i = FormatInfo(format);
        *levels = 0;
        if (!i.known)
            return E_INVALIDARG;
        const bool renderable =
            i.support & (D3D11_FORMAT_SUPPORT_RENDER_TARGET | D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
        if (count == 1)
            *levels = 1;
        else if (renderable && (count == 2 || count == 4 || count == 8))
            *levels = Face().m_msaaLevels[count == 2 ? 1 : count == 4 ? 2 : 3].load();
        return S_OK;
    }
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT count, UINT* levels) override {
        if (!levels)
            return E_INVALIDARG;
        return CheckQuality(format, count, levels);
    }
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return m_core->level; }
    void GetImmediateContext(ID3D11DeviceContext** context) override {
        if (context)
            *context = Ref(static_cast<ID3D11DeviceContext*>(m_immediate));
    }

    CDxgiDevice m_dxgi;
    CContext* m_immediate;

protected:
    HRESULT QueryMore(const GUID& iid, void** out) override {
        if (iid == IID_IDXGIDevice1) {
            AddRef();
            *out = static_cast<IDXGIDevice1*>(&m_dxgi);
            return S_OK;
        }
        if (iid == IID_ID3D11Device) {
            AddRef();
            *out = static_cast<ID3D11Device*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
};

HRESULT CDxgiDevice::QueryInterface(const GUID& iid, void** out) {
    return m_device->QueryInterface(iid, out);
}
uint32_t CDxgiDevice::AddRef() {
    return m_device->AddRef();
}
uint32_t CDxgiDevice::Release() {
    return m_device->Release();
}

void GetDeviceOf(const std::shared_ptr<S_CORE>& core, ID3D11Device** device) {
    if (!device)
        return;
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    *device = Ref(static_cast<ID3D11Device*>(core->device));
}

// ---- Swap chain ----
class CSwapChain final : public TObject<IDXGISwapChain> {
public:
    CSwapChain(CDevice* device, const DXGI_SWAP_CHAIN_DESC& desc)
        : TObject("SwapChain"), m_device(Ref(device)), m_desc(desc) {
        m_core = device->m_core;
        MakeBackBuffer();
    }
    ~CSwapChain() override {
        SafeRelease(m_backBuffer);
        SafeRelease(m_device);
    }
    void MakeBackBuffer() {
        D3D11_TEXTURE2D_DESC t;
        t.Width = m_desc.BufferDesc.Width;
        t.Height = m_desc.BufferDesc.Height;
        t.Format = m_desc.BufferDesc.Format;
        t.SampleDesc = m_desc.SampleDesc;
        t.BindFlags =
            D3D11_BIND_RENDER_TARGET |
            ((m_desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) ? UINT(D3D11_BIND_SHADER_RESOURCE) : 0u);
        m_backBuffer = new CTexture2D(m_core, t);
    }
    HRESULT GetParent(const GUID& iid, void** parent) override {
        return SharedFactory()->QueryInterface(iid, parent);
    }
    HRESULT Present(UINT sync, UINT flags) override {
        HRESULT hr = S_OK;
        if (Face().m_deviceRemoved.load())
            hr = DXGI_ERROR_DEVICE_REMOVED;
        else if (HRESULT f = Face().Fault("Present"); FAILED(f))
            hr = f;
        else if (sync > 4)
            hr = DXGI_ERROR_INVALID_CALL;
        else if (Face().m_minimised.load())
            hr = DXGI_STATUS_OCCLUDED;
        else if (!(flags & DXGI_PRESENT_TEST)) {
            ++m_frames;
            Face().CountPresent();
            m_device->m_immediate->Boundary();
            if (!Face().m_pngDirectory.empty())
                WriteFrame();
        }
        Face().Log(0, "Present", {sync, flags}, hr);
        return hr;
    }
    void WriteFrame() {
        S_RESOURCE_DATA& d = m_backBuffer->Data();
        std::vector<uint8_t> rgba;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            rgba = d.subs[0].bytes;
        }
        const uint32_t w = m_desc.BufferDesc.Width, h = m_desc.BufferDesc.Height;
        rgba.resize(size_t(w) * h * 4, 0);
        const DXGI_FORMAT f = m_desc.BufferDesc.Format;
        if (f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB ||
            f == DXGI_FORMAT_B8G8R8X8_UNORM)
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                std::swap(rgba[i], rgba[i + 2]);
        WritePng(Face().m_pngDirectory + "/frame" + std::to_string(m_frames) + ".png", w, h, rgba.data());
    }
    HRESULT GetBuffer(UINT index, const GUID& iid, void** surface) override {
        if (!surface)
            return E_INVALIDARG;
        *surface = nullptr;
        if (index != 0 || iid != IID_ID3D11Texture2D)
            return DXGI_ERROR_INVALID_CALL;
        *surface = static_cast<ID3D11Texture2D*>(Ref(m_backBuffer));
        return S_OK;
    }
    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) override {
        HRESULT hr = S_OK;
        if (fullscreen && Face().m_fullscreenUnavailable.load())
            hr = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
        else if (HRESULT f = Face().Fault("SetFullscreenState"); FAILED(f))
            hr = f;
        if (SUCCEEDED(hr)) {
            if (m_output)
                static_cast<COutput*>(m_output)->m_fullscreenOwner = false;
            SafeRelease(m_output);
            m_fullscreen = fullscreen != 0;
            if (m_fullscreen) {
                m_output = target ? Ref(target)
                                  : Ref(static_cast<IDXGIOutput*>(SharedFactory()->m_adapter->m_outputs[0]));
                static_cast<COutput*>(m_output)->m_fullscreenOwner = true;
            }
            m_desc.Windowed = m_fullscreen ? 0 : 1;
        }
        Face().Log(0, "SetFullscreenState", {uint64_t(fullscreen), Id(target)}, hr);
        return hr;
    }
    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) override {
        if (fullscreen)
            *fullscreen = m_fullscreen ? 1 : 0;
        if (target)
            *target = Ref(m_output);
        return S_OK;
    }
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
        if (!desc)
            return E_INVALIDARG;
        *desc = m_desc;
        return S_OK;
    }
    HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override {
        HRESULT hr = Face().Fault("ResizeBuffers");
        if (SUCCEEDED(hr) && m_backBuffer->m_refs.load() > 1) {
            hr = DXGI_ERROR_INVALID_CALL;
            Face().Invalid("ResizeBuffers while a back-buffer reference is outstanding");
        }
        if (SUCCEEDED(hr) && (count > 16 || (format != DXGI_FORMAT_UNKNOWN && !COutput::ModeFormat(format))))
            hr = DXGI_ERROR_INVALID_CALL;
        if (SUCCEEDED(hr)) {
            if (count)
                m_desc.BufferCount = count;
            if (width)
                m_desc.BufferDesc.Width = width;
            if (height)
                m_desc.BufferDesc.Height = height;
            if (format != DXGI_FORMAT_UNKNOWN)
                m_desc.BufferDesc.Format = format;
            m_desc.Flags = flags;
            SafeRelease(m_backBuffer);
            MakeBackBuffer();
        }
        Face().Log(0, "ResizeBuffers", {count, width, height, format, flags}, hr);
        return hr;
    }
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override {
        const HRESULT hr = mode ? Face().Fault("ResizeTarget") : DXGI_ERROR_INVALID_CALL;
        Face().Log(0, "ResizeTarget",
                   {mode ? mode->Width : 0, mode ? mode->Height : 0, mode ? mode->Format : 0u}, hr);
        return hr;
    }
    HRESULT GetContainingOutput(IDXGIOutput** output) override {
        if (!output)
            return E_INVALIDARG;
        *output = Ref(static_cast<IDXGIOutput*>(SharedFactory()->m_adapter->m_outputs[0]));
        return S_OK;
    }
    CDevice* m_device;
    DXGI_SWAP_CHAIN_DESC m_desc;
    CTexture2D* m_backBuffer = nullptr;
    IDXGIOutput* m_output = nullptr;
    bool m_fullscreen = false;
    uint64_t m_frames = 0;
};

HRESULT COutput::SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) {
    // Gamma ramps apply only to an output held in full screen, as on the documented platform.
    const HRESULT hr = !gamma ? E_INVALIDARG : m_fullscreenOwner.load() ? S_OK : DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> lock(m_gammaMutex);
        if (!m_gamma)
            m_gamma = std::make_unique<DXGI_GAMMA_CONTROL>();
        *m_gamma = *gamma;
    }
    Face().Log(0, "SetGammaControl", {m_index}, hr);
    return hr;
}

HRESULT COutput::GetGammaControl(DXGI_GAMMA_CONTROL* gamma) {
    // Like the documented call, reading fails while the output is not held in full screen.
    HRESULT hr = !gamma ? E_INVALIDARG : m_fullscreenOwner.load() ? S_OK : DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> lock(m_gammaMutex);
        if (m_gamma)
            *gamma = *m_gamma;
        else
            hr = DXGI_ERROR_NOT_FOUND;
    }
    Face().Log(0, "GetGammaControl", {m_index}, hr);
    return hr;
}

HRESULT CFactory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** out) {
    if (out)
        *out = nullptr;
    HRESULT hr = Face().Fault("CreateSwapChain");
    void* probe = nullptr;
    CDevice* d = nullptr;
    if (SUCCEEDED(hr) && device && device->QueryInterface(IID_ID3D11Device, &probe) == S_OK) {
        d = static_cast<CDevice*>(static_cast<ID3D11Device*>(probe));
        d->Release(); // the swap chain takes its own reference below
    }
    if (SUCCEEDED(hr) && (!d || !desc || !out || desc->BufferCount == 0 || desc->BufferCount > 16 ||
                          !desc->OutputWindow || !COutput::ModeFormat(desc->BufferDesc.Format)))
        hr = DXGI_ERROR_INVALID_CALL;
    if (SUCCEEDED(hr)) {
        DXGI_SWAP_CHAIN_DESC copy = *desc;
        if (copy.BufferDesc.Width == 0)
            copy.BufferDesc.Width = 640;
        if (copy.BufferDesc.Height == 0)
            copy.BufferDesc.Height = 480;
        auto* s = new CSwapChain(d, copy);
        *out = s;
        Face().Log(0, "CreateSwapChain",
                   {s->m_id, copy.BufferDesc.Width, copy.BufferDesc.Height, copy.BufferDesc.Format,
                    copy.BufferCount, copy.BufferUsage, uint64_t(copy.Windowed), copy.SwapEffect},
                   hr);
        return hr;
    }
    Face().Log(0, "CreateSwapChain", {}, hr);
    return hr;
}

} // namespace

// ---- Entry points ----
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* reachedLevel,
                          ID3D11DeviceContext** immediateContext) {
    if (device)
        *device = nullptr;
    if (immediateContext)
        *immediateContext = nullptr;
    HRESULT hr = Face().Fault("D3D11CreateDevice");
    if (SUCCEEDED(hr) && (adapter || driverType != D3D_DRIVER_TYPE_HARDWARE || software ||
                          sdkVersion != D3D11_SDK_VERSION || (levelCount && !levels)))
        hr = E_INVALIDARG;
    D3D_FEATURE_LEVEL chosen = D3D_FEATURE_LEVEL_11_0;
    if (SUCCEEDED(hr)) {
        static const D3D_FEATURE_LEVEL defaults[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                     D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                     D3D_FEATURE_LEVEL_9_1};
        const D3D_FEATURE_LEVEL* list = levelCount ? levels : defaults;
        const UINT n = levelCount ? levelCount : 5;
        bool found = false;
        for (UINT i = 0; i < n && !found; ++i) {
            if (list[i] <= Face().m_maxFeatureLevel.load() && list[i] >= D3D_FEATURE_LEVEL_9_1) {
                chosen = list[i];
                found = true;
            }
        }
        if (!found)
            hr = E_INVALIDARG;
    }
    Face().Log(0, "D3D11CreateDevice", {flags, levelCount, uint64_t(chosen)}, hr);
    if (FAILED(hr))
        return hr;
    if (reachedLevel)
        *reachedLevel = chosen;
    if (!device && !immediateContext)
        return S_FALSE; // a probe: nothing is created
    auto* d = new CDevice(flags, chosen);
    if (immediateContext)
        d->GetImmediateContext(immediateContext);
    if (device)
        *device = d;
    else
        d->Release();
    return S_OK;
}

HRESULT CreateDXGIFactory(const GUID& iid, void** factory) {
    if (!factory)
        return E_INVALIDARG;
    HRESULT hr = Face().Fault("CreateDXGIFactory");
    if (FAILED(hr)) {
        *factory = nullptr;
        return hr;
    }
    return SharedFactory()->QueryInterface(iid == IID_IDXGIFactory ? IID_IUnknown : iid, factory);
}

HRESULT DwmGetCompositionTimingInfo(HWND, DWM_TIMING_INFO* info) {
    if (!info || info->cbSize != sizeof(DWM_TIMING_INFO))
        return E_INVALIDARG;
    if (Face().m_dwmFailure.load())
        return E_FAIL;
    info->rateRefresh = {Face().m_refreshNumerator.load(), Face().m_refreshDenominator.load()};
    info->rateCompose = info->rateRefresh;
    info->qpcRefreshPeriod = info->rateRefresh.Numerator
                                 ? 10000000ull * info->rateRefresh.Denominator / info->rateRefresh.Numerator
                                 : 0;
    return S_OK;
}

uint32_t ObjectId(const IUnknown* object) {
    CTracked* t = Tracked(object);
    return t ? t->m_id : 0;
}
std::string ObjectName(const IUnknown* object) {
    CTracked* t = Tracked(object);
    return t ? t->m_name : std::string();
}
uint32_t ReferenceCount(const IUnknown* object) {
    CTracked* t = Tracked(object);
    return t ? t->m_refs.load() : 0;
}
std::vector<uint8_t> ResourceBytes(ID3D11Resource* resource, uint32_t subresource) {
    IResourceData* r = DataOf(resource);
    if (!r)
        return {};
    std::lock_guard<std::mutex> lock(r->Data().mutex);
    if (subresource >= r->Data().subs.size())
        return {};
    return r->Data().subs[subresource].bytes;
}
std::string ShaderIdentity(const IUnknown* shader) {
    const sbc::S_SHADER_INTERFACE* s = InterfaceOf(const_cast<IUnknown*>(shader));
    return s ? s->identity : std::string();
}

} // namespace plat::d3d11
