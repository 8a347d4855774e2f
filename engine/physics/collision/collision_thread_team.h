// The collision subsystem's thread team: named engine worker threads, started once on the first parallel
// loop and joined when the team is stopped (the collision-object manager stops its team at shut-down).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/thread.h"
#include "engine/core/types.h"

namespace qhgl {

// Number of processors; the team size of the parallel loops.
s64 GetCollisionProcessorCount();

class CCollisionThreadTeam {
public:
    CCollisionThreadTeam();
    ~CCollisionThreadTeam();
    CCollisionThreadTeam(const CCollisionThreadTeam&) = delete;
    CCollisionThreadTeam& operator=(const CCollisionThreadTeam&) = delete;

    // Runs body(i) for i in [0, count) on up to `threads` members, the caller being member 0. With `dynamic`
    // the indices are handed out one at a time; otherwise each member takes one contiguous share. The
    // helpers (processor count minus one) are started on the first loop that wants them. While another loop
    // holds the team (two worlds updating at once, or a loop started from inside a loop body), or when no
    // helper could be started, the caller runs every index itself: the results are the same, only slower.
    void Run(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body);
    // Wakes every helper with the quit flag and joins it. A later Run starts them again.
    void Stop();
    u32 GetHelperCount() const { return m_helperCount; }

private:
    struct S_HELPER;

    static u32 HelperEntry(CEventThread* thread);
    bool StartHelpers();
    void RunMember(u64 member);

    std::unique_ptr<S_HELPER[]> m_helpers;
    u32 m_helperCount = 0;
    bool m_startFailed = false;
    u32 m_busy = 0; // engine lock word (TryLockWord): one loop at a time owns the helpers
    // The loop in progress; written by the owner before the helpers are signalled.
    u64 m_count = 0;
    u64 m_teamSize = 0;
    bool m_dynamic = false;
    const std::function<void(u64)>* m_body = nullptr;
    std::atomic<u64> m_next{0};
};

// The manager's team when a manager exists; otherwise body runs for every index on the calling thread.
void RunCollisionParallelLoop(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body);

} // namespace qhgl
