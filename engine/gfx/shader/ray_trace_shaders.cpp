// The GPU baking compute shaders: their parameter tables, defaults and dispatch sizes.
#include "engine/gfx/shader/ray_trace_shaders.h"

#include <cstring>

namespace wexo::impl_qhgl {

using namespace qhgl;

namespace {

constexpr u8 C = kParameterStageCompute;
constexpr u8 kI = E_SHADER_PARAMETER_INT, kF = E_SHADER_PARAMETER_FLOAT, kF4 = E_SHADER_PARAMETER_FLOAT4;

const S_SHADER_PARAMETER_DECL kAODecls[] = {{"g_nWidth", C, kI, 0},
                                            {"g_nHeight", C, kI, 0},
                                            {"g_fAORadius", C, kF, 0},
                                            {"g_rayDir", C, kF4, 0},
                                            {"g_nIterationCount", C, kI, 0},
                                            {"g_nIterationThreshold", C, kI, 0},
                                            {"g_nTargetInstanceIndex", C, kI, 0}};
const S_SHADER_PARAMETER_TABLE kAOTable{nullptr, 0, 7, kAODecls};
const S_SHADER_PARAMETER_DECL kBMDecls[] = {
    {"g_nStride", C, kI, 0}, {"g_rayNum", C, kI, 0}, {"g_boxSize", C, kF, 0}};
const S_SHADER_PARAMETER_TABLE kBMTable{nullptr, 0, 3, kBMDecls};
const S_SHADER_PARAMETER_DECL kPBDecls[] = {
    {"g_nParticleNum", C, kI, 0},    {"g_nStride", C, kI, 0},      {"g_rayPos", C, kF4, 0},
    {"g_rayDir", C, kF4, 0},         {"g_fRadius", C, kF, 0},      {"g_fScale", C, kF, 0},
    {"g_nMode", C, kI, 0},           {"g_nFrameCount", C, kI, 0},  {"g_fDropOffset", C, kF, 0},
    {"g_nEffectiveCount", C, kI, 0}, {"g_fInitVelocity", C, kF, 0}};
const S_SHADER_PARAMETER_TABLE kPBTable{nullptr, 0, 11, kPBDecls};
const S_SHADER_PARAMETER_DECL kRasterDecls[] = {{"g_nWidth", C, kI, 0},
                                                {"g_nHeight", C, kI, 0},
                                                {"g_nOffsetX", C, kI, 0},
                                                {"g_nOffsetY", C, kI, 0},
                                                {"g_nTargetModelTriangleIndex", C, kI, 0},
                                                {"g_nTargetModelTriangleNum", C, kI, 0}};
const S_SHADER_PARAMETER_TABLE kRasterTable{nullptr, 0, 6, kRasterDecls};

bool SixteenBySixteen(u32* x, u32* y, u32* z) {
    *x = 16;
    *y = 16;
    *z = 1;
    return true;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CAORayTraceShader::ParameterList() {
    return &kAOTable;
}
bool CAORayTraceShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    return SixteenBySixteen(x, y, z);
}
bool CAORayTraceShader::InitializeParameters() {
    CShader::InitializeParameters();
    CShaderParameterBlock* b = m_mainParameters;
    m_width = m_height = 256;
    m_radius = 10.0f;
    const f32 up[4] = {0, 1, 0, 0};
    std::memcpy(m_rayDirection, up, sizeof(up));
    m_iterationCount = 10;
    m_iterationThreshold = m_targetInstanceIndex = 8;
    if (b != nullptr) {
        b->SetInt(0, m_width);
        b->SetInt(1, m_height);
        b->SetFloat(2, m_radius);
        b->SetVector4(3, m_rayDirection);
        b->SetInt(4, m_iterationCount);
        b->SetInt(5, m_iterationThreshold);
        b->SetInt(6, m_targetInstanceIndex);
    }
    return true;
}

const S_SHADER_PARAMETER_TABLE* CBMRayTraceShader::ParameterList() {
    return &kBMTable;
}
bool CBMRayTraceShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    s32 rays = 0;
    if (m_mainParameters != nullptr)
        std::memcpy(&rays, m_mainParameters->Record(1).value, 4);
    *x = u32(rays);
    *y = 1;
    *z = 1;
    return true;
}
bool CBMRayTraceShader::InitializeParameters() {
    CShader::InitializeParameters();
    if (CShaderParameterBlock* b = m_mainParameters) {
        b->SetInt(0, 64);
        b->SetInt(1, 16);
        b->SetFloat(2, 10.0f);
    }
    return true;
}

const S_SHADER_PARAMETER_TABLE* CPBRayTraceShader::ParameterList() {
    return &kPBTable;
}
bool CPBRayTraceShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    return SixteenBySixteen(x, y, z);
}
bool CPBRayTraceShader::InitializeParameters() {
    CShader::InitializeParameters();
    m_particleCount = 4096;
    m_stride = 64;
    const f32 origin[4] = {0, 0, 0, 1}, up[4] = {0, 1, 0, 0};
    std::memcpy(m_rayPosition, origin, sizeof(origin));
    std::memcpy(m_rayDirection, up, sizeof(up));
    m_radius = 10.0f;
    m_scale = 1.0f;
    m_mode = m_frameCount = m_effectiveCount = 0;
    m_dropOffset = 20.0f;
    m_initialVelocity = 0.0f;
    if (CShaderParameterBlock* b = m_mainParameters) {
        b->SetInt(0, m_particleCount);
        b->SetInt(1, m_stride);
        b->SetVector4(2, m_rayPosition);
        b->SetVector4(3, m_rayDirection);
        b->SetFloat(4, m_radius);
        b->SetFloat(5, m_scale);
        b->SetInt(6, m_mode);
        b->SetInt(7, m_frameCount);
        b->SetFloat(8, m_dropOffset);
        b->SetInt(9, m_effectiveCount);
        b->SetFloat(10, m_initialVelocity);
    }
    return true;
}

const S_SHADER_PARAMETER_TABLE* CRasterUVShader::ParameterList() {
    return &kRasterTable;
}
bool CRasterUVShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    return SixteenBySixteen(x, y, z);
}
bool CRasterUVShader::InitializeParameters() {
    CShader::InitializeParameters();
    m_width = m_height = 256;
    m_offsetX = m_offsetY = m_triangleIndex = m_triangleCount = 0;
    if (CShaderParameterBlock* b = m_mainParameters) {
        const s32 values[6] = {m_width, m_height, m_offsetX, m_offsetY, m_triangleIndex, m_triangleCount};
        for (s32 n = 0; n < 6; ++n)
            b->SetInt(n, values[n]);
    }
    return true;
}

} // namespace wexo::impl_qhgl
