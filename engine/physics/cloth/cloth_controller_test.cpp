// The cloth controller base: rotation vectors, the step clock, root tracking with its teleport and soft
// limits, colliders and the double-buffered frame records.
#include "engine/physics/cloth/cloth_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/math/math.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A model object of a few joints whose world matrices a test sets; bind poses are the identity.
class CFakeModel final : public IModelAttachment {
public:
    explicit CFakeModel(u32 joints) : matrices(joints, MatrixIdentity()) {}
    void GetJointMatrix(u32 joint, S_MATRIX* out) const override { *out = matrices[joint]; }
    void GetJointBindMatrix(u32, S_MATRIX* out) const override { *out = MatrixIdentity(); }
    const S_MATRIX* GetJointMatrixPointer(u32 joint) const override { return &matrices[joint]; }
    std::vector<S_MATRIX> matrices;
};

S_CLOTH_SHAPE_RECORD Shape(u32 joint, float x) {
    S_CLOTH_SHAPE_RECORD shape{};
    shape.kind = kClothColliderCapsule;
    shape.joint = joint;
    shape.dimensions = S_VECTOR4{2.0f, 5.0f, 0.0f, 0.0f};
    shape.local = MatrixIdentity();
    shape.local.r[3].x = x;
    return shape;
}

TEST(ClothControllerTest, RotationVectorOfKnownRotations) {
    EXPECT_FLOAT_EQ(Vector3Length(RotationVector(MatrixIdentity())), 0.0f);
    S_MATRIX half;
    MatrixRotationY(&half, kPi);
    const S_VECTOR4 v = RotationVector(half);
    EXPECT_NEAR(std::fabs(v.y), kPi, 1e-3f);
    // A cheap form: exact for small turns and near the half turn, only along the axis in between.
    for (const float angle : {0.05f, 3.0f}) {
        S_MATRIX m;
        MatrixRotationY(&m, angle);
        const S_VECTOR4 r = RotationVector(m);
        EXPECT_NEAR(std::fabs(r.y), angle, 1e-3f) << angle;
        EXPECT_NEAR(r.x * r.x + r.z * r.z, 0.0f, 1e-8f) << angle;
    }
    S_MATRIX m;
    MatrixRotationY(&m, 1.5f);
    const S_VECTOR4 r = RotationVector(m);
    EXPECT_NEAR(r.x * r.x + r.z * r.z, 0.0f, 1e-8f);
    EXPECT_GT(std::fabs(r.y), 1.4f);
}

TEST(ClothControllerTest, StepClockCarriesTheRemainder) {
    struct Case {
        float dt;
        u64 steps;
        float carry;
    };
    // At 60 steps per second: one and two steps for 1/60 and 1/30; 0.025 gives floor(2.0) = 2 with a
    // negative carry, and the next 0.025 floor(1.5) = 1.
    float carry = 0.0f;
    for (const Case c :
         {Case{1.0f / 60.0f, 1, 0.0f}, Case{1.0f / 30.0f, 2, 0.0f}, Case{0.025f, 2, -0.0083333f},
          Case{0.025f, 1, 0.0f}, Case{0.0f, 0, 0.0f}, Case{-1.0f, 0, -1.0f}}) {
        EXPECT_EQ(ClothStepCount(60.0f, c.dt, &carry), c.steps) << c.dt;
        EXPECT_NEAR(carry, c.carry, 1e-6f) << c.dt;
        carry = c.carry == -1.0f ? 0.0f : carry;
    }
    // A long frame runs all of its steps.
    carry = 0.0f;
    EXPECT_EQ(ClothStepCount(60.0f, 1.0f, &carry), 60u);
}

TEST(ClothControllerTest, StepClockIsIndependentOfTheFrameRate) {
    // Over ten seconds every frame rate runs the same steps, give or take the half step still carried.
    for (const float fps : {24.0f, 30.0f, 59.94f, 60.0f, 75.0f, 144.0f, 240.0f}) {
        float carry = 0.0f;
        u64 steps = 0;
        const int frames = static_cast<int>(10.0f * fps);
        for (int i = 0; i < frames; ++i) {
            steps += ClothStepCount(60.0f, 1.0f / fps, &carry);
        }
        const double simulated = static_cast<double>(steps) / 60.0;
        EXPECT_NEAR(simulated + carry, frames / static_cast<double>(fps), 1e-3) << fps;
        EXPECT_LE(std::fabs(carry), 0.5f / 60.0f + 1e-6f) << fps;
    }
}

TEST(ClothControllerTest, ConstructionDefaults) {
    CClothController controller(nullptr, nullptr, 0, false);
    EXPECT_EQ(controller.GetFlags(), 13u);
    EXPECT_FLOAT_EQ(controller.gravity.y, -980.0f);
    EXPECT_EQ(controller.updateMode, 2);
    EXPECT_FLOAT_EQ(controller.settleScale, -1.0f);
    EXPECT_FALSE(controller.HasEnabledCollider());
}

TEST(ClothControllerTest, TeleportFailsUnlessSettlingThenSoftLimits) {
    CFakeModel model(1);
    test::CTestAllocator allocator;
    CClothController controller(&allocator, &model, 0, true);
    controller.ResetRoot(nullptr);
    S_CLOTH_INERTIA inertia{};
    u8 reset = 7;
    const float dt = 1.0f / 60.0f;
    // The reset zeroes the inertia of the first step.
    ASSERT_TRUE(controller.TrackRootMotion(&inertia, dt, 1.0f / dt, nullptr, &reset));
    EXPECT_EQ(reset, 0);
    EXPECT_FLOAT_EQ(Vector3Length(inertia.linearAcceleration), 0.0f);
    EXPECT_FLOAT_EQ(inertia.gravityLessAcceleration.y, -980.0f);

    // 1000 cm in one sixtieth of a second: past the fail limit.
    model.matrices[0].r[3].x = 1000.0f;
    EXPECT_FALSE(controller.TrackRootMotion(&inertia, dt, 1.0f / dt, nullptr, &reset));
    // The velocities and root matrix already hold the new values.
    EXPECT_FLOAT_EQ(controller.GetRootMatrix().r[3].x, 1000.0f);

    // While settling the same jump is only softened.
    controller.ChangeFlags(kClothSettling, 0);
    model.matrices[0].r[3].x = 3000.0f;
    ASSERT_TRUE(controller.TrackRootMotion(&inertia, dt, 1.0f / dt, nullptr, &reset));
    const float accel = Vector3Length(inertia.linearAcceleration);
    EXPECT_GT(accel, 0.0f);
    EXPECT_LT(accel, 7200.0f);

    // Non-finite root motion never passes on, settling or not.
    model.matrices[0].r[3].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(controller.TrackRootMotion(&inertia, dt, 1.0f / dt, nullptr, &reset));
}

TEST(ClothControllerTest, RootInertiaIsInTheRootFrame) {
    CFakeModel model(1);
    CClothController controller(nullptr, &model, 0, false);
    // Turn the root a quarter about Y: world +x is the root's -z or +z, either way not along x.
    MatrixRotationY(&model.matrices[0], kPi * 0.5f);
    controller.ResetRoot(nullptr);
    S_CLOTH_INERTIA inertia{};
    u8 reset = 0;
    ASSERT_TRUE(controller.TrackRootMotion(&inertia, 0.01f, 100.0f, nullptr, &reset));
    controller.wind = S_VECTOR4{50.0f, 0.0f, 0.0f, 0.0f};
    model.matrices[0].r[3].x = 0.01f; // gentle move
    ASSERT_TRUE(controller.TrackRootMotion(&inertia, 0.01f, 100.0f, nullptr, &reset));
    EXPECT_NEAR(inertia.wind.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(inertia.wind.z), 50.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(inertia.linearAcceleration.x), 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(inertia.linearAcceleration.z), 0.0f);

    // Re-anchoring takes the jump as no motion and says so.
    controller.ChangeFlags(kClothReanchor, 0);
    model.matrices[0].r[3].x = 5000.0f;
    ASSERT_TRUE(controller.TrackRootMotion(&inertia, 0.01f, 100.0f, nullptr, &reset));
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(controller.GetFlags() & kClothReanchor, 0u);
}

TEST(ClothControllerTest, CollidersAddOnceRemoveInOrderAndGrowOutOfMemory) {
    test::CTestAllocator allocator;
    CFakeModel model(4);
    CFakeModel other(4);
    CClothController controller(&allocator, &model, 0, true);
    S_CLOTH_SHAPE_RECORD shapes[20];
    for (u32 i = 0; i < 20; ++i) {
        shapes[i] = Shape(i % 4, static_cast<float>(i));
    }
    ASSERT_NE(controller.AddCollider(&shapes[0], &model), nullptr);
    EXPECT_EQ(controller.AddCollider(&shapes[0], &model), nullptr);
    ASSERT_NE(controller.AddCollider(&shapes[0], &other), nullptr);
    ASSERT_NE(controller.AddCollider(&shapes[1], &model), nullptr);
    EXPECT_EQ(controller.GetColliderCount(), 3u);
    EXPECT_EQ(controller.GetColliderCapacity(), 16u);
    EXPECT_EQ(allocator.LastTag(), 8u);
    EXPECT_TRUE(controller.HasEnabledCollider());

    controller.RemoveCollidersOfModel(&other);
    ASSERT_EQ(controller.GetColliderCount(), 2u);
    EXPECT_EQ(controller.GetColliders()[0].shape, &shapes[0]);
    EXPECT_EQ(controller.GetColliders()[1].shape, &shapes[1]);

    controller.SetGroupCollidersEnabled(&shapes[0], 2, false);
    EXPECT_FALSE(controller.HasEnabledCollider());

    // Growth past 16 doubles; a refused growth leaves the list as it was.
    allocator.FailAfter(0);
    EXPECT_FALSE(controller.AddColliders(&shapes[2], 18, &model));
    EXPECT_EQ(controller.GetColliderCount(), 2u);
    EXPECT_EQ(controller.GetColliderCapacity(), 16u);
    EXPECT_TRUE(controller.AddColliders(&shapes[2], 18, &model));
    EXPECT_EQ(controller.GetColliderCount(), 20u);
    EXPECT_EQ(controller.GetColliderCapacity(), 32u);

    controller.ClearColliders();
    EXPECT_EQ(controller.GetColliderCount(), 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(ClothControllerTest, FrameRecordsAreDoubleBufferedWhenLocked) {
    test::CTestAllocator allocator;
    CFakeModel model(2);
    CClothController controller(&allocator, &model, 1, true);
    S_CLOTH_SHAPE_RECORD shape = Shape(0, 0.0f);
    ASSERT_NE(controller.AddCollider(&shape, &model), nullptr);
    controller.PublishFrameInput();
    const S_CLOTH_FRAME_INPUT* first = controller.AcquireReadRecord();
    EXPECT_EQ(first->rootMatrixAddress, &model.matrices[1]);
    ASSERT_EQ(first->colliderCount, 1u);
    EXPECT_EQ(first->colliderMatrixAddress[0], &model.matrices[0]);
    controller.PublishFrameInput();
    const S_CLOTH_FRAME_INPUT* second = controller.AcquireReadRecord();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->rootMatrixAddress, &model.matrices[1]);
}

TEST(ClothControllerTest, ColliderStepsFollowTheJointIntoTheRootFrame) {
    test::CTestAllocator allocator;
    CFakeModel model(2);
    CClothController controller(&allocator, &model, 0, false);
    controller.ChangeFlags(0, kClothResetPending);
    model.matrices[0].r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    controller.ResetRoot(nullptr);
    S_CLOTH_SHAPE_RECORD shape = Shape(1, 1.0f);
    ASSERT_NE(controller.AddCollider(&shape, &model), nullptr);
    model.matrices[1].r[3] = S_VECTOR4{14.0f, 2.0f, 0.0f, 1.0f};
    S_CLOTH_COLLIDER_STEP record{};
    controller.BuildColliderSteps(&record, 1.0f / 30.0f, 2, nullptr);
    EXPECT_FLOAT_EQ(record.rate, 60.0f);
    EXPECT_FLOAT_EQ(record.target.r[3].x, 5.0f);
    EXPECT_FLOAT_EQ(record.target.r[3].y, 2.0f);
    EXPECT_FLOAT_EQ(record.dimensions.x, 2.0f);
    EXPECT_FLOAT_EQ(controller.GetColliders()[0].matrix.r[3].x, 5.0f);
}

TEST(ClothControllerTest, RefreshedShapesRebaseTheirColliders) {
    test::CTestAllocator allocator;
    CFakeModel model(2);
    CClothController controller(&allocator, &model, 0, false);
    controller.ChangeFlags(0, kClothResetPending);
    model.matrices[0].r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    controller.ResetRoot(nullptr);
    S_CLOTH_SHAPE_RECORD oldShape = Shape(1, 1.0f);
    S_CLOTH_SHAPE_RECORD newShape = Shape(1, 3.0f);
    S_CLOTH_SHAPE_RECORD other = Shape(1, 0.0f);
    ASSERT_NE(controller.AddCollider(&oldShape, &model), nullptr);
    ASSERT_NE(controller.AddCollider(&other, &model), nullptr);
    model.matrices[1].r[3] = S_VECTOR4{14.0f, 2.0f, 0.0f, 1.0f};
    S_CLOTH_COLLIDER_STEP records[2]{};
    controller.BuildColliderSteps(records, 1.0f / 30.0f, 2, nullptr);
    const float otherX = controller.GetColliders()[1].matrix.r[3].x;
    // New local x inverse(old local) x matrix: 3 - 1 + 5.
    controller.RefreshShapeColliders(&oldShape, &newShape);
    EXPECT_FLOAT_EQ(controller.GetColliders()[0].matrix.r[3].x, 7.0f);
    EXPECT_EQ(controller.GetColliders()[0].shape, &newShape);
    EXPECT_FLOAT_EQ(controller.GetColliders()[1].matrix.r[3].x, otherX);

    // A new second model asks for a rebuild; the same one again does not.
    S_CLOTH_MODEL_PARTS second{};
    controller.SetSecondModelData(&second);
    EXPECT_NE(controller.GetFlags() & kClothResetPending, 0u);
    controller.ChangeFlags(0, kClothResetPending);
    controller.SetSecondModelData(&second);
    EXPECT_EQ(controller.GetFlags() & kClothResetPending, 0u);
}

TEST(ClothControllerTest, FrameFromAxesKeepsZAndTheTranslation) {
    S_MATRIX m = MatrixIdentity();
    m.r[1] = S_VECTOR4{0.0f, 2.0f, 0.5f, 0.0f}; // sheared and scaled
    m.r[2] = S_VECTOR4{0.0f, 0.0f, 3.0f, 0.0f};
    m.r[3] = S_VECTOR4{4.0f, 5.0f, 6.0f, 0.0f};
    FrameFromAxes(&m);
    EXPECT_FLOAT_EQ(m.r[2].z, 1.0f);
    EXPECT_FLOAT_EQ(m.r[0].x, 1.0f);
    EXPECT_FLOAT_EQ(m.r[1].y, 1.0f);
    EXPECT_FLOAT_EQ(m.r[1].z, 0.0f);
    EXPECT_FLOAT_EQ(m.r[3].x, 4.0f);
    EXPECT_FLOAT_EQ(m.r[3].w, 1.0f);
}

TEST(ClothControllerTest, FrameJointMatrixGoesThroughTheRemapTables) {
    S_MATRIX first[2] = {MatrixIdentity(), MatrixIdentity()};
    S_MATRIX second[1] = {MatrixIdentity()};
    first[1].r[3] = S_VECTOR4{1.0f, 2.0f, 3.0f, 7.0f}; // w is forced back to 1
    second[0].r[3] = S_VECTOR4{9.0f, 0.0f, 0.0f, 1.0f};
    const s16 remap[4] = {1, -1, 5, 0};
    const s16 secondRemap[1] = {0};
    S_CLOTH_FRAME_INPUT record{};
    record.jointMatrices = first;
    record.paletteCount = 2;
    record.jointRemap = remap;
    record.remapCount = 4;
    record.secondJointMatrices = second;
    record.secondPaletteCount = 1;
    record.secondJointRemap = secondRemap;
    record.secondRemapCount = 1;
    struct S_CASE {
        u32 joint;
        bool found;
        float x;
    };
    const S_CASE cases[] = {
        {0, true, 1.0f},           // slot 1
        {3, true, 0.0f},           // slot 0
        {1, false, 0.0f},          // no slot
        {2, false, 0.0f},          // a slot past the palette
        {4, false, 0.0f},          // past the remap table
        {0x80000000u, true, 9.0f}, // the second model
        {0x80000001u, false, 0.0f},
    };
    for (const S_CASE& c : cases) {
        S_MATRIX out = MatrixIdentity();
        out.r[3].x = -1.0f;
        ASSERT_EQ(FrameJointMatrix(record, c.joint, &out), c.found) << c.joint;
        EXPECT_EQ(out.r[3].x, c.found ? c.x : -1.0f) << c.joint;
        if (c.found) {
            EXPECT_EQ(out.r[3].w, 1.0f);
        }
    }
    record.secondJointMatrices = nullptr;
    S_MATRIX out;
    EXPECT_FALSE(FrameJointMatrix(record, 0x80000000u, &out));
}

} // namespace
} // namespace qhgl
