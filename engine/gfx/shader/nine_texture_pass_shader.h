// A pass over up to nine input textures (binding code 8, then codes 128 to 135) with the camera's inverse
// projection, inverse view and view matrices; and the generic texture, parameter and switch setters the
// render passes use on any shader.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

// Binding code 8, 17 or 128 + i with the texture's record (nulls for no texture).
void SetCode8Texture(CShader* shader, CTexture* texture);
void SetCode17Texture(CShader* shader, CTexture* texture);
void SetIndexedTexture(CShader* shader, CTexture* texture, u32 i);
// Parameter 8 of the main block as a float (compare first).
void SetParameter8(CShader* shader, f32 value);
// The first byte of the requested switch row, when the row is at most 8 bytes; the second 32-bit switch,
// when the row is longer than 7 bytes. Each raises the variation-pending flag when it changed something.
void SetByteSwitch0(CShader* shader, u8 value);
void SetSwitch1IfPresent(CShader* shader, s32 value);

class CNineTexturePassShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CNineTexturePassShader() override;
    void SetTexture(s32 code, void* view, void* texture) override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // Binding codes 128 onwards from an array, at most 8 - m_reserved of them.
    void SetTextures(CTexture* const* textures, u32 count);

    CResource* m_textures[9] = {};
    const S_TEXTURE* m_views[9] = {};
    u32 m_reserved = 0; // code-128 inputs held back from the end of the range
    S_MATRIX m_projectionToWorld{};
    S_MATRIX m_viewToWorld{};
    S_MATRIX m_worldToView{};
};

} // namespace qhgl
