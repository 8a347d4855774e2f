// The sky and static-nature nodes' decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/sky_nature_plan.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo::impl_qhgl {
namespace {

TEST(SkyNaturePlan, StaticNatureSections) {
    EXPECT_EQ(StaticNatureSections(2, false, 0, false), 2u) << "the default flag: sky only";
    EXPECT_EQ(StaticNatureSections(0x13F, true, 0x1F0 | (1u << 9), false), 0x13Fu);
    EXPECT_EQ(StaticNatureSections(0x2, true, 0x1F0 & ~(1u << 5), false), 0u)
        << "visibility bit 5 clear removes the sky";
    EXPECT_EQ(StaticNatureSections(0x121, true, 0x10, false), 0x1u)
        << "no fog without bit 9 or an active fog";
    EXPECT_EQ(StaticNatureSections(0x121, true, 0x10, true), 0x121u);

    EXPECT_TRUE(StaticNatureReducible(0x6));
    EXPECT_FALSE(StaticNatureReducible(0x7));
    EXPECT_FALSE(StaticNatureReducible(0));
    EXPECT_EQ(ReducedStateOfDivisor(2), 1u);
    EXPECT_EQ(ReducedStateOfDivisor(8), 3u);
    EXPECT_EQ(ReducedStateOfDivisor(3), 0u);
    EXPECT_TRUE(ReducedTexturesMatch(1, 2)) << "a second frame with the same divisor makes nothing new";
    EXPECT_FALSE(ReducedTexturesMatch(1, 1));
    EXPECT_TRUE(ReducedTexturesMatch(0, 1)) << "divisor 1 with no textures: nothing to do";

    EXPECT_FLOAT_EQ(NatureElapsed(5.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(NatureElapsed(1.0f, 3599.0f), 2.0f) << "the hourly wrap";
}

TEST(SkyNaturePlan, CloudTargets) {
    S_CLOUD_TARGETS t = SelectCloudTargets(2, false, 1);
    EXPECT_EQ(t.target[3].cache, E_CLOUD_CACHE::MOTION);
    EXPECT_EQ(t.target[3].index, 1u);
    EXPECT_EQ(t.target[0].cache, E_CLOUD_CACHE::CLOUD);
    EXPECT_EQ(t.target[4].index, 3u) << "E = reprojection [k + p], k = 2";
    EXPECT_EQ(t.target[7].index, 2u) << "H = reprojection [k + 1 - p]";
    EXPECT_EQ(t.target[5].cache, E_CLOUD_CACHE::NONE);

    t = SelectCloudTargets(0, false, 0);
    EXPECT_EQ(t.target[3].cache, E_CLOUD_CACHE::NONE) << "resolution 0: no low-resolution targets";
    EXPECT_EQ(t.target[4].index, 0u);
    EXPECT_EQ(t.target[7].index, 1u);

    t = SelectCloudTargets(1, true, 0);
    EXPECT_EQ(t.target[1].cache, E_CLOUD_CACHE::SPLIT_COLOUR);
    EXPECT_EQ(t.target[2].cache, E_CLOUD_CACHE::SPLIT_ALPHA);
    EXPECT_EQ(t.target[0].cache, E_CLOUD_CACHE::NONE);
    EXPECT_EQ(t.target[8].cache, E_CLOUD_CACHE::SPLIT_COLOUR_REPROJECTION);
    EXPECT_EQ(t.target[8].index, 1u);
    EXPECT_EQ(t.target[9].cache, E_CLOUD_CACHE::SPLIT_ALPHA_REPROJECTION);

    std::uint32_t outputs[2];
    EXPECT_EQ(CloudHistoryTargets(true, outputs), 2u);
    EXPECT_EQ(outputs[1], 9u);
    EXPECT_EQ(CloudHistoryTargets(false, outputs), 1u);
    EXPECT_EQ(outputs[0], 7u);
}

TEST(SkyNaturePlan, SkyAmbientRefresh) {
    S_SKY_SNAPSHOT kept = InitialSkySnapshot();
    S_SKY_SNAPSHOT camera{};
    EXPECT_TRUE(SkySnapshotChanged(kept, camera)) << "the first comparison always finds a change";
    kept = camera;
    EXPECT_FALSE(SkySnapshotChanged(kept, camera));
    camera.values[1] = 12.5f; // "SkylightDateTime"
    EXPECT_TRUE(SkySnapshotChanged(kept, camera));
    kept = camera;
    kept.ground[4] = std::numeric_limits<float>::quiet_NaN();
    camera.ground[4] = kept.ground[4];
    EXPECT_TRUE(SkySnapshotChanged(kept, camera)) << "not a number counts as a change";

    float carry = 0.0f;
    // Period 43 / 43 = 1 s: 2.5 periods give 2 steps and a carry of 0.5, the next 1.5 give 1 + 1 from the
    // carry.
    EXPECT_EQ(SkyAmbientSteps(2.5f, 0.0f, 43.0f, true, false, &carry), 2u);
    EXPECT_FLOAT_EQ(carry, 0.5f);
    EXPECT_EQ(SkyAmbientSteps(1.5f, 0.0f, 43.0f, true, false, &carry), 2u);
    EXPECT_FLOAT_EQ(carry, 0.0f);
    EXPECT_EQ(SkyAmbientSteps(500.0f, 0.0f, 43.0f, true, false, &carry), 43u);
    EXPECT_EQ(SkyAmbientSteps(5.0f, 0.0f, 43.0f, false, false, &carry), 0u);
    EXPECT_EQ(SkyAmbientSteps(5.0f, 0.0f, 43.0f, true, true, &carry), 43u)
        << "a forced refresh hands all steps";
    EXPECT_EQ(SkyAmbientSteps(5.0f, 0.0f, 0.0f, true, false, &carry), 43u);
    EXPECT_EQ(SkyAmbientSteps(1.0f, 5.0f, 43.0f, true, false, &carry), 0u);

    EXPECT_EQ(SkyAmbientBlendSpan(true, 4.0f, 2.0f), 0.0f);
    EXPECT_EQ(SkyAmbientBlendSpan(false, 4.0f, 2.0f), 2.0f);
}

TEST(SkyNaturePlan, ReflectionDepth) {
    EXPECT_EQ(ReflectionDepthStep(1, 1u << 10, false, 0, false), E_REFLECTION_DEPTH::COPY);
    EXPECT_EQ(ReflectionDepthStep(0, 0, true, 0, false), E_REFLECTION_DEPTH::COPY);
    EXPECT_EQ(ReflectionDepthStep(0, 0, false, 1, true), E_REFLECTION_DEPTH::NOTHING);
    EXPECT_EQ(ReflectionDepthStep(1, 0, true, 1, true), E_REFLECTION_DEPTH::ALIAS);
    EXPECT_EQ(ReflectionDepthStep(1, 0, true, 0, true), E_REFLECTION_DEPTH::NOTHING);
    EXPECT_TRUE(IsDepthFamilyFormat(19));
    EXPECT_TRUE(IsDepthFamilyFormat(0x80 | 121));
    EXPECT_FALSE(IsDepthFamilyFormat(2)) << "the ocean's list has 2, the depth family does not";
}

} // namespace
} // namespace wexo::impl_qhgl
