// Re-entrant locks (critical section, owned mutex) and the reader-writer lock.
#include "platform/kernel/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/kernel/mutex.h"
#include "platform/kernel/srw_lock.h"

namespace plat {
namespace {

TEST(CriticalSectionTest, OwnerReentersAndOthersWaitUntilTheLastLeave) {
    CCriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Enter();
    EXPECT_EQ(section.GetRecursionCount(), 3u);

    auto otherTries = [&] {
        bool got = false;
        std::thread other([&] {
            got = section.TryEnter();
            if (got) {
                section.Leave();
            }
        });
        other.join();
        return got;
    };
    section.Leave();
    section.Leave();
    EXPECT_FALSE(otherTries()) << "still held once";
    section.Leave();
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
    EXPECT_TRUE(otherTries());
}

TEST(CriticalSectionTest, LeaveByANonOwnerIsIgnored) {
    CCriticalSection section;
    section.Leave(); // not held at all
    section.Enter();
    std::thread other([&] { section.Leave(); });
    other.join();
    EXPECT_TRUE(section.IsOwnedByCurrentThread());
    section.Leave();
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
    CCriticalSection section;
    int counter = 0; // plain: the section is what protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CCriticalSectionGuard outer(section);
                CCriticalSectionGuard inner(section);
                ++counter;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);
}

TEST(MutexTest, OwnedReentrantAndReleasedOnlyByTheOwner) {
    CMutex mutex(true);
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    mutex.Lock();
    EXPECT_EQ(mutex.GetRecursionCount(), 2u);

    uint32_t otherPoll = 0;
    bool otherUnlock = true;
    std::thread other([&] {
        otherPoll = mutex.Wait(0);
        otherUnlock = mutex.Unlock();
    });
    other.join();
    EXPECT_EQ(otherPoll, kWaitTimeout);
    EXPECT_FALSE(otherUnlock);

    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock()) << "not owned any more";

    std::atomic<bool> got{false};
    std::thread taker([&] {
        got = mutex.TryLock();
        mutex.Unlock();
    });
    taker.join();
    EXPECT_TRUE(got.load());
}

TEST(MutexTest, ExcludesOtherThreads) {
    CMutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                mutex.Lock();
                ++counter;
                mutex.Unlock();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 20000);
}

TEST(SrwLockTest, SharedHoldersExcludeWritersAndTheReverse) {
    CSrwLock lock;
    lock.AcquireShared();
    EXPECT_TRUE(lock.TryAcquireShared());
    bool writer = true;
    std::thread w([&] { writer = lock.TryAcquireExclusive(); });
    w.join();
    EXPECT_FALSE(writer);
    lock.ReleaseShared();
    lock.ReleaseShared();

    lock.AcquireExclusive();
    bool reader = true;
    std::thread r([&] { reader = lock.TryAcquireShared(); });
    r.join();
    EXPECT_FALSE(reader);
    lock.ReleaseExclusive();
    EXPECT_TRUE(lock.TryAcquireExclusive());
    lock.ReleaseExclusive();
}

} // namespace
} // namespace plat
