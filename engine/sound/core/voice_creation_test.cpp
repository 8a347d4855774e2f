// Tests of voice creation: request checks, the sizing dry run over track trees (selector modes, explicit
// picks, seeds repeated by the builder), switch and variant resolution, the code-4 size rule, handles and
// filing, and definitions whose tables lie outside their chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/random_value.h"
#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CQHSRBankWriter;
using test::CQHSRChunk;
using test::CTestSoundHeap;

void Put(Bytes& bytes, std::uint32_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) {
        bytes.resize(offset + 4);
    }
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Two memory leaves (576 and 528 bytes with one port and channel figure 2) under a 280-byte selector.
constexpr std::uint32_t kLeafA = 576;
constexpr std::uint32_t kLeafB = 528;
constexpr std::uint32_t kSelector = 280;

Bytes SelectorTree(std::uint32_t mode, std::uint32_t stored = 0xffffffff) {
    Bytes node(96, 0);
    Put(node, 0, 0x29feb963);
    Put(node, 12, mode << 16);
    Put(node, 16, 2);
    Put(node, 20, 96);
    Put(node, 88, stored);
    Put(node, 96, 104);       // leaf A
    Put(node, 100, 104 + 64); // leaf B
    Bytes leafA(64, 0);
    Put(leafA, 0, 0x82a1d288);
    Bytes leafB(16, 0);
    Put(leafB, 0, 0x51ca6808);
    node.insert(node.end(), leafA.begin(), leafA.end());
    node.insert(node.end(), leafB.begin(), leafB.end());
    return node;
}

CQHSRChunk SoundWithTree(std::uint32_t id, const Bytes& tree) {
    CQHSRChunk chunk(kQHSRChunkSoundA, 48);
    chunk.Word(8, id);
    const std::uint32_t at = chunk.Append(tree);
    chunk.Array(32, 36, {at});
    return chunk;
}

class VoiceCreationTest : public ::testing::Test {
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
    void Load(CQHSRBankWriter& writer) {
        m_image = writer.Build();
        CQHSLBank* bank = nullptr;
        ASSERT_EQ(
            m_system->LoadBank(m_image.data(), static_cast<std::uint32_t>(m_image.size()), &bank, nullptr),
            kQHSLOk);
    }
    QHSLResult Play(const QHSLPlayRequest& request, std::uint32_t* handle = nullptr) {
        return m_system->Play(&request, handle);
    }

    CTestSoundHeap m_heap;
    CTestSoundHeap m_objects;
    std::vector<std::uint8_t> m_block = std::vector<std::uint8_t>(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    Bytes m_image;
};

TEST_F(VoiceCreationTest, SelectorModesDecideTheTrackMemory) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(1, SelectorTree(0)));    // all children
    writer.Add(SoundWithTree(2, SelectorTree(2, 1))); // the stored child
    writer.Add(SoundWithTree(3, SelectorTree(5)));    // no mode: nothing to play
    writer.Add(SoundWithTree(4, SelectorTree(4, 0))); // never the previous pick
    writer.Add(SoundWithTree(5, SelectorTree(1)));    // at random, or the request's index
    Load(writer);
    struct Case {
        std::uint32_t sound;
        std::uint32_t flags;
        std::int32_t index;
        QHSLResult result;
        std::uint32_t trackBytes;
    };
    for (const Case& c :
         {Case{1, 0, -1, kQHSLOk, kSelector + kLeafA + kLeafB}, Case{2, 0, -1, kQHSLOk, kSelector + kLeafB},
          Case{3, 0, -1, kQHSLNotFound, 0}, Case{4, 0, -1, kQHSLOk, kSelector + kLeafB},
          Case{5, kQHSLPlayIndex, 3, kQHSLOk, kSelector + kLeafB},
          Case{1, kQHSLPlayIndex, 0, kQHSLOk, kSelector + kLeafA + kLeafB}}) {
        QHSLPlayRequest request;
        request.soundId = c.sound;
        request.flags = c.flags;
        request.index = c.index;
        std::uint32_t handle = 0;
        ASSERT_EQ(Play(request, &handle), c.result) << c.sound;
        if (c.result == kQHSLOk) {
            const CQHSLVoice* voice = m_system->FindVoice(handle);
            ASSERT_NE(voice, nullptr);
            EXPECT_EQ(voice->trackBytes, c.trackBytes) << c.sound;
            EXPECT_EQ(voice->blockSize, kQHSLMemoryVoiceFixed + 1 + c.trackBytes);
            EXPECT_EQ(m_objects.GetAllocatedSize(const_cast<CQHSLVoice*>(voice)), voice->blockSize);
        }
    }
}

TEST_F(VoiceCreationTest, RandomPicksRepeatFromTheSameSeedAndTheBuilderLeavesTheSeedWhereSizingDid) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(5, SelectorTree(1)));
    Load(writer);
    const QHSLChunkView chunk = QHSLViewOf(m_system->FindSoundEntry(5));
    std::set<std::uint32_t> seen;
    for (std::uint64_t i = 1; i < 40; ++i) {
        const std::uint64_t seed = i * 0x9e3779b97f4a7c15ull;
        std::uint64_t dry = seed;
        const std::uint32_t expected =
            QHSLSizeTrackMemory(chunk, EQHSLVoiceKind::Memory, 0, {1, 2, false, -1}, &dry);
        m_system->SetSeed(seed);
        QHSLPlayRequest request;
        request.soundId = 5;
        std::uint32_t handle = 0;
        ASSERT_EQ(Play(request, &handle), kQHSLOk);
        EXPECT_EQ(m_system->FindVoice(handle)->trackBytes, expected);
        EXPECT_EQ(m_system->Seed(), dry);
        seen.insert(expected);
    }
    EXPECT_EQ(seen, (std::set<std::uint32_t>{kSelector + kLeafA, kSelector + kLeafB}));
}

TEST(TrackSizing, ModeFourAlternatesBetweenTwoChildren) {
    for (std::uint32_t previous : {0u, 1u}) {
        CQHSRChunk chunk = SoundWithTree(4, SelectorTree(4, previous));
        const Bytes bytes = chunk.Bytes();
        std::uint64_t seed = 77;
        const std::uint32_t size =
            QHSLSizeTrackMemory({bytes.data(), static_cast<std::uint32_t>(bytes.size())},
                                EQHSLVoiceKind::Memory, 0, {1, 2, false, -1}, &seed);
        EXPECT_EQ(size, kSelector + (previous == 0 ? kLeafB : kLeafA));
    }
}

TEST(TrackSizing, WeightedPicksFollowTheWeights) {
    // Weight 0 on the first child: the second is always taken.
    const std::uint8_t weights[8] = {0, 0, 0, 0, 5, 0, 0, 0};
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        std::uint64_t s = seed;
        EXPECT_EQ(QHSLWeightedPick(&s, 2, 5, weights), 1u);
        s = seed;
        EXPECT_EQ(QHSLWeightedPickExcept(&s, 2, 5, weights, 0), 1u);
    }
}

TEST(TrackSizing, TablesOutsideTheChunkAndRunawayTreesGiveNothing) {
    const Bytes good = SoundWithTree(1, SelectorTree(0)).Bytes();
    auto size = [](const Bytes& bytes) {
        std::uint64_t seed = 1;
        return QHSLSizeTrackMemory({bytes.data(), static_cast<std::uint32_t>(bytes.size())},
                                   EQHSLVoiceKind::Memory, 0, {1, 2, false, -1}, &seed);
    };
    ASSERT_EQ(size(good), kSelector + kLeafA + kLeafB);
    // Every cut of the definition refuses instead of reading past it.
    for (std::uint32_t cut = 48; cut < good.size(); ++cut) {
        Bytes truncated(good.begin(), good.begin() + cut);
        Put(truncated, 4, cut);
        truncated.resize(cut);
        EXPECT_EQ(size(truncated), 0u) << cut;
    }
    // Far offsets in the track list and the child table.
    Bytes farTrack = good;
    Put(farTrack, 48, 0xfffffff0);
    EXPECT_EQ(size(farTrack), 0u);
    Bytes farChild = good;
    Put(farChild, 48 + 4 + 96, 0x7fffffff); // the selector's first child
    EXPECT_EQ(size(farChild), 0u);

    // A chain of lists whose two children share the next list: the walk doubles per level and is cut off.
    Bytes chain(48, 0);
    Put(chain, 0, kQHSRChunkSoundA);
    Put(chain, 32, 1);
    Put(chain, 36, 44);
    Put(chain, 44, 48);
    for (int level = 0; level < 40; ++level) {
        Bytes list(44, 0);
        Put(list, 0, 0x22c97bd2);
        Put(list, 16, 2);
        Put(list, 20, 36);
        Put(list, 36, 44);
        Put(list, 40, 44);
        chain.insert(chain.end(), list.begin(), list.end());
    }
    Put(chain, 4, static_cast<std::uint32_t>(chain.size()));
    EXPECT_EQ(size(chain), 0u);
}

TEST_F(VoiceCreationTest, SwitchSoundsPlayTheMatchingCaseOrTheDefault) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(10, SelectorTree(0)));
    writer.Add(SoundWithTree(11, SelectorTree(2, 0)));
    CQHSRChunk switchChunk(kQHSRChunkSoundC, 40);
    switchChunk.Word(8, 20).Word(12, 0x10000).Word(16, 0).Word(20, 10).Word(24, 0);
    switchChunk.Array(28, 32, {7, 11, 0}, 3);
    writer.Add(switchChunk);
    Load(writer);
    struct Case {
        std::uint32_t flags;
        std::uint32_t value;
        std::uint32_t sound;
    };
    for (const Case& c : {Case{kQHSLPlaySwitch, 7, 11}, Case{kQHSLPlaySwitch, 8, 10}, Case{0, 7, 10}}) {
        QHSLPlayRequest request;
        request.soundId = 20;
        request.flags = c.flags;
        request.switchValue = c.value;
        std::uint32_t handle = 0;
        ASSERT_EQ(Play(request, &handle), kQHSLOk);
        EXPECT_EQ(m_system->FindVoice(handle)->sound->id, c.sound) << c.value;
    }
}

TEST_F(VoiceCreationTest, RequestsOutOfRangeAndUnknownNamesCreateNothing) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(1, SelectorTree(0)));
    Load(writer);
    auto with = [](auto change) {
        QHSLPlayRequest request;
        request.soundId = 1;
        change(request);
        return request;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        QHSLPlayRequest request;
        QHSLResult result;
    };
    const Case cases[] = {
        {with([](auto& r) { r.pan = -1.5f; }), kQHSLBadArgument},
        {with([](auto& r) { r.volume = 3.0f; }), kQHSLBadArgument},
        {with([](auto& r) { r.volume = 3.0f, r.flags = kQHSLPlayAnyVolume; }), kQHSLOk},
        {with([&](auto& r) { r.volume = nan, r.flags = kQHSLPlayAnyVolume; }), kQHSLBadArgument},
        {with([](auto& r) { r.lowPass = 10.0f; }), kQHSLBadArgument},
        {with([](auto& r) { r.highPass = 23501.0f; }), kQHSLBadArgument},
        {with([](auto& r) { r.levels[7] = 1.5f; }), kQHSLOk},
        {with([](auto& r) { r.levels[7] = 1.5f, r.flags = kQHSLPlayLevels; }), kQHSLBadArgument},
        {with([](auto& r) { r.startValue = -0.5f, r.flags = kQHSLPlayStartValue; }), kQHSLBadArgument},
        {with([](auto& r) { r.mixEntryId = 99; }), kQHSLBadArgument},
        {with([](auto& r) { r.emitterId = 3; }), kQHSLBadArgument},
        {with([](auto& r) { r.soundId = 2; }), kQHSLNotFound},
    };
    const std::int32_t loaderReference = m_system->FindSoundEntry(1)->refCount.load();
    std::uint32_t created = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Play(c.request), c.result) << c.request.pan << " " << c.request.volume;
        created += c.result == kQHSLOk ? 1 : 0;
    }
    EXPECT_EQ(m_system->NewVoices(EQHSLVoiceKind::Memory).Count(), created);
    EXPECT_EQ(m_objects.LiveBlocks(), created);
    EXPECT_EQ(m_system->FindSoundEntry(1)->refCount.load(),
              loaderReference + static_cast<std::int32_t>(created));
}

TEST_F(VoiceCreationTest, HandlesNameTheKindAndTheVoiceKeepsItsRequest) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(1, SelectorTree(0)));
    Load(writer);
    QHSLPlayRequest request;
    request.soundId = 1;
    request.lowPass = 500.0f;
    request.flags = kQHSLPlaySelectionMask;
    request.extraValue = 0x30;
    std::uint32_t kept = 0;
    ASSERT_EQ(Play(request, &kept), kQHSLOk);
    ASSERT_EQ(Play(request), kQHSLOk);
    EXPECT_EQ(kept >> 28, 2u);
    const CQHSLVoice* voice = m_system->FindVoice(kept);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->stateFlags & kQHSLVoiceHandleKept, kQHSLVoiceHandleKept);
    EXPECT_EQ(voice->request.lowPass, 0.0f); // low-pass filters are off in this system
    EXPECT_EQ(voice->selectionMask, 0x30u);
    EXPECT_EQ(voice->request.index, -1);
    EXPECT_EQ(m_system->NewVoices(EQHSLVoiceKind::Memory).Head(), voice);
    EXPECT_EQ(m_system->FindVoice((kept & 0x0fffffff) | 0x30000000), nullptr);
    EXPECT_EQ(m_system->FindVoice(kept & 0x0fffffff), nullptr);
    // No room for the voice: nothing filed, and the seed is as before.
    m_system->SetSeed(5);
    m_objects.FailAfter(0);
    EXPECT_EQ(Play(request), kQHSLOutOfMemory);
    EXPECT_EQ(m_system->Seed(), 5u);
    m_objects.FailAfter(-1);
    EXPECT_EQ(m_system->NewVoices(EQHSLVoiceKind::Memory).Count(), 2u);
}

TEST(TrackSizing, CodeFourVoicesSizeByTheirCounts) {
    Bytes chunk(56, 0);
    Put(chunk, 0, kQHSRChunkSequence);
    Put(chunk, 4, 56);
    Put(chunk, 24, 2);
    Put(chunk, 32, 3);
    Put(chunk, 36, 5);
    struct Case {
        std::uint32_t flags;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{0, 1752 + 464 + 96 + 2}, Case{0x2, 1752 + 464 + 96 + 2 + 24},
                          Case{0x8, 1752 + 464 + 96 + 2 + 24 + 20}}) {
        Put(chunk, 12, c.flags);
        std::uint32_t size = 0;
        ASSERT_EQ(QHSLCode4VoiceSize({chunk.data(), 56}, 2, &size), kQHSLOk);
        EXPECT_EQ(size, c.expected) << c.flags;
    }
    Put(chunk, 24, 0);
    std::uint32_t size = 0;
    EXPECT_EQ(QHSLCode4VoiceSize({chunk.data(), 56}, 2, &size), kQHSLInvalidBank);
    Put(chunk, 0, kQHSRChunkSoundA);
    EXPECT_EQ(QHSLCode4VoiceSize({chunk.data(), 56}, 2, &size), kQHSLWrongState);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(VoiceDisposal, EveryReferenceIsDroppedOnceAndSharedEntriesGoWithTheLast) {
    CTestSoundHeap heap;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(1, SelectorTree(0)));
    const Bytes image = writer.Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);
    const std::uint32_t baseline = heap.LiveBlocks();

    QHSLPlayRequest request;
    request.soundId = 1;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_EQ(system->Play(&request, &first), kQHSLOk);
    ASSERT_EQ(system->Play(&request, &second), kQHSLOk);
    CQHSLVoice* a = system->FindVoice(first);
    CQHSLVoice* b = system->FindVoice(second);
    EXPECT_EQ(a->ChildLeaves(b), -4);

    // A run-time mix entry held by both blocks of the first voice only.
    QHSLResult result = kQHSLOk;
    auto* mix = new (heap.Allocate(sizeof(QHSLMixEntry), 8, true, &result)) QHSLMixEntry;
    mix->refCount = 2;
    a->blocks[0].mixEntry = mix;
    a->blocks[1].mixEntry = mix;
    // One emitter held by both voices.
    CQHSLEmitter emitter;
    emitter.refCount = 2;
    a->blocks[0].emitter = &emitter;
    b->emitter = &emitter;
    const std::int32_t soundReferences = system->FindSoundEntry(1)->refCount.load();
    EXPECT_EQ(heap.LiveBlocks(), baseline + 3);

    DestroySystem(system, nullptr);
    EXPECT_EQ(emitter.refCount.load(), 0);
    EXPECT_EQ(emitter.listLinks.prev, nullptr);
    EXPECT_EQ(soundReferences, 3);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

// The update by ids commits only the voices named and held: a queued one ends as one that could not start
// and waits for its handle; unnamed voices, released handles and ids of nothing are passed over.
TEST_F(VoiceCreationTest, UpdatingNamedObjectsCommitsOnlyThoseHeld) {
    CQHSRBankWriter writer(kQHSRSoundBank);
    writer.Add(SoundWithTree(4, SelectorTree(4)));
    Load(writer);
    QHSLPlayRequest request;
    request.soundId = 4;
    std::uint32_t named = 0;
    std::uint32_t other = 0;
    ASSERT_EQ(Play(request, &named), kQHSLOk);
    ASSERT_EQ(Play(request, &other), kQHSLOk);
    EXPECT_EQ(m_system->UpdateObjects(0, nullptr), kQHSLOk);
    const std::uint32_t ids[] = {0, named, 0x90000001, named};
    EXPECT_EQ(m_system->UpdateObjects(4, ids), kQHSLOk);
    EXPECT_EQ(m_system->FindVoice(named)->state, EQHSLVoiceState::Ended);
    EXPECT_EQ(m_system->FindVoice(other)->state, EQHSLVoiceState::Created);
    EXPECT_EQ(m_system->EndedVoices(EQHSLVoiceKind::Memory).Count(), 1u);
    EXPECT_EQ(m_system->NewVoices(EQHSLVoiceKind::Memory).Count(), 1u);
}

} // namespace
} // namespace qhgl
