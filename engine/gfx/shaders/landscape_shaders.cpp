// Landscape terrain shaders: defaults, the detail-layer tables, the tool overlays and tessellation
// settings, and the textures bound per stage and placed in the texture table at every commit.
#include "engine/gfx/shaders/landscape_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel, H = kParameterStageHull,
             D = kParameterStageDomain;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF2 = E_SHADER_PARAMETER_FLOAT2, kF3 = E_SHADER_PARAMETER_FLOAT3,
             kF4 = E_SHADER_PARAMETER_FLOAT4, kI = E_SHADER_PARAMETER_INT;
constexpr u32 kN = kLandscapeDetailLayers;
constexpr f32 kEpsilon = 1.1920929e-5f;

const S_SHADER_PARAMETER_DECL kLandscapeDecls[] = {
    {"vHgtMapInf", V | P, kF2, 0},     {"vCtlMapInf", P | D, kF2, 0},     {"vCliffInfo", P | D, kF2, 0},
    {"vNerFarBld", P, kF2, 0},         {"vDtlTexIdx", V | P | D, kI, kN}, {"vDtlBldSrp", P | D, kF, kN},
    {"vDtlScaleU", V | P | D, kF, kN}, {"vDtlScaleV", V | P | D, kF, kN}, {"vDtlTssScl", V | D, kF, kN},
    {"vDtlTssBis", V | D, kF, kN},     {"vExHgtDefm", V | D, kF4, 0},     {"nToolEnble", P, kI, 0},
    {"vCrclBrush", P, kF4, 0},         {"fGrdLnThik", P, kF, 0},          {"vGrdLnItvl", P, kF4, 0},
    {"vGrdLnCol0", P, kF3, 0},         {"vGrdLnCol1", P, kF3, 0},         {"vGrdLnCol2", P, kF3, 0},
    {"vGrdLnCol3", P, kF3, 0},         {"vTssCulPrm", H, kF3, 0},         {"fTssFactor", H, kF, 0},
    {"vTssDstLOD", H | D, kF3, 0},     {"vViewZ", H | D, kF4, 0}};
static_assert(std::size(kLandscapeDecls) == kLandscapeParameterCount);
const S_SHADER_PARAMETER_TABLE kLandscapeTable{nullptr, 0, kLandscapeParameterCount, kLandscapeDecls};
const S_SHADER_PARAMETER_DECL kAmbientDecls[] = {{"vAmbParam", P, kF4, 0},  {"vAmbOccRat", P, kF4, 0},
                                                 {"vAmbSpcWgt", P, kF4, 2}, {"nAmbSpcNum", P, kI, 0},
                                                 {"vAmbDifScl", P, kF4, 0}, {"vAmbSpcScl", P, kF4, 0}};
const S_SHADER_PARAMETER_TABLE kPBTable{&kLandscapeTable, kLandscapeParameterCount, 6, kAmbientDecls};
const S_SHADER_PARAMETER_DECL kAmbient2Decls[] = {
    {"vAmbDifScl", P, kF4, 0}, {"vAmbSpcScl", P, kF4, 0}, {"fAmbMapsDORate", P, kF, 0}};
const S_SHADER_PARAMETER_TABLE kPB2Table{&kLandscapeTable, kLandscapeParameterCount, 3, kAmbient2Decls};

constexpr u32 kStageVertex = 0, kStageDomain = 2;

template <class T> void Hold(T** held, T* object) {
    if (object != nullptr)
        object->AddReference();
    if (*held != nullptr)
        (*held)->Release();
    *held = object;
}

void Drop(CResource** owner) {
    if (*owner != nullptr)
        (*owner)->Release();
    *owner = nullptr;
}

// The set's texture i when the set holds exactly `count` textures.
const S_TEXTURE* TextureOfSet(CTextureSet* set, s32 count, s32 i) {
    return set != nullptr && set->m_count == count ? set->Entry(i) : nullptr;
}

s32 ToolWord(const CShaderParameterBlock* block) {
    s32 v;
    std::memcpy(&v, block->Record(kLandscapeToolEnable).value, 4);
    return v;
}

} // namespace

CLandscapeShader::CLandscapeShader() {
    std::fill(std::begin(detailBlendSharpness), std::end(detailBlendSharpness), 0.7f);
    std::fill(std::begin(detailScaleU), std::end(detailScaleU), 100.0f);
    std::fill(std::begin(detailScaleV), std::end(detailScaleV), 100.0f);
    std::fill(std::begin(detailTessScale), std::end(detailTessScale), 5.0f);
    std::fill(std::begin(detailTessBias), std::end(detailTessBias), -2.5f);
}

const S_SHADER_PARAMETER_TABLE* CLandscapeShader::ParameterList() {
    return &kLandscapeTable;
}
const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedLandscapeShader::ParameterList() {
    return &kPBTable;
}
const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2LandscapeShader::ParameterList() {
    return &kPB2Table;
}

CLandscapeShader::~CLandscapeShader() {
    ClearLandscapeTextures();
}

bool CLandscapeShader::InitializeParameters() {
    if (m_shaderBinary == nullptr || m_shaderBinary->m_fileVersion < ShaderBinaryWord("0000") ||
        !CShader::InitializeParameters())
        return false;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return true;
    block->SetVector2(kLandscapeHeightMapInfo, 4096.0f, 50.0f);
    block->SetVector2(kLandscapeControlMapInfo, 0.5f, 0.0f);
    block->SetVector2(kLandscapeCliffInfo, 0.577f, 0.0f);
    block->SetVector2(kLandscapeNearFarBlend, 8000.0f, 10000.0f);
    block->BindExternalArray(kLandscapeDetailIndex, detailTextureIndex, kN * 4);
    std::memcpy(m_uploadedIndex, detailTextureIndex, sizeof m_uploadedIndex);
    block->BindExternalArray(kLandscapeDetailSharpness, detailBlendSharpness, kN * 4);
    block->BindExternalArray(kLandscapeDetailScaleU, detailScaleU, kN * 4);
    block->BindExternalArray(kLandscapeDetailScaleV, detailScaleV, kN * 4);
    block->BindExternalArray(kLandscapeDetailTessScale, detailTessScale, kN * 4);
    block->BindExternalArray(kLandscapeDetailTessBias, detailTessBias, kN * 4);
    for (s32 n = kLandscapeDetailIndex; n <= kLandscapeDetailTessBias; ++n)
        CShaderContext::MarkParameterRangeDirty(block, n, 0, kN);
    const f32 deform[4] = {0, 0, 8192.0f, 100.0f};
    block->SetVector4(kLandscapeExtraHeightDeform, deform);
    block->SetInt(kLandscapeToolEnable, 0);
    const f32 zero[4] = {};
    block->SetVector4(kLandscapeCircleBrush, zero);
    block->SetFloat(kLandscapeGridLineThickness, 10.0f);
    block->SetVector4(kLandscapeGridLineInterval, zero);
    for (s32 i = 0; i < 4; ++i)
        block->SetVector3(kLandscapeGridLineColour0 + i, 0, 0, 0);
    SetTessellation(15.0f, 2000.0f, 0.2f, 1.8325957f, 0.5f);
    const f32 viewZ[4] = {0, 0, 0, 1};
    block->SetVector4(kLandscapeViewZ, viewZ);
    return true;
}

s32 CLandscapeShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if ((m_flags & kShaderFlagRebuildBindings) && m_samplerDescriptions.blocking == 0)
        RebuildTextureBindings();
    m_flags &= ~kShaderFlagRebuildBindings;
    if (CShaderParameterBlock* block = m_mainParameters) {
        if (std::memcmp(m_uploadedIndex, detailTextureIndex, sizeof m_uploadedIndex) != 0) {
            std::memcpy(m_uploadedIndex, detailTextureIndex, sizeof m_uploadedIndex);
            CShaderContext::MarkParameterRangeDirty(block, kLandscapeDetailIndex, 0, kN);
        }
        for (s32 n = kLandscapeDetailSharpness; n <= kLandscapeDetailTessBias; ++n)
            CShaderContext::MarkParameterRangeDirty(block, n, 0, kN);
    }
    auto bind = [&](u32 stage, s32 kind, const S_TEXTURE* texture) {
        const s32 slot = SamplerSlotOfKind(this, kind);
        if (texture != nullptr && slot < s32(kShaderSamplerSlots))
            CmdSetTextureAndSampler(m_device, stage, u32(slot), texture);
    };
    bind(kStageVertex, 128, m_layerTextures[0]);
    bind(kStageVertex, 129, m_layerTextures[1]);
    bind(kStageVertex, 130, m_groupTextures[1]);
    bind(kStageVertex, 131, m_toolTexture);
    bind(kStageDomain, 129, m_layerTextures[1]);
    bind(kStageDomain, 130, m_groupTextures[1]);
    bind(kStageDomain, 131, m_toolTexture);
    const s32 base = ExtraTextureBase(this);
    auto place = [&](s32 offset, const S_TEXTURE* texture) {
        if (texture != nullptr && base + offset < s32(kShaderSamplerSlots))
            m_samplerTextures[base + offset] = texture;
    };
    for (s32 i = 1; i < 5; ++i)
        place(i, m_layerTextures[i]);
    for (s32 i = 0; i < 3; ++i)
        place(5 + i, m_groupTextures[i]);
    place(8, m_textureA);
    place(9, m_textureB);
    return CShader::CommitParameters();
}

bool CLandscapeShader::AcceptsVariation(const void* candidate, const void* requested) {
    return CShader::AcceptsVariation(candidate, requested) &&
           std::memcmp(candidate, requested, SwitchRowSize(this)) == 0;
}

void CLandscapeShader::RequestSwitchValue(u32 i, s32 v) {
    RequestSwitchWord(this, i, v);
}

void CLandscapeShader::SetHeightMapInfo(f32 a, f32 b) {
    if (m_mainParameters)
        m_mainParameters->SetVector2(kLandscapeHeightMapInfo, a, b);
}

void CLandscapeShader::SetControlMapInfo(f32 x) {
    if (m_mainParameters)
        m_mainParameters->SetVector2(kLandscapeControlMapInfo, x, 0.0f);
}

void CLandscapeShader::SetNearFarBlend(s32 on, f32 nearDistance, f32 farDistance) {
    if (m_mainParameters)
        m_mainParameters->SetVector2(kLandscapeNearFarBlend, nearDistance, farDistance);
    RequestSwitchValue(2, on);
}

void CLandscapeShader::SetDetailLayer(u32 i, s32 textureIndex, f32 sharpness, f32 scaleU, f32 scaleV,
                                      f32 tessScale, f32 tessBias) {
    if (i >= kN)
        return;
    detailTextureIndex[i] = textureIndex;
    detailBlendSharpness[i] = sharpness >= 0.99f ? 0.99f : sharpness < 0.0f ? 0.0f : sharpness;
    detailScaleU[i] = std::max(scaleU * 100.0f, 1.0f);
    detailScaleV[i] = std::max(scaleV * 100.0f, 1.0f);
    detailTessScale[i] = tessScale;
    detailTessBias[i] = tessBias;
}

void CLandscapeShader::SetExtraHeightDeform(f32 a, f32 b, f32 c, f32 d) {
    const f32 v[4] = {a, b, std::max(c, 1.0f), d};
    if (m_mainParameters)
        m_mainParameters->SetVector4(kLandscapeExtraHeightDeform, v);
}

void CLandscapeShader::SetToolBits(u32 bits, bool on) {
    if (m_mainParameters == nullptr)
        return;
    const u32 word = u32(ToolWord(m_mainParameters));
    m_mainParameters->SetInt(kLandscapeToolEnable, s32(on ? word | bits : word & ~bits));
}

void CLandscapeShader::SetToolFlags1To4(const bool on[4]) {
    for (u32 i = 0; i < 4; ++i)
        SetToolBits(0x02u << i, on[i]);
}

void CLandscapeShader::SetCircleBrush(const f32 v[4]) {
    if (m_mainParameters)
        m_mainParameters->SetVector4(kLandscapeCircleBrush, v);
}

void CLandscapeShader::SetGridLineThickness(f32 x) {
    if (m_mainParameters)
        m_mainParameters->SetFloat(kLandscapeGridLineThickness, x);
}

void CLandscapeShader::SetGridLineInterval(f32 a, f32 b, f32 c, f32 d) {
    const f32 v[4] = {std::max(a, 1.0f), std::max(b, 1.0f), std::max(c, 1.0f), std::max(d, 1.0f)};
    if (m_mainParameters)
        m_mainParameters->SetVector4(kLandscapeGridLineInterval, v);
}

void CLandscapeShader::SetGridLineColours(const u8 rgb[4][3]) {
    if (m_mainParameters == nullptr)
        return;
    for (s32 i = 0; i < 4; ++i)
        m_mainParameters->SetVector3(kLandscapeGridLineColour0 + i, rgb[i][0] / 255.0f, rgb[i][1] / 255.0f,
                                     rgb[i][2] / 255.0f);
}

void CLandscapeShader::SetTessellation(f32 factor, f32 distance, f32 cullBias, f32 cullAngle,
                                       f32 distanceFraction) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    block->SetVector3(kLandscapeTessCull, std::max(cullBias, 0.0f), std::cos(cullAngle), 0.0f);
    block->SetFloat(kLandscapeTessFactor, std::clamp(factor, 1.0f, 64.0f));
    const f32 d = std::max(distance, kEpsilon);
    const f32 f = std::clamp(1.0f - distanceFraction, kEpsilon, 1.0f);
    block->SetVector3(kLandscapeTessDistance, d, 1.0f / d, 1.0f / f);
}

void CLandscapeShader::SetViewZ(const f32 v[4]) {
    if (m_mainParameters)
        m_mainParameters->SetVector4(kLandscapeViewZ, v);
}

void CLandscapeShader::ReleaseIndividualOwners() {
    for (s32 i = 0; i < 5; ++i) {
        Drop(&m_layerOwners[i]);
        m_layerTextures[i] = nullptr;
    }
    for (s32 i = 0; i < 3; ++i) {
        Drop(&m_groupOwners[i]);
        m_groupTextures[i] = nullptr;
    }
}

void CLandscapeShader::SetLayerTextures(CTexture* const layers[5], CTexture* const groups[3]) {
    for (s32 i = 0; i < 5; ++i) {
        Hold<CResource>(&m_layerOwners[i], layers[i]);
        m_layerTextures[i] = layers[i] != nullptr ? &layers[i]->m_record : nullptr;
    }
    for (s32 i = 0; i < 3; ++i) {
        Hold<CResource>(&m_groupOwners[i], groups[i]);
        m_groupTextures[i] = groups[i] != nullptr ? &groups[i]->m_record : nullptr;
    }
}

void CLandscapeShader::SetLayerTextureSets(CTextureSet* five, CTextureSet* three) {
    ReleaseIndividualOwners();
    for (s32 i = 0; i < 5; ++i)
        m_layerTextures[i] = TextureOfSet(five, 5, i);
    for (s32 i = 0; i < 3; ++i)
        m_groupTextures[i] = TextureOfSet(three, 3, i);
    Hold(&m_fiveSet, five);
    Hold(&m_threeSet, three);
}

void CLandscapeShader::SetLayerTexturesMixed(CTexture* first, CTexture* second, CTextureSet* five,
                                             CTextureSet* three) {
    ReleaseIndividualOwners();
    Hold<CResource>(&m_layerOwners[0], first);
    Hold<CResource>(&m_layerOwners[1], second);
    m_layerTextures[0] = first != nullptr ? &first->m_record : nullptr;
    m_layerTextures[1] = second != nullptr ? &second->m_record : nullptr;
    for (s32 i = 2; i < 5; ++i)
        m_layerTextures[i] = TextureOfSet(five, 5, i);
    for (s32 i = 0; i < 3; ++i)
        m_groupTextures[i] = TextureOfSet(three, 3, i);
    Hold(&m_fiveSet, five);
    Hold(&m_threeSet, three);
}

void CLandscapeShader::SetAuxiliaryTextures(CTextureSet* a, CTextureSet* b, CTexture* tool) {
    m_textureA = TextureOfSet(a, 1, 0);
    m_textureB = TextureOfSet(b, 1, 0);
    Hold(&m_setA, a);
    Hold(&m_setB, b);
    Hold<CResource>(&m_toolOwner, tool);
    m_toolTexture = tool != nullptr ? &tool->m_record : nullptr;
}

void CLandscapeShader::ClearLandscapeTextures() {
    ReleaseIndividualOwners();
    Drop(&m_toolOwner);
    m_toolTexture = m_textureA = m_textureB = nullptr;
    for (CTextureSet** set : {&m_threeSet, &m_fiveSet, &m_setA, &m_setB})
        Hold<CTextureSet>(set, nullptr);
}

} // namespace qhgl
