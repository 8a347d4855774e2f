// The system's mixer-wide settings: gain-control parameters, category fade requests, the render load check,
// the update span, the spread weights and the global voice parameter.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

bool InRange(float v, float low, float high) {
    return v >= low && v <= high; // NaN is outside every range
}

std::uint64_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Which members each flag selects must satisfy: above 0 (1, 2, 4, 5), at least 0 (3, 6), 0 to 1 (7).
bool ValidDynamics(std::uint32_t flags, const QHSLDynamicsParameters& p) {
    for (int i = 0; i < 7; ++i) {
        if ((flags & (1u << i)) == 0) {
            continue;
        }
        const float v = p.values[i];
        const bool ok = i == 6 ? InRange(v, 0.0f, 1.0f) : (i == 2 || i == 5) ? v >= 0.0f : v > 0.0f;
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

void CQHSLSystem::SetDynamicsRecords(QHSLDynamicsRecord* records, std::uint32_t count) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_dynamics = records;
    m_dynamicsCount = records != nullptr ? count : 0;
}

QHSLResult CQHSLSystem::SetDynamicsParameters(std::uint32_t id, std::uint32_t flags,
                                              const QHSLDynamicsParameters* values) {
    QHSLResult result = kQHSLOk;
    if (values == nullptr || !ValidDynamics(flags, *values)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLDynamicsRecord* record = nullptr;
        for (std::uint32_t i = 0; i < m_dynamicsCount && record == nullptr; ++i) {
            record = m_dynamics[i].id == id ? &m_dynamics[i] : nullptr;
        }
        if (record == nullptr) {
            result = kQHSLNoSuchCategory;
        } else {
            for (int i = 0; i < 7; ++i) {
                if ((flags & (1u << i)) != 0 && record->requested.values[i] != values->values[i]) {
                    record->requested.values[i] = values->values[i];
                    record->dirty = 1;
                }
            }
            if ((flags & 0x80u) != 0 && record->requested.count != values->count) {
                record->requested.count = values->count;
                record->dirty = 1;
            }
        }
    }
    ReportCall(42, {Word(id), Word(flags), Word(values)}, result);
    return result;
}

namespace {

// Hands a fade request to a category: an identical pending instant request of command 1 stays as it is.
void RequestFade(QHSLCategory* category, std::uint32_t command, float level, float time) {
    QHSLCategoryFadeRequest& fade = category->fade;
    if ((fade.command & 1u) != 0 && fade.target == level && fade.time == 0.0f) {
        return;
    }
    fade.target = level;
    fade.time = time;
    fade.command = command;
    fade.value = 0;
}

} // namespace

QHSLResult CQHSLSystem::FadeCategory(std::uint32_t id, float level, float time) {
    QHSLResult result = kQHSLOk;
    if (!InRange(level, 0.0f, 1.0f) || !(time >= 0.0f)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLCategory* category = m_categoryTree.FindHead(id);
        if (category == nullptr) {
            result = kQHSLNoSuchCategory;
        } else {
            m_categoryLock.AcquireExclusive();
            RequestFade(category, 1, level, time);
            m_categoryLock.ReleaseExclusive();
        }
    }
    ReportCall(43, {Word(id), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeCategoryMode2(std::uint32_t id, float level, float time) {
    QHSLResult result = kQHSLOk;
    if (!InRange(level, 0.0f, 1.0f) || !(time >= 0.0f)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLCategory* category = m_categoryTree.FindHead(id);
        if (category == nullptr) {
            result = kQHSLNoSuchCategory;
        } else if (!(time > 0.0f)) {
            result = kQHSLBadArgument; // checked after the lookup: an unknown category answers first
        } else {
            m_categoryLock.AcquireExclusive();
            RequestFade(category, 2, level, time);
            m_categoryLock.ReleaseExclusive();
        }
    }
    ReportCall(44, {Word(id), Bits(level), Bits(time)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetRenderLoadCheck(float period, std::uint32_t a, std::uint32_t b) {
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (std::isnan(period) || (period > 0.0f && (a == 0 || b == 0))) {
            result = kQHSLBadArgument;
        } else {
            plat::CCriticalSectionGuard state(m_renderStateLock);
            m_loadPeriod = period;
            if (period > 0.0f) {
                m_loadA = a;
                m_loadB = b;
            }
        }
    }
    ReportCall(147, {Bits(period), Word(a), Word(b)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetUpdateSpan(float seconds) {
    QHSLResult result = kQHSLOk;
    if (!(seconds >= 0.0f)) {
        result = kQHSLBadArgument;
    } else {
        plat::CCriticalSectionGuard api(m_apiLock);
        m_updateSpanSeconds = seconds;
        // In single precision, as the span is stored: 0.02 s at 48000 Hz is 960 frames.
        const std::uint32_t rate = m_outputSampleRate.load(std::memory_order_acquire);
        const float frames =
            seconds == 0.0f || rate == 0 ? 0.0f : std::trunc(static_cast<float>(rate) * seconds);
        m_updateSpanFrames.exchange(static_cast<std::uint32_t>(std::min(frames, 4294967040.0f)),
                                    std::memory_order_acq_rel);
    }
    ReportCall(148, {Bits(seconds)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetSpreadWeights(float weight1, float weight2) {
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (!InRange(weight1, 0.0f, 1.0f) || !InRange(weight2, 0.0f, 1.0f)) {
            result = kQHSLBadArgument;
        } else {
            m_spread1 = weight1;
            m_spread2 = weight2;
        }
    }
    ReportCall(149, {Bits(weight1), Bits(weight2)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetGlobalVoiceParameter(float value) {
    QHSLResult result = kQHSLOk;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (!(value >= 0.0f)) {
            result = kQHSLBadArgument;
        } else {
            m_voiceLock.AcquireExclusive();
            m_globalVoiceParameter = value;
            m_voiceLock.ReleaseExclusive();
        }
    }
    ReportCall(150, {Bits(value)}, result);
    return result;
}

void CQHSLSystem::LoadCheck(float* period, std::uint32_t* a, std::uint32_t* b) const {
    plat::CCriticalSectionGuard state(m_renderStateLock);
    *period = m_loadPeriod;
    *a = m_loadA;
    *b = m_loadB;
}

void CQHSLSystem::SpreadWeights(float* weight1, float* weight2) const {
    plat::CCriticalSectionGuard api(m_apiLock);
    *weight1 = m_spread1;
    *weight2 = m_spread2;
}

// No monitor entry belongs to this read.
QHSLResult CQHSLSystem::GetOutputState() {
    plat::CCriticalSectionGuard api(m_apiLock);
    return m_outputSampleRate.load(std::memory_order_acquire) != 0 ? kQHSLOk : kQHSLNoOutput;
}

} // namespace qhgl
