// Data sizes of the recording device's queries.
#include "platform/d3d11/query.h"

namespace plat::d3d11::recording {

UINT CQuery::GetDataSize() {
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

} // namespace plat::d3d11::recording
