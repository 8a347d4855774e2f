// Named mutexes: one mutex per open name within the process.
#include "platform/kernel/named_mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace plat {
namespace {

TEST(NamedMutexTest, SecondCreationOpensTheSameMutex) {
    bool exists = true;
    std::shared_ptr<CMutex> first = CreateNamedMutex("CActExclusiveCtrlNB", true, &exists);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(exists);
    EXPECT_TRUE(first->IsOwnedByCurrentThread());

    std::shared_ptr<CMutex> second;
    uint32_t otherPoll = 0;
    bool otherExists = false;
    std::thread other([&] {
        second = CreateNamedMutex("CActExclusiveCtrlNB", true, &otherExists);
        otherPoll = second->Wait(0);
    });
    other.join();
    EXPECT_TRUE(otherExists);
    EXPECT_EQ(second, first);
    EXPECT_EQ(otherPoll, kWaitTimeout)
        << "the initial owner still holds it; the second creation owns nothing";

    std::shared_ptr<CMutex> unrelated = CreateNamedMutex("another name", false, &exists);
    EXPECT_FALSE(exists);
    EXPECT_NE(unrelated, first);
    EXPECT_TRUE(first->Unlock());
}

TEST(NamedMutexTest, NameIsForgottenWithItsLastHolderAndEmptyNamesAreUnshared) {
    bool exists = true;
    CreateNamedMutex("short lived", false, &exists).reset();
    std::shared_ptr<CMutex> again = CreateNamedMutex("short lived", false, &exists);
    EXPECT_FALSE(exists);

    std::shared_ptr<CMutex> a = CreateNamedMutex("", false, &exists);
    EXPECT_FALSE(exists);
    std::shared_ptr<CMutex> b = CreateNamedMutex("", false, nullptr);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace plat
