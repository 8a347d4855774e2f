// Sample render voices and their pool: source and routing records, the request and state protocol, the
// start sequence (sends, format, source voice, effect chain, matrices, buffer, fades and filters), the
// control requests and the state read-back.
#include "engine/sound/output/sample_voice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/sound/output/bus_storage.h"
#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {
namespace {

using namespace render_voice;
using bus_storage::AlignUp;

std::uint32_t MinimumSize(std::uint32_t type) {
    switch (type) {
    case kQHSLRecordSource:
    case kQHSLRecordAdpcmSource:
    case kQHSLRecordXwmaSource:
        return 56;
    case kQHSLRecordFades:
    case kQHSLRecordVolume:
    case kQHSLRecordFrequency:
        return 24;
    case kQHSLRecordOutput:
        return 296;
    case kQHSLRecordFilter:
        return 40;
    default:
        return 0;
    }
}

} // namespace

// --- records ------------------------------------------------------------------------------------------

CQHSLSampleVoice::CQHSLSampleVoice(CQHSLMixerGraph* graph, std::uint32_t maxChannels, std::uint32_t outputs,
                                   std::uint32_t effects)
    : CQHSLRenderVoiceBase(graph, maxChannels, outputs, effects) {}

CQHSLSampleVoice::~CQHSLSampleVoice() {
    ReleaseSource();
}

void CQHSLSampleVoice::ResetPlayback() {
    m_end = m_source.frames;
    m_position = m_source.playBegin;
    m_startOffset = 0;
    m_volume = 1.0f;
    m_frequency = 1.0f;
    ResetRouting();
    if ((m_state & kPlaying) != 0 && (m_state & kStopping) == 0) {
        m_requests = kStopNow;
    }
}

QHSLResult CQHSLSampleVoice::SetSource(QHSLParamRecord* record) {
    SSource source;
    QHSLResult result = kQHSLOk;
    std::uint64_t availableFrames = 0;
    std::uint64_t unit = 0; // bytes of one frame (PCM) or one block
    if (record->id == kQHSLRecordSource) {
        source.kind = Load<std::uint32_t>(record, 16);
        source.channels = Load<std::uint32_t>(record, 20);
        source.sampleRate = Load<std::uint32_t>(record, 24);
        source.data = Load<const std::uint8_t*>(record, 32);
        source.bytes = Load<std::uint32_t>(record, 40);
        source.frames = Load<std::uint32_t>(record, 44);
        source.playBegin = Load<std::uint32_t>(record, 48);
        source.loopStart = Load<std::uint32_t>(record, 52);
        unit = static_cast<std::uint64_t>(source.channels) * (source.kind == 4 ? 4 : 2);
        if (source.kind < 1 || source.kind > 4) {
            result = kQHSLUnsupportedFormat;
        }
        // A PCM record resets the playback, accepted or not.
        m_source = source;
        ResetPlayback();
    } else {
        const bool adpcm = record->id == kQHSLRecordAdpcmSource;
        source.kind = adpcm ? kQHSLSourceAdpcm : kQHSLSourceXwma;
        source.channels = Load<std::uint32_t>(record, 16);
        source.sampleRate = Load<std::uint32_t>(record, 20);
        source.data = Load<const std::uint8_t*>(record, 24);
        source.bytes = Load<std::uint32_t>(record, 32);
        const auto first16 = Load<std::uint16_t>(record, 36);
        source.blockAlign = Load<std::uint16_t>(record, 38);
        if (adpcm) {
            source.perBlockOrRate = first16;
            source.frames = Load<std::uint32_t>(record, 40);
            source.playBegin = Load<std::uint32_t>(record, 44);
            source.loopStart = Load<std::uint32_t>(record, 48);
        } else {
            source.stored = first16;
            source.perBlockOrRate = Load<std::uint32_t>(record, 40);
            source.frames = Load<std::uint32_t>(record, 44);
            source.playBegin = Load<std::uint32_t>(record, 48);
        }
        unit = source.blockAlign;
    }
    if (result == kQHSLOk && (source.data == nullptr || source.bytes == 0 || source.sampleRate == 0)) {
        result = kQHSLBadSource;
    }
    if (result == kQHSLOk && (source.channels == 0 || source.channels > m_maxChannels)) {
        result = kQHSLChannelCount;
    }
    if (result == kQHSLOk) {
        // A block size of 0 describes nothing that could be divided into frames.
        if (unit == 0 || source.bytes % unit != 0) {
            result = kQHSLBadSource;
        } else if (source.kind == kQHSLSourceAdpcm) {
            availableFrames = source.bytes / unit * source.perBlockOrRate;
        } else {
            availableFrames = source.bytes / unit;
        }
    }
    if (result == kQHSLOk &&
        ((source.kind != kQHSLSourceXwma && availableFrames < source.frames) ||
         source.playBegin >= source.frames ||
         (source.kind != kQHSLSourceXwma && source.loopStart != ~0u && source.loopStart >= source.frames))) {
        result = kQHSLBadSource;
    }
    if (result != kQHSLOk) {
        m_source = SSource{};
        m_end = 0;
        m_position = 0;
        m_startOffset = 0;
        return result;
    }
    if (source.kind == kQHSLSourceXwma) {
        source.loopStart = ~0u;
    }
    m_source = source;
    if (record->id != kQHSLRecordSource) {
        ResetPlayback();
        if (source.kind == kQHSLSourceXwma) {
            m_softStart = false;
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLSampleVoice::SetOne(QHSLParamRecord* record) {
    if (const QHSLResult checked = CheckRecord(record, MinimumSize(record->id)); checked != kQHSLOk) {
        return checked;
    }
    if (QHSLResult shared = kQHSLOk; SetSharedRecord(record, m_source.channels, &shared)) {
        return shared;
    }
    switch (record->id) {
    case kQHSLRecordSource:
    case kQHSLRecordAdpcmSource:
    case kQHSLRecordXwmaSource:
        return SetSource(record);
    case kQHSLRecordFades: {
        const auto in = Load<float>(record, 16);
        const auto out = Load<float>(record, 20);
        if (in != m_fadeIn || out != m_fadeOutDefault) {
            m_fadeIn = in;
            m_fadeOutDefault = out;
            Mark(kFadeTimes);
        }
        return kQHSLOk;
    }
    default:
        return kQHSLUnlistedType;
    }
}

QHSLResult CQHSLSampleVoice::SetParams(QHSLParamRecord* chain) {
    return Walk(chain, [this](QHSLParamRecord* record) { return SetOne(record); });
}

QHSLResult CQHSLSampleVoice::GetOne(QHSLParamRecord* record) {
    if (const QHSLResult checked = CheckRecord(record, MinimumSize(record->id)); checked != kQHSLOk) {
        return checked;
    }
    if (QHSLResult shared = kQHSLOk; GetSharedRecord(record, &shared)) {
        return shared;
    }
    switch (record->id) {
    case kQHSLRecordSource:
    case kQHSLRecordAdpcmSource:
    case kQHSLRecordXwmaSource:
        Put(record, 16, m_source.kind);
        Put(record, 20, m_source.channels);
        Put(record, 24, m_source.sampleRate);
        Put(record, 28, std::uint32_t{0});
        Put(record, 32, m_source.data);
        Put(record, 40, m_source.bytes);
        Put(record, 44, m_source.frames);
        Put(record, 48, m_source.playBegin);
        Put(record, 52, m_source.loopStart);
        return kQHSLOk;
    case kQHSLRecordFades:
        Put(record, 16, m_fadeIn);
        Put(record, 20, m_fadeOutDefault);
        return kQHSLOk;
    default:
        return kQHSLUnlistedType;
    }
}

QHSLResult CQHSLSampleVoice::GetParams(QHSLParamRecord* chain) {
    return Walk(chain, [this](QHSLParamRecord* record) { return GetOne(record); });
}

QHSLResult CQHSLSampleVoice::GetStatus(QHSLParamRecord* chain) {
    return Walk(chain, [this](QHSLParamRecord* record) -> QHSLResult {
        if (const QHSLResult checked = CheckRecord(record, record->id == kQHSLRecordSource ? 32 : 0);
            checked != kQHSLOk) {
            return checked == kQHSLOtherCategory  ? kQHSLStatusOtherCategory
                   : checked == kQHSLUnlistedType ? kQHSLStatusUnlistedType
                                                  : checked;
        }
        const std::uint32_t state = FoldedState();
        Put(record, 16, state);
        Put(record, 20, Position());
        Put(record, 24, m_end);
        Put(record, 28, m_fadeLevel);
        return kQHSLOk;
    });
}

// --- control ------------------------------------------------------------------------------------------

// --- processing ---------------------------------------------------------------------------------------

void CQHSLSampleVoice::ReleaseSource() {
    if (m_voice != nullptr) {
        m_voice->DestroyVoice(); // lets go of the effect chain before the effects end
        m_voice = nullptr;
    }
    for (auto& filter : m_filterEffects) {
        filter.reset();
    }
    m_fader.reset();
    m_started.store(false, std::memory_order_release);
    m_muted = false;
}

void CQHSLSampleVoice::StopVoice() {
    m_voice->Stop(0, 0);
    m_started.store(false, std::memory_order_release);
}

QHSLResult CQHSLSampleVoice::ProcessStart() {
    m_requests = 0;
    CQHSLMixerGraph* graph = m_graph;
    plat::S_XAUDIO2_SEND_DESCRIPTOR sends[kMaxOutputs];
    const std::uint32_t count = CollectSends(sends);
    if (count == 0) {
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    plat::S_WAVEFORMATEX format{};
    format.channels = static_cast<std::uint16_t>(m_source.channels);
    format.samplesPerSec = m_source.sampleRate;
    switch (m_source.kind) {
    case 1:
    case 3:
        format.formatTag = plat::kWaveFormatPcm;
        format.bitsPerSample = 16;
        format.blockAlign = static_cast<std::uint16_t>(2 * m_source.channels);
        format.avgBytesPerSec = format.blockAlign * m_source.sampleRate;
        break;
    case 4:
        format.formatTag = plat::kWaveFormatIeeeFloat;
        format.bitsPerSample = 32;
        format.blockAlign = static_cast<std::uint16_t>(4 * m_source.channels);
        format.avgBytesPerSec = format.blockAlign * m_source.sampleRate;
        break;
    case kQHSLSourceAdpcm:
        format.formatTag = 2;
        format.bitsPerSample = 4;
        format.extraSize = 32;
        format.blockAlign = static_cast<std::uint16_t>(m_source.blockAlign);
        format.avgBytesPerSec =
            m_source.blockAlign * m_source.sampleRate / std::max(m_source.perBlockOrRate, 1u);
        break;
    case kQHSLSourceXwma:
        format.formatTag = m_source.stored; // the tag the bank stored for its packets
        format.bitsPerSample = 16;
        format.blockAlign = static_cast<std::uint16_t>(m_source.blockAlign);
        format.avgBytesPerSec = m_source.perBlockOrRate;
        break;
    default:
        return kQHSLUnsupportedFormat;
    }
    CQHSLXAudio2Engine* engine = graph->Engine();
    const plat::S_XAUDIO2_VOICE_SENDS list{count, sends};
    if (engine->HasCriticalError() || engine->Platform()->CreateSourceVoice(&m_voice, &format, 0, 2.0f, this,
                                                                            &list, nullptr) != plat::kS_OK) {
        m_voice = nullptr;
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    m_playedBase = 0;
    plat::S_XAUDIO2_EFFECT_DESCRIPTOR chain[kMaxEffects + 1];
    std::uint32_t links = 0;
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        m_filterEffects[i].emplace();
        chain[links++] = {&*m_filterEffects[i], true, m_source.channels};
    }
    m_fader.emplace(&m_fadeLevel, &CQHSLRenderVoiceBase::FaderNotice, this);
    chain[links++] = {&*m_fader, true, m_source.channels};
    const plat::S_XAUDIO2_EFFECT_CHAIN effects{links, chain};
    if (m_voice->SetEffectChain(&effects) != plat::kS_OK) {
        ReleaseSource();
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    ApplyMatrices(m_voice, 0xff, 8, nullptr);
    plat::S_XAUDIO2_BUFFER buffer{};
    buffer.flags = plat::kXAUDIO2_END_OF_STREAM;
    buffer.audioBytes = m_source.bytes;
    buffer.audioData = m_source.data;
    buffer.playBegin = m_source.playBegin;
    buffer.playLength = m_source.playBegin != 0 ? m_end - m_source.playBegin : 0;
    if (m_source.loopStart != ~0u) {
        buffer.loopBegin = m_source.loopStart;
        buffer.loopLength = m_end - m_source.loopStart;
        buffer.loopCount = plat::kXAUDIO2_LOOP_INFINITE;
    }
    if (m_voice->SubmitSourceBuffer(&buffer) != plat::kS_OK) {
        ReleaseSource();
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    m_started.store(true, std::memory_order_release);
    m_fadeDone.store(false, std::memory_order_release);
    m_voice->SetFrequencyRatio(m_frequency);
    const float fadeIn = m_fadeIn >= 0.001f ? m_fadeIn : (m_softStart ? 0.005f : 0.0f);
    if (fadeIn > 0.0f) {
        m_fadePoint = {fadeIn, 1.0f};
        const QHSLFaderParameters parameters{0, 1, &m_fadePoint};
        m_voice->SetEffectParameters(m_effectCount, &parameters, sizeof parameters, 0);
        m_fadeLevel = 0.0f;
    } else {
        m_fadeLevel = 1.0f;
    }
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        DesignFilter(m_voice, i);
    }
    if (m_startPaused) {
        m_state = kPlaying | kPaused;
        return kQHSLOk;
    }
    if (m_voice->Start(0, engine->OperationSet()) != plat::kS_OK) {
        ReleaseSource();
        m_state = kEnded;
        return kQHSLPlatformFailed;
    }
    m_state = kPlaying;
    return kQHSLOk;
}

void CQHSLSampleVoice::ProcessControl() {
    m_requests &= ~kFadeTimes;
    if ((m_requests & kStopNow) != 0) {
        m_requests &= ~(kStopNow | kFadeOut | kPause | kResume);
        if ((m_state & kPlaying) == 0) {
            m_requests = 0;
            m_state = 0;
            return;
        }
        if ((m_state & kStopping) != 0) {
            return;
        }
        if ((m_state & kPaused) != 0 && !m_muted) {
            StopVoice();
        } else {
            Mute();
        }
        m_state = kPlaying | kStopping;
        return;
    }
    if ((m_requests & kFadeOut) != 0) {
        m_requests &= ~kFadeOut;
        if ((m_state & kPlaying) != 0 && (m_state & (kFading | kStopping)) == 0) {
            const float seconds = m_fadeOutRequested >= 0.0f ? m_fadeOutRequested : m_fadeOutDefault;
            if (seconds >= 0.001f) {
                m_fadePoint = {seconds, 0.0f};
                const QHSLFaderParameters parameters{1, 1, &m_fadePoint};
                m_voice->SetEffectParameters(m_effectCount, &parameters, sizeof parameters, 0);
            } else if ((m_state & kPaused) != 0 && !m_muted) {
                StopVoice();
            } else {
                Mute();
            }
            m_state = (m_state & ~kAwaitingStart) | kFading;
        }
    }
    if ((m_requests & kPause) != 0) {
        m_requests &= ~(kPause | kResume);
        if ((m_state & kPlaying) != 0 && (m_state & (kPaused | kStopping)) == 0) {
            Mute();
            m_state |= kPaused;
        }
    } else if ((m_requests & kResume) != 0) {
        m_requests &= ~kResume;
        if ((m_state & kPaused) != 0) {
            m_voice->SetVolume(1.0f);
            m_voice->Start(0, m_graph->Engine()->OperationSet());
            m_started.store(true, std::memory_order_release);
            m_muted = false;
            m_state &= ~kPaused;
        }
    }
}

void CQHSLSampleVoice::ProcessChanges() {
    if (m_voice == nullptr) {
        m_requests &= ~(kGainBits | kRoutingBits | kFrequency | kEffectBits);
        return;
    }
    const std::uint32_t routing = (m_requests & kRoutingBits) >> 20;
    bool rebuilt = false;
    for (std::uint32_t i = 0; i < m_outputCount && routing != 0; ++i) {
        if ((routing & (1u << i)) != 0 && m_outputs[i].bus != m_outputs[i].applied) {
            RebuildSends(m_voice, 8, nullptr);
            rebuilt = true;
            break;
        }
    }
    if (!rebuilt) {
        ApplyMatrices(m_voice, routing | ((m_requests & kGainBits) >> 12), 8, nullptr);
    }
    if ((m_requests & kFrequency) != 0) {
        m_voice->SetFrequencyRatio(m_frequency);
    }
    for (std::uint32_t i = 0; i < m_effectCount; ++i) {
        if ((m_requests & (1u << (8 + i))) != 0) {
            DesignFilter(m_voice, i);
        }
    }
    m_requests &= ~(kGainBits | kRoutingBits | kFrequency | kEffectBits);
}

void CQHSLSampleVoice::UpdateState() {
    if ((m_state & kReleasing) != 0) {
        ReleaseSource();
        m_state &= kEnded;
        return;
    }
    if ((m_state & kEnded) != 0 || m_voice == nullptr) {
        return;
    }
    plat::S_XAUDIO2_VOICE_STATE state{};
    m_voice->GetState(&state);
    const std::uint64_t played = state.samplesPlayed - m_playedBase;
    const bool started = m_started.load(std::memory_order_acquire);
    if ((m_state & kAwaitingStart) != 0) {
        if (started) {
            m_state &= ~kAwaitingStart;
        } else if (played > 0) {
            m_state = kEnded;
            if ((m_requests & kStart) == 0) {
                m_requests = 0;
            }
            return;
        }
    }
    if (m_fadeDone.exchange(false, std::memory_order_acq_rel) && started) {
        if ((m_state & (kStopping | kFading)) != 0) {
            StopVoice();
        }
        m_muted = false;
    }
    if (m_started.load(std::memory_order_acquire) && m_muted &&
        m_graph->Engine()->PassCount() != m_mutedAtPass) {
        if ((m_state & (kStopping | kFading)) != 0) {
            StopVoice();
        } else if ((m_state & kPaused) != 0) {
            m_voice->Stop(0, 0);
        }
        m_muted = false;
    }
    if (m_started.load(std::memory_order_acquire)) {
        if ((m_requests & kPause) != 0 && (m_state & kPaused) != 0) {
            m_requests &= ~kPause;
        }
        if ((m_requests & kResume) != 0 && (m_state & kPaused) == 0) {
            m_requests &= ~kResume;
        }
        std::uint64_t p = m_source.playBegin + played;
        if (m_source.loopStart != ~0u && p >= m_end && m_end > m_source.loopStart) {
            p = m_source.loopStart + (p - m_source.loopStart) % (m_end - m_source.loopStart);
        } else {
            p = std::min<std::uint64_t>(p, m_end);
        }
        m_position = static_cast<std::uint32_t>(p);
        return;
    }
    if ((m_state & (kStopping | kFading)) != 0) {
        m_state = kReleasing;
        if ((m_requests & kStart) == 0) {
            m_requests = 0;
        }
    } else if ((m_state & kPlaying) != 0) {
        m_position = m_end;
        m_state = kReleasing | kEnded;
    }
}

// --- pool ---------------------------------------------------------------------------------------------

std::int32_t CQHSLSampleVoicePool::QuerySize(const QHSLSampleVoicePoolDesc& desc) {
    if (desc.size != sizeof(QHSLSampleVoicePoolDesc) || desc.voiceCount < 1 || desc.voiceCount > 1024 ||
        desc.maxSourceChannels < 1 || desc.maxSourceChannels > 8 || desc.maxOutputs < 1 ||
        desc.maxOutputs > 8 || desc.maxEffects > 4) {
        return kQHSLBadArgument;
    }
    const std::int64_t size = sizeof(CQHSLSampleVoicePool) + 8 +
                              static_cast<std::int64_t>(desc.voiceCount) * (8 + sizeof(CQHSLSampleVoice) + 8);
    return static_cast<std::int32_t>(size);
}

CQHSLSampleVoicePool::CQHSLSampleVoicePool(void* memory, const QHSLSampleVoicePoolDesc& desc)
    : m_memory(memory), m_graph(desc.graph) {}

CQHSLSampleVoicePool::~CQHSLSampleVoicePool() {
    for (std::uint32_t i = 0; i < m_voiceCount; ++i) {
        m_voices[i]->~CQHSLSampleVoice();
    }
}

QHSLResult CQHSLSampleVoicePool::Create(const QHSLSampleVoicePoolDesc& desc, void* memory, std::uint32_t size,
                                        CQHSLSampleVoicePool** out) {
    const std::int32_t need = QuerySize(desc);
    if (out == nullptr || need < 0 || desc.graph == nullptr || desc.graph->Engine() == nullptr) {
        return kQHSLBadArgument;
    }
    if (memory == nullptr || size < static_cast<std::uint32_t>(need)) {
        return kQHSLBlockTooSmall;
    }
    if (!desc.graph->ClaimSamplePool()) {
        return kQHSLLimitReached;
    }
    auto* pool = new (AlignUp(memory, 8)) CQHSLSampleVoicePool(memory, desc);
    pool->m_voices = reinterpret_cast<CQHSLSampleVoice**>(AlignUp(pool + 1, 8));
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(pool->m_voices + desc.voiceCount);
    pool->WarmUp(desc.warmUpFormat);
    for (std::int32_t i = 0; i < desc.voiceCount; ++i) {
        auto* voice = new (AlignUp(at, 8))
            CQHSLSampleVoice(desc.graph, static_cast<std::uint32_t>(desc.maxSourceChannels),
                             static_cast<std::uint32_t>(desc.maxOutputs), desc.maxEffects);
        at = reinterpret_cast<std::uint8_t*>(voice + 1);
        pool->m_voices[i] = voice;
        pool->m_voiceCount = static_cast<std::uint32_t>(i) + 1;
        pool->m_free.PushBack(voice);
    }
    *out = pool;
    return kQHSLOk;
}

void CQHSLSampleVoicePool::WarmUp(std::uint32_t warmUpFormat) {
    plat::S_WAVEFORMATEX format{};
    if (warmUpFormat == 1 || warmUpFormat == 3) {
        format = {plat::kWaveFormatPcm, 1, 48000, 96000, 2, 16, 0};
    } else if (warmUpFormat == 4) {
        format = {plat::kWaveFormatIeeeFloat, 1, 48000, 192000, 4, 32, 0};
    } else {
        return; // ADPCM has no platform voice to warm up
    }
    // The platform keeps no voice cache, so a warm-up only proves the format: one voice made and ended.
    plat::IXAudio2SourceVoice* voice = nullptr;
    if (m_graph->Engine()->Platform()->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr,
                                                         nullptr) == plat::kS_OK) {
        voice->DestroyVoice();
    }
}

QHSLResult CQHSLSampleVoicePool::Destroy(CQHSLSampleVoicePool* pool, void** memory) {
    if (pool == nullptr) {
        return kQHSLBadArgument;
    }
    pool->m_graph->ReleaseSamplePool();
    void* own = pool->m_memory;
    pool->~CQHSLSampleVoicePool();
    if (memory != nullptr) {
        *memory = own;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSampleVoicePool::ProcessRequests() {
    ForEachActive([](CQHSLSampleVoice* voice) {
        if (voice->m_requests == 0) {
            return;
        }
        if ((voice->m_requests & kStart) != 0) {
            voice->m_startPaused = (voice->m_requests & kPause) != 0;
            voice->ReleaseSource();
            voice->ProcessStart();
            return;
        }
        if (voice->m_voice == nullptr) {
            voice->m_requests = 0;
            return;
        }
        voice->ProcessControl();
        voice->ProcessChanges();
    });
    return kQHSLOk;
}

QHSLResult CQHSLSampleVoicePool::UpdateStates() {
    ForEachActive([](CQHSLSampleVoice* voice) {
        if (voice->m_state != 0 || voice->m_requests != 0) {
            voice->UpdateState();
        }
    });
    return kQHSLOk;
}

} // namespace qhgl
