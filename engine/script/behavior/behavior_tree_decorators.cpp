// Decorators, links, joint and condition expressions.
#include "engine/script/behavior/behavior_tree_decorators.h"

#include "engine/core/behavior_tree_system.h"

namespace {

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

// The shared start of a single-child Tick: the state, or null (failure) when there is nothing to run;
// a pending child is entered.
CBehaviorTreeNodeState* EnterChild(const CBehaviorTreeCompositeNode* node, CBehaviorTreeInstance* instance,
                                   const S_BT_TICK_ARGS& args) {
    if (node->GetChildCount() == 0) {
        return nullptr;
    }
    CBehaviorTreeNodeState* state = instance->GetState(node);
    if (state == nullptr || (state->m_current == -1 && state->m_pending == -1)) {
        return nullptr;
    }
    if (state->m_pending != -1) {
        state->m_current = state->m_pending;
        state->m_pending = -1;
        node->GetChild(0)->OnEnter(instance, args);
    }
    return state;
}

void SetIndexes(CBehaviorTreeNodeState* state, std::int32_t current, std::int32_t pending) {
    if (state != nullptr) {
        state->m_current = current;
        state->m_pending = pending;
    }
}

} // namespace

// --- Loop ---------------------------------------------------------------------------------------------

void CBehaviorTreeLoopDecoratorNode::Setup(const std::int32_t* words, std::int32_t count) {
    m_loopCount = count > 0 ? words[0] : 1;
    m_loopMode = count > 1 ? words[1] : 0;
}

BehaviorTreeStateFactory CBehaviorTreeLoopDecoratorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeLoopState>;
}

void CBehaviorTreeLoopDecoratorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    auto* state = static_cast<CBehaviorTreeLoopState*>(instance->GetOwnState(this));
    if (state == nullptr) {
        return;
    }
    SetIndexes(state, -1, 0);
    state->m_finishedRuns = 0;
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeLoopDecoratorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    auto* state = static_cast<CBehaviorTreeLoopState*>(instance->GetOwnState(this));
    if (state != nullptr) {
        SetIndexes(state, -1, -1);
        state->m_finishedRuns = 0;
    }
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeLoopDecoratorNode::Tick(CBehaviorTreeInstance* instance,
                                                 const S_BT_TICK_ARGS& args) {
    auto* state = static_cast<CBehaviorTreeLoopState*>(EnterChild(this, instance, args));
    if (state == nullptr) {
        return BT_FAILURE;
    }
    CBehaviorTreeNode* child = m_children[0];
    const E_BT_STATUS status = child->Tick(instance, args);
    TraceChildTick(instance, state, child, args);
    if (status != BT_RUNNING) {
        child->OnExit(instance, args);
        ++state->m_finishedRuns;
        SetIndexes(state, -1, 0); // entered afresh on the next run
        instance->ClearTrace(state);
    }
    if (m_loopMode == 0 || m_loopMode == 1 || m_loopMode == 2) {
        if (m_loopMode != 0 && status == m_loopMode) {
            return status;
        }
        if (state->m_finishedRuns >= m_loopCount) {
            if (status == BT_RUNNING) {
                instance->PushState(state);
            }
            return status;
        }
        instance->PushState(state);
        return BT_RUNNING;
    }
    child->OnExit(instance, args);
    SetIndexes(state, -1, -1);
    if (status == BT_RUNNING) {
        instance->PushState(state);
    }
    return status;
}

// --- Condition ----------------------------------------------------------------------------------------

CBehaviorTreeConditionDecoratorNode::~CBehaviorTreeConditionDecoratorNode() {
    FreeTerms();
}

void CBehaviorTreeConditionDecoratorNode::FreeTerms() {
    for (std::int32_t i = 0; m_terms != nullptr && i < m_termCount; ++i) {
        FreeBehaviorTreeBlock(m_terms[i].arguments);
    }
    FreeBehaviorTreeBlock(m_terms);
    m_terms = nullptr;
    m_termCount = 0;
}

bool CBehaviorTreeConditionDecoratorNode::Setup(const std::int32_t* words, std::int32_t count) {
    FreeTerms();
    m_invert = count > 0 && words[0] != 0 ? 1 : 0;
    m_and = count > 1 ? (words[1] != 0 ? 1 : 0) : 1;
    m_mode = count > 2 ? static_cast<std::uint8_t>(words[2]) : 0;
    const std::int32_t terms = count > 3 ? static_cast<std::uint8_t>(words[3]) : 0;
    if (terms == 0 || terms > kMaxTerms) {
        return true; // an expression without terms
    }
    m_terms =
        static_cast<S_BT_CONDITION_TERM*>(AllocateBehaviorTreeBlock(sizeof(S_BT_CONDITION_TERM) * terms));
    if (m_terms == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < terms; ++i) {
        new (&m_terms[i]) S_BT_CONDITION_TERM;
    }
    m_termCount = static_cast<std::uint8_t>(terms);
    std::int32_t at = 4;
    for (std::int32_t i = 0; i < terms; ++i) {
        if (at + 5 > count) {
            FreeTerms();
            return false; // the expression runs past the parameter words
        }
        S_BT_CONDITION_TERM& term = m_terms[i];
        term.kind = static_cast<std::uint8_t>(words[at]);
        term.negate = static_cast<std::uint8_t>(words[at + 1]);
        term.testId = words[at + 2];
        term.groupSize = static_cast<std::uint8_t>(words[at + 3]);
        const std::int32_t arguments = static_cast<std::uint8_t>(words[at + 4]);
        at += 5;
        if (arguments > kMaxArguments || at + arguments > count ||
            ((term.kind == 0 || term.kind == 1) && i + term.groupSize >= terms && term.groupSize != 0)) {
            FreeTerms();
            return false;
        }
        if (arguments != 0) {
            term.arguments =
                static_cast<std::int32_t*>(AllocateBehaviorTreeBlock(sizeof(std::int32_t) * arguments));
            if (term.arguments == nullptr) {
                FreeTerms();
                return false;
            }
            for (std::int32_t k = 0; k < arguments; ++k) {
                term.arguments[k] = words[at + k];
            }
        }
        term.argumentCount = static_cast<std::uint8_t>(arguments);
        at += arguments;
    }
    return true;
}

BehaviorTreeStateFactory CBehaviorTreeConditionDecoratorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeConditionState>;
}

bool CBehaviorTreeConditionDecoratorNode::Test(const S_BT_CONDITION_TERM& term,
                                               CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args,
                                               bool trace) const {
    bool answer = CBehaviorTreeSystem::GetInstance().EvaluateCondition(
        static_cast<std::uint32_t>(term.testId), term.negate, instance,
        reinterpret_cast<std::uint64_t>(&args), term.arguments, term.argumentCount);
    if (term.negate != 0) {
        answer = !answer;
    }
    if (trace) {
        instance->AppendTraceText(nullptr, answer ? "^TP^" : "^FP^");
    }
    return answer;
}

bool CBehaviorTreeConditionDecoratorNode::EvaluateCondition(CBehaviorTreeInstance* instance,
                                                            const S_BT_TICK_ARGS& args, bool trace) const {
    trace = trace && instance->IsTracing();
    CBehaviorTreeNodeState* state = trace ? instance->GetOwnState(this) : nullptr;
    const bool combineAnd = m_and != 0;
    bool answer = combineAnd;
    for (std::int32_t i = 0; i < m_termCount;) {
        const S_BT_CONDITION_TERM& term = m_terms[i];
        if (term.kind == 2) {
            const bool t = Test(term, instance, args, trace);
            ++i;
            if (combineAnd && !t) {
                answer = false;
                break;
            }
            if (!combineAnd && t) {
                answer = true;
                break;
            }
            continue;
        }
        if (term.kind != 0 && term.kind != 1) {
            return false; // an unknown term ends the walk, whatever the invert flag
        }
        const bool andGroup = term.kind == 0;
        bool group = andGroup;
        bool decided = false;
        const std::int32_t size = term.groupSize;
        for (std::int32_t k = 1; k <= size; ++k) {
            if (decided) {
                // Under AND combination a failed AND group ends the walk without noting the skipped tests.
                if (!(andGroup && combineAnd)) {
                    instance->AppendTraceText(state, "^SP^");
                }
                continue;
            }
            const bool t = Test(m_terms[i + k], instance, args, trace);
            if (andGroup && !t) {
                group = false;
                decided = true;
            } else if (!andGroup && t) {
                group = true;
                decided = true;
            }
        }
        i += 1 + size;
        if (combineAnd && !group) {
            answer = false;
            break;
        }
        if (!combineAnd && group) {
            answer = true;
            break;
        }
    }
    return m_invert != 0 ? !answer : answer;
}

void CBehaviorTreeConditionDecoratorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state == nullptr) {
        return;
    }
    SetIndexes(state, 0, 0);
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeConditionDecoratorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    SetIndexes(instance->GetOwnState(this), -1, -1);
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeConditionDecoratorNode::Tick(CBehaviorTreeInstance* instance,
                                                      const S_BT_TICK_ARGS& args) {
    if (m_childCount == 0) {
        return BT_FAILURE;
    }
    auto* state = static_cast<CBehaviorTreeConditionState*>(instance->GetState(this));
    if (state == nullptr || (state->m_current == -1 && state->m_pending == -1)) {
        return BT_FAILURE;
    }
    if (m_mode > 2) {
        return BT_NONE;
    }
    CBehaviorTreeNode* child = m_children[0];
    if (state->m_lastStatus != BT_RUNNING) {
        const bool holds = EvaluateCondition(instance, args, true);
        // Mode 0 guards the child; mode 1 runs it while the condition holds, mode 2 until it holds.
        const bool enter = m_mode == 2 ? !holds : holds;
        if (!enter) {
            instance->AppendTraceText(state, "^N^");
            instance->DebugHook(args);
            return m_mode == 0 ? BT_FAILURE : BT_SUCCESS;
        }
        child->OnEnter(instance, args);
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    state->m_lastStatus = status;
    TraceChildTick(instance, state, child, args);
    if (status != BT_RUNNING) {
        child->OnExit(instance, args);
        if (m_mode == 0) {
            SetIndexes(state, -1, -1);
        } else {
            SetIndexes(state, 0, 0);
        }
        instance->ClearTrace(state);
    }
    const E_BT_STATUS result = m_mode == 0 ? status : BT_RUNNING;
    if (result == BT_RUNNING) {
        instance->PushState(state);
    }
    return result;
}

// --- Reverse ------------------------------------------------------------------------------------------

BehaviorTreeStateFactory CBehaviorTreeReverseDecoratorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreeReverseDecoratorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    CBehaviorTreeNodeState* state = instance->GetOwnState(this);
    if (state != nullptr) {
        SetIndexes(state, -1, 0);
        instance->PresetState(state);
    }
}

void CBehaviorTreeReverseDecoratorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    SetIndexes(instance->GetOwnState(this), -1, -1);
}

E_BT_STATUS CBehaviorTreeReverseDecoratorNode::Tick(CBehaviorTreeInstance* instance,
                                                    const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = EnterChild(this, instance, args);
    if (state == nullptr) {
        return BT_FAILURE;
    }
    CBehaviorTreeNode* child = m_children[0];
    const E_BT_STATUS status = child->Tick(instance, args);
    if (status != BT_RUNNING) {
        child->OnExit(instance, args);
        SetIndexes(state, -1, 0);
    }
    switch (status) {
    case BT_SUCCESS:
        return BT_FAILURE;
    case BT_FAILURE:
        return BT_SUCCESS;
    case BT_RUNNING:
        instance->PushState(state);
        return BT_RUNNING;
    default:
        return status;
    }
}

// --- Static link --------------------------------------------------------------------------------------

void CBehaviorTreeStaticLinkNode::Setup(const std::int32_t* words, std::int32_t count) {
    m_linkId = count > 0 ? words[0] : 0;
}

BehaviorTreeStateFactory CBehaviorTreeStaticLinkNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeStaticLinkState>;
}

void CBehaviorTreeStaticLinkNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    auto* state = static_cast<CBehaviorTreeStaticLinkState*>(instance->GetOwnState(this));
    if (state == nullptr) {
        return;
    }
    SetIndexes(state, -1, 0);
    state->m_linkId = m_linkId;
    instance->PresetState(state);
    instance->OpenTrace(state);
}

void CBehaviorTreeStaticLinkNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    SetIndexes(instance->GetOwnState(this), -1, -1);
    instance->CloseTrace();
}

E_BT_STATUS CBehaviorTreeStaticLinkNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = EnterChild(this, instance, args);
    if (state == nullptr) {
        return BT_FAILURE;
    }
    CBehaviorTreeNode* child = m_children[0];
    const E_BT_STATUS status = child->Tick(instance, args);
    TraceChildTick(instance, state, child, args);
    if (status == BT_RUNNING) {
        instance->PushState(state);
    } else {
        child->OnExit(instance, args);
        SetIndexes(state, -1, -1);
        instance->ClearTrace(state);
    }
    return status;
}

// --- Dynamic link and joint ---------------------------------------------------------------------------

BehaviorTreeStateFactory CBehaviorTreePassNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeNodeState>;
}

void CBehaviorTreePassNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    SetIndexes(instance->GetOwnState(this), -1, 0);
}

void CBehaviorTreePassNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    SetIndexes(instance->GetOwnState(this), -1, -1);
}

E_BT_STATUS CBehaviorTreePassNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    CBehaviorTreeNodeState* state = EnterChild(this, instance, args);
    if (state == nullptr) {
        return BT_FAILURE;
    }
    CBehaviorTreeNode* child = m_children[0];
    const E_BT_STATUS status = child->Tick(instance, args);
    if (status != BT_RUNNING) {
        child->OnExit(instance, args);
        SetIndexes(state, -1, -1);
    }
    return status;
}
