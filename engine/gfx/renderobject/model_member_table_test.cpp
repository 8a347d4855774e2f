// Tests of a grouped placeable's member draw table (fade classes, part selections, group masks, the block's
// records) and of the material-group binding lookup of a "Model" payload.
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderobject/model_displayset.h"
#include "engine/gfx/renderobject/model_members.h"
#include "engine/gfx/renderobject/model_part_views.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

// A display set that answers fixed counts per group.
class CFixedCounts final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                        std::uint32_t* count) const override {
        *entries = nullptr;
        *count = group < 3 ? counts[group] : 0u;
    }
    std::uint32_t counts[3] = {4, 2, 1};
};

// Three parts with group counts (2, 1, 0), (3, 0, 1) and (1, 2, 0).
class CParts final : public IModelPartsTableView {
public:
    std::uint32_t GetPartCount() const override { return 3; }
    void GetPartWords(std::uint32_t part, std::uint32_t* c, std::uint32_t* e) const override {
        static const std::uint32_t counts[3] = {2 | 1 << 10, 3 | 1 << 20, 1 | 2 << 10};
        static const std::uint32_t ends[3] = {1 | 1 << 10, 3 | 1 << 10, 4 | 2 << 10};
        *c = counts[part];
        *e = ends[part];
    }
};
CParts g_parts;
const IModelPartsTableView* ReadParts(void*) {
    return &g_parts;
}

struct S_MEMBER {
    CObject object;
    CObject display;
    float fade = 1.0f;
    std::uint32_t flags = 0;
    std::uint64_t partMask = 0;
    std::uint32_t groupMask = 0x7;
    CJointTreeBinding* binding = nullptr;
};

class CMembers final : public IModelMemberPlaceables {
public:
    explicit CMembers(std::size_t n) : members(n), references(n), pointers(n) {
        for (std::size_t i = 0; i < n; ++i) {
            members[i].object.m_instance = &members[i];
            references[i].m_target.store(&members[i].object);
            pointers[i] = &references[i];
        }
        SetModelMemberPlaceables(this);
    }
    ~CMembers() override { SetModelMemberPlaceables(nullptr); }
    S_MODEL_MEMBER_GROUP Group() const { return {std::uint32_t(pointers.size()), pointers.data()}; }

    static S_MEMBER& Of(const CObject* m) { return *static_cast<S_MEMBER*>(m->m_instance); }
    std::uint32_t GetStateWord(const CObject*) const override { return kMemberActive; }
    std::uint32_t GetFlagWord(const CObject* m) const override { return Of(m).flags; }
    CObject* GetModelObject(const CObject* m) const override { return &Of(m).display; }
    CObject* GetDestructionObject(const CObject*) const override { return nullptr; }
    CObject* GetLevelMember(const CObject*, CObject*) const override { return nullptr; }
    CJointTreeBinding* GetJointTreeBinding(const CObject* m) const override { return Of(m).binding; }
    std::uint32_t GetVisibilityWord(const CObject*) const override { return 0; }
    bool GetWorldBounds(CObject*, CEngine*, qhgl::S_AABB*) override { return false; }
    std::uint32_t* GetPendingWaitWord(CObject*) override { return nullptr; }
    std::int32_t GetWaitHoldField(const CObject*) const override { return -1; }
    void RunDrawUpdate(CObject*, void*, CEngine*, void*, const std::uint64_t*) override {}
    void ClearCachedDistances(CObject*) override {}
    void ResetAttachedPlaceables(CObject*, std::int32_t, std::int32_t) override {}
    void GetPartMask(const CObject* m, std::uint64_t mask[4]) const override {
        mask[0] = Of(m).partMask;
        mask[1] = mask[2] = mask[3] = 0;
    }
    std::uint32_t GetGroupMask(const CObject* m, std::uint32_t g) const override {
        return Of(m).groupMask >> g & 1u;
    }
    float GetFadeValue(const CObject* m) const override { return Of(m).fade; }

    std::vector<S_MEMBER> members;
    std::vector<CObjectReference> references;
    std::vector<CObjectReference*> pointers;
};

class MemberDrawTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_readers.partsTable = &ReadParts;
        SetModelResourceReaders(&m_readers);
        m_model.m_partsModelGroupTable = &g_parts;
    }
    void TearDown() override { SetModelResourceReaders(nullptr); }

    qhgl::test::CTestAllocator m_heap;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
    S_MODEL_RESOURCE_READERS m_readers{};
    CModelDisplayset m_model;
    CFixedCounts m_fixed;
};

TEST_F(MemberDrawTableTest, FadeValuesSortMembersIntoOpaqueFadingHiddenAndBeyond) {
    CMembers members(5);
    const float fades[5] = {1.0f, 0.5f, 1.5f, 0.0f, 0.00001f};
    for (std::uint32_t i = 0; i < 5; ++i) {
        members.members[i].display.m_instance = &m_fixed;
        members.members[i].fade = fades[i];
    }
    S_MEMBER_DRAW_TABLE table;
    std::uint32_t beyond = 9;
    ASSERT_TRUE(BuildMemberDrawTable(&m_engine, members.Group(), &table, 1, 1, 1, &beyond));
    EXPECT_EQ(beyond, 1u);
    ASSERT_EQ(table.memberCount, 2u);
    // Opaque (4, 2, 1) and fading, whose opaque entries draw blended: (0, 6, 1).
    EXPECT_EQ(table.totals[0], 4u);
    EXPECT_EQ(table.totals[1], 8u);
    EXPECT_EQ(table.totals[2], 2u);
    EXPECT_EQ(table.records[0].drawWord, kMemberDrawGroup0 | kMemberDrawGroup1 | kMemberDrawGroup2);
    EXPECT_EQ(table.records[1].drawWord,
              kMemberDrawFading | kMemberDrawGroup1 | kMemberDrawGroup2 | 1u << kMemberDrawIndexShift);
    EXPECT_EQ(table.records[1].member, &members.members[1].object);
    EXPECT_EQ(table.payloads[1], &m_fixed);
    EXPECT_EQ(table.records[1].parts, nullptr);
    EXPECT_EQ(table.records[0].marks[0], -1);
    EXPECT_EQ(table.records[0].marks[1], 0);
    EXPECT_EQ(table.records[0].marks[2], -1);
    EXPECT_EQ(static_cast<std::uint8_t*>(table.records[1].scratch[1]) -
                  static_cast<std::uint8_t*>(table.records[0].scratch[0]),
              96);
    ReleaseMemberDrawTable(&m_engine, &table);
    EXPECT_EQ(table.block, nullptr);
    EXPECT_EQ(m_heap.GetUsedBlockCount(), 0u);
}

TEST_F(MemberDrawTableTest, PartialMembersKeepTheirSelectionAndWholeOnesTheirOwnCounts) {
    CMembers members(3);
    for (S_MEMBER& m : members.members) {
        m.display.m_instance = &m_model;
    }
    members.members[0].partMask = 0x5; // parts 0 and 2: (3, 3, 0)
    members.members[1].partMask = 0x7; // every part: the payload's own counts (none without model data)
    members.members[2].partMask = 0x2; // part 1 while fading: (0, 3, 1)
    members.members[2].fade = 0.5f;
    members.members[2].groupMask = 0x3; // its group-2 entries are not asked for
    S_MEMBER_DRAW_TABLE table;
    std::uint32_t beyond = 0;
    ASSERT_TRUE(BuildMemberDrawTable(&m_engine, members.Group(), &table, 1, 1, 1, &beyond));
    ASSERT_EQ(table.memberCount, 3u);
    EXPECT_EQ(table.totals[0], 3u);
    EXPECT_EQ(table.totals[1], 6u);
    EXPECT_EQ(table.totals[2], 0u);

    const S_MEMBER_DRAW_PARTS* parts = table.records[0].parts;
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->mask[0], 0x5u);
    EXPECT_EQ(parts->counts[0], 3u);
    EXPECT_EQ(parts->counts[1], 3u);
    EXPECT_EQ(parts->extraCount, 4u);
    EXPECT_EQ(parts->totalCount, 6u);
    EXPECT_EQ(table.records[1].parts, nullptr);
    ASSERT_NE(table.records[2].parts, nullptr);
    EXPECT_EQ(table.records[2].parts->extraCount, 0u);
    EXPECT_EQ(table.records[2].drawWord & (kMemberDrawFading | kMemberDrawGroup2), kMemberDrawFading);
    ReleaseMemberDrawTable(&m_engine, &table);
}

TEST_F(MemberDrawTableTest, DissolveModelsHideBelowTheirOwnThresholdAndNeverFade) {
    m_model.m_featureFlags = kModelFeatureDissolve | kModelFeatureShaderFlag2000;
    CMembers members(2);
    CJointTreeBinding binding;
    const std::uint8_t header[8] = {0, 0, 0, 0, 3, 0, 0, 0};
    binding.m_skeletonHeader = header;
    members.members[0].fade = 0.02f;
    members.members[1].fade = 0.5f;
    members.members[1].binding = &binding;
    for (S_MEMBER& m : members.members) {
        m.display.m_instance = &m_model;
        m.partMask = 0x1;
    }
    S_MEMBER_DRAW_TABLE table;
    std::uint32_t beyond = 0;
    ASSERT_TRUE(BuildMemberDrawTable(&m_engine, members.Group(), &table, 1, 1, 1, &beyond));
    ASSERT_EQ(table.memberCount, 1u);
    EXPECT_EQ(table.records[0].drawWord,
              kMemberDrawDoubledSkeleton | kMemberDrawDissolve | kMemberDrawGroup0 | kMemberDrawGroup1);
    EXPECT_EQ(table.skeletonCount, 6u);
    EXPECT_EQ(table.records[0].parts->extraCount, 4u);
    ReleaseMemberDrawTable(&m_engine, &table);
}

TEST_F(MemberDrawTableTest, RefusesAnEmptyGroupAndAFailedBlock) {
    S_MEMBER_DRAW_TABLE table;
    std::uint32_t beyond = 7;
    EXPECT_FALSE(BuildMemberDrawTable(&m_engine, S_MODEL_MEMBER_GROUP{}, &table, 1, 1, 1, &beyond));
    EXPECT_EQ(beyond, 0u);

    CMembers members(1);
    members.members[0].display.m_instance = &m_fixed;
    m_heap.FailAfter(1); // the counting scratch is granted, the block refused
    EXPECT_FALSE(BuildMemberDrawTable(&m_engine, members.Group(), &table, 1, 1, 1, &beyond));
    EXPECT_EQ(table.memberCount, 0u);
    EXPECT_EQ(table.block, nullptr);
    EXPECT_EQ(m_heap.GetUsedBlockCount(), 0u);
}

TEST(MaterialGroupBinding, LooksUpTheMappedGroupsObjectAndWord) {
    S_RENDER_RESOURCE resource{};
    CRenderValueHandle handle;
    handle.m_value = &resource;
    CObject bound;
    bound.m_instance = &handle;
    CObject empty;
    // Two groups of two objects and two words; group 1 (1-based) maps to stored group 1, group 2 is unmapped.
    CObject* objects[4] = {nullptr, nullptr, &empty, &bound};
    const std::uint64_t words[4] = {10, 11, 12, 13};
    const std::uint16_t slots[3][2] = {{1, 0}, {0, 1}, {2, 0}};
    const std::uint16_t remap[3] = {1, 0xffff, 0};
    S_MATERIAL_GROUP_BINDINGS bindings;
    bindings.groupCount = 3;
    bindings.slotCount = 3;
    bindings.slots = slots;
    bindings.remap = remap;
    bindings.objectsPerGroup = 2;
    bindings.wordsPerGroup = 2;
    bindings.objectCount = 4;
    bindings.objects = objects;
    bindings.wordCount = 4;
    bindings.words = words;
    CModelDisplayset model;
    model.m_materialGroupBindings = &bindings;

    S_RENDER_RESOURCE* value = nullptr;
    std::uint64_t word = 0;
    ASSERT_TRUE(GetMaterialGroupBinding(nullptr, &model, 1, 0, &value, &word));
    EXPECT_EQ(value, &resource);
    EXPECT_EQ(word, 12u);

    struct S_CASE {
        std::uint32_t group, slot;
    };
    // Group 0; past the groups; unmapped; past the slots; an object without a payload; no object at all
    // (stored group 0); an index past the objects.
    const S_CASE refused[] = {{0, 0}, {4, 0}, {2, 0}, {1, 3}, {1, 1}, {3, 0}, {1, 2}};
    for (const S_CASE& c : refused) {
        value = nullptr;
        word = 99;
        EXPECT_FALSE(GetMaterialGroupBinding(nullptr, &model, c.group, c.slot, &value, &word))
            << c.group << "/" << c.slot;
        EXPECT_EQ(word, 99u);
    }
    model.m_materialGroupBindings = nullptr;
    EXPECT_FALSE(GetMaterialGroupBinding(nullptr, &model, 1, 0, &value, &word));
}

} // namespace
} // namespace wexo::impl_qhgl
