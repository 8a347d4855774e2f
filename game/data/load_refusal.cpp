// Refusal log of the data loaders.
#include "game/data/load_refusal.h"

#include <cstdint>

#include "engine/core/debug_log.h"
#include "platform/kernel/critical_section.h"

namespace {

constexpr uint32_t kRememberedRefusals = 256;

struct S_REFUSAL_LOG {
    plat::CCriticalSection lock;
    uint32_t seen[kRememberedRefusals] = {};
    uint32_t count = 0;
};

S_REFUSAL_LOG& RefusalLog() {
    static S_REFUSAL_LOG log;
    return log;
}

uint32_t HashText(uint32_t h, const char* text) {
    for (; text != nullptr && *text != 0; ++text) {
        h = h * 31u + static_cast<uint8_t>(*text);
    }
    return h;
}

} // namespace

void NoteLoadRefusal(const char* loader, const char* reason) {
    const uint32_t key = HashText(HashText(17u, loader) * 31u + ':', reason);
    S_REFUSAL_LOG& log = RefusalLog();
    {
        plat::CCriticalSectionGuard guard(log.lock);
        for (uint32_t i = 0; i < log.count; ++i) {
            if (log.seen[i] == key) {
                return;
            }
        }
        if (log.count < kRememberedRefusals) {
            log.seen[log.count++] = key;
        }
    }
    qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "data", "%s: %s",
                   loader != nullptr ? loader : "?", reason != nullptr ? reason : "?");
}
