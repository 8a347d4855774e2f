// Tests of the linear ramp and of the main-heap blocks' reports to the monitor.
#include "engine/sound/core/linear_ramp.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

TEST(SoundLinearRamp, StepsEndOnTheTarget) {
    QHSLLinearRamp ramp;
    ramp.Begin(0.0f, 1.0f, 4);
    EXPECT_EQ(ramp.Step(1), 0.25f);
    EXPECT_EQ(ramp.Step(1), 0.5f);
    EXPECT_EQ(ramp.Step(1), 0.75f);
    EXPECT_EQ(ramp.Step(1), 1.0f);
    EXPECT_EQ(ramp.length, 0u);
    EXPECT_EQ(ramp.Step(7), 1.0f); // no ramp: the value stays
    ramp.Begin(1.0f, -1.0f, 10);
    EXPECT_EQ(ramp.Step(50), -1.0f); // past the length in one step
    EXPECT_EQ(ramp.start, -1.0f);
}

TEST(SoundMainBlocks, ReportHeapUseAndFailures) {
    struct Recorder final : IQHSLMonitor {
        void ReportValues(std::uint32_t count, const QHSLValuePair* pairs) override {
            reports.emplace_back(pairs, pairs + count);
        }
        std::vector<std::vector<QHSLValuePair>> reports;
    } monitor;
    test::CTestSoundHeap heap;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.monitor = &monitor;
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    void* taken = system->AllocateMainBlock(64, 8, true);
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(monitor.reports.size(), 1u);
    ASSERT_EQ(monitor.reports[0].size(), 4u);
    EXPECT_EQ(monitor.reports[0][0].key, 0x856770ccu);
    EXPECT_EQ(monitor.reports[0][2].value, 1u); // one block in use
    heap.FailAfter(0);
    EXPECT_EQ(system->AllocateMainBlock(64, 8, true), nullptr);
    ASSERT_EQ(monitor.reports.size(), 2u);
    ASSERT_EQ(monitor.reports[1].size(), 1u);
    EXPECT_EQ(monitor.reports[1][0].key, 0xc9e039e2u);
    heap.FailAfter(-1);
    EXPECT_EQ(system->FreeMainBlock(taken), kQHSLOk);
    EXPECT_EQ(monitor.reports.size(), 3u);
    EXPECT_EQ(system->FreeMainBlock(taken), kQHSLBadArgument);
    EXPECT_EQ(monitor.reports.size(), 3u);
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundHeapReports, EachHeapReportsWithItsOwnTagsOrTheMainHeapsWhenShared) {
    struct Recorder final : IQHSLMonitor {
        void ReportValues(std::uint32_t count, const QHSLValuePair* pairs) override {
            keys.push_back(count == 4 ? pairs[0].key : pairs[0].key | 1u);
        }
        std::vector<std::uint32_t> keys;
    } monitor;
    test::CTestSoundHeap main;
    test::CTestSoundHeap objects;
    QHSLCreateDesc desc;
    desc.mainHeap = &main;
    desc.objectHeap = &objects;
    desc.monitor = &monitor;
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    void* a = system->AllocateObjectMemory(16);
    void* b = system->AllocateBankMemory(16); // the bank heap is the main heap
    objects.FailAfter(0);
    EXPECT_EQ(system->AllocateObjectMemory(16), nullptr);
    objects.FailAfter(-1);
    system->FreeObjectMemory(a);
    system->FreeBankMemory(b);
    const std::vector<std::uint32_t> expected = {0x262b94b6, 0x856770cc, 0x6aa45dcc | 1u, 0x262b94b6,
                                                 0x856770cc};
    EXPECT_EQ(monitor.keys, expected);
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl
