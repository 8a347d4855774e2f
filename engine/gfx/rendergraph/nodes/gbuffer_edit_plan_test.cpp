// The "GBufferEdit" node's decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/gbuffer_edit_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(GBufferEditPlan, PassSelectionConsumesRequests) {
    S_GBUFFER_EDIT_INPUT in{};
    in.decalShader = in.snowShader = in.screenMapShader = in.screenMapTexture = true;
    std::uint32_t flags = 0;
    S_GBUFFER_EDIT_PASSES p = SelectGBufferEditPasses(in, &flags);
    EXPECT_FALSE(p.Any()) << "draw type 0 without a request, no snow and no screen-map flag";

    flags = kEditRequestDecalsFirst | kEditSecondDecalSet | kEditRequestDecalsOther | (1u << 31);
    in.snowAmount = 0.5f;
    in.snowBlurSamples = 1;
    in.drawFlag = 2;
    in.screenMapEnabled = true;
    p = SelectGBufferEditPasses(in, &flags);
    EXPECT_TRUE(p.decal);
    EXPECT_TRUE(p.snow);
    EXPECT_TRUE(p.screenMap);
    EXPECT_TRUE(p.secondDecalSet);
    EXPECT_EQ(flags, kEditRequestDecalsOther | (1u << 31)) << "bits 7 and 8 are consumed";

    in.snowBlurSamples = 0;
    in.screenMapEnabled = false;
    flags = kEditRequestDecalsFirst;
    p = SelectGBufferEditPasses(in, &flags);
    EXPECT_FALSE(p.snow) << "no blur samples: no snow";
    EXPECT_FALSE(p.screenMap) << "flag bit 1 needs the object enabled";

    in.drawType = 1;
    in.snowBlurSamples = 4;
    in.drawFlag = 1;
    flags = kEditRequestDecalsFirst;
    p = SelectGBufferEditPasses(in, &flags);
    EXPECT_FALSE(p.decal) << "draw type 1 answers bit 9 only";
    EXPECT_FALSE(p.snow);
    EXPECT_FALSE(p.screenMap);
    flags = kEditRequestDecalsOther;
    EXPECT_TRUE(SelectGBufferEditPasses(in, &flags).decal);
}

TEST(GBufferEditPlan, StencilsAndGroups) {
    EXPECT_EQ(GBufferEditGroupCount(1), 4u);
    EXPECT_EQ(GBufferEditGroupCount(0), 7u);
    S_EDIT_STENCIL s = DecalPassStencil(4, 1, 0);
    EXPECT_EQ(s.reference, 4u);
    EXPECT_EQ(s.readMask, 0x2Fu);
    s = DecalPassStencil(4, 0, 1);
    EXPECT_EQ(s.reference, 0x84u) << "the second decal set tests bit 7";
    EXPECT_EQ(s.readMask, 255u);
    EXPECT_EQ(SnowPassStencil(2, 1).readMask, 0x0Fu);
    EXPECT_EQ(SnowPassStencil(2, 2).readMask, 0x7Fu);
    EXPECT_EQ(ScreenMapStencil(3, 2).reference, 0x53u);
    EXPECT_EQ(ScreenMapStencil(3, 1).reference, 3u);
}

TEST(GBufferEditPlan, Copies) {
    EXPECT_EQ(DecalPassCopy(1, 0, false, true), E_EDIT_COPY::GBUFFER_TO_EDIT_BIT5);
    EXPECT_EQ(DecalPassCopy(0, 0, false, true), E_EDIT_COPY::NONE);
    EXPECT_EQ(DecalPassCopy(0, 2, false, true), E_EDIT_COPY::EDIT_TO_GBUFFER_BIT7);
    EXPECT_EQ(DecalPassCopy(1, 1, true, true), E_EDIT_COPY::NONE) << "the same target: no copy";
    EXPECT_EQ(DecalPassCopy(1, 1, false, false), E_EDIT_COPY::NONE);
    EXPECT_TRUE(CopyEditsBackAfterDecals(true, false, 0, false));
    EXPECT_FALSE(CopyEditsBackAfterDecals(true, true, 0, false));
    EXPECT_FALSE(CopyEditsBackAfterDecals(true, false, 1, false));
    EXPECT_FALSE(CopyEditsBackAfterDecals(true, false, 0, true));
}

TEST(GBufferEditPlan, DerivedValues) {
    EXPECT_EQ(DecalSwitchMask(0x7u << 17, 1), 7u);
    EXPECT_EQ(DecalSwitchMask(0x7u << 17, 0), 3u);

    float d[3];
    EditViewDirection({1, 1, 1}, {1, 1, 4}, d);
    EXPECT_FLOAT_EQ(d[2], 1.0f);
    EditViewDirection({1, 1, 1}, {1, 1, 1}, d);
    EXPECT_FLOAT_EQ(d[0], 1.0f);

    SnowDirection({0, 0, 0, 1}, d);
    EXPECT_FLOAT_EQ(d[2], 1.0f);
    const float h = std::sqrt(0.5f);
    SnowDirection({h, 0, 0, h}, d); // 90 degrees about x: (0, 0, 1) goes to (0, -1, 0)
    EXPECT_NEAR(d[0], 0.0f, 1e-6f);
    EXPECT_NEAR(d[1], -1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    SnowDirection({0, 0, 0, 0}, d);
    EXPECT_NEAR(d[2], 1.0f, 1e-6f) << "a zero quaternion leaves the direction up the z axis";

    EXPECT_FLOAT_EQ(ScreenMapWaterLevel(20.0f), -480.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
