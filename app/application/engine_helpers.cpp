// Renderer state pokes through the registered renderer state word.
#include "app/application/engine_helpers.h"

namespace {

std::atomic<std::atomic<uint32_t>*> g_renderStateWord{nullptr};

void Change(uint32_t bits, bool set) {
    std::atomic<uint32_t>* word = g_renderStateWord.load(std::memory_order_acquire);
    if (word == nullptr) {
        return;
    }
    uint32_t previous = word->load(std::memory_order_relaxed);
    while (!word->compare_exchange_weak(previous, set ? previous | bits : previous & ~bits,
                                        std::memory_order_acq_rel)) {
    }
}

} // namespace

void SetApplicationRendererStateWord(std::atomic<uint32_t>* word) {
    g_renderStateWord.store(word, std::memory_order_release);
}
uint32_t GetApplicationRendererState() {
    std::atomic<uint32_t>* word = g_renderStateWord.load(std::memory_order_acquire);
    return word != nullptr ? word->load(std::memory_order_acquire) : 0;
}
void RequestDisplayUpdate() {
    Change(kRenderStateDisplayUpdate, true);
}
void SetRenderHold(bool hold) {
    Change(kRenderStateHold, hold);
}
int32_t GetRendererStateValue() {
    return 0;
}
bool IsRendererStateValue6() {
    return GetRendererStateValue() == 6;
}
