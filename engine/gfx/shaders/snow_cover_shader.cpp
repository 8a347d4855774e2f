// Snow cover shaders: the snow settings' rows, the two maps and the height map's sampler state.
#include "engine/gfx/shaders/snow_cover_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr f32 kEps = 1.1920929e-05f;

const S_SHADER_PARAMETER_DECL kDecls1[] = {{"vSnowDir", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"clSnowAlb", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"clSnowRlfGls", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                           {"vDirFadeParams", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                           {"vHeightFadeParams", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                           {"fRateScale", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"fOccRate", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"vW2N", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"vW2H", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"fHmTolerance", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"vRecipSize", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"mP2V", P, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_DECL kDecls2[] = {{"vSnowDir", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"clSnowAlb", P, E_SHADER_PARAMETER_FLOAT3, 0},
                                           {"clSnowRfl", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"vDirFadeParams", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                           {"vHeightFadeParams", P, E_SHADER_PARAMETER_FLOAT2, 0},
                                           {"fRateScale", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"fOccRate", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"vW2N", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"vW2H", P, E_SHADER_PARAMETER_FLOAT4, 0},
                                           {"fHmTolerance", P, E_SHADER_PARAMETER_FLOAT, 0},
                                           {"fVertexNormalBlendRate", P, E_SHADER_PARAMETER_FLOAT, 0}};

bool OneOf(u32 value, std::initializer_list<u32> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// ---- Shared ----

CSnowCoverShaderBase::~CSnowCoverShaderBase() {
    ReleaseMaps();
}

void CSnowCoverShaderBase::ReleaseMaps() {
    SwapCounted(&m_normalOwner, nullptr);
    SwapCounted(&m_heightOwner, nullptr);
    m_normalRecord = m_heightRecord = nullptr;
}

void CSnowCoverShaderBase::DeleteThis() {
    ReleaseMaps();
    CPhysicallyBasedGBufferEditShader::DeleteThis();
}

void CSnowCoverShaderBase::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind == 134) {
        m_normalRecord = const_cast<S_TEXTURE*>(record);
        SwapCounted(&m_normalOwner, owner);
    } else if (kind == 135) {
        m_heightRecord = const_cast<S_TEXTURE*>(record);
        SwapCounted(&m_heightOwner, owner);
    } else {
        CPhysicallyBasedGBufferEditShader::SetFeatureTexture(kind, record, owner);
    }
}

void CSnowCoverShaderBase::SetMaps(S_TEXTURE* normalRecord, CResource* normalOwner, S_TEXTURE* heightRecord,
                                   CResource* heightOwner) {
    SwapCounted(&m_normalOwner, normalOwner);
    SwapCounted(&m_heightOwner, heightOwner);
    m_normalRecord = normalRecord;
    m_heightRecord = heightRecord;
}

bool CSnowCoverShaderBase::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 28u)) == 0;
}

void CSnowCoverShaderBase::WriteCommonRows(const f32 direction[3], const f32 colour[3],
                                           const f32 directionFade[2], const f32 heightFade[2], f32 rate,
                                           f32 occlusionRate, const f32 normalMap[4], const f32 heightMap[4],
                                           f32 tolerance) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    const f32 length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    const f32 scale = length > 0 ? 1 / length : 0.0f;
    block->SetVector3(kRowDirection, direction[0] * scale, direction[1] * scale, direction[2] * scale);
    block->SetVector3(kRowAlbedo, colour[0], colour[1], colour[2]);
    const f32 dLo = std::clamp(std::min(directionFade[0], directionFade[1]), -1.0f, 1.0f);
    const f32 dHi = std::clamp(std::max(directionFade[0], directionFade[1]), -1.0f, 1.0f);
    const f32 d = std::min(dLo - dHi, -kEps);
    block->SetVector2(kRowDirectionFade, 1 / d, dHi / d);
    const f32 hLo = std::clamp(std::min(heightFade[0], heightFade[1]), 0.0f, 1.0f);
    const f32 hHi = std::clamp(std::max(heightFade[0], heightFade[1]), 0.0f, 1.0f);
    const f32 e = std::max(hHi - hLo, kEps);
    block->SetVector2(kRowHeightFade, 1 / e, hLo / e);
    block->SetFloat(kRowRate, std::max(rate, 0.0f));
    block->SetFloat(kRowOcclusionRate, std::max(occlusionRate, 0.0f));
    block->SetVector4(kRowNormalMap, normalMap);
    block->SetVector4(kRowHeightMap, heightMap);
    block->SetFloat(kRowHeightTolerance, tolerance);
}

s32 CSnowCoverShaderBase::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    // The state is saved once per activation: a second commit must not save the forced state.
    if (m_heightRecord != nullptr && !m_samplerSaved) {
        ForceHeightMapSampler(m_heightRecord, &m_savedSampler);
        m_samplerSaved = true;
    }
    BindKind(134, m_normalRecord);
    BindKind(135, m_heightRecord);
    return CommitBase();
}

void CSnowCoverShaderBase::UnbindResources() {
    if (m_heightRecord != nullptr && m_samplerSaved)
        RestoreSampler(m_heightRecord, m_savedSampler);
    m_samplerSaved = false;
    // The material table bound by the activation stays bound.
    CShader::UnbindResources();
}

// ---- First generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBasedSnowCoverShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 12,
                                                kDecls1};
    return &table;
}

bool CPhysicallyBasedSnowCoverShader::InitializeParameters() {
    if (!CSnowCoverShaderBase::InitializeParameters())
        return false;
    m_projectionToView = MatrixIdentity();
    if (m_mainParameters != nullptr)
        m_mainParameters->BindExternalData(kRowProjectionToView, &m_projectionToView, sizeof(S_MATRIX));
    return true;
}

void CPhysicallyBasedSnowCoverShader::SetSnowParameters(const S_SNOW_COVER_SETTINGS& s) {
    SetMaps(s.normalRecord, s.normalOwner, s.heightRecord, s.heightOwner);
    WriteCommonRows(s.direction, s.colour, s.directionFade, s.heightFade, s.rate, s.occlusionRate,
                    s.normalMap, s.heightMap, s.heightTolerance);
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    block->SetVector2(kRowMaterial, s.material[0], s.material[1]);
    block->SetVector3(kRowRecipSize, 1 / f32(s.a), 1 / f32(s.b), 1 / s.k);
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr) {
        S_MATRIX inverse;
        MatrixInverseTo(&inverse, &camera->projection);
        if (std::memcmp(&inverse, &m_projectionToView, sizeof(S_MATRIX)) != 0) {
            m_projectionToView = inverse;
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowProjectionToView);
        }
    }
}

void CPhysicallyBasedSnowCoverShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {8, 16, 24}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBasedSnowCoverShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 4, 12, 20}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

// ---- Second generation ----

const S_SHADER_PARAMETER_TABLE* CPhysicallyBased2SnowCoverShader::ParameterList() {
    static const S_SHADER_PARAMETER_TABLE table{CPhysicallyBasedGBufferEditShader::ParameterList(), 8, 11,
                                                kDecls2};
    return &table;
}

void CPhysicallyBased2SnowCoverShader::SetSnowParameters(const S_SNOW_COVER2_SETTINGS& s) {
    SetMaps(s.normalRecord, s.normalOwner, s.heightRecord, s.heightOwner);
    WriteCommonRows(s.direction, s.colour, s.directionFade, s.heightFade, s.rate, s.occlusionRate,
                    s.normalMap, s.heightMap, s.heightTolerance);
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetVector4(kRowMaterial, s.material);
        block->SetFloat(kRowRecipSize, s.vertexNormalBlendRate);
    }
}

void CPhysicallyBased2SnowCoverShader::SetFlagSwitch(u32 byteOffset, s8 value) {
    if (OneOf(byteOffset, {8, 12, 20, 24}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

void CPhysicallyBased2SnowCoverShader::SetValueSwitch(u32 byteOffset, s32 value) {
    if (OneOf(byteOffset, {0, 4, 16}))
        RequestSwitchWord(this, byteOffset / 4, value);
}

} // namespace qhgl
