// Tests of the "CommonViewSetting" kind: creation writes the registered record with its conversions, and the
// settings copy maps an override record.
#include "engine/gfx/view/common_view_setting.h"

#include <gtest/gtest.h>

#include "engine/gfx/view/view_test_support.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

TEST(CommonViewSetting, CreationStoresCreationDefaultsNotConstructionValues) {
    test::S_ViewEngine k;
    const S_COMMON_VIEW_SETTING constructed;
    EXPECT_EQ(static_cast<std::uint32_t>(constructed.VisiblityFlag), 0xF1FBFFFFu);
    EXPECT_EQ(constructed.FlagEX2, 15u);
    CObject* made = k.Make(kCommonViewSettingTypeHash, {});
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->m_instance, nullptr);
    EXPECT_TRUE(made->IsBuildComplete());
    const S_COMMON_VIEW_SETTING& s = k.Registered()->Settings();
    EXPECT_EQ(s.VisiblityFlag, 0x7FFFFFFF);
    EXPECT_EQ(s.FlagEX2, 1u);
    EXPECT_EQ(s.EffectLowResoRenderLevel, 0xFFFFFFFFu);
    EXPECT_EQ(s.ForceSpecialAlphaLightGroup, -1);
    EXPECT_EQ(s.OverrideWords[2], -1);
    EXPECT_EQ(s.CheckLocationForcesetID, 0);
    EXPECT_EQ(s.TerrainParallaxShowType, 3);
    EXPECT_FLOAT_EQ(s.AdhocGlossiness, 0.85f);
    made->Release(nullptr, &k.engine);
    EXPECT_EQ(k.Registered()->Settings().VisiblityFlag, 0x7FFFFFFF) << "release keeps the record";
}

TEST(CommonViewSetting, ConversionsAndReplacement) {
    test::S_ViewEngine k;
    const std::int32_t maxSdf = -5;
    const std::int32_t poly = 0;
    const std::int32_t grid[2] = {3, 7};
    const std::int32_t force = 300;
    const std::uint32_t flagEx2 = 0x40;
    const std::uint32_t visibility = 0x12;
    const float clip[6] = {1, 2, 3, 4, 5, 6};
    CObject* first =
        k.Make(kCommonViewSettingTypeHash,
               {Record("MaxSDFNum", 0x4000001u, &maxSdf), Record("ClusterMaxPolyLightNum", 0x4000001u, &poly),
                Record("Grid", 0x4000002u, grid), Record("ForceSpecialAlphaLightGroup", 0x4000001u, &force),
                Record("FlagEX2", 0x5000001u, &flagEx2), Record("VisiblityFlag", 0x4000001u, &visibility),
                Record("ClipPlanes", 0x8000006u, clip),
                // An ignored parameter is accepted and changes nothing.
                Record("PreviewMoonAge", 0x8000001u, &clip[0])});
    ASSERT_NE(first, nullptr);
    const S_COMMON_VIEW_SETTING& s = k.Registered()->Settings();
    EXPECT_EQ(s.MaxSDFNum, -1);
    EXPECT_EQ(s.ClusterMaxPolyLightNum, 0);
    EXPECT_EQ(s.Grid[0], 3.0f);
    EXPECT_EQ(s.Grid[1], 7.0f);
    EXPECT_EQ(static_cast<std::uint8_t>(s.ForceSpecialAlphaLightGroup), 44u);
    EXPECT_EQ(s.FlagEX2, 0x41u);
    EXPECT_EQ(s.ClipPlanes[5], 6.0f);

    // A second creation replaces everything, defaults included.
    CObject* second = k.Make(kCommonViewSettingTypeHash, {});
    EXPECT_EQ(s.VisiblityFlag, 0x7FFFFFFF);
    EXPECT_EQ(s.Grid[0], 0.0f);
    EXPECT_EQ(s.MaxSDFNum, -1);
    EXPECT_EQ(s.ClipPlanes[5], 0.0f);
    first->Release(nullptr, &k.engine);
    second->Release(nullptr, &k.engine);
}

TEST(CommonViewSetting, OverrideRecordMapping) {
    S_COMMON_VIEW_SETTING source;
    source.VisiblityFlag = 0;
    source.SelectedObjectsVisiblityFlag = 0;
    source.FlagEX = 0;
    source.FlagEX2 = 0;
    source.HeightFogType = 3;
    source.AdditionalViewMask = 0x10;
    S_COMMON_VIEW_SETTING copy;
    CopyCommonViewSettings(&copy, nullptr, nullptr, &source, nullptr);
    EXPECT_EQ(copy.HeightFogType, 3) << "no record: a plain copy";

    S_VIEW_OVERRIDE_RECORD record = MakeInitialOverrideRecord();
    record.Flags = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 23);
    record.Flags2 = (1u << 1) | (1u << 4);
    record.AlphaStorageType = 2;
    record.SelectedBit29 = 1;
    record.FrustumViewCullingType = 4;
    record.AdditionalViewMask = 0x3;
    record.FlagEX2Bit5 = 1;
    CopyCommonViewSettings(&copy, nullptr, nullptr, &source, &record);
    const auto visibility = static_cast<std::uint32_t>(copy.VisiblityFlag);
    EXPECT_EQ(visibility, (1u << 0) | (1u << 11) | (1u << 26));
    EXPECT_EQ(copy.SelectedObjectsVisiblityFlag, (1u << 18) | (1u << 29));
    EXPECT_EQ(copy.FlagEX, (1u << 16) | (1u << 0)) << "bit 13 clear turns FlagEX bit 16 on";
    EXPECT_EQ(copy.FlagEX2, 1u << 5);
    EXPECT_EQ(copy.LocalAmbSpecShowType, 1);
    EXPECT_EQ(copy.DecalShowType, 0);
    EXPECT_EQ(copy.HeightFogType, 2) << "bit 14 clear lowers the fog type";
    EXPECT_EQ(copy.AlphaStorageType, 2);
    EXPECT_EQ(copy.FrustumViewCullingType, 4u);
    EXPECT_EQ(copy.AdditionalViewMask, 0x13u);
    EXPECT_EQ(copy.OverrideWords[0], -1);

    record.Flags = (1u << 13) | (1u << 14);
    record.AlphaStorageType = 7;
    record.SelectedBit29 = 5;
    record.FrustumViewCullingType = -1;
    source.FlagEX = 1u << 16;
    source.FrustumViewCullingType = 9;
    CopyCommonViewSettings(&copy, nullptr, nullptr, &source, &record);
    EXPECT_EQ(copy.FlagEX & (1u << 16), 0u) << "bit 13 set clears it";
    EXPECT_EQ(copy.HeightFogType, 3);
    EXPECT_EQ(copy.AlphaStorageType, 1) << "selector 7 leaves the value";
    EXPECT_EQ(copy.SelectedObjectsVisiblityFlag & (1u << 29), 0u);
    EXPECT_EQ(copy.FrustumViewCullingType, 9u);
}

class CLocation final : public ILocationCameraObject {
public:
    S_LOCATION_QUERY query{};
    int selected = 0;
    void* SelectCamera(const S_LOCATION_QUERY& q, void*) override {
        query = q;
        return &selected;
    }
    void ReportFieldOfView(void*, float* fieldOfView) override { *fieldOfView = 0.5f; }
};

class CLight final : public ILocationLight {
public:
    ILocationLight* DeriveForLocation(const S_LOCATION_QUERY&, const CWEXOCamera&, void*) override {
        return this;
    }
};

TEST(LocationSettings, LocationCameraOnlyWhenTheSettingsAskForIt) {
    S_COMMON_VIEW_SETTING settings;
    settings.VisiblityFlag &= ~(1 << 26);
    settings.CheckLocationForcesetID = -1;
    CWEXOCamera camera;
    camera.Eye = {1.0f, 2.0f, 3.0f, 0.0f};
    camera.NearDistance = 5.0f;
    camera.FarDistance = 50.0f;
    CLocation location;
    float fov = 0.0f;
    EXPECT_EQ(CCommonViewSettingObjectTypeInfo::SelectLocationCamera(settings, nullptr, &location, camera,
                                                                     nullptr, &fov),
              &location);
    settings.CheckLocationForcesetID = 4;
    EXPECT_EQ(CCommonViewSettingObjectTypeInfo::SelectLocationCamera(settings, nullptr, &location, camera,
                                                                     nullptr, &fov),
              &location.selected);
    EXPECT_EQ(fov, 0.5f);
    EXPECT_EQ(location.query.position[3], 1.0f);
    EXPECT_EQ(location.query.nearDistance, -1.0f) << "no location type: no distances";
    EXPECT_EQ(location.query.forcesetId, 4);
    settings.CheckLocationType = 1;
    CCommonViewSettingObjectTypeInfo::SelectLocationCamera(settings, nullptr, &location, camera, nullptr,
                                                           nullptr);
    EXPECT_EQ(location.query.farDistance, 50.0f);

    CLight light;
    EXPECT_EQ(
        CCommonViewSettingObjectTypeInfo::DeriveLocationLight(settings, nullptr, &light, nullptr, nullptr),
        &light)
        << "no View frame to derive for";
}

} // namespace
} // namespace wexo::impl_qhgl
