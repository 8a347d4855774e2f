// Tree files through the writer and the builder: round trips, shared loads, parameter words, child capacity,
// blackboard chunks, and refused files with their reasons (nothing built is left behind).
#include "engine/script/behavior/behavior_tree_manager.h"

#include "engine/script/behavior/behavior_tree_composites.h"
#include "engine/script/behavior/behavior_tree_decorators.h"
#include "engine/script/behavior/behavior_tree_test_support.h"

namespace bt_test {
namespace {

using qhgl::test::S_BT_FILE_CHUNK;
using qhgl::test::S_BT_RECORD;
using qhgl::test::TreeBytes;
using qhgl::test::TreeTag;
using qhgl::test::WriteTreeChunk;
using qhgl::test::WriteTreeFile;
using TreeFiles = BehaviorTreeFixture;

std::vector<S_BT_RECORD> SmallTree() {
    return {Root(), Node(bt_kind::kSequential, 0, 2, {0, 1, 1}), Leaf(1, 100),
            Node(bt_kind::kReverseDecorator, 1, 1), Leaf(3, 101)};
}

TEST_F(TreeFiles, FileRoundTripBuildsTheTreeWithItsBlackboard) {
    CBehaviorTreeBlackboard blackboard;
    ASSERT_TRUE(blackboard.Initialise({}));
    blackboard.SetInt(100, BT_SUCCESS);
    blackboard.SetInt(101, BT_SUCCESS);
    S_BT_RECORD named = Leaf(3, 101);
    named.name = "Wait";
    std::vector<S_BT_RECORD> records = SmallTree();
    records[4] = named;
    const TreeBytes file = WriteTreeFile({{TreeTag("IBBG"), qhgl::test::WriteBlackboard(blackboard)},
                                          {TreeTag("XXXX"), {}},
                                          {TreeTag("ITBG"), WriteTreeChunk(0x51, records)}});
    CBehaviorTreeRootNode* root = Load(file, 0);
    ASSERT_NE(root, nullptr) << GetTreeRefusalText(m_manager.GetLastRefusal());
    EXPECT_EQ(root->m_treeId, 0x51u);
    ASSERT_EQ(root->GetNodeCount(), 5);
    EXPECT_EQ(root->GetChildCount(), 1);
    auto* sequential = static_cast<CBehaviorTreeCompositeNode*>(root->GetNode(1));
    EXPECT_EQ(sequential->m_kindId, bt_kind::kSequential);
    EXPECT_EQ(sequential->GetChildCount(), 2);
    EXPECT_EQ(sequential->GetChild(0), root->GetNode(2));
    EXPECT_EQ(sequential->GetChild(1), root->GetNode(3));
    EXPECT_TRUE(root->GetNode(2)->IsHostNode());
    EXPECT_FALSE(root->GetNode(3)->IsHostNode());
    EXPECT_EQ(m_manager.names, std::vector<std::string>{"Wait"});
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(root->FindNodeIndex(root->GetNode(i)), i);
    }
    EXPECT_EQ(root->GetBlackboardTemplate().GetCount(), 2u);
    // The blackboard travels to the instance: the reversed success makes the sequence fail.
    CBehaviorTreeInstance* instance = CBehaviorTreeInstance::Create(root);
    ASSERT_NE(instance->GetBlackboard(), nullptr);
    EXPECT_EQ(Tick(instance), BT_FAILURE);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
    EXPECT_EQ(m_manager.GetGroupCount(), 0);

    CBehaviorTreeRootNode* plain =
        Load(WriteTreeFile({{TreeTag("ITBG"), WriteTreeChunk(0x52, SmallTree())}}), 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetBlackboardTemplate().HasEntries());
    instance = CBehaviorTreeInstance::Create(plain);
    EXPECT_EQ(instance->GetBlackboard(), nullptr);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(plain);
}

TEST_F(TreeFiles, SameTreeIdSharesNodesUntilTheLastRelease) {
    CBehaviorTreeRootNode* first = LoadChunk(0x60, SmallTree());
    CBehaviorTreeRootNode* second = LoadChunk(0x60, SmallTree());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    ASSERT_NE(m_manager.FindGroup(0x60), nullptr);
    EXPECT_EQ(m_manager.FindGroup(0x60)->GetCount(), 2);
    m_manager.ReleaseTree(first);
    EXPECT_EQ(Log().destroyedHostNodes, 0);
    EXPECT_EQ(first->GetNode(1)->m_kindId, bt_kind::kSequential) << "still alive";
    m_manager.ReleaseTree(second);
    EXPECT_EQ(Log().destroyedHostNodes, 2);
    EXPECT_EQ(m_manager.FindGroup(0x60), nullptr);
}

TEST_F(TreeFiles, KeepsTheFirst128ParameterWordsAndTheFirstChildren) {
    std::vector<std::int32_t> words(200, 0);
    words[0] = 2;   // loop count
    words[199] = 9; // beyond what is kept
    std::vector<S_BT_RECORD> records = {Root(),
                                        Node(bt_kind::kSelector, 0, 2),
                                        Node(bt_kind::kLoopDecorator, 1, 1, words),
                                        Leaf(2, 100),
                                        Leaf(1, 101),
                                        Leaf(1, 102)};
    CBehaviorTreeRootNode* root = LoadChunk(0x61, records);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<CBehaviorTreeLoopDecoratorNode*>(root->GetNode(2))->m_loopCount, 2);
    EXPECT_EQ(root->GetNode(3)->m_kindId, kLeafKind) << "the record after the long one is read correctly";
    auto* selector = static_cast<CBehaviorTreeCompositeNode*>(root->GetNode(1));
    ASSERT_EQ(selector->GetChildCount(), 2) << "capacity 2 keeps the first two children in record order";
    EXPECT_EQ(selector->GetChild(0), root->GetNode(2));
    EXPECT_EQ(selector->GetChild(1), root->GetNode(4));
    m_manager.ReleaseTree(root);
    EXPECT_EQ(Log().destroyedHostNodes, 3) << "the unattached leaf is released with the tree";
}

TEST_F(TreeFiles, HostNodesWithChildren) {
    S_BT_RECORD host{kHostCompositeKind, 0, 1, {}, true, "", false, -1};
    CBehaviorTreeRootNode* root = LoadChunk(0x62, {Root(), host, Leaf(1, 100)});
    ASSERT_NE(root, nullptr);
    CBehaviorTreeInstance* instance = Instance(root, {{100, BT_SUCCESS}});
    EXPECT_EQ(Tick(instance), BT_SUCCESS);
    CBehaviorTreeInstance::ReleaseInstance(instance);
    m_manager.ReleaseTree(root);
    EXPECT_EQ(Log().destroyedHostNodes, 2);
}

TEST_F(TreeFiles, BadFilesAreRefusedWithAReasonAndLeaveNothing) {
    CBehaviorTreeRootNode* kept = LoadChunk(0x70, SmallTree()); // a loaded tree that failures must not touch
    ASSERT_NE(kept, nullptr);
    const std::uint64_t usedBefore = UsedPoolBlocks();

    S_BT_RECORD longName = Leaf(0, 100);
    longName.name = std::string(256, 'n');
    S_BT_RECORD lyingName = Leaf(0, 100);
    lyingName.forceName = true;
    lyingName.nameLengthOverride = 200;
    S_BT_RECORD unknown = Node(0x12345678, 0, 1);
    S_BT_RECORD badParent = Leaf(7, 100);
    S_BT_RECORD secondRoot = Root();
    secondRoot.parent = 0;
    const std::vector<std::int32_t> runaway = {0, 1, 0, 2, 2, 0, 7, 0, 0}; // the second term is missing
    struct S_CASE {
        const char* name;
        TreeBytes bytes;
        std::int32_t mode;
        ETreeRefusal reason;
    };
    const TreeBytes good = WriteTreeFile({{TreeTag("ITBG"), WriteTreeChunk(0x71, SmallTree())}});
    TreeBytes badTag = good;
    badTag[0] = 'X';
    const std::vector<S_CASE> cases = {
        {"mode", good, 2, ETreeRefusal::kBadMode},
        {"file tag", badTag, 0, ETreeRefusal::kBadTag},
        {"info version", WriteTreeFile({}, -1, 0x2F2F2F2F), 0, ETreeRefusal::kBadVersion},
        {"chunk count 0", WriteTreeFile({}, 0), 0, ETreeRefusal::kBadChunkCount},
        {"more chunks than present", WriteTreeFile({{TreeTag("ITBG"), WriteTreeChunk(0x71, SmallTree())}}, 3),
         0, ETreeRefusal::kShortRead},
        {"bad blackboard", WriteTreeFile({{TreeTag("IBBG"), TreeBytes(80, 1)}}), 0,
         ETreeRefusal::kBadBlackboard},
        {"signature", TreeBytes(40, 0), 1, ETreeRefusal::kBadSignature},
        {"node count 0", WriteTreeChunk(0x71, {}, 0), 1, ETreeRefusal::kBadNodeCount},
        {"node count beyond records", WriteTreeChunk(0x71, SmallTree(), 1000000), 1,
         ETreeRefusal::kShortRead},
        {"name too long", WriteTreeChunk(0x71, {Root(), longName}), 1, ETreeRefusal::kNameTooLong},
        {"name cut short", WriteTreeChunk(0x71, {Root(), lyingName}), 1, ETreeRefusal::kShortRead},
        {"unknown kind", WriteTreeChunk(0x71, {Root(), unknown, Leaf(1, 100)}), 1,
         ETreeRefusal::kUnknownKind},
        {"parent out of range", WriteTreeChunk(0x71, {Root(), badParent}), 1, ETreeRefusal::kBadParent},
        {"first record is no root", WriteTreeChunk(0x71, {Leaf(-1, 100)}), 1, ETreeRefusal::kNotRoot},
        {"second root", WriteTreeChunk(0x71, {Root(), secondRoot}), 1, ETreeRefusal::kNotRoot},
        {"condition runs past its words",
         WriteTreeChunk(0x71, {Root(), Node(bt_kind::kConditionDecorator, 0, 1, runaway), Leaf(1, 100)}), 1,
         ETreeRefusal::kBadParameters},
        {"shared tree differs", WriteTreeChunk(0x70, {Root()}), 1, ETreeRefusal::kSharedMismatch},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t destroyed = Log().destroyedHostNodes;
        EXPECT_EQ(Load(c.bytes, c.mode), nullptr);
        EXPECT_EQ(m_manager.GetLastRefusal(), c.reason) << GetTreeRefusalText(m_manager.GetLastRefusal());
        EXPECT_EQ(m_manager.FindGroup(0x71), nullptr);
        EXPECT_EQ(m_manager.GetGroupCount(), 1);
        EXPECT_EQ(UsedPoolBlocks(), usedBefore);
        EXPECT_GE(Log().destroyedHostNodes, destroyed);
    }
    // Every prefix of a good file is refused and leaves nothing.
    for (std::size_t size = 0; size < good.size(); ++size) {
        TreeBytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Load(cut, 0), nullptr) << size;
        EXPECT_EQ(UsedPoolBlocks(), usedBefore) << size;
    }
    m_manager.refuseHostNodes = true;
    EXPECT_EQ(LoadChunk(0x71, SmallTree()), nullptr);
    EXPECT_EQ(m_manager.GetLastRefusal(), ETreeRefusal::kHostRefused);
    m_manager.refuseHostNodes = false;
    EXPECT_EQ(m_manager.FindGroup(0x70)->GetCount(), 1);
    m_manager.ReleaseTree(kept);
}

TEST_F(TreeFiles, ALaterTreeChunkReplacesTheEarlierLoad) {
    const TreeBytes file = WriteTreeFile({{TreeTag("ITBG"), WriteTreeChunk(0x80, SmallTree())},
                                          {TreeTag("ITBG"), WriteTreeChunk(0x81, SmallTree())}});
    CBehaviorTreeRootNode* root = Load(file, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_treeId, 0x81u);
    EXPECT_EQ(m_manager.FindGroup(0x80), nullptr) << "the replaced load is undone";
    m_manager.ReleaseTree(root);
}

} // namespace
} // namespace bt_test
