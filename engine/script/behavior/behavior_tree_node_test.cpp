// Behaviour-tree evaluation: the root and the instance's state lookups, composites, decorators and
// condition expressions, driven by tables of blackboard states.
#include "engine/script/behavior/behavior_tree_node.h"

#include "engine/script/behavior/behavior_tree_composites.h"
#include "engine/script/behavior/behavior_tree_decorators.h"
#include "engine/script/behavior/behavior_tree_test_support.h"

namespace bt_test {
namespace {

constexpr E_BT_STATUS S = BT_SUCCESS, F = BT_FAILURE, R = BT_RUNNING;

// Ticks a persisting instance until it stops running (at most `limit` ticks); answers every status.
std::vector<E_BT_STATUS> TickAll(CBehaviorTreeInstance* instance, int limit = 8) {
    std::vector<E_BT_STATUS> statuses;
    for (int i = 0; i < limit; ++i) {
        statuses.push_back(BehaviorTreeFixture::Tick(instance));
        if (statuses.back() != BT_RUNNING) {
            break;
        }
    }
    return statuses;
}

using BehaviorTreeNodes = BehaviorTreeFixture;

TEST_F(BehaviorTreeNodes, RootRunsOnlyItsFirstChildAndFailsWithoutOne) {
    CBehaviorTreeRootNode* empty = LoadChunk(1, {Root(0)});
    ASSERT_NE(empty, nullptr);
    CBehaviorTreeInstance* instance = Instance(empty, {});
    EXPECT_EQ(Tick(instance), BT_FAILURE);
    CBehaviorTreeInstance::ReleaseInstance(instance);

    CBehaviorTreeRootNode* root = LoadChunk(2, {Root(2), Leaf(0, 10), Leaf(0, 11)});
    ASSERT_NE(root, nullptr);
    instance = Instance(root, {{10, S}, {11, S}});
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    EXPECT_EQ(Log().ticks, (std::vector<std::int32_t>{10, 10}));
    CBehaviorTreeNodeState* state = instance->GetOwnState(root);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_current, -1);
    EXPECT_EQ(state->m_pending, -1);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(empty);
    m_manager.ReleaseTree(root);
}

TEST_F(BehaviorTreeNodes, RunningPathResumesFromTheStackInPathOrder) {
    // root -> sequential -> loop(3) -> leaf
    CBehaviorTreeRootNode* root = LoadChunk(3, {Root(), Node(bt_kind::kSequential, 0, 1, {0, 1, 0}),
                                                Node(bt_kind::kLoopDecorator, 1, 1, {3, 0}), Leaf(2, 10)});
    ASSERT_NE(root, nullptr);
    CBehaviorTreeInstance* instance = Instance(root, {{10, R}});
    EXPECT_EQ(Tick(instance), BT_RUNNING);
    ASSERT_EQ(instance->GetResumeDepth(), 3);
    const CBehaviorTreeNode* sequential = root->GetNode(1);
    const CBehaviorTreeNode* loop = root->GetNode(2);
    // Lookups pop in the order the next tick asks: root, sequential, loop.
    EXPECT_EQ(instance->GetState(root), instance->GetOwnState(root));
    EXPECT_EQ(instance->GetState(sequential), instance->GetOwnState(sequential));
    EXPECT_EQ(instance->GetState(loop), instance->GetOwnState(loop));
    EXPECT_EQ(instance->GetResumeDepth(), 0);
    EXPECT_EQ(instance->GetState(loop), instance->GetOwnState(loop)) << "an empty stack uses the index map";
    CBehaviorTreeInstance::ReleaseInstance(instance);

    // The same path, resumed properly: the loop counts its finished runs across ticks.
    Log().enters.clear();
    instance = Instance(root, {{10, R}});
    EXPECT_EQ(Tick(instance), BT_RUNNING);
    Set(instance, 10, S);
    EXPECT_EQ(TickAll(instance), (std::vector<E_BT_STATUS>{R, R, S}));
    EXPECT_EQ(Log().enters, (std::vector<std::int32_t>{10, 10, 10})) << "the leaf is entered once per run";
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

TEST_F(BehaviorTreeNodes, ResumeStackHoldsSixtyFourStates) {
    CBehaviorTreeRootNode* root = LoadChunk(4, {Root(0)});
    CBehaviorTreeInstance* instance = Instance(root, {});
    CBehaviorTreeNodeState state;
    for (int i = 0; i < CBehaviorTreeInstance::kResumeDepth; ++i) {
        EXPECT_TRUE(instance->PushState(&state));
    }
    EXPECT_FALSE(instance->PushState(&state)) << "a deeper path is cut, not written past the stack";
    EXPECT_EQ(instance->GetResumeDepth(), 64);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

struct S_COMPOSITE_CASE {
    const char* name;
    std::uint32_t kind;
    std::vector<std::int32_t> words;
    std::vector<std::int32_t> statuses; // per leaf: its status
    std::vector<std::int32_t> weights;
    std::vector<std::int32_t> canRun; // per leaf: 0 cannot run
    std::vector<std::uint32_t> randoms;
    std::vector<E_BT_STATUS> expected; // statuses of successive ticks of one instance
    std::vector<std::int32_t> ticked;  // leaf indexes in tick order
};

TEST_F(BehaviorTreeNodes, CompositesOnTablesOfStates) {
    const std::vector<S_COMPOSITE_CASE> cases = {
        {"selector all fail", bt_kind::kSelector, {}, {F, F, F}, {}, {}, {}, {R, R, F}, {0, 1, 2}},
        {"selector second succeeds", bt_kind::kSelector, {}, {F, S, F}, {}, {}, {}, {R, S}, {0, 1}},
        {"selector skips what cannot run",
         bt_kind::kSelector,
         {},
         {F, S, S},
         {},
         {1, 0, 1},
         {},
         {R, S},
         {0, 2}},
        {"sequential all succeed in one tick",
         bt_kind::kSequential,
         {0, 1, 1},
         {S, S, S},
         {},
         {},
         {},
         {S},
         {0, 1, 2}},
        {"sequential one per tick",
         bt_kind::kSequential,
         {0, 1, 0},
         {S, S, S},
         {},
         {},
         {},
         {R, R, S},
         {0, 1, 2}},
        {"sequential stops at a failure",
         bt_kind::kSequential,
         {0, 1, 1},
         {S, F, S},
         {},
         {},
         {},
         {F},
         {0, 1}},
        {"sequential first success wins",
         bt_kind::kSequential,
         {0, 0, 1},
         {F, S, S},
         {},
         {},
         {},
         {S},
         {0, 1}},
        {"sequential run all", bt_kind::kSequential, {0, 2, 1}, {F, F, F}, {}, {}, {}, {S}, {0, 1, 2}},
        {"sequential by weight",
         bt_kind::kSequential,
         {1, 1, 1},
         {S, S, S},
         {1, 5, 3},
         {},
         {},
         {S},
         {1, 2, 0}},
        {"sequential unknown end rule", bt_kind::kSequential, {0, 9, 1}, {F, S, S}, {}, {}, {}, {F}, {0}},
        {"priority heaviest", bt_kind::kPriority, {}, {F, S, F}, {1, 7, 3}, {}, {}, {S}, {1}},
        {"priority ties keep the earlier", bt_kind::kPriority, {}, {S, F, F}, {4, 4, 4}, {}, {}, {S}, {0}},
        {"priority negative weights never win", bt_kind::kPriority, {}, {S, S}, {-3, -1}, {}, {}, {F}, {}},
        {"probability zero weights run the first",
         bt_kind::kProbability,
         {},
         {S, F},
         {0, 0},
         {0, 1},
         {},
         {S},
         {0}},
        {"probability draw 0 picks first positive",
         bt_kind::kProbability,
         {},
         {F, S, F},
         {0, 2, 5},
         {},
         {0},
         {S},
         {1}},
        {"probability draw by weight", bt_kind::kProbability, {}, {F, F, S}, {0, 2, 5}, {}, {4}, {S}, {2}},
        {"parallel any success", bt_kind::kParallel, {0}, {F, S, R}, {}, {}, {}, {S}, {0, 1, 2}},
        {"parallel all must succeed", bt_kind::kParallel, {2}, {S, S, S}, {}, {}, {}, {S}, {0, 1, 2}},
        {"parallel one failure", bt_kind::kParallel, {1}, {S, R, F}, {}, {}, {}, {F}, {0, 1, 2}},
        {"parallel all must fail", bt_kind::kParallel, {3}, {F, F}, {}, {}, {}, {F}, {0, 1}},
        {"parallel unrunnable child keeps it running",
         bt_kind::kParallel,
         {2},
         {S, S},
         {},
         {1, 0},
         {},
         {R, R},
         {0}},
        {"one-selector heaviest", bt_kind::kOneSelector, {0}, {F, S}, {1, 2}, {}, {}, {S}, {1}},
        {"one-selector lightest, ties earliest",
         bt_kind::kOneSelector,
         {1},
         {S, F, F},
         {2, 2, 9},
         {},
         {},
         {S},
         {0}},
        {"one-selector random skips ineligible",
         bt_kind::kOneSelector,
         {2},
         {S, F, S},
         {},
         {0, 1, 0},
         {0, 2, 1},
         {F},
         {1}},
        {"one-selector weighted", bt_kind::kOneSelector, {3}, {F, S}, {3, 3}, {}, {5}, {S}, {1}},
        {"one-selector unknown mode", bt_kind::kOneSelector, {7}, {S}, {}, {}, {}, {F}, {}},
    };
    for (const S_COMPOSITE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        Log().ticks.clear();
        Log().randoms.assign(c.randoms.begin(), c.randoms.end());
        std::vector<qhgl::test::S_BT_RECORD> records = {
            Root(), Node(c.kind, 0, static_cast<std::int32_t>(c.statuses.size()), c.words)};
        std::map<std::uint32_t, std::int32_t> values;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const std::int32_t key = 100 + static_cast<std::int32_t>(i);
            const bool gated = !c.canRun.empty();
            records.push_back(Leaf(1, key, c.weights.empty() ? 0 : c.weights[i], gated ? 200 + key : 0));
            values[static_cast<std::uint32_t>(key)] = c.statuses[i];
            if (gated) {
                values[static_cast<std::uint32_t>(200 + key)] = c.canRun[i];
            }
        }
        CBehaviorTreeRootNode* root = LoadChunk(5, records);
        ASSERT_NE(root, nullptr);
        CBehaviorTreeInstance* instance = Instance(root, values);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(TickAll(instance, static_cast<int>(c.expected.size())), c.expected);
        std::vector<std::int32_t> ticked;
        for (std::int32_t key : Log().ticks) {
            ticked.push_back(key - 100);
        }
        EXPECT_EQ(ticked, c.ticked);
        CBehaviorTreeInstance::ReleaseInstance(instance);
        m_manager.ReleaseTree(root);
    }
}

TEST_F(BehaviorTreeNodes, ShuffledSequentialVisitsEveryChildOnce) {
    Log().randoms = {3, 0, 4, 1, 2};
    std::vector<qhgl::test::S_BT_RECORD> records = {Root(), Node(bt_kind::kSequential, 0, 5, {2, 1, 1})};
    std::map<std::uint32_t, std::int32_t> values;
    for (std::int32_t i = 0; i < 5; ++i) {
        records.push_back(Leaf(1, 100 + i));
        values[static_cast<std::uint32_t>(100 + i)] = S;
    }
    CBehaviorTreeRootNode* root = LoadChunk(6, records);
    CBehaviorTreeInstance* instance = Instance(root, values);
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    std::vector<std::int32_t> sorted = Log().ticks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{100, 101, 102, 103, 104}));
    EXPECT_NE(Log().ticks, sorted) << "this draw sequence shuffles the order";
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

struct S_DECORATOR_CASE {
    const char* name;
    std::uint32_t kind;
    std::vector<std::int32_t> words;
    std::map<std::uint32_t, std::int32_t> values; // key 100: the leaf's status; others: condition answers
    std::vector<E_BT_STATUS> expected;
    std::size_t leafTicks;
    int conditionCalls = -1; // -1: not checked
};

// Words of a condition decorator: invert, AND, mode, then the terms.
std::vector<std::int32_t> Condition(std::int32_t invert, std::int32_t combineAnd, std::int32_t mode,
                                    std::vector<std::vector<std::int32_t>> terms) {
    std::vector<std::int32_t> words = {invert, combineAnd, mode, static_cast<std::int32_t>(terms.size())};
    for (const auto& term : terms) {
        words.insert(words.end(), term.begin(), term.end());
    }
    return words;
}
// A term: kind, negate, test id, group size, then no arguments.
std::vector<std::int32_t> Term(std::int32_t id, std::int32_t negate = 0) {
    return {2, negate, id, 0, 0};
}
std::vector<std::int32_t> Group(std::int32_t kind, std::int32_t size) {
    return {kind, 0, -1, size, 0};
}

TEST_F(BehaviorTreeNodes, DecoratorsAndConditionsOnTablesOfStates) {
    const std::vector<S_DECORATOR_CASE> cases = {
        {"loop three runs", bt_kind::kLoopDecorator, {3, 0}, {{100, S}}, {R, R, S}, 3},
        {"loop count 0", bt_kind::kLoopDecorator, {0, 0}, {{100, F}}, {F}, 1},
        {"loop stops on success", bt_kind::kLoopDecorator, {5, 1}, {{100, S}}, {S}, 1},
        {"loop stops on failure", bt_kind::kLoopDecorator, {5, 2}, {{100, F}}, {F}, 1},
        {"loop unknown mode", bt_kind::kLoopDecorator, {5, 9}, {{100, S}}, {S}, 1},
        {"reverse success", bt_kind::kReverseDecorator, {}, {{100, S}}, {F}, 1},
        {"reverse failure", bt_kind::kReverseDecorator, {}, {{100, F}}, {S}, 1},
        {"reverse running", bt_kind::kReverseDecorator, {}, {{100, R}}, {R}, 1},
        {"static link", bt_kind::kStaticLink, {0x55}, {{100, F}}, {F}, 1},
        {"dynamic link", bt_kind::kDynamicLink, {}, {{100, S}}, {S}, 1},
        {"joint", bt_kind::kJoint, {}, {{100, S}}, {S}, 1},
        {"guard false never enters",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 0, {Term(7)}),
         {{100, S}},
         {F},
         0},
        {"guard true runs the child",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 0, {Term(7)}),
         {{100, S}, {7, 1}},
         {S},
         1},
        {"guard inverted", bt_kind::kConditionDecorator, Condition(1, 1, 0, {Term(7)}), {{100, S}}, {S}, 1},
        {"negated test", bt_kind::kConditionDecorator, Condition(0, 1, 0, {Term(7, 1)}), {{100, S}}, {S}, 1},
        {"OR stops at the first true",
         bt_kind::kConditionDecorator,
         Condition(0, 0, 0, {Term(7), Term(8), Term(9)}),
         {{100, S}, {8, 1}, {9, 1}},
         {S},
         1,
         2},
        {"AND stops at the first false",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 0, {Term(7), Term(8), Term(9)}),
         {{100, S}, {7, 1}, {9, 1}},
         {F},
         0,
         2},
        {"AND group skips after a false test",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 0, {Group(0, 3), Term(7), Term(8), Term(9)}),
         {{100, S}, {7, 1}, {9, 1}},
         {F},
         0,
         2},
        {"OR group true within AND",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 0, {Group(1, 2), Term(7), Term(8), Term(9)}),
         {{100, S}, {8, 1}, {9, 1}},
         {S},
         1,
         3},
        {"empty OR group is false",
         bt_kind::kConditionDecorator,
         Condition(0, 0, 0, {Group(1, 0)}),
         {{100, S}},
         {F},
         0,
         0},
        {"unknown term is false even inverted",
         bt_kind::kConditionDecorator,
         Condition(1, 1, 0, {{5, 0, 7, 0, 0}}),
         {{100, S}},
         {F},
         0},
        {"no terms under AND", bt_kind::kConditionDecorator, Condition(0, 1, 0, {}), {{100, S}}, {S}, 1},
        {"while holds", bt_kind::kConditionDecorator, Condition(0, 1, 1, {Term(7)}), {{100, S}}, {S}, 0},
        {"until holds",
         bt_kind::kConditionDecorator,
         Condition(0, 1, 2, {Term(7)}),
         {{100, S}, {7, 1}},
         {S},
         0},
        {"bad mode", bt_kind::kConditionDecorator, Condition(0, 1, 5, {}), {{100, S}}, {BT_NONE}, 0},
    };
    for (const S_DECORATOR_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        Log().ticks.clear();
        Log().conditionCalls = 0;
        CBehaviorTreeRootNode* root = LoadChunk(7, {Root(), Node(c.kind, 0, 1, c.words), Leaf(1, 100)});
        ASSERT_NE(root, nullptr) << GetTreeRefusalText(m_manager.GetLastRefusal());
        CBehaviorTreeInstance* instance = Instance(root, c.values);
        EXPECT_EQ(TickAll(instance, static_cast<int>(c.expected.size())), c.expected);
        EXPECT_EQ(Log().ticks.size(), c.leafTicks);
        if (c.conditionCalls >= 0) {
            EXPECT_EQ(Log().conditionCalls, c.conditionCalls);
        }
        CBehaviorTreeInstance::ReleaseInstance(instance);
        m_manager.ReleaseTree(root);
    }
}

TEST_F(BehaviorTreeNodes, WhileConditionRunsTheChildUntilItTurnsFalse) {
    CBehaviorTreeRootNode* root = LoadChunk(
        8, {Root(), Node(bt_kind::kConditionDecorator, 0, 1, Condition(0, 1, 1, {Term(7)})), Leaf(1, 100)});
    CBehaviorTreeInstance* instance = Instance(root, {{100, S}, {7, 1}});
    EXPECT_EQ(Tick(instance), BT_RUNNING);
    EXPECT_EQ(Tick(instance), BT_RUNNING);
    Set(instance, 7, 0);
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    EXPECT_EQ(Log().ticks.size(), 2u);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

TEST_F(BehaviorTreeNodes, OneSelectorConsultsDecoratorConditions) {
    // Child 0 guarded by a false condition, child 1 plain: mode 0 picks child 1 although child 0 weighs more.
    CBehaviorTreeRootNode* root =
        LoadChunk(9, {Root(), Node(bt_kind::kOneSelector, 0, 2, {0}),
                      Node(bt_kind::kConditionDecorator, 1, 1, Condition(0, 1, 0, {Term(7)})),
                      Leaf(1, 101, 1), Leaf(2, 100, 9)});
    ASSERT_NE(root, nullptr);
    CBehaviorTreeInstance* instance = Instance(root, {{100, S}, {101, S}});
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    EXPECT_EQ(Log().ticks, std::vector<std::int32_t>{101});
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

TEST_F(BehaviorTreeNodes, CompositeWithoutChildrenCannotRunAndWeighsMinusOne) {
    CBehaviorTreeSelectorNode selector;
    const S_BT_TICK_ARGS args{};
    EXPECT_FALSE(selector.CanRun(args));
    EXPECT_EQ(selector.GetWeight(args), -1);
    EXPECT_EQ(selector.AllocateChildren(1), 0);
    CBehaviorTreeSelectorNode other;
    EXPECT_EQ(selector.AttachChild(&other), 0);
    EXPECT_EQ(selector.AttachChild(&other), -2);
    EXPECT_EQ(selector.GetChildCount(), 1);
}

class BehaviorTreeTrace : public BehaviorTreeFixture {
protected:
    bool UseTrace() const override { return true; }
};

TEST_F(BehaviorTreeTrace, PathShowsTreeIdIndexesLinksAndTexts) {
    CBehaviorTreeRootNode* root =
        LoadChunk(0xAB, {Root(), Node(bt_kind::kSequential, 0, 2, {0, 1, 1}),
                         Node(bt_kind::kStaticLink, 1, 1, {0x77}), Leaf(1, 101), Leaf(2, 100)});
    CBehaviorTreeInstance* instance = Instance(root, {{100, S}, {101, S}});
    ASSERT_TRUE(instance->IsTracing());
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    ASSERT_EQ(Log().traces.size(), 2u);
    EXPECT_EQ(Log().traces[0], "[0xab]^S^0^S^[0x77]^S^");
    EXPECT_EQ(Log().traces[1], "[0xab]^S^1^S^");
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
}

} // namespace
} // namespace bt_test
