// The material-scale block of a light and its two neutral masks: one bit per group of values that sits at
// its neutral setting, so that shader set-up can skip the groups that would change nothing.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// A light's material-scale block, counted from "MaterialScaleDiffuse": its size and the byte positions of
// the two masks inside it.
struct MaterialScaleBlock {
    static constexpr std::uint32_t kBytes = 3376;
    static constexpr std::uint32_t MaterialScaleNeutralMask = 68;
    static constexpr std::uint32_t MaterialScaleNeutralMask2 = 72;
};
inline constexpr std::uint32_t kMaterialScaleBlockBytes = MaterialScaleBlock::kBytes;
inline constexpr std::uint32_t kMaterialScaleNeutralMaskOffset = MaterialScaleBlock::MaterialScaleNeutralMask;
inline constexpr std::uint32_t kMaterialScaleNeutralMask2Offset =
    MaterialScaleBlock::MaterialScaleNeutralMask2;

// Bits of the first mask used by name elsewhere.
inline constexpr std::uint32_t kNeutralMaterialScales = 1u << 0;
inline constexpr std::uint32_t kNeutralLightMapScalers = 1u << 1;
inline constexpr std::uint32_t kNeutralRimEntries = 1u << 18;

struct S_MATERIAL_SCALE_MASKS {
    std::uint32_t first;
    std::uint32_t second;
};

// Evaluates every group of the block (exact comparison; a NaN is never neutral) and stores both masks in
// it. `renderMode` is the engine's render mode (low two bits); in mode 1 rim entry 0 is not examined.
S_MATERIAL_SCALE_MASKS ComputeMaterialScaleNeutralMasks(std::uint8_t* block, std::uint32_t renderMode);

// Writes every value of the block at its neutral setting (bytes no group reads become 0); the two mask
// words keep what they held.
void WriteMaterialScaleNeutralValues(std::uint8_t* block);
// Writes the indexed-ramp values of the block at their neutral settings ("IndexedRamp_maskScale" 20,
// "IndexedRamp_maskRotation" 45, each rim's scaler 15 and sharpness 10, colour scalers 1).
void WriteIndexedRampNeutralValues(std::uint8_t* block);

} // namespace wexo::impl_qhgl
