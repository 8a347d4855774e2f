// Contexts of the recording device, immediate and deferred: every call is logged; the immediate context
// keeps the bound state, moves bytes and runs the virtual GPU clock; a deferred context records.
#pragma once

#include "platform/d3d11/command_list.h"
#include "platform/d3d11/resource.h"
#include "platform/d3d11/shader_object.h"
#include "platform/d3d11/tracked_object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::d3d11::recording {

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

class CContext final : public TChild<ID3D11DeviceContext> {
public:
    CContext(std::shared_ptr<S_CORE> core, bool deferred)
        : TChild("DeviceContext", std::move(core)), m_deferred(deferred), m_multithread(this),
          m_annotation(this) {}
    ~CContext() override;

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

    void Log(const char* call, std::vector<uint64_t> args, HRESULT hr = S_OK);
    bool Deferred() const { return m_deferred; }
    void Defer(FOp op) { m_ops.push_back(std::move(op)); }
    void Keep(IUnknown* o);
    void DropRecording();

    D3D11_DEVICE_CONTEXT_TYPE GetType() override;

    void IASetInputLayout(ID3D11InputLayout* layout) override;
    void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override;
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override;
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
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
    void VSSetShader(ID3D11VertexShader* s, ID3D11ClassInstance* const*, UINT n) override;
    void HSSetShader(ID3D11HullShader* s, ID3D11ClassInstance* const*, UINT n) override;
    void DSSetShader(ID3D11DomainShader* s, ID3D11ClassInstance* const*, UINT n) override;
    void GSSetShader(ID3D11GeometryShader* s, ID3D11ClassInstance* const*, UINT n) override;
    void PSSetShader(ID3D11PixelShader* s, ID3D11ClassInstance* const*, UINT n) override;
    void CSSetShader(ID3D11ComputeShader* s, ID3D11ClassInstance* const*, UINT n) override;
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
                            ID3D11ShaderResourceView* const* views) override;
    void SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) override;
    void SetConstantBuffers(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers) override;
    void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                   const UINT*) override;
    void SetTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depth) override;
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                   ID3D11DepthStencilView* depth, UINT uavStart,
                                                   UINT uavCount, ID3D11UnorderedAccessView* const* uavs,
                                                   const UINT*) override;
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                            ID3D11DepthStencilView** depth) override;
    void OMSetBlendState(ID3D11BlendState* state, const float factor[4], UINT mask) override;
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT ref) override;
    void RSSetState(ID3D11RasterizerState* state) override;
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* vp) override;
    void RSSetScissorRects(UINT count, const D3D11_RECT* rects) override;
    void SOSetTargets(UINT count, ID3D11Buffer* const* targets, const UINT* offsets) override;

    static std::vector<uint8_t> BytesFrom(ID3D11Buffer* buffer, uint32_t offset);
    static std::vector<uint8_t> ResourceBytesOf(ID3D11Buffer* buffer);
    void Snapshot(const char* call, std::vector<uint64_t> args);
    // Work reaching the immediate context advances the virtual GPU clock and the statistics.
    void CountDraw(uint64_t vertices, uint64_t instances);
    void Draw(UINT count, UINT start) override;
    void DrawIndexed(UINT count, UINT start, int32_t base) override;
    void DrawInstanced(UINT count, UINT instances, UINT start, UINT startInstance) override;
    void DrawIndexedInstanced(UINT count, UINT instances, UINT start, int32_t base,
                              UINT startInstance) override;
    void DrawInstancedIndirect(ID3D11Buffer* args, UINT offset) override;
    void DrawIndexedInstancedIndirect(ID3D11Buffer* args, UINT offset) override;
    void DrawAuto() override;
    void Dispatch(UINT x, UINT y, UINT z) override;

    HRESULT Map(ID3D11Resource* resource, UINT sub, D3D11_MAP type, UINT flags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT sub) override;

    static bool CopyCompatible(S_RESOURCE_DATA& d, S_RESOURCE_DATA& s, D3D11_RESOURCE_DIMENSION dd,
                               D3D11_RESOURCE_DIMENSION sd);
    void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override;
    void CopySubresourceRegion(ID3D11Resource* dst, UINT dstSub, UINT x, UINT y, UINT z, ID3D11Resource* src,
                               UINT srcSub, const D3D11_BOX* box) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth,
                               uint8_t stencil) override;

    void Begin(ID3D11Asynchronous* query) override;
    void End(ID3D11Asynchronous* query) override;
    HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) override;
    void Flush() override;
    HRESULT FinishCommandList(BOOL restore, ID3D11CommandList** out) override;
    void ExecuteCommandList(ID3D11CommandList* list, BOOL restore) override;
    void ResetState();
    void Boundary();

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
    HRESULT QueryMore(const GUID& iid, void** out) override;
};

} // namespace plat::d3d11::recording
