// Tests of bank loading: every chunk kind through the writer and back, lookups through aliases and
// duplicate chains, header and chunk refusals with their reasons, allocation failures, truncations and
// a mutation loop over written banks.
#include "engine/sound/core/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/sound/core/stream_source.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using test::CQHSRBankWriter;
using test::CQHSRChunk;
using test::CTestSoundHeap;
using Bytes = std::vector<std::uint8_t>;

class SoundBankTest : public ::testing::Test {
protected:
    CTestSoundHeap m_bankHeap;
    CTestSoundHeap m_overrideHeap;
    std::unique_ptr<CQHSLSystem> m_system =
        std::make_unique<CQHSLSystem>(QHSLSystemHeaps{&m_bankHeap, &m_overrideHeap});

    QHSLResult Load(const Bytes& image, CQHSLBank** bank = nullptr) {
        CQHSLBank* loaded = nullptr;
        const QHSLResult result =
            m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &loaded, nullptr);
        if (bank != nullptr) {
            *bank = loaded;
        }
        return result;
    }
};

Bytes MixingBank() {
    CQHSRBankWriter writer(kQHSRMixingBank);
    writer.Stamp(0xabcd0123)
        .AddMix(0x100, {7, 8, 9}, {0x51, 0x52, 0x99})
        .AddRoutedMix(0x101, {}, {}, {0x71, 0x7f, 0x70})
        .AddBusMap(0x200, 0xb2)
        .AddBusMapList(kQHSRChunkBusMapListA, 0x201, 0xb1, {0xb9, 0xb3, 0xb0})
        .AddCategoryLink(kQHSRChunkCategoryLinkB, 0x300)
        .AddGroup(0x400, 77)
        .AddInterval(0x500)
        .AddPlain(1)
        .AddAlias(kQHSRAliasKinds[static_cast<int>(EQHSLAliasKind::Mix)], {{0x1100, 0}, {0x1101, 0x101}})
        .AddAlias(0x12345678, {{1, 2}});
    return writer.Build();
}

TEST_F(SoundBankTest, SoundBankEntriesRoundTripWithTheirKindCodes) {
    struct SoundCase {
        std::uint32_t kind, id, word, code;
    };
    const SoundCase sounds[] = {{kQHSRChunkSoundA, 1, 0x00000, 1}, {kQHSRChunkSoundA, 2, 0x10000, 2},
                                {kQHSRChunkSoundA, 3, 0x30000, 0}, {kQHSRChunkSoundVariant, 4, 0x10000, 2},
                                {kQHSRChunkSoundC, 5, 0x40000, 4}, {kQHSRChunkSoundC, 6, 0x10000, 1},
                                {kQHSRChunkSoundC, 7, 0x00000, 0}, {kQHSRChunkSequence, 8, 0, 4}};
    CQHSRBankWriter writer(kQHSRSoundBank);
    for (const SoundCase& s : sounds) {
        writer.AddSound(s.kind, s.id, s.word);
    }
    writer.AddWave(20, 0).AddWave(21, 1).AddWave(22, 2).StreamData(Bytes(100, 0x5a)).Stamp(42);
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(Load(writer.Build(), &bank), kQHSLOk);
    EXPECT_EQ(bank->Flags(), CQHSLBank::kFlagCopied | CQHSLBank::kFlagRegistered);
    EXPECT_EQ(m_system->StatusStamp(), 42u);
    for (const SoundCase& s : sounds) {
        const QHSLSoundEntry* entry = m_system->FindSoundEntry(s.id);
        ASSERT_NE(entry, nullptr) << s.id;
        EXPECT_EQ(QHSLSoundKindCode(entry->chunk), s.code) << s.id;
        EXPECT_EQ(entry->refCount.load(), 1);
        EXPECT_EQ(entry->bank, bank);
        EXPECT_TRUE(bank->Holds(entry->chunk));
    }
    EXPECT_NE(m_system->FindWaveEntry(20), nullptr);
    EXPECT_EQ(m_system->FindStreamWaveEntry(20), nullptr);
    EXPECT_NE(m_system->FindStreamWaveEntry(21), nullptr);
    EXPECT_EQ(m_system->FindWaveEntry(22), nullptr);
    EXPECT_EQ(m_system->FindStreamWaveEntry(22), nullptr);
    // 8 sounds, 1 memory wave, 1 stream wave.
    EXPECT_EQ(bank->EntryBlockSize(), (80u * 8 + 8) + (80 + 8) + (80 + 8));
    EXPECT_EQ(m_system->Banks().Count(), 1u);
}

TEST_F(SoundBankTest, MixingBankEntriesResolveCategoriesRoutesBusesAndAliases) {
    QHSLCategory categories[2];
    categories[0].id = 0x51;
    categories[0].bitIndex = 3;
    categories[0].volume = 0.5f;
    categories[1].id = 0x52;
    categories[1].bitIndex = 33;
    categories[1].volumeScale = 0.25f;
    for (QHSLCategory& category : categories) {
        m_system->Categories().InsertChained(&category, false);
    }
    const QHSLBusRecord buses[] = {{0xb0, 0, {}}, {0xb1, 0, {}}, {0xb2, 0, {}}, {0xb3, 0, {}}};
    const QHSLRouteRecord routes[] = {{0x70, 1.0f}, {0x71, 1.0f}};
    m_system->SetOutputTables(buses, 4, routes, 2);

    CQHSLBank* bank = nullptr;
    ASSERT_EQ(Load(MixingBank(), &bank), kQHSLOk);
    const QHSLMixEntry* mix = m_system->FindMixEntry(0x100);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->categoryMask, (1u << 3) | (1u << 1));
    EXPECT_FLOAT_EQ(mix->categoryVolume, 0.5f * 0.25f);
    EXPECT_EQ(mix->mapCount, 3u);
    EXPECT_EQ(mix->busIndexMap[0], 0xff);
    EXPECT_EQ(mix->faderMap[2], 0xff);
    const QHSLMixEntry* routed = m_system->FindMixEntry(0x101);
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->routeMask, 0x3u);
    EXPECT_FLOAT_EQ(routed->categoryVolume, 1.0f);

    const QHSLBusMapEntry* single = m_system->FindBusMapEntry(0x200);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->slotCount, 1u);
    EXPECT_EQ(single->slots[0], 2);
    const QHSLBusMapEntry* list = m_system->FindBusMapEntry(0x201);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->slotCount, 4u);
    EXPECT_EQ(list->slots[0], 1); // 0xb1
    EXPECT_EQ(list->slots[1], 3); // 0xb9 matches nothing and takes no slot
    EXPECT_EQ(list->slots[2], 0);
    EXPECT_EQ(list->slots[3], 0xff);

    EXPECT_NE(m_system->FindCategoryLinkEntry(0x300), nullptr);
    const QHSLGroupEntry* group = m_system->FindGroupEntry(0x400);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->value, 77u);
    EXPECT_NE(m_system->FindIntervalEntry(0x500), nullptr);
    EXPECT_EQ(m_system->PlainChunks().Count(), 1u);
    EXPECT_EQ(m_system->AliasList(EQHSLAliasKind::Mix).Count(), 1u); // the unlisted alias kind builds nothing
    EXPECT_EQ(m_system->FindMixEntry(0x1101), routed);
    EXPECT_EQ(m_system->FindMixEntry(0x1100), nullptr); // target 0
    EXPECT_EQ(m_system->FindMixEntry(0x9999), nullptr);
    EXPECT_EQ(m_system->FindSoundEntry(0x100), nullptr); // kinds keep their own trees
}

TEST_F(SoundBankTest, BusBankTakesOnlyItsKindsAndOtherBankKindsFileNothing) {
    CQHSRBankWriter busBank(kQHSRBusBank);
    busBank.AddBusMap(1, 2).AddMix(3, {}, {}).AddCategoryLink(kQHSRChunkCategoryLinkA, 4);
    ASSERT_EQ(Load(busBank.Build()), kQHSLOk);
    EXPECT_NE(m_system->FindBusMapEntry(1), nullptr);
    EXPECT_EQ(m_system->FindMixEntry(3), nullptr);
    EXPECT_NE(m_system->FindCategoryLinkEntry(4), nullptr);

    CQHSLBank* other = nullptr;
    CQHSRBankWriter unknown(0x11111111);
    unknown.AddSound(kQHSRChunkSoundA, 9);
    ASSERT_EQ(Load(unknown.Build(), &other), kQHSLOk);
    EXPECT_EQ(other->EntryBlock(), nullptr);
    EXPECT_EQ(m_system->FindSoundEntry(9), nullptr);

    CQHSLBank* empty = nullptr;
    CQHSRBankWriter unlisted(kQHSRMixingBank);
    unlisted.AddSound(kQHSRChunkSoundA, 9).AddWave(3, 0);
    ASSERT_EQ(Load(unlisted.Build(), &empty), kQHSLOk);
    EXPECT_EQ(empty->EntryBlock(), nullptr);
    EXPECT_EQ(m_system->Banks().Count(), 3u);
}

TEST_F(SoundBankTest, WalkEndsAtAZeroKindOrTheAnnouncedTotal) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.AddSound(kQHSRChunkSoundA, 1).AddRaw(Bytes(8, 0)).AddSound(kQHSRChunkSoundA, 2);
    ASSERT_EQ(Load(writer.Build()), kQHSLOk);
    EXPECT_NE(m_system->FindSoundEntry(1), nullptr);
    EXPECT_EQ(m_system->FindSoundEntry(2), nullptr);

    // Total size announces only the first chunk; the second is never walked, whatever it holds.
    CQHSRBankWriter cut(kQHSRSoundBank);
    cut.AddSound(kQHSRChunkSoundA, 3).Add(CQHSRChunk(kQHSRChunkSoundA, 48).Word(8, 4).SizeField(4));
    cut.TotalSizeField(64 + 48).ResidentSizeField(64 + 48);
    ASSERT_EQ(Load(cut.Build()), kQHSLOk);
    EXPECT_NE(m_system->FindSoundEntry(3), nullptr);
    EXPECT_EQ(m_system->FindSoundEntry(4), nullptr);
}

TEST_F(SoundBankTest, RefusalsGiveTheirCodeAndReasonAndLeaveNothingBehind) {
    auto sound = [] {
        CQHSRBankWriter writer(kQHSRSoundBank);
        writer.AddSound(kQHSRChunkSoundA, 1);
        return writer;
    };
    auto mixing = [] { return CQHSRBankWriter(kQHSRMixingBank); };
    struct Case {
        const char* name;
        Bytes image;
        QHSLResult result;
        EQHSLBankRefusal reason;
    };
    const Case cases[] = {
        {"magic", sound().Magic(0x52534852).Build(), kQHSLInvalidBank, EQHSLBankRefusal::BadMagic},
        {"version", sound().Version(2).Build(), kQHSLBadVersion, EQHSLBankRefusal::BadVersion},
        {"platform", sound().Platform(257).Build(), kQHSLInvalidBank, EQHSLBankRefusal::BadPlatform},
        {"unknown platform", sound().Platform(999).Build(), kQHSLInvalidBank, EQHSLBankRefusal::BadPlatform},
        {"resident", sound().ResidentSizeField(500).Build(), kQHSLInvalidBank,
         EQHSLBankRefusal::ResidentBeyondUsable},
        {"total below resident", sound().TotalSizeField(100).Build(), kQHSLInvalidBank,
         EQHSLBankRefusal::ResidentBeyondUsable},
        {"key length", sound().KeyLengthField(32).Build(), kQHSLInvalidBank, EQHSLBankRefusal::KeyTooLong},
        {"header", Bytes{'Q', 'H', 'S', 'R'}, kQHSLInvalidBank, EQHSLBankRefusal::HeaderTruncated},
        {"short sound", sound().Add(CQHSRChunk(kQHSRChunkSoundVariant, 56)).Build(), kQHSLChunkTooShort,
         EQHSLBankRefusal::ChunkBelowMinimum},
        {"size below header", sound().Add(CQHSRChunk(0x1234, 16).SizeField(7)).Build(), kQHSLChunkTooShort,
         EQHSLBankRefusal::ChunkBelowHeader},
        {"past end", sound().Add(CQHSRChunk(0x1234, 16).SizeField(17)).Build(), kQHSLInvalidBank,
         EQHSLBankRefusal::ChunkPastEnd},
        {"mix ids outside", mixing().Add(CQHSRChunk(kQHSRChunkMix, 40).Word(12, 2).Word(16, 36)).Build(),
         kQHSLChunkTooShort, EQHSLBankRefusal::ArrayOutsideChunk},
        {"categories outside",
         mixing().Add(CQHSRChunk(kQHSRChunkMix, 40).Word(28, 0x40000000).Word(32, 8)).Build(),
         kQHSLChunkTooShort, EQHSLBankRefusal::ArrayOutsideChunk},
        {"routes outside", mixing().Add(CQHSRChunk(kQHSRChunkMixRouted, 52).Word(44, 1).Word(48, 52)).Build(),
         kQHSLChunkTooShort, EQHSLBankRefusal::ArrayOutsideChunk},
        {"bus list outside",
         mixing().Add(CQHSRChunk(kQHSRChunkBusMapListB, 40).Word(32, 3).Word(36, 32)).Build(),
         kQHSLChunkTooShort, EQHSLBankRefusal::ArrayOutsideChunk},
        {"alias pairs outside",
         mixing().Add(CQHSRChunk(kQHSRChunkAlias, 24).Word(12, 1).Word(16, 20)).Build(), kQHSLChunkTooShort,
         EQHSLBankRefusal::ArrayOutsideChunk},
        {"short group after a good one", mixing().AddGroup(1, 0).Add(CQHSRChunk(kQHSRChunkGroup, 20)).Build(),
         kQHSLChunkTooShort, EQHSLBankRefusal::ChunkBelowMinimum},
    };
    for (const Case& c : cases) {
        CQHSLBank* bank = reinterpret_cast<CQHSLBank*>(1);
        EXPECT_EQ(
            m_system->LoadBank(c.image.data(), static_cast<std::uint32_t>(c.image.size()), &bank, nullptr),
            c.result)
            << c.name;
        EXPECT_EQ(m_system->LastBankRefusal(), c.reason) << c.name;
        EXPECT_EQ(bank, nullptr) << c.name;
        EXPECT_EQ(m_bankHeap.LiveBlocks(), 0u) << c.name;
    }
    EXPECT_EQ(m_system->FindSoundEntry(1), nullptr);
    EXPECT_EQ(m_system->FindGroupEntry(1), nullptr);
    EXPECT_EQ(m_system->Banks().Count(), 0u);
}

TEST_F(SoundBankTest, ArgumentErrorsAndAllocationFailures) {
    const Bytes image = MixingBank();
    CQHSLBank* bank = nullptr;
    EXPECT_EQ(m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), nullptr, nullptr),
              kQHSLBadArgument);
    EXPECT_EQ(m_system->LoadBank(nullptr, 10, &bank, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->LoadBank(image.data(), 0, &bank, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_bankHeap.Requests(), 0u);

    for (std::int64_t granted : {0, 1}) {
        m_bankHeap.FailAfter(granted);
        EXPECT_EQ(Load(image, &bank), kQHSLOutOfMemory) << granted;
        EXPECT_EQ(m_system->LastBankRefusal(), EQHSLBankRefusal::OutOfMemory);
        EXPECT_EQ(m_bankHeap.LiveBlocks(), 0u);
        EXPECT_EQ(m_system->FindMixEntry(0x100), nullptr);
    }
    ASSERT_EQ(Load(image, &bank), kQHSLOk);
    EXPECT_EQ(m_bankHeap.LiveBlocks(), 2u);
    EXPECT_EQ(m_bankHeap.GetAllocatedSize(bank), image.size() + CQHSLBank::kBlockOverhead);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bank->Image()) % 16, 0u);

    // A caller allocator supplies the image block; the entry block still comes from the bank heap.
    CTestSoundHeap caller;
    CQHSLBank* own = nullptr;
    CQHSRBankWriter soundBank(kQHSRSoundBank);
    soundBank.AddSound(kQHSRChunkSoundA, 5);
    const Bytes sound = soundBank.Build();
    ASSERT_EQ(m_system->LoadBank(sound.data(), static_cast<std::uint32_t>(sound.size()), &own, &caller),
              kQHSLOk);
    EXPECT_EQ(caller.LiveBlocks(), 1u);
    m_system.reset();
    EXPECT_EQ(caller.LiveBlocks(), 0u);
    EXPECT_EQ(m_bankHeap.LiveBlocks(), 0u);
}

TEST_F(SoundBankTest, DuplicateIdsFollowLoadOrderBankAndOverride) {
    auto bankWith = [](std::uint32_t kindWord) {
        CQHSRBankWriter writer(kQHSRSoundBank);
        writer.AddSound(kQHSRChunkSoundA, 0x77, kindWord);
        return writer.Build();
    };
    CQHSLBank* first = nullptr;
    CQHSLBank* second = nullptr;
    ASSERT_EQ(Load(bankWith(0), &first), kQHSLOk);
    ASSERT_EQ(Load(bankWith(0x10000), &second), kQHSLOk);
    EXPECT_EQ(m_system->FindSoundEntry(0x77)->bank, first);
    EXPECT_EQ(m_system->FindSoundEntryInBank(0x77, second)->bank, second);
    EXPECT_EQ(m_system->FindSoundEntryInBank(0x77, first)->bank, first);

    const Bytes overrideImage = bankWith(0x40000);
    CQHSLBank* override = nullptr;
    ASSERT_EQ(m_system->LoadOverrideBank(
                  overrideImage.data(), static_cast<std::uint32_t>(overrideImage.size()), &override, nullptr),
              kQHSLOk);
    EXPECT_EQ(override->Flags() & CQHSLBank::kFlagOverride, CQHSLBank::kFlagOverride);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 2u); // the image block and the entry block
    EXPECT_EQ(m_system->FindSoundEntry(0x77)->bank, override);
    EXPECT_EQ(m_system->FindSoundEntryInBank(0x77, second)->bank, second);
    EXPECT_EQ(m_system->FindSoundEntryInBank(0x99, second), nullptr);
}

TEST_F(SoundBankTest, GroupIdsAlreadyFiledAreSkipped) {
    CQHSRBankWriter writer(kQHSRMixingBank);
    writer.AddGroup(5, 1).AddGroup(5, 2).AddInterval(6);
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(Load(writer.Build(), &bank), kQHSLOk);
    const QHSLGroupEntry* group = m_system->FindGroupEntry(5);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->value, 1u);
    EXPECT_EQ(group->chainNext, nullptr);
    EXPECT_EQ(bank->EntryBlockSize(), 104u + 104 + 80);
    // The interval was placed right behind the first group: the skipped one took no room.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(m_system->FindIntervalEntry(6)),
              static_cast<const std::uint8_t*>(bank->EntryBlock()) + 104);
}

TEST_F(SoundBankTest, KeyScheduleIsBuiltFromTheStoredKeyLength) {
    CQHSLBank* plain = nullptr;
    CQHSRBankWriter none(kQHSRSoundBank);
    ASSERT_EQ(Load(none.Build(), &plain), kQHSLOk);
    EXPECT_FALSE(plain->HasKeySchedule());

    const Bytes key = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01};
    CQHSRBankWriter keyed(kQHSRSoundBank);
    keyed.Key(key).KeyLengthField(8);
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(Load(keyed.Build(), &bank), kQHSLOk);
    ASSERT_TRUE(bank->HasKeySchedule());
    blowfish_ctx expected;
    blowfish_set_key(&expected, 8, key.data());
    std::uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t a[8], b[8];
    blowfish_encrypt(&expected, 8, a, block);
    blowfish_encrypt(&bank->KeySchedule(), 8, b, block);
    EXPECT_EQ(std::memcmp(a, b, 8), 0);

    CQHSRBankWriter shortKey(kQHSRSoundBank);
    shortKey.Key({1, 2, 3});
    ASSERT_EQ(Load(shortKey.Build(), &bank), kQHSLOk);
    EXPECT_FALSE(bank->HasKeySchedule());
}

class CountedStream final : public IQHSLDataSource {
public:
    std::uint64_t GetSize() override { return 0; }
    QHSLResult ReadAt(std::uint64_t, void*, std::uint32_t, std::uint64_t*) override {
        return kQHSLBadArgument;
    }
    QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
    std::int32_t Kind() override { return 2; }
    QHSLResult BeginAccess() override { return kQHSLUnsupported; }
    QHSLResult EndAccess() override { return kQHSLUnsupported; }
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    std::uint32_t refs = 1;
};

TEST_F(SoundBankTest, RegisterAndDataSourceFollowTheBankState) {
    CQHSLBank* bank = nullptr;
    CQHSRBankWriter writer(kQHSRSoundBank);
    ASSERT_EQ(Load(writer.Build(), &bank), kQHSLOk);
    EXPECT_EQ(m_system->LoadBank(bank), kQHSLBusy);
    EXPECT_EQ(m_system->LoadBank(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->LoadBank(reinterpret_cast<CQHSLBank*>(&writer)), kQHSLBadArgument);

    CountedStream first, second;
    EXPECT_EQ(m_system->AttachReader(bank, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->AttachReader(bank, &first), kQHSLOk);
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(m_system->AttachReader(bank, &second), kQHSLHasDataSource);
    EXPECT_EQ(bank->DataSource(), &first);
    EXPECT_EQ(second.refs, 1u);
    m_system.reset();
    EXPECT_EQ(first.refs, 1u);
}

TEST_F(SoundBankTest, TruncatedBanksAreRefusedOrLoadWhatTheyHold) {
    const Bytes full = MixingBank();
    for (std::size_t length = 1; length < full.size(); ++length) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        CQHSLBank* bank = nullptr;
        const QHSLResult asIs = Load(cut, &bank);
        if (length < 64) {
            EXPECT_EQ(asIs, kQHSLInvalidBank) << length;
        } else {
            EXPECT_EQ(m_system->LastBankRefusal(), EQHSLBankRefusal::ResidentBeyondUsable) << length;
        }
        // The same bytes with header sizes that claim them: the walk meets the cut chunk.
        if (length >= 64) {
            for (std::uint32_t offset : {24u, 28u}) {
                cut[offset] = static_cast<std::uint8_t>(length);
                cut[offset + 1] = static_cast<std::uint8_t>(length >> 8);
                cut[offset + 2] = 0;
                cut[offset + 3] = 0;
            }
            const QHSLResult claimed = Load(cut, &bank);
            if (claimed != kQHSLOk) {
                EXPECT_TRUE(m_system->LastBankRefusal() == EQHSLBankRefusal::ChunkPastEnd ||
                            m_system->LastBankRefusal() == EQHSLBankRefusal::ChunkBelowMinimum)
                    << length;
            }
        }
    }
}

TEST_F(SoundBankTest, MutatedBanksNeverReadOutsideTheirBytes) {
    CQHSRBankWriter soundWriter(kQHSRSoundBank);
    soundWriter.AddSound(kQHSRChunkSoundA, 1)
        .AddSound(kQHSRChunkSoundVariant, 2)
        .AddWave(3, 1)
        .Key({1, 2, 3, 4});
    const Bytes seeds[] = {MixingBank(), soundWriter.Build()};
    std::mt19937 rng(1234);
    int loaded = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        Bytes image = seeds[iteration % 2];
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = rng() % image.size();
            image[at] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xff : rng());
        }
        if (rng() % 8 == 0) {
            image.resize(rng() % image.size() + 1);
        }
        CQHSLBank* bank = nullptr;
        if (Load(image, &bank) == kQHSLOk) {
            ++loaded;
            for (std::uint32_t id : {1u, 2u, 3u, 0x100u, 0x101u, 0x1101u, 0x200u, 0x201u, 0x400u, 0x500u}) {
                m_system->FindSoundEntry(id);
                m_system->FindMixEntry(id);
                m_system->FindBusMapEntry(id);
                m_system->FindGroupEntry(id);
                m_system->FindIntervalEntry(id);
                m_system->FindSoundEntryInBank(id, bank);
            }
        } else {
            EXPECT_NE(m_system->LastBankRefusal(), EQHSLBankRefusal::None);
        }
        if (iteration % 64 == 63) {
            m_system.reset();
            ASSERT_EQ(m_bankHeap.LiveBlocks(), 0u);
            m_system = std::make_unique<CQHSLSystem>(QHSLSystemHeaps{&m_bankHeap, &m_overrideHeap});
        }
    }
    EXPECT_GT(loaded, 100);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

Bytes PatchBank(std::uint32_t word12, bool withShortChunk = false) {
    CQHSRBankWriter writer(kQHSRPatchBank);
    writer.Add(CQHSRChunk(kQHSRChunkPatchA, 24).Word(8, 0x10).Word(12, word12).Word(16, 1))
        .Add(CQHSRChunk(kQHSRChunkPatchB, 48).Word(8, 0x20).Word(12, 0).Word(16, 0).Word(40, 0xfeed))
        .AddSound(kQHSRChunkSoundA, 0x30);
    if (withShortChunk) {
        writer.Add(CQHSRChunk(kQHSRChunkPatchB, 40).Word(8, 0x40));
    }
    return writer.Build();
}

TEST_F(SoundBankTest, PatchBanksCopyReplaceAndRemoveTheirEntries) {
    const Bytes first = PatchBank(5);
    ASSERT_EQ(m_system->LoadPatchBank(first.data(), static_cast<std::uint32_t>(first.size())), kQHSLOk);
    ASSERT_EQ(m_system->LoadPatchBank(first.data(), static_cast<std::uint32_t>(first.size())), kQHSLOk);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 2u); // the second copy replaced the first, chunk by chunk
    const QHSLPatchEntry* b = m_system->FindPatch(0x20);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->chunk, first.data() + 64 + 24); // a copy, not the caller's bytes
    EXPECT_EQ(b->chunk[40], 0xed);
    EXPECT_EQ(b->refCount.load(), 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->chunk) % 8, 0u);
    EXPECT_EQ(m_system->FindPatch(0x30), nullptr);

    // Another word at 12: a second identity under the same id, chained behind the newer one.
    const Bytes second = PatchBank(6, true);
    EXPECT_EQ(m_system->LoadPatchBank(second.data(), static_cast<std::uint32_t>(second.size())),
              kQHSLChunkTooShort);
    EXPECT_EQ(m_system->LastBankRefusal(), EQHSLBankRefusal::ChunkBelowMinimum);
    const QHSLPatchEntry* head = m_system->FindPatch(0x10);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->chunk[12], 6);
    ASSERT_NE(head->chainNext, nullptr);
    EXPECT_EQ(head->chainNext->chunk[12], 5);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 3u);

    EXPECT_EQ(m_system->RemovePatches(0), kQHSLBadArgument);
    EXPECT_EQ(m_system->RemovePatches(0x99), kQHSLOk);
    EXPECT_EQ(m_system->RemovePatches(0x10), kQHSLOk);
    EXPECT_EQ(m_system->FindPatch(0x10), nullptr);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 1u);
    EXPECT_EQ(m_system->ClearPatches(), kQHSLOk);
    EXPECT_EQ(m_system->ClearPatches(), kQHSLOk);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 0u);

    // Header refusals copy nothing.
    CQHSRBankWriter soundBank(kQHSRSoundBank);
    const Bytes notPatch = soundBank.Build();
    EXPECT_EQ(m_system->LoadPatchBank(notPatch.data(), static_cast<std::uint32_t>(notPatch.size())),
              kQHSLInvalidBank);
    EXPECT_EQ(m_system->LastBankRefusal(), EQHSLBankRefusal::NotPatchBank);
    EXPECT_EQ(m_system->LoadPatchBank(first.data(), 100), kQHSLInvalidBank);
    EXPECT_EQ(m_system->LastBankRefusal(), EQHSLBankRefusal::ResidentBeyondUsable);
    EXPECT_EQ(m_system->LoadPatchBank(nullptr, 100), kQHSLBadArgument);
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 0u);

    m_overrideHeap.FailAfter(1);
    EXPECT_EQ(m_system->LoadPatchBank(first.data(), static_cast<std::uint32_t>(first.size())),
              kQHSLOutOfMemory);
    EXPECT_NE(m_system->FindPatch(0x10), nullptr); // earlier chunks stay
    EXPECT_EQ(m_system->FindPatch(0x20), nullptr);
    m_system.reset();
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 0u);
}

TEST_F(SoundBankTest, MutatedPatchBanksNeverReadOutsideTheirBytes) {
    const Bytes seed = PatchBank(5);
    std::mt19937 rng(99);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        Bytes image = seed;
        for (int i = 0, flips = 1 + static_cast<int>(rng() % 3); i < flips; ++i) {
            image[rng() % image.size()] = static_cast<std::uint8_t>(rng());
        }
        if (rng() % 6 == 0) {
            image.resize(rng() % image.size() + 1);
        }
        m_system->LoadPatchBank(image.data(), static_cast<std::uint32_t>(image.size()));
        m_system->FindPatch(0x10);
    }
    m_system.reset();
    EXPECT_EQ(m_overrideHeap.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundSoloMute, SetsHoldEachIdOnceAndSoloOverridesMute) {
    test::CTestSoundHeap heap;
    CQHSLSystem system(QHSLSystemHeaps{&heap, &heap, &heap});
    std::uint8_t in = 9;
    EXPECT_EQ(system.IsSoundSolo(5, nullptr), kQHSLOk);
    EXPECT_EQ(system.SetSoundSolo(5, 1), kQHSLOk);
    EXPECT_EQ(system.SetSoundSolo(5, 1), kQHSLOk);
    EXPECT_EQ(heap.LiveBlocks(), 1u);
    EXPECT_EQ(system.SetSoundSolo(5, 0), kQHSLOk);
    system.IsSoundSolo(5, &in);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(heap.LiveBlocks(), 0u);

    EXPECT_EQ(system.SetSoundMute(7, 1), kQHSLOk);
    EXPECT_EQ(system.SetSoundMute(0, 1), kQHSLOk); // any id, 0 included
    system.IsSoundMute(7, &in);
    EXPECT_EQ(in, 1);
    EXPECT_TRUE(system.IsVoiceSilenced(7, 0 + 99));
    EXPECT_FALSE(system.IsVoiceSilenced(8, 99));
    EXPECT_EQ(system.SetSoundSolo(3, 1), kQHSLOk);
    EXPECT_FALSE(system.IsVoiceSilenced(3, 99));
    EXPECT_FALSE(system.IsVoiceSilenced(12, 3)); // a child of a soloed parent stays audible
    EXPECT_TRUE(system.IsVoiceSilenced(8, 99));
    EXPECT_TRUE(system.IsVoiceSilenced(7, 99)); // the mute set waits for the solo set to empty

    heap.FailAfter(0);
    EXPECT_EQ(system.SetSoundMute(11, 1), kQHSLOutOfMemory);
    system.IsSoundMute(11, &in);
    EXPECT_EQ(in, 0);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundOutputListeners, ListedOnceToldInOrderAndUnlinked) {
    struct Listener final : IQHSLOutputListener {
        Listener(std::vector<int>* log, int id) : log(log), id(id) {}
        void OnOutputStarted() override { log->push_back(id); }
        void OnOutputStopped() override { log->push_back(-id); }
        std::vector<int>* log;
        int id;
    };
    std::vector<int> log;
    Listener a(&log, 1), b(&log, 2), c(&log, 3);
    CQHSLSystem system(QHSLSystemHeaps{});
    EXPECT_TRUE(system.AddOutputListener(&a));
    EXPECT_FALSE(system.AddOutputListener(&a));
    EXPECT_FALSE(system.AddOutputListener(nullptr));
    EXPECT_TRUE(system.AddOutputListener(&b));
    EXPECT_TRUE(system.AddOutputListener(&c));
    system.NotifyOutputStarted();
    EXPECT_TRUE(system.RemoveOutputListener(&b));
    EXPECT_EQ(b.nextListener, nullptr);
    EXPECT_FALSE(system.RemoveOutputListener(&b));
    system.NotifyOutputStopped();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, -3}));
    EXPECT_TRUE(system.RemoveOutputListener(&a));
    EXPECT_TRUE(system.RemoveOutputListener(&c));
}

} // namespace
} // namespace qhgl
