// Semaphores: counts, limits, previous counts and blocking.
#include "platform/kernel/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace plat {
namespace {

TEST(SemaphoreTest, CreationValues) {
    struct S_CASE {
        int32_t initial;
        int32_t maximum;
        bool valid;
        int32_t count;
        int32_t keptMaximum;
    };
    const S_CASE cases[] = {
        {0, 1024, true, 0, 1024}, {3, 3, true, 3, 3},  {4, 3, false, 3, 3},
        {-1, 3, false, 0, 3},     {0, 0, false, 0, 1}, {0, -5, false, 0, 1},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum);
        CSemaphore s(c.initial, c.maximum);
        EXPECT_EQ(s.IsValid(), c.valid);
        EXPECT_EQ(s.GetCount(), c.count);
        EXPECT_EQ(s.GetMaximumCount(), c.keptMaximum);
    }
}

TEST(SemaphoreTest, ReleaseReportsPreviousCountAndRespectsMaximum) {
    CSemaphore s(1, 4);
    int32_t previous = -1;
    EXPECT_TRUE(s.Release(2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(s.GetCount(), 3);

    previous = -1;
    EXPECT_FALSE(s.Release(2, &previous)) << "3 + 2 passes the maximum 4";
    EXPECT_EQ(previous, 3);
    EXPECT_EQ(s.GetCount(), 3) << "a failed release changes nothing";
    EXPECT_FALSE(s.Release(0));
    EXPECT_FALSE(s.Release(-1));
    EXPECT_FALSE(s.Release(INT32_MAX)) << "no overflow in the limit check";
    EXPECT_TRUE(s.Release(1));

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.Wait(0), kWaitObject0);
    }
    EXPECT_EQ(s.Wait(0), kWaitTimeout);
    EXPECT_EQ(s.Wait(10), kWaitTimeout);
}

TEST(SemaphoreTest, ReleaseOfSeveralUnitsWakesAsManyWaiters) {
    CSemaphore s(0, 8);
    std::atomic<int> passed{0};
    std::thread waiters[3];
    for (std::thread& t : waiters) {
        t = std::thread([&] {
            if (s.Wait(kInfinite) == kWaitObject0) {
                passed.fetch_add(1);
            }
        });
    }
    EXPECT_TRUE(s.Release(3));
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(passed.load(), 3);
    EXPECT_EQ(s.GetCount(), 0);
}

} // namespace
} // namespace plat
