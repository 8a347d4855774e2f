// Tests of render-target holders on the recording device: screen-relative re-creation, alias chains and
// the noise refresh that redraws only when the parameters change.
#include "engine/gfx/renderresource/render_target_refresh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_categories.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderresource/parameter_kinds.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kTestShaderKindHash = TypeHash("TypeInfo::Object::Render::State::3D::Shader::Noise");
constexpr std::uint32_t kShaderName = 0x5EED;
constexpr std::uint32_t kNoiseName = 0x401E;

// A shader render-state object whose value lists one (never dereferenced) shader.
class CTestShaderKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Noise"; }
    std::uint32_t GetTypeHash() const override { return kTestShaderKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kShaderCategoryHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        holder.m_resource = &value;
        object->m_instance = &holder;
        object->PresetBuildSteps(0xFFu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override { object->ClearInstance(); }

    qhgl::CShader* shader = reinterpret_cast<qhgl::CShader*>(std::uintptr_t(0x1000));
    S_RENDER_RESOURCE value{{1}, kRenderResourceShaderList | 1u << 8, &shader};
    CRenderResourceHolder holder;
};

std::vector<SNoiseDraw> g_draws;

bool RecordDraw(const SNoiseDraw& draw) {
    g_draws.push_back(draw);
    return true;
}

class RenderTargetRefreshTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* chain = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&engine, chain, count), count);
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTextureKindHash, kRenderKindHash>, "Texture"),
            NamedStep(&RegisterCategory<kRenderTargetKindHash, kTextureKindHash>, "RenderTarget"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kTestShaderKindHash, &m_shaderKind)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(RegisterRenderTargetKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterParameterKinds(&engine)));
    }
    void AfterRegistration() override {
        ASSERT_TRUE(test_support::PushNamingLayer(*m_engine));
        g_draws.clear();
    }
    void AfterObjectsReleased() override {
        SetNoiseDrawer(nullptr);
        m_engine->PopSceneDatabase(nullptr);
    }
    void Name(CObject* object, std::uint32_t name) {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(m_engine->AcquireObjectFromRoot(nullptr, object, nullptr, name), nullptr);
    }
    CObject* Target(std::int32_t width, std::int32_t height, std::vector<S_PARAMETER_RECORD> extra = {}) {
        m_sizes.push_back(width);
        m_sizes.push_back(height);
        extra.push_back(Int("Width", &m_sizes[m_sizes.size() - 2]));
        extra.push_back(Int("Height", &m_sizes.back()));
        CObject* object = Make(kPlaneTargetKindHash, extra);
        EXPECT_NE(object, nullptr);
        for (int i = 0; object != nullptr && i < 4 && !IsSuccess(object->Build(nullptr, m_engine.get()));
             ++i) {
        }
        return object;
    }
    static CRenderTargetTextureResource* Holder(CObject* object) {
        return static_cast<CRenderTargetTextureResource*>(static_cast<CTextureResource*>(object->m_instance));
    }
    static qhgl::CTexture* Texture(CRenderTargetTextureResource* holder) {
        return static_cast<qhgl::CTexture*>(holder->GetTexture());
    }
    static S_PARAMETER_RECORD Int(const char* name, const std::int32_t* value) {
        return S_PARAMETER_RECORD{kIntProperty, qhgl::ComputeNameHash(name), name, 0, value};
    }

    CTestShaderKind m_shaderKind;
    CSceneDatabaseTypeInfo m_scene;
    std::vector<std::int32_t> m_sizes = std::vector<std::int32_t>(0);

public:
    RenderTargetRefreshTest() { m_sizes.reserve(32); }
};

TEST_F(RenderTargetRefreshTest, ScreenRelativeTargetsFollowScreenAndScale) {
    CRenderTargetTextureResource* half = Holder(Target(-1, -1));
    CRenderTargetTextureResource* full = Holder(Target(0, 0));
    CRenderTargetTextureResource* fixed = Holder(Target(256, 256));
    qhgl::CTexture* before = Texture(half);
    EXPECT_EQ(before->m_record.width, 960);

    struct S_Case {
        CRenderTargetTextureResource* holder;
        float scale;
        int width, height;
    };
    for (const S_Case& c :
         {S_Case{half, 0.5f, 480, 270}, S_Case{full, 1.0f, 1920, 1080}, S_Case{fixed, 0.5f, 256, 256}}) {
        auto* texture = static_cast<qhgl::CTexture*>(
            RefreshScreenRelativeTarget(c.holder, m_engine.get(), m_renderer.get(), c.scale));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->m_record.width, c.width);
        EXPECT_EQ(texture->m_record.height, c.height);
        EXPECT_EQ(static_cast<qhgl::CRenderTarget*>(c.holder->GetTarget(0))->m_width, c.width); // rebound
    }
    EXPECT_NE(Texture(half), before);
    const qhgl::CTexture* fixedTexture = Texture(fixed);
    m_renderer->SetScreenSize(1280, 720);
    EXPECT_EQ(RefreshScreenRelativeTarget(fixed, m_engine.get(), m_renderer.get(), 1.0f), fixedTexture);
    // The target query refreshes first: the full-screen holder follows the new screen.
    auto* target = static_cast<qhgl::CRenderTarget*>(
        GetTargetForContext(full, m_engine.get(), m_renderer.get(), 0, 1.0f));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_width, 1280);
}

TEST_F(RenderTargetRefreshTest, DerivedLevelsShrinkWithTheTexture) {
    m_renderer->SetScreenSize(1024, 1024);
    const std::int32_t derive = 0;
    const std::uint8_t levels = 0;
    CRenderTargetTextureResource* holder = Holder(Target(
        derive, derive,
        {S_PARAMETER_RECORD{kByteProperty, qhgl::ComputeNameHash("LevelNum"), "LevelNum", 0, &levels}}));
    EXPECT_EQ(holder->GetTargetCount(), 11u);
    m_renderer->SetScreenSize(100, 60);
    ASSERT_NE(RefreshScreenRelativeTarget(holder, m_engine.get(), m_renderer.get(), 1.0f), nullptr);
    EXPECT_EQ(Texture(holder)->m_record.MipCount(), 7u);
    EXPECT_EQ(holder->GetTargetCount(), 7u);
    EXPECT_EQ(holder->GetTarget(7), nullptr);
    EXPECT_EQ(holder->m_screenWidth, 100);
}

TEST_F(RenderTargetRefreshTest, AliasChainsAnswerForTheirEnd) {
    CObject* first = Target(64, 64);
    CObject* second = Target(32, 32);
    CObject* third = Target(16, 16);
    SetRenderTargetAlias(Holder(first), m_engine.get(), second);
    SetRenderTargetAlias(Holder(second), m_engine.get(), third);
    EXPECT_EQ(third->GetStrongCount(), 2u);
    EXPECT_EQ(ResolveRenderTarget(Holder(first)), Holder(third)->m_texture);
    EXPECT_EQ(Holder(first)->GetTexture(), Holder(third)->m_texture);
    EXPECT_EQ(Holder(first)->GetTarget(0), Holder(third)->GetTarget(0));
    void* records[2] = {&records[0], &records[1]};
    EXPECT_EQ(SetAlternativeRecords(Holder(first), records, 2), nullptr);
    EXPECT_EQ(GetAlternativeRecordCount(Holder(third)), 2u);
    EXPECT_EQ(GetAlternativeRecord(Holder(first), 1), &records[1]);
    EXPECT_EQ(GetAlternativeRecord(Holder(first), 2), nullptr);
    EXPECT_EQ(SetAlternativeRecords(Holder(third), nullptr, 0), records);

    // The middle object loses its payload: the chain is broken.
    void* payload = second->m_instance;
    second->m_instance = nullptr;
    EXPECT_EQ(ResolveRenderTarget(Holder(first)), nullptr);
    EXPECT_EQ(Holder(first)->GetTargetCount(), 0u);
    EXPECT_EQ(Holder(first)->GetTexture(), nullptr);
    EXPECT_EQ(GetAlternativeRecordCount(Holder(first)), 0u);
    second->m_instance = payload;

    SetRenderTargetAlias(Holder(second), m_engine.get(), nullptr);
    EXPECT_EQ(third->GetStrongCount(), 1u);
    EXPECT_EQ(ResolveRenderTarget(Holder(first)), Holder(second)->m_texture);
}

TEST_F(RenderTargetRefreshTest, NoiseRedrawsOnlyForNewParameters) {
    CObject* shader = m_engine->CreateObject(nullptr, &m_shaderKind, nullptr);
    Name(shader, kShaderName);
    shader->Release(nullptr, m_engine.get());
    const S_PARAMETER_RECORD shaderRecord{kHashProperty, qhgl::ComputeNameHash("NoiseShaderObjectNameHash"),
                                          "NoiseShaderObjectNameHash", 0, &kShaderName};
    CObject* noise = Make(kNoiseParameterHash, {shaderRecord});
    Name(noise, kNoiseName);
    const S_PARAMETER_RECORD noiseRecord{kHashProperty, qhgl::ComputeNameHash("NoiseParameterObjectNameHash"),
                                         "NoiseParameterObjectNameHash", 0, &kNoiseName};
    CRenderTargetTextureResource* holder = Holder(Target(64, 64, {noiseRecord}));
    ASSERT_NE(holder->m_noiseObject, nullptr);
    EXPECT_EQ(holder->GetTarget(0), nullptr); // noise-filled targets are not handed out

    // Without a drawer nothing is drawn and every call tries again.
    RefreshNoiseTexture(holder, m_engine.get(), nullptr, 0, 0);
    EXPECT_EQ(holder->m_levelWord >> 31, 0u);
    SetNoiseDrawer(&RecordDraw);
    RefreshNoiseTexture(holder, m_engine.get(), nullptr, 3, 4);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].shader, m_shaderKind.shader);
    EXPECT_EQ(g_draws[0].blockCount, 3u);
    EXPECT_EQ(g_draws[0].byteSelector, 3u);
    EXPECT_EQ(holder->m_noiseCache[4], 1.5f); // the noise scale of the defaults
    RefreshNoiseTexture(holder, m_engine.get(), nullptr, 3, 4);
    float changed[12] = {};
    std::memcpy(changed, holder->m_noiseCache, sizeof(changed));
    RefreshNoiseTexture(holder, m_engine.get(), changed, 3, 4); // the same values given
    EXPECT_EQ(g_draws.size(), 1u);
    changed[9] = 2.0f;
    RefreshNoiseTexture(holder, m_engine.get(), changed, 3, 4);
    EXPECT_EQ(g_draws.size(), 2u);

    // Per index: the same parameters for index 2 draw once; index 0 then draws again.
    float blocks[24];
    for (int i = 0; i < 24; ++i) {
        blocks[i] = float(i / 4 + 1);
    }
    for (std::uint32_t index : {2u, 2u, 0u}) {
        RefreshNoiseTextureIndex(holder, m_engine.get(), blocks, index, 0, 0);
    }
    ASSERT_EQ(g_draws.size(), 4u);
    EXPECT_EQ(g_draws[2].index, 2u);
    EXPECT_EQ(g_draws[2].perIndex, 1u);
    EXPECT_EQ(g_draws[3].index, 0u);
    RefreshNoiseTextureIndex(holder, m_engine.get(), nullptr, 1, 0, 0); // valid content, no parameters
    EXPECT_EQ(g_draws.size(), 4u);
}

} // namespace
} // namespace wexo::impl_qhgl
