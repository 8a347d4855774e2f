// Program objects of the recording device (each keeps the interface read from its bytecode) and input
// layouts.
#pragma once

#include "platform/d3d11/tracked_object.h"
#include "platform/shaderbytecode/shader_container.h"

namespace plat::d3d11::recording {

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

// The interface a program object was made from; null for anything else.
const sbc::S_SHADER_INTERFACE* InterfaceOf(IUnknown* shader);

class CInputLayout final : public TChild<ID3D11InputLayout> {
public:
    using TChild::TChild;
};

} // namespace plat::d3d11::recording
