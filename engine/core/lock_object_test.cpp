// Reference counting, lock objects, mutex records and the lock-guarded allocators.
#include "engine/core/lock_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/global_lock.h"
#include "engine/core/safe_allocator.h"
#include "engine/core/system.h"

namespace qhgl {
namespace {

class CCountedProbe final : public CResource {
public:
    explicit CCountedProbe(int* deletions) : m_deletions(deletions) {}
    void DeleteThis() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST(ResourceTest, ReleaseDeletesAtZeroAndReturnsTheNewCount) {
    int deletions = 0;
    CCountedProbe probe(&deletions);
    EXPECT_EQ(probe.GetReferenceCount(), 0);
    EXPECT_FALSE(probe.QueryResourceFlag());
    probe.SetReferenceCount(1);
    EXPECT_EQ(probe.AddReference(), 2);
    EXPECT_EQ(AddReferenceUnderGlobalLock(&probe), 3);
    EXPECT_EQ(probe.Release(), 2);
    EXPECT_EQ(ReleaseEngineObjectRef(&probe), 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(probe.Release(), 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(AddReferenceUnderGlobalLock(nullptr), 0);
    EXPECT_EQ(ReleaseEngineObjectRef(nullptr), 0);
}

class LockObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        m_allocator = m_system->GetDefaultAllocator();
    }
    void TearDown() override {
        if (m_system) {
            m_system->Release();
        }
    }

    CSystem* m_system = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
};

TEST_F(LockObjectTest, LockObjectIsCountedAndFreedThroughItsAllocator) {
    const u64 blocksBefore = m_allocator->GetUsedBlockCount();
    CLockObject* lock = CreateCriticalSectionLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(m_allocator->GetBlockTag(lock), kTagSystem);
    EXPECT_TRUE(lock->QueryResourceFlag());
    EXPECT_EQ(lock->GetLockedReferenceCount(), 1);
    EXPECT_EQ(lock->LockedAddReference(), 2);
    EXPECT_EQ(lock->Release(), 1);
    EXPECT_EQ(m_allocator->GetUsedBlockCount(), blocksBefore + 1);
    EXPECT_EQ(lock->Release(), 0);
    EXPECT_EQ(m_allocator->GetUsedBlockCount(), blocksBefore);

    // The system-object form takes the system's default allocator.
    CLockObject* fromSystem = CreateCriticalSectionLock(m_system);
    ASSERT_NE(fromSystem, nullptr);
    EXPECT_EQ(m_allocator->GetUsedBlockCount(), blocksBefore + 1);
    fromSystem->Release();
    EXPECT_EQ(CreateCriticalSectionLock(static_cast<CSystem*>(nullptr)), nullptr);
}

// Forwards to the engine heap and notes which allocation operation was asked, with which tag.
class CAllocationRecorder final : public IMemoryAllocator {
public:
    void* Allocate(u64 size, const AllocationTag* tag) override { return Note("Allocate", tag, size, 0); }
    void* AllocateCleared(u64 size, const AllocationTag* tag) override {
        return Note("AllocateCleared", tag, size, 0);
    }
    void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override {
        return Note("AllocateAligned", tag, size, alignment);
    }
    void* AllocateAlignedCleared(u64 size, u64 alignment, const AllocationTag* tag) override {
        return Note("AllocateAlignedCleared", tag, size, alignment);
    }
    void Free(void* block) override { CEngineHeap::Get().Free(block); }
    u64 GetBlockSize(const void* block) override { return CEngineHeap::Get().GetBlockSize(block); }

    std::vector<std::string> m_calls;

private:
    void* Note(const char* operation, const AllocationTag* tag, u64 size, u64 alignment) {
        m_calls.push_back(std::string(operation) + " tag " + std::to_string(tag ? tag->tag : 0));
        void* block = CEngineHeap::Get().AllocateAligned(size, alignment, tag);
        if (block) {
            std::memset(block, 0, size);
        }
        return block;
    }
};

TEST_F(LockObjectTest, LockObjectsAreAllocatedClearedWithTheSystemTag) {
    CAllocationRecorder recorder;
    CLockObject* lock = CreateCriticalSectionLock(&recorder);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(recorder.m_calls, std::vector<std::string>{"AllocateCleared tag 2"});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lock) % alignof(CLockObject), 0u);
    EXPECT_EQ(lock->Release(), 0);
}

TEST_F(LockObjectTest, LocksAreReentrantAndExcludeOtherThreads) {
    CLockObject* lock = CreateCriticalSectionLock(m_allocator);
    ASSERT_NE(lock, nullptr);
    for (CLockObject* target : {lock, static_cast<CLockObject*>(nullptr)}) {
        EnterObjectOrSystemLock(target);
        EnterObjectOrSystemLock(target);
        plat::CCriticalSection& section = target ? lock->GetCriticalSection() : GetEngineGlobalLock();
        bool otherGotIt = true;
        std::thread other([&] {
            otherGotIt = section.TryEnter();
            if (otherGotIt) {
                section.Leave();
            }
        });
        other.join();
        EXPECT_FALSE(otherGotIt);
        LeaveObjectOrSystemLock(target);
        LeaveObjectOrSystemLock(target);
        std::thread after([&] {
            otherGotIt = section.TryEnter();
            if (otherGotIt) {
                section.Leave();
            }
        });
        after.join();
        EXPECT_TRUE(otherGotIt);
    }
    lock->Release();
}

TEST(LockObjectNoSystemTest, CreationFailsWithoutAnAllocator) {
    ASSERT_EQ(GetSystem(), nullptr);
    EXPECT_EQ(CreateCriticalSectionLock(), nullptr);
    EXPECT_EQ(CMutexHandle::Create(), nullptr);
    // An allocator that has no memory fails the allocation.
    CMemoryAllocator empty;
    EXPECT_EQ(CreateCriticalSectionLock(&empty), nullptr);
}

TEST_F(LockObjectTest, MutexHandleLocksAcrossThreads) {
    CMutexHandle* mutex = CMutexHandle::Create();
    ASSERT_NE(mutex, nullptr);
    mutex->Lock();
    mutex->Lock();
    bool unlockedByOther = true;
    std::thread other([&] { unlockedByOther = mutex->Unlock(); });
    other.join();
    EXPECT_FALSE(unlockedByOther);
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_FALSE(mutex->Unlock());
    mutex->Destroy();
}

// Several threads allocate, write, check and free through one guarded allocator.
void HammerAllocator(IMemoryAllocator& allocator) {
    const u64 blocksBefore = allocator.GetUsedBlockCount();
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<u8*> blocks;
            for (int i = 0; i < 2000; ++i) {
                const u64 size = 16 + static_cast<u64>((i * 7 + t) % 200);
                auto* block = static_cast<u8*>(allocator.Allocate(size, nullptr));
                if (block) {
                    std::fill_n(block, size, static_cast<u8>(t));
                    blocks.push_back(block);
                }
                if (blocks.size() > 8) {
                    u8* victim = blocks.front();
                    if (victim[0] != static_cast<u8>(t)) {
                        ++corrupt;
                    }
                    allocator.Free(victim);
                    blocks.erase(blocks.begin());
                }
            }
            for (u8* block : blocks) {
                allocator.Free(block);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(allocator.GetUsedBlockCount(), blocksBefore);
}

TEST_F(LockObjectTest, ExclusiveSafeAllocatorHoldsALockReference) {
    CLockObject* lock = CreateCriticalSectionLock();
    ASSERT_NE(lock, nullptr);
    std::unique_ptr<u8[]> buffer(new u8[256 * 1024]);
    {
        CExclusiveSafeMemoryAllocator allocator(lock);
        EXPECT_EQ(lock->GetLockedReferenceCount(), 2);
        EXPECT_TRUE(allocator.IsThreadSafe());
        ASSERT_TRUE(allocator.Initialize(buffer.get(), 256 * 1024, 4, 4, 16));
        EXPECT_NE(allocator.GetUnderlyingAllocator(), &allocator);
        HammerAllocator(allocator);
        allocator.Clear();
        EXPECT_EQ(allocator.Allocate(16, nullptr), nullptr);
    }
    EXPECT_EQ(lock->GetLockedReferenceCount(), 1);
    lock->Release();
    // Without a lock object nothing guards the calls.
    CExclusiveSafeMemoryAllocator unguarded(nullptr);
    EXPECT_FALSE(unguarded.IsThreadSafe());
}

TEST_F(LockObjectTest, SystemSafeAllocatorSerialisesOnTheSharedLock) {
    std::unique_ptr<u8[]> buffer(new u8[256 * 1024]);
    CSystemSafeMemoryAllocator allocator;
    EXPECT_FALSE(allocator.IsAvailable());
    ASSERT_TRUE(allocator.Initialize(buffer.get(), 256 * 1024, 4, 4, 16));
    EXPECT_TRUE(allocator.IsThreadSafe());
    HammerAllocator(allocator);
    HammerAllocator(*m_allocator);
}

} // namespace
} // namespace qhgl
