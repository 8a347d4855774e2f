// The view-wide camera parameters a sub-view (a light's shadow or reflection view) takes from its main
// view's camera, so that it renders with the same look; its own projection, placement and shadow layout
// stay.
#pragma once

#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

// Copies the parameters from `source` into `destination` with the exceptions, conditions and limits of a
// sub-view, then takes the ground values at `position` from `ground` when it has an entry there.
void CopySubViewCameraParameters(CWEXOCamera& destination, const CWEXOCamera& source,
                                 const ISkylightGroundTable* ground, const float position[4]);

} // namespace wexo::impl_qhgl
