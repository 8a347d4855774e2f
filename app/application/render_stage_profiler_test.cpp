// The render-stage profiler as construction leaves it, and how a timing record takes its durations.
#include "app/application/render_stage_profiler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RenderStageProfiler, ConstructionLeavesItSwitchedOffWithEveryRecordNamedAndRated) {
    const CRenderStageProfiler profiler(10'000'000, 1'000);
    EXPECT_EQ(profiler.GetOptions(), 0u);
    EXPECT_EQ(profiler.GetRequestWord(), 0xFFFFFFFFu);
    EXPECT_FALSE(profiler.IsStageTimingActive());
    EXPECT_FALSE(profiler.IsCheckpointTimingActive());
    EXPECT_EQ(profiler.GetTimedStageCount(), 25u);
    EXPECT_EQ(profiler.GetCurrentStage(), -1);
    EXPECT_EQ(profiler.GetStageStart(), 0u);
    EXPECT_EQ(profiler.GetCheckpointCounter(), -1);
    for (uint32_t i = 0; i < CRenderStageProfiler::kCheckpointCount; ++i) {
        EXPECT_EQ(profiler.GetCheckpointName(i), nullptr);
    }
    for (uint32_t i = 0; i < CRenderStageProfiler::kCheckpointResultBytes; ++i) {
        ASSERT_EQ(profiler.GetCheckpointResults()[i], 0u);
    }
    for (uint32_t i = 0; i < CRenderStageProfiler::kRecordCount; ++i) {
        const S_STAGE_TIMING_RECORD& record = profiler.Record(i);
        EXPECT_EQ(record.rate, i % 2 == 0 ? 10'000'000u : 1'000u) << i;
        EXPECT_EQ(record.name, CRenderStageProfiler::StageDisplayName(i / 2)) << i;
        ASSERT_NE(record.name, nullptr);
        EXPECT_EQ(std::strlen(record.name), 15u) << i;
        EXPECT_EQ(record.lock, 0u);
        EXPECT_EQ(record.longest, 0u);
        EXPECT_EQ(record.shortest, ~0ull);
        EXPECT_EQ(record.count, 0u);
        EXPECT_EQ(record.mean, 0.0);
    }
    EXPECT_STREQ(CRenderStageProfiler::StageDisplayName(11), "DeferredShading");
    EXPECT_STREQ(CRenderStageProfiler::StageEndNode(2), "EndScene_Shadowmap");
    EXPECT_STREQ(CRenderStageProfiler::StageEndNode(25), "Transfer_S3D_Target");
    EXPECT_EQ(CRenderStageProfiler::StageDisplayName(26), nullptr);
}

TEST(RenderStageProfiler, ARecordsMeanMovesOnlyWithTheFirstAndEveryTenthFurtherSample) {
    S_STAGE_TIMING_RECORD record;
    record.AddSample(40);
    // The first sample sets both bounds and the mean.
    EXPECT_EQ(record.longest, 40u);
    EXPECT_EQ(record.shortest, 40u);
    EXPECT_EQ(record.mean, 40.0);
    for (uint64_t ticks = 11; ticks <= 19; ++ticks) {
        record.AddSample(ticks);
        EXPECT_EQ(record.mean, 40.0) << "sample " << record.count;
    }
    EXPECT_EQ(record.count, 10u);
    EXPECT_EQ(record.shortest, 11u);
    EXPECT_EQ(record.longest, 40u);
    // The 11th sample overwrites position 0 and the mean is taken over the ten stored samples.
    record.AddSample(100);
    EXPECT_EQ(record.samples[0], 100u);
    EXPECT_EQ(record.mean, (100.0 + 135.0) / 10.0);
    EXPECT_EQ(record.longest, 100u);
    record.AddSample(1);
    EXPECT_EQ(record.samples[1], 1u);
    EXPECT_EQ(record.mean, (100.0 + 135.0) / 10.0);
    EXPECT_EQ(record.shortest, 1u);
    EXPECT_EQ(record.lock, 0u);
}

} // namespace
