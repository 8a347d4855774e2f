// The engine clock: the performance counter while the system object asks for the high-resolution clock
// (and when there is no system object), else milliseconds since process start.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// Current count; durations are differences divided by GetSystemClockFrequency(). -1 when the
// millisecond clock cannot be read.
s64 GetSystemClockCount();
// Counts per second of GetSystemClockCount (1000 on the millisecond clock).
u64 GetSystemClockFrequency();
inline u64 EngineClockFrequency() {
    return GetSystemClockFrequency();
}

} // namespace qhgl
