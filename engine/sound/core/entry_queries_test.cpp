// Tests of the bank entry queries over hand-built entries of each kind: single, item, switch and element
// entries with names (plain and masked), user data and links, and the bus-map and category-link definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CQHSRBankWriter;
using test::CQHSRChunk;

constexpr std::uint32_t kStamp = 0x00abcdef;

Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

// A single entry: loops, format words 7 and 9, a masked name and one user-data block under key 0x44.
CQHSRChunk SingleEntry(std::uint32_t id) {
    CQHSRChunk chunk(kQHSRChunkSoundA, 56);
    chunk.Word(8, id).Word(12, (1u << 1) | (1u << 8) | (1u << 9)).Word(24, 9).Word(44, 7);
    chunk.Word(40, chunk.Append(test::StoredBankName("door", true, kStamp)));
    const std::uint32_t record = chunk.Append(Words({0x44, 0, 16, 5, 0x64636261, 0x65}));
    chunk.Array(48, 52, {record});
    return chunk;
}

// An item entry: default item value 0 (format words 1, 2), items 10 (enabled, named "ten", loops) and 20
// (disabled).
CQHSRChunk ItemEntry(std::uint32_t id) {
    CQHSRChunk chunk(kQHSRChunkSoundVariant, 68);
    chunk.Word(8, id).Word(12, 0).Word(16, 0).Word(28, 2).Word(44, 1);
    const std::uint32_t name = chunk.Append(test::StoredBankName("ten", false, kStamp));
    const std::uint32_t ten = chunk.Append(Words({10, (1u << 2) | (1u << 8), 0, 0, 3, 0, 0, 0, 4, name}));
    const std::uint32_t twenty = chunk.Append(Words({20, 1, 0, 0, 5, 0, 0, 0, 6, 0}));
    chunk.Array(48, 52, {ten, twenty});
    return chunk;
}

// A switch entry: case 3 plays item 10 of the item entry, the default the single entry.
CQHSRChunk SwitchEntry(std::uint32_t id, std::uint32_t single, std::uint32_t items) {
    CQHSRChunk chunk(kQHSRChunkSoundC, 44);
    chunk.Word(8, id).Word(12, 0x10000).Word(16, 0).Word(20, single).Word(24, 0);
    chunk.Array(28, 32, {3, items, 10}, 3);
    return chunk;
}

// An element entry of three elements; element 0 links to 1, 2, 9 (no such element), 2, 1.
CQHSRChunk ElementEntry(std::uint32_t id) {
    CQHSRChunk chunk(kQHSRChunkSequence, 56);
    chunk.Word(8, id);
    std::vector<std::uint32_t> offsets;
    const std::uint32_t links =
        chunk.Append(Words({0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0}));
    for (std::uint32_t i = 0; i < 3; ++i) {
        Bytes e(64, 0);
        const std::uint32_t flags = i == 2 ? 0x10000u : 0u;
        const std::uint32_t value = 100 + i;
        std::memcpy(e.data(), &flags, 4);
        std::memcpy(e.data() + 4, &value, 4);
        if (i == 0) {
            const std::uint32_t count = 5;
            std::memcpy(e.data() + 40, &links, 4);
            std::memcpy(e.data() + 44, &count, 4);
        }
        if (i == 2) {
            const std::uint32_t second = 77;
            const std::uint32_t alternative = 555;
            std::memcpy(e.data() + 56, &second, 4);
            std::memcpy(e.data() + 60, &alternative, 4);
            e[52] = 1;
        }
        offsets.push_back(chunk.Append(e));
    }
    chunk.Array(36, 40, offsets);
    return chunk;
}

class EntryQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
        CQHSRBankWriter sounds(kQHSRSoundBank);
        sounds.Stamp(kStamp)
            .Add(SingleEntry(1))
            .Add(ItemEntry(2))
            .Add(SwitchEntry(3, 1, 2))
            .Add(ElementEntry(4));
        m_image = sounds.Build();
        CQHSRBankWriter mixing(kQHSRMixingBank);
        mixing.Stamp(kStamp).AddBusMapList(kQHSRChunkBusMapListA, 6, 0x100, {0x200, 0x300});
        m_mixImage = mixing.Build();
        for (const Bytes* image : {&m_image, &m_mixImage}) {
            CQHSLBank* bank = nullptr;
            ASSERT_EQ(
                m_system->LoadBank(image->data(), static_cast<std::uint32_t>(image->size()), &bank, nullptr),
                kQHSLOk);
        }
    }
    void TearDown() override { DestroySystem(m_system, nullptr); }

    test::CTestSoundHeap m_heap;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    Bytes m_image;
    Bytes m_mixImage;
};

TEST_F(EntryQueryTest, SingleEntryInfoNameAndUserData) {
    QHSLBankEntryInfo info{};
    ASSERT_EQ(m_system->GetSoundInfo(1, 0, &info), kQHSLOk);
    EXPECT_EQ(info.id, 1u);
    EXPECT_EQ(info.soundKindCode, 1u);
    EXPECT_EQ(info.flag, 1u); // loops
    EXPECT_EQ(info.valueA, 7u);
    EXPECT_EQ(info.valueB, 9u);
    EXPECT_EQ(m_system->GetSoundInfo(99, 0, &info), kQHSLNotFound);

    char name[8] = {};
    EXPECT_EQ(m_system->GetSoundName(1, nullptr, 0), 4); // the stored length
    ASSERT_EQ(m_system->GetSoundName(1, name, sizeof name), 4);
    EXPECT_STREQ(name, "door"); // unmasked with the bank's stamp
    EXPECT_EQ(m_system->GetSoundName(1, name, 0), 0);

    char data[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(m_system->GetSoundUserData(1, 0x44, data, 4), kQHSLBlockTooSmall);
    EXPECT_EQ(data[0], 'x');
    ASSERT_EQ(m_system->GetSoundUserData(1, 0x44, data, sizeof data), 5);
    EXPECT_EQ(std::memcmp(data, "abcde", 5), 0);
    EXPECT_EQ(m_system->GetSoundUserData(1, 0x45, data, sizeof data), 0);

    std::uint32_t count = 9;
    ASSERT_EQ(m_system->GetSoundItemCount(1, &count), kQHSLOk);
    EXPECT_EQ(count, 0u);
    std::int32_t index = 5;
    EXPECT_EQ(m_system->FindSoundItemIndex(1, 10, &index), kQHSLNoSubEntry);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(m_system->FindSoundItemIndex(99, 10, &index), kQHSLNotFound);
}

TEST_F(EntryQueryTest, ItemsAndSwitchCasesResolveTheirTargets) {
    QHSLBankEntryInfo info{};
    ASSERT_EQ(m_system->GetSoundInfo(2, 10, &info), kQHSLOk);
    EXPECT_EQ(info.id, 10u);
    EXPECT_EQ(info.flag, 1u);
    EXPECT_EQ(info.valueA, 4u);
    ASSERT_EQ(m_system->GetSoundInfo(2, 20, &info), kQHSLOk); // a disabled match falls to the default
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(info.valueA, 1u);
    std::uint32_t count = 0;
    ASSERT_EQ(m_system->GetSoundItemCount(2, &count), kQHSLOk);
    EXPECT_EQ(count, 2u);
    std::int32_t index = -1;
    ASSERT_EQ(m_system->FindSoundItemIndex(2, 20, &index), kQHSLOk);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(m_system->GetSoundItemInfo(2, 1, &info), kQHSLOk);
    EXPECT_EQ(info.valueB, 5u);
    EXPECT_EQ(m_system->GetSoundItemInfo(2, 2, &info), kQHSLNoSubEntry);
    char name[8] = {};
    ASSERT_EQ(m_system->GetSoundItemName(2, 0, name, sizeof name), 3);
    EXPECT_STREQ(name, "ten");
    ASSERT_EQ(m_system->GetSoundItemName(2, 1, name, sizeof name), 0); // no name: an empty string
    EXPECT_EQ(name[0], '\0');

    // The switch: value 0 always takes the default case (the single entry); case 3 item 10 of entry 2.
    ASSERT_EQ(m_system->GetSoundInfo(3, 0, &info), kQHSLOk);
    EXPECT_EQ(info.id, 1u);
    ASSERT_EQ(m_system->GetSoundInfo(3, 3, &info), kQHSLOk);
    EXPECT_EQ(info.id, 10u);
    ASSERT_EQ(m_system->GetSoundItemCount(3, &count), kQHSLOk);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(m_system->GetSoundItemInfo(3, 0, &info), kQHSLOk);
    EXPECT_EQ(info.id, 3u); // the case's value
    EXPECT_EQ(info.valueA, 4u);
}

TEST_F(EntryQueryTest, ElementsTheirValuesAndLinks) {
    std::uint32_t count = 0;
    ASSERT_EQ(m_system->GetSoundElementCount(4, &count), kQHSLOk);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(m_system->GetSoundElementCount(1, &count), kQHSLOk);
    EXPECT_EQ(count, 0u);
    std::int32_t index = -1;
    ASSERT_EQ(m_system->FindSoundElementIndex(4, 555, &index), kQHSLOk); // by the alternative value
    EXPECT_EQ(index, 2);
    EXPECT_EQ(m_system->FindSoundElementIndex(4, 556, &index), kQHSLNoSubEntry);
    std::uint32_t element[4] = {};
    ASSERT_EQ(m_system->GetSoundElementInfo(4, 2, element), kQHSLOk);
    EXPECT_EQ(element[0], 102u);
    EXPECT_EQ(element[1], 77u);
    std::uint32_t values[2] = {};
    EXPECT_EQ(m_system->GetSoundElementLinks(4, 0, values, 2), 4); // the link to element 9 leads nowhere
    EXPECT_EQ(values[0], 101u);
    EXPECT_EQ(values[1], 102u);
    EXPECT_EQ(m_system->GetSoundElementLinks(4, 3, values, 2), kQHSLNoSubEntry);
}

TEST_F(EntryQueryTest, BusMapDefinitionsAnswerTheirParameters) {
    std::uint32_t words[4] = {9, 9, 9, 9};
    EXPECT_EQ(m_system->GetModuleParameters(6, nullptr, 0), 3);
    EXPECT_EQ(m_system->GetModuleParameters(6, words, 1), 1);
    EXPECT_EQ(words[0], 0x100u);
    EXPECT_EQ(words[1], 9u);
    ASSERT_EQ(m_system->GetModuleParameters(6, words, 3), 3);
    EXPECT_EQ(words[2], 0x300u);
    EXPECT_EQ(m_system->GetModuleParameters(7, words, 3), kQHSLNotRegistered);
    char name[4] = {'x'};
    EXPECT_EQ(m_system->GetModuleName(6, name, sizeof name), 0);
    EXPECT_EQ(name[0], '\0');
    EXPECT_EQ(m_system->GetGroupName(6, name, sizeof name), kQHSLNotRegistered);
}

} // namespace
} // namespace qhgl
