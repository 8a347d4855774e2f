// Stream render voices and their pools: formats of one or more tracks, envelopes and track volumes, the
// buffer queue with its reclaim and submission per pass, the deferred start, the 5 ms stop fade, and the
// end once the played count stops growing after the stream's end.
#include "engine/sound/output/stream_voice.h"

#include <algorithm>
#include <new>

#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
namespace {

using namespace render_voice;
using bus_storage::AlignUp;

constexpr std::uint8_t kOrder6[8] = {0, 2, 1, 4, 5, 3, 6, 7};
constexpr std::uint8_t kOrder8[8] = {0, 2, 1, 4, 5, 6, 7, 3};
constexpr QHSLFaderPoint kStopFade = {0.005f, 0.0f};

std::uint32_t MinimumSize(std::uint32_t type) {
    switch (type) {
    case kQHSLRecordSource:
        return 32;
    case kQHSLRecordFades:
        return 152;
    case kQHSLRecordVolume:
    case kQHSLRecordFrequency:
    case kQHSLRecordTrackVolume:
        return 24;
    case kQHSLRecordOutput:
        return 296;
    case kQHSLRecordFilter:
        return 40;
    case kQHSLRecordPcmFormat:
        return 48;
    case kQHSLRecordXwmaFormat:
        return 64;
    default:
        return 0;
    }
}

bool IsFormatRecord(std::uint32_t type) {
    return type == kQHSLRecordSource || type == kQHSLRecordPcmFormat || type == kQHSLRecordXwmaFormat;
}

std::uint32_t BytesPerSample(std::uint32_t type) {
    return type <= 5 ? 2 : type <= 8 ? 3 : 4;
}

} // namespace

void QHSLInitFadeEnvelopeRecord(QHSLParamRecord* record, const QHSLFaderPoint* fadeIn,
                                std::uint32_t fadeInCount, const QHSLFaderPoint* fadeOut,
                                std::uint32_t fadeOutCount) {
    std::memset(record, 0, 152);
    record->id = kQHSLRecordFades;
    record->size = 152;
    if (fadeIn != nullptr && fadeInCount >= 1 && fadeInCount <= 8) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 16, fadeIn,
                    fadeInCount * sizeof(QHSLFaderPoint));
        Put(record, 144, fadeInCount);
    }
    if (fadeOut != nullptr && fadeOutCount >= 1 && fadeOutCount <= 8) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 80, fadeOut,
                    fadeOutCount * sizeof(QHSLFaderPoint));
        Put(record, 148, fadeOutCount);
    }
}

CQHSLStreamVoice::CQHSLStreamVoice(CQHSLMixerGraph* graph, const QHSLStreamVoicePoolDesc& desc)
    : CQHSLRenderVoiceBase(graph, static_cast<std::uint32_t>(desc.maxChannelsPerTrack),
                           static_cast<std::uint32_t>(desc.maxOutputs), desc.maxEffects),
      m_maxTracks(static_cast<std::uint32_t>(desc.maxTracks)), m_depth(desc.queueDepth),
      m_meterFlags(desc.flags & 3u) {}

CQHSLStreamVoice::~CQHSLStreamVoice() {
    ReleaseVoices();
}

// --- records ------------------------------------------------------------------------------------------

QHSLResult CQHSLStreamVoice::SetFormat(QHSLParamRecord* record) {
    SFormat format;
    QHSLResult result = kQHSLOk;
    if (record->id == kQHSLRecordXwmaFormat) {
        format.sampleType = kQHSLStreamSampleXwma;
        format.channels = Load<std::uint32_t>(record, 16);
        format.sampleRate = Load<std::uint32_t>(record, 20);
        format.tracks = Load<std::uint32_t>(record, 24);
        format.xwma = Load<QHSLXwmaFormatExt>(record, 28);
    } else {
        const bool reported = record->id == kQHSLRecordPcmFormat;
        const std::uint32_t base = reported ? 20 : 16;
        if (reported) {
            format.sampleType = Load<std::uint32_t>(record, 32);
            format.validBits = Load<std::uint32_t>(record, 36) & 0xffffu;
            format.speakerMask = Load<std::uint32_t>(record, 40);
            format.channelOrder = Load<std::uint32_t>(record, 44);
        } else {
            format.sampleType = Load<std::uint32_t>(record, 16);
        }
        format.channels = Load<std::uint32_t>(record, base + (reported ? 0 : 4));
        format.sampleRate = Load<std::uint32_t>(record, base + (reported ? 4 : 8));
        format.tracks = Load<std::uint32_t>(record, base + (reported ? 8 : 12));
        const std::uint32_t t = format.sampleType;
        if (t < 3 || t > 12 || t == 4 || t == 7 || t == 10) {
            result = kQHSLUnsupportedFormat;
        }
    }
    if (result == kQHSLOk && format.sampleRate == 0) {
        result = kQHSLBadSource;
    }
    if (result == kQHSLOk && (format.channels == 0 || format.channels > m_maxChannels)) {
        result = kQHSLChannelCount;
    }
    if (result == kQHSLOk &&
        (format.tracks == 0 || format.tracks > m_maxTracks ||
         (format.sampleType != kQHSLStreamSampleXwma && format.channels * format.tracks > 16))) {
        result = kQHSLTrackCount;
    }
    if (result != kQHSLOk) {
        m_format = SFormat{};
        return result;
    }
    format.blockSize = format.sampleType == kQHSLStreamSampleXwma
                           ? format.xwma.blockAlign
                           : BytesPerSample(format.sampleType) * format.channels * format.tracks;
    m_format = format;
    m_volume = 1.0f;
    m_frequency = 1.0f;
    std::fill(std::begin(m_trackVolumes), std::end(m_trackVolumes), 1.0f);
    m_softStart = false;
    ResetRouting();
    m_waiting = 0;
    m_submitted = 0;
    m_highestPlayed = 0;
    m_fadeLevel = 0.0f;
    return kQHSLOk;
}

QHSLResult CQHSLStreamVoice::SetOne(QHSLParamRecord* record) {
    if (const QHSLResult checked = CheckRecord(record, MinimumSize(record->id)); checked != kQHSLOk) {
        return checked;
    }
    if (QHSLResult shared = kQHSLOk; SetSharedRecord(record, m_format.channels, &shared)) {
        return shared;
    }
    switch (record->id) {
    case kQHSLRecordSource:
    case kQHSLRecordPcmFormat:
    case kQHSLRecordXwmaFormat:
        return SetFormat(record);
    case kQHSLRecordFades: {
        QHSLFaderPoint in[8];
        QHSLFaderPoint out[8];
        std::memcpy(in, reinterpret_cast<const std::uint8_t*>(record) + 16, sizeof in);
        std::memcpy(out, reinterpret_cast<const std::uint8_t*>(record) + 80, sizeof out);
        // Each envelope holds 8 points: a larger count is cut to them rather than read past.
        const std::uint32_t inCount = std::min(Load<std::uint32_t>(record, 144), 8u);
        const std::uint32_t outCount = std::min(Load<std::uint32_t>(record, 148), 8u);
        const bool changed = inCount != m_fadeInCount || outCount != m_fadeOutCount ||
                             std::memcmp(in, m_fadeInPoints, sizeof in) != 0 ||
                             std::memcmp(out, m_fadeOutPoints, sizeof out) != 0;
        std::copy(std::begin(in), std::end(in), m_fadeInPoints);
        std::copy(std::begin(out), std::end(out), m_fadeOutPoints);
        m_fadeInCount = inCount;
        m_fadeOutCount = outCount;
        if (changed) {
            Mark(kFadeTimes);
        }
        return kQHSLOk;
    }
    case kQHSLRecordTrackVolume: {
        const auto track = Load<std::uint32_t>(record, 16);
        if (track >= m_maxTracks) {
            return kQHSLTrackCount;
        }
        m_trackVolumes[track] = Load<float>(record, 20);
        if (Playing()) {
            m_trackRequests |= 1u << track;
        }
        return kQHSLOk;
    }
    default:
        return kQHSLUnlistedType;
    }
}

QHSLResult CQHSLStreamVoice::SetParams(QHSLParamRecord* chain) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    QHSLResult first = kQHSLOk;
    for (QHSLParamRecord* record = chain; record != nullptr; record = record->next) {
        if (IsFormatRecord(record->id) && (m_state & kPlaying) != 0) {
            return first != kQHSLOk ? first : kQHSLBusy;
        }
        const QHSLResult result = SetOne(record);
        if (first == kQHSLOk) {
            first = result;
        }
    }
    return first;
}

QHSLResult CQHSLStreamVoice::GetOne(QHSLParamRecord* record) {
    if (const QHSLResult checked = CheckRecord(record, MinimumSize(record->id)); checked != kQHSLOk) {
        return checked;
    }
    if (QHSLResult shared = kQHSLOk; GetSharedRecord(record, &shared)) {
        return shared;
    }
    switch (record->id) {
    case kQHSLRecordSource:
        Put(record, 16, m_format.sampleType);
        Put(record, 20, m_format.channels);
        Put(record, 24, m_format.sampleRate);
        Put(record, 28, m_format.tracks);
        return kQHSLOk;
    case kQHSLRecordPcmFormat:
        Put(record, 16, std::uint32_t{4096});
        Put(record, 20, m_format.channels);
        Put(record, 24, m_format.sampleRate);
        Put(record, 28, m_format.tracks);
        Put(record, 32, m_format.sampleType);
        Put(record, 36, m_format.validBits);
        Put(record, 40, m_format.speakerMask);
        Put(record, 44, m_format.channelOrder);
        return kQHSLOk;
    case kQHSLRecordXwmaFormat:
        Put(record, 16, m_format.channels);
        Put(record, 20, m_format.sampleRate);
        Put(record, 24, m_format.tracks);
        Put(record, 28, m_format.xwma);
        return kQHSLOk;
    case kQHSLRecordFades:
        std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 16, m_fadeInPoints, sizeof m_fadeInPoints);
        std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 80, m_fadeOutPoints, sizeof m_fadeOutPoints);
        Put(record, 144, m_fadeInCount);
        Put(record, 148, m_fadeOutCount);
        return kQHSLOk;
    case kQHSLRecordTrackVolume: {
        const auto track = Load<std::uint32_t>(record, 16);
        Put(record, 20, track < m_maxTracks ? m_trackVolumes[track] : 0.0f);
        return track < m_maxTracks ? kQHSLOk : kQHSLTrackCount;
    }
    default:
        return kQHSLUnlistedType;
    }
}

QHSLResult CQHSLStreamVoice::GetParams(QHSLParamRecord* chain) {
    return Walk(chain, [this](QHSLParamRecord* record) { return GetOne(record); });
}

QHSLResult CQHSLStreamVoice::GetStatus(QHSLParamRecord* chain) {
    return Walk(chain, [this](QHSLParamRecord* record) -> QHSLResult {
        const std::uint32_t minimum = record->id == kQHSLRecordSource  ? 40
                                      : record->id == kQHSLRecordFades ? 80
                                                                       : 0;
        if (const QHSLResult checked = CheckRecord(record, minimum); checked != kQHSLOk) {
            return checked == kQHSLOtherCategory  ? kQHSLStatusOtherCategory
                   : checked == kQHSLUnlistedType ? kQHSLStatusUnlistedType
                                                  : checked;
        }
        if (record->id == kQHSLRecordFades) {
            std::memset(reinterpret_cast<std::uint8_t*>(record) + 16, 0, 64);
            if (m_meter.has_value()) {
                QHSLLevelMeterBlock meter{};
                m_meter->GetParameters(&meter, sizeof meter);
                const std::uint32_t n = std::min(meter.channels, 8u);
                if ((m_meterFlags & 1u) != 0) {
                    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 16, meter.peak, 4 * n);
                }
                if ((m_meterFlags & 2u) != 0) {
                    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 48, meter.rms, 4 * n);
                }
            }
            return kQHSLOk;
        }
        const std::uint32_t state = FoldedState();
        std::uint32_t queued = m_waiting + m_submitted;
        if (m_format.sampleType == kQHSLStreamSampleXwma && m_reclaimFlag && queued < m_depth) {
            ++queued;
        }
        Put(record, 16, state);
        Put(record, 20, queued);
        Put(record, 24, m_highestPlayed);
        Put(record, 32, m_fadeLevel);
        return kQHSLOk;
    });
}

// --- control ------------------------------------------------------------------------------------------

QHSLResult CQHSLStreamVoice::SubmitBuffers(QHSLParamRecord* chain, bool endOfStream) {
    if (chain == nullptr) {
        return kQHSLBadArgument;
    }
    if ((m_state & kPlaying) == 0) {
        return kQHSLNotStarted;
    }
    if (m_endOfStream) {
        return kQHSLAfterEnd;
    }
    const bool xwma = m_format.sampleType == kQHSLStreamSampleXwma;
    std::uint32_t free = m_depth - m_waiting - m_submitted;
    std::uint32_t index = m_writeIndex;
    std::uint32_t accepted = 0;
    for (QHSLParamRecord* record = chain; record != nullptr; record = record->next) {
        if (free == 0) {
            return kQHSLQueueFull;
        }
        SEntry& entry = m_queue[index];
        if (m_format.blockSize == 0) {
            return kQHSLUnsupportedFormat;
        }
        // Plain PCM buffers are 0x1000 records of data and bytes; xWMA packets come as the decoder's
        // requests.
        const std::uint32_t type = xwma ? kQHSLRecordPcmFormat : kQHSLRecordSource;
        if (record->id != type || record->size < (xwma ? 56u : 32u)) {
            return kQHSLRecordTooSmall;
        }
        const auto* data = Load<const std::uint8_t*>(record, 16);
        const auto bytes = Load<std::uint32_t>(record, 24);
        if (data == nullptr || bytes % m_format.blockSize != 0) {
            return kQHSLMisaligned;
        }
        entry.data = data;
        entry.bytes = bytes;
        entry.playBegin = xwma ? Load<std::uint32_t>(record, 28) : 0;
        entry.playLength = xwma ? Load<std::uint32_t>(record, 32) : bytes / m_format.blockSize;
        entry.decodedBytes = xwma ? Load<std::uint32_t>(record, 40) : 0;
        entry.state.store(1, std::memory_order_release);
        index = (index + 1) % m_depth;
        --free;
        ++accepted;
    }
    m_waiting += accepted;
    m_writeIndex = index;
    m_endOfStream = endOfStream;
    return kQHSLOk;
}

// --- processing ---------------------------------------------------------------------------------------

plat::IXAudio2Voice* CQHSLStreamVoice::Carrier() const {
    return m_submix != nullptr ? static_cast<plat::IXAudio2Voice*>(m_submix) : m_voice;
}

const std::uint8_t* CQHSLStreamVoice::ColumnOrder() const {
    if (m_format.channelOrder != 1) {
        return nullptr;
    }
    return m_format.channels == 6 ? kOrder6 : m_format.channels == 8 ? kOrder8 : nullptr;
}

void CQHSLStreamVoice::SendFade(std::uint32_t direction, const QHSLFaderPoint* points, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        m_sent[i] = {std::max(points[i].seconds, 0.001f), points[i].level};
    }
    const QHSLFaderParameters parameters{direction, count, m_sent};
    Carrier()->SetEffectParameters(FaderIndex(), &parameters, sizeof parameters, 0);
}

void CQHSLStreamVoice::ApplyTrackVolumes() {
    float volumes[16];
    for (std::uint32_t t = 0; t < m_format.tracks; ++t) {
        for (std::uint32_t c = 0; c < m_format.channels; ++c) {
            volumes[t * m_format.channels + c] = m_trackVolumes[t];
        }
    }
    m_voice->SetChannelVolumes(m_format.channels * m_format.tracks, volumes,
                               m_graph->Engine()->OperationSet());
}

void CQHSLStreamVoice::ClearQueue() {
    for (SEntry& entry : m_queue) {
        entry.state.store(0, std::memory_order_release);
    }
    m_waiting = 0;
    m_submitted = 0;
    m_writeIndex = 0;
    m_endOfStream = false;
    m_framesSubmitted = 0;
}

void CQHSLStreamVoice::ReleaseVoices() {
    if (m_voice != nullptr) {
        m_voice->DestroyVoice();
        m_voice = nullptr;
    }
    if (m_submix != nullptr) {
        m_submix->DestroyVoice();
        m_submix = nullptr;
    }
    for (auto& filter : m_filterEffects) {
        filter.reset();
    }
    m_fader.reset();
    m_meter.reset();
    m_started.store(false, std::memory_order_release);
    m_muted = false;
}

void CQHSLStreamVoice::StopAndFlush() {
    m_voice->Stop(0, 0);
    m_voice->FlushSourceBuffers();
    m_started.store(false, std::memory_order_release);
}

QHSLResult CQHSLStreamVoice::ProcessStart() {
    m_requests = 0;
    m_trackRequests = 0;
    ReleaseVoices();
    ClearQueue();
    m_reclaimFlag = false;
    plat::S_XAUDIO2_SEND_DESCRIPTOR sends[kMaxOutputs];
    const std::uint32_t count = CollectSends(sends);
    if (count == 0) {
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    const std::uint32_t total = m_format.channels * m_format.tracks;
    plat::S_WAVEFORMATEXTENSIBLE format{};
    format.format.channels = static_cast<std::uint16_t>(total);
    format.format.samplesPerSec = m_format.sampleRate;
    if (m_format.sampleType == kQHSLStreamSampleXwma) {
        format.format.formatTag = m_format.xwma.formatTag;
        format.format.blockAlign = m_format.xwma.blockAlign;
        format.format.bitsPerSample = m_format.xwma.bitsPerSample;
        format.format.avgBytesPerSec = m_format.xwma.averageBytesPerSecond;
        if (m_format.xwma.formatTag == plat::kWaveFormatExtensible) {
            format.format.extraSize = 22;
            format.validBitsPerSample = m_format.xwma.samples;
            std::memcpy(&format.subFormat, m_format.xwma.subformat, sizeof format.subFormat);
        }
    } else {
        const std::uint32_t bytes = BytesPerSample(m_format.sampleType);
        format.format.formatTag = plat::kWaveFormatExtensible;
        format.format.extraSize = 22;
        format.format.bitsPerSample = static_cast<std::uint16_t>(8 * bytes);
        format.format.blockAlign = static_cast<std::uint16_t>(total * bytes);
        format.format.avgBytesPerSec = format.format.blockAlign * m_format.sampleRate;
        format.validBitsPerSample = static_cast<std::uint16_t>(
            m_format.sampleType == 12 ? 32 : (m_format.validBits != 0 ? m_format.validBits : 8 * bytes));
        format.subFormat = m_format.sampleType == 12 ? plat::kSubtypeIeeeFloat : plat::kSubtypePcm;
    }
    CQHSLXAudio2Engine* engine = m_graph->Engine();
    plat::CAudioEngine* platform = engine->Platform();
    const plat::S_XAUDIO2_VOICE_SENDS outputs{count, sends};
    if (m_format.tracks >= 2 &&
        platform->CreateSubmixVoice(&m_submix, m_format.channels, engine->MasteringDetails().inputSampleRate,
                                    0, 0, &outputs, nullptr) != plat::kS_OK) {
        m_submix = nullptr;
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    const plat::S_XAUDIO2_SEND_DESCRIPTOR toSubmix{0, m_submix};
    const plat::S_XAUDIO2_VOICE_SENDS intoSubmix{1, &toSubmix};
    if (engine->HasCriticalError() ||
        platform->CreateSourceVoice(&m_voice, &format.format, 0, 2.0f, this,
                                    m_submix != nullptr ? &intoSubmix : &outputs, nullptr) != plat::kS_OK) {
        m_voice = nullptr;
        ReleaseVoices();
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    if (m_submix != nullptr) {
        // The tracks add up channel by channel in the submix.
        float matrix[8 * 16] = {};
        for (std::uint32_t d = 0; d < m_format.channels; ++d) {
            for (std::uint32_t s = d; s < total; s += m_format.channels) {
                matrix[d * total + s] = 1.0f;
            }
        }
        m_voice->SetOutputMatrix(m_submix, total, m_format.channels, matrix, 0);
    }
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[kMaxEffects + 2];
    std::uint32_t links = 0;
    if (m_meterFlags != 0) {
        m_meter.emplace();
        chain[links++] = {&*m_meter, true, m_format.channels};
    }
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        m_filterEffects[i].emplace();
        chain[links++] = {&*m_filterEffects[i], true, m_format.channels};
    }
    m_fader.emplace(&m_fadeLevel, &CQHSLRenderVoiceBase::FaderNotice,
                    static_cast<CQHSLRenderVoiceBase*>(this));
    chain[links++] = {&*m_fader, true, m_format.channels};
    const plat::S_XAUDIO2_EFFECT_CHAIN effects{links, chain};
    if (Carrier()->SetEffectChain(&effects) != plat::kS_OK) {
        ReleaseVoices();
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    ApplyMatrices(Carrier(), 0xff, 64, ColumnOrder());
    ApplyTrackVolumes();
    m_voice->SetFrequencyRatio(m_frequency);
    if (m_fadeInCount > 0) {
        SendFade(0, m_fadeInPoints, m_fadeInCount);
        m_fadeLevel = 0.0f;
    } else if (m_softStart) {
        const QHSLFaderPoint soft{0.005f, 1.0f};
        SendFade(0, &soft, 1);
        m_fadeLevel = 0.0f;
    } else {
        m_fadeLevel = 1.0f;
    }
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        DesignFilter(Carrier(), (m_meter.has_value() ? 1 : 0) + i);
    }
    m_started.store(true, std::memory_order_release);
    m_fadeDone.store(false, std::memory_order_release);
    m_startDeferred = true;
    m_highestPlayed = 0;
    m_previousPlayed = 0;
    m_stalls = 0;
    m_state = m_startPaused ? (kPlaying | kPaused) : kPlaying;
    return kQHSLOk;
}

void CQHSLStreamVoice::StopNow() {
    m_requests &= ~(kStopNow | kFadeOut | kPause | kResume);
    if ((m_state & kPlaying) == 0) {
        m_requests = 0;
        m_trackRequests = 0;
        m_state = 0;
        return;
    }
    if ((m_state & kStopping) != 0) {
        return;
    }
    if ((m_state & kPaused) == 0 && !m_startDeferred) {
        SendFade(1, &kStopFade, 1); // the stop follows once the fade reports silence
    } else if (!m_muted) {
        StopAndFlush();
    }
    m_state = kPlaying | kStopping | (m_state & kPaused);
}

void CQHSLStreamVoice::ProcessControl() {
    m_requests &= ~kFadeTimes;
    if ((m_requests & kStopNow) != 0) {
        StopNow();
        return;
    }
    if ((m_requests & kFadeOut) != 0) {
        m_requests &= ~kFadeOut;
        if ((m_state & kPlaying) != 0 && (m_state & (kFading | kStopping)) == 0) {
            const float t = m_fadeOutRequested;
            if (t < 0.0f && m_fadeOutCount > 0 && !m_startDeferred) {
                SendFade(1, m_fadeOutPoints, m_fadeOutCount);
            } else if (t >= 0.001f && !m_startDeferred) {
                const QHSLFaderPoint point{t, 0.0f};
                SendFade(1, &point, 1);
            } else {
                m_requests |= kStopNow;
                StopNow();
            }
            m_state = (m_state & ~(kAwaitingStart | kStopping)) | kFading;
        }
    }
    if ((m_requests & kPause) != 0) {
        m_requests &= ~(kPause | kResume);
        if ((m_state & kPlaying) != 0 && (m_state & (kPaused | kStopping)) == 0) {
            if (!m_startDeferred) {
                Mute();
            }
            m_state |= kPaused;
        }
    } else if ((m_requests & kResume) != 0) {
        m_requests &= ~kResume;
        if ((m_state & kPaused) != 0) {
            if (!m_startDeferred) {
                m_voice->SetVolume(1.0f);
                m_voice->Start(0, m_graph->Engine()->OperationSet());
            }
            m_muted = false;
            m_state &= ~kPaused;
        }
    }
}

void CQHSLStreamVoice::ProcessChanges() {
    const std::uint32_t routing = (m_requests & kRoutingBits) >> 20;
    bool rebuilt = false;
    for (std::uint32_t i = 0; i < m_outputCount && routing != 0; ++i) {
        if ((routing & (1u << i)) != 0 && m_outputs[i].bus != m_outputs[i].applied) {
            RebuildSends(Carrier(), 64, ColumnOrder());
            rebuilt = true;
            break;
        }
    }
    if (!rebuilt) {
        ApplyMatrices(Carrier(), routing | ((m_requests & kGainBits) >> 12), 64, ColumnOrder());
    }
    if ((m_requests & kFrequency) != 0) {
        m_voice->SetFrequencyRatio(m_frequency);
    }
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        if ((m_requests & (1u << (8 + i))) != 0) {
            DesignFilter(Carrier(), (m_meter.has_value() ? 1 : 0) + i);
        }
    }
    if (m_trackRequests != 0) {
        ApplyTrackVolumes();
        m_trackRequests = 0;
    }
    m_requests &= ~(kGainBits | kRoutingBits | kFrequency | kEffectBits);
}

void CQHSLStreamVoice::OnBufferStart(void* context) {
    static_cast<SEntry*>(context)->state.store(3, std::memory_order_release);
}

void CQHSLStreamVoice::OnBufferEnd(void* context) {
    static_cast<SEntry*>(context)->state.store(4, std::memory_order_release);
}

void CQHSLStreamVoice::UpdateState() {
    if ((m_state & kReleasing) != 0) {
        ReleaseVoices();
        ClearQueue();
        m_state &= kEnded;
        return;
    }
    if ((m_state & kEnded) != 0 || m_voice == nullptr) {
        return;
    }
    plat::S_XAUDIO2_VOICE_STATE state{};
    m_voice->GetState(&state);
    const std::uint64_t played = state.samplesPlayed;
    const bool stoppingOrFading = (m_state & (kStopping | kFading)) != 0;
    if (m_fadeDone.exchange(false, std::memory_order_acq_rel) && m_started.load(std::memory_order_acquire)) {
        if (stoppingOrFading) {
            StopAndFlush();
        }
        m_muted = false;
    }
    if (m_started.load(std::memory_order_acquire) && m_muted &&
        m_graph->Engine()->PassCount() != m_mutedAtPass) {
        if (stoppingOrFading) {
            StopAndFlush();
        } else if ((m_state & kPaused) != 0) {
            m_voice->Stop(0, 0);
        }
        m_muted = false;
    }
    const bool started = m_started.load(std::memory_order_acquire);
    if (!started) {
        if (stoppingOrFading) {
            m_state = kReleasing;
            if ((m_requests & kStart) == 0) {
                m_requests = 0;
            }
            return;
        }
        // After the stream's end: ended once the played count falls back or stops growing.
        if (played < m_previousPlayed || m_stalls >= 5) {
            m_highestPlayed = m_framesSubmitted;
            m_state = kReleasing | kEnded;
            return;
        }
    }
    if (played > m_previousPlayed) {
        m_stalls = 0;
    } else {
        ++m_stalls;
    }
    m_previousPlayed = played;
    m_highestPlayed = std::max(m_highestPlayed, played);
    // Reclaim played entries, oldest first.
    std::uint32_t oldest = (m_writeIndex + m_depth * 2 - m_waiting - m_submitted) % m_depth;
    while (m_submitted > 0 && m_queue[oldest].state.load(std::memory_order_acquire) == 4) {
        m_queue[oldest].state.store(0, std::memory_order_release);
        --m_submitted;
        m_reclaimFlag = started;
        oldest = (oldest + 1) % m_depth;
    }
    if (!started) {
        return;
    }
    std::uint32_t submittedNow = 0;
    std::uint32_t at = (m_writeIndex + m_depth - m_waiting) % m_depth;
    while (m_waiting > 0) {
        SEntry& entry = m_queue[at];
        plat::S_XAUDIO2_BUFFER buffer{};
        buffer.audioBytes = entry.bytes;
        buffer.audioData = entry.data;
        buffer.playBegin = entry.playBegin;
        buffer.playLength = entry.playLength;
        buffer.context = &entry;
        if (m_waiting == 1 && m_endOfStream) {
            buffer.flags = plat::kXAUDIO2_END_OF_STREAM;
        }
        entry.state.store(2, std::memory_order_release);
        m_voice->SubmitSourceBuffer(&buffer);
        m_framesSubmitted += entry.playLength;
        --m_waiting;
        ++m_submitted;
        ++submittedNow;
        at = (at + 1) % m_depth;
    }
    if (submittedNow > 0 && m_startDeferred) {
        m_startDeferred = false;
        if ((m_state & kPaused) == 0) {
            m_voice->Start(0, m_graph->Engine()->OperationSet());
        }
    }
}

// --- pool ---------------------------------------------------------------------------------------------

std::int32_t CQHSLStreamVoicePool::QuerySize(const QHSLStreamVoicePoolDesc& desc) {
    if (desc.size != sizeof(QHSLStreamVoicePoolDesc) || desc.voiceCount < 1 || desc.voiceCount > 16 ||
        desc.maxChannelsPerTrack < 1 || desc.maxChannelsPerTrack > 8 || desc.maxTracks < 1 ||
        desc.maxTracks > 8 || desc.maxOutputs < 1 || desc.maxOutputs > 8 || desc.maxEffects > 4 ||
        desc.queueDepth < 2 || desc.queueDepth > 16) {
        return kQHSLBadArgument;
    }
    return static_cast<std::int32_t>(sizeof(CQHSLStreamVoicePool) + 8 +
                                     static_cast<std::size_t>(desc.voiceCount) *
                                         (8 + sizeof(CQHSLStreamVoice) + 8));
}

QHSLResult CQHSLStreamVoicePool::Create(const QHSLStreamVoicePoolDesc& desc, void* memory, std::uint32_t size,
                                        CQHSLStreamVoicePool** out) {
    const std::int32_t need = QuerySize(desc);
    if (out == nullptr || need < 0 || desc.graph == nullptr || desc.graph->Engine() == nullptr) {
        return kQHSLBadArgument;
    }
    if (memory == nullptr || size < static_cast<std::uint32_t>(need)) {
        return kQHSLBlockTooSmall;
    }
    if (!desc.graph->ClaimStreamPool()) {
        return kQHSLLimitReached;
    }
    auto* pool = new (AlignUp(memory, 8)) CQHSLStreamVoicePool(memory, desc.graph);
    pool->m_voices = reinterpret_cast<CQHSLStreamVoice**>(AlignUp(pool + 1, 8));
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(pool->m_voices + desc.voiceCount);
    for (std::int32_t i = 0; i < desc.voiceCount; ++i) {
        auto* voice = new (AlignUp(at, 8)) CQHSLStreamVoice(desc.graph, desc);
        at = reinterpret_cast<std::uint8_t*>(voice + 1);
        pool->m_voices[i] = voice;
        pool->m_voiceCount = static_cast<std::uint32_t>(i) + 1;
        pool->m_free.PushBack(voice);
    }
    *out = pool;
    return kQHSLOk;
}

CQHSLStreamVoicePool::~CQHSLStreamVoicePool() {
    for (std::uint32_t i = 0; i < m_voiceCount; ++i) {
        m_voices[i]->~CQHSLStreamVoice();
    }
}

QHSLResult CQHSLStreamVoicePool::Destroy(CQHSLStreamVoicePool* pool, void** memory) {
    if (pool == nullptr) {
        return kQHSLBadArgument;
    }
    pool->m_graph->ReleaseStreamPool();
    void* own = pool->m_memory;
    pool->~CQHSLStreamVoicePool();
    if (memory != nullptr) {
        *memory = own;
    }
    return kQHSLOk;
}

void CQHSLStreamVoicePool::Process(CQHSLStreamVoice* voice) {
    if (voice->m_requests == 0 && voice->m_trackRequests == 0) {
        return;
    }
    if ((voice->m_requests & render_voice::kStart) != 0) {
        voice->m_startPaused = (voice->m_requests & render_voice::kPause) != 0;
        voice->ProcessStart();
        return;
    }
    if (voice->m_voice == nullptr) {
        voice->m_requests = 0;
        voice->m_trackRequests = 0;
        return;
    }
    voice->ProcessControl();
    if (voice->m_voice != nullptr) {
        voice->ProcessChanges();
    }
}

void CQHSLStreamVoicePool::Update(CQHSLStreamVoice* voice) {
    if (voice->m_state != 0 || voice->m_requests != 0) {
        voice->UpdateState();
    }
}

QHSLResult CQHSLStreamVoicePool::UpdateVoiceState(CQHSLStreamVoice* voice) {
    return OnActive(voice, &CQHSLStreamVoicePool::Update);
}

QHSLResult CQHSLStreamVoicePool::UpdateStates() {
    ForEachActive(&CQHSLStreamVoicePool::Update);
    return kQHSLOk;
}

QHSLResult CQHSLStreamVoicePool::ProcessVoice(CQHSLStreamVoice* voice) {
    return OnActive(voice, &CQHSLStreamVoicePool::Process);
}

QHSLResult CQHSLStreamVoicePool::ProcessRequests() {
    ForEachActive(&CQHSLStreamVoicePool::Process);
    return kQHSLOk;
}

} // namespace qhgl
