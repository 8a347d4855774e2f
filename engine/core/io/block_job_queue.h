// Hands the jobs of a decompressing stream's ring, in the order they are posted, to whichever worker of its
// pool is free, and wakes sleeping workers only while jobs wait for them.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {

class CThread;

// One poster (the stream's reader) and the pool's workers share it. Positions count every job ever posted;
// the job of position p sits at ring index p mod ring size. A worker with nothing to take marks itself
// asleep, looks once more and only then waits on its thread's event. A post wakes a sleeping worker only when
// no worker is awake, and a worker that takes a job while others still wait wakes one more, so the wake-ups
// of a burst spread over the pool instead of all falling to the poster.
class CBlockJobQueue {
public:
    // Words of the sleeping-worker mask for `workers` workers.
    static constexpr std::uint32_t GetMaskWordCount(std::uint32_t workers) { return (workers + 63) / 64; }

    // `threads` (worker i's thread at i, null while it has none) and `sleeping` (GetMaskWordCount words) stay
    // the caller's and must outlive the queue's use. Positions start again at 0.
    void Attach(const std::atomic<CThread*>* threads, std::atomic<std::uint64_t>* sleeping,
                std::uint32_t workers);

    // Poster: the job at position GetPosted() is in place with its state set; makes it takeable.
    void Post();
    std::uint32_t GetPosted() const { return m_posted.load(std::memory_order_acquire); }
    std::uint32_t GetWorkerCount() const { return m_workers; }

    // Worker: takes the oldest job not taken; false when none waits.
    bool TryTake(std::uint32_t* position);
    // Worker `worker`: marks itself asleep; answers false (and is awake again) when a job turned up
    // meanwhile, true when it may wait on its event. After the wait it calls Woken. (Wake signals without
    // looking at the mark, so a request to end that comes after this look still ends the wait.)
    bool PrepareSleep(std::uint32_t worker);
    void Woken(std::uint32_t worker);
    // Signals one sleeping worker, if any; false when none slept.
    bool WakeOne();
    // Signals worker `worker` whether or not it sleeps.
    void Wake(std::uint32_t worker);

private:
    std::uint32_t Waiting() const;
    std::uint32_t AwakeCount() const;

    const std::atomic<CThread*>* m_threads = nullptr;
    std::atomic<std::uint64_t>* m_sleeping = nullptr;
    std::uint32_t m_workers = 0;
    std::atomic<std::uint32_t> m_posted{0};
    std::atomic<std::uint32_t> m_taken{0};
};

} // namespace qhgl
