// The lane rules of the collision kinds' vector helpers: what each one leaves in w.
#include "engine/physics/collision_kinds/internal/kind_math.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl::kmath {
namespace {

TEST(KindMathTest, EachHelperKeepsTheWItsNameSays) {
    const S_VECTOR4 a = V(1.0f, 2.0f, 3.0f, 5.0f);
    const S_VECTOR4 b = V(4.0f, 8.0f, 16.0f, 7.0f);
    struct Case {
        const char* name;
        S_VECTOR4 got;
        S_VECTOR4 want;
    };
    const Case cases[] = {
        {"AddKeepW", AddKeepW(a, b), V(5.0f, 10.0f, 19.0f, 5.0f)},
        {"SubtractW0", SubtractW0(b, a), V(3.0f, 6.0f, 13.0f, 0.0f)},
        {"MultiplyKeepW", MultiplyKeepW(a, b), V(4.0f, 16.0f, 48.0f, 5.0f)},
        {"ScaleKeepW", ScaleKeepW(a, 2.0f), V(2.0f, 4.0f, 6.0f, 5.0f)},
        {"DivideKeepW", DivideKeepW(b, a), V(4.0f, 4.0f, 16.0f / 3.0f, 7.0f)},
        {"WithW1", WithW1(a), V(1.0f, 2.0f, 3.0f, 1.0f)},
        {"WithW0", WithW0(a), V(1.0f, 2.0f, 3.0f, 0.0f)},
        {"NormalizeKeepWByReciprocal", NormalizeKeepWByReciprocal(V(0.0f, 3.0f, 4.0f, 9.0f)),
         V(0.0f, 3.0f * (1.0f / 5.0f), 4.0f * (1.0f / 5.0f), 9.0f)},
        // A zero vector is passed through, w included, rather than turned into NaNs or zeros.
        {"NormalizeKeepWByReciprocal zero", NormalizeKeepWByReciprocal(V(0.0f, 0.0f, 0.0f, 2.0f)),
         V(0.0f, 0.0f, 0.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.x, c.want.x);
        EXPECT_EQ(c.got.y, c.want.y);
        EXPECT_EQ(c.got.z, c.want.z);
        EXPECT_EQ(c.got.w, c.want.w);
    }
}

TEST(KindMathTest, ConjugateNegatesTheVectorPartOnly) {
    const S_QUATERNION q = QConj(S_QUATERNION{0.5f, -0.25f, 0.125f, 0.75f});
    EXPECT_EQ(q.x, -0.5f);
    EXPECT_EQ(q.y, 0.25f);
    EXPECT_EQ(q.z, -0.125f);
    EXPECT_EQ(q.w, 0.75f);
}

} // namespace
} // namespace wexo::impl_qhgl::kmath
