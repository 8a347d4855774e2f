// What the real-time local reflection node decides from frame to frame: its state word (target cleared
// while off, the last resolution choice, reflections once on), when the disabled path clears the reflection
// target, the skip-mask mode and the depth copy's texture coordinates.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

constexpr std::uint32_t kRlrStateCleared = 1u << 0;
constexpr std::uint32_t kRlrStateFullSize = 1u << 1;
constexpr std::uint32_t kRlrStateWasOn = 1u << 2;

// One frame's flags from the camera and the state word it starts with.
struct S_RLR_FRAME {
    bool enabled;        // "RLRMaxRaySamples" > 0
    bool fullSize;       // "RLRResolution" > 0: the full-size member of every pair
    bool reset;          // the resolution changed after reflections had been on
    bool marching;       // "RLRRayMarchType" != 0
    bool distance;       // "RLRContactHardeningType" == 2
    std::uint32_t state; // the new state word (bit 0 as it was)
};
S_RLR_FRAME BeginRlrFrame(std::uint32_t oldState, std::int32_t maxRaySamples, std::int32_t resolution,
                          std::int32_t rayMarchType, std::int32_t contactHardeningType);
// The disabled path clears the reflection target when it was not cleared yet or the frame resets; it then
// sets bit 0. The enabled path clears bit 0 after tracing.
bool RlrDisabledPathClears(std::uint32_t oldState, bool reset);

// The skip mask: type 1 mode 0x104 from the roughness texture, type 2 mode 0x83 from the normal texture,
// any other type mode -1 without a source.
enum E_RLR_SKIP_SOURCE : std::uint32_t { E_RLR_SKIP_NONE, E_RLR_SKIP_ROUGHNESS, E_RLR_SKIP_NORMAL };
std::int32_t RlrSkipMaskMode(std::int32_t skipMaskType, E_RLR_SKIP_SOURCE* source);

// The depth copy's texture coordinates over the depth G-buffer of width w and height h: half a texel back.
void RlrDepthCopyCoordinates(std::uint32_t width, std::uint32_t height, float (&uv)[4]);

// The trace shader's mode switch: the view settings' reflection mode, mode 2 becoming 0 without an
// intermediate target; 0 without view settings.
std::uint32_t RlrModeSwitch(bool hasSettings, std::uint32_t reflectionMode, bool hasIntermediate);

} // namespace wexo::impl_qhgl
