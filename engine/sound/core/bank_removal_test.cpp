// Tests of taking a bank's entries out while voices play: the ended voices and their handles, voices of
// another bank's entry under the same id, mix entries and group memberships held into a mixing bank, filing
// the bank again, and the refusals; detaching a bank's reader; and suspension, which ends voices alike.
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

// One leaf; a stream sound (mode word 0x10000) gets a stream leaf.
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

class BankRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
    }
    void TearDown() override {
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    }
    CQHSLBank* Load(const Bytes& image) {
        CQHSLBank* bank = nullptr;
        EXPECT_EQ(m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
                  kQHSLOk);
        return bank;
    }
    CQHSLVoice* Play(std::uint32_t sound, bool keep, std::uint32_t group = 0,
                     EQHSLVoiceKind kind = EQHSLVoiceKind::Memory) {
        QHSLPlayRequest request;
        request.soundId = sound;
        request.voiceGroupId = group;
        std::uint32_t handle = 0;
        EXPECT_EQ(m_system->Play(&request, keep ? &handle : nullptr), kQHSLOk);
        if (!keep) {
            handle = m_system->NewVoices(kind).Tail()->Handle();
        }
        return m_system->FindVoice(handle);
    }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Bytes m_block = Bytes(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
};

TEST_F(BankRemovalTest, VoicesOfTheBankEndAndKeptHandlesWaitUntilReleased) {
    CQHSRBankWriter first(kQHSRSoundBank);
    first.Add(LeafSound(1));
    const Bytes firstImage = first.Build();
    CQHSRBankWriter second(kQHSRSoundBank);
    second.Add(LeafSound(1)).Add(LeafSound(3));
    const Bytes secondImage = second.Build();
    CQHSLBank* earlier = Load(firstImage);
    CQHSLVoice* older = Play(1, true); // the first bank's entry
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(m_system->LoadOverrideBank(secondImage.data(), static_cast<std::uint32_t>(secondImage.size()),
                                         &bank, nullptr),
              kQHSLOk);
    CQHSLVoice* kept = Play(1, true); // the override's entry of the same id
    CQHSLVoice* loose = Play(3, false);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->sound->bank, bank);
    const std::uint32_t keptHandle = kept->Handle();
    const std::uint32_t looseHandle = loose->Handle();

    ASSERT_EQ(m_system->UnloadBank(bank), kQHSLOk);
    EXPECT_EQ(bank->Flags() & CQHSLBank::kFlagRegistered, 0u);
    EXPECT_EQ(bank->EntryBlock(), nullptr);
    EXPECT_EQ(m_system->FindSoundEntryInBank(1, bank), nullptr);
    EXPECT_EQ(m_system->FindSoundEntry(1)->bank, earlier); // the earlier bank's entry is found again

    EXPECT_EQ(older->state, EQHSLVoiceState::Created); // the other bank's voice plays on
    ASSERT_EQ(m_system->FindVoice(keptHandle), kept);
    EXPECT_EQ(kept->state, EQHSLVoiceState::Ended);
    EXPECT_NE(kept->stateFlags & kQHSLVoiceDetached, 0u);
    EXPECT_TRUE(m_system->EndedVoices(EQHSLVoiceKind::Memory).Contains(kept));
    EXPECT_EQ(m_system->FindVoice(looseHandle), nullptr); // nobody held it: disposed of

    // Releasing the kept handle disposes of the ended voice.
    const std::uint32_t before = m_objects.LiveBlocks();
    ASSERT_EQ(m_system->ReleaseVoice(keptHandle, 0), kQHSLOk);
    EXPECT_EQ(m_system->FindVoice(keptHandle), nullptr);
    EXPECT_EQ(m_objects.LiveBlocks(), before - 1);

    // Unregistered once: a second time is refused, and the bank can be filed again.
    EXPECT_EQ(m_system->UnloadBank(bank), kQHSLNotRegistered);
    ASSERT_EQ(m_system->LoadBank(bank), kQHSLOk);
    EXPECT_NE(m_system->FindSoundEntryInBank(1, bank), nullptr);
}

TEST_F(BankRemovalTest, HoldersOfAMixingBanksEntriesLetGoBeforeTheyGo) {
    CQHSRBankWriter sounds(kQHSRSoundBank);
    sounds.Add(LeafSound(1, 5));
    const Bytes soundImage = sounds.Build();
    CQHSRBankWriter mixing(kQHSRMixingBank);
    mixing.AddMix(6, {}, {}).AddGroup(5, 0);
    const Bytes mixImage = mixing.Build();
    Load(soundImage);
    CQHSLBank* bank = Load(mixImage);
    std::uint32_t group = 0;
    ASSERT_EQ(m_system->CreatePlaySetForEntry(5, &group), kQHSLOk);
    CQHSLVoice* voice = Play(1, true);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(m_system->SetVoiceMixEntry(voice->Handle(), 6), kQHSLOk);
    ASSERT_NE(voice->blocks[0].mixEntry, nullptr);
    EXPECT_EQ(voice->entryLink.owner, &m_system->FindGroupEntry(5)->members);
    voice->blocks[0].dirty = 0;

    ASSERT_EQ(m_system->UnloadBank(bank), kQHSLOk);
    EXPECT_EQ(voice->blocks[0].mixEntry, nullptr);
    EXPECT_EQ(voice->blocks[0].dirty, kQHSLVoiceChangeMixEntry);
    EXPECT_EQ(voice->entryLink.owner, nullptr);
    EXPECT_EQ(voice->groupEntry, nullptr);
    EXPECT_EQ(m_system->FindMixEntry(6), nullptr);
    EXPECT_EQ(voice->state, EQHSLVoiceState::Created); // its sound is another bank's
    EXPECT_EQ(m_system->SetGroupLevel(group, 0.5f, 0.0f), kQHSLNoSuchCategory);
    // The voice goes at teardown without reaching into the removed entries (asan watches).
}

TEST_F(BankRemovalTest, RefusalsLeaveTheBankAsItWas) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(LeafSound(1));
    const Bytes image = writer.Build();
    CQHSLBank* bank = Load(image);
    EXPECT_EQ(m_system->UnloadBank(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->UnloadBank(reinterpret_cast<CQHSLBank*>(m_block.data())), kQHSLBadArgument);

    // A header the removal cannot walk: the bank stays registered with its entries.
    std::uint8_t* header = bank->MutableImage();
    header[8] = 2;
    EXPECT_EQ(m_system->UnloadBank(bank), kQHSLBadVersion);
    header[8] = 1;
    header[0] ^= 0xff;
    EXPECT_EQ(m_system->UnloadBank(bank), kQHSLInvalidBank);
    header[0] ^= 0xff;
    EXPECT_NE(m_system->FindSoundEntry(1), nullptr);
    EXPECT_EQ(m_system->UnloadBank(bank), kQHSLOk);
}

// Suspension ends voices the same way the removal does.
using SuspensionTest = BankRemovalTest;

TEST_F(SuspensionTest, EveryVoiceEndsAndTheMixerThreadStops) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(LeafSound(1));
    const Bytes image = writer.Build();
    Load(image);
    ASSERT_EQ(m_system->StartUpdateThread(), kQHSLOk);
    ASSERT_EQ(m_system->StartCommitThread(), kQHSLOk);
    CQHSLVoice* kept = Play(1, true);
    CQHSLVoice* fading = Play(1, true);
    const std::uint32_t looseHandle = Play(1, false)->Handle();
    ASSERT_EQ(m_system->FadeOutVoice(fading->Handle(), 1.0f), kQHSLOk);

    // Without force, a system not yet suspended stops nothing that plays.
    ASSERT_EQ(m_system->SuspendHighLevel(false), kQHSLOk);
    EXPECT_EQ(kept->state, EQHSLVoiceState::Created);
    EXPECT_TRUE(m_system->IsSuspended());
    EXPECT_EQ(m_system->StartCommitThread(), kQHSLOk); // it had been stopped

    // Once suspended even without force everything ends but a voice fading out.
    ASSERT_EQ(m_system->SuspendHighLevel(false), kQHSLOk);
    EXPECT_EQ(fading->state, EQHSLVoiceState::Created);
    EXPECT_EQ(kept->state, EQHSLVoiceState::Ended);
    EXPECT_EQ(m_system->FindVoice(looseHandle), nullptr);

    // The slot parks the update thread, ends the rest and lets the thread go on.
    ASSERT_EQ(m_system->StartCommitThread(), kQHSLOk);
    ASSERT_EQ(m_system->Suspend(), kQHSLOk);
    EXPECT_EQ(fading->state, EQHSLVoiceState::Ended);
    EXPECT_TRUE(m_system->EndedVoices(EQHSLVoiceKind::Memory).Contains(fading));
    ASSERT_EQ(m_system->ReleaseVoice(kept->Handle(), 0), kQHSLOk); // an ended voice goes with its handle
    EXPECT_EQ(m_system->StopCommitThread(), kQHSLNoOutput);        // nothing left to stop
    EXPECT_EQ(m_system->StopUpdateThread(), kQHSLOk);
}

class CountedSource final : public IQHSLDataSource {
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

TEST_F(BankRemovalTest, DetachingTheReaderEndsTheStreamVoicesOnly) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(LeafSound(1)).Add(LeafSound(2, 0, 0x10000));
    const Bytes image = writer.Build();
    CQHSLBank* bank = Load(image);
    CountedSource source;
    IQHSLDataSource* handedBack = nullptr;
    EXPECT_EQ(m_system->DetachReader(bank, &handedBack), kQHSLNotRegistered); // nothing attached
    ASSERT_EQ(m_system->AttachReader(bank, &source), kQHSLOk);
    ASSERT_EQ(source.refs, 2u);

    CQHSLVoice* memory = Play(1, true);
    CQHSLVoice* kept = Play(2, true, 0, EQHSLVoiceKind::Stream);
    CQHSLVoice* loose = Play(2, false, 0, EQHSLVoiceKind::Stream);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->kind, EQHSLVoiceKind::Stream);
    const std::uint32_t looseHandle = loose->Handle();

    EXPECT_EQ(m_system->DetachReader(nullptr, &handedBack), kQHSLBadArgument);
    ASSERT_EQ(m_system->DetachReader(bank, &handedBack), kQHSLOk);
    EXPECT_EQ(handedBack, &source);
    EXPECT_EQ(source.refs, 1u);
    EXPECT_EQ(bank->DataSource(), nullptr);
    EXPECT_EQ(memory->state, EQHSLVoiceState::Created);
    EXPECT_TRUE(m_system->EndedVoices(EQHSLVoiceKind::Stream).Contains(kept));
    EXPECT_EQ(m_system->FindVoice(looseHandle), nullptr);
    EXPECT_EQ(m_system->DetachReader(bank, nullptr), kQHSLNotRegistered);

    // A null receiver still detaches and releases.
    ASSERT_EQ(m_system->AttachReader(bank, &source), kQHSLOk);
    ASSERT_EQ(m_system->DetachReader(bank, nullptr), kQHSLOk);
    EXPECT_EQ(source.refs, 1u);
}

} // namespace
} // namespace qhgl
