// Global signed-distance-field utility shader: each pass's constants and bindings, the instance constant
// buffer, and the thread-group counts over the volumes and the grid.
#include "engine/gfx/shaders/sdf_utility_shader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/cluster_grid.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 C = kParameterStageCompute;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"gUVWOffset", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gGlobalSDFDim", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gGlobalMinCell", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gGlobalInst", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gCellVelocity", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gGlobalBuildParam", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"gModelSDFDim", C, E_SHADER_PARAMETER_FLOAT4, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 7, kDecls};
constexpr u32 kInstanceRecordBytes = 112;

} // namespace

CGPUBuffer* CreateGlobalSDFInstanceBuffer(CGraphicsDevice* device, u32 count) {
    if (device == nullptr)
        return nullptr;
    CGPUBuffer* buffer =
        device->CreateStructuredBuffer(nullptr, count * kInstanceRecordBytes, kInstanceRecordBytes, 0, 0x08);
    if (buffer != nullptr && buffer->m_buffer != nullptr)
        SetDebugObjectName(reinterpret_cast<d3d::ID3D11DeviceChild*>(buffer->m_buffer),
                           "GlobalSDFInstanceBuffer");
    return buffer;
}

const S_SHADER_PARAMETER_TABLE* CSDFUtilityShader::ParameterList() {
    return &kTable;
}

CSDFUtilityShader::~CSDFUtilityShader() {
    ReleaseAll();
}

void CSDFUtilityShader::ReleaseAll() {
    SwapCounted(&m_instanceConstants, nullptr);
    SwapCounted(&m_source, nullptr);
    SwapCounted(&m_work, nullptr);
    SwapCounted(&m_target, nullptr);
    SwapCounted(&m_instances, nullptr);
    SwapCounted(&m_second, nullptr);
    SwapCounted(&m_kind64, nullptr);
    m_sourceDescriptor = nullptr;
}

void CSDFUtilityShader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

bool CSDFUtilityShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    SwapCounted(&m_instanceConstants, nullptr);
    const auto slot = [&](s32 kind) {
        const s32 s = GetComputeSamplerRegister(kind);
        return s < 0 || s > 16 ? 16 : s;
    };
    m_slot63 = slot(63);
    m_slot64 = slot(64);
    return true;
}

void CSDFUtilityShader::SetOffset(s32 x, s32 y, s32 z) {
    m_offset[0] = x;
    m_offset[1] = y;
    m_offset[2] = z;
    m_offset[3] = 0;
}
void CSDFUtilityShader::SetSourceVolume(CVolumeTexture* texture) {
    SetSourceVolume(texture != nullptr ? &texture->m_record : nullptr, texture);
}
void CSDFUtilityShader::SetSourceVolume(const S_TEXTURE* descriptor, CVolumeTexture* texture) {
    m_sourceDescriptor = descriptor;
    SwapCounted(&m_source, texture);
}
void CSDFUtilityShader::SetWorkVolume(CVolumeTexture* t) {
    SwapCounted(&m_work, t);
}
void CSDFUtilityShader::SetTargetVolume(CVolumeTexture* t) {
    SwapCounted(&m_target, t);
}
void CSDFUtilityShader::SetKind64Texture(CVolumeTexture* t) {
    SwapCounted(&m_kind64, t);
}
void CSDFUtilityShader::SetInstanceConstants(CConstantBuffer* buffer) {
    SwapCounted(&m_instanceConstants, buffer);
}
void CSDFUtilityShader::SetInstanceBuffers(CGPUBuffer* instances, CGPUBuffer* second, u32 count) {
    SwapCounted(&m_instances, instances);
    SwapCounted(&m_second, second);
    m_instanceCount = count;
}
void CSDFUtilityShader::SetGrid(const S_VECTOR4& minimumCell, u32 minimumCellW, const u32 dimensions[3],
                                const u32 offset[3]) {
    m_minimumCell = minimumCell;
    std::memcpy(&m_minimumCell.w, &minimumCellW, 4);
    std::copy(dimensions, dimensions + 3, m_dimensions);
    std::copy(offset, offset + 3, m_gridOffset);
}

bool CSDFUtilityShader::BeginCompute(void* list, void* b, void* c) {
    if (!CShader::BeginCompute(list, b, c))
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

bool CSDFUtilityShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

void CSDFUtilityShader::InvalidateComputePass() {
    CShader::InvalidateComputePass();
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
}

void CSDFUtilityShader::BindTexture(s32 slot, const S_TEXTURE* record) {
    if (slot < s32(kShaderSamplerSlots))
        CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(slot), record);
}

void CSDFUtilityShader::BindUnordered(const CVolumeTexture* volume) {
    u32 words[2];
    WritePointer(words, volume != nullptr ? volume->m_record.unorderedView : nullptr);
    m_device->WriteCommand(dl::SetComputeUAV, 0, words, 2);
}

void CSDFUtilityShader::InvalidatePass() {
    CShader::InvalidatePass();
    if (m_device != nullptr) {
        BindTexture(m_slot63, nullptr);
        BindTexture(m_slot64, nullptr);
        RecordBufferResource(m_device, kDeviceStageCompute, 19, nullptr);
        RecordBufferResource(m_device, kDeviceStageCompute, 17, nullptr);
        BindUnordered(nullptr);
    }
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
}

void CSDFUtilityShader::WriteParameters(bool bind) {
    CShaderParameterBlock* block = m_mainParameters;
    const s32 pass = m_currentPass;
    if (block == nullptr)
        return;
    const auto dims = [&](const CVolumeTexture* v) {
        const f32 d[4] = {f32(v->m_record.width), f32(v->m_record.height), f32(v->m_record.depth), 0};
        block->SetVector4(kRowModelDimensions, d);
    };
    const f32 offset[4] = {f32(m_offset[0]), f32(m_offset[1]), f32(m_offset[2]), 0};
    bind = bind && m_device != nullptr;
    if (pass == 0) {
        if (m_instanceConstants != nullptr) {
            void* copy = nullptr;
            if (m_instanceConstants->Lock(&copy, 3) >= sizeof(m_offset) && copy != nullptr)
                std::memcpy(copy, m_offset, sizeof(m_offset));
            m_instanceConstants->Unlock();
            if (bind)
                m_device->SetConstantBuffer(kDeviceStageCompute, 1, m_instanceConstants);
        }
        block->SetVector4(kRowOffset, offset);
        if (m_source != nullptr) {
            S_TEXTURE& r = m_source->m_record;
            const u32 word = (u32(r.samplerKey) & ~0xAu) | 0x5u;
            r.samplerKey = (r.samplerKey & ~u64(0xFFFFFFFF)) | word;
            if (m_slot63 < s32(kShaderSamplerSlots)) {
                if (bind)
                    BindTexture(m_slot63, m_sourceDescriptor);
                dims(m_source);
            }
        }
        if (bind)
            BindUnordered(m_work);
    } else if (pass == 1 || pass == 4) {
        if (m_work != nullptr && m_slot63 < s32(kShaderSamplerSlots)) {
            if (bind)
                BindTexture(m_slot63, &m_work->m_record);
            dims(m_work);
        }
        const f32 dimensions[4] = {f32(m_dimensions[0]), f32(m_dimensions[1]), f32(m_dimensions[2]), 0};
        block->SetVector4(kRowGridDimensions, dimensions);
        const f32 cell[4] = {m_minimumCell.x, m_minimumCell.y, m_minimumCell.z, m_minimumCell.w};
        block->SetVector4(kRowMinimumCell, cell);
        const f32 instances[4] = {f32(m_instanceCount), 0, 0, 0};
        block->SetVector4(kRowInstances, instances);
        const f32 velocity[4] = {m_velocity.x, m_velocity.y, m_velocity.z, 0};
        block->SetVector4(kRowCellVelocity, velocity);
        const f32 build[4] = {m_buildParameter, 0, 0, 0};
        block->SetVector4(kRowBuildParameter, build);
        const f32 gridOffset[4] = {f32(m_gridOffset[0]), f32(m_gridOffset[1]), f32(m_gridOffset[2]), 0};
        block->SetVector4(kRowOffset, gridOffset);
        if (bind) {
            RecordBufferResource(m_device, kDeviceStageCompute, 19, m_instances);
            RecordBufferResource(m_device, kDeviceStageCompute, 17, m_second);
            if (m_kind64 != nullptr)
                BindTexture(m_slot64, &m_kind64->m_record);
            BindUnordered(m_target);
        }
    } else if (pass == 2) {
        if (m_target != nullptr && m_slot63 < s32(kShaderSamplerSlots) && m_work != nullptr) {
            if (bind)
                BindTexture(m_slot63, &m_work->m_record);
            dims(m_work);
        }
        block->SetVector4(kRowOffset, offset);
        if (bind)
            BindUnordered(m_target);
    }
}

void CSDFUtilityShader::CommitCompute(void* list) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    WriteParameters(false);
    CShader::CommitCompute(list);
}

s32 CSDFUtilityShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    WriteParameters(true);
    return CShader::CommitParameters();
}

bool CSDFUtilityShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    if (m_context == nullptr || m_context->GetStageProgram(E_PARAMETER_STAGE_COMPUTE) == nullptr)
        return true;
    u32 w, h, d;
    const s32 pass = m_currentPass;
    const CVolumeTexture* volume = pass == 0 ? m_source : pass == 2 ? m_target : nullptr;
    if (pass == 1 || pass == 4) {
        w = m_dimensions[0];
        h = m_dimensions[1];
        d = m_dimensions[2];
    } else if (volume != nullptr) {
        w = volume->m_record.width;
        h = volume->m_record.height;
        d = volume->m_record.depth;
    } else {
        return true;
    }
    *x = ClusterTileCount(w, 8);
    *y = ClusterTileCount(h, 8);
    *z = ClusterTileCount(d, 4);
    return true;
}

} // namespace qhgl
