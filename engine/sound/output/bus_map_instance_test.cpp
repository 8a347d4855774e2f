// Tests of bus-map instances over their ramp tasks: states folded from the tasks, stepping into a batch of
// limited capacity, stopping one task, and pausing through the system's half.
#include "engine/sound/output/bus_map_instance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DetectorChunk() {
    Bytes chunk(40);
    const std::uint32_t head[7] = {0x6d8c8f46, 40, 0, 0, kQHSLRampDetector, 32, 8};
    std::memcpy(chunk.data(), head, sizeof head);
    return chunk;
}

struct Tasks {
    explicit Tasks(std::uint32_t count) : storage(count, Bytes(sizeof(CQHSLBusRamp) + 16)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            CQHSLBusRamp* ramp = nullptr;
            CQHSLBusRamp::Create(chunk.data(), static_cast<std::uint32_t>(chunk.size()), 48000, &instance, i,
                                 0, 1.0f, storage[i].data(), &ramp);
            instance.AddTask(ramp);
        }
    }
    Bytes chunk = DetectorChunk();
    std::vector<Bytes> storage;
    CQHSLBusMapInstance instance{nullptr};
};

TEST(SoundBusMapInstance, StatesFoldFromTheTasksAndBatchesHaveTheirCapacity) {
    Tasks none(0);
    none.instance.StartTasks();
    EXPECT_EQ(none.instance.StopTasks(false), CQHSLBusMapInstance::Finished);
    std::uint32_t count = 9;
    EXPECT_EQ(none.instance.StepTasks(480, nullptr, 0, &count), CQHSLBusMapInstance::Finished);
    EXPECT_EQ(count, 0u);

    Tasks five(5);
    EXPECT_EQ(five.instance.StartTasks(), 1u);
    QHSLRampWorkItem items[4];
    EXPECT_EQ(five.instance.StepTasks(480, items, 4, &count), CQHSLBusMapInstance::Running);
    EXPECT_EQ(count, 4u);
    for (const QHSLRampWorkItem& item : items) {
        EXPECT_NE(item.object, nullptr);
    }
    // Pauses reach the tasks at a pass boundary.
    five.instance.Pause();
    five.instance.StagePauses();
    five.instance.ApplyPauses();
    EXPECT_TRUE(five.instance.FirstTask()->IsPaused());
    five.instance.Resume();
    five.instance.StagePauses();
    five.instance.ApplyPauses();
    EXPECT_FALSE(five.instance.FirstTask()->IsPaused());
    EXPECT_EQ(five.instance.StopTasks(true), CQHSLBusMapInstance::Finished);
}

TEST(SoundBusMapInstance, StoppingOneTaskAndCategoryLinks) {
    Tasks created(3);
    for (CQHSLBusRamp* task = created.instance.FirstTask(); task != nullptr; task = task->m_nextTask) {
        if (task->ChildIndex() != 1) {
            task->Stop(true);
        }
    }
    // State 0: the other tasks report 2, so the stopped task's own answer does not matter.
    EXPECT_EQ(created.instance.StopTask(1, false), CQHSLBusMapInstance::Finished);

    Tasks running(2);
    running.instance.StartTasks();
    EXPECT_EQ(running.instance.StopTask(0, true), CQHSLBusMapInstance::Running); // task 1 still runs
    EXPECT_EQ(running.instance.FinishTasks(), CQHSLBusMapInstance::Running);

    // Pausing through the system's half reaches every task.
    running.instance.Pause();
    EXPECT_TRUE(running.instance.IsPaused());
    running.instance.StagePauses();
    running.instance.ApplyPauses();
    for (CQHSLBusRamp* task = running.instance.FirstTask(); task != nullptr; task = task->m_nextTask) {
        EXPECT_TRUE(task->IsPaused());
    }
    running.instance.Resume();
    EXPECT_FALSE(running.instance.IsPaused());
}

} // namespace
} // namespace qhgl
