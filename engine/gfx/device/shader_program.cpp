// Shader programs, vertex declarations and input signatures with their cached input layouts.
#include "engine/gfx/device/shader_program.h"

#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"

#include <cstring>

namespace qhgl {
namespace {

using namespace plat::d3d11;

const char* const kUsageNames[14] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",     "PSIZE",
                                     "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                     "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};

} // namespace

u8 GetVertexUsageFromSemantic(const char* name, bool systemValueColumn) {
    if (!name)
        return kUnknownUsage;
    for (u8 i = 0; i < 14; ++i)
        if (std::strcmp(name, GetVertexUsageName(i, systemValueColumn)) == 0)
            return i;
    return kUnknownUsage;
}

const char* GetVertexUsageName(u8 usage, bool systemValueColumn) {
    if (usage >= 14)
        return "";
    if (systemValueColumn && usage == 0)
        return "SV_Position";
    if (systemValueColumn && usage == 12)
        return "SV_Depth";
    return kUsageNames[usage];
}

d3d::DXGI_FORMAT GetVertexElementFormat(u8 type) {
    static const DXGI_FORMAT formats[15] = {
        DXGI_FORMAT_R32_FLOAT,          DXGI_FORMAT_R32G32_FLOAT,      DXGI_FORMAT_R32G32B32_FLOAT,
        DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R8G8_UINT,         DXGI_FORMAT_R8G8B8A8_UINT,
        DXGI_FORMAT_R16G16_SINT,        DXGI_FORMAT_R16G16B16A16_SINT, DXGI_FORMAT_R32G32_SINT,
        DXGI_FORMAT_R32G32B32A32_SINT,  DXGI_FORMAT_R16G16_FLOAT,      DXGI_FORMAT_R16G16B16A16_FLOAT,
        DXGI_FORMAT_R10G10B10A2_UNORM,  DXGI_FORMAT_R8G8B8A8_UNORM,    DXGI_FORMAT_B8G8R8A8_UNORM};
    return type < 15 ? formats[type] : DXGI_FORMAT_UNKNOWN;
}

u32 CVertexDeclaration::ComputeHash(const S_VERTEX_ELEMENT* elements, u32 count) {
    const auto* b = reinterpret_cast<const s8*>(elements);
    const u32 bytes = 8 * count;
    u32 hash = bytes ? u32(s32(b[0])) : 0;
    u32 power = 31;
    for (u32 k = 0; k < bytes; ++k) {
        hash += u32(s32(b[k])) * power;
        power *= 31;
    }
    return hash;
}

u32 CVertexDeclaration::GetElements(S_VERTEX_ELEMENT* out) const {
    if (out)
        std::memcpy(out, Elements(), size_t(m_elementCount) * sizeof(S_VERTEX_ELEMENT));
    return u32(m_elementCount);
}

void CVertexDeclaration::DeleteThis() {
    if (CGraphicsDevice* device = GetGraphicsDevice())
        device->DestroyVertexDeclaration(this);
}

void MakeSignatureElement(S_SIGNATURE_KEY& out, const d3d::D3D11_SIGNATURE_PARAMETER_DESC& d) {
    out.bytes[0] = GetVertexUsageFromSemantic(d.SemanticName, false);
    out.bytes[1] = u8(d.SemanticIndex);
    out.bytes[2] = u8(d.SystemValueType);
    out.bytes[3] = u8(d.Register);
    out.bytes[4] = u8(d.ComponentType);
    out.bytes[5] = d.Mask;
    out.bytes[6] = d.ReadWriteMask;
    out.bytes[7] = 0;
}

bool CInputSignature::Matches(d3d::ID3D11ShaderReflection* reflection) const {
    D3D11_SHADER_DESC desc;
    if (!reflection || FAILED(reflection->GetDesc(&desc)) || desc.InputParameters != m_elementCount)
        return false;
    bool used[64] = {};
    if (m_elementCount > 64)
        return false;
    for (u32 i = 0; i < desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p;
        if (FAILED(reflection->GetInputParameterDesc(i, &p)))
            return false;
        S_SIGNATURE_KEY key;
        MakeSignatureElement(key, p);
        bool found = false;
        for (u32 k = 0; k < m_elementCount && !found; ++k) {
            if (!used[k] && m_elements[k] == key) {
                used[k] = true;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

void MakeInputElementDesc(D3D11_INPUT_ELEMENT_DESC* out, const S_VERTEX_ELEMENT& element, u32 stepRate) {
    out->SemanticName = GetVertexUsageName(element.usage, false);
    out->SemanticIndex = element.usageIndex;
    out->Format = GetVertexElementFormat(element.type);
    out->InputSlot = u32(element.stream);
    out->AlignedByteOffset = u32(element.offset);
    out->InputSlotClass = stepRate == 0 ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA;
    out->InstanceDataStepRate = stepRate == 0 ? 1 : 0;
}

S_INPUT_LAYOUT_SET* CInputSignature::CreateLayoutSet(CVertexDeclaration* declaration) {
    const u32 layoutCount = 1u << declaration->m_streamCount;
    const AllocationTag tag(kTagDeviceObject);
    auto* set = static_cast<S_INPUT_LAYOUT_SET*>(m_allocator->Allocate(
        sizeof(S_INPUT_LAYOUT_SET) + (layoutCount - 1) * sizeof(ID3D11InputLayout*), &tag));
    if (!set)
        return nullptr;
    set->declaration = declaration;
    set->elements = m_elements;
    set->elementCount = s32(m_elementCount);
    set->layoutCount = layoutCount;
    InitLayoutSet(set);
    set->next = m_sets;
    m_sets = set;
    return set;
}

S_INPUT_LAYOUT_SET* CInputSignature::FindLayoutSet(CVertexDeclaration* declaration,
                                                   S_INPUT_LAYOUT_SET** predecessor) const {
    S_INPUT_LAYOUT_SET* previous = nullptr;
    for (S_INPUT_LAYOUT_SET* set = m_sets; set; previous = set, set = set->next) {
        if (set->declaration == declaration) {
            if (predecessor)
                *predecessor = previous;
            return set;
        }
    }
    return nullptr;
}

ID3D11InputLayout** CInputSignature::GetLayoutFromSet(S_INPUT_LAYOUT_SET* set,
                                                      CVertexDeclaration* declaration, const u32* stepRates) {
    u32 index = 0;
    for (u32 i = 0; i < declaration->m_streamCount; ++i)
        index |= (stepRates[declaration->m_streams[i] & 31] & 1) << i;
    return index < set->layoutCount ? &set->layouts[index] : nullptr;
}

void CInputSignature::InitLayoutSet(S_INPUT_LAYOUT_SET* set) {
    for (u32 i = 0; i < set->layoutCount; ++i)
        set->layouts[i] = nullptr;
}

void CInputSignature::ReleaseLayoutSet(S_INPUT_LAYOUT_SET* set) {
    for (u32 i = 0; i < set->layoutCount; ++i)
        SafeRelease(set->layouts[i]);
}

ID3D11InputLayout* CInputSignature::BuildInputLayout(CVertexDeclaration* declaration,
                                                     CVertexShaderProgram* program,
                                                     const u32* stepRates) const {
    D3D11_INPUT_ELEMENT_DESC descs[kMaxVertexElements * 2];
    u32 count = 0;
    bool covered[64] = {};
    const S_VERTEX_ELEMENT* elements = declaration->Elements();
    for (s32 e = 0; e < declaration->m_elementCount && count < kMaxVertexElements; ++e) {
        for (u32 k = 0; k < m_elementCount && k < 64; ++k) {
            if (m_elements[k].bytes[0] != elements[e].usage ||
                m_elements[k].bytes[1] != elements[e].usageIndex)
                continue;
            MakeInputElementDesc(&descs[count++], elements[e], stepRates[u32(elements[e].stream) & 31]);
            covered[k] = true;
            break;
        }
    }
    if (count) {
        // Every shader input receives data: the uncovered ones read the first matched element.
        const D3D11_INPUT_ELEMENT_DESC first = descs[0];
        for (u32 k = 0; k < m_elementCount && k < 64 && count < kMaxVertexElements * 2; ++k) {
            if (covered[k] || m_elements[k].bytes[0] == kUnknownUsage)
                continue;
            D3D11_INPUT_ELEMENT_DESC& d = descs[count++];
            d = first;
            d.SemanticName = GetVertexUsageName(m_elements[k].bytes[0], false);
            d.SemanticIndex = m_elements[k].bytes[1];
        }
    }
    CGraphicsDevice* device = GetGraphicsDevice();
    if (!device || !device->D3DDevice())
        return nullptr;
    ID3D11InputLayout* layout = nullptr;
    const HRESULT hr = device->D3DDevice()->CreateInputLayout(descs, count, program->m_bytecode,
                                                              size_t(program->m_bytecodeCopyLength), &layout);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return nullptr;
    }
    return layout;
}

d3d::ID3D11InputLayout* CInputSignature::GetInputLayout(CVertexDeclaration* declaration,
                                                        CVertexShaderProgram* program, const u32* stepRates) {
    if (!declaration || !program)
        return nullptr;
    S_INPUT_LAYOUT_SET* set = FindLayoutSet(declaration, nullptr);
    if (!set && !(set = CreateLayoutSet(declaration)))
        return nullptr;
    ID3D11InputLayout** slot = GetLayoutFromSet(set, declaration, stepRates);
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = BuildInputLayout(declaration, program, stepRates); // a failed slot is retried next time
    return *slot;
}

bool CInputSignature::RemoveDeclaration(CVertexDeclaration* declaration) {
    S_INPUT_LAYOUT_SET* previous = nullptr;
    S_INPUT_LAYOUT_SET* set = FindLayoutSet(declaration, &previous);
    if (!set)
        return false;
    (previous ? previous->next : m_sets) = set->next;
    ReleaseLayoutSet(set);
    m_allocator->Free(set);
    return true;
}

CInputSignature::~CInputSignature() {
    while (m_sets) {
        S_INPUT_LAYOUT_SET* set = m_sets;
        m_sets = set->next;
        ReleaseLayoutSet(set);
        m_allocator->Free(set);
    }
}

void CInputSignature::DeleteThis() {
    if (CGraphicsDevice* device = GetGraphicsDevice())
        device->DestroyInputSignature(this);
}

CShaderProgram::~CShaderProgram() {
    for (u32 i = 0; i < m_constantBufferCount; ++i)
        SafeRelease(m_constantBuffers[i].buffer);
    SafeRelease(m_reflection);
}

void CShaderProgram::DeleteThis() {
    if (CGraphicsDevice* device = GetGraphicsDevice())
        device->DestroyShaderProgram(this);
}

u32 CShaderProgram::FindConstantExcept(const char* name, const char* const* hidden, u32 hiddenCount) const {
    if (!name || !m_reflection)
        return 0;
    for (u32 i = 0; i < hiddenCount; ++i)
        if (std::strcmp(name, hidden[i]) == 0)
            return 0;
    // Records are in reflection order of the constant buffers (tbuffers excluded).
    D3D11_SHADER_DESC desc;
    if (FAILED(m_reflection->GetDesc(&desc)))
        return 0;
    u32 record = 0;
    for (u32 j = 0; j < desc.ConstantBuffers && record < m_constantBufferCount; ++j) {
        ID3D11ShaderReflectionConstantBuffer* cb = m_reflection->GetConstantBufferByIndex(j);
        D3D11_SHADER_BUFFER_DESC cbDesc;
        if (FAILED(cb->GetDesc(&cbDesc)) || cbDesc.Type != 0)
            continue;
        ID3D11ShaderReflectionVariable* v = cb->GetVariableByName(name);
        D3D11_SHADER_VARIABLE_DESC vd;
        if (SUCCEEDED(v->GetDesc(&vd))) {
            D3D11_SHADER_TYPE_DESC td;
            u32 elements = 1;
            if (SUCCEEDED(v->GetType()->GetDesc(&td)) && td.Elements)
                elements = td.Elements;
            return MakeConstantLocation(m_constantBuffers[record].slot, vd.StartOffset, elements);
        }
        ++record;
    }
    return 0;
}

bool CShaderProgram::FindSamplerSlot(const char* name, u32* slot) const {
    D3D11_SHADER_INPUT_BIND_DESC d;
    if (!m_reflection || FAILED(m_reflection->GetResourceBindingDescByName(name, &d)) || d.Type != 3)
        return false;
    if (slot)
        *slot = d.BindPoint;
    return true;
}

CVertexShaderProgram::~CVertexShaderProgram() {
    if (m_inputSignature)
        ReleaseEngineObjectRef(m_inputSignature);
}

u32 CVertexShaderProgram::FindConstant(const char* name) const {
    static const char* const hidden[] = {"nsgClipPlane"};
    return FindConstantExcept(name, hidden, 1);
}
u32 CDomainShaderProgram::FindConstant(const char* name) const {
    static const char* const hidden[] = {"nsgClipPlane"};
    return FindConstantExcept(name, hidden, 1);
}
u32 CGeometryShaderProgram::FindConstant(const char* name) const {
    static const char* const hidden[] = {"qhglPointSize", "qhglPointScale", "qhglPointSpriteEnable",
                                         "nsgClipPlane"};
    return FindConstantExcept(name, hidden, 4);
}
u32 CPixelShaderProgram::FindConstant(const char* name) const {
    static const char* const hidden[] = {"vATest"};
    return FindConstantExcept(name, hidden, 1);
}

} // namespace qhgl
