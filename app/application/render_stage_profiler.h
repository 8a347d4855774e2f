// The application renderer's render-stage profiler: 26 named stages, each timed on the processor clock and
// with GPU timestamps, and the timing record a stage's durations go into.
#pragma once

#include <array>
#include <cstdint>

// What the profiler asks of the graphics device: timestamp queries, named GPU profiling events and
// pipeline statistics queries (eleven counters in the device's order).
class IStageProfilerDevice {
public:
    virtual ~IStageProfilerDevice() = default;
    virtual void IssueTimestamp(uint32_t query) = 0;
    virtual uint64_t ReadTimestamp(uint32_t query) = 0;
    virtual uint64_t TimestampFrequency() = 0;
    virtual void BeginEvent(const char* name) = 0;
    virtual void EndEvent() = 0;
    virtual void BeginStatistics(uint32_t query) = 0;
    virtual void EndStatistics(uint32_t query) = 0;
    virtual void ReadStatistics(uint32_t query, uint64_t counters[11]) = 0;
};

// One stage's durations on one clock, updated under its own spin lock.
struct S_STAGE_TIMING_RECORD {
    static constexpr uint32_t kSampleCount = 10;

    uint32_t lock = 0;
    uint64_t rate = 0; // ticks per second
    uint64_t longest = 0;
    uint64_t shortest = ~0ull;
    uint64_t count = 0;
    double mean = 0.0;
    uint64_t samples[kSampleCount] = {};
    const char* name = nullptr;

    // Stores the duration at position count mod 10 and updates longest, shortest and count; the mean is
    // recomputed when the duration went to position 0, over the stored samples.
    void AddSample(uint64_t ticks);
};

class CRenderStageProfiler {
public:
    static constexpr uint32_t kStageCount = 26;
    static constexpr uint32_t kTimedStageCount = 25;
    static constexpr uint32_t kRecordCount = kStageCount * 2;
    static constexpr uint32_t kCheckpointCount = 4;
    static constexpr uint32_t kCheckpointResultBytes = 176;

    // Options bits: both are active in a frame only when the request word has the same bit.
    static constexpr uint32_t kCheckpointTiming = 1u << 0;
    static constexpr uint32_t kStageTiming = 1u << 1;

    // Every record takes its clock's rate and its stage's display name; the profiler stays switched off.
    CRenderStageProfiler(uint64_t processorRate, uint64_t gpuRate);

    // Stage i's display name (padded to 15 characters) and the render node that ends it.
    static const char* StageDisplayName(uint32_t stage);
    static const char* StageEndNode(uint32_t stage);

    // Decides once per frame whether stages and checkpoints are timed; with stage timing opens stage 0
    // (its timestamp, the processor clock and its GPU event).
    void BeginFrame(IStageProfilerDevice& device, uint64_t processorNow);
    // A render node has run: the stage it ends is sampled and the next opened; a checkpoint node begins
    // or ends its statistics query. Nodes are compared by name; a node without a name matches nothing.
    void NodeDone(IStageProfilerDevice& device, const char* nodeName, uint64_t processorNow);
    // Before the renderer's own frame end: closes the GPU event of a stage the frame did not reach.
    void EndFrameEvents(IStageProfilerDevice& device);
    // After it: the statistics of the checkpoint pairs completed this frame replace the stored ones.
    void CollectStatistics(IStageProfilerDevice& device);

    // Who asks for timing is outside the profiler; the options word holds the requests.
    void SetOptions(uint32_t options) { m_options = options; }
    uint32_t GetOptions() const { return m_options; }
    uint32_t GetRequestWord() const { return m_request; }
    bool IsStageTimingActive() const { return m_stageTimingActive != 0; }
    bool IsCheckpointTimingActive() const { return m_checkpointTimingActive != 0; }
    uint32_t GetTimedStageCount() const { return m_timedStages; }
    int32_t GetCurrentStage() const { return m_currentStage; }
    uint64_t GetStageStart() const { return m_stageStart; }
    int32_t GetCheckpointCounter() const { return m_checkpointCounter; }
    const char* GetCheckpointName(uint32_t index) const { return m_checkpointNames[index]; }
    const uint8_t* GetCheckpointResults() const { return m_checkpointResults.data(); }
    // Record 2i times stage i on the processor clock, record 2i + 1 with GPU timestamps.
    S_STAGE_TIMING_RECORD& Record(uint32_t index) { return m_records[index]; }
    const S_STAGE_TIMING_RECORD& Record(uint32_t index) const { return m_records[index]; }

private:
    uint32_t m_options = 0;
    uint32_t m_request = ~0u;
    uint8_t m_stageTimingActive = 0;
    uint8_t m_checkpointTimingActive = 0;
    uint32_t m_timedStages = kTimedStageCount;
    int32_t m_currentStage = -1;
    uint64_t m_stageStart = 0;
    std::array<S_STAGE_TIMING_RECORD, kRecordCount> m_records{};
    int32_t m_checkpointCounter = -1;
    std::array<uint8_t, kCheckpointResultBytes> m_checkpointResults{};
    // Checkpoint 0 begins statistics query 0 and checkpoint 1 ends it; 2 and 3 do the same for query 1.
    const char* m_checkpointNames[kCheckpointCount] = {"ClearScene_Shadowmap", "RSM",
                                                       "BeginScene_GBuffer_TsbcaBack", "EndScene_HDR"};
};
