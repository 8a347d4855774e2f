// Tree-file builder and tree registry.
#include "engine/script/behavior/behavior_tree_manager.h"

#include <cstring>
#include <new>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/lock_object.h"
#include "engine/script/behavior/behavior_tree_composites.h"
#include "engine/script/behavior/behavior_tree_decorators.h"

namespace {

constexpr std::uint32_t Tag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}
constexpr std::uint32_t kTreeFileTag = Tag("TB1G");
constexpr std::uint32_t kInfoTag = Tag("IZSG");
constexpr std::uint32_t kBlackboardChunkTag = Tag("IBBG");
constexpr std::uint32_t kTreeChunkTag = Tag("ITBG");
constexpr std::uint32_t kTreeSignature = Tag("QHBT");
constexpr std::uint32_t kVersion0000 = Tag("0000");

std::uint32_t GetU32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
std::int32_t GetS32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(GetU32(at));
}

bool ReadAll(qhgl::IInputStream* stream, void* out, std::uint64_t size) {
    return size == 0 || stream->Read(out, 0, size) == size;
}

class CSystemLockScope {
public:
    CSystemLockScope() : m_lock(CBehaviorTreeSystem::GetInstance().GetLock()) {
        if (m_lock != nullptr) {
            m_lock->Enter();
        }
    }
    ~CSystemLockScope() {
        if (m_lock != nullptr) {
            m_lock->Leave();
        }
    }
    CSystemLockScope(const CSystemLockScope&) = delete;
    CSystemLockScope& operator=(const CSystemLockScope&) = delete;

private:
    qhgl::CLockObject* m_lock;
};

template <typename T> T* NewNode() {
    void* block = AllocateBehaviorTreeBlock(sizeof(T));
    return block != nullptr ? new (block) T : nullptr;
}

// One record as read, before the nodes are linked.
struct S_RECORD_NODE {
    CBehaviorTreeNode* node;
    std::int32_t parent;
    std::uint8_t reused;
};

} // namespace

const char* GetTreeRefusalText(ETreeRefusal reason) {
    switch (reason) {
    case ETreeRefusal::kNone:
        return "none";
    case ETreeRefusal::kBadMode:
        return "unknown load mode";
    case ETreeRefusal::kShortRead:
        return "short read";
    case ETreeRefusal::kBadTag:
        return "bad tag";
    case ETreeRefusal::kBadVersion:
        return "bad version";
    case ETreeRefusal::kBadChunkCount:
        return "bad chunk count";
    case ETreeRefusal::kBadBlackboard:
        return "bad blackboard";
    case ETreeRefusal::kBadSignature:
        return "bad tree signature";
    case ETreeRefusal::kBadNodeCount:
        return "bad node count";
    case ETreeRefusal::kNameTooLong:
        return "node name too long";
    case ETreeRefusal::kUnknownKind:
        return "unknown node kind";
    case ETreeRefusal::kBadParameters:
        return "bad node parameters";
    case ETreeRefusal::kBadParent:
        return "bad parent index";
    case ETreeRefusal::kNotRoot:
        return "root kind misplaced";
    case ETreeRefusal::kHostRefused:
        return "host node not made";
    case ETreeRefusal::kSharedMismatch:
        return "shared tree differs";
    case ETreeRefusal::kNoMemory:
        return "out of memory";
    case ETreeRefusal::kNotInitialised:
        return "registry not initialised";
    }
    return "?";
}

// --- Built-in kinds -------------------------------------------------------------------------------------

CBehaviorTreeNode* CreateBuiltinBehaviorTreeNode(std::uint32_t kindId, const std::int32_t* words,
                                                 std::int32_t count, bool* badParameters) {
    *badParameters = false;
    switch (kindId) {
    case bt_kind::kRoot:
        return NewNode<CBehaviorTreeRootNode>();
    case bt_kind::kSelector:
        return NewNode<CBehaviorTreeSelectorNode>();
    case bt_kind::kPriority:
        return NewNode<CBehaviorTreePriorityNode>();
    case bt_kind::kProbability:
        return NewNode<CBehaviorTreeProbabilityNode>();
    case bt_kind::kDynamicLink:
        return NewNode<CBehaviorTreeDynamicLinkNode>();
    case bt_kind::kJoint:
        return NewNode<CBehaviorTreeJointNode>();
    case bt_kind::kReverseDecorator:
        return NewNode<CBehaviorTreeReverseDecoratorNode>();
    case bt_kind::kSequential: {
        auto* node = NewNode<CBehaviorTreeSequentialNode>();
        if (node != nullptr) {
            node->Setup(words, count);
        }
        return node;
    }
    case bt_kind::kParallel: {
        auto* node = NewNode<CBehaviorTreeParallelNode>();
        if (node != nullptr) {
            node->Setup(words, count);
        }
        return node;
    }
    case bt_kind::kOneSelector: {
        auto* node = NewNode<CBehaviorTreeOneSelectorNode>();
        if (node != nullptr) {
            node->Setup(words, count);
        }
        return node;
    }
    case bt_kind::kStaticLink: {
        auto* node = NewNode<CBehaviorTreeStaticLinkNode>();
        if (node != nullptr) {
            node->Setup(words, count);
        }
        return node;
    }
    case bt_kind::kLoopDecorator: {
        auto* node = NewNode<CBehaviorTreeLoopDecoratorNode>();
        if (node != nullptr) {
            node->Setup(words, count);
        }
        return node;
    }
    case bt_kind::kConditionDecorator: {
        auto* node = NewNode<CBehaviorTreeConditionDecoratorNode>();
        if (node != nullptr && !node->Setup(words, count)) {
            DestroyBuiltinBehaviorTreeNode(node);
            *badParameters = true;
            return nullptr;
        }
        return node;
    }
    default:
        return nullptr;
    }
}

void DestroyBuiltinBehaviorTreeNode(CBehaviorTreeNode* node) {
    if (node != nullptr) {
        node->~CBehaviorTreeNode();
        FreeBehaviorTreeBlock(node);
    }
}

// --- Groups ---------------------------------------------------------------------------------------------

CBehaviorTreeGroup::~CBehaviorTreeGroup() {
    FreeBehaviorTreeBlock(m_roots);
}

bool CBehaviorTreeGroup::Add(CBehaviorTreeRootNode* root) {
    if (m_count == m_capacity) {
        const std::int32_t capacity = m_capacity == 0 ? 8 : m_capacity + 64;
        auto* roots = static_cast<CBehaviorTreeRootNode**>(
            AllocateBehaviorTreeBlock(sizeof(void*) * static_cast<std::uint64_t>(capacity)));
        if (roots == nullptr) {
            return false;
        }
        for (std::int32_t i = 0; i < m_count; ++i) {
            roots[i] = m_roots[i];
        }
        FreeBehaviorTreeBlock(m_roots);
        m_roots = roots;
        m_capacity = capacity;
    }
    m_roots[m_count++] = root;
    return true;
}

bool CBehaviorTreeGroup::Remove(CBehaviorTreeRootNode* root) {
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (m_roots[i] == root) {
            for (std::int32_t k = i + 1; k < m_count; ++k) {
                m_roots[k - 1] = m_roots[k];
            }
            --m_count;
            return true;
        }
    }
    return false;
}

std::int32_t CBehaviorTreeGroup::CountOf(const CBehaviorTreeRootNode* root) const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < m_count; ++i) {
        n += m_roots[i] == root ? 1 : 0;
    }
    return n;
}

// --- Registry -------------------------------------------------------------------------------------------

CBehaviorTreeManagerBase::~CBehaviorTreeManagerBase() {
    CBehaviorTreeManagerBase::Shutdown();
}

bool CBehaviorTreeManagerBase::Initialise() {
    if (m_groups != nullptr) {
        return true;
    }
    m_groups = static_cast<CBehaviorTreeGroup**>(AllocateBehaviorTreeBlock(sizeof(void*) * 128));
    m_groupCapacity = m_groups != nullptr ? 128 : 0;
    m_groupCount = 0;
    return m_groups != nullptr;
}

void CBehaviorTreeManagerBase::Shutdown() {
    for (std::int32_t i = 0; i < m_groupCount; ++i) {
        m_groups[i]->~CBehaviorTreeGroup();
        FreeBehaviorTreeBlock(m_groups[i]);
    }
    FreeBehaviorTreeBlock(m_groups);
    m_groups = nullptr;
    m_groupCount = 0;
    m_groupCapacity = 0;
}

CBehaviorTreeNode* CBehaviorTreeManagerBase::CreateNamedHostNode(std::uint32_t kindId,
                                                                 const std::int32_t* words,
                                                                 std::int32_t count, const char*) {
    return CreateHostNode(kindId, words, count);
}

CBehaviorTreeGroup* CBehaviorTreeManagerBase::FindGroup(std::uint32_t treeId) const {
    for (std::int32_t i = 0; i < m_groupCount; ++i) {
        if (m_groups[i]->m_treeId == treeId) {
            return m_groups[i];
        }
    }
    return nullptr;
}

bool CBehaviorTreeManagerBase::AddGroup(CBehaviorTreeGroup* group) {
    if (m_groupCount == m_groupCapacity) {
        const std::int32_t capacity = m_groupCapacity + 64;
        auto* groups = static_cast<CBehaviorTreeGroup**>(
            AllocateBehaviorTreeBlock(sizeof(void*) * static_cast<std::uint64_t>(capacity)));
        if (groups == nullptr) {
            return false;
        }
        for (std::int32_t i = 0; i < m_groupCount; ++i) {
            groups[i] = m_groups[i];
        }
        FreeBehaviorTreeBlock(m_groups);
        m_groups = groups;
        m_groupCapacity = capacity;
    }
    m_groups[m_groupCount++] = group;
    return true;
}

void CBehaviorTreeManagerBase::RemoveGroup(CBehaviorTreeGroup* group) {
    for (std::int32_t i = 0; i < m_groupCount; ++i) {
        if (m_groups[i] == group) {
            for (std::int32_t k = i + 1; k < m_groupCount; ++k) {
                m_groups[k - 1] = m_groups[k];
            }
            --m_groupCount;
            break;
        }
    }
    group->~CBehaviorTreeGroup();
    FreeBehaviorTreeBlock(group);
}

std::nullptr_t CBehaviorTreeManagerBase::Refuse(ETreeRefusal reason) {
    m_refusal = reason;
    qhgl::DebugPrintf("[behavior] tree refused: %s\n", GetTreeRefusalText(reason));
    return nullptr;
}

void CBehaviorTreeManagerBase::DisposeNode(CBehaviorTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    if (node->IsHostNode() || !node->HasChildren()) {
        if (node->HasChildren()) {
            static_cast<CBehaviorTreeCompositeNode*>(node)->FreeChildren();
        }
        DestroyHostNode(node);
        return;
    }
    DestroyBuiltinBehaviorTreeNode(node);
}

CBehaviorTreeRootNode* CBehaviorTreeManagerBase::LoadTree(qhgl::IInputStream* stream, std::int32_t mode) {
    m_refusal = ETreeRefusal::kNone;
    if (stream == nullptr || (mode != 0 && mode != 1)) {
        return Refuse(ETreeRefusal::kBadMode);
    }
    CSystemLockScope lock;
    if (m_groups == nullptr) {
        return Refuse(ETreeRefusal::kNotInitialised);
    }
    return mode == 0 ? ReadTreeFile(stream) : ReadTreeChunk(stream);
}

CBehaviorTreeRootNode* CBehaviorTreeManagerBase::ReadTreeFile(qhgl::IInputStream* stream) {
    std::uint8_t header[32 + 24];
    if (!ReadAll(stream, header, sizeof(header))) {
        return Refuse(ETreeRefusal::kShortRead);
    }
    if (GetU32(header) != kTreeFileTag || GetU32(header + 32) != kInfoTag) {
        return Refuse(ETreeRefusal::kBadTag);
    }
    if (GetU32(header + 36) < kVersion0000) {
        return Refuse(ETreeRefusal::kBadVersion);
    }
    const std::uint32_t chunkCount = GetU32(header + 16);
    if (chunkCount == 0) {
        return Refuse(ETreeRefusal::kBadChunkCount);
    }
    CBehaviorTreeBlackboard blackboard;
    CBehaviorTreeRootNode* result = nullptr;
    for (std::uint32_t c = 1; c < chunkCount; ++c) {
        std::uint8_t chunk[16];
        if (!ReadAll(stream, chunk, sizeof(chunk))) {
            ReleaseTreeUnlocked(result); // a load that fails keeps nothing it made
            return Refuse(ETreeRefusal::kShortRead);
        }
        const std::uint32_t tag = GetU32(chunk);
        if (tag == kBlackboardChunkTag) {
            if (!blackboard.Read(stream)) {
                ReleaseTreeUnlocked(result);
                return Refuse(ETreeRefusal::kBadBlackboard);
            }
        } else if (tag == kTreeChunkTag) {
            CBehaviorTreeRootNode* tree = ReadTreeChunk(stream);
            // A later tree chunk replaces the earlier one, whose load is undone rather than left registered.
            ReleaseTreeUnlocked(result);
            result = tree;
            if (result == nullptr) {
                return nullptr; // ReadTreeChunk recorded the reason
            }
        }
    }
    if (result != nullptr && blackboard.HasEntries()) {
        if (!result->GetBlackboardTemplate().CopyFrom(blackboard)) {
            ReleaseTreeUnlocked(result);
            return Refuse(ETreeRefusal::kNoMemory);
        }
    }
    return result;
}

CBehaviorTreeRootNode* CBehaviorTreeManagerBase::ReadTreeChunk(qhgl::IInputStream* stream) {
    std::uint8_t head[20];
    if (!ReadAll(stream, head, sizeof(head))) {
        return Refuse(ETreeRefusal::kShortRead);
    }
    if (GetU32(head) != kTreeSignature) {
        return Refuse(ETreeRefusal::kBadSignature);
    }
    const std::uint32_t treeId = GetU32(head + 8);
    const std::int32_t nodeCount = GetS32(head + 16);
    if (nodeCount <= 0) {
        return Refuse(ETreeRefusal::kBadNodeCount);
    }
    CBehaviorTreeGroup* group = FindGroup(treeId);
    CBehaviorTreeRootNode* shared = group != nullptr ? group->GetFirst() : nullptr;
    if (shared != nullptr && shared->GetNodeCount() != nodeCount) {
        return Refuse(ETreeRefusal::kSharedMismatch);
    }
    bool newGroup = false;
    if (group == nullptr) {
        void* block = AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeGroup));
        group = block != nullptr ? new (block) CBehaviorTreeGroup(treeId) : nullptr;
        if (group == nullptr || !AddGroup(group)) {
            if (group != nullptr) {
                group->~CBehaviorTreeGroup();
                FreeBehaviorTreeBlock(group);
            }
            return Refuse(ETreeRefusal::kNoMemory);
        }
        newGroup = true;
    }

    // Records grow the scratch array as they arrive, so a node count the stream cannot back allocates
    // nothing.
    S_RECORD_NODE* records = nullptr;
    std::int32_t capacity = 0;
    std::int32_t read = 0;
    ETreeRefusal failure = ETreeRefusal::kNone;
    bool rootAdded = false;
    std::int32_t words[kMaxParameterWords];
    char name[kMaxNameLength + 1];
    for (std::int32_t k = 0; k < nodeCount && failure == ETreeRefusal::kNone; ++k) {
        std::uint8_t fixed[20];
        if (!ReadAll(stream, fixed, sizeof(fixed))) {
            failure = ETreeRefusal::kShortRead;
            break;
        }
        const std::uint32_t flags = GetU32(fixed);
        const std::uint32_t kindId = GetU32(fixed + 4);
        const std::int32_t parent = GetS32(fixed + 8);
        const std::int32_t childCapacity = GetS32(fixed + 12);
        const std::int32_t parameterCount = GetS32(fixed + 16);
        if (parameterCount < 0 || childCapacity < 0) {
            failure = ETreeRefusal::kBadParameters;
            break;
        }
        if (parent < -1 || parent >= nodeCount || parent == k || (k == 0) != (parent == -1)) {
            failure = ETreeRefusal::kBadParent;
            break;
        }
        std::memset(words, 0, sizeof(words));
        const std::int32_t kept = parameterCount < kMaxParameterWords ? parameterCount : kMaxParameterWords;
        if (!ReadAll(stream, words, sizeof(std::int32_t) * static_cast<std::uint64_t>(kept))) {
            failure = ETreeRefusal::kShortRead;
            break;
        }
        const std::uint64_t skipped =
            sizeof(std::int32_t) * static_cast<std::uint64_t>(parameterCount - kept);
        if (skipped != 0 && stream->Skip(skipped) != skipped) {
            failure = ETreeRefusal::kShortRead;
            break;
        }
        const bool named = (flags & 2u) != 0;
        if (named) {
            std::uint8_t lengthBytes[4];
            if (!ReadAll(stream, lengthBytes, 4)) {
                failure = ETreeRefusal::kShortRead;
                break;
            }
            const std::int32_t length = GetS32(lengthBytes);
            if (length < 0 || length > kMaxNameLength) {
                failure = ETreeRefusal::kNameTooLong;
                break;
            }
            if (!ReadAll(stream, name, static_cast<std::uint64_t>(length))) {
                failure = ETreeRefusal::kShortRead;
                break;
            }
            name[length] = '\0';
        }
        if (read == capacity) {
            const std::int32_t grown = capacity == 0 ? 16 : capacity * 2;
            auto* next = static_cast<S_RECORD_NODE*>(
                AllocateBehaviorTreeBlock(sizeof(S_RECORD_NODE) * static_cast<std::uint64_t>(grown)));
            if (next == nullptr) {
                failure = ETreeRefusal::kNoMemory;
                break;
            }
            if (read != 0) {
                std::memcpy(next, records, sizeof(S_RECORD_NODE) * static_cast<std::size_t>(read));
            }
            FreeBehaviorTreeBlock(records);
            records = next;
            capacity = grown;
        }
        // Record 0 is the built-in root and no other record is.
        if (k == 0 ? ((flags & 1u) != 0 || kindId != bt_kind::kRoot)
                   : ((flags & 1u) == 0 && kindId == bt_kind::kRoot)) {
            failure = ETreeRefusal::kNotRoot;
            break;
        }
        CBehaviorTreeNode* node = nullptr;
        std::uint8_t reused = 0;
        if (shared != nullptr) {
            node = shared->GetNode(k);
            reused = 1;
            if (node == nullptr) {
                failure = ETreeRefusal::kSharedMismatch;
                break;
            }
        } else if ((flags & 1u) != 0) {
            node =
                named ? CreateNamedHostNode(kindId, words, kept, name) : CreateHostNode(kindId, words, kept);
            if (node == nullptr) {
                failure = ETreeRefusal::kHostRefused;
                break;
            }
            node->m_kindId = kindId;
            node->m_flags |= 1u;
            if ((node->HasChildren() || node->IsDecorator()) &&
                static_cast<CBehaviorTreeCompositeNode*>(node)->AllocateChildren(childCapacity) != 0) {
                records[read++] = S_RECORD_NODE{node, parent, 0};
                failure = ETreeRefusal::kNoMemory;
                break;
            }
        } else {
            bool badParameters = false;
            node = CreateBuiltinBehaviorTreeNode(kindId, words, kept, &badParameters);
            if (node == nullptr) {
                failure = badParameters ? ETreeRefusal::kBadParameters : ETreeRefusal::kUnknownKind;
                break;
            }
            node->m_kindId = kindId;
            if (static_cast<CBehaviorTreeCompositeNode*>(node)->AllocateChildren(childCapacity) != 0) {
                records[read++] = S_RECORD_NODE{node, parent, 0};
                failure = ETreeRefusal::kNoMemory;
                break;
            }
        }
        if (k == 0) {
            auto* root = static_cast<CBehaviorTreeRootNode*>(node);
            if (shared == nullptr) {
                root->m_treeId = treeId;
                root->m_group = group;
            }
            if (!group->Add(root)) {
                records[read++] = S_RECORD_NODE{node, parent, reused};
                failure = ETreeRefusal::kNoMemory;
                break;
            }
            rootAdded = true;
        }
        records[read++] = S_RECORD_NODE{node, parent, reused};
    }

    CBehaviorTreeNode** table = nullptr;
    if (failure == ETreeRefusal::kNone && shared == nullptr) {
        table = static_cast<CBehaviorTreeNode**>(
            AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeNode*) * static_cast<std::uint64_t>(nodeCount)));
        if (table == nullptr) {
            failure = ETreeRefusal::kNoMemory;
        } else {
            for (std::int32_t k = 0; k < nodeCount; ++k) {
                table[k] = records[k].node;
            }
            for (std::int32_t k = 0; k < nodeCount; ++k) {
                CBehaviorTreeNode* parentNode =
                    records[k].parent >= 0 ? records[records[k].parent].node : nullptr;
                // A full child array (or a parent that takes no children) leaves the child unattached; an
                // array that cannot grow fails the load.
                if (parentNode != nullptr && parentNode->HasChildren() &&
                    static_cast<CBehaviorTreeCompositeNode*>(parentNode)->AttachChild(records[k].node) ==
                        -3) {
                    failure = ETreeRefusal::kNoMemory;
                    break;
                }
            }
            if (failure == ETreeRefusal::kNone &&
                !static_cast<CBehaviorTreeRootNode*>(records[0].node)->SetNodeTable(table, nodeCount)) {
                static_cast<CBehaviorTreeRootNode*>(records[0].node)->SetNodeTable(nullptr, 0);
                failure = ETreeRefusal::kNoMemory;
            }
        }
    }
    if (failure != ETreeRefusal::kNone) {
        // Undo: a new root first leaves its group; new nodes are destroyed, reused ones stay.
        if (rootAdded && read > 0) {
            group->Remove(static_cast<CBehaviorTreeRootNode*>(records[0].node));
        }
        for (std::int32_t k = 0; k < read; ++k) {
            if (records[k].reused != 0) {
                continue;
            }
            CBehaviorTreeNode* node = records[k].node;
            if (node->IsRoot()) {
                static_cast<CBehaviorTreeRootNode*>(node)->SetNodeTable(nullptr, 0);
                DestroyBuiltinBehaviorTreeNode(node);
            } else {
                DisposeNode(node);
            }
        }
        if (newGroup || group->GetCount() == 0) {
            RemoveGroup(group);
        }
        FreeBehaviorTreeBlock(table);
        FreeBehaviorTreeBlock(records);
        return Refuse(failure);
    }
    auto* result = static_cast<CBehaviorTreeRootNode*>(records[0].node);
    FreeBehaviorTreeBlock(records);
    return result;
}

void CBehaviorTreeManagerBase::ReleaseTree(CBehaviorTreeRootNode* root) {
    CSystemLockScope lock;
    ReleaseTreeUnlocked(root);
}

void CBehaviorTreeManagerBase::ReleaseTreeUnlocked(CBehaviorTreeRootNode* root) {
    if (root == nullptr || !root->IsRoot()) {
        return;
    }
    CBehaviorTreeGroup* group = FindGroup(root->m_treeId);
    if (group == nullptr || group->CountOf(root) == 0) {
        return;
    }
    if (group->CountOf(root) == 1) {
        for (std::int32_t i = 0; i < root->GetNodeCount(); ++i) {
            CBehaviorTreeNode* node = root->GetNode(i);
            if (node != nullptr && node != root) {
                DisposeNode(node);
            }
        }
        group->Remove(root);
        DestroyBuiltinBehaviorTreeNode(root);
    } else {
        group->Remove(root);
    }
    if (group->GetCount() == 0) {
        RemoveGroup(group);
    }
}
