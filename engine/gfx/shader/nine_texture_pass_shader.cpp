// The nine-texture pass shader and the generic setters of the render passes.
#include "engine/gfx/shader/nine_texture_pass_shader.h"

#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr u8 P = kParameterStagePixel;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"mP2W", P, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mV2W", P, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mW2V", P, E_SHADER_PARAMETER_MATRIX, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 3, kDecls};

void SetCodeTexture(CShader* shader, s32 code, CTexture* texture) {
    if (texture != nullptr)
        shader->SetTexture(code, &texture->m_record, texture);
    else
        shader->SetTexture(code, nullptr, nullptr);
}

// Index of an input code: 8 is 0, 128 to 135 are 1 to 8; -1 otherwise.
s32 InputIndex(s32 code) {
    if (code == 8)
        return 0;
    return code >= 128 && code <= 135 ? code - 127 : -1;
}

} // namespace

void SetCode8Texture(CShader* shader, CTexture* texture) {
    SetCodeTexture(shader, 8, texture);
}
void SetCode17Texture(CShader* shader, CTexture* texture) {
    SetCodeTexture(shader, 17, texture);
}
void SetIndexedTexture(CShader* shader, CTexture* texture, u32 i) {
    SetCodeTexture(shader, 128 + s32(i), texture);
}

void SetParameter8(CShader* shader, f32 value) {
    if (shader->m_mainParameters != nullptr)
        shader->m_mainParameters->SetFloat(8, value);
}

void SetByteSwitch0(CShader* shader, u8 value) {
    const u32 rowSize = shader->m_shaderBinary ? shader->m_shaderBinary->Header().switchRowSize : 0;
    if (rowSize == 0 || rowSize > 8 || shader->m_requestedVariation == nullptr)
        return;
    if (shader->m_requestedVariation[0] != value) {
        shader->m_requestedVariation[0] = value;
        shader->m_flags |= kShaderFlagVariationPending;
    }
}

void SetSwitch1IfPresent(CShader* shader, s32 value) {
    const u32 rowSize = shader->m_shaderBinary ? shader->m_shaderBinary->Header().switchRowSize : 0;
    if (rowSize < 8 || shader->m_requestedVariation == nullptr)
        return;
    if (std::memcmp(shader->m_requestedVariation + 4, &value, 4) != 0) {
        std::memcpy(shader->m_requestedVariation + 4, &value, 4);
        shader->m_flags |= kShaderFlagVariationPending;
    }
}

const S_SHADER_PARAMETER_TABLE* CNineTexturePassShader::ParameterList() {
    return &kTable;
}

CNineTexturePassShader::~CNineTexturePassShader() {
    for (CResource*& texture : m_textures) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void CNineTexturePassShader::SetTexture(s32 code, void* view, void* texture) {
    const s32 i = InputIndex(code);
    if (i < 0) {
        CShader::SetTexture(code, view, texture);
        return;
    }
    auto* counted = static_cast<CResource*>(texture);
    if (counted != nullptr)
        counted->AddReference();
    if (m_textures[i] != nullptr)
        m_textures[i]->Release();
    m_textures[i] = counted;
    m_views[i] = static_cast<const S_TEXTURE*>(view);
}

void CNineTexturePassShader::SetTextures(CTexture* const* textures, u32 count) {
    const u32 room = m_reserved < 8 ? 8 - m_reserved : 0;
    for (u32 i = 0; i < count && i < room; ++i)
        SetIndexedTexture(this, textures[i], i);
}

bool CNineTexturePassShader::InitializeParameters() {
    m_projectionToWorld = m_viewToWorld = m_worldToView = MatrixIdentity();
    if (m_mainParameters != nullptr) {
        m_mainParameters->BindExternalData(0, &m_projectionToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalData(1, &m_viewToWorld, sizeof(S_MATRIX));
        m_mainParameters->BindExternalData(2, &m_worldToView, sizeof(S_MATRIX));
    }
    return true;
}

s32 CNineTexturePassShader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (m_views[0] != nullptr)
        BindTextureAtCode(8, m_views[0]);
    const u32 inputs = m_reserved < 8 ? 8 - m_reserved : 0;
    for (u32 i = 0; i < inputs; ++i)
        if (m_views[1 + i] != nullptr)
            BindTextureAtCode(128 + s32(i), m_views[1 + i]);
    const S_SHADER_CAMERA* camera = m_context ? m_context->m_camera : nullptr;
    if (camera != nullptr && m_mainParameters != nullptr) {
        const S_MATRIX values[3] = {MatrixInverse(camera->viewProjection), MatrixInverse(camera->view),
                                    camera->view};
        S_MATRIX* members[3] = {&m_projectionToWorld, &m_viewToWorld, &m_worldToView};
        for (s32 n = 0; n < 3; ++n) {
            if (std::memcmp(members[n], &values[n], sizeof(S_MATRIX)) != 0) {
                *members[n] = values[n];
                m_mainParameters->m_dirtyMask |= CShaderParameterBlock::Bit(n);
            }
        }
    }
    return CShader::CommitParameters();
}

} // namespace qhgl
