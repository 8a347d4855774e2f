// Object shader set-up against a logging shader on the recording device: the textures bound per family,
// the G-buffer stencil class, the undo after a failed activation, and the key light groups skipped by the
// neutral masks.
#include "engine/gfx/view_passes/object_shader_setup.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class CLogShader final : public IObjectShader {
public:
    std::string kind = "PB2MODEL";
    std::set<std::string> features;
    bool hasRenderState = false;
    std::uint32_t renderState = 0;
    bool activates = true;
    bool switchKnown = true;
    std::map<std::uint32_t, const void*> textures;
    std::map<std::string, std::vector<float>> parameters;
    std::map<std::string, std::vector<float>> records;
    bool rampTableBound = false;

    const char* GetKindName() override { return kind.c_str(); }
    bool HasFeature(const char* feature) override { return features.count(feature) != 0; }
    bool GetRenderStateFlags(std::uint32_t* flags) override {
        *flags = renderState;
        return hasRenderState;
    }
    bool IsRenderStateControlActive() override { return false; }
    bool GetCurrentRenderStateKey(S_RENDER_STATE_KEY*) override { return false; }
    bool GetCurrentSwitchKey(std::uint8_t*) override { return false; }
    void UnbindIfCurrent() override {}
    void SelectRenderStateVariation(const S_RENDER_STATE_KEY&) override {}
    bool SelectSwitchVariation(const std::uint8_t*) override { return switchKnown; }
    void SetTexture(std::uint32_t k, const void* texture, const void*, bool) override {
        textures[k] = texture;
    }
    void SetFeatureTexture(const char*, std::uint32_t, std::uint32_t, const void*) override {}
    void SetStaticSwitch(std::uint32_t, std::uint8_t) override {}
    bool Activate() override { return activates; }
    void SetParameter(const char* name, std::uint32_t type, std::uint32_t count, const void* data) override {
        std::vector<float> v(type == 5 ? count : count * type);
        std::memcpy(v.data(), data, v.size() * 4);
        parameters[name] = v;
    }
    bool WriteFeatureRecord(const char* feature, const float* values, std::uint32_t count) override {
        if (!HasFeature(feature)) {
            return false;
        }
        records[feature] = std::vector<float>(values, values + count);
        return true;
    }
    void ResetFeatureRecord(const char* feature) override { records.erase(feature); }
    bool HasTessellationPrograms() override { return false; }
    void SetSharedFurZWriteThreshold(float) override {}
    void BindIndexedRampTable() override { rampTableBound = true; }
    void ReleaseIndexedRampTable() override { rampTableBound = false; }
    const void* GetSharedExposureTexture() override { return nullptr; }

    std::set<std::uint32_t> Bound() const {
        std::set<std::uint32_t> out;
        for (const auto& [k, t] : textures) {
            if (t != nullptr) {
                out.insert(k);
            }
        }
        return out;
    }
};

int g_textures[24];

ObjectTextureTable Table(std::initializer_list<std::uint32_t> ready) {
    ObjectTextureTable t;
    for (std::uint32_t i : ready) {
        t.textures[i] = &g_textures[i];
        t.presentMask |= 1u << i;
        t.readyMask |= 1u << i;
    }
    return t;
}

class ObjectShaderSetup : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_state.device = m_device;
        m_state.frameDrawFlags = &m_frameFlags;
        m_in.textures = &m_table;
        m_in.sceneTexture = &g_textures[23];
        m_in.gbufferInputs[0] = &g_textures[20];
        m_in.gbufferInputs[1] = &g_textures[21];
        m_in.gbufferInputs[2] = &g_textures[22];
        m_in.settings = &m_settings;
    }
    ObjectDrawState m_state;
    std::uint32_t m_frameFlags = 0;
    ObjectTextureTable m_table = Table({0, 2, 3});
    S_COMMON_VIEW_SETTING m_settings;
    S_OBJECT_SHADER_INPUTS m_in;
    CLogShader m_shader;
};

TEST_F(ObjectShaderSetup, PhysicallyBasedWithoutRenderStateRecordBindsNoGBufferInput) {
    ASSERT_TRUE(SetupObjectShader(m_state, m_shader, m_in));
    EXPECT_EQ(m_shader.Bound(),
              (std::set<std::uint32_t>{TEXTURE_SCENE, TEXTURE_PB2_BASE, TEXTURE_ENTRY2, TEXTURE_ENTRY3}));
    EXPECT_EQ(m_state.flags.GBufferStencilSet, 0);
    EXPECT_EQ(m_shader.parameters.count("nTnsSpcSrc"), 0u);
    EXPECT_TRUE(m_shader.rampTableBound) << "IndexedRampType 0: the shared table";

    // Another family binds the base texture on kind 6 and not the scene texture.
    CLogShader plain;
    plain.kind = "MODEL";
    ObjectDrawState state;
    ASSERT_TRUE(SetupObjectShader(state, plain, m_in));
    EXPECT_EQ(plain.Bound(), (std::set<std::uint32_t>{TEXTURE_BASE, TEXTURE_ENTRY2, TEXTURE_ENTRY3}));
}

TEST_F(ObjectShaderSetup, MaterialClassWithGBufferFeatureProgramsTheStencilClass) {
    m_shader.features = {"GBuffer"};
    m_shader.hasRenderState = true;
    m_shader.renderState = 1u << 6;
    m_device->m_stencilEnable = 1;
    m_device->m_stencilRef = 1;
    m_device->m_stencilReadMask = 0xFF;
    ASSERT_TRUE(SetupObjectShader(m_state, m_shader, m_in));
    EXPECT_EQ(m_device->m_stencilRef, 1u | 0x20u | 0x80u);
    EXPECT_EQ(m_device->m_stencilFunc, 7);
    EXPECT_EQ(m_frameFlags, 0x10000001u);
    EXPECT_EQ(m_state.flags.GBufferStencilSet, 1);
    EXPECT_EQ(m_shader.parameters["nTnsSpcSrc"], std::vector<float>(1, 0.0f));
    EXPECT_TRUE(m_shader.Bound().count(TEXTURE_GBUFFER_A) && m_shader.Bound().count(TEXTURE_GBUFFER_C));
}

TEST_F(ObjectShaderSetup, RampTypeTwoWithoutEntryFiveAndFailedActivation) {
    m_settings.IndexedRampType = 2;
    m_shader.activates = false;
    m_shader.hasRenderState = true;
    m_shader.renderState = 1u << 1;
    EXPECT_FALSE(SetupObjectShader(m_state, m_shader, m_in));
    EXPECT_TRUE(m_shader.Bound().empty()) << "every texture bound by the set-up is unbound again";
    EXPECT_FALSE(m_shader.rampTableBound) << "the shared table was bound, then released";
    EXPECT_EQ(m_state.flags.IndexedRampTablePending, 0);

    // A switch key the shader does not know: false before anything is bound.
    CLogShader unknown;
    unknown.switchKnown = false;
    const std::uint8_t key[3] = {1, 0, 0};
    m_in.switchKey = key;
    ObjectDrawState state;
    EXPECT_FALSE(SetupObjectShader(state, unknown, m_in));
    EXPECT_TRUE(unknown.textures.empty());
}

TEST_F(ObjectShaderSetup, NeutralMasksSkipTheirGroups) {
    m_shader.features = {"Rim",        "EyeTwinkle", "AmbientOcc",   "EmiMap",         "ShadowMask",
                         "Weathering", "EnvMap",     "Illustration", "HatchingShadow", "AlbedoEmissive"};
    std::vector<std::uint8_t> block(MaterialScaleBlock::kBytes, 0);
    std::uint32_t all = ~0u;
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask], &all, 4);
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask2], &all, 4);
    m_settings.LightDiffuseOcclusion = 1;
    m_in.keyLightBlock = block.data();
    ASSERT_TRUE(SetupObjectShader(m_state, m_shader, m_in));
    EXPECT_TRUE(m_shader.parameters.empty());
    EXPECT_TRUE(m_shader.records.empty());

    // Open the rim, emission and eye-rotation groups: their values are written, the angle clamped.
    std::uint32_t m1 = ~((1u << 2) | (1u << 14));
    std::uint32_t m2 = ~(1u << 2);
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask], &m1, 4);
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask2], &m2, 4);
    const float rim[4] = {0.5f, 1, 2, 3};
    std::memcpy(&block[192], rim, sizeof(rim));
    const float emission = -4.0f;
    std::memcpy(&block[440], &emission, 4);
    const float angles[3] = {7.0f, 0.0f, -0.5f};
    std::memcpy(&block[3136], angles, sizeof(angles));
    m_shader.hasRenderState = true;
    m_shader.renderState = 1u; // "mW2E" is written for this material
    m_in.absoluteEmission = true;
    ObjectDrawState state;
    ASSERT_TRUE(SetupObjectShader(state, m_shader, m_in));
    EXPECT_EQ(m_shader.parameters["rmScale"], std::vector<float>{0.5f});
    EXPECT_EQ(m_shader.parameters["rmGScale3"], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(m_shader.parameters["emGScl"], std::vector<float>{4.0f});
    S_MATRIX expected;
    MatrixFromEulerAngles(&expected, 6.2831855f, 0.0f, -0.5f);
    const std::vector<float>& rows = m_shader.parameters["mW2E"];
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_FLOAT_EQ(rows[0], expected.r[0].x);
    EXPECT_FLOAT_EQ(rows[6], expected.r[1].z);
    EXPECT_EQ(rows[3], 0.0f);
    EXPECT_EQ(state.flags.RimSet + state.flags.EmissionSet + state.flags.EyeRotationSet, 3);
}

TEST(ObjectShaderSetupNames, FurKinds) {
    const struct {
        const char* name;
        bool fur;
    } cases[] = {{"PBFU", false},  {"PBFUR", true},     {"FURUT1", true}, {"PB2FU", false},
                 {"PB2FUR", true}, {"PB2MODEL", false}, {nullptr, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsFurKindName(c.name), c.fur) << (c.name ? c.name : "null");
    }
}

} // namespace
} // namespace qhgl::test
