// Tests of the voice parameter operations: checks and results, recording with change bits, the mask
// selection, counted mix entries and emitters replaced and released, and the 3D attributes of a voice's
// emitter.
#include <gtest/gtest.h>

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

void Put(Bytes& bytes, std::uint32_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) {
        bytes.resize(offset + 4);
    }
    std::memcpy(bytes.data() + offset, &value, 4);
}

// One memory leaf as the sound's only track.
CQHSRChunk LeafSound(std::uint32_t id) {
    Bytes leaf(64, 0);
    Put(leaf, 0, 0x82a1d288);
    CQHSRChunk chunk(kQHSRChunkSoundA, 48);
    chunk.Word(8, id);
    const std::uint32_t at = chunk.Append(leaf);
    chunk.Array(32, 36, {at});
    return chunk;
}

class VoiceParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
        CQHSRBankWriter writer(kQHSRSoundBank);
        writer.Add(LeafSound(1));
        m_image = writer.Build();
        CQHSLBank* bank = nullptr;
        ASSERT_EQ(
            m_system->LoadBank(m_image.data(), static_cast<std::uint32_t>(m_image.size()), &bank, nullptr),
            kQHSLOk);
        CQHSRBankWriter mixing(kQHSRMixingBank);
        mixing.AddMix(6, {}, {});
        m_mixImage = mixing.Build();
        ASSERT_EQ(m_system->LoadBank(m_mixImage.data(), static_cast<std::uint32_t>(m_mixImage.size()), &bank,
                                     nullptr),
                  kQHSLOk);
    }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }
    CQHSLVoice* Play(std::uint32_t selection, std::uint32_t* handle, bool keep = true) {
        QHSLPlayRequest request;
        request.soundId = 1;
        request.secondLevel = 0.5f;
        request.flags = kQHSLPlaySelectionMask;
        request.extraValue = selection;
        EXPECT_EQ(m_system->Play(&request, keep ? handle : nullptr), kQHSLOk);
        if (!keep) {
            *handle = m_system->NewVoices(EQHSLVoiceKind::Memory).Tail()->Handle();
        }
        return m_system->FindVoice(*handle);
    }
    CQHSLEmitter* MakeEmitter() {
        auto* emitter = new (m_system->AllocateObjectMemory(sizeof(CQHSLEmitter))) CQHSLEmitter;
        emitter->id = MakeHandle(m_system->Emitters(), emitter, EQHSLHandleKind::Emitter);
        emitter->scene.ready = true;
        m_system->Emitters().Insert(emitter);
        return emitter;
    }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    Bytes m_image;
    Bytes m_mixImage;
};

TEST(VoiceSelection, ModesOnTheSelectionMask) {
    struct Case {
        std::uint32_t voice, mode, mask;
        bool selected;
    };
    const Case cases[] = {
        {0x30, 0, 0x10, true},  {0x30, 0, 0x01, false}, {0x30, 1, 0x30, true}, {0x30, 1, 0x31, false},
        {0x30, 2, 0x31, true},  {0x30, 2, 0x30, false}, {0x30, 3, 0x03, true}, {0x30, 3, 0x13, false},
        {0x30, 4, 0x30, true},  {0x30, 4, 0x10, false}, {0x30, 5, 0x10, true}, {0x30, 5, 0x30, false},
        {0x30, 6, 0x30, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QHSLVoiceSelected(c.voice, c.mode, c.mask), c.selected) << c.mode << " " << c.mask;
    }
}

TEST_F(VoiceParametersTest, ValuesAreCheckedAndRecordedOnceWithTheirChangeBits) {
    std::uint32_t handle = 0;
    CQHSLVoice* voice = Play(0, &handle);
    ASSERT_NE(voice, nullptr);
    QHSLVoiceParamBlock& block = voice->blocks[0];
    EXPECT_EQ(block.level, 0.5f); // from the request's second level
    EXPECT_EQ(block.playLimit, -1.0f);
    block.dirty = 0;

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(m_system->SetVoiceLevel(handle, 1.5f, 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system->SetVoiceLevel(handle, 0.5f, nan), kQHSLBadArgument);
    EXPECT_EQ(block.dirty, 0u);
    EXPECT_EQ(m_system->SetVoiceLevel(0, 0.5f, 0.0f), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->SetVoiceLevel(handle ^ 0x1, 0.5f, 0.0f), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->SetVoiceLevel(handle, 0.25f, inf), kQHSLOk);
    EXPECT_EQ(block.dirty, kQHSLVoiceChangeLevel);
    block.dirty = 0;
    EXPECT_EQ(m_system->SetVoiceLevel(handle, 0.25f, inf), kQHSLOk); // the same pair: no change
    EXPECT_EQ(block.dirty, 0u);
    EXPECT_EQ(m_system->SetVoiceLevel(handle, 0.25f, 1.0f), kQHSLOk); // a new time alone
    EXPECT_EQ(block.dirty, kQHSLVoiceChangeLevel);

    EXPECT_EQ(m_system->SetVoiceLowPass(handle, 10.0f, 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system->SetVoiceLowPass(handle, 23500.0f, 0.0f), kQHSLOk);
    EXPECT_EQ(m_system->SetVoiceHighPass(handle, 0.0f, 0.5f), kQHSLOk);
    EXPECT_EQ(m_system->SetVoicePan(handle, -1.5f, 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system->SetVoicePan(handle, -1.0f, 0.0f), kQHSLOk);
    EXPECT_EQ(block.lowPass, 23500.0f);
    EXPECT_EQ(block.highPassTime, 0.5f);
    EXPECT_EQ(block.pan, -1.0f);

    // A memory voice has no indexed levels; a listed index twice is refused.
    EXPECT_EQ(m_system->SetVoiceIndexedLevel(handle, 3, 0.5f, 0.0f), kQHSLOk);
    EXPECT_EQ(voice->indexedLevels.changed, 0u);
    const std::uint32_t twice[2] = {3, 3};
    const float levels[2] = {0.5f, 0.5f};
    EXPECT_EQ(m_system->SetVoiceIndexedLevels(handle, 2, twice, levels, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->SetVoiceSection(handle, 0, 1), kQHSLBadArgument);

    EXPECT_EQ(m_system->SetVoicePlayLimit(handle, 2.0f, 0), kQHSLOk);
    EXPECT_EQ(m_system->SetVoicePlayLimit(handle, 3.0f, 0), kQHSLOk); // a limit is set: kept
    EXPECT_EQ(block.playLimit, 2.0f);
    EXPECT_EQ(m_system->SetVoicePlayLimit(handle, 3.0f, 1), kQHSLOk);
    EXPECT_EQ(block.playLimit, 3.0f);
    EXPECT_EQ(m_system->SetVoiceUserValue(handle, 77), kQHSLOk);
    EXPECT_EQ(block.userValue, 77u);

    // A voice whose handle the caller did not keep cannot be addressed by it.
    std::uint32_t dropped = 0;
    Play(0, &dropped, false);
    EXPECT_EQ(m_system->SetVoiceLevel(dropped, 0.5f, 0.0f), kQHSLNoSuchObject);
}

TEST_F(VoiceParametersTest, MaskOperationsReachTheSelectedVoicesOnly) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    CQHSLVoice* first = Play(0x30, &a);
    CQHSLVoice* second = Play(0x01, &b, false); // kept or not does not matter here
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_system->SetVoiceLevelByMask(0, 0x10, 0.125f, 0.0f), kQHSLOk);
    EXPECT_EQ(first->blocks[0].level, 0.125f);
    EXPECT_EQ(second->blocks[0].level, 0.5f);
    EXPECT_EQ(m_system->SetVoicePanByMask(5, 0x30, 0.5f, 0.0f), kQHSLOk);
    EXPECT_EQ(first->blocks[0].pan, 0.0f);
    EXPECT_EQ(second->blocks[0].pan, 0.5f);
    EXPECT_EQ(m_system->SetVoiceLevelByMask(0, 0x10, 2.0f, 0.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system->SetVoiceMixEntryByMask(0, 0xff, 99), kQHSLBadArgument); // names nothing
    EXPECT_EQ(m_system->SetVoiceMixEntryByMask(0, 0xff, 6), kQHSLOk);
    QHSLMixEntry* mix = m_system->FindMixEntry(6);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(first->blocks[0].mixEntry, mix);
    EXPECT_EQ(second->blocks[0].mixEntry, mix);
    EXPECT_EQ(m_system->SetVoiceMixEntry(a, 0), kQHSLOk);
    EXPECT_EQ(first->blocks[0].mixEntry, nullptr);
    EXPECT_EQ(m_system->SetVoiceMixEntry(a, 99), kQHSLBadArgument);
}

TEST_F(VoiceParametersTest, EmittersAreCountedReplacedAndReleasedWithTheirLastReference) {
    std::uint32_t handle = 0;
    CQHSLVoice* voice = Play(0, &handle);
    ASSERT_NE(voice, nullptr);
    QHSL3DAttributes place{};
    place.position[0] = 3.0f;
    EXPECT_EQ(m_system->SetVoiceEmitter3D(handle, 0x1, &place), kQHSLNoMapping); // no emitter yet
    place.position[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(m_system->SetVoiceEmitter3D(handle, 0x1, &place), kQHSLBadArgument);
    place.position[1] = 0.0f;

    CQHSLEmitter* emitter = MakeEmitter();
    EXPECT_EQ(m_system->SetVoiceEmitter(handle, emitter->id ^ 0x10), kQHSLNoSuchObject);
    ASSERT_EQ(m_system->SetVoiceEmitter(handle, emitter->id), kQHSLOk);
    EXPECT_EQ(voice->blocks[0].emitter, emitter);
    EXPECT_EQ(emitter->refCount.load(), 1);
    ASSERT_EQ(m_system->SetVoiceEmitter3D(handle, 0x1, &place), kQHSLOk);
    EXPECT_EQ(emitter->scene.position.x, 3.0f);
    EXPECT_EQ(emitter->scene.dirty & 0x1, 0x1u);

    // Taking the emitter away drops its last reference: it leaves the tree and its memory goes back.
    const std::uint32_t id = emitter->id;
    ASSERT_EQ(m_system->SetVoiceEmitter(handle, 0), kQHSLOk);
    EXPECT_EQ(voice->blocks[0].emitter, nullptr);
    EXPECT_EQ(m_system->Emitters().Find(id), nullptr);

    CQHSLEmitter* shared = MakeEmitter();
    std::uint32_t other = 0;
    Play(0x2, &other);
    ASSERT_EQ(m_system->SetVoiceEmitterByMask(4, 0x2, shared->id), kQHSLOk);
    EXPECT_EQ(shared->refCount.load(), 1);
    const std::uint32_t sharedId = shared->id;
    ASSERT_EQ(m_system->SetVoiceEmitterByMask(4, 0x2, 0), kQHSLOk);
    EXPECT_EQ(m_system->Emitters().Find(sharedId), nullptr);
}

TEST(VoiceStopCommand, PendingCommandsMerge) {
    struct Case {
        std::uint32_t pendingMode;
        float pendingTime;
        std::uint32_t mode;
        float time;
        std::uint32_t mergedMode;
        float mergedTime;
    };
    const Case cases[] = {
        {3, 1.0f, 1, 5.0f, 1, 0.0f},                              // an immediate end replaces a fade
        {1, 0.0f, 2, 0.0f, 1, 0.0f},                              // and is never replaced
        {3, 1.0f, 6, 0.0f, 8, 1.0f},                              // mode 6 turns a fade into its ending form
        {0, 0.0f, 6, 0.0f, 6, 0.0f}, {3, 1.0f, 0, 0.0f, 3, 1.0f}, // a plain release adds nothing
        {3, 1.0f, 2, 0.5f, 2, 0.5f},                              // a shorter fade wins
        {3, 1.0f, 2, 2.0f, 3, 1.0f},                              // a longer one does not
    };
    for (const Case& c : cases) {
        QHSLVoiceParamBlock block;
        QHSLMergeStopCommand(block, c.pendingMode, c.pendingTime);
        EXPECT_EQ(block.dirty, kQHSLVoiceChangeStop);
        QHSLMergeStopCommand(block, c.mode, c.time);
        EXPECT_EQ(block.stopMode, c.mergedMode) << c.pendingMode << " " << c.mode;
        EXPECT_EQ(block.stopFade, c.mergedTime) << c.pendingMode << " " << c.mode;
    }
}

TEST_F(VoiceParametersTest, StopsReachTheirVoicesAndImmediateOnesEndMemberships) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    CQHSLVoice* first = Play(0x1, &a);
    CQHSLVoice* second = Play(0x2, &b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_system->StopVoice(a, 3, -1.0f), kQHSLBadArgument);
    EXPECT_EQ(m_system->StopVoice(a, 0, -1.0f), kQHSLOk); // the time of a plain release is not read
    EXPECT_EQ(m_system->StopVoice(0, 1, 0.0f), kQHSLNoSuchObject);
    EXPECT_EQ(first->blocks[0].dirty & kQHSLVoiceChangeStop, kQHSLVoiceChangeStop);

    QHSLGroupEntry group;
    second->groupEntry = &group;
    EXPECT_EQ(m_system->StopVoicesByMask(0, 0x2, 2, 0.5f), kQHSLOk); // fading: memberships stay
    EXPECT_EQ(second->groupEntry, &group);
    EXPECT_EQ(m_system->StopVoicesByMask(0, 0x2, 2, 0.0f), kQHSLOk); // immediate
    EXPECT_EQ(second->groupEntry, nullptr);
    EXPECT_EQ(second->blocks[0].stopFade, 0.0f);

    EXPECT_EQ(m_system->StopVoicesBySound(2, 1, 0.0f), kQHSLOk); // no voice of sound 2
    EXPECT_EQ(first->blocks[0].stopMode, 0u);
    EXPECT_EQ(m_system->StopVoicesBySound(1, 1, 0.0f), kQHSLOk);
    EXPECT_EQ(first->blocks[0].stopMode, 1u);

    EXPECT_EQ(m_system->StopVoicesByBank(nullptr, 1, 0.0f), kQHSLBadArgument);
    CQHSLBank* stranger = reinterpret_cast<CQHSLBank*>(&group);
    EXPECT_EQ(m_system->StopVoicesByBank(stranger, 1, 0.0f), kQHSLBadArgument);
    CQHSLBank* bank = first->sound->bank;
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(m_system->StopVoicesByBank(bank, 4, 0.25f), kQHSLOk);
    EXPECT_EQ(m_system->StopAllVoices(7, std::numeric_limits<float>::quiet_NaN()), kQHSLBadArgument);
    std::uint32_t c = 0;
    CQHSLVoice* third = Play(0x4, &c);
    ASSERT_EQ(m_system->StopVoice(c, 2, 0.5f), kQHSLOk);
    EXPECT_EQ(m_system->StopAllVoices(6, 0.0f), kQHSLOk);
    EXPECT_EQ(third->blocks[0].stopMode, 7u); // the pending fade in its ending form
    EXPECT_EQ(first->blocks[0].stopMode, 1u);
}

TEST_F(VoiceParametersTest, FadeRequestsExcludeEachOtherAndReleasedHandlesAreGone) {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    CQHSLVoice* first = Play(0x1, &a);
    CQHSLVoice* second = Play(0x2, &b);
    EXPECT_EQ(m_system->FadeOutVoice(a, -0.5f), kQHSLBadArgument);
    EXPECT_EQ(m_system->FadeOutVoice(a, std::numeric_limits<float>::infinity()), kQHSLOk);
    EXPECT_EQ(first->blocks[0].dirty & (kQHSLVoiceChangeFadeOut | kQHSLVoiceChangeFadeIn),
              kQHSLVoiceChangeFadeOut);
    EXPECT_EQ(m_system->FadeInVoice(a, 0.5f), kQHSLOk);
    EXPECT_EQ(first->blocks[0].dirty & (kQHSLVoiceChangeFadeOut | kQHSLVoiceChangeFadeIn),
              kQHSLVoiceChangeFadeIn);
    EXPECT_EQ(first->blocks[0].fadeTime, 0.5f);
    EXPECT_EQ(m_system->FadeOutVoicesByMask(0, 0x2, 0.25f), kQHSLOk);
    EXPECT_EQ(second->blocks[0].dirty & kQHSLVoiceChangeFadeOut, kQHSLVoiceChangeFadeOut);
    EXPECT_EQ(first->blocks[0].dirty & kQHSLVoiceChangeFadeOut, 0u);

    EXPECT_EQ(m_system->ReleaseVoice(0x10000001, 0), kQHSLNoSuchObject); // no voice kind
    EXPECT_EQ(m_system->ReleaseVoice(a, 1), kQHSLOk);
    EXPECT_EQ(first->blocks[0].stopMode, 1u);
    EXPECT_EQ(m_system->ReleaseVoice(a, 0), kQHSLNoSuchObject); // the handle is no longer the caller's
    EXPECT_EQ(m_system->FadeOutVoice(a, 0.0f), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->ReleaseAllVoices(), kQHSLOk);
    EXPECT_EQ(m_system->SetVoiceLevel(b, 0.5f, 0.0f), kQHSLNoSuchObject);
}

} // namespace
} // namespace qhgl
