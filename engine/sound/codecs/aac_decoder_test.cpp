// Tests of the AAC decoder over the Vorbis cacher's pass-through: the exact playable length through the
// worker, seeks and loops placed sample-exactly, the container's refusals, and the close and release
// hand-shakes with the worker.
#include "engine/sound/codecs/aac_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/sound/codecs/vorbis_cacher.h"
#include "testing/sound/aac_writer.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pcm = std::vector<std::int16_t>;

Pcm Sine(std::uint32_t frames, std::uint32_t channels, double hz) {
    Pcm out(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            out[static_cast<std::size_t>(i) * channels + c] =
                static_cast<std::int16_t>(12000.0 * std::sin(2.0 * M_PI * hz * (c + 1) * i / 44100.0));
        }
    }
    return out;
}

// RMS of the difference of the channel-0 samples over [from, from + count), relative to full scale.
double Difference(const Pcm& a, std::size_t aFrom, const Pcm& b, std::size_t bFrom, std::size_t count,
                  std::uint32_t channels) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = a[(aFrom + i) * channels] - b[(bFrom + i) * channels];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(count)) / 32768.0;
}

struct Fixture {
    explicit Fixture(const Bytes& file, std::uint32_t maxChannels = 2)
        : file(file), source(this->file.data(), static_cast<std::uint32_t>(this->file.size())),
          buffer(1u << 18) {
        QHSLThreadDesc settings;
        EXPECT_EQ(CQHSLVorbisCacher::CreateVorbisCacher(
                      &settings, block.data(), static_cast<std::uint32_t>(block.size()), buffer.data(),
                      static_cast<std::uint32_t>(buffer.size()), &cacher),
                  kQHSLOk);
        EXPECT_EQ(cacher->Attach(&source, 0, 0), kQHSLOk);
        QHSLAacDecoderDesc desc;
        desc.maxChannels = maxChannels;
        decoderBlock.resize(CQHSLAacDecoder::GetAacDecoderSize(maxChannels));
        EXPECT_EQ(CQHSLAacDecoder::CreateAacDecoder(
                      decoderBlock.data(), static_cast<std::uint32_t>(decoderBlock.size()), &desc, &decoder),
                  kQHSLOk);
    }
    ~Fixture() {
        decoder->Close();
        EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
        cacher->Detach();
        EXPECT_EQ(CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr), kQHSLOk);
    }
    // Steps the decoder until it leaves the opening (two seconds at most).
    std::int32_t OpenFully() {
        EXPECT_EQ(decoder->Open(cacher), kQHSLOk);
        std::int32_t state = 1;
        for (int i = 0; i < 2000 && state == 1; ++i) {
            state = decoder->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return state;
    }
    // Reads up to `frames` frames, waiting for the worker while the buffers are empty.
    Pcm ReadFrames(std::uint32_t frames, bool* atEnd) {
        const std::uint32_t channels = decoder->GetChannelCount();
        Pcm out;
        Pcm chunk(700 * channels);
        *atEnd = false;
        for (int idle = 0;
             out.size() < static_cast<std::size_t>(frames) * channels && !*atEnd && idle < 2000;) {
            decoder->Update();
            QHSLDecodeRequest request{};
            request.tag = kQHSLDecodePcmTag;
            request.size = sizeof request;
            request.dest = chunk.data();
            const std::size_t left = static_cast<std::size_t>(frames) * channels - out.size();
            request.byteCount = static_cast<std::uint32_t>(std::min(chunk.size(), left) * 2);
            const QHSLResult result = decoder->Read(&request, atEnd);
            if (result == kQHSLNotEnoughData) {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            EXPECT_EQ(result, kQHSLOk);
            if (result != kQHSLOk) {
                break;
            }
            out.insert(out.end(), chunk.begin(), chunk.begin() + request.byteCount / 2);
        }
        return out;
    }
    Bytes file;
    CQHSLMemorySource source;
    Bytes block = Bytes(CQHSLVorbisCacher::GetVorbisCacherSize());
    Bytes buffer;
    Bytes decoderBlock;
    CQHSLVorbisCacher* cacher = nullptr;
    IQHSLDecoder* decoder = nullptr;
};

constexpr std::uint32_t kFrames = 10000;

TEST(SoundAacDecoder, DeliversExactlyThePlayableSamples) {
    const Pcm input = Sine(kFrames, 2, 440.0);
    test::S_QHAC_DESC desc;
    const Bytes file = test::WriteQhac(desc, input);
    ASSERT_FALSE(file.empty());
    Fixture f(file);
    ASSERT_EQ(f.OpenFully(), 2);
    EXPECT_EQ(f.decoder->GetFormat(), kQHSLFormatPcm16);
    EXPECT_EQ(f.decoder->GetChannelCount(), 2u);
    EXPECT_EQ(f.decoder->GetSampleRate(), 44100u);
    EXPECT_EQ(f.decoder->GetBlockSize(), 4u);
    EXPECT_EQ(f.decoder->GetFrameCount(), kFrames);
    EXPECT_EQ(f.decoder->SetLoopEnabled(true), kQHSLNoLoop);
    QHSLPcmFormatExt ext{};
    ASSERT_EQ(f.decoder->GetFormatExtension(&ext, sizeof ext), kQHSLOk);
    EXPECT_EQ(ext.sampleType, kQHSLFormatPcm16);

    bool atEnd = false;
    const Pcm output = f.ReadFrames(kFrames + 5000, &atEnd);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(output.size(), input.size());
    // Lossy, but in step: one sample off already doubles the difference (the encoder's first frame is left
    // out: it ramps in).
    EXPECT_LT(Difference(output, 1100, input, 1100, kFrames - 1300, 2), 0.01);
}

TEST(SoundAacDecoder, SeeksStartAtTheTargetSample) {
    const Pcm input = Sine(kFrames, 1, 330.0);
    test::S_QHAC_DESC desc;
    desc.channels = 1;
    Fixture f(test::WriteQhac(desc, input));
    ASSERT_EQ(f.OpenFully(), 2);
    EXPECT_EQ(f.decoder->Seek(kFrames), kQHSLBadArgument);
    ASSERT_EQ(f.decoder->Seek(1500), kQHSLOk);
    EXPECT_EQ(f.decoder->GetPosition(), 1500u); // before the worker has acted
    bool atEnd = false;
    const Pcm output = f.ReadFrames(kFrames, &atEnd);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(output.size(), kFrames - 1500u);
    EXPECT_LT(Difference(output, 0, input, 1500, kFrames - 1700, 1), 0.01);
}

TEST(SoundAacDecoder, LoopsStitchSampleExactly) {
    const Pcm input = Sine(kFrames, 1, 250.0);
    test::S_QHAC_DESC desc;
    desc.channels = 1;
    desc.loop = true;
    desc.loopStart = 3000;
    desc.loopEnd = 7000;
    Fixture f(test::WriteQhac(desc, input));
    ASSERT_EQ(f.OpenFully(), 2);
    std::int32_t start = 0, length = 0;
    ASSERT_EQ(f.decoder->GetLoop(&start, &length), kQHSLOk);
    EXPECT_EQ(start, 3000);
    EXPECT_EQ(length, 4000);
    EXPECT_EQ(f.decoder->GetFrameCount(), 7000u);
    bool atEnd = false;
    const Pcm output = f.ReadFrames(15000, &atEnd);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(output.size(), 15000u);
    EXPECT_LT(Difference(output, 1100, input, 1100, 5800, 1), 0.01);
    // After the loop end the loop start follows: output 7000 + k is input 3000 + k, twice over.
    EXPECT_LT(Difference(output, 7000, input, 3000, 3950, 1), 0.01);
    EXPECT_LT(Difference(output, 11000, input, 3000, 3950, 1), 0.01);
}

TEST(SoundAacDecoder, BrokenContainersFailTheOpening) {
    const Bytes good = test::WriteQhac({}, Sine(3000, 2, 440.0));
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"seven channels", 32, 7},
        {"frame length 2048", 35, 8},
        {"samples not frames x 1024", 28, 1},
        {"table offset below 64", 56, 8},
        {"no frames", 60, 0},
        {"file size past the end", 11, 0x7f},
        {"more channels than allowed", 32, 6},
        {"a zero-sized frame", 64, 0},
        {"not QHAC", 0, 'X'},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        file[c.at] = c.value;
        if (c.at == 64) {
            file[65] = file[66] = file[67] = 0;
        }
        Fixture f(file);
        EXPECT_EQ(f.OpenFully(), 4) << c.what;
        EXPECT_EQ(f.decoder->GetFrameCount(), 0u) << c.what;
        EXPECT_EQ(f.decoder->Seek(0), kQHSLUnsupportedFormat) << c.what;
    }
    EXPECT_EQ(CheckAacHeader(good.data(), 63, good.size()), kQHSLNotEnoughData);
    EXPECT_EQ(CheckAacHeader(good.data(), 64, good.size()), kQHSLOk);
    EXPECT_EQ(CheckAacHeader(nullptr, 64, good.size()), kQHSLBadArgument);
}

TEST(SoundAacDecoder, SbrDoublesRateAndLength) {
    test::S_QHAC_DESC desc;
    desc.sampleRate = 22050;
    desc.sbr = true;
    Fixture f(test::WriteQhac(desc, Sine(3000, 2, 440.0)));
    ASSERT_EQ(f.OpenFully(), 2);
    EXPECT_EQ(f.decoder->GetSampleRate(), 44100u);
    EXPECT_EQ(f.decoder->GetFrameCount(), 6000u);
}

TEST(SoundAacDecoder, RequestsAndTheWorkerHandShakes) {
    Fixture f(test::WriteQhac({}, Sine(3000, 2, 440.0)));
    bool atEnd = false;
    QHSLDecodeRequest request{};
    request.tag = kQHSLDecodePcmTag;
    request.size = sizeof request;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLNotAttached);
    ASSERT_EQ(f.OpenFully(), 2);
    Pcm one(2);
    request.dest = one.data();
    request.byteCount = 3; // one frame's bytes less one
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLBadArgument);
    request.size = 31;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLRecordTooSmall);
    request.tag = kQHSLDecodeXwmaTag;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLForeignTag);
    EXPECT_EQ(f.decoder->Open(f.cacher), kQHSLAlreadyAttached);
    EXPECT_EQ(DestroyDecoder(f.decoder, nullptr), kQHSLBusy);

    EXPECT_EQ(f.decoder->Close(), f.cacher);
    std::int32_t state = 3;
    for (int i = 0; i < 2000 && state == 3; ++i) {
        state = f.decoder->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state, 0);
    EXPECT_EQ(f.decoder->Open(f.cacher), kQHSLWrongState); // one sound per worker
}

TEST(SoundAacDecoder, CreationChecksAndAReleaseWithoutASound) {
    QHSLAacDecoderDesc desc;
    desc.maxChannels = 2;
    Bytes block(CQHSLAacDecoder::GetAacDecoderSize(2));
    IQHSLDecoder* decoder = nullptr;
    EXPECT_EQ(CQHSLAacDecoder::CreateAacDecoder(block.data(), static_cast<std::uint32_t>(block.size() - 1),
                                                &desc, &decoder),
              kQHSLBadArgument);
    EXPECT_EQ(CQHSLAacDecoder::CreateAacDecoder(block.data(), static_cast<std::uint32_t>(block.size()),
                                                nullptr, &decoder),
              kQHSLBadArgument);
    desc.priority = 7;
    EXPECT_EQ(CQHSLAacDecoder::CreateAacDecoder(block.data(), static_cast<std::uint32_t>(block.size()), &desc,
                                                &decoder),
              kQHSLBadArgument);
    desc.priority = 0;
    ASSERT_EQ(CQHSLAacDecoder::CreateAacDecoder(block.data(), static_cast<std::uint32_t>(block.size()), &desc,
                                                &decoder),
              kQHSLOk);
    void* back = nullptr;
    EXPECT_EQ(DestroyDecoder(decoder, &back), kQHSLOk); // the idle worker is told to end and joined
    EXPECT_EQ(back, block.data());
}

} // namespace
} // namespace qhgl
