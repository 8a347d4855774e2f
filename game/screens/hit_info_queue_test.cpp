// The damage-bar hit queue: pushes that qualify or drop, the flush's priority and sampling passes, the
// comparer's order and the comb sort.
#include "game/screens/hit_info_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct SBar : IDamageBar {
    void SetQueuedDisplay() override { queued = true; }
    void OpenPlain() override { ++opens; }
    bool Offer(const S_SLE_HIT_INFO&) override { return true; }
    void Apply(const S_SLE_HIT_INFO& hit) override { shown->push_back(hit.target); }
    bool queued = false;
    int opens = 0;
    std::vector<UnitPoolId>* shown = nullptr;
};

// Units stand at screen x = 10 x their id (x = 1920.5 for unit 999); units 0 to 9 are priority units
// when asked.
struct SWorld : IHitQueueWorld {
    bool IsQueueMode() const override { return queueMode; }
    bool GetTargetPosition(UnitPoolId unit, qhgl::S_VECTOR4* position) override {
        *position =
            qhgl::S_VECTOR4{unit == 999 ? 1920.5f : static_cast<float>(unit) * 10.0f, 500.0f, 0.5f, 1.0f};
        return true;
    }
    bool GetWorldToScreen(qhgl::S_MATRIX* m) override {
        *m = qhgl::S_MATRIX{};
        m->r[0].x = m->r[1].y = m->r[2].z = m->r[3].w = 1.0f;
        return hasView;
    }
    qhgl::S_VECTOR4 ProjectToLayout(const qhgl::S_VECTOR4& p) override {
        return qhgl::S_VECTOR4{p.x - 960.0f, 540.0f - p.y, p.z, 0.0f};
    }
    bool IsPriorityUnit(UnitPoolId unit) override { return priority && unit < 10; }
    IDamageBar* ClaimDamageBar(UnitPoolId) override {
        bar.shown = &shown;
        return &bar;
    }
    bool queueMode = true;
    bool hasView = true;
    bool priority = false;
    SBar bar;
    std::vector<UnitPoolId> shown;
};

class HitInfoQueue : public ::testing::Test {
protected:
    void SetUp() override {
        m_queue.SetWorld(&m_world);
        m_queue.Clear();
    }
    void Push(UnitPoolId unit) {
        S_SLE_HIT_INFO hit;
        hit.target = unit;
        const float vector[4] = {2, 2, 2, 2};
        m_queue.Push(hit, vector);
    }
    SWorld m_world;
    CHitInfoQueue m_queue;
};

TEST_F(HitInfoQueue, AFullFrameShowsEveryTenthFromLeftToRight) {
    // Pushed right to left; the flush sorts them.
    for (UnitPoolId unit = 101; unit >= 1; --unit) {
        Push(unit);
    }
    EXPECT_EQ(m_queue.GetCount(), 100); // the 101st was dropped
    EXPECT_EQ(m_queue.GetEntry(0).x, 1010 - 960);
    EXPECT_FLOAT_EQ(m_queue.GetEntry(0).vector[2], 2.0f);
    m_queue.Flush();
    std::vector<UnitPoolId> expected;
    for (UnitPoolId unit = 2; unit <= 101; unit += 10) {
        expected.push_back(unit);
    }
    EXPECT_EQ(m_world.shown, expected);
    EXPECT_EQ(m_queue.GetCount(), 0);
    EXPECT_TRUE(m_world.bar.queued);
}

TEST_F(HitInfoQueue, PriorityHitsShowFirstAndOnlyOnce) {
    m_world.priority = true;
    for (UnitPoolId unit = 30; unit >= 5; --unit) {
        Push(unit);
    }
    EXPECT_EQ(m_queue.GetPriorityCount(), 5); // units 9 to 5
    m_queue.Flush();
    ASSERT_GE(m_world.shown.size(), 5u);
    EXPECT_EQ(std::vector<UnitPoolId>(m_world.shown.begin(), m_world.shown.begin() + 5),
              (std::vector<UnitPoolId>{9, 8, 7, 6, 5}));
    // 26 entries, step 2: the 21 left are shown at even places 0 to 20.
    EXPECT_EQ(std::count(m_world.shown.begin(), m_world.shown.end(), 5u), 1);
    EXPECT_EQ(m_world.shown.size(), 5u + 11u);
}

TEST_F(HitInfoQueue, OffScreenOrViewlessHitsDropAndOutsideQueueModeNothingShows) {
    Push(192); // x = 1920 exactly: kept
    Push(999); // 1920.5: dropped
    EXPECT_EQ(m_queue.GetCount(), 1);
    m_world.hasView = false;
    Push(3);
    EXPECT_EQ(m_queue.GetCount(), 1);
    m_world.queueMode = false;
    m_queue.Flush();
    EXPECT_TRUE(m_world.shown.empty());
    EXPECT_EQ(m_queue.GetCount(), 1);
    // Eleven hits: step 1, all shown.
    m_world.queueMode = true;
    m_world.hasView = true;
    for (UnitPoolId unit = 1; unit <= 10; ++unit) {
        Push(unit);
    }
    m_queue.Flush();
    EXPECT_EQ(m_world.shown.size(), 11u);
}

TEST(HitInfoComparer, OrdersByXWithEmptyEntriesLast) {
    const CHitInfoComparer comparer;
    S_SLE_HIT_INFO a;
    S_SLE_HIT_INFO b;
    a.target = b.target = 1;
    a.x = b.x = 7;
    EXPECT_FALSE(comparer.Compare(a, b));
    EXPECT_FALSE(comparer.Compare(b, a));
    S_SLE_HIT_INFO empty;
    EXPECT_TRUE(comparer.Compare(empty, a));
    EXPECT_FALSE(comparer.Compare(a, empty));
    EXPECT_FALSE(comparer.Compare(empty, empty));
}

struct SIntComparer : IArraySortComparer<int> {
    bool Compare(const int& a, const int& b) const override { return a > b; }
};

TEST(ArrayCombSort, SortsEitherWayAndEndsWithEqualElements) {
    const SIntComparer comparer;
    std::vector<int> values = {5, 3, 9, 1, 3, 8, 2, 7, 3, 6, 0, 4, 11, 10};
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    ArrayCombSort(values.data(), static_cast<int32_t>(values.size()), comparer, false);
    EXPECT_EQ(values, sorted);
    ArrayCombSort(values.data(), static_cast<int32_t>(values.size()), comparer, true);
    EXPECT_EQ(values, std::vector<int>(sorted.rbegin(), sorted.rend()));
    std::vector<int> same(12, 4);
    EXPECT_TRUE(ArrayCombSort(same.data(), 12, comparer, true)); // no endless exchanges of equals
}

} // namespace
