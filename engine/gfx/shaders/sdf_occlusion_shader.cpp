// Signed-distance-field occlusion: the textures and views each pass binds, camera rows and dispatch sizes.
#include "engine/gfx/shaders/sdf_occlusion_shader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 CP = kParameterStageCompute | kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"mP2W", CP, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mV2W", CP, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"vEye", CP, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vTargetSize", CP, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 4, kDecls};

enum : u32 { kA, kB, kC, kD, kE, kF };

} // namespace

const S_SHADER_PARAMETER_TABLE* CSDFOcclusionShader::ParameterList() {
    return &kTable;
}

CSDFOcclusionShader::~CSDFOcclusionShader() {
    ReleaseTextures();
}

void CSDFOcclusionShader::ReleaseTextures() {
    for (CTexture** t : {&m_a, &m_b, &m_c, &m_d, &m_e, &m_f, &m_g})
        SwapCounted(t, nullptr);
}

void CSDFOcclusionShader::DeleteThis() {
    ReleaseTextures();
    CShader::DeleteThis();
}

bool CSDFOcclusionShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_projectionToWorld = m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalData(kRowProjectionToWorld, &m_projectionToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalData(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    }
    for (u32 i = 0; i < 6; ++i) {
        const s32 slot = GetComputeSamplerRegister(kKinds[i]);
        m_computeSlots[i] = slot < 0 || slot > 16 ? 16 : slot;
    }
    return true;
}

bool CSDFOcclusionShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 8u)) == 0;
}

void CSDFOcclusionShader::SetSwitch(u32 index, s8 value) {
    if (SwitchRowSize(this) != 8)
        return;
    if (RequestSwitchWord(this, index, value))
        ResolveVariation();
}

void CSDFOcclusionShader::SetSdfSwitch0(s8 value) {
    SetSwitch(0, value);
}
void CSDFOcclusionShader::SetSdfSwitch1(s8 value) {
    SetSwitch(1, value);
}

void CSDFOcclusionShader::SetSdfInputs(CTexture* a, CTexture* b, CTexture* c) {
    if (a != nullptr)
        SwapCounted(&m_a, a);
    if (b != nullptr)
        SwapCounted(&m_b, b);
    if (c != nullptr)
        SwapCounted(&m_c, c);
}

void CSDFOcclusionShader::SetSdfIntermediates(CTexture* e, CTexture* d) {
    if (e != nullptr)
        SwapCounted(&m_e, e);
    if (d != nullptr)
        SwapCounted(&m_d, d);
}

void CSDFOcclusionShader::SetSdfAuxTexture(CTexture* f) {
    SwapCounted(&m_f, f);
}
void CSDFOcclusionShader::SetSdfOutput(CTexture* g) {
    SwapCounted(&m_g, g);
}

bool CSDFOcclusionShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CSDFOcclusionShader::BindCompute(u32 which, const CTexture* texture) {
    if (m_computeSlots[which] < s32(kShaderSamplerSlots))
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(m_computeSlots[which]),
                                texture != nullptr ? &texture->m_record : nullptr);
}

void CSDFOcclusionShader::BindUnordered(u32 slot, const CTexture* texture) {
    u32 words[2];
    WritePointer(words, texture != nullptr ? texture->m_record.unorderedView : nullptr);
    m_device->WriteCommand(dl::SetComputeUAV, slot, words, 2);
}

void CSDFOcclusionShader::SetTargetSize(const CTexture* texture) {
    if (texture == nullptr || m_mainParameters == nullptr)
        return;
    const f32 size[4] = {f32(texture->m_record.width), f32(texture->m_record.height), 0, 0};
    m_mainParameters->SetVector4(kRowTargetSize, size);
}

void CSDFOcclusionShader::InvalidatePass() {
    const s32 pass = m_currentPass;
    if (m_device != nullptr) {
        if (pass == 0 || pass == 1 || pass == 3) {
            for (u32 i = 0; i < 6; ++i)
                BindCompute(i, nullptr);
            for (u32 slot = 0; slot < 3; ++slot)
                BindUnordered(slot, nullptr);
        } else if (pass == 4) {
            for (const s32 kind : {128, 129, 35, 3, 5}) {
                const s32 slot = SamplerSlotOfKind(this, kind);
                if (slot < s32(kShaderSamplerSlots))
                    CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, u32(slot), nullptr);
            }
        }
    }
    CShader::InvalidatePass();
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
}

s32 CSDFOcclusionShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    const s32 pass = m_currentPass;
    if (m_device != nullptr) {
        const auto setIfPresent = [&](u32 which, const CTexture* t) {
            if (t != nullptr)
                BindCompute(which, t);
        };
        if (pass == 0 || pass == 2) {
            setIfPresent(kA, m_a);
            setIfPresent(kB, m_b);
            setIfPresent(kC, m_c);
            setIfPresent(kE, m_e);
            setIfPresent(kD, m_d);
            setIfPresent(kF, m_f);
            BindUnordered(0, m_g);
            SetTargetSize(m_g);
        } else if (pass == 1) {
            BindCompute(kA, m_a);
            BindCompute(kB, m_b);
            BindCompute(kC, m_c);
            BindUnordered(1, m_d);
            BindUnordered(2, m_e);
            SetTargetSize(m_e);
        } else if (pass == 3) {
            BindCompute(kA, m_a);
            BindCompute(kB, m_b);
            BindCompute(kE, m_e);
            BindCompute(kD, m_d);
            BindCompute(kF, m_f);
            BindUnordered(0, m_g);
            SetTargetSize(m_g);
        } else if (pass == 4) {
            const std::pair<s32, CTexture*> inputs[] = {
                {128, m_a}, {129, m_b}, {35, m_e}, {3, m_d}, {5, m_f}};
            for (const auto& [kind, texture] : inputs) {
                const s32 slot = SamplerSlotOfKind(this, kind);
                if (slot < s32(kShaderSamplerSlots))
                    m_samplerTextures[slot] = texture != nullptr ? &texture->m_record : nullptr;
            }
        }
    }
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr && m_mainParameters != nullptr) {
        MatrixInverseTo(&m_projectionToWorld, &camera->viewProjection);
        MatrixInverseTo(&m_viewToWorld, &camera->view);
        m_mainParameters->m_dirtyMask |=
            CShaderParameterBlock::Bit(kRowProjectionToWorld) | CShaderParameterBlock::Bit(kRowViewToWorld);
        const f32 eye[4] = {camera->eye.x, camera->eye.y, camera->eye.z, camera->eye.w};
        m_mainParameters->SetVector4(kRowEye, eye);
    }
    return CShader::CommitParameters();
}

bool CSDFOcclusionShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    const s32 pass = m_currentPass;
    if (m_context == nullptr || m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) == nullptr)
        return true;
    const CTexture* written = pass == 0 || pass == 3 ? m_g : pass == 1 ? m_d : nullptr;
    if (written == nullptr)
        return true;
    *x = ClusterTileCount(written->m_record.width, 8);
    *y = ClusterTileCount(written->m_record.height, 8);
    *z = 1;
    return true;
}

} // namespace qhgl
