// Tests of the platform reverb: the room-acoustics conversion, the tail's decay rate, a silent room, and
// the engine running a chain that widens a stereo submix to six channels.
#include "platform/audio/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/audio/headless_sink.h"

namespace plat {
namespace {

S_WAVEFORMATEX FloatFormat(std::uint16_t channels, std::uint32_t rate) {
    return {kWaveFormatIeeeFloat,
            channels,
            rate,
            rate * channels * 4u,
            static_cast<std::uint16_t>(channels * 4),
            32,
            0};
}

S_REVERB_I3DL2_PARAMETERS Room(std::int32_t room, std::int32_t reflections, std::int32_t reverb,
                               float decay) {
    return {100.0f, room, 0, decay, 1.0f, reflections, 0.02f, reverb, 0.04f, 100.0f, 100.0f, 5000.0f, 0.0f};
}

// Runs the reverb on a stereo input in 10 ms blocks and returns the interleaved output.
std::vector<float> RunReverb(CAudioReverb& reverb, const std::vector<float>& input,
                             std::uint32_t outputChannels) {
    const auto in = FloatFormat(2, 48000);
    const auto out = FloatFormat(static_cast<std::uint16_t>(outputChannels), 48000);
    const S_XAPO_LOCKFORPROCESS_PARAMETERS inLock{&in, 480};
    const S_XAPO_LOCKFORPROCESS_PARAMETERS outLock{&out, 480};
    EXPECT_EQ(reverb.LockForProcess(1, &inLock, 1, &outLock), kS_OK);
    const auto frames = static_cast<std::uint32_t>(input.size() / 2);
    std::vector<float> result(static_cast<std::size_t>(frames) * outputChannels);
    for (std::uint32_t at = 0; at < frames; at += 480) {
        S_XAPO_PROCESS_BUFFER_PARAMETERS i{const_cast<float*>(&input[at * 2]), XAPO_BUFFER_VALID, 480};
        S_XAPO_PROCESS_BUFFER_PARAMETERS o{&result[static_cast<std::size_t>(at) * outputChannels],
                                           XAPO_BUFFER_VALID, 480};
        reverb.Process(1, &i, 1, &o, true);
    }
    reverb.UnlockForProcess();
    return result;
}

double Energy(const std::vector<float>& frames, std::uint32_t channels, std::uint32_t first,
              std::uint32_t count) {
    double sum = 0.0;
    for (std::size_t i = static_cast<std::size_t>(first) * channels;
         i < (first + count) * std::size_t{channels}; ++i) {
        sum += static_cast<double>(frames[i]) * frames[i];
    }
    return sum;
}

TEST(PlatformReverb, ConvertsRoomAcousticsIntoTheNativeBlock) {
    S_REVERB_I3DL2_PARAMETERS set = Room(-1000, 1000, -10000, 2.5f);
    set.roomHF = -250;
    set.decayHFRatio = 0.5f;
    set.reflectionsDelay = 0.012f;
    set.reverbDelay = 0.2f; // beyond the native range: clamped
    set.diffusion = 60.0f;
    set.hfReference = 3000.0f;
    S_REVERB_PARAMETERS p{};
    ReverbConvertI3DL2ToNative(&set, &p);
    EXPECT_FLOAT_EQ(p.wetDryMix, 100.0f);
    EXPECT_FLOAT_EQ(p.roomFilterMain, -10.0f);
    EXPECT_FLOAT_EQ(p.roomFilterHF, -2.5f);
    EXPECT_FLOAT_EQ(p.reflectionsGain, 10.0f);
    EXPECT_FLOAT_EQ(p.reverbGain, -100.0f);
    EXPECT_FLOAT_EQ(p.decayTime, 2.5f);
    EXPECT_EQ(p.reflectionsDelay, 12u);
    EXPECT_EQ(p.reverbDelay, 85u);
    EXPECT_EQ(p.lateDiffusion, 9u);
    EXPECT_EQ(p.highEqGain, 4u);
    EXPECT_FLOAT_EQ(p.roomFilterFreq, 3000.0f);
    EXPECT_TRUE(IsValidReverbParameters(p));
    p.decayTime = 0.0f;
    EXPECT_FALSE(IsValidReverbParameters(p));
}

TEST(PlatformReverb, TheTailFallsSixtyDecibelsOverTheDecayTime) {
    CAudioReverb reverb;
    S_REVERB_PARAMETERS p{};
    S_REVERB_I3DL2_PARAMETERS set = Room(0, -10000, 0, 1.0f);
    ReverbConvertI3DL2ToNative(&set, &p);
    reverb.SetParameters(&p, sizeof p);
    std::vector<float> input(2 * 48000 * 3 / 2, 0.0f);
    for (int i = 0; i < 48; ++i) {
        input[2 * i] = input[2 * i + 1] = 1.0f; // a short burst
    }
    const auto out = RunReverb(reverb, input, 2);
    const double early = Energy(out, 2, 9600, 4800);        // 0.2 s to 0.3 s
    const double late = Energy(out, 2, 9600 + 48000, 4800); // one decay time later
    ASSERT_GT(early, 0.0);
    EXPECT_NEAR(10.0 * std::log10(late / early), -60.0, 3.0);
}

TEST(PlatformReverb, ASilentRoomLeavesOnlyTheDryShareAndTheRearPairCarriesTheTail) {
    std::vector<float> input(2 * 24000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = (i * 7919 % 1000) / 500.0f - 1.0f;
    }
    {
        CAudioReverb reverb;
        S_REVERB_PARAMETERS p{};
        S_REVERB_I3DL2_PARAMETERS set = Room(-10000, -10000, -10000, 1.0f);
        ReverbConvertI3DL2ToNative(&set, &p);
        reverb.SetParameters(&p, sizeof p);
        const auto out = RunReverb(reverb, input, 6);
        EXPECT_LT(Energy(out, 6, 0, 24000), 1e-3);
    }
    CAudioReverb reverb;
    S_REVERB_PARAMETERS p{};
    S_REVERB_I3DL2_PARAMETERS set = Room(0, 0, 0, 1.0f);
    set.wetDryMix = 50.0f;
    ReverbConvertI3DL2ToNative(&set, &p);
    reverb.SetParameters(&p, sizeof p);
    const auto out = RunReverb(reverb, input, 6);
    // 0.5 ms in, before any reflection: only the dry half of the input reaches the front pair.
    EXPECT_NEAR(out[6 * 10], 0.5f * input[2 * 10], 1e-6);
    EXPECT_NEAR(out[6 * 10 + 1], 0.5f * input[2 * 10 + 1], 1e-6);
    double centre = 0.0;
    for (std::uint32_t f = 0; f < 24000; ++f) {
        centre += std::abs(out[6 * f + 2]) + std::abs(out[6 * f + 3]);
    }
    EXPECT_EQ(centre, 0.0);
    double rear = 0.0;
    for (std::uint32_t f = 12000; f < 24000; ++f) {
        rear += std::abs(out[6 * f + 4]) + std::abs(out[6 * f + 5]);
    }
    EXPECT_GT(rear, 1.0);
}

TEST(PlatformReverb, TheEngineWidensAStereoSubmixThroughTheReverb) {
    CHeadlessSink sink{6, 48000};
    CAudioEngine engine(&sink);
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine.CreateMasteringVoice(&master, 6, 48000, 0, 0, nullptr), kS_OK);
    IXAPO* reverb = nullptr;
    ASSERT_EQ(CreateAudioReverb(&reverb), kS_OK);
    // The mastering voice must keep the device layout.
    const S_XAUDIO2_EFFECT_DESCRIPTOR narrow[1] = {{reverb, true, 2}};
    const S_XAUDIO2_EFFECT_CHAIN narrowChain{1, narrow};
    EXPECT_EQ(master->SetEffectChain(&narrowChain), kE_INVALIDARG);

    const S_XAUDIO2_EFFECT_DESCRIPTOR wide[1] = {{reverb, true, 6}};
    const S_XAUDIO2_EFFECT_CHAIN chain{1, wide};
    IXAudio2SubmixVoice* bus = nullptr;
    ASSERT_EQ(engine.CreateSubmixVoice(&bus, 2, 48000, 0, 0, nullptr, &chain), kS_OK);
    float matrix[36];
    EXPECT_EQ(bus->GetOutputMatrix(master, 6, 6, matrix), kS_OK);
    EXPECT_EQ(bus->GetOutputMatrix(master, 2, 6, matrix), kE_INVALIDARG);
    const float volumes[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(bus->SetChannelVolumes(6, volumes), kS_OK);

    S_REVERB_PARAMETERS p{};
    S_REVERB_I3DL2_PARAMETERS set = Room(0, -10000, 0, 1.0f);
    ReverbConvertI3DL2ToNative(&set, &p);
    bus->SetEffectParameters(0, &p, sizeof p);

    const auto format = FloatFormat(2, 48000);
    IXAudio2SourceVoice* source = nullptr;
    const S_XAUDIO2_SEND_DESCRIPTOR send{0, bus};
    const S_XAUDIO2_VOICE_SENDS sends{1, &send};
    ASSERT_EQ(engine.CreateSourceVoice(&source, &format, 0, 2.0f, nullptr, &sends, nullptr), kS_OK);
    std::vector<float> burst(2 * 480, 0.5f);
    S_XAUDIO2_BUFFER buffer{};
    buffer.audioData = reinterpret_cast<const std::uint8_t*>(burst.data());
    buffer.audioBytes = static_cast<std::uint32_t>(burst.size() * 4);
    ASSERT_EQ(source->SubmitSourceBuffer(&buffer), kS_OK);
    ASSERT_EQ(source->Start(), kS_OK);
    ASSERT_EQ(engine.StartEngine(), kS_OK);
    std::vector<float> out(6 * 9600);
    sink.Pull(out.data(), 9600);
    EXPECT_GT(Energy(out, 6, 0, 9600), 0.0);
    double rear = 0.0;
    for (std::uint32_t f = 0; f < 9600; ++f) {
        rear += std::abs(out[6 * f + 4]) + std::abs(out[6 * f + 5]);
    }
    EXPECT_GT(rear, 0.0); // the tail reached the rear pair through the six-channel send
    source->DestroyVoice();
    bus->DestroyVoice();
    reverb->Release();
    master->DestroyVoice();
}

} // namespace
} // namespace plat
