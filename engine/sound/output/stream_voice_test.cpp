// Tests of the stream render voices over a mixer graph and the headless sink: two tracks added through the
// submix, the queue's limits and refusals, the deferred start, the end after the last buffer and the stop
// through its short fade.
#include "engine/sound/output/stream_voice.h"

#include <gtest/gtest.h>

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

Record Format(std::uint32_t type, std::uint32_t channels, std::uint32_t tracks) {
    Record record(kQHSLRecordSource, 32);
    record.Put(16, type).Put(20, channels).Put(24, 48000u).Put(28, tracks);
    return record;
}

Record Buffer(const std::vector<std::int16_t>& samples, std::uint32_t bytes = 0) {
    Record record(kQHSLRecordSource, 32);
    record.Put(16, samples.data())
        .Put(24, bytes != 0 ? bytes : static_cast<std::uint32_t>(samples.size() * 2));
    return record;
}

class StreamVoiceTest : public ::testing::Test {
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
        const QHSLStreamVoicePoolDesc pool{40, 1, m_graph, 1, 6, 3, 1, 1, 3};
        m_poolBlock.resize(static_cast<std::size_t>(CQHSLStreamVoicePool::QuerySize(pool)));
        ASSERT_EQ(CQHSLStreamVoicePool::Create(pool, m_poolBlock.data(),
                                               static_cast<std::uint32_t>(m_poolBlock.size()), &m_pool),
                  kQHSLOk);
        ASSERT_EQ(m_pool->Acquire(&m_voice), kQHSLOk);
        // Two stereo tracks: track 0 carries 0.25 left and 0.125 right, track 1 0.5 left and 0 right.
        m_frames.resize(480 * 4);
        for (std::size_t i = 0; i < 480; ++i) {
            m_frames[4 * i + 0] = 8192;
            m_frames[4 * i + 1] = 4096;
            m_frames[4 * i + 2] = 16384;
            m_frames[4 * i + 3] = 0;
        }
    }
    void TearDown() override {
        CQHSLStreamVoicePool::Destroy(m_pool, nullptr);
        CQHSLMixerGraph::Destroy(m_graph);
    }
    std::vector<float> Pass(std::uint32_t frames = 480) {
        m_pool->ProcessRequests();
        m_pool->UpdateStates(); // submits the queue (and starts the voice once buffers exist)
        m_graph->Commit();
        std::vector<float> out(frames * 2);
        m_sink.Pull(out.data(), frames);
        m_pool->UpdateStates();
        return out;
    }
    void Start() {
        Record format = Format(5, 2, 2);
        Record output(kQHSLRecordOutput, 296);
        output.Put(16, 0u).Put(20, 0).Put(24, 2u).Put(28, 2u).Put(32, 1.0f);
        output.Put(36, 1.0f).Put(40, 0.0f).Put(44, 0.0f).Put(48, 1.0f);
        format.header()->next = output.header();
        ASSERT_EQ(m_voice->SetParams(format.header()), kQHSLOk);
        ASSERT_EQ(m_voice->Play(false), kQHSLOk);
        m_pool->ProcessRequests();
        ASSERT_EQ(m_voice->State(), kPlaying);
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_graphBlock;
    CQHSLMixerGraph* m_graph = nullptr;
    Bytes m_poolBlock;
    CQHSLStreamVoicePool* m_pool = nullptr;
    CQHSLStreamVoice* m_voice = nullptr;
    std::vector<std::int16_t> m_frames;
};

TEST_F(StreamVoiceTest, TwoTracksAddUpThroughTheSubmixAndTheQueueHasItsLimits) {
    Record early = Buffer(m_frames);
    EXPECT_EQ(m_voice->SubmitBuffers(early.header(), false), kQHSLNotStarted);
    Start();
    Record odd = Buffer(m_frames, 1026);
    EXPECT_EQ(m_voice->SubmitBuffers(odd.header(), false), kQHSLMisaligned);
    Record a = Buffer(m_frames), b = Buffer(m_frames), c = Buffer(m_frames), d = Buffer(m_frames);
    a.header()->next = b.header();
    b.header()->next = c.header();
    c.header()->next = d.header();
    EXPECT_EQ(m_voice->SubmitBuffers(a.header(), false), kQHSLQueueFull); // all or none
    c.header()->next = nullptr;
    ASSERT_EQ(m_voice->SubmitBuffers(a.header(), false), kQHSLOk);
    Record fourth = Buffer(m_frames);
    EXPECT_EQ(m_voice->SubmitBuffers(fourth.header(), false), kQHSLQueueFull);
    Record format = Format(5, 2, 1);
    EXPECT_EQ(m_voice->SetParams(format.header()), kQHSLBusy);

    const std::vector<float> out = Pass();
    EXPECT_NEAR(out[200], 0.75f, 1e-3f);  // 0.25 + 0.5 on the left
    EXPECT_NEAR(out[201], 0.125f, 1e-3f); // 0.125 + 0 on the right
    Record status(kQHSLRecordSource, 40);
    ASSERT_EQ(m_voice->GetStatus(status.header()), kQHSLOk);
    EXPECT_EQ(status.Get<std::uint32_t>(16), kPlaying);
    EXPECT_GE(status.Get<std::uint64_t>(24), 470u);
    Record meter(kQHSLRecordFades, 80);
    ASSERT_EQ(m_voice->GetStatus(meter.header()), kQHSLOk);
    EXPECT_NEAR(meter.Get<float>(16), 0.75f, 1e-3f);
}

TEST_F(StreamVoiceTest, TheVoiceEndsOnceItsPlayedCountStopsGrowingAfterTheLastBuffer) {
    Start();
    Record a = Buffer(m_frames);
    ASSERT_EQ(m_voice->SubmitBuffers(a.header(), true), kQHSLOk);
    Record after = Buffer(m_frames);
    EXPECT_EQ(m_voice->SubmitBuffers(after.header(), false), kQHSLAfterEnd);
    int passes = 0;
    while ((m_voice->State() & kEnded) == 0 && passes < 20) {
        Pass();
        ++passes;
    }
    EXPECT_EQ(m_voice->State(), kReleasing | kEnded);
    EXPECT_EQ(m_voice->HighestPlayed(), 480u);
    EXPECT_GE(passes, 4);
    Pass();
    EXPECT_EQ(m_voice->State(), kEnded);
}

TEST_F(StreamVoiceTest, AStopFadesOutBrieflyThenReleases) {
    Start();
    Record a = Buffer(m_frames), b = Buffer(m_frames), c = Buffer(m_frames);
    a.header()->next = b.header();
    b.header()->next = c.header();
    ASSERT_EQ(m_voice->SubmitBuffers(a.header(), false), kQHSLOk);
    Pass();
    m_voice->Stop();
    EXPECT_EQ(m_voice->Requests(), kStopNow);
    const std::vector<float> out = Pass(); // a 5 ms fade to silence, then the stop
    EXPECT_NE(out[20], 0.0f);
    EXPECT_EQ(out[2 * 300], 0.0f);
    EXPECT_EQ(m_voice->State(), kReleasing);
    Pass();
    EXPECT_EQ(m_voice->State(), 0u);
}

TEST_F(StreamVoiceTest, FormatsThatAreRefused) {
    Record wide = Format(5, 6, 3); // 18 channels
    EXPECT_EQ(m_voice->SetParams(wide.header()), kQHSLTrackCount);
    Record tracks = Format(5, 2, 4);
    EXPECT_EQ(m_voice->SetParams(tracks.header()), kQHSLTrackCount);
    Record type = Format(7, 2, 1);
    EXPECT_EQ(m_voice->SetParams(type.header()), kQHSLUnsupportedFormat);
    Record channels = Format(5, 7, 1);
    EXPECT_EQ(m_voice->SetParams(channels.header()), kQHSLChannelCount);
    EXPECT_EQ(m_voice->Play(false), kQHSLNoSource);
    Record track(kQHSLRecordTrackVolume, 24);
    track.Put(16, 3u);
    EXPECT_EQ(m_voice->SetParams(track.header()), kQHSLTrackCount);
    EXPECT_EQ(m_voice->GetParams(track.header()), kQHSLTrackCount);
    EXPECT_EQ(track.Get<float>(20), 0.0f);

    Record envelope(kQHSLRecordFades, 152);
    const QHSLFaderPoint in[2] = {{0.1f, 0.5f}, {0.2f, 1.0f}};
    QHSLInitFadeEnvelopeRecord(envelope.header(), in, 2, nullptr, 9);
    EXPECT_EQ(envelope.Get<std::uint32_t>(144), 2u);
    EXPECT_EQ(envelope.Get<std::uint32_t>(148), 0u);
    EXPECT_EQ(envelope.Get<float>(20), 0.5f);

    const QHSLStreamVoicePoolDesc bad{40, 0, m_graph, 17, 2, 1, 1, 0, 3};
    EXPECT_EQ(CQHSLStreamVoicePool::QuerySize(bad), kQHSLBadArgument);
}

} // namespace
} // namespace qhgl
