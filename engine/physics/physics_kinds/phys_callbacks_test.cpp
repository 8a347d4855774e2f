// The callback objects: bound pair functions, the wake listener's answers and the reference helpers.
#include "engine/physics/physics_kinds/phys_callbacks.h"

#include <gtest/gtest.h>

#include "engine/physics/rigid/phys_entity.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_CALLS {
    u64 args[3] = {};
};

u64 Record(void* owner, u64 x, u64 y, u64 z) {
    auto* calls = static_cast<S_CALLS*>(owner);
    calls->args[0] = x;
    calls->args[1] = y;
    calls->args[2] = z;
    return x + y + z;
}

TEST(PhysCallbacksTest, PairFunctionsCallTheirOwnerWithTheBoundWords) {
    S_CALLS calls;
    PhysPairFunctionoid one;
    EXPECT_EQ(one.Invoke(1, 2), 0u);
    EXPECT_TRUE(one.Bind(&calls, &Record, 10));
    EXPECT_EQ(one.Invoke(1, 2), 13u);
    EXPECT_EQ(calls.args[0], 10u);
    EXPECT_EQ(calls.args[2], 2u);
    EXPECT_EQ(one.GetBoundArgument(0).data, &one.boundWord);
    EXPECT_EQ(one.GetBoundArgument(0).size, 8u);
    EXPECT_EQ(one.GetBoundArgument(1).data, nullptr);
    PhysPairFunctionoid copy;
    one.CopyTo(&copy);
    EXPECT_EQ(copy.Invoke(0, 0), 10u);
    EXPECT_EQ(one.Unbind(), 0u);
    EXPECT_EQ(one.owner, nullptr);

    PhysPairFunctionoid2 two;
    two.Bind(&calls, &Record, 5);
    two.boundWord2 = 7;
    EXPECT_EQ(two.Invoke(100, 999), 112u);
    EXPECT_EQ(calls.args[1], 7u);
    EXPECT_EQ(calls.args[2], 100u);
    EXPECT_EQ(two.GetBoundArgument(1).data, &two.boundWord2);
    EXPECT_EQ(two.GetBoundArgument(2).data, nullptr);
    EXPECT_EQ(two.GetBoundArgument(2).size, 0u);
}

TEST(PhysCallbacksTest, WakeListenerAnswers) {
    alignas(qhgl::CPhysEntity) unsigned char storage[3][sizeof(qhgl::CPhysEntity)];
    auto* watched = reinterpret_cast<qhgl::CPhysEntity*>(storage[0]);
    auto* other = reinterpret_cast<qhgl::CPhysEntity*>(storage[1]);
    auto* third = reinterpret_cast<qhgl::CPhysEntity*>(storage[2]);
    CPhysWakeListener listener;
    EXPECT_EQ(listener.word, 1u);
    EXPECT_EQ(listener.mask, ~u64{0});
    EXPECT_EQ(listener.Notify(0, watched, other), 0u);
    listener.watchedBody = watched;
    listener.wakeDepth = 3;
    EXPECT_NE(listener.Notify(0, other, third), 0u);
    EXPECT_EQ(listener.lastWoken, nullptr);
    EXPECT_NE(listener.Notify(0, watched, nullptr), 0u);
    EXPECT_EQ(listener.lastWoken, nullptr);
    // Without an engine to find the other body's object, its depth is the listener's.
    EXPECT_NE(listener.Notify(0, other, watched), 0u);
    EXPECT_EQ(listener.lastWoken, other);
    EXPECT_EQ(listener.lastDepth, 3);
}

TEST(PhysCallbacksTest, BlockHelpers) {
    qhgl::test::CTestAllocator heap;
    void* block = ReallocateBlock(&heap, nullptr, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.LastTag(), 0x3069u);
    FreeBlockIfSet(&heap, block);
    FreeBlockIfSet(&heap, nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
    S_PHYS_REFERENCE_HOLDER holder{9, nullptr};
    ResetReferenceHolder(&holder, nullptr, nullptr);
    EXPECT_EQ(holder.word, 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
