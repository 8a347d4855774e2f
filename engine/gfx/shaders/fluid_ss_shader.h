// The fluid screen-space shader (kind "FluidSS"): fluid particles drawn as point sprites that a geometry
// stage expands, shaded with an albedo, a specular value and a roughness in the current camera's view.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CFluidSSShader : public CShader {
public:
    enum : s32 {
        kParamViewToWorld = 0,
        kParamWorldToView,
        kParamAspect,
        kParamWidth,
        kParamHeight,
        kParamPointSize,
        kParamAlbedo,
        kParamSpecular,
        kParamRoughness
    };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    // Every entry of the texture table is "unchanged" after a successful activation: the class binds
    // no textures of its own.
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;

    // Set directly by the fluid rendering; read at every commit (the constructor leaves them unset).
    S_MATRIX m_viewToWorld;
    S_MATRIX m_worldToView;
    f32 m_aspect;
    f32 m_width;
    f32 m_height;
    f32 m_pointSize;
    f32 m_specular;
    f32 m_roughness;
    f32 m_fluidAlbedo[4];
};

} // namespace qhgl
