// Water shader base: the Fresnel reflectance and terms, the optics rows in both modes at their edges, the
// defaults and the shared depth-range block, the environment texture kinds and the camera poses.
#include "engine/gfx/shaders/water_shader_base.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "engine/gfx/shaders/water_features.h"

namespace qhgl {
namespace {

TEST(WaterOptics, FresnelReflectanceAndTerms) {
    const f32 n = kWaterRefractionIndex;
    const f32 normal = ((n - 1) / (n + 1)) * ((n - 1) / (n + 1));
    EXPECT_NEAR(WaterFresnelReflectance(1.0f), normal, 1e-6f) << "normal incidence";
    EXPECT_NEAR(WaterFresnelReflectance(1e-4f), 1.0f, 1e-3f) << "grazing";
    const f32 index[3] = {n, n, 1.5f}, colour[3] = {1, 0.5f, 1};
    S_VECTOR4 f0, f1;
    ComputeWaterFresnelTerms(index, colour, true, &f0, &f1);
    EXPECT_NEAR(f0.x, normal, 1e-6f);
    EXPECT_NEAR(f0.y, 0.5f * normal, 1e-6f);
    EXPECT_NEAR(f0.z, 0.04f, 1e-6f);
    EXPECT_NEAR(f0.w, 3.0f / (2 * n + 1.5f), 1e-6f);
    EXPECT_NEAR(f1.x, 1 - normal, 1e-6f);
    EXPECT_NEAR(f1.w, 1 - f0.w, 1e-6f);
    ComputeWaterFresnelTerms(index, colour, false, &f0, &f1);
    EXPECT_EQ(f0.w, 1.0f);
    EXPECT_EQ(f1.w, 0.0f);
}

TEST(WaterOptics, PerPixelRowsFromHandValues) {
    S_WATER_OPTICS_INPUT in{};
    in.depth = 1.0f;
    in.scene = {1, 1, 1, 0.5f};
    in.lightSum[0] = in.lightSum[1] = in.lightSum[2] = 1.0f;
    in.ambient = {1, 1, 1, 1};
    in.sunHeight = 1.0f;
    in.perPixel = true;
    S_WATER_OPTICS_ROWS rows{};
    ComputeWaterOptics(in, &rows);
    // D = -0.5 ln(0.5) = 0.3465736; s = D + 0.001842068; k = D / s.
    const f32 d = 0.3465736f, s = d + 0.001842068f, k = d / s;
    const f32 t = 1 - WaterFresnelReflectance(1.0f);
    EXPECT_NEAR(rows.colour[0].x, t * k, 1e-5f);
    EXPECT_NEAR(rows.colour[1].x, 0.8267001f * k, 1e-5f);
    EXPECT_NEAR(rows.colour[2].x, 2 * k, 1e-5f);
    EXPECT_NEAR(rows.fade.x, -s * 1.442695f, 1e-5f);
    EXPECT_NEAR(rows.fade.w, 1.0f, 1e-6f);
    EXPECT_NEAR(rows.directShare[0], std::log2(t / 2), 1e-5f);
    EXPECT_NEAR(rows.ambientShare[0], std::log2(0.8267001f / 2), 1e-5f);
}

TEST(WaterOptics, EdgesOfDepthSunAndLight) {
    S_WATER_OPTICS_INPUT in{};
    in.depth = 1e-6f; // below the zero test: no scattering
    in.scene = {1, 1, 1, 1.0f};
    in.lightSum[0] = 1.0f;
    in.ambient = {1, 1, 1, 1};
    in.sunHeight = -0.5f; // below the horizon
    S_WATER_OPTICS_ROWS rows{};
    ComputeWaterOptics(in, &rows);
    EXPECT_EQ(rows.colour[0].x, 0.0f);
    EXPECT_EQ(rows.colour[1].x, 0.0f);
    EXPECT_EQ(rows.colour[2].x, 0.0f);
    EXPECT_FLOAT_EQ(rows.fade.w, 10000.0f);
    EXPECT_EQ(rows.colour[1].w, 1.0f) << "precomputed mode";

    // A turbidity of 1 is clamped to 0.9999 before the logarithm; no light and no ambient in red: w = -1.
    in.depth = 2.0f;
    in.lightSum[0] = 0.0f;
    in.ambient = {0, 1, 1, 1};
    ComputeWaterOptics(in, &rows);
    EXPECT_TRUE(std::isfinite(rows.fade.x));
    EXPECT_NEAR(rows.fade.x, -2.0f * (-0.5f * std::log(0.0001f) / 2.0f + 0.001842068f) * 1.442695f, 1e-3f);
    EXPECT_EQ(rows.colour[2].w, -1.0f);

    // Looking up from below (p0 above p1) lowers the ambient rows by 1 / (1 + y).
    in.ambient = {1, 1, 1, 1};
    in.p0 = {0, 1, 0, 1};
    in.p1 = {0, 0, 0, 1};
    S_WATER_OPTICS_ROWS up{};
    ComputeWaterOptics(in, &up);
    in.p0 = {1, 0, 0, 1};
    ComputeWaterOptics(in, &rows);
    EXPECT_NEAR(up.colour[1].x, 0.5f * rows.colour[1].x, 1e-6f);
}

TEST(WaterOptics, CameraPosesMirrorAndRefract) {
    const S_WATER_CAMERA_POSE pose{{0, 5, 0, 1}, {0, 4, -1, 1}, 0.25f};
    const S_WATER_CAMERA_POSE mirror = MakeMirrorCameraAtHeight(pose, 1.0f);
    EXPECT_EQ(mirror.position.y, -3.0f);
    EXPECT_EQ(mirror.target.y, -2.0f);
    EXPECT_EQ(mirror.roll, -0.25f);
    const S_WATER_CAMERA_POSE plane = MakeMirrorCamera(pose, {0, 1, 0, -1});
    EXPECT_EQ(plane.position.y, -3.0f);
    const S_WATER_CAMERA_POSE refraction = MakeRefractionCameraAtHeight(pose, 1.0f);
    EXPECT_FLOAT_EQ(refraction.position.y, 4 * kWaterRefractionIndex + 1);
    EXPECT_EQ(refraction.roll, 0.25f);
    EXPECT_FLOAT_EQ(MakeRefractionCamera(pose, {0, 1, 0, -1}).position.y, 5 + 0.33299005f * 4);
}

class CTestWaterShader : public CWaterShaderBase {
public:
    CTestWaterShader() = default;
};

test::S_S2G_SPEC WaterBaseSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "water";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "w.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "w.ps")};
    spec.switchRowSize = 16;
    spec.switchRows = {test::SwitchRow(4, {{1, 0}}), test::SwitchRow(4, {{1, 1}, {3, 1}})};
    return spec;
}

class WaterShaderBaseTest : public test::ShaderClassTest {};

TEST_F(WaterShaderBaseTest, DefaultsSharedDepthRangeAndEnvironmentTexture) {
    auto* shader = Make<CTestWaterShader>(WaterBaseSpec());
    ASSERT_NE(shader, nullptr);
    CShaderParameterBlock* block = shader->m_mainParameters;
    f32 amp;
    std::memcpy(&amp, block->Record(CWaterShaderBase::kAmp).value, 4);
    EXPECT_FLOAT_EQ(amp, 0.1f);
    EXPECT_EQ(shader->m_colourScale, 1.0f);
    ASSERT_NE(shader->m_depthRange, nullptr);
    EXPECT_EQ(shader->FindExtraBlockByTable(CWaterShaderBase::DepthRangeList()), shader->m_depthRange);

    S_TEXTURE environment{};
    shader->SetTexture(27, &environment, nullptr);
    EXPECT_EQ(shader->m_environmentTexture, nullptr) << "kind 27 is filtered out";
    shader->SetTexture(6, &environment, nullptr);
    EXPECT_EQ(shader->m_environmentTexture, &environment);
    EXPECT_EQ(shader->m_colourScale, 1.0f) << "no colour-scale block";

    // A texture list: entry 1 becomes the environment texture; an index past the list gives none.
    S_TEXTURE entries[2] = {};
    const S_TEXTURE* elements[2] = {&entries[0], &entries[1]};
    const S_WATER_TEXTURE_LIST list{nullptr, elements, 2, 0};
    shader->SetTextureFromList(&list, 1);
    EXPECT_EQ(shader->m_environmentTexture, &entries[1]);
    shader->SetTextureFromList(&list, 2);
    EXPECT_EQ(shader->m_environmentTexture, nullptr);
    shader->SetTextureFromList(nullptr, 0);
    EXPECT_EQ(shader->m_environmentOwner, nullptr);

    // A material set: a positive scale asks for switch 3 and becomes the colour scale (until the list's
    // texture gives its own); the value is switch 0.
    const f32 scales[2] = {0.0f, 2.0f};
    const s32 values[2] = {0, 5};
    const S_WATER_MATERIAL_SET bare{scales, values, 2, nullptr};
    shader->SetTextureFromMaterialSet(&bare, 1);
    EXPECT_EQ(Word(shader, 3), 1);
    EXPECT_EQ(Word(shader, 0), 5);
    EXPECT_EQ(shader->m_colourScale, 2.0f);
    const S_WATER_MATERIAL_SET set{scales, values, 2, &list};
    shader->SetTextureFromMaterialSet(&set, 1);
    EXPECT_EQ(shader->m_environmentTexture, &entries[1]);
    EXPECT_EQ(shader->m_colourScale, 1.0f) << "the texture carries no scale of its own";
    shader->SetTextureFromMaterialSet(&set, 0);
    EXPECT_EQ(Word(shader, 0), 0);
    shader->SetTextureFromMaterialSet(&set, 7); // outside the set: scale 0, value 0, no texture
    EXPECT_EQ(shader->m_environmentTexture, nullptr);

    const s32 a[4] = {1, 2, 3, 1}, b[4] = {1, 2, 3, 7}, c[4] = {1, 2, 3, 0};
    EXPECT_TRUE(CWaterShaderBase::IsSameCreateRecord(a, b));
    EXPECT_FALSE(CWaterShaderBase::IsSameCreateRecord(a, c));

    // The commit writes the Fresnel terms from the default index and colour.
    shader->UpdateFresnelTerms();
    f32 f0[4];
    std::memcpy(f0, block->Record(CWaterShaderBase::kF0).value, 16);
    const f32 n = kWaterRefractionIndex;
    EXPECT_NEAR(f0[0], ((n - 1) / (n + 1)) * ((n - 1) / (n + 1)), 1e-6f);
}

} // namespace
} // namespace qhgl
