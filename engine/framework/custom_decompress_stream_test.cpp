// Masked block streams: keystream, opening, reading, skipping, corrupt blocks and worker shutdown.
#include "engine/framework/custom_decompress_stream.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/resource_scheduler.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

qhgl::test::Bytes Pattern(std::size_t n) {
    qhgl::test::Bytes bytes(n);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7) ^ (random() & 0x3));
    }
    return bytes;
}

// Sources are declared after the stream, so each test closes the stream (which closes its source) before
// the sources go away.
struct S_Stream {
    qhgl::test::CEngineServices services; // the workers are engine threads, which need the system object
    qhgl::test::CTestAllocator heap;
    CCustomDecompressInputStream stream;
    explicit S_Stream(std::uint32_t workers = 5) {
        EXPECT_TRUE(IsSuccess(stream.StartWorkers(workers, &heap, nullptr)));
    }
    ~S_Stream() { stream.ShutdownWorkers(); }
};

TEST(Masking, KeystreamAndSeeds) {
    std::uint8_t zeros[4] = {0, 0, 0, 0};
    MaskRun(zeros, 4, 0x12345678u);
    EXPECT_EQ(zeros[0], 0x78);
    EXPECT_EQ(zeros[1], 0xA5);
    EXPECT_EQ(zeros[2], 0xA3);
    EXPECT_EQ(zeros[3], 0xC4);
    EXPECT_EQ(CResourceScheduler::DeriveMaskSeed(0), 0x0003E01Fu);
    EXPECT_EQ(CResourceScheduler::DeriveMaskSeed(0x20), 0x0087E47Du);
    EXPECT_EQ(CResourceScheduler::DeriveMaskSeed(0xE0), 0x6E637A28u);
    EXPECT_EQ(qhgl::test::DeriveMaskSeed(0xE0), 0x6E637A28u) << "the writer derives the same seed";
}

// The stream unmasks from a table built once per payload; it must give the generator's bytes exactly, for
// lengths around the 8-byte steps and up to the largest block the input buffer takes.
TEST(Masking, KeystreamTableGivesTheGeneratorsBytes) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> keystream(kMaskedInputCapacity);
    for (std::uint32_t seed :
         {1u, 0x12345678u, 0xBEEFu, 0xFFFFFFFFu, CResourceScheduler::DeriveMaskSeed(0xE0)}) {
        BuildKeystream(keystream.data(), keystream.size(), seed);
        for (std::size_t length :
             {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{7}, std::size_t{8}, std::size_t{9},
              std::size_t{4099}, std::size_t{kMaskedInputCapacity}}) {
            std::vector<std::uint8_t> bytes(length);
            for (std::uint8_t& b : bytes) {
                b = static_cast<std::uint8_t>(random());
            }
            std::vector<std::uint8_t> table = bytes;
            MaskRun(bytes.data(), bytes.size(), seed);
            ApplyKeystream(table.data(), table.size(), keystream.data());
            EXPECT_EQ(table, bytes) << "seed " << seed << ", " << length << " bytes";
        }
    }
}

TEST(CustomDecompress, ReadsPayloadsOfEverySize) {
    S_Stream s;
    for (std::size_t size : {std::size_t(1), std::size_t(16384), std::size_t(16385),
                             std::size_t(5 * 16384 + 77), std::size_t(12 * 16384)}) {
        const qhgl::test::Bytes plain = Pattern(size);
        const qhgl::test::Bytes masked = qhgl::test::MaskBlocks(plain, 0xBEEF);
        qhgl::CMemoryInputStream source;
        source.Open(masked.data(), 0, masked.size());
        ASSERT_TRUE(s.stream.OpenMasked(&source, 0xBEEF)) << size;
        qhgl::test::Bytes out(size + 10);
        // Odd read sizes cross block boundaries.
        std::uint64_t got = 0;
        while (got < out.size()) {
            const std::uint64_t n =
                s.stream.Read(out.data(), got, std::min<std::uint64_t>(1000, out.size() - got));
            if (n == 0) {
                break;
            }
            got += n;
        }
        ASSERT_EQ(got, size);
        out.resize(size);
        EXPECT_EQ(out, plain) << size;
        s.stream.Close();
    }
}

// A payload named by PrefetchMasked goes to the workers the open payload leaves free; the open one reads
// whole and only its own bytes, the named one reads whole once opened with its seed, and a failure met while
// posting the named payload's blocks is its own, not the open payload's.
TEST(CustomDecompress, PrefetchedPayloadFollowsTheOpenOne) {
    for (std::uint32_t workers : {1u, 4u}) {
        S_Stream s(workers);
        const std::size_t sizes[][2] = {{10, 3 * 16384 + 5}, {6 * 16384 + 1, 16384}, {2 * 16384, 0}};
        for (const auto& size : sizes) {
            const qhgl::test::Bytes a = Pattern(size[0]);
            const qhgl::test::Bytes b = Pattern(size[1] + 3);
            const qhgl::test::Bytes maskedA = qhgl::test::MaskBlocks(a, 0x51);
            const qhgl::test::Bytes maskedB = qhgl::test::MaskBlocks(b, 0x7733);
            qhgl::CMemoryInputStream sourceA;
            qhgl::CMemoryInputStream sourceB;
            sourceA.Open(maskedA.data(), 0, maskedA.size());
            sourceB.Open(maskedB.data(), 0, maskedB.size());
            ASSERT_TRUE(s.stream.OpenMasked(&sourceA, 0x51));
            ASSERT_TRUE(s.stream.PrefetchMasked(&sourceB, 0x7733));
            EXPECT_FALSE(s.stream.PrefetchMasked(&sourceB, 0x7733)) << "one payload is named at a time";
            qhgl::test::Bytes out(a.size() + b.size() + 1);
            EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), a.size()) << workers;
            EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin())) << workers;
            s.stream.Close();
            ASSERT_TRUE(s.stream.OpenMasked(&sourceB, 0x7733));
            EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), b.size()) << workers;
            EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin())) << workers;
            EXPECT_FALSE(s.stream.HasFailed());
            s.stream.Close();
        }
        // The named payload is cut short: the open one still reads clean, the named one fails as truncated.
        const qhgl::test::Bytes a = Pattern(3 * 16384);
        const qhgl::test::Bytes b = Pattern(5 * 16384);
        const qhgl::test::Bytes maskedA = qhgl::test::MaskBlocks(a, 9);
        const qhgl::test::Bytes maskedB = qhgl::test::MaskBlocks(b, 10);
        qhgl::CMemoryInputStream sourceA;
        qhgl::CMemoryInputStream sourceB;
        qhgl::CMemoryInputStream other;
        sourceA.Open(maskedA.data(), 0, maskedA.size());
        sourceB.Open(maskedB.data(), 0, maskedB.size() - 100);
        other.Open(maskedA.data(), 0, maskedA.size());
        ASSERT_TRUE(s.stream.OpenMasked(&sourceA, 9));
        ASSERT_TRUE(s.stream.PrefetchMasked(&sourceB, 10));
        qhgl::test::Bytes out(a.size() + 1);
        EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), a.size());
        EXPECT_FALSE(s.stream.HasFailed());
        s.stream.Close();
        ASSERT_TRUE(s.stream.OpenMasked(&sourceB, 10));
        qhgl::test::Bytes rest(b.size());
        s.stream.Read(rest.data(), 0, rest.size());
        EXPECT_TRUE(s.stream.HasFailed());
        EXPECT_EQ(s.stream.GetFailure(), ELoadRefusal::kTruncated);
        s.stream.Close();
        // Named, then another payload opened: the named blocks are dropped.
        sourceB.Open(maskedB.data(), 0, maskedB.size());
        sourceA.Open(maskedA.data(), 0, maskedA.size());
        ASSERT_TRUE(s.stream.OpenMasked(&sourceA, 9));
        ASSERT_TRUE(s.stream.PrefetchMasked(&sourceB, 10));
        ASSERT_TRUE(s.stream.OpenMasked(&other, 9));
        EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), a.size());
        EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
        s.stream.Close();
    }
}

TEST(CustomDecompress, SkipOverTenBlocksInflatesOnlyWhatIsRead) {
    S_Stream s;
    const qhgl::test::Bytes plain = Pattern(14 * 16384);
    const qhgl::test::Bytes masked = qhgl::test::MaskBlocks(plain, 77);
    qhgl::CMemoryInputStream source;
    source.Open(masked.data(), 0, masked.size());
    ASSERT_TRUE(s.stream.OpenMasked(&source, 77));
    EXPECT_EQ(s.stream.Skip(10 * 16384), 10u * 16384u);
    std::uint8_t byte = 0;
    ASSERT_EQ(s.stream.ReadByte(&byte), 1u);
    EXPECT_EQ(byte, plain[10 * 16384]);
    qhgl::test::Bytes rest(plain.size());
    const std::uint64_t n = s.stream.Read(rest.data(), 0, rest.size());
    ASSERT_EQ(n, plain.size() - 10 * 16384 - 1);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n),
                           plain.begin() + 10 * 16384 + 1));
    // Blocks 6-10 were skipped in the source without inflating.
    EXPECT_EQ(s.stream.GetInflatedBlockCount(), 9u);
    EXPECT_EQ(s.stream.Read(rest.data(), 0, 0), 0u);
    EXPECT_EQ(s.stream.Skip(0), 0u);
    s.stream.Close();
}

// A skip counts only bytes the payload holds, whether it passes blocks the workers hold or ones still in the
// source (the last of which may be short), and reading goes on right behind it.
TEST(CustomDecompress, SkipCountsOnlyBytesThatExist) {
    for (std::uint32_t workers : {1u, 3u}) {
        S_Stream s(workers);
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{20000},
                                 std::size_t{5 * 16384 + 7}}) {
            const qhgl::test::Bytes plain = Pattern(size);
            const qhgl::test::Bytes masked = qhgl::test::MaskBlocks(plain, 19);
            for (std::uint64_t skip : {std::uint64_t{262144}, std::uint64_t{size}, std::uint64_t{size / 2},
                                       std::uint64_t{3 * 16384}}) {
                qhgl::CMemoryInputStream source;
                source.Open(masked.data(), 0, masked.size());
                ASSERT_TRUE(s.stream.OpenMasked(&source, 19));
                const std::uint64_t expected = skip < size ? skip : size;
                EXPECT_EQ(s.stream.Skip(skip), expected) << workers << " " << size << " " << skip;
                qhgl::test::Bytes rest(size + 1);
                const std::uint64_t n = s.stream.Read(rest.data(), 0, rest.size());
                EXPECT_EQ(n, size - expected) << workers << " " << size << " " << skip;
                EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n),
                                       plain.begin() + static_cast<std::ptrdiff_t>(expected)))
                    << workers << " " << size << " " << skip;
                EXPECT_FALSE(s.stream.HasFailed());
                s.stream.Close();
            }
        }
    }
}

TEST(CustomDecompress, RefusalsAndDegenerateSources) {
    S_Stream s;
    qhgl::CMemoryInputStream empty;
    EXPECT_FALSE(s.stream.OpenMasked(&empty, 0)) << "seed 0";
    EXPECT_FALSE(s.stream.OpenMasked(&empty, 5)) << "short header";
    EXPECT_EQ(s.stream.GetFailure(), ELoadRefusal::kShortHeader);
    EXPECT_FALSE(s.stream.Attach(&empty));
    CCustomDecompressInputStream noWorkers;
    const qhgl::test::Bytes masked = qhgl::test::MaskBlocks(Pattern(10), 5);
    qhgl::CMemoryInputStream source;
    source.Open(masked.data(), 0, masked.size());
    EXPECT_FALSE(noWorkers.OpenMasked(&source, 5));

    // A header of 0: opens, reads nothing.
    qhgl::test::Bytes zero;
    qhgl::test::PutU32(zero, 0);
    MaskRun(zero.data(), 4, 9);
    qhgl::CMemoryInputStream zeroSource;
    zeroSource.Open(zero.data(), 0, zero.size());
    ASSERT_TRUE(s.stream.OpenMasked(&zeroSource, 9));
    std::uint8_t byte;
    EXPECT_EQ(s.stream.Read(&byte, 0, 1), 0u);
    s.stream.Close();
}

// A source that counts the closes it is given.
class CClosingSource final : public qhgl::IInputStream {
public:
    explicit CClosingSource(const qhgl::test::Bytes& bytes) { m_bytes.Open(bytes.data(), 0, bytes.size()); }
    void Close() override { ++closes; }
    std::uint64_t ReadByte(std::uint8_t* out) override { return m_bytes.ReadByte(out); }
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override {
        return m_bytes.Read(buffer, offset, count);
    }
    int closes = 0;

private:
    qhgl::CMemoryInputStream m_bytes;
};

TEST(CustomDecompress, RefusedOpenKeepsNoSource) {
    S_Stream s(1);
    for (std::size_t size : {0u, 1u, 3u}) {
        const qhgl::test::Bytes shortPayload(size, 0x5A);
        {
            CClosingSource source(shortPayload);
            EXPECT_FALSE(s.stream.OpenMasked(&source, 7)) << size;
            EXPECT_EQ(s.stream.GetFailure(), ELoadRefusal::kShortHeader) << size;
            s.stream.Close();
            EXPECT_EQ(source.closes, 0) << "the stream must not hold a source it refused: " << size;
        }
        // The next payload opens and reads as if the refused one never came.
        const qhgl::test::Bytes plain = Pattern(100);
        const qhgl::test::Bytes masked = qhgl::test::MaskBlocks(plain, 7);
        CClosingSource next(masked);
        ASSERT_TRUE(s.stream.OpenMasked(&next, 7)) << size;
        qhgl::test::Bytes out(plain.size());
        EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), plain.size()) << size;
        EXPECT_EQ(out, plain) << size;
        s.stream.Close();
        EXPECT_EQ(next.closes, 1) << size;
    }
}

TEST(CustomDecompress, CorruptBlockYieldsNothingAndReadingGoesOn) {
    S_Stream s(2);
    const qhgl::test::Bytes plain = Pattern(3 * 16384);
    qhgl::test::Bytes masked = qhgl::test::MaskBlocks(plain, 31);
    // Flip bytes inside the first block's compressed data (after the 4-byte header).
    masked[10] ^= 0x5A;
    masked[11] ^= 0xA5;
    qhgl::CMemoryInputStream source;
    source.Open(masked.data(), 0, masked.size());
    ASSERT_TRUE(s.stream.OpenMasked(&source, 31));
    qhgl::test::Bytes out(3 * 16384);
    EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), 0u) << "the failed block returns short";
    EXPECT_EQ(s.stream.Read(out.data(), 0, out.size()), 2u * 16384u) << "the next blocks still read";
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * 16384, plain.begin() + 16384));
    EXPECT_TRUE(s.stream.HasFailed());
    EXPECT_EQ(s.stream.GetFailure(), ELoadRefusal::kInflateFailed);
    s.stream.Close();
}

TEST(CustomDecompress, OversizedBlockIsRefused) {
    S_Stream s(1);
    qhgl::test::Bytes bogus;
    qhgl::test::PutU32(bogus, 19661); // + 4 exceeds the input buffer
    bogus.resize(4 + 19661 + 4, 0);
    MaskRun(bogus.data(), 4, 3);
    qhgl::CMemoryInputStream source;
    source.Open(bogus.data(), 0, bogus.size());
    ASSERT_TRUE(s.stream.OpenMasked(&source, 3));
    std::uint8_t byte;
    EXPECT_EQ(s.stream.Read(&byte, 0, 1), 0u);
    EXPECT_TRUE(s.stream.HasFailed());
    EXPECT_EQ(s.stream.GetFailure(), ELoadRefusal::kBadFraming);
    s.stream.Close();
}

TEST(CustomDecompress, PassThroughBase) {
    CCustomDecompressInputStreamBase base;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    qhgl::CMemoryInputStream source;
    source.Open(bytes, 0, sizeof(bytes));
    EXPECT_FALSE(base.OpenMasked(&source, 1));
    ASSERT_TRUE(base.Attach(&source));
    EXPECT_EQ(base.Skip(2), 2u);
    std::uint8_t out[5] = {};
    EXPECT_EQ(base.Read(out, 0, 5), 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_TRUE(base.ShutdownWorkers());
    base.Close();
}

} // namespace
} // namespace wexo
