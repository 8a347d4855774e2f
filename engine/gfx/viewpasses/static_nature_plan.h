// What the static nature pass decides from the view's static-nature parameter block: the block's fields by
// position, the sections it runs, the ocean's shader context and stencil bits, its scrolling and wave values,
// crest emitters, star layers, the sky dome's target word, the height fog's layer heights and the cloud
// values it clamps. The drawing objects (ocean, sky, stars, clouds, fog) are the nature subsystem's.
#pragma once

#include <cstdint>
#include <cstring>

namespace wexo::impl_qhgl {

// Section mask bits.
enum E_STATIC_NATURE_SECTION : std::uint32_t {
    E_NATURE_OCEAN = 0x1,
    E_NATURE_SKY = 0x2,
    E_NATURE_SKY_DOME = 0x4,
    E_NATURE_STARS = 0x8,
    E_NATURE_CLOUDS = 0x10,
    E_NATURE_HEIGHT_FOG = 0x20,
    E_NATURE_OCEAN_CONTEXT_928 = 0x40,
    E_NATURE_OCEAN_KEEP_PARAMETERS = 0x80,
    E_NATURE_GROUP_HEIGHT_FOG = 0x100,
    E_NATURE_OCEAN_CONTEXT_1016 = 0x200,
};

// The first 2,600 bytes of a static-nature object's parameter block, as the view holds them; fields are read
// by their position in the block (the object kind's property layout writes them there).
struct SStaticNatureViewParams {
    static constexpr std::uint32_t kBytes = 2600;
    alignas(8) std::uint8_t bytes[kBytes];

    template <typename T> T Read(std::uint32_t offset) const {
        T value{};
        if (offset + sizeof(T) <= kBytes) {
            std::memcpy(&value, bytes + offset, sizeof(T));
        }
        return value;
    }
    std::int32_t SkyPlaneLightGroupID() const { return Read<std::int32_t>(44); }
    std::int32_t SkyDomeType() const { return Read<std::int32_t>(176); }
    std::int32_t SkyDomeLightGroupID() const { return Read<std::int32_t>(180); }
    float StarAlpha(std::uint32_t layer) const { return Read<float>(232 + 4 * (layer & 3)); }
    float StarScale(std::uint32_t layer) const { return Read<float>(248 + 4 * (layer & 3)); }
    float StarTimeScale() const { return Read<float>(268); }
    std::uint32_t StatisticalOceanLightGroupMask() const { return Read<std::uint32_t>(320); }
    float StatisticalOceanTransparency() const { return Read<float>(396); }
    std::int32_t OceanMode() const { return Read<std::int32_t>(1108); }
    std::int32_t HeightFogLayerMode(std::uint32_t layer) const {
        return Read<std::int32_t>(1224 + 4 * (layer & 1));
    }
    float HeightFogLayerStart(std::uint32_t layer) const { return Read<float>(1232 + 24 * (layer & 1)); }
    float HeightFogLayerEnd(std::uint32_t layer) const { return Read<float>(1236 + 24 * (layer & 1)); }
    bool HeightFogLeavesStencilOff() const { return (bytes[1296] & 1u) != 0; }
    float FirstCloudOpacity() const { return Read<float>(1632); }
    std::int32_t SecondCloudEnable() const { return Read<std::int32_t>(2084); }
};
static_assert(sizeof(SStaticNatureViewParams) == SStaticNatureViewParams::kBytes);

// A light group of 1 to 32 is usable; other values skip the section.
constexpr bool IsNatureLightGroup(std::int32_t group) {
    return group >= 1 && group <= 32;
}

// Whether the ocean's steps run for this G-buffer type: types 1 and 2 need bit 21 of the view setting's
// second flag word (or no view setting), other types need it clear.
bool OceanAgreesWithGBuffer(std::uint32_t gbufferType, bool hasSettings, std::uint32_t secondFlags);

// The plain ocean's shader context (its offset in the block) and stencil reference bits.
struct S_OCEAN_CONTEXT {
    std::uint32_t offset;
    std::uint32_t referenceBits;
};
S_OCEAN_CONTEXT ChooseOceanContext(bool lightBuffers, std::uint32_t gbufferType, std::uint32_t drawPath,
                                   std::int32_t oceanMode, std::uint32_t sectionMask,
                                   std::uint32_t depthFormatWord);
// The ocean's stencil reference: the ocean mask's complement with the reference bits.
constexpr std::uint32_t OceanStencilReference(std::uint32_t oceanMask, std::uint32_t referenceBits) {
    return ~oceanMask | referenceBits;
}

// One scroll step of the ocean: a fixed 1/60 s of wave speed along the wind, wrapped (floating-point modulo)
// by the fifth layer's repeat lengths; a repeat length of 0 leaves the offset unwrapped.
void StepOceanScroll(float (&offset)[2], float waveSpeed, const float (&wind)[2], const float (&repeat)[2]);

// The wave record's derived values for wave length L (floored at 1e-6): wave number 2 pi / L and angular
// speed speed x 2 pi / L.
void OceanWaveNumbers(float length, float speed, float* waveNumber, float* angularSpeed);
// The clamp of every scale, speed and repeat reaching the ocean object.
constexpr float OceanFloor(float v) {
    return v < 1e-6f ? 1e-6f : v;
}

// A crest emitter's step: a positive countdown runs down by the frame time; otherwise a crest is spawned when
// the ocean height reaches the emitter and the countdown restarts at 1 / rate (0.05 s for a rate of 0 or
// less).
bool StepCrestEmitter(float* countdown, float frameTime, float oceanHeight, float emitterHeight, float rate);

// A star layer is on when its alpha and its scale are both above 0.
bool StarLayerOn(float alpha, float scale);

// The target word's bits from 44 up of the sky dome's second mesh group and the atmospheric sky's steps:
// B x 256 + C from the view setting's G-buffer layout (B = 4, C = 1 without one; 0 / 0 for 0, 4 / 1 for 1,
// 0 / 1 for 2, else 4 / 1).
std::uint64_t SkyTargetWord(std::uint64_t baseWord, bool hasSettings, std::int32_t gbufferLayout);

// A height-fog layer's height: with bit 31 of its mode word, relative to the camera height.
float HeightFogLayerHeight(std::int32_t modeWord, float height, float cameraHeight);
// The fade-in range applies when its mode is non-zero and its end is not below its start.
bool HeightFogFadeInUsed(std::int32_t fadeInMode, float start, float end);
// The screen-space fog's layer setting for a mode word: modes 1 to 3 select settings 0 to 2; any other mode,
// or any mode without bit 9 of the view setting's first flag word, is off (-1).
std::int32_t ScreenSpaceFogLayerSetting(std::int32_t modeWord, std::uint32_t firstFlags);

// The second cloud layer's colour weights: alpha at most 1, the third weight into 0 to alpha, the second into
// 0 to the third, the first into 0 to the second.
void ClampCloudWeights(float* alpha, float (&weights)[3]);
// The cloud particles' emission interval 1 / (rate x 30); 0 for a rate of 0 or less (nothing emitted).
float CloudEmissionInterval(float rate);
// Atlas cell `cell` (0-3) of the 2 x 2 grid, inset by half a texel: (u0, v0, u1, v1).
void CloudAtlasCell(std::uint32_t cell, std::uint32_t width, std::uint32_t height, float (&rect)[4]);

} // namespace wexo::impl_qhgl
