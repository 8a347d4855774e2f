// Category level fades and route levels: fade commands pass from the host's request stage through the
// staged stage into the category's level ramp, one pass at a time; route levels rise while their trigger
// mask is active and fall afterwards.
#pragma once

#include <cstdint>

#include "engine/sound/core/linear_ramp.h"
#include "engine/sound/core/result.h"

namespace qhgl {

// Stage flags: bits 0-1 the mode (1 a target with a time, 2 a target with a rate), then pause, resume and
// finish now.
inline constexpr std::uint32_t kQHSLFadeModeTime = 1;
inline constexpr std::uint32_t kQHSLFadeModeRate = 2;
inline constexpr std::uint32_t kQHSLFadeModeMask = 3;
inline constexpr std::uint32_t kQHSLFadePause = 0x4;
inline constexpr std::uint32_t kQHSLFadeResume = 0x8;
inline constexpr std::uint32_t kQHSLFadeFinish = 0x10;

struct QHSLFadeStage {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    float target = 0.0f;
    float timeOrRate = 0.0f;
};

// One fader change the level step reports.
struct QHSLFaderChange {
    std::uint32_t id;
    float value;
};

struct QHSLCategoryLevel {
    std::uint32_t id = 0;
    float scale = 1.0f;
    QHSLLinearRamp ramp;
    float published = 1.0f;
    QHSLFadeStage request;
    QHSLFadeStage staged;
    bool emitted = false;
    bool paused = false;
    float output = 1.0f;

    // Request side: -1 for a target outside 0 to 1 or a negative time (a rate not above 0).
    QHSLResult FadeTo(float target, float seconds, std::uint32_t requestId);
    QHSLResult FadeAtRate(float target, float rate, std::uint32_t requestId);
    QHSLResult Finish();
    QHSLResult Pause();
    QHSLResult Resume();
    // The host-side update's hand-over from the request to the staged stage.
    void HandOver();
    // The update thread's application of the staged command (sample rate in frames per second).
    void StepFade(std::uint32_t sampleRate);
    // The update thread's level step over a pass of frames; true when the level changed (reported in out).
    bool StepLevel(std::uint32_t frames, QHSLFaderChange* out);

private:
    void JumpToTarget();
    void Complete();
    void BeginRamp(float seconds, std::uint32_t sampleRate);
};

struct QHSLRouteLevel {
    const float* peak;
    std::uint32_t triggerMask;
    std::uint32_t rampFrames;
    std::uint32_t releaseEnabled;
    float current;
};

// Rises toward the peak while the mask meets the trigger mask, falls (or drops to 0 without release)
// otherwise; true when the level changed.
bool QHSLStepRoute(QHSLRouteLevel* route, std::uint32_t mask, std::uint32_t frames);

} // namespace qhgl
