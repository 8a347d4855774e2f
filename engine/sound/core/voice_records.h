// How the voice operations check their values and record them in a voice's parameter block: shared by the
// operations on one voice, on the voices a selection mask picks and on the members of a voice group.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/sound/core/scene_attributes.h"
#include "engine/sound/core/voice.h"

namespace qhgl::detail {

inline bool IsLevel(float v) {
    return v >= 0.0f && v <= 1.0f; // NaN fails
}

inline bool IsTime(float v) {
    return v >= 0.0f; // +infinity passes, NaN fails
}

inline bool IsFrequency(float v) {
    return v == 0.0f || (v >= 20.0f && v <= 23500.0f);
}

inline bool IsPan(float v) {
    return v >= -1.0f && v <= 1.0f;
}

// A float as the monitor receives it: its bit pattern.
inline std::uint64_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A value with its fade time: stored and flagged unless both compare equal (a NaN never does).
inline void Record(float* value, float* time, float newValue, float newTime, std::uint32_t* dirty,
                   std::uint32_t bit) {
    if (*value == newValue && *time == newTime) {
        return;
    }
    *value = newValue;
    *time = newTime;
    *dirty |= bit;
}

inline void RecordIndexed(QHSLIndexedLevels& levels, std::uint32_t index, float level, float time) {
    std::uint32_t changed = levels.changed;
    Record(&levels.levels[index], &levels.times[index], level, time, &changed, 1u << index);
    levels.changed = changed;
}

inline void RecordPlayLimit(QHSLVoiceParamBlock& block, float seconds, std::uint8_t force) {
    if (force != 0 || !(block.playLimit >= 0.0f)) {
        block.playLimit = seconds;
        block.dirty |= kQHSLVoiceChangePlayLimit;
    }
}

inline void RecordSection(QHSLSectionPair& pair, std::uint32_t section, std::uint32_t next) {
    if (pair.section != section || pair.next != next) {
        pair.section = section;
        pair.next = next;
        pair.changed |= 1u;
    }
}

inline void RecordUserValue(QHSLVoiceParamBlock& block, std::uint64_t value) {
    if (block.userValue != value) {
        block.userValue = value;
        block.dirty |= kQHSLVoiceChangeUserValue;
    }
}

inline bool IsStreamOrCode4(const CQHSLVoice& voice) {
    return voice.kind == EQHSLVoiceKind::Stream || voice.kind == EQHSLVoiceKind::Code4;
}

// No flagged component NaN.
inline bool Check3D(std::uint32_t flags, const QHSL3DAttributes& a) {
    auto finite = [](const float* v) { return !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]); };
    return ((flags & 0x1) == 0 || finite(a.position)) && ((flags & 0x2) == 0 || finite(a.rotation)) &&
           ((flags & 0x4) == 0 || finite(a.scale)) && ((flags & 0x8) == 0 || finite(a.fourth)) &&
           ((flags & 0x10) == 0 || !std::isnan(a.scalar));
}

// Every listed index below 8 and listed once, every level and given time in range.
inline bool CheckIndexedLevels(std::uint32_t count, const std::uint32_t* indices, const float* levels,
                               const float* times) {
    if (indices == nullptr || levels == nullptr) {
        return false;
    }
    std::uint32_t seen = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= 8 || (seen & (1u << indices[i])) != 0 || !IsLevel(levels[i]) ||
            (times != nullptr && !IsTime(times[i]))) {
            return false;
        }
        seen |= 1u << indices[i];
    }
    return true;
}

inline void RecordIndexedLevels(CQHSLVoice& voice, std::uint32_t count, const std::uint32_t* indices,
                                const float* levels, const float* times) {
    for (std::uint32_t i = 0; i < count; ++i) {
        RecordIndexed(voice.indexedLevels, indices[i], levels[i], times != nullptr ? times[i] : 0.0f);
    }
}

// Fade-out and fade-in requests exclude each other and share one time.
inline void RequestFade(QHSLVoiceParamBlock& block, bool out, float time) {
    block.dirty &= ~(kQHSLVoiceChangeFadeOut | kQHSLVoiceChangeFadeIn);
    block.dirty |= out ? kQHSLVoiceChangeFadeOut : kQHSLVoiceChangeFadeIn;
    block.fadeTime = time;
}
inline void RequestFadeOut(QHSLVoiceParamBlock& block, float time) {
    RequestFade(block, true, time);
}
inline void RequestFadeIn(QHSLVoiceParamBlock& block, float time) {
    RequestFade(block, false, time);
}

// Modes 1 (at once) and every fading mode with time 0 are immediate; 0 and 6 never; a fading mode needs a
// time of 0 or more.
inline bool CheckStop(std::uint32_t mode, float time, bool* immediate) {
    if (mode == 1) {
        *immediate = true;
        return true;
    }
    if (mode == 0 || mode == 6) {
        *immediate = false;
        return true;
    }
    if (!(time >= 0.0f)) {
        return false;
    }
    *immediate = time == 0.0f;
    return true;
}

} // namespace qhgl::detail
