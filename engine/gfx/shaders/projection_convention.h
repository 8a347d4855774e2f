// The engine-wide projection convention that every projection builder receives.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// The convention value 4 flips the height fog's depth limits. The camera objects that choose the
// convention are not built yet, so the engine answers the neutral convention 0 until they set one.
s32 GetProjectionConvention();
void SetProjectionConvention(s32 convention);

} // namespace qhgl
