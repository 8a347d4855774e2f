// The shader's texture and sampler bindings: sampler description tables from the pass's binding list,
// slot names and layout, the material's texture list, and the set-texture commands of every commit.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shadow_map.h"

namespace qhgl {

namespace {

constexpr u32 kGroup0ShadowWord = 32;
constexpr u32 kGroup0ShadowKind = 36;
constexpr u32 kShadowJitter = 0x04;
constexpr u32 kTextureSpecialMap = 0x20;

// Shadow maps per group-0 shadow kind.
constexpr s32 kShadowMapCounts[19] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 2, 3, 4};
const char* const kStageNames[8] = {"sStage0", "sStage1", "sStage2", "sStage3",
                                    "sStage4", "sStage5", "sStage6", "sStage7"};
const char* const kShadowNames[4] = {"sShadow", "sShadow2", "sShadow3", "sShadow4"};

u32 ReadU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteDescription(S_SAMPLER_DESCRIPTIONS* d, S_SAMPLER_DESCRIPTION* table, s32 code, s32 samplerRegister,
                      s32 valueSlot, const char* name) {
    S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(table, code);
    if (entry == nullptr)
        return;
    entry->samplerRegister = samplerRegister < 0 ? 16 : samplerRegister;
    entry->valueSlot = valueSlot < 0 ? 8 : valueSlot;
    entry->name = name;
    d->valueSlotCount =
        s16(std::max<s32>(d->valueSlotCount, entry->valueSlot == 8 ? 0 : entry->valueSlot + 1));
    d->blocking = 0;
}

// The slot a binding-list register names: bit 0x40 stands for slot 64 minus the register.
s32 RegisterSlot(s32 samplerRegister) {
    return (samplerRegister & 0x40) ? 64 - samplerRegister : samplerRegister;
}

} // namespace

S_SAMPLER_DESCRIPTION* FindSamplerDescription(S_SAMPLER_DESCRIPTION* table, s32 code) {
    if (code < 0)
        return nullptr;
    const u32 index = u32(code) / 128 * 80 + u32(code) % 128;
    return index < kSamplerDescriptionEntries ? &table[index] : nullptr;
}

void ResetSamplerDescriptions(S_SAMPLER_DESCRIPTIONS* d) {
    for (u32 i = 0; i < kSamplerDescriptionEntries; ++i)
        d->t[i] = d->s[i] = S_SAMPLER_DESCRIPTION{16, 8, 0, nullptr};
    d->valueSlotCount = 0;
    d->blocking = 1;
}

void WriteSamplerDescriptionT(S_SAMPLER_DESCRIPTIONS* d, s32 code, s32 samplerRegister, s32 valueSlot,
                              const char* name) {
    WriteDescription(d, d->t, code, samplerRegister, valueSlot, name);
}

void WriteSamplerDescriptionS(S_SAMPLER_DESCRIPTIONS* d, s32 code, s32 samplerRegister, s32 valueSlot,
                              const char* name) {
    WriteDescription(d, d->s, code, samplerRegister, valueSlot, name);
}

u32 CShader::GetTextureFlags() const {
    return (m_stateGroups & (1u << 8)) ? ReadU32(m_stateRecords[4]) : 0;
}

s32 CShader::GetTextureStageCount() const {
    return (m_stateGroups & (1u << 8)) ? std::clamp(s32(ReadU32(m_stateRecords[4] + 4)), 0, 16) : 0;
}

void CShader::ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* d) {
    if (d == nullptr || m_bindingList == nullptr || m_shaderBinary == nullptr)
        return;
    const S_SHADER_BINDING_ELEMENT* element = m_shaderBinary->GetBindingElements(m_bindingList);
    for (u32 i = 0; i < m_bindingList->count; ++i, ++element) {
        const char* name = m_shaderBinary->GetText(element->nameOffset);
        if (element->codeA != 0)
            WriteSamplerDescriptionT(d, element->codeA, element->samplerRegister, element->valueSlot, name);
        if (element->codeB != 0 && element->codeB != element->codeA)
            WriteSamplerDescriptionS(d, element->codeB, element->samplerRegister, element->valueSlot, name);
    }
}

void CShader::SwitchBindingList(s32 pass) {
    if (m_shaderBinary == nullptr || m_passEntries == nullptr || pass < 0 ||
        u32(pass) >= m_shaderBinary->GetPassCount())
        return;
    const S_SHADER_BINDING_LIST* list = m_shaderBinary->GetBindingList(m_passEntries[pass].bindingListOffset);
    if (list == m_bindingList)
        return;
    m_bindingList = list;
    RebuildSlotNames();
    ResetSamplerDescriptions(&m_samplerDescriptions);
    ApplySamplerBindings(&m_samplerDescriptions);
    m_flags |= kShaderFlagRebuildBindings;
}

void CShader::RebuildSlotNames() {
    std::fill(std::begin(m_samplerNames), std::end(m_samplerNames), nullptr);
    const u32 textureFlags = GetTextureFlags();
    const s32 stages = GetTextureStageCount();
    for (s32 i = 0; i < stages && i < 8; ++i)
        m_samplerNames[i] = kStageNames[i];
    s32 next = stages;
    if ((textureFlags & kTextureSpecialMap) && next < 16)
        m_samplerNames[next++] = "sSpMap";
    const u32 shadowWord = (m_stateGroups & 1) ? ReadU32(m_stateRecords[0] + kGroup0ShadowWord) : 0;
    if (shadowWord != 0) {
        const s32 kind = s32(ReadU32(m_stateRecords[0] + kGroup0ShadowKind));
        const s32 maps = kind >= 0 && kind < 19 ? kShadowMapCounts[kind] : 1;
        const s32 total = next + maps + ((shadowWord & kShadowJitter) ? 1 : 0);
        if (m_firstShadowSlot != next || m_shadowSlotCount != maps || m_totalSlotCount != total)
            m_flags |= kShaderFlagFetchShadowMaps;
        m_firstShadowSlot = next;
        m_shadowSlotCount = maps;
        m_totalSlotCount = total;
        for (s32 i = 0; i < maps && next < 16; ++i)
            m_samplerNames[next++] = kShadowNames[i];
        if ((shadowWord & kShadowJitter) && next < 16)
            m_samplerNames[next++] = "sJitter";
    } else {
        m_firstShadowSlot = -1;
        m_shadowSlotCount = 0;
        m_totalSlotCount = next;
        m_flags &= ~kShaderFlagFetchShadowMaps;
    }
    m_samplerSlotCount = stages + ((textureFlags & 0xa0) == 0xa0 ? 1 : 0);
    if (m_bindingList != nullptr && m_shaderBinary != nullptr) {
        m_totalSlotCount += m_bindingList->extraSamplerSlots;
        const S_SHADER_BINDING_ELEMENT* element = m_shaderBinary->GetBindingElements(m_bindingList);
        for (u32 i = 0; i < m_bindingList->count; ++i) {
            const s32 slot = RegisterSlot(element[i].samplerRegister);
            if (slot >= 0 && slot < s32(kShaderSamplerSlots))
                m_samplerNames[slot] = m_shaderBinary->GetText(element[i].nameOffset);
        }
    }
}

u32 CShader::BuildTextureList(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set, f32* values,
                              const S_TEXTURE** textures) {
    const s32 stages = GetTextureStageCount();
    const u32 textureFlags = GetTextureFlags();
    values[0] = 0;
    s32 i = 0;
    if (set != nullptr) {
        const s32 n = std::min<s32>(std::min<s32>(list.stageCount, kMaterialTextureEntries), stages);
        for (; i < n; ++i) {
            values[i] = f32(list.entries[i].value);
            textures[i] = set->Entry(list.entries[i].textureIndex);
        }
    }
    for (; i < stages; ++i) {
        textures[i] = nullptr;
        values[i] = f32(i);
    }
    if ((textureFlags & kTextureSpecialMap) && stages < 16) {
        const s32 special = list.specialIndex;
        const bool none = set == nullptr || special < 0 || special >= s32(kMaterialTextureEntries) ||
                          (special == 0 && list.stageCount != 0 && (textureFlags & 0x140));
        textures[stages] = none ? nullptr : set->Entry(list.entries[special].textureIndex);
        if (textureFlags & 0x80)
            values[stages] = special >= 0 && special < s32(kMaterialTextureEntries)
                                 ? f32(list.entries[special].value)
                                 : 0.0f;
    }
    return u32(m_samplerSlotCount);
}

void CShader::RebuildTextureBindings() {
    const S_MATERIAL_TEXTURE_LIST& list = m_materialRecord;
    const u32 total = std::min<u32>(list.totalCount, kMaterialTextureEntries);
    for (u32 p = list.stageCount; p < total; ++p) {
        const S_MATERIAL_TEXTURE_ENTRY& entry = list.entries[p];
        S_SAMPLER_DESCRIPTION* t = FindSamplerDescription(m_samplerDescriptions.t, entry.codeT);
        S_SAMPLER_DESCRIPTION* s = FindSamplerDescription(m_samplerDescriptions.s, entry.codeS);
        const S_TEXTURE* texture = m_boundTextures ? m_boundTextures->Entry(entry.textureIndex) : nullptr;
        for (S_SAMPLER_DESCRIPTION* d : {t, s}) {
            if (d == nullptr)
                continue;
            d->listPosition = s32(p);
            if (d->samplerRegister >= 0 && d->samplerRegister < s32(kShaderSamplerSlots)) {
                m_samplerTextures[d->samplerRegister] = texture;
                m_samplerNames[d->samplerRegister] = d->name;
            }
            if (d->valueSlot >= 0 && d->valueSlot < 8)
                m_slotValues[d->valueSlot] = f32(entry.value);
        }
    }
    if (m_samplerDescriptions.valueSlotCount != 0)
        m_flags |= kShaderFlagPushSlotValues;
    else
        m_flags &= ~kShaderFlagPushSlotValues;
}

void CShader::FetchShadowTextures(CShadowMap* provider) {
    for (s32 i = 0; i < m_shadowSlotCount && i < 4; ++i)
        if (m_firstShadowSlot + i >= 0 && m_firstShadowSlot + i < s32(kShaderSamplerSlots))
            m_samplerTextures[m_firstShadowSlot + i] = provider->m_shadowTextures[i];
    const u32 shadowWord = (m_stateGroups & 1) ? ReadU32(m_stateRecords[0] + kGroup0ShadowWord) : 0;
    const s32 jitterSlot = m_firstShadowSlot + m_shadowSlotCount;
    if ((shadowWord & kShadowJitter) && jitterSlot >= 0 && jitterSlot < s32(kShaderSamplerSlots))
        m_samplerTextures[jitterSlot] = provider->m_jitterTexture;
}

void CShader::PushTextureCoordinateValues() {
    if (!(GetTextureFlags() & 0x208) || m_context == nullptr)
        return;
    CShaderParameterBlock* global = m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
    const s32 n = global->FindParameter("texIdx");
    f32* stored = static_cast<f32*>(CShaderParameterBlock::StoragePointer(global->Record(n)));
    if (stored == nullptr)
        return;
    const s32 count =
        std::min(std::max(std::min<s32>(m_samplerDescriptions.valueSlotCount, 8), m_boundTextureCount),
                 s32(kShaderSamplerSlots));
    for (s32 i = 0; i < count && i < 8; ++i) {
        if (stored[i] != m_slotValues[i]) {
            std::memcpy(stored, m_slotValues, 8 * sizeof(f32));
            CShaderContext::MarkParameterRangeDirty(global, n, 0, 2);
            return;
        }
    }
}

void CShader::BindTextureAtCode(s32 code, const S_TEXTURE* texture) {
    const S_SAMPLER_DESCRIPTION* entry = FindSamplerDescription(m_samplerDescriptions.t, code);
    if (entry != nullptr && entry->samplerRegister >= 0 && entry->samplerRegister < s32(kShaderSamplerSlots))
        m_samplerTextures[entry->samplerRegister] = texture;
}

void CShader::UpdateBindings() {
    if (m_flags & kShaderFlagRebuildTextureList) {
        m_boundTextureCount =
            s32(BuildTextureList(m_materialRecord, m_boundTextures, m_slotValues, m_samplerTextures));
        m_flags = (m_flags & ~kShaderFlagRebuildTextureList) | kShaderFlagPushSlotValues;
    }
    RefreshShaderVariationIfDirty();
    if ((m_flags & kShaderFlagRebuildBindings) && m_samplerDescriptions.blocking == 0)
        RebuildTextureBindings();
    m_flags &= ~kShaderFlagRebuildBindings;
    if (m_flags & kShaderFlagFetchShadowMaps) {
        CShadowMap* provider = m_context ? m_context->m_environment->shadowMapProvider : nullptr;
        if (provider != nullptr)
            FetchShadowTextures(provider);
        m_flags &= ~kShaderFlagFetchShadowMaps;
    }
    if (m_flags & kShaderFlagPushSlotValues) {
        PushTextureCoordinateValues();
        m_flags &= ~kShaderFlagPushSlotValues;
    }
    for (u32 slot = 0; slot < kShaderSamplerSlots; ++slot)
        if (m_samplerTextures[slot] != kSamplerSlotUnchanged)
            CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, slot, m_samplerTextures[slot]);
}

} // namespace qhgl
