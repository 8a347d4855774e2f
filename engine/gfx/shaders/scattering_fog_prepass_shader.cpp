// Scattering fog pre-pass: its rows, the two accumulation draws and the device states around them.
#include "engine/gfx/shaders/scattering_fog_prepass_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex;
constexpr u8 P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"fMaxDistance", P, E_SHADER_PARAMETER_FLOAT, 0},
                                          {"fInterval", V, E_SHADER_PARAMETER_FLOAT, 0},
                                          {"fExtinctThreshold", P, E_SHADER_PARAMETER_FLOAT, 0},
                                          {"mV2W", V, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"vViewParam", V, E_SHADER_PARAMETER_FLOAT2, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 5, kDecls};

constexpr u32 kBlendAccumulate = 0x111133;
constexpr u32 kPointList = 0;

// Target 0's write mask as colour bits (red 1, green 2, blue 4) and the alpha byte; recorded when it
// differs from the device's cached state.
void RecordWriteMask(CGraphicsDevice* d, u8 colour, u8 alpha) {
    if (d->m_colorWriteRGB[0] == colour && d->m_colorWriteAlpha[0] == alpha)
        return;
    d->WriteCommand(dl::SetColorWriteMask, u32(colour) << 8 | u32(alpha & 0xF) << 12, nullptr, 0);
    d->m_colorWriteRGB[0] = colour;
    d->m_colorWriteAlpha[0] = alpha;
}

void RecordBlendMode(CGraphicsDevice* d, u32 target, u32 mode) {
    if (d->m_blendMode[target] == mode)
        return;
    d->WriteCommand(dl::SetBlendMode, target, &mode, 1);
    d->m_blendMode[target] = mode;
}

void RecordBlendModeAll(CGraphicsDevice* d, u32 mode) {
    if (std::all_of(std::begin(d->m_blendMode), std::end(d->m_blendMode), [&](u32 m) { return m == mode; }))
        return;
    d->WriteCommand(dl::SetBlendMode, 255, &mode, 1);
    std::fill(std::begin(d->m_blendMode), std::end(d->m_blendMode), mode);
}

void RecordDraw(CGraphicsDevice* d, u32 count) {
    const u32 words[2] = {0, count};
    d->WriteCommand(dl::Draw, kPointList, words, 2);
    d->CountHeavyCommand();
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CScattering2FogPrePassShader::ParameterList() {
    return &kTable;
}

bool CScattering2FogPrePassShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_viewToWorld = MatrixIdentity();
    if (m_mainParameters != nullptr)
        m_mainParameters->BindExternalData(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
    return true;
}

bool CScattering2FogPrePassShader::RenderAccumulation(CTexture* target, f32 a, f32 b, s32 count) {
    if (target == nullptr || m_device == nullptr || m_mainParameters == nullptr)
        return false;
    const s32 format = target->m_record.Format();
    if ((format != 2 && format != 11 && format != 76 && format != 77) || target->m_record.width != 1 ||
        target->m_record.height != 1 || target->m_renderTargetCount == 0)
        return false;
    CShaderParameterBlock* block = m_mainParameters;
    block->SetFloat(kRowMaxDistance, f32(count) * b);
    block->SetFloat(kRowInterval, b);
    block->SetFloat(kRowExtinctThreshold, 1 - a);
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera != nullptr) {
        const f32 t = std::tan(camera->fieldOfView / 2);
        block->SetVector2(kRowViewParam, t * camera->aspect, t);
        InvertMatrixInto(&m_viewToWorld, &camera->view);
        if (block->Record(kRowViewToWorld).source == E_SHADER_PARAMETER_SOURCE_EXTERNAL)
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowViewToWorld);
    }
    CGraphicsDevice* d = m_device;
    CRenderTarget* colour = &target->m_renderTargets[0];
    if (!d->PushRenderTargets(&colour, 1, true, 0, 0))
        return false;
    if (!CShader::Activate()) {
        d->PopRenderTargets(0);
        return false;
    }
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    const u8 savedEnable = d->m_blendEnable[0];
    u32 savedModes[8];
    std::copy(std::begin(d->m_blendMode), std::end(d->m_blendMode), savedModes);
    const u8 savedColour = d->m_colorWriteRGB[0], savedAlpha = d->m_colorWriteAlpha[0];

    bool result = false;
    if (GetPassCount() == 2) {
        if (SetPass(0)) {
            d->SetRenderTargetEnable(0, 0);
            RecordWriteMask(d, 3, 0); // red and green: the texel's start values
            CommitParameters();
            RecordDraw(d, 1);
            InvalidatePass();
        }
        if (SetPass(1)) {
            d->SetRenderTargetEnable(0, 1);
            RecordBlendModeAll(d, kBlendAccumulate);
            RecordWriteMask(d, 1, 0); // red: the accumulated contributions
            // The points are placed in world space: the object transform is the identity.
            if (CShaderParameterBlock* transform = m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM)) {
                const f32 identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
                transform->SetFloat4Range(kTransformL2W, 0, 3, identity);
            }
            CommitParameters();
            RecordDraw(d, u32(std::max(count, 0)) * 5);
            InvalidatePass();
            result = true;
        }
    }
    UnbindResources();
    d->SetRenderTargetEnable(0, savedEnable);
    for (u32 i = 0; i < 8; ++i)
        RecordBlendMode(d, i, savedModes[i]);
    RecordWriteMask(d, savedColour, savedAlpha);
    d->PopRenderTargets(0);
    return result;
}

} // namespace qhgl
