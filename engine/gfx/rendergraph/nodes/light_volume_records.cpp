// The light propagation volume's records and choices.
#include "engine/gfx/rendergraph/nodes/light_volume_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wexo::impl_qhgl {

E_LIGHT_VOLUME ChooseLightVolume(bool staticTextureWithBlock, bool mainLightGrid, bool updateAsked,
                                 bool volumeObject) {
    if (staticTextureWithBlock) {
        return E_LIGHT_VOLUME::STATIC;
    }
    return mainLightGrid && updateAsked && volumeObject ? E_LIGHT_VOLUME::DYNAMIC : E_LIGHT_VOLUME::NONE;
}

std::uint32_t LightVolumeCascadeCount(float cascadeScale) {
    return cascadeScale > 1.0f ? 2u : 1u;
}

E_VOLUME_SET_STEP PlanVolumeSet(const S_VOLUME_SET_SIZE* held, const S_VOLUME_SET_SIZE& wanted, bool want,
                                bool canMake) {
    if (held != nullptr && *held == wanted) {
        return E_VOLUME_SET_STEP::KEEP;
    }
    const bool make = want && canMake;
    if (held != nullptr) {
        return make ? E_VOLUME_SET_STEP::RELEASE_AND_MAKE : E_VOLUME_SET_STEP::RELEASE;
    }
    return make ? E_VOLUME_SET_STEP::MAKE : E_VOLUME_SET_STEP::NONE;
}

std::uint32_t LightVolumeClearMask(float occlusionAmp) {
    return occlusionAmp > 0.0f ? 0x19u : 1u;
}

S_LIGHT_INJECTION_RECORD MakeInjectionRecord(const S_LIGHT_VOLUME_PARAMETERS& p,
                                             const float (&projection)[4][4], bool localLight) {
    S_LIGHT_INJECTION_RECORD record{};
    std::memcpy(record.projection, projection, sizeof record.projection);
    record.lightScale = localLight ? p.localLightScale : p.lightScale;
    record.displacement = p.displacement;
    record.one = 1;
    record.occlusion = p.occlusionAmp > 0.0f ? 1 : 0;
    record.typed = p.injectionType != 0 ? 1 : 0;
    record.scatter = localLight ? p.localScatter : p.scatter;
    return record;
}

S_LIGHT_PROPAGATION_RECORD MakePropagationRecord(const S_LIGHT_VOLUME_PARAMETERS& p) {
    S_LIGHT_PROPAGATION_RECORD record{};
    record.iterations = p.iterations;
    record.fluxAmp = p.fluxAmp;
    record.occlusion = p.occlusionAmp > 0.0f ? 1 : 0;
    record.reflect = p.reflectAmp > 0.0f ? 1 : 0;
    record.occlusionAmp = p.occlusionAmp;
    record.reflectAmp = p.reflectAmp;
    record.zero = 0.0f;
    record.interpolation = std::clamp(p.interpolateRange, 0.0f, 1.0f);
    record.peripheryCells = -1;
    record.peripheryFade = std::clamp(p.peripheryFade, 0.0f, 1.0f);
    return record;
}

void ReflectiveCasterValues(std::uint8_t casterByte, float threshold, std::uint32_t* a, std::uint32_t* b) {
    *a = static_cast<std::uint32_t>(casterByte) + 1u;
    // NaN counts as 0: the clamp must not pass an unordered value into the conversion.
    const float floored = std::floor(threshold);
    *b = floored >= 255.0f ? 255u : floored > 0.0f ? static_cast<std::uint32_t>(floored) : 0u;
}

std::int32_t ReflectiveFaceList(bool pointLight, bool listsInPlace, std::uint32_t face,
                                std::uint32_t listCount) {
    const std::uint32_t base = pointLight ? (listsInPlace ? 8u : 6u) : (listsInPlace ? 3u : 1u);
    const std::uint32_t list = base + face;
    return list < listCount ? static_cast<std::int32_t>(list) : -1;
}

bool ReflectiveBatchFull(std::uint32_t n, const std::uint32_t (&sliceCounts)[4]) {
    return std::any_of(sliceCounts, sliceCounts + 4, [n](std::uint32_t slices) { return n >= slices; });
}

} // namespace wexo::impl_qhgl
