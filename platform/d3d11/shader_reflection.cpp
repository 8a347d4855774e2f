// Shader reflection over the container reader: the interface objects the device layer queries.
#include "platform/d3d11/graphics_api.h"
#include "platform/d3d11/test_face.h"
#include "platform/shaderbytecode/shader_container.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace plat::d3d11 {
namespace {

class CType final : public ID3D11ShaderReflectionType {
public:
    HRESULT GetDesc(D3D11_SHADER_TYPE_DESC* d) override {
        if (!m_var || !d)
            return E_FAIL;
        *d = {m_var->typeClass, m_var->type, m_var->rows, m_var->columns, m_var->elements, m_var->members, 0};
        return S_OK;
    }
    const sbc::S_VARIABLE* m_var = nullptr;
};

class CVariable final : public ID3D11ShaderReflectionVariable {
public:
    HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* d) override {
        if (!m_var || !d)
            return E_FAIL;
        *d = {m_var->name.c_str(), m_var->startOffset, m_var->size, m_var->flags};
        return S_OK;
    }
    ID3D11ShaderReflectionType* GetType() override { return &m_type; }
    const sbc::S_VARIABLE* m_var = nullptr;
    CType m_type;
};

class CBufferReflection final : public ID3D11ShaderReflectionConstantBuffer {
public:
    HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* d) override {
        if (!m_cb || !d)
            return E_FAIL;
        *d = {m_cb->name.c_str(), m_cb->type, UINT(m_cb->variables.size()), m_cb->size, m_cb->flags};
        return S_OK;
    }
    ID3D11ShaderReflectionVariable* GetVariableByIndex(UINT index) override {
        return index < m_vars.size() ? &m_vars[index] : &m_invalid;
    }
    ID3D11ShaderReflectionVariable* GetVariableByName(const char* name) override {
        for (CVariable& v : m_vars)
            if (name && v.m_var->name == name)
                return &v;
        return &m_invalid; // the documented API hands back an object whose GetDesc fails
    }
    const sbc::S_CONSTANT_BUFFER* m_cb = nullptr;
    std::vector<CVariable> m_vars;
    CVariable m_invalid;
};

class CReflection final : public ID3D11ShaderReflection {
public:
    explicit CReflection(sbc::S_SHADER_INTERFACE s) : m_s(std::move(s)) {
        m_buffers.resize(m_s.constantBuffers.size());
        for (size_t i = 0; i < m_buffers.size(); ++i) {
            m_buffers[i].m_cb = &m_s.constantBuffers[i];
            m_buffers[i].m_vars.resize(m_s.constantBuffers[i].variables.size());
            for (size_t v = 0; v < m_buffers[i].m_vars.size(); ++v) {
                m_buffers[i].m_vars[v].m_var = &m_s.constantBuffers[i].variables[v];
                m_buffers[i].m_vars[v].m_type.m_var = &m_s.constantBuffers[i].variables[v];
            }
        }
    }
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ID3D11ShaderReflection) {
            AddRef();
            *out = static_cast<ID3D11ShaderReflection*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDesc(D3D11_SHADER_DESC* d) override {
        if (!d)
            return E_INVALIDARG;
        const uint32_t typeWord[] = {0xFFFF, 0xFFFE, 0x4753, 0x4853, 0x4453, 0x4353};
        *d = {};
        d->Version = typeWord[m_s.programType] << 16 | m_s.majorVersion << 4 | m_s.minorVersion;
        d->Creator = "";
        d->ConstantBuffers = UINT(m_s.constantBuffers.size());
        d->BoundResources = UINT(m_s.bindings.size());
        d->InputParameters = UINT(m_s.inputs.size());
        d->OutputParameters = UINT(m_s.outputs.size());
        d->cControlPoints =
            m_s.programType == sbc::E_PROGRAM_HULL ? m_s.outputControlPoints : m_s.inputControlPoints;
        return S_OK;
    }
    ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(UINT index) override {
        return index < m_buffers.size() ? &m_buffers[index] : &m_invalid;
    }
    ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByName(const char* name) override {
        for (CBufferReflection& b : m_buffers)
            if (name && b.m_cb->name == name)
                return &b;
        return &m_invalid;
    }
    static void Fill(const sbc::S_BINDING& b, D3D11_SHADER_INPUT_BIND_DESC* d) {
        *d = {b.name.c_str(), b.type,       b.bindPoint, b.bindCount,
              b.flags,        b.returnType, b.dimension, b.numSamples};
    }
    HRESULT GetResourceBindingDesc(UINT index, D3D11_SHADER_INPUT_BIND_DESC* d) override {
        if (!d || index >= m_s.bindings.size())
            return E_INVALIDARG;
        Fill(m_s.bindings[index], d);
        return S_OK;
    }
    HRESULT GetResourceBindingDescByName(const char* name, D3D11_SHADER_INPUT_BIND_DESC* d) override {
        for (const sbc::S_BINDING& b : m_s.bindings) {
            if (d && name && b.name == name) {
                Fill(b, d);
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    static HRESULT Signature(const std::vector<sbc::S_SIGNATURE_ELEMENT>& v, UINT index,
                             D3D11_SIGNATURE_PARAMETER_DESC* d) {
        if (!d || index >= v.size())
            return E_INVALIDARG;
        const sbc::S_SIGNATURE_ELEMENT& e = v[index];
        *d = {e.semanticName.c_str(), e.semanticIndex, e.registerIndex, e.systemValueType,
              e.componentType,        e.mask,          e.readWriteMask, e.stream};
        return S_OK;
    }
    HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* d) override {
        return Signature(m_s.inputs, index, d);
    }
    HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* d) override {
        return Signature(m_s.outputs, index, d);
    }
    UINT GetThreadGroupSize(UINT* x, UINT* y, UINT* z) override {
        if (x)
            *x = m_s.threadGroup[0];
        if (y)
            *y = m_s.threadGroup[1];
        if (z)
            *z = m_s.threadGroup[2];
        return m_s.threadGroup[0] * m_s.threadGroup[1] * m_s.threadGroup[2];
    }

private:
    std::atomic<uint32_t> m_refs{1};
    sbc::S_SHADER_INTERFACE m_s;
    std::vector<CBufferReflection> m_buffers;
    CBufferReflection m_invalid;
};

} // namespace

HRESULT D3DReflect(const void* bytecode, size_t length, const GUID& iid, void** reflection) {
    if (!reflection)
        return E_INVALIDARG;
    *reflection = nullptr;
    if (iid != IID_ID3D11ShaderReflection)
        return E_NOINTERFACE;
    sbc::S_SHADER_INTERFACE s;
    sbc::E_CONTAINER_ERROR err;
    if (!sbc::ReadContainer(bytecode, length, s, &err)) {
        // The refusal reason is logged with the call, once.
        CTestFace::Get().Log(0, "D3DReflect", {uint64_t(err)}, E_INVALIDARG);
        return E_INVALIDARG;
    }
    *reflection = static_cast<ID3D11ShaderReflection*>(new CReflection(std::move(s)));
    return S_OK;
}

} // namespace plat::d3d11
