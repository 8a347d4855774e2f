// Looking into program objects of the recording device.
#include "platform/d3d11/shader_object.h"

namespace plat::d3d11::recording {

const sbc::S_SHADER_INTERFACE* InterfaceOf(IUnknown* shader) {
    if (!shader)
        return nullptr;
    void* out = nullptr;
    if (shader->QueryInterface(kIidShaderData, &out) != S_OK)
        return nullptr;
    return &static_cast<IShaderData*>(out)->Interface();
}

} // namespace plat::d3d11::recording

namespace plat::d3d11 {

std::string ShaderIdentity(const IUnknown* shader) {
    const sbc::S_SHADER_INTERFACE* s = recording::InterfaceOf(const_cast<IUnknown*>(shader));
    return s ? s->identity : std::string();
}

} // namespace plat::d3d11
