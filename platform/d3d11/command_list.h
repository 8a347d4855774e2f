// Command lists of the recording device: the calls a deferred context recorded, replayed on execution.
#pragma once

#include "platform/d3d11/tracked_object.h"

#include <functional>
#include <vector>

namespace plat::d3d11::recording {

class CContext;
using FOp = std::function<void(CContext&)>;
class CCommandList final : public TChild<ID3D11CommandList> {
public:
    CCommandList(std::shared_ptr<S_CORE> core) : TChild("CommandList", std::move(core)) {}
    ~CCommandList() override;
    std::vector<FOp> m_ops;
    std::vector<IUnknown*> m_kept;
};

} // namespace plat::d3d11::recording
