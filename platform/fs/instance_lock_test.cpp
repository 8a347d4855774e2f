// Single-instance lock: held once per name, across lock objects and across processes.
#include "platform/fs/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace plat {
namespace {

std::string UniqueName(const char* base) {
    return std::string(base) + "_" + std::to_string(getpid());
}

// Runs Acquire in a child process and returns its result word (or 9999 when the child failed).
uint32_t AcquireInChild(const std::string& name) {
    const pid_t child = fork();
    if (child == 0) {
        CSingleInstanceLock lock;
        _exit(static_cast<int>(lock.Acquire(name)) & 0xFF);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 9999;
    }
    return static_cast<uint32_t>(WEXITSTATUS(status));
}

TEST(SingleInstanceLockTest, SecondHolderInTheSameProcessIsRefused) {
    const std::string name = UniqueName("R7T_MUTEX");
    CSingleInstanceLock first;
    CSingleInstanceLock second;
    ASSERT_EQ(first.Acquire(name), E_FS_ERROR::OK);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Acquire(name), E_FS_ERROR::ALREADY_EXISTS);
    EXPECT_FALSE(second.IsHeld());

    CSingleInstanceLock other;
    EXPECT_EQ(other.Acquire(UniqueName("another")), E_FS_ERROR::OK) << "names are independent";

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire(name), E_FS_ERROR::OK);
}

TEST(SingleInstanceLockTest, AnotherProcessSeesTheLockUntilItIsReleased) {
    const std::string name = UniqueName("R7T_MUTEX_fork");
    {
        CSingleInstanceLock lock;
        ASSERT_EQ(lock.Acquire(name), E_FS_ERROR::OK);
        EXPECT_EQ(AcquireInChild(name), static_cast<uint32_t>(E_FS_ERROR::ALREADY_EXISTS) & 0xFF);
    }
    EXPECT_EQ(AcquireInChild(name), static_cast<uint32_t>(E_FS_ERROR::OK));
    // The child's lock ended with the child.
    CSingleInstanceLock again;
    EXPECT_EQ(again.Acquire(name), E_FS_ERROR::OK);
}

TEST(SingleInstanceLockTest, NamesMapToSafeFilesInTheLockFolder) {
    const std::string folder = CSingleInstanceLock::LockFolder();
    EXPECT_EQ(CSingleInstanceLock::LockFilePath("Local\\A/B c"), folder + "/Local_A_B_c.lock");
    EXPECT_EQ(CSingleInstanceLock::LockFilePath(".."), folder + "/_...lock");
    CSingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire(""), E_FS_ERROR::INVALID_PARAMETER);
    EXPECT_EQ(lock.Acquire(std::string(300, 'n')), E_FS_ERROR::INVALID_PARAMETER);
}

} // namespace
} // namespace plat
