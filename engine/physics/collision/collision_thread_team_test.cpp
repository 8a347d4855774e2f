// The collision thread team: every index once on either split, loops inside loops, stop and restart.
#include "engine/physics/collision/collision_thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace qhgl {
namespace {

TEST(CollisionThreadTeamTest, EveryIndexRunsOnceOnBothSplits) {
    CCollisionThreadTeam team;
    for (bool dynamic : {false, true}) {
        for (u64 count : {1ull, 2ull, 7ull, 1000ull}) {
            for (s64 threads : {s64{1}, s64{2}, s64{64}}) {
                SCOPED_TRACE(testing::Message()
                             << "dynamic " << dynamic << " count " << count << " threads " << threads);
                std::vector<std::atomic<u32>> hits(count);
                team.Run(count, threads, dynamic, [&](u64 i) { hits[i].fetch_add(1); });
                for (u64 i = 0; i < count; ++i) {
                    EXPECT_EQ(hits[i].load(), 1u) << i;
                }
            }
        }
    }
    EXPECT_EQ(team.GetHelperCount(), static_cast<u32>(GetCollisionProcessorCount() - 1));
}

TEST(CollisionThreadTeamTest, StaticSharesAreContiguousPerThread) {
    if (GetCollisionProcessorCount() < 2) {
        GTEST_SKIP() << "one processor: the caller runs every index";
    }
    CCollisionThreadTeam team;
    constexpr u64 kCount = 8;
    std::vector<std::thread::id> ran(kCount);
    team.Run(kCount, 2, false, [&](u64 i) { ran[i] = std::this_thread::get_id(); });
    // Two members of four indices each: the first half on the caller, the second on one helper.
    for (u64 i = 0; i < kCount; ++i) {
        EXPECT_EQ(ran[i] == std::this_thread::get_id(), i < kCount / 2) << i;
    }
}

TEST(CollisionThreadTeamTest, LoopFromInsideALoopRunsOnItsCaller) {
    CCollisionThreadTeam team;
    std::atomic<u64> inner{0};
    team.Run(4, 4, false, [&](u64) {
        const std::thread::id outer = std::this_thread::get_id();
        team.Run(3, 4, true, [&](u64) {
            EXPECT_EQ(std::this_thread::get_id(), outer);
            inner.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 12u);
}

TEST(CollisionThreadTeamTest, StopJoinsAndALaterLoopStartsAgain) {
    CCollisionThreadTeam team;
    std::atomic<u64> sum{0};
    team.Run(100, 8, true, [&](u64 i) { sum.fetch_add(i); });
    team.Stop();
    EXPECT_EQ(team.GetHelperCount(), 0u);
    team.Run(100, 8, false, [&](u64 i) { sum.fetch_add(i); });
    EXPECT_EQ(sum.load(), 2u * 4950u);
}

} // namespace
} // namespace qhgl
