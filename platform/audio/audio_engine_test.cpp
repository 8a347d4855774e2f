// Tests of the output engine's software mixer through the headless sink: a sine in, the expected gains,
// pans, rates and effects out; buffer queues and loops; deferred changes; device loss; the pacing thread.
#include "platform/audio/audio_engine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/headless_sink.h"

namespace plat {
namespace {

constexpr double kPi = 3.14159265358979323846;

S_WAVEFORMATEX FloatFormat(std::uint16_t channels, std::uint32_t rate) {
    return {kWaveFormatIeeeFloat,
            channels,
            rate,
            rate * channels * 4u,
            static_cast<std::uint16_t>(channels * 4),
            32,
            0};
}

S_WAVEFORMATEX PcmFormat(std::uint16_t channels, std::uint32_t rate) {
    return {kWaveFormatPcm,
            channels,
            rate,
            rate * channels * 2u,
            static_cast<std::uint16_t>(channels * 2),
            16,
            0};
}

std::vector<float> Sine(double frequency, std::uint32_t rate, std::uint32_t frames) {
    std::vector<float> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(std::sin(2.0 * kPi * frequency * i / rate));
    }
    return samples;
}

S_XAUDIO2_BUFFER Whole(const void* data, std::uint32_t bytes, std::uint32_t loopCount = 0) {
    S_XAUDIO2_BUFFER buffer{};
    buffer.audioData = static_cast<const std::uint8_t*>(data);
    buffer.audioBytes = bytes;
    buffer.loopCount = loopCount;
    return buffer;
}

// The amplitude of a sine in one channel of interleaved frames, from its RMS over whole periods.
double Amplitude(const std::vector<float>& frames, std::uint32_t channels, std::uint32_t channel,
                 std::uint32_t first, std::uint32_t count) {
    double sum = 0.0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const double v = frames[static_cast<std::size_t>(i) * channels + channel];
        sum += v * v;
    }
    return std::sqrt(2.0 * sum / count);
}

std::uint32_t RisingZeroCrossings(const std::vector<float>& frames, std::uint32_t channels,
                                  std::uint32_t first, std::uint32_t count) {
    std::uint32_t crossings = 0;
    for (std::uint32_t i = first + 1; i < first + count; ++i) {
        crossings += frames[(i - 1) * channels] < 0.0f && frames[i * channels] >= 0.0f ? 1 : 0;
    }
    return crossings;
}

// A gain effect: scales in place while enabled; "mute" flags the buffer silent as a silencer does.
class GainEffect final : public CXapoBase {
public:
    explicit GainEffect(float gain) : CXapoBase(&kRegistration), m_gain(gain) {}
    void Process(std::uint32_t, const S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs, std::uint32_t,
                 S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs, bool enabled) override {
        ++calls;
        if (mute) {
            outputs[0].bufferFlags = XAPO_BUFFER_SILENT;
            return;
        }
        if (enabled) {
            auto* samples = static_cast<float*>(inputs[0].buffer);
            for (std::uint32_t i = 0; i < inputs[0].validFrameCount * channels; ++i) {
                samples[i] *= m_gain;
            }
        }
    }
    HRESULT LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                           std::uint32_t outputCount,
                           const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override {
        channels = inputs[0].format->channels;
        return CXapoBase::LockForProcess(inputCount, inputs, outputCount, outputs);
    }
    bool mute = false;
    std::uint32_t channels = 0;
    int calls = 0;

private:
    static constexpr XAPO_REGISTRATION_PROPERTIES kRegistration = {};
    float m_gain;
};

struct Callbacks final : IXAudio2VoiceCallback, IXAudio2EngineCallback {
    void OnVoiceProcessingPassStart(std::uint32_t) override { ++voicePasses; }
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override { ++streamEnds; }
    void OnBufferStart(void*) override { ++bufferStarts; }
    void OnBufferEnd(void*) override { ++bufferEnds; }
    void OnLoopEnd(void*) override { ++loopEnds; }
    void OnVoiceError(void*, HRESULT) override {}
    void OnProcessingPassStart() override { ++passStarts; }
    void OnProcessingPassEnd() override { ++passEnds; }
    void OnCriticalError(HRESULT error) override { criticalError = error; }
    std::atomic<int> voicePasses{0}, streamEnds{0}, bufferStarts{0}, bufferEnds{0}, loopEnds{0};
    std::atomic<int> passStarts{0}, passEnds{0};
    HRESULT criticalError = kS_OK;
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), kS_OK);
        ASSERT_EQ(engine.StartEngine(), kS_OK);
    }
    std::vector<float> Pull(std::uint32_t frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        sink.Pull(out.data(), frames);
        return out;
    }

    CHeadlessSink sink{2, 48000};
    CAudioEngine engine{&sink};
    IXAudio2MasteringVoice* master = nullptr;
};

TEST_F(AudioEngineTest, MonoSineComesOutWithItsVolumeAndPan) {
    const auto sine = Sine(1000.0, 48000, 4800);
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr), kS_OK);
    const auto buffer = Whole(sine.data(), 4800 * 4);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
    // A constant-power pan a third of the way right, at half volume.
    const float angle = static_cast<float>(kPi / 6.0);
    const float matrix[2] = {std::cos(angle), std::sin(angle)};
    ASSERT_EQ(voice->SetOutputMatrix(nullptr, 1, 2, matrix), kS_OK);
    ASSERT_EQ(voice->SetVolume(0.5f), kS_OK);
    ASSERT_EQ(voice->Start(), kS_OK);

    const auto out = Pull(4800);
    EXPECT_NEAR(Amplitude(out, 2, 0, 0, 4800), 0.5 * std::cos(kPi / 6.0), 1e-3);
    EXPECT_NEAR(Amplitude(out, 2, 1, 0, 4800), 0.5 * std::sin(kPi / 6.0), 1e-3);
    // Same rate: the samples pass unchanged, with no delay.
    for (std::uint32_t i = 0; i < 4800; i += 97) {
        ASSERT_NEAR(out[2 * i], 0.5f * matrix[0] * sine[i], 1e-6f) << i;
    }
    float readBack[2] = {};
    ASSERT_EQ(voice->GetOutputMatrix(nullptr, 1, 2, readBack), kS_OK);
    EXPECT_EQ(readBack[1], matrix[1]);
}

TEST_F(AudioEngineTest, SourcesAreResampledToTheMasteringRate) {
    struct Case {
        std::uint32_t rate;
        float ratio;
        double expectedHz;
    };
    for (const Case& c : {Case{24000, 1.0f, 1000.0}, Case{44100, 1.0f, 1000.0}, Case{48000, 2.0f, 2000.0},
                          Case{96000, 0.5f, 500.0}}) {
        const std::uint32_t frames = c.rate; // one second of 16-bit PCM
        std::vector<std::int16_t> pcm(frames);
        const auto sine = Sine(1000.0, c.rate, frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            pcm[i] = static_cast<std::int16_t>(std::lround(sine[i] * 16384.0f));
        }
        const auto format = PcmFormat(1, c.rate);
        IXAudio2SourceVoice* voice = nullptr;
        ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr), kS_OK);
        const auto buffer = Whole(pcm.data(), frames * 2);
        ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
        ASSERT_EQ(voice->SetFrequencyRatio(c.ratio), kS_OK);
        ASSERT_EQ(voice->Start(), kS_OK);
        const auto out = Pull(9600); // 0.2 s
        EXPECT_NEAR(Amplitude(out, 2, 0, 480, 4800), 0.5, 0.01) << c.rate;
        EXPECT_NEAR(RisingZeroCrossings(out, 2, 0, 9600), c.expectedHz * 0.2, 1.0) << c.rate;
        voice->DestroyVoice();
    }
}

TEST_F(AudioEngineTest, SubmixStagesEffectsAndChannelVolumesMultiply) {
    GainEffect doubler(2.0f);
    const S_XAUDIO2_EFFECT_DESCRIPTOR effect{&doubler, true, 2};
    const S_XAUDIO2_EFFECT_CHAIN chain{1, &effect};
    IXAudio2SubmixVoice* late = nullptr;
    ASSERT_EQ(engine.CreateSubmixVoice(&late, 2, 48000, 0, 5, nullptr, &chain), kS_OK);
    const S_XAUDIO2_SEND_DESCRIPTOR toLate{0, late};
    const S_XAUDIO2_VOICE_SENDS lateSends{1, &toLate};
    IXAudio2SubmixVoice* early = nullptr;
    ASSERT_EQ(engine.CreateSubmixVoice(&early, 2, 48000, 0, 1, &lateSends, nullptr), kS_OK);
    // A bus feeds only later stages.
    const S_XAUDIO2_SEND_DESCRIPTOR toEarly{0, early};
    const S_XAUDIO2_VOICE_SENDS backwards{1, &toEarly};
    EXPECT_EQ(late->SetOutputVoices(&backwards), kE_INVALIDARG);

    const auto sine = Sine(1000.0, 48000, 4800);
    const auto format = FloatFormat(1, 48000);
    const S_XAUDIO2_VOICE_SENDS toEarlySends{1, &toEarly};
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, &toEarlySends, nullptr), kS_OK);
    const auto buffer = Whole(sine.data(), 4800 * 4);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
    ASSERT_EQ(voice->SetVolume(0.25f), kS_OK);
    const float channelVolumes[2] = {1.0f, 0.5f};
    ASSERT_EQ(early->SetChannelVolumes(2, channelVolumes), kS_OK);
    ASSERT_EQ(master->SetVolume(0.8f), kS_OK);
    ASSERT_EQ(voice->Start(), kS_OK);

    auto out = Pull(2400);
    EXPECT_NEAR(Amplitude(out, 2, 0, 0, 2400), 0.25 * 2.0 * 0.8, 1e-3);
    EXPECT_NEAR(Amplitude(out, 2, 1, 0, 2400), 0.25 * 0.5 * 2.0 * 0.8, 1e-3);
    ASSERT_EQ(late->DisableEffect(0), kS_OK);
    out = Pull(2400);
    EXPECT_NEAR(Amplitude(out, 2, 0, 0, 2400), 0.25 * 0.8, 1e-3);
    // The effect runs every pass, enabled or not.
    EXPECT_EQ(doubler.calls, 10);
    early->DestroyVoice();
    late->DestroyVoice();
    EXPECT_EQ(doubler.IsLocked(), false);
}

TEST_F(AudioEngineTest, BuffersLoopAndEndWithTheirCallbacks) {
    Callbacks callbacks;
    const std::vector<float> ramp = {0.1f, 0.2f, 0.3f, 0.4f};
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, &callbacks, nullptr, nullptr), kS_OK);
    auto buffer = Whole(ramp.data(), 16, 2);
    buffer.loopBegin = 2;
    buffer.flags = kXAUDIO2_END_OF_STREAM;
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
    ASSERT_EQ(voice->Start(), kS_OK);
    const auto out = Pull(480);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f, 0.3f, 0.4f, 0.0f};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], expected[i]) << i;
    }
    EXPECT_EQ(callbacks.bufferStarts, 1);
    EXPECT_EQ(callbacks.loopEnds, 2);
    EXPECT_EQ(callbacks.bufferEnds, 1);
    EXPECT_EQ(callbacks.streamEnds, 1);
    EXPECT_EQ(callbacks.voicePasses, 1);
    S_XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(state.buffersQueued, 0u);
    EXPECT_EQ(state.samplesPlayed, 8u);

    struct Bad {
        std::uint32_t bytes, playBegin, playLength, loopBegin, loopLength, loopCount;
    };
    for (const Bad& bad :
         {Bad{0, 0, 0, 0, 0, 0}, Bad{6, 0, 0, 0, 0, 0}, Bad{16, 4, 0, 0, 0, 0}, Bad{16, 1, 4, 0, 0, 0},
          Bad{16, 0, 2, 1, 2, 1}, Bad{16, 2, 0, 1, 0, 1}, Bad{16, 0, 0, 0, 0, 256}}) {
        auto refused = Whole(ramp.data(), bad.bytes, bad.loopCount);
        refused.playBegin = bad.playBegin;
        refused.playLength = bad.playLength;
        refused.loopBegin = bad.loopBegin;
        refused.loopLength = bad.loopLength;
        EXPECT_EQ(voice->SubmitSourceBuffer(&refused), kE_INVALIDARG) << bad.bytes << " " << bad.playBegin;
    }
}

TEST_F(AudioEngineTest, DeferredChangesWaitForTheirOperationSet) {
    const std::vector<float> ones(4800, 1.0f);
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, nullptr, nullptr), kS_OK);
    const auto buffer = Whole(ones.data(), 4800 * 4);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
    ASSERT_EQ(voice->Start(0, 7), kS_OK);
    ASSERT_EQ(voice->SetVolume(0.25f, 7), kS_OK);
    ASSERT_EQ(voice->SetVolume(0.5f, 9), kS_OK);
    EXPECT_EQ(Pull(480)[0], 0.0f);
    ASSERT_EQ(engine.CommitChanges(7), kS_OK);
    EXPECT_FLOAT_EQ(Pull(480)[0], 0.25f);
    ASSERT_EQ(engine.CommitChanges(kXAUDIO2_COMMIT_ALL), kS_OK);
    EXPECT_FLOAT_EQ(Pull(480)[0], 0.5f);
    // A destroyed voice's pending changes go with it.
    ASSERT_EQ(voice->SetVolume(0.1f, 3), kS_OK);
    voice->DestroyVoice();
    EXPECT_EQ(engine.CommitChanges(kXAUDIO2_COMMIT_ALL), kS_OK);
}

TEST_F(AudioEngineTest, ASilencedMasterAndALostDeviceGiveSilence) {
    Callbacks callbacks;
    ASSERT_EQ(engine.RegisterForCallbacks(&callbacks), kS_OK);
    GainEffect silencer(1.0f);
    const S_XAUDIO2_EFFECT_DESCRIPTOR effect{&silencer, true, 2};
    const S_XAUDIO2_EFFECT_CHAIN chain{1, &effect};
    ASSERT_EQ(master->SetEffectChain(&chain), kS_OK);
    const std::vector<float> ones(48000, 1.0f);
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, nullptr, nullptr), kS_OK);
    const auto buffer = Whole(ones.data(), 48000 * 4);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
    ASSERT_EQ(voice->Start(), kS_OK);
    EXPECT_FLOAT_EQ(Pull(480)[1], 1.0f);
    silencer.mute = true;
    EXPECT_EQ(Pull(480)[1], 0.0f);
    silencer.mute = false;
    EXPECT_EQ(callbacks.passStarts, 2);
    EXPECT_EQ(callbacks.passEnds, 2);

    engine.ReportCriticalError(kXAUDIO2_E_DEVICE_INVALIDATED);
    EXPECT_EQ(callbacks.criticalError, kXAUDIO2_E_DEVICE_INVALIDATED);
    EXPECT_EQ(Pull(480)[1], 0.0f);
    EXPECT_EQ(callbacks.passStarts, 2);
    IXAudio2SourceVoice* refused = nullptr;
    EXPECT_EQ(engine.CreateSourceVoice(&refused, &format, 0, 1.0f, nullptr, nullptr, nullptr),
              kXAUDIO2_E_DEVICE_INVALIDATED);
    EXPECT_EQ(engine.StartEngine(), kXAUDIO2_E_DEVICE_INVALIDATED);
    // The chain holds the effect only by reference; it goes before the effect does.
    ASSERT_EQ(master->SetEffectChain(nullptr), kS_OK);
    EXPECT_FALSE(silencer.IsLocked());
    engine.UnregisterForCallbacks(&callbacks);
}

TEST(AudioEngineCreation, RefusesBadLayoutsAndMissingDevices) {
    CHeadlessSink sink;
    CAudioEngine engine(&sink);
    IXAudio2MasteringVoice* master = nullptr;
    EXPECT_EQ(engine.CreateMasteringVoice(&master, 0, 48000, 0, 0, nullptr), kE_INVALIDARG);
    EXPECT_EQ(engine.CreateMasteringVoice(&master, 2, 500, 0, 0, nullptr), kE_INVALIDARG);
    EXPECT_EQ(engine.CreateMasteringVoice(&master, 2, 48000, 0, 1, nullptr), kXAUDIO2_E_DEVICE_INVALIDATED);
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    EXPECT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, nullptr, nullptr),
              kXAUDIO2_E_INVALID_CALL);
    sink.SetDevicePresent(false);
    EXPECT_EQ(engine.CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), kXAUDIO2_E_DEVICE_INVALIDATED);
    sink.SetDevicePresent(true);
    ASSERT_EQ(engine.CreateMasteringVoice(&master, 6, 48000, 0, 0, nullptr), kS_OK);
    S_XAUDIO2_DEVICE_DETAILS details{};
    ASSERT_EQ(engine.GetDeviceDetails(0, &details), kS_OK);
    EXPECT_EQ(details.outputFormat.format.channels, 2);
    auto odd = FloatFormat(1, 48000);
    odd.bitsPerSample = 24;
    EXPECT_EQ(engine.CreateSourceVoice(&voice, &odd, 0, 1.0f, nullptr, nullptr, nullptr), kE_INVALIDARG);
    IXAudio2SubmixVoice* bus = nullptr;
    EXPECT_EQ(engine.CreateSubmixVoice(&bus, 2, 44100, 0, 0, nullptr, nullptr), kE_INVALIDARG);
}

// The real-time sink pulls on its own named thread while a host thread changes the graph; stopping joins it.
TEST(AudioEngineThreads, PacingThreadMixesWhileTheHostChangesVoices) {
    CHeadlessSink sink(2, 48000);
    CAudioEngine engine(&sink);
    Callbacks callbacks;
    ASSERT_EQ(engine.RegisterForCallbacks(&callbacks), kS_OK);
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine.CreateMasteringVoice(&master, 2, 48000, 0, 0, nullptr), kS_OK);
    ASSERT_EQ(engine.StartEngine(), kS_OK);
    const std::vector<float> ones(480, 1.0f);
    const auto format = FloatFormat(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine.CreateSourceVoice(&voice, &format, 0, 1.0f, &callbacks, nullptr, nullptr), kS_OK);
    ASSERT_EQ(voice->Start(), kS_OK);

    std::atomic<int> blocks{0};
    std::atomic<float> peak{0.0f};
    std::string threadName;
    ASSERT_TRUE(sink.StartRealTime(480, [&](const float* frames, std::uint32_t count) {
        if (blocks.fetch_add(1) == 0) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            threadName = name;
        }
        for (std::uint32_t i = 0; i < count * 2; ++i) {
            if (frames[i] > peak.load()) {
                peak.store(frames[i]);
            }
        }
    }));
    EXPECT_FALSE(sink.StartRealTime(480, nullptr));
    for (int i = 0; i < 20; ++i) {
        const auto buffer = Whole(ones.data(), 480 * 4);
        EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), kS_OK);
        EXPECT_EQ(voice->SetVolume(0.5f + 0.01f * static_cast<float>(i)), kS_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    while (blocks.load() < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sink.StopRealTime();
    EXPECT_EQ(threadName, "QhAudioHeadless");
    EXPECT_GT(peak.load(), 0.49f);
    EXPECT_GE(callbacks.passStarts.load(), 5);
    const int passes = callbacks.passStarts.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(callbacks.passStarts.load(), passes);
}

} // namespace
} // namespace plat
