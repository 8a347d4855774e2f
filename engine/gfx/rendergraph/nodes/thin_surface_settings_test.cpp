// The thin-surface BSDF preparation node's settings with their fallbacks and its mip weights.
#include "engine/gfx/rendergraph/nodes/thin_surface_settings.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(ThinSurfaceSettings, FallbacksAndDeferrals) {
    S_THIN_SURFACE_SETTINGS s = ResolveThinSurfaceSettings(0, 2, nullptr);
    EXPECT_TRUE(s.fullSize);
    EXPECT_EQ(s.filterType, 1u);
    EXPECT_EQ(s.filterSize, 2u);
    EXPECT_EQ(s.filterValue, 25.0f);
    EXPECT_EQ(s.depthFilterType, 2);
    EXPECT_FALSE(ResolveThinSurfaceSettings(3, 0, nullptr).fullSize);
    EXPECT_TRUE(ResolveThinSurfaceSettings(-1, 0, nullptr).fullSize) << "deferred without settings";
    EXPECT_EQ(ResolveThinSurfaceSettings(0, -1, nullptr).depthFilterType, 1);

    const S_THIN_SURFACE_VIEW_SETTINGS view{0, 3, 64, 10.0f, 0};
    s = ResolveThinSurfaceSettings(-1, -1, &view);
    EXPECT_TRUE(s.fullSize) << "resolution -1 with the settings' 0";
    EXPECT_EQ(s.filterType, 3u);
    EXPECT_EQ(s.filterSize, 64u);
    EXPECT_EQ(s.depthFilterType, 0);
    const S_THIN_SURFACE_VIEW_SETTINGS reduced{2, 1, 2, 25.0f, 1};
    EXPECT_FALSE(ResolveThinSurfaceSettings(-1, 0, &reduced).fullSize);
    EXPECT_TRUE(ResolveThinSurfaceSettings(0, 0, &reduced).fullSize) << "the camera's own choice wins";
}

TEST(ThinSurfaceSettings, MipWeights) {
    EXPECT_EQ(ThinSurfaceMipWeights(5), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ThinSurfaceMipWeights(1), (std::vector<float>{0.0f}));
    EXPECT_TRUE(ThinSurfaceMipWeights(0).empty());
}

} // namespace
} // namespace wexo::impl_qhgl
