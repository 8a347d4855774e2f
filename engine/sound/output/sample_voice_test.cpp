// Tests of the sample render voices over a mixer graph and the headless sink: a PCM sine routed with a
// matrix and gain, playing to its end, loops, stops, fades, pauses, refused sources and routes, and the
// pool's limits.
#include "engine/sound/output/sample_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/param_record.h"

namespace qhgl {
namespace {

using namespace render_voice;
using Bytes = std::vector<std::uint8_t>;

using Record = test::CParamRecord;

Record PcmSource(const std::vector<std::int16_t>& samples, std::uint32_t channels, std::uint32_t frames,
                 std::uint32_t loopStart = ~0u, std::uint32_t bytes = 0) {
    Record record(kQHSLRecordSource, 56);
    record.Put(16, 1u).Put(20, channels).Put(24, 48000u).Put(32, samples.data());
    record.Put(40, bytes != 0 ? bytes : static_cast<std::uint32_t>(samples.size() * 2));
    record.Put(44, frames).Put(48, 0u).Put(52, loopStart);
    return record;
}

Record Output(std::uint32_t index, std::int32_t bus, std::uint32_t sources, std::uint32_t destinations,
              float gain, std::initializer_list<float> matrix) {
    Record record(kQHSLRecordOutput, 296);
    record.Put(16, index).Put(20, bus).Put(24, sources).Put(28, destinations).Put(32, gain);
    std::uint32_t at = 36;
    for (const float level : matrix) {
        record.Put(at, level);
        at += 4;
    }
    return record;
}

class SampleVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
        desc.channels = 2;
        desc.speakerChannels = 2;
        m_graphBlock.resize(static_cast<std::size_t>(CQHSLMixerGraph::QuerySize(desc)));
        ASSERT_EQ(CQHSLMixerGraph::Create(desc, &m_sink, m_graphBlock.data(),
                                          static_cast<std::uint32_t>(m_graphBlock.size()), &m_graph),
                  kQHSLOk);
        ASSERT_EQ(m_graph->Start(), kQHSLOk);
        QHSLSampleVoicePoolDesc pool{40, 0, m_graph, 2, 2, 2, 1, 1, 0};
        m_poolBlock.resize(static_cast<std::size_t>(CQHSLSampleVoicePool::QuerySize(pool)));
        ASSERT_EQ(CQHSLSampleVoicePool::Create(pool, m_poolBlock.data(),
                                               static_cast<std::uint32_t>(m_poolBlock.size()), &m_pool),
                  kQHSLOk);
        ASSERT_EQ(m_pool->Acquire(&m_voice), kQHSLOk);
        m_sine.resize(4800);
        for (std::size_t i = 0; i < m_sine.size(); ++i) {
            m_sine[i] = static_cast<std::int16_t>(16384.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        }
    }
    void TearDown() override {
        CQHSLSampleVoicePool::Destroy(m_pool, nullptr);
        CQHSLMixerGraph::Destroy(m_graph);
    }
    // One update pass: requests, their commit, then a block of output, then the states.
    std::vector<float> Pass(std::uint32_t frames = 480) {
        m_pool->ProcessRequests();
        m_graph->Commit();
        std::vector<float> out(frames * 2);
        m_sink.Pull(out.data(), frames);
        m_pool->UpdateStates();
        return out;
    }
    void Configure(std::initializer_list<Record*> records) {
        QHSLParamRecord* next = nullptr;
        for (auto it = std::rbegin(records); it != std::rend(records); ++it) {
            (*it)->header()->next = next;
            next = (*it)->header();
        }
        ASSERT_EQ(m_voice->SetParams(next), kQHSLOk);
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_graphBlock;
    CQHSLMixerGraph* m_graph = nullptr;
    Bytes m_poolBlock;
    CQHSLSampleVoicePool* m_pool = nullptr;
    CQHSLSampleVoice* m_voice = nullptr;
    std::vector<std::int16_t> m_sine;
};

TEST_F(SampleVoiceTest, AMonoSinePlaysThroughItsMatrixToTheEnd) {
    Record source = PcmSource(m_sine, 1, 4800);
    Record output = Output(0, 0, 1, 2, 0.5f, {1.0f, 0.25f});
    Configure({&source, &output});
    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    const std::vector<float> out = Pass();
    EXPECT_EQ(m_voice->State(), kPlaying);
    for (const std::size_t i : {10u, 100u, 333u}) {
        const float x = m_sine[i] / 32768.0f;
        EXPECT_NEAR(out[2 * i], 0.5f * x, 1e-3f) << i;
        EXPECT_NEAR(out[2 * i + 1], 0.125f * x, 1e-3f) << i;
    }
    EXPECT_NEAR(m_voice->Position(), 480.0, 2.0); // the resampler reads one frame ahead
    Record status(kQHSLRecordSource, 32);
    ASSERT_EQ(m_voice->GetStatus(status.header()), kQHSLOk);
    EXPECT_EQ(status.Get<std::uint32_t>(16), kPlaying);
    EXPECT_EQ(status.Get<std::uint32_t>(24), 4800u);
    for (int i = 0; i < 12 && (m_voice->State() & kEnded) == 0; ++i) {
        Pass();
    }
    EXPECT_EQ(m_voice->State(), kReleasing | kEnded);
    EXPECT_EQ(m_voice->Position(), 4800u);
    Pass();
    EXPECT_EQ(m_voice->State(), kEnded);
}

TEST_F(SampleVoiceTest, ALoopKeepsPlayingAndAStopMutesFirst) {
    Record source = PcmSource(m_sine, 1, 4800, 2400);
    Record output = Output(0, 0, 1, 2, 1.0f, {1.0f, 1.0f});
    Configure({&source, &output});
    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    for (int i = 0; i < 15; ++i) {
        Pass();
    }
    EXPECT_EQ(m_voice->State(), kPlaying);
    EXPECT_GE(m_voice->Position(), 2400u);
    EXPECT_LT(m_voice->Position(), 4800u);
    m_voice->Stop();
    std::vector<float> out = Pass();
    EXPECT_EQ(m_voice->State(), kReleasing); // muted in the pass, stopped once the pass counter moved
    EXPECT_EQ(out[200], 0.0f);
    Pass();
    EXPECT_EQ(m_voice->State(), 0u);
}

TEST_F(SampleVoiceTest, FadesPausesAndRequestsCancelledBeforeTheyRun) {
    EXPECT_EQ(m_voice->Play(false), kQHSLNoSource);
    Record source = PcmSource(m_sine, 1, 4800, 0);
    Record output = Output(0, 0, 1, 2, 1.0f, {1.0f, 1.0f});
    Configure({&source, &output});
    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    m_voice->Stop(); // never processed: nothing reaches the platform
    EXPECT_EQ(m_voice->Requests(), 0u);
    Pass();
    EXPECT_EQ(m_voice->State(), 0u);

    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    Pass();
    m_voice->Pause();
    std::vector<float> out = Pass();
    EXPECT_EQ(m_voice->State(), kPlaying | kPaused);
    EXPECT_EQ(out[300], 0.0f);
    m_voice->Resume();
    out = Pass();
    EXPECT_EQ(m_voice->State(), kPlaying);
    EXPECT_NE(out[300], 0.0f);

    m_voice->FadeOut(0.02f); // 960 frames
    Pass();
    EXPECT_EQ(m_voice->State() & kFading, kFading);
    for (int i = 0; i < 4; ++i) {
        Pass();
    }
    EXPECT_EQ(m_voice->State(), 0u);

    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    Pass();
    m_voice->FadeOut(0.0005f); // too short to ramp: muted at once
    out = Pass();
    EXPECT_EQ(out[300], 0.0f);
    Pass();
    EXPECT_EQ(m_voice->State(), 0u);
}

TEST_F(SampleVoiceTest, RefusedSourcesRecordsAndRoutes) {
    Record odd = PcmSource(m_sine, 2, 2400, ~0u, 9599); // not whole stereo frames
    EXPECT_EQ(m_voice->SetParams(odd.header()), kQHSLBadSource);
    EXPECT_EQ(m_voice->Play(false), kQHSLNoSource);
    Record short_ = PcmSource(m_sine, 1, 4801);
    EXPECT_EQ(m_voice->SetParams(short_.header()), kQHSLBadSource);
    Record format = PcmSource(m_sine, 1, 4800);
    format.Put(16, 5u);
    EXPECT_EQ(m_voice->SetParams(format.header()), kQHSLUnsupportedFormat);
    Record wide = PcmSource(m_sine, 3, 1600);
    EXPECT_EQ(m_voice->SetParams(wide.header()), kQHSLChannelCount);
    Record foreign(0x3000, 56);
    EXPECT_EQ(m_voice->SetParams(foreign.header()), kQHSLOtherCategory);
    Record unlisted(0x1fff, 56);
    EXPECT_EQ(m_voice->SetParams(unlisted.header()), kQHSLUnlistedType);
    Record cut(kQHSLRecordVolume, 20);
    EXPECT_EQ(m_voice->SetParams(cut.header()), kQHSLBadArgument);

    Record source = PcmSource(m_sine, 1, 4800);
    Record beyond = Output(2, 0, 1, 2, 1.0f, {1.0f, 1.0f});
    Record filter(kQHSLRecordFilter, 40);
    filter.Put(16, 1u);
    ASSERT_EQ(m_voice->SetParams(source.header()), kQHSLOk);
    EXPECT_EQ(m_voice->SetParams(beyond.header()), kQHSLOutputIndexRange);
    EXPECT_EQ(m_voice->SetParams(filter.header()), kQHSLEffectSlotRange);
    ASSERT_EQ(m_voice->GetParams(beyond.header()), kQHSLOutputIndexRange);
    EXPECT_EQ(beyond.Get<std::int32_t>(20), -1);

    // The only output names the stereo master with six destination channels: the start fails.
    Record mismatched = Output(0, 0, 1, 6, 1.0f, {1, 1, 1, 1, 1, 1});
    ASSERT_EQ(m_voice->SetParams(mismatched.header()), kQHSLOk);
    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    Pass();
    EXPECT_EQ(m_voice->State(), kEnded);
}

TEST_F(SampleVoiceTest, PoolLimits) {
    CQHSLSampleVoice* second = nullptr;
    ASSERT_EQ(m_pool->Acquire(&second), kQHSLOk);
    CQHSLSampleVoice* third = nullptr;
    EXPECT_EQ(m_pool->Acquire(&third), kQHSLNothingFree);
    ASSERT_EQ(m_pool->Release(second), kQHSLOk);
    EXPECT_EQ(m_pool->Release(second), kQHSLBadArgument);
    QHSLSampleVoicePoolDesc desc{40, 0, m_graph, 1, 1, 1, 0, 0, 0};
    Bytes block(static_cast<std::size_t>(CQHSLSampleVoicePool::QuerySize(desc)));
    CQHSLSampleVoicePool* other = nullptr;
    EXPECT_EQ(
        CQHSLSampleVoicePool::Create(desc, block.data(), static_cast<std::uint32_t>(block.size()), &other),
        kQHSLLimitReached);
    desc.voiceCount = 1025;
    EXPECT_EQ(CQHSLSampleVoicePool::QuerySize(desc), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
