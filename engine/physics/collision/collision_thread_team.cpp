// Parallel loop of the collision subsystem on joined worker threads.
#include "engine/physics/collision/collision_thread_team.h"

#include <atomic>
#include <thread>
#include <vector>

namespace qhgl {

s64 GetCollisionProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<s64>(n);
}

void RunCollisionParallelLoop(u64 count, s64 threads, bool dynamic, const std::function<void(u64)>& body) {
    if (count == 0) {
        return;
    }
    u64 team = threads < 1 ? 1 : static_cast<u64>(threads);
    if (team > count) {
        team = count;
    }
    if (team == 1) {
        for (u64 i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    std::atomic<u64> next{0};
    auto worker = [&](u64 member) {
        if (dynamic) {
            for (u64 i = next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = next.fetch_add(1, std::memory_order_relaxed)) {
                body(i);
            }
        } else {
            const u64 share = (count + team - 1) / team;
            const u64 first = member * share;
            const u64 last = first + share < count ? first + share : count;
            for (u64 i = first; i < last; ++i) {
                body(i);
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(team - 1);
    for (u64 t = 1; t < team; ++t) {
        helpers.emplace_back(worker, t);
    }
    worker(0);
    for (std::thread& t : helpers) {
        t.join();
    }
}

} // namespace qhgl
