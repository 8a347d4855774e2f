// Behaviour trees as framework objects: the "Manager" object that owns the tree registry and makes the host
// node kinds, the "RootNode" object that loads a tree from its "ByteCode" and runs one evaluation on
// request, the host leaves (failure, callback into a bound behaviour object) and the property conditions.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/script/behavior/behavior_tree_manager.h"

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

constexpr std::uint32_t kBehaviorCategoryHash = wexo::TypeHash("TypeInfo::Object::Behavior");
// The behaviour-tree kinds sit under the AI category of the application's type tree.
constexpr std::uint32_t kAICategoryHash = wexo::TypeHash("TypeInfo::Object::AI");
constexpr std::uint32_t kBehaviorTreeCategoryHash = wexo::TypeHash("TypeInfo::Object::AI::BehaviorTree");
constexpr std::uint32_t kBehaviorTreeManagerHash =
    wexo::TypeHash("TypeInfo::Object::AI::BehaviorTree::Manager");
constexpr std::uint32_t kBehaviorTreeRootNodeHash =
    wexo::TypeHash("TypeInfo::Object::AI::BehaviorTree::RootNode");
// The name under which root-node objects find the stage's one manager object (a setting of the kind).
constexpr std::uint32_t kDefaultBehaviorTreeManagerName = wexo::TypeHash("BehaviorTreeManager");

namespace bt_kind {
constexpr std::uint32_t kFailureLeaf = 0x8a0b0af7u;
constexpr std::uint32_t kCallbackLeaf = 0xe0d88e3fu;
constexpr std::uint32_t kCompareInt = 0xcb9c88e0u;
constexpr std::uint32_t kCompareFloat = 0x816a8053u;
constexpr std::uint32_t kCompareParam = 0x79959b82u;
constexpr std::uint32_t kIntervalInt = 0x4be2877au;
constexpr std::uint32_t kIntervalFloat = 0x4fd37e67u;
constexpr std::uint32_t kIntervalParam = 0x5d0bc918u;
} // namespace bt_kind

// The data of a "Behavior" object: its first operation runs it for a target.
class IBehaviorObjectData {
public:
    virtual bool Run(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* target,
                     std::int32_t value, void* pointer) = 0;
    virtual ~IBehaviorObjectData() = default;
};

class CBehaviorTreeManager final : public CBehaviorTreeManagerBase {
public:
    ~CBehaviorTreeManager() override { CBehaviorTreeManager::Shutdown(); }
    bool Initialise() override;
    void Shutdown() override;
    CBehaviorTreeNode* CreateHostNode(std::uint32_t kindId, const std::int32_t* words,
                                      std::int32_t count) override;
    void DestroyHostNode(CBehaviorTreeNode*& node) override;
    bool IsInitialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

class CBehaviorTreeRootObject final : public IBehaviorObjectData {
public:
    CBehaviorTreeRootObject(wexo::CObject* manager, CBehaviorTreeRootNode* root)
        : m_manager(manager), m_root(root) {}
    // One complete evaluation with its own instance; false without a target or when the root cannot run.
    bool Run(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* target, std::int32_t value,
             void* pointer) override;

    wexo::CObject* m_manager; // one counted reference
    CBehaviorTreeRootNode* m_root;
};

class CBehaviorTreeManagerTypeInfo final : public wexo::IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Manager"; }
    std::uint32_t GetTypeHash() const override { return kBehaviorTreeManagerHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kBehaviorTreeCategoryHash : 0;
    }
    wexo::ResultWord Create(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object,
                            const wexo::CParameterList* list) override;
    void ReleaseContents(wexo::CWorkerContext* context, wexo::CEngine* engine,
                         wexo::CObject* object) override;
};

class CBehaviorTreeRootNodeTypeInfo final : public wexo::IObjectTypeInfo {
public:
    explicit CBehaviorTreeRootNodeTypeInfo(std::uint32_t managerName = kDefaultBehaviorTreeManagerName)
        : m_managerName(managerName) {}
    std::uint32_t EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "RootNode"; }
    std::uint32_t GetTypeHash() const override { return kBehaviorTreeRootNodeHash; }
    std::uint32_t GetParentCount() const override { return 2; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kBehaviorTreeCategoryHash : (index == 1 ? kBehaviorCategoryHash : 0);
    }
    wexo::ResultWord Create(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object,
                            const wexo::CParameterList* list) override;
    void ReleaseContents(wexo::CWorkerContext* context, wexo::CEngine* engine,
                         wexo::CObject* object) override;
    // Complete once every leaf of the tree is bound; at once for an object without data.
    wexo::ResultWord BuildStep(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object,
                               std::uint32_t* step, bool* failed) override;

private:
    std::uint32_t m_managerName;
};

// --- Host nodes -----------------------------------------------------------------------------------------

class CBehaviorTreeFailureLeafNode final : public CBehaviorTreeLeafNode {
public:
    CBehaviorTreeFailureLeafNode() : CBehaviorTreeLeafNode(bt_kind::kFailureLeaf) {}
    const char* GetClassName() const override { return "CBehaviorTreeFailureLeafNode"; }
    E_BT_STATUS Tick(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&) override { return BT_FAILURE; }
};

class CBehaviorTreeCallbackLeafNode final : public CBehaviorTreeLeafNode {
public:
    CBehaviorTreeCallbackLeafNode() : CBehaviorTreeLeafNode(bt_kind::kCallbackLeaf) {}
    const char* GetClassName() const override { return "CBehaviorTreeCallbackLeafNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    void Bind(void* context, void* engine) override;
    void Unbind(void* context, void* engine) override;
    bool IsBound(void* context, void* engine) const override;
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;

    std::uint32_t m_objectName = 0;
    wexo::CObject* m_object = nullptr;
};

// Property conditions: a decorator whose guard compares properties of the tick's target object.
class IWexoConditionDecoratorNode : public CBehaviorTreeDecoratorNode {
public:
    using CBehaviorTreeDecoratorNode::CBehaviorTreeDecoratorNode;
    BehaviorTreeStateFactory GetStateFactory() const override;
    void OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    void OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    E_BT_STATUS Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) override;
    virtual void Configure(const std::int32_t* words, std::int32_t count) = 0;
    virtual bool TestCondition(const S_BT_TICK_ARGS& args) const = 0;

    std::int32_t m_mode = 0;
};

// Operators: 0 ==, 1 !=, 2 >=, 3 >, 4 <, 5 <=. Interval modes (B <= C): 0 [B, C], 1 (B, C), 2 [B, C), 3 (B,
// C]; with B > C the interval wraps.
bool CompareInts(std::int64_t a, std::int32_t op, std::int64_t b);
bool CompareFloats(float a, std::int32_t op, float b);
bool InIntInterval(std::int64_t v, std::int32_t mode, std::int64_t b, std::int64_t c);
bool InFloatInterval(float v, std::int32_t mode, float b, float c);

class CBehaviorTreeCompareIntConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeCompareIntConditionNode() : IWexoConditionDecoratorNode(bt_kind::kCompareInt) {}
    const char* GetClassName() const override { return "CBehaviorTreeCompareIntConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_operator = 0;
    std::uint32_t m_property = 0;
    std::int32_t m_constant = 0;
};

class CBehaviorTreeCompareFloatConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeCompareFloatConditionNode() : IWexoConditionDecoratorNode(bt_kind::kCompareFloat) {}
    const char* GetClassName() const override { return "CBehaviorTreeCompareFloatConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_operator = 0;
    std::uint32_t m_property = 0;
    float m_constant = 0;
};

class CBehaviorTreeCompareParamConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeCompareParamConditionNode() : IWexoConditionDecoratorNode(bt_kind::kCompareParam) {}
    const char* GetClassName() const override { return "CBehaviorTreeCompareParamConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_operator = 0;
    std::uint32_t m_propertyA = 0;
    std::uint32_t m_propertyB = 0;
};

class CBehaviorTreeIntervalIntConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeIntervalIntConditionNode() : IWexoConditionDecoratorNode(bt_kind::kIntervalInt) {}
    const char* GetClassName() const override { return "CBehaviorTreeIntervalIntConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_intervalMode = 0;
    std::uint32_t m_property = 0;
    std::int32_t m_b = 0;
    std::int32_t m_c = 0;
};

class CBehaviorTreeIntervalFloatConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeIntervalFloatConditionNode() : IWexoConditionDecoratorNode(bt_kind::kIntervalFloat) {}
    const char* GetClassName() const override { return "CBehaviorTreeIntervalFloatConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_intervalMode = 0;
    std::uint32_t m_property = 0;
    float m_b = 0;
    float m_c = 0;
};

class CBehaviorTreeIntervalParamConditionNode final : public IWexoConditionDecoratorNode {
public:
    CBehaviorTreeIntervalParamConditionNode() : IWexoConditionDecoratorNode(bt_kind::kIntervalParam) {}
    const char* GetClassName() const override { return "CBehaviorTreeIntervalParamConditionNode"; }
    void Configure(const std::int32_t* words, std::int32_t count) override;
    bool TestCondition(const S_BT_TICK_ARGS& args) const override;
    std::int32_t m_intervalMode = 0;
    std::uint32_t m_property = 0;
    std::uint32_t m_propertyB = 0;
    std::uint32_t m_propertyC = 0;
};

// The registration entries of the behaviour-tree kinds: "Behavior" and "BehaviorTree" categories, then
// "Manager" and "RootNode" (type infos alive until the process ends).
struct S_BEHAVIOR_TREE_TYPE_ENTRY {
    std::uint32_t m_typeHash;
    wexo::ITypeInfo* m_typeInfo;
};
// The categories (Behavior, AI, AI::BehaviorTree) and the two object kinds, in registration order.
const S_BEHAVIOR_TREE_TYPE_ENTRY* GetBehaviorTreeRegistrationList(std::size_t* count);
// The two object kinds alone ("Manager", "RootNode"), for a type tree that registers the categories itself.
wexo::ResultWord RegisterBehaviorTreeObjectKinds(wexo::CEngine* engine);
