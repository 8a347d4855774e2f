// Test support of the behaviour trees: the system initialised over a counting heap, a host manager whose
// leaves answer from the instance's blackboard, a condition test reading the blackboard, a scripted random
// source, and helpers that write, load and run trees.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/script/behavior/behavior_tree_manager.h"
#include "testing/behavior/behavior_tree_writer.h"
#include "testing/core/test_allocator.h"

namespace bt_test {

using qhgl::test::S_BT_RECORD;

constexpr std::uint32_t kLeafKind = 0x1EAF0001u;
constexpr std::uint32_t kHostCompositeKind = 0x1EAF0002u;

struct S_LOG {
    std::vector<std::int32_t> ticks;   // leaf keys in tick order
    std::vector<std::int32_t> enters;  // leaf keys entered
    std::deque<std::uint32_t> randoms; // values the random source hands out (0 when empty)
    int conditionCalls = 0;
    std::vector<std::string> traces;
    int destroyedHostNodes = 0;
};
inline S_LOG& Log() {
    static S_LOG log;
    return log;
}

inline std::int32_t ReadInt(CBehaviorTreeInstance* instance, std::uint32_t key, std::int32_t fallback) {
    const CBehaviorTreeBlackboard* blackboard = instance != nullptr ? instance->GetBlackboard() : nullptr;
    const S_BT_BLACKBOARD_ENTRY* entry = blackboard != nullptr ? blackboard->Find(key) : nullptr;
    if (entry == nullptr || entry->type != BT_BLACKBOARD_INT) {
        return fallback;
    }
    std::int32_t value;
    std::memcpy(&value, entry->value, 4);
    return value;
}

// A leaf whose status is the blackboard integer under its key (failure when absent). Words: status key,
// weight, and the key of a "can run" flag (0: it can always run).
class CTestLeaf final : public CBehaviorTreeLeafNode {
public:
    CTestLeaf(const std::int32_t* words, std::int32_t count)
        : CBehaviorTreeLeafNode(kLeafKind), m_key(count > 0 ? words[0] : 0),
          m_weight(count > 1 ? words[1] : 0), m_canRunKey(count > 2 ? words[2] : 0) {}
    bool CanRun(const S_BT_TICK_ARGS& args) const override {
        // The tick args carry the instance in `pointer` for these tests.
        return m_canRunKey == 0 || ReadInt(static_cast<CBehaviorTreeInstance*>(args.pointer),
                                           static_cast<std::uint32_t>(m_canRunKey), 1) != 0;
    }
    std::int32_t GetWeight(const S_BT_TICK_ARGS&) const override { return m_weight; }
    void OnEnter(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&) override { Log().enters.push_back(m_key); }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) override {
        Log().ticks.push_back(m_key);
        return static_cast<E_BT_STATUS>(ReadInt(instance, static_cast<std::uint32_t>(m_key), BT_FAILURE));
    }
    std::int32_t m_key, m_weight, m_canRunKey;
};

// A host composite that passes its first child through (to test host nodes with children).
class CTestHostComposite final : public CBehaviorTreeCompositeNode {
public:
    CTestHostComposite() : CBehaviorTreeCompositeNode(kHostCompositeKind) {}
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override {
        return m_childCount > 0 ? m_children[0]->Tick(instance, args) : BT_FAILURE;
    }
};

class CTestManager final : public CBehaviorTreeManagerBase {
public:
    CBehaviorTreeNode* CreateHostNode(std::uint32_t kindId, const std::int32_t* words,
                                      std::int32_t count) override {
        void* block =
            AllocateBehaviorTreeBlock(kindId == kLeafKind ? sizeof(CTestLeaf) : sizeof(CTestHostComposite));
        if (block == nullptr || refuseHostNodes) {
            FreeBehaviorTreeBlock(block);
            return nullptr;
        }
        if (kindId == kLeafKind) {
            return new (block) CTestLeaf(words, count);
        }
        if (kindId == kHostCompositeKind) {
            return new (block) CTestHostComposite;
        }
        FreeBehaviorTreeBlock(block);
        return nullptr;
    }
    CBehaviorTreeNode* CreateNamedHostNode(std::uint32_t kindId, const std::int32_t* words,
                                           std::int32_t count, const char* name) override {
        names.push_back(name);
        return CreateHostNode(kindId, words, count);
    }
    void DestroyHostNode(CBehaviorTreeNode*& node) override {
        ++Log().destroyedHostNodes;
        node->~CBehaviorTreeNode();
        FreeBehaviorTreeBlock(node);
        node = nullptr;
    }
    bool refuseHostNodes = false;
    std::vector<std::string> names;
};

inline std::uint32_t ScriptedRandom() {
    if (Log().randoms.empty()) {
        return 0;
    }
    const std::uint32_t value = Log().randoms.front();
    Log().randoms.pop_front();
    return value;
}
inline bool BlackboardCondition(std::uint32_t condition, std::uint8_t, CBehaviorTreeInstance* instance,
                                std::uint64_t, const void*, std::int32_t) {
    ++Log().conditionCalls;
    return ReadInt(instance, condition, 0) != 0;
}
inline void RecordTrace(std::uint64_t, const char* text) {
    Log().traces.push_back(text);
}

// Records of a tree: root (0), then nodes; leaves by status key.
inline qhgl::test::S_BT_RECORD Root(std::int32_t capacity = 1) {
    return qhgl::test::S_BT_RECORD{bt_kind::kRoot, -1, capacity, {}, false, "", false, -1};
}
inline qhgl::test::S_BT_RECORD Node(std::uint32_t kind, std::int32_t parent, std::int32_t capacity,
                                    std::vector<std::int32_t> words = {}) {
    return qhgl::test::S_BT_RECORD{kind, parent, capacity, std::move(words), false, "", false, -1};
}
inline qhgl::test::S_BT_RECORD Leaf(std::int32_t parent, std::int32_t key, std::int32_t weight = 0,
                                    std::int32_t canRunKey = 0) {
    return qhgl::test::S_BT_RECORD{kLeafKind, parent, 0, {key, weight, canRunKey}, true, "", false, -1};
}

class BehaviorTreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        Log() = S_LOG{};
        CBehaviorTreeSystemSettings settings;
        settings.mainAllocator = &m_heap;
        settings.randomCallback = &ScriptedRandom;
        settings.conditionCallback = &BlackboardCondition;
        settings.traceCallback = &RecordTrace;
        if (UseTrace()) {
            settings.textAllocator = &m_heap;
            settings.debugText = true;
        }
        ASSERT_TRUE(CBehaviorTreeSystem::GetInstance().Initialize(settings));
        ASSERT_TRUE(m_manager.Initialise());
    }
    void TearDown() override {
        m_manager.Shutdown();
        EXPECT_EQ(UsedPoolBlocks(), 0u) << "a behaviour-tree block was not given back";
        CBehaviorTreeSystem::GetInstance().Finalize();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        m_system->Release();
    }
    virtual bool UseTrace() const { return false; }

    static std::uint64_t UsedPoolBlocks() {
        CBehaviorTreeFixedSizeAllocator& pools = CBehaviorTreeSystem::GetInstance().GetBlockAllocator();
        std::uint64_t used = 0;
        for (qhgl::s32 i = 0; i < pools.GetPoolCount(); ++i) {
            used += pools.GetPoolUsedCount(i);
        }
        return used;
    }

    CBehaviorTreeRootNode* Load(const qhgl::test::TreeBytes& bytes, std::int32_t mode) {
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        return m_manager.LoadTree(&stream, mode);
    }
    CBehaviorTreeRootNode* LoadChunk(std::uint32_t treeId,
                                     const std::vector<qhgl::test::S_BT_RECORD>& records) {
        return Load(qhgl::test::WriteTreeChunk(treeId, records), 1);
    }

    // An instance whose blackboard holds `values` (integers by key); the template is set on the root first.
    CBehaviorTreeInstance* Instance(CBehaviorTreeRootNode* root,
                                    const std::map<std::uint32_t, std::int32_t>& values) {
        CBehaviorTreeBlackboard& blackboard = root->GetBlackboardTemplate();
        S_BT_BLACKBOARD_SETTINGS settings;
        settings.uniqueKeys = 1;
        blackboard.Initialise(settings);
        blackboard.SetInt(0xFFFFFFFFu, 0); // keeps the template non-empty
        for (const auto& [key, value] : values) {
            blackboard.SetInt(key, value);
        }
        return CBehaviorTreeInstance::Create(root);
    }
    static void Set(CBehaviorTreeInstance* instance, std::uint32_t key, std::int32_t value) {
        instance->GetBlackboard()->SetInt(key, value);
    }

public:
    static E_BT_STATUS Tick(CBehaviorTreeInstance* instance) {
        S_BT_TICK_ARGS args{nullptr, nullptr, nullptr, 0, instance};
        return instance->GetRoot()->Tick(instance, args);
    }

protected:
    qhgl::CSystem* m_system = nullptr;
    qhgl::test::CTestAllocator m_heap;
    CTestManager m_manager;
};

} // namespace bt_test
