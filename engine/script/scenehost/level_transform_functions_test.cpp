// Level transform functions on placeables by object argument and by name hash, the zeros of the queries
// without a placeable, and the visibility-set switch.
#include "engine/script/scenehost/level_transform_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::level {
namespace {

using base::test::D;
using base::test::I;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

// A placeable without a parent: the local operations are the world ones.
class CTestPlaceable final : public impl_qhgl::IScenePlaceable {
public:
    void Translate(const S_VECTOR4& v) override {
        position = S_VECTOR4{position.x + v.x, position.y + v.y, position.z + v.z, position.w};
    }
    void Rotate(const S_QUATERNION& q) override { qhgl::QuaternionMultiply(&rotation, &q, &rotation); }
    void SetWorldPosition(const S_VECTOR4& p) override { position = p; }
    void SetWorldRotation(const S_QUATERNION& q) override { rotation = q; }
    void SetWorldScale(const S_VECTOR4& s) override { scale = s; }
    void GetWorldPosition(S_VECTOR4* out) override { *out = position; }
    void GetWorldRotation(S_QUATERNION* out) override { *out = rotation; }
    void GetWorldScale(S_VECTOR4* out) override { *out = scale; }
    void SetLocalPosition(const S_VECTOR4& p) override { SetWorldPosition(p); }
    void SetLocalRotation(const S_QUATERNION& q) override { SetWorldRotation(q); }
    void SetLocalScale(const S_VECTOR4& s) override { SetWorldScale(s); }
    void GetLocalPosition(S_VECTOR4* out) override { GetWorldPosition(out); }
    void GetLocalRotation(S_QUATERNION* out) override { GetWorldRotation(out); }
    void GetLocalScale(S_VECTOR4* out) override { GetWorldScale(out); }
    bool GetJointLocalTransform(std::int32_t joint, impl_qhgl::S_JOINT_TRANSFORM* out) override {
        if (joint != -1) {
            return false;
        }
        *out = impl_qhgl::S_JOINT_TRANSFORM{scale, rotation, position};
        return true;
    }
    bool HitRay(CEngine*, S_VECTOR4*, const S_VECTOR4*, std::uint32_t, const S_VECTOR4&) override {
        return false;
    }

    S_VECTOR4 position{0, 0, 0, 1};
    S_QUATERNION rotation{0, 0, 0, 1};
    S_VECTOR4 scale{1, 1, 1, 0};
};

class CTestSet final : public impl_qhgl::IVisibilitySet {
public:
    bool SetMemberFlag(CEngine*, std::uint32_t member, std::uint8_t flag) override {
        if (member >= flags.size()) {
            return false;
        }
        flags[member] = flag;
        return true;
    }
    std::vector<std::uint8_t> flags = std::vector<std::uint8_t>(32, 7);
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject* object) override {
        auto it = placeables.find(object);
        return it != placeables.end() ? it->second : nullptr;
    }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject* object) override {
        return object == setObject ? &set : nullptr;
    }
    std::map<CObject*, impl_qhgl::IScenePlaceable*> placeables;
    CObject* setObject = nullptr;
    CTestSet set;
};

// Objects of the "Placeable" kind itself.
class CPlaceableTestKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Placeable"; }
    std::uint32_t GetTypeHash() const override { return impl_qhgl::script::kPlaceableKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object; // any contents
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

constexpr std::uint32_t kNamed = 0x6100, kOther = 0x6101, kSet = 0x6102;

class LevelTransforms : public ::testing::Test {
protected:
    LevelTransforms() : m_rig({&m_kind}, {m_kind.GetTypeHash()}) {
        m_object = m_rig.Make(&m_kind, kNamed);
        m_other = m_rig.MakeParallel(kOther, 0); // not a placeable
        m_services.placeables[m_object] = &m_placeable;
        m_services.placeables[m_other] = &m_placeable; // the kind test must keep it out
        m_services.setObject = m_rig.MakeParallel(kSet, 0);
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_array = h.Objects({m_object, m_other});
    }
    ~LevelTransforms() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CPlaceableTestKind m_kind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CTestPlaceable m_placeable;
    CObject* m_object = nullptr;
    CObject* m_other = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_array = 0;
};

TEST_F(LevelTransforms, PositionsAreSetAddedAndReadByObjectOrName) {
    ASSERT_EQ(h.Call(&SetWorldPositionXYZ, {I(m_array), I(0), D(1), D(2), D(3)}), 0);
    EXPECT_EQ(m_placeable.position.z, 3.0f);
    EXPECT_EQ(m_placeable.position.w, 1.0f);
    ASSERT_EQ(h.Call(&AddWorldPositionXYZ, {I(m_array), I(0), D(1), D(1), D(1)}), 0);
    ASSERT_EQ(h.Call(&GetWorldPositionXYZByObjectHash, {I(kNamed)}), 3);
    EXPECT_EQ(h.Decimal(0), 2.0f);
    EXPECT_EQ(h.Decimal(1), 3.0f);
    EXPECT_EQ(h.Decimal(2), 4.0f);
    ASSERT_EQ(h.Call(&SetWorldPositionXYZByObjectHash, {I(kNamed), D(-1), D(-2), D(-3)}), 0);
    ASSERT_EQ(h.Call(&GetWorldPositionXYZ, {I(m_array), I(0)}), 3);
    EXPECT_EQ(h.Decimal(0), -1.0f);
    ASSERT_EQ(h.Call(&SetLocalPositionXYZByObjectHash, {I(kNamed), D(5), D(6), D(7)}), 0);
    EXPECT_EQ(m_placeable.position.x, 5.0f);
    ASSERT_EQ(h.Call(&SetLocalScaleXYZByObjectHash, {I(kNamed), D(2), D(3), D(4)}), 0);
    EXPECT_EQ(m_placeable.scale.y, 3.0f);
    EXPECT_EQ(m_placeable.scale.w, 0.0f);

    // Not a placeable, no object, no scene layer: nothing moves and the queries answer zeros.
    const S_VECTOR4 before = m_placeable.position;
    ASSERT_EQ(h.Call(&SetWorldPositionXYZ, {I(m_array), I(1), D(9), D(9), D(9)}), 0);
    ASSERT_EQ(h.Call(&SetWorldPositionXYZByObjectHash, {I(kOther), D(9), D(9), D(9)}), 0);
    ASSERT_EQ(h.Call(&SetWorldPositionXYZByObjectHash, {I(0), D(9), D(9), D(9)}), 0);
    EXPECT_EQ(m_placeable.position.x, before.x);
    for (const auto& arguments :
         {std::vector<zop::S_CELL>{I(m_array), I(1)}, std::vector<zop::S_CELL>{I(m_array), I(5)}}) {
        ASSERT_EQ(h.Call(&GetWorldPositionXYZ, arguments), 3);
        EXPECT_EQ(h.Decimal(0), 0.0f);
    }
    impl_qhgl::SetSceneObjectServices(nullptr);
    ASSERT_EQ(h.Call(&GetWorldPositionXYZByObjectHash, {I(kNamed)}), 3);
    EXPECT_EQ(h.Decimal(0), 0.0f);
}

TEST_F(LevelTransforms, RotationsAreBuiltXThenYThenZAndAddedOnTheLeft) {
    ASSERT_EQ(h.Call(&SetLocalRotationXYZ, {I(m_array), I(0), D(0), D(0), D(0.5f)}), 0);
    ASSERT_EQ(h.Call(&AddLocalRotationXYZ, {I(m_array), I(0), D(0), D(0), D(0.25f)}), 0);
    S_QUATERNION expected{};
    const S_VECTOR4 angles{0, 0, 0.75f, 0};
    qhgl::QuaternionFromEulerXYZ(&expected, &angles);
    EXPECT_NEAR(m_placeable.rotation.z, expected.z, 1e-6f);
    EXPECT_NEAR(m_placeable.rotation.w, expected.w, 1e-6f);
    // A turn about x added on the left of a turn about z is q(x) * q(z).
    ASSERT_EQ(h.Call(&SetLocalRotationXYZByObjectHash, {I(kNamed), D(0), D(0), D(0.5f)}), 0);
    ASSERT_EQ(h.Call(&AddLocalRotationXYZ, {I(m_array), I(0), D(0.3f), D(0), D(0)}), 0);
    S_QUATERNION qx{}, qz{}, product{};
    const S_VECTOR4 ax{0.3f, 0, 0, 0}, az{0, 0, 0.5f, 0};
    qhgl::QuaternionFromEulerXYZ(&qx, &ax);
    qhgl::QuaternionFromEulerXYZ(&qz, &az);
    qhgl::QuaternionMultiply(&product, &qx, &qz);
    EXPECT_NEAR(m_placeable.rotation.x, product.x, 1e-6f);
    EXPECT_NEAR(m_placeable.rotation.y, product.y, 1e-6f);
}

TEST_F(LevelTransforms, VisibilityMaskSwitchesEachMemberByItsBit) {
    ASSERT_EQ(
        h.Call(&SetVisibilityFlags, {I(123), I(456), I(kSet), I(static_cast<std::int32_t>(0x80000001u))}), 0);
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(m_services.set.flags[i], (i == 0 || i == 31) ? 1 : 0) << i;
    }
    m_services.set.flags.assign(4, 7); // a smaller set: members past its end are skipped
    ASSERT_EQ(h.Call(&SetVisibilityFlags, {I(0), I(0), I(kSet), I(0x5)}), 0);
    EXPECT_EQ(m_services.set.flags, (std::vector<std::uint8_t>{1, 0, 1, 0}));
    ASSERT_EQ(h.Call(&SetVisibilityFlags, {I(0), I(0), I(kNamed), I(0x5)}), 0); // not a set: nothing
}

} // namespace
} // namespace wexo::placeable::level
