// What the sky and static-nature nodes decide: the sections "StaticNature" lets through and its reduced
// resolution, the elapsed time across the hourly wrap, "NatureSky"'s cloud targets per resolution, split mode
// and parity, "SkyAmbient"'s change detection and refresh steps, and what "PrepareStaticNatureReflaction"
// copies or aliases.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The section mask of "StaticNature": bits 0-4 each need visibility bits 4-8 of the settings; without bit 9
// and without an active volumetric fog both fog sections (bits 5 and 8) go.
std::uint32_t StaticNatureSections(std::uint32_t flag, bool hasSettings, std::uint32_t visibilityFlag,
                                   bool volumetricFogActive);
// Reduced resolution applies to masks of bits 1-4 only (and not to an empty mask).
bool StaticNatureReducible(std::uint32_t mask);
// The reduced-resolution state of a divisor: 1 for 2, 2 for 4, 3 for 8, else 0; and whether the node's
// textures already match it (d equals 1 shifted by the state's low two bits).
std::uint32_t ReducedStateOfDivisor(std::uint32_t divisor);
bool ReducedTexturesMatch(std::uint32_t state, std::uint32_t divisor);
// The elapsed time since the previous execute; the frame time wraps once an hour.
float NatureElapsed(float now, float previous);

// The cloud targets of "NatureSky": each output names a cache array and an index (or none).
enum class E_CLOUD_CACHE : std::uint8_t {
    NONE,
    CLOUD,
    SPLIT_COLOUR,
    SPLIT_ALPHA,
    MOTION,
    REPROJECTION,
    SPLIT_COLOUR_REPROJECTION,
    SPLIT_ALPHA_REPROJECTION
};
struct S_CLOUD_TARGET {
    E_CLOUD_CACHE cache;
    std::uint32_t index;
};
// Outputs A to J in their order; every named one is required.
struct S_CLOUD_TARGETS {
    S_CLOUD_TARGET target[10];
};
S_CLOUD_TARGETS SelectCloudTargets(std::int32_t resolution, bool splitMode, std::uint32_t parity);
// The previous-frame targets a history reset clears: I and J in split mode, else H.
std::uint32_t CloudHistoryTargets(bool splitMode, std::uint32_t (&outputs)[2]);

// The camera's sky settings as "SkyAmbient" remembers them.
struct S_SKY_SNAPSHOT {
    float values[7];
    std::int32_t groundType;
    float ground[5];
};
// The snapshot a node starts with: every value the largest float, the ground type 0x7fffffff.
S_SKY_SNAPSHOT InitialSkySnapshot();
// A change: any value that differs or is not a number, or another ground type.
bool SkySnapshotChanged(const S_SKY_SNAPSHOT& kept, const S_SKY_SNAPSHOT& camera);

constexpr std::uint32_t kSkyAmbientSteps = 43;
// The frame's refresh steps from the update period (frequency / 43): floor of the periods since the last step
// plus the carried fraction, at most 43; with no period or a forced refresh, all 43 (none while not
// stepping).
std::uint32_t SkyAmbientSteps(float now, float previousStep, float frequency, bool stepping, bool forced,
                              float* carry);
// The blend span: 0 for a forced refresh, else the smaller of span and frequency.
float SkyAmbientBlendSpan(bool forced, float span, float frequency);

// "PrepareStaticNatureReflaction": what it does with the depth in renderer mode `mode`.
enum class E_REFLECTION_DEPTH : std::uint8_t { NOTHING, COPY, ALIAS };
E_REFLECTION_DEPTH ReflectionDepthStep(std::uint32_t mode, std::uint32_t rendererFlags, bool sceneCopyAllowed,
                                       std::uint32_t activeGroups, bool bothDepthObjects);
// The engine pixel formats of the depth family.
bool IsDepthFamilyFormat(std::uint32_t formatWord);

} // namespace wexo::impl_qhgl
