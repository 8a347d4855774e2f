// Behaviour-tree pooled allocator, system object and text buffers.
#include "engine/core/behavior_tree_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/lock_object.h"
#include "engine/core/system.h"
#include "platform/kernel/debug_output.h"

using namespace qhgl;

namespace {

class BehaviorTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        m_heap = m_system->GetDefaultAllocator();
        m_blocksBefore = m_heap->GetUsedBlockCount();
    }
    void TearDown() override {
        CBehaviorTreeSystem::GetInstance().Finalize();
        EXPECT_EQ(m_heap->GetUsedBlockCount(), m_blocksBefore) << "something was not given back";
        m_system->Release();
    }

    CSystem* m_system = nullptr;
    IMemoryAllocator* m_heap = nullptr;
    u64 m_blocksBefore = 0;
};

TEST_F(BehaviorTreeTest, PoolsServeFirstFitThenFallBackToTheParent) {
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[] = {{32, 2, 4}, {64, 1, 4}};
    CBehaviorTreeFixedSizeAllocator allocator;
    EXPECT_EQ(allocator.GetPoolCount(), 0);
    EXPECT_TRUE(allocator.HasParentFallback());
    EXPECT_EQ(allocator.GetParent(), nullptr);
    ASSERT_TRUE(allocator.Initialize(pools, 2, nullptr, true));
    EXPECT_EQ(allocator.GetParent(), m_heap);
    const AllocationTag tag(kBehaviorTreeAllocationTag);

    void* a = allocator.Allocate(20, &tag);
    void* b = allocator.Allocate(32, &tag);
    EXPECT_EQ(allocator.GetPoolUsedCount(0), 2u);
    // First pool full: the next fitting pool serves.
    void* c = allocator.Allocate(10, &tag);
    EXPECT_EQ(allocator.GetPoolUsedCount(1), 1u);
    EXPECT_EQ(allocator.GetRecordedSize(c), 64u);
    // Everything full (or too big): the parent serves with a header recording the size.
    const u64 heapBlocks = m_heap->GetUsedBlockCount();
    void* d = allocator.Allocate(10, &tag);
    void* e = allocator.Allocate(500, &tag);
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(m_heap->GetUsedBlockCount(), heapBlocks + 2);
    EXPECT_EQ(allocator.GetRecordedSize(e), 500u);
    for (void* block : {a, b, c, d, e}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    }
    // Freed pool blocks are reused first; fallback blocks go back to the parent.
    allocator.Free(b);
    EXPECT_EQ(allocator.GetPoolUsedCount(0), 1u);
    EXPECT_EQ(allocator.Allocate(1, &tag), b);
    allocator.Free(d);
    allocator.Free(e);
    EXPECT_EQ(m_heap->GetUsedBlockCount(), heapBlocks);
    // A second release of a pool block changes nothing.
    allocator.Free(c);
    allocator.Free(c);
    EXPECT_EQ(allocator.GetPoolUsedCount(1), 0u);
    allocator.Free(nullptr);
    allocator.Free(a);
    allocator.Free(b);
    allocator.Finalize();
    EXPECT_EQ(allocator.GetPoolCount(), 0);
}

TEST_F(BehaviorTreeTest, WithoutFallbackAFullAllocatorFails) {
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[] = {{32, 1, 3}};
    CBehaviorTreeFixedSizeAllocator allocator;
    ASSERT_TRUE(allocator.Initialize(pools, 1, m_heap, false));
    void* a = allocator.AllocateCleared(32, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<u8*>(a)[31], 0);
    EXPECT_EQ(allocator.Allocate(8, nullptr), nullptr);
    EXPECT_EQ(allocator.Allocate(33, nullptr), nullptr);
    allocator.Free(a);
    EXPECT_EQ(allocator.Allocate(8, nullptr), a);
    allocator.Free(a);
    allocator.Finalize();
}

TEST_F(BehaviorTreeTest, InvalidDescriptionsAreRefusedAndNothingLeaks) {
    CBehaviorTreeFixedSizeAllocator allocator;
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION cases[][2] = {
        {{32, 4, 4}, {0, 4, 4}},  // zero size
        {{32, 4, 4}, {32, 0, 4}}, // zero count
        {{32, 4, 4}, {16, 4, 4}}, // alignment not below the block size
        {{32, 4, 4}, {64, 4, 40}},
        {{32, 4, 4}, {(u64{1} << 40) - 16, u64{1} << 24, 4}}, // 2^40-byte strides x 2^24 wrap 64 bits
    };
    for (const auto& pair : cases) {
        EXPECT_FALSE(allocator.Initialize(pair, 2, m_heap, true));
        EXPECT_EQ(allocator.GetPoolCount(), 0);
    }
    // A pool too large for the parent fails after the first pool was built: it is given back.
    std::vector<u8> buffer(8192);
    CMemoryAllocator small;
    ASSERT_TRUE(small.Initialize(buffer.data(), buffer.size(), 4, 4, 16));
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION tooBig[] = {{32, 4, 4}, {1024, 64, 4}};
    EXPECT_FALSE(allocator.Initialize(tooBig, 2, &small, true));
    EXPECT_EQ(small.GetUsedBlockCount(), 0u);
}

TEST_F(BehaviorTreeTest, AlignedRequestsUseSuitablePoolsOrAnAlignedFallback) {
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[] = {{64, 2, 0}, {64, 2, 5}};
    CBehaviorTreeFixedSizeAllocator allocator;
    ASSERT_TRUE(allocator.Initialize(pools, 2, m_heap, true));
    // Alignment 1 pools never serve aligned requests.
    void* a = allocator.AllocateAligned(40, 32, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(allocator.GetPoolUsedCount(1), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 32, 0u);
    // Stricter than any pool: the parent's aligned block, still aligned after our header.
    void* b = allocator.AllocateAlignedCleared(40, 256, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 256, 0u);
    EXPECT_EQ(allocator.AllocateAligned(8, 24, nullptr), nullptr); // not a power of two
    EXPECT_EQ(allocator.ReallocateAligned(a, 80, 32, nullptr), nullptr);
    allocator.Free(a);
    allocator.Free(b);
    allocator.Finalize();
}

TEST_F(BehaviorTreeTest, ReallocateKeepsSuitableBlocksAndCopiesOtherwise) {
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[] = {{32, 2, 4}, {128, 1, 4}};
    CBehaviorTreeFixedSizeAllocator allocator;
    ASSERT_TRUE(allocator.Initialize(pools, 2, m_heap, false));
    auto* a = static_cast<char*>(allocator.Reallocate(nullptr, 10, nullptr));
    ASSERT_NE(a, nullptr);
    std::strcpy(a, "behaviour");
    EXPECT_EQ(allocator.Reallocate(a, 32, nullptr), a);
    auto* b = static_cast<char*>(allocator.Reallocate(a, 100, nullptr));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "behaviour");
    EXPECT_EQ(allocator.GetPoolUsedCount(0), 0u);
    // No room: null, the old block is kept.
    EXPECT_EQ(allocator.Reallocate(b, 1000, nullptr), nullptr);
    EXPECT_STREQ(b, "behaviour");
    allocator.Free(b);
    allocator.Finalize();
}

TEST_F(BehaviorTreeTest, DumpPrintsThePoolTable) {
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pools[] = {{32, 4, 4}, {256, 2, 3}};
    CBehaviorTreeFixedSizeAllocator allocator;
    ASSERT_TRUE(allocator.Initialize(pools, 2, m_heap, true));
    void* a = allocator.Allocate(200, nullptr);
    const std::string table = "----- Dump FixedSizeAllocator -----\n"
                              " + BlockSize[32] Alignment[16], Use[0/4]\n"
                              " + BlockSize[256] Alignment[8], Use[1/2]\n";
    plat::CDebugOutputCapture capture;
    allocator.Dump();
    EXPECT_EQ(capture.Text(), table);
    // The interface's used-block query is the same dump, answering 0.
    capture.Clear();
    IMemoryAllocator& asInterface = allocator;
    EXPECT_EQ(asInterface.GetUsedBlockCount(), 0u);
    EXPECT_EQ(capture.Text(), table);
    allocator.Free(a);
    allocator.Finalize();
}

TEST_F(BehaviorTreeTest, FixedAnswersOfTheInterface) {
    CBehaviorTreeFixedSizeAllocator allocator;
    EXPECT_EQ(allocator.GetLargestFreeBlock(), 0u);
    EXPECT_EQ(allocator.GetBlockTag(nullptr), kBehaviorTreeAllocationTag);
    EXPECT_EQ(allocator.GetUnderlyingAllocator(), nullptr);
    EXPECT_FALSE(allocator.IsThreadSafe());
    allocator.SetLockingEnabled(true);
    EXPECT_TRUE(allocator.IsThreadSafe());
    EXPECT_FALSE(allocator.IsAvailable());
    EXPECT_FALSE(allocator.Contains(&allocator));
}

std::vector<std::string> g_traces;
u32 FixedRandom() {
    return 4242;
}
bool ConditionIsParameterOdd(u32, u8 negate, CBehaviorTreeInstance*, u64, const void*, s32 parameter) {
    return ((parameter & 1) != 0) != (negate != 0);
}
void RecordTrace(u64 argument, const char* text) {
    g_traces.push_back(std::to_string(argument) + ":" + text);
}

TEST_F(BehaviorTreeTest, SystemInitialisesWithDefaultPoolsAndFinalises) {
    CBehaviorTreeSystem& system = CBehaviorTreeSystem::GetInstance();
    EXPECT_EQ(GetFixedSizeAllocatorState(), 0u);
    CBehaviorTreeSystemSettings settings;
    settings.randomCallback = &FixedRandom;
    settings.conditionCallback = &ConditionIsParameterOdd;
    settings.traceCallback = &RecordTrace;
    settings.textAllocator = m_heap;
    settings.debugText = true;
    ASSERT_TRUE(InitFixedSizeAllocators(&system, &settings));
    EXPECT_EQ(GetFixedSizeAllocatorState(), 1u);
    EXPECT_TRUE(system.IsInitialised());
    EXPECT_EQ(system.GetMainAllocator(), m_heap);
    EXPECT_EQ(system.GetSecondaryAllocator(), m_heap);
    ASSERT_NE(system.GetLock(), nullptr);
    EXPECT_FALSE(system.IsLockingEnabled());

    const u64 sizes[] = {32, 64, 128, 256, 512, 1024, 4096};
    const u64 counts[] = {1024, 1536, 512, 256, 128, 64, 32};
    CBehaviorTreeFixedSizeAllocator& pools = system.GetBlockAllocator();
    ASSERT_EQ(pools.GetPoolCount(), 7);
    for (s32 i = 0; i < 7; ++i) {
        EXPECT_EQ(pools.GetPoolBlockSize(i), sizes[i]);
        EXPECT_EQ(pools.GetPoolBlockCount(i), counts[i]);
    }
    EXPECT_TRUE(pools.HasParentFallback());
    void* block = system.Allocate(100);
    EXPECT_EQ(pools.GetPoolUsedCount(2), 1u);
    system.Free(block);
    system.Free(nullptr);

    EXPECT_EQ(system.Random(), 4242u);
    EXPECT_TRUE(system.TestCondition(1, 0, nullptr, 0, nullptr, 3));
    EXPECT_FALSE(system.EvaluateCondition(1, 1, nullptr, 0, nullptr, 3));
    int traceTable = 0;
    EXPECT_TRUE(system.IsTraceEnabled(&traceTable));
    EXPECT_FALSE(system.IsTracing(nullptr));
    g_traces.clear();
    system.OutputTrace(5, "Root/Sequence");
    EXPECT_EQ(g_traces, std::vector<std::string>{"5:Root/Sequence"});

    system.Finalize();
    EXPECT_FALSE(system.IsInitialized());
    EXPECT_EQ(system.GetLock(), nullptr);
    EXPECT_EQ(system.GetTextAllocator(), nullptr);
    EXPECT_FALSE(system.IsTraceEnabled(&traceTable));
    // The callbacks stay.
    EXPECT_EQ(system.GetRandom(), 4242u);
}

TEST_F(BehaviorTreeTest, SystemSharesAGivenLockAndFailsWithoutAllocator) {
    CLockObject* lock = CreateCriticalSectionLock();
    ASSERT_NE(lock, nullptr);
    CBehaviorTreeSystemSettings settings;
    settings.lock = lock;
    const S_BEHAVIOR_TREE_POOL_DESCRIPTION pool = {48, 4, 4};
    settings.pools[0] = pool;
    settings.poolCount = 1;
    CBehaviorTreeSystem& system = CBehaviorTreeSystem::GetInstance();
    ASSERT_TRUE(system.Initialize(settings));
    EXPECT_EQ(system.GetLock(), lock);
    EXPECT_EQ(lock->GetLockedReferenceCount(), 2);
    EXPECT_EQ(system.GetBlockAllocator().GetPoolCount(), 1);
    EXPECT_FALSE(system.GetBlockAllocator().HasParentFallback());
    system.Finalize();
    EXPECT_EQ(lock->GetLockedReferenceCount(), 1);
    CLockObject* holder = lock;
    ReleaseFixedSizeAllocators(&holder);
    EXPECT_EQ(holder, nullptr);
}

TEST(BehaviorTreeNoSystemTest, InitialiseFailsWithoutAnyAllocator) {
    ASSERT_EQ(GetSystem(), nullptr);
    CBehaviorTreeSystemSettings settings;
    EXPECT_FALSE(CBehaviorTreeSystem::GetInstance().Initialize(settings));
    EXPECT_FALSE(CBehaviorTreeSystem::GetInstance().IsInitialized());
}

TEST_F(BehaviorTreeTest, TextsHaveStorageOnlyWithATextAllocator) {
    {
        CBehaviorTreeString text;
        EXPECT_EQ(text.GetStorage(), nullptr);
        EXPECT_EQ(text.GetCapacity(), 0);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_STREQ(text.GetText(), "");
        text.AppendFormat("ignored %d", 1);
        EXPECT_TRUE(text.IsEmpty());
    }
    CBehaviorTreeSystemSettings settings;
    settings.textAllocator = m_heap;
    CBehaviorTreeSystem& system = CBehaviorTreeSystem::GetInstance();
    ASSERT_TRUE(system.Initialize(settings));
    CBehaviorTreeString text;
    ASSERT_NE(text.GetStorage(), nullptr);
    EXPECT_EQ(text.GetCapacity(), 4);
    EXPECT_EQ(m_heap->GetBlockTag(text.GetStorage()), kBehaviorTreeAllocationTag);
    EXPECT_TRUE(text.IsEmpty());

    // Capacity 4 holds "a" in place (1 + 2 <= 4), not "ab".
    text.AppendFormat("%c", 'a');
    EXPECT_EQ(text.GetCapacity(), 4);
    text.AppendFormat("%s", "bc");
    EXPECT_STREQ(text.GetText(), "abc");
    EXPECT_EQ(text.GetCapacity(), (4 + 2 + 1) * 2);
    text.AssignFormat("%d-%d", 10, 20);
    EXPECT_STREQ(text.GetText(), "10-20");
    EXPECT_EQ(text.GetCapacity(), 14);
    const std::string longText(9000, 'x');
    text.AssignFormat("%s", longText.c_str());
    EXPECT_EQ(std::strlen(text.GetText()), kBehaviorTreeFormatBufferSize - 1);
    text.Clear();
    EXPECT_TRUE(text.IsEmpty());

    // Destroyed after Finalize: the storage is kept by the text and nothing is freed; give it back by hand.
    auto* late = new CBehaviorTreeString();
    const char* storage = late->GetStorage();
    system.Finalize();
    delete late;
    m_heap->Free(const_cast<char*>(storage));
    // `text` will free nothing at the end of the scope either.
    m_heap->Free(const_cast<char*>(text.GetStorage()));
}

} // namespace
