// Bus ramps: timing, pausing and work items of the ramp task, and each type's start read, current write and
// interpolation between the bus's start values and the bank's targets.
#include "engine/sound/output/bus_ramp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/sound/dsp/channel_matrix.h"
#include "engine/sound/output/bus_parameters.h"
#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float F(std::uint32_t word) {
    return std::bit_cast<float>(word);
}
std::uint32_t W(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
std::uint32_t I(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

// Per type: the bus block, its size, the ramp record's word count and where each ramp word sits in the
// block's payload.
struct SType {
    std::uint32_t hash;
    std::uint32_t block;
    std::uint32_t blockSize;
    std::uint32_t words;
    std::uint8_t busPosition[20];
};

constexpr SType kTypes[] = {
    {kQHSLRampCompressorFilter, kQHSLBlockFilterOrCapture, 48, 8, {0, 1, 3, 4, 5, 6, 7, 2}},
    {kQHSLRampCompressor, kQHSLBlockCompressor, 40, 6, {0, 1, 3, 4, 5, 2}},
    {kQHSLRampDetector, kQHSLBlockDetector, 24, 2, {0, 1}},
    {kQHSLRampEqualizer, kQHSLBlockEqualizer, 80, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {kQHSLRampReverbA, kQHSLBlockReverbOrCapture, 64, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {kQHSLRampReverbB, kQHSLBlockReverbOrCapture, 64, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {kQHSLRampCallbackTap,
     kQHSLBlockUserOrMeter,
     80,
     16,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
};

const SType* TypeOf(std::uint32_t hash) {
    for (const SType& type : kTypes) {
        if (type.hash == hash) {
            return &type;
        }
    }
    return nullptr;
}

// The bus block's payload as it stands before a read: the defaults of each type.
void Defaults(const SType& type, std::uint32_t* payload) {
    std::fill(payload, payload + 16, 0u);
    switch (type.block) {
    case kQHSLBlockFilterOrCapture: {
        const std::uint32_t values[8] = {W(1), W(1), W(0), W(0), W(0), W(1), W(300), W(3000)};
        std::copy(values, values + 8, payload);
        break;
    }
    case kQHSLBlockCompressor: {
        const std::uint32_t values[6] = {W(1), W(1), W(0), W(0), W(0), W(1)};
        std::copy(values, values + 6, payload);
        break;
    }
    case kQHSLBlockDetector:
        payload[0] = W(1);
        break;
    case kQHSLBlockEqualizer:
        for (int band = 0; band < 4; ++band) {
            payload[4 * band + 1] = W(1000);
            payload[4 * band + 2] = W(1);
            payload[4 * band + 3] = W(1);
        }
        break;
    case kQHSLBlockReverbOrCapture: {
        const std::uint32_t values[12] = {I(-10000), I(0),     W(1.0f),   W(0.5f),   I(-10000),  W(0.02f),
                                          I(-10000), W(0.04f), W(100.0f), W(100.0f), W(5000.0f), W(0.0f)};
        std::copy(values, values + 12, payload);
        break;
    }
    default:
        break;
    }
}

float Linear(float start, float target, float r) {
    return start + (target - start) * r;
}

} // namespace

std::int32_t CQHSLBusRamp::QuerySize(const std::uint8_t* chunk, std::uint32_t chunkSize) {
    if (chunk == nullptr || chunkSize < 28) {
        return kQHSLChunkTooShort;
    }
    if (TypeOf(Read32(chunk + 16)) == nullptr) {
        return kQHSLBadVersion;
    }
    const std::uint64_t offset = Read32(chunk + 20);
    const std::uint64_t size = Read32(chunk + 24);
    // The targets are bank data: they must lie inside their chunk.
    if (offset > chunkSize || size > chunkSize - offset) {
        return kQHSLChunkTooShort;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLBusRamp) + 8);
}

std::int32_t CQHSLBusRamp::Create(const std::uint8_t* chunk, std::uint32_t chunkSize,
                                  std::uint32_t sampleRate, void* owner, std::uint32_t childIndex,
                                  std::uint8_t busIndex, float seconds, void* storage, CQHSLBusRamp** out) {
    if (out == nullptr) {
        return kQHSLWrongState;
    }
    const std::int32_t size = QuerySize(chunk, chunkSize);
    if (size < 0 || storage == nullptr) {
        *out = nullptr;
        return size;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t aligned = (at + 7) & ~std::uintptr_t{7};
    auto* ramp = new (reinterpret_cast<void*>(aligned)) CQHSLBusRamp();
    ramp->m_owner = owner;
    ramp->m_childIndex = childIndex;
    ramp->m_busIndex = busIndex;
    ramp->m_type = Read32(chunk + 16);
    const double frames = static_cast<double>(sampleRate) * std::max(seconds, 0.0f);
    ramp->m_duration = static_cast<std::uint32_t>(std::min(frames, 4294967295.0));
    const std::uint32_t offset = Read32(chunk + 20);
    ramp->m_targetBytes = std::min<std::uint32_t>(Read32(chunk + 24), kWords * 4);
    std::memcpy(ramp->m_target, chunk + offset, ramp->m_targetBytes);
    *out = ramp;
    return static_cast<std::int32_t>(aligned - at + sizeof(CQHSLBusRamp));
}

void CQHSLBusRamp::StagePause() {
    if ((m_requested & 1u) != 0) {
        m_staged = 1;
    } else if ((m_requested & 2u) != 0) {
        m_staged = 2;
    }
}

void CQHSLBusRamp::ApplyPause() {
    if ((m_staged & 1u) != 0) {
        m_applied |= 1u;
    } else if ((m_staged & 2u) != 0) {
        m_applied &= ~1u;
    }
}

std::uint32_t CQHSLBusRamp::Start() {
    m_state = Running;
    return 1;
}

std::uint32_t CQHSLBusRamp::Step(std::uint32_t frames, QHSLRampWorkItem* out) {
    if (m_failed || m_complete) {
        if (!m_itemPending) {
            m_state = Stopped;
        }
        return m_state;
    }
    if (IsPaused() || out == nullptr) {
        return m_state;
    }
    if (HasDuration() && !m_started) {
        if (!m_itemPending) {
            *out = {this, &CQHSLBusRamp::RunStart};
            m_itemPending = true;
        }
        return m_state;
    }
    m_elapsed = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(m_elapsed) + frames, UINT32_MAX));
    Interpolate();
    *out = {this, &CQHSLBusRamp::RunProgress};
    m_itemPending = true;
    if (m_elapsed >= m_duration) {
        m_complete = true;
    }
    return m_state;
}

std::uint32_t CQHSLBusRamp::Finish() {
    if (m_state <= Running) {
        m_elapsed = m_duration;
    }
    return m_state;
}

void CQHSLBusRamp::Stop(bool immediate) {
    if (m_state == Created) {
        m_state = Stopped;
    } else if (m_state == Running) {
        if (!immediate && m_itemPending) {
            m_complete = true;
        } else {
            m_state = Stopped;
        }
    }
}

void CQHSLBusRamp::RunStart(void* object, CQHSLMixerGraph* graph) {
    auto* ramp = static_cast<CQHSLBusRamp*>(object);
    CQHSLBusVoice* bus = nullptr;
    if (graph == nullptr || graph->GetBus(ramp->m_busIndex, &bus) != kQHSLOk || bus == nullptr ||
        ramp->ReadStartValues(bus) != kQHSLOk) {
        ramp->m_failed = true;
    } else {
        ramp->m_started = true;
    }
    ramp->m_itemPending = false;
}

void CQHSLBusRamp::RunProgress(void* object, CQHSLMixerGraph* graph) {
    auto* ramp = static_cast<CQHSLBusRamp*>(object);
    CQHSLBusVoice* bus = nullptr;
    if (graph == nullptr || graph->GetBus(ramp->m_busIndex, &bus) != kQHSLOk || bus == nullptr ||
        ramp->ApplyCurrentValues(bus) != kQHSLOk) {
        ramp->m_failed = true;
    }
    ramp->m_itemPending = false;
}

QHSLResult CQHSLBusRamp::ReadStartValues(CQHSLBusVoice* bus) {
    const SType& type = *TypeOf(m_type);
    struct {
        QHSLParameterBlock header;
        std::uint32_t payload[16];
    } block{{type.block, type.blockSize, nullptr}, {}};
    Defaults(type, block.payload);
    if (const QHSLResult result = bus->GetParameters(&block.header); result != kQHSLOk) {
        return result;
    }
    for (std::uint32_t i = 0; i < type.words; ++i) {
        m_start[i] = block.payload[type.busPosition[i]];
    }
    return kQHSLOk;
}

QHSLResult CQHSLBusRamp::ApplyCurrentValues(CQHSLBusVoice* bus) {
    const SType& type = *TypeOf(m_type);
    struct {
        QHSLParameterBlock header;
        std::uint32_t payload[16];
    } block{{type.block, type.blockSize, nullptr}, {}};
    for (std::uint32_t i = 0; i < type.words; ++i) {
        block.payload[type.busPosition[i]] = m_current[i];
    }
    if (type.block == kQHSLBlockReverbOrCapture && type.hash != kQHSLRampCallbackTap) {
        block.payload[11] = W(0.0f); // RoomRolloffFactor
    }
    if (type.block == kQHSLBlockEqualizer) {
        for (int band = 0; band < 4; ++band) {
            std::uint32_t* b = block.payload + 4 * band;
            b[1] = W(std::clamp(F(b[1]), 1.0f, 23990.0f));
            b[2] = W(std::clamp(F(b[2]), 0.05f, 20.0f));
            b[3] = W(std::clamp(F(b[3]), 0.00001f, 16.0f));
        }
    }
    return bus->SetParameters(&block.header);
}

void CQHSLBusRamp::Interpolate() {
    const SType& type = *TypeOf(m_type);
    const bool done = m_elapsed >= m_duration;
    const float r = done ? 1.0f : static_cast<float>(m_elapsed) / static_cast<float>(m_duration);
    auto linear = [&](std::uint32_t i) {
        m_current[i] = done ? m_target[i] : W(Linear(F(m_start[i]), F(m_target[i]), r));
    };
    auto log = [&](std::uint32_t i, float floor) {
        m_current[i] = done ? m_target[i] : W(StepLogDomain(F(m_start[i]), F(m_target[i]), r, floor));
    };
    auto millibel = [&](std::uint32_t i) {
        m_current[i] = done ? m_target[i]
                            : I(static_cast<std::int32_t>(StepMillibels(
                                  static_cast<float>(static_cast<std::int32_t>(m_start[i])),
                                  static_cast<float>(static_cast<std::int32_t>(m_target[i])), r)));
    };
    switch (m_type) {
    case kQHSLRampCompressorFilter:
        for (std::uint32_t i = 0; i < 5; ++i) {
            linear(i);
        }
        log(5, 1.0f);
        log(6, 1.0f);
        if (m_targetBytes >= 32) {
            linear(7);
        } else {
            m_current[7] = W(0.0f);
        }
        break;
    case kQHSLRampCompressor:
        for (std::uint32_t i = 0; i < 5; ++i) {
            linear(i);
        }
        if (m_targetBytes >= 24) {
            linear(5);
        } else {
            m_current[5] = W(0.0f);
        }
        break;
    case kQHSLRampDetector:
        linear(0);
        linear(1);
        break;
    case kQHSLRampEqualizer:
        for (std::uint32_t band = 0; band < 4; ++band) {
            m_current[4 * band] = m_target[4 * band];
            log(4 * band + 1, 1.0f);
            linear(4 * band + 2);
            linear(4 * band + 3);
        }
        break;
    case kQHSLRampReverbA:
    case kQHSLRampReverbB:
        for (std::uint32_t i = 0; i < type.words; ++i) {
            if (i == 0 || i == 1 || i == 4 || i == 6) {
                millibel(i);
            } else if (i == 10) {
                log(i, 20.0f);
            } else {
                linear(i);
            }
        }
        break;
    case kQHSLRampCallbackTap: {
        // The table starts as the start table; each target id moves its slot or takes the first free one.
        std::copy(m_start, m_start + 16, m_current);
        for (std::uint32_t p = 0; p < 8; ++p) {
            const std::uint32_t id = m_target[2 * p];
            if (id == 0) {
                continue;
            }
            float value = F(m_target[2 * p + 1]);
            for (std::uint32_t s = 0; s < 8; ++s) {
                if (m_start[2 * s] == id) {
                    value = done ? value : Linear(F(m_start[2 * s + 1]), value, r);
                    break;
                }
            }
            std::uint32_t slot = 8;
            for (std::uint32_t s = 0; s < 8 && slot == 8; ++s) {
                if (m_current[2 * s] == id) {
                    slot = s;
                }
            }
            for (std::uint32_t s = 0; s < 8 && slot == 8; ++s) {
                if (m_current[2 * s] == 0) {
                    slot = s;
                }
            }
            if (slot < 8) {
                m_current[2 * slot] = id;
                m_current[2 * slot + 1] = W(value);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace qhgl
