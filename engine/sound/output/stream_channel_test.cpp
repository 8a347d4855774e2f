// Tests of the stream channel: an Ogg stream decoded through the Vorbis cacher into its three buffers and
// handed to a stream voice until the end, decoder binding by codec identifier and through a proxy, the
// render commands, the sizing and the priority list.
#include "engine/sound/output/stream_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "engine/sound/codecs/aac_decoder.h"
#include "engine/sound/codecs/pcm_decoder.h"
#include "engine/sound/codecs/vorbis_cacher.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/ogg_writer.h"
#include "testing/sound/param_record.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes CodecChunk(std::uint32_t kind, std::uint32_t codec, std::uint32_t channels = 2) {
    Bytes chunk(24, 0);
    const std::uint32_t words[5] = {kind, 24, 0, channels, codec};
    std::memcpy(chunk.data(), words, sizeof words);
    return chunk;
}

class StreamChannelTest : public ::testing::Test {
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
        const QHSLStreamVoicePoolDesc pool{40, 0, m_graph, 1, 2, 1, 1, 0, 3};
        m_poolBlock.resize(static_cast<std::size_t>(CQHSLStreamVoicePool::QuerySize(pool)));
        ASSERT_EQ(CQHSLStreamVoicePool::Create(pool, m_poolBlock.data(),
                                               static_cast<std::uint32_t>(m_poolBlock.size()), &m_pool),
                  kQHSLOk);
        ASSERT_EQ(m_pool->Acquire(&m_voice), kQHSLOk);
        QHSLThreadDesc settings;
        ASSERT_EQ(CQHSLVorbisCacher::CreateVorbisCacher(
                      &settings, m_cacherBlock.data(), static_cast<std::uint32_t>(m_cacherBlock.size()),
                      m_ring.data(), static_cast<std::uint32_t>(m_ring.size()), &m_cacher),
                  kQHSLOk);
        m_channel.emplace(m_cacher, m_voice, m_decoderBlock.data(),
                          static_cast<std::uint32_t>(m_decoderBlock.size()), m_buffers.data(),
                          static_cast<std::uint32_t>(m_buffers.size()));
    }
    void TearDown() override {
        m_channel.reset();
        CQHSLVorbisCacher::DestroyVorbisCacher(m_cacher, nullptr);
        CQHSLStreamVoicePool::Destroy(m_pool, nullptr);
        CQHSLMixerGraph::Destroy(m_graph);
    }

    plat::CHeadlessSink m_sink{2, 48000};
    Bytes m_graphBlock;
    CQHSLMixerGraph* m_graph = nullptr;
    Bytes m_poolBlock;
    CQHSLStreamVoicePool* m_pool = nullptr;
    CQHSLStreamVoice* m_voice = nullptr;
    Bytes m_cacherBlock = Bytes(CQHSLVorbisCacher::GetVorbisCacherSize());
    Bytes m_ring = Bytes(1 << 20);
    CQHSLVorbisCacher* m_cacher = nullptr;
    Bytes m_decoderBlock = Bytes(QHSLGetChannelDecoderBytes());
    Bytes m_buffers = Bytes(QHSLGetChannelBufferBytes(2, 1, 0));
    std::optional<CQHSLStreamChannel> m_channel;
};

TEST_F(StreamChannelTest, AnOggStreamDecodesThroughTheBuffersToTheVoiceUntilItsEnd) {
    const Bytes ogg = test::WriteOggVorbis(test::ToneSamples(20000, 2, 48000), 2, 48000);
    CQHSLMemorySource source(ogg.data(), static_cast<std::uint32_t>(ogg.size()));
    ASSERT_EQ(m_channel->AttachStream(&source, 0, 0, 4096), kQHSLOk);
    EXPECT_EQ(m_channel->AttachStream(&source, 0, 0, 0), kQHSLWrongState);
    const Bytes unknown = CodecChunk(0x8d47ea3d, 12345);
    EXPECT_EQ(m_channel->CreateDecoder(unknown.data(), 24), kQHSLUnsupportedFormat);
    const Bytes otherKind = CodecChunk(0x11111111, kQHSLCodecPcmStream);
    EXPECT_EQ(m_channel->CreateDecoder(otherKind.data(), 24), kQHSLWrongState);
    const Bytes chunk = CodecChunk(0x6cfcf4a0, kQHSLCodecPcmStream);
    ASSERT_EQ(m_channel->CreateDecoder(chunk.data(), 24), kQHSLOk);
    EXPECT_EQ(m_channel->CreateDecoder(chunk.data(), 24), kQHSLWrongState);
    QHSLResult state = kQHSLBusy;
    for (int i = 0; i < 500 && state == kQHSLBusy; ++i) {
        m_cacher->Wait(0);
        state = m_channel->GetDecoderState();
    }
    ASSERT_EQ(state, kQHSLOk);
    m_channel->SetActive(true);
    EXPECT_EQ(m_channel->IsPrimed(), kQHSLBusy);
    m_channel->SetPrimed(true);

    // The voice takes the decoder's format and starts.
    test::CParamRecord format(kQHSLRecordSource, 32);
    format.Put(16, 5u).Put(20, 2u).Put(24, 48000u).Put(28, 1u);
    test::CParamRecord output(kQHSLRecordOutput, 296);
    output.Put(16, 0u).Put(20, 0).Put(24, 2u).Put(28, 2u).Put(32, 1.0f).Put(36, 1.0f).Put(48, 1.0f);
    format.header()->next = output.header();
    ASSERT_EQ(m_voice->SetParams(format.header()), kQHSLOk);
    ASSERT_EQ(m_voice->Play(false), kQHSLOk);
    m_pool->ProcessRequests();

    std::uint64_t frames = 0;
    for (int pass = 0; pass < 200 && (m_voice->State() & render_voice::kEnded) == 0; ++pass) {
        m_cacher->Wait(0);
        ASSERT_EQ(m_channel->FillBuffers(), kQHSLOk);
        test::CParamRecord status(kQHSLRecordSource, 40);
        m_voice->GetStatus(status.header());
        m_channel->SubmitBuffers(status.Get<std::uint32_t>(20));
        m_pool->UpdateStates();
        m_graph->Commit();
        std::vector<float> out(960 * 2);
        m_sink.Pull(out.data(), 960);
        m_pool->UpdateStates();
        frames = m_voice->HighestPlayed();
    }
    EXPECT_TRUE(m_channel->EndSubmitted());
    EXPECT_EQ(m_voice->State() & render_voice::kEnded, render_voice::kEnded);
    EXPECT_EQ(frames, 20000u);
    EXPECT_EQ(m_channel->ResetBuffers(), m_channel->FreeCount());
    EXPECT_EQ(m_channel->ReleaseDecoder(), kQHSLOk);
    EXPECT_FALSE(m_channel->IsAttached());
}

TEST_F(StreamChannelTest, AProxySerialisesAndHandsItsDecoderBack) {
    Bytes wave(CQHSLWaveDecoder::GetWaveDecoderSize());
    IQHSLDecoder* decoder = nullptr;
    ASSERT_EQ(
        CQHSLWaveDecoder::CreateWaveDecoder(wave.data(), static_cast<std::uint32_t>(wave.size()), &decoder),
        kQHSLOk);
    ASSERT_EQ(m_channel->BindDecoderProxy(decoder), kQHSLOk);
    EXPECT_EQ(m_channel->BindDecoderProxy(decoder), kQHSLWrongState);
    EXPECT_EQ(m_channel->Decoder()->GetState(), 0);
    EXPECT_EQ(m_channel->TakeProxiedDecoder(), decoder);
    EXPECT_EQ(m_channel->Decoder()->Seek(0), kQHSLWrongState); // the proxy's default
    EXPECT_EQ(m_channel->Decoder()->GetFormatExtension(nullptr, 0), kQHSLNotSupportedByClass);
    EXPECT_EQ(m_channel->ReleaseDecoder(), kQHSLOk);
    EXPECT_EQ(m_channel->Decoder(), nullptr);
    EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
}

TEST(SoundStreamChannel, RenderCommandsSizingAndThePriorityList) {
    QHSLChannelCommandState channel;
    std::uint32_t flags = kQHSLCommandPause;
    float fade = 0.0f;
    QHSLStopChannel(&channel, {&flags, &fade});
    EXPECT_EQ(flags, kQHSLCommandPause); // not active: nothing
    channel.active = true;
    QHSLResumeChannel(&channel, {&flags, &fade});
    EXPECT_EQ(flags, kQHSLCommandResume);
    QHSLStopChannel(&channel, {&flags, &fade});
    EXPECT_EQ(flags, kQHSLCommandStop);
    flags = 0;
    QHSLStopChannel(&channel, {&flags, &fade});
    QHSLFadeOutChannel(&channel, {&flags, &fade}, 0.5f);
    EXPECT_EQ(flags, 0u); // a second stop and a fade after the stop do nothing

    EXPECT_EQ(QHSLGetChannelBufferBytes(2, 1, 0), 3u * 98304u);
    EXPECT_EQ(QHSLGetChannelBufferBytes(16, 1, 8), 3u * 131072u);
    EXPECT_EQ(QHSLGetChannelBufferBytes(2, 3, 0), 3u * 294912u);
    EXPECT_EQ(QHSLGetChannelDecoderBytes(), CQHSLAacDecoder::GetAacDecoderSize(6));

    QHSLPriorityItem items[5] = {};
    QHSLPriorityList list{items, 0, 4};
    int a = 0, b = 0;
    QHSLInsertByPriority(&list, &a, nullptr, nullptr, 1, 5, false, 1.0f);
    QHSLInsertByPriority(&list, &b, nullptr, nullptr, 1, 9, false, 1.0f);  // higher priority first
    QHSLInsertByPriority(&list, &a, nullptr, nullptr, 2, 5, false, 1.0f);  // same key: before order <= 2
    QHSLInsertByPriority(&list, &b, nullptr, nullptr, 7, 5, false, -1.0f); // negative weight first at 5
    ASSERT_EQ(list.count, 4u);
    EXPECT_EQ(items[0].priority, 9);
    EXPECT_EQ(items[1].weight, -1.0f);
    EXPECT_EQ(items[2].order, 2u);
    EXPECT_EQ(items[3].order, 1u);
    QHSLInsertByPriority(&list, &a, nullptr, nullptr, 3, 99, false, 1.0f);
    EXPECT_EQ(list.count, 4u); // full: dropped
    EXPECT_EQ(items[0].priority, 9);

    QHSLVoiceRef refs[4] = {{&a, &b, {}}, {&b, &a, {}}, {&a, &a, {}}, {&b, &b, {}}};
    std::uint32_t count = 4;
    QHSLRemoveVoiceObjectRefs(refs, &count, &b, &a);
    EXPECT_EQ(count, 3u);
    QHSLRemoveVoiceRefs(refs, &count, &a);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(refs[0].voice, &b);
}

} // namespace
} // namespace qhgl
