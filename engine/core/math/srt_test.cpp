// Tests of SRT composition against the equivalent matrix product.
#include "engine/core/math/srt.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "testing/core/math_compare.h"

namespace qhgl {
namespace {

using test::MatrixNear;
using test::VectorNear;

S_MATRIX ToMatrix(const S_SRT& s) {
    S_MATRIX m;
    return *MatrixFromScaleQuaternionTranslation(&m, &s.scale, &s.rotation, &s.position);
}

TEST(SrtTest, CompositionMatchesMatrixProductForUniformParentScale) {
    S_SRT parent{{1.0f, 2.0f, 3.0f, 0.0f}, {0.1f, 0.7f, -0.2f, 0.6f}, {2.0f, 2.0f, 2.0f, 1.0f}};
    S_SRT child{{-0.5f, 4.0f, 1.0f, 0.0f}, {-0.4f, 0.1f, 0.3f, 0.8f}, {1.0f, 3.0f, 0.5f, 1.0f}};
    QuaternionNormalize(&parent.rotation, &parent.rotation);
    QuaternionNormalize(&child.rotation, &child.rotation);

    S_SRT world;
    TransformPointBySRT(&world, &parent, &child);
    const S_MATRIX parentM = ToMatrix(parent);
    EXPECT_TRUE(MatrixNear(ToMatrix(world), MatrixMultiply(ToMatrix(child), &parentM), 2e-5f));
    EXPECT_EQ(world.position.w, 0.0f);
    EXPECT_TRUE(VectorNear(world.scale, S_VECTOR4{2.0f, 6.0f, 1.0f, 1.0f}, 0.0f));
    EXPECT_NEAR(Vector4Length(world.rotation), 1.0f, 1e-6f);

    // The identity on either side changes nothing but the rotation's normalisation.
    const S_SRT identity = SRTIdentity();
    S_SRT same;
    TransformPointBySRT(&same, &identity, &child);
    EXPECT_TRUE(VectorNear(same.position, child.position, 0.0f));
    EXPECT_TRUE(VectorNear(same.rotation, child.rotation, 1e-7f));

    // Out may be the parent or the child.
    S_SRT inPlace = parent;
    TransformPointBySRT(&inPlace, &inPlace, &child);
    EXPECT_EQ(std::memcmp(&inPlace, &world, sizeof world), 0);
    inPlace = child;
    TransformPointBySRT(&inPlace, &parent, &inPlace);
    EXPECT_EQ(std::memcmp(&inPlace, &world, sizeof world), 0);
}

} // namespace
} // namespace qhgl
