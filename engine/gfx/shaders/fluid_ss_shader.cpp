// Fluid screen-space shader: point-sprite sizes, shading values and the camera's view matrices.
#include "engine/gfx/shaders/fluid_ss_shader.h"

#include <algorithm>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
constexpr u8 VP = kParameterStageVertex | kParameterStagePixel;
constexpr u8 PG = kParameterStagePixel | kParameterStageGeometry;
constexpr u8 G = kParameterStageGeometry;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0},         {"mW2V", VP, E_SHADER_PARAMETER_MATRIX, 0},
    {"fAspect", PG, E_SHADER_PARAMETER_FLOAT, 0},      {"fWidth", VP, E_SHADER_PARAMETER_FLOAT, 0},
    {"fHeight", VP, E_SHADER_PARAMETER_FLOAT, 0},      {"fPointSize", G, E_SHADER_PARAMETER_FLOAT, 0},
    {"vFluidAlbedo", P, E_SHADER_PARAMETER_FLOAT4, 0}, {"fSpecular", P, E_SHADER_PARAMETER_FLOAT, 0},
    {"fRough", P, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 9, kDecls};

} // namespace

const S_SHADER_PARAMETER_TABLE* CFluidSSShader::ParameterList() {
    return &kTable;
}

bool CFluidSSShader::Activate() {
    if (!CShader::Activate())
        return false;
    std::fill(std::begin(m_samplerTextures), std::end(m_samplerTextures), kSamplerSlotUnchanged);
    return true;
}

bool CFluidSSShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_viewToWorld = MatrixIdentity();
    m_worldToView = MatrixIdentity();
    m_aspect = 1.0f;
    m_width = 1.0f;
    m_height = 1.0f;
    m_pointSize = 0.2f;
    m_specular = 0.1f;
    m_roughness = 1.0f;
    const f32 albedo[4] = {0.1f, 0.18f, 0.95f, 1.0f};
    std::copy(std::begin(albedo), std::end(albedo), m_fluidAlbedo);
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalData(kParamViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
        block->BindExternalData(kParamWorldToView, &m_worldToView, sizeof(S_MATRIX));
    }
    return true;
}

s32 CFluidSSShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (CShaderParameterBlock* block = m_mainParameters) {
        // SetFloat and SetVector4 compare first: a value that did not change marks nothing dirty.
        block->SetFloat(kParamAspect, m_aspect);
        block->SetFloat(kParamWidth, 1.0f / m_width);
        block->SetFloat(kParamHeight, 1.0f / m_height);
        block->SetFloat(kParamPointSize, m_pointSize);
        block->SetVector4(kParamAlbedo, m_fluidAlbedo);
        block->SetFloat(kParamSpecular, m_specular);
        block->SetFloat(kParamRoughness, m_roughness);
        if (const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr) {
            // The parameters read the matrices in place: no translation reaches "mV2W".
            m_worldToView = camera->view;
            m_viewToWorld = MatrixInverse(camera->view);
            m_viewToWorld[3] = S_VECTOR4{0, 0, 0, 1};
            for (s32 row : {kParamViewToWorld, kParamWorldToView})
                if (CShaderParameterBlock::StoragePointer(block->Record(row)) != nullptr)
                    block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
        }
    }
    return CShader::CommitParameters();
}

} // namespace qhgl
