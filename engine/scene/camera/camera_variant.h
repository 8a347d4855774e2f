// Camera variants: the cameras a camera's list container holds for other regions, locations, times of day
// and weather, picked or blended for a position, a time of day and a weather value.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class CObject;
class CRegionGrid;
} // namespace wexo

namespace wexo::impl_qhgl {

class CCameraObject;
class ICameraObject;

// The "2D" map of a variant list: its region grid and key table, with the time keys first and the weather
// keys after them.
struct SVariantMap {
    const CRegionGrid* grid;
    std::uint32_t timeKeyCount;
    std::uint32_t weatherKeyCount;
};
// The "2D" map kind installs it: true and the map when the object is of that kind. Without one no list
// has a map, so only explicit indexes pick variants.
using VariantMapAccessor = bool (*)(const CObject* object, const CEngine* engine, SVariantMap* out);
void SetVariantMapAccessor(VariantMapAccessor accessor);

// Writes first x (1 - x) + second x x into every number of the output's working block; whole-number
// fields and flags come from the nearer camera. The output keeps its own held objects.
void BlendCameras(CCameraObject& output, const CCameraObject& first, const CCameraObject& second, float x);

// The camera of list entry `index` when the list has more than one entry, the index is above 0 and the
// entry is an "Ortho" or "Perspective" camera; else the camera itself.
ICameraObject* GetListCamera(CCameraObject* camera, const CEngine* engine, std::uint32_t index);

// The base camera, one of its stored variants, or `output` filled with a blend of two to four of them.
ICameraObject* SelectCameraVariant(CCameraObject* base, const CEngine* engine, const float position[4],
                                   float timeOfDay, float weather, std::int32_t explicitIndex,
                                   CCameraObject* output, std::int32_t selector, std::int32_t secondIndex,
                                   float pairWeight);

} // namespace wexo::impl_qhgl
