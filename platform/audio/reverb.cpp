// The platform reverb: a filtered mono feed into a delay line, early reflections read from it at the
// reflections delay, and a late tail of parallel damped comb filters and serial all-pass filters per side.
#include "platform/audio/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

const S_GUID kCLSID_AudioReverb = {
    0x51a1b1c0, 0x7d15, 0x4c1e, {0x9a, 0x51, 0x0a, 0x70, 0x00, 0x00, 0x01, 0x01}};

namespace {

const XAPO_REGISTRATION_PROPERTIES kRegistration = {kCLSID_AudioReverb,
                                                    u"Reverb",
                                                    u"",
                                                    1,
                                                    0,
                                                    kXapoFlagFrameRateMustMatch |
                                                        kXapoFlagBufferCountMustMatch,
                                                    1,
                                                    1,
                                                    1,
                                                    1};

constexpr float kCombMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
constexpr float kAllPassMs[2] = {5.0f, 1.7f};
constexpr float kSideSpreadMs = 0.5f;
constexpr float kMaxPreDelayMs = 300.0f + 255.0f;

float FromDb(float db) {
    return std::pow(10.0f, db / 20.0f);
}

std::uint32_t Samples(float ms, std::uint32_t rate) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(ms * static_cast<float>(rate) / 1000.0f));
}

bool InRange(float v, float low, float high) {
    return v >= low && v <= high; // NaN is outside every range
}

} // namespace

void ReverbConvertI3DL2ToNative(const S_REVERB_I3DL2_PARAMETERS* in, S_REVERB_PARAMETERS* out) {
    S_REVERB_PARAMETERS p = DefaultReverbParameters();
    p.wetDryMix = std::clamp(in->wetDryMix, 0.0f, 100.0f);
    p.reflectionsDelay =
        static_cast<std::uint32_t>(std::lround(std::clamp(in->reflectionsDelay, 0.0f, 0.3f) * 1000));
    p.reverbDelay = static_cast<std::uint8_t>(std::lround(std::clamp(in->reverbDelay, 0.0f, 0.085f) * 1000));
    const auto diffusion =
        static_cast<std::uint8_t>(std::lround(std::clamp(in->diffusion, 0.0f, 100.0f) * 0.15f));
    p.earlyDiffusion = diffusion;
    p.lateDiffusion = diffusion;
    // A decay ratio below 1 shortens the highs of the tail: the tail's high shelf falls with it.
    p.highEqGain = static_cast<std::uint8_t>(std::lround(8.0f * std::clamp(in->decayHFRatio, 0.1f, 1.0f)));
    p.roomFilterFreq = std::clamp(in->hfReference, 20.0f, 20000.0f);
    p.roomFilterMain = std::clamp(static_cast<float>(in->room) / 100.0f, -100.0f, 0.0f);
    p.roomFilterHF = std::clamp(static_cast<float>(in->roomHF) / 100.0f, -100.0f, 0.0f);
    p.reflectionsGain = std::clamp(static_cast<float>(in->reflections) / 100.0f, -100.0f, 20.0f);
    p.reverbGain = std::clamp(static_cast<float>(in->reverb) / 100.0f, -100.0f, 20.0f);
    p.decayTime = std::max(0.1f, in->decayTime);
    p.density = std::clamp(in->density, 0.0f, 100.0f);
    *out = p;
}

bool IsValidReverbParameters(const S_REVERB_PARAMETERS& p) {
    return InRange(p.wetDryMix, 0.0f, 100.0f) && p.reflectionsDelay <= 300 && p.reverbDelay <= 85 &&
           p.rearDelay <= 5 && p.positionLeft <= 30 && p.positionRight <= 30 && p.positionMatrixLeft <= 30 &&
           p.positionMatrixRight <= 30 && p.earlyDiffusion <= 15 && p.lateDiffusion <= 15 &&
           p.lowEqGain <= 12 && p.lowEqCutoff <= 9 && p.highEqGain <= 8 && p.highEqCutoff <= 14 &&
           InRange(p.roomFilterFreq, 20.0f, 20000.0f) && InRange(p.roomFilterMain, -100.0f, 0.0f) &&
           InRange(p.roomFilterHF, -100.0f, 0.0f) && InRange(p.reflectionsGain, -100.0f, 20.0f) &&
           InRange(p.reverbGain, -100.0f, 20.0f) && InRange(p.decayTime, 0.1f, 1e6f) &&
           InRange(p.density, 0.0f, 100.0f) && InRange(p.roomSize, 1.0f, 100.0f);
}

S_REVERB_PARAMETERS DefaultReverbParameters() {
    S_REVERB_PARAMETERS p{};
    p.wetDryMix = 100.0f;
    p.reflectionsDelay = 5;
    p.reverbDelay = 5;
    p.rearDelay = 5;
    p.positionLeft = 6;
    p.positionRight = 6;
    p.positionMatrixLeft = 27;
    p.positionMatrixRight = 27;
    p.earlyDiffusion = 8;
    p.lateDiffusion = 8;
    p.lowEqGain = 8;
    p.lowEqCutoff = 4;
    p.highEqGain = 8;
    p.highEqCutoff = 4;
    p.roomFilterFreq = 5000.0f;
    p.roomFilterMain = 0.0f;
    p.roomFilterHF = 0.0f;
    p.reflectionsGain = 0.0f;
    p.reverbGain = 0.0f;
    p.decayTime = 1.0f;
    p.density = 100.0f;
    p.roomSize = 100.0f;
    return p;
}

HRESULT CreateAudioReverb(IXAPO** out) {
    if (out == nullptr) {
        return kE_INVALIDARG;
    }
    *out = new CAudioReverb();
    return kS_OK;
}

CAudioReverb::CAudioReverb()
    : CXapoParametersBase(&kRegistration, m_blocks, sizeof(S_REVERB_PARAMETERS), false) {
    const S_REVERB_PARAMETERS defaults = DefaultReverbParameters();
    SetParameters(&defaults, sizeof defaults);
}

HRESULT CAudioReverb::IsInputFormatSupported(const S_WAVEFORMATEX*, const S_WAVEFORMATEX* requested,
                                             S_WAVEFORMATEX* supported) {
    if (IsProcessingFormat(requested) && requested->channels == 2) {
        return kS_OK;
    }
    if (supported != nullptr && requested != nullptr) {
        *supported = *requested;
        supported->formatTag = kWaveFormatIeeeFloat;
        supported->channels = 2;
        supported->bitsPerSample = 32;
        supported->blockAlign = 8;
        supported->extraSize = 0;
    }
    return kXAPO_E_FORMAT_UNSUPPORTED;
}

HRESULT CAudioReverb::IsOutputFormatSupported(const S_WAVEFORMATEX* input, const S_WAVEFORMATEX* requested,
                                              S_WAVEFORMATEX* supported) {
    const bool layout = requested != nullptr && (requested->channels == 2 || requested->channels == 6);
    const bool rate =
        input == nullptr || (requested != nullptr && input->samplesPerSec == requested->samplesPerSec);
    if (IsProcessingFormat(requested) && layout && rate) {
        return kS_OK;
    }
    if (supported != nullptr && requested != nullptr) {
        *supported = *requested;
        supported->formatTag = kWaveFormatIeeeFloat;
        supported->channels = requested->channels == 6 ? 6 : 2;
        supported->bitsPerSample = 32;
        supported->blockAlign = static_cast<std::uint16_t>(supported->channels * 4);
        supported->extraSize = 0;
    }
    return kXAPO_E_FORMAT_UNSUPPORTED;
}

HRESULT CAudioReverb::LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                     std::uint32_t outputCount,
                                     const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) {
    if (inputCount != 1 || outputCount != 1 || inputs == nullptr || outputs == nullptr) {
        return kE_INVALIDARG;
    }
    if (IsInputFormatSupported(nullptr, inputs[0].format, nullptr) != kS_OK ||
        IsOutputFormatSupported(inputs[0].format, outputs[0].format, nullptr) != kS_OK) {
        return kXAPO_E_FORMAT_UNSUPPORTED;
    }
    m_rate = inputs[0].format->samplesPerSec;
    m_outputChannels = outputs[0].format->channels;
    // Lines long enough for the longest delays the native ranges allow; processing never allocates.
    m_input.samples.assign(Samples(kMaxPreDelayMs + kSideSpreadMs + 2.0f, m_rate) + 1, 0.0f);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kCombs; ++i) {
            m_sides[side].combs[i].samples.assign(Samples(kCombMs[i] + kSideSpreadMs, m_rate) + 2, 0.0f);
        }
        for (int i = 0; i < kAllPasses; ++i) {
            m_sides[side].allPasses[i].samples.assign(Samples(kAllPassMs[i] + kSideSpreadMs, m_rate) + 2,
                                                      0.0f);
        }
    }
    Reset();
    S_REVERB_PARAMETERS current;
    GetParameters(&current, sizeof current);
    Derive(IsValidReverbParameters(current) ? current : DefaultReverbParameters());
    return CXapoBase::LockForProcess(inputCount, inputs, inputCount, inputs);
}

void CAudioReverb::Reset() {
    auto clear = [](S_LINE& line) {
        std::fill(line.samples.begin(), line.samples.end(), 0.0f);
        line.at = 0;
    };
    clear(m_input);
    for (auto& side : m_sides) {
        for (int i = 0; i < kCombs; ++i) {
            clear(side.combs[i]);
            side.combState[i] = 0.0f;
        }
        for (auto& allPass : side.allPasses) {
            clear(allPass);
        }
    }
    m_filterState = 0.0f;
}

void CAudioReverb::Derive(const S_REVERB_PARAMETERS& p) {
    const float rate = static_cast<float>(m_rate);
    m_wet = p.wetDryMix / 100.0f;
    m_dry = 1.0f - m_wet;
    m_roomMain = FromDb(p.roomFilterMain);
    m_roomHF = FromDb(p.roomFilterHF);
    m_lowPass = std::exp(-6.2831855f * p.roomFilterFreq / rate);
    m_earlyGain = FromDb(p.reflectionsGain);
    m_lateGain = FromDb(p.reverbGain) / static_cast<float>(kCombs);
    const auto inputRoom = static_cast<std::uint32_t>(m_input.samples.size()) - 1;
    m_earlyDelay[0] = std::min(inputRoom, Samples(static_cast<float>(p.reflectionsDelay), m_rate));
    m_earlyDelay[1] =
        std::min(inputRoom, Samples(static_cast<float>(p.reflectionsDelay) + kSideSpreadMs, m_rate));
    m_lateDelay =
        std::min(inputRoom,
                 Samples(static_cast<float>(p.reflectionsDelay) + static_cast<float>(p.reverbDelay), m_rate));
    const float scale = p.roomSize / 100.0f;
    for (int side = 0; side < 2; ++side) {
        const float spread = side == 0 ? 0.0f : kSideSpreadMs;
        for (int i = 0; i < kCombs; ++i) {
            const auto room = static_cast<std::uint32_t>(m_sides[side].combs[i].samples.size()) - 1;
            const std::uint32_t length = std::min(room, Samples(kCombMs[i] * scale + spread, m_rate));
            m_combLength[side][i] = length;
            // Each pass around a comb loses its share of 60 dB over the decay time.
            m_combFeedback[side][i] =
                std::pow(10.0f, -3.0f * static_cast<float>(length) / (p.decayTime * rate));
        }
        for (int i = 0; i < kAllPasses; ++i) {
            const auto room = static_cast<std::uint32_t>(m_sides[side].allPasses[i].samples.size()) - 1;
            m_allPassLength[side][i] = std::min(room, Samples(kAllPassMs[i] + spread, m_rate));
        }
    }
    m_damping = 0.5f * static_cast<float>(8 - std::min<std::uint8_t>(p.highEqGain, 8)) / 8.0f;
    m_allPassGain = 0.7f * static_cast<float>(p.lateDiffusion) / 15.0f;
}

void CAudioReverb::Process(std::uint32_t, const S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs, std::uint32_t,
                           S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs, bool enabled) {
    bool fresh = false;
    const auto* block = static_cast<const S_REVERB_PARAMETERS*>(BeginProcess(&fresh));
    if (fresh && IsValidReverbParameters(*block)) {
        Derive(*block);
    }
    const std::uint32_t frames = inputs[0].validFrameCount;
    const auto* in = static_cast<const float*>(inputs[0].buffer);
    auto* out = static_cast<float*>(outputs[0].buffer);
    const std::uint32_t oc = m_outputChannels;
    const bool silentIn = inputs[0].bufferFlags == XAPO_BUFFER_SILENT;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float left = silentIn ? 0.0f : in[2 * f];
        const float right = silentIn ? 0.0f : in[2 * f + 1];
        // The room filter: the whole feed at the room level, its highs above the reference at the HF level.
        const float mono = 0.5f * (left + right);
        m_filterState = (1.0f - m_lowPass) * mono + m_lowPass * m_filterState;
        m_input.Write(m_roomMain * (m_filterState + m_roomHF * (mono - m_filterState)));
        float wet[2];
        const float lateIn = m_input.Read(m_lateDelay + 1);
        for (int side = 0; side < 2; ++side) {
            S_SIDE& s = m_sides[side];
            float late = 0.0f;
            for (int i = 0; i < kCombs; ++i) {
                const float delayed = s.combs[i].Read(m_combLength[side][i]);
                s.combState[i] = delayed + m_damping * (s.combState[i] - delayed);
                s.combs[i].Write(lateIn + m_combFeedback[side][i] * s.combState[i]);
                late += delayed;
            }
            for (int i = 0; i < kAllPasses; ++i) {
                const float delayed = s.allPasses[i].Read(m_allPassLength[side][i]);
                const float v = late + m_allPassGain * delayed;
                s.allPasses[i].Write(v);
                late = delayed - m_allPassGain * v;
            }
            wet[side] = m_earlyGain * m_input.Read(m_earlyDelay[side] + 1) + m_lateGain * late;
        }
        float* o = out + static_cast<std::size_t>(f) * oc;
        const bool on = enabled;
        o[0] = on ? m_dry * left + m_wet * wet[0] : left;
        o[1] = on ? m_dry * right + m_wet * wet[1] : right;
        if (oc == 6) {
            // The rear pair takes the tail crossed over; centre and LFE carry nothing.
            o[2] = 0.0f;
            o[3] = 0.0f;
            o[4] = on ? m_wet * wet[1] : 0.0f;
            o[5] = on ? m_wet * wet[0] : 0.0f;
        }
    }
    outputs[0].validFrameCount = frames;
    outputs[0].bufferFlags = XAPO_BUFFER_VALID;
    EndProcess();
}

} // namespace plat
