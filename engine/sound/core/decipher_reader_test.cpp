// Tests of the bank's faces and of reading enciphered stream data through the deciphering reader.
#include "engine/sound/core/decipher_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts the reads that reach the source.
class CountingSource final : public IQHSLStreamSource {
public:
    explicit CountingSource(const Bytes& bytes)
        : m_inner(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    std::uint64_t GetSize() override { return m_inner.GetSize(); }
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override {
        ++reads;
        return m_inner.ReadAt(offset, dest, count, read);
    }
    QHSLResult Request(void*, void*, void*) override { return 5; }
    std::int32_t Kind() override { return 7; }
    QHSLResult BeginAccess() override { return 3; }
    QHSLResult EndAccess() override { return 4; }
    int reads = 0;

private:
    CQHSLMemorySource m_inner;
};

TEST(SoundDecipher, KeyScheduleFollowsThePublishedCipher) {
    // A published test vector: an all-ones key over an all-ones block gives 51866FD5B85ECB8A.
    const std::uint8_t key[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::uint8_t plain[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::uint8_t cipher[8] = {0x51, 0x86, 0x6f, 0xd5, 0xb8, 0x5e, 0xcb, 0x8a};
    blowfish_ctx schedule;
    ASSERT_EQ(BlowfishKeySchedule(&schedule, key, 8), kQHSLOk);
    std::uint8_t out[8];
    BlowfishDecipherBlock(&schedule, cipher, out);
    EXPECT_EQ(std::memcmp(out, plain, 8), 0);

    blowfish_ctx untouched;
    std::memset(&untouched, 0x5a, sizeof untouched);
    const Bytes longKey(57, 1);
    EXPECT_EQ(BlowfishKeySchedule(&untouched, key, 3), kQHSLBadArgument);
    EXPECT_EQ(BlowfishKeySchedule(&untouched, longKey.data(), 57), kQHSLBadArgument);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&untouched)[100], 0x5a);
}

TEST(SoundDecipher, ReaderServesPartialBlocksFromItsCacheAndWholeOnesInPlace) {
    const Bytes keyBytes = {9, 8, 7, 6, 5};
    Bytes plain(61);
    std::iota(plain.begin(), plain.end(), 1);
    test::CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Key(keyBytes).EncipheredStreamData(plain);
    const Bytes image = writer.Build();
    const std::uint64_t base = image.size() - 64; // the padded stream data closes the image
    blowfish_ctx key;
    ASSERT_EQ(BlowfishKeySchedule(&key, keyBytes.data(), 5), kQHSLOk);

    CountingSource source(image);
    QHSLDecipherReader reader;
    std::uint64_t read = 0;
    std::uint8_t out[64] = {};
    EXPECT_EQ(reader.ReadAt(0, out, 4, &read), kQHSLWrongState);
    EXPECT_EQ(reader.Setup(&source, base, 61, 63, &key), kQHSLBadArgument);
    EXPECT_EQ(reader.Setup(&source, base, 61, 64, &key), kQHSLOk);
    EXPECT_EQ(reader.Setup(&source, base, 61, 64, &key), kQHSLWrongState);
    EXPECT_EQ(reader.GetSize(), 61u);

    ASSERT_EQ(reader.ReadAt(13, out, 3, &read), kQHSLOk);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::memcmp(out, plain.data() + 13, 3), 0);
    EXPECT_EQ(source.reads, 1);
    ASSERT_EQ(reader.ReadAt(9, out, 2, &read), kQHSLOk); // same block: no source read
    EXPECT_EQ(std::memcmp(out, plain.data() + 9, 2), 0);
    EXPECT_EQ(source.reads, 1);
    ASSERT_EQ(reader.ReadAt(8, out, 2, &read), kQHSLOk); // a block boundary drops the kept block
    EXPECT_EQ(source.reads, 2);

    for (std::uint64_t offset : {0u, 3u, 8u, 30u, 55u}) {
        for (std::uint32_t count : {1u, 7u, 8u, 17u, 40u, 64u}) {
            std::memset(out, 0, sizeof out);
            ASSERT_EQ(reader.ReadAt(offset, out, count, &read), kQHSLOk);
            const std::uint64_t expected = std::min<std::uint64_t>(count, 61 - offset);
            ASSERT_EQ(read, expected) << offset << " " << count;
            EXPECT_EQ(std::memcmp(out, plain.data() + offset, expected), 0) << offset << " " << count;
        }
    }
    EXPECT_EQ(reader.ReadAt(61, out, 4, &read), kQHSLOk);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(reader.ReadAt(62, out, 4, &read), kQHSLBadArgument);
    EXPECT_EQ(reader.BeginAccess(), 3);
    EXPECT_EQ(reader.Request(nullptr, nullptr, nullptr), 5);
    EXPECT_EQ(reader.Reset(), &source);

    // A source that ends inside the last padded block reads short there.
    const Bytes cut(image.begin(), image.end() - 14);
    CQHSLMemorySource shortSource(cut.data(), static_cast<std::uint32_t>(cut.size()));
    ASSERT_EQ(reader.Setup(&shortSource, base, 50, 56, &key), kQHSLOk);
    EXPECT_EQ(reader.ReadAt(0, out, 56, &read), kQHSLReadFailed);
    EXPECT_EQ(reader.ReadAt(52, out, 2, &read), kQHSLBadArgument);
    EXPECT_EQ(reader.ReadAt(40, out, 6, &read), kQHSLOk);
    EXPECT_EQ(std::memcmp(out, plain.data() + 40, 6), 0);
}

TEST(SoundDecipher, BankFacesReportTheHeaderAndLendTheImage) {
    test::CTestSoundHeap heap;
    CQHSLSystem system(QHSLSystemHeaps{&heap, &heap});
    test::CQHSRBankWriter writer(0x1234);
    writer.Stamp(99).StreamData(Bytes(10, 3));
    const Bytes image = writer.Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(system.LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);
    QHSLBankInfo info{};
    ASSERT_EQ(bank->GetBankInfo(&info), kQHSLOk);
    EXPECT_EQ(info.bankKind, 0x1234u);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.platform, 256);
    EXPECT_EQ(info.stamp, 99u);
    EXPECT_EQ(info.totalSize, image.size());
    EXPECT_EQ(info.residentSize, 64u + 8);
    EXPECT_EQ(bank->GetImageSize(), image.size());

    void* lent = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(bank->LockImage(&lent, &size), kQHSLBusy); // entries registered
    EXPECT_EQ(bank->LockImage(nullptr, &size), kQHSLBadArgument);
    EXPECT_EQ(bank->UnlockImage(), kQHSLNotLent);

    std::int32_t result = -1;
    IQHSLStreamSource* reader = bank->GetReader(&result);
    EXPECT_EQ(result, kQHSLOk);
    std::uint8_t out[16];
    std::uint64_t read = 0;
    ASSERT_EQ(reader->ReadAt(image.size() - 4, out, 16, &read), kQHSLOk);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(reader->ReadAt(image.size(), out, 1, &read), kQHSLBadArgument);
    EXPECT_EQ(reader->Kind(), 2);
    EXPECT_EQ(reader->BeginAccess(), kQHSLUnsupported);
    EXPECT_EQ(bank->AddRef(), 1);
    EXPECT_EQ(bank->Release(), 0);
}

} // namespace
} // namespace qhgl
