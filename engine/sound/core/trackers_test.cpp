// Tests of trackers: creation and destruction, the records play requests keep by interval and by sound with
// their spans in update blocks, a voice's leaving its record, and clearing one tracker or all.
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

std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// One memory leaf; tracker mode 1 (by interval), 2 or 3 (by sound) with its word.
CQHSRChunk TrackedSound(std::uint32_t id, std::uint32_t mode, std::uint32_t word) {
    Bytes leaf(64, 0);
    const std::uint32_t tag = 0x82a1d288;
    std::memcpy(leaf.data(), &tag, 4);
    CQHSRChunk chunk(kQHSRChunkSoundA, 48);
    chunk.Word(8, id).Word(12, mode << 4).Word(28, word);
    const std::uint32_t at = chunk.Append(leaf);
    chunk.Array(32, 36, {at});
    return chunk;
}

constexpr std::uint32_t kByInterval = 1;
constexpr std::uint32_t kBySound = 2;
constexpr std::uint32_t kCountedBySound = 3;
constexpr std::uint32_t kUntracked = 4;
constexpr std::uint32_t kMissingInterval = 5;
constexpr std::uint32_t kInterval = 0x40;

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
        m_system->SetOutputSampleRate(48000); // 480 frames a block: 100 blocks a second
        CQHSRBankWriter writer(kQHSRSoundBank);
        writer.Add(TrackedSound(kByInterval, 1, kInterval))
            .Add(TrackedSound(kBySound, 2, FloatBits(0.5f)))
            .Add(TrackedSound(kCountedBySound, 3, FloatBits(1.25f)))
            .Add(TrackedSound(kUntracked, 0, 0))
            .Add(TrackedSound(kMissingInterval, 1, 0x41));
        m_image = writer.Build();
        CQHSLBank* bank = nullptr;
        ASSERT_EQ(
            m_system->LoadBank(m_image.data(), static_cast<std::uint32_t>(m_image.size()), &bank, nullptr),
            kQHSLOk);
        CQHSRBankWriter mixing(kQHSRMixingBank);
        mixing.Add(
            CQHSRChunk(kQHSRChunkInterval, 24).Word(8, 1).Word(12, kInterval).Word(16, FloatBits(2.0f)));
        m_mixImage = mixing.Build();
        ASSERT_EQ(m_system->LoadBank(m_mixImage.data(), static_cast<std::uint32_t>(m_mixImage.size()), &bank,
                                     nullptr),
                  kQHSLOk);
        ASSERT_EQ(m_system->CreateControlSet(&m_tracker), kQHSLOk);
    }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }
    CQHSLVoice* Play(std::uint32_t sound, std::uint32_t tracker) {
        QHSLPlayRequest request;
        request.soundId = sound;
        request.flags = kQHSLPlayTracker;
        request.trackerId = tracker;
        std::uint32_t handle = 0;
        EXPECT_EQ(m_system->Play(&request, &handle), kQHSLOk);
        return m_system->FindVoice(handle);
    }
    CQHSLTracker* Tracker() const { return m_system->FindTracker(m_tracker); }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    Bytes m_image;
    Bytes m_mixImage;
    std::uint32_t m_tracker = 0;
};

TEST_F(TrackerTest, PlayRequestsKeepOneRecordPerKeyWithItsSpan) {
    EXPECT_EQ(m_tracker >> 28, 8u);
    CQHSLVoice* first = Play(kByInterval, m_tracker);
    CQHSLVoice* second = Play(kByInterval, m_tracker);
    CQHSLVoice* sound = Play(kBySound, m_tracker);
    Play(kCountedBySound, m_tracker);
    Play(kUntracked, m_tracker);
    Play(kMissingInterval, m_tracker); // plays, with no record
    ASSERT_NE(first, nullptr);

    const QHSLTrackerRecord* interval = QHSLFindTrackerRecord(Tracker()->intervals, kInterval);
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(Tracker()->intervals.Count(), 1u);
    EXPECT_EQ(interval->flag, 1u);
    EXPECT_EQ(interval->frames, 200u); // 2 s
    EXPECT_EQ(interval->voices.count, 2u);
    EXPECT_EQ(first->trackerLink.owner, &interval->voices);

    const QHSLTrackerRecord* bySound = QHSLFindTrackerRecord(Tracker()->sounds, kBySound);
    ASSERT_NE(bySound, nullptr);
    EXPECT_EQ(bySound->flag, 1u);
    EXPECT_EQ(bySound->frames, 50u);
    EXPECT_EQ(sound->trackerLink.owner, &bySound->voices);
    const QHSLTrackerRecord* counted = QHSLFindTrackerRecord(Tracker()->sounds, kCountedBySound);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->flag, 0u);
    EXPECT_EQ(counted->frames, 125u);
    EXPECT_EQ(Tracker()->sounds.Count(), 2u);

    // An immediate stop takes the voice off its record; a fading one does not.
    ASSERT_EQ(m_system->StopVoice(second->Handle(), 2, 0.5f), kQHSLOk);
    EXPECT_EQ(interval->voices.count, 2u);
    ASSERT_EQ(m_system->StopVoice(second->Handle(), 1, 0.0f), kQHSLOk);
    EXPECT_EQ(interval->voices.count, 1u);
    EXPECT_EQ(second->trackerLink.owner, nullptr);
}

TEST_F(TrackerTest, RequestsNamingNoTrackerAndTheSlotsArgumentsAreRefused) {
    QHSLPlayRequest request;
    request.soundId = kBySound;
    request.flags = kQHSLPlayTracker;
    request.trackerId = m_tracker ^ 0x1;
    EXPECT_EQ(m_system->Play(&request, nullptr), kQHSLBadArgument);
    request.flags = 0; // without the flag the id is not read
    EXPECT_EQ(m_system->Play(&request, nullptr), kQHSLOk);
    EXPECT_EQ(Tracker()->sounds.Count(), 0u);

    EXPECT_EQ(m_system->CreateControlSet(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->DestroyControlSet(0), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->ClearTracker(0), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->ClearTracker(m_tracker ^ 0x1), kQHSLNoSuchObject);
}

TEST_F(TrackerTest, ClearingAndDestroyingLetTheVoicesGoAndFreeTheRecords) {
    std::uint32_t others[3] = {};
    for (std::uint32_t& other : others) {
        ASSERT_EQ(m_system->CreateControlSet(&other), kQHSLOk);
    }
    CQHSLVoice* a = Play(kBySound, m_tracker);
    CQHSLVoice* b = Play(kByInterval, others[1]);
    CQHSLVoice* c = Play(kBySound, others[2]);
    const std::uint32_t blocks = m_objects.LiveBlocks();

    ASSERT_EQ(m_system->ClearTracker(m_tracker), kQHSLOk);
    EXPECT_EQ(a->trackerLink.owner, nullptr);
    EXPECT_EQ(Tracker()->sounds.Count(), 0u);
    EXPECT_EQ(m_objects.LiveBlocks(), blocks - 1);

    ASSERT_EQ(m_system->ClearAllTrackers(), kQHSLOk);
    EXPECT_EQ(b->trackerLink.owner, nullptr);
    EXPECT_EQ(c->trackerLink.owner, nullptr);
    EXPECT_NE(m_system->FindTracker(others[0]), nullptr); // clearing keeps the trackers

    Play(kBySound, others[1]);
    ASSERT_EQ(m_system->DestroyControlSet(others[1]), kQHSLOk);
    EXPECT_EQ(m_system->DestroyControlSet(others[1]), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->FindTracker(others[1]), nullptr);
}

} // namespace
} // namespace qhgl
