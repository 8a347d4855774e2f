// Tests of the WAVE and PCM-image decoders: opening, header refusals, loops, reads to the end, and the
// whole chain from an Ogg file through the Vorbis cacher.
#include "engine/sound/codecs/pcm_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/codecs/memory_stream.h"
#include "engine/sound/codecs/vorbis_cacher.h"
#include "testing/sound/ogg_writer.h"
#include "testing/sound/wave_writer.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Samples(std::size_t bytes) {
    Bytes out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return out;
}

struct WaveFixture {
    explicit WaveFixture(const Bytes& file) : file(file) {
        EXPECT_EQ(CQHSLMemoryStream::Create(streamBlock, sizeof streamBlock, &stream), kQHSLOk);
        EXPECT_EQ(stream->Attach(this->file.data(), this->file.size()), kQHSLOk);
        EXPECT_EQ(CQHSLWaveDecoder::CreateWaveDecoder(decoderBlock, 1, &decoder), kQHSLOk);
    }
    ~WaveFixture() {
        decoder->Close();
        EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
        CQHSLMemoryStream::Destroy(stream, nullptr);
    }
    std::int32_t OpenAndUpdate() {
        EXPECT_EQ(decoder->Open(stream), kQHSLOk);
        return decoder->Update();
    }
    Bytes file;
    alignas(8) std::uint8_t streamBlock[sizeof(CQHSLMemoryStream) + 8] = {};
    alignas(8) std::uint8_t decoderBlock[sizeof(CQHSLWaveDecoder) + 8] = {};
    CQHSLMemoryStream* stream = nullptr;
    IQHSLDecoder* decoder = nullptr;
};

QHSLResult ReadBytes(IQHSLDecoder* decoder, Bytes* out, std::uint32_t capacity, bool* atEnd) {
    out->assign(capacity, 0);
    QHSLDecodeRequest request{};
    request.tag = kQHSLDecodePcmTag;
    request.size = sizeof request;
    request.dest = out->data();
    request.byteCount = capacity;
    const QHSLResult result = decoder->Read(&request, atEnd);
    out->resize(result == kQHSLOk ? request.byteCount : 0);
    return result;
}

TEST(SoundPcmDecoder, WaveOpensReadsToTheEndAndReportsItsFormat) {
    const Bytes samples = Samples(4000); // 1000 stereo 16-bit frames
    WaveFixture f(test::WriteWave({}, samples));
    EXPECT_EQ(f.decoder->GetChannelCount(), 0u); // getters answer 0 before the header
    ASSERT_EQ(f.decoder->Open(f.stream), kQHSLOk);
    EXPECT_EQ(f.decoder->Open(f.stream), kQHSLAlreadyAttached);
    EXPECT_EQ(f.decoder->GetState(), 1);
    EXPECT_EQ(f.decoder->GetLoop(nullptr, nullptr), kQHSLNoHeader);
    ASSERT_EQ(f.decoder->Update(), 2);
    EXPECT_EQ(f.decoder->GetFormat(), kQHSLFormatPcm16);
    EXPECT_EQ(f.decoder->GetChannelCount(), 2u);
    EXPECT_EQ(f.decoder->GetSampleRate(), 48000u);
    EXPECT_EQ(f.decoder->GetBlockSize(), 4u);
    EXPECT_EQ(f.decoder->GetFrameCount(), 1000u);
    EXPECT_EQ(f.decoder->GetTrackCount(), 1u);
    EXPECT_EQ(f.decoder->SetLoopEnabled(true), kQHSLNoLoop);
    QHSLPcmFormatExt ext{};
    EXPECT_EQ(f.decoder->GetFormatExtension(&ext, 32), kQHSLBadArgument);
    ASSERT_EQ(f.decoder->GetFormatExtension(&ext, sizeof ext), kQHSLOk);
    EXPECT_EQ(ext.sampleType, kQHSLFormatPcm16);

    bool atEnd = true;
    EXPECT_EQ(f.decoder->GetReadableFrames(&atEnd), 1000u);
    EXPECT_TRUE(atEnd);
    Bytes out;
    ASSERT_EQ(ReadBytes(f.decoder, &out, 1002, &atEnd), kQHSLOk); // whole blocks only
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(ReadBytes(f.decoder, &out, 8000, &atEnd), kQHSLOk);
    EXPECT_EQ(out.size(), 3000u);
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin() + 1000));
    ASSERT_EQ(ReadBytes(f.decoder, &out, 400, &atEnd), kQHSLOk);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(static_cast<CQHSLPcmDecoder*>(f.decoder)->FramesDelivered(), 1000u);
    EXPECT_EQ(DestroyDecoder(f.decoder, nullptr), kQHSLBusy);

    ASSERT_EQ(f.decoder->Seek(250), kQHSLOk);
    EXPECT_EQ(f.decoder->GetPosition(), 250u);
    EXPECT_EQ(f.decoder->Seek(1000), kQHSLBadArgument);
}

TEST(SoundPcmDecoder, WaveLoopsExtensibleFormatsAndRefusals) {
    {
        test::S_WAVE_DESC desc;
        desc.loop = true;
        desc.loopStart = 100;
        desc.loopEnd = 5000; // past the data: cut at the last frame
        WaveFixture f(test::WriteWave(desc, Samples(4000)));
        ASSERT_EQ(f.OpenAndUpdate(), 2);
        std::int32_t start = 0, length = 0;
        ASSERT_EQ(f.decoder->GetLoop(&start, &length), kQHSLOk);
        EXPECT_EQ(start, 100);
        EXPECT_EQ(length, 900);
        const Bytes samples = Samples(4000);
        Bytes out;
        bool atEnd = true;
        EXPECT_EQ(ReadBytes(f.decoder, &out, 8000, &atEnd), kQHSLNotEnoughData); // more than one pass holds
        ASSERT_EQ(ReadBytes(f.decoder, &out, 3000, &atEnd), kQHSLOk);
        // Looping: no end clamp, the read runs through the range end into the loop.
        ASSERT_EQ(ReadBytes(f.decoder, &out, 2000, &atEnd), kQHSLOk);
        ASSERT_EQ(out.size(), 2000u);
        EXPECT_FALSE(atEnd);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, samples.begin() + 3000));
        EXPECT_TRUE(std::equal(out.begin() + 1000, out.end(), samples.begin() + 400));
        ASSERT_EQ(f.decoder->SetLoopEnabled(false), kQHSLOk);
        // At frame 350 inside the loop, switched off: what is left up to the loop end, then the end.
        EXPECT_EQ(f.decoder->GetPosition(), 350u);
        EXPECT_EQ(f.decoder->GetReadableFrames(&atEnd), 650u);
        EXPECT_TRUE(atEnd);
    }
    {
        test::S_WAVE_DESC desc;
        desc.loop = true;
        desc.loopStart = 100;
        desc.loopEnd = 199;
        WaveFixture f(test::WriteWave(desc, Samples(4000)));
        ASSERT_EQ(f.OpenAndUpdate(), 2);
        bool atEnd = true;
        EXPECT_EQ(f.decoder->GetReadableFrames(&atEnd), 0u);
        EXPECT_FALSE(atEnd);
        Bytes out;
        EXPECT_EQ(ReadBytes(f.decoder, &out, 400, &atEnd), kQHSLNotEnoughData);
    }
    {
        test::S_WAVE_DESC desc;
        desc.extensible = true;
        desc.bitsPerSample = 24;
        desc.validBits = 20;
        desc.channelMask = 0x3;
        WaveFixture f(test::WriteWave(desc, Samples(600)));
        ASSERT_EQ(f.OpenAndUpdate(), 2);
        EXPECT_EQ(f.decoder->GetFormat(), kQHSLFormatExtended);
        QHSLPcmFormatExt ext{};
        ASSERT_EQ(f.decoder->GetFormatExtension(&ext, sizeof ext), kQHSLOk);
        EXPECT_EQ(ext.sampleType, kQHSLFormatPcm24);
        EXPECT_EQ(ext.validBits, 20u);
        EXPECT_EQ(ext.speakerMask, 0x3u);
    }
    struct Bad {
        const char* name;
        Bytes file;
    };
    Bytes notRiff = test::WriteWave({}, Samples(40));
    notRiff[0] = 'X';
    test::S_WAVE_DESC odd;
    odd.bitsPerSample = 12;
    test::S_WAVE_DESC farData;
    farData.fillerBytes = 20000; // the data header lies past the 16 KiB the header wait offers
    const Bad bad[] = {{"not RIFF", notRiff},
                       {"12-bit", test::WriteWave(odd, Samples(48))},
                       {"data beyond the header wait", test::WriteWave(farData, Samples(40))}};
    for (const Bad& b : bad) {
        WaveFixture f(b.file);
        EXPECT_EQ(f.OpenAndUpdate(), 4) << b.name;
        EXPECT_EQ(f.decoder->GetChannelCount(), 0u) << b.name;
        EXPECT_EQ(f.decoder->Seek(0), kQHSLUnsupportedFormat) << b.name;
    }
}

TEST(SoundPcmDecoder, PcmImageFromTheVorbisCacher) {
    const auto tone = test::ToneSamples(20000, 2, 44100);
    const Bytes ogg = test::WriteOggVorbis(tone, 2, 44100, {"LOOP=5000"});
    CQHSLMemorySource source(ogg.data(), static_cast<std::uint32_t>(ogg.size()));
    Bytes cacherBlock(CQHSLVorbisCacher::GetVorbisCacherSize());
    Bytes ring(1 << 16);
    CQHSLVorbisCacher* cacher = nullptr;
    QHSLThreadDesc settings;
    ASSERT_EQ(CQHSLVorbisCacher::CreateVorbisCacher(
                  &settings, cacherBlock.data(), static_cast<std::uint32_t>(cacherBlock.size()), ring.data(),
                  static_cast<std::uint32_t>(ring.size()), &cacher),
              kQHSLOk);
    ASSERT_EQ(cacher->Attach(&source, 0, 0), kQHSLOk);
    alignas(8) std::uint8_t block[sizeof(CQHSLPcmStreamDecoder) + 8];
    IQHSLDecoder* decoder = nullptr;
    ASSERT_EQ(CQHSLPcmStreamDecoder::CreatePcmStreamDecoder(block, sizeof block, &decoder), kQHSLOk);
    ASSERT_EQ(decoder->Open(cacher), kQHSLOk);
    for (int i = 0; i < 200 && decoder->Update() == 1; ++i) {
        cacher->Wait(100);
    }
    ASSERT_EQ(decoder->GetState(), 2);
    EXPECT_EQ(decoder->GetFormat(), kQHSLFormatExtended);
    EXPECT_EQ(decoder->GetChannelCount(), 2u);
    EXPECT_EQ(decoder->GetTrackCount(), 1u);
    EXPECT_EQ(decoder->GetSampleRate(), 44100u);
    EXPECT_EQ(decoder->GetFrameCount(), 20000u);
    std::int32_t start = 0, length = 0;
    decoder->GetLoop(&start, &length);
    EXPECT_EQ(start, 5000);
    EXPECT_EQ(length, 15000);
    QHSLPcmFormatExt ext{};
    ASSERT_EQ(decoder->GetFormatExtension(&ext, sizeof ext), kQHSLOk);
    EXPECT_EQ(ext.sampleType, 3u);
    EXPECT_EQ(ext.flag, 1u);
    ASSERT_EQ(decoder->SetLoopEnabled(false), kQHSLOk);

    Bytes pcm;
    bool atEnd = false;
    for (int guard = 0; guard < 10000 && !atEnd; ++guard) {
        decoder->Update();
        Bytes out;
        const QHSLResult result = ReadBytes(decoder, &out, 4096, &atEnd);
        if (result == kQHSLNotEnoughData) {
            cacher->Wait(100);
            continue;
        }
        ASSERT_EQ(result, kQHSLOk);
        pcm.insert(pcm.end(), out.begin(), out.end());
    }
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(pcm.size(), 80000u);
    // Lossy coding: the decoded tone follows the written one closely.
    double error = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        std::int16_t v;
        std::memcpy(&v, pcm.data() + 2 * i, 2);
        error += std::abs(v - tone[i]);
    }
    EXPECT_LT(error / static_cast<double>(tone.size()), 400.0);
    EXPECT_EQ(decoder->Close(), cacher);
    EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
    cacher->Detach();
    CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr);
}

} // namespace
} // namespace qhgl
