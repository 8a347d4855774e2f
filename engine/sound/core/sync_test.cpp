// Tests of the synchronisation wrappers' result codes and of the library thread record.
#include "engine/sound/core/sync.h"
#include "engine/sound/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/kernel/thread.h"

namespace qhgl {
namespace {

TEST(SoundSync, EventsPollWaitAndClose) {
    QHSLEventHandle manual = nullptr;
    ASSERT_EQ(QHSLCreateEvent(&manual, true, true, "manual"), kQHSLOk);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QHSLPollEvent(&manual), kQHSLOk);
        EXPECT_EQ(QHSLWaitEvent(&manual, 5), kQHSLOk);
    }
    EXPECT_EQ(QHSLResetEvent(&manual), kQHSLOk);
    EXPECT_EQ(QHSLPollEvent(&manual), kQHSLBusy);
    EXPECT_EQ(QHSLWaitEvent(&manual, 1), kQHSLTimedOut);

    QHSLEventHandle automatic = nullptr;
    ASSERT_EQ(QHSLCreateEvent(&automatic, false, false, "auto"), kQHSLOk);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QHSLSetEvent(&automatic);
    });
    EXPECT_EQ(QHSLWaitEvent(&automatic, 0), kQHSLOk); // 0 waits without limit
    setter.join();
    EXPECT_EQ(QHSLPollEvent(&automatic), kQHSLBusy);

    EXPECT_EQ(QHSLCloseHandle(&manual), kQHSLOk);
    EXPECT_EQ(manual, nullptr);
    EXPECT_EQ(QHSLCloseHandle(&manual), kQHSLPlatformFailed);
    EXPECT_EQ(QHSLSetEvent(&manual), kQHSLPlatformFailed);
    EXPECT_EQ(QHSLPollEvent(&manual), kQHSLPlatformFailed);
    EXPECT_EQ(QHSLCloseHandle(&automatic), kQHSLOk);
}

TEST(SoundSync, TryLocksReportBusy) {
    plat::CCriticalSection section;
    plat::CSrwLock lock;
    QHSLEnterCriticalSection(&section);
    EXPECT_EQ(QHSLTryEnterCriticalSection(&section), kQHSLOk); // re-entrant on its owner
    QHSLLeaveCriticalSection(&section);
    std::thread other([&] {
        EXPECT_EQ(QHSLTryEnterCriticalSection(&section), kQHSLBusy);
        QHSLAcquireShared(&lock);
        EXPECT_EQ(QHSLTryAcquireShared(&lock), kQHSLOk);
        QHSLReleaseShared(&lock);
        QHSLReleaseShared(&lock);
    });
    other.join();
    QHSLLeaveCriticalSection(&section);
    QHSLAcquireExclusive(&lock);
    std::thread reader([&] { EXPECT_EQ(QHSLTryAcquireShared(&lock), kQHSLBusy); });
    reader.join();
    QHSLReleaseExclusive(&lock);
}

std::int32_t RecordName(void* argument) {
    *static_cast<std::string*>(argument) = plat::CurrentThreadName();
    return 17;
}

TEST(SoundThread, CreateChecksItsArgumentsNamesAndJoins) {
    std::string seen;
    CQHSLThread thread;
    EXPECT_EQ(thread.Create(&RecordName, &seen, 0, 3, 0, u"x"), kQHSLBadArgument);
    EXPECT_EQ(thread.Create(&RecordName, &seen, 0, -3, 0, u"x"), kQHSLBadArgument);
    EXPECT_EQ(thread.Create(&RecordName, &seen, 0, 0, 16383, u"x"), kQHSLBadArgument);
    EXPECT_EQ(thread.Join(nullptr), kQHSLNoOutput);

    ASSERT_EQ(thread.Create(&RecordName, &seen, kQHSLThreadSuspended, 15, 16384, u"QHSL2HLUpdate"), kQHSLOk);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Create(&RecordName, &seen, 0, 0, 0, nullptr), kQHSLAlreadyDone);
    EXPECT_TRUE(seen.empty()); // still suspended
    EXPECT_EQ(thread.Resume(), kQHSLOk);
    std::int32_t code = 0;
    EXPECT_EQ(thread.Join(&code), kQHSLOk);
    EXPECT_EQ(code, 17);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(seen, "QHSL2HLUpdate");

    ASSERT_EQ(thread.Create(&RecordName, &seen, 0, -15, 0, nullptr), kQHSLOk);
    EXPECT_EQ(thread.Join(nullptr), kQHSLOk);
    EXPECT_STREQ(thread.Name(), "QHSL2_Noname");

    const std::u16string longName = u"0123456789012345678901234567890123456789\u00e9";
    ASSERT_EQ(thread.Create(&RecordName, &seen, 0, 0, 0, longName.c_str()), kQHSLOk);
    EXPECT_EQ(thread.Join(nullptr), kQHSLOk);
    EXPECT_EQ(std::string(thread.Name()), "0123456789012345678901234567890");
    const char16_t odd[] = {u'a', 0x01, u'b', 0x00e9, 0};
    ASSERT_EQ(thread.Create(&RecordName, &seen, 0, 0, 0, odd), kQHSLOk);
    thread.Join(nullptr);
    EXPECT_STREQ(thread.Name(), "a_b_");
}

TEST(SoundThread, HolderKeepsItsStackSizeAndReleases) {
    std::atomic<int> runs{0};
    CQHSLThreadHolder holder(0x8000);
    auto entry = [](void* argument) -> std::int32_t {
        static_cast<std::atomic<int>*>(argument)->fetch_add(1);
        return 0;
    };
    ASSERT_EQ(holder.Create(entry, &runs, 0, 0, u"Qhsl2FileCacher"), kQHSLOk);
    holder.Release();
    EXPECT_FALSE(holder.IsRunning());
    EXPECT_EQ(runs.load(), 1);
    CQHSLThreadHolder bad(100);
    EXPECT_EQ(bad.Create(entry, &runs, 0, 0, nullptr), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
