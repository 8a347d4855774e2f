// Tests of "FullSpecForwardRenderingParams" on the recording device: the fixed settings, the target set
// of the default effects, the "Tsb" chain sizes, local-light shadows and a missing shader object.
#include "engine/gfx/renderresource/forward_rendering_params.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_categories.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kTestShaderKindHash =
    TypeHash("TypeInfo::Object::Render::State::3D::Shader::Forward");
constexpr std::uint32_t kShaderNames[] = {0x4759A648u, 0x12690083u, 0x843395D3u, 0xB208D0BAu,
                                          0x5929A0F6u, 0x6CA7130Cu, 0xACAD776Du};

class CTestShaderKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Forward"; }
    std::uint32_t GetTypeHash() const override { return kTestShaderKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kShaderCategoryHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = &holder;
        object->PresetBuildSteps(0xFFu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override { object->ClearInstance(); }
    CRenderResourceHolder holder;
};

class ForwardRenderingParamsTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* chain = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&engine, chain, count), count);
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kTestShaderKindHash, &m_shaderKind)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(RegisterForwardRenderingParamsKind(&engine)));
    }
    void AfterRegistration() override { ASSERT_TRUE(test_support::PushNamingLayer(*m_engine)); }
    void AfterObjectsReleased() override { m_engine->PopSceneDatabase(nullptr); }
    // Names one shader object under each hash but the skipped one.
    void NameShaders(std::uint32_t skipped = 0) {
        for (std::uint32_t name : kShaderNames) {
            if (name == skipped) {
                continue;
            }
            CObject* shader = m_engine->CreateObject(nullptr, &m_shaderKind, nullptr);
            ASSERT_NE(m_engine->AcquireObjectFromRoot(nullptr, shader, nullptr, name), nullptr);
            shader->Release(nullptr, m_engine.get());
        }
    }
    CObject* Params(std::int32_t width, std::int32_t height, std::vector<S_PARAMETER_RECORD> extra = {}) {
        m_resolution[0] = width;
        m_resolution[1] = height;
        extra.push_back(S_PARAMETER_RECORD{0x4000002u, qhgl::ComputeNameHash("RenderTargetResolution"),
                                           "RenderTargetResolution", 0, m_resolution});
        CObject* object = Make(kForwardRenderingParamsHash, extra);
        EXPECT_NE(object, nullptr);
        for (int i = 0; object != nullptr && i < 4 && !IsSuccess(object->Build(nullptr, m_engine.get()));
             ++i) {
        }
        return object;
    }
    static S_PARAMETER_RECORD Int(const char* name, const std::int32_t* value) {
        return S_PARAMETER_RECORD{kIntProperty, qhgl::ComputeNameHash(name), name, 0, value};
    }

    CTestShaderKind m_shaderKind;
    CSceneDatabaseTypeInfo m_scene;
    std::int32_t m_resolution[2] = {};
};

TEST(TsbChainSize, LargerSideAtLeast64) {
    struct S_Case {
        std::int32_t w, h, ew, eh;
    };
    for (const S_Case& c : {S_Case{100, 40, 100, 40}, S_Case{50, 20, 64, 25}, S_Case{48, 48, 64, 64},
                            S_Case{20, 50, 25, 64}, S_Case{640, 360, 640, 360}}) {
        std::int32_t w = 0, h = 0;
        TsbChainSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(ForwardRenderingParamsTest, DefaultEffectsBuildTheirTargets) {
    NameShaders();
    const std::int32_t refractionOff = 0, points = 4;
    CObject* object =
        Params(100, 40, {Int("IsEnabledRefraction", &refractionOff), Int("NumOfPointLight", &points)});
    const auto* p = static_cast<CForwardRenderingParams*>(object->m_instance);
    ASSERT_NE(p, nullptr);
    // Refraction and never-internal-copy are forced on; the light counts are fixed.
    EXPECT_EQ(p->m_flags, kForwardBuilt | kForwardSubsurface | kForwardLowResolution | kForwardTsb |
                              kForwardRefraction | kForwardNeverInternalCopy);
    EXPECT_EQ(p->m_pointLightCount, 0);
    EXPECT_EQ(p->m_spotLightCount, 1);
    EXPECT_EQ(p->m_shaders[3], nullptr);
    EXPECT_EQ(p->m_shaders[6], nullptr); // toon edge 2 is off
    EXPECT_NE(p->m_extraShader, nullptr);
    const auto size = [](const qhgl::CResource* r) {
        const auto& record = static_cast<const qhgl::CTexture*>(r)->m_record;
        return std::vector<int>{record.width, record.height, int(record.MipCount())};
    };
    EXPECT_EQ(size(p->m_colour[0]), (std::vector<int>{100, 40, 1}));
    EXPECT_EQ(size(p->m_lowResolutionColour), (std::vector<int>{50, 20, 1}));
    EXPECT_EQ(size(p->m_shadow), (std::vector<int>{1024, 1024, 1}));
    EXPECT_EQ(size(p->m_tsbChain), (std::vector<int>{100, 40, 7}));
    EXPECT_EQ(size(p->m_tsbHalfChain), (std::vector<int>{64, 25, 7}));
    for (const qhgl::CResource* view : p->m_tsbChainViews) {
        EXPECT_NE(view, nullptr);
    }
    EXPECT_EQ(p->m_pointShadowCubes, nullptr);
    EXPECT_EQ(p->m_spotShadowArray, nullptr); // local-light shadows are off by default
}

TEST_F(ForwardRenderingParamsTest, LocalLightShadowsMakeOneSpotSlice) {
    NameShaders();
    const std::int32_t on = 1, points = 4;
    CObject* object =
        Params(64, 64, {Int("IsEnabledLocalLightShadow", &on), Int("NumOfPointLight", &points)});
    const auto* p = static_cast<CForwardRenderingParams*>(object->m_instance);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pointShadowCubes, nullptr);
    ASSERT_NE(p->m_spotShadowArray, nullptr);
    EXPECT_EQ(static_cast<const qhgl::CTexture*>(p->m_spotShadowArray)->m_record.depth, 1);
    EXPECT_NE(p->m_spotShadowDepth, nullptr);
}

TEST_F(ForwardRenderingParamsTest, MissingShaderOrResolutionFailsTheBuild) {
    NameShaders(0x843395D3u); // the subsurface shader
    CObject* missing = Params(64, 64);
    EXPECT_EQ(missing->m_instance, nullptr); // the failed build released the contents
    const std::int32_t off = 0;
    CObject* without = Params(64, 64, {Int("IsEnabledSSSS", &off)});
    EXPECT_NE(without->m_instance, nullptr);
    CObject* empty = Params(0, 0, {Int("IsEnabledSSSS", &off)});
    EXPECT_EQ(empty->m_instance, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
