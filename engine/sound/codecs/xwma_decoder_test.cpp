// Tests of the xWMA decoder over the Vorbis cacher's pass-through: chunk order, the timing of reads and
// seeks from the packet table, and the refusals of malformed files.
#include "engine/sound/codecs/xwma_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/codecs/memory_stream.h"
#include "engine/sound/codecs/vorbis_cacher.h"
#include "testing/sound/wave_writer.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

test::S_XWMA_DESC TenPackets() {
    test::S_XWMA_DESC desc;
    desc.blockAlign = 1000;
    desc.decodedBytes.assign(10, 8192); // 2048 stereo 16-bit frames a packet
    return desc;
}

struct Fixture {
    Fixture(const Bytes& file, std::uint32_t bufferSize)
        : file(file), source(this->file.data(), static_cast<std::uint32_t>(this->file.size())),
          buffer(bufferSize) {
        QHSLThreadDesc settings;
        EXPECT_EQ(CQHSLVorbisCacher::CreateVorbisCacher(&settings, block.data(),
                                                        static_cast<std::uint32_t>(block.size()),
                                                        buffer.data(), bufferSize, &cacher),
                  kQHSLOk);
        EXPECT_EQ(cacher->Attach(&source, 0, 0), kQHSLOk);
        EXPECT_EQ(CQHSLXwmaDecoder::CreateXwmaDecoder(decoderBlock, sizeof decoderBlock, &decoder), kQHSLOk);
    }
    ~Fixture() {
        decoder->Close();
        EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
        cacher->Detach();
        EXPECT_EQ(CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr), kQHSLOk);
    }
    // Opens and steps the decoder (waiting for the cacher between steps) until it leaves the opening.
    std::int32_t OpenFully() {
        EXPECT_EQ(decoder->Open(cacher), kQHSLOk);
        std::int32_t state = 1;
        for (int i = 0; i < 100 && state == 1; ++i) {
            cacher->Wait(0);
            state = decoder->Update();
        }
        return state;
    }
    QHSLResult ReadPacket(QHSLDecodeRequest* request, bool* atEnd) {
        packet.assign(4096, 0xee);
        *request = {};
        request->tag = kQHSLDecodeXwmaTag;
        request->size = sizeof *request;
        request->dest = packet.data();
        request->byteCount = static_cast<std::uint32_t>(packet.size());
        return decoder->Read(request, atEnd);
    }
    Bytes file;
    CQHSLMemorySource source;
    Bytes block = Bytes(CQHSLVorbisCacher::GetVorbisCacherSize());
    Bytes buffer;
    Bytes packet;
    alignas(8) std::uint8_t decoderBlock[sizeof(CQHSLXwmaDecoder) + 8] = {};
    CQHSLVorbisCacher* cacher = nullptr;
    IQHSLDecoder* decoder = nullptr;
};

TEST(SoundXwmaDecoder, OpensWithEitherChunkOrderAndReportsTheFormat) {
    for (const bool tableFirst : {false, true}) {
        test::S_XWMA_DESC desc = TenPackets();
        desc.tableFirst = tableFirst;
        Fixture f(test::WriteXwma(desc), 1 << 16);
        ASSERT_EQ(f.OpenFully(), 2) << tableFirst;
        EXPECT_EQ(f.decoder->GetFormat(), kQHSLFormatXwma);
        EXPECT_EQ(f.decoder->GetChannelCount(), 2u);
        EXPECT_EQ(f.decoder->GetSampleRate(), 44100u);
        EXPECT_EQ(f.decoder->GetBlockSize(), 1000u);
        EXPECT_EQ(f.decoder->GetFrameCount(), 20480u);
        EXPECT_EQ(f.decoder->SetLoopEnabled(true), kQHSLNoLoop);
        std::int32_t start = -1, length = -1;
        EXPECT_EQ(f.decoder->GetLoop(&start, &length), kQHSLOk);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(length, 0);
        QHSLXwmaFormatExt ext{};
        EXPECT_EQ(f.decoder->GetFormatExtension(&ext, 31), kQHSLBadArgument);
        ASSERT_EQ(f.decoder->GetFormatExtension(&ext, sizeof ext), kQHSLOk);
        EXPECT_EQ(ext.formatTag, 0x161);
        EXPECT_EQ(ext.blockAlign, 1000);
        EXPECT_EQ(ext.bitsPerSample, 16);
    }
}

TEST(SoundXwmaDecoder, ReadsPacketsWithTheirTimingAndSeeksInsideAPacket) {
    test::S_XWMA_DESC desc = TenPackets();
    desc.decodedBytes[3] = 4096; // a short packet shifts every later cumulative count
    Fixture f(test::WriteXwma(desc), 1 << 16);
    ASSERT_EQ(f.OpenFully(), 2);
    EXPECT_EQ(f.decoder->GetFrameCount(), 19456u);
    f.decoder->Update();
    f.cacher->Wait(0);
    bool atEnd = false;
    EXPECT_EQ(f.decoder->GetReadableFrames(&atEnd), 19456u);
    EXPECT_TRUE(atEnd);

    QHSLDecodeRequest request;
    ASSERT_EQ(f.ReadPacket(&request, &atEnd), kQHSLOk);
    EXPECT_EQ(request.byteCount, 1000u);
    EXPECT_EQ(request.playBegin, 0u);
    EXPECT_EQ(request.playLength, 2048u);
    EXPECT_EQ(request.decodedBytes, 8192u);
    EXPECT_EQ(request.packetCount, 1u);
    EXPECT_EQ(f.packet[0], 0);
    EXPECT_EQ(f.packet[999], 0);
    EXPECT_EQ(f.packet[1000], 0xee);
    EXPECT_FALSE(atEnd);

    // Frame 100 of packet 5: packets 0 to 4 hold 4 x 2048 + 1024 frames.
    const std::uint32_t target = 4 * 2048 + 1024 + 100;
    ASSERT_EQ(f.decoder->Seek(target), kQHSLOk);
    EXPECT_EQ(f.decoder->GetPosition(), target);
    EXPECT_EQ(f.decoder->GetReadableFrames(&atEnd), 19456u - target);
    ASSERT_EQ(f.ReadPacket(&request, &atEnd), kQHSLOk);
    EXPECT_EQ(f.packet[0], 5);
    EXPECT_EQ(request.playBegin, 100u);
    EXPECT_EQ(request.playLength, 1948u);
    EXPECT_EQ(f.decoder->GetPosition(), target - 100 + 2048);

    ASSERT_EQ(f.decoder->Seek(19455), kQHSLOk);
    ASSERT_EQ(f.ReadPacket(&request, &atEnd), kQHSLOk);
    EXPECT_EQ(f.packet[0], 9);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(f.ReadPacket(&request, &atEnd), kQHSLNotEnoughData);
    EXPECT_EQ(f.decoder->Seek(19456), kQHSLBadArgument);
}

TEST(SoundXwmaDecoder, RequestsOfAnotherKindOrTooSmallAreRefused) {
    Fixture f(test::WriteXwma(TenPackets()), 1 << 16);
    QHSLDecodeRequest request;
    bool atEnd = false;
    EXPECT_EQ(f.ReadPacket(&request, &atEnd), kQHSLNotAttached);
    ASSERT_EQ(f.OpenFully(), 2);
    EXPECT_EQ(f.decoder->Open(f.cacher), kQHSLAlreadyAttached);
    request = {};
    request.tag = kQHSLDecodePcmTag;
    request.size = sizeof request;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLForeignTag);
    request.tag = kQHSLDecodeXwmaTag;
    request.size = 55;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLRecordTooSmall);
    request.size = sizeof request;
    request.dest = f.packet.data();
    request.byteCount = 999;
    EXPECT_EQ(f.decoder->Read(&request, &atEnd), kQHSLBadArgument);
}

TEST(SoundXwmaDecoder, MalformedFilesFailTheOpening) {
    // Either the description changes or the written file is edited (offsets: "fmt " body at 20, "data"
    // size at 42).
    struct Case {
        const char* what;
        void (*describe)(test::S_XWMA_DESC&);
        void (*edit)(Bytes&);
    };
    const Case cases[] = {
        {"format tag 0x160", [](test::S_XWMA_DESC& d) { d.formatTag = 0x160; }, nullptr},
        {"no bits per sample", [](test::S_XWMA_DESC& d) { d.bitsPerSample = 0; }, nullptr},
        {"seven channels", [](test::S_XWMA_DESC& d) { d.channels = 7; }, nullptr},
        {"table running backwards", [](test::S_XWMA_DESC& d) { d.decodedBytes[4] = 0xfffff000u; }, nullptr},
        {"no whole frame", [](test::S_XWMA_DESC& d) { d.decodedBytes.assign(10, 0); }, nullptr},
        {"packets not matching the table", nullptr, [](Bytes& file) { file[42] ^= 2; }},
        {"fmt larger than 40 bytes", nullptr, [](Bytes& file) { file[16] = 42; }},
        {"RIFF size past the end", nullptr, [](Bytes& file) { file[7] = 0x7f; }},
        {"not XWMA", nullptr, [](Bytes& file) { file[8] = 'W'; }},
    };
    for (const Case& c : cases) {
        test::S_XWMA_DESC desc = TenPackets();
        if (c.describe != nullptr) {
            c.describe(desc);
        }
        Bytes file = test::WriteXwma(desc);
        if (c.edit != nullptr) {
            c.edit(file);
        }
        Fixture f(file, 1 << 16);
        EXPECT_EQ(f.OpenFully(), 4) << c.what;
        EXPECT_EQ(f.decoder->GetFrameCount(), 0u) << c.what;
    }
}

TEST(SoundXwmaDecoder, AStreamWithoutAHeadBlockFails) {
    const Bytes file = test::WriteXwma(TenPackets());
    alignas(8) std::uint8_t streamBlock[sizeof(CQHSLMemoryStream) + 8] = {};
    CQHSLMemoryStream* stream = nullptr;
    ASSERT_EQ(CQHSLMemoryStream::Create(streamBlock, sizeof streamBlock, &stream), kQHSLOk);
    ASSERT_EQ(stream->Attach(file.data(), file.size()), kQHSLOk);
    alignas(8) std::uint8_t decoderBlock[sizeof(CQHSLXwmaDecoder) + 8] = {};
    IQHSLDecoder* decoder = nullptr;
    ASSERT_EQ(CQHSLXwmaDecoder::CreateXwmaDecoder(decoderBlock, sizeof decoderBlock, &decoder), kQHSLOk);
    ASSERT_EQ(decoder->Open(stream), kQHSLOk);
    EXPECT_EQ(decoder->Update(), 4);
    EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLBusy);
    decoder->Close();
    EXPECT_EQ(DestroyDecoder(decoder, nullptr), kQHSLOk);
    CQHSLMemoryStream::Destroy(stream, nullptr);
}

TEST(SoundXwmaDecoder, HeaderChecks) {
    const Bytes file = test::WriteXwma(TenPackets());
    std::uint32_t riff = 0;
    EXPECT_EQ(GetXwmaRiffSize(file.data(), 12, file.size(), &riff), kQHSLOk);
    EXPECT_EQ(riff, file.size() - 8);
    EXPECT_EQ(CheckXwmaHeader(file.data(), 11, file.size()), kQHSLNotEnoughData);
    EXPECT_EQ(CheckXwmaHeader(nullptr, 12, file.size()), kQHSLBadArgument);
    EXPECT_EQ(CheckXwmaHeader(file.data(), 12, file.size() - 1), kQHSLUnsupportedFormat);
}

} // namespace
} // namespace qhgl
