// The output's state as the system reports it: the status code, the platform engine, and the sticky need
// for a restart after the default device changed or the engine stopped being healthy.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {
class CAudioEngine;
}

namespace qhgl {

class CQHSLMixerGraph;

enum class EQHSLOutputStatus : std::uint32_t { Running = 0, CriticalError = 1, NotHealthy = 2, NoOutput = 3 };

EQHSLOutputStatus QHSLGetOutputStatus(CQHSLMixerGraph* graph);
// Null without a graph or engine.
plat::CAudioEngine* QHSLGetPlatformEngine(CQHSLMixerGraph* graph);
// Raises the sticky byte when the default device changed or the engine exists and is not healthy; answers
// the byte (cleared only when the output is configured again).
bool QHSLCheckOutputRestart(CQHSLMixerGraph* graph, bool defaultDeviceChanged,
                            std::atomic<std::uint8_t>* sticky);

} // namespace qhgl
