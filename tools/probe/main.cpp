// Small probe of the engine core: processor count, clock frequency and the name hash of a few names.
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/hash.h"
#include "engine/core/system.h"
#include "platform/kernel/thread.h"

int main() {
    qhgl::CSystem* system = qhgl::AcquireSystem(nullptr, nullptr);
    if (!system) {
        std::fprintf(stderr, "engine system could not be created\n");
        return 1;
    }
    std::printf("processors: %u\n", plat::ProcessorCount());
    std::printf("clock frequency: %llu counts per second\n",
                static_cast<unsigned long long>(qhgl::GetSystemClockFrequency()));
    for (const char* name : {"TypeInfo", "TypeInfo::Object", "WorldPosition", "ViewID"}) {
        std::printf("name hash \"%s\": 0x%08X\n", name, qhgl::ComputeNameHash(name));
    }
    system->Release();
    return 0;
}
