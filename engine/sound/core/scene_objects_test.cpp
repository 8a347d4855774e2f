// Tests of occluders and portals: creation checks and geometry, retirement and the sweep that destroys what
// nothing holds, group membership, portal connections, staged fades, enumeration, and the entry queries and
// set clearing that sit beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

class SceneObjectTest : public ::testing::Test {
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
    std::uint32_t Box() {
        std::uint32_t id = 0;
        EXPECT_EQ(m_system->CreateOccluderBox(m_half, 2, &id), kQHSLOk);
        return id;
    }
    std::uint32_t Group() {
        std::uint32_t id = 0;
        EXPECT_EQ(m_system->CreateOccluderGroup(&id), kQHSLOk);
        return id;
    }
    std::uint32_t Portal() {
        std::uint32_t id = 0;
        EXPECT_EQ(m_system->CreatePortalBox(m_half, &id), kQHSLOk);
        return id;
    }
    QHSLOccluder* Occluder(std::uint32_t id) { return m_system->Occluders().Find(id); }

    const float m_half[3] = {1, 2, 3};
    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    std::vector<std::uint8_t> m_block = std::vector<std::uint8_t>(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
};

TEST_F(SceneObjectTest, CreationChecksItsGeometryAndKeepsIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float nanHalf[3] = {1, nan, 1};
    const QHSLPlaneVertex vertices[3] = {{0, 0}, {1, 0}, {0, 1}};
    const QHSLTriangle triangle[1] = {{0, 1, 2}};
    std::uint32_t id = 0;
    EXPECT_EQ(m_system->CreateOccluderBox(nanHalf, 0, &id), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateOccluderBox(m_half, 0, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateOccluderPrism(1, 2, vertices, 1, triangle, 0, &id), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreatePortalBox(nanHalf, &id), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateOccluderGroup(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_objects.LiveBlocks(), 0u);

    const std::uint32_t changes = m_system->OccluderChanges();
    ASSERT_EQ(m_system->CreateOccluderPrism(2.5f, 3, vertices, 1, triangle, 3, &id), kQHSLOk);
    EXPECT_EQ(id >> 28, 9u);
    EXPECT_EQ(m_system->OccluderChanges(), changes + 1);
    const QHSLOccluder* prism = Occluder(id);
    EXPECT_EQ(prism->kind, EQHSLOccluderKind::Prism);
    EXPECT_EQ(prism->unit.geometry.height, 2.5f);
    EXPECT_EQ(static_cast<const QHSLTriangle*>(prism->unit.geometry.triangles)[0].c, 2u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(prism->unit.geometry.slots)[3 * 48 - 1],
              0u);                    // inside the block
    EXPECT_NE(prism->shape, nullptr); // attributes may be set now
    QHSLOccluderAttributes attributes{};
    attributes.gain = 0.5f;
    EXPECT_EQ(m_system->SetOccluderAttributes(id, 0x2, &attributes), kQHSLOk);
    const std::uint32_t portal = Portal();
    EXPECT_EQ(portal >> 28, 10u);
    EXPECT_EQ(m_system->Portals().Find(portal)->unit.geometry.halfExtents, (QHSLVector4{1, 2, 3, 1}));
}

TEST_F(SceneObjectTest, RetiredObjectsGoAtTheSweepOnceNothingHoldsThem) {
    const std::uint32_t group = Group();
    const std::uint32_t member = Box();
    const std::uint32_t lone = Box();
    EXPECT_EQ(m_system->AddToOccluderGroup(lone, member), kQHSLNoSuchObject); // a box is no group
    ASSERT_EQ(m_system->AddToOccluderGroup(group, member), kQHSLOk);
    EXPECT_EQ(m_system->AddToOccluderGroup(group, member), kQHSLAlreadyAttached);
    EXPECT_EQ(m_system->AddToOccluderGroup(group, group), kQHSLAlreadyAttached);
    EXPECT_EQ(Occluder(member)->parent, Occluder(group));
    EXPECT_EQ(Occluder(group)->unit.refCount.load(), 2);

    ASSERT_EQ(m_system->RetireOccluder(member), kQHSLOk);
    EXPECT_EQ(m_system->RetireOccluder(member), kQHSLNoSuchObject);
    ASSERT_EQ(m_system->RetireOccluder(lone), kQHSLOk);
    ASSERT_NE(Occluder(lone), nullptr); // findable until the sweep
    m_system->SweepScene();
    EXPECT_EQ(Occluder(lone), nullptr);
    ASSERT_NE(Occluder(member), nullptr);                                           // still in its group
    EXPECT_EQ(m_system->RemoveFromOccluderGroup(group, member), kQHSLNoSuchObject); // retired
    // Retiring the group destroys it at the next sweep and lets the member go; the member follows.
    ASSERT_EQ(m_system->RetireOccluder(group), kQHSLOk);
    m_system->SweepScene();
    EXPECT_EQ(Occluder(group), nullptr);
    EXPECT_EQ(Occluder(member)->parent, nullptr);
    m_system->SweepScene();
    EXPECT_EQ(Occluder(member), nullptr);
    EXPECT_EQ(m_objects.LiveBlocks(), 0u);

    const std::uint32_t other = Group();
    const std::uint32_t joined = Box();
    ASSERT_EQ(m_system->AddToOccluderGroup(other, joined), kQHSLOk);
    EXPECT_EQ(m_system->RemoveFromOccluderGroup(other, Box()), kQHSLWrongState); // not its member
    ASSERT_EQ(m_system->RemoveFromOccluderGroup(other, joined), kQHSLOk);
    EXPECT_EQ(Occluder(joined)->unit.refCount.load(), 1);
}

TEST_F(SceneObjectTest, PortalsConnectAndADestroyedPortalLetsEveryOccluderGo) {
    const std::uint32_t a = Box();
    const std::uint32_t b = Box();
    const std::uint32_t portal = Portal();
    const std::uint32_t changes = m_system->PortalChanges();
    ASSERT_EQ(m_system->ConnectPortal(a, portal, 1), kQHSLOk);
    EXPECT_EQ(m_system->ConnectPortal(a, portal, 1), kQHSLAlreadyAttached);
    ASSERT_EQ(m_system->ConnectPortal(b, portal, 0), kQHSLOk);
    EXPECT_EQ(m_system->PortalChanges(), changes + 2);
    EXPECT_EQ(m_system->Portals().Find(portal)->unit.refCount.load(), 3);
    ASSERT_EQ(m_system->DisconnectPortal(b, portal), kQHSLOk);
    EXPECT_EQ(m_system->DisconnectPortal(b, portal), kQHSLWrongState); // a failed disconnect counts nothing
    EXPECT_EQ(m_system->PortalChanges(), changes + 3);

    ASSERT_EQ(m_system->RetirePortal(portal), kQHSLOk);
    EXPECT_EQ(m_system->ConnectPortal(b, portal, 0), kQHSLNoSuchObject);
    m_system->SweepScene();
    EXPECT_EQ(m_system->Portals().Find(portal), nullptr);
    EXPECT_EQ(Occluder(a)->portals.count, 0u);
}

TEST_F(SceneObjectTest, FadesStageSamplesAndTheSweepLatchesThem) {
    m_system->SetOutputSampleRate(48000);
    const std::uint32_t occluder = Box();
    const std::uint32_t portal = Portal();
    EXPECT_EQ(m_system->FadeInOccluder(occluder, std::numeric_limits<float>::quiet_NaN()), kQHSLBadArgument);
    EXPECT_EQ(m_system->FadeOutOccluder(occluder, -0.5f), kQHSLBadArgument);
    EXPECT_EQ(m_system->FadeInOccluder(occluder, -0.0f), kQHSLOk);
    ASSERT_EQ(m_system->FadeInPortal(portal, 0.25f), kQHSLOk);
    const QHSLSceneUnit& unit = m_system->Portals().Find(portal)->unit;
    EXPECT_EQ(unit.stagedMask, 0x1u);
    EXPECT_EQ(unit.stagedSamples, 12000u);
    ASSERT_EQ(m_system->FadeOutPortal(portal, std::numeric_limits<float>::infinity()), kQHSLOk);
    EXPECT_EQ(unit.stagedMask, 0x2u);
    ASSERT_EQ(m_system->FadeOutOccluder(occluder, 0.0f), kQHSLOk);
    m_system->SweepScene();
    EXPECT_EQ(Occluder(occluder)->unit.level, 0.0f); // a fade of no time takes effect at once
    EXPECT_EQ(Occluder(occluder)->unit.seenLive, 1u);
    ASSERT_EQ(m_system->RetireOccluder(occluder), kQHSLOk);
    EXPECT_EQ(m_system->FadeInOccluder(occluder, 1.0f), kQHSLNoSuchObject);
}

TEST_F(SceneObjectTest, EnumerationFollowsCreationOrderOverLiveObjects) {
    std::uint32_t out = 0;
    EXPECT_EQ(m_system->NextOccluder(0, nullptr, nullptr, nullptr, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->NextOccluder(0, &out, nullptr, nullptr, nullptr), kQHSLNoSuchObject);
    const std::uint32_t first = Box();
    const std::uint32_t retired = Box();
    const std::uint32_t last = Group();
    ASSERT_EQ(m_system->RetireOccluder(retired), kQHSLOk);
    std::uint32_t kind = 0;
    float record[16] = {};
    std::uint8_t state = 9;
    ASSERT_EQ(m_system->NextOccluder(0, &out, &kind, record, &state), kQHSLOk);
    EXPECT_EQ(out, first);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(record[7], 0.0f);  // the position's w is not written
    EXPECT_EQ(record[12], 1.0f); // the scale's x
    EXPECT_EQ(state, 0u);        // not swept yet
    ASSERT_EQ(m_system->NextOccluder(first, &out, &kind, nullptr, nullptr), kQHSLOk);
    EXPECT_EQ(out, last); // the retired one is skipped
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(m_system->NextOccluder(last, &out, nullptr, nullptr, nullptr), kQHSLNoSubEntry);
    EXPECT_EQ(m_system->NextPortal(0, &out, nullptr, nullptr, nullptr), kQHSLNoSuchObject);
}

TEST_F(SceneObjectTest, StateAndGeometryReadBackForLiveObjects) {
    const QHSLPlaneVertex vertices[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const QHSLTriangle halves[2] = {{0, 1, 2}, {0, 2, 3}};
    std::uint32_t prism = 0;
    ASSERT_EQ(m_system->CreateOccluderPrism(3.0f, 4, vertices, 2, halves, 0, &prism), kQHSLOk);
    float height = 0.0f;
    std::uint32_t n = 4;
    std::uint32_t m = 2;
    QHSLPlaneVertex vOut[4] = {};
    QHSLTriangle tOut[2] = {};
    ASSERT_EQ(m_system->GetOccluderPrism(prism, &height, &n, vOut, &m, tOut), kQHSLOk);
    EXPECT_EQ(height, 3.0f);
    EXPECT_EQ(vOut[2].y, 2.0f);
    EXPECT_EQ(tOut[1].c, 3u);
    float half[3] = {};
    EXPECT_EQ(m_system->GetOccluderBox(prism, half), kQHSLNoSuchObject); // not a box
    const std::uint32_t box = Box();
    ASSERT_EQ(m_system->GetOccluderBox(box, half), kQHSLOk);
    EXPECT_EQ(half[2], 3.0f);

    QHSLOccluderAttributes attributes{};
    attributes.regionMask = 0x5;
    attributes.gain = 0.5f;
    ASSERT_EQ(m_system->SetOccluderAttributes(box, 0x3, &attributes), kQHSLOk);
    float record[16] = {};
    ASSERT_EQ(m_system->GetOccluderState(box, 0x1 | 0x2 | 0x40, record), kQHSLOk);
    std::uint32_t region = 0;
    std::memcpy(&region, &record[0], 4);
    EXPECT_EQ(region, 0x5u);
    EXPECT_EQ(record[1], 0.5f);
    EXPECT_EQ(record[12], 1.0f); // the scale's x
    ASSERT_EQ(m_system->RetireOccluder(box), kQHSLOk);
    EXPECT_EQ(m_system->GetOccluderState(box, 0x1, record), kQHSLNoSuchObject);

    const std::uint32_t portal = Portal();
    ASSERT_EQ(m_system->GetPortalBox(portal, half), kQHSLOk);
    EXPECT_EQ(half[1], 2.0f);
    record[4] = 9.0f;
    record[7] = 9.0f;
    ASSERT_EQ(m_system->GetPortalState(portal, 0x4, record), kQHSLOk);
    EXPECT_EQ(record[4], 0.0f); // the position's x
    EXPECT_EQ(record[7], 9.0f); // its w is not written
    float a = -1.0f;
    float b = -1.0f;
    ASSERT_EQ(m_system->GetPointOcclusion(0, m_half, &a, &b), kQHSLOk);
    EXPECT_EQ(a, 1.0f);
    ASSERT_EQ(m_system->GetPointOcclusion(1, m_half, &a, &b), kQHSLOk);
    EXPECT_EQ(a, 0.0f);
    ASSERT_EQ(m_system->GetPathOcclusion(m_half, m_half, &a, &b), kQHSLOk);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST_F(SceneObjectTest, EntryQueriesAndSetClearing) {
    test::CQHSRBankWriter mixing(kQHSRMixingBank);
    const std::vector<std::uint8_t> image = mixing.AddGroup(5, 0).Build();
    CQHSLBank* bank = nullptr;
    ASSERT_EQ(m_system->LoadBank(image.data(), static_cast<std::uint32_t>(image.size()), &bank, nullptr),
              kQHSLOk);
    EXPECT_EQ(m_system->IsGroupEntryLoaded(5), kQHSLOk);
    EXPECT_EQ(m_system->IsGroupEntryLoaded(6), kQHSLNotRegistered);
    EXPECT_EQ(m_system->IsSoundEntryLoaded(5), kQHSLNotRegistered);

    EXPECT_EQ(m_system->ClearMuteSet(), kQHSLOk); // empty
    ASSERT_EQ(m_system->SetSoundSolo(3, 1), kQHSLOk);
    ASSERT_EQ(m_system->SetSoundSolo(4, 1), kQHSLOk);
    ASSERT_EQ(m_system->SetSoundMute(3, 1), kQHSLOk);
    ASSERT_EQ(m_system->ClearSoloSet(), kQHSLOk);
    std::uint8_t in = 1;
    ASSERT_EQ(m_system->IsSoundSolo(4, &in), kQHSLOk);
    EXPECT_EQ(in, 0u);
    ASSERT_EQ(m_system->IsSoundMute(3, &in), kQHSLOk);
    EXPECT_EQ(in, 1u);
}

} // namespace
} // namespace qhgl
