// The render-stage profiler's stage table, construction and timing records.
#include "app/application/render_stage_profiler.h"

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
