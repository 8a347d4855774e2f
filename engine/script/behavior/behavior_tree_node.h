// The behaviour-tree node model: status values, tick arguments, per-node state records, the node bases,
// the root node, and the per-evaluation instance that holds every mutable value of one evaluation.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/allocator.h"
#include "engine/script/behavior/behavior_tree_blackboard.h"

class CBehaviorTreeString;
class CBehaviorTreeGroup;
class CBehaviorTreeInstance;

enum E_BT_STATUS : std::int32_t {
    BT_NONE = 0,
    BT_SUCCESS = 1,
    BT_FAILURE = 2,
    BT_RUNNING = 3,
};

// Passed unchanged to every node operation of one evaluation; host leaves and conditions read it.
struct S_BT_TICK_ARGS {
    void* context;
    void* engine;
    void* target;
    std::int32_t value;
    void* pointer;
};

// Kind ids: the name hash of each class name.
namespace bt_kind {
constexpr std::uint32_t kRoot = 0xf3836309u;
constexpr std::uint32_t kSelector = 0x908082cu;
constexpr std::uint32_t kSequential = 0x416d418cu;
constexpr std::uint32_t kPriority = 0x313fb307u;
constexpr std::uint32_t kProbability = 0x61bd23a4u;
constexpr std::uint32_t kParallel = 0x9fb4c384u;
constexpr std::uint32_t kOneSelector = 0xd3178794u;
constexpr std::uint32_t kStaticLink = 0xbd1bada3u;
constexpr std::uint32_t kDynamicLink = 0xfba44708u;
constexpr std::uint32_t kJoint = 0x9a4db939u;
constexpr std::uint32_t kLoopDecorator = 0x7240a566u;
constexpr std::uint32_t kConditionDecorator = 0x2252b2cbu;
constexpr std::uint32_t kReverseDecorator = 0xb0445f52u;
} // namespace bt_kind

// A node's record in one instance: the child being run and the child to enter on the next tick (-1: none).
class CBehaviorTreeNodeState {
public:
    virtual ~CBehaviorTreeNodeState() = default;
    virtual std::uint32_t GetRecordSize() const { return sizeof(CBehaviorTreeNodeState); }
    virtual void Reset() {
        m_current = -1;
        m_pending = -1;
    }
    virtual bool Initialise() { return true; }
    // Frees what the record owns (arrays); the record itself is destroyed by its owner.
    virtual void Release() {}
    // True when the trace path shows this entry by link id rather than by child index.
    virtual bool TracesLinkId() const { return false; }
    virtual std::int32_t GetLinkId() const { return 0; }

    std::int32_t m_current = -1;
    std::int32_t m_pending = -1;
};

using BehaviorTreeStateFactory = CBehaviorTreeNodeState* (*)(qhgl::IMemoryAllocator* allocator);

// Builds a record of type T in a block of `allocator` (null on failure).
template <typename T> CBehaviorTreeNodeState* MakeBehaviorTreeState(qhgl::IMemoryAllocator* allocator) {
    static constexpr qhgl::AllocationTag kTag{4302};
    void* block = allocator != nullptr ? allocator->Allocate(sizeof(T), &kTag) : nullptr;
    return block != nullptr ? new (block) T : nullptr;
}
// Releases, destroys and frees a record made by a factory with the behaviour-tree system's allocator.
void DestroyBehaviorTreeState(CBehaviorTreeNodeState* state);

// The allocator of every behaviour-tree allocation (the system's pooled allocator, tag 4302).
qhgl::IMemoryAllocator* GetBehaviorTreeAllocator();
void* AllocateBehaviorTreeBlock(std::uint64_t size);
void FreeBehaviorTreeBlock(void* block);

class CBehaviorTreeNode {
public:
    explicit CBehaviorTreeNode(std::uint32_t kindId) : m_kindId(kindId) {}
    virtual ~CBehaviorTreeNode() = default;
    CBehaviorTreeNode(const CBehaviorTreeNode&) = delete;
    CBehaviorTreeNode& operator=(const CBehaviorTreeNode&) = delete;

    virtual BehaviorTreeStateFactory GetStateFactory() const { return nullptr; }
    virtual bool IsRoot() const { return false; }
    virtual bool IsLeaf() const { return false; }
    virtual bool HasChildren() const { return false; }
    virtual bool IsDecorator() const { return false; }
    virtual bool IsHostNode() const { return (m_flags & 1u) != 0; }
    virtual bool CanRun(const S_BT_TICK_ARGS& args) const;
    virtual std::int32_t GetWeight(const S_BT_TICK_ARGS& args) const;
    virtual std::int32_t GetIntegerValue() const { return 0; }
    virtual void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args);
    virtual void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args);
    virtual const char* GetClassName() const { return ""; }
    virtual const char* GetFirstText() const { return ""; }
    virtual const char* GetSecondText() const { return ""; }
    virtual E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) = 0;

    // Set by the builder to the record's kind id; bit 0 of the flags marks nodes made by the host factory.
    std::uint32_t m_kindId;
    std::uint32_t m_flags = 0;
};

// Base of the nodes with children: the root, composites, links, the joint and decorators.
class CBehaviorTreeCompositeNode : public CBehaviorTreeNode {
public:
    using CBehaviorTreeNode::CBehaviorTreeNode;
    ~CBehaviorTreeCompositeNode() override;

    bool HasChildren() const override { return true; }
    // True when any child can run; false without children.
    bool CanRun(const S_BT_TICK_ARGS& args) const override;
    // The largest child weight; -1 without children.
    std::int32_t GetWeight(const S_BT_TICK_ARGS& args) const override;

    // Sets how many children the node takes. 0, or -3 when the first block cannot be allocated. Called
    // once by the builder. The capacity comes from tree files, so the array grows as children attach
    // rather than being allocated whole up front.
    std::int32_t AllocateChildren(std::int32_t capacity);
    // 0, -2 when the capacity is reached, or -3 when the array cannot grow.
    std::int32_t AttachChild(CBehaviorTreeNode* child);
    std::int32_t GetChildCount() const { return m_childCount; }
    CBehaviorTreeNode* GetChild(std::int32_t index) const {
        return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
    }
    // Frees the child array (the children are not destroyed).
    void FreeChildren();

protected:
    CBehaviorTreeNode** m_children = nullptr;
    std::int32_t m_childCapacity = 0; // children the node takes
    std::int32_t m_childSlots = 0;    // slots allocated so far, at most the capacity
    std::int32_t m_childCount = 0;
};

// Base of host leaves (made by the manager's factory): configured from their parameter words, bound to
// framework objects by the root-node object that loads their tree.
class CBehaviorTreeLeafNode : public CBehaviorTreeNode {
public:
    using CBehaviorTreeNode::CBehaviorTreeNode;
    bool IsLeaf() const override { return true; }
    virtual void Configure(const std::int32_t* /*words*/, std::int32_t /*count*/) {}
    virtual void Bind(void* /*context*/, void* /*engine*/) {}
    virtual void Unbind(void* /*context*/, void* /*engine*/) {}
    virtual bool IsBound(void* /*context*/, void* /*engine*/) const { return true; }
};

// Base of the decorators: one child, and an optional pre-condition the one-selector consults.
class CBehaviorTreeDecoratorNode : public CBehaviorTreeCompositeNode {
public:
    using CBehaviorTreeCompositeNode::CBehaviorTreeCompositeNode;
    bool IsDecorator() const override { return true; }
    virtual bool HasPreCondition() const { return false; }
    // The decorator's condition (true when it has none).
    virtual bool EvaluateCondition(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&, bool /*trace*/) const {
        return true;
    }
};

struct S_BT_NODE_INDEX {
    const CBehaviorTreeNode* node;
    std::int32_t index;
};

class CBehaviorTreeRootNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeRootNode() : CBehaviorTreeCompositeNode(bt_kind::kRoot) {}
    ~CBehaviorTreeRootNode() override;

    BehaviorTreeStateFactory GetStateFactory() const override;
    bool IsRoot() const override { return true; }
    bool CanRun(const S_BT_TICK_ARGS&) const override { return true; }
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeRootNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    // Takes the node table (node-count pointers, allocated by the builder) and builds the index map.
    bool SetNodeTable(CBehaviorTreeNode** table, std::int32_t count);
    // The node's index in the node table by a halving search of the index map; -1 when absent.
    std::int32_t FindNodeIndex(const CBehaviorTreeNode* node) const;
    CBehaviorTreeNode* GetNode(std::int32_t index) const {
        return index >= 0 && index < m_nodeCount ? m_nodeTable[index] : nullptr;
    }
    std::int32_t GetNodeCount() const { return m_nodeCount; }
    CBehaviorTreeNode** GetNodeTable() const { return m_nodeTable; }
    CBehaviorTreeBlackboard& GetBlackboardTemplate() { return m_blackboard; }
    const CBehaviorTreeBlackboard& GetBlackboardTemplate() const { return m_blackboard; }

    std::uint32_t m_treeId = 0;
    CBehaviorTreeGroup* m_group = nullptr;

private:
    std::int32_t m_nodeCount = 0;
    CBehaviorTreeNode** m_nodeTable = nullptr;
    S_BT_NODE_INDEX* m_indexMap = nullptr;
    std::int32_t m_indexCapacity = 0;
    std::int32_t m_indexCount = 0;
    CBehaviorTreeBlackboard m_blackboard;
};

class CBehaviorTreeInstance {
public:
    static constexpr std::int32_t kResumeDepth = 64;
    static constexpr std::int32_t kTraceDepth = 64;

    // Null when an allocation fails (everything made so far is released).
    static CBehaviorTreeInstance* Create(CBehaviorTreeRootNode* root);
    static void ReleaseInstance(CBehaviorTreeInstance* instance);

    // The pre-set state (once), else the top of the resume stack, else the node's own record.
    CBehaviorTreeNodeState* GetState(const CBehaviorTreeNode* node);
    // False (nothing stored) when the resume stack is full: running paths deeper than 64 nodes are not
    // supported and are cut rather than written past the stack.
    bool PushState(CBehaviorTreeNodeState* state);
    void PresetState(CBehaviorTreeNodeState* state) { m_preset = state; }
    std::int32_t GetResumeDepth() const { return m_resumeTop + 1; }

    CBehaviorTreeRootNode* GetRoot() const { return m_root; }
    std::uint32_t GetTreeId() const { return m_treeId; }
    CBehaviorTreeBlackboard* GetBlackboard() const { return m_blackboard; }
    // The node's record in the state table (not the resume path); null for kinds without state.
    CBehaviorTreeNodeState* GetOwnState(const CBehaviorTreeNode* node) const;

    // Tracing (only when the system reports it on for this instance).
    bool IsTracing() const;
    void OpenTrace(CBehaviorTreeNodeState* state);
    void CloseTrace();
    void ClearTrace(CBehaviorTreeNodeState* state);
    // Appends the scratch text to the state's entry text and clears the scratch text.
    void AppendTrace(CBehaviorTreeNodeState* state);
    // Appends a literal to the state's entry text.
    void AppendTraceText(CBehaviorTreeNodeState* state, const char* text);
    CBehaviorTreeString* GetScratchText() const { return m_scratch; }
    // Builds the trace path and hands it with the args to the system's trace callback.
    void DebugHook(const S_BT_TICK_ARGS& args);
    // The trace path text: "[0x<tree id>]" then "^S^<index or [0x<link>]>" with "\"<text>\"" per entry, and
    // a final "^S^".
    void BuildTracePath(CBehaviorTreeString* out) const;

private:
    CBehaviorTreeInstance() = default;
    ~CBehaviorTreeInstance() = default;
    struct S_TRACE_ENTRY {
        CBehaviorTreeNodeState* state;
        CBehaviorTreeString* text;
    };
    CBehaviorTreeString* FindTraceText(const CBehaviorTreeNodeState* state) const;
    void Destroy();

    CBehaviorTreeRootNode* m_root = nullptr;
    std::uint32_t m_treeId = 0;
    CBehaviorTreeBlackboard* m_blackboard = nullptr;
    CBehaviorTreeNodeState** m_states = nullptr;
    std::int32_t m_stateCount = 0;
    CBehaviorTreeNodeState** m_resume = nullptr;
    std::int32_t m_resumeTop = -1;
    CBehaviorTreeNodeState* m_preset = nullptr;
    CBehaviorTreeString* m_scratch = nullptr;
    CBehaviorTreeString* m_path = nullptr;
    S_TRACE_ENTRY* m_trace = nullptr;
    std::int32_t m_traceDepth = 0;
};
