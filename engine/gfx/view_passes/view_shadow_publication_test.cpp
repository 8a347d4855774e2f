// Publication of a view's shadows: table modes, live and baked point and spot entries, the shadow levels'
// conditions, the area-light records' references and the terrain-deformation test.
#include "engine/gfx/view_passes/view_shadow_publication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view_passes/render_state_helpers.h"

namespace wexo::impl_qhgl {
namespace {

class CShadow final : public IViewLocalLightShadow {
public:
    std::int32_t level = 1;
    float strength = 2.0f;
    std::int32_t GetLevel() const override { return level; }
    float GetStrength() const override { return strength; }
    void GetPointShadow(float first[4], float second[4], float* scale) const override {
        for (int i = 0; i < 4; ++i) {
            first[i] = 1.0f;
            second[i] = 2.0f;
        }
        *scale = 4.0f;
    }
    void GetSpotShadow(float matrix[16], float p[4], float q[4], float floats[2]) const override {
        std::memset(matrix, 0, 64);
        matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
        const float pp[4] = {0.8f, 0.1f, 0, 1};
        const float qq[4] = {0.2f, -0.6f, 0, 1};
        std::memcpy(p, pp, 16);
        std::memcpy(q, qq, 16);
        floats[0] = 3.0f;
        floats[1] = 4.0f;
    }
};

class CBaked final : public IBakedShadowTexture {
public:
    std::uint32_t elements = 17;
    std::vector<std::uint8_t> page1 = std::vector<std::uint8_t>(72, 0);
    std::uint32_t GetElementCount() const override { return elements; }
    bool FindExtraData(std::uint32_t tag, const std::uint8_t** data, std::uint32_t* bytes) const override {
        if (tag != 1 * 256 + 9) {
            return false;
        }
        *data = page1.data();
        *bytes = static_cast<std::uint32_t>(page1.size());
        return true;
    }
};

S_VIEW_LIGHT_PUBLICATION g_publication;
const S_VIEW_LIGHT_PUBLICATION* Give(const CRenderGraphContext*, std::uint32_t) {
    return &g_publication;
}

bool ReadLevels(const std::uint8_t*, std::uint32_t level, S_SHADOW_LEVEL_VALUES* out) {
    out->level = static_cast<std::int32_t>(level) + 1;
    out->nearDistance = 1.0f;
    out->farDistance = 10.0f;
    out->compareEnabled = true;
    return true;
}

struct S_Fixture {
    S_POINT_LIGHT_SHADOW_TABLE points{};
    S_SPOT_LIGHT_SHADOW_TABLE spots{};
    std::int32_t levelMaps[3] = {5, 5, 5};
    S_SHADOW_FEATURE_SLOT levels[3];
    S_AREA_LIGHT_FEATURE_RECORD polygonal{};
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    std::unique_ptr<CViewFrame> frame;
    S_COMMON_VIEW_SETTING settings;
    CRenderGraphContext context;
    S_Fixture() {
        SetLightFeatureRecords({&points, &spots, levelMaps, levels, &polygonal, nullptr});
        SetViewLightPublicationFunction(&Give);
        g_publication = S_VIEW_LIGHT_PUBLICATION{};
        camera.Params = CameraParameterBlock{};
        camera.Eye = {0, 12, 0, 1};
        frame = std::make_unique<CViewFrame>(camera, 0.0f, nullptr, 0, lists, nullptr);
        context.m_views[0] = frame.get();
        context.m_settings = &settings;
    }
    ~S_Fixture() {
        SetLightFeatureRecords({});
        SetViewLightPublicationFunction(nullptr);
        SetNatureShadowLevelReader(nullptr);
    }
};

TEST(ViewShadowPublication, TableModes) {
    EXPECT_EQ(GetShadowTableMode(0, false), 1u);
    EXPECT_EQ(GetShadowTableMode(108, false), 8u);
    EXPECT_EQ(GetShadowTableMode(9, true), 8u);
    EXPECT_EQ(GetShadowTableMode(8, true), 1u);
    EXPECT_EQ(GetShadowTableMode(8, false), 8u);
    EXPECT_EQ(GetShadowTableMode(3, true), 3u);
}

TEST(ViewShadowPublication, PointAndSpotTablesLiveAndBaked) {
    S_Fixture f;
    CShadow live;
    CShadow zero;
    zero.strength = 0.0f;
    zero.level = 3;
    CBaked baked;
    const float bakedEntry[9] = {7, 7, 7, 7, 8, 8, 8, 8, 9};
    std::memcpy(baked.page1.data() + 36, bakedEntry, 36);
    const S_VIEW_LOCAL_LIGHT spot{3, 1u << 4, 0, &live, nullptr};
    const S_VIEW_LOCAL_LIGHT hidden{2, 0, 0, &live, &spot};           // not published
    const S_VIEW_LOCAL_LIGHT bakedPoint{2, 0x30, 17, &zero, &hidden}; // page 1, entry 1
    const S_VIEW_LOCAL_LIGHT point{2, 1u << 4, 0, &live, &bakedPoint};
    g_publication.localLights = &point;
    g_publication.bakedShadows = &baked;

    ApplyViewSettingStep1(&f.context, 0);
    ASSERT_EQ(f.points.count, 2u);
    EXPECT_EQ(f.points.mode, 8u) << "no main light counts as mode 8; one light above strength 0";
    EXPECT_EQ(f.points.entries[0].value, 0.5f);
    EXPECT_EQ(f.points.entries[1].first[0], 7.0f) << "baked entry 17 from page 1";
    EXPECT_EQ(f.points.entries[1].value, 9.0f);
    EXPECT_EQ(f.points.maxLevel, 3);

    baked.page1.resize(71);
    ApplyViewSettingStep1(&f.context, 0);
    EXPECT_EQ(f.points.entries[1].first[0], 1.0f) << "a page too short for the entry: the live shadow";

    ApplyViewSettingStep2(&f.context, 0);
    ASSERT_EQ(f.spots.count, 1u);
    // The texture-space points: p = (0.9, 0.45), q = (0.6, 0.8); |p.x| > |p.y| picks (p.x, q.y).
    EXPECT_FLOAT_EQ(f.spots.entries[0].vector[0], 0.9f);
    EXPECT_FLOAT_EQ(f.spots.entries[0].vector[1], 0.8f);
    EXPECT_EQ(f.spots.entries[0].vector[3], 4.0f);

    g_publication.localLights = nullptr;
    ApplyViewSettingStep1(&f.context, 0);
    EXPECT_EQ(f.points.count, 0u) << "tables are reset even when nothing qualifies";
}

TEST(ViewShadowPublication, ShadowLevelsAreaLightsAndDeformation) {
    S_Fixture f;
    std::uint8_t nature[16] = {};
    f.frame->m_natureStaticRecord = nature;
    SetNatureShadowLevelReader(&ReadLevels);
    f.settings.HeightFogType = 3;
    f.settings.VisiblityFlag |= 1 << 9;
    PublishViewShadowLevels(&f.context, 0);
    EXPECT_EQ(f.levelMaps[2], 2);
    EXPECT_EQ(f.levels[1].offset, 12.0f) << "the camera height";
    f.settings.HeightFogType = 6;
    PublishViewShadowLevels(&f.context, 0);
    EXPECT_EQ(f.levelMaps[0], -1) << "fog type 6 switches the levels off";

    struct CBuffer final : qhgl::CResource {
        void DeleteThis() override {}
    } buffer, culling;
    buffer.SetReferenceCount(1);
    culling.SetReferenceCount(1);
    g_publication.polygonalLightBuffer = &buffer;
    EXPECT_TRUE(BindViewPolygonalLights(&f.context, 0, &culling));
    EXPECT_EQ(f.polygonal.first, &buffer);
    EXPECT_EQ(buffer.GetReferenceCount(), 2);
    g_publication.polygonalLightBuffer = nullptr;
    EXPECT_TRUE(BindViewPolygonalLights(&f.context, 0, &culling));
    EXPECT_EQ(f.polygonal.first, nullptr);
    EXPECT_EQ(buffer.GetReferenceCount(), 1);
    EXPECT_EQ(culling.GetReferenceCount(), 1);
    EXPECT_FALSE(BindViewLinearLights(&f.context, 3, nullptr)) << "empty view slot";

    EXPECT_FALSE(HasTerrainDeformationBuffer(&f.context, nullptr, 0));
    f.settings.FlagEX |= 1u << 20;
    f.frame->m_camera.Params.TerrainDeformBufferRange = 10.0f;
    EXPECT_TRUE(HasTerrainDeformationBuffer(&f.context, nullptr, 0));
    f.frame->m_camera.CameraFlags |= 1u;
    EXPECT_FALSE(HasTerrainDeformationBuffer(&f.context, nullptr, 0));
}

} // namespace
} // namespace wexo::impl_qhgl
