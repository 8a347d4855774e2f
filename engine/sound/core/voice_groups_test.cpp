// Tests of voice groups: creation and destruction, membership through play requests and bank groups, the
// member operations with their checks and recording, counted mix entries and emitters, stops and fades; and
// the queries of one voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CQHSRBankWriter;
using test::CQHSRChunk;

// One leaf as the sound's only track; a group id files its voices under that bank group, a mode word of
// 0x10000 makes it a stream sound (with a stream leaf).
CQHSRChunk LeafSound(std::uint32_t id, std::uint32_t groupId = 0, std::uint32_t mode = 0) {
    Bytes leaf(64, 0);
    const std::uint32_t tag = mode == 0 ? 0x82a1d288 : 0x7e673c53;
    std::memcpy(leaf.data(), &tag, 4);
    CQHSRChunk chunk(kQHSRChunkSoundA, 48);
    chunk.Word(8, id).Word(12, mode).Word(24, groupId);
    const std::uint32_t at = chunk.Append(leaf);
    chunk.Array(32, 36, {at});
    return chunk;
}

constexpr std::uint32_t kPlain = 1;
constexpr std::uint32_t kGrouped = 2; // in bank group 5
constexpr std::uint32_t kStream = 3;
constexpr std::uint32_t kBankGroup = 5;
constexpr std::uint32_t kMix = 6;

class VoiceGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
        CQHSRBankWriter writer(kQHSRSoundBank);
        writer.Add(LeafSound(kPlain))
            .Add(LeafSound(kGrouped, kBankGroup))
            .Add(LeafSound(kStream, 0, 0x10000));
        m_image = writer.Build();
        CQHSLBank* bank = nullptr;
        ASSERT_EQ(
            m_system->LoadBank(m_image.data(), static_cast<std::uint32_t>(m_image.size()), &bank, nullptr),
            kQHSLOk);
        CQHSRBankWriter mixing(kQHSRMixingBank);
        mixing.AddMix(kMix, {}, {}).AddGroup(kBankGroup, 0);
        m_mixImage = mixing.Build();
        ASSERT_EQ(m_system->LoadBank(m_mixImage.data(), static_cast<std::uint32_t>(m_mixImage.size()), &bank,
                                     nullptr),
                  kQHSLOk);
        ASSERT_EQ(m_system->CreatePlaySet(3, &m_group), kQHSLOk);
    }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }
    CQHSLVoice* Play(std::uint32_t sound, std::uint32_t group) {
        QHSLPlayRequest request;
        request.soundId = sound;
        request.voiceGroupId = group;
        std::uint32_t handle = 0;
        EXPECT_EQ(m_system->Play(&request, &handle), kQHSLOk);
        return m_system->FindVoice(handle);
    }
    CQHSLEmitter* MakeEmitter() {
        auto* emitter = new (m_system->AllocateObjectMemory(sizeof(CQHSLEmitter))) CQHSLEmitter;
        emitter->id = MakeHandle(m_system->Emitters(), emitter, EQHSLHandleKind::Emitter);
        emitter->scene.ready = true;
        m_system->Emitters().Insert(emitter);
        return emitter;
    }
    std::uint32_t Members(std::uint32_t handle) const {
        return m_system->FindVoiceGroup(handle)->members.count;
    }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    Bytes m_image;
    Bytes m_mixImage;
    std::uint32_t m_group = 0;
};

TEST_F(VoiceGroupTest, CreationAndDestructionCheckTheirArgumentsAndStopOwnMembersAtOnce) {
    std::uint32_t bound = 0;
    EXPECT_EQ(m_system->CreatePlaySet(0, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreatePlaySetForEntry(0, &bound), kQHSLBadArgument);
    ASSERT_EQ(m_system->CreatePlaySetForEntry(kBankGroup, &bound), kQHSLOk);
    EXPECT_EQ(m_group >> 28, 7u);
    EXPECT_EQ(m_system->FindVoiceGroup(m_group)->value, 3u);
    EXPECT_EQ(m_system->FindVoiceGroup(bound)->boundEntryId, kBankGroup);

    // A voice joins the group it is played with; a bound group or an unknown one cannot be named.
    CQHSLVoice* a = Play(kPlain, m_group);
    CQHSLVoice* b = Play(kPlain, m_group);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Members(m_group), 2u);
    QHSLPlayRequest request;
    request.soundId = kPlain;
    request.voiceGroupId = bound;
    EXPECT_EQ(m_system->Play(&request, nullptr), kQHSLBadArgument);
    request.voiceGroupId = m_group ^ 0x1;
    EXPECT_EQ(m_system->Play(&request, nullptr), kQHSLBadArgument);

    EXPECT_EQ(m_system->DestroyPlaySet(0), kQHSLNoSuchObject);
    ASSERT_EQ(m_system->DestroyPlaySet(m_group), kQHSLOk);
    EXPECT_EQ(m_system->DestroyPlaySet(m_group), kQHSLNoSuchObject);
    for (CQHSLVoice* voice : {a, b}) {
        EXPECT_EQ(voice->blocks[0].stopMode, 1u);
        EXPECT_EQ(voice->groupLink.owner, nullptr);
    }
    EXPECT_EQ(m_system->SetGroupLevel(m_group, 0.5f, 0.0f), kQHSLNoSuchObject);
}

TEST_F(VoiceGroupTest, ValuesAreCheckedBeforeAnyLookup) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::uint32_t twice[] = {1, 1};
    const float levels[] = {0.5f, 0.5f};
    QHSL3DAttributes place{};
    place.position[1] = nan;
    struct Case {
        const char* what;
        QHSLResult result;
        QHSLResult expected;
    };
    const Case cases[] = {
        {"level above 1", m_system->SetGroupLevel(m_group, 1.0000001f, 0.0f), kQHSLBadArgument},
        {"negative time", m_system->SetGroupLevel(m_group, 0.5f, -1.0f), kQHSLBadArgument},
        {"handle 0 first", m_system->SetGroupLevel(0, 2.0f, 0.0f), kQHSLNoSuchObject},
        {"index 8", m_system->SetGroupIndexedLevel(m_group, 8, 0.5f, 0.0f), kQHSLBadArgument},
        {"index twice", m_system->SetGroupIndexedLevels(m_group, 2, twice, levels, nullptr),
         kQHSLBadArgument},
        {"pan", m_system->SetGroupPan(m_group, -1.5f, 0.0f), kQHSLBadArgument},
        {"low pass 19.5", m_system->SetGroupLowPass(m_group, 19.5f, 0.0f), kQHSLBadArgument},
        {"high pass 23501", m_system->SetGroupHighPass(m_group, 23501.0f, 0.0f), kQHSLBadArgument},
        {"low pass 0", m_system->SetGroupLowPass(m_group, 0.0f, 0.0f), kQHSLOk},
        {"high pass 23500", m_system->SetGroupHighPass(m_group, 23500.0f, 0.0f), kQHSLOk},
        {"infinite time", m_system->SetGroupLowPass(m_group, 20.0f, std::numeric_limits<float>::infinity()),
         kQHSLOk},
        {"NaN parameter", m_system->SetGroupParameter(m_group, 7, nan), kQHSLBadArgument},
        {"section 0", m_system->SetGroupSection(m_group, 0, 1), kQHSLBadArgument},
        {"negative play limit", m_system->SetGroupPlayLimit(m_group, -0.5f, 1), kQHSLBadArgument},
        {"3D values before the handle", m_system->SetGroupEmitter3D(0, 0x1, &place), kQHSLBadArgument},
        {"3D without values", m_system->SetGroupEmitter3D(m_group, 0, nullptr), kQHSLBadArgument},
        {"3D flags 0", m_system->SetGroupEmitter3D(m_group, 0, &place), kQHSLOk},
        {"stop time", m_system->StopVoiceGroup(m_group, 2, nan), kQHSLBadArgument},
        {"fade handle 0 first", m_system->FadeOutVoiceGroup(0, nan), kQHSLNoSuchObject},
        {"fade time", m_system->FadeInVoiceGroup(m_group, -1.0f), kQHSLBadArgument},
        {"unknown group", m_system->SetGroupUserValue(m_group ^ 0x1, 1), kQHSLNoSuchObject},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
}

TEST_F(VoiceGroupTest, MembersRecordEachValueOnceAndOnlyTheKindsItConcerns) {
    CQHSLVoice* memory = Play(kPlain, m_group);
    CQHSLVoice* stream = Play(kStream, m_group);
    CQHSLVoice* outsider = Play(kPlain, 0);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->kind, EQHSLVoiceKind::Stream);

    ASSERT_EQ(m_system->SetGroupLevel(m_group, 0.25f, 0.0f), kQHSLOk);
    EXPECT_EQ(memory->blocks[0].level, 0.25f);
    EXPECT_EQ(stream->blocks[0].dirty & kQHSLVoiceChangeLevel, kQHSLVoiceChangeLevel);
    EXPECT_EQ(outsider->blocks[0].dirty & kQHSLVoiceChangeLevel, 0u);
    memory->blocks[0].dirty = 0; // as the update step leaves it
    ASSERT_EQ(m_system->SetGroupLevel(m_group, 0.25f, 0.0f), kQHSLOk);
    EXPECT_EQ(memory->blocks[0].dirty, 0u); // the same pair again changes nothing

    // Indexed levels belong to stream and code-4 voices; without times every level fades in 0.
    const std::uint32_t indices[] = {1, 4};
    const float levels[] = {0.5f, 0.75f};
    ASSERT_EQ(m_system->SetGroupIndexedLevels(m_group, 2, indices, levels, nullptr), kQHSLOk);
    EXPECT_EQ(stream->indexedLevels.changed, 0x12u);
    EXPECT_EQ(stream->indexedLevels.levels[4], 0.75f);
    EXPECT_EQ(stream->indexedLevels.times[1], 0.0f);
    EXPECT_EQ(memory->indexedLevels.changed, 0u);
    ASSERT_EQ(m_system->SetGroupIndexedLevel(m_group, 3, 0.5f, 1.0f), kQHSLOk);
    EXPECT_EQ(stream->indexedLevels.changed, 0x1au);

    // Sections are written on code-4 voices only; a play limit without force only where none is set.
    ASSERT_EQ(m_system->SetGroupSection(m_group, 2, 3), kQHSLOk);
    EXPECT_EQ(memory->section.changed, 0u);
    ASSERT_EQ(m_system->SetGroupPlayLimit(m_group, 2.0f, 0), kQHSLOk);
    ASSERT_EQ(m_system->SetGroupPlayLimit(m_group, 5.0f, 0), kQHSLOk);
    EXPECT_EQ(memory->blocks[0].playLimit, 2.0f);
    ASSERT_EQ(m_system->SetGroupPlayLimit(m_group, 5.0f, 1), kQHSLOk);
    EXPECT_EQ(stream->blocks[0].playLimit, 5.0f);

    ASSERT_EQ(m_system->SetGroupUserValue(m_group, 0x1234), kQHSLOk);
    EXPECT_EQ(stream->blocks[0].userValue, 0x1234u);
    ASSERT_EQ(m_system->FadeOutVoiceGroup(m_group, 0.5f), kQHSLOk);
    EXPECT_EQ(memory->blocks[0].dirty & (kQHSLVoiceChangeFadeOut | kQHSLVoiceChangeFadeIn),
              kQHSLVoiceChangeFadeOut);
    EXPECT_EQ(memory->blocks[0].fadeTime, 0.5f);
    ASSERT_EQ(m_system->FadeInVoiceGroup(m_group, 0.25f), kQHSLOk);
    EXPECT_EQ(memory->blocks[0].dirty & (kQHSLVoiceChangeFadeOut | kQHSLVoiceChangeFadeIn),
              kQHSLVoiceChangeFadeIn);
    EXPECT_EQ(outsider->blocks[0].dirty & kQHSLVoiceChangeFadeIn, 0u);

    // A group without members answers 0.
    std::uint32_t empty = 0;
    ASSERT_EQ(m_system->CreatePlaySet(0, &empty), kQHSLOk);
    EXPECT_EQ(m_system->SetGroupPan(empty, 0.5f, 0.0f), kQHSLOk);
}

TEST_F(VoiceGroupTest, ABoundGroupReachesTheBankGroupsVoicesUntilItsEntryIsGone) {
    CQHSLVoice* grouped = Play(kGrouped, 0);
    CQHSLVoice* plain = Play(kPlain, 0);
    ASSERT_NE(grouped, nullptr);
    const QHSLGroupEntry* entry = m_system->FindGroupEntry(kBankGroup);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->members.count, 1u);

    std::uint32_t bound = 0;
    ASSERT_EQ(m_system->CreatePlaySetForEntry(kBankGroup, &bound), kQHSLOk);
    ASSERT_EQ(m_system->SetGroupPan(bound, -0.5f, 0.1f), kQHSLOk);
    EXPECT_EQ(grouped->blocks[0].pan, -0.5f);
    EXPECT_EQ(plain->blocks[0].dirty & kQHSLVoiceChangePan, 0u);

    // A fading stop keeps the membership; an immediate one ends it.
    ASSERT_EQ(m_system->StopVoiceGroup(bound, 2, 0.5f), kQHSLOk);
    EXPECT_EQ(entry->members.count, 1u);
    ASSERT_EQ(m_system->StopVoiceGroup(bound, 2, 0.0f), kQHSLOk);
    EXPECT_EQ(entry->members.count, 0u);
    EXPECT_EQ(grouped->groupEntry, nullptr);
    EXPECT_EQ(grouped->blocks[0].stopFade, 0.0f);

    std::uint32_t orphan = 0;
    ASSERT_EQ(m_system->CreatePlaySetForEntry(99, &orphan), kQHSLOk);
    EXPECT_EQ(m_system->SetGroupLevel(orphan, 0.5f, 0.0f), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system->StopVoiceGroup(orphan, 1, 0.0f), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system->AttachMixEntryToGroup(orphan, kMix), kQHSLNoSuchCategory);
}

TEST_F(VoiceGroupTest, MixEntriesAndEmittersAreCountedAndTheLastReleaseFreesAnEmitter) {
    CQHSLVoice* a = Play(kPlain, m_group);
    CQHSLVoice* b = Play(kPlain, m_group);
    QHSLMixEntry* mix = m_system->FindMixEntry(kMix);
    ASSERT_NE(mix, nullptr);
    const std::int32_t before = mix->refCount.load();
    EXPECT_EQ(m_system->AttachMixEntryToGroup(m_group, 0x777), kQHSLBadArgument);
    ASSERT_EQ(m_system->AttachMixEntryToGroup(m_group, kMix), kQHSLOk);
    EXPECT_EQ(a->blocks[0].mixEntry, mix);
    EXPECT_EQ(b->blocks[0].dirty & kQHSLVoiceChangeMixEntry, kQHSLVoiceChangeMixEntry);
    EXPECT_EQ(mix->refCount.load(), before + 2);
    ASSERT_EQ(m_system->AttachMixEntryToGroup(m_group, 0), kQHSLOk);
    EXPECT_EQ(a->blocks[0].mixEntry, nullptr);
    EXPECT_EQ(m_system->FindMixEntry(kMix), mix); // still the bank's: it stays filed

    CQHSLEmitter* first = MakeEmitter();
    CQHSLEmitter* second = MakeEmitter();
    second->scene.ready = false;
    EXPECT_EQ(m_system->SetGroupEmitter(m_group, second->id), kQHSLNoSuchObject);
    second->scene.ready = true;
    ASSERT_EQ(m_system->SetGroupEmitter(m_group, first->id), kQHSLOk);
    EXPECT_EQ(first->refCount.load(), 2);

    QHSL3DAttributes place{};
    place.position[0] = 4.0f;
    ASSERT_EQ(m_system->SetGroupEmitter3D(m_group, 0x1, &place), kQHSLOk);
    EXPECT_EQ(first->scene.position.x, 4.0f);

    const std::uint32_t firstId = first->id;
    ASSERT_EQ(m_system->SetGroupEmitter(m_group, second->id), kQHSLOk);
    EXPECT_EQ(m_system->Emitters().Find(firstId), nullptr); // its last member let go
    EXPECT_EQ(second->refCount.load(), 2);
    ASSERT_EQ(m_system->SetGroupEmitter(m_group, 0), kQHSLOk);
    EXPECT_EQ(b->blocks[0].emitter, nullptr);
}

TEST_F(VoiceGroupTest, AVoiceLeavesItsGroupWhenItStopsAtOnceOrIsReleasedWithStop) {
    CQHSLVoice* a = Play(kPlain, m_group);
    CQHSLVoice* b = Play(kPlain, m_group);
    ASSERT_EQ(Members(m_group), 2u);
    ASSERT_EQ(m_system->StopVoice(a->Handle(), 3, 0.5f), kQHSLOk);
    EXPECT_EQ(Members(m_group), 2u);
    ASSERT_EQ(m_system->StopVoice(a->Handle(), 1, 0.0f), kQHSLOk);
    EXPECT_EQ(Members(m_group), 1u);
    ASSERT_EQ(m_system->ReleaseVoice(b->Handle(), 1), kQHSLOk);
    EXPECT_EQ(Members(m_group), 0u);
}

// The voice queries use the same bank of plain and stream sounds.
using VoiceQueryTest = VoiceGroupTest;

TEST_F(VoiceQueryTest, LevelsEmitterStateSourceAndUserValue) {
    CQHSLVoice* a = Play(kPlain, 0);
    CQHSLVoice* b = Play(kStream, 0);
    ASSERT_NE(b, nullptr);
    a->outputLevel = 11;
    b->outputLevel = 12;
    const std::uint32_t handles[4] = {a->Handle(), b->Handle(), 0, a->Handle()};
    std::uint32_t levels[4] = {};
    QHSLResult error = -9;
    EXPECT_EQ(m_system->GetInstanceLevels(handles, 4, levels, &error), 2u);
    EXPECT_EQ(error, kQHSLOk);
    EXPECT_EQ(levels[1], 12u);
    const std::uint32_t unknown[2] = {a->Handle(), a->Handle() ^ 0x1};
    EXPECT_EQ(m_system->GetInstanceLevels(unknown, 2, levels, &error), 1u);
    EXPECT_EQ(error, kQHSLNoSuchObject);
    std::uint32_t level = 0;
    EXPECT_EQ(m_system->GetInstanceSecondLevel(b->Handle(), &level), kQHSLOk);
    EXPECT_EQ(level, 0u); // only code-4 voices have one

    float record[17];
    std::fill(std::begin(record), std::end(record), 5.0f);
    EXPECT_EQ(m_system->GetInstanceEmitterState(a->Handle(), 0x1f, record), kQHSLNotAttached);
    EXPECT_EQ(record[8], 0.0f);
    EXPECT_EQ(record[16], -1.0f);
    EXPECT_EQ(record[3], 5.0f); // the w lanes are not written
    void* source = nullptr;
    EXPECT_EQ(m_system->GetStreamSource(a->Handle(), &source, 0), kQHSLNoSuchObject); // not a stream voice
    EXPECT_EQ(m_system->GetStreamSource(b->Handle(), &source, 0), kQHSLWrongState);   // no source object yet
    ASSERT_EQ(m_system->SetVoiceUserValue(a->Handle(), 0x77), kQHSLOk);
    std::uint64_t user = 0;
    ASSERT_EQ(m_system->GetInstanceUserPointer(a->Handle(), &user), kQHSLOk);
    EXPECT_EQ(user, 0x77u);
    EXPECT_EQ(m_system->GetInstanceUserPointer(0, &user), kQHSLNoSuchObject);
}

using HostUpdateTest = VoiceGroupTest;

TEST_F(HostUpdateTest, VoicesWalkInOrderAndAnUpdateEndsWhatCannotStart) {
    CQHSLVoice* memory = Play(kPlain, m_group);
    CQHSLVoice* stream = Play(kStream, 0);
    QHSLPlayRequest request;
    request.soundId = kPlain;
    ASSERT_EQ(m_system->Play(&request, nullptr), kQHSLOk); // nobody keeps this one
    const std::uint32_t loose = m_system->NewVoices(EQHSLVoiceKind::Memory).Tail()->Handle();

    std::uint32_t out = 0;
    EXPECT_EQ(m_system->NextInstance(0, nullptr), kQHSLBadArgument);
    ASSERT_EQ(m_system->NextInstance(0, &out), kQHSLOk);
    EXPECT_EQ(out, memory->Handle());
    ASSERT_EQ(m_system->NextInstance(out, &out), kQHSLOk);
    EXPECT_EQ(out, loose);
    ASSERT_EQ(m_system->NextInstance(out, &out), kQHSLOk);
    EXPECT_EQ(out, stream->Handle()); // on to the stream voices
    EXPECT_EQ(m_system->NextInstance(out, &out), kQHSLNoSubEntry);
    EXPECT_EQ(m_system->NextInstance(m_group, &out), kQHSLNoSubEntry); // not a voice handle
    EXPECT_EQ(m_system->NextInstance(memory->Handle() ^ 0x1, &out), kQHSLNoSuchObject);

    // With no track nodes to start, the update ends every queued voice; kept ones wait for their handles.
    ASSERT_EQ(m_system->Update(), kQHSLOk);
    EXPECT_EQ(m_system->FindVoice(loose), nullptr);
    EXPECT_EQ(memory->state, EQHSLVoiceState::Ended);
    EXPECT_EQ(memory->groupLink.owner, nullptr);
    EXPECT_TRUE(m_system->EndedVoices(EQHSLVoiceKind::Stream).Contains(stream));
    ASSERT_EQ(m_system->NextInstance(0, &out), kQHSLOk); // ended voices are still walked
    EXPECT_EQ(out, memory->Handle());
    ASSERT_EQ(m_system->ReleaseVoice(memory->Handle(), 0), kQHSLOk);
    ASSERT_EQ(m_system->ReleaseVoice(stream->Handle(), 0), kQHSLOk);
    EXPECT_EQ(m_system->NextInstance(0, &out), kQHSLNoSubEntry);

    // The scene sweep runs with it.
    const float half[3] = {1, 1, 1};
    std::uint32_t occluder = 0;
    ASSERT_EQ(m_system->CreateOccluderBox(half, 0, &occluder), kQHSLOk);
    ASSERT_EQ(m_system->RetireOccluder(occluder), kQHSLOk);
    ASSERT_EQ(m_system->Update(), kQHSLOk);
    EXPECT_EQ(m_system->Occluders().Find(occluder), nullptr);
}

} // namespace
} // namespace qhgl
