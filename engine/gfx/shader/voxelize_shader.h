// The voxelize shader: draws geometry through three axis projections into a voxel buffer, switching
// depth test, cull mode and fill mode for its use and restoring them afterwards.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {
class CGPUBuffer;
}

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::u32;

class CVoxelizeShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool Activate() override;
    void UnbindResources() override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    void ApplySamplerBindings(qhgl::S_SAMPLER_DESCRIPTIONS*) override {}
    bool AcceptsVariation(const void*, const void*) override { return true; }

    // Matrices are stored transposed (column by column).
    void SetAxisMatrices(const qhgl::S_MATRIX& a, const qhgl::S_MATRIX& b, const qhgl::S_MATRIX& c);
    // The buffer whose unordered-access view is bound for the draw (not counted).
    void SetVoxelBuffer(qhgl::CGPUBuffer* buffer, s32 x, s32 y, s32 z);
    void SetVoxelTransform(const qhgl::S_MATRIX& matrix);

    qhgl::S_MATRIX m_axisMatrices[3] = {};
    qhgl::CGPUBuffer* m_voxelBuffer = nullptr;
    s32 m_resolution[3] = {};
    f32 m_texelSize = 0;
    qhgl::S_MATRIX m_worldToVoxel{};
    bool m_savedDepthTest = true;
    s32 m_savedCullMode = 0;
    s32 m_savedFillMode = 0;

private:
    void RecordOutput(const void* view);
};

} // namespace wexo::impl_qhgl
