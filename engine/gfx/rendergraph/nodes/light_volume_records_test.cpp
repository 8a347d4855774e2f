// The light propagation volume's records and choices against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/light_volume_records.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo::impl_qhgl {
namespace {

TEST(LightVolumeRecords, VolumeChoiceAndCascades) {
    EXPECT_EQ(ChooseLightVolume(true, false, false, false), E_LIGHT_VOLUME::STATIC);
    EXPECT_EQ(ChooseLightVolume(false, true, true, true), E_LIGHT_VOLUME::DYNAMIC)
        << "a static texture without its block is ignored and the dynamic path tried";
    EXPECT_EQ(ChooseLightVolume(false, true, false, true), E_LIGHT_VOLUME::NONE);
    EXPECT_EQ(ChooseLightVolume(false, true, true, false), E_LIGHT_VOLUME::NONE);
    EXPECT_EQ(LightVolumeCascadeCount(1.0f), 1u);
    EXPECT_EQ(LightVolumeCascadeCount(1.0001f), 2u);
    EXPECT_EQ(LightVolumeClearMask(0.0f), 1u);
    EXPECT_EQ(LightVolumeClearMask(0.5f), 0x19u);
}

TEST(LightVolumeRecords, TextureSetSteps) {
    const S_VOLUME_SET_SIZE held{32, 32, 16, 1};
    const S_VOLUME_SET_SIZE grown{64, 32, 16, 1};
    EXPECT_EQ(PlanVolumeSet(&held, held, false, false), E_VOLUME_SET_STEP::KEEP);
    EXPECT_EQ(PlanVolumeSet(&held, grown, true, true), E_VOLUME_SET_STEP::RELEASE_AND_MAKE);
    EXPECT_EQ(PlanVolumeSet(&held, S_VOLUME_SET_SIZE{32, 32, 16, 2}, false, true), E_VOLUME_SET_STEP::RELEASE)
        << "a cascade change releases the set even when none is wanted";
    EXPECT_EQ(PlanVolumeSet(nullptr, grown, true, true), E_VOLUME_SET_STEP::MAKE);
    EXPECT_EQ(PlanVolumeSet(nullptr, grown, true, false), E_VOLUME_SET_STEP::NONE);
}

TEST(LightVolumeRecords, InjectionAndPropagation) {
    S_LIGHT_VOLUME_PARAMETERS p{};
    p.lightScale = 2.0f;
    p.localLightScale = 3.0f;
    p.scatter = 0.5f;
    p.localScatter = 0.25f;
    p.displacement = 0.1f;
    p.injectionType = 2;
    p.occlusionAmp = 0.7f;
    p.reflectAmp = 0.0f;
    p.iterations = 6;
    p.fluxAmp = 1.5f;
    p.interpolateRange = 4.0f;
    p.peripheryFade = -1.0f;
    float projection[4][4] = {};
    projection[3][3] = 1.0f;
    const S_LIGHT_INJECTION_RECORD main = MakeInjectionRecord(p, projection, false);
    EXPECT_FLOAT_EQ(main.lightScale, 2.0f);
    EXPECT_FLOAT_EQ(main.scatter, 0.5f);
    EXPECT_EQ(main.one, 1);
    EXPECT_EQ(main.occlusion, 1);
    EXPECT_EQ(main.typed, 1);
    EXPECT_FLOAT_EQ(main.projection[3][3], 1.0f);
    const S_LIGHT_INJECTION_RECORD local = MakeInjectionRecord(p, projection, true);
    EXPECT_FLOAT_EQ(local.lightScale, 3.0f);
    EXPECT_FLOAT_EQ(local.scatter, 0.25f);

    const S_LIGHT_PROPAGATION_RECORD prop = MakePropagationRecord(p);
    EXPECT_EQ(prop.iterations, 6);
    EXPECT_EQ(prop.occlusion, 1);
    EXPECT_EQ(prop.reflect, 0);
    EXPECT_FLOAT_EQ(prop.interpolation, 1.0f);
    EXPECT_FLOAT_EQ(prop.peripheryFade, 0.0f);
    EXPECT_EQ(prop.peripheryCells, -1);
}

TEST(LightVolumeRecords, ReflectiveBatches) {
    EXPECT_EQ(MainReflectiveSlot(3, 7), 31u);
    EXPECT_EQ(LocalReflectiveSlot(2), 8u);

    std::uint32_t a = 0;
    std::uint32_t b = 0;
    ReflectiveCasterValues(4, 17.9f, &a, &b);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 17u);
    ReflectiveCasterValues(255, 1e9f, &a, &b);
    EXPECT_EQ(a, 256u);
    EXPECT_EQ(b, 255u);
    ReflectiveCasterValues(0, -3.0f, &a, &b);
    EXPECT_EQ(b, 0u);
    ReflectiveCasterValues(0, std::numeric_limits<float>::quiet_NaN(), &a, &b);
    EXPECT_EQ(b, 0u);

    EXPECT_EQ(ReflectiveFaceList(true, true, 5, 14), 13);
    EXPECT_EQ(ReflectiveFaceList(true, false, 5, 14), 11);
    EXPECT_EQ(ReflectiveFaceList(true, true, 5, 13), -1) << "beyond the entry's list count";
    EXPECT_EQ(ReflectiveFaceList(false, true, 0, 4), 3);
    EXPECT_EQ(ReflectiveFaceList(false, false, 0, 1), -1);

    EXPECT_FALSE(ReflectiveBatchFull(3, {4, 4, 4, 4}));
    EXPECT_TRUE(ReflectiveBatchFull(3, {4, 3, 4, 4})) << "the smallest array bounds the batch";
}

} // namespace
} // namespace wexo::impl_qhgl
