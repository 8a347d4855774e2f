// Contexts of the recording device: state, bindings, draws, queries and command lists. A deferred context
// logs each call and records it for replay; the immediate context applies it.
#include "platform/d3d11/device_context.h"

#include "platform/d3d11/query.h"
#include "platform/d3d11/shader_object.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plat::d3d11::recording {
namespace {

constexpr uint64_t kTimestampFrequency = 10000000; // virtual GPU clock, 10 MHz
constexpr uint64_t kDrawCost = 50;                 // ticks per draw
constexpr uint64_t kDispatchCost = 100;            // ticks per dispatch

} // namespace

// A call on a deferred context is recorded for replay instead of applied.
#define QH_DEFER(expr)                                                                                       \
    if (m_deferred) {                                                                                        \
        Defer([=](CContext& c) { c.expr; });                                                                 \
        return;                                                                                              \
    }

CContext::~CContext() {
    ResetState();
    DropRecording();
}

void CContext::Log(const char* call, std::vector<uint64_t> args, HRESULT hr) {
    Face().Log(m_id, call, std::move(args), hr);
}

void CContext::Keep(IUnknown* o) {
    if (o) {
        o->AddRef();
        m_kept.push_back(o);
    }
}

void CContext::DropRecording() {
    for (IUnknown* k : m_kept)
        k->Release();
    m_kept.clear();
    m_ops.clear();
    m_discarded.clear();
}

D3D11_DEVICE_CONTEXT_TYPE CContext::GetType() {
    return m_deferred ? D3D11_DEVICE_CONTEXT_DEFERRED : D3D11_DEVICE_CONTEXT_IMMEDIATE;
}

void CContext::IASetInputLayout(ID3D11InputLayout* layout) {
    CGuard g(this);
    Log("IASetInputLayout", {Id(layout)});
    Keep(layout);
    QH_DEFER(IASetInputLayout(layout));
}

void CContext::IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                  const UINT* offsets) {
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

void CContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) {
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

void CContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    CGuard g(this);
    Log("IASetPrimitiveTopology", {topology});
    QH_DEFER(IASetPrimitiveTopology(topology));
    m_topology = topology;
}

void CContext::VSSetShader(ID3D11VertexShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("VSSetShader", 0, sbc::E_PROGRAM_VERTEX, s, n);
    QH_DEFER(VSSetShader(s, nullptr, 0));
}

void CContext::HSSetShader(ID3D11HullShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("HSSetShader", 1, sbc::E_PROGRAM_HULL, s, n);
    QH_DEFER(HSSetShader(s, nullptr, 0));
}

void CContext::DSSetShader(ID3D11DomainShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("DSSetShader", 2, sbc::E_PROGRAM_DOMAIN, s, n);
    QH_DEFER(DSSetShader(s, nullptr, 0));
}

void CContext::GSSetShader(ID3D11GeometryShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("GSSetShader", 3, sbc::E_PROGRAM_GEOMETRY, s, n);
    QH_DEFER(GSSetShader(s, nullptr, 0));
}

void CContext::PSSetShader(ID3D11PixelShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("PSSetShader", 4, sbc::E_PROGRAM_PIXEL, s, n);
    QH_DEFER(PSSetShader(s, nullptr, 0));
}

void CContext::CSSetShader(ID3D11ComputeShader* s, ID3D11ClassInstance* const*, UINT n) {
    CGuard g(this);
    SetShaderOf("CSSetShader", 5, sbc::E_PROGRAM_COMPUTE, s, n);
    QH_DEFER(CSSetShader(s, nullptr, 0));
}

void CContext::SetShaderResources(UINT stage, UINT start, UINT count,
                                  ID3D11ShaderResourceView* const* views) {
    CGuard g(this);
    std::vector<uint64_t> args{stage, start, count};
    auto v = Objects(count, views, args);
    Log("SetShaderResources", std::move(args));
    if (stage > 5 || start + count > D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT)
        Face().Invalid("SetShaderResources: slot out of range");
    QH_DEFER(SetShaderResources(stage, start, count, v.data()));
}

void CContext::SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) {
    CGuard g(this);
    std::vector<uint64_t> args{stage, start, count};
    auto v = Objects(count, samplers, args);
    Log("SetSamplers", std::move(args));
    if (stage > 5 || start + count > D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT)
        Face().Invalid("SetSamplers: slot out of range");
    QH_DEFER(SetSamplers(stage, start, count, v.data()));
}

void CContext::SetConstantBuffers(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers) {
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

void CContext::CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                         const UINT*) {
    CGuard g(this);
    std::vector<uint64_t> args{start, count};
    auto v = Objects(count, views, args);
    Log("CSSetUnorderedAccessViews", std::move(args));
    if (start + count > D3D11_PS_CS_UAV_REGISTER_COUNT)
        Face().Invalid("CSSetUnorderedAccessViews: slot out of range");
    QH_DEFER(CSSetUnorderedAccessViews(start, count, v.data(), nullptr));
}

void CContext::SetTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth) {
    for (auto& t : m_targets)
        SafeRelease(t);
    SafeRelease(m_depth);
    for (UINT i = 0; i < count && i < 8; ++i)
        m_targets[i] = Ref(views ? views[i] : nullptr);
    m_depth = Ref(depth);
}

void CContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                  ID3D11DepthStencilView* depth) {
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

void CContext::OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                         ID3D11DepthStencilView* depth, UINT uavStart,
                                                         UINT uavCount,
                                                         ID3D11UnorderedAccessView* const* uavs,
                                                         const UINT*) {
    CGuard g(this);
    std::vector<uint64_t> args{count};
    auto v = Objects(count, views, args);
    args.push_back(Id(depth));
    Keep(depth);
    args.insert(args.end(), {uavStart, uavCount});
    auto u = Objects(uavCount, uavs, args);
    Log("OMSetRenderTargetsAndUnorderedAccessViews", std::move(args));
    SetTargets(std::min(count, 8u), v.data(), depth);
    QH_DEFER(OMSetRenderTargetsAndUnorderedAccessViews(count, v.data(), depth, uavStart, uavCount, u.data(),
                                                       nullptr));
}

void CContext::OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                                  ID3D11DepthStencilView** depth) {
    CGuard g(this);
    Log("OMGetRenderTargets", {count});
    for (UINT i = 0; views && i < count; ++i)
        views[i] = i < 8 ? Ref(m_targets[i]) : nullptr;
    if (depth)
        *depth = Ref(m_depth);
}

void CContext::OMSetBlendState(ID3D11BlendState* state, const float factor[4], UINT mask) {
    CGuard g(this);
    Log("OMSetBlendState", {Id(state), factor ? 1u : 0u, mask});
    Keep(state);
    QH_DEFER(OMSetBlendState(state, nullptr, mask));
}

void CContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT ref) {
    CGuard g(this);
    Log("OMSetDepthStencilState", {Id(state), ref});
    Keep(state);
    QH_DEFER(OMSetDepthStencilState(state, ref));
}

void CContext::RSSetState(ID3D11RasterizerState* state) {
    CGuard g(this);
    Log("RSSetState", {Id(state)});
    Keep(state);
    QH_DEFER(RSSetState(state));
}

void CContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* vp) {
    CGuard g(this);
    std::vector<uint64_t> args{count};
    std::vector<D3D11_VIEWPORT> v(vp, vp + count);
    for (const D3D11_VIEWPORT& x : v)
        args.insert(args.end(), {FloatBits(x.TopLeftX), FloatBits(x.TopLeftY), FloatBits(x.Width),
                                 FloatBits(x.Height), FloatBits(x.MinDepth), FloatBits(x.MaxDepth)});
    Log("RSSetViewports", std::move(args));
    QH_DEFER(RSSetViewports(count, v.data()));
}

void CContext::RSSetScissorRects(UINT count, const D3D11_RECT* rects) {
    CGuard g(this);
    std::vector<uint64_t> args{count};
    std::vector<D3D11_RECT> v(rects, rects + count);
    for (const D3D11_RECT& r : v)
        args.insert(args.end(), {uint64_t(uint32_t(r.left)), uint64_t(uint32_t(r.top)),
                                 uint64_t(uint32_t(r.right)), uint64_t(uint32_t(r.bottom))});
    Log("RSSetScissorRects", std::move(args));
    QH_DEFER(RSSetScissorRects(count, v.data()));
}

void CContext::SOSetTargets(UINT count, ID3D11Buffer* const* targets, const UINT* offsets) {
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

std::vector<uint8_t> CContext::BytesFrom(ID3D11Buffer* buffer, uint32_t offset) {
    std::vector<uint8_t> bytes = ResourceBytesOf(buffer);
    if (offset >= bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + offset, bytes.end());
}

std::vector<uint8_t> CContext::ResourceBytesOf(ID3D11Buffer* buffer) {
    IResourceData* r = DataOf(buffer);
    if (!r)
        return {};
    std::lock_guard<std::mutex> lock(r->Data().mutex);
    return r->Data().subs[0].bytes;
}

void CContext::Snapshot(const char* call, std::vector<uint64_t> args) {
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

void CContext::CountDraw(uint64_t vertices, uint64_t instances) {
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

void CContext::Draw(UINT count, UINT start) {
    CGuard g(this);
    Log("Draw", {count, start});
    QH_DEFER(Draw(count, start));
    CountDraw(count, 1);
    Snapshot("Draw", {count, start});
}

void CContext::DrawIndexed(UINT count, UINT start, int32_t base) {
    CGuard g(this);
    Log("DrawIndexed", {count, start, uint64_t(uint32_t(base))});
    QH_DEFER(DrawIndexed(count, start, base));
    CountDraw(count, 1);
    Snapshot("DrawIndexed", {count, start, uint64_t(uint32_t(base))});
}

void CContext::DrawInstanced(UINT count, UINT instances, UINT start, UINT startInstance) {
    CGuard g(this);
    Log("DrawInstanced", {count, instances, start, startInstance});
    QH_DEFER(DrawInstanced(count, instances, start, startInstance));
    CountDraw(count, instances);
    Snapshot("DrawInstanced", {count, instances, start, startInstance});
}

void CContext::DrawIndexedInstanced(UINT count, UINT instances, UINT start, int32_t base,
                                    UINT startInstance) {
    CGuard g(this);
    Log("DrawIndexedInstanced", {count, instances, start, uint64_t(uint32_t(base)), startInstance});
    QH_DEFER(DrawIndexedInstanced(count, instances, start, base, startInstance));
    CountDraw(count, instances);
    Snapshot("DrawIndexedInstanced", {count, instances, start, uint64_t(uint32_t(base)), startInstance});
}

void CContext::DrawInstancedIndirect(ID3D11Buffer* args, UINT offset) {
    CGuard g(this);
    Log("DrawInstancedIndirect", {Id(args), offset});
    Keep(args);
    QH_DEFER(DrawInstancedIndirect(args, offset));
    m_gpuClock += kDrawCost;
}

void CContext::DrawIndexedInstancedIndirect(ID3D11Buffer* args, UINT offset) {
    CGuard g(this);
    Log("DrawIndexedInstancedIndirect", {Id(args), offset});
    Keep(args);
    QH_DEFER(DrawIndexedInstancedIndirect(args, offset));
    m_gpuClock += kDrawCost;
}

void CContext::DrawAuto() {
    CGuard g(this);
    Log("DrawAuto", {});
    QH_DEFER(DrawAuto());
    m_gpuClock += kDrawCost;
}

void CContext::Dispatch(UINT x, UINT y, UINT z) {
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

void CContext::Begin(ID3D11Asynchronous* query) {
    CGuard g(this);
    Log("Begin", {Id(query)});
    Keep(query);
    QH_DEFER(Begin(query));
    auto* q = static_cast<CQuery*>(static_cast<ID3D11Query*>(query));
    if (q->m_desc.Query == D3D11_QUERY_PIPELINE_STATISTICS)
        q->m_begin = m_stats;
    q->m_issued = false;
}

void CContext::End(ID3D11Asynchronous* query) {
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

HRESULT CContext::GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) {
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

void CContext::Flush() {
    CGuard g(this);
    Log("Flush", {});
    if (!m_deferred)
        ++m_boundaries;
}

HRESULT CContext::FinishCommandList(BOOL restore, ID3D11CommandList** out) {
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

void CContext::ExecuteCommandList(ID3D11CommandList* list, BOOL restore) {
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

void CContext::ResetState() {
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

void CContext::Boundary() {
    ++m_boundaries;
}

HRESULT CContext::QueryMore(const GUID& iid, void** out) {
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

} // namespace plat::d3d11::recording
