// Task-graph slots attached per engine: found by engine and by worker, replaced, detached, and refused
// once every place is taken.
#include "engine/script/hostfunctions/base/task_graph_slots.h"

#include "engine/framework/task_scheduler.h"

#include <gtest/gtest.h>

namespace wexo::base {
namespace {

TEST(TaskGraphSlotsTest, AttachFindDetach) {
    // Engines stand in by address only; the table never touches them.
    alignas(8) static char engines[9][8];
    auto engine = [&](int i) { return reinterpret_cast<CEngine*>(engines[i]); };
    S_TASK_GRAPH_SLOTS slots[9];
    EXPECT_FALSE(AttachTaskGraphSlots(nullptr, &slots[0]));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(AttachTaskGraphSlots(engine(i), &slots[i])) << i;
    }
    EXPECT_FALSE(AttachTaskGraphSlots(engine(8), &slots[8])) << "every place taken";
    EXPECT_EQ(FindTaskGraphSlots(engine(3)), &slots[3]);
    EXPECT_EQ(FindTaskGraphSlots(static_cast<const CEngine*>(engine(8))), nullptr);

    // A worker reaches its scheduler's engine, or its own without a scheduler.
    CWorkerContext worker;
    worker.m_engine = engine(5);
    EXPECT_EQ(FindTaskGraphSlots(&worker), &slots[5]);
    EXPECT_EQ(FindTaskGraphSlots(static_cast<const CWorkerContext*>(nullptr)), nullptr);

    ASSERT_TRUE(AttachTaskGraphSlots(engine(3), &slots[8]));
    EXPECT_EQ(FindTaskGraphSlots(engine(3)), &slots[8]) << "replaced";
    ASSERT_TRUE(AttachTaskGraphSlots(engine(3), nullptr));
    EXPECT_EQ(FindTaskGraphSlots(engine(3)), nullptr);
    EXPECT_TRUE(AttachTaskGraphSlots(engine(8), &slots[8])) << "the freed place is reused";
    for (int i = 0; i < 9; ++i) {
        AttachTaskGraphSlots(engine(i), nullptr);
    }
    EXPECT_EQ(FindTaskGraphSlots(engine(8)), nullptr);
}

} // namespace
} // namespace wexo::base
