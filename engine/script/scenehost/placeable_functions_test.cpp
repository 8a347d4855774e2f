// The root placeable functions: transforms as values and vector arrays, joint transforms of a model,
// F-curve driven channels, attachments, ray tests, octree notifications and behaviour updates.
#include "engine/script/scenehost/placeable_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/framework/fcurve.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable {
namespace {

using base::test::B;
using base::test::D;
using base::test::I;
using impl_qhgl::S_JOINT_TRANSFORM;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

class CTestPlaceable final : public impl_qhgl::IScenePlaceable {
public:
    void Translate(const S_VECTOR4& v) override {
        own.translation =
            S_VECTOR4{own.translation.x + v.x, own.translation.y + v.y, own.translation.z + v.z, 1.0f};
    }
    void Rotate(const S_QUATERNION& q) override {
        qhgl::QuaternionMultiply(&own.rotation, &q, &own.rotation);
    }
    void SetWorldPosition(const S_VECTOR4& p) override { own.translation = p; }
    void SetWorldRotation(const S_QUATERNION& q) override { own.rotation = q; }
    void SetWorldScale(const S_VECTOR4& s) override { own.scale = s; }
    void GetWorldPosition(S_VECTOR4* out) override { *out = own.translation; }
    void GetWorldRotation(S_QUATERNION* out) override { *out = own.rotation; }
    void GetWorldScale(S_VECTOR4* out) override { *out = own.scale; }
    void SetLocalPosition(const S_VECTOR4& p) override { SetWorldPosition(p); }
    void SetLocalRotation(const S_QUATERNION& q) override { SetWorldRotation(q); }
    void SetLocalScale(const S_VECTOR4& s) override { SetWorldScale(s); }
    void GetLocalPosition(S_VECTOR4* out) override { GetWorldPosition(out); }
    void GetLocalRotation(S_QUATERNION* out) override { GetWorldRotation(out); }
    void GetLocalScale(S_VECTOR4* out) override { GetWorldScale(out); }
    void SetSecondaryAttach(CEngine*, std::int32_t kind, std::int32_t index, const S_VECTOR4* transform,
                            bool flag) override {
        attachments.push_back({kind, index, transform[2].x, flag});
    }
    bool GetJointLocalTransform(std::int32_t joint, S_JOINT_TRANSFORM* out) override {
        if (joint != -1) {
            return false;
        }
        *out = own;
        return true;
    }
    void SetJointLocalTransform(const S_JOINT_TRANSFORM& t, std::int32_t joint) override {
        if (joint == -1) {
            own = t;
        }
    }
    bool HitRay(CEngine*, S_VECTOR4* hit, const S_VECTOR4* ray, std::uint32_t flags,
                const S_VECTOR4& scale) override {
        rayFlags = flags;
        rayScale = scale;
        if (ray[1].z <= 0.0f) {
            return false;
        }
        *hit = S_VECTOR4{ray[0].x, ray[0].y, 5.0f, 1.0f};
        return true;
    }
    void UpdateBehavior(CEngine*, CObject* element, CObject* camera, CObject* const*,
                        std::uint32_t lightCount, CObject*, float time, bool flag1, bool) override {
        updates.push_back(element);
        lastTime = time;
        lastLights = lightCount;
        lastCamera = camera;
        lastFlag = flag1;
    }

    struct SAttachment {
        std::int32_t kind, index;
        float translationX;
        bool flag;
    };
    S_JOINT_TRANSFORM own;
    std::vector<SAttachment> attachments;
    std::vector<CObject*> updates;
    float lastTime = -1.0f;
    std::uint32_t lastLights = 99;
    CObject* lastCamera = nullptr;
    bool lastFlag = false;
    std::uint32_t rayFlags = 99;
    S_VECTOR4 rayScale{};
};

// Joint 0 a root, joint 1 its child, joint 2 not valid. World transforms: translation and z-turns only.
class CTestJoints final : public impl_qhgl::IModelJoints {
public:
    bool IsValidJoint(std::int32_t joint) override { return joint == 0 || joint == 1; }
    std::int32_t GetJointParent(std::int32_t joint) override { return joint == 1 ? 0 : -1; }
    void GetJointWorldTransform(std::int32_t joint, S_JOINT_TRANSFORM* out) override {
        if (joint == 0) {
            *out = local[0];
            return;
        }
        // child world = child local (translation scaled by the parent's scale) through the parent.
        const S_JOINT_TRANSFORM& p = local[0];
        const S_VECTOR4 t{local[1].translation.x * p.scale.x, local[1].translation.y * p.scale.y,
                          local[1].translation.z * p.scale.z, 0.0f};
        S_VECTOR4 turned{};
        qhgl::QuaternionRotateVector(&turned, &p.rotation, &t);
        out->translation = S_VECTOR4{turned.x + p.translation.x, turned.y + p.translation.y,
                                     turned.z + p.translation.z, 1.0f};
        out->scale = S_VECTOR4{local[1].scale.x * p.scale.x, local[1].scale.y * p.scale.y,
                               local[1].scale.z * p.scale.z, 0.0f};
        qhgl::QuaternionMultiply(&out->rotation, &p.rotation, &local[1].rotation);
    }
    void GetJointBindPoseWorldTransform(std::int32_t, S_JOINT_TRANSFORM* out) override {
        *out = S_JOINT_TRANSFORM{};
        out->translation = S_VECTOR4{7.0f, 8.0f, 9.0f, 1.0f};
    }
    void SetJointLocal(std::int32_t joint, const S_JOINT_TRANSFORM& t) override { local[joint] = t; }
    S_JOINT_TRANSFORM local[2];
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject* object) override {
        auto it = placeables.find(object);
        return it != placeables.end() ? it->second : nullptr;
    }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::IModelJoints* FindModelJoints(CEngine*, CObject* object) override {
        return object == model ? &joints : nullptr;
    }
    void NotifyTransformChanged(CEngine*, CObject* object) override { notified.push_back(object); }
    std::map<CObject*, impl_qhgl::IScenePlaceable*> placeables;
    CObject* model = nullptr;
    CTestJoints joints;
    std::vector<CObject*> notified;
};

template <std::uint32_t Hash> class CContentsKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Test"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new S_FCURVE_BLOCK{nullptr, nullptr, 0, 0.0, -1000.0, 1000.0, {}};
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_FCURVE_BLOCK*>(object->m_instance);
        object->m_instance = nullptr;
    }
};
using CPlaceableKind = CContentsKind<impl_qhgl::script::kPlaceableKindHash>;
using CCurveKind = CContentsKind<TypeHash("TypeInfo::Object::Animation::Data::FCurve")>;

constexpr std::uint32_t kCurveX = 0x7100, kCurveY = 0x7101, kModel = 0x7102;

class PlaceableFunctions : public ::testing::Test {
protected:
    PlaceableFunctions()
        : m_rig({&m_placeableKind, &m_curveKind},
                {m_placeableKind.GetTypeHash(), m_curveKind.GetTypeHash()}) {
        for (int i = 0; i < 5; ++i) {
            CObject* object = m_rig.Make(&m_placeableKind, i == 0 ? kModel : 0);
            m_objects.push_back(object);
            m_services.placeables[object] = &m_placeables[i];
        }
        m_services.model = m_objects[0];
        static_cast<S_FCURVE_BLOCK*>(m_rig.Make(&m_curveKind, kCurveX)->m_instance)->valueWithoutKeys = 90.0;
        static_cast<S_FCURVE_BLOCK*>(m_rig.Make(&m_curveKind, kCurveY)->m_instance)->valueWithoutKeys = 4.0;
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_array = h.Objects(m_objects);
        m_vectorArray = h.External(m_vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 8));
    }
    ~PlaceableFunctions() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CTestPlaceable& First() { return m_placeables[1]; } // objects[1]: a plain placeable

    CPlaceableKind m_placeableKind;
    CCurveKind m_curveKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CTestPlaceable m_placeables[5];
    std::vector<CObject*> m_objects;
    S_VECTOR4 m_vectors[8] = {};
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_array = 0;
    std::int32_t m_vectorArray = 0;
};

TEST_F(PlaceableFunctions, WorldTransformsAsValuesAndVectors) {
    ASSERT_EQ(h.Call(&SetWorldPosition, {I(m_array), I(1), D(1), D(2), D(3)}), 0);
    EXPECT_EQ(First().own.translation.w, 1.0f);
    ASSERT_EQ(h.Call(&AddWorldPosition, {I(m_array), I(1), D(1), D(1), D(1)}), 0);
    EXPECT_EQ(First().own.translation.z, 4.0f);
    ASSERT_EQ(h.Call(&SetWorldQuaternion, {I(m_array), I(1), D(0), D(0), D(2), D(0)}), 0);
    EXPECT_EQ(First().own.rotation.z, 2.0f) << "not normalised";

    m_vectors[0] = {2, 2, 2, 9};
    m_vectors[1] = {0, std::sin(0.25f), 0, std::cos(0.25f)};
    m_vectors[2] = {5, 6, 7, 9};
    ASSERT_EQ(h.Call(&SetWorldSQTFromVector4x3, {I(m_array), I(1), I(m_vectorArray), I(0)}), 0);
    EXPECT_EQ(First().own.scale.w, 0.0f);
    EXPECT_EQ(First().own.translation.w, 1.0f);
    ASSERT_EQ(h.Call(&GetWorldSQTToVector4x3, {I(m_vectorArray), I(4), I(m_array), I(1)}), 0);
    EXPECT_EQ(m_vectors[4].x, 2.0f);
    EXPECT_EQ(m_vectors[5].y, std::sin(0.25f));
    EXPECT_EQ(m_vectors[6].z, 7.0f);
    // SRT form: the rotation as Euler angles, a half-radian turn about y.
    ASSERT_EQ(h.Call(&GetWorldSRTToVector4x3Ex, {I(m_vectorArray), I(4), I(m_array), I(1), I(-1)}), 0);
    EXPECT_NEAR(m_vectors[5].y, 0.5f, 1e-5f);
    // The vector array too short for three vectors: nothing is written.
    m_vectors[7] = {42, 42, 42, 42};
    ASSERT_EQ(h.Call(&GetWorldSQTToVector4x3, {I(m_vectorArray), I(6), I(m_array), I(1)}), 0);
    EXPECT_EQ(m_vectors[7].x, 42.0f);

    ASSERT_EQ(h.Call(&GetLocalSQTToVector4x3, {I(m_vectorArray), I(0), I(m_array), I(1), I(3)}), 0);
    const S_VECTOR4 identity[3] = {{1, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m_vectors[k].x, identity[k].x) << k;
        EXPECT_EQ(m_vectors[k].w, identity[k].w) << k;
    }
    First().own.rotation = qhgl::QuaternionIdentity();
    ASSERT_EQ(h.Call(&CalcDirectionAndUp, {I(m_vectorArray), I(0), I(m_array), I(1)}), 0);
    EXPECT_EQ(m_vectors[0].z, 1.0f);
    EXPECT_EQ(m_vectors[0].w, 1.0f);
    EXPECT_EQ(m_vectors[1].y, 1.0f);
    EXPECT_EQ(m_vectors[1].w, 1.0f);
}

TEST_F(PlaceableFunctions, ModelJointsAreWrittenThroughTheirParentAndRead) {
    CTestJoints& joints = m_services.joints;
    joints.local[0].scale = {2, 2, 2, 0};
    joints.local[0].translation = {10, 0, 0, 1};
    m_vectors[0] = {4, 4, 4, 0};
    m_vectors[1] = {0, 0, 0, 1};
    m_vectors[2] = {12, 6, 0, 1};
    ASSERT_EQ(h.Call(&SetWorldSQTFromVector4x3Ex, {I(m_array), I(0), I(m_vectorArray), I(0), I(1)}), 0);
    EXPECT_FLOAT_EQ(joints.local[1].scale.x, 2.0f) << "the given scale over the parent's";
    EXPECT_FLOAT_EQ(joints.local[1].translation.x, 1.0f);
    EXPECT_FLOAT_EQ(joints.local[1].translation.y, 3.0f);
    ASSERT_EQ(h.Call(&GetWorldSQTToVector4x3Ex, {I(m_vectorArray), I(4), I(m_array), I(0), I(1)}), 0);
    EXPECT_FLOAT_EQ(m_vectors[6].x, 12.0f) << "the world transform comes back";
    EXPECT_FLOAT_EQ(m_vectors[6].y, 6.0f);
    // A root joint takes the values as its local entry; an invalid joint changes nothing and reads as the
    // object's own world transform.
    ASSERT_EQ(h.Call(&SetWorldSQTFromVector4x3Ex, {I(m_array), I(0), I(m_vectorArray), I(0), I(0)}), 0);
    EXPECT_FLOAT_EQ(joints.local[0].translation.x, 12.0f);
    ASSERT_EQ(h.Call(&SetWorldSQTFromVector4x3Ex, {I(m_array), I(0), I(m_vectorArray), I(0), I(2)}), 0);
    m_placeables[0].own.translation = {-1, -1, -1, 1};
    ASSERT_EQ(h.Call(&GetWorldSQTToVector4x3Ex, {I(m_vectorArray), I(4), I(m_array), I(0), I(2)}), 0);
    EXPECT_EQ(m_vectors[6].x, -1.0f);
    ASSERT_EQ(h.Call(&GetBoneBindPose, {I(m_vectorArray), I(4), I(m_array), I(0), I(1)}), 0);
    EXPECT_EQ(m_vectors[6].x, 7.0f);
    m_vectors[6].x = 0.0f;
    ASSERT_EQ(h.Call(&GetBoneBindPose, {I(m_vectorArray), I(4), I(m_array), I(0), I(-1)}), 0);
    EXPECT_EQ(m_vectors[6].x, 0.0f) << "a negative joint does nothing";
    ASSERT_EQ(h.Call(&SetLocalSQTFromVector4x3, {I(m_array), I(0), I(m_vectorArray), I(0), I(1)}), 0);
    EXPECT_EQ(joints.local[1].translation.x, 12.0f);
}

TEST_F(PlaceableFunctions, FCurvesDriveOneChannelMissingCurvesGiveZero) {
    ASSERT_EQ(h.Call(&SetLocalTranslationWithFCurve,
                     {I(m_array), I(1), I(-1), I(kCurveX), I(0x7FFF), I(kCurveY), I(0), D(3.0f)}),
              0);
    EXPECT_EQ(First().own.translation.x, 90.0f);
    EXPECT_EQ(First().own.translation.y, 0.0f);
    EXPECT_EQ(First().own.translation.z, 4.0f);
    ASSERT_EQ(h.Call(&SetLocalScaleWithFCurve,
                     {I(m_array), I(1), I(-1), I(kCurveY), I(kCurveY), I(kCurveY), D(0.0f)}),
              0);
    EXPECT_EQ(First().own.scale.y, 4.0f);
    ASSERT_EQ(
        h.Call(&SetLocalRotationWithFCurve, {I(m_array), I(1), I(-1), I(0), I(0), I(0), D(0.0f), B(false)}),
        0);
    EXPECT_NEAR(std::fabs(First().own.rotation.w), 1.0f, 1e-6f);
    ASSERT_EQ(
        h.Call(&SetLocalRotationWithFCurve, {I(m_array), I(1), I(-1), I(0), I(0), I(0), D(0.0f), B(true)}),
        0);
    EXPECT_NEAR(std::fabs(First().own.rotation.y), 1.0f, 1e-6f) << "a half turn about y";
    // 90 degrees of the first channel: a quarter turn about y.
    ASSERT_EQ(h.Call(&SetLocalRotationWithFCurve,
                     {I(m_array), I(1), I(-1), I(kCurveX), I(0), I(0), D(0.0f), B(false)}),
              0);
    EXPECT_NEAR(std::fabs(First().own.rotation.y), std::sqrt(0.5f), 1e-5f);
    // A joint the placeable does not know stops the function.
    const S_JOINT_TRANSFORM before = First().own;
    ASSERT_EQ(h.Call(&SetLocalScaleWithFCurve,
                     {I(m_array), I(1), I(5), I(kCurveX), I(kCurveX), I(kCurveX), D(0.0f)}),
              0);
    EXPECT_EQ(First().own.scale.x, before.scale.x);
}

TEST_F(PlaceableFunctions, AttachmentsTakeTheStartOrSkipARange) {
    m_vectors[2] = {3, 0, 0, 1};
    auto attachedCount = [this] {
        std::size_t n = 0;
        for (const CTestPlaceable& p : m_placeables) {
            n += p.attachments.size();
        }
        return n;
    };
    ASSERT_EQ(h.Call(&Attach, {I(m_array), I(-1), I(m_vectorArray), I(0), I(4), I(-1), B(true)}), 0);
    EXPECT_EQ(attachedCount(), 5u);
    EXPECT_EQ(m_placeables[3].attachments[0].index, 4);
    EXPECT_EQ(m_placeables[3].attachments[0].kind, -1);
    EXPECT_TRUE(m_placeables[3].attachments[0].flag);
    EXPECT_EQ(m_placeables[3].attachments[0].translationX, 3.0f);
    ASSERT_EQ(h.Call(&Attach, {I(m_array), I(2), I(m_vectorArray), I(0), I(4), I(-1), I(1)}), 0);
    EXPECT_EQ(attachedCount(), 6u);
    EXPECT_EQ(m_placeables[2].attachments.size(), 2u);
    EXPECT_FALSE(m_placeables[2].attachments[1].flag) << "an integer flag reads as false";
    ASSERT_EQ(h.Call(&AttachAll, {I(m_array), I(3), I(1), I(m_vectorArray), I(0), I(4), I(-1)}), 0);
    EXPECT_EQ(attachedCount(), 11u) << "first above last skips nothing";
    ASSERT_EQ(h.Call(&AttachAll, {I(m_array), I(1), I(3), I(m_vectorArray), I(0), I(4), I(-1)}), 0);
    EXPECT_EQ(attachedCount(), 13u);
    EXPECT_EQ(m_placeables[4].attachments.size(), 3u);
    EXPECT_EQ(m_placeables[2].attachments.size(), 3u);
}

TEST_F(PlaceableFunctions, RayTestsOctreeNotesAndBehaviourUpdates) {
    m_vectors[2] = {1, 2, 0, 1};
    m_vectors[3] = {0, 0, 1, 0};
    ASSERT_EQ(h.Call(&IsHitRay, {I(m_vectorArray), I(0), I(m_vectorArray), I(2), I(m_array), I(1)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_EQ(m_vectors[0].z, 5.0f);
    EXPECT_EQ(First().rayFlags, 0u);
    EXPECT_EQ(First().rayScale.y, 1.0f);
    m_vectors[3] = {0, 0, -1, 0};
    ASSERT_EQ(h.Call(&IsHitRay, {I(m_vectorArray), I(0), I(m_vectorArray), I(2), I(m_array), I(1)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&IsHitRay, {I(m_vectorArray), I(0), I(m_vectorArray), I(2), I(m_array), I(9)}), 1);
    EXPECT_FALSE(h.Boolean(0)) << "no object";

    ASSERT_EQ(h.Call(&NotifyTransformChangedToOctree, {I(m_array), I(2)}), 0);
    ASSERT_EQ(h.Call(&NotifyChangedToOctreeByObjectHash, {I(kModel)}), 0);
    ASSERT_EQ(h.Call(&NotifyChangedToOctreeByObjectHash, {I(kCurveX)}), 0); // not a placeable
    EXPECT_EQ(m_services.notified, (std::vector<CObject*>{m_objects[2], m_objects[0]}));

    const std::int32_t noCamera = h.Objects({nullptr});
    ASSERT_EQ(h.Call(&UpdateBehavior, {I(m_array), I(2), I(0), I(noCamera), I(0), I(0), I(0), I(0),
                                       I(noCamera), I(0), I(120), B(true), B(false)}),
              0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_placeables[i].updates.size(), i >= 2 ? 1u : 0u) << i;
    }
    EXPECT_EQ(m_placeables[3].updates[0], m_objects[3]);
    EXPECT_FLOAT_EQ(m_placeables[3].lastTime, 2.0f);
    EXPECT_EQ(m_placeables[3].lastLights, 0u);
    EXPECT_TRUE(m_placeables[3].lastFlag);
    // One missing placeable among them updates none.
    const std::int32_t gap = h.Objects({m_objects[1], nullptr, m_objects[2]});
    ASSERT_EQ(h.Call(&UpdateBehavior, {I(gap), I(0), I(3), I(noCamera), I(0), I(0), I(0), I(0), I(noCamera),
                                       I(0), I(0), B(false), B(false)}),
              0);
    EXPECT_TRUE(m_placeables[1].updates.empty());
    EXPECT_EQ(m_placeables[2].updates.size(), 1u);
    // A camera argument that is no camera stops it too.
    ASSERT_EQ(h.Call(&UpdateBehavior, {I(m_array), I(1), I(1), I(m_array), I(2), I(0), I(0), I(0),
                                       I(noCamera), I(0), I(0), B(false), B(false)}),
              0);
    EXPECT_TRUE(m_placeables[1].updates.empty());
}

} // namespace
} // namespace wexo::placeable
