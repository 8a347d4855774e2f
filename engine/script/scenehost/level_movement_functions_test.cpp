// Character movement with and without a controller, ground and floor placement, the follow cameras through
// reference cameras, field-of-view easing and turning toward a stick direction or a point.
#include "engine/script/scenehost/level_movement_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/script/scenehost/camera_functions.h"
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

constexpr float kLimit = 1.4137167f;

S_QUATERNION Euler(float x, float y, float z) {
    const S_VECTOR4 a{x, y, z, 0};
    S_QUATERNION q{};
    qhgl::QuaternionFromEulerXYZ(&q, &a);
    return q;
}

S_VECTOR4 Forward(const S_QUATERNION& q) {
    S_VECTOR4 out{};
    const S_VECTOR4 z{0, 0, 1, 0};
    qhgl::QuaternionRotateVector(&out, &q, &z);
    return out;
}

class CTestPlaceable final : public impl_qhgl::IScenePlaceable {
public:
    void Translate(const S_VECTOR4& v) override {
        position = S_VECTOR4{position.x + v.x, position.y + v.y, position.z + v.z, position.w};
    }
    void Rotate(const S_QUATERNION& q) override { qhgl::QuaternionMultiply(&rotation, &q, &rotation); }
    void SetWorldPosition(const S_VECTOR4& p) override { position = p; }
    void SetWorldRotation(const S_QUATERNION& q) override { rotation = q; }
    void SetWorldScale(const S_VECTOR4&) override {}
    void GetWorldPosition(S_VECTOR4* out) override { *out = position; }
    void GetWorldRotation(S_QUATERNION* out) override { *out = rotation; }
    void GetWorldScale(S_VECTOR4* out) override { *out = S_VECTOR4{1, 1, 1, 0}; }
    void SetLocalPosition(const S_VECTOR4& p) override { SetWorldPosition(p); }
    void SetLocalRotation(const S_QUATERNION& q) override { SetWorldRotation(q); }
    void SetLocalScale(const S_VECTOR4&) override {}
    void GetLocalPosition(S_VECTOR4* out) override { GetWorldPosition(out); }
    void GetLocalRotation(S_QUATERNION* out) override { GetWorldRotation(out); }
    void GetLocalScale(S_VECTOR4* out) override { GetWorldScale(out); }
    bool GetJointLocalTransform(std::int32_t, impl_qhgl::S_JOINT_TRANSFORM*) override { return false; }
    bool HitRay(CEngine*, S_VECTOR4*, const S_VECTOR4*, std::uint32_t, const S_VECTOR4&) override {
        return false;
    }
    bool GetAttachTransform(std::int32_t index, qhgl::S_MATRIX* out) override {
        if (index != 3) {
            return false;
        }
        *out = qhgl::S_MATRIX{};
        out->r[3] = S_VECTOR4{0, 1.5f, 0, 1};
        return true;
    }

    impl_qhgl::ISceneCharacterController* GetCharacterController(CEngine*) override { return controller; }

    S_VECTOR4 position{0, 0, 0, 1};
    S_QUATERNION rotation{0, 0, 0, 1};
    impl_qhgl::ISceneCharacterController* controller = nullptr;
};

class CTestCamera final : public impl_qhgl::ISceneCamera {
public:
    void Update(CEngine*) override { ++updates; }
    bool CopyToCamera(impl_qhgl::S_CAMERA_VIEW* out) override {
        out->view = qhgl::S_MATRIX{};
        for (int i = 0; i < 4; ++i) {
            (&out->view.r[i].x)[i] = 1.0f; // looking down +z from the origin
        }
        return true;
    }
    bool GetTimeOfDay(float*, float*) override { return false; }
    void SetTimeOfDay(float, float) override {}
    void ApplyMotion(CEngine*, CObject*, float) override {}
    void CopyLastCommit(ISceneCamera*) override {}
    void Reset() override {}
    void CheckLocation(CWorkerContext*, CEngine*, std::uint32_t, std::uint32_t, std::int32_t) override {}
    float GetFieldOfView() override { return fieldOfView; }
    void SetFieldOfView(float v) override { fieldOfView = v; }
    float GetFarClip() override { return farClip; }
    void SetFarClip(float v) override { farClip = v; }
    float GetNearClip() override { return nearClip; }
    void SetNearClip(float v) override { nearClip = v; }
    void SetTargetDistance(float v) override { target = v; }
    void SetVideoStreamSet(CEngine*, CObject*) override {}
    void DisableLowResolutionEffect() override {}

    float fieldOfView = 1.0f;
    float nearClip = 1.0f;
    float farClip = 5.0f;
    float target = 0.0f;
    int updates = 0;
};

// Moves freely except that it rises at most `ceiling` per move; refuses when `refuse`.
class CTestController final : public impl_qhgl::ISceneCharacterController {
public:
    bool GetShapeParameters(S_VECTOR4* out) override {
        *out = shape;
        return true;
    }
    void SetShapeParameters(const S_VECTOR4& p) override { shape = p; }
    bool Move(S_VECTOR4* out, const S_VECTOR4& p, const S_VECTOR4& d, std::uint32_t o) override {
        options = o;
        *out = S_VECTOR4{p.x + d.x, p.y + std::min(d.y, ceiling), p.z + d.z, 1};
        return !refuse;
    }
    std::uint64_t GetCollisionFilter() override { return 0; }
    void SetCollisionFilter(std::uint64_t) override {}

    S_VECTOR4 shape{1, 3, 1, 0};
    float ceiling = 1e9f;
    bool refuse = false;
    std::uint32_t options = 0;
};

class CTestHeights final : public impl_qhgl::ISceneHeightQuery {
public:
    bool QueryHeight(const S_VECTOR4&, const S_VECTOR4& direction, const S_VECTOR4&, float* height) override {
        if (direction.y > 0 && above) {
            *height = 12.0f;
            return true;
        }
        return false;
    }
    bool above = true;
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject* o) override {
        auto it = placeables.find(o);
        return it != placeables.end() ? it->second : nullptr;
    }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::ISceneCamera* FindCamera(CEngine*, CObject* o) override {
        return o == camera ? &cam : nullptr;
    }
    CObject* GetReferencedCamera(CEngine*, CObject* o) override {
        auto it = references.find(o);
        return it != references.end() ? it->second : nullptr;
    }
    impl_qhgl::ISceneHeightQuery* FindHeightQuery(CEngine*, CObject* o) override {
        return o == field ? &heights : nullptr;
    }

    std::map<CObject*, impl_qhgl::IScenePlaceable*> placeables;
    std::map<CObject*, CObject*> references;
    CObject* camera = nullptr;
    CObject* field = nullptr;
    CTestCamera cam;
    CTestController controller;
    CTestHeights heights;
};

template <std::uint32_t Hash, std::uint32_t Parent> class CKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Kind"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? Parent : 0; }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

using impl_qhgl::script::kCameraCategoryHash;
using impl_qhgl::script::kPlaceableKindHash;
constexpr std::uint32_t kReferenceHash = TypeHash("TypeInfo::Object::3D::Placeable::Camera::Reference");
constexpr std::uint32_t kField = 0xC100;

class LevelMovement : public ::testing::Test {
protected:
    LevelMovement()
        : m_rig({&m_placeableKind, &m_cameraCategory, &m_perspective, &m_reference, &m_modelKind},
                {kPlaceableKindHash, kCameraCategoryHash, impl_qhgl::kPerspectiveCameraKindHash,
                 kReferenceHash, impl_qhgl::kModelWorldPQKindHash}) {
        m_walker = m_rig.Make(&m_placeableKind, 0);
        m_driven = m_rig.Make(&m_placeableKind, 0);
        m_model = m_rig.Make(&m_modelKind, 0);
        m_services.camera = m_rig.Make(&m_perspective, 0);
        m_ref1 = m_rig.Make(&m_reference, 0);
        m_ref2 = m_rig.Make(&m_reference, 0);
        m_services.field = m_rig.MakeParallel(kField, 0);
        m_services.placeables = {{m_walker, &m_walkerPlaceable},
                                 {m_driven, &m_drivenPlaceable},
                                 {m_model, &m_modelPlaceable},
                                 {m_services.camera, &m_cameraPlaceable}};
        m_drivenPlaceable.controller = &m_services.controller;
        m_services.references = {{m_ref1, m_ref2}, {m_ref2, m_services.camera}};
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_objects = h.Objects({m_walker, m_driven, m_model, m_services.camera, m_ref1, m_ref2});
        m_vectorArray = h.External(m_vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 3));
    }
    ~LevelMovement() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CKind<kPlaceableKindHash, kObjectCategoryHash> m_placeableKind;
    CNullTypeInfo<kCameraCategoryHash, kPlaceableKindHash, 0> m_cameraCategory{"Camera", ""};
    CKind<impl_qhgl::kPerspectiveCameraKindHash, kCameraCategoryHash> m_perspective;
    CKind<kReferenceHash, kCameraCategoryHash> m_reference;
    CKind<impl_qhgl::kModelWorldPQKindHash, kPlaceableKindHash> m_modelKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CTestPlaceable m_walkerPlaceable, m_drivenPlaceable, m_modelPlaceable, m_cameraPlaceable;
    CObject *m_walker = nullptr, *m_driven = nullptr, *m_model = nullptr, *m_ref1 = nullptr,
            *m_ref2 = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_objects = 0;
    S_VECTOR4 m_vectors[3] = {};
    std::int32_t m_vectorArray = 0;
};

TEST_F(LevelMovement, WalkingTranslatesOrAsksTheController) {
    ASSERT_EQ(h.Call(&MoveWithCharacterController, {I(m_objects), I(0), D(1), D(0), D(2), D(0.5f)}), 0);
    EXPECT_EQ(m_walkerPlaceable.position.x, 2.0f);
    ASSERT_EQ(h.Call(&MoveWithCharacterController, {I(m_objects), I(0), D(0), D(0), D(2), D(0.5f)}), 0);
    EXPECT_EQ(m_walkerPlaceable.position.x, 2.0f) << "no stick input: nothing";

    ASSERT_EQ(h.Call(&MoveWithCharacterController, {I(m_objects), I(1), D(0), D(-1), D(3), D(0.25f)}), 0);
    EXPECT_EQ(m_drivenPlaceable.position.z, -3.0f);
    EXPECT_EQ(m_services.controller.options, 5u);
    // Shape (1, 3): s = 4, ratio 0.25.
    EXPECT_EQ(m_services.controller.shape.x, 1.0f);
    EXPECT_EQ(m_services.controller.shape.y, 3.0f);
    // A ratio past the clamp is held inside it.
    ASSERT_EQ(h.Call(&MoveWithCharacterController, {I(m_objects), I(1), D(0), D(-1), D(3), D(2.0f)}), 0);
    EXPECT_FLOAT_EQ(m_services.controller.shape.x, 4.0f * 0.9999881f);
}

TEST_F(LevelMovement, JumpingAnswersTheNextVerticalSpeed) {
    struct SCase {
        const char* name;
        int element;
        float ceiling;
        bool refuse;
        float expected;
    };
    const float v = 0.3f, g = 0.05f;
    for (const SCase& c :
         {SCase{"free object", 0, 1e9f, false, v - g}, SCase{"rises freely", 1, 1e9f, false, v - g},
          SCase{"ceiling", 1, 0.1f, false, 0.0f}, SCase{"refused", 1, 1e9f, true, v},
          SCase{"not a placeable", 9, 1e9f, false, v}}) {
        m_services.controller.ceiling = c.ceiling;
        m_services.controller.refuse = c.refuse;
        ASSERT_EQ(h.Call(&MoveAndJumpWithCharacterController,
                         {I(m_objects), I(c.element), D(0), D(1), D(1), D(v), D(g), D(0.5f)}),
                  1)
            << c.name;
        EXPECT_FLOAT_EQ(h.Decimal(0), c.expected) << c.name;
    }
    EXPECT_EQ(m_services.controller.options, 7u);
}

TEST_F(LevelMovement, FollowCameraKeepsItsDistanceAndClampsTheClipRange) {
    m_walkerPlaceable.position = S_VECTOR4{10, 0, 0, 1};
    // D = 5, h = 8: h becomes 5 and the base angle 90 degrees, so a raise of 0.2 is applied.
    ASSERT_EQ(h.Call(&FollowCamera, {I(m_objects), I(3), I(m_objects), I(0), I(0), D(5), D(8), D(0), D(0),
                                     D(0), D(0.2f), D(10), D(0)}),
              0);
    const S_VECTOR4& p = m_cameraPlaceable.position;
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 5.0f * std::sin(0.2f), 1e-5f);
    EXPECT_NEAR(p.z, -5.0f * std::cos(0.2f), 1e-5f);
    EXPECT_EQ(m_services.cam.target, 5.0f);
    EXPECT_EQ(m_services.cam.nearClip, 10.0f);
    EXPECT_FLOAT_EQ(m_services.cam.farClip, 10.000012f) << "far kept above near";
    EXPECT_EQ(m_services.cam.updates, 1);
    // Through two reference cameras; an attach point of a model target.
    ASSERT_EQ(h.Call(&FollowCamera, {I(m_objects), I(4), I(m_objects), I(2), I(3), D(5), D(0), D(0), D(0),
                                     D(0), D(0), D(0), D(0)}),
              0);
    EXPECT_EQ(m_services.cam.updates, 2);
    EXPECT_NEAR(m_cameraPlaceable.position.y, 1.5f + 5.0f * std::sin(0.2f), 1e-4f);
    // A reference loop ends the call.
    m_services.references[m_ref2] = m_ref1;
    ASSERT_EQ(h.Call(&FollowCamera, {I(m_objects), I(4), I(m_objects), I(0), I(0), D(5), D(0), D(0), D(0),
                                     D(0), D(0), D(0), D(0)}),
              0);
    EXPECT_EQ(m_services.cam.updates, 2);
}

TEST_F(LevelMovement, FollowCamera2StopsTheElevationAtItsLimit) {
    m_cameraPlaceable.rotation = Euler(1.3f, 0, 0);
    ASSERT_EQ(h.Call(&FollowCamera2,
                     {I(m_objects), I(3), I(m_objects), I(0), D(4), D(0.5f), D(0), D(0.5f), D(0), D(0)}),
              0);
    const S_VECTOR4 f = Forward(m_cameraPlaceable.rotation);
    EXPECT_NEAR(std::atan2(-f.y, std::sqrt(f.x * f.x + f.z * f.z)), kLimit, 1e-4f);
    EXPECT_NEAR(m_cameraPlaceable.position.y, 4.0f * std::sin(kLimit) + 0.5f, 1e-4f);
}

TEST_F(LevelMovement, FieldOfViewEasesTowardItsTarget) {
    struct SCase {
        float current, target, step, expected;
    };
    for (const SCase& c : {SCase{1.0f, 2.0f, 0.25f, 1.25f}, SCase{1.0f, 1.1f, 0.25f, 1.1f},
                           SCase{1.0f, 0.5f, -0.25f, 0.75f}, SCase{1.0f, 1.0f, 0.25f, 1.0f}}) {
        m_services.cam.fieldOfView = c.current;
        const int updates = m_services.cam.updates;
        ASSERT_EQ(h.Call(&TargetFov, {I(m_objects), I(3), D(c.target), D(c.step)}), 0);
        EXPECT_FLOAT_EQ(m_services.cam.fieldOfView, c.expected);
        EXPECT_EQ(m_services.cam.updates - updates, c.expected != c.current ? 1 : 0);
    }
}

TEST_F(LevelMovement, TurningTowardTheStickIsLimitedPerCall) {
    // Input straight behind the object: half a turn asked, 0.5 given.
    ASSERT_EQ(h.Call(&OrientateToSpecifiedXZDirection,
                     {I(m_objects), I(0), I(m_objects), I(3), D(0), D(-1), D(0.5f), D(1), I(0), I(0), I(77)}),
              5);
    EXPECT_EQ(h.Integer(0), 77);
    EXPECT_TRUE(h.Boolean(1)) << "over the angle";
    EXPECT_FALSE(h.Boolean(2)) << "turn not complete";
    EXPECT_NEAR(h.Decimal(4), -1.0f, 1e-5f);
    const S_VECTOR4 f = Forward(m_walkerPlaceable.rotation);
    EXPECT_NEAR(std::atan2(f.x, f.z), 0.5f, 1e-4f);
    // No input: the defaults with the tag.
    ASSERT_EQ(h.Call(&OrientateToSpecifiedXZDirection,
                     {I(m_objects), I(0), I(m_objects), I(3), D(0), D(0), D(0.5f), D(1), I(0), I(0), I(5)}),
              5);
    EXPECT_EQ(h.Integer(0), 5);
    EXPECT_TRUE(h.Boolean(2));
}

TEST_F(LevelMovement, WalkingToAPointUsesTheStepsSize) {
    ASSERT_EQ(h.Call(&OrientateXZToSpecifiedPositionXZ, {I(m_objects), I(0), D(-2), D(3), D(4)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    EXPECT_NEAR(m_walkerPlaceable.position.x, 1.2f, 1e-5f);
    EXPECT_NEAR(m_walkerPlaceable.position.z, 1.6f, 1e-5f);
    const S_VECTOR4 f = Forward(m_walkerPlaceable.rotation);
    EXPECT_NEAR(f.x, 0.6f, 1e-5f);
    ASSERT_EQ(h.Call(&OrientateXZToSpecifiedPositionXZ, {I(m_objects), I(0), D(-9), D(3), D(4)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_NEAR(m_walkerPlaceable.position.z, 4.0f, 1e-5f);
}

TEST_F(LevelMovement, FloorAndHeightFieldPlacement) {
    m_walkerPlaceable.position = S_VECTOR4{0, 2, 0, 1};
    m_vectors[2] = S_VECTOR4{3, 9, 4, 0};
    ASSERT_EQ(
        h.Call(&FootRaycastToFloor, {I(m_vectorArray), I(0), I(m_vectorArray), I(2), I(m_objects), I(0)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_EQ(m_vectors[0].y, 2.0f);
    EXPECT_EQ(m_vectors[0].x, 3.0f);
    EXPECT_EQ(m_vectors[1].y, 1.0f);
    // A floor that is not a placeable gives nothing.
    ASSERT_EQ(
        h.Call(&FootRaycastToFloor, {I(m_vectorArray), I(0), I(m_vectorArray), I(2), I(m_objects), I(7)}), 1);
    EXPECT_FALSE(h.Boolean(0));

    // Nothing below: the upward query gives the height.
    ASSERT_EQ(h.Call(&ApplyHeightMap, {I(m_objects), I(1), I(kField)}), 0);
    EXPECT_EQ(m_drivenPlaceable.position.y, 12.0f);
    m_services.heights.above = false;
    m_drivenPlaceable.position.y = 1.0f;
    ASSERT_EQ(h.Call(&ApplyHeightMap, {I(m_objects), I(1), I(kField)}), 0);
    EXPECT_EQ(m_drivenPlaceable.position.y, 1.0f);
    // Ground snapping needs a model with collision in a world.
    ASSERT_EQ(h.Call(&ApplyHeightCollision, {I(m_objects), I(0)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&ApplyHeightCollision, {I(m_objects), I(2)}), 1);
    EXPECT_FALSE(h.Boolean(0));
}

} // namespace
} // namespace wexo::placeable::level
