// Output status, platform engine and restart need from the system's mixer graph.
#include "engine/sound/output/output_status.h"

#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {

EQHSLOutputStatus QHSLGetOutputStatus(CQHSLMixerGraph* graph) {
    CQHSLXAudio2Engine* engine = graph != nullptr ? graph->Engine() : nullptr;
    if (engine == nullptr) {
        return EQHSLOutputStatus::NoOutput;
    }
    if (engine->HasCriticalError()) {
        return EQHSLOutputStatus::CriticalError;
    }
    return engine->IsHealthy() ? EQHSLOutputStatus::Running : EQHSLOutputStatus::NotHealthy;
}

plat::CAudioEngine* QHSLGetPlatformEngine(CQHSLMixerGraph* graph) {
    return graph != nullptr && graph->Engine() != nullptr ? graph->Engine()->Platform() : nullptr;
}

bool QHSLCheckOutputRestart(CQHSLMixerGraph* graph, bool defaultDeviceChanged,
                            std::atomic<std::uint8_t>* sticky) {
    CQHSLXAudio2Engine* engine = graph != nullptr ? graph->Engine() : nullptr;
    if (defaultDeviceChanged || (engine != nullptr && !engine->IsHealthy())) {
        sticky->store(1, std::memory_order_release);
    }
    return sticky->load(std::memory_order_acquire) != 0;
}

} // namespace qhgl
