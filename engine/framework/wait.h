// Waiting for a word held by another thread: a worker runs its ready tasks meanwhile, other threads yield.
#pragma once

#include <atomic>
#include <cstdint>

namespace wexo {

class CWorkerContext;

// Runs ready tasks of the context's worker when there is one, else yields the processor.
void HelpOrYield(CWorkerContext* context);

// Takes `bit` of `word` by compare-and-swap, keeping the other bits; helps or yields while it is held.
inline void AcquireBit(std::atomic<std::uint32_t>& word, std::uint32_t bit, CWorkerContext* context) {
    for (;;) {
        std::uint32_t value = word.load(std::memory_order_relaxed);
        if ((value & bit) == 0 && word.compare_exchange_weak(value, value | bit, std::memory_order_acquire,
                                                             std::memory_order_relaxed)) {
            return;
        }
        HelpOrYield(context);
    }
}

inline void ReleaseBit(std::atomic<std::uint32_t>& word, std::uint32_t bit) {
    word.fetch_and(~bit, std::memory_order_release);
}

// Reader-writer spin lock: readers add 1, a writer owns the sign bit.
class CReadWriteSpinLock {
public:
    void LockRead(CWorkerContext* context) {
        for (;;) {
            if (static_cast<std::int32_t>(m_word.fetch_add(1, std::memory_order_acquire)) >= 0) {
                return;
            }
            m_word.fetch_sub(1, std::memory_order_relaxed);
            HelpOrYield(context);
        }
    }
    void UnlockRead() { m_word.fetch_sub(1, std::memory_order_release); }
    void LockWrite(CWorkerContext* context) {
        for (;;) {
            std::uint32_t expected = 0;
            if (m_word.compare_exchange_weak(expected, 0x80000000u, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return;
            }
            HelpOrYield(context);
        }
    }
    // Readers that bounced off the sign bit undo their own +1, so subtracting the bit alone is exact.
    void UnlockWrite() { m_word.fetch_sub(0x80000000u, std::memory_order_release); }

private:
    std::atomic<std::uint32_t> m_word{0};
};
using ReadWriteSpinLock = CReadWriteSpinLock;
using CReadWriteLock = CReadWriteSpinLock;

} // namespace wexo
