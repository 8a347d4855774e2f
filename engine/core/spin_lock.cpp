// Spin locks over std::atomic_ref views of plain 32-bit words.
#include "engine/core/spin_lock.h"

#include <atomic>

#include "platform/kernel/clock.h"

namespace qhgl {
namespace {

std::atomic<SpinLockHelpHook> g_helpHook{nullptr};

// The bit lock, with or without the help hook: while the bits are held the hook (when helping and one is
// installed) gets the task, and only a wait in which it ran nothing backs off.
u32 AcquireBits(u32* word, u32 mask, void* task, bool helping) {
    std::atomic_ref<u32> value(*word);
    u32 spins = 0;
    u32 current = value.load(std::memory_order_relaxed);
    for (;;) {
        if ((current & mask) == 0 &&
            value.compare_exchange_weak(current, current | mask, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
            return current;
        }
        if ((current & mask) != 0) {
            const SpinLockHelpHook hook = helping ? GetSpinLockHelpHook() : nullptr;
            if (!(hook && hook(task))) {
                SpinBackOff(++spins);
            }
            current = value.load(std::memory_order_relaxed);
        }
    }
}

} // namespace

void YieldThread() {
    plat::Sleep(0);
}

void SpinBackOff(u32 spins) {
    if (spins % kSpinYieldInterval != 0) {
        return;
    }
    plat::Sleep(spins < kSpinShortSleepLimit ? 0u : 1u);
}

u32 SpinLockAcquireBits(u32* word, u32 mask) {
    return AcquireBits(word, mask, nullptr, false);
}

u32 SpinLockReleaseBits(u32* word, u32 mask) {
    return std::atomic_ref<u32>(*word).fetch_and(~mask, std::memory_order_release);
}

void SetSpinLockHelpHook(SpinLockHelpHook hook) {
    g_helpHook.store(hook, std::memory_order_release);
}
SpinLockHelpHook GetSpinLockHelpHook() {
    return g_helpHook.load(std::memory_order_acquire);
}

u32 SpinLockAcquireBitsHelping(u32* word, u32 mask, void* task) {
    return AcquireBits(word, mask, task, true);
}

void SpinLockAcquire(u32* word) {
    std::atomic_ref<u32> value(*word);
    u32 spins = 0;
    for (;;) {
        u32 expected = 0;
        if (value.load(std::memory_order_relaxed) == 0 &&
            value.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            return;
        }
        SpinBackOff(++spins);
    }
}

bool TryLockWord(u32* word) {
    u32 expected = 0;
    return std::atomic_ref<u32>(*word).compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                               std::memory_order_relaxed);
}

u32 AtomicTakeFlag(u32* word) {
    u32 expected = 1;
    std::atomic_ref<u32>(*word).compare_exchange_strong(expected, 0, std::memory_order_release,
                                                        std::memory_order_relaxed);
    return expected;
}

} // namespace qhgl
