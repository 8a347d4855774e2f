// Tests of the id trees (structure after inserts, removals and rotations, duplicate chains, override
// filing), handle making and the intrusive list.
#include "engine/sound/core/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qhgl {
namespace {

struct Node : QHSLTreeLinks {};
struct Entry : QHSLChainLinks {};

// Checks parent links, heights and the AVL balance of a whole subtree; returns its node count.
int Check(const QHSLTreeLinks* n, const QHSLTreeLinks* parent) {
    if (n == nullptr) {
        return 0;
    }
    EXPECT_EQ(n->parent, parent);
    const std::uint32_t lh = n->left ? n->left->height + 1 : 0;
    const std::uint32_t rh = n->right ? n->right->height + 1 : 0;
    EXPECT_EQ(n->height, std::max(lh, rh));
    EXPECT_LE(std::max(lh, rh) - std::min(lh, rh), 1u);
    if (n->left) {
        EXPECT_LE(n->left->id, n->id);
    }
    if (n->right) {
        EXPECT_GE(n->right->id, n->id);
    }
    return 1 + Check(n->left, n) + Check(n->right, n);
}

TEST(SoundRegistry, InsertionRotationsGiveTheExpectedRoot) {
    struct Case {
        std::vector<std::uint32_t> ids;
        std::uint32_t root;
    };
    for (const Case& c : {Case{{1, 2, 3}, 2}, Case{{3, 1, 2}, 2}, Case{{3, 2, 1}, 2}, Case{{1, 3, 2}, 2}}) {
        std::vector<Node> nodes(c.ids.size());
        QHSLIdTree<Node> tree;
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].id = c.ids[i];
            tree.Insert(&nodes[i]);
        }
        EXPECT_EQ(tree.Root()->id, c.root);
        EXPECT_EQ(tree.Root()->height, 1u);
        EXPECT_EQ(Check(tree.Root(), nullptr), 3);
    }
    Node single;
    single.id = 7;
    QHSLIdTree<Node> tree;
    tree.Insert(&single);
    EXPECT_EQ(tree.Root(), &single);
    EXPECT_EQ(single.height, 0u);
}

TEST(SoundRegistry, RemovalPicksSuccessorOnEqualHeightsAndPredecessorOnATallerLeft) {
    Node n[5];
    const std::uint32_t ids[] = {20, 10, 30, 5, 25};
    QHSLIdTree<Node> tree;
    for (int i = 0; i < 3; ++i) {
        n[i].id = ids[i];
        tree.Insert(&n[i]);
    }
    tree.Remove(&n[0]); // equal heights: successor 30 takes the root
    EXPECT_EQ(tree.Root(), &n[2]);
    EXPECT_EQ(n[0].left, nullptr);
    EXPECT_EQ(n[0].height, 0u);
    Check(tree.Root(), nullptr);

    QHSLIdTree<Node> second;
    for (int i : {0, 1, 2, 3}) {
        n[i] = Node{};
        n[i].id = ids[i];
        second.Insert(&n[i]);
    }
    second.Remove(&n[0]); // left taller: predecessor 10 takes the root
    EXPECT_EQ(second.Root(), &n[1]);
    EXPECT_EQ(Check(second.Root(), nullptr), 3);

    Node a, b;
    a.id = 1;
    b.id = 2;
    QHSLIdTree<Node> pair;
    pair.Insert(&a);
    pair.Insert(&b);
    pair.Remove(&a);
    EXPECT_EQ(pair.Root(), &b);
    EXPECT_EQ(b.height, 0u);
    EXPECT_EQ(b.parent, nullptr);
}

TEST(SoundRegistry, RandomFilingAndRemovalKeepsTheTreeBalancedAndComplete) {
    std::mt19937 rng(5);
    std::vector<Node> nodes(600);
    QHSLIdTree<Node> tree;
    for (auto& node : nodes) {
        node.id = rng() % 200; // many duplicates
        tree.Insert(&node);
    }
    EXPECT_EQ(Check(tree.Root(), nullptr), 600);
    std::vector<Node*> order;
    for (auto& node : nodes) {
        order.push_back(&node);
    }
    std::shuffle(order.begin(), order.end(), rng);
    int left = 600;
    for (Node* node : order) {
        tree.Remove(node);
        --left;
        ASSERT_EQ(Check(tree.Root(), nullptr), left);
    }
    EXPECT_TRUE(tree.IsEmpty());
    Node stranger;
    stranger.id = 3;
    tree.Remove(&stranger); // not filed: nothing happens
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(SoundRegistry, ChainedFilingKeepsTheFirstOrPromotesAnOverride) {
    Entry e[4];
    const std::uint8_t chunks[4] = {};
    for (int i = 0; i < 4; ++i) {
        e[i].id = 9;
        e[i].chunk = &chunks[i];
    }
    Entry other;
    other.id = 4;
    QHSLIdChainTree<Entry> tree;
    EXPECT_EQ(tree.InsertChained(&other, false), nullptr);
    EXPECT_EQ(tree.InsertChained(&e[0], false), nullptr);
    EXPECT_EQ(tree.InsertChained(&e[1], false), &e[0]);
    EXPECT_EQ(tree.InsertChained(&e[2], false), &e[1]);
    EXPECT_EQ(tree.FindHead(9), &e[0]);
    EXPECT_EQ(e[0].chainNext, &e[1]);
    EXPECT_EQ(e[1].chainNext, &e[2]);

    EXPECT_EQ(tree.InsertChained(&e[3], true), &e[0]);
    EXPECT_EQ(tree.FindHead(9), &e[3]);
    EXPECT_EQ(e[3].chainNext, &e[0]);
    EXPECT_EQ(e[0].parent, nullptr);
    EXPECT_EQ(e[0].height, 0u);
    Check(tree.Root(), nullptr);

    const std::uint8_t elsewhere = 0;
    EXPECT_EQ(tree.FindDetach(9, &elsewhere), nullptr);
    EXPECT_EQ(tree.FindDetach(77, &chunks[0]), nullptr);
    // Removing the head promotes its successor into the tree with the head's place.
    EXPECT_EQ(tree.FindDetach(9, &chunks[3]), &e[3]);
    EXPECT_EQ(tree.FindHead(9), &e[0]);
    EXPECT_EQ(Check(tree.Root(), nullptr), 2);
    EXPECT_EQ(tree.FindDetach(9, &chunks[1]), &e[1]);
    EXPECT_EQ(e[0].chainNext, &e[2]);
    EXPECT_TRUE(tree.DetachNode(&e[2]));
    EXPECT_FALSE(tree.DetachNode(&e[2]));
    EXPECT_TRUE(tree.DetachNode(&e[0]));
    EXPECT_EQ(tree.FindHead(9), nullptr);
    EXPECT_EQ(tree.Root(), &other);
}

TEST(SoundRegistry, HandlesCarryTheKindAndSkipFiledCandidates) {
    Node object;
    QHSLIdTree<Node> tree;
    const std::uint32_t first = MakeHandle(tree, &object, EQHSLHandleKind::StreamVoice);
    EXPECT_EQ(first >> 28, 3u);
    const auto addressBits =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&object) << 6) & 0x0fffff00u;
    EXPECT_EQ(first & 0x0fffff00u, addressBits);
    // File the next candidates; the maker must step over them, wrapping the counter byte if it must.
    std::vector<Node> filed(300);
    auto& counter = QHSLHandleCounter(EQHSLHandleKind::StreamVoice);
    const std::uint32_t base = counter.load();
    for (std::uint32_t i = 0; i < 255; ++i) {
        filed[i].id = ComposeHandle(base + 1 + i, reinterpret_cast<std::uintptr_t>(&object),
                                    EQHSLHandleKind::StreamVoice);
        tree.Insert(&filed[i]);
    }
    const std::uint32_t next = MakeHandle(tree, &object, EQHSLHandleKind::StreamVoice);
    EXPECT_EQ(tree.Find(next), nullptr);
    EXPECT_EQ(next & 0xffu, base & 0xffu);
    EXPECT_NE(next, 0u);
}

struct Item {
    int value = 0;
    QHSLListLinks<Item> links;
};

TEST(SoundRegistry, ListUnlinksHeadTailMiddleAndOnly) {
    Item items[3];
    using ItemList = QHSLList<Item, &Item::links>;
    ItemList list;
    for (Item& item : items) {
        list.PushBack(&item);
    }
    EXPECT_TRUE(list.Unlink(&items[1]));
    EXPECT_EQ(ItemList::Next(&items[0]), &items[2]);
    EXPECT_TRUE(list.Unlink(&items[2]));
    EXPECT_EQ(list.Tail(), &items[0]);
    EXPECT_TRUE(list.Unlink(&items[0]));
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Unlink(nullptr));
    list.PushFront(&items[0]);
    list.PushFront(&items[1]);
    EXPECT_EQ(list.Head(), &items[1]);
    EXPECT_TRUE(list.Unlink(&items[1]));
    EXPECT_EQ(items[0].links.prev, nullptr);
}

} // namespace
} // namespace qhgl
