// The records and choices with which the deferred indirect pass drives its light propagation volume: which
// volume is in use, when the volume texture set is kept or remade, the injection and propagation records
// from the camera's volume parameters, the reflective shadow-map slot positions and the per-batch draw
// values.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The camera's volume parameters as the indirect pass reads them.
struct S_LIGHT_VOLUME_PARAMETERS {
    float width, height, depth; // "LPVWidth", "LPVHeight", "LPVDepth": cell counts
    float cellSize;             // "LPVBoxelSize"
    float cascadeScale;         // "LPVCascadeScale"
    float displacement;         // "LPVDisplacement"
    float lightScale;           // "LPVLightScale"
    float localLightScale;      // "LPVLocalLightScale"
    float scatter;              // "LPVScatterInj"
    float localScatter;         // "LPVLocalLightScatterInj"
    std::int32_t injectionType; // "LPVInjectionType"
    float fluxAmp;              // "LPVFluxAmp"
    float occlusionAmp;         // "LPVOcclusionAmp"
    float reflectAmp;           // "LPVReflectAmp"
    std::int32_t iterations;    // "LPVIterationNum"
    float interpolateRange;     // "LPVInterpolateRange"
    float peripheryFade;        // "LPVPeripheryFadeFactor"
};

// Which volume the pass uses this frame.
enum class E_LIGHT_VOLUME : std::uint8_t { NONE, STATIC, DYNAMIC };
// A static volume texture (a texture object whose texture carries the tag-7 block) wins; else the dynamic
// volume when the main parallel light has a grid record, an update is asked for and the volume object exists.
E_LIGHT_VOLUME ChooseLightVolume(bool staticTextureWithBlock, bool mainLightGrid, bool updateAsked,
                                 bool volumeObject);

// One cascade, or two when the cascade scale is above 1.
std::uint32_t LightVolumeCascadeCount(float cascadeScale);

// What happens to the node's volume texture set for a wanted size.
struct S_VOLUME_SET_SIZE {
    std::uint32_t width, height, depth, cascades;
    bool operator==(const S_VOLUME_SET_SIZE&) const = default;
};
enum class E_VOLUME_SET_STEP : std::uint8_t {
    KEEP,    // the set matches: only its cascade scale is updated
    RELEASE, // a set of another size goes (after the GPU has finished the frame's work), none is made
    RELEASE_AND_MAKE, // ... and a set of the wanted size is made
    MAKE,             // no set yet: one is made
    NONE,             // no set, none wanted or none can be made
};
E_VOLUME_SET_STEP PlanVolumeSet(const S_VOLUME_SET_SIZE* held, const S_VOLUME_SET_SIZE& wanted, bool want,
                                bool canMake);

// The set's clear mask: 0x19 with occlusion (occlusion amplitude above 0), else 1.
std::uint32_t LightVolumeClearMask(float occlusionAmp);

// The injection record of one light.
struct S_LIGHT_INJECTION_RECORD {
    float projection[4][4];
    float lightScale;
    float displacement;
    std::uint8_t one;
    std::uint8_t occlusion;
    std::uint8_t typed;
    float scatter;
};
S_LIGHT_INJECTION_RECORD MakeInjectionRecord(const S_LIGHT_VOLUME_PARAMETERS& p,
                                             const float (&projection)[4][4], bool localLight);

// The propagation record.
struct S_LIGHT_PROPAGATION_RECORD {
    std::int32_t iterations;
    float fluxAmp;
    std::uint8_t occlusion;
    std::uint8_t reflect;
    float occlusionAmp;
    float reflectAmp;
    float zero;
    float interpolation;
    std::int32_t peripheryCells; // always -1
    float peripheryFade;
};
S_LIGHT_PROPAGATION_RECORD MakePropagationRecord(const S_LIGHT_VOLUME_PARAMETERS& p);

// The main light's slot of target g at size class r, and a point or spot set's slot of target g.
constexpr std::uint32_t MainReflectiveSlot(std::uint32_t target, std::uint32_t sizeClass) {
    return 8 * target + sizeClass;
}
constexpr std::uint32_t LocalReflectiveSlot(std::uint32_t target) {
    return 4 * target;
}

// The caster draw values of a light: its caster byte plus 1 and its caster threshold floored into 0 to 255.
void ReflectiveCasterValues(std::uint8_t casterByte, float threshold, std::uint32_t* a, std::uint32_t* b);
// The draw list of face `face` of a shadow-view entry: 8 + face (point) or 3 + face (spot) when the entry
// holds its lists in place, else 6 + face or 1 + face; -1 when that lies beyond the entry's list count.
std::int32_t ReflectiveFaceList(bool pointLight, bool listsInPlace, std::uint32_t face,
                                std::uint32_t listCount);
// A batch stops before shadow view `n` once n reaches the slice count of any of the four targets.
bool ReflectiveBatchFull(std::uint32_t n, const std::uint32_t (&sliceCounts)[4]);

} // namespace wexo::impl_qhgl
