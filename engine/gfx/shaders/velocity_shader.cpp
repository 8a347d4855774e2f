// Velocity shader: previous-frame palette and matrices, the source texture, and the blending it sets for
// its passes and restores after them.
#include "engine/gfx/shaders/velocity_shader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"mPrevL2W", V, E_SHADER_PARAMETER_FLOAT4, 96},
                                          {"mPrevW2P", V, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mCurW2V", V, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mPrevW2V", V, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 4, kDecls};

void RecordBlendWordAll(CGraphicsDevice* d, u32 word) {
    d->WriteCommand(dl::SetBlendMode, 255, &word, 1);
    std::fill(std::begin(d->m_blendMode), std::end(d->m_blendMode), word);
}

} // namespace

CVelocityShader::CVelocityShader() {
    m_flags &= ~kShaderFlagDerived0001;
}

const S_SHADER_PARAMETER_TABLE* CVelocityShader::ParameterList() {
    return &kTable;
}

CVelocityShader::~CVelocityShader() {
    SwapCounted(&m_source, nullptr);
}

void CVelocityShader::DeleteThis() {
    SwapCounted(&m_source, nullptr);
    CShader::DeleteThis();
}

bool CVelocityShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kRowPreviousPalette, m_palette, sizeof(m_palette));
        block->BindExternalArray(kRowPreviousWorldToProjection, &m_previousWorldToProjection,
                                 sizeof(S_MATRIX));
        block->BindExternalArray(kRowWorldToView, &m_worldToView, sizeof(S_MATRIX));
        block->BindExternalArray(kRowPreviousWorldToView, &m_previousWorldToView, sizeof(S_MATRIX));
    }
    return true;
}

bool CVelocityShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 4u)) == 0;
}

void CVelocityShader::SetPreviousBonePalette(const S_VECTOR4* rows, u32 count) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    if (rows == nullptr || count == 0) {
        // No rows: the parameter has no outside storage any more and nothing to upload.
        block->BindExternalArray(kRowPreviousPalette, nullptr, 0);
        block->m_dirtyMask &= ~CShaderParameterBlock::Bit(kRowPreviousPalette);
        return;
    }
    block->BindExternalArray(kRowPreviousPalette, const_cast<S_VECTOR4*>(rows),
                             3 * count * sizeof(S_VECTOR4));
    WidenExternalRow(block, kRowPreviousPalette, 3 * count);
}

void CVelocityShader::SetCameraMatrices(const S_SHADER_CAMERA& current, const S_SHADER_CAMERA& previous) {
    m_previousWorldToProjection = previous.viewProjection;
    m_worldToView = current.view;
    m_previousWorldToView = previous.view;
    if (CShaderParameterBlock* block = m_mainParameters)
        for (s32 row = kRowPreviousWorldToProjection; row <= kRowPreviousWorldToView; ++row)
            if (CShaderParameterBlock::StoragePointer(block->Record(row)) != nullptr)
                block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
}

void CVelocityShader::SetSourceTexture(CTexture* texture) {
    if (texture != nullptr) {
        const u32 word = (u32(texture->m_record.samplerKey) & 0x3F0u) | 0x1400u;
        texture->m_record.samplerKey = (texture->m_record.samplerKey & ~u64(0xFFFFFFFF)) | word;
    }
    SwapCounted(&m_source, texture);
}

void CVelocityShader::SetSwitchLevel(s32 level) {
    RequestSwitchWord(this, 0, std::clamp(level, 1, 8));
}

s32 CVelocityShader::GetSwitchLevel() const {
    s32 v = 0;
    if (m_currentVariation != nullptr && SwitchRowSize(this) >= 4)
        std::memcpy(&v, m_currentVariation, 4);
    return v;
}

u32 CVelocityShader::GetPassCount() {
    if (CGraphicsDevice* d = m_device) {
        for (u32 slot = 0; slot < kShaderSamplerSlots; ++slot)
            CmdSetTextureAndSampler(d, E_STAGE_PIXEL, slot, nullptr);
        m_savedBlendEnable = d->m_blendEnable[0];
        m_savedBlendWord = d->m_blendMode[0];
        d->SetRenderTargetEnable(0, 1);
        if (d->m_blendMode[0] != kBlendWord)
            RecordBlendWordAll(d, kBlendWord);
    }
    return 1;
}

void CVelocityShader::DisableTessellation() {
    CGraphicsDevice* d = m_device;
    if (d == nullptr)
        return;
    d->SetRenderTargetEnable(0, m_savedBlendEnable);
    if (d->m_blendMode[0] != m_savedBlendWord)
        RecordBlendWordAll(d, m_savedBlendWord);
}

s32 CVelocityShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    if (m_flags & kShaderFlagCreatePrograms)
        ApplyPass(std::max(m_currentPass, 0));
    if (m_device != nullptr)
        CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 0,
                                m_source != nullptr ? &m_source->m_record : nullptr);
    if (m_context != nullptr)
        m_context->UploadDirtyBlocks();
    return 0;
}

} // namespace qhgl
