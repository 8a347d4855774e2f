// The collision thread team on the engine's event threads, and the parallel loop that runs on it.
#include "engine/physics/collision/collision_thread_team.h"

#include <cstdio>
#include <thread>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_object_manager.h"

namespace qhgl {

namespace {

// Normal priority on the engine's 0 to 6 scale.
constexpr s32 kHelperPriorityLevel = 3;

} // namespace

struct CCollisionThreadTeam::S_HELPER {
    CEventThread thread;
    CCollisionThreadTeam* team = nullptr;
    u64 member = 0;
};

s64 GetCollisionProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<s64>(n);
}

CCollisionThreadTeam::CCollisionThreadTeam() = default;

CCollisionThreadTeam::~CCollisionThreadTeam() {
    Stop();
}

u32 CCollisionThreadTeam::HelperEntry(CEventThread* thread) {
    auto* helper = static_cast<S_HELPER*>(thread->GetOwner());
    for (;;) {
        thread->WaitStart();
        if (thread->IsQuitRequested()) {
            return 0;
        }
        helper->team->RunMember(helper->member);
        thread->SetDone();
    }
}

bool CCollisionThreadTeam::StartHelpers() {
    if (m_helperCount != 0 || m_startFailed) {
        return m_helperCount != 0;
    }
    const s64 processors = GetCollisionProcessorCount();
    const u32 wanted = processors > 1 ? static_cast<u32>(processors - 1) : 0u;
    if (wanted == 0) {
        m_startFailed = true;
        return false;
    }
    m_helpers = std::make_unique<S_HELPER[]>(wanted);
    u32 started = 0;
    for (; started < wanted; ++started) {
        S_HELPER& helper = m_helpers[started];
        helper.team = this;
        helper.member = started + 1;
        char name[32];
        std::snprintf(name, sizeof name, "Collision %u", started + 1);
        if (!helper.thread.Create(&HelperEntry, kHelperPriorityLevel, &helper, name) ||
            !helper.thread.Resume()) {
            helper.thread.Stop();
            break;
        }
    }
    m_helperCount = started;
    m_startFailed = started == 0;
    if (started == 0) {
        m_helpers.reset();
    }
    return started != 0;
}

void CCollisionThreadTeam::Stop() {
    for (u32 i = 0; i < m_helperCount; ++i) {
        m_helpers[i].thread.Stop();
    }
    m_helpers.reset();
    m_helperCount = 0;
    m_startFailed = false;
}

void CCollisionThreadTeam::RunMember(u64 member) {
    const std::function<void(u64)>& body = *m_body;
    if (m_dynamic) {
        for (u64 i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
             i = m_next.fetch_add(1, std::memory_order_relaxed)) {
            body(i);
        }
        return;
    }
    const u64 share = (m_count + m_teamSize - 1) / m_teamSize;
    const u64 first = member * share;
    const u64 last = first + share < m_count ? first + share : m_count;
    for (u64 i = first; i < last; ++i) {
        body(i);
    }
}

void CCollisionThreadTeam::Run(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body) {
    if (count == 0) {
        return;
    }
    u64 team = threads < 1 ? 1 : static_cast<u64>(threads);
    if (team > count) {
        team = count;
    }
    const bool owned = team > 1 && TryLockWord(&m_busy);
    if (!owned || !StartHelpers()) {
        if (owned) {
            AtomicTakeFlag(&m_busy);
        }
        for (u64 i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    if (team > m_helperCount + 1u) {
        team = m_helperCount + 1u;
    }
    m_count = count;
    m_teamSize = team;
    m_dynamic = dynamic;
    m_body = &body;
    m_next.store(0, std::memory_order_relaxed);
    // The events order the loop's fields before the helpers read them, and the helpers' work before the
    // owner goes on.
    for (u64 t = 1; t < team; ++t) {
        m_helpers[t - 1].thread.Signal();
    }
    RunMember(0);
    for (u64 t = 1; t < team; ++t) {
        m_helpers[t - 1].thread.WaitDone();
    }
    m_body = nullptr;
    AtomicTakeFlag(&m_busy);
}

void RunCollisionParallelLoop(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body) {
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    if (manager != nullptr) {
        manager->GetThreadTeam().Run(count, threads, dynamic, body);
        return;
    }
    for (u64 i = 0; i < count; ++i) {
        body(i);
    }
}

} // namespace qhgl
