// The screen-space subsurface scattering node's values.
#include "engine/gfx/rendergraph/nodes/ssss_settings.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(SsssSettings, GateShaderValuesAndStencil) {
    EXPECT_TRUE(IsSsssAllowed(true, 0x4, 2));
    EXPECT_FALSE(IsSsssAllowed(true, 0x0, 2));
    EXPECT_TRUE(IsSsssAllowed(false, 0, 1)) << "renderer mode 1 runs without settings";
    EXPECT_FALSE(IsSsssAllowed(false, 0, 2));

    EXPECT_EQ(ComputeSsssShaderValues(1, 0).blurCollection, 1u);
    EXPECT_EQ(ComputeSsssShaderValues(2, 0).blurCollection, 3u);
    EXPECT_EQ(ComputeSsssShaderValues(3, 0).blurCollection, 0u);
    EXPECT_EQ(ComputeSsssShaderValues(0, 0).samplingCount, 1u);
    EXPECT_EQ(ComputeSsssShaderValues(0, 100).samplingCount, 39u);
    EXPECT_EQ(ComputeSsssShaderValues(0, 17).samplingCount, 17u);

    EXPECT_EQ(SsssStencilReadMask(1), 192u);
    EXPECT_FALSE(SsssLastPassWritesStencil(1));
    EXPECT_EQ(SsssStencilReadMask(0), 128u);
    EXPECT_TRUE(SsssLastPassWritesStencil(2));
}

TEST(SsssSettings, LightsAndTheirRecords) {
    EXPECT_TRUE(SsssAcceptsLight(0x0, 1)) << "mask 0 belongs to every group";
    EXPECT_TRUE(SsssAcceptsLight(0x1, 1));
    EXPECT_FALSE(SsssAcceptsLight(0x3, 1));
    EXPECT_FALSE(SsssAcceptsLight(0x1, 2));
    EXPECT_TRUE(SsssAcceptsLight(0x4, 3));
    EXPECT_EQ(SsssLightModeWord(7), 2u);
    EXPECT_EQ(SsssLightModeWord(3), 1u);
    EXPECT_TRUE(SsssClearsShadowKind(2));
    EXPECT_TRUE(SsssClearsShadowKind(5));
    EXPECT_FALSE(SsssClearsShadowKind(1));
    EXPECT_FALSE(SsssClearsShadowKind(6));
}

} // namespace
} // namespace wexo::impl_qhgl
