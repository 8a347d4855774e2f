// Simple volume ambient occlusion: the volume buffer sized from the binary, camera rows and bindings.
#include "engine/gfx/shaders/volume_ao_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kDecls[] = {{"mV2P", kParameterStageVertex, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"vOccParam", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT2, 0},
                                          {"vCamRange", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 3, kDecls};

// The volume list's constant-buffer place: vertex stage, slot 1.
constexpr u32 kVolumeStage = 0, kVolumeSlot = 1;

} // namespace

using Shader = CSimpleVolumeAmbientOcclusionShader;

const S_SHADER_PARAMETER_TABLE* Shader::ParameterList() {
    return &kTable;
}

Shader::~CSimpleVolumeAmbientOcclusionShader() {
    ReleaseAll();
}

void Shader::ReleaseAll() {
    SwapCounted(&m_inputOwner, nullptr);
    m_input = nullptr;
    SwapCounted(&m_volumes, nullptr);
}

void Shader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

bool Shader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_projection = S_MATRIX{};
    if (m_mainParameters != nullptr)
        m_mainParameters->BindExternalData(kRowViewToProjection, &m_projection, sizeof(S_MATRIX));
    s32 capacity = 0;
    const u32 rows =
        m_shaderBinary != nullptr ? m_shaderBinary->GetStateRecordCount(kShaderStateGroupCount) : 0;
    if (SwitchRowSize(this) >= 4)
        for (u32 r = 0; r < rows; ++r) {
            s32 n;
            std::memcpy(&n, m_shaderBinary->GetStateRecord(kShaderStateGroupCount, r), 4);
            capacity = std::max(capacity, n);
        }
    SwapCounted(&m_volumes, nullptr);
    // Rows that accept no volume need no buffer.
    if (capacity == 0)
        return true;
    m_volumes = m_device != nullptr ? m_device->CreateConstantBuffer(u32(capacity) * kVolumeBytes) : nullptr;
    return m_volumes != nullptr;
}

void Shader::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind != kKindInput)
        return;
    m_input = record;
    SwapCounted(&m_inputOwner, owner);
}

void Shader::SetTexture(s32 kind, void* record, void* owner) {
    SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

void Shader::SetOcclusionParameters(f32 p0, f32 p1) {
    m_occlusion[0] = p0;
    m_occlusion[1] = p1;
}

u32 Shader::LockVolumes(void** out) {
    if (m_volumes == nullptr) {
        *out = nullptr;
        return 0;
    }
    return m_volumes->Lock(out, 3) / kVolumeBytes;
}

void Shader::UnlockVolumes() {
    if (m_volumes != nullptr)
        m_volumes->Unlock();
}

bool Shader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void Shader::UnbindResources() {
    if (m_device != nullptr)
        m_device->SetConstantBuffer(kVolumeStage, kVolumeSlot, nullptr);
    CShader::UnbindResources();
}

s32 Shader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (block != nullptr && camera != nullptr) {
        if (std::memcmp(&m_projection, &camera->projection, sizeof(S_MATRIX)) != 0) {
            m_projection = camera->projection;
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowViewToProjection);
        }
        block->SetVector2(kRowOcclusion, m_occlusion[0], m_occlusion[1]);
        u32 flags;
        std::memcpy(&flags, &camera->extra[2], 4);
        const bool reversed = (flags & 2) != 0;
        const f32 f = reversed ? camera->nearDistance : camera->farDistance;
        const f32 n = reversed ? camera->farDistance : camera->nearDistance;
        const f32 t = std::tan(camera->fieldOfView / 2);
        const f32 range[4] = {f / (n - f), f * n / (f - n), t * camera->aspect, t};
        block->SetVector4(kRowCameraRange, range);
    }
    if (m_device != nullptr)
        m_device->SetConstantBuffer(kVolumeStage, kVolumeSlot, m_volumes);
    const s32 slot = SamplerSlotOfKind(this, kKindInput);
    if (slot < s32(kShaderSamplerSlots))
        m_samplerTextures[slot] = m_input;
    return CShader::CommitParameters();
}

} // namespace qhgl
