// Tests of replacing the main bank while the system runs: filing the current one, replacing it (old entries
// gone, stamp updated, every voice gone), refusals, and the mixer thread started again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MainBank(std::uint32_t group, std::uint32_t stamp) {
    Bytes leaf(64, 0);
    const std::uint32_t tag = 0x82a1d288;
    std::memcpy(leaf.data(), &tag, 4);
    return test::CQHSRBankWriter(kQHSRMixingBank).Stamp(stamp).AddGroup(group, 0).Build();
}

TEST(SoundMainBankReset, FilesReplacesAndRestartsTheMixerThread) {
    test::CTestSoundHeap heap;
    const Bytes first = MainBank(5, 0x11);
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.mainBank = first.data();
    desc.mainBankSize = static_cast<std::uint32_t>(first.size());
    Bytes block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    ASSERT_EQ(system->StartUpdateThread(), kQHSLOk);
    EXPECT_EQ(system->FindGroupEntry(5), nullptr); // copied, not filed yet

    // Without an image the current main bank is filed, and the mixer thread runs.
    ASSERT_EQ(system->ApplyConfigurationBank(nullptr, 0), kQHSLOk);
    EXPECT_NE(system->FindGroupEntry(5), nullptr);
    EXPECT_EQ(system->StatusStamp(), 0x11u);
    EXPECT_EQ(system->StartCommitThread(), kQHSLAlreadyDone);
    EXPECT_TRUE(system->IsSuspended()); // no output runs

    // A sound of another bank plays; the replacement takes every voice away and files the new bank.
    Bytes leaf(64, 0);
    const std::uint32_t tag = 0x82a1d288;
    std::memcpy(leaf.data(), &tag, 4);
    test::CQHSRChunk sound(kQHSRChunkSoundA, 48);
    sound.Word(8, 1).Array(32, 36, {sound.Append(leaf)});
    const Bytes sounds = test::CQHSRBankWriter(kQHSRSoundBank).Add(sound).Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(system->LoadBank(sounds.data(), static_cast<std::uint32_t>(sounds.size()), &bank, nullptr),
              kQHSLOk);
    QHSLPlayRequest request;
    request.soundId = 1;
    std::uint32_t handle = 0;
    ASSERT_EQ(system->Play(&request, &handle), kQHSLOk);
    const Bytes second = MainBank(6, 0x22);
    ASSERT_EQ(system->ApplyConfigurationBank(second.data(), static_cast<std::uint32_t>(second.size())),
              kQHSLOk);
    EXPECT_EQ(system->FindVoice(handle), nullptr);
    EXPECT_EQ(system->FindGroupEntry(5), nullptr);
    EXPECT_NE(system->FindGroupEntry(6), nullptr);
    EXPECT_EQ(system->StatusStamp(), 0x22u);

    // A header the loader refuses: the old main bank is gone and the refusal is returned.
    Bytes broken = MainBank(7, 0x33);
    broken[8] = 2;
    EXPECT_EQ(system->ApplyConfigurationBank(broken.data(), static_cast<std::uint32_t>(broken.size())),
              kQHSLBadVersion);
    EXPECT_EQ(system->FindGroupEntry(6), nullptr);
    EXPECT_EQ(system->StartCommitThread(), kQHSLOk); // the failed reset left it stopped
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    EXPECT_EQ(system->StopUpdateThread(), kQHSLOk);
    DestroySystem(system, nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl
