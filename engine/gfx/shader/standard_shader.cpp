// The standard material shader's material setter and the shadow-map form's activation, pass counting and
// commit.
#include "engine/gfx/shader/standard_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_map.h"

namespace qhgl {

namespace {

constexpr u32 kGroup0ShadowWord = 32;

bool SameList(const S_MATERIAL_TEXTURE_LIST& a, const S_MATERIAL_TEXTURE_LIST& b) {
    if (a.totalCount != b.totalCount || a.stageCount != b.stageCount || a.specialIndex != b.specialIndex)
        return false;
    const u32 n = std::min<u32>(a.totalCount, kMaterialTextureEntries);
    return std::memcmp(a.entries, b.entries, n * sizeof(S_MATERIAL_TEXTURE_ENTRY)) == 0;
}

} // namespace

CStandardShader::~CStandardShader() = default;

bool CStandardShader::SetMaterial(CShader* shader, const S_MATERIAL_TEXTURE_LIST& input, CTextureSet* set,
                                  s32 indexOffset) {
    CShader& s = *shader;
    std::fill(std::begin(s.m_samplerTextures), std::end(s.m_samplerTextures), kSamplerSlotUnchanged);
    const bool severalLayouts = s.m_shaderBinary != nullptr && s.m_shaderBinary->GetStateRecordCount(4) > 1;
    if (severalLayouts && !(s.m_flags & kShaderFlagCheckTextureLayout) &&
        !SameList(input, s.m_materialRecord))
        s.m_flags |= kShaderFlagCheckTextureLayout;
    s.m_materialRecord = input;
    if (set != nullptr)
        set->AddReference();
    if (s.m_boundTextures != nullptr)
        s.m_boundTextures->Release();
    s.m_boundTextures = set;
    if (indexOffset != 0) {
        const u32 n = std::min<u32>(s.m_materialRecord.totalCount, kMaterialTextureEntries);
        for (u32 i = 0; i < n; ++i)
            s.m_materialRecord.entries[i].textureIndex =
                u16(s.m_materialRecord.entries[i].textureIndex + indexOffset);
    }
    u32 shadowWord = 0;
    if (s.m_stateGroups & 1)
        std::memcpy(&shadowWord, s.m_stateRecords[0] + kGroup0ShadowWord, 4);
    if (shadowWord != 0)
        s.m_flags |= 0x540;
    else
        s.m_flags = (s.m_flags & ~kShaderFlagFetchShadowMaps) | 0x140;
    if (!(s.m_stateGroups & (1u << 8)) || (s.m_flags & kShaderFlagVariantTextureList))
        return true;
    return s.SelectTextureStateForMaterial(s.m_materialRecord, set);
}

// ---- Shadow-map form ----

CStandardShaderVariant::~CStandardShaderVariant() = default;

s32 CStandardShaderVariant::RowWord(const void* row, u32 i) const {
    if (row == nullptr || m_shaderBinary == nullptr || (i + 1) * 4 > m_shaderBinary->Header().switchRowSize)
        return 0;
    s32 v;
    std::memcpy(&v, static_cast<const u8*>(row) + 4 * i, 4);
    return v;
}

void CStandardShaderVariant::RequestWord(u32 i, s32 value) {
    if (m_requestedVariation == nullptr || m_shaderBinary == nullptr ||
        (i + 1) * 4 > m_shaderBinary->Header().switchRowSize || RowWord(m_requestedVariation, i) == value)
        return;
    std::memcpy(m_requestedVariation + 4 * i, &value, 4);
    m_flags |= kShaderFlagVariationPending;
}

void CStandardShaderVariant::AttachShadowMap(CShadowMap* shadowMap) {
    if (shadowMap != nullptr)
        shadowMap->AddReference();
    m_shadowMap = shadowMap;
}

void CStandardShaderVariant::ReplaceShadowMap(CShadowMap* shadowMap) {
    if (shadowMap == m_shadowMap)
        return;
    CShaderParameterBlock* oldBlock = m_shadowMap != nullptr ? m_shadowMap->m_parameters : nullptr;
    if (shadowMap != nullptr)
        shadowMap->AddReference();
    if (m_shadowMap != nullptr)
        m_shadowMap->Release();
    m_shadowMap = shadowMap;
    CShaderParameterBlock* newBlock = shadowMap != nullptr ? shadowMap->m_parameters : nullptr;
    for (u32 i = 0; i < kShaderMaxExtraBlocks; ++i) {
        if (m_extraParameters[i] == oldBlock) {
            // The slot holds a counted reference: the new block takes it over.
            SetExtraBlock(i, newBlock);
            break;
        }
    }
    if (m_context != nullptr)
        m_context->ReleaseCurrentShader(this);
}

void CStandardShaderVariant::SwapShadowMap(CShadowMap* shadowMap) {
    if (shadowMap == nullptr) {
        m_shadowMap = nullptr;
        m_extraParameters[0] = nullptr;
        return;
    }
    CShaderParameterBlock* oldBlock = m_shadowMap != nullptr ? m_shadowMap->m_parameters : nullptr;
    m_shadowMap = shadowMap;
    for (CShaderParameterBlock*& slot : m_extraParameters) {
        if (slot == oldBlock) {
            slot = shadowMap->m_parameters;
            break;
        }
    }
    if (m_context != nullptr)
        m_context->ReleaseCurrentShader(this);
}

bool CStandardShaderVariant::Activate() {
    CShadowMap* attached = m_shadowMap;
    CShadowMap* current =
        attached != nullptr && attached->m_currentCell != nullptr ? *attached->m_currentCell : nullptr;
    if (current == nullptr || m_context == nullptr)
        return false;
    RequestWord(kShadowVariantTargetKind, current->m_targetKind);
    s32 substituted = -1;
    if (current != attached) {
        for (u32 i = 0; i < kShaderMaxExtraBlocks; ++i) {
            if (m_extraParameters[i] != nullptr && m_extraParameters[i] == attached->m_parameters) {
                substituted = s32(i);
                m_extraParameters[i] = current->m_parameters;
                m_context->ReleaseCurrentShader(this);
                break;
            }
        }
    }
    m_context->BindShader(this);
    // The context keeps the substituted block bound; the slot goes back to the attached map's block.
    if (substituted >= 0 && *attached->m_currentCell != attached)
        m_extraParameters[substituted] = attached->m_parameters;
    if (!ApplyPass(0)) {
        m_context->ReportError(6);
        return false;
    }
    return true;
}

u32 CStandardShaderVariant::GetPassCount() {
    if (m_device != nullptr) {
        const bool blending = m_device->m_blendEnable[0] != 0;
        RequestWord(kShadowVariantAlphaClip, (m_device->m_alphaTestEnable != 0 || blending) ? 1 : 0);
        if (blending) {
            m_device->WriteCommand(dl::SetBlendEnable, 0, nullptr, 0);
            m_device->m_blendEnable[0] = 0;
        }
    }
    return CShader::GetPassCount();
}

s32 CStandardShaderVariant::CommitParameters() {
    if (m_materialRecord.stageCount >= 1 && m_boundTextures != nullptr) {
        const S_TEXTURE* first = m_boundTextures->Entry(m_materialRecord.entries[0].textureIndex);
        if (first != nullptr)
            RequestWord(kShadowVariantTextureKind, s32(first->Kind()));
    }
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (RowWord(m_currentVariation, kShadowVariantAlphaClip) != 0)
        UpdateBindings();
    if (m_flags & kShaderFlagCreatePrograms)
        ApplyPass(m_currentPass);
    return m_context != nullptr ? m_context->UploadDirtyBlocks() : 0;
}

bool CStandardShaderVariant::InitializeParameters() {
    return CStandardShader::InitializeParameters() && m_shaderBinary != nullptr &&
           m_shaderBinary->m_fileVersion > ShaderBinaryWord("1000");
}

bool CStandardShaderVariant::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CStandardShader::AcceptsVariation(candidate, requested))
        return false;
    const s32 clip = RowWord(candidate, kShadowVariantAlphaClip);
    if ((clip != 0) != (RowWord(requested, kShadowVariantAlphaClip) != 0))
        return false;
    if (RowWord(candidate, kShadowVariantTargetKind) != RowWord(requested, kShadowVariantTargetKind))
        return false;
    return clip == 0 ||
           RowWord(candidate, kShadowVariantTextureKind) == RowWord(requested, kShadowVariantTextureKind);
}

} // namespace qhgl
