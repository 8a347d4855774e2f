// Shell maths: easing curves and clamping, movement, ground-plane intersection, weights, bits, sorting,
// date texts.
#include "app/application/shell_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ShellMath, EasingCurvesClampTAndEndOnTheirValues) {
    EXPECT_FLOAT_EQ(EaseValue(0, 10, -0.5f, 0), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 2.0f, 0), 10.0f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, NAN, 1), 10.0f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 0.3f, 25), 10.0f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 0.5f, 3), 5.0f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 0.25f, 3), 1.25f);
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 0.5f, 17), 10.0f * (1.0f - std::pow(2.0f, -5.0f)));
    EXPECT_FLOAT_EQ(EaseValue(0, 10, 1.0f, 17), 10.0f * (1.0f - std::pow(2.0f, -10.0f)));
    for (int32_t curve = 0; curve < 20; ++curve) {
        EXPECT_NEAR(EaseValue(2, 6, 0.0f, curve),
                    curve == 16 || curve == 18 ? 2.0f : (curve == 19 ? 6.0f : 2.0f), 0.01f)
            << curve;
    }
    EXPECT_EQ(LerpInt(0, 10, 3, 4), 7);
    EXPECT_EQ(EaseOutSineInt(0, 100, 1, 1), 100);
    S_VECTOR4 out;
    EaseVectorXYZ(&out, {0, 0, 0, 5}, {10, 20, 30, 9}, 0.5f, 0);
    EXPECT_FLOAT_EQ(out.y, 10.0f);
    EXPECT_FLOAT_EQ(out.w, 5.0f);
}

TEST(ShellMath, MovementAndGroundPlaneGeometry) {
    S_VECTOR4 out;
    MovePointTowards(&out, {1, 2, 3, 1}, {1, 2, 3, 1}, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 5.0f); // along +Z when there is nowhere to go
    OffsetByYaw(&out, {0, 1, 0, 0}, 0.0f, 3.0f);
    EXPECT_NEAR(out.z, 3.0f, 1e-5f);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_FALSE(IntersectSegmentsXZ(&out, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}));
    ASSERT_TRUE(IntersectSegmentsXZ(&out, {-1, 7, 0, 1}, {1, 7, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}));
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_EQ(out.y, 7.0f);
    ASSERT_TRUE(IntersectRectangleEdgesXZ(&out, {-5, 0, 0, 1}, {5, 0, 0, 1}, {0, 0, 0, 1}, 4, 4));
    EXPECT_NEAR(out.x, -2.0f, 1e-5f); // the edge nearest the start
    float weights[2];
    const S_VECTOR4 same[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    SegmentLengthWeights(weights, same, 2);
    EXPECT_EQ(weights[0], 0.0f);
    const S_VECTOR4 line[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {4, 0, 0, 1}};
    SegmentLengthWeights(weights, line, 2);
    EXPECT_FLOAT_EQ(weights[0] + weights[1], 1.0f);
    EXPECT_FLOAT_EQ(weights[0], 0.25f);
    float yaw = 0, pitch = 0;
    YawPitchFromDirection(&yaw, &pitch, {0, -1, 0, 0});
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_NEAR(pitch, 3.14159265f / 2.0f, 1e-6f);
}

bool Greater(const void* a, const void* b) {
    return *static_cast<const int*>(a) > *static_cast<const int*>(b);
}

TEST(ShellMath, BitsSortingAndDates) {
    EXPECT_EQ(TrailingZeros8(0), 8u);
    EXPECT_EQ(TrailingZeros32(8), 3u);
    EXPECT_EQ(PopCount16(0xFFFF), 16u);
    EXPECT_EQ(PopCount32(0xF0F0F0F0u), 16u);
    EXPECT_EQ(ClampU32(5, 7, 9), 7u);
    EXPECT_TRUE(InRange(3, 5, 1));
    int values[3] = {3, 1, 2};
    void* items[3] = {&values[0], &values[1], &values[2]};
    ASSERT_TRUE(CombSort(&Greater, items, 3, false));
    EXPECT_EQ(*static_cast<int*>(items[0]), 1);
    EXPECT_EQ(*static_cast<int*>(items[2]), 3);
    ASSERT_TRUE(CombSort(&Greater, items, 3, true));
    EXPECT_EQ(*static_cast<int*>(items[0]), 3);
    EXPECT_FALSE(CombSort(&Greater, nullptr, 3, false));
    MinuteDateTime record{2024, 3, 7, 9, 5};
    char text[32];
    EXPECT_EQ(FormatDate(record, text, sizeof(text)), 10);
    EXPECT_STREQ(text, "2024/03/07");
    EXPECT_EQ(FormatTime(record, text, sizeof(text)), 5);
    EXPECT_STREQ(text, "09:05");
}

bool Near(const S_VECTOR4& v, float x, float y, float z) {
    return std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f && std::fabs(v.z - z) < 1e-5f;
}

TEST(ShellMath, RotationsAboutAPointAndTheirFrames) {
    const S_VECTOR4 centre{1.0f, 2.0f, 3.0f, 0.5f};
    // Yaw turns +Z toward +X; the result keeps the centre's w.
    S_VECTOR4 out;
    RotatePointAroundY(&out, S_VECTOR4{1.0f, 2.0f, 4.0f, 1.0f}, centre, 1.5707964f);
    EXPECT_TRUE(Near(out, 2.0f, 2.0f, 3.0f)) << out.x << " " << out.y << " " << out.z;
    EXPECT_EQ(out.w, 0.5f);
    // A tilt about X in the bearing frame of a point due +X stays in that point's vertical plane.
    const float tilt = 0.6f;
    RotatePointInBearingFrame(&out, S_VECTOR4{1.0f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f},
                              S_VECTOR4{tilt, 0.0f, 0.0f, 0.0f});
    // (The engine's rotation matrix takes its sines from its own approximation.)
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    EXPECT_NEAR(out.x, std::cos(tilt), 1e-5f);
    EXPECT_NEAR(std::fabs(out.y), std::sin(tilt), 1e-5f);
    // With no arc the random point lies straight ahead (+Z) at the one allowed distance.
    RandomPointAroundXZ(&out, 0, centre, S_VECTOR4{}, 2.0f, 2.0f, 0.0f);
    EXPECT_TRUE(Near(out, 1.0f, 2.0f, 5.0f)) << out.x << " " << out.y << " " << out.z;
    const float yaw = 0.0f;
    RandomPointAroundXY(&out, 0, centre, &yaw, 2.0f, 2.0f, 0.0f);
    EXPECT_TRUE(Near(out, 1.0f, 4.0f, 3.0f)) << out.x << " " << out.y << " " << out.z;
}

TEST(ShellMath, QuaternionDirectionsAndMatrixParts) {
    float yaw = 1.0f, pitch = 1.0f;
    QuaternionToYawPitchDegrees(&yaw, &pitch, qhgl::S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(pitch, 0.0f);
    // A quarter turn about the vertical: the half circle is taken off the 90 degrees.
    const float h = std::sqrt(0.5f);
    QuaternionToYawPitchDegrees(&yaw, &pitch, qhgl::S_QUATERNION{0.0f, h, 0.0f, h});
    EXPECT_NEAR(std::fabs(yaw), 90.0f, 1e-3f);
    EXPECT_NEAR(pitch, 0.0f, 1e-3f);

    qhgl::S_MATRIX m{};
    m.r[0] = S_VECTOR4{0.0f, 2.0f, 0.0f, 0.0f};
    m.r[1] = S_VECTOR4{-3.0f, 0.0f, 0.0f, 0.0f};
    m.r[2] = S_VECTOR4{0.0f, 0.0f, 4.0f, 0.0f};
    m.r[3] = S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
    S_VECTOR4 scale, translation;
    qhgl::S_QUATERNION rotation;
    DecomposeTransform(&scale, &rotation, &translation, m);
    EXPECT_TRUE(Near(scale, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(Near(translation, 5.0f, 6.0f, 7.0f));
    EXPECT_NEAR(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                    rotation.w * rotation.w,
                1.0f, 1e-5f);
    float t[3];
    GetMatrixTranslation(t, m);
    EXPECT_EQ(t[2], 7.0f);
    S_VECTOR4 row;
    GetMatrixRow3(&row, m);
    EXPECT_EQ(row.w, 1.0f);
    EXPECT_EQ(Subtract2({3.0f, 1.0f}, {1.0f, 4.0f}).y, -3.0f);
}

TEST(ShellMath, FileTimesAndMinuteRecords) {
    const S_DATE_TIME when{2024, 3, 7, 9, 5, 30, 0};
    uint64_t fileTime = 0;
    ASSERT_TRUE(FileTimeFromDateTimeOk(when, &fileTime));
    S_DATE_TIME back;
    ASSERT_TRUE(DateTimeFromFileTimeOk(fileTime, &back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.minute, 5);
    EXPECT_EQ(back.second, 30);
    const MinuteDateTime record{2024, 3, 7, 9, 5};
    uint64_t minuteTime = 0;
    S_DATE_TIME noSeconds = when;
    noSeconds.second = 0;
    ASSERT_TRUE(FileTimeFromDateTimeOk(noSeconds, &minuteTime));
    EXPECT_EQ(FileTimeFromMinuteDateTime(record), minuteTime / 1000000u);
}

} // namespace
