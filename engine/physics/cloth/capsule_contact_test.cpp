// Capsule contact of moving nodes against still and moving capsules.
#include "engine/physics/cloth/capsule_contact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math.h"

namespace qhgl {
namespace {

constexpr float kRadius = 2.0f;
constexpr float kHalfLength = 5.0f;

// A capsule along Y that moved from `from` to `to` in one sub-step, with the record advanced to its end.
S_CLOTH_COLLIDER_STEP MovingCapsule(S_VECTOR4 from, S_VECTOR4 to) {
    S_MATRIX start = MatrixIdentity();
    start.r[3] = from;
    S_MATRIX end = MatrixIdentity();
    end.r[3] = to;
    S_CLOTH_COLLIDER_STATE collider{start, S_VECTOR4{kRadius, kHalfLength, 0.0f, 0.0f}, true};
    const S_MATRIX root = MatrixIdentity();
    S_CLOTH_COLLIDER_STEP record{};
    InitColliderStep(&collider, 1, 1.0f / 60.0f, &root, &end, kClothColliderCapsule, &record);
    AdvanceColliderStep(&record);
    return record;
}

S_CLOTH_COLLIDER_STEP StillCapsule() {
    return MovingCapsule({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
}

TEST(ClothCapsuleContactTest, NodesEndingOutsideOrOnTheSurfaceAreLeftAlone) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    for (const S_VECTOR4 end : {S_VECTOR4{3.0f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{kRadius, 1.0f, 0.0f, 1.0f},
                                S_VECTOR4{0.0f, kHalfLength + kRadius, 0.0f, 1.0f}}) {
        S_CLOTH_CONTACT contact{};
        contact.normal.x = 7.0f;
        EXPECT_FALSE(CollideCapsule(&contact, S_VECTOR4{4.0f, 0.0f, 0.0f, 1.0f}, end, 0.5f, capsule));
        EXPECT_EQ(contact.point.w, 0.0f);
        EXPECT_EQ(contact.normal.x, 7.0f);
    }
}

TEST(ClothCapsuleContactTest, SideEntryIsPushedOutRadiallyWithItsSweepTime) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    S_CLOTH_CONTACT contact{};
    // From x = 4 to x = 1: the cylinder is met at x = 2, two thirds of the way.
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{4.0f, 1.0f, 0.0f, 1.0f}, S_VECTOR4{1.0f, 1.0f, 0.0f, 1.0f},
                               0.5f, capsule));
    EXPECT_FLOAT_EQ(contact.point.x, kRadius);
    EXPECT_FLOAT_EQ(contact.point.y, 1.0f);
    EXPECT_FLOAT_EQ(contact.point.w, 1.0f);
    EXPECT_FLOAT_EQ(contact.normal.x, 1.0f);
    EXPECT_NEAR(contact.normal.w, 2.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Vector3Length(contact.carried), 0.0f);
}

TEST(ClothCapsuleContactTest, CapEntryEndsOnTheHemisphere) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    S_CLOTH_CONTACT contact{};
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{0.6f, 9.0f, 0.0f, 1.0f}, S_VECTOR4{0.6f, 6.0f, 0.8f, 1.0f},
                               0.5f, capsule));
    const S_VECTOR4 fromCentre{contact.point.x, contact.point.y - kHalfLength, contact.point.z, 0.0f};
    EXPECT_NEAR(Vector3Length(fromCentre), kRadius, 1e-5f);
    // Along the line from the cap centre through the end position (0.6, 1, 0.8), which has length sqrt(2).
    EXPECT_NEAR(contact.point.x, 0.6f * kRadius / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(contact.normal.y, 1.0f / std::sqrt(2.0f), 1e-5f);
}

TEST(ClothCapsuleContactTest, NodeNearTheAxisGoesThroughAlongItsMotion) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    S_CLOTH_CONTACT contact{};
    // Nearly through: it ends 0.1 past the axis moving in -x, so it leaves on the far side.
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{3.0f, 0.0f, 0.0f, 1.0f},
                               S_VECTOR4{-0.1f, 0.0f, 0.0f, 1.0f}, 0.5f, capsule));
    EXPECT_LE(contact.point.x, -kRadius);
    EXPECT_GT(contact.point.x, -kRadius - 0.25f * kRadius);
    EXPECT_FLOAT_EQ(contact.normal.x, -1.0f);
}

TEST(ClothCapsuleContactTest, NodeInsideAtTheStartKeepsTheEarlyTime) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    // Went only a little deeper: projected from its end.
    S_CLOTH_CONTACT contact{};
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{1.8f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{1.5f, 0.0f, 0.0f, 1.0f},
                               0.5f, capsule));
    EXPECT_FLOAT_EQ(contact.normal.w, 0.01f);
    EXPECT_FLOAT_EQ(contact.point.x, kRadius);
    // Went much deeper (squared distance below half its start value): back from its start, (0, 0, 1.8) side.
    contact = S_CLOTH_CONTACT{};
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{0.0f, 0.0f, 1.8f, 1.0f}, S_VECTOR4{0.9f, 0.0f, 0.5f, 1.0f},
                               0.5f, capsule));
    EXPECT_FLOAT_EQ(contact.point.z, kRadius);
    EXPECT_NEAR(contact.point.x, 0.0f, 1e-6f);
}

TEST(ClothCapsuleContactTest, MovingCapsuleCarriesTheNodeBySlide) {
    // The capsule moves 1 along +z, along its own surface at the node on its +x side.
    const S_CLOTH_COLLIDER_STEP capsule = MovingCapsule({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    const S_VECTOR4 node{1.9f, 0.0f, 1.0f, 1.0f};
    S_CLOTH_CONTACT contact{};
    ASSERT_TRUE(CollideCapsule(&contact, node, node, 1.0f, capsule));
    EXPECT_NEAR(Vector3Length(contact.carried), 0.0f, 1e-6f);
    contact = S_CLOTH_CONTACT{};
    ASSERT_TRUE(CollideCapsule(&contact, node, node, 0.0f, capsule));
    EXPECT_NEAR(contact.carried.z, 1.0f, 1e-6f);

    // Moving straight into the node pushes it along whatever the slide.
    const S_CLOTH_COLLIDER_STEP pushing = MovingCapsule({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    contact = S_CLOTH_CONTACT{};
    ASSERT_TRUE(CollideCapsule(&contact, S_VECTOR4{2.5f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{2.5f, 0.0f, 0.0f, 1.0f},
                               1.0f, pushing));
    EXPECT_FLOAT_EQ(contact.point.x, 1.0f + kRadius);
    EXPECT_NEAR(contact.carried.x, 1.0f, 1e-6f);
}

TEST(ClothCapsuleContactTest, DepthMeasuresFromTheAxisSegment) {
    const S_CLOTH_COLLIDER_STEP capsule = StillCapsule();
    float depth = -1.0f;
    EXPECT_TRUE(CapsuleDepth(&depth, S_VECTOR4{0.5f, 3.0f, 0.0f, 1.0f}, capsule));
    EXPECT_FLOAT_EQ(depth, 1.5f);
    EXPECT_TRUE(CapsuleDepth(&depth, S_VECTOR4{0.0f, kHalfLength + 1.5f, 0.0f, 1.0f}, capsule));
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_FALSE(CapsuleDepth(&depth, S_VECTOR4{3.0f, 0.0f, 0.0f, 1.0f}, capsule));
    EXPECT_FLOAT_EQ(depth, 0.0f);
}

} // namespace
} // namespace qhgl
