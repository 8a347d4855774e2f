// Group lists: membership rules of the three list types and the begin, continue and end reports of
// touching pairs across world frames.
#include "engine/physics/collision/collision_group_table.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/collision/collision_world.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class CEventLog final : public ICollisionGroupCallback {
public:
    void OnGroupPair(const S_COLLISION_GROUP_LIST*, CCollisionObject*, CCollisionObject*, s64 n,
                     const void* output) override {
        m_events.push_back(n);
        m_outputs.push_back(output != nullptr);
    }
    std::vector<s64> m_events;
    std::vector<bool> m_outputs;
};

class CCounter final : public ICollisionPairHandler {
public:
    u64 Invoke(void*, void*) override {
        ++m_count;
        return 1;
    }
    int m_count = 0;
};

class CollisionGroupTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        m_world = m_manager->CreateWorld(8, nullptr);
        m_world->RegisterPairHandler(0, 1, 1, &m_handler);
        m_a = Sphere(V4(0, 0, 0), 1);
        m_b = Sphere(V4(1, 0, 0), 1);
        m_world->AddObject(m_a);
        m_world->AddObject(m_b);
    }
    void TearDown() override {
        m_a->Release();
        m_b->Release();
        m_world->Release();
        CollisionFixture::TearDown();
    }
    // One frame; the pair stays touching when `touching`, else b is moved away. a is always marked changed
    // so that the broad phase reports the pair again.
    void Frame(bool touching) {
        const S_VECTOR4 p = touching ? V4(1, 0, 0) : V4(10, 0, 0);
        m_b->SetPosition(&p);
        m_a->SetChanged(1);
        ASSERT_TRUE(m_world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
        ASSERT_TRUE(m_world->Dispatch(0, nullptr));
    }
    s32 AllPairsList(s64 reportFrame, u8 flags) {
        S_COLLISION_GROUP_DESC desc;
        desc.type = E_COLLISION_GROUP_ALL_PAIRS;
        desc.reportFrame = reportFrame;
        desc.flags = flags;
        const s32 g = m_world->CreateGroupList(&desc, &m_log);
        EXPECT_GE(g, 0);
        EXPECT_TRUE(m_world->JoinAllPairs(static_cast<u32>(g), m_a));
        EXPECT_TRUE(m_world->JoinAllPairs(static_cast<u32>(g), m_b));
        return g;
    }

    CCollisionWorld* m_world = nullptr;
    CCollisionObject* m_a = nullptr;
    CCollisionObject* m_b = nullptr;
    CEventLog m_log;
    CCounter m_handler;
};

TEST_F(CollisionGroupTest, RepeatedReportsPassOnToHandlers) {
    AllPairsList(0, kGroupFlagRepeat | kGroupFlagAfter | kGroupFlagPassOn);
    for (int f = 0; f < 3; ++f) {
        Frame(true);
    }
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{0, 1, 2}));
    EXPECT_EQ(m_handler.m_count, 3);
}

TEST_F(CollisionGroupTest, FirstFrameOnlyAndConsumed) {
    AllPairsList(0, 0);
    for (int f = 0; f < 3; ++f) {
        Frame(true);
    }
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{0}));
    EXPECT_EQ(m_handler.m_count, 0);
}

TEST_F(CollisionGroupTest, EndOfContactIsReported) {
    AllPairsList(-1, 0);
    Frame(true);
    Frame(true);
    Frame(false);
    Frame(false);
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{-1}));
    EXPECT_EQ(m_log.m_outputs, (std::vector<bool>{false}));
    // With the end flag, a contact reported at its start also reports its end. The first list goes, as it
    // would otherwise share the pair's record and its reports.
    m_log.m_events.clear();
    ASSERT_TRUE(m_world->DestroyGroupList(0));
    AllPairsList(0, kGroupFlagReportEnd);
    Frame(true);
    Frame(false);
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{0, -1}));
}

// Lists that share a pair list share its records: the pair is reported once a frame, by the lowest list,
// with one frame count; the end goes through the list that created the record. Lists with their own pair
// lists each report it.
TEST_F(CollisionGroupTest, SharedPairListSharesReports) {
    struct S_CASE {
        u64 secondPairList;
        std::vector<s64> first;
        std::vector<s64> second;
    };
    const S_CASE cases[] = {
        {0, {0, 1, 2, -1}, {}},
        {1, {0, 1, 2, -1}, {0, 1, 2, -1}},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.secondPairList);
        CEventLog first;
        CEventLog second;
        S_COLLISION_GROUP_DESC desc;
        desc.type = E_COLLISION_GROUP_ALL_PAIRS;
        desc.flags = kGroupFlagRepeat | kGroupFlagAfter | kGroupFlagReportEnd;
        const s32 g0 = m_world->CreateGroupList(&desc, &first);
        desc.pairListIndex = c.secondPairList;
        const s32 g1 = m_world->CreateGroupList(&desc, &second);
        ASSERT_EQ(g0, 0);
        ASSERT_EQ(g1, 1);
        for (const s32 g : {g0, g1}) {
            ASSERT_TRUE(m_world->JoinAllPairs(static_cast<u32>(g), m_a));
            ASSERT_TRUE(m_world->JoinAllPairs(static_cast<u32>(g), m_b));
        }
        for (int f = 0; f < 3; ++f) {
            Frame(true);
        }
        Frame(false);
        EXPECT_EQ(first.m_events, c.first);
        EXPECT_EQ(second.m_events, c.second);
        EXPECT_EQ(m_handler.m_count, 0);
        ASSERT_TRUE(m_world->DestroyGroupList(0));
        ASSERT_TRUE(m_world->DestroyGroupList(1));
    }

    // A list that starts meeting a pair another list already counts carries on that count, and the end is
    // reported by the list that created the record.
    CEventLog early;
    CEventLog late;
    S_COLLISION_GROUP_DESC desc;
    desc.type = E_COLLISION_GROUP_ALL_PAIRS;
    desc.flags = kGroupFlagRepeat | kGroupFlagAfter;
    ASSERT_EQ(m_world->CreateGroupList(&desc, &late), 0);
    desc.flags |= kGroupFlagReportEnd;
    ASSERT_EQ(m_world->CreateGroupList(&desc, &early), 1);
    ASSERT_TRUE(m_world->JoinAllPairs(1, m_a));
    ASSERT_TRUE(m_world->JoinAllPairs(1, m_b));
    Frame(true);
    ASSERT_TRUE(m_world->JoinAllPairs(0, m_a));
    ASSERT_TRUE(m_world->JoinAllPairs(0, m_b));
    Frame(true);
    Frame(false);
    EXPECT_EQ(early.m_events, (std::vector<s64>{0, -1}));
    EXPECT_EQ(late.m_events, (std::vector<s64>{1}));
}

TEST_F(CollisionGroupTest, ExclusiveAndTwoSidedMembership) {
    S_COLLISION_GROUP_DESC desc;
    desc.type = E_COLLISION_GROUP_EXCLUSIVE;
    desc.flags = kGroupFlagRepeat | kGroupFlagAfter;
    const u32 ex = static_cast<u32>(m_world->CreateGroupList(&desc, &m_log));
    ASSERT_TRUE(m_world->JoinExclusive(ex, m_a));
    ASSERT_TRUE(m_world->JoinExclusive(ex, m_b));
    Frame(true);
    EXPECT_TRUE(m_log.m_events.empty()); // two members of one exclusive list
    EXPECT_EQ(m_handler.m_count, 1);

    // An exclusive object joins nothing else; b leaves and joins a two-sided list instead.
    desc.type = E_COLLISION_GROUP_TWO_SIDED;
    const u32 sided = static_cast<u32>(m_world->CreateGroupList(&desc, &m_log));
    EXPECT_FALSE(m_world->JoinSide(sided, m_a, 0));
    ASSERT_TRUE(m_world->LeaveGroupList(ex, m_b));
    ASSERT_TRUE(m_world->JoinSide(sided, m_b, 1));
    EXPECT_FALSE(m_world->JoinExclusive(ex, m_b)); // already a member elsewhere
    Frame(true);
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{0})); // exclusive member with a plain object
    m_log.m_events.clear();

    // Two objects on the same side of a two-sided list: no report; opposite sides: reported.
    ASSERT_TRUE(m_world->LeaveGroupList(ex, m_a));
    ASSERT_TRUE(m_world->JoinSide(sided, m_a, 1));
    Frame(true);
    EXPECT_TRUE(m_log.m_events.empty());
    ASSERT_TRUE(m_world->LeaveGroupList(sided, m_a));
    ASSERT_TRUE(m_world->JoinSide(sided, m_a, 0));
    Frame(true);
    EXPECT_EQ(m_log.m_events.size(), 1u);

    // Wrong list types are refused; destroyed indices are reused lowest first.
    EXPECT_FALSE(m_world->JoinAllPairs(sided, m_a));
    EXPECT_TRUE(m_world->DestroyGroupList(ex));
    EXPECT_FALSE(m_world->DestroyGroupList(ex));
    EXPECT_FALSE(m_world->DestroyGroupList(32));
    EXPECT_EQ(m_world->CreateGroupList(&desc, &m_log), static_cast<s32>(ex));
}

TEST_F(CollisionGroupTest, GroupNumbersJoinAndLeaveTogether) {
    m_a->m_groupBits = 1u << 3;
    m_b->m_groupBits = 1u << 5;
    S_COLLISION_GROUP_DESC desc;
    desc.type = E_COLLISION_GROUP_TWO_SIDED;
    const u32 g = static_cast<u32>(m_world->CreateGroupList(&desc, &m_log));
    EXPECT_TRUE(m_world->AddSideGroupNumber(g, 3, 0));
    EXPECT_FALSE(m_world->AddSideGroupNumber(g, 3, 1)); // already on side 0
    EXPECT_TRUE(m_world->AddSideGroupNumber(g, 5, 1));
    EXPECT_EQ(m_a->m_groupListBits, 1u << g);
    EXPECT_EQ(m_b->m_groupListFlagBits, 1u << g);
    Frame(true);
    EXPECT_EQ(m_log.m_events, (std::vector<s64>{0}));
    EXPECT_TRUE(m_world->RemoveGroupNumber(g, 5));
    EXPECT_EQ(m_b->m_groupListBits, 0u);
    EXPECT_FALSE(m_world->AddExclusiveGroupNumber(g, 3)); // not an exclusive list
    // Membership holds a reference that leaving gives back.
    EXPECT_EQ(m_a->GetReferenceCount(), 3);
    m_world->RemoveObject(m_a);
    EXPECT_EQ(m_a->GetReferenceCount(), 1);
    EXPECT_EQ(m_a->m_groupListBits, 0u);
    m_world->AddObject(m_a);
}

} // namespace
} // namespace qhgl
