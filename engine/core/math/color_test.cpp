// Tests of the hexcone colour conversions: primaries and greys both ways, round trips, the hue of 1 and the
// copied fourth component.
#include "engine/core/math/color.h"

#include <gtest/gtest.h>

namespace wexo::math {
namespace {

using qhgl::S_VECTOR4;

void ExpectNear(const S_VECTOR4& a, const S_VECTOR4& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_EQ(a.w, b.w);
}

TEST(Colour, RgbAndHsvBothWays) {
    struct SCase {
        S_VECTOR4 rgb;
        S_VECTOR4 hsv;
    };
    const SCase cases[] = {
        {{1, 0, 0, 7}, {0, 1, 1, 7}},
        {{0, 1, 0, 7}, {1.0f / 3, 1, 1, 7}},
        {{0, 0, 1, 7}, {2.0f / 3, 1, 1, 7}},
        {{1, 0, 1, 0.5f}, {5.0f / 6, 1, 1, 0.5f}},
        {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {{0, 0, 0, 1}, {0, 0, 0, 1}},
        {{0.8f, 0.4f, 0.2f, 1}, {1.0f / 18, 0.75f, 0.8f, 1}},
    };
    for (const SCase& c : cases) {
        S_VECTOR4 out;
        ExpectNear(*RGBToHSV(&out, &c.rgb), c.hsv);
        ExpectNear(*HSVToRGB(&out, &c.hsv), c.rgb);
    }
    // A hue of 1 or more is the red sector's start; in place conversion works.
    S_VECTOR4 v{1.5f, 1, 1, 2};
    ExpectNear(*HSVToRGB(&v, &v), S_VECTOR4{1, 0, 0, 2});
}

} // namespace
} // namespace wexo::math
