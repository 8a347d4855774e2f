// Composite nodes: selector, sequential, priority, probability, parallel and one-selector.
#pragma once

#include "engine/script/behavior/behavior_tree_node.h"

// Sequential: the order array holds child indexes in visiting order; current and pending are positions in it.
class CBehaviorTreeSequentialState final : public CBehaviorTreeNodeState {
public:
    std::uint32_t GetRecordSize() const override { return sizeof(*this); }
    void Release() override;
    bool Resize(std::int32_t length);

    std::int32_t* m_order = nullptr;
    std::int32_t m_orderCapacity = 0;
    std::int32_t m_orderLength = 0;
};

// Parallel child statuses: 0 entered, 1 succeeded, 2 failed, 3 running, 4 could not run when entered.
class CBehaviorTreeParallelState final : public CBehaviorTreeNodeState {
public:
    std::uint32_t GetRecordSize() const override { return sizeof(*this); }
    void Release() override;
    bool Append(std::int32_t status);

    std::uint8_t m_firstTick = 0;
    std::int32_t* m_statuses = nullptr;
    std::int32_t m_statusCount = 0;
    std::int32_t m_statusCapacity = 0;
    std::int32_t m_childCount = 0;
};

class CBehaviorTreeSelectorNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeSelectorNode() : CBehaviorTreeCompositeNode(bt_kind::kSelector) {}
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeSelectorNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
};

class CBehaviorTreeSequentialNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeSequentialNode() : CBehaviorTreeCompositeNode(bt_kind::kSequential) {}
    // Parameter words: order mode, end rule, continue in the same tick.
    void Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeSequentialNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::int32_t m_orderMode = 0;
    std::int32_t m_endRule = 1;
    std::int32_t m_continue = 0;

private:
    // The first position after `from` whose child can run, or -1.
    std::int32_t NextRunnable(const CBehaviorTreeSequentialState* state, std::int32_t from,
                              const S_BT_TICK_ARGS& args) const;
};

class CBehaviorTreePriorityNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreePriorityNode() : CBehaviorTreeCompositeNode(bt_kind::kPriority) {}
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreePriorityNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
};

class CBehaviorTreeProbabilityNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeProbabilityNode() : CBehaviorTreeCompositeNode(bt_kind::kProbability) {}
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeProbabilityNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
};

class CBehaviorTreeParallelNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeParallelNode() : CBehaviorTreeCompositeNode(bt_kind::kParallel) {}
    // Parameter word 0: completion policy.
    void Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeParallelNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::int32_t m_policy = 0;
};

class CBehaviorTreeOneSelectorNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeOneSelectorNode() : CBehaviorTreeCompositeNode(bt_kind::kOneSelector) {}
    // Parameter word 0: selection mode.
    void Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeOneSelectorNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::int32_t m_mode = 0;

private:
    bool IsEligible(CBehaviorTreeInstance* instance, std::int32_t index, const S_BT_TICK_ARGS& args) const;
};
