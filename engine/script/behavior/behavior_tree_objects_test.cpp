// Behaviour trees as framework objects: the manager and root-node objects, callback leaves bound to behaviour
// objects, and property conditions on the target object.
#include "engine/script/behavior/behavior_tree_objects.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/framework/engine.h"
#include "engine/framework/scene_database.h"
#include "engine/script/behavior/behavior_tree_test_support.h"
#include "testing/resource/naming_layer_test_support.h"
#include "testing/script/script_host_test_support.h"

namespace bt_test {
namespace {

using wexo::CObject;

constexpr std::uint32_t kInt = 0x100, kFloat = 0x200, kOther = 0x300, kByte = 0x400, kDouble = 0x500;

std::int32_t FloatWord(float value) {
    std::int32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A target object with an integer, a float, a vector, a byte and a double parameter.
class CTarget {
public:
    CTarget() {
        m_index.Add(kInt, wexo::E_PROPERTY_S32, 1, 0);
        m_index.Add(kFloat, wexo::E_PROPERTY_F32, 1, 4);
        m_index.Add(kOther, wexo::E_PROPERTY_VECTOR4, 1, 16);
        m_index.Add(kByte, wexo::E_PROPERTY_U8, 1, 32);
        m_index.Add(kDouble, wexo::E_PROPERTY_F64, 1, 40);
        m_object.m_instance = m_block;
        m_object.m_parameterIndex = m_index.Build();
    }
    void SetInt(std::int32_t v) { std::memcpy(m_block + 0, &v, 4); }
    void SetFloat(float v) { std::memcpy(m_block + 4, &v, 4); }
    void SetByte(std::uint8_t v) { m_block[32] = v; }
    void SetDouble(double v) { std::memcpy(m_block + 40, &v, 8); }
    S_BT_TICK_ARGS Args() { return S_BT_TICK_ARGS{nullptr, nullptr, &m_object, 0, nullptr}; }

    alignas(16) std::uint8_t m_block[64] = {};
    wexo::test::CTestParameterIndex m_index;
    CObject m_object;
};

using PropertyConditions = BehaviorTreeFixture;

TEST_F(PropertyConditions, CompareAndIntervalTables) {
    CTarget target;
    struct S_CASE {
        const char* name;
        std::uint32_t kind;
        std::vector<std::int32_t> words;
        std::int32_t intValue;
        float floatValue;
        bool expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<S_CASE> cases = {
        {"int > 5 with 6", bt_kind::kCompareInt, {0, 3, kInt, 5}, 6, 0, true},
        {"int > 5 with 5", bt_kind::kCompareInt, {0, 3, kInt, 5}, 5, 0, false},
        {"int == -2", bt_kind::kCompareInt, {0, 0, kInt, -2}, -2, 0, true},
        {"int unknown operator", bt_kind::kCompareInt, {0, 6, kInt, 5}, 5, 0, false},
        {"int from a float truncates", bt_kind::kCompareInt, {0, 0, kFloat, 2}, 0, 2.9f, true},
        {"int from a vector reads 0", bt_kind::kCompareInt, {0, 0, kOther, 0}, 7, 0, true},
        {"missing property", bt_kind::kCompareInt, {0, 1, 0x999, 5}, 0, 0, false},
        {"float == NaN", bt_kind::kCompareFloat, {0, 0, kFloat, FloatWord(nan)}, 0, nan, false},
        {"float != NaN", bt_kind::kCompareFloat, {0, 1, kFloat, FloatWord(1)}, 0, nan, true},
        {"float <= 1.5", bt_kind::kCompareFloat, {0, 5, kFloat, FloatWord(1.5f)}, 0, 1.5f, true},
        {"param int vs float compares as floats",
         bt_kind::kCompareParam,
         {0, 4, kInt, kFloat},
         2,
         2.5f,
         true},
        {"param int vs int", bt_kind::kCompareParam, {0, 2, kInt, kByte}, 9, 0, true},
        {"param with a vector", bt_kind::kCompareParam, {0, 0, kInt, kOther}, 0, 0, false},
        {"interval [10, 20) at 10", bt_kind::kIntervalInt, {0, 2, kInt, 10, 20}, 10, 0, true},
        {"interval [10, 20) at 20", bt_kind::kIntervalInt, {0, 2, kInt, 10, 20}, 20, 0, false},
        {"wrapping [20, 10] at 25", bt_kind::kIntervalInt, {0, 0, kInt, 20, 10}, 25, 0, true},
        {"wrapping [20, 10] at 5", bt_kind::kIntervalInt, {0, 0, kInt, 20, 10}, 5, 0, true},
        {"wrapping [20, 10] at 15", bt_kind::kIntervalInt, {0, 0, kInt, 20, 10}, 15, 0, false},
        {"interval unknown mode", bt_kind::kIntervalInt, {0, 4, kInt, 0, 100}, 5, 0, false},
        {"float interval (0, 1]",
         bt_kind::kIntervalFloat,
         {0, 3, kFloat, FloatWord(0), FloatWord(1)},
         0,
         1.0f,
         true},
        {"float interval (0, 1) at 0",
         bt_kind::kIntervalFloat,
         {0, 1, kFloat, FloatWord(0), FloatWord(1)},
         0,
         0,
         false},
        {"param interval int in [byte, int]", bt_kind::kIntervalParam, {0, 0, kInt, kByte, kInt}, 4, 0, true},
        {"param interval float bound", bt_kind::kIntervalParam, {0, 1, kInt, kByte, kFloat}, 4, 4.5f, true},
        {"param interval with a vector", bt_kind::kIntervalParam, {0, 0, kInt, kOther, kInt}, 4, 0, false},
    };
    CBehaviorTreeManager manager;
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        target.SetInt(c.intValue);
        target.SetFloat(c.floatValue);
        target.SetByte(3);
        CBehaviorTreeNode* node =
            manager.CreateHostNode(c.kind, c.words.data(), static_cast<std::int32_t>(c.words.size()));
        ASSERT_NE(node, nullptr);
        auto* condition = static_cast<IWexoConditionDecoratorNode*>(node);
        EXPECT_EQ(condition->TestCondition(target.Args()), c.expected);
        const S_BT_TICK_ARGS noTarget{};
        EXPECT_FALSE(condition->TestCondition(noTarget));
        manager.DestroyHostNode(node);
    }
    EXPECT_EQ(manager.CreateHostNode(0x12345, nullptr, 0), nullptr);
}

TEST_F(PropertyConditions, DecoratorModesGuardWhileAndUntil) {
    CTarget target;
    CBehaviorTreeManager manager;
    ASSERT_TRUE(manager.Initialise());
    for (std::int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Log().ticks.clear();
        S_BT_RECORD condition{bt_kind::kCompareInt, 0, 1, {mode, 3, kInt, 5}, true, "", false, -1};
        S_BT_RECORD failure{bt_kind::kFailureLeaf, 1, 0, {}, true, "", false, -1};
        qhgl::CMemoryInputStream stream;
        const qhgl::test::TreeBytes bytes = qhgl::test::WriteTreeChunk(0x90, {Root(), condition, failure});
        stream.Open(bytes.data(), 0, bytes.size());
        CBehaviorTreeRootNode* root = manager.LoadTree(&stream, 1);
        ASSERT_NE(root, nullptr);
        for (std::int32_t value : {4, 6}) {
            target.SetInt(value);
            CBehaviorTreeInstance* instance = CBehaviorTreeInstance::Create(root);
            const E_BT_STATUS status = root->Tick(instance, target.Args());
            const bool holds = value > 5;
            switch (mode) {
            case 0: // guard: a false test fails without entering the child; the failing child fails
                EXPECT_EQ(status, BT_FAILURE);
                break;
            case 1: // until the test holds
                EXPECT_EQ(status, holds ? BT_SUCCESS : BT_RUNNING);
                break;
            case 2: // while the test holds
                EXPECT_EQ(status, holds ? BT_RUNNING : BT_SUCCESS);
                break;
            default:
                EXPECT_EQ(status, BT_NONE);
            }
            CBehaviorTreeInstance::ReleaseInstance(instance);
        }
        manager.ReleaseTree(root);
    }
}

// A behaviour object whose data records the runs it is asked for.
struct S_PROBE final : IBehaviorObjectData {
    bool Run(wexo::CWorkerContext*, wexo::CEngine*, CObject* target, std::int32_t value, void*) override {
        targets.push_back(target);
        values.push_back(value);
        return answer;
    }
    std::vector<CObject*> targets;
    std::vector<std::int32_t> values;
    bool answer = true;
};

class CProbeKind final : public wexo::IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Probe"; }
    std::uint32_t GetTypeHash() const override { return wexo::TypeHash("TypeInfo::Object::Behavior::Probe"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kBehaviorCategoryHash : 0;
    }
    wexo::ResultWord Create(wexo::CWorkerContext*, wexo::CEngine*, CObject* object,
                            const wexo::CParameterList*) override {
        object->m_instance = new S_PROBE;
        object->PresetBuildSteps(0xFF);
        return wexo::MakeResult(true);
    }
    void ReleaseContents(wexo::CWorkerContext*, wexo::CEngine*, CObject* object) override {
        delete static_cast<S_PROBE*>(object->m_instance);
        object->m_instance = nullptr;
    }
};

class BehaviorObjects : public BehaviorTreeFixture {
protected:
    void SetUp() override {
        BehaviorTreeFixture::SetUp();
        ASSERT_TRUE(wexo::IsSuccess(m_engine.BeginTypeRegistration(16)));
        m_engine.RegisterTypeInfo(wexo::kTypeInfoRootHash, &m_root);
        m_engine.RegisterTypeInfo(wexo::kObjectCategoryHash, &m_object);
        m_engine.RegisterTypeInfo(wexo::kSceneDatabaseHash, &m_scene);
        std::size_t count = 0;
        const S_BEHAVIOR_TREE_TYPE_ENTRY* entries = GetBehaviorTreeRegistrationList(&count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(
                wexo::IsSuccess(m_engine.RegisterTypeInfo(entries[i].m_typeHash, entries[i].m_typeInfo)));
        }
        m_engine.RegisterTypeInfo(m_probeKind.GetTypeHash(), &m_probeKind);
        m_engine.EndTypeRegistration();
        ASSERT_TRUE(wexo::test_support::PushNamingLayer(m_engine));
    }
    void TearDown() override {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            (*it)->Release(nullptr, &m_engine);
        }
        m_engine.Shutdown();
        BehaviorTreeFixture::TearDown();
    }
    CObject* Make(std::uint32_t kindHash, std::uint32_t name,
                  const qhgl::test::TreeBytes* byteCode = nullptr) {
        wexo::S_PARAMETER_RECORD record{};
        wexo::CParameterList list{0, &record};
        if (byteCode != nullptr) {
            record = wexo::S_PARAMETER_RECORD{0x01000000u | static_cast<std::uint32_t>(byteCode->size()),
                                              wexo::TypeHash("ByteCode"), "ByteCode", 0, byteCode->data()};
            list.m_count = 1;
        }
        auto* kind = static_cast<wexo::IObjectTypeInfo*>(m_engine.FindTypeInfo(kindHash));
        CObject* object = m_engine.CreateObject(nullptr, kind, &list);
        if (object != nullptr) {
            m_made.push_back(object);
            if (name != 0) {
                std::uint64_t key = 0;
                m_engine.AcquireObjectFromRoot(nullptr, object, &key, name);
            }
            for (int i = 0; i < 100 && !wexo::IsSuccess(object->Build(nullptr, &m_engine)); ++i) {
            }
        }
        return object;
    }

    wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    wexo::CNullTypeInfo<wexo::kObjectCategoryHash, wexo::kTypeInfoRootHash, 0> m_object{"Object", ""};
    wexo::CSceneDatabaseTypeInfo m_scene;
    CProbeKind m_probeKind;
    wexo::CEngine m_engine{wexo::S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
    std::vector<CObject*> m_made;
};

TEST_F(BehaviorObjects, RootNodeLoadsBindsAndRunsItsTree) {
    constexpr std::uint32_t kProbe = 0xB0B0;
    CObject* manager = Make(kBehaviorTreeManagerHash, kDefaultBehaviorTreeManagerName);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(static_cast<CBehaviorTreeManager*>(manager->m_instance)->IsInitialised());
    CObject* probe = Make(m_probeKind.GetTypeHash(), kProbe);
    const std::uint32_t probeBefore = probe->GetStrongCount();
    const std::uint32_t managerBefore = manager->GetStrongCount();

    // root -> compare-int (guard: P > 5) -> callback leaf bound to the probe
    const qhgl::test::TreeBytes tree = qhgl::test::WriteTreeChunk(
        0xA1, {Root(), S_BT_RECORD{bt_kind::kCompareInt, 0, 1, {0, 3, kInt, 5}, true, "", false, -1},
               S_BT_RECORD{
                   bt_kind::kCallbackLeaf, 1, 0, {static_cast<std::int32_t>(kProbe)}, true, "", false, -1}});
    CObject* rootObject = Make(kBehaviorTreeRootNodeHash, 0, &tree);
    ASSERT_NE(rootObject, nullptr);
    ASSERT_TRUE(rootObject->IsBuildComplete());
    auto* data = static_cast<CBehaviorTreeRootObject*>(rootObject->m_instance);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(probe->GetStrongCount(), probeBefore + 1) << "the callback leaf holds the probe";
    EXPECT_EQ(manager->GetStrongCount(), managerBefore + 1);

    CTarget target;
    auto* probeData = static_cast<S_PROBE*>(probe->m_instance);
    target.SetInt(6);
    EXPECT_TRUE(data->Run(nullptr, &m_engine, &target.m_object, 42, nullptr));
    target.SetInt(5);
    EXPECT_TRUE(data->Run(nullptr, &m_engine, &target.m_object, 43, nullptr))
        << "the tree ran, its guard failed";
    EXPECT_FALSE(data->Run(nullptr, &m_engine, nullptr, 44, nullptr));
    EXPECT_EQ(probeData->targets, std::vector<CObject*>{&target.m_object});
    EXPECT_EQ(probeData->values, std::vector<std::int32_t>{42});

    rootObject->Release(nullptr, &m_engine);
    m_made.erase(std::find(m_made.begin(), m_made.end(), rootObject));
    EXPECT_EQ(probe->GetStrongCount(), probeBefore);
    EXPECT_EQ(manager->GetStrongCount(), managerBefore);
    EXPECT_EQ(static_cast<CBehaviorTreeManager*>(manager->m_instance)->GetGroupCount(), 0);
}

TEST_F(BehaviorObjects, RootNodeWithoutManagerOrTreeHasNoData) {
    const qhgl::test::TreeBytes tree = qhgl::test::WriteTreeChunk(0xA2, {Root(0)});
    CObject* orphan = Make(kBehaviorTreeRootNodeHash, 0, &tree);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->m_instance, nullptr);
    Make(kBehaviorTreeManagerHash, kDefaultBehaviorTreeManagerName);
    const qhgl::test::TreeBytes broken(10, 0);
    CObject* bad = Make(kBehaviorTreeRootNodeHash, 0, &broken);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->m_instance, nullptr);
}

} // namespace
} // namespace bt_test
