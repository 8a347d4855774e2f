// Category fade stages, their application to the level ramp, the level reports and the route levels.
#include "engine/sound/core/category_level.h"

#include <algorithm>
#include <cmath>

namespace qhgl {

QHSLResult QHSLCategoryLevel::FadeTo(float target, float seconds, std::uint32_t requestId) {
    if (!(target >= 0.0f && target <= 1.0f) || !(seconds >= 0.0f)) {
        return kQHSLBadArgument;
    }
    if (request.target == target && (request.flags & 1u) != 0 && request.timeOrRate == 0.0f) {
        return kQHSLOk;
    }
    request.target = target;
    request.timeOrRate = seconds;
    request.flags = (request.flags & ~kQHSLFadeModeMask) | kQHSLFadeModeTime;
    request.id = requestId;
    return kQHSLOk;
}

QHSLResult QHSLCategoryLevel::FadeAtRate(float target, float rate, std::uint32_t requestId) {
    if (!(target >= 0.0f && target <= 1.0f) || !(rate > 0.0f)) {
        return kQHSLBadArgument;
    }
    if (request.target == target && (request.flags & 1u) != 0 && request.timeOrRate == 0.0f) {
        return kQHSLOk;
    }
    request.target = target;
    request.timeOrRate = rate;
    request.flags = (request.flags & ~kQHSLFadeModeMask) | kQHSLFadeModeRate;
    request.id = requestId;
    return kQHSLOk;
}

QHSLResult QHSLCategoryLevel::Finish() {
    request.flags |= kQHSLFadeFinish;
    return kQHSLOk;
}

QHSLResult QHSLCategoryLevel::Pause() {
    request.flags = (request.flags & ~kQHSLFadeResume) | kQHSLFadePause;
    return kQHSLOk;
}

QHSLResult QHSLCategoryLevel::Resume() {
    request.flags = (request.flags & ~kQHSLFadePause) | kQHSLFadeResume;
    return kQHSLOk;
}

void QHSLCategoryLevel::HandOver() {
    const std::uint32_t mode = request.flags & kQHSLFadeModeMask;
    if (mode == kQHSLFadeModeTime || mode == kQHSLFadeModeRate) {
        if (!(staged.target == request.target && (staged.flags & 1u) != 0 && staged.timeOrRate == 0.0f)) {
            staged.target = request.target;
            staged.timeOrRate = request.timeOrRate;
            staged.flags = mode;
        }
        staged.id = request.id;
    }
    if (staged.id != 0 && staged.id == request.id) {
        if ((request.flags & kQHSLFadeFinish) != 0) {
            if ((staged.flags & kQHSLFadeModeMask) != 0) {
                staged.timeOrRate = 0.0f;
            } else {
                staged.flags |= kQHSLFadeFinish;
            }
        }
        if ((request.flags & kQHSLFadePause) != 0) {
            staged.flags = (staged.flags | kQHSLFadePause) & ~kQHSLFadeResume;
        }
        if ((request.flags & kQHSLFadeResume) != 0) {
            staged.flags = (staged.flags | kQHSLFadeResume) & ~kQHSLFadePause;
        }
    }
    request.flags = 0;
}

void QHSLCategoryLevel::Complete() {
    if (request.id == staged.id) {
        request.id = 0;
    }
    staged.id = 0;
}

void QHSLCategoryLevel::JumpToTarget() {
    ramp.value = ramp.start = ramp.target = staged.target;
    ramp.elapsed = 0;
    ramp.length = 0;
    published = staged.target;
    emitted = false;
    paused = false;
    Complete();
}

void QHSLCategoryLevel::BeginRamp(float seconds, std::uint32_t sampleRate) {
    const double frames = static_cast<double>(sampleRate) * seconds;
    ramp.Begin(ramp.value, staged.target, static_cast<std::uint32_t>(std::min(frames, 4294967295.0)));
    emitted = false;
    paused = false;
}

void QHSLCategoryLevel::StepFade(std::uint32_t sampleRate) {
    const std::uint32_t mode = staged.flags & kQHSLFadeModeMask;
    const bool finish = (staged.flags & kQHSLFadeFinish) != 0;
    if (mode == kQHSLFadeModeTime) {
        if (finish || !(staged.timeOrRate > 0.0f)) {
            JumpToTarget();
        } else {
            BeginRamp(staged.timeOrRate, sampleRate);
        }
    } else if (mode == kQHSLFadeModeRate) {
        const float t = finish || !(staged.timeOrRate > 0.0f)
                            ? 0.0f
                            : std::fabs(staged.target - ramp.value) / staged.timeOrRate;
        if (t <= 0.0f) {
            JumpToTarget();
        } else {
            BeginRamp(t, sampleRate);
        }
    } else if (staged.id != 0 && ramp.length == 0) {
        Complete();
    }
    published = ramp.value;
    // A finish ends a running fade too: waiting for the ramp to end first would make it do nothing.
    if (staged.id != 0 && staged.id == request.id && (staged.flags & kQHSLFadeFinish) != 0) {
        JumpToTarget();
    }
    if ((staged.flags & kQHSLFadePause) != 0) {
        paused = true;
    } else if ((staged.flags & kQHSLFadeResume) != 0) {
        paused = false;
    }
    staged.flags = 0;
}

bool QHSLCategoryLevel::StepLevel(std::uint32_t frames, QHSLFaderChange* out) {
    if (paused) {
        return false;
    }
    const bool running = ramp.length != 0;
    float value;
    if (running) {
        value = ramp.Step(frames) * scale;
    } else {
        if (emitted) {
            return false;
        }
        value = ramp.value * scale;
    }
    output = value;
    if (out != nullptr) {
        *out = {id, value};
        if (!running) {
            emitted = true;
        }
    }
    return true;
}

bool QHSLStepRoute(QHSLRouteLevel* route, std::uint32_t mask, std::uint32_t frames) {
    const float peak = *route->peak;
    const float step = route->rampFrames != 0
                           ? static_cast<float>(frames) * peak / static_cast<float>(route->rampFrames)
                           : 0.0f;
    float target;
    if ((mask & route->triggerMask) != 0) {
        target = route->rampFrames == 0 ? peak : std::min(peak, route->current + step);
    } else if (route->releaseEnabled != 0 && route->rampFrames != 0) {
        target = std::max(0.0f, route->current - step);
    } else {
        target = 0.0f;
    }
    if (target == route->current) {
        return false;
    }
    route->current = target;
    return true;
}

} // namespace qhgl
