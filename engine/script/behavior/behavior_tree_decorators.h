// Single-child nodes: the loop, condition and reverse decorators, the static and dynamic links, the joint,
// and the condition expressions the condition decorator evaluates through the host's condition test.
#pragma once

#include "engine/script/behavior/behavior_tree_node.h"

class CBehaviorTreeLoopState final : public CBehaviorTreeNodeState {
public:
    std::uint32_t GetRecordSize() const override { return sizeof(*this); }
    void Reset() override {
        CBehaviorTreeNodeState::Reset();
        m_finishedRuns = 0;
    }
    std::int32_t m_finishedRuns = 0;
};

class CBehaviorTreeConditionState final : public CBehaviorTreeNodeState {
public:
    std::uint32_t GetRecordSize() const override { return sizeof(*this); }
    void Reset() override {
        CBehaviorTreeNodeState::Reset();
        m_lastStatus = BT_NONE;
    }
    std::int32_t m_lastStatus = BT_NONE;
};

class CBehaviorTreeStaticLinkState final : public CBehaviorTreeNodeState {
public:
    std::uint32_t GetRecordSize() const override { return sizeof(*this); }
    bool TracesLinkId() const override { return true; }
    std::int32_t GetLinkId() const override { return m_linkId; }
    std::int32_t m_linkId = 0;
};

// One term of a condition expression.
struct S_BT_CONDITION_TERM {
    std::uint8_t kind = 255; // 0 AND group header, 1 OR group header, 2 single test
    std::uint8_t negate = 0;
    std::uint8_t groupSize = 0;
    std::uint8_t argumentCount = 0;
    std::int32_t testId = -1;
    std::int32_t* arguments = nullptr;
};

class CBehaviorTreeLoopDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    CBehaviorTreeLoopDecoratorNode() : CBehaviorTreeDecoratorNode(bt_kind::kLoopDecorator) {}
    // Parameter words: loop count, loop mode.
    void Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeLoopDecoratorNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::int32_t m_loopCount = 1;
    std::int32_t m_loopMode = 0;
};

class CBehaviorTreeConditionDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    static constexpr std::int32_t kMaxTerms = 127;
    static constexpr std::int32_t kMaxArguments = 64;

    CBehaviorTreeConditionDecoratorNode() : CBehaviorTreeDecoratorNode(bt_kind::kConditionDecorator) {}
    ~CBehaviorTreeConditionDecoratorNode() override;
    // Parameter words: invert, combine with AND, decorator mode, then the expression. False when the
    // expression runs past the words or its arguments cannot be allocated (the node then has no terms).
    bool Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    bool HasPreCondition() const override { return true; }
    bool EvaluateCondition(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args,
                           bool trace) const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeConditionDecoratorNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::uint8_t m_invert = 0;
    std::uint8_t m_and = 1;
    std::uint8_t m_mode = 0;
    std::uint8_t m_termCount = 0;
    S_BT_CONDITION_TERM* m_terms = nullptr;

private:
    void FreeTerms();
    bool Test(const S_BT_CONDITION_TERM& term, CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args,
              bool trace) const;
};

class CBehaviorTreeReverseDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    CBehaviorTreeReverseDecoratorNode() : CBehaviorTreeDecoratorNode(bt_kind::kReverseDecorator) {}
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeReverseDecoratorNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
};

class CBehaviorTreeStaticLinkNode final : public CBehaviorTreeCompositeNode {
public:
    CBehaviorTreeStaticLinkNode() : CBehaviorTreeCompositeNode(bt_kind::kStaticLink) {}
    // Parameter word 0: link id.
    void Setup(const std::int32_t* words, std::int32_t count);
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    const char* GetClassName() const override { return "CBehaviorTreeStaticLinkNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::int32_t m_linkId = 0;
};

// The dynamic link and the joint pass their child through without pushing state or tracing.
class CBehaviorTreePassNode : public CBehaviorTreeCompositeNode {
public:
    using CBehaviorTreeCompositeNode::CBehaviorTreeCompositeNode;
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
};

class CBehaviorTreeDynamicLinkNode final : public CBehaviorTreePassNode {
public:
    CBehaviorTreeDynamicLinkNode() : CBehaviorTreePassNode(bt_kind::kDynamicLink) {}
    const char* GetClassName() const override { return "CBehaviorTreeDynamicLinkNode"; }
};

class CBehaviorTreeJointNode final : public CBehaviorTreePassNode {
public:
    CBehaviorTreeJointNode() : CBehaviorTreePassNode(bt_kind::kJoint) {}
    const char* GetClassName() const override { return "CBehaviorTreeJointNode"; }
};
