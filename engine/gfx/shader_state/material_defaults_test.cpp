// The initializers' material steps: standard defaults with ramp textures, the curvature texture taken by
// name, the renderer's ambient parameter object, tree wind, grass field inputs and the application features.
#include "engine/gfx/shader_state/material_defaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/engine_heap.h"
#include "engine/framework/renderer_interface.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_categories.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_holder.h"
#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader_state/shader_kinds.h"
#include "engine/gfx/shaders/grass_shader.h"
#include "engine/gfx/shaders/physically_based_shader.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::f32;
using qhgl::s32;

constexpr std::uint32_t kPlaneKindHash = TypeHash("TypeInfo::Object::Render::Texture::Static::TestPlane");

constexpr qhgl::u8 P = qhgl::kParameterStagePixel;
// Records 0, 1, 2 and 16 are the tree wind's; 3 to 5 the standard material scales.
const qhgl::S_SHADER_PARAMETER_DECL kDecls[] = {
    {"vWindDir", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0}, {"fWindA", P, qhgl::E_SHADER_PARAMETER_FLOAT, 0},
    {"fWindB", P, qhgl::E_SHADER_PARAMETER_FLOAT, 0},    {"vDifScl", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"vSpcScl", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},  {"vAmbScl", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"v6", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},       {"v7", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"v8", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},       {"v9", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"v10", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},      {"v11", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"v12", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},      {"v13", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"v14", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},      {"v15", P, qhgl::E_SHADER_PARAMETER_FLOAT4, 0},
    {"fWindC", P, qhgl::E_SHADER_PARAMETER_FLOAT, 0}};
const qhgl::S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 17, kDecls};

// Records the textures given by usage.
class CMaterialTestShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList() { return &kTable; }
    void SetTexture(s32 usage, void* view, void* owner) override {
        m_lastUsage = usage;
        m_lastView = view;
        m_lastOwner = owner;
        ++m_textureCalls;
    }
    s32 m_lastUsage = -1;
    void* m_lastView = nullptr;
    void* m_lastOwner = nullptr;
    int m_textureCalls = 0;
};

class CTestStaticContents final : public CTextureResource {
public:
    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return m_texture; }
    qhgl::S_TEXTURE* GetTextureRecord() override {
        return m_texture != nullptr ? &m_texture->m_record : nullptr;
    }
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }
    qhgl::CTexture* m_texture = nullptr;
};

// A kind derived from the static texture kind; its objects take their contents from the test, and their
// build completes on the second step call (so the binder has to drive it).
class CTestPlaneKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "TestPlane"; }
    std::uint32_t GetTypeHash() const override { return kPlaneKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kStaticTextureKindHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = m_contents;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool* finish) override {
        ++m_buildCalls;
        if (m_endEarly) {
            *finish = true;
            return MakeResult(true);
        }
        if (m_buildCalls < 2)
            return MakeResult(false);
        *step = 8;
        return MakeResult(true);
    }
    CTextureResource* m_contents = nullptr;
    int m_buildCalls = 0;
    bool m_endEarly = false;
};

class CTestRenderer final : public IRenderer {
public:
    qhgl::CResource* GetAmbientParameterObject() const override { return m_ambient; }
    qhgl::CResource* m_ambient = nullptr;
};

class CCountedAmbientParameters final : public qhgl::CAmbientParameterObject {
public:
    void DeleteThis() override {}
};

class MaterialDefaultsTest : public qhgl::test::ShaderClassTest {
protected:
    void SetUp() override {
        ShaderClassTest::SetUp();
        RegisterApplicationShaderFeatures();
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(32)));
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* chain = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&m_engine, chain, count), count);
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kPlaneKindHash, &m_plane)));
        ASSERT_TRUE(IsSuccess(m_engine.EndTypeRegistration()));
        ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
        m_texture = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
        ASSERT_NE(m_texture, nullptr);
        m_contents.m_texture = m_texture;
        m_plane.m_contents = &m_contents;
    }
    void TearDown() override {
        for (CObject* object : m_objects)
            object->Release(nullptr, &m_engine);
        for (std::uint32_t name : m_names)
            m_engine.UnbindObjectName(nullptr, name);
        m_engine.SetRenderer(nullptr);
        m_engine.Shutdown();
        if (m_texture != nullptr)
            m_texture->Release();
        ShaderClassTest::TearDown();
    }
    // A named static texture object; the test keeps one strong reference.
    CObject* NamedTexture(std::uint32_t name) {
        CParameterList list;
        CObject* object = m_engine.CreateObject(nullptr, &m_plane, &list);
        if (object == nullptr)
            return nullptr;
        m_objects.push_back(object);
        std::uint64_t key = 0;
        if (m_engine.AcquireObjectFromRoot(nullptr, object, &key, name) == nullptr)
            return nullptr;
        m_names.push_back(name);
        return object;
    }
    CMaterialTestShader* MakeShader(std::vector<qhgl::test::S_S2G_FEATURE> features = {}) {
        qhgl::test::S_S2G_SPEC spec = qhgl::test::MakeSampleShaderSpec();
        spec.features = std::move(features);
        return Make<CMaterialTestShader>(spec);
    }
    template <class T> T Value(const qhgl::CShader* shader, s32 record, std::uint32_t component = 0) {
        T v;
        std::memcpy(&v, shader->m_mainParameters->Record(record).value + 4 * component, sizeof(T));
        return v;
    }

    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_engineServices;
    CSceneDatabaseTypeInfo m_scene;
    CTestPlaneKind m_plane;
    CTestStaticContents m_contents;
    qhgl::CTexture* m_texture = nullptr;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_engineServices.Files(), 0}};
    std::vector<CObject*> m_objects;
    std::vector<std::uint32_t> m_names;
};

TEST_F(MaterialDefaultsTest, TheStaticTextureTestWalksParentsOnly) {
    EXPECT_TRUE(IsKindOfStaticTexture(&m_plane, &m_engine));
    CSceneDatabaseTypeInfo other;
    EXPECT_FALSE(IsKindOfStaticTexture(&other, &m_engine));
    EXPECT_FALSE(IsKindOfStaticTexture(nullptr, &m_engine));
}

TEST_F(MaterialDefaultsTest, CurvatureTextureIsBuiltBoundAndHeldUntilTheRelease) {
    CMaterialTestShader* shader = MakeShader();
    ASSERT_NE(shader, nullptr);
    // Nothing registered under the name: no texture, and nothing breaks.
    CCurvatureSkinShaderInitializer::BindCurvatureTexture(&m_engine, shader);
    EXPECT_EQ(shader->m_textureCalls, 0);

    CObject* object = NamedTexture(kCurvatureTextureNameHash);
    ASSERT_NE(object, nullptr);
    const std::uint32_t strong = object->GetStrongCount();
    CCurvatureSkinShaderInitializer::BindCurvatureTexture(&m_engine, shader);
    EXPECT_TRUE(object->IsBuildComplete()) << "the binder drives the build to completion";
    EXPECT_EQ(shader->m_lastUsage, kCurvatureTextureUsage);
    EXPECT_EQ(shader->m_lastView, &m_texture->m_record);
    EXPECT_EQ(shader->m_lastOwner, nullptr);
    EXPECT_EQ(object->GetStrongCount(), strong + 1);

    CCurvatureSkinShaderInitializer::ReleaseCurvatureTexture(&m_engine, shader);
    EXPECT_EQ(shader->m_lastUsage, kCurvatureTextureUsage);
    EXPECT_EQ(shader->m_lastView, nullptr) << "usage 128 is unbound";
    EXPECT_EQ(object->GetStrongCount(), strong);
}

TEST_F(MaterialDefaultsTest, ATextureObjectWhoseBuildEndsEmptyIsNotBoundNorKept) {
    m_plane.m_endEarly = true;
    CMaterialTestShader* shader = MakeShader();
    ASSERT_NE(shader, nullptr);
    CObject* object = NamedTexture(kCurvatureTextureNameHash);
    ASSERT_NE(object, nullptr);
    const std::uint32_t strong = object->GetStrongCount();
    EXPECT_FALSE(
        BindNamedStaticTexture(&m_engine, shader, kCurvatureTextureNameHash, kCurvatureTextureUsage));
    EXPECT_EQ(shader->m_textureCalls, 0);
    EXPECT_EQ(object->GetStrongCount(), strong);
}

TEST_F(MaterialDefaultsTest, MaterialDefaultsSetTheScalesRampTexturesAndTheAlphaTestBit) {
    CObject* ramp = NamedTexture(kRampTextureNameHash);
    ASSERT_NE(ramp, nullptr);
    const std::uint32_t strong = ramp->GetStrongCount();

    // Without "OPRamp" no ramp is bound; without "AlphaTest" the usage flags stay.
    CMaterialTestShader* plain = MakeShader();
    ASSERT_NE(plain, nullptr);
    std::uint32_t plainRecord[4] = {0, 0, 0, 0};
    plain->m_usageRecord = plainRecord;
    plain->m_usageRecordSize = 16;
    SetStandardMaterialDefaults(&m_engine, plain);
    for (s32 row : {3, 4, 5})
        for (std::uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(Value<f32>(plain, row, c), 1.0f) << row;
    EXPECT_NE(plain->m_mainParameters->m_dirtyMask & qhgl::CShaderParameterBlock::Bit(3), 0u);
    EXPECT_EQ(plain->m_textureCalls, 0);
    EXPECT_EQ(plainRecord[1], 0u);
    EXPECT_EQ(ramp->GetStrongCount(), strong);
    ReleaseRampTextures(&m_engine, plain);
    EXPECT_EQ(ramp->GetStrongCount(), strong);
    plain->m_usageRecord = nullptr;
    plain->m_usageRecordSize = 0;

    CMaterialTestShader* shader = MakeShader({{"OPRamp", 0, {}}, {"AlphaTest", 0, {}}});
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->FindFeature("OPRamp"), nullptr) << "the application feature is registered";
    std::uint32_t record[4] = {1, 0x400, 0, 0};
    shader->m_usageRecord = record;
    shader->m_usageRecordSize = 16;
    SetStandardMaterialDefaults(&m_engine, shader);
    EXPECT_EQ(shader->m_lastUsage, kRampTextureUsage);
    EXPECT_EQ(shader->m_lastView, &m_texture->m_record);
    EXPECT_EQ(record[1], 0x500u);
    EXPECT_EQ(ramp->GetStrongCount(), strong + 1);
    ReleaseRampTextures(&m_engine, shader);
    EXPECT_EQ(shader->m_lastView, nullptr);
    EXPECT_EQ(ramp->GetStrongCount(), strong);
    shader->m_usageRecord = nullptr;
    shader->m_usageRecordSize = 0;
}

TEST_F(MaterialDefaultsTest, ApplicationFeaturesRegisterOnceEach) {
    RegisterApplicationShaderFeatures();
    RegisterApplicationShaderFeatures();
    for (const char* name : {"TearsDrop", "HM2Decal", "HM2Break", "Rg", "OPRamp"}) {
        int found = 0;
        for (const qhgl::CShaderFeatureDesc* d = qhgl::CShaderFeatureDesc::First(); d != nullptr;
             d = d->m_next)
            found += std::strcmp(d->m_name, name) == 0;
        EXPECT_EQ(found, 1) << name;
    }
}

TEST_F(MaterialDefaultsTest, TreeWindWritesItsFourRecordsOnlyWhenTheyChange) {
    CMaterialTestShader* shader = MakeShader();
    ASSERT_NE(shader, nullptr);
    qhgl::CShaderParameterBlock* block = shader->m_mainParameters;
    block->m_dirtyMask = 0;
    const f32 direction[3] = {1, 0, 0};
    qhgl::SetTreeWindParameters(shader, direction, 0, 0, 1);
    EXPECT_EQ(Value<f32>(shader, 0, 0), 1.0f);
    EXPECT_EQ(Value<f32>(shader, 0, 1), 0.0f);
    EXPECT_EQ(Value<f32>(shader, 1), 0.0f);
    EXPECT_EQ(Value<f32>(shader, 2), 0.0f);
    EXPECT_EQ(Value<f32>(shader, 16), 1.0f);
    EXPECT_NE(block->m_dirtyMask & qhgl::CShaderParameterBlock::Bit(16), 0u);
    block->m_dirtyMask = 0;
    qhgl::SetTreeWindParameters(shader, direction, 0, 0, 1);
    EXPECT_EQ(block->m_dirtyMask, 0u) << "unchanged values are not sent again";
    qhgl::SetTreeWindParameters(shader, direction, 4, 0.5f, 25);
    EXPECT_FLOAT_EQ(Value<f32>(shader, 1), 0.1f * std::sqrt(0.01f * 4 * 25));
    EXPECT_EQ(Value<f32>(shader, 2), 0.5f);
    EXPECT_EQ(block->m_dirtyMask & qhgl::CShaderParameterBlock::Bit(0), 0u);
}

TEST_F(MaterialDefaultsTest, PhysicallyBasedFormsTakeTheRendererAmbientObjectWhenItHasOne) {
    qhgl::test::S_S2G_SPEC spec = qhgl::test::MakeSampleShaderSpec();
    spec.features.clear();
    auto* shader = Make<qhgl::CPhysicallyBasedStandardShader>(spec);
    ASSERT_NE(shader, nullptr);
    CCountedAmbientParameters first, second;
    first.AddReference(); // the renderer's own
    second.AddReference();
    CTestRenderer renderer;
    m_engine.SetRenderer(&renderer);
    const S_SHADER_RENDER_STATE_SERVICES services{};

    // No ambient object: the field stays as it was.
    RunShaderInitializer(EShaderInitializerForm::PhysicallyBased, 1, &m_engine, services, shader);
    EXPECT_EQ(shader->m_ambientParameters, nullptr);

    renderer.m_ambient = &first;
    RunShaderInitializer(EShaderInitializerForm::AmbientParameters, 0, &m_engine, services, shader);
    EXPECT_EQ(shader->m_ambientParameters, &first);
    EXPECT_EQ(first.GetReferenceCount(), 2);
    renderer.m_ambient = &second;
    RunShaderInitializer(EShaderInitializerForm::PhysicallyBased, 2, &m_engine, services, shader);
    EXPECT_EQ(shader->m_ambientParameters, &second);
    EXPECT_EQ(first.GetReferenceCount(), 1) << "the old object lost the shader's reference";
    EXPECT_EQ(second.GetReferenceCount(), 2);
    shader->SetAmbientParameterObject(nullptr);
    EXPECT_EQ(second.GetReferenceCount(), 1);
}

TEST_F(MaterialDefaultsTest, GrassHooksSetTheFieldInputsAfterTheRest) {
    qhgl::test::S_S2G_SPEC spec = qhgl::test::MakeSampleShaderSpec();
    spec.features.clear();
    auto* grass = Make<qhgl::CGrassShader>(spec);
    ASSERT_NE(grass, nullptr);
    grass->SetFieldInputs(false, true, false);
    static constexpr S_KIND_HOOK kGrassHook{-1, 0, {9, -1}, {1, 0}, true, true, false, 0};
    RunKindHook(kGrassHook, &m_engine, S_SHADER_RENDER_STATE_SERVICES{}, grass);
    EXPECT_TRUE(grass->m_takeEye);
    EXPECT_FALSE(grass->m_takeFar);
    EXPECT_TRUE(grass->m_takeNear);
    EXPECT_EQ(grass->m_usageRecord, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
