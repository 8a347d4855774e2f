// The software mixer behind the output engine: per pass, sources are resampled from their queued buffers,
// run through their effects, scaled and sent; submixes follow in processing-stage order; the mastering
// voice's result goes to the sink.
#include "platform/audio/audio_engine.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace plat {

inline constexpr std::uint32_t kMaxQueuedBuffers = 64;

struct IXAudio2Voice::S_STATE {
    enum class E_KIND { Source, Submix, Master } kind;
    std::uint32_t channels = 0;
    // Channels after the effect chain: what volumes, matrices and sends see.
    std::uint32_t outputChannels = 0;
    std::uint32_t rate = 0;
    std::uint32_t flags = 0;
    std::uint32_t stage = 0;
    float volume = 1.0f;
    std::vector<float> channelVolumes;
    struct S_EFFECT {
        IXAPO* xapo;
        bool enabled;
        std::uint32_t inputChannels;
        std::uint32_t outputChannels;
    };
    std::vector<S_EFFECT> effects;
    struct S_SEND {
        IXAudio2Voice* destination;
        std::vector<float> matrix; // destination channels x source channels
    };
    std::vector<S_SEND> sends;
    bool sendsSet = false;
    // Interleaved frames of one pass: a source's resampled input, a submix's or the master's accumulator.
    // An effect that changes the channel count writes into the other of the two buffers; both have room
    // for the widest layout of the chain.
    std::vector<float> buffer;
    std::vector<float> scratch;
    bool outputInScratch = false;
    float* Output() { return outputInScratch ? scratch.data() : buffer.data(); }

    // Sources only.
    S_WAVEFORMATEX format{};
    IXAudio2VoiceCallback* callback = nullptr;
    float ratio = 1.0f;
    float maxRatio = 1.0f;
    bool started = false;
    std::deque<S_XAUDIO2_BUFFER> queue;
    bool bufferStarted = false;
    bool exitLoop = false;
    std::uint32_t cursor = 0;
    std::uint32_t loopsDone = 0;
    std::uint64_t samplesPlayed = 0;
    // Linear interpolation between the previous and the current input frame; 2 primes both on the next pull.
    double fraction = 2.0;
    std::vector<float> previous;
    std::vector<float> current;
};

namespace {

using E_KIND = IXAudio2Voice::S_STATE::E_KIND;

// Same channel counts map one to one; a mono source feeds the front pair; otherwise channel n feeds n.
std::vector<float> DefaultMatrix(std::uint32_t sourceChannels, std::uint32_t destinationChannels) {
    std::vector<float> matrix(static_cast<std::size_t>(sourceChannels) * destinationChannels, 0.0f);
    if (sourceChannels == 1) {
        for (std::uint32_t d = 0; d < std::min<std::uint32_t>(destinationChannels, 2); ++d) {
            matrix[d] = 1.0f;
        }
        return matrix;
    }
    for (std::uint32_t c = 0; c < std::min(sourceChannels, destinationChannels); ++c) {
        matrix[c * sourceChannels + c] = 1.0f;
    }
    return matrix;
}

bool ValidLayout(std::uint32_t channels, std::uint32_t rate) {
    return channels >= kXapoMinChannels && channels <= kXapoMaxChannels && rate >= kXapoMinFrameRate &&
           rate <= kXapoMaxFrameRate;
}

void UnlockEffects(IXAudio2Voice::S_STATE& state) {
    for (auto& effect : state.effects) {
        effect.xapo->UnlockForProcess();
        effect.xapo->Release();
    }
    state.effects.clear();
}

} // namespace

// --- voices -------------------------------------------------------------------------------------------

IXAudio2Voice::IXAudio2Voice(CAudioEngine* engine, std::unique_ptr<S_STATE> state)
    : m_engine(engine), m_state(std::move(state)) {}

IXAudio2Voice::~IXAudio2Voice() = default;

void IXAudio2Voice::GetVoiceDetails(S_XAUDIO2_VOICE_DETAILS* out) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    *out = {m_state->flags, m_state->channels, m_state->rate};
}

HRESULT IXAudio2Voice::SetOutputVoices(const S_XAUDIO2_VOICE_SENDS* sends) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (m_state->kind == E_KIND::Master) {
        return kXAUDIO2_E_INVALID_CALL;
    }
    std::vector<S_STATE::S_SEND> built;
    if (sends != nullptr) {
        if (sends->sendCount != 0 && sends->sends == nullptr) {
            return kE_INVALIDARG;
        }
        for (std::uint32_t i = 0; i < sends->sendCount; ++i) {
            IXAudio2Voice* destination = sends->sends[i].outputVoice;
            if (destination == nullptr || destination == this || destination->m_engine != m_engine ||
                destination->m_state->kind == E_KIND::Source) {
                return kE_INVALIDARG;
            }
            // Submixes feed only later stages, so one pass in stage order sees every input complete.
            if (m_state->kind == E_KIND::Submix && destination->m_state->kind == E_KIND::Submix &&
                destination->m_state->stage <= m_state->stage) {
                return kE_INVALIDARG;
            }
            built.push_back(
                {destination, DefaultMatrix(m_state->outputChannels, destination->m_state->channels)});
        }
    }
    m_state->sends = std::move(built);
    m_state->sendsSet = sends != nullptr;
    return kS_OK;
}

HRESULT IXAudio2Voice::SetEffectChain(const S_XAUDIO2_EFFECT_CHAIN* chain) {
    CCriticalSectionGuard guard(m_engine->Lock());
    return m_engine->LockEffects(*m_state, chain);
}

HRESULT IXAudio2Voice::EnableEffect(std::uint32_t index, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (index >= m_state->effects.size()) {
        return kE_INVALIDARG;
    }
    m_engine->Defer(operationSet, m_state.get(),
                    [state = m_state.get(), index] { state->effects[index].enabled = true; });
    return kS_OK;
}

HRESULT IXAudio2Voice::DisableEffect(std::uint32_t index, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (index >= m_state->effects.size()) {
        return kE_INVALIDARG;
    }
    m_engine->Defer(operationSet, m_state.get(),
                    [state = m_state.get(), index] { state->effects[index].enabled = false; });
    return kS_OK;
}

void IXAudio2Voice::GetEffectState(std::uint32_t index, bool* enabled) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    *enabled = index < m_state->effects.size() && m_state->effects[index].enabled;
}

HRESULT IXAudio2Voice::SetEffectParameters(std::uint32_t index, const void* parameters, std::uint32_t size,
                                           std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (index >= m_state->effects.size() || parameters == nullptr) {
        return kE_INVALIDARG;
    }
    IXAPOParameters* target = nullptr;
    if (m_state->effects[index].xapo->QueryInterface(kIID_IXAPOParameters,
                                                     reinterpret_cast<void**>(&target)) != kS_OK) {
        return kE_NOINTERFACE;
    }
    m_state->effects[index].xapo->Release(); // the query's reference; the chain holds its own
    const auto* bytes = static_cast<const std::uint8_t*>(parameters);
    m_engine->Defer(operationSet, m_state.get(),
                    [target, copy = std::vector<std::uint8_t>(bytes, bytes + size)] {
                        target->SetParameters(copy.data(), static_cast<std::uint32_t>(copy.size()));
                    });
    return kS_OK;
}

HRESULT IXAudio2Voice::GetEffectParameters(std::uint32_t index, void* parameters, std::uint32_t size) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (index >= m_state->effects.size() || parameters == nullptr) {
        return kE_INVALIDARG;
    }
    IXAPOParameters* target = nullptr;
    if (m_state->effects[index].xapo->QueryInterface(kIID_IXAPOParameters,
                                                     reinterpret_cast<void**>(&target)) != kS_OK) {
        return kE_NOINTERFACE;
    }
    m_state->effects[index].xapo->Release();
    target->GetParameters(parameters, size);
    return kS_OK;
}

HRESULT IXAudio2Voice::SetVolume(float volume, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (!(volume >= -16777216.0f && volume <= 16777216.0f)) {
        return kE_INVALIDARG;
    }
    m_engine->Defer(operationSet, m_state.get(), [state = m_state.get(), volume] { state->volume = volume; });
    return kS_OK;
}

void IXAudio2Voice::GetVolume(float* volume) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    *volume = m_state->volume;
}

HRESULT IXAudio2Voice::SetChannelVolumes(std::uint32_t channels, const float* volumes,
                                         std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (volumes == nullptr || channels != m_state->outputChannels) {
        return kE_INVALIDARG;
    }
    m_engine->Defer(operationSet, m_state.get(),
                    [state = m_state.get(), copy = std::vector<float>(volumes, volumes + channels)] {
                        state->channelVolumes = copy;
                    });
    return kS_OK;
}

HRESULT IXAudio2Voice::SetOutputMatrix(IXAudio2Voice* destination, std::uint32_t sourceChannels,
                                       std::uint32_t destinationChannels, const float* matrix,
                                       std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (destination == nullptr) {
        destination = m_engine->Master();
    }
    if (matrix == nullptr || destination == nullptr || sourceChannels != m_state->outputChannels ||
        destinationChannels != destination->m_state->channels) {
        return kE_INVALIDARG;
    }
    const bool implicitMaster = !m_state->sendsSet && destination == m_engine->Master();
    const auto found =
        std::find_if(m_state->sends.begin(), m_state->sends.end(),
                     [&](const S_STATE::S_SEND& send) { return send.destination == destination; });
    if (found == m_state->sends.end() && !implicitMaster) {
        return kE_INVALIDARG;
    }
    std::vector<float> copy(matrix, matrix + static_cast<std::size_t>(sourceChannels) * destinationChannels);
    m_engine->Defer(
        operationSet, m_state.get(), [state = m_state.get(), destination, copy = std::move(copy)] {
            for (auto& send : state->sends) {
                if (send.destination == destination) {
                    send.matrix = copy;
                    return;
                }
            }
            state->sends.push_back({destination, copy}); // the implicit master send, made explicit
        });
    return kS_OK;
}

HRESULT IXAudio2Voice::GetOutputMatrix(IXAudio2Voice* destination, std::uint32_t sourceChannels,
                                       std::uint32_t destinationChannels, float* matrix) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (destination == nullptr) {
        destination = m_engine->Master();
    }
    if (matrix == nullptr || destination == nullptr || sourceChannels != m_state->outputChannels ||
        destinationChannels != destination->m_state->channels) {
        return kE_INVALIDARG;
    }
    for (const auto& send : m_state->sends) {
        if (send.destination == destination) {
            std::copy(send.matrix.begin(), send.matrix.end(), matrix);
            return kS_OK;
        }
    }
    if (!m_state->sendsSet && destination == m_engine->Master()) {
        const auto fallback = DefaultMatrix(sourceChannels, destinationChannels);
        std::copy(fallback.begin(), fallback.end(), matrix);
        return kS_OK;
    }
    return kE_INVALIDARG;
}

void IXAudio2Voice::DestroyVoice() {
    m_engine->Destroy(this);
}

HRESULT IXAudio2SourceVoice::Start(std::uint32_t, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    m_engine->Defer(operationSet, m_state.get(), [state = m_state.get()] { state->started = true; });
    return kS_OK;
}

HRESULT IXAudio2SourceVoice::Stop(std::uint32_t, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    m_engine->Defer(operationSet, m_state.get(), [state = m_state.get()] { state->started = false; });
    return kS_OK;
}

HRESULT IXAudio2SourceVoice::SubmitSourceBuffer(const S_XAUDIO2_BUFFER* buffer) {
    CCriticalSectionGuard guard(m_engine->Lock());
    S_STATE& state = *m_state;
    if (buffer == nullptr || buffer->audioData == nullptr || buffer->audioBytes == 0 ||
        buffer->audioBytes % state.format.blockAlign != 0 || (buffer->flags & ~kXAUDIO2_END_OF_STREAM) != 0) {
        return kE_INVALIDARG;
    }
    const std::uint32_t total = buffer->audioBytes / state.format.blockAlign;
    const std::uint64_t playEnd =
        buffer->playLength != 0 ? std::uint64_t{buffer->playBegin} + buffer->playLength : total;
    if (buffer->playBegin >= total || playEnd > total) {
        return kE_INVALIDARG;
    }
    if (buffer->loopCount != 0) {
        const std::uint64_t loopEnd =
            buffer->loopLength != 0 ? std::uint64_t{buffer->loopBegin} + buffer->loopLength : playEnd;
        if (buffer->loopCount > kXAUDIO2_LOOP_INFINITE || buffer->loopBegin < buffer->playBegin ||
            buffer->loopBegin >= loopEnd || loopEnd > playEnd) {
            return kE_INVALIDARG;
        }
    }
    if (state.queue.size() >= kMaxQueuedBuffers) {
        return kXAUDIO2_E_INVALID_CALL;
    }
    state.queue.push_back(*buffer);
    if (state.queue.back().playLength == 0) {
        state.queue.back().playLength = total - buffer->playBegin;
    }
    return kS_OK;
}

HRESULT IXAudio2SourceVoice::FlushSourceBuffers() {
    CCriticalSectionGuard guard(m_engine->Lock());
    S_STATE& state = *m_state;
    // The buffer being played stays; every buffer behind it is handed back.
    const std::size_t keep = state.bufferStarted ? 1 : 0;
    while (state.queue.size() > keep) {
        void* context = state.queue.back().context;
        state.queue.pop_back();
        if (state.callback != nullptr) {
            state.callback->OnBufferEnd(context);
        }
    }
    return kS_OK;
}

HRESULT IXAudio2SourceVoice::Discontinuity() {
    return kS_OK; // a starved queue already plays silence and resumes on the next buffer
}

HRESULT IXAudio2SourceVoice::ExitLoop(std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    m_engine->Defer(operationSet, m_state.get(), [state = m_state.get()] { state->exitLoop = true; });
    return kS_OK;
}

void IXAudio2SourceVoice::GetState(S_XAUDIO2_VOICE_STATE* out) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    const S_STATE& state = *m_state;
    out->currentBufferContext = state.queue.empty() ? nullptr : state.queue.front().context;
    out->buffersQueued = static_cast<std::uint32_t>(state.queue.size());
    out->samplesPlayed = state.samplesPlayed;
}

HRESULT IXAudio2SourceVoice::SetFrequencyRatio(float ratio, std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_engine->Lock());
    if (!(ratio >= 1.0f / 1024.0f && ratio <= m_state->maxRatio)) {
        return kE_INVALIDARG;
    }
    m_engine->Defer(operationSet, m_state.get(), [state = m_state.get(), ratio] { state->ratio = ratio; });
    return kS_OK;
}

void IXAudio2SourceVoice::GetFrequencyRatio(float* ratio) const {
    CCriticalSectionGuard guard(m_engine->Lock());
    *ratio = m_state->ratio;
}

// --- engine -------------------------------------------------------------------------------------------

CAudioEngine::CAudioEngine(IAudioSink* sink) : m_sink(sink) {}

CAudioEngine::~CAudioEngine() {
    StopEngine();
    if (m_sink != nullptr && m_master != nullptr) {
        m_sink->Close();
    }
    CCriticalSectionGuard guard(m_lock);
    for (auto* voice : m_sources) {
        UnlockEffects(voice->State());
        delete voice;
    }
    for (auto* voice : m_submixes) {
        UnlockEffects(voice->State());
        delete voice;
    }
    if (m_master != nullptr) {
        UnlockEffects(m_master->State());
        delete m_master;
    }
}

HRESULT CAudioEngine::RegisterForCallbacks(IXAudio2EngineCallback* callback) {
    if (callback == nullptr) {
        return kE_INVALIDARG;
    }
    CCriticalSectionGuard guard(m_lock);
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end()) {
        m_callbacks.push_back(callback);
    }
    return kS_OK;
}

void CAudioEngine::UnregisterForCallbacks(IXAudio2EngineCallback* callback) {
    CCriticalSectionGuard guard(m_lock);
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

HRESULT CAudioEngine::GetDeviceCount(std::uint32_t* out) {
    if (out == nullptr) {
        return kE_INVALIDARG;
    }
    *out = m_sink != nullptr ? m_sink->GetDeviceCount() : 0;
    return kS_OK;
}

HRESULT CAudioEngine::GetDeviceDetails(std::uint32_t index, S_XAUDIO2_DEVICE_DETAILS* out) {
    if (out == nullptr || m_sink == nullptr || index >= m_sink->GetDeviceCount()) {
        return kE_INVALIDARG;
    }
    return m_sink->GetDeviceDetails(index, out) ? kS_OK : kE_FAIL;
}

void CAudioEngine::SetOutputLayout(IXAudio2Voice::S_STATE& state, std::uint32_t channels,
                                   std::uint32_t widest) {
    const std::size_t room = static_cast<std::size_t>(m_framesPerPass) * widest;
    if (state.buffer.size() < room) {
        state.buffer.resize(room, 0.0f);
    }
    state.scratch.assign(widest != state.channels ? room : 0, 0.0f);
    state.outputInScratch = false;
    if (channels == state.outputChannels) {
        return;
    }
    // A new layout invalidates what was set for the old one: sends fall back to their default matrices.
    state.outputChannels = channels;
    state.channelVolumes.clear();
    for (auto& send : state.sends) {
        send.matrix = DefaultMatrix(channels, send.destination->State().channels);
    }
}

HRESULT CAudioEngine::LockEffects(IXAudio2Voice::S_STATE& state, const S_XAUDIO2_EFFECT_CHAIN* chain) {
    if (chain != nullptr && chain->effectCount != 0 && chain->effects == nullptr) {
        return kE_INVALIDARG;
    }
    const std::uint32_t count = chain != nullptr ? chain->effectCount : 0;
    const std::uint32_t rate = m_master != nullptr ? m_master->State().rate : state.rate;
    S_WAVEFORMATEX format{kWaveFormatIeeeFloat,
                          static_cast<std::uint16_t>(state.channels),
                          rate,
                          rate * state.channels * 4,
                          static_cast<std::uint16_t>(state.channels * 4),
                          32,
                          0};
    // Each effect takes the channels of the one before it; the mastering voice's chain must end in the
    // device layout.
    std::uint32_t channels = state.channels;
    std::uint32_t widest = channels;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t next = chain->effects[i].outputChannels;
        if (chain->effects[i].effect == nullptr || next < kXapoMinChannels || next > kXapoMaxChannels) {
            return kE_INVALIDARG;
        }
        channels = next;
        widest = std::max(widest, next);
    }
    if (state.kind == E_KIND::Master && channels != state.channels) {
        return kE_INVALIDARG;
    }
    UnlockEffects(state);
    std::uint32_t inputChannels = state.channels;
    for (std::uint32_t i = 0; i < count; ++i) {
        IXAPO* effect = chain->effects[i].effect;
        const std::uint32_t outputChannels = chain->effects[i].outputChannels;
        S_WAVEFORMATEX input = format;
        input.channels = static_cast<std::uint16_t>(inputChannels);
        input.blockAlign = static_cast<std::uint16_t>(inputChannels * 4);
        input.avgBytesPerSec = rate * inputChannels * 4;
        S_WAVEFORMATEX output = input;
        output.channels = static_cast<std::uint16_t>(outputChannels);
        output.blockAlign = static_cast<std::uint16_t>(outputChannels * 4);
        output.avgBytesPerSec = rate * outputChannels * 4;
        const S_XAPO_LOCKFORPROCESS_PARAMETERS in{&input, m_framesPerPass};
        const S_XAPO_LOCKFORPROCESS_PARAMETERS out{&output, m_framesPerPass};
        const HRESULT result = effect->LockForProcess(1, &in, 1, &out);
        if (result != kS_OK) {
            UnlockEffects(state);
            SetOutputLayout(state, state.channels, state.channels);
            return result;
        }
        effect->AddRef();
        state.effects.push_back({effect, chain->effects[i].initialState, inputChannels, outputChannels});
        inputChannels = outputChannels;
    }
    SetOutputLayout(state, channels, widest);
    return kS_OK;
}

HRESULT CAudioEngine::CreateMasteringVoice(IXAudio2MasteringVoice** out, std::uint32_t inputChannels,
                                           std::uint32_t inputSampleRate, std::uint32_t flags,
                                           std::uint32_t deviceIndex, const S_XAUDIO2_EFFECT_CHAIN* chain) {
    if (out == nullptr || !ValidLayout(inputChannels, inputSampleRate) || inputSampleRate % 100 != 0) {
        return kE_INVALIDARG;
    }
    CCriticalSectionGuard guard(m_lock);
    if (m_master != nullptr) {
        return kXAUDIO2_E_INVALID_CALL;
    }
    if (m_sink == nullptr || deviceIndex >= m_sink->GetDeviceCount()) {
        return kXAUDIO2_E_DEVICE_INVALIDATED;
    }
    auto state = std::make_unique<IXAudio2Voice::S_STATE>();
    state->kind = E_KIND::Master;
    state->channels = inputChannels;
    state->outputChannels = inputChannels;
    state->rate = inputSampleRate;
    state->flags = flags;
    state->buffer.assign(static_cast<std::size_t>(inputSampleRate / 100) * inputChannels, 0.0f);
    m_framesPerPass = inputSampleRate / 100;
    auto* voice = new IXAudio2MasteringVoice(this, std::move(state));
    if (const HRESULT result = LockEffects(voice->State(), chain); result != kS_OK) {
        delete voice;
        return result;
    }
    m_passOut.assign(voice->State().buffer.size(), 0.0f);
    m_passOutUsed = m_framesPerPass;
    m_deviceLost.store(false);
    m_master = voice;
    if (!m_sink->Open(deviceIndex, inputChannels, inputSampleRate,
                      [this](float* frames, std::uint32_t count) { Render(frames, count); })) {
        m_master = nullptr;
        UnlockEffects(voice->State());
        delete voice;
        return kXAUDIO2_E_DEVICE_INVALIDATED;
    }
    *out = voice;
    return kS_OK;
}

HRESULT CAudioEngine::CheckSends(const S_XAUDIO2_VOICE_SENDS* sends, std::uint32_t) const {
    if (sends != nullptr && sends->sendCount != 0 && sends->sends == nullptr) {
        return kE_INVALIDARG;
    }
    return kS_OK;
}

HRESULT CAudioEngine::CreateSubmixVoice(IXAudio2SubmixVoice** out, std::uint32_t inputChannels,
                                        std::uint32_t inputSampleRate, std::uint32_t flags,
                                        std::uint32_t processingStage, const S_XAUDIO2_VOICE_SENDS* sends,
                                        const S_XAUDIO2_EFFECT_CHAIN* chain) {
    if (out == nullptr || !ValidLayout(inputChannels, inputSampleRate) || CheckSends(sends, 0) != kS_OK) {
        return kE_INVALIDARG;
    }
    CCriticalSectionGuard guard(m_lock);
    if (m_master == nullptr) {
        return kXAUDIO2_E_INVALID_CALL;
    }
    // Submixes run at the pass rate; converting between buses is left to the sources feeding them.
    if (inputSampleRate != m_master->State().rate) {
        return kE_INVALIDARG;
    }
    auto state = std::make_unique<IXAudio2Voice::S_STATE>();
    state->kind = E_KIND::Submix;
    state->channels = inputChannels;
    state->outputChannels = inputChannels;
    state->rate = inputSampleRate;
    state->flags = flags;
    state->stage = processingStage;
    state->buffer.assign(static_cast<std::size_t>(m_framesPerPass) * inputChannels, 0.0f);
    auto* voice = new IXAudio2SubmixVoice(this, std::move(state));
    HRESULT result = LockEffects(voice->State(), chain);
    if (result == kS_OK) {
        result = voice->SetOutputVoices(sends);
    }
    if (result != kS_OK) {
        UnlockEffects(voice->State());
        delete voice;
        return result;
    }
    const auto at = std::upper_bound(
        m_submixes.begin(), m_submixes.end(), processingStage,
        [](std::uint32_t stage, const IXAudio2SubmixVoice* other) { return stage < other->State().stage; });
    m_submixes.insert(at, voice);
    *out = voice;
    return kS_OK;
}

HRESULT CAudioEngine::CreateSourceVoice(IXAudio2SourceVoice** out, const S_WAVEFORMATEX* format,
                                        std::uint32_t flags, float maxFrequencyRatio,
                                        IXAudio2VoiceCallback* callback, const S_XAUDIO2_VOICE_SENDS* sends,
                                        const S_XAUDIO2_EFFECT_CHAIN* chain) {
    if (out == nullptr || format == nullptr || !ValidLayout(format->channels, format->samplesPerSec) ||
        CheckSends(sends, 0) != kS_OK) {
        return kE_INVALIDARG;
    }
    // The extensible form names its sample type by subformat; the mixer reads it as the plain tag.
    std::uint16_t tag = format->formatTag;
    if (tag == kWaveFormatExtensible && format->extraSize >= 22) {
        const auto* extensible = reinterpret_cast<const S_WAVEFORMATEXTENSIBLE*>(format);
        tag = extensible->subFormat == kSubtypePcm         ? kWaveFormatPcm
              : extensible->subFormat == kSubtypeIeeeFloat ? kWaveFormatIeeeFloat
                                                           : 0;
    }
    const bool pcm16 = tag == kWaveFormatPcm && format->bitsPerSample == 16;
    const bool float32 = tag == kWaveFormatIeeeFloat && format->bitsPerSample == 32;
    if ((!pcm16 && !float32) || format->blockAlign != format->channels * format->bitsPerSample / 8) {
        return kE_INVALIDARG;
    }
    if (!(maxFrequencyRatio >= 1.0f / 1024.0f && maxFrequencyRatio <= 1024.0f)) {
        return kE_INVALIDARG;
    }
    CCriticalSectionGuard guard(m_lock);
    if (m_master == nullptr) {
        return kXAUDIO2_E_INVALID_CALL;
    }
    if (m_deviceLost.load()) {
        return kXAUDIO2_E_DEVICE_INVALIDATED;
    }
    auto state = std::make_unique<IXAudio2Voice::S_STATE>();
    state->kind = E_KIND::Source;
    state->channels = format->channels;
    state->outputChannels = format->channels;
    state->rate = format->samplesPerSec;
    state->flags = flags;
    state->format = *format;
    state->format.formatTag = tag;
    state->format.extraSize = 0;
    state->callback = callback;
    state->maxRatio = std::max(1.0f, maxFrequencyRatio);
    state->buffer.assign(static_cast<std::size_t>(m_framesPerPass) * format->channels, 0.0f);
    state->previous.assign(format->channels, 0.0f);
    state->current.assign(format->channels, 0.0f);
    auto* voice = new IXAudio2SourceVoice(this, std::move(state));
    HRESULT result = LockEffects(voice->State(), chain);
    if (result == kS_OK && sends != nullptr) {
        result = voice->SetOutputVoices(sends);
    }
    if (result != kS_OK) {
        UnlockEffects(voice->State());
        delete voice;
        return result;
    }
    m_sources.push_back(voice);
    *out = voice;
    return kS_OK;
}

void CAudioEngine::Destroy(IXAudio2Voice* voice) {
    CCriticalSectionGuard guard(m_lock);
    if (voice == m_master) {
        // The sink stops pulling before the voice goes; Close may wait for a pull running on its thread.
        m_lock.Leave();
        m_sink->Close();
        m_lock.Enter();
        m_master = nullptr;
    }
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), voice), m_sources.end());
    m_submixes.erase(std::remove(m_submixes.begin(), m_submixes.end(), voice), m_submixes.end());
    // Sends into the voice go with it, so no pass mixes into freed memory.
    auto dropSends = [voice](IXAudio2Voice* other) {
        auto& sends = other->State().sends;
        sends.erase(std::remove_if(sends.begin(), sends.end(),
                                   [voice](const auto& send) { return send.destination == voice; }),
                    sends.end());
    };
    std::for_each(m_sources.begin(), m_sources.end(), dropSends);
    std::for_each(m_submixes.begin(), m_submixes.end(), dropSends);
    // Deferred changes hold the voice's state; a destroyed voice's changes are dropped with it.
    std::erase_if(m_pending, [voice](const S_PENDING& pending) { return pending.owner == &voice->State(); });
    UnlockEffects(voice->State());
    delete voice;
}

HRESULT CAudioEngine::StartEngine() {
    CCriticalSectionGuard guard(m_lock);
    if (m_deviceLost.load()) {
        return kXAUDIO2_E_DEVICE_INVALIDATED;
    }
    m_running.store(true);
    return kS_OK;
}

void CAudioEngine::StopEngine() {
    CCriticalSectionGuard guard(m_lock);
    m_running.store(false);
}

void CAudioEngine::Defer(std::uint32_t operationSet, const void* owner, std::function<void()> change) {
    CCriticalSectionGuard guard(m_lock);
    if (operationSet == kXAUDIO2_COMMIT_NOW) {
        change();
        return;
    }
    m_pending.push_back({operationSet, owner, std::move(change)});
}

HRESULT CAudioEngine::CommitChanges(std::uint32_t operationSet) {
    CCriticalSectionGuard guard(m_lock);
    std::vector<S_PENDING> keep;
    for (auto& pending : m_pending) {
        if (operationSet == kXAUDIO2_COMMIT_ALL || pending.set == operationSet) {
            pending.change();
        } else {
            keep.push_back(std::move(pending));
        }
    }
    m_pending = std::move(keep);
    return kS_OK;
}

void CAudioEngine::ReportCriticalError(HRESULT error) {
    CCriticalSectionGuard guard(m_lock);
    m_deviceLost.store(true);
    m_running.store(false);
    for (auto* callback : m_callbacks) {
        callback->OnCriticalError(error);
    }
}

void CAudioEngine::Render(float* out, std::uint32_t frames) {
    CCriticalSectionGuard guard(m_lock);
    const std::uint32_t channels = m_master != nullptr ? m_master->State().channels : 0;
    while (frames != 0 && channels != 0) {
        if (m_passOutUsed == m_framesPerPass) {
            if (m_running.load() && !m_deviceLost.load()) {
                RunPass();
            } else {
                std::fill(m_passOut.begin(), m_passOut.end(), 0.0f);
            }
            m_passOutUsed = 0;
        }
        const std::uint32_t take = std::min(frames, m_framesPerPass - m_passOutUsed);
        std::memcpy(out, m_passOut.data() + static_cast<std::size_t>(m_passOutUsed) * channels,
                    sizeof(float) * take * channels);
        out += static_cast<std::size_t>(take) * channels;
        frames -= take;
        m_passOutUsed += take;
    }
}

bool CAudioEngine::RunPassByHand() {
    CCriticalSectionGuard guard(m_lock);
    if (m_master == nullptr || m_running.load() || m_deviceLost.load()) {
        return false;
    }
    RunPass();
    m_passOutUsed = m_framesPerPass; // the device does not play a pass rendered by hand
    return true;
}

namespace {

// The next input frame of a source, through loops and buffer ends; false when the queue ran dry.
bool NextFrame(IXAudio2Voice::S_STATE& state, float* frame) {
    while (!state.queue.empty()) {
        const S_XAUDIO2_BUFFER& buffer = state.queue.front();
        if (!state.bufferStarted) {
            state.bufferStarted = true;
            state.cursor = buffer.playBegin;
            state.loopsDone = 0;
            state.exitLoop = false;
            if (state.callback != nullptr) {
                state.callback->OnBufferStart(buffer.context);
            }
        }
        const std::uint32_t playEnd = buffer.playBegin + buffer.playLength;
        if (buffer.loopCount != 0 && !state.exitLoop &&
            (buffer.loopCount == kXAUDIO2_LOOP_INFINITE || state.loopsDone < buffer.loopCount)) {
            const std::uint32_t loopEnd =
                buffer.loopLength != 0 ? buffer.loopBegin + buffer.loopLength : playEnd;
            if (state.cursor == loopEnd) {
                state.cursor = buffer.loopBegin;
                ++state.loopsDone;
                if (state.callback != nullptr) {
                    state.callback->OnLoopEnd(buffer.context);
                }
            }
        }
        if (state.cursor < playEnd) {
            const std::uint8_t* at = buffer.audioData + std::size_t{state.cursor} * state.format.blockAlign;
            for (std::uint32_t c = 0; c < state.channels; ++c) {
                if (state.format.formatTag == kWaveFormatPcm) {
                    std::int16_t sample;
                    std::memcpy(&sample, at + 2 * c, 2);
                    frame[c] = static_cast<float>(sample) * (1.0f / 32768.0f);
                } else {
                    std::memcpy(&frame[c], at + 4 * c, 4);
                }
            }
            ++state.cursor;
            ++state.samplesPlayed;
            return true;
        }
        void* context = buffer.context;
        const bool endOfStream = (buffer.flags & kXAUDIO2_END_OF_STREAM) != 0;
        state.queue.pop_front();
        state.bufferStarted = false;
        if (state.callback != nullptr) {
            state.callback->OnBufferEnd(context);
            if (endOfStream) {
                state.callback->OnStreamEnd();
            }
        }
    }
    return false;
}

void RunEffects(IXAudio2Voice::S_STATE& state, std::uint32_t frames) {
    state.outputInScratch = false;
    for (auto& effect : state.effects) {
        float* from = state.Output();
        float* to = from;
        if (effect.outputChannels != effect.inputChannels) {
            state.outputInScratch = !state.outputInScratch;
            to = state.Output();
        }
        S_XAPO_PROCESS_BUFFER_PARAMETERS input{from, XAPO_BUFFER_VALID, frames};
        S_XAPO_PROCESS_BUFFER_PARAMETERS output{to, XAPO_BUFFER_VALID, frames};
        effect.xapo->Process(1, &input, 1, &output, effect.enabled);
        if (output.bufferFlags == XAPO_BUFFER_SILENT) {
            std::fill(to, to + static_cast<std::size_t>(frames) * effect.outputChannels, 0.0f);
        }
    }
}

} // namespace

void CAudioEngine::MixSource(IXAudio2SourceVoice* voice) {
    IXAudio2Voice::S_STATE& state = voice->State();
    if (state.callback != nullptr) {
        const double needed =
            static_cast<double>(m_framesPerPass) * state.rate * state.ratio / m_master->State().rate;
        state.callback->OnVoiceProcessingPassStart(static_cast<std::uint32_t>(needed + 1.0) *
                                                   state.format.blockAlign);
    }
    const double step = static_cast<double>(state.rate) * state.ratio / m_master->State().rate;
    const std::uint32_t channels = state.channels;
    for (std::uint32_t f = 0; f < m_framesPerPass; ++f) {
        while (state.fraction >= 1.0) {
            state.fraction -= 1.0;
            state.previous.swap(state.current);
            if (!NextFrame(state, state.current.data())) {
                std::fill(state.current.begin(), state.current.end(), 0.0f);
            }
        }
        const float t = static_cast<float>(state.fraction);
        for (std::uint32_t c = 0; c < channels; ++c) {
            state.buffer[f * channels + c] = state.previous[c] + (state.current[c] - state.previous[c]) * t;
        }
        state.fraction += step;
    }
    if (state.callback != nullptr) {
        state.callback->OnVoiceProcessingPassEnd();
    }
}

void CAudioEngine::Finish(IXAudio2Voice::S_STATE& state) {
    RunEffects(state, m_framesPerPass);
    const std::uint32_t channels = state.outputChannels;
    const bool perChannel = state.channelVolumes.size() == channels;
    float* frames = state.Output();
    for (std::uint32_t f = 0; f < m_framesPerPass; ++f) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            frames[f * channels + c] *= state.volume * (perChannel ? state.channelVolumes[c] : 1.0f);
        }
    }
}

void CAudioEngine::Send(IXAudio2Voice* voice) {
    IXAudio2Voice::S_STATE& state = voice->State();
    auto mix = [&](IXAudio2Voice::S_STATE& target, const std::vector<float>& matrix) {
        const std::uint32_t sc = state.outputChannels;
        const std::uint32_t dc = target.channels;
        if (matrix.size() != static_cast<std::size_t>(sc) * dc) {
            return; // a matrix deferred for a layout the chain has since changed
        }
        const float* frames = state.Output();
        for (std::uint32_t f = 0; f < m_framesPerPass; ++f) {
            const float* in = &frames[f * sc];
            float* out = &target.buffer[f * dc];
            for (std::uint32_t d = 0; d < dc; ++d) {
                float sum = 0.0f;
                for (std::uint32_t s = 0; s < sc; ++s) {
                    sum += matrix[d * sc + s] * in[s];
                }
                out[d] += sum;
            }
        }
    };
    if (!state.sendsSet && state.sends.empty()) {
        mix(m_master->State(), DefaultMatrix(state.outputChannels, m_master->State().channels));
        return;
    }
    for (const auto& send : state.sends) {
        mix(send.destination->State(), send.matrix);
    }
}

void CAudioEngine::RunPass() {
    m_passCount.fetch_add(1, std::memory_order_acq_rel);
    for (auto* callback : m_callbacks) {
        callback->OnProcessingPassStart();
    }
    for (auto* submix : m_submixes) {
        std::fill(submix->State().buffer.begin(), submix->State().buffer.end(), 0.0f);
    }
    IXAudio2Voice::S_STATE& master = m_master->State();
    std::fill(master.buffer.begin(), master.buffer.end(), 0.0f);
    // Callbacks may submit buffers or start voices; the list is walked by index for that reason.
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        IXAudio2SourceVoice* source = m_sources[i];
        if (!source->State().started) {
            continue;
        }
        MixSource(source);
        Finish(source->State());
        Send(source);
    }
    for (auto* submix : m_submixes) {
        Finish(submix->State());
        Send(submix);
    }
    Finish(master);
    std::copy_n(master.Output(), m_passOut.size(), m_passOut.begin());
    for (auto* callback : m_callbacks) {
        callback->OnProcessingPassEnd();
    }
}

} // namespace plat
