// Ripple shaders: frame choice by time, scrolling offsets, the ripple settings' rows and the sampler state
// of the second texture.
#include "engine/gfx/shaders/ripple_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/scalar.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr f32 kEps = 1.1920929e-05f;

const S_SHADER_PARAMETER_DECL kDecls1[] = {{"wnCtrlParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"vRippleMaterialScale", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"vFallOutParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"vW2H", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"fHmTolerance", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"vSpotMaskParam", P, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_DECL kDecls2[] = {
    {"vRainDir", P, E_SHADER_PARAMETER_FLOAT3, 0},
    {"vNormalFadeParams", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"clRippleAlb", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"clRippleRfl", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vRippleRouAndWetnessFadeParams", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"fNormalMapIntensityRate", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"vW2N", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vW2H", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"vSpotMaskParam", P, E_SHADER_PARAMETER_FLOAT4, 0},
    {"fHmTolerance", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"vSlopeFlowOffsetScale", P, E_SHADER_PARAMETER_FLOAT2, 0}};

bool OneOf(u32 value, std::initializer_list<u32> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void HeightMapRow(CShaderParameterBlock* block, s32 row, const f32 map[4]) {
    const f32 v[4] = {1 / map[0], 1 / map[1], map[2] - map[0] / 2, map[3] - map[1] / 2};
    block->SetVector4(row, v);
}

// (1 / d, hi / d) of a fade pair: lo and hi its smaller and larger value, d = min(lo - hi, -eps).
void FadePair(const f32 pair[2], bool clamp, f32* inverse, f32* offset) {
    f32 lo = std::min(pair[0], pair[1]), hi = std::max(pair[0], pair[1]);
    if (clamp) {
        lo = std::clamp(lo, -1.0f, 1.0f);
        hi = std::clamp(hi, -1.0f, 1.0f);
    }
    const f32 d = std::min(lo - hi, -kEps);
    *inverse = 1 / d;
    *offset = hi / d;
}

} // namespace

// ---- Shared ----

CRippleShaderBase::~CRippleShaderBase() {
    ReleaseAll();
}

void CRippleShaderBase::ReleaseAll() {
    SwapCounted(&m_frames, nullptr);
    for (u32 i = 0; i < 3; ++i) {
        SwapCounted(&m_owners[i], nullptr);
        m_records[i] = nullptr;
    }
}

void CRippleShaderBase::DeleteThis() {
    ReleaseAll();
    CPhysicallyBasedGBufferEditShader::DeleteThis();
}

void CRippleShaderBase::SetFrameArray(CRippleFrameArray* frames) {
    SwapCounted(&m_frames, frames);
}

void CRippleShaderBase::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind >= 133 && kind <= 135) {
        m_records[kind - 133] = record;
        SwapCounted(&m_owners[kind - 133], owner);
    } else {
        CPhysicallyBasedGBufferEditShader::SetFeatureTexture(kind, record, owner);
    }
}

void CRippleShaderBase::SetTextures(S_TEXTURE* second, CResource* secondOwner, S_TEXTURE* third,
                                    CResource* thirdOwner) {
    SwapCounted(&m_owners[1], secondOwner);
    SwapCounted(&m_owners[2], thirdOwner);
    m_records[1] = second;
    m_records[2] = third;
}

bool CRippleShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 28u)) == 0;
}

const S_TEXTURE* CRippleShaderBase::PickFrame(s32 i) const {
    if (m_frames == nullptr || m_frames->m_frameCount < 1 || m_frames->m_frames == nullptr)
        return nullptr;
    return m_frames->m_frames[std::max(i % m_frames->m_frameCount, 0)];
}

f64 CRippleShaderBase::TotalTime(f32* delta) const {
    f32 time[4];
    ReadShaderTimeRow(this, time);
    *delta = time[3];
    return f64(time[2]) * time[1] + time[0];
}

s32 CRippleShaderBase::FinishCommit() {
    // The state is saved once per activation: a second commit must not save the forced state.
    S_TEXTURE* second = const_cast<S_TEXTURE*>(m_records[1]);
    if (second != nullptr && !m_samplerSaved) {
        ForceHeightMapSampler(second, &m_savedSampler);
        m_samplerSaved = true;
    }
    for (s32 i = 0; i < 3; ++i)
        BindKind(133 + i, m_records[i]);
    return CommitBase();
}

void CRippleShaderBase::UnbindResources() {
    if (m_records[1] != nullptr && m_samplerSaved)
        RestoreSampler(const_cast<S_TEXTURE*>(m_records[1]), m_savedSampler);
    m_samplerSaved = false;
    // The material table bound by the activation stays bound.
    CShader::UnbindResources();
}

// ---- First generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedRippleShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 6,
                                                kDecls1};
    return &table;
}

void CPhysicallyBasedRippleShader::SetRippleParameters(const S_RIPPLE_SETTINGS& s) {
    SetTextures(s.secondRecord, s.secondOwner, s.thirdRecord, s.thirdOwner);
    m_v = s.v;
    m_stepPerFrame = s.stepPerFrame != 0;
    std::copy(s.speed, s.speed + 3, m_speed);
    m_frameRate = s.frameRate;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    block->SetVector3(kRowMaterialScale, s.materialScale[0], s.materialScale[1], s.materialScale[2]);
    f32 c = ScalarCos(s.fallOutAngle * 0.017453292f);
    f32 f = 1 - c;
    f32 g = std::max(std::fabs(s.fallOutA - s.fallOutB), kEps);
    if (s.fallOutA <= s.fallOutB)
        g = -g;
    if (std::fabs(f) < kEps) {
        f = kEps;
        c = 0.9999881f;
    }
    const f32 fallOut[4] = {1 / g, s.fallOutB / g, 1 / f, c / f};
    block->SetVector4(kRowFallOut, fallOut);
    HeightMapRow(block, kRowHeightMap, s.heightMap);
    block->SetFloat(kRowHeightTolerance, s.heightTolerance);
    const f32 h = std::max(s.spotMask[2] - s.spotMask[3], kEps);
    const f32 spot[4] = {1 / s.spotMask[0], 1 / s.spotMask[1], 1 / h, s.spotMask[3] / h};
    block->SetVector4(kRowSpotMask, spot);
}

void CPhysicallyBasedRippleShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {16, 20, 24}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBasedRippleShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 4, 8, 12}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

s32 CPhysicallyBasedRippleShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    f32 dt;
    const f64 total = TotalTime(&dt);
    m_records[0] = PickFrame(s32(std::floor(total * m_frameRate)));
    for (u32 i = 0; i < 3; ++i) {
        if (!m_stepPerFrame)
            m_offset[i] += dt * m_speed[i];
        else if (dt > 0)
            m_offset[i] += m_speed[i];
    }
    if (m_mainParameters != nullptr) {
        const f32 control[4] = {m_offset[0], m_v, m_offset[1], m_offset[2]};
        m_mainParameters->SetVector4(kRowControl, control);
    }
    return FinishCommit();
}

// ---- Second generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2RippleShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 11,
                                                kDecls2};
    return &table;
}

s32 CPhysicallyBased2RippleShader::SetRippleParameters(const S_RIPPLE2_SETTINGS& s) {
    SetTextures(s.secondRecord, s.secondOwner, s.thirdRecord, s.thirdOwner);
    m_periodU = s.periodU;
    m_periodV = s.periodV;
    m_speed[0] = s.speedU;
    m_speed[1] = s.speedV;
    m_speed[2] = s.speedW;
    m_frameRate = s.frameRate;
    m_fixedFrame = s.fixedFrame;
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return 1;
    const f32* r = s.rainDirection;
    const f32 length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const f32 scale = length > 0 ? 1 / length : 0.0f;
    block->SetVector3(kRowRainDirection, r[0] * scale, r[1] * scale, r[2] * scale);
    f32 normalFade[4];
    FadePair(s.normalFadeG, true, &normalFade[0], &normalFade[1]);
    FadePair(s.normalFadeK, false, &normalFade[2], &normalFade[3]);
    block->SetVector4(kRowNormalFade, normalFade);
    block->SetVector4(kRowAlbedo, s.albedo);
    block->SetVector4(kRowReflectance, s.reflectance);
    f32 roughness[4] = {s.s0, s.s1, 0, 0};
    FadePair(s.roughnessFade, true, &roughness[2], &roughness[3]);
    block->SetVector4(kRowRoughnessFade, roughness);
    block->SetFloat(kRowNormalIntensity, s.normalIntensityRate);
    HeightMapRow(block, kRowHeightMap, s.heightMap);
    const f32 h = std::max(s.spotMask[2] - s.spotMask[3], kEps);
    const f32 spot[4] = {1 / s.spotMask[0], 1 / s.spotMask[1], 1 / h,
                         std::min(s.spotMask[2], s.spotMask[3]) / h};
    block->SetVector4(kRowSpotMask, spot);
    block->SetFloat(kRowHeightTolerance, s.heightTolerance);
    return 1;
}

void CPhysicallyBased2RippleShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {8, 16, 20, 24}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBased2RippleShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 4, 12}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

s32 CPhysicallyBased2RippleShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    f32 dt;
    const f64 total = TotalTime(&dt);
    m_records[0] = PickFrame(m_fixedFrame >= 0 ? m_fixedFrame : s32(std::floor(total * m_frameRate)));
    m_offsetU = std::fmod(dt * m_speed[0] + m_offsetU, m_periodU);
    m_offsetV = std::fmod(dt * m_speed[1] + m_offsetV, m_periodV);
    m_phaseW += dt * m_speed[2];
    if (CShaderParameterBlock* block = m_mainParameters) {
        const f32 toNormal[4] = {1 / m_periodU, 1 / m_periodV, -m_offsetU / m_periodU,
                                 -m_offsetV / m_periodV};
        block->SetVector4(kRowWorldToNormal, toNormal);
        block->SetVector2(kRowSlopeFlow, m_phaseW / m_periodU, m_phaseW / m_periodV);
    }
    return FinishCommit();
}

} // namespace qhgl
