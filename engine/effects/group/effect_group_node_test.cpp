// The effect group node: when it is finished, the queries it combines, cloning with a failing element, the
// switches and messages it forwards, and its matrices with and without a parent.
#include "engine/effects/group/effect_group_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/math/math.h"
#include "testing/core/test_allocator.h"

namespace Effect {
namespace {

class CFakeElement final : public IEffectElement {
public:
    void Release() override { ++released; }
    void Notify(u64, u64) override { ++notified; }
    void Message(s32 code, const S_EFFECT_MESSAGE_VALUE& value) override {
        messages.push_back({static_cast<u32>(code), value.words[0], value.words[1]});
    }
    void Step() override { ++steps; }
    void Advance() override { ++advances; }
    bool IsRunning() const override { return running; }
    bool QueryA(const S_EFFECT_ELEMENT_QUERY&) override { return ++asked, answer; }
    bool QueryB(const S_EFFECT_ELEMENT_QUERY&) override { return ++asked, answer; }
    bool QueryC(u64, u64) override { return ++asked, answer; }
    u32 Count(u32 which, u64, u64, u64) override { return which + 1; }
    u32 Count(u32) override { return 2; }
    IEffectElement* Clone(CEffectGroupNode*, qhgl::IMemoryAllocator*, u64) override {
        if (!clonable) {
            return nullptr;
        }
        clones.push_back(std::make_unique<CFakeElement>());
        return clones.back().get();
    }

    bool running = false;
    bool answer = false;
    bool clonable = true;
    int released = 0, notified = 0, steps = 0, advances = 0, asked = 0;
    std::vector<std::vector<u32>> messages;
    std::vector<std::unique_ptr<CFakeElement>> clones;
};

class CShiftParent final : public IEffectAttachmentParent {
public:
    void ComposeMatrix(s32 index, const S_MATRIX& local, S_MATRIX* out) const override {
        *out = local;
        out->r[3].x += static_cast<float>(index);
    }
};

// A node over fake elements; the array is the test's, so the node must not free it.
struct Group {
    std::vector<CFakeElement> items;
    std::vector<IEffectElement*> pointers;
    CEffectGroupNode node;

    explicit Group(size_t n) : items(n) {
        for (CFakeElement& e : items) {
            pointers.push_back(&e);
        }
        node.elements = pointers.data();
        node.elementCount = static_cast<u32>(n);
    }
    ~Group() {
        node.elements = nullptr;
        node.elementCount = 0;
    }
};

TEST(EffectGroupNodeTest, FinishedBySwitchLifetimeOrElements) {
    Group g(2);
    EXPECT_TRUE(g.node.IsFinished()); // no lifetime, nothing running
    g.items[1].running = true;
    EXPECT_FALSE(g.node.IsFinished());
    g.items[1].flags = 0; // an inactive element does not count
    EXPECT_TRUE(g.node.IsFinished());
    g.items[1].flags = kEffectElementActive;
    g.node.lifetime = 2.0f;
    g.node.elapsed = 2.0f;
    EXPECT_TRUE(g.node.IsFinished());
    g.node.elapsed = 1.0f;
    EXPECT_FALSE(g.node.IsFinished());
    g.node.flags = 0;
    EXPECT_TRUE(g.node.IsFinished());
}

TEST(EffectGroupNodeTest, QueriesAskEveryElementAndCountsAdd) {
    Group g(3);
    g.items[0].answer = true;
    const S_EFFECT_ELEMENT_QUERY query{};
    EXPECT_FALSE(g.node.QueryA(query)); // the node does not answer element queries
    EXPECT_EQ(g.items[0].asked, 0);
    g.node.flags |= kEffectGroupAnswersQueries;
    EXPECT_TRUE(g.node.QueryA(query));
    EXPECT_TRUE(g.node.QueryB(query));
    EXPECT_TRUE(g.node.QueryC(1, 2));
    for (const CFakeElement& e : g.items) {
        EXPECT_EQ(e.asked, 3); // after the first true answer the others are still asked
    }
    EXPECT_EQ(g.node.Count(3, 0, 0, 0), 12u);
    EXPECT_EQ(g.node.Count(1), 6u);
    g.node.Step();
    g.node.Advance();
    g.node.Notify(1, 2);
    EXPECT_EQ(g.items[2].steps + g.items[2].advances + g.items[2].notified, 3);
}

TEST(EffectGroupNodeTest, SwitchesAndStartMessagesReachTheElements) {
    Group g(2);
    g.node.SetActive(false);
    EXPECT_EQ(g.node.flags & kEffectGroupActive, 0u);
    EXPECT_EQ(g.items[1].flags & kEffectElementActive, 0u);
    g.node.SetActive(true);
    EXPECT_EQ(g.items[1].flags & kEffectElementActive, kEffectElementActive);
    g.node.SendElementMessages();
    const u32 code = static_cast<u32>(-28410);
    EXPECT_EQ(g.items[0].messages, (std::vector<std::vector<u32>>{{code, 2, 65540}, {code, 21, 65540}}));
}

TEST(EffectGroupNodeTest, CloneCopiesStateAndKeepsWhatWasClonedOnFailure) {
    qhgl::test::CTestAllocator allocator;
    Group source(3);
    source.node.lifetime = 4.0f;
    source.node.localMatrix.r[3].y = 7.0f;
    source.node.flags = kEffectGroupActive | kEffectGroupAnswersQueries;
    {
        CEffectGroupNode copy;
        ASSERT_TRUE(copy.Clone(source.node, &allocator, 0));
        EXPECT_EQ(copy.GetElementCount(), 3u);
        EXPECT_EQ(copy.lifetime, 4.0f);
        EXPECT_EQ(copy.localMatrix.r[3].y, 7.0f);
        EXPECT_EQ(copy.GetTableEntry(0), &copy);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(source.items[0].clones[0]->released, 1); // the copy released its elements

    source.items[1].clonable = false;
    CEffectGroupNode copy;
    EXPECT_FALSE(copy.Clone(source.node, &allocator, 0));
    EXPECT_EQ(copy.GetElementCount(), 1u);

    allocator.FailAfter(0);
    CEffectGroupNode none;
    EXPECT_FALSE(none.Clone(source.node, &allocator, 0));
    EXPECT_EQ(none.GetElementCount(), 0u);
}

TEST(EffectGroupNodeTest, MatricesComeFromTheParentWhenThereIsOne) {
    CEffectGroupNode node;
    node.localMatrix.r[3] = qhgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
    S_MATRIX m;
    node.GetMatrix(5, &m);
    EXPECT_EQ(m.r[3].x, 1.0f);
    EXPECT_EQ(node.GetRootMatrix(), &node.localMatrix);
    CShiftParent parent;
    node.parent = &parent;
    node.indexOffset = 10;
    node.GetMatrix(5, &m);
    EXPECT_EQ(m.r[3].x, 16.0f);
    node.GetInverseMatrix(5, &m);
    EXPECT_EQ(m.r[3].x, -16.0f);
    EXPECT_EQ(m.r[3].z, -3.0f);
    EXPECT_EQ(node.GetRootMatrix(), nullptr);
}

} // namespace
} // namespace Effect
