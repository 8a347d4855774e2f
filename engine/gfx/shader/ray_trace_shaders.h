// The GPU baking compute shaders: ambient-occlusion, two further ray-trace bakers and texture-space
// rasterisation; each adds its default parameters and its dispatch size.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::u32;

class CAORayTraceShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    s32 m_width = 0, m_height = 0;
    f32 m_radius = 0;
    f32 m_rayDirection[4] = {};
    s32 m_iterationCount = 0, m_iterationThreshold = 0, m_targetInstanceIndex = 0;
};

class CBMRayTraceShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
};

class CPBRayTraceShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    s32 m_particleCount = 0, m_stride = 0;
    f32 m_rayPosition[4] = {}, m_rayDirection[4] = {};
    f32 m_radius = 0, m_scale = 0;
    s32 m_mode = 0, m_frameCount = 0;
    f32 m_dropOffset = 0;
    s32 m_effectiveCount = 0;
    f32 m_initialVelocity = 0;
};

class CRasterUVShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    s32 m_width = 0, m_height = 0, m_offsetX = 0, m_offsetY = 0, m_triangleIndex = 0, m_triangleCount = 0;
};

} // namespace wexo::impl_qhgl
