// Posting order, taking by any free worker, and the sleep protocol of a decompressing stream's pool.
#include "engine/core/io/block_job_queue.h"

#include <bit>

#include "engine/core/thread.h"

namespace qhgl {

void CBlockJobQueue::Attach(const std::atomic<CThread*>* threads, std::atomic<std::uint64_t>* sleeping,
                            std::uint32_t workers) {
    m_threads = threads;
    m_posted.store(0, std::memory_order_relaxed);
    m_taken.store(0, std::memory_order_relaxed);
    m_sleeping = sleeping;
    m_workers = workers;
    for (std::uint32_t i = 0; i < GetMaskWordCount(workers); ++i) {
        m_sleeping[i].store(0, std::memory_order_relaxed);
    }
}

std::uint32_t CBlockJobQueue::Waiting() const {
    return m_posted.load(std::memory_order_seq_cst) - m_taken.load(std::memory_order_seq_cst);
}

std::uint32_t CBlockJobQueue::AwakeCount() const {
    std::uint32_t asleep = 0;
    for (std::uint32_t i = 0; i < GetMaskWordCount(m_workers); ++i) {
        asleep += static_cast<std::uint32_t>(std::popcount(m_sleeping[i].load(std::memory_order_seq_cst)));
    }
    return m_workers - asleep;
}

void CBlockJobQueue::Post() {
    m_posted.fetch_add(1, std::memory_order_seq_cst);
    // A worker that is awake takes waiting jobs as it finishes its own, and wakes another for each it takes
    // while more wait: the poster wakes one only when none is awake.
    if (AwakeCount() == 0) {
        WakeOne();
    }
}

bool CBlockJobQueue::TryTake(std::uint32_t* position) {
    std::uint32_t taken = m_taken.load(std::memory_order_acquire);
    while (taken != m_posted.load(std::memory_order_acquire)) {
        if (m_taken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel)) {
            *position = taken;
            // More wait: share them. Two at a time, so that a burst reaches the whole pool in a few steps.
            for (std::uint32_t more = Waiting(), woken = 0; more > woken && woken < 2 && WakeOne(); ++woken) {
            }
            return true;
        }
    }
    return false;
}

bool CBlockJobQueue::PrepareSleep(std::uint32_t worker) {
    const std::uint64_t bit = std::uint64_t{1} << (worker % 64);
    m_sleeping[worker / 64].fetch_or(bit, std::memory_order_seq_cst);
    // A post that came before the mark is seen here; one after it sees the mark and wakes a sleeper.
    if (Waiting() != 0) {
        Woken(worker);
        return false;
    }
    return true;
}

void CBlockJobQueue::Woken(std::uint32_t worker) {
    // The waker cleared the mark already, unless the wake came from elsewhere (or none came).
    m_sleeping[worker / 64].fetch_and(~(std::uint64_t{1} << (worker % 64)), std::memory_order_seq_cst);
}

bool CBlockJobQueue::WakeOne() {
    for (std::uint32_t i = 0; i < GetMaskWordCount(m_workers); ++i) {
        std::uint64_t word = m_sleeping[i].load(std::memory_order_seq_cst);
        while (word != 0) {
            const std::uint64_t bit = word & (~word + 1);
            // Clearing the mark claims the wake: of two wakers, one signals.
            const std::uint64_t before = m_sleeping[i].fetch_and(~bit, std::memory_order_seq_cst);
            if ((before & bit) != 0) {
                Wake(i * 64 + static_cast<std::uint32_t>(std::countr_zero(bit)));
                return true;
            }
            word = before & ~bit;
        }
    }
    return false;
}

void CBlockJobQueue::Wake(std::uint32_t worker) {
    if (worker < m_workers) {
        if (CThread* thread = m_threads[worker].load(std::memory_order_acquire)) {
            thread->Signal();
        }
    }
}

} // namespace qhgl
