// The set-up of one material shader for one run of primitives: its variation, the textures the run needs,
// the G-buffer stencil class, the shader's activation, and the key light's material-scale values and the
// frame's values written into its features, with every binding recorded in the draw state's flags.
#pragma once

#include <cstdint>

#include "engine/gfx/view_passes/object_draw_state.h"

namespace wexo::impl_qhgl {

struct S_COMMON_VIEW_SETTING;
struct CWEXOCamera;

// Texture roles shared with the shader features.
enum E_OBJECT_TEXTURE_KIND : std::uint32_t {
    TEXTURE_GBUFFER_B = 4,
    TEXTURE_BASE = 6,
    TEXTURE_PATTERN = 7,
    TEXTURE_AUXILIARY = 10,
    TEXTURE_ENTRY3 = 16,
    TEXTURE_EXTRA_A = 22,
    TEXTURE_EXTRA_B = 23,
    TEXTURE_ENTRY2 = 26,
    TEXTURE_PB2_BASE = 27,
    TEXTURE_CAMERA_EXTRA = 32,
    TEXTURE_GBUFFER_A = 34,
    TEXTURE_GBUFFER_C = 35,
    TEXTURE_INDEXED_RAMP = 36,
    TEXTURE_LAYER_MASK = 43,
    TEXTURE_EYE_TWINKLE = 44,
    TEXTURE_ENTRY4 = 45,
    TEXTURE_ENTRY7 = 50,
    TEXTURE_SCENE = 54,
    TEXTURE_ILLUSTRATION = 60,
    TEXTURE_EXPOSURE = 65,
    TEXTURE_KIND69 = 69,
    TEXTURE_OUTLINE = 128,
    TEXTURE_SAMPLER_ONLY = 0x7FFFFFFF,
};

// The primitive's 21 texture entries with what the caller found of them: present, and ready (a present
// entry that is not ready binds nothing).
struct ObjectTextureTable {
    static constexpr std::uint32_t kEntries = 21;
    const void* textures[kEntries] = {};
    std::uint32_t presentMask = 0;
    std::uint32_t readyMask = 0;

    bool Present(std::uint32_t i) const { return (presentMask >> i & 1u) != 0; }
    const void* Ready(std::uint32_t i) const {
        return (readyMask >> i & presentMask >> i & 1u) != 0 ? textures[i] : nullptr;
    }
};

// The shader's render-state key: eight words, a ninth, and three more that count when the ninth is set.
struct S_RENDER_STATE_KEY {
    std::uint32_t words[8];
    std::uint32_t ninth;
    std::uint32_t extra[3];
};

// What the set-up needs of a material shader; the shader system implements it.
class IObjectShader {
public:
    virtual const char* GetKindName() = 0;
    virtual bool HasFeature(const char* feature) = 0;
    // The material render-state record's flag word; false when the shader has none.
    virtual bool GetRenderStateFlags(std::uint32_t* flags) = 0;
    virtual bool IsRenderStateControlActive() = 0;
    // The keys the shader holds now; false when it holds none.
    virtual bool GetCurrentRenderStateKey(S_RENDER_STATE_KEY* key) = 0;
    virtual bool GetCurrentSwitchKey(std::uint8_t key[3]) = 0;
    // When the shader is the one bound in the renderer's shader context, unbinds it and its programs.
    virtual void UnbindIfCurrent() = 0;
    virtual void SelectRenderStateVariation(const S_RENDER_STATE_KEY& key) = 0;
    // False when the key is not in the shader's switch table.
    virtual bool SelectSwitchVariation(const std::uint8_t key[3]) = 0;
    // Binds a texture (null unbinds) with a sampler to a role; `addressOne` forces the texture's three
    // sampler address fields to 1.
    virtual void SetTexture(std::uint32_t kind, const void* texture, const void* sampler,
                            bool addressOne) = 0;
    // A texture bound on a feature (layer: the weathering layer, else 0).
    virtual void SetFeatureTexture(const char* feature, std::uint32_t kind, std::uint32_t layer,
                                   const void* texture) = 0;
    virtual bool Activate() = 0;
    // Static switch `index` of the shader's variation; a shader whose switch rows hold 3 bytes or fewer
    // keeps its switches, and a changed switch marks the variation for re-selection.
    virtual void SetStaticSwitch(std::uint32_t index, std::uint8_t value) = 0;
    // A named parameter: type 1 float, 2 float2, 3 float3, 4 float4, 5 int; `count` elements.
    virtual void SetParameter(const char* name, std::uint32_t type, std::uint32_t count,
                              const void* data) = 0;
    // Writes the values into a feature's shared record; false when the feature has no record.
    virtual bool WriteFeatureRecord(const char* feature, const float* values, std::uint32_t count) = 0;
    virtual void ResetFeatureRecord(const char* feature) = 0;
    virtual bool HasTessellationPrograms() = 0;
    virtual void SetSharedFurZWriteThreshold(float value) = 0;
    // The shared indexed-ramp table texture (bound on kind 36) and its release after a failed activation.
    virtual void BindIndexedRampTable() = 0;
    virtual void ReleaseIndexedRampTable() = 0;
    // The shared auto-exposure texture, or null.
    virtual const void* GetSharedExposureTexture() = 0;

protected:
    ~IObjectShader() = default;
};

// The shader's kind name ("PB2TREE2..." and so on); may be null.
inline const char* GetShaderKindName(IObjectShader& shader) {
    return shader.GetKindName();
}

// The values of one set-up beside the shader.
struct S_OBJECT_SHADER_INPUTS {
    const S_COMMON_VIEW_SETTING* settings = nullptr;
    const CWEXOCamera* camera = nullptr;
    const ObjectTextureTable* textures = nullptr;
    const S_RENDER_STATE_KEY* renderStateKey = nullptr;
    const std::uint8_t* switchKey = nullptr; // three bytes
    const std::uint8_t* keyLightBlock = nullptr;
    const float* keyLightDirection = nullptr; // (0, -1, 0) when null
    const void* sceneTexture = nullptr;       // the renderer's texture for physically based shaders
    const void* auxiliaryTexture = nullptr;
    const void* patternTexture = nullptr; // chosen from entry 1 by the effect pass
    const void* extraTexture22 = nullptr;
    const void* extraTexture23 = nullptr;
    const void* customSampler = nullptr;
    const void* gbufferInputs[3] = {}; // inputs 34, 4, 35
    std::int32_t attenuationCurveType = 0;
    std::int32_t iesIndex = 0;
    bool reflectiveShadowMapPass = false;
    bool absoluteEmission = false;
    bool outlinePass = false;
};

// Answers whether the shader is active with every parameter written; false when the switch key is not in
// the shader's table (nothing bound) or activation failed (every texture bound here unbound again).
bool SetupObjectShader(ObjectDrawState& state, IObjectShader& shader, const S_OBJECT_SHADER_INPUTS& in);

// Whether a shader kind name is a fur kind ("PBFUR", "FURUT" or "PB2FUR" at its start).
bool IsFurKindName(const char* name);

} // namespace wexo::impl_qhgl
