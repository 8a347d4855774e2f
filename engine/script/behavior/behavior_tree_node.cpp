// Node bases, the root node and the per-evaluation instance.
#include "engine/script/behavior/behavior_tree_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/hash.h"

static_assert(qhgl::ComputeNameHash("CBehaviorTreeRootNode") == bt_kind::kRoot);
static_assert(qhgl::ComputeNameHash("CBehaviorTreeSelectorNode") == bt_kind::kSelector);
static_assert(qhgl::ComputeNameHash("CBehaviorTreeConditionDecoratorNode") == bt_kind::kConditionDecorator);

namespace {
constexpr qhgl::AllocationTag kBehaviorTreeTag{4302};

template <typename T> T* NewInBlock() {
    void* block = AllocateBehaviorTreeBlock(sizeof(T));
    return block != nullptr ? new (block) T : nullptr;
}
template <typename T> void DeleteInBlock(T* object) {
    if (object != nullptr) {
        object->~T();
        FreeBehaviorTreeBlock(object);
    }
}
} // namespace

qhgl::IMemoryAllocator* GetBehaviorTreeAllocator() {
    return CBehaviorTreeSystem::GetInstance().GetAllocator();
}

void* AllocateBehaviorTreeBlock(std::uint64_t size) {
    return GetBehaviorTreeAllocator()->Allocate(size, &kBehaviorTreeTag);
}

void FreeBehaviorTreeBlock(void* block) {
    if (block != nullptr) {
        GetBehaviorTreeAllocator()->Free(block);
    }
}

void DestroyBehaviorTreeState(CBehaviorTreeNodeState* state) {
    if (state != nullptr) {
        state->Release();
        state->~CBehaviorTreeNodeState();
        FreeBehaviorTreeBlock(state);
    }
}

bool CBehaviorTreeNode::CanRun(const S_BT_TICK_ARGS&) const {
    return true;
}

std::int32_t CBehaviorTreeNode::GetWeight(const S_BT_TICK_ARGS&) const {
    return 0;
}

void CBehaviorTreeNode::OnEnter(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&) {}
void CBehaviorTreeNode::OnExit(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&) {}

CBehaviorTreeCompositeNode::~CBehaviorTreeCompositeNode() {
    FreeChildren();
}

void CBehaviorTreeCompositeNode::FreeChildren() {
    FreeBehaviorTreeBlock(m_children);
    m_children = nullptr;
    m_childCapacity = 0;
    m_childSlots = 0;
    m_childCount = 0;
}

bool CBehaviorTreeCompositeNode::CanRun(const S_BT_TICK_ARGS& args) const {
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i]->CanRun(args)) {
            return true;
        }
    }
    return false;
}

std::int32_t CBehaviorTreeCompositeNode::GetWeight(const S_BT_TICK_ARGS& args) const {
    std::int32_t weight = -1;
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        weight = std::max(weight, m_children[i]->GetWeight(args));
    }
    return weight;
}

std::int32_t CBehaviorTreeCompositeNode::AllocateChildren(std::int32_t capacity) {
    FreeChildren();
    if (capacity <= 0) {
        return 0;
    }
    constexpr std::int32_t kFirstSlots = 4;
    const std::int32_t slots = std::min(capacity, kFirstSlots);
    m_children = static_cast<CBehaviorTreeNode**>(
        AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeNode*) * static_cast<std::uint64_t>(slots)));
    if (m_children == nullptr) {
        return -3;
    }
    m_childCapacity = capacity;
    m_childSlots = slots;
    return 0;
}

std::int32_t CBehaviorTreeCompositeNode::AttachChild(CBehaviorTreeNode* child) {
    if (m_childCount >= m_childCapacity) {
        return -2;
    }
    if (m_childCount == m_childSlots) {
        const std::int32_t slots = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(m_childSlots) * 2, m_childCapacity));
        auto* grown = static_cast<CBehaviorTreeNode**>(
            AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeNode*) * static_cast<std::uint64_t>(slots)));
        if (grown == nullptr) {
            return -3;
        }
        std::memcpy(grown, m_children, sizeof(CBehaviorTreeNode*) * static_cast<std::size_t>(m_childCount));
        FreeBehaviorTreeBlock(m_children);
        m_children = grown;
        m_childSlots = slots;
    }
    m_children[m_childCount++] = child;
    return 0;
}

// --- Root ---------------------------------------------------------------------------------------------

CBehaviorTreeRootNode::~CBehaviorTreeRootNode() {
    FreeBehaviorTreeBlock(m_nodeTable);
    FreeBehaviorTreeBlock(m_indexMap);
}

BehaviorTreeStateFactory CBehaviorTreeRootNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreeRootNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state != nullptr) {
        state->m_current = -1;
        state->m_pending = 0;
    }
}

void CBehaviorTreeRootNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state != nullptr) {
        state->Reset();
    }
}

E_BT_STATUS CBehaviorTreeRootNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    if (m_treeId != instance->GetTreeId() || m_childCount == 0) {
        return BT_FAILURE;
    }
    CBehaviorTreeNodeState* state = instance->GetState(this);
    if (state == nullptr) {
        return BT_FAILURE;
    }
    if (state->m_current == -1 && state->m_pending == -1) {
        state->m_current = -1;
        state->m_pending = 0;
    }
    CBehaviorTreeNode* child;
    if (state->m_pending == -1) {
        child = GetChild(state->m_current);
        if (child == nullptr) {
            return BT_FAILURE;
        }
    } else {
        state->m_current = state->m_pending;
        state->m_pending = -1;
        child = GetChild(state->m_current);
        if (child == nullptr) {
            return BT_FAILURE;
        }
        child->OnEnter(instance, args);
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    if (instance->IsTracing() && child->IsLeaf()) {
        instance->DebugHook(args);
    }
    if (status == BT_RUNNING) {
        instance->PushState(state);
    } else {
        child->OnExit(instance, args);
        state->m_current = -1;
        state->m_pending = -1;
    }
    return status;
}

bool CBehaviorTreeRootNode::SetNodeTable(CBehaviorTreeNode** table, std::int32_t count) {
    FreeBehaviorTreeBlock(m_indexMap);
    m_indexMap = nullptr;
    m_indexCapacity = 0;
    m_indexCount = 0;
    m_nodeTable = table;
    m_nodeCount = count;
    if (count <= 0) {
        return true;
    }
    m_indexMap = static_cast<S_BT_NODE_INDEX*>(
        AllocateBehaviorTreeBlock(sizeof(S_BT_NODE_INDEX) * static_cast<std::uint64_t>(count)));
    if (m_indexMap == nullptr) {
        return false;
    }
    m_indexCapacity = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const CBehaviorTreeNode* node = table[i];
        S_BT_NODE_INDEX* end = m_indexMap + m_indexCount;
        S_BT_NODE_INDEX* at =
            std::lower_bound(m_indexMap, end, node,
                             [](const S_BT_NODE_INDEX& e, const CBehaviorTreeNode* n) { return e.node < n; });
        if (node == nullptr || (at != end && at->node == node)) {
            continue; // duplicates keep their first index
        }
        std::move_backward(at, end, end + 1);
        *at = S_BT_NODE_INDEX{node, i};
        ++m_indexCount;
    }
    return true;
}

std::int32_t CBehaviorTreeRootNode::FindNodeIndex(const CBehaviorTreeNode* node) const {
    std::int32_t low = 0;
    std::int32_t high = m_indexCount - 1;
    while (low <= high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (m_indexMap[middle].node == node) {
            return m_indexMap[middle].index;
        }
        if (m_indexMap[middle].node < node) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

// --- Instance -----------------------------------------------------------------------------------------

CBehaviorTreeInstance* CBehaviorTreeInstance::Create(CBehaviorTreeRootNode* root) {
    if (root == nullptr) {
        return nullptr;
    }
    void* block = AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeInstance));
    if (block == nullptr) {
        return nullptr;
    }
    auto* instance = new (block) CBehaviorTreeInstance;
    instance->m_root = root;
    instance->m_treeId = root->m_treeId;
    const std::int32_t count = root->GetNodeCount();
    bool ok = true;
    if (count > 0) {
        instance->m_states = static_cast<CBehaviorTreeNodeState**>(
            AllocateBehaviorTreeBlock(sizeof(CBehaviorTreeNodeState*) * static_cast<std::uint64_t>(count)));
        ok = instance->m_states != nullptr;
        for (std::int32_t i = 0; ok && i < count; ++i) {
            instance->m_states[i] = nullptr;
        }
        instance->m_stateCount = ok ? count : 0;
        for (std::int32_t i = 0; ok && i < count; ++i) {
            CBehaviorTreeNode* node = root->GetNode(i);
            BehaviorTreeStateFactory factory = node != nullptr ? node->GetStateFactory() : nullptr;
            if (factory == nullptr) {
                continue;
            }
            CBehaviorTreeNodeState* state = factory(GetBehaviorTreeAllocator());
            if (state == nullptr || !state->Initialise()) {
                DestroyBehaviorTreeState(state);
                ok = false;
                break;
            }
            state->Reset();
            instance->m_states[i] = state;
        }
    }
    if (ok) {
        instance->m_resume =
            static_cast<CBehaviorTreeNodeState**>(AllocateBehaviorTreeBlock(sizeof(void*) * kResumeDepth));
        ok = instance->m_resume != nullptr;
    }
    if (ok && CBehaviorTreeSystem::GetInstance().GetTraceAllocator() != nullptr) {
        instance->m_trace =
            static_cast<S_TRACE_ENTRY*>(AllocateBehaviorTreeBlock(sizeof(S_TRACE_ENTRY) * kTraceDepth));
        ok = instance->m_trace != nullptr;
        for (std::int32_t i = 0; ok && i < kTraceDepth; ++i) {
            instance->m_trace[i] = S_TRACE_ENTRY{nullptr, nullptr};
        }
        for (std::int32_t i = 0; ok && i < kTraceDepth; ++i) {
            instance->m_trace[i].text = NewInBlock<CBehaviorTreeString>();
            ok = instance->m_trace[i].text != nullptr;
        }
        if (ok) {
            instance->m_scratch = NewInBlock<CBehaviorTreeString>();
            instance->m_path = NewInBlock<CBehaviorTreeString>();
            ok = instance->m_scratch != nullptr && instance->m_path != nullptr;
        }
    }
    if (ok && root->GetBlackboardTemplate().HasEntries()) {
        instance->m_blackboard = NewInBlock<CBehaviorTreeBlackboard>();
        ok = instance->m_blackboard != nullptr &&
             instance->m_blackboard->CopyFrom(root->GetBlackboardTemplate());
    }
    if (!ok) {
        instance->Destroy();
        return nullptr;
    }
    return instance;
}

void CBehaviorTreeInstance::Destroy() {
    DeleteInBlock(m_blackboard);
    if (m_trace != nullptr) {
        for (std::int32_t i = 0; i < kTraceDepth; ++i) {
            DeleteInBlock(m_trace[i].text);
        }
        FreeBehaviorTreeBlock(m_trace);
    }
    DeleteInBlock(m_scratch);
    DeleteInBlock(m_path);
    FreeBehaviorTreeBlock(m_resume);
    for (std::int32_t i = 0; i < m_stateCount; ++i) {
        DestroyBehaviorTreeState(m_states[i]);
    }
    FreeBehaviorTreeBlock(m_states);
    this->~CBehaviorTreeInstance();
    FreeBehaviorTreeBlock(this);
}

void CBehaviorTreeInstance::ReleaseInstance(CBehaviorTreeInstance* instance) {
    if (instance != nullptr) {
        instance->Destroy();
    }
}

CBehaviorTreeNodeState* CBehaviorTreeInstance::GetOwnState(const CBehaviorTreeNode* node) const {
    const std::int32_t index = m_root->FindNodeIndex(node);
    return index >= 0 && index < m_stateCount ? m_states[index] : nullptr;
}

CBehaviorTreeNodeState* CBehaviorTreeInstance::GetState(const CBehaviorTreeNode* node) {
    if (m_preset != nullptr) {
        CBehaviorTreeNodeState* state = m_preset;
        m_preset = nullptr;
        return state;
    }
    if (m_resumeTop >= 0) {
        return m_resume[m_resumeTop--];
    }
    return GetOwnState(node);
}

bool CBehaviorTreeInstance::PushState(CBehaviorTreeNodeState* state) {
    if (m_resumeTop + 1 >= kResumeDepth) {
        return false;
    }
    m_resume[++m_resumeTop] = state;
    return true;
}

// --- Tracing ------------------------------------------------------------------------------------------

bool CBehaviorTreeInstance::IsTracing() const {
    return CBehaviorTreeSystem::GetInstance().IsTraceEnabled(m_trace);
}

void CBehaviorTreeInstance::OpenTrace(CBehaviorTreeNodeState* state) {
    if (!IsTracing() || m_traceDepth >= kTraceDepth) {
        return;
    }
    m_trace[m_traceDepth].state = state;
    m_trace[m_traceDepth].text->Clear();
    ++m_traceDepth;
}

void CBehaviorTreeInstance::CloseTrace() {
    if (!IsTracing() || m_traceDepth <= 0) {
        return;
    }
    --m_traceDepth;
    m_trace[m_traceDepth].text->Clear();
}

CBehaviorTreeString* CBehaviorTreeInstance::FindTraceText(const CBehaviorTreeNodeState* state) const {
    for (std::int32_t i = 0; m_trace != nullptr && i < m_traceDepth; ++i) {
        if (m_trace[i].state == state) {
            return m_trace[i].text;
        }
    }
    return nullptr;
}

void CBehaviorTreeInstance::ClearTrace(CBehaviorTreeNodeState* state) {
    if (CBehaviorTreeString* text = IsTracing() ? FindTraceText(state) : nullptr; text != nullptr) {
        text->Clear();
    }
}

void CBehaviorTreeInstance::AppendTrace(CBehaviorTreeNodeState* state) {
    if (!IsTracing()) {
        return;
    }
    CBehaviorTreeString* text = FindTraceText(state);
    if (text != nullptr) {
        text->AppendFormat("%s", m_scratch->GetText());
    }
    m_scratch->Clear();
}

void CBehaviorTreeInstance::AppendTraceText(CBehaviorTreeNodeState* state, const char* literal) {
    if (!IsTracing()) {
        return;
    }
    CBehaviorTreeString* text = FindTraceText(state);
    (text != nullptr ? text : m_scratch)->AppendFormat("%s", literal);
}

void CBehaviorTreeInstance::BuildTracePath(CBehaviorTreeString* out) const {
    out->AssignFormat("[0x%x]", m_treeId);
    for (std::int32_t i = 0; m_trace != nullptr && i < m_traceDepth; ++i) {
        const S_TRACE_ENTRY& entry = m_trace[i];
        if (entry.state != nullptr && entry.state->TracesLinkId()) {
            out->AppendFormat("^S^[0x%x]", static_cast<unsigned>(entry.state->GetLinkId()));
        } else {
            out->AppendFormat("^S^%d", entry.state != nullptr ? entry.state->m_current : -1);
        }
        if (!entry.text->IsEmpty()) {
            out->AppendFormat("\"%s\"", entry.text->GetText());
        }
    }
    out->AppendFormat("^S^");
}

void CBehaviorTreeInstance::DebugHook(const S_BT_TICK_ARGS& args) {
    if (!IsTracing()) {
        return;
    }
    BuildTracePath(m_path);
    CBehaviorTreeSystem::GetInstance().OutputTrace(reinterpret_cast<std::uint64_t>(&args), m_path->GetText());
}
