// Tests of the system's queries: the information record, listener state by mask, gain-control records,
// categories in id order, the settings read back and the banks' settings records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SystemQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        desc.listenerCount = 2;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
    }
    void TearDown() override { DestroySystem(m_system, nullptr); }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
};

TEST_F(SystemQueryTest, InformationRecordAndListenerState) {
    EXPECT_EQ(QHSLGetVersion(), 394627u);
    EXPECT_EQ(QHSLTextLength("abc"), 3u);
    EXPECT_EQ(m_system->GetSystemInfo(nullptr), kQHSLBadArgument);
    std::uint32_t emitter = 0;
    ASSERT_EQ(m_system->CreateEmitter(&emitter), kQHSLOk);
    QHSLSystemInfo info;
    std::memset(&info, 0xcd, sizeof info);
    ASSERT_EQ(m_system->GetSystemInfo(&info), kQHSLOk);
    EXPECT_EQ(info.sampleRate, 0u);
    EXPECT_EQ(info.mainHeap[3], m_heap.LiveBlocks());
    EXPECT_EQ(info.objectHeap[3], 1u); // a heap of its own, holding the emitter
    EXPECT_NE(info.objectHeap[1], 0u);
    EXPECT_EQ(info.bankHeap[3], 0u); // the main heap: left zero
    EXPECT_EQ(info.bankHeap[0], 0u);
    EXPECT_EQ(info.memoryVoices, 0u);

    QHSLListenerAttributes place{};
    place.front[0] = 0.5f;
    place.factor3 = 0.25f;
    place.word = 7;
    ASSERT_EQ(m_system->SetListenerAttributes(1, 0x2 | 0x100 | 0x400, &place), kQHSLOk);
    float record[26];
    std::fill(std::begin(record), std::end(record), -9.0f);
    EXPECT_EQ(m_system->GetListenerState(2, 0xffffffff, record), kQHSLListenerIndex);
    EXPECT_EQ(record[0], -9.0f);
    ASSERT_EQ(m_system->GetListenerState(1, (1u << 1) | (1u << 8) | (1u << 10), record), kQHSLOk);
    EXPECT_EQ(record[4], 0.5f);
    EXPECT_EQ(record[0], -9.0f); // not asked for
    std::uint32_t word = 0;
    std::memcpy(&word, &record[23], 4);
    EXPECT_EQ(word, 7u);
    EXPECT_EQ(record[25], 0.25f);
}

TEST_F(SystemQueryTest, GainControlRecordsAndCategories) {
    QHSLDynamicsRecord records[2];
    records[0].id = 40;
    records[1].id = 41;
    records[1].bank.values[0] = 3.0f;
    records[1].requested.values[6] = 5.0f;
    records[1].requested.count = 9;
    m_system->SetDynamicsRecords(records, 2);
    std::uint32_t count = 0;
    ASSERT_EQ(m_system->GetVoiceLimitCount(&count), kQHSLOk);
    EXPECT_EQ(count, 2u);
    std::uint32_t key = 0;
    ASSERT_EQ(m_system->GetVoiceLimitKey(1, &key), kQHSLOk);
    EXPECT_EQ(key, 41u);
    EXPECT_EQ(m_system->GetVoiceLimitKey(2, &key), kQHSLBadArgument);
    std::uint32_t set[8] = {};
    EXPECT_EQ(m_system->GetVoiceLimitFirstSet(42, 0xff, set), kQHSLNoSuchCategory);
    ASSERT_EQ(m_system->GetVoiceLimitFirstSet(41, 0x1, set), kQHSLOk);
    float first = 0.0f;
    std::memcpy(&first, &set[0], 4);
    EXPECT_EQ(first, 3.0f);
    ASSERT_EQ(m_system->GetVoiceLimitSecondSet(41, 0x80, set), kQHSLOk);
    EXPECT_EQ(set[7], 9u);
    m_system->SetDynamicsRecords(nullptr, 0);

    QHSLCategory categories[3];
    const std::uint32_t ids[3] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        categories[i].id = ids[i];
        categories[i].volume = 0.1f * static_cast<float>(i + 1);
        m_system->Categories().InsertChained(&categories[i], false);
    }
    ASSERT_EQ(m_system->GetCategoryCount(&count), kQHSLOk);
    EXPECT_EQ(count, 3u);
    std::uint32_t id = 0;
    ASSERT_EQ(m_system->GetCategoryId(0, &id), kQHSLOk);
    EXPECT_EQ(id, 10u);
    ASSERT_EQ(m_system->GetCategoryId(2, &id), kQHSLOk);
    EXPECT_EQ(id, 30u);
    EXPECT_EQ(m_system->GetCategoryId(3, &id), kQHSLBadArgument);
    float volume = 0.0f;
    float scale = 0.0f;
    ASSERT_EQ(m_system->GetCategoryVolumes(20, &volume, &scale), kQHSLOk);
    EXPECT_FLOAT_EQ(volume, 0.3f);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(m_system->GetCategoryVolumes(21, &volume, nullptr), kQHSLNoSuchCategory);
    m_system->Categories().Clear();
}

TEST_F(SystemQueryTest, SettingsReadBackAndSettingsRecordsInLoadOrder) {
    ASSERT_EQ(m_system->SetUpdateSpan(0.5f), kQHSLOk);
    ASSERT_EQ(m_system->SetSpreadWeights(0.25f, 0.75f), kQHSLOk);
    float a = 0.0f;
    float b = 0.0f;
    ASSERT_EQ(m_system->GetTimeSetting(&a), kQHSLOk);
    EXPECT_EQ(a, 0.5f);
    ASSERT_EQ(m_system->GetSettingPair(&a, &b), kQHSLOk);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(m_system->GetMixValue(nullptr), kQHSLOk);

    auto settings = [](std::uint32_t flags, std::uint32_t id, std::uint32_t first) {
        return test::CQHSRChunk(kQHSRChunkPlain, 40).Word(8, flags).Word(12, id).Word(16, first).Word(24, 99);
    };
    const Bytes earlier = test::CQHSRBankWriter(kQHSRMixingBank).Add(settings(0, 7, 1)).Build();
    const Bytes later =
        test::CQHSRBankWriter(kQHSRMixingBank).Add(settings(0, 7, 2)).Add(settings(1, 8, 3)).Build();
    std::uint32_t x = 0;
    std::uint32_t z = 0;
    EXPECT_EQ(m_system->GetDefaultSettingsRecord(&x, nullptr, &z), kQHSLNotRegistered);
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(m_system->LoadBank(earlier.data(), static_cast<std::uint32_t>(earlier.size()), &bank, nullptr),
              kQHSLOk);
    ASSERT_EQ(m_system->LoadBank(later.data(), static_cast<std::uint32_t>(later.size()), &bank, nullptr),
              kQHSLOk);
    ASSERT_EQ(m_system->FindSettingsRecord(7, &x, nullptr, &z), kQHSLOk);
    EXPECT_EQ(x, 1u); // the earliest bank's
    EXPECT_EQ(z, 99u);
    ASSERT_EQ(m_system->GetDefaultSettingsRecord(&x, nullptr, nullptr), kQHSLOk);
    EXPECT_EQ(x, 3u);
    EXPECT_EQ(m_system->FindSettingsRecord(9, &x, nullptr, nullptr), kQHSLNotRegistered);
}

} // namespace
} // namespace qhgl
