// Refractive and texture-switch material shaders: the refractive constants, the refraction texture's extra
// data, the texture-switch update and the variation tests of the three bases.
#include "engine/gfx/shaders/refractive_shaders.h"

#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel;
constexpr u8 kF4 = E_SHADER_PARAMETER_FLOAT4;

const S_SHADER_PARAMETER_DECL kRefractiveDecls[] = {
    {"cRefl", P, kF4, 0}, {"cF0", P, kF4, 0},     {"mW2E", V | P, E_SHADER_PARAMETER_MATRIX, 0},
    {"cRefr", P, kF4, 0}, {"rRefIdx", P, kF4, 0}, {"cRefIdx", 0, kF4, 0},
    {"cRl", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kRefractiveTable{nullptr, 0, CRefractiveShader::kParameterCount,
                                                kRefractiveDecls};

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v{};
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

s32 Word(const void* row, u32 index) {
    s32 v;
    std::memcpy(&v, static_cast<const u8*>(row) + 4 * index, 4);
    return v;
}

s32 CurrentSwitchWord(const CShader* shader, u32 index) {
    if (shader->m_currentVariation == nullptr || 4 * index + 4 > SwitchRowSize(shader))
        return 0;
    return Word(shader->m_currentVariation, index);
}

// Words the rows hold; a test past the row is not made.
u32 RowWords(const CShader* shader) {
    return SwitchRowSize(shader) / 4;
}

bool Equal(const void* r, const void* q, u32 i) {
    return Word(r, i) == Word(q, i);
}
bool SameZeroness(const void* r, const void* q, u32 i) {
    return (Word(r, i) == 0) == (Word(q, i) == 0);
}
// The variation with the feature (1) serves a request without it (0).
bool EqualOrServes(const void* r, const void* q, u32 i) {
    return Word(r, i) == Word(q, i) || (Word(r, i) == 1 && Word(q, i) == 0);
}

// Read by the current programs (the block's bound mask).
bool BoundAndUsed(const CShaderParameterBlock* block, s32 n) {
    return block->IsValidIndex(n) && (block->m_boundMask & CShaderParameterBlock::Bit(n)) != 0;
}

} // namespace

void ComputeRefractiveConstants(const S_VECTOR4& index, S_VECTOR4* fresnel, S_VECTOR4* reciprocal) {
    if (index.w != 1.0f) {
        const f32 f = (index.w - 1.0f) / (index.w + 1.0f);
        *fresnel = {f, f, f, 1.0f / index.w};
    } else {
        *fresnel = {(index.x - 1) / (index.x + 1), (index.y - 1) / (index.y + 1),
                    (index.z - 1) / (index.z + 1), 3.0f / (index.x + index.y + index.z)};
    }
    *reciprocal = {1.0f / index.x, 1.0f / index.y, 1.0f / index.z, fresnel->w};
}

bool UpdateMaterialTextureSwitches(CShader* shader, const S_MATERIAL_SWITCH_OPTIONS& options, u32 present,
                                   u32 mode) {
    if ((options.flags & 0x2000) == 0)
        return false;
    if ((shader->m_flags & kShaderFlagVariationPending) != 0)
        shader->ResolveVariation();
    shader->RefreshShaderVariationIfDirty();
    if ((shader->m_flags & kShaderFlagRebuildBindings) != 0 && shader->m_samplerDescriptions.blocking == 0)
        shader->RebuildTextureBindings();
    shader->m_flags &= ~u32(kShaderFlagRebuildBindings);

    const S_MATERIAL_TEXTURE_LIST& list = shader->m_materialRecord;
    const s32 entryIndex = list.specialIndex;
    if (entryIndex < 0 || entryIndex >= s32(kMaterialTextureEntries))
        return false;
    const S_MATERIAL_TEXTURE_ENTRY& entry = list.entries[entryIndex];
    bool changed = false;
    if (entry.value != 0) {
        if (CurrentSwitchWord(shader, present) != 1)
            changed |= RequestSwitchWord(shader, present, 1);
    } else if (CurrentSwitchWord(shader, present) == 1) {
        const bool keep = (options.flags & 0x100) != 0 && (options.optionByte & 0x8) != 0;
        if (!keep)
            changed |= RequestSwitchWord(shader, present, 0);
    }
    const s32 want = entry.codeS == 2 ? 1 : 0;
    if ((CurrentSwitchWord(shader, mode) != 0) != (want != 0) &&
        (RequestedSwitchWord(shader, mode) != 0) != (want != 0))
        changed |= RequestSwitchWord(shader, mode, want);
    return changed;
}

// ---------------------------------------------------------------- texture switch

s32 CMaterialTextureSwitchShader::CommitParameters() {
    UpdateMaterialTextureSwitches(this, m_options, 1, 2);
    return CShader::CommitParameters();
}

bool CMaterialTextureSwitchShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    if (RowWords(this) < 3)
        return true;
    return Equal(candidate, requested, 0) && SameZeroness(candidate, requested, 2) &&
           EqualOrServes(candidate, requested, 1);
}

// ---------------------------------------------------------------- refractive

const S_SHADER_PARAMETER_TABLE* CRefractiveShader::ParameterList() {
    return &kRefractiveTable;
}

CRefractiveShader::~CRefractiveShader() {
    SwapCounted(&m_textureOwner, nullptr);
    m_texture = nullptr;
}

bool CRefractiveShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_extraScale = 1.0f;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    block->BindExternalArray(kTransform, &m_transform, sizeof m_transform);
    const f32 ones[4] = {1, 1, 1, 1}, index[4] = {1.4f, 1.4f, 1.4f, 1.0f};
    block->SetVector4(kBaseColour, ones);
    block->SetVector4(kParam3, ones);
    block->SetVector4(kIndex, index);
    block->SetVector4(kColourScale, ones);
    return true;
}

void CRefractiveShader::SetTexture(s32 kind, void* texture, void* owner) {
    if (kind != 6)
        return;
    SwapCounted(&m_textureOwner, static_cast<CResource*>(owner));
    m_texture = static_cast<const S_TEXTURE*>(texture);
    RefreshFromTextureExtraData();
}

void CRefractiveShader::RefreshFromTextureExtraData() {
    if (m_texture == nullptr)
        return;
    const void* data = nullptr;
    u32 bytes = 0;
    u32 flags = 0;
    if (CTexture::FindExtraData(m_texture, 0, &data, &bytes) && bytes >= 8)
        std::memcpy(&flags, data, 4);
    if ((flags & 1) != 0) {
        std::memcpy(&m_extraScale, static_cast<const u8*>(data) + 4, 4);
        RequestSwitchWord(this, ExtraDataSwitch(), 1);
    } else {
        m_extraScale = 1.0f;
        RequestSwitchWord(this, ExtraDataSwitch(), 0);
    }
}

bool CRefractiveShader::Activate() {
    if (m_refreshAtActivation)
        RefreshFromTextureExtraData();
    return CShader::Activate();
}

void CRefractiveShader::CommitRefractiveConstants() {
    if ((m_flags & kShaderFlagVariationPending) != 0)
        ResolveVariation();
    if ((m_flags & kShaderFlagCreatePrograms) != 0 && m_currentPass >= 0)
        ApplyPass(m_currentPass);
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr) {
        if (BoundAndUsed(block, kFresnel) && (block->m_dirtyMask & CShaderParameterBlock::Bit(kIndex)) != 0) {
            S_VECTOR4 fresnel, reciprocal;
            ComputeRefractiveConstants(Read(block, kIndex), &fresnel, &reciprocal);
            block->SetVector4(kFresnel, &fresnel.x);
            if (BoundAndUsed(block, kReciprocalIndex))
                block->SetVector4(kReciprocalIndex, &reciprocal.x);
        }
        const S_VECTOR4 base = Read(block, kBaseColour);
        const f32 scale[4] = {base.x, base.y, base.z, m_extraScale};
        block->SetVector4(kColourScale, scale);
    }
    const s32 slot = SamplerSlotOfKind(this, 6);
    if (slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = m_texture;
}

s32 CRefractiveShader::CommitParameters() {
    CommitRefractiveConstants();
    return CShader::CommitParameters();
}

bool CRefractiveShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    if (RowWords(this) < 4)
        return true;
    return Equal(candidate, requested, 0) && Equal(candidate, requested, 1) &&
           SameZeroness(candidate, requested, 2) && SameZeroness(candidate, requested, 3);
}

// ---------------------------------------------------------------- refractive material

s32 CRefractiveMaterialShader::CommitParameters() {
    CommitRefractiveConstants();
    UpdateMaterialTextureSwitches(this, m_options, 1, 2);
    return CShader::CommitParameters();
}

bool CRefractiveMaterialShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    if (RowWords(this) < 7)
        return true;
    return Equal(candidate, requested, 0) && SameZeroness(candidate, requested, 2) &&
           EqualOrServes(candidate, requested, 1) && Equal(candidate, requested, 3) &&
           Equal(candidate, requested, 4) && SameZeroness(candidate, requested, 5) &&
           SameZeroness(candidate, requested, 6);
}

} // namespace qhgl
