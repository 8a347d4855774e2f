// The engine clock.
#include "engine/core/clock.h"

#include "engine/core/system.h"
#include "platform/kernel/clock.h"

namespace qhgl {

s64 GetSystemClockCount() {
    CSystem* system = GetSystem();
    if (system && !system->IsHighResolutionClock()) {
        return plat::MillisecondsSinceStart();
    }
    return plat::ReadPerformanceCounter();
}

u64 GetSystemClockFrequency() {
    CSystem* system = GetSystem();
    return system ? system->GetClockFrequency() : static_cast<u64>(plat::PerformanceFrequency());
}

} // namespace qhgl
