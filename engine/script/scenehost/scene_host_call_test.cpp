// The scene host-function frame through the level functions that need only the framework: registration,
// object arguments by handle and index, objects by name hash, neutral results, random numbers and object
// parameters read and written by name hash.
#include "engine/script/scenehost/scene_host_call.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/script/scenehost/level_object_functions.h"
#include "engine/script/scenehost/scene_host_functions.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::level {
namespace {

using base::test::B;
using base::test::CHostCallHarness;
using base::test::D;
using base::test::I;

constexpr std::uint32_t kNamed = 0x5150, kUnnamed = 0x5151;
constexpr std::uint32_t kUnits = TypeHash("Units"), kType = TypeHash("Type"), kAsFloat = TypeHash("AsFloat");
constexpr std::uint32_t kBytes = TypeHash("Bytes");

class SceneHostFrame : public ::testing::Test {
protected:
    SceneHostFrame() {
        // A "Parallel" object ({unit count, type}) with parameters over its contents, plus a float view of
        // the first word and a signed byte view of the second.
        m_object = m_rig.MakeParallel(kNamed, 7);
        m_index.Add(kUnits, E_PROPERTY_U32, 1, 0);
        m_index.Add(kType, E_PROPERTY_S32, 1, 4);
        m_index.Add(kAsFloat, E_PROPERTY_F32, 1, 0);
        m_index.Add(kBytes, E_PROPERTY_S8, 4, 4);
        m_object->m_parameterIndex = m_index.Build();
        m_hollow = m_rig.Make(&m_rig.Kinds().m_hollow, kUnnamed);
        // The record that names the object (objects made from a database carry one).
        m_object->m_linkedRecord = m_nameRecord;
    }
    S_PARALLEL_PARAMETERS* Contents() { return static_cast<S_PARALLEL_PARAMETERS*>(m_object->m_instance); }

    test::CTaskNodeEngine m_rig;
    test::CTestParameterIndex m_index;
    CObject* m_object = nullptr;
    CObject* m_hollow = nullptr;
    const std::uint32_t m_nameRecord[2] = {0, kNamed};
    CHostCallHarness h{&m_rig.Engine()};
};

TEST_F(SceneHostFrame, FunctionsRegisterUnderTheirTypePathHashes) {
    std::size_t count = 0;
    const S_HOST_FUNCTION_ENTRY* entries = impl_qhgl::script::GetSceneHostFunctions(&count);
    ASSERT_EQ(count, 234u);
    test::ExpectWellFormedRegistrationList(
        entries, count,
        {"wexo::placeable::", "wexo::audio::", "wexo::ui::", "wexo::zevra::lw::", "wexo::view::",
         "wexo::animation::", "wexo::graph::", "wexo::shader::"});
    const auto* random = test::FindListedFunction(entries, count, "wexo::placeable::level::RandomB");
    ASSERT_NE(random, nullptr);
    EXPECT_STREQ(random->m_signature, "id*_b");
    EXPECT_EQ(
        random->GetTypeHash(),
        qhgl::ComputeNameHash("TypeInfo::Object::Script::HostFunction::wexo::placeable::level::RandomB"));
}

TEST_F(SceneHostFrame, ObjectArgumentsResolveByHandleAndIndexOrAnswerNeutrally) {
    const std::int32_t array = h.Objects({m_object, nullptr, m_hollow});
    const std::int32_t used = static_cast<std::int32_t>(h.Arena()->m_used);
    const struct {
        std::vector<zop::S_CELL> arguments;
        bool found;
    } cases[] = {
        {{I(array), I(0)}, true},      {{I(array), I(1)}, false}, // null element
        {{I(array), I(2)}, false},                                // an object without contents
        {{I(array), I(3)}, false},                                // index equal to the count
        {{I(array), I(-1)}, false},                               // before the array
        {{I(used), I(0)}, false},                                 // handle at the arena's used size
        {{I(array + 8), I(0)}, false},                            // inside a record, not at one
        {{I(array), D(0.5f)}, true},                              // a decimal index reads as 0
    };
    const std::int32_t expected = static_cast<std::int32_t>(m_object->GetLinkedObjectWord());
    EXPECT_EQ(expected, static_cast<std::int32_t>(kNamed));
    for (const auto& c : cases) {
        ASSERT_EQ(h.Call(&GetNameHash, c.arguments), 1);
        EXPECT_EQ(h.Integer(0), c.found ? expected : 0);
    }
    EXPECT_TRUE(
        impl_qhgl::script::PassesKindTest(m_object, &m_rig.Engine(), 0, impl_qhgl::script::E_KIND_TEST::ANY));
    EXPECT_FALSE(impl_qhgl::script::PassesKindTest(m_object, &m_rig.Engine(),
                                                   impl_qhgl::script::kPlaceableKindHash,
                                                   impl_qhgl::script::E_KIND_TEST::KIND_OR_EXACTLY));
    EXPECT_TRUE(impl_qhgl::script::PassesKindTest(m_object, &m_rig.Engine(), kObjectCategoryHash,
                                                  impl_qhgl::script::E_KIND_TEST::KIND_OF));
    EXPECT_FALSE(impl_qhgl::script::PassesKindTest(m_object, &m_rig.Engine(), kObjectCategoryHash,
                                                   impl_qhgl::script::E_KIND_TEST::EXACTLY));
}

TEST_F(SceneHostFrame, RandomNumbersAreReproducibleAndCompareAsSpecified) {
    ASSERT_EQ(h.Call(&RandomF, {I(0)}), 1);
    EXPECT_EQ(h.Decimal(0), 0.0f); // one step from 0 gives state 1
    for (std::int32_t count : {-5, 0, 1}) {
        ASSERT_EQ(h.Call(&RandomF, {I(1234), I(count)}), 1);
        EXPECT_EQ(h.Decimal(0), RandomUnit(1234, 1)) << count;
    }
    ASSERT_EQ(h.Call(&RandomF, {I(1234), I(3)}), 1);
    std::uint32_t state = 1234;
    for (int i = 0; i < 3; ++i) {
        state = state * 69069u + 1u;
    }
    EXPECT_EQ(h.Decimal(0), static_cast<float>(state >> 16) / 65535.0f);
    // Strictly below x under one half, inclusively from one half on.
    const float x = RandomUnit(77, 1);
    ASSERT_EQ(h.Call(&RandomB, {I(77), D(x)}), 1);
    EXPECT_EQ(h.Boolean(0), x >= 0.5f);
    ASSERT_EQ(h.Call(&RandomB, {I(77), D(x + 0.01f), I(1)}), 1);
    EXPECT_TRUE(h.Boolean(0));
}

TEST_F(SceneHostFrame, ObjectParametersReadUpToTheFirstBadIndex) {
    Contents()->parallelType = -3;
    ASSERT_EQ(h.Call(&GetObjectParamByObjectHash, {I(kNamed), I(kUnits), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 7);
    ASSERT_EQ(h.Call(&GetObjectParamByObjectHash, {I(kNamed), I(kBytes), I(0), I(1), I(99), I(2)}), 2);
    EXPECT_EQ(h.Integer(0), -3);
    EXPECT_EQ(h.Integer(1), -1); // sign-extended 0xFF
    ASSERT_EQ(h.Call(&GetObjectParamByObjectHash, {I(kNamed), I(kBytes), D(1.0f)}), 0);
    // Missing object, hash 0, object without contents, unknown parameter: no results.
    for (auto arguments : {std::vector<zop::S_CELL>{I(0x999), I(kUnits), I(0)},
                           std::vector<zop::S_CELL>{I(0), I(kUnits), I(0)},
                           std::vector<zop::S_CELL>{I(kUnnamed), I(kUnits), I(0)},
                           std::vector<zop::S_CELL>{I(kNamed), I(0x1234), I(0)}}) {
        EXPECT_EQ(h.Call(&GetObjectParamByObjectHash, arguments), 0);
    }
}

TEST_F(SceneHostFrame, ObjectParametersWriteConvertedValuesUpToTheFirstBadPair) {
    ASSERT_EQ(h.Call(&SetObjectParamByObjectHash, {I(kNamed), I(kType), I(0), D(2.9f)}), 0);
    EXPECT_EQ(Contents()->parallelType, 2);
    ASSERT_EQ(h.Call(&SetObjectParamByObjectHash, {I(kNamed), I(kType), I(0), D(-2.9f)}), 0);
    EXPECT_EQ(Contents()->parallelType, -2);
    ASSERT_EQ(h.Call(&SetObjectParamByObjectHash, {I(kNamed), I(kAsFloat), I(0), B(true)}), 0);
    float asFloat = 0.0f;
    std::memcpy(&asFloat, &Contents()->parallelUnitNum, 4);
    EXPECT_EQ(asFloat, 1.0f);
    // Pairs after a bad index stay unwritten; the ones before it are kept.
    Contents()->parallelType = 0;
    ASSERT_EQ(
        h.Call(&SetObjectParamByObjectHash, {I(kNamed), I(kBytes), I(0), I(0x1FF), I(4), I(5), I(1), I(6)}),
        0);
    std::int8_t bytes[4] = {};
    std::memcpy(bytes, &Contents()->parallelType, 4);
    EXPECT_EQ(bytes[0], -1); // cut to the element's width
    EXPECT_EQ(bytes[1], 0);
}

} // namespace
} // namespace wexo::placeable::level
