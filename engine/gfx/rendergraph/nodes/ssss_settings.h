// What the screen-space subsurface scattering node derives on its own: its settings gate, the shader values
// from the camera, the stencil test of its passes, which parallel lights it processes and the light record's
// mode word.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The node runs when the view settings' flag word has bit 2 or the renderer's mode (low two bits) is 1.
bool IsSsssAllowed(bool hasSettings, std::uint32_t settingsFlags, std::uint32_t rendererMode);

// The shader's values from the camera's "S4BlurCollectionType" and "S4SamplingNum".
struct S_SSSS_SHADER_VALUES {
    std::uint32_t blurCollection; // 1 for type 1, 3 for type 2, else 0
    std::uint32_t samplingCount;  // 1 to 39
};
S_SSSS_SHADER_VALUES ComputeSsssShaderValues(std::int32_t blurCollectionType, std::int32_t samplingNum);

// The passes' stencil read mask: 128, or 192 in renderer mode 1 (the last pass then writes no stencil).
constexpr std::uint32_t SsssStencilReadMask(std::uint32_t rendererMode) {
    return rendererMode == 1 ? 192u : 128u;
}
constexpr bool SsssLastPassWritesStencil(std::uint32_t rendererMode) {
    return rendererMode != 1;
}

// A parallel light of group mask m is processed by a node of light group g when m has no bit other than
// bit g - 1 (a light of mask 0 belongs to every group).
constexpr bool SsssAcceptsLight(std::uint32_t groupMask, std::uint8_t lightGroupId) {
    const std::uint32_t own = 1u << ((lightGroupId - 1u) & 31u);
    return (groupMask & ~own) == 0;
}

// The light record's mode word: 2 for shadow kind 7, else 1. Render modes 2 to 5 draw with shadow kind 0.
constexpr std::uint32_t SsssLightModeWord(std::uint32_t shadowKind) {
    return shadowKind == 7 ? 2u : 1u;
}
constexpr bool SsssClearsShadowKind(std::uint32_t renderMode) {
    return renderMode >= 2 && renderMode <= 5;
}

} // namespace wexo::impl_qhgl
