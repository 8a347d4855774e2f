// Views of the recording device: one template over the four view kinds, holding its resource.
#pragma once

#include "platform/d3d11/tracked_object.h"

namespace plat::d3d11::recording {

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

} // namespace plat::d3d11::recording
