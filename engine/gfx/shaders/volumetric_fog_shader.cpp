// Volumetric fog scattering: the fog block's constant buffer, the bindings of each pass, the light
// resources of the key's slots and the thread-group counts.
#include "engine/gfx/shaders/volumetric_fog_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 C = kParameterStageCompute;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"g_fClearVal", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"g_vScrnSize", C, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 2, kDecls};
constexpr u32 kComputeStage = 5, kConstantSlot = 1;

void SetSamplerWord(S_TEXTURE* record, u32 word) {
    record->samplerKey = (record->samplerKey & ~u64(0xFFFFFFFF)) | word;
}

void RecordUnordered(CGraphicsDevice* device, const void* view) {
    u32 words[2];
    WritePointer(words, view);
    device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
}

} // namespace

using Shader = CVolumetricFogScatterShader;

const S_SHADER_PARAMETER_TABLE* Shader::ParameterList() {
    return &kTable;
}

Shader::~CVolumetricFogScatterShader() {
    ReleaseAll();
}

void Shader::ReleaseAll() {
    SwapCounted(&m_constants, nullptr);
    SwapCounted(&m_kind128, nullptr);
    for (auto& trio : m_lights)
        for (CGPUBuffer*& light : trio)
            SwapCounted(&light, nullptr);
    SwapCounted(&m_volume, nullptr);
    SwapCounted(&m_kind129, nullptr);
    SwapCounted(&m_target, nullptr);
    SwapCounted(&m_held, nullptr);
}

void Shader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

bool Shader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    SwapCounted(&m_constants, nullptr);
    m_constants = m_device != nullptr ? m_device->CreateConstantBuffer(sizeof(m_block)) : nullptr;
    if (m_constants == nullptr)
        return false;
    std::fill(std::begin(m_block), std::end(m_block), 0.0f);
    const S_MATRIX identity = MatrixIdentity();
    std::memcpy(m_block, &identity, sizeof(identity));
    std::memcpy(m_block + 16, &identity, sizeof(identity));
    for (u32 i = 0; i < 6; ++i) {
        const s32 slot = GetComputeSamplerRegister(128 + s32(i));
        m_slots[i] = slot < 0 || slot > 16 ? 16 : slot;
        m_lightSlots[i] = RequestedSwitchWord(this, 5 + i);
    }
    // The clustered light lists' module would bind for the compute stage here; no such module exists yet.
    const f32 zero[4] = {0, 0, 0, 0};
    SetClearValue(zero);
    SetScreenSize(1920, 1080);
    return true;
}

bool Shader::AcceptsVariation(const void* candidate, const void* requested) {
    const u32 rowSize = SwitchRowSize(this);
    u32 bytes = std::min(rowSize, 20u);
    if (std::memcmp(candidate, requested, bytes) != 0)
        return false;
    for (const auto& [needed, word] : {std::pair{48u, 11u}, {52u, 12u}, {56u, 13u}})
        if (rowSize >= needed && std::memcmp(static_cast<const u8*>(candidate) + 4 * word,
                                             static_cast<const u8*>(requested) + 4 * word, 4) != 0)
            return false;
    return true;
}

void Shader::SetKey(s32 w0, s32 w1, s32 w2, s32 w12) {
    RequestSwitchWord(this, 0, w0);
    RequestSwitchWord(this, 1, w1);
    RequestSwitchWord(this, 2, w2);
    RequestSwitchWord(this, 12, w12);
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
}

void Shader::SetKeyWord13(s32 value) {
    if (SwitchRowSize(this) >= 56 && RequestSwitchWord(this, 13, value))
        ResolveVariation();
}

void Shader::SetVolumeAndTarget(CTexture* target, CVolumeTexture* volume) {
    SwapCounted(&m_target, target);
    SwapCounted(&m_volume, volume);
}
void Shader::SetVolumeAndKind129Texture(CVolumeTexture* volume, CTexture* texture) {
    SwapCounted(&m_volume, volume);
    SwapCounted(&m_kind129, texture);
}
void Shader::SetClearValue(const f32 value[4]) {
    std::copy(value, value + 4, m_clearValue);
}
void Shader::SetScreenSize(u32 width, u32 height) {
    m_screenSize[0] = f32(width);
    m_screenSize[1] = f32(height);
}
void Shader::SetLightResource(u32 index, CGPUBuffer* resource) {
    if (index < 3)
        SwapCounted(&m_lights[0][index], resource);
}
void Shader::SetSecondLightResource(u32 index, CGPUBuffer* resource) {
    if (index < 3)
        SwapCounted(&m_lights[1][index], resource);
}
void Shader::SetKind128Texture(CTexture* texture) {
    SwapCounted(&m_kind128, texture);
}
void Shader::SetKind131And133Descriptors(const S_TEXTURE* r131, const S_TEXTURE* r133) {
    m_descriptors[1] = r131;
    m_descriptors[3] = r133;
}
void Shader::SetHeldResource(CResource* resource) {
    SwapCounted(&m_held, resource);
}

void Shader::BindComputeTexture(u32 kindIndex, const S_TEXTURE* record) {
    if (m_slots[kindIndex] < s32(kShaderSamplerSlots))
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(m_slots[kindIndex]), record);
}

void Shader::CopyBlock() {
    void* copy = nullptr;
    if (m_constants != nullptr && m_constants->Lock(&copy, 3) >= sizeof(m_block) && copy != nullptr)
        std::memcpy(copy, m_block, sizeof(m_block));
    if (m_constants != nullptr)
        m_constants->Unlock();
}

void Shader::RewriteStateBits() {
    if (m_kind128 != nullptr) {
        const u32 word = u32(m_kind128->m_record.samplerKey);
        SetSamplerWord(&m_kind128->m_record, (word & ~0xFC0Fu) | 0x4000u);
    }
    if (m_kind129 != nullptr) {
        const u32 word = u32(m_kind129->m_record.samplerKey);
        SetSamplerWord(&m_kind129->m_record, (word & ~(0x2Au | 0xFC00u)) | 0x15u | 0x9400u);
    }
}

void Shader::CommitCompute(void* list) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (m_currentPass == 0) {
        CopyBlock();
        RewriteStateBits();
        if (m_mainParameters != nullptr)
            m_mainParameters->SetVector4(kRowScreenSize, m_screenSize);
    } else if (m_currentPass == 2 && m_mainParameters != nullptr) {
        m_mainParameters->SetVector4(kRowClearValue, m_clearValue);
    }
    CShader::CommitCompute(list);
}

s32 Shader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    const s32 pass = m_currentPass;
    if (m_device != nullptr) {
        if (pass == 1 || pass == 2) {
            m_device->SetConstantBuffer(kComputeStage, kConstantSlot, m_constants);
            RecordUnordered(m_device, m_target != nullptr ? m_target->m_record.unorderedView : nullptr);
            if (m_volume != nullptr)
                BindComputeTexture(1, &m_volume->m_record);
            if (pass == 2 && m_mainParameters != nullptr)
                m_mainParameters->SetVector4(kRowClearValue, m_clearValue);
        } else if (pass == 0) {
            CopyBlock();
            m_device->SetConstantBuffer(kComputeStage, kConstantSlot, m_constants);
            RewriteStateBits();
            if (m_kind128 != nullptr)
                BindComputeTexture(0, &m_kind128->m_record);
            RecordUnordered(m_device, m_volume != nullptr ? m_volume->m_record.unorderedView : nullptr);
            BindComputeTexture(1, m_kind129 != nullptr ? &m_kind129->m_record : nullptr);
            for (u32 i = 0; i < 4; ++i)
                if (m_descriptors[i] != nullptr)
                    BindComputeTexture(2 + i, m_descriptors[i]);
            for (u32 i = 0; i < 6; ++i)
                if (m_lights[i / 3][i % 3] != nullptr)
                    RecordBufferResource(m_device, kDeviceStageCompute, m_lightSlots[i],
                                         m_lights[i / 3][i % 3]);
            if (m_mainParameters != nullptr)
                m_mainParameters->SetVector4(kRowScreenSize, m_screenSize);
        }
    }
    return CShader::CommitParameters();
}

void Shader::InvalidatePass() {
    const s32 ended = m_currentPass;
    CShader::InvalidatePass();
    if (m_device == nullptr)
        return;
    RecordUnordered(m_device, nullptr);
    BindComputeTexture(1, nullptr);
    m_device->SetConstantBuffer(kComputeStage, kConstantSlot, nullptr);
    if (ended != 0)
        return;
    for (u32 i : {0u, 2u, 3u, 4u, 5u})
        BindComputeTexture(i, nullptr);
    for (u32 i = 0; i < 6; ++i)
        if (m_lights[i / 3][i % 3] != nullptr)
            RecordBufferResource(m_device, kDeviceStageCompute, m_lightSlots[i], nullptr);
}

bool Shader::GetDispatchSize(u32* x, u32* y, u32* z) {
    if (m_currentPass == 0) {
        if (m_volume == nullptr)
            return true;
        *x = ClusterTileCount(m_volume->m_record.width, 8);
        *y = ClusterTileCount(m_volume->m_record.height, 8);
        *z = ClusterTileCount(m_volume->m_record.depth, 4);
    } else if (m_currentPass == 1 || m_currentPass == 2) {
        if (m_target == nullptr)
            return true;
        *x = ClusterTileCount(m_target->m_record.width, 16);
        *y = ClusterTileCount(m_target->m_record.height, 16);
        *z = 1;
    }
    return true;
}

} // namespace qhgl
