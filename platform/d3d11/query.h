// Queries of the recording device, answered from the virtual GPU clock and the pipeline counters.
#pragma once

#include "platform/d3d11/tracked_object.h"

namespace plat::d3d11::recording {

class CQuery final : public TChild<ID3D11Query> {
public:
    CQuery(std::shared_ptr<S_CORE> core, const D3D11_QUERY_DESC& d)
        : TChild("Query", std::move(core)), m_desc(d) {}
    void GetDesc(D3D11_QUERY_DESC* d) override { *d = m_desc; }
    UINT GetDataSize() override;
    D3D11_QUERY_DESC m_desc;
    // Written only by the immediate context under its guard.
    bool m_issued = false;
    uint64_t m_retireAt = 0;
    uint64_t m_timestamp = 0;
    bool m_disjoint = false;
    D3D11_QUERY_DATA_PIPELINE_STATISTICS m_begin{}, m_result{};
};

} // namespace plat::d3d11::recording
