// Deferred-shading pass shaders: the occlusion texture of the deferred shading pass, and the shadow-term
// pass with its nine inputs and the camera's inverse matrices.
#include "engine/gfx/shaders/deferred_pass_shaders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace wexo::impl_qhgl {

namespace {

using namespace qhgl;

constexpr u8 P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kStrengthDecls[] = {{"fSSAO", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kStrengthTable{CPhysicallyBasedDeferredShadingShader::ParameterList(), 8, 1,
                                              kStrengthDecls};
const S_SHADER_PARAMETER_DECL kMatrixDecls[] = {{"mP2W", P, E_SHADER_PARAMETER_FLOAT4, 4},
                                                {"mV2W", P, E_SHADER_PARAMETER_FLOAT4, 4}};
const S_SHADER_PARAMETER_TABLE kMatrixTable{CPhysicallyBasedShaderBase<CShader>::ParameterList(), 6, 2,
                                            kMatrixDecls};

// Slot of input 0 (binding code 8) and inputs 1 to 8 (codes 128 to 135); -1 for other codes.
s32 InputIndex(s32 code) {
    if (code == 8)
        return 0;
    return code >= 128 && code < 136 ? 1 + (code - 128) : -1;
}

void Hold(CResource** held, CResource* object) {
    if (object != nullptr)
        object->AddReference();
    if (*held != nullptr)
        (*held)->Release();
    *held = object;
}

// The pixel-stage sampler register of a binding code in the current binding list; 16 when not sampled.
s32 RegisterOf(CShader* shader, s32 code) {
    const S_SAMPLER_DESCRIPTION* d = FindSamplerDescription(shader->m_samplerDescriptions.t, code);
    return d != nullptr && d->samplerRegister >= 0 && d->samplerRegister < 16 ? d->samplerRegister : 16;
}

} // namespace

// ---- Occlusion in the deferred shading ----

const S_SHADER_PARAMETER_TABLE* CApplySSAOShader::ParameterList() {
    return &kStrengthTable;
}

CApplySSAOShader::~CApplySSAOShader() {
    Hold(&m_occlusion, nullptr);
}

void CApplySSAOShader::SetTexture(s32 code, void* view, void* texture) {
    if (code != kOcclusionCode) {
        CPhysicallyBasedDeferredShadingShader::SetTexture(code, view, texture);
        return;
    }
    Hold(&m_occlusion, static_cast<CResource*>(texture));
    m_occlusionView = static_cast<const S_TEXTURE*>(view);
}

bool CApplySSAOShader::InitializeParameters() {
    if (!CPhysicallyBasedDeferredShadingShader::InitializeParameters())
        return false;
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kRowStrength, 1.0f);
    return true;
}

s32 CApplySSAOShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    const s32 slot = RegisterOf(this, kOcclusionCode);
    if (slot < 16)
        m_samplerTextures[slot] = m_occlusionView;
    return CPhysicallyBasedDeferredShadingShader::CommitParameters();
}

bool CApplySSAOShader::AcceptsVariation(const void* candidate, const void* requested) {
    if (!CPhysicallyBasedDeferredShadingShader::AcceptsVariation(candidate, requested))
        return false;
    if (qhgl::SwitchRowSize(this) <= 7)
        return true;
    return std::memcmp(static_cast<const u8*>(candidate) + 4, static_cast<const u8*>(requested) + 4, 4) == 0;
}

// ---- Shadow-term pass ----

const S_SHADER_PARAMETER_TABLE* CWritefShadowPassShader::ParameterList() {
    return &kMatrixTable;
}

CWritefShadowPassShader::~CWritefShadowPassShader() {
    for (CResource*& texture : m_textures)
        Hold(&texture, nullptr);
}

bool CWritefShadowPassShader::Activate() {
    if (!CPhysicallyBasedStandardShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CWritefShadowPassShader::SetTexture(s32 code, void* view, void* texture) {
    const s32 i = InputIndex(code);
    if (i < 0) {
        CPhysicallyBasedStandardShader::SetTexture(code, view, texture);
        return;
    }
    Hold(&m_textures[i], static_cast<CResource*>(texture));
    m_views[i] = static_cast<const S_TEXTURE*>(view);
}

bool CWritefShadowPassShader::InitializeParameters() {
    if (!CPhysicallyBasedStandardShader::InitializeParameters())
        return false;
    m_projectionToWorld = m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalArray(kRowProjectionToWorld, &m_projectionToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalArray(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    }
    return true;
}

s32 CWritefShadowPassShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (const s32 slot = RegisterOf(this, 8); slot < 16)
        m_samplerTextures[slot] = m_views[0];
    for (s32 code = 128; code < 136; ++code) {
        const s32 slot = RegisterOf(this, code);
        if (slot < 16 && m_views[1 + (code - 128)] != nullptr)
            m_samplerTextures[slot] = m_views[1 + (code - 128)];
    }
    const bool shadows = m_context != nullptr && m_context->m_environment != nullptr &&
                         m_context->m_environment->shadowMapProvider != nullptr;
    if (ClearsShadowSlot() && !shadows && m_firstShadowSlot >= 0 && m_firstShadowSlot < 16)
        m_samplerTextures[m_firstShadowSlot] = nullptr;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr && m_mainParameters != nullptr) {
        m_projectionToWorld = MatrixInverse(camera->viewProjection);
        m_viewToWorld = MatrixInverse(camera->view);
        for (s32 row : {kRowProjectionToWorld, kRowViewToWorld})
            if (CShaderParameterBlock::StoragePointer(m_mainParameters->Record(row)) != nullptr)
                m_mainParameters->m_dirtyMask |= CShaderParameterBlock::Bit(row);
    }
    return CPhysicallyBasedStandardShader::CommitParameters();
}

bool CWritefShadowPassShader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 n = std::min<u32>(qhgl::SwitchRowSize(this), 8);
    return n != 0 && std::memcmp(candidate, requested, n) == 0;
}

} // namespace wexo::impl_qhgl
