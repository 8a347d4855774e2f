// The render-stage profiler as construction leaves it, and how a timing record takes its durations.
#include "app/application/render_stage_profiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    EXPECT_STREQ(profiler.GetCheckpointName(0), "ClearScene_Shadowmap");
    EXPECT_STREQ(profiler.GetCheckpointName(3), "EndScene_HDR");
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

// A device whose timestamp query n reads 1000 + 100 n and whose statistics query k counts k + 1 in every
// counter; it writes down what the profiler asked of it.
class CScriptedDevice final : public IStageProfilerDevice {
public:
    void IssueTimestamp(uint32_t query) override { calls.push_back("ts " + std::to_string(query)); }
    uint64_t ReadTimestamp(uint32_t query) override { return 1000 + 100 * uint64_t{query}; }
    uint64_t TimestampFrequency() override { return 5000; }
    void BeginEvent(const char* name) override { calls.push_back(std::string("begin ") + name); }
    void EndEvent() override { calls.push_back("end"); }
    void BeginStatistics(uint32_t query) override { calls.push_back("stats+ " + std::to_string(query)); }
    void EndStatistics(uint32_t query) override { calls.push_back("stats- " + std::to_string(query)); }
    void ReadStatistics(uint32_t query, uint64_t counters[11]) override {
        for (int i = 0; i < 11; ++i) {
            counters[i] = query + 1;
        }
    }
    std::vector<std::string> calls;
};

TEST(RenderStageProfiler, SwitchedOffItAsksNothingOfTheDevice) {
    CRenderStageProfiler profiler(1000, 1000);
    CScriptedDevice device;
    profiler.BeginFrame(device, 10);
    profiler.NodeDone(device, "SkyAmbient", 20);
    profiler.NodeDone(device, "ClearScene_Shadowmap", 30);
    profiler.EndFrameEvents(device);
    profiler.CollectStatistics(device);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(profiler.Record(0).count, 0u);
}

TEST(RenderStageProfiler, StagesAreTimedOnlyWhileTheFramePassesTheirEndNodesInOrder) {
    CRenderStageProfiler profiler(1000, 1000);
    profiler.SetOptions(CRenderStageProfiler::kStageTiming);
    CScriptedDevice device;
    profiler.BeginFrame(device, 100);
    profiler.NodeDone(device, "SkyAmbient", 130);
    profiler.NodeDone(device, nullptr, 140);              // a node without a name
    profiler.NodeDone(device, "EndScene_Shadowmap", 150); // ends stage 2 while stage 1 is open: nothing
    profiler.EndFrameEvents(device);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"ts 16", "begin SkyAmbient     ", "ts 17", "end",
                                                      "begin Grass, Wind    ", "end"}));
    // Stage 0: processor ticks 100 to 130; GPU timestamps 16 and 17 read 2600 and 2700 at 5000 a second.
    EXPECT_EQ(profiler.Record(0).count, 1u);
    EXPECT_EQ(profiler.Record(0).samples[0], 30u);
    EXPECT_EQ(profiler.Record(1).samples[0], 100u);
    EXPECT_EQ(profiler.Record(1).rate, 5000u);
    EXPECT_EQ(profiler.Record(2).count, 0u);
    EXPECT_EQ(profiler.Record(4).count, 0u);
    EXPECT_EQ(profiler.GetCurrentStage(), 1);

    // A frame passing all 25 end nodes opens no event after the last, and the 26th stage is never timed.
    device.calls.clear();
    profiler.BeginFrame(device, 0);
    for (uint32_t stage = 0; stage < CRenderStageProfiler::kStageCount; ++stage) {
        profiler.NodeDone(device, CRenderStageProfiler::StageEndNode(stage), stage + 1);
    }
    profiler.EndFrameEvents(device);
    EXPECT_EQ(device.calls.back(), "end");
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "end"), 25);
    EXPECT_EQ(profiler.Record(2 * 24).count, 1u);
    EXPECT_EQ(profiler.Record(2 * 25).count, 0u);
}

TEST(RenderStageProfiler, CheckpointPairsReadTheirStatisticsAtTheFrameEnd) {
    CRenderStageProfiler profiler(1000, 1000);
    profiler.SetOptions(CRenderStageProfiler::kCheckpointTiming);
    CScriptedDevice device;
    profiler.BeginFrame(device, 0);
    profiler.NodeDone(device, "RSM", 1); // out of order: nothing
    profiler.NodeDone(device, "ClearScene_Shadowmap", 2);
    profiler.NodeDone(device, "RSM", 3);
    profiler.NodeDone(device, "BeginScene_GBuffer_TsbcaBack", 4);
    profiler.EndFrameEvents(device);
    profiler.CollectStatistics(device);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"stats+ 0", "stats- 0", "stats+ 1"}));
    uint64_t results[2][11];
    std::memcpy(results, profiler.GetCheckpointResults(), sizeof(results));
    EXPECT_EQ(results[0][0], 1u);
    EXPECT_EQ(results[0][10], 1u);
    EXPECT_EQ(results[1][0], 0u); // its pair did not complete
}

} // namespace
