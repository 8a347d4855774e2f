// Material feature setters: the snow cover record with and without the key light's fade, the neutral ambient
// scales, the ambient scales and fades, and the light-propagation volume with its merge range.
#include "engine/gfx/view_passes/material_feature_setters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/resource.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"
#include "engine/gfx/view_passes/object_shader_setup.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

class CShader final : public IObjectShader {
public:
    bool snow = true;
    std::map<std::string, std::vector<float>> parameters;
    std::vector<float> record;
    const char* kind = "PB2MODEL";
    const char* GetKindName() override { return kind; }
    std::string extraFeature = "IndexedRamp";
    bool HasFeature(const char* feature) override {
        return (snow && std::string(feature) == "SnowCover") || extraFeature == feature;
    }
    bool GetRenderStateFlags(std::uint32_t*) override { return false; }
    bool IsRenderStateControlActive() override { return false; }
    bool GetCurrentRenderStateKey(S_RENDER_STATE_KEY*) override { return false; }
    bool GetCurrentSwitchKey(std::uint8_t*) override { return false; }
    void UnbindIfCurrent() override {}
    void SelectRenderStateVariation(const S_RENDER_STATE_KEY&) override {}
    bool SelectSwitchVariation(const std::uint8_t*) override { return true; }
    std::map<std::uint32_t, const void*> textures;
    void SetTexture(std::uint32_t kind, const void* texture, const void*, bool) override {
        textures[kind] = texture;
    }
    void SetFeatureTexture(const char*, std::uint32_t, std::uint32_t, const void*) override {}
    std::map<std::uint32_t, std::uint8_t> switches;
    void SetStaticSwitch(std::uint32_t index, std::uint8_t value) override { switches[index] = value; }
    bool Activate() override { return true; }
    void SetParameter(const char* name, std::uint32_t type, std::uint32_t count, const void* data) override {
        const auto* f = static_cast<const float*>(data);
        parameters[name] = std::vector<float>(f, f + (type == 7 ? 16 : type) * count);
    }
    bool WriteFeatureRecord(const char*, const float* values, std::uint32_t count) override {
        record.assign(values, values + count);
        return true;
    }
    void ResetFeatureRecord(const char*) override {}
    bool HasTessellationPrograms() override { return false; }
    void SetSharedFurZWriteThreshold(float) override {}
    void BindIndexedRampTable() override {}
    void ReleaseIndexedRampTable() override {}
    const void* GetSharedExposureTexture() override { return nullptr; }
};

TEST(MaterialFeatureSetters, SnowCoverRecord) {
    CWEXOCamera camera;
    camera.Params = CameraParameterBlock{};
    // A quarter turn about y: +z becomes +x.
    const float s = std::sqrt(0.5f);
    const float q[4] = {0, s, 0, s};
    std::memcpy(camera.Params.SnowQuaternion, q, sizeof(q));
    camera.Params.SnowAlbedo[1] = 0.5f;
    camera.Params.SnowReflectance = 0.25f;
    camera.Params.SnowGlossiness = 2.0f; // clamped to 1
    camera.Params.SnowNormalMapScaleX = 4.0f;
    camera.Params.SnowHeightFadeStart = 7.0f;
    CShader shader;
    std::uint8_t written = 0;
    SetSnowCoverParameters(camera, nullptr, shader, &written);
    EXPECT_EQ(written, 1);
    ASSERT_EQ(shader.record.size(), 24u);
    EXPECT_NEAR(shader.record[0], 1.0f, 1e-6f);
    EXPECT_NEAR(shader.record[2], 0.0f, 1e-6f);
    EXPECT_EQ(shader.record[5], 0.5f);
    EXPECT_EQ(shader.record[8], 0.95f);
    EXPECT_EQ(shader.record[15], 1024.0f);
    EXPECT_EQ(shader.record[21], 7.0f);
    EXPECT_EQ(shader.record[22], 4.0f) << "no block: fade 1";

    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    const float fade = 0.25f;
    std::memcpy(block.data() + 2444, &fade, 4);
    SetSnowCoverParameters(camera, block.data(), shader, &written);
    EXPECT_EQ(shader.record[22], 1.0f);
    const std::uint32_t neutral = 1u << 23;
    std::memcpy(block.data() + kMaterialScaleNeutralMaskOffset, &neutral, 4);
    SetSnowCoverParameters(camera, block.data(), shader, &written);
    EXPECT_EQ(shader.record[22], 4.0f) << "a neutral fade group is skipped";

    shader.snow = false;
    shader.record.clear();
    SetSnowCoverParameters(camera, nullptr, shader, &written);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(shader.record.empty());
}

TEST(MaterialFeatureSetters, NeutralAmbientAndMergeRange) {
    CShader shader;
    SetNeutralAmbientScales(shader, 0);
    EXPECT_TRUE(shader.parameters.empty());
    SetNeutralAmbientScales(shader, 1);
    EXPECT_EQ(shader.parameters.at("vAmbSpcScl"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(shader.parameters.at("fOccAlbPersist"), std::vector<float>{0.5f});

    float range[3];
    ComputeLpvMergeRange(2, 10.0f, 30.0f, 0.5f, range);
    EXPECT_FLOAT_EQ(range[0], 0.05f);
    EXPECT_FLOAT_EQ(range[1], 0.25f - 0.5f);
    EXPECT_FLOAT_EQ(range[2], 1.9f);
    ComputeLpvMergeRange(0, 0.0f, 0.0f, 0.0f, range);
    EXPECT_FLOAT_EQ(range[0], 2.0f / 0.0000119209f) << "an empty range uses the smallest width";
}

void PutFloat(std::vector<std::uint8_t>& block, std::uint32_t offset, float value) {
    std::memcpy(block.data() + offset, &value, 4);
}

// A block whose ambient values are all distinct: "IDLFade" 0.1, "ISLFade" 0.2, specular scaler 2 with
// colour (3, 4, 5), diffuse scaler 6 with colour (7, 8, 9), direct fades 0.3 and 0.4.
std::vector<std::uint8_t> AmbientBlock(float first, float second) {
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    const float values[] = {0.1f, 0.2f, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0.3f, 0.4f, first, second};
    for (std::uint32_t i = 0; i < std::size(values); ++i)
        PutFloat(block, 336 + 4 * i, values[i]);
    return block;
}

TEST(MaterialFeatureSetters, AmbientScalesAndTreeSwitch) {
    struct S_CASE {
        const char* kind;
        float first, second;
        int expectedSwitch; // -1: untouched
    };
    const S_CASE cases[] = {
        {"PB2MODEL", 1, 1, 0},          {"PB2MODEL", 0.25f, 1, 5},           {"PB2MODEL", 1, 0.25f, 10},
        {"PB2MODEL", 0.25f, 0.25f, 15}, {"PB2TREE2_LEAF", 0.25f, 0.25f, -1},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.kind);
        CShader shader;
        shader.kind = c.kind;
        const std::vector<std::uint8_t> block = AmbientBlock(c.first, c.second);
        std::uint8_t written = 0;
        SetAmbientScales(shader, block.data(), 0.75f, 0.5f, &written);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(shader.parameters.at("vAmbDifScl"), (std::vector<float>{42, 48, 54, 0.1f}));
        EXPECT_EQ(shader.parameters.at("vAmbSpcScl"), (std::vector<float>{6, 8, 10, 0.2f}));
        EXPECT_EQ(shader.parameters.at("fOccAlbPersist"), std::vector<float>{0.75f});
        EXPECT_EQ(shader.parameters.at("fAmbMapsDORate"), std::vector<float>{0.5f});
        if (c.expectedSwitch < 0)
            EXPECT_TRUE(shader.switches.empty());
        else
            EXPECT_EQ(shader.switches.at(0), c.expectedSwitch);

        CShader noTree;
        noTree.kind = c.kind;
        SetAmbientScalesNoTree(noTree, block.data(), 0.75f, 0.5f, &written);
        EXPECT_TRUE(noTree.switches.empty());
        SetNeutralAmbientScalesTree(noTree, 1);
        EXPECT_EQ(noTree.parameters.at("vAmbDifScl"), (std::vector<float>{1, 1, 1, 1}));
        EXPECT_EQ(noTree.switches.count(0), c.expectedSwitch < 0 ? 0u : 1u);
    }
    // Without a block only the persistence pair is written.
    CShader shader;
    std::uint8_t written = 0;
    SetAmbientScales(shader, nullptr, 0.75f, 0.5f, &written);
    EXPECT_EQ(shader.parameters.count("vAmbDifScl"), 0u);
    EXPECT_TRUE(shader.switches.empty());
    EXPECT_EQ(written, 1);
}

TEST(MaterialFeatureSetters, AmbientMapFadesNeedBothRecords) {
    const std::vector<std::uint8_t> block = AmbientBlock(1, 1);
    S_AMBIENT_MAP_RECORD ambient{};
    S_OCC_FADER_RECORD fader{};
    std::uint8_t written = 0;
    SetAmbientMapFades(&ambient, nullptr, block.data(), &written);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ambient.diffuseScaler, 0.0f);
    SetAmbientMapFades(&ambient, &fader, block.data(), &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(ambient.diffuseScaler, 6.0f);
    EXPECT_EQ(ambient.specularScaler, 2.0f);
    EXPECT_EQ(ambient.diffuseFade, 0.1f);
    EXPECT_EQ(ambient.specularFade, 0.2f);
    EXPECT_EQ(ambient.diffuseColour[2], 9.0f);
    EXPECT_EQ(ambient.specularColour[0], 3.0f);
    EXPECT_EQ(ambient.specularColour[3], 0.0f);
    EXPECT_EQ(fader.diffuseFade, 0.3f);
    EXPECT_EQ(fader.specularFade, 0.4f);
}

class CCountedTexture final : public qhgl::CResource {
public:
    CCountedTexture() { SetReferenceCount(1); }
    void DeleteThis() override { deleted = true; }
    bool deleted = false;
};

class CVolume final : public ILightPropagationVolume {
public:
    bool single = false;
    std::uint32_t cascades = 2;
    CCountedTexture* texture = nullptr;
    bool GetSingleVolume(S_VOLUME_TEXTURE* out, qhgl::S_MATRIX matrices[2]) override {
        if (!single)
            return false;
        *out = S_VOLUME_TEXTURE{texture, 32, 16, 96};
        matrices[0].r[0].x = 11.0f;
        matrices[1].r[0].x = 12.0f;
        return true;
    }
    void GetCascadeMatrices(std::uint32_t cascade, qhgl::S_MATRIX matrices[2]) override {
        matrices[0].r[0].x = 20.0f + float(cascade);
        matrices[1].r[0].x = 30.0f + float(cascade);
    }
    void GetSize(std::uint32_t size[3]) override {
        size[0] = 8;
        size[1] = 9;
        size[2] = 10;
    }
    qhgl::CResource* GetTexture(std::uint32_t) override { return texture; }
    std::uint32_t GetCascadeCount() override { return cascades; }
};

class LightPropagationVolume : public ::testing::Test {
protected:
    void SetUp() override { SetSharedFeatureRecords({&m_record}); }
    void TearDown() override {
        ResetLightPropagationVolumeParameters(1);
        SetSharedFeatureRecords({});
    }
    S_LPV_RECORD m_record;
    CCountedTexture m_texture;
    CVolume m_volume;
};

TEST_F(LightPropagationVolume, SingleCascadedDefaultAndReset) {
    m_volume.texture = &m_texture;
    S_LPV_SETTINGS settings;
    settings.blendFactor = 4.0f;
    std::uint8_t written = 0;

    m_volume.single = true;
    SetLightPropagationVolumeParameters(settings, &m_volume, nullptr, 3, &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(m_record.dimensions[2], 32u) << "a single volume stacks its slabs in depth";
    EXPECT_EQ(m_record.cascadeCount, 1u);
    EXPECT_EQ(m_record.matrices[0][1].r[0].x, 12.0f);
    EXPECT_EQ(m_record.volumeTexture, nullptr) << "the single form leaves the counted texture";
    EXPECT_EQ(m_record.data, &m_texture);
    EXPECT_FLOAT_EQ(m_record.blend[3], 0.0000119209f);
    EXPECT_EQ(m_record.active, 1);
    EXPECT_EQ(m_record.mode, 3);

    m_volume.single = false;
    SetLightPropagationVolumeParameters(settings, &m_volume, nullptr, 0, &written);
    EXPECT_EQ(m_record.dimensions[0], 8u);
    EXPECT_EQ(m_record.matrices[1][1].r[0].x, 31.0f);
    EXPECT_EQ(m_record.cascadeCount, 2u);
    EXPECT_EQ(m_record.blend[0], 1.0f) << "the blend factor is clamped to 1";
    EXPECT_EQ(m_record.volumeTexture, &m_texture);
    EXPECT_EQ(m_texture.GetReferenceCount(), 2);
    SetLightPropagationVolumeParameters(settings, &m_volume, nullptr, 0, &written);
    EXPECT_EQ(m_texture.GetReferenceCount(), 2) << "the same texture again keeps one reference";

    // A block with the volume scaled to 0: the volume is not read, but the scaler is taken.
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    m_record.active = 0;
    SetLightPropagationVolumeParameters(settings, &m_volume, block.data(), 0, &written);
    EXPECT_EQ(m_record.active, 0);
    EXPECT_EQ(m_record.scaler, 0.0f);

    // No volume: the settings' default texture, inactive.
    CCountedTexture fallback;
    const S_VOLUME_TEXTURE defaultVolume{&fallback, 4, 5, 6};
    settings.defaultVolume = &defaultVolume;
    SetLightPropagationVolumeParameters(settings, nullptr, nullptr, 1, &written);
    EXPECT_EQ(m_record.dimensions[2], 1u);
    EXPECT_EQ(m_record.volumeTexture, &fallback);
    EXPECT_EQ(m_texture.GetReferenceCount(), 1);
    EXPECT_EQ(m_record.active, 0);

    ResetLightPropagationVolumeParameters(0);
    EXPECT_EQ(m_record.volumeTexture, &fallback);
    ResetLightPropagationVolumeParameters(1);
    EXPECT_EQ(m_record.volumeTexture, nullptr);
    EXPECT_EQ(fallback.GetReferenceCount(), 1);
    EXPECT_EQ(m_record.scaler, 1.0f);
    EXPECT_EQ(m_record.mode, 0);

    // Without the shared record nothing is written.
    SetSharedFeatureRecords({});
    written = 0;
    SetLightPropagationVolumeParameters(settings, &m_volume, nullptr, 1, &written);
    EXPECT_EQ(written, 0);
}

// Every float of the ramp group numbered by its position (2056 + 4k holds 100 + k), rim direction type 1.
std::vector<std::uint8_t> RampBlock() {
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    for (std::uint32_t k = 0; k < 58; ++k)
        PutFloat(block, 2056 + 4 * k, 100.0f + float(k));
    block[2288] = 1;
    PutFloat(block, 2340, 0.5f);
    return block;
}

TEST(MaterialFeatureSetters, IndexedRampParametersAndRecords) {
    S_INDEXED_RAMP_RECORD ramp{};
    S_PB2_INDEXED_RAMP_RECORD pb2{};
    SetSharedFeatureRecords({nullptr, &ramp, &pb2, nullptr});
    std::vector<std::uint8_t> block = RampBlock();
    PutFloat(block, 2064, 90.0f); // mask rotation in degrees
    CShader shader;
    SetIndexedRampParameters(shader, block.data(), nullptr, block.data());
    const auto& p = shader.parameters;
    EXPECT_NEAR(p.at("maskRotCS")[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p.at("maskRotCS")[1], 1.0f, 1e-6f);
    EXPECT_EQ(p.at("maskScale"), std::vector<float>{101});
    EXPECT_EQ(p.at("maskFade"), std::vector<float>{100});
    EXPECT_EQ(p.at("rampCoeAdj"), (std::vector<float>{105, 106}));
    EXPECT_EQ(p.at("IRDFade"), std::vector<float>{111});
    EXPECT_EQ(p.at("occThresForIRShadow"), std::vector<float>{112});
    EXPECT_EQ(p.at("IRShadowFade"), std::vector<float>{113});
    EXPECT_EQ(p.at("IRLocalLightParam"), (std::vector<float>{114, 115}));
    EXPECT_EQ(p.at("IRAFade"), std::vector<float>{116});
    EXPECT_EQ(p.at("rampCoordRange"), (std::vector<float>{117, 118}));
    EXPECT_EQ(p.at("rampSDOccFade"), std::vector<float>{119});
    EXPECT_EQ(p.at("rampCoordScaler"), (std::vector<float>{107, 108}));
    EXPECT_EQ(p.at("rampCoordBias"), (std::vector<float>{109, 110}));
    EXPECT_EQ(p.at("rampHHLtDir"), (std::vector<float>{0, 0, -1}));
    // Rims in block order; the hair highlight reordered: threshold, reflection ratio, elevation, azimuth.
    EXPECT_EQ(ramp.rims.rims[0][0], 120.0f);
    EXPECT_EQ(ramp.rims.rims[3][6], 147.0f);
    const float highlight[10] = {155, 151, 148, 149, 150, 156, 157, 152, 153, 154};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ramp.rims.hairHighlight[i], highlight[i]) << i;
    EXPECT_EQ(ramp.maskUVelocity, 103.0f);
    EXPECT_EQ(ramp.maskVVelocity, 104.0f);
    EXPECT_EQ(ramp.hatchingUpdateInterval, 0.5f);
    EXPECT_EQ(ramp.rimDirectionMode, 1u);

    const float direction[3] = {1, 2, 3};
    SetPB2IndexedRampParameters(block.data(), direction);
    EXPECT_EQ(pb2.rims.lightDirection[2], 3.0f);
    const float expected[12] = {105, 106, 107, 108, 111, 113, 116, 112, 117, 119, 114, 115};
    EXPECT_EQ(std::memcmp(pb2.coefficients, expected, sizeof(expected)), 0);
    SetPB2IndexedRampParameters(block.data(), nullptr);
    EXPECT_EQ(pb2.rims.lightDirection[2], -1.0f);
    EXPECT_EQ(pb2.rimDirectionMode, 1u);

    // Without the feature nothing is written.
    CShader plain;
    plain.extraFeature.clear();
    SetIndexedRampParameters(plain, block.data(), direction, nullptr);
    EXPECT_TRUE(plain.parameters.empty());
    SetSharedFeatureRecords({});
}

TEST(MaterialFeatureSetters, IndexedRimEntryZeroIsPlainWithoutAllEntries) {
    S_INDEXED_RIM_RECORD record{};
    record.entries[0].transmissionScaler[0] = 9.0f;
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    for (std::uint32_t i = 0; i < 16; ++i) {
        PutFloat(block, 472 + 16 * i, 1.0f + float(i));
        block[744 + i] = std::uint8_t(i);
        block[760 + i] = 0xFE; // -2
        PutFloat(block, 1304 + 32 * i, 3.0f);
        PutFloat(block, 1800 + 16 * i, 4.0f);
    }
    CShader shader;
    shader.extraFeature = "IndexedRim";
    std::uint8_t written = 0;
    SetIndexedRimParameters(shader, block.data(), &written, 1);
    EXPECT_EQ(written, 0) << "no record: nothing, the byte unchanged";
    SetSharedFeatureRecords({nullptr, nullptr, nullptr, &record});
    SetIndexedRimParameters(shader, block.data(), &written, 0);
    EXPECT_EQ(written, 1);
    const S_INDEXED_RIM_ENTRY& e0 = record.entries[0];
    EXPECT_EQ(e0.scaleSharp[3], 1.0f);
    EXPECT_EQ(e0.scaleSharp[0], 0.0f);
    EXPECT_EQ(e0.target, 2);
    EXPECT_EQ(e0.extensionIndex, -1);
    EXPECT_EQ(e0.reflectionScaler[1][0], 1.0f);
    EXPECT_EQ(e0.transmissionScaler[0], 9.0f);
    EXPECT_EQ(record.entries[15].scaleSharp[0], 16.0f);
    EXPECT_EQ(record.entries[15].target, 15);
    EXPECT_EQ(record.entries[15].extensionIndex, -2);
    EXPECT_EQ(record.entries[15].reflectionScaler[1][0], 3.0f);
    EXPECT_EQ(record.entries[15].transmissionScaler[0], 4.0f);
    SetIndexedRimParameters(shader, block.data(), &written, 1);
    EXPECT_EQ(record.entries[0].scaleSharp[0], 1.0f);
    EXPECT_EQ(record.entries[0].extensionIndex, -2);
    SetSharedFeatureRecords({});
}

TEST(MaterialFeatureSetters, ProjectionMapsBindAndReset) {
    S_MULTI_PATTERN_MAP_RECORD record;
    CRenderGraphContext context;
    int source = 0;
    EXPECT_FALSE(BindViewProjectionMaps(&context, 0, &source)) << "no record";
    S_SHARED_FEATURE_RECORDS records;
    records.multiPatternMap = &record;
    SetSharedFeatureRecords(records);
    EXPECT_FALSE(BindViewProjectionMaps(&context, 0, &source)) << "no view frame";
    EXPECT_FALSE(BindViewProjectionMaps(&context, kViewSlotCount, &source));

    qhgl::CGPUBuffer buffer(64, 0, nullptr, nullptr, nullptr, false, nullptr);
    buffer.SetReferenceCount(1);
    CViewItemList list;
    list.m_counter = 5;
    list.m_gpuBuffers[0] = &buffer;
    CViewItemList* lists[kItemListPoolCount] = {};
    lists[POOL_PROJECTION_MAPS] = &list;
    CWEXOCamera camera;
    CViewFrame withList(camera, 0.0f, nullptr, 0, lists, nullptr);
    context.m_views[1] = &withList;
    ASSERT_TRUE(BindViewProjectionMaps(&context, 1, &source));
    EXPECT_EQ(record.itemCount, 5u);
    EXPECT_EQ(record.source, &source);
    EXPECT_EQ(record.itemBuffer, &buffer);
    EXPECT_EQ(buffer.GetReferenceCount(), 2);
    ASSERT_TRUE(BindViewProjectionMaps(&context, 1, &source));
    EXPECT_EQ(buffer.GetReferenceCount(), 2);

    // A view frame without the list still answers true and leaves the record empty.
    CViewItemList* none[kItemListPoolCount] = {};
    CViewFrame withoutList(camera, 0.0f, nullptr, 0, none, nullptr);
    context.m_views[2] = &withoutList;
    EXPECT_TRUE(BindViewProjectionMaps(&context, 2, &source));
    EXPECT_EQ(record.itemBuffer, nullptr);
    EXPECT_EQ(record.source, nullptr);
    EXPECT_EQ(record.itemCount, 0u);
    EXPECT_EQ(buffer.GetReferenceCount(), 1);
    context.m_views[1] = nullptr;
    context.m_views[2] = nullptr;
    SetSharedFeatureRecords({});
}

class CMapSource final : public ILocalAmbientSpecularMapSource {
public:
    S_FEATURE_TEXTURE answer;
    S_FEATURE_TEXTURE Lookup(const void*, const CViewFrame*) override { return answer; }
};

class CFogRenderer final : public IVolumetricFogProvider {
public:
    qhgl::CResource* fog = nullptr;
    qhgl::CResource* GetVolumetricFogTexture(const CViewFrame*) override { return fog; }
};

TEST(MaterialFeatureSetters, LocalAmbientSpecularMapTakesOnlyCubeMaps) {
    S_LOCAL_AMBIENT_SPECULAR_RECORD record;
    S_SHARED_FEATURE_RECORDS records;
    records.localAmbientSpecular = &record;
    SetSharedFeatureRecords(records);
    CCountedTexture cube;
    CMapSource source;
    source.answer = {&cube, 4u << 7};
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    PutFloat(block, 396, 2.0f);
    PutFloat(block, 400, 3.0f);
    std::uint8_t written = 0;
    SetLocalAmbientSpecularMapParameters(nullptr, nullptr, &source, block.data(), &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(record.map, &cube);
    EXPECT_EQ(cube.GetReferenceCount(), 2);
    EXPECT_EQ(record.specularScale, 2.0f);
    EXPECT_EQ(record.diffuseScale, 3.0f);

    source.answer.format = 3u << 7; // not a cube map
    const std::uint32_t neutral = 1u << 7;
    std::memcpy(block.data() + kMaterialScaleNeutralMaskOffset, &neutral, 4);
    PutFloat(block, 396, 9.0f);
    SetLocalAmbientSpecularMapParameters(nullptr, nullptr, &source, block.data(), &written);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(record.map, nullptr);
    EXPECT_EQ(cube.GetReferenceCount(), 1);
    EXPECT_EQ(record.specularScale, 2.0f) << "a neutral group keeps the scales";
    SetLocalAmbientSpecularMapParameters(nullptr, nullptr, nullptr, nullptr, &written);
    EXPECT_EQ(written, 0);
    SetSharedFeatureRecords({});
}

TEST(MaterialFeatureSetters, VolumetricFogByHeightFogType) {
    S_VOLUMETRIC_FOG_RECORD record;
    S_SHARED_FEATURE_RECORDS records;
    records.volumetricFog = &record;
    SetSharedFeatureRecords(records);
    CCountedTexture fog;
    CCountedTexture fallback;
    CFogRenderer renderer;
    renderer.fog = &fog;
    struct S_CASE {
        std::int32_t type;
        float farDistance, farClip;
        bool usesFog;
        float fraction;
    };
    const S_CASE cases[] = {{3, 50, 200, true, 0.25f},
                            {5, 500, 200, true, 1.0f},
                            {5, 50, 0, true, 1.0f},
                            {1, 50, 200, false, 0.0f}};
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.type);
        S_VOLUMETRIC_FOG_SETTINGS settings{c.type, c.farDistance, c.farClip, &fallback};
        std::uint8_t written = 0;
        SetVolumetricFogParameters(&renderer, nullptr, settings, &written);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(record.texture, c.usesFog ? &fog : &fallback);
        EXPECT_EQ(record.depthFraction, c.fraction);
        EXPECT_EQ(record.strength, c.usesFog ? 1.0f : 0.0f);
    }
    S_VOLUMETRIC_FOG_SETTINGS settings{3, 50, 200, nullptr};
    std::uint8_t written = 0;
    SetVolumetricFogParameters(nullptr, nullptr, settings, &written);
    EXPECT_EQ(record.texture, nullptr) << "no renderer and no default: no texture";
    EXPECT_EQ(fog.GetReferenceCount(), 1);
    EXPECT_EQ(fallback.GetReferenceCount(), 1);
    SetSharedFeatureRecords({});
}

struct S_PatternFixture {
    CWEXOCamera camera;
    CShader shader;
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kMaterialScaleBlockBytes, 0);
    S_PATTERN_STATE state;
    S_PatternFixture() {
        camera.Params = CameraParameterBlock{};
        camera.Params.PatternMapScaleX = 32000.0f;
        camera.Params.PatternMapScaleZ = 32000.0f;
        shader.extraFeature = "PatternMap";
        const std::uint32_t accessoryNeutral = 1u << 3;
        std::memcpy(block.data() + kMaterialScaleNeutralMaskOffset, &accessoryNeutral, 4);
    }
    std::uint8_t Run() {
        std::uint8_t written = 7;
        SetPatternParameters(camera, state, shader, block.data(), nullptr, &written);
        return written;
    }
};

TEST(PatternParameters, NeutralProjectionWritesNothing) {
    S_PatternFixture f;
    EXPECT_EQ(f.Run(), 7);
    EXPECT_TRUE(f.shader.parameters.empty());
    // The override path without a factor or a target set writes nothing either.
    f.state.renderTargetOverride = true;
    EXPECT_EQ(f.Run(), 7);
    EXPECT_TRUE(f.shader.parameters.empty());
}

TEST(PatternParameters, PlanarMappingMovesWithTime) {
    S_PatternFixture f;
    f.camera.Params.PatternMapScaleX = 4.0f;
    f.camera.Params.PatternMapScaleZ = 8.0f;
    f.camera.Params.PatternMapSpeedX = 1.0f;
    f.camera.Params.PatternMapSpeedZ = -2.0f;
    const float time[3] = {1.0f, 2.0f, 0.5f}; // t = 2
    f.state.time = time;
    EXPECT_EQ(f.Run(), 1);
    const std::vector<float>& m = f.shader.parameters.at("mW2Pt");
    // (x, y, z, 1) -> (x / 4 + 2, z / 8 - 4).
    const float x = 8.0f, y = 100.0f, z = 16.0f;
    EXPECT_FLOAT_EQ(x * m[0] + y * m[4] + z * m[8] + m[12], 4.0f);
    EXPECT_FLOAT_EQ(x * m[1] + y * m[5] + z * m[9] + m[13], -2.0f);
    EXPECT_EQ(f.shader.parameters.count("fPtn"), 0u) << "a neutral accessory group";
}

TEST(PatternParameters, RotatedMatrixKeepsTheMovingOffsetAndAccessoryOverrides) {
    S_PatternFixture f;
    f.camera.Params.PatternMapAzimuth = 30.0f;
    f.camera.Params.PatternMapScaleX = 10.0f;
    f.camera.Params.PatternMapScaleZ = 20.0f;
    // The key light's accessory group replaces speed, scale and offset.
    std::memset(f.block.data() + kMaterialScaleNeutralMaskOffset, 0, 4);
    PutFloat(f.block, 224, 0.5f);
    PutFloat(f.block, 228, 0.25f);
    PutFloat(f.block, 240, 10.0f);
    PutFloat(f.block, 244, 20.0f);
    PutFloat(f.block, 248, 3.0f);
    PutFloat(f.block, 256, 1.0f);
    PutFloat(f.block, 260, 2.0f);
    const float time[3] = {2.0f, 0.0f, 0.0f};
    f.state.time = time;
    EXPECT_EQ(f.Run(), 1);
    const std::vector<float>& m = f.shader.parameters.at("mW2Pt");
    EXPECT_FLOAT_EQ(m[12], 2.0f * 3.0f + 1.0f);
    EXPECT_FLOAT_EQ(m[13], 2.0f);
    EXPECT_EQ(f.shader.parameters.at("fPtn"), std::vector<float>{0.5f});
    EXPECT_EQ(f.shader.parameters.at("fPtnPlSub"), (std::vector<float>{0.25f, 0, 0, 0, 0, 0, 0, 0}));
    // The upper rows invert a scaled rotation about y: finite, and world z now moves the pattern's x.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    EXPECT_GT(std::fabs(m[8]), 1e-3f);

    // With the cloud shadow deciding, the camera's values stay and only the scales are taken.
    f.state.patternMapTarget = true;
    f.camera.Params.CloudShadowCasterType = 1;
    f.Run();
    EXPECT_FLOAT_EQ(f.shader.parameters.at("mW2Pt")[12], 0.0f);
}

TEST(PatternParameters, OverrideAndLightMapExclusion) {
    S_PatternFixture f;
    f.state.renderTargetOverride = true;
    f.state.patternFactor = 0.75f;
    qhgl::S_MATRIX target{};
    target.r[3].x = 42.0f;
    f.state.targetSetPattern = &target;
    f.camera.Params.PatternMapSpeedX = 1.0f; // ignored on this path
    EXPECT_EQ(f.Run(), 1);
    EXPECT_EQ(f.shader.parameters.at("fPtn"), std::vector<float>{0.75f});
    EXPECT_EQ(f.shader.parameters.at("mW2Pt")[12], 42.0f);
    f.state.renderMode = 5; // the override does not apply in this mode: the camera's projection
    f.Run();
    EXPECT_EQ(f.shader.parameters.at("mW2Pt")[12], 0.0f);

    S_PatternFixture lightMapped;
    lightMapped.camera.Params.PatternMapSpeedX = 1.0f;
    S_COMMON_VIEW_SETTING settings;
    settings.SelectedObjectsVisiblityFlag = 1u << 26;
    CShader both;
    both.extraFeature = "PatternMap";
    std::uint8_t written = 0;
    // The fake answers one extra feature; without "LightMap" the pattern is written.
    SetPatternParameters(lightMapped.camera, lightMapped.state, both, nullptr, &settings, &written);
    EXPECT_EQ(written, 1);
}

class CCascades final : public IShadowCascadeSource {
public:
    std::uint32_t count = 3;
    std::uint32_t valid = 0b101;
    std::uint32_t splitList[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t splitCount = 10; // more than the vector holds
    std::uint32_t GetCascadeCount() override { return count; }
    void ComputeCascadeMatrix(std::uint32_t cascade, qhgl::S_MATRIX* out) override {
        *out = qhgl::S_MATRIX{};
        out->r[0].x = 100.0f + float(cascade);
    }
    const qhgl::S_MATRIX& GetTableMatrix(std::uint32_t cascade) override {
        table[cascade].r[0].x = 200.0f + float(cascade);
        return table[cascade];
    }
    std::uint32_t GetValidCascadeMask() override { return valid; }
    qhgl::S_VECTOR4 GetCascadeVector(std::uint32_t cascade) override { return {float(cascade), 0, 0, 0}; }
    void ComputeDerivedPair(const qhgl::S_MATRIX& matrix, qhgl::S_VECTOR4 out[2]) override {
        out[0] = {matrix.r[0].x, 0, 0, 0};
        out[1] = {-matrix.r[0].x, 0, 0, 0};
    }
    S_LIGHT_SHADOW_SPLITS GetSplits() override {
        S_LIGHT_SHADOW_SPLITS s{};
        s.header[0] = 9;
        s.count = splitCount;
        s.list = splitList;
        return s;
    }
    qhgl::S_MATRIX table[4] = {};
};

TEST(MaterialFeatureSetters, SubsurfaceTransmitCascadesByShadowmapType) {
    CWEXOCamera camera;
    camera.Params = CameraParameterBlock{};
    CShader shader;
    CCascades shadow;
    int texture = 0;
    const qhgl::S_VECTOR4 light[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    PutFloat(block, 272, 0.5f);
    PutFloat(block, 280, 0.125f);

    S_SSS_TRANSMIT_FEATURE own;
    camera.Params.ShadowmapType = 7;
    SetSubsurfaceTransmitParameters(camera, shader, &own, &shadow, light, &texture, nullptr, block.data());
    EXPECT_EQ(own.lightMatrices[2].r[0].x, 102.0f);
    EXPECT_EQ(own.derived[1][1].x, -101.0f);
    EXPECT_EQ(own.cascadeVectors[2].x, 2.0f);
    EXPECT_EQ(own.splitHeader[0], 9);
    EXPECT_EQ(own.splitValues[3], 4u) << "cut at four values";
    EXPECT_EQ(shader.textures.at(28), &texture);
    EXPECT_EQ(own.lightVectors[1].z, 6.0f);
    EXPECT_EQ(own.width, 0.5f);
    EXPECT_EQ(own.transmissionThreshold, 0.125f);

    // The table form: cascade 1 is not valid and reads as the empty matrix.
    S_SSS_TRANSMIT_FEATURE fromTable;
    camera.Params.ShadowmapType = 10;
    SetSubsurfaceTransmitParameters(camera, shader, &fromTable, &shadow, light, &texture, nullptr, nullptr);
    EXPECT_EQ(fromTable.lightMatrices[0].r[0].x, 200.0f);
    EXPECT_EQ(fromTable.lightMatrices[1].r[0].x, 0.0f);
    EXPECT_EQ(fromTable.lightMatrices[2].r[0].x, 202.0f);
    EXPECT_EQ(fromTable.width, 0.012f) << "no block: the width stays";

    // Other kinds write no cascades; the texture and light vectors still go out.
    S_SSS_TRANSMIT_FEATURE none;
    camera.Params.ShadowmapType = 3;
    SetSubsurfaceTransmitParameters(camera, shader, &none, &shadow, light, nullptr, nullptr, nullptr);
    EXPECT_EQ(none.lightMatrices[0].r[0].x, 0.0f);
    EXPECT_EQ(none.splitHeader[0], 0);
    EXPECT_EQ(none.lightVectors[0].x, 1.0f);
    EXPECT_EQ(shader.textures.at(28), nullptr);
}

TEST(MaterialFeatureSetters, SubShadowMapsInSlotOrder) {
    S_SUB_SHADOW_MAPS_RECORD record;
    S_SHARED_FEATURE_RECORDS records;
    records.subShadowMaps = &record;
    SetSharedFeatureRecords(records);
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame(camera, 0.0f, nullptr, 0, lists, nullptr);
    int maps[4] = {};
    for (int i = 0; i < 4; ++i)
        frame.m_subShadowMaps[i] = &maps[i];
    frame.m_subShadowMask = 0b1010;
    int main = 0;
    int texture = 0;
    const S_SHADOW_TEXTURE shadow{&texture, 2048, 1024};
    std::uint8_t written = 0;
    BindSubShadowMaps(&frame, &main, nullptr, &written);
    EXPECT_EQ(written, 0);
    BindSubShadowMaps(&frame, &main, &shadow, &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(record.count, 2u);
    EXPECT_EQ(record.maps[0], &maps[1]);
    EXPECT_EQ(record.maps[1], &maps[3]);
    EXPECT_EQ(record.maps[2], nullptr);
    EXPECT_EQ(record.mainMap, &main);
    EXPECT_EQ(record.texelSize[1], 1.0f / 1024.0f);
    SetSharedFeatureRecords({});
}

} // namespace
} // namespace wexo::impl_qhgl
