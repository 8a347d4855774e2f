// State objects of the recording device: identical descriptions share one object, tracked in the core.
#pragma once

#include "platform/d3d11/tracked_object.h"

#include <algorithm>

namespace plat::d3d11::recording {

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

} // namespace plat::d3d11::recording
