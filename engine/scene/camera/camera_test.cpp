// Tests of the engine camera: view, roll and projection matrices against hand-computed cases.
#include "engine/scene/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "testing/core/math_compare.h"

namespace qhgl {
namespace {

S_VECTOR4 Project(const S_MATRIX& m, S_VECTOR4 p) {
    S_VECTOR4 r{};
    for (int c = 0; c < 4; ++c) {
        r[c] = p.x * m.r[0][c] + p.y * m.r[1][c] + p.z * m.r[2][c] + p.w * m.r[3][c];
    }
    return S_VECTOR4{r.x / r.w, r.y / r.w, r.z / r.w, r.w};
}

CCamera LookingAlongZ() {
    CCamera camera;
    camera.Eye = {0.0f, 0.0f, -10.0f, 1.0f};
    camera.At = {0.0f, 0.0f, 0.0f, 1.0f};
    camera.Up = {0.0f, 1.0f, 0.0f, 0.0f};
    camera.NearDistance = 1.0f;
    camera.FarDistance = 101.0f;
    camera.FovY = std::numbers::pi_v<float> / 2.0f;
    camera.AspectRatio = 2.0f;
    camera.RollAngle = 0.0f;
    camera.OrthoScale = 1.0f;
    return camera;
}

TEST(Camera, PerspectiveViewMapsNearFarAndSides) {
    CCamera camera = LookingAlongZ();
    camera.Update(true, true);
    const S_MATRIX expectedView{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}};
    EXPECT_TRUE(test::MatrixNear(camera.ViewMatrix, expectedView, 1e-6f));
    EXPECT_TRUE(test::MatrixNear(camera.RolledViewMatrix, expectedView, 1e-6f));
    // 90 degrees vertical, aspect 2: m11 = 1, m00 = 0.5, depth zf / (zf - zn) with w = view z.
    EXPECT_NEAR(camera.ProjectionMatrix.r[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(camera.ProjectionMatrix.r[1].y, 1.0f, 1e-6f);
    EXPECT_EQ(camera.ProjectionMatrix.r[2].w, 1.0f);
    EXPECT_NEAR(Project(camera.ViewProjectionMatrix, {0, 0, -9, 1}).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Project(camera.ViewProjectionMatrix, {0, 0, 91, 1}).z, 1.0f, 1e-6f);
    const S_VECTOR4 side = Project(camera.ViewProjectionMatrix, {5, 5, 0, 1});
    EXPECT_NEAR(side.x, 0.25f, 1e-6f);
    EXPECT_NEAR(side.y, 0.5f, 1e-6f);
    EXPECT_NEAR(side.w, 10.0f, 1e-6f);

    camera.CameraFlags |= kCameraReversedDepth;
    camera.Update(false, true);
    EXPECT_NEAR(Project(camera.ViewProjectionMatrix, {0, 0, -9, 1}).z, 1.0f, 1e-6f);
    EXPECT_NEAR(Project(camera.ViewProjectionMatrix, {0, 0, 91, 1}).z, 0.0f, 1e-6f);
}

TEST(Camera, OrthographicSpansTheTargetDistanceAtTheFieldOfView) {
    CCamera camera = LookingAlongZ();
    // The height at the target is 9 and the aspect 16:9, as an orthographic commit sets them.
    camera.FovY = 2.0f * std::atan(9.0f / (2.0f * 10.0f));
    camera.AspectRatio = 16.0f / 9.0f;
    camera.SetOrthographic(true);
    EXPECT_TRUE(camera.ProjectionDirty);
    camera.Update(true, false);
    EXPECT_FALSE(camera.ProjectionDirty);
    EXPECT_NEAR(camera.ProjectionMatrix.r[0].x, 2.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(camera.ProjectionMatrix.r[1].y, 2.0f / 9.0f, 1e-6f);
    const S_VECTOR4 corner = Project(camera.ViewProjectionMatrix, {8, 4.5f, 50, 1});
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.z, 0.59f, 1e-5f);
    EXPECT_NEAR(corner.w, 1.0f, 1e-6f);
}

TEST(Camera, RollTurnsThePictureTheOtherWay) {
    CCamera camera = LookingAlongZ();
    camera.RollAngle = std::numbers::pi_v<float> / 2.0f;
    camera.Update(true, true);
    // Rolled view = view x rotation by -roll about z: view x (1, 0) lands on (0, -1).
    S_VECTOR4 p = Project(camera.RolledViewMatrix, {1, 0, 0, 1});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 10.0f, 1e-6f);
    // The view matrix itself is not rolled.
    p = Project(camera.ViewMatrix, {1, 0, 0, 1});
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
}

TEST(Camera, AttachMatrixIsTheCameraToWorldFrame) {
    CCamera camera = LookingAlongZ();
    camera.Eye = {1, 2, 3, 1};
    camera.RolledViewMatrix = S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    S_MATRIX m;
    EXPECT_EQ(camera.GetAttachMatrix(0, &m), 0);
    EXPECT_TRUE(
        test::MatrixNear(m, S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}, 0.0f));
    camera.GetAttachInverseMatrix(0, &m);
    EXPECT_TRUE(test::BitEqual(m, camera.RolledViewMatrix));
    EXPECT_EQ(camera.GetAttachMatrixPointer(0), nullptr);

    // With a real view, the attach matrix undoes the view.
    camera = LookingAlongZ();
    camera.Eye = {3, 4, -10, 1};
    camera.At = {0, 0, 0, 1};
    camera.Update(true, true);
    S_VECTOR4 out;
    const S_VECTOR4 viewPoint{0, 0, 1, 1};
    camera.TransformByAttachMatrix(0, &out, &viewPoint);
    const S_VECTOR4 back = Project(camera.RolledViewMatrix, out);
    EXPECT_TRUE(test::VectorNear(back, viewPoint, 1e-5f));
}

TEST(Camera, MoveAlongViewAxisMovesBackForPositiveDistances) {
    CCamera camera = LookingAlongZ();
    camera.Update(true, true);
    camera.MoveAlongViewAxis(2.0f);
    EXPECT_NEAR(camera.Eye.z, -12.0f, 1e-6f);
    EXPECT_NEAR(camera.At.z, 0.0f, 1e-6f);
    EXPECT_TRUE(camera.ViewDirty);
    // A step at least as long as the eye-to-target distance carries the target along.
    camera.MoveAlongViewAxis(20.0f);
    EXPECT_NEAR(camera.Eye.z, -32.0f, 1e-5f);
    EXPECT_NEAR(camera.At.z, -20.0f, 1e-5f);
}

} // namespace
} // namespace qhgl
