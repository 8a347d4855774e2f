// Composite nodes.
#include "engine/script/behavior/behavior_tree_composites.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/core/behavior_tree_system.h"

namespace {

std::uint32_t Random() {
    return CBehaviorTreeSystem::GetInstance().GetRandom();
}

// After a child's tick: the scratch trace goes into the node's entry; leaves also report the path.
void TraceChildTick(CBehaviorTreeInstance* instance, CBehaviorTreeNodeState* state,
                    const CBehaviorTreeNode* child, const S_BT_TICK_ARGS& args) {
    if (!instance->IsTracing()) {
        return;
    }
    instance->AppendTrace(state);
    if (child->IsLeaf()) {
        instance->DebugHook(args);
    }
}

bool GrowArray(std::int32_t** array, std::int32_t* capacity, std::int32_t needed, std::int32_t keep) {
    if (needed <= *capacity) {
        return true;
    }
    const std::int32_t grown = needed + 8;
    auto* next = static_cast<std::int32_t*>(
        AllocateBehaviorTreeBlock(sizeof(std::int32_t) * static_cast<std::uint64_t>(grown)));
    if (next == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < keep; ++i) {
        next[i] = (*array)[i];
    }
    FreeBehaviorTreeBlock(*array);
    *array = next;
    *capacity = grown;
    return true;
}

} // namespace

void CBehaviorTreeSequentialState::Release() {
    FreeBehaviorTreeBlock(m_order);
    m_order = nullptr;
    m_orderCapacity = 0;
    m_orderLength = 0;
}

bool CBehaviorTreeSequentialState::Resize(std::int32_t length) {
    const std::int32_t old = m_orderCapacity;
    if (!GrowArray(&m_order, &m_orderCapacity, length, m_orderLength)) {
        return false;
    }
    for (std::int32_t i = old; i < m_orderCapacity; ++i) {
        m_order[i] = -1;
    }
    m_orderLength = length;
    return true;
}

void CBehaviorTreeParallelState::Release() {
    FreeBehaviorTreeBlock(m_statuses);
    m_statuses = nullptr;
    m_statusCapacity = 0;
    m_statusCount = 0;
}

bool CBehaviorTreeParallelState::Append(std::int32_t status) {
    if (!GrowArray(&m_statuses, &m_statusCapacity, m_statusCount + 1, m_statusCount)) {
        return false;
    }
    m_statuses[m_statusCount++] = status;
    return true;
}

// --- Selector, priority, probability: the common start of Tick -------------------------------------------

namespace {

// Steps 1 to 3 of the shared Tick start; null (failure) when there is nothing to run.
CBehaviorTreeNode* EnterCurrent(const CBehaviorTreeCompositeNode* node, CBehaviorTreeInstance* instance,
                                CBehaviorTreeNodeState* state, const S_BT_TICK_ARGS& args) {
    if (node->GetChildCount() == 0 || state == nullptr ||
        (state->m_current == -1 && state->m_pending == -1)) {
        return nullptr;
    }
    if (state->m_pending != -1) {
        state->m_current = state->m_pending;
        state->m_pending = -1;
        CBehaviorTreeNode* child = node->GetChild(state->m_current);
        if (child != nullptr) {
            child->OnEnter(instance, args);
        }
        return child;
    }
    return node->GetChild(state->m_current);
}

void ResetState(CBehaviorTreeInstance* instance, const CBehaviorTreeNode* node) {
    if (CBehaviorTreeNodeState* state = instance->GetOwnState(node); state != nullptr) {
        state->m_current = -1;
        state->m_pending = -1;
    }
}

// Priority and probability: the chosen child's result, running otherwise.
E_BT_STATUS TickChosen(const CBehaviorTreeCompositeNode* node, CBehaviorTreeInstance* instance,
                       const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = node->GetChildCount() != 0 ? instance->GetState(node) : nullptr;
    CBehaviorTreeNode* child = EnterCurrent(node, instance, state, args);
    if (child == nullptr) {
        return BT_FAILURE;
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    if (status == BT_SUCCESS || status == BT_FAILURE) {
        child->OnExit(instance, args);
        return status;
    }
    return BT_RUNNING;
}

} // namespace

BehaviorTreeStateFactory CBehaviorTreeSelectorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreeSelectorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state == nullptr) {
        return;
    }
    state->m_current = -1;
    state->m_pending = -1;
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i]->CanRun(args)) {
            state->m_pending = i;
            break;
        }
    }
}

void CBehaviorTreeSelectorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    ResetState(instance, this);
}

E_BT_STATUS CBehaviorTreeSelectorNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = m_childCount != 0 ? instance->GetState(this) : nullptr;
    CBehaviorTreeNode* child = EnterCurrent(this, instance, state, args);
    if (child == nullptr) {
        return BT_FAILURE;
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    if (status == BT_SUCCESS) {
        child->OnExit(instance, args);
        return BT_SUCCESS;
    }
    if (status != BT_FAILURE) {
        return BT_RUNNING;
    }
    child->OnExit(instance, args);
    std::int32_t next = -1;
    for (std::int32_t i = state->m_current + 1; i < m_childCount; ++i) {
        if (m_children[i]->CanRun(args)) {
            next = i;
            break;
        }
    }
    state->m_current = -1;
    state->m_pending = next;
    return next != -1 ? BT_RUNNING : BT_FAILURE;
}

BehaviorTreeStateFactory CBehaviorTreePriorityNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreePriorityNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state == nullptr) {
        return;
    }
    std::int32_t best = -1;
    std::int32_t bestWeight = -1;
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        if (!m_children[i]->CanRun(args)) {
            continue;
        }
        const std::int32_t weight = m_children[i]->GetWeight(args);
        if (weight > bestWeight) {
            best = i;
            bestWeight = weight;
        }
    }
    if (best != -1) {
        state->m_pending = best;
    }
    state->m_current = -1;
}

void CBehaviorTreePriorityNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    ResetState(instance, this);
}

E_BT_STATUS CBehaviorTreePriorityNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    return TickChosen(this, instance, args);
}

BehaviorTreeStateFactory CBehaviorTreeProbabilityNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreeProbabilityNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state == nullptr || m_childCount == 0) {
        return;
    }
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i]->CanRun(args)) {
            sum += static_cast<std::uint32_t>(m_children[i]->GetWeight(args));
        }
    }
    if (sum == 0) {
        state->m_pending = 0;
    } else {
        const std::uint32_t draw = Random() % sum;
        std::uint32_t total = 0;
        for (std::int32_t i = 0; i < m_childCount; ++i) {
            const std::int32_t weight = m_children[i]->GetWeight(args);
            if (!m_children[i]->CanRun(args) || weight <= 0) {
                continue;
            }
            total += static_cast<std::uint32_t>(weight);
            if (total >= draw) {
                state->m_pending = i;
                break;
            }
        }
    }
    state->m_current = -1;
}

void CBehaviorTreeProbabilityNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    ResetState(instance, this);
}

E_BT_STATUS CBehaviorTreeProbabilityNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    return TickChosen(this, instance, args);
}

// --- One-selector -----------------------------------------------------------------------------------------

void CBehaviorTreeOneSelectorNode::Setup(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
}

BehaviorTreeStateFactory CBehaviorTreeOneSelectorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

bool CBehaviorTreeOneSelectorNode::IsEligible(CBehaviorTreeInstance* instance, std::int32_t index,
                                              const S_BT_TICK_ARGS& args) const {
    const CBehaviorTreeNode* child = m_children[index];
    if (!child->CanRun(args)) {
        return false;
    }
    if (child->IsDecorator()) {
        const auto* decorator = static_cast<const CBehaviorTreeDecoratorNode*>(child);
        if (decorator->HasPreCondition() && !decorator->EvaluateCondition(instance, args, false)) {
            return false;
        }
    }
    return true;
}

void CBehaviorTreeOneSelectorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state == nullptr) {
        return;
    }
    bool any = false;
    for (std::int32_t i = 0; i < m_childCount && !any; ++i) {
        any = IsEligible(instance, i, args);
    }
    std::int32_t chosen = -1;
    std::int32_t mode = m_mode;
    if (any && mode == 3) {
        std::uint32_t sum = 0;
        for (std::int32_t i = 0; i < m_childCount; ++i) {
            if (IsEligible(instance, i, args)) {
                sum += static_cast<std::uint32_t>(m_children[i]->GetWeight(args));
            }
        }
        if (sum == 0) {
            mode = 2;
        } else {
            const std::uint32_t draw = Random() % sum;
            std::uint32_t total = 0;
            for (std::int32_t i = 0; i < m_childCount; ++i) {
                const std::int32_t weight = m_children[i]->GetWeight(args);
                if (!IsEligible(instance, i, args) || weight <= 0) {
                    continue;
                }
                total += static_cast<std::uint32_t>(weight);
                if (total >= draw) {
                    chosen = i;
                    break;
                }
            }
        }
    }
    if (any && (mode == 0 || mode == 1)) {
        std::int32_t bestWeight = mode == 0 ? -1 : INT32_MAX;
        for (std::int32_t i = 0; i < m_childCount; ++i) {
            if (!IsEligible(instance, i, args)) {
                continue;
            }
            const std::int32_t weight = m_children[i]->GetWeight(args);
            if (mode == 0 ? weight > bestWeight : weight < bestWeight) {
                chosen = i;
                bestWeight = weight;
            }
        }
    } else if (any && mode == 2) {
        do {
            chosen = static_cast<std::int32_t>(Random() % static_cast<std::uint32_t>(m_childCount));
        } while (!IsEligible(instance, chosen, args));
    }
    if (chosen != -1) {
        state->m_pending = chosen;
        state->m_current = -1;
    }
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeOneSelectorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    ResetState(instance, this);
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeOneSelectorNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    if (m_childCount == 0) {
        return BT_FAILURE;
    }
    CBehaviorTreeNodeState* state = instance->GetState(this);
    CBehaviorTreeNode* child = EnterCurrent(this, instance, state, args);
    if (child == nullptr) {
        if (instance->IsTracing()) {
            instance->DebugHook(args);
        }
        return BT_FAILURE;
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    TraceChildTick(instance, state, child, args);
    if (status == BT_SUCCESS || status == BT_FAILURE) {
        child->OnExit(instance, args);
        instance->ClearTrace(state);
        return status;
    }
    instance->PushState(state);
    return BT_RUNNING;
}

// --- Sequential -----------------------------------------------------------------------------------------

void CBehaviorTreeSequentialNode::Setup(const std::int32_t* words, std::int32_t count) {
    m_orderMode = count > 0 ? words[0] : 0;
    m_endRule = count > 1 ? words[1] : 1;
    m_continue = count > 2 ? words[2] : 0;
}

BehaviorTreeStateFactory CBehaviorTreeSequentialNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeSequentialState>;
}

std::int32_t CBehaviorTreeSequentialNode::NextRunnable(const CBehaviorTreeSequentialState* state,
                                                       std::int32_t from, const S_BT_TICK_ARGS& args) const {
    for (std::int32_t p = from; p < state->m_orderLength; ++p) {
        const CBehaviorTreeNode* child = GetChild(state->m_order[p]);
        if (child != nullptr && child->CanRun(args)) {
            return p;
        }
    }
    return -1;
}

void CBehaviorTreeSequentialNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    auto* state = static_cast<CBehaviorTreeSequentialState*>(instance->GetOwnState(this));
    if (state == nullptr) {
        return;
    }
    state->m_current = -1;
    state->m_pending = -1;
    // A failed growth keeps the old array; the node works with the positions it has.
    if (!state->Resize(m_childCount)) {
        state->m_orderLength = std::min(state->m_orderCapacity, m_childCount);
    }
    const std::int32_t length = state->m_orderLength;
    if (m_orderMode == 0 || m_orderMode == 1 || m_orderMode == 2) {
        for (std::int32_t i = 0; i < length; ++i) {
            state->m_order[i] = i;
        }
    }
    if (m_orderMode == 0 && m_childCount == 0) {
        instance->PresetState(state);
        return;
    }
    if (m_orderMode == 1) {
        for (std::int32_t i = 0; i + 1 < length; ++i) {
            for (std::int32_t j = length - 1; j > i; --j) {
                if (m_children[state->m_order[j - 1]]->GetWeight(args) <
                    m_children[state->m_order[j]]->GetWeight(args)) {
                    std::swap(state->m_order[j - 1], state->m_order[j]);
                }
            }
        }
    } else if (m_orderMode == 2) {
        for (std::int32_t i = 0; i < length; ++i) {
            const std::int32_t j = static_cast<std::int32_t>(Random() % static_cast<std::uint32_t>(length));
            std::swap(state->m_order[i], state->m_order[j]);
        }
    }
    state->m_pending = NextRunnable(state, 0, args);
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeSequentialNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    auto* state = static_cast<CBehaviorTreeSequentialState*>(instance->GetOwnState(this));
    if (state != nullptr) {
        state->m_current = -1;
        state->m_pending = -1;
        state->m_orderLength = 0;
    }
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeSequentialNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    if (m_childCount == 0) {
        return BT_FAILURE;
    }
    auto* state = static_cast<CBehaviorTreeSequentialState*>(instance->GetState(this));
    if (state == nullptr || (state->m_current == -1 && state->m_pending == -1)) {
        return BT_FAILURE;
    }
    E_BT_STATUS result = BT_FAILURE;
    // The stop flag lives in this call only: the node is shared by every instance.
    for (bool stop = false; !stop;) {
        if (state->m_pending != -1) {
            state->m_current = state->m_pending;
            state->m_pending = -1;
            if (CBehaviorTreeNode* entered = GetChild(state->m_order[state->m_current]); entered != nullptr) {
                entered->OnEnter(instance, args);
            }
        }
        CBehaviorTreeNode* child = GetChild(state->m_order[state->m_current]);
        if (child == nullptr) {
            return BT_FAILURE;
        }
        const E_BT_STATUS status = child->Tick(instance, args);
        TraceChildTick(instance, state, child, args);
        if (status != BT_RUNNING) {
            child->OnExit(instance, args);
            instance->ClearTrace(state);
        }
        // Advancing: the next runnable position, or the rule's final value when none is left.
        auto advance = [&](E_BT_STATUS whenDone) {
            state->m_pending = NextRunnable(state, state->m_current + 1, args);
            state->m_current = -1;
            if (state->m_pending == -1) {
                stop = true;
                return whenDone;
            }
            stop = m_continue == 0;
            return BT_RUNNING;
        };
        switch (m_endRule) {
        case 0:
            if (status == BT_SUCCESS || status == BT_RUNNING) {
                result = status;
                stop = true;
            } else {
                result = advance(BT_FAILURE);
            }
            break;
        case 1:
            if (status == BT_FAILURE || status == BT_RUNNING) {
                result = status;
                stop = true;
            } else {
                result = advance(BT_SUCCESS);
            }
            break;
        case 2:
            if (status == BT_RUNNING) {
                result = status;
                stop = true;
            } else {
                result = advance(BT_SUCCESS);
            }
            break;
        default:
            result = status;
            stop = true;
            break;
        }
    }
    if (result == BT_RUNNING) {
        instance->PushState(state);
    }
    return result;
}

// --- Parallel -------------------------------------------------------------------------------------------

void CBehaviorTreeParallelNode::Setup(const std::int32_t* words, std::int32_t count) {
    m_policy = count > 0 ? words[0] : 0;
}

BehaviorTreeStateFactory CBehaviorTreeParallelNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeParallelState>;
}

void CBehaviorTreeParallelNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    auto* state = static_cast<CBehaviorTreeParallelState*>(instance->GetOwnState(this));
    if (state == nullptr) {
        return;
    }
    state->m_current = -1;
    state->m_pending = -1;
    state->m_firstTick = 1;
    state->m_statusCount = 0;
    for (std::int32_t i = 0; i < m_childCount; ++i) {
        if (!state->Append(m_children[i]->CanRun(args) ? 0 : 4)) {
            break;
        }
    }
    state->m_childCount = m_childCount;
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeParallelNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    auto* state = static_cast<CBehaviorTreeParallelState*>(instance->GetOwnState(this));
    if (state != nullptr) {
        state->m_current = -1;
        state->m_pending = -1;
        state->m_statusCount = 0;
        state->m_firstTick = 1;
    }
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeParallelNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    if (m_childCount == 0) {
        return BT_FAILURE;
    }
    auto* state = static_cast<CBehaviorTreeParallelState*>(instance->GetState(this));
    if (state == nullptr) {
        return BT_FAILURE;
    }
    for (std::int32_t l = 0; l < m_childCount && l < state->m_statusCount; ++l) {
        state->m_current = l;
        CBehaviorTreeNode* child = m_children[l];
        if (!child->CanRun(args) || state->m_statuses[l] == BT_SUCCESS ||
            state->m_statuses[l] == BT_FAILURE) {
            continue;
        }
        if (state->m_firstTick != 0) {
            child->OnEnter(instance, args);
        }
        const E_BT_STATUS status = child->Tick(instance, args);
        TraceChildTick(instance, state, child, args);
        state->m_statuses[l] = status;
        if (status != BT_RUNNING) {
            child->OnExit(instance, args);
            instance->ClearTrace(state);
        }
    }
    state->m_firstTick = 0;
    std::int32_t unfinished = 0, successes = 0, failures = 0;
    for (std::int32_t l = 0; l < state->m_statusCount; ++l) {
        successes += state->m_statuses[l] == BT_SUCCESS ? 1 : 0;
        failures += state->m_statuses[l] == BT_FAILURE ? 1 : 0;
        unfinished += state->m_statuses[l] != BT_SUCCESS && state->m_statuses[l] != BT_FAILURE ? 1 : 0;
    }
    switch (m_policy) {
    case 0:
        if (successes != 0) {
            return BT_SUCCESS;
        }
        if (unfinished == 0) {
            return BT_FAILURE;
        }
        break;
    case 1:
        if (failures != 0) {
            return BT_FAILURE;
        }
        if (unfinished == 0) {
            return BT_SUCCESS;
        }
        break;
    case 2:
        if (unfinished == 0) {
            return successes == state->m_statusCount ? BT_SUCCESS : BT_FAILURE;
        }
        break;
    case 3:
        if (unfinished == 0) {
            return failures == state->m_statusCount ? BT_FAILURE : BT_SUCCESS;
        }
        break;
    default:
        break;
    }
    instance->PushState(state);
    return BT_RUNNING;
}
