// The reflection pass node's colour word, light choice and view-space direction.
#include "engine/gfx/rendergraph/nodes/reflection_pass_values.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(ReflectionPassValues, ColourWordLightAndDirection) {
    // One target: blending (bit 8) and writes (bit 56) on target 0, blend fields 0x10010100 << 8.
    EXPECT_EQ(ReflectionPassColourStateWord(1), 0x0100001001010100ull);
    EXPECT_EQ(ReflectionPassColourStateWord(2), 0x0300001001010300ull);

    const S_REFLECTION_LIGHT lights[] = {
        {2, 0x1, true},  // a point light
        {1, 0x2, true},  // another group
        {1, 0x1, false}, // without its reflection resources
        {1, 0x0, true},  // mask 0: every group
        {1, 0x1, true},
    };
    EXPECT_EQ(SelectReflectionLight(lights, 5, 1), 3);
    EXPECT_EQ(SelectReflectionLight(lights, 5, 2), 1);
    EXPECT_EQ(SelectReflectionLight(lights, 3, 1), -1);
    EXPECT_EQ(SelectReflectionLight(nullptr, 0, 1), -1);

    // A view matrix turning +x into +z (rotation about y) with a translation that directions ignore.
    const float view[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {5, 6, 7, 1}};
    const float direction[4] = {1.0f, 2.0f, 0.0f, 0.5f};
    float out[4];
    ToViewSpaceDirection(direction, view, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 0.5f) << "w kept";
}

} // namespace
} // namespace wexo::impl_qhgl
