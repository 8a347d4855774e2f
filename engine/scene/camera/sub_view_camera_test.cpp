// Tests of the sub-view camera parameter copy: kept, conditional and limited parameters and the ground.
#include "engine/scene/camera/sub_view_camera.h"

#include <gtest/gtest.h>

#include <memory>

namespace wexo::impl_qhgl {
namespace {

class CGround final : public ISkylightGroundTable {
public:
    bool LookUpGroundRecord(const float position[4], float albedo[4], float* reflectance,
                            float* roughness) const override {
        if (position[0] > 100.0f) {
            return false; // out of the table
        }
        albedo[0] = albedo[1] = albedo[2] = 0.25f;
        *reflectance = 0.5f;
        *roughness = 0.75f;
        return true;
    }
};

TEST(SubViewCamera, CopiesWithExceptionsConditionsAndLimits) {
    auto main = std::make_unique<CWEXOCamera>();
    auto sub = std::make_unique<CWEXOCamera>();
    main->Params.Exposure = 3.0f;
    main->Params.Near = 0.1f;
    main->Params.FieldOfView = 1.0f;
    main->Params.ShadowCascade2RectWidth = 512;
    main->Params.RLREdgeFadeRange = 0.8f;
    main->Params.RenderResolutionRatio = 3.0f;
    main->Params.RadialBlurProcessType = 0;
    main->Params.RadialBlurAmount = 9.0f;
    main->Params.EffectLowResoRenderLevel = -1;
    main->Params.SkylightAmbientGroundReflectance = 0.1f;
    sub->Params.Near = 2.0f;
    sub->Params.FieldOfView = 0.5f;
    sub->Params.ShadowCascade2RectWidth = 64;
    sub->Params.RadialBlurAmount = 1.0f;
    sub->Params.EffectLowResoRenderLevel = 2;
    const float far[4] = {500, 0, 0, 1};
    CGround ground;
    CopySubViewCameraParameters(*sub, *main, &ground, far);
    EXPECT_EQ(sub->Params.Exposure, 3.0f);
    EXPECT_EQ(sub->Params.Near, 2.0f);
    EXPECT_EQ(sub->Params.FieldOfView, 0.5f);
    EXPECT_EQ(sub->Params.ShadowCascade2RectWidth, 64);
    EXPECT_EQ(sub->Params.RLREdgeFadeRange, 0.5f);
    EXPECT_EQ(sub->Params.RenderResolutionRatio, 2.0f);
    EXPECT_EQ(sub->Params.RadialBlurAmount, 1.0f);
    EXPECT_EQ(sub->Params.EffectLowResoRenderLevel, 2);
    EXPECT_EQ(sub->Params.SkylightAmbientGroundReflectance, 0.1f); // lookup failed: the copy stays

    main->Params.RLREdgeFadeRange = -1.0f;
    main->Params.RenderResolutionRatio = 0.0f;
    main->Params.RadialBlurProcessType = 1;
    const float near[4] = {5, 0, 5, 1};
    CopySubViewCameraParameters(*sub, *main, &ground, near);
    EXPECT_EQ(sub->Params.RLREdgeFadeRange, 0.0f);
    EXPECT_EQ(sub->Params.RenderResolutionRatio, 2.0f); // kept its own
    EXPECT_EQ(sub->Params.RadialBlurAmount, 9.0f);
    EXPECT_EQ(sub->Params.SkylightAmbientGroundReflectance, 0.5f);
    EXPECT_EQ(sub->Params.SkylightAmbientGroundAlbedo[2], 0.25f);
}

} // namespace
} // namespace wexo::impl_qhgl
