// Command lists of the recording device.
#include "platform/d3d11/command_list.h"

namespace plat::d3d11::recording {

CCommandList::~CCommandList() {
    for (IUnknown* k : m_kept)
        k->Release();
}

} // namespace plat::d3d11::recording
