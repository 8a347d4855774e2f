// The voxelize shader: axis projections, voxel transform and resolution, the voxel buffer as output, and
// the raster states it switches for its use.
#include "engine/gfx/shader/voxelize_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

using namespace qhgl;

namespace {

constexpr u8 G = kParameterStageGeometry, P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kVoxelDecls[] = {{"gridW2P", G, E_SHADER_PARAMETER_MATRIX, 3},
                                               {"texel_size", G, E_SHADER_PARAMETER_FLOAT, 0},
                                               {"voxel_res", G | P, E_SHADER_PARAMETER_INT, 3},
                                               {"w2vox", P, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_TABLE kVoxelTable{nullptr, 0, 4, kVoxelDecls};
constexpr s32 kCullMode = 1;
constexpr s32 kSolidFill = 3;

S_MATRIX Transposed(const S_MATRIX& m) {
    S_MATRIX t;
    MatrixTranspose4x4(&t, &m);
    return t;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CVoxelizeShader::ParameterList() {
    return &kVoxelTable;
}

bool CVoxelizeShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    m_savedDepthTest = m_device->m_depthTestEnable != 0;
    m_savedCullMode = m_device->m_cullMode;
    m_savedFillMode = m_device->m_fillMode;
    return true;
}

void CVoxelizeShader::RecordOutput(const void* view) {
    u32 words[2];
    WritePointer(words, view);
    m_device->WriteCommand(dl::SetOutputUAV, 1, words, 2);
}

s32 CVoxelizeShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (CShaderParameterBlock* b = m_mainParameters) {
        S_SHADER_PARAMETER& axes = b->Record(0);
        if (CShaderParameterBlock::StoragePointer(axes) != nullptr) {
            b->m_dirtyMask |= CShaderParameterBlock::Bit(0);
            const u32 end = std::max<u32>(u32(axes.dirtyFirst) + axes.dirtyCount, 3);
            axes.dirtyFirst = 0;
            axes.dirtyCount = u16(end);
        }
        b->SetFloat(1, m_texelSize);
        b->SetValues(2, 0, 3, m_resolution);
        b->SetMatrix(3, &m_worldToVoxel[0].x);
    }
    if (m_device != nullptr) {
        RecordOutput(m_voxelBuffer ? m_voxelBuffer->m_uav : nullptr);
        if (m_device->m_depthTestEnable) {
            m_device->WriteCommand(dl::SetDepthTestEnable, 0, nullptr, 0);
            m_device->m_depthTestEnable = 0;
        }
        if (m_device->m_cullMode != kCullMode) {
            m_device->WriteCommand(dl::SetCullMode, kCullMode, nullptr, 0);
            m_device->m_cullMode = kCullMode;
        }
        if (m_device->m_fillMode != kSolidFill) {
            m_device->WriteCommand(dl::SetFillMode, kSolidFill, nullptr, 0);
            m_device->m_fillMode = kSolidFill;
        }
    }
    return CShader::CommitParameters();
}

void CVoxelizeShader::InvalidatePass() {
    CShader::InvalidatePass();
    if (m_device != nullptr)
        RecordOutput(nullptr);
}

void CVoxelizeShader::UnbindResources() {
    if (m_device != nullptr) {
        if ((m_device->m_depthTestEnable != 0) != m_savedDepthTest) {
            m_device->WriteCommand(dl::SetDepthTestEnable, m_savedDepthTest ? 1 : 0, nullptr, 0);
            m_device->m_depthTestEnable = m_savedDepthTest ? 1 : 0;
        }
        if (m_device->m_cullMode != m_savedCullMode) {
            m_device->WriteCommand(dl::SetCullMode, u32(m_savedCullMode), nullptr, 0);
            m_device->m_cullMode = m_savedCullMode;
        }
        if (m_device->m_fillMode != m_savedFillMode) {
            m_device->WriteCommand(dl::SetFillMode, u32(m_savedFillMode), nullptr, 0);
            m_device->m_fillMode = m_savedFillMode;
        }
    }
    CShader::UnbindResources();
}

bool CVoxelizeShader::InitializeParameters() {
    for (S_MATRIX& m : m_axisMatrices)
        m = MatrixIdentity();
    m_worldToVoxel = MatrixIdentity();
    m_voxelBuffer = nullptr;
    m_resolution[0] = m_resolution[1] = m_resolution[2] = 32;
    m_texelSize = 0.03125f;
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalData(0, m_axisMatrices, sizeof(m_axisMatrices));
        m_mainParameters->BindExternalData(3, &m_worldToVoxel, sizeof(m_worldToVoxel));
    }
    return true;
}

void CVoxelizeShader::SetAxisMatrices(const S_MATRIX& a, const S_MATRIX& b, const S_MATRIX& c) {
    m_axisMatrices[0] = Transposed(a);
    m_axisMatrices[1] = Transposed(b);
    m_axisMatrices[2] = Transposed(c);
}

void CVoxelizeShader::SetVoxelBuffer(CGPUBuffer* buffer, s32 x, s32 y, s32 z) {
    m_voxelBuffer = buffer;
    m_resolution[0] = x;
    m_resolution[1] = y;
    m_resolution[2] = z;
}

void CVoxelizeShader::SetVoxelTransform(const S_MATRIX& matrix) {
    m_worldToVoxel = Transposed(matrix);
}

} // namespace wexo::impl_qhgl
