// Screen-space fog: fog drawn over the rendered scene from two input textures with the camera's depth
// linearisation, view-ray scale and inverse view, as the alternative to the height fog.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

class CScreenSpaceFogShader : public CShader {
public:
    enum : s32 { kRowUvOffset = 0, kRowProjectionToView, kRowViewToWorld };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CScreenSpaceFogShader() override;
    void DeleteThis() override;
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetFogInput1(CTexture* texture);
    void SetFogInput1(const S_TEXTURE* record, CResource* owner);
    void SetFogInput2(CTexture* texture);
    void SetFogInput2(const S_TEXTURE* record, CResource* owner);
    // Words 0, 1, 2 and 9 (9 only with rows of at least 40 bytes) take a signed byte, 3, 4 and 8 an
    // integer; other words are not switches of this class.
    void SetFogSwitch(u32 word, s32 value);
    // Layers 0 to 2; mode -1 off, else 0 to 2.
    void SetFogLayerMode(u32 layer, s32 mode);

    CResource* m_input1Owner = nullptr;
    const S_TEXTURE* m_input1 = nullptr; // kind 129
    CResource* m_input2Owner = nullptr;
    const S_TEXTURE* m_input2 = nullptr; // kind 128
    S_MATRIX m_viewToWorld{};

private:
    void ReleaseInputs();
};

} // namespace qhgl
