// Tests of the Vorbis cacher: raw Ogg with its "LOOP=" comment, the "NOVS" container, the PCM image read
// through ring and image caches against a direct decode, pass-through sources and the head block.
#include "engine/sound/codecs/vorbis_cacher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/sound/ogg_writer.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes a whole Ogg image through the library's decoder directly, as the reference.
Bytes ReferenceDecode(const Bytes& ogg) {
    struct Memory {
        const Bytes* bytes;
        std::size_t at;
    } memory{&ogg, 0};
    ov_callbacks callbacks{
        [](void* dest, std::size_t size, std::size_t count, void* self) -> std::size_t {
            auto* m = static_cast<Memory*>(self);
            const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
            std::memcpy(dest, m->bytes->data() + m->at, n);
            m->at += n;
            return n;
        },
        [](void* self, ogg_int64_t offset, int whence) -> int {
            auto* m = static_cast<Memory*>(self);
            const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes->size();
            m->at = static_cast<std::size_t>(base + offset);
            return 0;
        },
        nullptr, [](void* self) -> long { return static_cast<long>(static_cast<Memory*>(self)->at); }};
    OggVorbis_File file;
    Bytes pcm;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) < 0) {
        return pcm;
    }
    char buffer[4096];
    int section = 0;
    long n = 0;
    while ((n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        pcm.insert(pcm.end(), buffer, buffer + n);
    }
    ov_clear(&file);
    return pcm;
}

struct Fixture {
    explicit Fixture(std::uint32_t bufferSize) : buffer(bufferSize) {
        QHSLThreadDesc settings;
        EXPECT_EQ(CQHSLVorbisCacher::CreateVorbisCacher(&settings, block.data(),
                                                        static_cast<std::uint32_t>(block.size()),
                                                        buffer.data(), bufferSize, &cacher),
                  kQHSLOk);
    }
    ~Fixture() {
        cacher->Detach();
        EXPECT_EQ(CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr), kQHSLOk);
    }
    // Attaches, lets the first fetch probe the source and returns the PCM header.
    VNVSHeader Open(IQHSLStreamSource* source) {
        EXPECT_EQ(cacher->Attach(source, 0, 0), kQHSLOk);
        EXPECT_EQ(cacher->Request(48, 48), kQHSLOk);
        EXPECT_EQ(cacher->Wait(0), kQHSLOk);
        return cacher->Header();
    }
    // Reads count bytes from the position, in requests of `step` bytes.
    Bytes Read(std::size_t count, std::uint32_t step) {
        Bytes out;
        while (out.size() < count && !cacher->IsAtEnd()) {
            EXPECT_EQ(cacher->Request(step, 0), kQHSLOk);
            EXPECT_EQ(cacher->Wait(0), kQHSLOk);
            std::uint32_t n = 0;
            const std::uint8_t* data = cacher->GetData(&n);
            if (data == nullptr) {
                ADD_FAILURE() << "no data at " << out.size();
                break;
            }
            n = static_cast<std::uint32_t>(std::min<std::size_t>(n, count - out.size()));
            out.insert(out.end(), data, data + n);
            EXPECT_EQ(cacher->Consume(n), kQHSLOk);
        }
        return out;
    }
    Bytes block = Bytes(CQHSLVorbisCacher::GetVorbisCacherSize());
    Bytes buffer;
    CQHSLVorbisCacher* cacher = nullptr;
};

TEST(SoundVorbisCacher, RawOggLoopCommentAndTheWholePcmImage) {
    const Bytes ogg =
        test::WriteOggVorbis(test::ToneSamples(100000, 1, 44100), 1, 44100, {"TITLE=x", "LOOP=44100"});
    const Bytes reference = ReferenceDecode(ogg);
    ASSERT_EQ(reference.size(), 200000u);
    CQHSLMemorySource source(ogg.data(), static_cast<std::uint32_t>(ogg.size()));
    Fixture f(1 << 20); // the image fits: image mode
    const VNVSHeader header = f.Open(&source);
    EXPECT_EQ(f.cacher->Probe(), CQHSLVorbisCacher::EProbe::RawOgg);
    EXPECT_EQ(std::memcmp(header.magic, "VNVS", 4), 0);
    EXPECT_EQ(header.totalFrames, 100000u);
    EXPECT_EQ(header.loopStart, 44100u);
    EXPECT_EQ(header.loopLength, 55900u);
    EXPECT_EQ(header.vorbisOrder, 1);
    EXPECT_EQ(header.sampleRate, 44100u);
    EXPECT_EQ(header.trackCount, 1u);
    EXPECT_EQ(header.channelsPerTrack, 1u);
    EXPECT_EQ(header.totalSize, 48u + 200000u);
    EXPECT_EQ(f.cacher->GetTotalSize(), header.totalSize);

    ASSERT_EQ(f.cacher->SetRange(0, header.totalSize, kQHSLStreamNoLoop), kQHSLOk);
    const Bytes image = f.Read(header.totalSize, 30001);
    ASSERT_EQ(image.size(), header.totalSize);
    EXPECT_EQ(std::memcmp(image.data(), &header, 48), 0);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), image.begin() + 48));

    // From offset 20: header bytes 20 to 47, then PCM.
    ASSERT_EQ(f.cacher->SetRange(20, header.totalSize, kQHSLStreamNoLoop), kQHSLOk);
    const Bytes tail = f.Read(1000, 1000);
    EXPECT_EQ(std::memcmp(tail.data(), reinterpret_cast<const std::uint8_t*>(&header) + 20, 28), 0);
    EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + 972, tail.begin() + 28));
}

TEST(SoundVorbisCacher, RingCacheWithALoopSplitsFramesAndSeeks) {
    const Bytes ogg = test::WriteOggVorbis(test::ToneSamples(30000, 2, 48000), 2, 48000);
    const Bytes reference = ReferenceDecode(ogg);
    CQHSLMemorySource source(ogg.data(), static_cast<std::uint32_t>(ogg.size()));
    Fixture f(16384);
    const VNVSHeader header = f.Open(&source);
    EXPECT_EQ(header.loopStart, 0u);
    EXPECT_EQ(header.loopLength, 0u);
    const std::uint64_t loopAt = 48 + 4ull * 12345;
    ASSERT_EQ(f.cacher->SetRange(0, header.totalSize, loopAt), kQHSLOk);
    const std::size_t total = header.totalSize + 40000;
    const Bytes got = f.Read(total, 3001); // odd requests split frames across fetches
    ASSERT_EQ(got.size(), total);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), got.begin() + 48));
    const std::size_t looped = total - header.totalSize;
    EXPECT_TRUE(std::equal(got.begin() + header.totalSize, got.end(), reference.begin() + (loopAt - 48)));
    EXPECT_EQ(looped, 40000u);
}

TEST(SoundVorbisCacher, NovsContainerFlagsAndTracks) {
    const Bytes ogg = test::WriteOggVorbis(test::ToneSamples(5000, 4, 22050), 4, 22050);
    const Bytes reference = ReferenceDecode(ogg);
    {
        const Bytes novs = test::WriteNovs(ogg, {1000, 0xabcd, 0x111, 0});
        CQHSLMemorySource source(novs.data(), static_cast<std::uint32_t>(novs.size()));
        Fixture f(1 << 18);
        const VNVSHeader header = f.Open(&source);
        EXPECT_EQ(f.cacher->Probe(), CQHSLVorbisCacher::EProbe::Novs);
        EXPECT_EQ(header.trackCount, 2u);
        EXPECT_EQ(header.channelsPerTrack, 2u);
        EXPECT_EQ(header.loopStart, 1000u);
        EXPECT_EQ(header.loopLength, 0u); // flag bit 0: no loop
        EXPECT_EQ(header.userWord, 0xabcdu);
        EXPECT_EQ(header.vorbisOrder, 1);
        ASSERT_EQ(f.cacher->SetRange(0, header.totalSize, kQHSLStreamNoLoop), kQHSLOk);
        const Bytes image = f.Read(header.totalSize, 7777);
        ASSERT_EQ(image.size(), header.totalSize);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), image.begin() + 48));
    }
    const Bytes looping = test::WriteNovs(ogg, {1000, 0, 0, 0});
    CQHSLMemorySource source(looping.data(), static_cast<std::uint32_t>(looping.size()));
    Fixture f(1 << 18);
    const VNVSHeader header = f.Open(&source);
    EXPECT_EQ(header.trackCount, 1u);
    EXPECT_EQ(header.channelsPerTrack, 4u);
    EXPECT_EQ(header.loopLength, 4000u);
    EXPECT_EQ(header.vorbisOrder, 0);
}

TEST(SoundVorbisCacher, OtherSourcesPassThroughAndTheHeadBlockLoadsOnce) {
    Bytes plain(50000);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    CQHSLMemorySource source(plain.data(), static_cast<std::uint32_t>(plain.size()));
    Fixture f(8192);
    f.Open(&source);
    EXPECT_EQ(f.cacher->Probe(), CQHSLVorbisCacher::EProbe::PassThrough);
    ASSERT_EQ(f.cacher->Seek(0), kQHSLOk);
    EXPECT_EQ(f.cacher->LoadHeadBlock(0, 8190), kQHSLBlockTooSmall);
    EXPECT_EQ(f.cacher->LoadHeadBlock(49990, 20), kQHSLBadArgument);
    ASSERT_EQ(f.cacher->LoadHeadBlock(1000, 1024), kQHSLOk);
    EXPECT_EQ(f.cacher->Wait(0), kQHSLOk);
    const std::uint8_t* head = f.cacher->GetHeadBlock();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::memcmp(head, plain.data() + 1000, 1024), 0);
    EXPECT_EQ(f.cacher->GetBufferSize(), 8192u - 1024u);
    EXPECT_EQ(f.cacher->LoadHeadBlock(0, 16), kQHSLWrongState);
    const Bytes got = f.Read(plain.size(), 1500);
    EXPECT_EQ(got, plain);
    EXPECT_EQ(std::memcmp(head, plain.data() + 1000, 1024), 0); // streaming left the block alone
    f.cacher->Detach();
    EXPECT_EQ(f.cacher->GetHeadBlock(), nullptr);
    EXPECT_EQ(f.cacher->LoadHeadBlock(0, 16), kQHSLNotAttached);
}

} // namespace
} // namespace qhgl
