// Tree files ("TB1G" with "IZSG", "IBBG" and "ITBG" chunks, trees signed "QHBT"): the builder that makes or
// shares a tree's nodes, and the registry of loaded trees grouped by tree id.
#pragma once

#include <cstdint>

#include "engine/script/behavior/behavior_tree_node.h"

namespace qhgl {
class IInputStream;
}

// All roots loaded under one tree id: one entry per load (shared loads repeat the same root).
class CBehaviorTreeGroup {
public:
    explicit CBehaviorTreeGroup(std::uint32_t treeId) : m_treeId(treeId) {}
    ~CBehaviorTreeGroup();
    CBehaviorTreeGroup(const CBehaviorTreeGroup&) = delete;
    CBehaviorTreeGroup& operator=(const CBehaviorTreeGroup&) = delete;

    bool Add(CBehaviorTreeRootNode* root);
    // Removes one entry of the root; false when it has none.
    bool Remove(CBehaviorTreeRootNode* root);
    std::int32_t CountOf(const CBehaviorTreeRootNode* root) const;
    std::int32_t GetCount() const { return m_count; }
    CBehaviorTreeRootNode* GetFirst() const { return m_count > 0 ? m_roots[0] : nullptr; }

    std::uint32_t m_treeId;

private:
    CBehaviorTreeRootNode** m_roots = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

// Why LoadTree refused its input (the last refusal of the manager, logged once per refusal).
enum class ETreeRefusal : std::uint8_t {
    kNone,
    kBadMode,
    kShortRead,
    kBadTag,
    kBadVersion,
    kBadChunkCount,
    kBadBlackboard,
    kBadSignature,
    kBadNodeCount,
    kNameTooLong,
    kUnknownKind,
    kBadParameters,
    kBadParent,
    kNotRoot,
    kHostRefused,
    kSharedMismatch,
    kNoMemory,
    kNotInitialised,
};
const char* GetTreeRefusalText(ETreeRefusal reason);

// Builds the built-in kind of `kindId` set up from its parameter words; null for a kind not built here.
// *badParameters is set when the kind refuses its parameters (the node is then not made).
CBehaviorTreeNode* CreateBuiltinBehaviorTreeNode(std::uint32_t kindId, const std::int32_t* words,
                                                 std::int32_t count, bool* badParameters);
// Destroys a node made by CreateBuiltinBehaviorTreeNode.
void DestroyBuiltinBehaviorTreeNode(CBehaviorTreeNode* node);

class CBehaviorTreeManagerBase {
public:
    static constexpr std::int32_t kMaxParameterWords = 128;
    static constexpr std::int32_t kMaxNameLength = 255;

    CBehaviorTreeManagerBase() = default;
    virtual ~CBehaviorTreeManagerBase();
    CBehaviorTreeManagerBase(const CBehaviorTreeManagerBase&) = delete;
    CBehaviorTreeManagerBase& operator=(const CBehaviorTreeManagerBase&) = delete;

    // Makes the group list with room for 128 groups.
    virtual bool Initialise();
    // Frees every group and the group list.
    virtual void Shutdown();
    virtual CBehaviorTreeNode* CreateNamedHostNode(std::uint32_t kindId, const std::int32_t* words,
                                                   std::int32_t count, const char* name);
    virtual CBehaviorTreeNode* CreateHostNode(std::uint32_t kindId, const std::int32_t* words,
                                              std::int32_t count) = 0;
    virtual void DestroyHostNode(CBehaviorTreeNode*& node) = 0;

    // Mode 0 reads a whole tree file, mode 1 one tree chunk (from its signature); null on any refusal, with
    // everything built undone. Runs under the behaviour-tree system's lock.
    CBehaviorTreeRootNode* LoadTree(qhgl::IInputStream* stream, std::int32_t mode);
    // Removes one load of the root's tree; the last destroys its nodes.
    void ReleaseTree(CBehaviorTreeRootNode* root);

    CBehaviorTreeGroup* FindGroup(std::uint32_t treeId) const;
    std::int32_t GetGroupCount() const { return m_groupCount; }
    ETreeRefusal GetLastRefusal() const { return m_refusal; }

private:
    CBehaviorTreeRootNode* ReadTreeFile(qhgl::IInputStream* stream);
    CBehaviorTreeRootNode* ReadTreeChunk(qhgl::IInputStream* stream);
    void ReleaseTreeUnlocked(CBehaviorTreeRootNode* root);
    bool AddGroup(CBehaviorTreeGroup* group);
    void RemoveGroup(CBehaviorTreeGroup* group);
    // Frees a node the tree holds: host and childless nodes go back to the host, others are destroyed.
    void DisposeNode(CBehaviorTreeNode* node);
    std::nullptr_t Refuse(ETreeRefusal reason);

    CBehaviorTreeGroup** m_groups = nullptr;
    std::int32_t m_groupCount = 0;
    std::int32_t m_groupCapacity = 0;
    ETreeRefusal m_refusal = ETreeRefusal::kNone;
};
