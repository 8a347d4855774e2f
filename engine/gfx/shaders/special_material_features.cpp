// Special material feature modules: constant declarations, defaults, texture slots and their registration.
#include "engine/gfx/shaders/special_material_features.h"

#include <new>

#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, VP = V | P;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4;

const S_SHADER_PARAMETER_DECL kTearsDecls[] = {{"clTears", P, kF4, 0}, {"uvTransform", P, kF4, 0}};
const S_SHADER_PARAMETER_DECL kDecalDecls[] = {{"f3HM2DecalWeight", VP, kF3, 0}};
const S_SHADER_PARAMETER_DECL kBreakDecls[] = {{"fHM2BreakMaskThreshold", VP, kF, 0},
                                               {"fHM2BreakAdditionalThreshold", VP, kF, 0},
                                               {"f2HM2BreakAdditionalTexOffset", VP, kF2, 0},
                                               {"fHM2BreakAdditionTexUVScale", VP, kF, 0}};
const S_SHADER_PARAMETER_DECL kRgDecls[] = {
    {"fRogiaThreshold", P, kF, 0},       {"fRogiaAdditionalTexThreshold", P, kF, 0},
    {"fAdditionalTexUVScale", P, kF, 0}, {"f2RogiaAdditionalTexOffset", P, kF2, 0},
    {"f3RogiaEmissive", P, kF3, 0},      {"f3RogiaMaskBlendScale", P, kF3, 0}};
const S_SHADER_PARAMETER_DECL kRampDecls[] = {{"maskRotCS", P, kF2, 0}, {"maskScale", P, kF, 0}};

const S_SHADER_PARAMETER_TABLE* Declare(S_SHADER_PARAMETER_TABLE* table,
                                        const S_SHADER_PARAMETER_TABLE* cursor, u32 count,
                                        const S_SHADER_PARAMETER_DECL* decls) {
    table->next = cursor;
    table->firstIndex = cursor != nullptr ? cursor->firstIndex + cursor->count : 0;
    table->count = count;
    table->decls = decls;
    return table;
}

// Writes a default of up to four floats; the block's setters skip a value that already stands.
void Default(CShader* shader, const S_SHADER_PARAMETER_TABLE& table, u32 i, u32 components, f32 x, f32 y = 0,
             f32 z = 0) {
    CShaderParameterBlock* block = shader != nullptr ? shader->m_mainParameters : nullptr;
    if (block == nullptr)
        return;
    const s32 n = s32(table.firstIndex + i);
    switch (components) {
    case 1:
        block->SetFloat(n, x);
        break;
    case 2:
        block->SetVector2(n, x, y);
        break;
    default:
        block->SetVector3(n, x, y, z);
        break;
    }
}

template <class T> class CPlainFeatureDesc : public CShaderFeatureDesc {
public:
    CPlainFeatureDesc(const char* name, u32 parameters)
        : CShaderFeatureDesc(name), m_parameters(parameters) {}
    u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const override { return m_parameters; }
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(T); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        if (storage == nullptr)
            return false;
        new (storage) T();
        return true;
    }

private:
    u32 m_parameters;
};

// The descriptors of the four modules whose count and instance size are constants.
class CTearsDropFeatureDesc final : public CPlainFeatureDesc<CTearsDropFeature> {
public:
    CTearsDropFeatureDesc() : CPlainFeatureDesc("TearsDrop", 2) {}
};
class CHM2DecalFeatureDesc final : public CPlainFeatureDesc<CHM2DecalFeature> {
public:
    CHM2DecalFeatureDesc() : CPlainFeatureDesc("HM2Decal", 1) {}
};
class CHM2BreakFeatureDesc final : public CPlainFeatureDesc<CHM2BreakFeature> {
public:
    CHM2BreakFeatureDesc() : CPlainFeatureDesc("HM2Break", 4) {}
};
class CRgFeatureDesc final : public CPlainFeatureDesc<CRgFeature> {
public:
    CRgFeatureDesc() : CPlainFeatureDesc("Rg", 6) {}
};

class COPRampFeatureDesc final : public CShaderFeatureDesc {
public:
    COPRampFeatureDesc() : CShaderFeatureDesc("OPRamp") {}
    u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const override { return 2; }
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(COPRampFeature); }
    // A record without "AdditionalMask" builds nothing, so the shader is not created.
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS* record,
                   const CShaderBinary*) const override {
        if (storage == nullptr || record == nullptr)
            return false;
        const S_SHADER_FEATURE_KEY* key = FindParameter(record, "AdditionalMask");
        if (key == nullptr)
            return false;
        new (storage) COPRampFeature(s32(key->value));
        return true;
    }
};

} // namespace

const S_SHADER_PARAMETER_TABLE* CTearsDropFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 2, kTearsDecls);
}

CHM2DecalFeature::~CHM2DecalFeature() {
    for (S_WATER_TEXTURE_SLOT& slot : m_textures)
        slot.Set(nullptr, nullptr);
}

const S_SHADER_PARAMETER_TABLE* CHM2DecalFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 1, kDecalDecls);
}

bool CHM2DecalFeature::SetDefaults(CShader* shader) {
    Default(shader, m_table, 0, 3, 0, 0, 0);
    return true;
}

void CHM2DecalFeature::SetTexture(s32 code, void* view, void* texture) {
    if (code >= 130 && code <= 132)
        m_textures[code - 130].Set(static_cast<const S_TEXTURE*>(view), static_cast<CResource*>(texture));
}

const S_SHADER_PARAMETER_TABLE* CHM2BreakFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 4, kBreakDecls);
}

bool CHM2BreakFeature::SetDefaults(CShader* shader) {
    Default(shader, m_table, 0, 1, 1.0f);
    Default(shader, m_table, 1, 1, 1.0f);
    Default(shader, m_table, 2, 2, 0, 0);
    Default(shader, m_table, 3, 1, 1.0f);
    return true;
}

const S_SHADER_PARAMETER_TABLE* CRgFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 6, kRgDecls);
}

bool CRgFeature::SetDefaults(CShader* shader) {
    Default(shader, m_table, 0, 1, 1.0f);
    Default(shader, m_table, 1, 1, 1.0f);
    Default(shader, m_table, 2, 1, 10.0f);
    Default(shader, m_table, 3, 2, 0, 0);
    Default(shader, m_table, 4, 3, 0, 0, 0);
    Default(shader, m_table, 5, 3, 0, 0, 0);
    return true;
}

const S_SHADER_PARAMETER_TABLE* COPRampFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    return Declare(&m_table, cursor, 2, kRampDecls);
}

bool COPRampFeature::SetDefaults(CShader* shader) {
    m_host = shader;
    Default(shader, m_table, 0, 2, 1.0f, 1.0f);
    Default(shader, m_table, 1, 1, 20.0f);
    return true;
}

void COPRampFeature::SetTexture(s32 code, void* view, void* /*texture*/) {
    if (code == 135) {
        m_ramp = static_cast<const S_TEXTURE*>(view);
        return;
    }
    if (m_host == nullptr)
        return;
    const s32 slot = SamplerSlotOfKind(m_host, code);
    if (slot < s32(kShaderSamplerSlots))
        m_host->m_samplerTextures[slot] = static_cast<const S_TEXTURE*>(view);
}

void COPRampFeature::UpdateConstants(CShader* shader) {
    if (m_ramp == nullptr || shader == nullptr)
        return;
    const s32 slot = SamplerSlotOfKind(shader, 135);
    if (slot < s32(kShaderSamplerSlots))
        shader->m_samplerTextures[slot] = m_ramp;
}

void RegisterTearsDropFeature() {
    static CTearsDropFeatureDesc descriptor;
}
void RegisterHM2DecalFeature() {
    static CHM2DecalFeatureDesc descriptor;
}
void RegisterHM2BreakFeature() {
    static CHM2BreakFeatureDesc descriptor;
}
void RegisterRgFeature() {
    static CRgFeatureDesc descriptor;
}
void RegisterOPRampFeature() {
    static COPRampFeatureDesc descriptor;
}

void RegisterSpecialMaterialFeatures() {
    RegisterTearsDropFeature();
    RegisterHM2DecalFeature();
    RegisterHM2BreakFeature();
    RegisterRgFeature();
    RegisterOPRampFeature();
}

} // namespace qhgl
