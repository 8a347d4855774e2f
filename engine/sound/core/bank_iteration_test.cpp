// Tests of reading bank images in place: entries, sub-entries, names, variation counts, the id table, the
// built images, and malformed images.
#include "engine/sound/core/bank_iteration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using test::CQHSRBankWriter;
using test::CQHSRChunk;
using test::StoredBankName;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kStamp = 0x5eed1234;

// A 0x368c88bd chunk with a name and references to nested variation chunks (kind, mode, factor).
CQHSRChunk PlainSound(std::uint32_t id, const char* name, bool masked,
                      const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& refs) {
    CQHSRChunk chunk(kQHSRChunkSoundA, 48);
    chunk.Word(8, id).Word(12, (masked ? 1u << 9 : 0) | 0x2).Word(24, 0xbb).Word(44, 0xaa);
    chunk.Word(40, chunk.Append(StoredBankName(name, masked, kStamp)));
    std::vector<std::uint32_t> targets;
    for (const auto& [kind, mode, factor] : refs) {
        CQHSRChunk nested(kind, 20);
        nested.Word(12, mode << 16).Word(16, factor);
        const Bytes bytes = nested.Bytes();
        targets.push_back(chunk.Append(bytes));
    }
    chunk.Array(32, 36, targets);
    return chunk;
}

// A variant chunk with two sub-entry records, the second named and referring to a factor-5 chunk placed
// behind it (references are offsets from their record).
CQHSRChunk VariantSound(std::uint32_t id) {
    CQHSRChunk chunk(kQHSRChunkSoundVariant, 60);
    chunk.Word(8, id).Word(16, 0x4).Word(28, 0xb2).Word(44, 0xa2);
    const std::uint32_t name = chunk.Append(StoredBankName("second", false, kStamp));
    std::vector<std::uint32_t> records;
    for (std::uint32_t i = 0; i < 2; ++i) {
        Bytes record(i == 1 ? 44 : 40, 0);
        auto put = [&](std::uint32_t offset, std::uint32_t value) {
            std::memcpy(&record[offset], &value, 4);
        };
        put(0, 0x700 + i);
        put(4, i == 1 ? (1u << 8) | 0x4 : 0);
        put(16, 0x16 + i);
        put(32, 0x32 + i);
        put(36, i == 1 ? name : 0);
        if (i == 1) {
            put(24, 1);
            put(28, 40); // the reference table right behind the record
        }
        records.push_back(chunk.Append(record));
    }
    CQHSRChunk nested(0xedba4ca1, 20);
    nested.Word(12, 3u << 16).Word(16, 5);
    const std::uint32_t target = chunk.Append(nested.Bytes());
    chunk.Word(records[1] + 40, target - records[1]);
    chunk.Array(48, 52, records);
    return chunk;
}

Bytes IterationBank() {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Stamp(kStamp)
        .AddWave(50, 0)
        .Add(PlainSound(1, "alpha", false, {{0x51d25082, 2, 3}, {0x4820efc4, 1, 2}, {0x12345678, 1, 7}}))
        .Add(PlainSound(2, "bravo!", true, {{0x51d25082, 5, 3}}))
        .Add(VariantSound(3));
    CQHSRChunk referring(kQHSRChunkSoundC, 44);
    referring.Word(8, 4).Word(12, 0x10000 | (1u << 8)).Word(20, 1).Word(24, 0);
    referring.Array(28, 32, {0x900, 3, 0x701, 0x901, 1, 0});
    const std::uint32_t nameOffset = referring.Append(StoredBankName("sub", false, kStamp));
    referring.Array(36, 40, {0, nameOffset}); // count field at 36 unused by readers: the single name stays 0
    referring.Word(36, 0);
    writer.Add(referring).AddSound(kQHSRChunkSequence, 5).AddMix(6, {}, {});
    return writer.Build();
}

TEST(SoundBankIteration, EntriesComeInOrderWithNamesAndVariationCounts) {
    const Bytes image = IterationBank();
    const auto length = static_cast<std::uint32_t>(image.size());
    QHSLBankCursor cursor = nullptr;
    QHSLBankEntryInfo info{};
    char name[32];
    std::uint32_t nameLength = sizeof name;

    ASSERT_EQ(GetNextBankEntryEx(image.data(), length, &info, name, &nameLength, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 1u);
    EXPECT_EQ(info.soundKindCode, 1u);
    EXPECT_EQ(info.flag, 1u);
    EXPECT_EQ(info.valueA, 0xaau);
    EXPECT_EQ(info.valueB, 0xbbu);
    EXPECT_EQ(info.variationCount, 6u); // 3 x 2; the unlisted kind counts 1
    EXPECT_EQ(nameLength, 5u);
    EXPECT_STREQ(name, "alpha");

    nameLength = 4;
    ASSERT_EQ(GetNextBankEntryEx(image.data(), length, &info, name, &nameLength, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 2u);
    EXPECT_EQ(info.variationCount, 1u); // mode 5 is no variation mode
    EXPECT_EQ(nameLength, 4u);
    EXPECT_EQ(std::string(name, 4), "brav"); // unmasked, not terminated

    const char* stored = nullptr;
    ASSERT_EQ(GetNextBankEntryName(image.data(), length, &info, &stored, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(info.soundKindCode, 1u);
    EXPECT_EQ(info.flag, 1u);
    EXPECT_EQ(info.valueB, 0xb2u);
    EXPECT_EQ(stored, nullptr);

    ASSERT_EQ(GetNextBankEntry(image.data(), length, &info, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 4u);
    EXPECT_EQ(info.soundKindCode, 1u);
    EXPECT_EQ(info.variationCount, 6u); // that of entry 1
    nameLength = 0;
    ASSERT_EQ(GetNextBankEntryEx(image.data(), length, &info, nullptr, &nameLength, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 5u);
    EXPECT_EQ(info.soundKindCode, 4u);
    EXPECT_EQ(info.variationCount, 0u);
    EXPECT_EQ(GetNextBankEntry(image.data(), length, &info, &cursor), kQHSLNotFound);
    EXPECT_EQ(cursor, nullptr);

    EXPECT_EQ(GetBankVariationCount(image.data(), length, 1, 0), 6u);
    EXPECT_EQ(GetBankVariationCount(image.data(), length, 3, 0x701), 5u);
    EXPECT_EQ(GetBankVariationCount(image.data(), length, 3, 0x700), 1u);
    EXPECT_EQ(GetBankVariationCount(image.data(), length, 77, 0), 1u);
}

TEST(SoundBankIteration, SubEntriesOfVariantAndReferringChunks) {
    const Bytes image = IterationBank();
    const auto length = static_cast<std::uint32_t>(image.size());
    std::uint32_t count = 9;
    EXPECT_EQ(GetBankSubEntryCount(image.data(), length, 1, &count, nullptr), kQHSLOk);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetBankSubEntryCount(image.data(), length, 3, &count, nullptr), kQHSLOk);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(GetBankSubEntryCount(image.data(), length, 99, &count, nullptr), kQHSLNotFound);

    QHSLBankEntryInfo info{};
    char name[16] = {};
    std::uint32_t nameLength = sizeof name;
    EXPECT_EQ(GetBankSubEntryEx(image.data(), length, 1, 0, &info, name, &nameLength, nullptr),
              kQHSLNoSubEntry);
    ASSERT_EQ(GetBankSubEntryEx(image.data(), length, 3, 1, &info, name, &nameLength, nullptr), kQHSLOk);
    EXPECT_EQ(info.id, 0x701u);
    EXPECT_EQ(info.flag, 1u);
    EXPECT_EQ(info.valueA, 0x33u);
    EXPECT_EQ(info.valueB, 0x17u);
    EXPECT_EQ(info.variationCount, 5u);
    EXPECT_STREQ(name, "second");
    nameLength = sizeof name;
    ASSERT_EQ(GetBankSubEntryEx(image.data(), length, 3, 0, &info, name, &nameLength, nullptr), kQHSLOk);
    EXPECT_EQ(nameLength, 0u); // no name flag
    EXPECT_EQ(GetBankSubEntry(image.data(), length, 3, 2, &info, nullptr), kQHSLNoSubEntry);

    const char* stored = nullptr;
    ASSERT_EQ(GetBankSubEntryName(image.data(), length, 4, 1, &info, &stored, nullptr), kQHSLOk);
    EXPECT_EQ(info.id, 0x901u);
    EXPECT_EQ(info.variationCount, 6u);
    EXPECT_STREQ(stored, "sub");
    nameLength = sizeof name;
    ASSERT_EQ(GetBankSubEntryEx(image.data(), length, 4, 0, &info, name, &nameLength, nullptr), kQHSLOk);
    EXPECT_EQ(info.variationCount, 5u); // entry 3, sub-entry 0x701
    EXPECT_EQ(nameLength, 0u);          // a zero name-table entry
}

TEST(SoundBankIteration, ImageChecksCursorsAndTheEmptyRun) {
    const Bytes image = IterationBank();
    const auto length = static_cast<std::uint32_t>(image.size());
    QHSLBankEntryInfo info{};
    QHSLBankCursor cursor = nullptr;
    EXPECT_EQ(GetNextBankEntry(nullptr, length, &info, &cursor), kQHSLBadArgument);
    EXPECT_EQ(GetNextBankEntry(image.data(), length, nullptr, &cursor), kQHSLBadArgument);
    EXPECT_EQ(GetNextBankEntry(image.data(), 63, &info, &cursor), kQHSLInvalidBank);
    EXPECT_EQ(GetNextBankEntry(image.data(), length - 1, &info, &cursor), kQHSLBadArgument);
    Bytes versioned = image;
    versioned[8] = 2;
    EXPECT_EQ(GetNextBankEntry(versioned.data(), length, &info, &cursor), kQHSLBadVersion);
    cursor = image.data() + length;
    EXPECT_EQ(GetNextBankEntry(image.data(), length, &info, &cursor), kQHSLBadArgument);

    CQHSRBankWriter empty(kQHSRSoundBank);
    empty.AddRaw(Bytes(8, 0)).AddSound(kQHSRChunkSoundA, 1);
    const Bytes zeroFirst = empty.Build();
    cursor = zeroFirst.data() + 64;
    EXPECT_EQ(
        GetNextBankEntry(zeroFirst.data(), static_cast<std::uint32_t>(zeroFirst.size()), &info, &cursor),
        kQHSLNotFound);
    EXPECT_EQ(cursor, nullptr);
    CQHSRBankWriter wavesOnly(kQHSRSoundBank);
    wavesOnly.AddWave(1, 0).AddMix(2, {}, {});
    const Bytes noSounds = wavesOnly.Build();
    EXPECT_EQ(GetNextBankEntry(noSounds.data(), static_cast<std::uint32_t>(noSounds.size()), &info, &cursor),
              kQHSLNotFound);
}

TEST(SoundBankIteration, MaskedNamesCopyLikeTheirPlainTwins) {
    for (const char* text : {"footstep_grass", "a", "voice/line 01"}) {
        const Bytes masked = StoredBankName(text, true, kStamp);
        ASSERT_EQ(std::memchr(masked.data(), 0, std::strlen(text)), nullptr) << text;
        char out[32];
        EXPECT_EQ(QHSLCopyBankName(reinterpret_cast<const char*>(masked.data()),
                                   static_cast<std::uint32_t>(masked.size()), true, kStamp, out, sizeof out),
                  std::strlen(text));
        EXPECT_STREQ(out, text);
    }
}

TEST(SoundBankIteration, IdTable) {
    CQHSRBankWriter writer(kQHSRMixingBank);
    std::vector<std::uint32_t> records;
    for (std::uint32_t i = 0; i < 3; ++i) {
        records.insert(records.end(), {0x100 + i, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    writer.Add(CQHSRChunk(0xe0736214, 48).Array(40, 44, records, 9));
    const Bytes image = writer.Build();
    const auto length = static_cast<std::uint32_t>(image.size());
    std::uint32_t ids[2] = {};
    EXPECT_EQ(GetBankIdTable(image.data(), length, ids, 2), 3);
    EXPECT_EQ(ids[1], 0x101u);
    EXPECT_EQ(GetBankIdTable(image.data(), length, nullptr, 0), 3);
    EXPECT_EQ(GetBankIdTable(image.data(), length, nullptr, 1), kQHSLBadArgument);
    const Bytes none = IterationBank();
    EXPECT_EQ(GetBankIdTable(none.data(), static_cast<std::uint32_t>(none.size()), ids, 2), kQHSLNoSubEntry);
}

TEST(SoundBankIteration, BuiltImagesLoadAndIterate) {
    QHSLStreamBankDesc stream{};
    for (std::uint32_t i = 0; i < 15; ++i) {
        stream.words[i] = 0x1000 + i;
    }
    Bytes streamImage(GetStreamSoundBankSize());
    EXPECT_EQ(BuildStreamSoundBank(&stream, streamImage.data(), 367), kQHSLBadArgument);
    ASSERT_EQ(BuildStreamSoundBank(&stream, streamImage.data(), 368), kQHSLOk);
    QHSLBankEntryInfo info{};
    QHSLBankCursor cursor = nullptr;
    ASSERT_EQ(GetNextBankEntry(streamImage.data(), 368, &info, &cursor), kQHSLOk);
    EXPECT_EQ(info.id, 0x1001u);
    EXPECT_EQ(info.soundKindCode, 2u);
    EXPECT_EQ(info.variationCount, 1u);

    QHSLBusBankDesc bus{};
    bus.stamp = 7;
    bus.busId = 0xb05;
    bus.busCount = 3;
    bus.busIds[0] = 0x11;
    bus.busIds[1] = 0x12;
    bus.busIds[2] = 0x13;
    bus.parameters[15] = 0xabcdef;
    EXPECT_EQ(GetBusBankSize(&bus), 176);
    std::vector<std::uint8_t> busImage(176 + 15);
    EXPECT_EQ(BuildBusBank(&bus, busImage.data(), 175), kQHSLBadArgument);
    ASSERT_EQ(BuildBusBank(&bus, busImage.data(), static_cast<std::uint32_t>(busImage.size())), kQHSLOk);
    bus.busCount = 17;
    EXPECT_EQ(GetBusBankSize(&bus), kQHSLBadArgument);
    bus.busCount = 1;
    EXPECT_EQ(GetBusBankSize(&bus), 160);
    bus.busId = 0;
    EXPECT_EQ(BuildBusBank(&bus, busImage.data(), 200), kQHSLBadArgument);

    const auto skip = (16 - reinterpret_cast<std::uintptr_t>(busImage.data()) % 16) % 16;
    const std::uint8_t* built = busImage.data() + skip;
    test::CTestSoundHeap heap;
    CQHSLSystem system(QHSLSystemHeaps{&heap, &heap});
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(system.LoadBank(streamImage.data(), 368, &bank, nullptr), kQHSLOk);
    EXPECT_NE(system.FindStreamWaveEntry(0x1001), nullptr);
    ASSERT_EQ(system.LoadBank(built, 176, &bank, nullptr), kQHSLOk);
    const QHSLBusMapEntry* map = system.FindBusMapEntry(0xb05);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->chunk[4], 112); // 64 + 4 x 3 + 36 rounded up to 16
    std::uint32_t last = 0;
    std::memcpy(&last, map->chunk + 112 - 4, 4); // the sixteen parameter words close the chunk
    EXPECT_EQ(last, 0xabcdefu);
}

TEST(SoundBankIteration, MutatedImagesNeverReadOutsideTheirBytes) {
    const Bytes seed = IterationBank();
    std::mt19937 rng(7);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        Bytes image = seed;
        for (int i = 0, flips = 1 + static_cast<int>(rng() % 4); i < flips; ++i) {
            image[64 + rng() % (image.size() - 64)] = static_cast<std::uint8_t>(rng() % 2 ? rng() : 0xff);
        }
        const auto length = static_cast<std::uint32_t>(image.size());
        QHSLBankCursor cursor = nullptr;
        QHSLBankEntryInfo info{};
        char name[8];
        for (int guard = 0; guard < 16; ++guard) {
            std::uint32_t nameLength = sizeof name;
            const char* stored = nullptr;
            if (GetNextBankEntryEx(image.data(), length, &info, name, &nameLength, &cursor) != kQHSLOk) {
                break;
            }
            QHSLBankCursor again = nullptr;
            GetNextBankEntryName(image.data(), length, &info, &stored, &again);
            if (stored != nullptr) {
                EXPECT_LT(std::strlen(stored), image.size());
            }
            std::uint32_t count = 0;
            GetBankSubEntryCount(image.data(), length, info.id, &count, nullptr);
            for (std::uint32_t i = 0; i < std::min(count, 4u); ++i) {
                GetBankSubEntryEx(image.data(), length, info.id, i, &info, name, &nameLength, nullptr);
                GetBankSubEntryName(image.data(), length, info.id, i, &info, &stored, nullptr);
            }
            GetBankVariationCount(image.data(), length, info.id, 0x701);
        }
        std::uint32_t ids[4];
        GetBankIdTable(image.data(), length, ids, 4);
    }
}

} // namespace
} // namespace qhgl
