// The standard material shader and its shadow-map form: the material's texture list and texture set go
// into the shader, and the shadow-map form follows the shadow map of its family that is being rendered.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CShadowMap;
class CTextureSet;

class CStandardShader : public CShader {
public:
    CStandardShader() = default;
    ~CStandardShader() override;

    // Copies the material's texture list into `shader` and takes the texture set (counted; the previous one
    // released); `indexOffset` is added to every entry's texture index. False only when the texture
    // configuration had to be chosen again and no record matched exactly. Other shader classes that take
    // a material list call it too.
    static bool SetMaterial(CShader* shader, const S_MATERIAL_TEXTURE_LIST& input, CTextureSet* set,
                            s32 indexOffset);
    bool SetMaterial(const S_MATERIAL_TEXTURE_LIST& input, CTextureSet* set, s32 indexOffset) {
        return SetMaterial(this, input, set, indexOffset);
    }
};

// The requested and current switch words of the shadow-map form.
enum : u32 {
    kShadowVariantAlphaClip = 0,
    kShadowVariantTargetKind = 1,
    kShadowVariantTextureKind = 2,
    kShadowVariantWordCount = 3,
};

class CStandardShaderVariant : public CStandardShader {
public:
    CStandardShaderVariant() { m_flags |= kShaderFlagVariantTextureList; }
    ~CStandardShaderVariant() override;

    // Follows the family's current shadow map; false when none is being rendered.
    bool Activate() override;
    // Takes the alpha clip from the device (turning render target 0's blending off) before counting.
    u32 GetPassCount() override;
    s32 CommitParameters() override;
    bool IsShadowHairShader() override { return true; }
    // Binaries of version "1000" or older are refused.
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    // Stores the shadow map with one more reference; used once, right after creation.
    void AttachShadowMap(CShadowMap* shadowMap);
    void SetExternalContext(CShadowMap* shadowMap) { AttachShadowMap(shadowMap); }
    // Puts another shadow map (counted) and its block in the place of the attached one.
    void ReplaceShadowMap(CShadowMap* shadowMap);
    // The same without counting, for an exchange the caller undoes with a second call; null clears the
    // map and extra block 0.
    void SwapShadowMap(CShadowMap* shadowMap);

protected:
    // Switch word `i` of a row, 0 when the binary's rows are shorter.
    s32 RowWord(const void* row, u32 i) const;
    // Writes a requested switch word inside the rows; the variation is pending when it changed.
    void RequestWord(u32 i, s32 value);
};

} // namespace qhgl
