// Tests of the camera property lists and the enumeration window.
#include "engine/scene/camera/camera_property_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "engine/core/hash.h"
#include "engine/scene/camera/camera_object.h"

namespace wexo::impl_qhgl {
namespace {

std::size_t IndexOf(std::span<const S_CAMERA_PROPERTY> list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (name == list[i].name) {
            return i;
        }
    }
    return SIZE_MAX;
}

TEST(CameraPropertyList, SizesPositionsAndTypeCounts) {
    const auto ortho = GetCameraPropertyList(false);
    const auto persp = GetCameraPropertyList(true);
    ASSERT_EQ(ortho.size(), 1091u);
    ASSERT_EQ(persp.size(), 1096u);
    struct Case {
        const char* name;
        std::size_t orthoIndex;
        std::size_t perspectiveIndex;
    };
    for (const Case& c :
         {Case{"WorldPosition", 0, 0}, Case{"WorldQuaternion", 1, 1}, Case{"FocalLength", 2, 2},
          Case{"Far", 4, 4}, Case{"Width", 5, SIZE_MAX}, Case{"Scale", 7, SIZE_MAX},
          Case{"FieldOfView", SIZE_MAX, 5}, Case{"Aspect", SIZE_MAX, 6}, Case{"Roll", 8, 7},
          Case{"ListContainerObjectNameHash", 28, 27}, Case{"LumiMax", 89, 88}, Case{"EdgeThickness", 90, 89},
          Case{"ShadowLightSize", 130, 129}, Case{"FrameCaptureTarget", 998, SIZE_MAX},
          Case{"EffectLowResoScale1", SIZE_MAX, 1012}, Case{"EffectMixResoThreshold1", SIZE_MAX, 1036},
          Case{"SDFTerrainHeightMap", SIZE_MAX, 1039}, Case{"LocalLightFlickerScale", 1085, 1090},
          Case{"LensSimulationColorCorrectionIntensity", 1090, 1095}}) {
        if (c.orthoIndex != SIZE_MAX) {
            EXPECT_EQ(IndexOf(ortho, c.name), c.orthoIndex) << c.name;
        }
        if (c.perspectiveIndex != SIZE_MAX) {
            EXPECT_EQ(IndexOf(persp, c.name), c.perspectiveIndex) << c.name;
        }
    }
    EXPECT_EQ(IndexOf(ortho, "FieldOfView"), SIZE_MAX);
    EXPECT_EQ(IndexOf(persp, "Width"), SIZE_MAX);
    EXPECT_EQ(IndexOf(ortho, "VideoFrames"), SIZE_MAX);
    EXPECT_EQ(IndexOf(ortho, "StatisticalOceanSurfaceTextureSpeedZ"),
              IndexOf(ortho, "StatisticalOceanSurfaceTextureSpeedX") + 1);

    for (const auto& [list, floats] : {std::pair{ortho, 762}, std::pair{persp, 767}}) {
        std::map<u32, int> counts;
        std::set<std::string_view> names;
        std::set<u32> hashes;
        for (const S_CAMERA_PROPERTY& p : list) {
            ++counts[p.typeCode];
            EXPECT_TRUE(names.insert(p.name).second) << p.name;
            EXPECT_TRUE(hashes.insert(p.nameHash).second) << p.name;
            EXPECT_EQ(p.nameHash, qhgl::ComputeNameHash(p.name));
        }
        EXPECT_EQ(counts[0x08000001u], floats);
        EXPECT_EQ(counts[0x08000002u], 10);
        EXPECT_EQ(counts[0x08000003u], 50);
        EXPECT_EQ(counts[0x08000004u], 18);
        EXPECT_EQ(counts[0x04000001u], 127);
        EXPECT_EQ(counts[0x05000001u], 123);
        EXPECT_EQ(counts[0x05000004u], 1);
    }
    const S_CAMERA_PROPERTY& mask = ortho[IndexOf(ortho, "StatisticalOceanWaveAndBubbleMaskMapID")];
    EXPECT_EQ(mask.typeCode, 0x05000001u);
    EXPECT_EQ(ortho[IndexOf(ortho, "LightShaftColor")].typeCode, 0x08000003u);
    const S_CAMERA_PROPERTY& silhouette = ortho[IndexOf(ortho, "SilhouetteFade")];
    EXPECT_EQ(silhouette.target, CAMERA_PROPERTY_BLOCK_FIELD);
    EXPECT_EQ(silhouette.blockOffset, offsetof(CameraParameterBlock, SilhouetteFade));
    EXPECT_EQ(ortho[IndexOf(ortho, "FilmicTonemapWeight")].target, CAMERA_PROPERTY_ACCEPTED);
    EXPECT_EQ(ortho[IndexOf(ortho, "CloudDecalMap")].target, CAMERA_PROPERTY_OBJECT_NAME);
}

TEST(CameraPropertyList, EnumerationWindow) {
    S_PROPERTY_DESCRIPTOR out[5];
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(EnumerateCameraProperties(false, out, 0, 0), 0u);
    EXPECT_EQ(out[0].typeCode, 0x5A5A5A5Au);
    ASSERT_EQ(EnumerateCameraProperties(false, out, 3, 0), 3u);
    EXPECT_STREQ(out[0].name, "WorldPosition");
    EXPECT_EQ(out[0].typeCode, 0x08000003u);
    EXPECT_EQ(out[1].typeCode, 0x08000004u);
    EXPECT_STREQ(out[2].name, "FocalLength");
    EXPECT_EQ(out[2].offsetOrType, reinterpret_cast<std::uintptr_t>(kEmptyAnnotation));
    ASSERT_EQ(EnumerateCameraProperties(false, out, 5, 1089), 2u);
    EXPECT_STREQ(out[0].name, "LensSimulationColorCorrectionInterpolationRate");
    EXPECT_STREQ(out[1].name, "LensSimulationColorCorrectionIntensity");
    EXPECT_EQ(EnumerateCameraProperties(false, out, 5, 1091), 0u);
    EXPECT_EQ(EnumerateCameraProperties(true, out, 5, 1094), 2u);
    EXPECT_EQ(EnumerateCameraProperties(true, out, 5, 1096), 0u);
    EXPECT_EQ(EnumerateCameraProperties(true, out, 5, 0xFFFFFFFFu), 0u);

    // Layout records carry the field's offset from the start of the camera object.
    ASSERT_EQ(EnumerateCameraParameterBlockLayout(true, out, 1, 7), 1u);
    EXPECT_STREQ(out[0].name, "Exposure");
    EXPECT_EQ(out[0].typeCode, 0x88000001u);
    CCameraObject camera(false);
    const auto* base = reinterpret_cast<const unsigned char*>(&camera);
    const auto* field = reinterpret_cast<const unsigned char*>(&camera.Working().Exposure);
    EXPECT_EQ(out[0].offsetOrType, static_cast<std::uint64_t>(field - base));
    EXPECT_EQ(EnumerateCameraParameterBlockLayout(false, out, 2, 997), 1u);
}

} // namespace
} // namespace wexo::impl_qhgl
