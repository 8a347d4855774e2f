// Shader programs of the six stages with their reflection and constant-buffer tables, vertex
// declarations (hashed 8-byte element arrays) and input signatures with their input-layout caches.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"

namespace qhgl {

class CGraphicsDevice;

inline constexpr u32 kMaxVertexElements = 32;
inline constexpr u8 kUnknownUsage = 14;

// Usage byte of a vertex element: the semantic it feeds.
enum VertexUsage : u8 {
    VERTEX_USAGE_POSITION = 0,
    VERTEX_USAGE_BLENDWEIGHT,
    VERTEX_USAGE_BLENDINDICES,
    VERTEX_USAGE_NORMAL,
    VERTEX_USAGE_PSIZE,
    VERTEX_USAGE_TEXCOORD,
    VERTEX_USAGE_TANGENT,
    VERTEX_USAGE_BINORMAL,
    VERTEX_USAGE_TESSFACTOR,
    VERTEX_USAGE_POSITIONT,
    VERTEX_USAGE_COLOR,
    VERTEX_USAGE_FOG,
    VERTEX_USAGE_DEPTH,
    VERTEX_USAGE_SAMPLE,
    VERTEX_USAGE_UNKNOWN = kUnknownUsage,
};

// Type byte of a vertex element: its data format.
enum VertexElementType : u8 {
    VERTEX_ELEMENT_FLOAT1 = 0,
    VERTEX_ELEMENT_FLOAT2,
    VERTEX_ELEMENT_FLOAT3,
    VERTEX_ELEMENT_FLOAT4,
    VERTEX_ELEMENT_UBYTE2,
    VERTEX_ELEMENT_UBYTE4,
    VERTEX_ELEMENT_SHORT2,
    VERTEX_ELEMENT_SHORT4,
    VERTEX_ELEMENT_INT2,
    VERTEX_ELEMENT_INT4,
    VERTEX_ELEMENT_HALF2,
    VERTEX_ELEMENT_HALF4,
    VERTEX_ELEMENT_UDEC3N,
    VERTEX_ELEMENT_UBYTE4N,
    VERTEX_ELEMENT_BGRA8N,
};

struct S_VERTEX_ELEMENT {
    s16 stream;
    s16 offset;
    u8 type;
    u8 method;
    u8 usage;
    u8 usageIndex;
};
static_assert(sizeof(S_VERTEX_ELEMENT) == 8);

// Usage code of a semantic name (system-value column when asked); 14 when none matches.
u8 GetVertexUsageFromSemantic(const char* name, bool systemValueColumn);
const char* GetVertexUsageName(u8 usage, bool systemValueColumn);
d3d::DXGI_FORMAT GetVertexElementFormat(u8 type);

class CVertexDeclaration final : public CLockedResource {
public:
    static u32 ComputeHash(const S_VERTEX_ELEMENT* elements, u32 count);
    static u64 GetObjectSize(u32 count) {
        return sizeof(CVertexDeclaration) + u64(count) * sizeof(S_VERTEX_ELEMENT);
    }
    u32 GetElements(S_VERTEX_ELEMENT* out) const;
    const S_VERTEX_ELEMENT* Elements() const { return reinterpret_cast<const S_VERTEX_ELEMENT*>(this + 1); }
    void DeleteThis() override;

    CVertexDeclaration* m_next = nullptr;
    s32 m_hash = 0;
    u32 m_streamCount = 0;
    u8 m_streams[kStreamCount] = {};
    s32 m_elementCount = 0;
};

// Key of one signature element: usage, semantic index, system value, register, component type,
// mask, read-write mask, zero.
struct S_SIGNATURE_KEY {
    u8 bytes[8];
    bool operator==(const S_SIGNATURE_KEY&) const = default;
};
void MakeSignatureElement(S_SIGNATURE_KEY& out, const d3d::D3D11_SIGNATURE_PARAMETER_DESC& desc);

class CVertexShaderProgram;

struct S_INPUT_LAYOUT_SET {
    S_INPUT_LAYOUT_SET* next;
    CVertexDeclaration* declaration;
    const S_SIGNATURE_KEY* elements;
    s32 elementCount;
    u32 layoutCount;                    // 2^s, kept so the set can be released without its declaration
    d3d::ID3D11InputLayout* layouts[1]; // layoutCount entries allocated behind
};

// An input element description of a declaration element; stepRate 0 means per-instance data (step 1).
void MakeInputElementDesc(d3d::D3D11_INPUT_ELEMENT_DESC* out, const S_VERTEX_ELEMENT& element, u32 stepRate);

class CInputSignature final : public CLockedResource {
public:
    static u64 GetObjectSize(u32 count) {
        return sizeof(CInputSignature) + u64(count > 1 ? count - 1 : 0) * sizeof(S_SIGNATURE_KEY);
    }
    bool Matches(d3d::ID3D11ShaderReflection* reflection) const;
    d3d::ID3D11InputLayout* GetInputLayout(CVertexDeclaration* declaration, CVertexShaderProgram* program,
                                           const u32* streamStepRates);
    bool RemoveDeclaration(CVertexDeclaration* declaration);
    const S_SIGNATURE_KEY* Elements() const { return m_elements; }

    // Layout sets: one per declaration, one layout slot per combination of its streams' step rates.
    S_INPUT_LAYOUT_SET* CreateLayoutSet(CVertexDeclaration* declaration);
    S_INPUT_LAYOUT_SET* FindLayoutSet(CVertexDeclaration* declaration,
                                      S_INPUT_LAYOUT_SET** predecessor) const;
    static d3d::ID3D11InputLayout** GetLayoutFromSet(S_INPUT_LAYOUT_SET* set, CVertexDeclaration* declaration,
                                                     const u32* streamStepRates);
    static void InitLayoutSet(S_INPUT_LAYOUT_SET* set);
    static void ReleaseLayoutSet(S_INPUT_LAYOUT_SET* set);
    // Builds, without caching, the layout feeding this signature from the declaration; null on failure
    // (reported).
    d3d::ID3D11InputLayout* BuildInputLayout(CVertexDeclaration* declaration, CVertexShaderProgram* program,
                                             const u32* streamStepRates) const;
    void DeleteThis() override;
    ~CInputSignature() override;

    CInputSignature* m_next = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    S_INPUT_LAYOUT_SET* m_sets = nullptr;
    u32 m_elementCount = 0;
    S_SIGNATURE_KEY m_elements[1] = {};
};

class CShaderProgram : public CResource {
public:
    static u32 MakeConstantLocation(u32 slot, u32 offset, u32 elements) {
        return offset | ((elements | (slot & 15) << 12) << 16);
    }
    u32 FindConstantExcept(const char* name, const char* const* hidden, u32 hiddenCount) const;
    virtual u32 FindConstant(const char* name) const { return FindConstantExcept(name, nullptr, 0); }
    bool FindSamplerSlot(const char* name, u32* slot) const;
    virtual d3d::IUnknown* GetShaderObject() const = 0;
    void DeleteThis() override;

    struct S_CONSTANT_BUFFER_RECORD {
        d3d::ID3D11Buffer* buffer;
        u32 size;
        u32 slot;
    };

    u32 m_stage = 0;
    d3d::ID3D11ShaderReflection* m_reflection = nullptr;
    u32 m_bytecodeLength = 0;
    u32 m_constantBufferCount = 0;
    S_CONSTANT_BUFFER_RECORD* m_constantBuffers = nullptr;

    ~CShaderProgram() override;
};

template <class I, u32 Stage> class TShaderProgram : public CShaderProgram {
public:
    TShaderProgram() { m_stage = Stage; }
    d3d::IUnknown* GetShaderObject() const override { return m_shader; }
    I* GetShader() const { return m_shader; }
    I* m_shader = nullptr;

    ~TShaderProgram() override {
        if (m_shader)
            m_shader->Release();
    }
};

class CVertexShaderProgram final : public TShaderProgram<d3d::ID3D11VertexShader, E_STAGE_VERTEX> {
public:
    u32 FindConstant(const char* name) const override;
    const void* m_bytecode = nullptr;
    u64 m_bytecodeCopyLength = 0;
    CInputSignature* m_inputSignature = nullptr;
    u32 m_clipPlaneLocation = 0;
    u32 m_clipPlaneCount = 0;

    ~CVertexShaderProgram() override;
};
class CHullShaderProgram final : public TShaderProgram<d3d::ID3D11HullShader, E_STAGE_HULL> {
public:
    u64 m_controlPoints = 0;
};
class CDomainShaderProgram final : public TShaderProgram<d3d::ID3D11DomainShader, E_STAGE_DOMAIN> {
public:
    u32 FindConstant(const char* name) const override;
    u32 m_clipPlaneLocation = 0;
    u32 m_clipPlaneCount = 0;
};
class CGeometryShaderProgram final : public TShaderProgram<d3d::ID3D11GeometryShader, E_STAGE_GEOMETRY> {
public:
    u32 FindConstant(const char* name) const override;
    u32 m_pointSizeLocation = 0;
    u32 m_pointScaleLocation = 0;
    u32 m_pointSpriteEnableLocation = 0;
    u32 m_clipPlaneLocation = 0;
    u32 m_clipPlaneCount = 0;
};
class CPixelShaderProgram final : public TShaderProgram<d3d::ID3D11PixelShader, E_STAGE_PIXEL> {
public:
    u32 FindConstant(const char* name) const override;
    u64 m_alphaTestLocation = 0;
};
class CComputeShaderProgram final : public TShaderProgram<d3d::ID3D11ComputeShader, E_STAGE_COMPUTE> {};

} // namespace qhgl
