// The render-stage profiler's stage table, construction and timing records.
#include "app/application/render_stage_profiler.h"

#include <atomic>
#include <cstring>

#include "engine/core/spin_lock.h"

namespace {

struct S_STAGE {
    const char* displayName;
    const char* endNode;
};

// The display names are padded to 15 characters; the last stage has records but is never timed.
constexpr S_STAGE kStages[CRenderStageProfiler::kStageCount] = {
    {"SkyAmbient     ", "SkyAmbient"},
    {"Grass, Wind    ", "Update_Tree2Wind"},
    {"ShadowMap      ", "EndScene_Shadowmap"},
    {"LL_ShadowMap   ", "RSM"},
    {"DecalCulling   ", "LAS_Culling"},
    {"GBuffer        ", "EndScene_GBuffer"},
    {"Decal          ", "Ripple"},
    {"SSAO           ", "EndScene_SSAO"},
    {"Occlusion      ", "EndScene_DO"},
    {"LightCulling   ", "LL_Culling"},
    {"VolumetricFog  ", "Update_VFog"},
    {"DeferredShading", "Deferred_Tsbda"},
    {"S4             ", "ApplyS4"},
    {"PreRefraction  ", "CopyScene_ForRr"},
    {"Ocean          ", "Deferred_Ocn"},
    {"Sky            ", "Sky_Star_Cloud"},
    {"Fog            ", "Fog"},
    {"RLR            ", "MRLR"},
    {"TsbSpecular    ", "TsbSpec"},
    {"Refraction     ", "EndCheckSkip_Rr"},
    {"AlphaModel     ", "Forward_Model"},
    {"Effect         ", "Effect"},
    {"PostEffect     ", "PE"},
    {"UI_ZTEST       ", "SSL_ZTEST"},
    {"UI             ", "SSL"},
    {"Reprojection   ", "Transfer_S3D_Target"},
};

} // namespace

void S_STAGE_TIMING_RECORD::AddSample(uint64_t ticks) {
    qhgl::SpinLockAcquire(&lock);
    const auto position = static_cast<uint32_t>(count % kSampleCount);
    samples[position] = ticks;
    longest = ticks > longest ? ticks : longest;
    shortest = ticks < shortest ? ticks : shortest;
    ++count;
    if (position == 0) {
        const uint64_t stored = count < kSampleCount ? count : kSampleCount;
        double sum = 0.0;
        for (uint64_t i = 0; i < stored; ++i) {
            sum += static_cast<double>(samples[i]);
        }
        mean = sum / static_cast<double>(stored);
    }
    qhgl::AtomicTakeFlag(&lock);
}

CRenderStageProfiler::CRenderStageProfiler(uint64_t processorRate, uint64_t gpuRate) {
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        for (uint32_t clock = 0; clock < 2; ++clock) {
            S_STAGE_TIMING_RECORD& record = m_records[stage * 2 + clock];
            qhgl::SpinLockAcquire(&record.lock);
            record.rate = clock == 0 ? processorRate : gpuRate;
            record.longest = 0;
            record.shortest = ~0ull;
            record.count = 0;
            record.mean = 0.0;
            record.name = kStages[stage].displayName;
            qhgl::AtomicTakeFlag(&record.lock);
        }
    }
    m_checkpointResults.fill(0);
}

const char* CRenderStageProfiler::StageDisplayName(uint32_t stage) {
    return stage < kStageCount ? kStages[stage].displayName : nullptr;
}

const char* CRenderStageProfiler::StageEndNode(uint32_t stage) {
    return stage < kStageCount ? kStages[stage].endNode : nullptr;
}

void CRenderStageProfiler::BeginFrame(IStageProfilerDevice& device, uint64_t processorNow) {
    const uint32_t enabled = std::atomic_ref<uint32_t>(m_request).load(std::memory_order_acquire);
    m_stageTimingActive = (m_options & enabled & kStageTiming) != 0 ? 1 : 0;
    if (m_stageTimingActive != 0) {
        m_currentStage = 0;
        device.IssueTimestamp(16);
        m_stageStart = processorNow;
        device.BeginEvent(kStages[0].displayName);
    }
    m_checkpointTimingActive = (m_options & enabled & kCheckpointTiming) != 0 ? 1 : 0;
    if (m_checkpointTimingActive != 0) {
        m_checkpointCounter = 0;
    }
}

void CRenderStageProfiler::NodeDone(IStageProfilerDevice& device, const char* nodeName,
                                    uint64_t processorNow) {
    if (nodeName == nullptr || nodeName[0] == '\0') {
        return;
    }
    const auto stage = static_cast<uint32_t>(m_currentStage);
    if (m_stageTimingActive != 0 && m_currentStage >= 0 && stage < m_timedStages &&
        std::strcmp(nodeName, kStages[stage].endNode) == 0) {
        m_records[stage * 2].AddSample(processorNow - m_stageStart);
        m_stageStart = processorNow;
        device.IssueTimestamp(stage + 17);
        const uint64_t start = device.ReadTimestamp(stage + 16);
        const uint64_t end = device.ReadTimestamp(stage + 17);
        const uint64_t frequency = device.TimestampFrequency();
        S_STAGE_TIMING_RECORD& gpu = m_records[stage * 2 + 1];
        qhgl::SpinLockAcquire(&gpu.lock);
        gpu.rate = frequency;
        qhgl::AtomicTakeFlag(&gpu.lock);
        gpu.AddSample(end - start);
        m_currentStage = static_cast<int32_t>(stage + 1);
        device.EndEvent();
        if (stage + 1 < m_timedStages) {
            device.BeginEvent(kStages[stage + 1].displayName);
        }
    }
    if (m_checkpointTimingActive != 0 && m_checkpointCounter >= 0 &&
        static_cast<uint32_t>(m_checkpointCounter) < kCheckpointCount &&
        std::strcmp(nodeName, m_checkpointNames[m_checkpointCounter]) == 0) {
        const auto step = static_cast<uint32_t>(m_checkpointCounter);
        if (step % 2 == 0) {
            device.BeginStatistics(step / 2);
        } else {
            device.EndStatistics(step / 2);
        }
        m_checkpointCounter = static_cast<int32_t>(step + 1);
    }
}

void CRenderStageProfiler::EndFrameEvents(IStageProfilerDevice& device) {
    if (m_stageTimingActive != 0 && m_currentStage >= 0 &&
        static_cast<uint32_t>(m_currentStage) < m_timedStages) {
        device.EndEvent();
    }
}

void CRenderStageProfiler::CollectStatistics(IStageProfilerDevice& device) {
    if (m_checkpointTimingActive == 0 || m_checkpointCounter < 0) {
        return;
    }
    uint64_t results[2][11] = {};
    const uint32_t completed = static_cast<uint32_t>(m_checkpointCounter) / 2;
    for (uint32_t query = 0; query < completed && query < 2; ++query) {
        device.ReadStatistics(query, results[query]);
    }
    static_assert(sizeof(results) == kCheckpointResultBytes);
    std::memcpy(m_checkpointResults.data(), results, sizeof(results));
}
