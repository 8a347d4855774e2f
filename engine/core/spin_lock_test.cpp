// Spin locks: bit masks, whole-word locks, contention and the helping variant.
#include "engine/core/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"

namespace qhgl {
namespace {

TEST(SpinLockTest, AcquireBitsReturnsTheOldWordAndKeepsOtherBits) {
    u32 word = 0x10;
    EXPECT_EQ(SpinLockAcquireBits(&word, 0x3), 0x10u);
    EXPECT_EQ(word, 0x13u);
    // Disjoint bits can be taken while others are held.
    EXPECT_EQ(SpinLockAcquireBits(&word, 0x100), 0x13u);
    EXPECT_EQ(SpinLockReleaseBits(&word, 0x3), 0x113u);
    EXPECT_EQ(word, 0x110u);
}

TEST(SpinLockTest, WholeWordLockOperations) {
    struct S_CASE {
        u32 start;
        bool tryResult;
        u32 afterTry;
        u32 takeResult;
        u32 afterTake;
    };
    const S_CASE cases[] = {
        {0, true, 1, 1, 0}, {1, false, 1, 1, 0}, {2, false, 2, 2, 2}, // not a lock value: left alone
    };
    for (const S_CASE& c : cases) {
        u32 word = c.start;
        EXPECT_EQ(TryLockWord(&word), c.tryResult) << c.start;
        EXPECT_EQ(word, c.afterTry) << c.start;
        EXPECT_EQ(AtomicTakeFlag(&word), c.takeResult) << c.start;
        EXPECT_EQ(word, c.afterTake) << c.start;
    }
    u32 word = 0;
    SpinLockAcquire(&word);
    EXPECT_EQ(word, 1u);
    EXPECT_FALSE(TryLockWord(&word));
    EXPECT_EQ(AtomicTakeFlag(&word), 1u);
}

// Plain counters guarded by each lock form; any lost update shows a broken lock.
TEST(SpinLockTest, ContendedLocksExcludeEachOther) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    u32 bitWord = 0;
    u32 wholeWord = 0;
    u64 bitCounter = 0;
    u64 wholeCounter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                SpinLockAcquireBits(&bitWord, 0x4);
                ++bitCounter;
                SpinLockReleaseBits(&bitWord, 0x4);
                SpinLockAcquire(&wholeWord);
                ++wholeCounter;
                AtomicTakeFlag(&wholeWord);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(bitCounter, static_cast<u64>(kThreads) * kRounds);
    EXPECT_EQ(wholeCounter, static_cast<u64>(kThreads) * kRounds);
    EXPECT_EQ(bitWord, 0u);
}

std::atomic<int> g_helpCalls{0};
std::atomic<void*> g_helpTask{nullptr};
u32* g_heldWord = nullptr;

bool ReleaseAfterSomeHelp(void* task) {
    g_helpTask.store(task);
    if (++g_helpCalls == 100) {
        SpinLockReleaseBits(g_heldWord, 0x1);
    }
    return true;
}

TEST(SpinLockTest, HelpingVariantRunsTheHookWhileWaiting) {
    u32 word = 0x1;
    g_heldWord = &word;
    g_helpCalls = 0;
    int task = 0;
    SetSpinLockHelpHook(&ReleaseAfterSomeHelp);
    EXPECT_EQ(SpinLockAcquireBitsHelping(&word, 0x1, &task), 0u);
    SetSpinLockHelpHook(nullptr);
    EXPECT_EQ(g_helpCalls.load(), 100);
    EXPECT_EQ(g_helpTask.load(), &task);
    EXPECT_EQ(word, 0x1u);

    // Without a hook it is a plain bit lock.
    u32 free = 0;
    EXPECT_EQ(SpinLockAcquireBitsHelping(&free, 0x2, nullptr), 0u);
    EXPECT_EQ(free, 0x2u);
}

TEST(SpinLockTest, BackOffYieldsEvery4096SpinsAndSleepsFrom16384) {
    // Shortest of up to 100 single back-off steps at the given spin count, in milliseconds (it stops at the
    // first quick one). The shortest is
    // robust on a loaded machine: a step that sleeps never takes less than its millisecond, and a step
    // that only yields is quick at least once in 100 tries (20 were not always enough with two dozen
    // threads runnable on 16 processors).
    const auto shortestMs = [](u32 spins) {
        double shortest = 1e9;
        for (int i = 0; i < 100 && shortest >= 0.5; ++i) {
            const int64_t start = plat::ReadPerformanceCounter();
            SpinBackOff(spins);
            const double ms = static_cast<double>(plat::ReadPerformanceCounter() - start) * 1000.0 /
                              static_cast<double>(plat::PerformanceFrequency());
            shortest = ms < shortest ? ms : shortest;
        }
        return shortest;
    };
    struct S_CASE {
        u32 spins;
        bool sleeps;
    };
    const S_CASE cases[] = {{1, false},      {4095, false},    {4096, false},  {3 * 4096, false},
                            {16383, false},  {16384, true},    {16385, false}, {5 * 4096, true},
                            {100000, false}, {25 * 4096, true}};
    for (const S_CASE& c : cases) {
        const double ms = shortestMs(c.spins);
        if (c.sleeps) {
            EXPECT_GE(ms, 1.0) << c.spins;
        } else {
            EXPECT_LT(ms, 0.5) << c.spins;
        }
    }
}

TEST(SpinLockTest, WaiterProceedsPastTheSleepThresholds) {
    // Held long enough that the waiter passes both back-off stages before the release.
    u32 word = 0x1;
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        SpinLockAcquireBits(&word, 0x1);
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired.load());
    SpinLockReleaseBits(&word, 0x1);
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

} // namespace
} // namespace qhgl
