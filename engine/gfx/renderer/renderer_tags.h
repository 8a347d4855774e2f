// Allocation tags of the renderer: 0x3069 for everything it, the render objects and the draw lists
// allocate; 1 for the node blocks of the render-value table.
#pragma once

#include "engine/core/types.h"

namespace wexo::impl_qhgl {

inline constexpr qhgl::AllocationTag kRendererAllocationTag{0x3069};
inline constexpr qhgl::AllocationTag kRenderValueNodeTag{1};

} // namespace wexo::impl_qhgl
