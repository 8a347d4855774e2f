// Tests of the camera parameter block: published layouts, defaults and the scene-parameter copy.
#include "engine/scene/camera/camera_parameter_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string_view>

#include "engine/core/hash.h"
#include "engine/framework/property.h"

namespace wexo::impl_qhgl {
namespace {

const S_CAMERA_BLOCK_FIELD* FindField(std::span<const S_CAMERA_BLOCK_FIELD> layout, std::string_view name) {
    for (const S_CAMERA_BLOCK_FIELD& field : layout) {
        if (name == field.name) {
            return &field;
        }
    }
    return nullptr;
}

TEST(CameraParameterBlock, LayoutsPublishDistinctWellFormedFields) {
    struct Case {
        const char* kind;
        std::span<const S_CAMERA_BLOCK_FIELD> layout;
        std::size_t count;
    };
    for (const Case& c : {Case{"Ortho", GetOrthoBlockLayout(), 998},
                          Case{"Perspective", GetPerspectiveBlockLayout(), 1003}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(c.layout.size(), c.count);
        std::set<std::string_view> names;
        std::set<u32> hashes;
        std::set<u32> offsets;
        std::vector<bool> covered(sizeof(CameraParameterBlock), false);
        for (const S_CAMERA_BLOCK_FIELD& field : c.layout) {
            SCOPED_TRACE(field.name);
            EXPECT_EQ(field.nameHash, qhgl::ComputeNameHash(field.name));
            EXPECT_TRUE(names.insert(field.name).second);
            EXPECT_TRUE(hashes.insert(field.nameHash).second);
            EXPECT_TRUE(offsets.insert(field.blockOffset).second);
            EXPECT_NE(field.typeCode & kPropertyOffsetBit, 0u);
            const std::uint64_t size = GetPropertyValueSize(field.typeCode & ~kPropertyOffsetBit);
            ASSERT_LE(field.blockOffset + size, sizeof(CameraParameterBlock));
            // No two published fields overlap.
            for (std::uint64_t i = 0; i < size; ++i) {
                EXPECT_FALSE(covered[field.blockOffset + i]);
                covered[field.blockOffset + i] = true;
            }
        }
    }
}

TEST(CameraParameterBlock, KindsDifferInTheirPublishedRuns) {
    const auto ortho = GetOrthoBlockLayout();
    const auto perspective = GetPerspectiveBlockLayout();
    EXPECT_STREQ(ortho[3].name, "Width");
    EXPECT_STREQ(ortho[5].name, "Scale");
    EXPECT_STREQ(perspective[3].name, "FieldOfView");
    EXPECT_STREQ(perspective[4].name, "Aspect");
    EXPECT_STREQ(perspective[936].name, "EffectLowResoScale1");
    EXPECT_STREQ(perspective[958].name, "EffectMixResoThreshold1");
    EXPECT_EQ(FindField(ortho, "FieldOfView"), nullptr);
    EXPECT_EQ(FindField(ortho, "EffectMixResoThreshold3"), nullptr);
    EXPECT_EQ(FindField(perspective, "Width"), nullptr);
    // Same field, shifted index: -1 from Roll to Ortho 936, +2 up to Ortho 955, +5 to the end.
    for (std::size_t i = 0; i < ortho.size(); ++i) {
        const std::size_t expected = i < 3      ? i
                                     : i < 6    ? SIZE_MAX
                                     : i <= 936 ? i - 1
                                     : i <= 955 ? i + 2
                                                : i + 5;
        if (expected != SIZE_MAX) {
            EXPECT_STREQ(perspective[expected].name, ortho[i].name) << i;
        }
    }
    // Properties only the creation list publishes are absent from both layouts.
    EXPECT_EQ(FindField(ortho, "SilhouetteFade"), nullptr);
    EXPECT_EQ(FindField(perspective, "LensSimulationColorCorrectionLut1"), nullptr);
    EXPECT_EQ(FindField(perspective, "AuxFlag"), nullptr);
    const S_CAMERA_BLOCK_FIELD* mask = FindField(ortho, "StatisticalOceanWaveAndBubbleMaskMapID");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->typeCode, 0x84000001u);
}

TEST(CameraParameterBlock, DefaultsOfAFreshBlock) {
    CameraParameterBlock block;
    std::memset(&block, 0xCD, sizeof(block));
    SetCameraParameterDefaults(block);
    for (float value : {block.FocalLength, block.Near, block.Far, block.Roll, block.Aperture,
                        block.FieldOfView, block.Aspect, block.Width, block.Height, block.Scale}) {
        EXPECT_EQ(value, 0.0f);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(block.WorldPosition[i], 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block.WorldQuaternion[i], 0.0f);
    }
    EXPECT_EQ(block.VideoFrames, 0xFFFFFFFFu);
    EXPECT_EQ(block.FPS, 60u);
    EXPECT_EQ(block.OptionFlags, 1u);
    EXPECT_EQ(block.StateFlags, 0u);
    EXPECT_FALSE(block.AuxFlag);
    EXPECT_EQ(block.ViewportX, 0.0f);
    EXPECT_EQ(block.ViewportY, 0.0f);
    EXPECT_EQ(block.ViewportWidth, 1.0f);
    EXPECT_EQ(block.ViewportHeight, 1.0f);
    EXPECT_EQ(block.Exposure, 1.0f);
    EXPECT_EQ(block.Gamma, 2.2f);
    EXPECT_EQ(block.StarLines, 4);
    EXPECT_EQ(block.SkylightDateTime, -1.0f);
    EXPECT_EQ(block.SkylightSunLightHueSaturation[1], 0.18701999f);
    EXPECT_EQ(block.SkylightMoonColorTemperature, 6500);
    EXPECT_EQ(block.EffectRenderLevelTableIsEnableDependsAppSetting, 1u);
    // Unpublished fields of each kind still hold their defaults.
    EXPECT_EQ(block.EffectLowResoScale1, 0.5f);
}

TEST(CameraParameterBlock, WritingThroughADescriptorStaysInsideItsField) {
    CameraParameterBlock block;
    SetCameraParameterDefaults(block);
    const float length = block.LightShaftLength;
    const S_CAMERA_BLOCK_FIELD* color = FindField(GetPerspectiveBlockLayout(), "LightShaftColor");
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->typeCode, 0x88000003u);
    const float value[3] = {0.25f, 0.5f, 0.75f};
    std::memcpy(reinterpret_cast<unsigned char*>(&block) + color->blockOffset, value, sizeof(value));
    EXPECT_EQ(block.LightShaftColor[0], 0.25f);
    EXPECT_EQ(block.LightShaftColor[2], 0.75f);
    EXPECT_EQ(block.LightShaftLength, length);
}

TEST(CameraParameterBlock, ClearSavedParametersZeroesEverything) {
    CameraParameterBlock saved;
    SetCameraParameterDefaults(saved);
    saved.AuxFlag = true;
    ClearSavedParameters(saved);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&saved);
    for (std::size_t i = 0; i < sizeof(saved); ++i) {
        ASSERT_EQ(bytes[i], 0u) << i;
    }
}

class GroundTable final : public ISkylightGroundTable {
public:
    bool answer = false;
    mutable float seenX = 0.0f;
    bool LookUpGroundRecord(const float position[4], float albedo[4], float* reflectance,
                            float* linearRoughness) const override {
        seenX = position[0];
        if (!answer) {
            return false;
        }
        albedo[0] = 0.1f;
        albedo[1] = 0.2f;
        albedo[2] = 0.3f;
        albedo[3] = 1.0f;
        *reflectance = 0.4f;
        *linearRoughness = 0.5f;
        return true;
    }
};

class CopySceneParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCameraParameterDefaults(source);
        SetCameraParameterDefaults(destination);
    }
    void Copy(const ISkylightGroundTable* table = nullptr) {
        const float position[4] = {7.0f, 0.0f, 3.0f, 1.0f};
        CopySceneParameters(destination, source, table, position);
    }
    CameraParameterBlock source;
    CameraParameterBlock destination;
};

TEST_F(CopySceneParametersTest, CopiesTheLookAndKeepsLensPlacementAndOwnWords) {
    source.Exposure = 3.0f;
    source.SkylightCloudy = 0.9f;
    source.FocalLength = 50.0f;
    source.TimeOfDay = 12.0f;
    source.WorldQuaternion[3] = 1.0f;
    source.ViewportWidth = 0.5f;
    source.OptionFlags = 0;
    source.AuxWord2 = 9;
    source.RadialBlurProcessType = 2;
    destination.FocalLength = 35.0f;
    destination.TimeOfDay = 6.0f;
    Copy();
    EXPECT_EQ(destination.Exposure, 3.0f);
    EXPECT_EQ(destination.SkylightCloudy, 0.9f);
    EXPECT_EQ(destination.FocalLength, 35.0f);
    EXPECT_EQ(destination.TimeOfDay, 6.0f);
    EXPECT_EQ(destination.WorldQuaternion[3], 0.0f);
    EXPECT_EQ(destination.ViewportWidth, 1.0f);
    EXPECT_EQ(destination.OptionFlags, 1u);
    EXPECT_EQ(destination.AuxWord2, 0u);
    EXPECT_EQ(destination.RadialBlurProcessType, 0);
}

TEST_F(CopySceneParametersTest, RequestsAreTakenOverOnlyWhenTheSourceCarriesOne) {
    for (s32 processType : {-1, 0, 1}) {
        SetUp();
        source.RadialBlurProcessType = processType;
        source.RadialBlurAmount = 0.8f;
        source.RadialBlurSampleNum = 32;
        destination.RadialBlurAmount = 0.1f;
        destination.RadialBlurSampleNum = 8;
        Copy();
        EXPECT_EQ(destination.RadialBlurAmount, processType > 0 ? 0.8f : 0.1f) << processType;
        EXPECT_EQ(destination.RadialBlurSampleNum, processType > 0 ? 32 : 8);
    }
    SetUp();
    source.LightGroupSaturationFade = 0.3f;
    destination.LightGroupSaturationFade = 0.6f;
    Copy();
    EXPECT_EQ(destination.LightGroupSaturationFade, 0.6f);
    source.LightGroupSaturationFadeTargetGroupMask = 4;
    Copy();
    EXPECT_EQ(destination.LightGroupSaturationFade, 0.3f);
    EXPECT_EQ(destination.LightGroupSaturationFadeTargetGroupMask, 4u);

    SetUp();
    source.EffectLowResoRenderLevel = -1;
    destination.EffectLowResoRenderLevel = 2;
    Copy();
    EXPECT_EQ(destination.EffectLowResoRenderLevel, 2);
    source.EffectLowResoRenderLevel = 0;
    Copy();
    EXPECT_EQ(destination.EffectLowResoRenderLevel, 0);
}

TEST_F(CopySceneParametersTest, AppSettingTablesStayWithTheDestination) {
    source.EffectRenderLevelTable0 = 5;
    source.EffectLowResoCustomFlags1 = 6;
    destination.EffectRenderLevelTable0 = 1;
    destination.EffectLowResoCustomFlags1 = 2;
    destination.EffectRenderLevelTableIsEnableDependsAppSetting = 0;
    Copy();
    EXPECT_EQ(destination.EffectRenderLevelTableIsEnableDependsAppSetting, 1u);
    EXPECT_EQ(destination.EffectRenderLevelTable0, 1u);
    source.EffectRenderLevelTableIsEnableDependsAppSetting = 0;
    source.EffectLowResoCustomFlagsIsEnableDependsAppSetting = 0;
    Copy();
    EXPECT_EQ(destination.EffectRenderLevelTable0, 5u);
    EXPECT_EQ(destination.EffectLowResoCustomFlags1, 6u);
}

TEST_F(CopySceneParametersTest, ClampedValues) {
    struct Case {
        float sourceValue;
        float expected;
    };
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{0.7f, 0.5f}, Case{0.5f, 0.5f}, Case{0.2f, 0.2f}}) {
        source.RLREdgeFadeRange = c.sourceValue;
        Copy();
        EXPECT_EQ(destination.RLREdgeFadeRange, c.expected) << c.sourceValue;
    }
    for (const Case& c : {Case{0.0f, 1.25f}, Case{-2.0f, 1.25f}, Case{3.5f, 2.0f}, Case{0.75f, 0.75f}}) {
        destination.RenderResolutionRatio = 1.25f;
        source.RenderResolutionRatio = c.sourceValue;
        Copy();
        EXPECT_EQ(destination.RenderResolutionRatio, c.expected) << c.sourceValue;
    }
}

TEST_F(CopySceneParametersTest, GroundComesFromTheTableWhereItAnswers) {
    source.SkylightAmbientGroundAlbedo[0] = 0.9f;
    source.SkylightAmbientGroundReflectance = 0.8f;
    GroundTable table;
    Copy(&table);
    EXPECT_EQ(table.seenX, 7.0f);
    EXPECT_EQ(destination.SkylightAmbientGroundAlbedo[0], 0.9f);
    EXPECT_EQ(destination.SkylightAmbientGroundReflectance, 0.8f);
    table.answer = true;
    Copy(&table);
    EXPECT_EQ(destination.SkylightAmbientGroundAlbedo[0], 0.1f);
    EXPECT_EQ(destination.SkylightAmbientGroundAlbedo[2], 0.3f);
    EXPECT_EQ(destination.SkylightAmbientGroundReflectance, 0.4f);
    EXPECT_EQ(destination.SkylightAmbientGroundLinearRoughness, 0.5f);
}

} // namespace
} // namespace wexo::impl_qhgl
