// Collider step records: sub-step rotation, advancing to the target, disabled colliders and re-basing.
#include "engine/physics/cloth/collider_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/math/math.h"

namespace qhgl {
namespace {

void ExpectMatrixNear(const S_MATRIX& a, const S_MATRIX& b, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(a.r[i][j], b.r[i][j], tolerance) << "row " << i << " lane " << j;
        }
    }
}

S_MATRIX RotationY(float angle, S_VECTOR4 position = {0.0f, 0.0f, 0.0f, 1.0f}) {
    S_MATRIX m;
    MatrixRotationY(&m, angle);
    m.r[3] = position;
    return m;
}

S_CLOTH_COLLIDER_STATE Collider(const S_MATRIX& matrix, bool enabled = true) {
    return S_CLOTH_COLLIDER_STATE{matrix, S_VECTOR4{2.0f, 5.0f, 0.0f, 0.0f}, enabled};
}

TEST(ClothColliderStepTest, StepRotationTakesTheFractionOfTheAngle) {
    struct Case {
        float angle;
        u32 steps;
    };
    for (const Case c :
         {Case{0.0f, 4}, Case{0.8f, 1}, Case{0.8f, 2}, Case{std::numbers::pi_v<float>, 4}, Case{-1.3f, 3}}) {
        const S_MATRIX relative = RotationY(c.angle);
        S_MATRIX step;
        StepRotation(&step, &relative, c.steps, 1.0f / static_cast<float>(c.steps));
        S_MATRIX expected = c.steps == 1 ? relative : RotationY(c.angle / static_cast<float>(c.steps));
        ExpectMatrixNear(step, expected, 2e-5f);
        S_MATRIX applied = MatrixIdentity();
        for (u32 i = 0; i < c.steps; ++i) {
            applied = MatrixMultiply(applied, &step);
        }
        ExpectMatrixNear(applied, relative, 1e-4f);
    }
}

TEST(ClothColliderStepTest, AdvancingReachesTheTargetThroughEvenSubSteps) {
    const S_MATRIX root = MatrixIdentity();
    S_CLOTH_COLLIDER_STATE collider = Collider(RotationY(0.0f, {0.0f, 0.0f, 0.0f, 1.0f}));
    const S_MATRIX shape = RotationY(1.2f, {8.0f, -4.0f, 2.0f, 1.0f});
    S_CLOTH_COLLIDER_STEP record{};
    InitColliderStep(&collider, 4, 1.0f / 15.0f, &root, &shape, kClothColliderKind0, &record);
    EXPECT_FLOAT_EQ(record.rate, 60.0f);
    EXPECT_EQ(record.stepsLeft, 4u);
    EXPECT_FLOAT_EQ(record.stepTranslation.x, 2.0f);
    EXPECT_FLOAT_EQ(record.dimensions.x, 2.0f);
    ExpectMatrixNear(collider.matrix, shape, 1e-6f);

    for (int i = 1; i <= 4; ++i) {
        AdvanceColliderStep(&record);
        const S_MATRIX& current = record.blocks[record.currentBlock].transform;
        ExpectMatrixNear(current,
                         RotationY(1.2f * static_cast<float>(i) / 4.0f,
                                   {2.0f * static_cast<float>(i), -1.0f * static_cast<float>(i),
                                    0.5f * static_cast<float>(i), 1.0f}),
                         1e-4f);
        const S_MATRIX product = MatrixMultiply(current, &record.blocks[record.currentBlock].inverse);
        ExpectMatrixNear(product, MatrixIdentity(), 1e-5f);
    }
    EXPECT_EQ(record.stepsLeft, 0u);
    // The last sub-step lands on the target exactly.
    ExpectMatrixNear(record.blocks[record.currentBlock].transform, shape, 0.0f);
}

TEST(ClothColliderStepTest, StillColliderStepsByNothingAndDisabledOneStillFollows) {
    const S_MATRIX root = MatrixIdentity();
    const S_MATRIX pose = RotationY(0.4f, {1.0f, 2.0f, 3.0f, 1.0f});
    S_CLOTH_COLLIDER_STATE still = Collider(pose);
    S_CLOTH_COLLIDER_STEP record{};
    InitColliderStep(&still, 3, 0.05f, &root, &pose, kClothColliderKind0, &record);
    ExpectMatrixNear(record.stepRotation, MatrixIdentity(), 1e-6f);
    EXPECT_FLOAT_EQ(Vector3Length(record.stepTranslation), 0.0f);

    S_CLOTH_COLLIDER_STATE disabled = Collider(MatrixIdentity(), false);
    InitColliderStep(&disabled, 3, 0.05f, &root, &pose, kClothColliderKind0, &record);
    EXPECT_EQ(record.rate, -1.0f);
    ExpectMatrixNear(disabled.matrix, pose, 1e-6f);
}

TEST(ClothColliderStepTest, CollidersAreTakenIntoTheRootFrame) {
    const S_MATRIX rootInverse = RotationY(0.0f, {-10.0f, 0.0f, 0.0f, 1.0f});
    const S_MATRIX shape = RotationY(0.0f, {12.0f, 1.0f, 0.0f, 1.0f});
    S_CLOTH_COLLIDER_STATE collider = Collider(MatrixIdentity());
    S_CLOTH_COLLIDER_STEP record{};
    InitColliderStep(&collider, 1, 0.02f, &rootInverse, &shape, kClothColliderKind0, &record);
    EXPECT_FLOAT_EQ(record.target.r[3].x, 2.0f);
    EXPECT_FLOAT_EQ(record.target.r[3].y, 1.0f);
}

TEST(ClothColliderStepTest, RebasingKeepsTheWorldPoseOfTheJoint) {
    // matrix = local x joint; after re-basing, matrix = newLocal x joint for the same joint.
    const S_MATRIX joint = RotationY(0.7f, {3.0f, 4.0f, 5.0f, 1.0f});
    const S_MATRIX oldLocal = RotationY(0.2f, {0.0f, 1.0f, 0.0f, 1.0f});
    const S_MATRIX newLocal = RotationY(-0.5f, {2.0f, 0.0f, 0.0f, 1.0f});
    for (const u32 kind : {u32{kClothColliderKind0}, u32{kClothColliderOrthonormal}}) {
        S_CLOTH_COLLIDER_STATE collider = Collider(MatrixMultiply(oldLocal, &joint));
        RebaseCollider(&collider, &oldLocal, kind, &newLocal);
        ExpectMatrixNear(collider.matrix, MatrixMultiply(newLocal, &joint), 1e-5f);
    }
}

} // namespace
} // namespace qhgl
