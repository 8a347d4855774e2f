// Task-graph slots are the engine's: found by engine and by worker, replaced and withdrawn.
#include "engine/script/hostfunctions/base/task_graph_slots.h"

#include "engine/framework/engine.h"
#include "engine/framework/task_scheduler.h"
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

namespace wexo::base {
namespace {

TEST(TaskGraphSlotsTest, AttachFindDetach) {
    qhgl::test::CTestAllocator heap;
    CEngine first{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CEngine second{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    S_TASK_GRAPH_SLOTS slots[2];
    EXPECT_FALSE(AttachTaskGraphSlots(nullptr, &slots[0]));
    EXPECT_EQ(FindTaskGraphSlots(&first), nullptr);
    ASSERT_TRUE(AttachTaskGraphSlots(&first, &slots[0]));
    ASSERT_TRUE(AttachTaskGraphSlots(&second, &slots[1]));
    EXPECT_EQ(first.GetTaskGraphSlots(), &slots[0]) << "kept on the engine";
    EXPECT_EQ(FindTaskGraphSlots(&second), &slots[1]);

    // A worker reaches its scheduler's engine, or its own without a scheduler.
    CWorkerContext worker;
    worker.m_engine = &first;
    EXPECT_EQ(FindTaskGraphSlots(&worker), &slots[0]);
    CTaskScheduler scheduler(&second);
    worker.m_scheduler = &scheduler;
    EXPECT_EQ(FindTaskGraphSlots(&worker), &slots[1]);
    EXPECT_EQ(FindTaskGraphSlots(static_cast<const CWorkerContext*>(nullptr)), nullptr);

    ASSERT_TRUE(AttachTaskGraphSlots(&first, &slots[1]));
    EXPECT_EQ(FindTaskGraphSlots(&first), &slots[1]) << "replaced";
    ASSERT_TRUE(AttachTaskGraphSlots(&first, nullptr));
    EXPECT_EQ(FindTaskGraphSlots(&first), nullptr);
    AttachTaskGraphSlots(&second, nullptr);
}

} // namespace
} // namespace wexo::base
