// Point contact of the box, sphere, frame-capsule and plane colliders: surface points and normals of
// inside points, the displacement a moving shape hands over, and the push-out of the current pose.
#include "engine/physics/cloth/shape_contact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math.h"

namespace qhgl {
namespace {

TEST(ClothShapeContactTest, InsidePointsGoOutThroughTheNearestSurface) {
    struct S_CASE {
        u32 kind;
        S_VECTOR4 dimensions;
        S_VECTOR4 local;
        bool inside;
        S_VECTOR4 surface;
        S_VECTOR4 normal;
    };
    const S_CASE cases[] = {
        // Box: out through the face of least depth; a point on a face is outside.
        {kClothColliderBox, {3, 2, 1, 0}, {1, 1.5f, 0, 1}, true, {1, 2, 0, 1}, {0, 1, 0, 0}},
        {kClothColliderBox, {3, 2, 1, 0}, {-2.5f, 0, 0.2f, 1}, true, {-3, 0, 0.2f, 1}, {-1, 0, 0, 0}},
        {kClothColliderBox, {3, 2, 1, 0}, {0, 2, 0, 1}, false, {}, {}},
        // Sphere: radially; the centre itself leaves upwards.
        {kClothColliderSphere, {4, 0, 0, 0}, {0, 0, -2, 1}, true, {0, 0, -4, 1}, {0, 0, -1, 0}},
        {kClothColliderSphere, {4, 0, 0, 0}, {0, 0, 0, 1}, true, {0, 4, 0, 1}, {0, 1, 0, 0}},
        {kClothColliderSphere, {4, 0, 0, 0}, {0, 4, 0, 1}, false, {}, {}},
        // Frame capsule along local z: radially from the axis, round at the caps.
        {kClothColliderFrameCapsule, {2, 5, 0, 0}, {0, 1, 3, 1}, true, {0, 2, 3, 1}, {0, 1, 0, 0}},
        {kClothColliderFrameCapsule, {2, 5, 0, 0}, {0, 0, 6, 1}, true, {0, 0, 7, 1}, {0, 0, 1, 0}},
        {kClothColliderFrameCapsule, {2, 5, 0, 0}, {0, 0, 7.5f, 1}, false, {}, {}},
        // Plane: below the local XZ plane is solid.
        {kClothColliderPlane, {}, {3, -0.5f, 2, 1}, true, {3, 0, 2, 1}, {0, 1, 0, 0}},
        {kClothColliderPlane, {}, {3, 0, 2, 1}, false, {}, {}},
        // Kinds without a test of their own.
        {2, {5, 5, 5, 0}, {0, 0, 0, 1}, false, {}, {}},
        {kClothColliderCapsule, {5, 5, 0, 0}, {0, 0, 0, 1}, false, {}, {}},
    };
    for (const S_CASE& c : cases) {
        S_VECTOR4 surface{};
        S_VECTOR4 normal{};
        ASSERT_EQ(ShapeSurface(c.kind, c.dimensions, c.local, &surface, &normal), c.inside)
            << c.kind << " " << c.local.x << "," << c.local.y << "," << c.local.z;
        if (!c.inside) {
            continue;
        }
        EXPECT_FLOAT_EQ(surface.x, c.surface.x) << c.kind;
        EXPECT_FLOAT_EQ(surface.y, c.surface.y) << c.kind;
        EXPECT_FLOAT_EQ(surface.z, c.surface.z) << c.kind;
        EXPECT_EQ(surface.w, 1.0f);
        EXPECT_FLOAT_EQ(normal.x, c.normal.x) << c.kind;
        EXPECT_FLOAT_EQ(normal.y, c.normal.y) << c.kind;
        EXPECT_FLOAT_EQ(normal.z, c.normal.z) << c.kind;
        EXPECT_EQ(normal.w, 0.0f);
    }
}

// A record of `kind` swept from `from` to `to` in one sub-step, advanced to the end pose.
S_CLOTH_COLLIDER_STEP SweptRecord(u32 kind, const S_VECTOR4& dimensions, const S_MATRIX& from,
                                  const S_MATRIX& to) {
    S_CLOTH_COLLIDER_STATE state{from, dimensions, true};
    const S_MATRIX root = MatrixIdentity();
    S_CLOTH_COLLIDER_STEP record{};
    InitColliderStep(&state, 1, 1.0f / 60.0f, &root, &to, kind, &record);
    AdvanceColliderStep(&record);
    return record;
}

TEST(ClothShapeContactTest, AMovingShapeHandsItsMotionToThePointItMeets) {
    // A box rising 2 units under a still point: the point goes onto the top face and is carried up by the
    // box's move; with full slide the sideways part of a slanted move is not handed over.
    S_MATRIX from = MatrixIdentity();
    from.r[3] = S_VECTOR4{0.0f, -2.0f, 0.0f, 1.0f};
    S_MATRIX to = MatrixIdentity();
    const S_CLOTH_COLLIDER_STEP record = SweptRecord(kClothColliderBox, {3, 1, 3, 0}, from, to);
    S_CLOTH_CONTACT contact{};
    ASSERT_TRUE(CollideShape(&contact, S_VECTOR4{0.5f, 0.5f, 0.0f, 1.0f}, 0.0f, record));
    EXPECT_FLOAT_EQ(contact.point.y, 1.0f);
    EXPECT_EQ(contact.point.w, 1.0f);
    EXPECT_FLOAT_EQ(contact.normal.y, 1.0f);
    EXPECT_FLOAT_EQ(contact.carried.y, 2.0f);
    EXPECT_FLOAT_EQ(contact.carried.x, 0.0f);

    // A box sliding sideways under a point embedded in its top: without slide the point goes along, with
    // full slide it stays where it is.
    S_MATRIX aside = MatrixIdentity();
    aside.r[3] = S_VECTOR4{-1.0f, 0.0f, 0.0f, 1.0f};
    const S_CLOTH_COLLIDER_STEP sliding = SweptRecord(kClothColliderBox, {3, 1, 3, 0}, aside, to);
    S_CLOTH_CONTACT kept{};
    ASSERT_TRUE(CollideShape(&kept, S_VECTOR4{0.5f, 0.9f, 0.0f, 1.0f}, 0.0f, sliding));
    EXPECT_FLOAT_EQ(kept.carried.x, 1.0f);
    S_CLOTH_CONTACT slid{};
    ASSERT_TRUE(CollideShape(&slid, S_VECTOR4{0.5f, 0.9f, 0.0f, 1.0f}, 1.0f, sliding));
    EXPECT_NEAR(slid.carried.x, 0.0f, 1e-6f);

    // A turning shape carries the contact point by its rotation: a plane tilted about z.
    const S_VECTOR4 zAxis{0.0f, 0.0f, 1.0f, 0.0f};
    const S_MATRIX tilted = MatrixRotationAxis(&zAxis, 0.1f);
    const S_CLOTH_COLLIDER_STEP turn = SweptRecord(kClothColliderPlane, {}, MatrixIdentity(), tilted);
    S_CLOTH_CONTACT turned{};
    ASSERT_TRUE(CollideShape(&turned, S_VECTOR4{-5.0f, -1.0f, 0.0f, 1.0f}, 0.0f, turn));
    const S_VECTOR4 local = Vector4Transform(turned.point, &turn.blocks[turn.currentBlock].inverse);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    // The carried move is the turn of that surface point, about 5 x sin(0.1) across.
    EXPECT_NEAR(turned.carried.y, local.x * tilted.r[0].y, 0.05f);
    EXPECT_GT(std::fabs(turned.carried.y), 0.4f);

    S_CLOTH_CONTACT untouched{};
    EXPECT_FALSE(CollideShape(&untouched, S_VECTOR4{0.0f, 5.0f, 0.0f, 1.0f}, 0.0f, record));
    EXPECT_EQ(untouched.point.w, 0.0f);
}

TEST(ClothShapeContactTest, PushOutUsesTheCurrentPose) {
    S_MATRIX at = MatrixIdentity();
    at.r[3] = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    const S_CLOTH_COLLIDER_STEP record =
        SweptRecord(kClothColliderSphere, {2, 0, 0, 0}, MatrixIdentity(), at);
    S_VECTOR4 p{11.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(PushPointOutOfShape(&p, record));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    S_VECTOR4 away{1.0f, 0.0f, 0.0f, 1.0f}; // inside the old pose only
    EXPECT_FALSE(PushPointOutOfShape(&away, record));
    EXPECT_FLOAT_EQ(away.x, 1.0f);
}

} // namespace
} // namespace qhgl
