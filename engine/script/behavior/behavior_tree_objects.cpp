// Behaviour-tree framework objects, host leaves and property conditions.
#include "engine/script/behavior/behavior_tree_objects.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/script/behavior/behavior_tree_decorators.h"
#include "engine/script/host/object_arguments.h"

static_assert(qhgl::ComputeNameHash("CBehaviorTreeFailureLeafNode") == bt_kind::kFailureLeaf);
static_assert(qhgl::ComputeNameHash("CBehaviorTreeIntervalParamConditionNode") == bt_kind::kIntervalParam);
static_assert(qhgl::ComputeNameHash("TypeInfo::Object::Script::Code") == bt_kind::kCallbackLeaf);

using wexo::CEngine;
using wexo::CObject;
using wexo::CWorkerContext;

namespace {

constexpr std::uint32_t kByteCodeHash = wexo::TypeHash("ByteCode");
constexpr std::uint32_t kByteCodeTypeCode = 0x01000000u;

// Drops a counted reference taken with AddRef (through the object's holding reference when it has one).
void ReleaseCounted(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        wexo::CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

// Looks a name up and keeps the object with a counted reference when it is of the kind; null otherwise.
CObject* FindCounted(CWorkerContext* context, CEngine* engine, std::uint32_t name, std::uint32_t kind) {
    wexo::CObjectReference* reference = engine->FindObjectByNameHash(context, name);
    CObject* object = wexo::CObjectReference::Get(reference);
    if (object != nullptr && object->m_typeInfo != nullptr &&
        wexo::IsOrIsKindOf(object->m_typeInfo, engine, kind)) {
        object->AddRef();
    } else {
        object = nullptr;
    }
    wexo::CObjectReference::Release(reference, context, engine);
    return object;
}

template <typename T> CBehaviorTreeNode* MakeHostNode(const std::int32_t* words, std::int32_t count) {
    static constexpr qhgl::AllocationTag kTag{4302};
    void* block = GetBehaviorTreeAllocator()->AllocateAligned(sizeof(T), 16, &kTag);
    if (block == nullptr) {
        return nullptr;
    }
    T* node = new (block) T;
    node->Configure(words, count);
    return node;
}

template <typename F> void ForEachLeaf(CBehaviorTreeRootNode* root, F&& f) {
    for (std::int32_t i = 0; root != nullptr && i < root->GetNodeCount(); ++i) {
        CBehaviorTreeNode* node = root->GetNode(i);
        if (node != nullptr && node->IsLeaf()) {
            f(static_cast<CBehaviorTreeLeafNode*>(node));
        }
    }
}

// Element 0 of a property of the target: its element kind and its value as integer and as double.
struct S_PROPERTY_VALUE {
    std::uint32_t kind = wexo::E_PROPERTY_NONE;
    std::int64_t integer = 0;
    double decimal = 0;
};

bool IsIntegerKind(std::uint32_t kind) {
    return kind <= wexo::E_PROPERTY_U32;
}
bool IsDecimalKind(std::uint32_t kind) {
    return kind == wexo::E_PROPERTY_F32 || kind == wexo::E_PROPERTY_F64;
}

bool ReadProperty(const S_BT_TICK_ARGS& args, std::uint32_t hash, S_PROPERTY_VALUE* out) {
    auto* target = static_cast<CObject*>(args.target);
    wexo::base::internal::S_PARAMETER parameter;
    if (target == nullptr || !wexo::base::internal::FindParameter(target, hash, &parameter)) {
        return false;
    }
    const std::uint8_t* at = parameter.At(0);
    out->kind = parameter.m_kind;
    switch (parameter.m_kind) {
    case wexo::E_PROPERTY_S8:
        out->integer = static_cast<std::int8_t>(*at);
        break;
    case wexo::E_PROPERTY_U8:
        out->integer = *at;
        break;
    case wexo::E_PROPERTY_S16: {
        std::int16_t v;
        std::memcpy(&v, at, 2);
        out->integer = v;
        break;
    }
    case wexo::E_PROPERTY_U16: {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        out->integer = v;
        break;
    }
    case wexo::E_PROPERTY_S32: {
        std::int32_t v;
        std::memcpy(&v, at, 4);
        out->integer = v;
        break;
    }
    case wexo::E_PROPERTY_U32: {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        out->integer = v;
        break;
    }
    case wexo::E_PROPERTY_F32: {
        float v;
        std::memcpy(&v, at, 4);
        out->decimal = v;
        break;
    }
    case wexo::E_PROPERTY_F64:
        std::memcpy(&out->decimal, at, 8);
        break;
    default:
        break;
    }
    if (IsIntegerKind(out->kind)) {
        out->decimal = static_cast<double>(out->integer);
    } else if (IsDecimalKind(out->kind)) {
        out->integer = wexo::base::internal::TruncateToInt64(out->decimal);
    }
    return true;
}

} // namespace

// --- Manager ------------------------------------------------------------------------------------------

bool CBehaviorTreeManager::Initialise() {
    if (!CBehaviorTreeManagerBase::Initialise()) {
        return false;
    }
    m_initialised = true;
    return true;
}

void CBehaviorTreeManager::Shutdown() {
    if (m_initialised) {
        CBehaviorTreeManagerBase::Shutdown();
        m_initialised = false;
    }
}

CBehaviorTreeNode* CBehaviorTreeManager::CreateHostNode(std::uint32_t kindId, const std::int32_t* words,
                                                        std::int32_t count) {
    switch (kindId) {
    case bt_kind::kFailureLeaf:
        return MakeHostNode<CBehaviorTreeFailureLeafNode>(words, count);
    case bt_kind::kCallbackLeaf:
        return MakeHostNode<CBehaviorTreeCallbackLeafNode>(words, count);
    case bt_kind::kCompareInt:
        return MakeHostNode<CBehaviorTreeCompareIntConditionNode>(words, count);
    case bt_kind::kCompareFloat:
        return MakeHostNode<CBehaviorTreeCompareFloatConditionNode>(words, count);
    case bt_kind::kCompareParam:
        return MakeHostNode<CBehaviorTreeCompareParamConditionNode>(words, count);
    case bt_kind::kIntervalInt:
        return MakeHostNode<CBehaviorTreeIntervalIntConditionNode>(words, count);
    case bt_kind::kIntervalFloat:
        return MakeHostNode<CBehaviorTreeIntervalFloatConditionNode>(words, count);
    case bt_kind::kIntervalParam:
        return MakeHostNode<CBehaviorTreeIntervalParamConditionNode>(words, count);
    default:
        return nullptr;
    }
}

void CBehaviorTreeManager::DestroyHostNode(CBehaviorTreeNode*& node) {
    if (node != nullptr) {
        node->~CBehaviorTreeNode();
        FreeBehaviorTreeBlock(node);
        node = nullptr;
    }
}

wexo::ResultWord CBehaviorTreeManagerTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                                      const wexo::CParameterList*) {
    void* block = engine->GetObjectAllocator()->Allocate(sizeof(CBehaviorTreeManager), &wexo::kFrameworkTag);
    if (block == nullptr) {
        return wexo::MakeResult(false);
    }
    auto* manager = new (block) CBehaviorTreeManager;
    // Without an initialised system the manager stays uninitialised and its registry refuses every load.
    if (CBehaviorTreeSystem::GetInstance().IsInitialised() && !manager->Initialise()) {
        manager->~CBehaviorTreeManager();
        engine->GetObjectAllocator()->Free(block);
        return wexo::MakeResult(false);
    }
    object->m_instance = manager;
    object->PresetBuildSteps(0xFF);
    return wexo::MakeResult(true);
}

void CBehaviorTreeManagerTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* manager = static_cast<CBehaviorTreeManager*>(object->m_instance);
    if (manager != nullptr) {
        manager->Shutdown();
        manager->~CBehaviorTreeManager();
        engine->GetObjectAllocator()->Free(manager);
    }
    object->m_instance = nullptr;
}

// --- Root node object -----------------------------------------------------------------------------------

bool CBehaviorTreeRootObject::Run(CWorkerContext* context, CEngine* engine, CObject* target,
                                  std::int32_t value, void* pointer) {
    if (target == nullptr || m_root == nullptr) {
        return false;
    }
    const S_BT_TICK_ARGS args{context, engine, target, value, pointer};
    if (!m_root->CanRun(args)) {
        return false;
    }
    CBehaviorTreeInstance* instance = CBehaviorTreeInstance::Create(m_root);
    if (instance != nullptr) {
        m_root->Tick(instance, args);
        CBehaviorTreeInstance::ReleaseInstance(instance);
    }
    return true;
}

std::uint32_t CBehaviorTreeRootNodeTypeInfo::EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out,
                                                                 std::uint32_t count,
                                                                 std::uint32_t first) const {
    if (count == 0 || first != 0) {
        return 0;
    }
    *out = wexo::S_PROPERTY_DESCRIPTOR{kByteCodeTypeCode, kByteCodeHash, "ByteCode", 0};
    return 1;
}

wexo::ResultWord CBehaviorTreeRootNodeTypeInfo::Create(CWorkerContext* context, CEngine* engine,
                                                       CObject* object, const wexo::CParameterList* list) {
    object->m_instance = nullptr;
    object->PresetBuildSteps(0xFE); // step 0 waits for the leaves' objects
    const wexo::S_PARAMETER_RECORD* byteCode =
        wexo::CParameterList::Find(list, kByteCodeHash, wexo::E_PROPERTY_U8);
    CObject* managerObject = FindCounted(context, engine, m_managerName, kBehaviorTreeManagerHash);
    auto* manager =
        managerObject != nullptr ? static_cast<CBehaviorTreeManager*>(managerObject->m_instance) : nullptr;
    if (manager == nullptr) {
        ReleaseCounted(context, engine, managerObject);
        return wexo::MakeResult(true); // an object without data
    }
    CBehaviorTreeRootNode* root = nullptr;
    if (byteCode != nullptr && byteCode->value != nullptr) {
        qhgl::CMemoryInputStream stream;
        stream.Open(byteCode->value, 0, wexo::GetPropertyCount(byteCode->typeCode));
        root = manager->LoadTree(&stream, 1);
        stream.Close();
    }
    void* block = root != nullptr ? engine->GetObjectAllocator()->Allocate(sizeof(CBehaviorTreeRootObject),
                                                                           &wexo::kFrameworkTag)
                                  : nullptr;
    if (block == nullptr) {
        manager->ReleaseTree(root);
        ReleaseCounted(context, engine, managerObject);
        return wexo::MakeResult(true);
    }
    ForEachLeaf(root, [&](CBehaviorTreeLeafNode* leaf) { leaf->Bind(context, engine); });
    object->m_instance = new (block) CBehaviorTreeRootObject(managerObject, root);
    return wexo::MakeResult(true);
}

wexo::ResultWord CBehaviorTreeRootNodeTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine,
                                                          CObject* object, std::uint32_t* step, bool*) {
    auto* data = static_cast<CBehaviorTreeRootObject*>(object->m_instance);
    bool bound = true;
    if (data != nullptr) {
        ForEachLeaf(data->m_root,
                    [&](CBehaviorTreeLeafNode* leaf) { bound = bound && leaf->IsBound(context, engine); });
    }
    if (!bound) {
        return wexo::MakeResult(false);
    }
    *step = 8;
    return wexo::MakeResult(true);
}

void CBehaviorTreeRootNodeTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                    CObject* object) {
    auto* data = static_cast<CBehaviorTreeRootObject*>(object->m_instance);
    if (data != nullptr) {
        ForEachLeaf(data->m_root, [&](CBehaviorTreeLeafNode* leaf) { leaf->Unbind(context, engine); });
        auto* manager = static_cast<CBehaviorTreeManager*>(data->m_manager->m_instance);
        if (manager != nullptr) {
            manager->ReleaseTree(data->m_root);
        }
        ReleaseCounted(context, engine, data->m_manager);
        data->~CBehaviorTreeRootObject();
        engine->GetObjectAllocator()->Free(data);
    }
    object->m_instance = nullptr;
}

// --- Callback leaf --------------------------------------------------------------------------------------

void CBehaviorTreeCallbackLeafNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_objectName = count > 0 ? static_cast<std::uint32_t>(words[0]) : 0;
}

void CBehaviorTreeCallbackLeafNode::Bind(void* context, void* engine) {
    if (m_object == nullptr && engine != nullptr) {
        m_object = FindCounted(static_cast<CWorkerContext*>(context), static_cast<CEngine*>(engine),
                               m_objectName, kBehaviorCategoryHash);
    }
}

void CBehaviorTreeCallbackLeafNode::Unbind(void* context, void* engine) {
    ReleaseCounted(static_cast<CWorkerContext*>(context), static_cast<CEngine*>(engine), m_object);
    m_object = nullptr;
}

bool CBehaviorTreeCallbackLeafNode::IsBound(void*, void*) const {
    return m_object == nullptr || m_object->IsBuildComplete();
}

E_BT_STATUS CBehaviorTreeCallbackLeafNode::Tick(CBehaviorTreeInstance*, const S_BT_TICK_ARGS& args) {
    auto* data = m_object != nullptr ? static_cast<IBehaviorObjectData*>(m_object->m_instance) : nullptr;
    if (data == nullptr) {
        return BT_FAILURE;
    }
    return data->Run(static_cast<CWorkerContext*>(args.context), static_cast<CEngine*>(args.engine),
                     static_cast<CObject*>(args.target), args.value, args.pointer)
               ? BT_SUCCESS
               : BT_FAILURE;
}

// --- Property conditions --------------------------------------------------------------------------------

bool CompareInts(std::int64_t a, std::int32_t op, std::int64_t b) {
    switch (op) {
    case 0:
        return a == b;
    case 1:
        return a != b;
    case 2:
        return a >= b;
    case 3:
        return a > b;
    case 4:
        return a < b;
    case 5:
        return a <= b;
    default:
        return false;
    }
}

bool CompareFloats(float a, std::int32_t op, float b) {
    switch (op) {
    case 0:
        return !std::isunordered(a, b) && a == b;
    case 1:
        return std::isunordered(a, b) || a != b;
    case 2:
        return a >= b;
    case 3:
        return a > b;
    case 4:
        return a < b;
    case 5:
        return a <= b;
    default:
        return false;
    }
}

namespace {
template <typename T> bool InInterval(T v, std::int32_t mode, T b, T c) {
    if (!(b > c)) {
        switch (mode) {
        case 0:
            return b <= v && v <= c;
        case 1:
            return b < v && v < c;
        case 2:
            return b <= v && v < c;
        case 3:
            return b < v && v <= c;
        default:
            return false;
        }
    }
    switch (mode) {
    case 0:
        return v >= b || v <= c;
    case 1:
        return v > b || v < c;
    case 2:
        return v >= b || v < c;
    case 3:
        return v > b || v <= c;
    default:
        return false;
    }
}
} // namespace

bool InIntInterval(std::int64_t v, std::int32_t mode, std::int64_t b, std::int64_t c) {
    return InInterval(v, mode, b, c);
}
bool InFloatInterval(float v, std::int32_t mode, float b, float c) {
    return InInterval(v, mode, b, c);
}

BehaviorTreeStateFactory IWexoConditionDecoratorNode::GetStateFactory() const {
    return &MakeBehaviorTreeState<CBehaviorTreeConditionState>;
}

void IWexoConditionDecoratorNode::OnEnter(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    if (CBehaviorTreeNodeState* state = instance->GetOwnState(this); state != nullptr) {
        state->m_current = 0;
        state->m_pending = 0;
    }
}

void IWexoConditionDecoratorNode::OnExit(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS&) {
    if (CBehaviorTreeNodeState* state = instance->GetOwnState(this); state != nullptr) {
        state->m_current = -1;
        state->m_pending = -1;
    }
}

E_BT_STATUS IWexoConditionDecoratorNode::Tick(CBehaviorTreeInstance* instance, const S_BT_TICK_ARGS& args) {
    if (m_childCount == 0) {
        return BT_FAILURE;
    }
    auto* state = static_cast<CBehaviorTreeConditionState*>(instance->GetState(this));
    if (state == nullptr || (state->m_current == -1 && state->m_pending == -1)) {
        return BT_FAILURE;
    }
    if (m_mode < 0 || m_mode > 2) {
        return BT_NONE;
    }
    CBehaviorTreeNode* child = m_children[0];
    // Mode 1 runs the child until the test holds, mode 2 while it holds.
    auto done = [&]() { return m_mode == 1 ? TestCondition(args) : !TestCondition(args); };
    if (state->m_lastStatus != BT_RUNNING) {
        if (m_mode == 0 ? !TestCondition(args) : done()) {
            return m_mode == 0 ? BT_FAILURE : BT_SUCCESS;
        }
        child->OnEnter(instance, args);
    }
    const E_BT_STATUS status = child->Tick(instance, args);
    state->m_lastStatus = status;
    if (status == BT_RUNNING) {
        return BT_RUNNING;
    }
    child->OnExit(instance, args);
    if (m_mode == 0) {
        state->m_current = -1;
        state->m_pending = -1;
        return status;
    }
    state->m_current = 0;
    state->m_pending = 0;
    if (done()) {
        return BT_SUCCESS;
    }
    state->m_lastStatus = 0;
    return BT_RUNNING;
}

void CBehaviorTreeCompareIntConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_operator = count > 1 ? words[1] : 0;
    m_property = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    m_constant = count > 3 ? words[3] : 0;
}

bool CBehaviorTreeCompareIntConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE a;
    return ReadProperty(args, m_property, &a) &&
           CompareInts(IsIntegerKind(a.kind) || IsDecimalKind(a.kind) ? a.integer : 0, m_operator,
                       m_constant);
}

void CBehaviorTreeCompareFloatConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_operator = count > 1 ? words[1] : 0;
    m_property = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    if (count > 3) {
        std::memcpy(&m_constant, &words[3], 4);
    }
}

bool CBehaviorTreeCompareFloatConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE a;
    if (!ReadProperty(args, m_property, &a)) {
        return false;
    }
    const float value = IsIntegerKind(a.kind) || IsDecimalKind(a.kind) ? static_cast<float>(a.decimal) : 0.0f;
    return CompareFloats(value, m_operator, m_constant);
}

void CBehaviorTreeCompareParamConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_operator = count > 1 ? words[1] : 0;
    m_propertyA = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    m_propertyB = count > 3 ? static_cast<std::uint32_t>(words[3]) : 0;
}

bool CBehaviorTreeCompareParamConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE a, b;
    if (!ReadProperty(args, m_propertyA, &a) || !ReadProperty(args, m_propertyB, &b)) {
        return false;
    }
    if (IsDecimalKind(a.kind) || IsDecimalKind(b.kind)) {
        if (!(IsDecimalKind(a.kind) || IsIntegerKind(a.kind)) ||
            !(IsDecimalKind(b.kind) || IsIntegerKind(b.kind))) {
            return false;
        }
        return CompareFloats(static_cast<float>(a.decimal), m_operator, static_cast<float>(b.decimal));
    }
    if (IsIntegerKind(a.kind) && IsIntegerKind(b.kind)) {
        return CompareInts(a.integer, m_operator, b.integer);
    }
    return false;
}

void CBehaviorTreeIntervalIntConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_intervalMode = count > 1 ? words[1] : 0;
    m_property = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    m_b = count > 3 ? words[3] : 0;
    m_c = count > 4 ? words[4] : 0;
}

bool CBehaviorTreeIntervalIntConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE v;
    return ReadProperty(args, m_property, &v) &&
           InIntInterval(IsIntegerKind(v.kind) || IsDecimalKind(v.kind) ? v.integer : 0, m_intervalMode, m_b,
                         m_c);
}

void CBehaviorTreeIntervalFloatConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_intervalMode = count > 1 ? words[1] : 0;
    m_property = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    if (count > 3) {
        std::memcpy(&m_b, &words[3], 4);
    }
    if (count > 4) {
        std::memcpy(&m_c, &words[4], 4);
    }
}

bool CBehaviorTreeIntervalFloatConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE v;
    if (!ReadProperty(args, m_property, &v)) {
        return false;
    }
    const float value = IsIntegerKind(v.kind) || IsDecimalKind(v.kind) ? static_cast<float>(v.decimal) : 0.0f;
    return InFloatInterval(value, m_intervalMode, m_b, m_c);
}

void CBehaviorTreeIntervalParamConditionNode::Configure(const std::int32_t* words, std::int32_t count) {
    m_mode = count > 0 ? words[0] : 0;
    m_intervalMode = count > 1 ? words[1] : 0;
    m_property = count > 2 ? static_cast<std::uint32_t>(words[2]) : 0;
    m_propertyB = count > 3 ? static_cast<std::uint32_t>(words[3]) : 0;
    m_propertyC = count > 4 ? static_cast<std::uint32_t>(words[4]) : 0;
}

bool CBehaviorTreeIntervalParamConditionNode::TestCondition(const S_BT_TICK_ARGS& args) const {
    S_PROPERTY_VALUE v, b, c;
    if (!ReadProperty(args, m_property, &v) || !ReadProperty(args, m_propertyB, &b) ||
        !ReadProperty(args, m_propertyC, &c)) {
        return false;
    }
    const bool anyDecimal = IsDecimalKind(v.kind) || IsDecimalKind(b.kind) || IsDecimalKind(c.kind);
    for (const S_PROPERTY_VALUE* p : {&v, &b, &c}) {
        if (!IsIntegerKind(p->kind) && !IsDecimalKind(p->kind)) {
            return false;
        }
    }
    if (anyDecimal) {
        return InFloatInterval(static_cast<float>(v.decimal), m_intervalMode, static_cast<float>(b.decimal),
                               static_cast<float>(c.decimal));
    }
    return InIntInterval(v.integer, m_intervalMode, b.integer, c.integer);
}

// --- Registration ---------------------------------------------------------------------------------------

const S_BEHAVIOR_TREE_TYPE_ENTRY* GetBehaviorTreeRegistrationList(std::size_t* count) {
    static wexo::CNullTypeInfo<kBehaviorCategoryHash, wexo::kObjectCategoryHash, 0> behavior("Behavior", "");
    static wexo::CNullTypeInfo<kAICategoryHash, wexo::kObjectCategoryHash, 0> ai("AI", "");
    static wexo::CNullTypeInfo<kBehaviorTreeCategoryHash, kAICategoryHash, 0> behaviorTree("BehaviorTree",
                                                                                           "");
    static CBehaviorTreeManagerTypeInfo manager;
    static CBehaviorTreeRootNodeTypeInfo rootNode;
    static const S_BEHAVIOR_TREE_TYPE_ENTRY kEntries[] = {
        {kBehaviorCategoryHash, &behavior},         {kAICategoryHash, &ai},
        {kBehaviorTreeCategoryHash, &behaviorTree}, {kBehaviorTreeManagerHash, &manager},
        {kBehaviorTreeRootNodeHash, &rootNode},
    };
    *count = sizeof(kEntries) / sizeof(kEntries[0]);
    return kEntries;
}

wexo::ResultWord RegisterBehaviorTreeObjectKinds(wexo::CEngine* engine) {
    std::size_t count = 0;
    const S_BEHAVIOR_TREE_TYPE_ENTRY* entries = GetBehaviorTreeRegistrationList(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].m_typeHash != kBehaviorTreeManagerHash &&
            entries[i].m_typeHash != kBehaviorTreeRootNodeHash) {
            continue;
        }
        const wexo::ResultWord result =
            engine->RegisterTypeInfo(entries[i].m_typeHash, entries[i].m_typeInfo);
        if (!wexo::IsSuccess(result)) {
            return result;
        }
    }
    return wexo::MakeResult(true);
}
