// What the "GBufferEdit" node decides: which of its decal, snow and screen-map passes run (consuming the
// renderer's request bits), the light groups it walks and each pass's stencil state, the copies between the
// G-buffer and its edit copies, and the derived values it hands its shaders (decal switch mask, viewing and
// snow directions, the screen map's water level).
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Renderer flag bits the node reads and consumes.
constexpr std::uint32_t kEditRequestDecalsFirst = 1u << 7; // a decal pass is requested (draw type 0)
constexpr std::uint32_t kEditSecondDecalSet = 1u << 8;     // the second decal texture set is present
constexpr std::uint32_t kEditRequestDecalsOther = 1u << 9; // a decal pass is requested (other draw types)

struct S_GBUFFER_EDIT_INPUT {
    std::uint32_t drawType; // low two bits of "DrawType"
    std::uint32_t drawFlag; // "DrawFlag"
    bool decalShader;
    bool snowShader;
    bool screenMapShader;
    bool screenMapTexture;        // the screen-map object exists and holds a texture
    bool screenMapEnabled;        // the screen-map object reports itself enabled
    float snowAmount;             // "SnowRateScale" (mode 1: its second float)
    std::int32_t snowBlurSamples; // "SnowNormalBlurSamplingNum"
};
struct S_GBUFFER_EDIT_PASSES {
    bool decal;
    bool snow;
    bool screenMap;
    bool secondDecalSet; // renderer bit 8 as it was
    bool Any() const { return decal || snow || screenMap; }
};
// Selects the passes and clears renderer bits 7 and 8 in `rendererFlags`.
S_GBUFFER_EDIT_PASSES SelectGBufferEditPasses(const S_GBUFFER_EDIT_INPUT& in, std::uint32_t* rendererFlags);

// The light-group bits walked: 4 in renderer mode 1, 7 otherwise.
constexpr std::uint32_t GBufferEditGroupCount(std::uint32_t rendererMode) {
    return rendererMode == 1 ? 4u : 7u;
}

struct S_EDIT_STENCIL {
    std::uint32_t comparison;
    std::uint32_t reference;
    std::uint32_t readMask;
};
// The decal pass's stencil for group bit b: draw type 0 tests b through 0x2f (mode 1) or 0x7f; other draw
// types test b | 0x80 through 255.
S_EDIT_STENCIL DecalPassStencil(std::uint32_t groupBit, std::uint32_t rendererMode, std::uint32_t drawType);
// The snow pass's stencil: b through 0x0f (mode 1) or 0x7f.
S_EDIT_STENCIL SnowPassStencil(std::uint32_t groupBit, std::uint32_t rendererMode);
// The screen-map pass's stencil: the object's stencil group, with 0x50 when "DrawFlag" bit 1 is set, through
// 0x7f.
S_EDIT_STENCIL ScreenMapStencil(std::uint32_t stencilGroup, std::uint32_t drawFlag);

// The copies after the decal pass with the four-target copy shader (none when AB and its edit copy are the
// same target or the shader is missing).
enum class E_EDIT_COPY : std::uint8_t {
    NONE,
    GBUFFER_TO_EDIT_BIT5, // mode 1, draw type 0: where stencil bit 5 is set
    EDIT_TO_GBUFFER_BIT7, // other draw types: where stencil bit 7 is set
};
E_EDIT_COPY DecalPassCopy(std::uint32_t rendererMode, std::uint32_t drawType, bool sameTargets,
                          bool copyShader);
// After the passes: without a snow pass, a decal pass of draw type 0 copies the edits back wherever the
// stencil is non-zero.
bool CopyEditsBackAfterDecals(bool decalRan, bool snowRan, std::uint32_t drawType, bool sameTargets);

// The decal switch mask from the settings' `FlagEX`: bits 17, 18 and 19 in mode 1, bits 17 and 18 otherwise.
std::uint32_t DecalSwitchMask(std::uint32_t flagEx, std::uint32_t rendererMode);
// The viewing direction: target minus eye, normalised; (1, 0, 0) when its length is not above 0.
void EditViewDirection(const float (&eye)[3], const float (&target)[3], float (&direction)[3]);
// The snow direction: (0, 0, 1) rotated by the quaternion (x, y, z, w), normalised ((0, 0, 1) when the result
// has no length).
void SnowDirection(const float (&quaternion)[4], float (&direction)[3]);
// The screen map's water level: the ocean surface level less 500.
constexpr float ScreenMapWaterLevel(float oceanLevel) {
    return oceanLevel - 500.0f;
}

} // namespace wexo::impl_qhgl
