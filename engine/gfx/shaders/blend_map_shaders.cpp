// Blend-map terrain shaders: the palette and terrain constants, the terrain textures (also bound to the
// domain stage when the variation samples them there) and the setters of the terrain drawing.
#include "engine/gfx/shaders/blend_map_shaders.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader/standard_shader.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, H = kParameterStageHull,
             D = kParameterStageDomain;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF4 = E_SHADER_PARAMETER_FLOAT4,
             kI = E_SHADER_PARAMETER_INT;
constexpr u32 kN = kBlendMapPaletteSize;

const S_SHADER_PARAMETER_DECL kBlendMapDecls[] = {{"feTerrainOffset", V | P | D, kF4, 0},
                                                  {"feTxScl", V | P | D, kF4, 0},
                                                  {"areaProjUV", V | P | D, kF4, 0},
                                                  {"feFlags", P | D, kI, kN},
                                                  {"feDiffuseTextureId", P, kI, kN},
                                                  {"feNormalTextureId", P | D, kI, kN},
                                                  {"feHeightTextureId", P | D, kI, kN},
                                                  {"feOccTextureId", P, kI, kN},
                                                  {"feRfrTextureId", P, kI, kN},
                                                  {"feBlendMapId", P | D, kI, kN},
                                                  {"feBlendMapChannel", P | D, kF4, kN},
                                                  {"feTextureScale", P | D, kF4, kN},
                                                  {"fePaletteSpecular", P, kF4, kN},
                                                  {"fePaletteHeightMapScale", P | D, kF, kN},
                                                  {"fePaletteHeightMapBias", P | D, kF, kN},
                                                  {"vTessMaxDist", H | D, kF2, 0},
                                                  {"vTessRecipScreenEdge", D, kF2, 0},
                                                  {"fTessFactor", H, kF, 0},
                                                  {"vDfmRngX", D, kF2, 0},
                                                  {"vDfmRngZ", D, kF2, 0},
                                                  {"fDfmMax", D, kF, 0}};
const S_SHADER_PARAMETER_TABLE kBlendMapTable{nullptr, 0, kBlendMapParameterCount, kBlendMapDecls};
const S_SHADER_PARAMETER_DECL kAmbientDecls[] = {{"vAmbParam", P, kF4, 0},  {"vAmbOccRat", P, kF4, 0},
                                                 {"vAmbSpcWgt", P, kF4, 2}, {"nAmbSpcNum", P, kI, 0},
                                                 {"vAmbDifScl", P, kF4, 0}, {"vAmbSpcScl", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kPBTable{&kBlendMapTable, kBlendMapParameterCount, 6, kAmbientDecls};
const S_SHADER_PARAMETER_DECL kAmbient2Decls[] = {
    {"vAmbDifScl", P, kF4, 0}, {"vAmbSpcScl", P, kF4, 0}, {"fAmbMapsDORate", P, kF, 0}};
const S_SHADER_PARAMETER_TABLE kPB2Table{&kBlendMapTable, kBlendMapParameterCount, 3, kAmbient2Decls};

// Texture kinds of the domain-stage binds of textures 0, 3 and 6.
constexpr s32 kDomainKinds[3] = {128, 131, 134};
constexpr u32 kDomainTextures[3] = {0, 3, 6};

} // namespace

CBlendMapShader::CBlendMapShader() {
    for (s32* ids : {diffuseTextureId, normalTextureId, heightTextureId, occlusionTextureId,
                     refractionTextureId, blendMapId})
        std::fill(ids, ids + kN, -1);
}

const S_SHADER_PARAMETER_TABLE* CBlendMapShader::ParameterList() {
    return &kBlendMapTable;
}
const S_SHADER_PARAMETER_TABLE* CPBBlendMapShader::ParameterList() {
    return &kPBTable;
}
const S_SHADER_PARAMETER_TABLE* CPB2BlendMapShader::ParameterList() {
    return &kPB2Table;
}

CBlendMapShader::~CBlendMapShader() {
    for (S_SLOT& slot : m_slots) {
        if (slot.owner != nullptr)
            slot.owner->Release();
        slot = {nullptr, nullptr};
    }
}

void CBlendMapShader::WriteVectors() {
    CShaderParameterBlock* block = m_mainParameters;
    block->SetVector4(kBlendMapTerrainOffset, terrainOffset);
    block->SetVector4(kBlendMapTextureScale, textureScale);
    f32 projection[4];
    std::memcpy(projection, areaProjection, 12);
    std::memcpy(projection + 3, &areaProjectionMode, 4);
    block->SetVector4(kBlendMapAreaProjection, projection);
}

void CBlendMapShader::WriteTessellation() {
    CShaderParameterBlock* block = m_mainParameters;
    block->SetVector2(kBlendMapTessMaxDistance, tessMaxDistance, 1.0f / tessMaxDistance);
    block->SetVector2(kBlendMapTessScreenEdge, tessRecipScreenEdge[0], tessRecipScreenEdge[1]);
    block->SetFloat(kBlendMapTessFactor, tessFactor);
}

bool CBlendMapShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    WriteVectors();
    s32* const ids[7] = {reinterpret_cast<s32*>(paletteFlags),
                         diffuseTextureId,
                         normalTextureId,
                         heightTextureId,
                         occlusionTextureId,
                         refractionTextureId,
                         blendMapId};
    for (s32 i = 0; i < 7; ++i) {
        block->BindExternalArray(kBlendMapFlags + i, ids[i], kN * 4);
        std::memcpy(m_uploadedIds[i], ids[i], sizeof m_uploadedIds[i]);
        CShaderContext::MarkParameterRangeDirty(block, kBlendMapFlags + i, 0, kN);
    }
    block->BindExternalArray(kBlendMapChannel, blendMapChannel, kN * 16);
    block->BindExternalArray(kBlendMapPaletteScale, paletteTextureScale, kN * 16);
    block->BindExternalArray(kBlendMapPaletteSpecular, paletteSpecular, kN * 16);
    block->BindExternalArray(kBlendMapHeightScale, heightMapScale, kN * 4);
    block->BindExternalArray(kBlendMapHeightBias, heightMapBias, kN * 4);
    for (s32 n = kBlendMapChannel; n <= kBlendMapHeightBias; ++n)
        CShaderContext::MarkParameterRangeDirty(block, n, 0, kN);
    WriteTessellation();
    block->SetVector2(kBlendMapDeformRangeX, 0, 0);
    block->SetVector2(kBlendMapDeformRangeZ, 0, 0);
    block->SetFloat(kBlendMapDeformMax, 100.0f);
    m_flags |= kShaderFlagRefreshOnVariation;
    return true;
}

s32 CBlendMapShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if ((m_flags & kShaderFlagRebuildBindings) && m_samplerDescriptions.blocking == 0)
        RebuildTextureBindings();
    m_flags &= ~kShaderFlagRebuildBindings;
    if (CShaderParameterBlock* block = m_mainParameters) {
        WriteVectors();
        const s32* const ids[7] = {reinterpret_cast<const s32*>(paletteFlags),
                                   diffuseTextureId,
                                   normalTextureId,
                                   heightTextureId,
                                   occlusionTextureId,
                                   refractionTextureId,
                                   blendMapId};
        for (s32 i = 0; i < 7; ++i) {
            if (std::memcmp(m_uploadedIds[i], ids[i], sizeof m_uploadedIds[i]) == 0)
                continue;
            std::memcpy(m_uploadedIds[i], ids[i], sizeof m_uploadedIds[i]);
            CShaderContext::MarkParameterRangeDirty(block, kBlendMapFlags + i, 0, kN);
        }
        for (s32 n = kBlendMapChannel; n <= kBlendMapHeightBias; ++n)
            CShaderContext::MarkParameterRangeDirty(block, n, 0, kN);
        WriteTessellation();
    }
    // The terrain textures follow the slots the material's own textures take.
    const s32 base = ExtraTextureBase(this);
    for (u32 i = 0; i < kBlendMapTextureSlots; ++i)
        if (m_slots[i].record != nullptr && base + s32(i) < s32(kShaderSamplerSlots))
            m_samplerTextures[base + s32(i)] = m_slots[i].record;
    if (KeyWord(m_currentVariation, 1) != 0) {
        for (u32 k = 0; k < 3; ++k) {
            const s32 slot = SamplerSlotOfKind(this, kDomainKinds[k]);
            const S_TEXTURE* record = m_slots[kDomainTextures[k]].record;
            if (slot < s32(kShaderSamplerSlots) && record != nullptr)
                CmdSetTextureAndSampler(m_device, E_STAGE_DOMAIN, u32(slot), record);
        }
    }
    return CShader::CommitParameters();
}

s32 CBlendMapShader::KeyWord(const void* row, u32 i) const {
    if (row == nullptr || (i + 1) * 4 > SwitchRowSize(this))
        return 0;
    s32 v;
    std::memcpy(&v, static_cast<const u8*>(row) + 4 * i, 4);
    return v;
}

void CBlendMapShader::RequestKey(u32 i, s32 v) {
    RequestSwitchWord(this, i, v);
}

bool CBlendMapShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CShader::AcceptsVariation(candidate, requested))
        return false;
    for (u32 i = 0; i < 3; ++i)
        if (KeyWord(candidate, i) != KeyWord(requested, i))
            return false;
    return true;
}

void CBlendMapShader::SetTextureSlot(u32 slot, CTexture* texture) {
    if (slot >= kBlendMapTextureSlots)
        return;
    if (texture != nullptr)
        texture->AddReference();
    if (m_slots[slot].owner != nullptr)
        m_slots[slot].owner->Release();
    m_slots[slot] = {texture, texture != nullptr ? &texture->m_record : nullptr};
}

void CBlendMapShader::SetTerrainTextures1To5(CTextureSet* const sets[5]) {
    const S_MATERIAL_TEXTURE_LIST defaults{0, 0, -1, 0, {}, 0};
    CStandardShader::SetMaterial(this, defaults, nullptr, 0);
    for (u32 i = 0; i < 5; ++i) {
        CTextureSet* set = sets[i];
        S_SLOT& slot = m_slots[1 + i];
        if (set != nullptr)
            set->AddReference();
        if (slot.owner != nullptr)
            slot.owner->Release();
        slot = {set, set != nullptr ? set->Entry(0) : nullptr};
    }
}

void CBlendMapShader::SetTerrainOffset(const f32 offset[4]) {
    std::memcpy(terrainOffset, offset, sizeof terrainOffset);
}

void CBlendMapShader::SetTextureScaleZW(f32 z, f32 w) {
    textureScale[2] = z;
    textureScale[3] = w;
}

void CBlendMapShader::SetAreaProjection(f32 x, f32 y, f32 z, s32 w) {
    areaProjection[0] = x;
    areaProjection[1] = y;
    areaProjection[2] = z;
    areaProjectionMode = w;
}

void CBlendMapShader::SetPaletteFlags(u32 i, u32 bits, bool on) {
    if (i < kN)
        paletteFlags[i] = on ? paletteFlags[i] | bits : paletteFlags[i] & ~bits;
}

void CBlendMapShader::SetPaletteHeightScale(u32 i, f32 v) {
    if (i < kN)
        heightMapScale[i] = v;
}

void CBlendMapShader::SetPaletteHeightBias(u32 i, f32 v) {
    if (i < kN)
        heightMapBias[i] = v;
}

void CBlendMapShader::SetPaletteBlendChannel(u32 i, u32 channel) {
    if (i >= kN)
        return;
    for (u32 c = 0; c < 4; ++c)
        blendMapChannel[i][c] = c == channel ? 1.0f : 0.0f;
}

void CBlendMapShader::SetPaletteTextureScale(u32 i, const f32 v[4]) {
    if (i < kN)
        std::memcpy(paletteTextureScale[i], v, 16);
}

void CBlendMapShader::SetPaletteSpecular(u32 i, const f32 v[4]) {
    if (i < kN)
        std::memcpy(paletteSpecular[i], v, 16);
}

void CBlendMapShader::SetTessFactor(f32 f) {
    tessFactor = std::clamp(f, 1.0f, 64.0f);
}

void CBlendMapShader::SetDeformRange(f32 centreX, f32 centreZ, f32 range, f32 maximum) {
    if (m_mainParameters == nullptr)
        return;
    const f32 r = std::max(range, 1.0f);
    m_mainParameters->SetVector2(kBlendMapDeformRangeX, centreX, r);
    m_mainParameters->SetVector2(kBlendMapDeformRangeZ, centreZ, r);
    m_mainParameters->SetFloat(kBlendMapDeformMax, maximum);
}

} // namespace qhgl
