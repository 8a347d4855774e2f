// Post-effect settings from the view camera, against hand-computed values.
#include "engine/gfx/rendergraph/nodes/hdr_exposure_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/result.h"
#include "testing/rendergraph/render_graph_test_support.h"

namespace wexo::impl_qhgl {
namespace {

// Keeps what was written, in order; declares every name unless a set of names is given.
class CRecordingTarget final : public IEffectParameterTarget {
public:
    bool Has(const char* name) const override { return m_declared.empty() || m_declared.count(name) != 0; }
    bool Set(const char* name, const void* data, std::uint32_t bytes) override {
        if (!Has(name))
            return false;
        m_order.push_back(name);
        m_values[name].assign(static_cast<const std::uint8_t*>(data),
                              static_cast<const std::uint8_t*>(data) + bytes);
        return true;
    }
    float F(const std::string& name, std::size_t index = 0) const {
        float value = std::numeric_limits<float>::quiet_NaN();
        const auto found = m_values.find(name);
        if (found != m_values.end() && found->second.size() >= 4 * (index + 1))
            std::memcpy(&value, found->second.data() + 4 * index, 4);
        return value;
    }
    std::int32_t I(const std::string& name) const {
        std::int32_t value = -12345;
        const auto found = m_values.find(name);
        if (found != m_values.end() && found->second.size() >= 4)
            std::memcpy(&value, found->second.data(), 4);
        return value;
    }
    bool Wrote(const std::string& name) const { return m_values.count(name) != 0; }
    std::set<std::string> m_declared;
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<std::uint8_t>> m_values;
};

class CCameraView final : public qhgl::test::CTestRenderGraphView {
public:
    CCameraView() {
        // Looking down -z from the origin: identity view matrix, a plain projection.
        std::memset(&m_geometry, 0, sizeof m_geometry);
        m_geometry.target[2] = -10.0f;
        m_geometry.fov = 1.0f;
        m_geometry.aspect = 16.0f / 9.0f;
        m_geometry.nearDistance = 1.0f;
        m_geometry.farDistance = 1000.0f;
        for (int i = 0; i < 4; ++i) {
            m_geometry.view[i][i] = 1.0f;
            m_geometry.viewProjection[i][i] = 1.0f;
        }
    }
    bool GetCameraGeometry(S_VIEW_CAMERA_GEOMETRY* out) const override {
        *out = m_geometry;
        return true;
    }
    void GetCameraVector(std::uint32_t nameHash, float (&value)[4]) const override {
        const auto found = m_vectors.find(nameHash);
        for (int i = 0; i < 4; ++i)
            value[i] = found != m_vectors.end() ? found->second[i] : 0.0f;
    }
    const void* GetLensPresetSplit() const override { return m_split; }
    void Set(const char* name, float value) { m_parameters[TypeHash(name)] = value; }
    S_VIEW_CAMERA_GEOMETRY m_geometry;
    std::map<std::uint32_t, std::vector<float>> m_vectors;
    const void* m_split = nullptr;
};

S_SIM_HDR_INPUTS Inputs(bool trueHdr, float white = 2.0f) {
    return S_SIM_HDR_INPUTS{{0.5f, 2.0f}, trueHdr, 0.2f,  white,  2.2f, 1.0f / 60.0f, 0,
                            1920,         1080,    false, nullptr};
}

TEST(SimHdrTechnique, ThresholdsFollowTrueHdr) {
    CCameraView view;
    for (const auto& [threshold, clamped] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}}) {
        view.Set("LumiThreshold", threshold);
        CRecordingTarget off;
        SetSimHdrTechniqueParameters(&off, Inputs(false), &view);
        EXPECT_EQ(off.F("fMaxLum"), 1.00001f);
        EXPECT_EQ(off.F("fThreshold"), threshold);
        EXPECT_EQ(off.F("fWEXOLumiThreshold"), clamped);
        CRecordingTarget on;
        SetSimHdrTechniqueParameters(&on, Inputs(true, 2.0f), &view);
        EXPECT_EQ(on.F("fMaxLum"), 2.0f);
        EXPECT_EQ(on.F("fThreshold"), 2.0f * threshold);
        EXPECT_EQ(on.F("fWEXOLumiThreshold"), 2.0f * threshold);
    }
}

TEST(SimHdrTechnique, CameraValuesAndDerivedConstants) {
    CCameraView view;
    view.Set("DOFType", 5.0f);
    view.Set("ExposureRangeMin", std::ldexp(1.0f, -20));
    view.Set("ExposureRangeMax", 8.0f);
    view.Set("FXAAEdgeThresholdMin", 0.05f);
    view.Set("LimbDarkeningStart", 0.25f);
    view.Set("LimbDarkeningEnd", 0.75f);
    view.Set("LightShaftLength", 6.0f);
    view.Set("RadialBlurCenterX", 0.5f);
    view.Set("RadialBlurCenterY", 0.5f);
    CRecordingTarget target;
    S_SIM_HDR_INPUTS inputs = Inputs(false);
    inputs.alternativeTechnique = true;
    SetSimHdrTechniqueParameters(&target, inputs, &view);
    EXPECT_EQ(target.m_order.front(), "SIMHDR_PARAMS");
    EXPECT_EQ(target.F("SIMHDR_PARAMS", 1), 2.0f);
    EXPECT_EQ(target.F("fWEXODOFType"), 0.0f) << "DOFType 5";
    EXPECT_EQ(target.F("vExposureRange", 0), -16.0f) << "log2 of 2^-20, clamped";
    EXPECT_EQ(target.F("vExposureRange", 1), 3.0f);
    EXPECT_EQ(target.F("fFXAAEdgeThresholdMin"), 3.4028235e38f) << "anti-aliasing flag 0";
    EXPECT_EQ(target.F("fFXAAQualityEdgeThresholdMin"), 3.4028235e38f);
    EXPECT_FLOAT_EQ(target.F("fEyeToAtLength"), 10.0f);
    EXPECT_FLOAT_EQ(target.F("vSpotParams", 2), 240.0f);
    EXPECT_FLOAT_EQ(target.F("vSpotParams", 3), 720.0f);
    const double t = std::tan(0.5);
    EXPECT_FLOAT_EQ(target.F("fLimbDarkening"), static_cast<float>(1080.0 * 1080.0 / (16.0 * t * t)));
    EXPECT_EQ(target.Wrote("vLightShaftLightPos"), false) << "no light-shaft light";
    EXPECT_EQ(target.F("vLightShaftPower", 0), 0.0f);
    EXPECT_EQ(target.F("vLightShaftPower", 3), 6.0f);
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i)
        sum += target.F("vLightShaftBlurWeights", i);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_NEAR(target.F("vLightShaftBlurWeights", 1) / target.F("vLightShaftBlurWeights", 0),
                std::exp(-0.02), 1e-6);
    EXPECT_FLOAT_EQ(target.F("vRecipScreenSize", 2), 0.5f / 1920.0f);
    EXPECT_FLOAT_EQ(target.F("vRadialBlurCenter", 0), 0.75f);
    EXPECT_FLOAT_EQ(target.F("vRadialBlurCenter", 1), 0.25f);
    EXPECT_FLOAT_EQ(target.F("vViewInfo", 0), static_cast<float>(2.0 * t * 16.0 / 9.0));
    EXPECT_FLOAT_EQ(target.F("vViewInfo", 2), 1000.0f / (1.0f - 1000.0f));
    EXPECT_EQ(target.F("matV2W_4", 3), 1.0f);
    EXPECT_EQ(target.F("vWEXOReverseZ", 0), 1.0f);
    view.m_geometry.projectionFlags = 2;
    CRecordingTarget reversed;
    SetSimHdrTechniqueParameters(&reversed, inputs, &view);
    EXPECT_EQ(reversed.F("vWEXOReverseZ", 0), -1.0f);
    EXPECT_EQ(reversed.F("vWEXOReverseZ", 1), 1.0f);

    CRecordingTarget noCamera;
    SetSimHdrTechniqueParameters(&noCamera, inputs, nullptr);
    EXPECT_EQ(noCamera.m_order,
              (std::vector<std::string>{"SIMHDR_PARAMS", "fWEXOTrueHDR", "fWEXOToneCurveType", "fMaxLum"}));
    CRecordingTarget sparse;
    sparse.m_declared = {"fMaxLum", "vSpotParams"};
    SetSimHdrTechniqueParameters(&sparse, inputs, &view);
    EXPECT_EQ(sparse.m_order, (std::vector<std::string>{"fMaxLum"})) << "the spot rows need vScreenSize";
}

TEST(SunProjection, StraightAheadAndReversedDepth) {
    CCameraView view;
    S_VIEW_CAMERA_GEOMETRY camera;
    view.GetCameraGeometry(&camera);
    const S_SUN_LIGHT ahead{{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}; // shining toward +z: the sun is at -z
    float scale[2];
    ComputeSunScale(camera, ahead, 0.0f, 100.0f, scale);
    EXPECT_EQ(scale[0], 0.0f);
    EXPECT_EQ(scale[1], 0.0f);
    float position[4];
    float colour[4] = {2.0f, 2.0f, 2.0f, 5.0f};
    EXPECT_FLOAT_EQ(ComputeSunProjection(camera, ahead, 100.0f, position, colour), 1.0f);
    EXPECT_FLOAT_EQ(position[2], -100.0f);
    EXPECT_EQ(colour[3], 5.0f) << "the fourth component is left";
    camera.projectionFlags = 2;
    ComputeSunProjection(camera, ahead, 100.0f, position, colour);
    EXPECT_FLOAT_EQ(position[2], 101.0f) << "1 - z";
    const float side = std::sqrt(0.5f);
    const S_SUN_LIGHT slanted{{side, 0.0f, side}, {1.0f, 1.0f, 1.0f}};
    float dim[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_NEAR(ComputeSunProjection(camera, slanted, 100.0f, position, dim), std::pow(side, 3.0f), 1e-6f);
}

TEST(PhysicalCamera, SwitchesSunAndExposure) {
    CRecordingTarget none;
    S_PHYSICAL_CAMERA_INPUTS inputs{2.2f, 1.0f / 30.0f, 1, nullptr, false, true};
    EXPECT_TRUE(SetPhysicalCameraParameters(&none, inputs, nullptr, false));
    EXPECT_FALSE(SetPhysicalCameraParameters(&none, inputs, nullptr, true));
    EXPECT_TRUE(none.m_order.empty());
    CCameraView view;
    view.Set("Exposure", 1.5f);
    view.Set("LightShaftLength", 7.9f);
    EXPECT_FALSE(SetPhysicalCameraParameters(&none, inputs, &view, true)) << "no lens preset";
    EXPECT_TRUE(none.m_order.empty());

    CRecordingTarget a;
    EXPECT_TRUE(SetPhysicalCameraParameters(&a, inputs, &view, false));
    EXPECT_FALSE(a.Wrote("WhitePoint")) << "A leaves the white point without a sun";
    EXPECT_EQ(a.I("LSStepLength"), 0);
    EXPECT_EQ(a.I("IntoSunLight"), 0);
    EXPECT_EQ(a.F("ExposureValue"), 1.5f);
    EXPECT_EQ(a.I("FXAAEnable"), 1);
    EXPECT_TRUE(a.Wrote("HdrTvNit"));
    EXPECT_TRUE(a.Wrote("AnamorphicFlag"));
    EXPECT_FALSE(a.Wrote("LightShaftEnable"));

    static const int kPreset = 0;
    view.m_split = &kPreset;
    const S_SUN_LIGHT sun{{0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f}};
    view.m_vectors[TypeHash("LightShaftColor")] = {0.0f, 0.0f, 0.0f, 0.0f};
    inputs.sun = &sun;
    inputs.autoExposureSetting = true;
    CRecordingTarget b;
    EXPECT_TRUE(SetPhysicalCameraParameters(&b, inputs, &view, true));
    EXPECT_FLOAT_EQ(b.F("WhitePoint"), 0.299f + 0.587f * 0.5f);
    EXPECT_EQ(b.I("LSStepLength"), 7);
    EXPECT_EQ(b.I("IntoSunLight"), 0) << "sun straight ahead with r = 0 and no colour";
    EXPECT_FALSE(b.Wrote("ExposureValue")) << "auto exposure";
    EXPECT_EQ(b.I("AutoExposureEnable"), 1);
    EXPECT_FALSE(b.Wrote("HdrTvNit"));
    EXPECT_TRUE(b.Wrote("AnamorphicEnable"));
    EXPECT_EQ(b.I("LensFlareEnable"), 1);
    view.m_vectors[TypeHash("LightShaftColor")] = {0.5f, 0.0f, 0.0f, 0.0f};
    CRecordingTarget lit;
    SetPhysicalCameraParameters(&lit, inputs, &view, true);
    EXPECT_EQ(lit.I("IntoSunLight"), 1) << "a coloured sun";
}

} // namespace
} // namespace wexo::impl_qhgl
