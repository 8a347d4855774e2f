// The parameter-block walks of every bus kind: which ids each kind handles, their minimum sizes, and the
// reads and writes they turn into.
#include "engine/sound/output/bus_parameters.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/output/bus_kinds.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
namespace {

std::uint8_t* Payload(QHSLParameterBlock* block) {
    return reinterpret_cast<std::uint8_t*>(block) + sizeof(QHSLParameterBlock);
}

template <class T> T Load(QHSLParameterBlock* block) {
    T value;
    std::memcpy(&value, Payload(block), sizeof value);
    return value;
}

template <class T> void Store(QHSLParameterBlock* block, const T& value) {
    std::memcpy(Payload(block), &value, sizeof value);
}

// A meter block of 8 peaks and 8 RMS values: the bus's channels copied, the rest zero.
void StoreMeter(QHSLParameterBlock* block, const QHSLLevelMeterBlock& meter, std::uint32_t channels) {
    float out[16] = {};
    const std::uint32_t n = std::min<std::uint32_t>(channels, 8);
    std::copy(meter.peak, meter.peak + n, out);
    std::copy(meter.rms, meter.rms + n, out + 8);
    std::memcpy(Payload(block), out, sizeof out);
}

QHSLResult ReadCaptureBlock(CQHSLBusCapture* capture, QHSLParameterBlock* block) {
    auto payload = Load<QHSLCaptureReadPayload>(block);
    QHSLResult result = kQHSLOk;
    if (capture == nullptr) {
        payload.channels = 0;
        payload.frames = 0;
    } else {
        result = capture->Read(&payload.channels, &payload.frames, payload.destination, payload.capacity);
    }
    Store(block, payload);
    return result;
}

// Compressor status: the meter's peaks for the bus's channels (the rest untouched) and the current gain.
QHSLResult CompressorStatus(QHSLParameterBlock* block, const QHSLLevelMeterBlock* meter,
                            std::uint32_t channels, float gain) {
    if (block->size < 56) {
        return kQHSLBadArgument;
    }
    float out[9];
    std::memcpy(out, Payload(block), sizeof out);
    if (meter != nullptr) {
        std::copy(meter->peak, meter->peak + std::min<std::uint32_t>(channels, 8), out);
    }
    out[8] = gain;
    std::memcpy(Payload(block), out, sizeof out);
    return kQHSLOk;
}

// Compressor values and the filter frequencies of the filter mode, as stored in a block.
struct SFilterCompressorPayload {
    QHSLCompressorValues values;
    float lowPassHz;
    float highPassHz;
};

} // namespace

QHSLResult CQHSLBusVoice::WalkBlocks(EQHSLBlockAccess access, QHSLParameterBlock* chain) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    QHSLResult first = kQHSLOk;
    for (QHSLParameterBlock* block = chain; block != nullptr; block = block->next) {
        bool stop = false;
        QHSLResult result;
        if (!QHSLIsBusBlockId(block->id)) {
            result = access == EQHSLBlockAccess::Status ? kQHSLStatusOtherCategory : kQHSLOtherCategory;
        } else {
            result = HandleBlock(access, block, &stop);
        }
        if (first == kQHSLOk) {
            first = result;
        }
        if (stop) {
            break;
        }
    }
    return first;
}

QHSLResult CQHSLBusVoice::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock*, bool*) {
    return Unhandled(access);
}

// --- mix ----------------------------------------------------------------------------------------------

QHSLResult CQHSLMixBus::PostCommit() {
    if (m_meter == nullptr) {
        return kQHSLOk;
    }
    QHSLLevelMeterBlock meter{};
    if (m_voice->GetEffectParameters(static_cast<std::uint32_t>(m_meterIndex), &meter, sizeof meter) !=
        plat::kS_OK) {
        return kQHSLPlatformFailed;
    }
    plat::CCriticalSectionGuard guard(m_snapshotLock);
    const std::uint32_t n = std::min({m_channels, meter.channels, 8u});
    std::copy(meter.peak, meter.peak + n, m_snapshot.peak);
    std::copy(meter.rms, meter.rms + n, m_snapshot.rms);
    m_snapshot.channels = n;
    return kQHSLOk;
}

QHSLResult CQHSLMixBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (access != EQHSLBlockAccess::Status) {
        if (block->id != kQHSLBlockUserOrMeter) {
            return kQHSLUnlistedType;
        }
        if (block->size < 80) {
            return kQHSLBadArgument;
        }
        return access == EQHSLBlockAccess::Get ? GetUserParameters(Payload(block))
                                               : SetUserParameters(Payload(block));
    }
    if (block->id == kQHSLBlockGainOrSnapshot) {
        if (block->size < 80) {
            return kQHSLBadArgument;
        }
        if (m_meter == nullptr) {
            return kQHSLNoLoop;
        }
        plat::CCriticalSectionGuard guard(m_snapshotLock);
        StoreMeter(block, m_snapshot, m_channels);
        return kQHSLOk;
    }
    if (block->id == kQHSLBlockFilterOrCapture) {
        if (block->size < 40) {
            return kQHSLBadArgument;
        }
        return m_captureRing == nullptr ? kQHSLWrongState : ReadCaptureBlock(m_captureRing, block);
    }
    return kQHSLStatusUnlistedType;
}

// --- master -------------------------------------------------------------------------------------------

QHSLResult CQHSLMasterBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool* stop) {
    if (access == EQHSLBlockAccess::Status) {
        if (block->id == kQHSLBlockUserOrMeter) {
            if (block->size < 80) {
                return kQHSLBadArgument;
            }
            QHSLLevelMeterBlock meter{};
            if (!ReadMeter(&meter)) {
                return kQHSLNoLoop;
            }
            StoreMeter(block, meter, m_channels);
            return kQHSLOk;
        }
        if (block->id == kQHSLBlockReverbOrCapture) {
            return block->size < 40 ? kQHSLBadArgument : ReadCaptureBlock(m_captureRing, block);
        }
        return kQHSLStatusUnlistedType;
    }
    if (block->id == kQHSLBlockMasterValue) {
        if (block->size < 24) {
            return kQHSLBadArgument;
        }
        if (access == EQHSLBlockAccess::Get) {
            Store(block, std::uint32_t{0});
            return kQHSLOk;
        }
        return Load<std::uint32_t>(block) == 0 ? kQHSLOk : kQHSLBadArgument;
    }
    if (block->id == kQHSLBlockGainOrSnapshot) {
        if (block->size < 24) {
            *stop = true;
            return kQHSLBadArgument;
        }
        if (access == EQHSLBlockAccess::Get) {
            Store(block, m_gain);
            return kQHSLOk;
        }
        const auto gain = Load<float>(block);
        if (gain != m_gain) {
            float volumes[8];
            std::fill(volumes, volumes + 8, gain);
            if (m_voice->SetChannelVolumes(m_outputChannels, volumes, m_engine->OperationSet()) !=
                plat::kS_OK) {
                return kQHSLPlatformFailed;
            }
            m_gain = gain;
        }
        return kQHSLOk;
    }
    return kQHSLUnlistedType;
}

// --- compressor and gated compressor ------------------------------------------------------------------

QHSLResult CQHSLCompressorBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (access == EQHSLBlockAccess::Status) {
        if (block->id != kQHSLBlockCompressor) {
            return kQHSLStatusUnlistedType;
        }
        QHSLLevelMeterBlock meter{};
        return CompressorStatus(block, ReadMeter(&meter) ? &meter : nullptr, m_channels, m_gain);
    }
    if (block->id == kQHSLBlockCompressor) {
        if (block->size < 40) {
            return kQHSLBadArgument;
        }
        if (access == EQHSLBlockAccess::Get) {
            Store(block, m_values);
            return kQHSLOk;
        }
        return SetCompressor(Load<QHSLCompressorValues>(block));
    }
    if (block->id == kQHSLBlockFilterOrCapture) {
        if (!m_filterMode) {
            return kQHSLUnlistedType;
        }
        if (block->size < 48) {
            return kQHSLBadArgument;
        }
        if (access == EQHSLBlockAccess::Get) {
            Store(block, SFilterCompressorPayload{m_values, m_lowPassHz, m_highPassHz});
            return kQHSLOk;
        }
        const auto payload = Load<SFilterCompressorPayload>(block);
        return SetFilterCompressor(payload.values, payload.lowPassHz, payload.highPassHz);
    }
    return kQHSLUnlistedType;
}

// --- equaliser, detector, channel strip -----------------------------------------------------------------

namespace {

template <class Bus>
QHSLResult EqualizerBlock(Bus* bus, EQHSLBlockAccess access, QHSLParameterBlock* block,
                          const QHSLEqualizerBand* current) {
    if (block->size < 80) {
        return kQHSLBadArgument;
    }
    if (access == EQHSLBlockAccess::Get) {
        std::memcpy(Payload(block), current, 4 * sizeof(QHSLEqualizerBand));
        return kQHSLOk;
    }
    QHSLEqualizerBand bands[4];
    std::memcpy(bands, Payload(block), sizeof bands);
    return bus->SetEqualizer(bands);
}

} // namespace

QHSLResult CQHSLEqualizerBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (access == EQHSLBlockAccess::Status || block->id != kQHSLBlockEqualizer) {
        return Unhandled(access);
    }
    return EqualizerBlock(this, access, block, m_bands);
}

QHSLResult CQHSLActivityDetectorBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (block->id != kQHSLBlockDetector) {
        return Unhandled(access);
    }
    if (block->size < 24) {
        return kQHSLBadArgument;
    }
    if (access == EQHSLBlockAccess::Status) {
        struct {
            float level;
            std::uint32_t active;
        } status{m_magnitude, m_active ? 1u : 0u};
        Store(block, status);
        return kQHSLOk;
    }
    if (access == EQHSLBlockAccess::Get) {
        const float values[2] = {m_threshold, m_hold};
        std::memcpy(Payload(block), values, sizeof values);
        return kQHSLOk;
    }
    float values[2];
    std::memcpy(values, Payload(block), sizeof values);
    return SetDetector(values[0], values[1]);
}

QHSLResult CQHSLChannelStripBus::HandleBlock(EQHSLBlockAccess access, QHSLParameterBlock* block, bool*) {
    if (access == EQHSLBlockAccess::Status) {
        if (block->id != kQHSLBlockCompressor) {
            return kQHSLStatusUnlistedType;
        }
        QHSLLevelMeterBlock meter{};
        return CompressorStatus(block, ReadMeter(&meter) ? &meter : nullptr, m_channels, m_gain);
    }
    if (block->id == kQHSLBlockEqualizer) {
        return EqualizerBlock(this, access, block, m_bands);
    }
    if (block->id == kQHSLBlockCompressor) {
        if (block->size < 40) {
            return kQHSLBadArgument;
        }
        if (access == EQHSLBlockAccess::Get) {
            Store(block, m_values);
            return kQHSLOk;
        }
        return SetCompressor(Load<QHSLCompressorValues>(block));
    }
    return kQHSLUnlistedType;
}

} // namespace qhgl
