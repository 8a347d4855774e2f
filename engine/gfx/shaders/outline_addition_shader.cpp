// Outline addition: the outline buffer's binding, the outline values' default and the three switch words.
#include "engine/gfx/shaders/outline_addition_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kDecls[] = {{"vOLAParams", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 1, kDecls};

} // namespace

const S_SHADER_PARAMETER_TABLE* COutlineAdditionShader::ParameterList() {
    return &kTable;
}

COutlineAdditionShader::~COutlineAdditionShader() {
    ReleaseOwner();
}

void COutlineAdditionShader::ReleaseOwner() {
    SwapCounted(&m_owner, nullptr);
    m_record = nullptr;
}

void COutlineAdditionShader::DeleteThis() {
    ReleaseOwner();
    CShader::DeleteThis();
}

void COutlineAdditionShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind != kKindOutlineBuffer)
        return;
    m_record = record;
    SwapCounted(&m_owner, owner);
}

void COutlineAdditionShader::SetTexture(s32 kind, void* record, void* owner) {
    if (kind == kKindOutlineBuffer)
        m_record = static_cast<const S_TEXTURE*>(record);
    else
        SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

bool COutlineAdditionShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    const f32 zero[4] = {0, 0, 0, 0};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kRowParams, zero);
    return true;
}

bool COutlineAdditionShader::AcceptsVariation(const void* candidate, const void* requested) {
    // The three value words, as far as the rows hold them.
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 12u)) == 0;
}

void COutlineAdditionShader::SetSwitchWord0(s32 value) {
    RequestSwitchWord(this, 0, value);
}
void COutlineAdditionShader::SetOutlineMode(s32 value) {
    RequestSwitchWord(this, 1, value);
}
void COutlineAdditionShader::SetSwitchWord8(s32 value) {
    RequestSwitchWord(this, 2, value);
}

s32 COutlineAdditionShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    const s32 slot = SamplerSlotOfKind(this, kKindOutlineBuffer);
    if (slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = m_record;
    return CShader::CommitParameters();
}

} // namespace qhgl
