// Merge shaders of the local reflections: inputs with their sampler bits, merge factors, switches and the
// accepted binary versions.
#include "engine/gfx/shaders/merge_rlr_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_binary_format.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kMergeDecls[] = {
    {"vMerge", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0}};

// Bits 10 to 15 of a record's sampler word.
void SetFilterBits(S_TEXTURE* record, u32 bits) {
    const u32 word = (u32(record->samplerKey) & ~0xFC00u) | bits;
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | word;
}

void ReleaseMergeInputs(S_MERGE_RLR_INPUTS* inputs) {
    SwapCounted(&inputs->reflectionOwner, nullptr);
    SwapCounted(&inputs->secondOwner, nullptr);
    SwapCounted(&inputs->thirdOwner, nullptr);
    inputs->reflection = inputs->second = inputs->third = nullptr;
}

void BindInputs(CShader* shader, const S_MERGE_RLR_INPUTS& inputs) {
    struct S_INPUT {
        s32 kind;
        S_TEXTURE* record;
        u32 bits; // 0: the sampler word is left as it is
    };
    for (const S_INPUT& input : {S_INPUT{17, inputs.second, 0}, S_INPUT{6, inputs.reflection, 0x9400},
                                 S_INPUT{9, inputs.third, 0x1400}}) {
        const s32 slot = SamplerSlotOfKind(shader, input.kind);
        if (slot >= s32(kShaderSamplerSlots))
            continue;
        if (input.record != nullptr && input.bits != 0)
            SetFilterBits(input.record, input.bits);
        shader->m_samplerTextures[slot] = input.record;
    }
}

// One component of "vMerge", the others kept.
void SetMergeComponent(CShaderParameterBlock* block, s32 row, u32 component, f32 value) {
    if (block == nullptr || !block->IsValidIndex(row))
        return;
    f32 v[4];
    std::memcpy(v, block->Record(row).value, sizeof(v));
    v[component] = value;
    block->SetVector4(row, v);
}

bool FileVersionIs(const CShader* shader, std::initializer_list<const char*> versions) {
    const u32 version = shader->m_shaderBinary != nullptr ? shader->m_shaderBinary->m_fileVersion : 0;
    return std::any_of(versions.begin(), versions.end(), [&](const char* v) {
        u32 word;
        std::memcpy(&word, v, 4);
        return version == word;
    });
}

template <class T> void WriteDefaultMerge(T* shader) {
    shader->SetMergeFactorX(1);
    shader->SetMergeFactorY(1);
    shader->SetMergeFactorZ(0.5f);
    shader->SetMergeFactorW(1);
}

} // namespace

// ---- First generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedMergeRLRShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedDeferredShadingShader::ParameterList(),
                                                kRowMerge, 1, kMergeDecls};
    return &table;
}

CPhysicallyBasedMergeRLRShader::~CPhysicallyBasedMergeRLRShader() {
    ReleaseMergeInputs(&m_merge);
}

void CPhysicallyBasedMergeRLRShader::DeleteThis() {
    ReleaseMergeInputs(&m_merge);
    CPhysicallyBasedDeferredShadingShader::DeleteThis();
}

bool CPhysicallyBasedMergeRLRShader::InitializeParameters() {
    if (!CPhysicallyBasedDeferredShadingShader::InitializeParameters() ||
        !FileVersionIs(this, {"1000", "2000"}))
        return false;
    WriteDefaultMerge(this);
    return true;
}

bool CPhysicallyBasedMergeRLRShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CPhysicallyBasedDeferredShadingShader::AcceptsVariation(candidate, requested))
        return false;
    const u32 rowSize = qhgl::SwitchRowSize(this);
    const u32 last = rowSize > 23 ? 5 : 4;
    for (u32 k = 1; k <= last && 4 * k + 4 <= rowSize; ++k)
        if (std::memcmp(static_cast<const u8*>(candidate) + 4 * k, static_cast<const u8*>(requested) + 4 * k,
                        4) != 0)
            return false;
    return true;
}

void CPhysicallyBasedMergeRLRShader::RequestWord(u32 index, s32 value) {
    RequestSwitchWord(this, index, value);
}

void CPhysicallyBasedMergeRLRShader::SetStaticSwitch5(s8 v) {
    if (qhgl::SwitchRowSize(this) > 23)
        RequestWord(5, v);
}

void CPhysicallyBasedMergeRLRShader::SetMergeFactorX(f32 x) {
    SetMergeComponent(m_mainParameters, kRowMerge, 0, x);
}
void CPhysicallyBasedMergeRLRShader::SetMergeFactorY(f32 y) {
    SetMergeComponent(m_mainParameters, kRowMerge, 1, y);
}
void CPhysicallyBasedMergeRLRShader::SetMergeFactorZ(f32 z) {
    SetMergeComponent(m_mainParameters, kRowMerge, 2, std::clamp(z, 0.0f, 0.9999f));
}
void CPhysicallyBasedMergeRLRShader::SetMergeFactorW(f32 w) {
    SetMergeComponent(m_mainParameters, kRowMerge, 3, w);
}

s32 CPhysicallyBasedMergeRLRShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindInputs(this, m_merge);
    return CPhysicallyBasedDeferredShadingShader::CommitParameters();
}

// ---- Second generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2MergeRLRShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBased2DeferredShadingShader::ParameterList(),
                                                kRowMerge, 1, kMergeDecls};
    return &table;
}

CPhysicallyBased2MergeRLRShader::~CPhysicallyBased2MergeRLRShader() {
    ReleaseMergeInputs(&m_merge);
}

void CPhysicallyBased2MergeRLRShader::DeleteThis() {
    ReleaseMergeInputs(&m_merge);
    CPhysicallyBased2DeferredShadingShader::DeleteThis();
}

bool CPhysicallyBased2MergeRLRShader::InitializeParameters() {
    if (!CPhysicallyBased2DeferredShadingShader::InitializeParameters() || !FileVersionIs(this, {"7000"}))
        return false;
    WriteDefaultMerge(this);
    return true;
}

void CPhysicallyBased2MergeRLRShader::RequestWord(u32 index, s32 value) {
    RequestSwitchWord(this, index, value);
}

void CPhysicallyBased2MergeRLRShader::SetStaticSwitch28(s32 v) {
    if (qhgl::SwitchRowSize(this) > 115)
        RequestWord(28, v);
}

void CPhysicallyBased2MergeRLRShader::SetStaticSwitch29(s8 v) {
    if (qhgl::SwitchRowSize(this) >= 120)
        RequestWord(29, v);
}

void CPhysicallyBased2MergeRLRShader::SetMergeFactorX(f32 x) {
    SetMergeComponent(m_mainParameters, kRowMerge, 0, x);
}
void CPhysicallyBased2MergeRLRShader::SetMergeFactorY(f32 y) {
    SetMergeComponent(m_mainParameters, kRowMerge, 1, y);
}
void CPhysicallyBased2MergeRLRShader::SetMergeFactorZ(f32 z) {
    SetMergeComponent(m_mainParameters, kRowMerge, 2, std::clamp(z, 0.0f, 0.9999f));
}
void CPhysicallyBased2MergeRLRShader::SetMergeFactorW(f32 w) {
    SetMergeComponent(m_mainParameters, kRowMerge, 3, w);
}

s32 CPhysicallyBased2MergeRLRShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    BindInputs(this, m_merge);
    return CPhysicallyBased2DeferredShadingShader::CommitParameters();
}

} // namespace qhgl
