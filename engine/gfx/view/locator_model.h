// The locator model: an engine model object drawn to the views at a caller's place, its per-mesh matrices
// moved to that place for the frame.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

class CViewObject;
struct SDrawParameterContext;

// The names whose hashes find the two locator objects (data provides the models).
inline constexpr const char* kLocatorName = "Locator";
inline constexpr const char* kSelectedLocatorName = "LocatorSelected";

// What the locator draw needs of the model and draw-submission layers; they install it. Without it nothing is
// drawn.
struct S_LOCATOR_SERVICES {
    // The model's bounding box (maximum, then minimum corner); false when the model has none.
    bool (*getBounds)(CObject* locator, qhgl::S_AABB* out) = nullptr;
    // The sphere-culled draw to the views of the three masks; answers the views drawn to.
    std::uint32_t (*drawToViews)(CViewObject* view, CEngine* engine, const std::uint32_t masks[3],
                                 CObject* locator, void* caller, const qhgl::S_ORIENTED_BOX& bounds,
                                 SDrawParameterContext* draw, std::uint32_t drawFlags) = nullptr;
};
void SetLocatorServices(const S_LOCATOR_SERVICES& services);

// The sphere-culled draw of an object to the views of the three masks through the installed services;
// 0 (drawn nowhere) without them.
std::uint32_t DrawToViewsSphereCulled(CViewObject* view, CEngine* engine, const std::uint32_t masks[3],
                                      CObject* object, void* caller, const qhgl::S_ORIENTED_BOX& bounds,
                                      SDrawParameterContext* draw, std::uint32_t drawFlags);

// The mask of views the locator was drawn to; 0 when the locator object is missing or drawn nowhere.
std::uint32_t DrawLocatorModel(CViewObject* view, CEngine* engine, const std::uint32_t masks[3], void* caller,
                               const float position[3], const float rotation[4], const float scale[3],
                               std::uint32_t drawFlags);
std::uint32_t DrawLocator(CViewObject* view, CEngine* engine, const std::uint32_t masks[3], void* caller,
                          const float position[3], const float rotation[4], const float scale[3]);

// Moves every entry's matrices of the context's three parameter sets by `world` (row vectors), one frame
// copy per distinct matrix value (at most 64 remembered; entries beyond share nothing).
void MoveLocatorMatrices(SDrawParameterContext* draw, const qhgl::S_MATRIX& world);

} // namespace wexo::impl_qhgl
