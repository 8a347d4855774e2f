// Events: manual versus auto reset, coalesced sets, polls and time-outs, and waits over several objects.
#include "platform/kernel/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/mutex.h"
#include "platform/kernel/semaphore.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

TEST(EventTest, ResetModesAndInitialState) {
    struct S_CASE {
        bool manual;
        bool initial;
        uint32_t firstPoll;
        uint32_t secondPoll;
    };
    const S_CASE cases[] = {
        {false, false, kWaitTimeout, kWaitTimeout},
        {false, true, kWaitObject0, kWaitTimeout}, // an auto-reset event lets one wait through
        {true, false, kWaitTimeout, kWaitTimeout},
        {true, true, kWaitObject0, kWaitObject0}, // a manual-reset event stays set
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual=" << c.manual << " initial=" << c.initial);
        CEvent event(c.manual, c.initial);
        EXPECT_EQ(event.IsManualReset(), c.manual);
        EXPECT_EQ(event.Wait(0), c.firstPoll);
        EXPECT_EQ(event.Wait(0), c.secondPoll);
        event.Set();
        event.Reset();
        EXPECT_EQ(event.Wait(0), kWaitTimeout) << "reset clears a set";
    }
}

TEST(EventTest, RepeatedSetBeforeWaitGivesOneWake) {
    CEvent event(false, false);
    event.Set();
    event.Set();
    event.Set();
    EXPECT_EQ(event.Wait(0), kWaitObject0);
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(EventTest, TimedWaitTimesOutAfterAtLeastTheDelay) {
    CEvent event(true, false);
    const int64_t before = ReadPerformanceCounter();
    EXPECT_EQ(event.Wait(30), kWaitTimeout);
    const int64_t elapsedMs = (ReadPerformanceCounter() - before) * 1000 / PerformanceFrequency();
    EXPECT_GE(elapsedMs, 29);
    EXPECT_LT(elapsedMs, 2000);
}

TEST(EventTest, SingleSetWithManyWaitersReleasesOnlyOne) {
    CEvent event(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(300) == kWaitObject0) {
                woken.fetch_add(1);
            }
        });
    }
    std::this_thread::sleep_for(50ms);
    event.Set();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken.load(), 1);
}

TEST(EventTest, ManualResetWakesAllWaiters) {
    CEvent event(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kInfinite) == kWaitObject0) {
                woken.fetch_add(1);
            }
        });
    }
    std::this_thread::sleep_for(20ms);
    event.Set();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken.load(), 4);
    EXPECT_TRUE(event.IsSet());
}

TEST(EventTest, SetWithoutWaiterIsKeptForALaterWait) {
    CEvent event(false, false);
    event.Set();
    std::atomic<uint32_t> result{kWaitFailed};
    std::thread waiter([&] { result = event.Wait(kInfinite); });
    waiter.join();
    EXPECT_EQ(result.load(), kWaitObject0);
}

TEST(WaitForObjectsTest, ArgumentErrors) {
    CEvent a(true, true);
    CWaitObject* none[] = {nullptr};
    CWaitObject* twice[] = {&a, &a};
    EXPECT_EQ(WaitForObjects(nullptr, 1, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForObjects(twice, 0, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForObjects(twice, kMaxWaitObjects + 1, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForObjects(none, 1, false, 0), kWaitFailed);
    EXPECT_EQ(WaitForObjects(twice, 2, true, 0), kWaitFailed);
    EXPECT_EQ(WaitForObject(nullptr, 0), kWaitFailed);
}

TEST(WaitForObjectsTest, AnyReturnsLowestSignalledIndexAndTakesOnlyIt) {
    CEvent a(false, false);
    CEvent b(false, true);
    CEvent c(false, true);
    CWaitObject* objects[] = {&a, &b, &c};
    EXPECT_EQ(WaitForObjects(objects, 3, false, 0), kWaitObject0 + 1);
    EXPECT_TRUE(c.IsSet()) << "only the returned object is taken";
    EXPECT_EQ(WaitForObjects(objects, 3, false, 0), kWaitObject0 + 2);
    EXPECT_EQ(WaitForObjects(objects, 3, false, 0), kWaitTimeout);
    EXPECT_EQ(WaitForObjects(objects, 3, false, 20), kWaitTimeout);
}

TEST(WaitForObjectsTest, AllTakesEveryObjectTogetherOrNone) {
    CEvent a(false, true);
    CSemaphore s(1, 5);
    CEvent manual(true, false);
    CWaitObject* objects[] = {&a, &s, &manual};
    EXPECT_EQ(WaitForObjects(objects, 3, true, 0), kWaitTimeout);
    EXPECT_TRUE(a.IsSet()) << "a failed all-wait takes nothing";
    EXPECT_EQ(s.GetCount(), 1);
    manual.Set();
    EXPECT_EQ(WaitForObjects(objects, 3, true, 0), kWaitObject0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_TRUE(manual.IsSet());
}

TEST(WaitForObjectsTest, WakesWhenAnotherThreadSignals) {
    CEvent a(false, false);
    CEvent b(false, false);
    CWaitObject* objects[] = {&a, &b};
    std::atomic<uint32_t> anyResult{kWaitFailed};
    std::thread waiter([&] { anyResult = WaitForObjects(objects, 2, false, kInfinite); });
    std::this_thread::sleep_for(20ms);
    b.Set();
    waiter.join();
    EXPECT_EQ(anyResult.load(), kWaitObject0 + 1);
    EXPECT_FALSE(b.IsSet());

    std::atomic<uint32_t> allResult{kWaitFailed};
    std::thread allWaiter([&] { allResult = WaitForObjects(objects, 2, true, 2000); });
    a.Set();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(allResult.load(), kWaitFailed) << "still waiting for the second";
    b.Set();
    allWaiter.join();
    EXPECT_EQ(allResult.load(), kWaitObject0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_FALSE(b.IsSet());
}

TEST(WaitForObjectsTest, EachSignalIsTakenByExactlyOneWaiter) {
    // Single and many-object waiters compete for units of a semaphore; no unit may be lost or doubled.
    constexpr int kUnits = 2000;
    CSemaphore units(0, kUnits);
    CEvent stop(true, false);
    std::atomic<int> taken{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            CWaitObject* objects[] = {&stop, &units};
            for (;;) {
                if (i % 2 == 0) {
                    if (WaitForObjects(objects, 2, false, kInfinite) == kWaitObject0) {
                        return;
                    }
                    taken.fetch_add(1);
                } else if (units.Wait(5) == kWaitObject0) {
                    taken.fetch_add(1);
                } else if (stop.IsSet()) {
                    return;
                }
            }
        });
    }
    for (int i = 0; i < kUnits; ++i) {
        ASSERT_TRUE(units.Release(1));
    }
    while (units.GetCount() != 0) {
        std::this_thread::sleep_for(1ms);
    }
    stop.Set();
    for (std::thread& t : workers) {
        t.join();
    }
    EXPECT_EQ(taken.load(), kUnits);
}

} // namespace
} // namespace plat
