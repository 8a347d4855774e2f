// The shader's texture and sampler bindings: sampler description tables from the pass's binding list,
// slot names and layout, the material's texture list, and the set-texture commands of every commit.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/math/math_types.h"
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

namespace {

constexpr u32 kGroup4PairWords = 8;
// A texture configuration (state group 4): flags, stage count, then the binding-code pair of each stage
// (code T in the low half, code S in the high half). The upper half of the flags is the mask of usage
// classes the record accepts for the first entry; a zero mask accepts every class.
struct S_TEXTURE_STATE_KEY {
    u32 flags;
    u32 stageCount;
    u32 pairs[kGroup4PairWords];
};
static_assert(sizeof(S_TEXTURE_STATE_KEY) == kShaderStateRecordSizes[4]);

u32 PairOf(const S_MATERIAL_TEXTURE_ENTRY& e) {
    return u32(e.codeT) | u32(e.codeS) << 16;
}

// The first entry's usage kind (binding code S); 0 for an empty list.
u32 FirstKind(const S_MATERIAL_TEXTURE_LIST& list) {
    return list.totalCount != 0 || list.stageCount != 0 ? list.entries[0].codeS : 0;
}

// "vSAMap" for a base texture kind; halved for the older pixel profiles.
S_VECTOR4 ScaleAndBiasForKind(u32 kind, bool halve) {
    S_VECTOR4 v{1, 0, 1, 0};
    if (kind == 4)
        v = {-1.007874f, 1.9921875f, 0.0f, 2.007874f};
    else if (kind == 2)
        v = {0, 0, 1, 1};
    else if (kind != 0)
        v = {1, 1, 0, 0};
    if (halve)
        v = {v.x * 0.5f, v.y * 0.5f, v.z * 0.5f, v.w * 0.5f};
    return v;
}

} // namespace

void CShader::SetGlobalFloat(const char* name, f32 x) {
    CShaderParameterBlock* global = m_context ? m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    const s32 n = global->FindParameter(name);
    if (n >= 0)
        global->SetFloat(n, x);
}

void CShader::SetGlobalVector(const char* name, const S_VECTOR4& v) {
    CShaderParameterBlock* global = m_context ? m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL) : nullptr;
    if (global == nullptr)
        return;
    const s32 n = global->FindParameter(name);
    if (n >= 0)
        global->SetVector4(n, &v.x);
}

bool CShader::UsesOlderPixelProfile() const {
    return m_shaderBinary != nullptr && m_shaderBinary->Header().pixelProfile < 0x10010;
}

u32 CShader::BuildTextureListVariant(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set, f32* values,
                                     const S_TEXTURE** textures) {
    const u32 total = std::min<u32>(list.totalCount, kMaterialTextureEntries);
    if (total == 0) {
        SetGlobalFloat("nStageNum", 0.0f);
        return 0;
    }
    s32 stages = GetTextureStageCount();
    if (set == nullptr) {
        for (s32 i = 0; i < stages; ++i)
            textures[i] = nullptr;
        return u32(stages);
    }
    s32 taken = 0;
    bool reordered = false;
    const u32 baseKind = list.entries[0].codeS;
    if (baseKind == 1 || baseKind == 4) {
        SetGlobalVector("vSAMap", ScaleAndBiasForKind(baseKind, UsesOlderPixelProfile()));
        values[0] = f32(list.entries[0].value);
        textures[0] = set->Entry(list.entries[0].textureIndex);
        reordered = list.entries[0].value != 0;
        taken = 1;
    }
    for (u32 e = 1; e < total && taken < s32(kShaderSamplerSlots); ++e) {
        const S_MATERIAL_TEXTURE_ENTRY& entry = list.entries[e];
        if (entry.codeS != 1 || entry.usageClass != 4)
            continue;
        values[taken] = f32(entry.value);
        textures[taken] = set->Entry(entry.textureIndex);
        reordered |= entry.value != u32(taken);
        ++taken;
    }
    SetGlobalFloat("nStageNum", f32(taken));
    if (m_shaderBinary != nullptr && m_shaderBinary->GetStateRecordCount(4) > 1 &&
        (m_flags & kShaderFlagCheckTextureLayout)) {
        m_flags &= ~kShaderFlagCheckTextureLayout;
        const u32 flags = GetTextureFlags();
        const bool fits = stages >= taken && (stages == taken || (flags & 1)) &&
                          (baseKind != 4 || (flags & 0x100)) && (!reordered || (flags & 0x208));
        if (!fits) {
            S_TEXTURE_STATE_KEY key{(baseKind == 4 ? 0x100u : 0u) | (reordered ? 8u : 0u), u32(taken), {}};
            for (s32 i = 0; i < taken && i < s32(kGroup4PairWords); ++i)
                key.pairs[i] = 0x40004;
            SelectState4ByKey(&key);
            stages = GetTextureStageCount();
        }
    }
    for (s32 i = taken; i < stages; ++i) {
        textures[i] = nullptr;
        values[i] = f32(i);
    }
    return u32(std::max(taken, stages));
}

bool CShader::CodedTexturesMatchDescriptions(const S_MATERIAL_TEXTURE_LIST& list) {
    const u32 total = std::min<u32>(list.totalCount, kMaterialTextureEntries);
    for (u32 p = list.stageCount; p < total; ++p) {
        const S_MATERIAL_TEXTURE_ENTRY& entry = list.entries[p];
        for (const S_SAMPLER_DESCRIPTION* d : {FindSamplerDescription(m_samplerDescriptions.t, entry.codeT),
                                               FindSamplerDescription(m_samplerDescriptions.s, entry.codeS)})
            if (d != nullptr && d->valueSlot < 8 && d->valueSlot != s32(entry.value))
                return false;
    }
    return true;
}

bool CShader::SpecialMapMatches(const S_MATERIAL_TEXTURE_LIST& list) {
    const s32 special = list.specialIndex;
    if (special < 0 || special >= s32(kMaterialTextureEntries))
        return true;
    const u32 value = list.entries[special].value;
    if ((GetTextureFlags() & 0x1c0) == 0x80)
        return s32(value) == m_samplerDescriptions.s[2].valueSlot;
    return value == 0;
}

bool CShader::SelectTextureStateForMaterial(const S_MATERIAL_TEXTURE_LIST& list, CTextureSet* set) {
    const bool alphaTest = m_device != nullptr && m_device->m_alphaTestEnable != 0;
    if (alphaTest != ((m_flags & kShaderFlagAlphaTest) != 0))
        m_flags |= kShaderFlagCheckTextureLayout;
    const u32 n = std::min<u32>(list.stageCount, kMaterialTextureEntries);
    const s32 special = list.specialIndex < s32(kMaterialTextureEntries) ? list.specialIndex : -1;
    const u32 firstKind = FirstKind(list);
    bool exact = true;
    if (m_shaderBinary != nullptr && m_shaderBinary->GetStateRecordCount(4) > 1 &&
        (m_flags & kShaderFlagCheckTextureLayout)) {
        m_flags &= ~kShaderFlagCheckTextureLayout;
        const u32 flags = GetTextureFlags();
        const u32 stages = u32(GetTextureStageCount());
        const u8* record = m_stateRecords[4];
        bool fits = (flags & 1) ? stages >= n : stages == n;
        const u32 classes = flags >> 16;
        if (fits && n != 0 && classes != 0) {
            const u32 usageClass = list.entries[0].usageClass;
            fits = usageClass < 16 && (classes & (1u << usageClass)) != 0;
        }
        if (fits && !(flags & 0x100) && n != 0 && firstKind == 4)
            fits = false;
        if (fits && !(flags & 2))
            for (u32 i = 1; i < n && i < kGroup4PairWords; ++i)
                if (PairOf(list.entries[i]) != ReadU32(record + 8 + 4 * i))
                    fits = false;
        if (fits && !CodedTexturesMatchDescriptions(list))
            fits = false;
        if (fits) {
            if (special < 0)
                fits = (flags & 0x10) || !(flags & 0x60);
            else if (special == 0 && n != 0)
                fits = (flags & 0x160) && (flags & 0x288) != 0x80;
            else
                fits = (flags & 0x20) && ((flags & 0x208) || SpecialMapMatches(list));
        }
        bool reordered = false;
        if (!(flags & 0x208))
            reordered = !IsTextureListInOrder(list);
        if (reordered || alphaTest != ((flags & 0x800) != 0))
            fits = false;
        if (!fits) {
            S_TEXTURE_STATE_KEY key{0, n, {}};
            if (special >= 0) {
                if (special == 0 && n != 0)
                    key.flags = firstKind == 4 ? 256 : 64;
                else
                    key.flags = list.entries[special].value != 0 ? 160 : 32;
            }
            key.flags += (reordered ? 8u : 0u) + (alphaTest ? 0x800u : 0u);
            for (u32 i = 0; i < n && i < kGroup4PairWords; ++i)
                key.pairs[i] = PairOf(list.entries[i]);
            exact = SelectState4ByKey(&key);
            if (!(GetTextureFlags() & 0x208) &&
                (!CodedTexturesMatchDescriptions(list) || !SpecialMapMatches(list))) {
                key.flags += 8;
                exact = SelectState4ByKey(&key);
            }
        }
    }
    m_flags = alphaTest ? m_flags | kShaderFlagAlphaTest : m_flags & ~kShaderFlagAlphaTest;
    SetGlobalFloat("nStageNum", set != nullptr ? f32(n) : 0.0f);
    const u32 flags = GetTextureFlags();
    if ((flags & 2) && m_context != nullptr) {
        u16 codes[16] = {};
        for (u32 i = 0; i < n && i < kGroup4PairWords; ++i) {
            codes[2 * i] = list.entries[i].codeT;
            codes[2 * i + 1] = list.entries[i].codeS;
        }
        if (std::memcmp(codes, m_context->m_materialTextureCodes, sizeof(codes)) != 0)
            m_context->SetMaterialTextureCodes(codes);
    }
    if (flags & 0x10) {
        S_VECTOR4 v{1, 0, 1, 0};
        if (special < 0)
            v = {0, 0, 1, 1};
        else if (special == 0 && n != 0 && (flags & 0x140))
            v = {0, 1, 0, 1};
        SetGlobalVector("vSpMap", v);
    }
    if (flags & 0x102)
        SetGlobalVector("vSAMap", ScaleAndBiasForKind(firstKind, UsesOlderPixelProfile()));
    return exact;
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
        m_boundTextureCount = s32(
            (m_flags & kShaderFlagVariantTextureList)
                ? BuildTextureListVariant(m_materialRecord, m_boundTextures, m_slotValues, m_samplerTextures)
                : BuildTextureList(m_materialRecord, m_boundTextures, m_slotValues, m_samplerTextures));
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
