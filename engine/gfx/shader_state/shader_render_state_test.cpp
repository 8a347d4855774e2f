// Shader render-state objects: the kinds registered by name, objects created from a shader-binary file and
// other objects, built in two steps into a linked shader list, and released.
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/framework/renderer_interface.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_categories.h"
#include "engine/gfx/shader/light_pass_shader.h"
#include "engine/gfx/shader/pane_shaders.h"
#include "engine/gfx/shader/ray_trace_shaders.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader_state/g1s_file_resource.h"
#include "engine/gfx/shader_state/shader_kind_registry.h"
#include "engine/gfx/shader_state/shader_kinds.h"
#include "engine/gfx/shader_state/shader_object_kind_registry.h"
#include "engine/gfx/shaders/cluster_box_culling_shader.h"
#include "engine/gfx/shaders/grass_shader.h"
#include "engine/gfx/shaders/height_fog_shader.h"
#include "platform/kernel/clock.h"
#include "testing/gfx/device_test.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/naming_layer_test_support.h"
#include "testing/resource/package_writer.h"
#include "testing/shader/shader_binary_writer.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kShaderFile = TypeHash("kind_test.g1s");
constexpr std::uint32_t kBrokenFile = TypeHash("broken.g1s");
constexpr std::uint32_t kUnknownFile = TypeHash("absent.g1s");

// A built shader class for kinds under test.
class CKindTestShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList() { return nullptr; }
};

// Test kinds over a built class: a physically based metal kind (static switch 1 := 1) and a shadow-map kind
// of the general form.
using CTestKind =
    CTemplate3DShaderRenderStateObjectTypeInfo<CPhysicallyBasedMetalShaderInitializer, CKindTestShader,
                                               static_cast<std::int32_t>(TypeHash(
                                                   "TypeInfo::Object::Render::State::3D::Shader::KindTest"))>;
using CTestShadowKind = CTemplate3DShaderRenderStateObjectTypeInfo<
    CNullShaderInitializer, CShadowMapShaderKind<CKindTestShader, EShadowMapForm::General>,
    static_cast<std::int32_t>(TypeHash("TypeInfo::Object::Render::State::3D::Shader::KindTestShadowmap"))>;

// A kind with its own hook: a usage record (first word 1, flag 0x100), static switch 1 := 2; and one that
// takes its flags from the binary as the depth-writing kinds do.
constexpr S_KIND_HOOK kTestHook{1, 0x100, {1, -1}, {2, 0}, true, false, false, 0};
constexpr S_KIND_HOOK kTestDepthHook{2, 0, {-1, -1}, {0, 0}, false, false, false, 2};
using CTestHookKind = CTemplate3DShaderRenderStateObjectTypeInfo<
    CKindHookShaderInitializer<kTestHook, E_RELEASE::UsageRecordThenRamp>, CKindTestShader,
    static_cast<std::int32_t>(TypeHash("TypeInfo::Object::Render::State::3D::Shader::HookTest"))>;
using CTestDepthKind = CTemplate3DShaderRenderStateObjectTypeInfo<
    CKindHookShaderInitializer<kTestDepthHook, E_RELEASE::RampThenUsageRecord>, CKindTestShader,
    static_cast<std::int32_t>(TypeHash("TypeInfo::Object::Render::State::3D::Shader::DepthTest"))>;

// Objects whose build completes once the gate is open.
class CGatedTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Gated"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Gated"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) override {
        if (!m_open) {
            return MakeResult(false);
        }
        *step = 8;
        return MakeResult(true);
    }
    std::atomic<bool> m_open{false};
};

// The renderer's table as far as render-state objects use it: its own copy of the list, a reference on
// every listed shader, released at count 0.
class CTestRenderResources final : public IRenderResourceTable {
public:
    S_RENDER_RESOURCE* AcquireRenderResource(CEngine*, CWorkerContext*,
                                             const S_RENDER_RESOURCE_VALUE& value) override {
        if (m_refuse) {
            return nullptr;
        }
        auto* resource = new S_RENDER_RESOURCE{{1}, value.m_typeWord | kRenderResourceOwnCopyBit, nullptr};
        const std::uint32_t n = value.m_typeWord >> 8;
        auto** list = new qhgl::CShader*[n];
        for (std::uint32_t i = 0; i < n; ++i) {
            list[i] = static_cast<qhgl::CShader**>(value.m_elements)[i];
            if (list[i] != nullptr) {
                list[i]->AddReference();
            }
        }
        resource->m_elements = list;
        m_lists.push_back(std::vector<qhgl::CShader*>(list, list + n));
        ++m_live;
        return resource;
    }
    std::uint32_t ReleaseRenderResource(CEngine*, CWorkerContext*, S_RENDER_RESOURCE* resource) override {
        const std::uint32_t count = resource->m_referenceCount.fetch_sub(1) - 1;
        if (count == 0) {
            auto** list = static_cast<qhgl::CShader**>(resource->m_elements);
            for (std::uint32_t i = 0; i < (resource->m_typeWord >> 8); ++i) {
                if (list[i] != nullptr) {
                    list[i]->Release();
                }
            }
            delete[] list;
            delete resource;
            --m_live;
        }
        return count;
    }
    bool m_refuse = false;
    int m_live = 0;
    std::vector<std::vector<qhgl::CShader*>> m_lists;
};

// An engine renderer whose shared render resources are the test table's.
class CTestEngineRenderer final : public IRenderer, public IRenderResourceTable {
public:
    explicit CTestEngineRenderer(CTestRenderResources* table) : m_table(table) {}
    S_RENDER_RESOURCE* AcquireRenderResource(CEngine* engine, CWorkerContext* context,
                                             const S_RENDER_RESOURCE_VALUE& value) override {
        ++m_acquired;
        return m_table->AcquireRenderResource(engine, context, value);
    }
    std::uint32_t ReleaseRenderResource(CEngine* engine, CWorkerContext* context,
                                        S_RENDER_RESOURCE* resource) override {
        ++m_released;
        return m_table->ReleaseRenderResource(engine, context, resource);
    }
    CTestRenderResources* m_table;
    int m_acquired = 0;
    int m_released = 0;
};

class ShaderRenderStateTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(256)));
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* chain = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&m_engine, chain, count), count);
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash>, "Resource"),
            NamedStep(&RegisterCategory<kQhglResourceCategoryHash, TypeHash("TypeInfo::Resource")>, "QHGL"),
            NamedStep(&RegisterCategory<kSystemObjectCategoryHash, kObjectCategoryHash>, "System"),
            NamedStep(&CTestKind::Register, "KindTest"),
            NamedStep(&CTestShadowKind::Register, "KindTestShadowmap"),
            NamedStep(&CTestHookKind::Register, "HookTest"),
            NamedStep(&CTestDepthKind::Register, "DepthTest"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&m_engine, steps));
        ASSERT_TRUE(Register3DShaderRenderStateTypes(&m_engine));
        ASSERT_TRUE(Register3DShaderRenderStateObjectTypes(&m_engine));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kG1SFileResourceKindHash, &m_g1s)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(m_gated.GetTypeHash(), &m_gated)));
        ASSERT_TRUE(IsSuccess(m_engine.EndTypeRegistration()));
        m_services.m_renderer = &m_resources;
        m_services.m_device = m_device;
        SetShaderRenderStateServices(&m_engine, &m_services);
        LoadShaderFiles();
        ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
    }
    void TearDown() override {
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
            (*it)->Release(nullptr, &m_engine);
        }
        for (std::uint32_t name : m_names) {
            m_engine.UnbindObjectName(nullptr, name);
        }
        EXPECT_EQ(m_resources.m_live, 0);
        m_engine.Shutdown();
        SetShaderRenderStateServices(&m_engine, nullptr);
        if (m_analyzer != nullptr) {
            CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        }
        std::filesystem::remove_all(m_folder);
        DeviceTest::TearDown();
    }

    void LoadShaderFiles() {
        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("shader_state_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_S2G_SPEC spec = qhgl::test::MakeSampleShaderSpec();
        spec.features.clear();
        for (const auto& [key, bytes] :
             {std::pair{kShaderFile, qhgl::test::WriteShaderBinary(spec, qhgl::test::E_S2G_VERSION::V3000)},
              std::pair{kBrokenFile, std::vector<std::uint8_t>{'_', 'S', '2', 'G'}}}) {
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = kG1SFileResourceKindHash;
            r.location = 2;
            r.plain = bytes;
            package.resources.push_back(r);
        }
        const std::string path = (m_folder / "shaders.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }

    // Creation parameters: the file hash (as one name hash) and, when given, the reference list.
    CObject* Create(IObjectTypeInfo* kind, std::uint32_t file, const std::vector<std::uint32_t>& references,
                    std::uint32_t fileTypeCode = kG1SFileResourceTypeCode) {
        m_file[0] = file;
        m_file[1] = file;
        m_references = references;
        S_PARAMETER_RECORD records[2] = {
            {fileTypeCode, kG1SFileResourceHashName, nullptr, 0, m_file},
            {kShaderReferencesTypeCode | std::uint32_t(references.size()), kShaderRenderStateObjectHashName,
             nullptr, 0, m_references.data()},
        };
        CParameterList list;
        list.m_count = references.empty() ? 1 : 2;
        list.m_records = records;
        CObject* object = m_engine.CreateObject(nullptr, kind, &list);
        if (object != nullptr) {
            m_objects.push_back(object);
        }
        return object;
    }
    // Builds until complete (the file loads on the resource scheduler's thread).
    bool BuildFully(CObject* object) {
        for (int i = 0; i < 20000; ++i) {
            if (IsSuccess(object->Build(nullptr, &m_engine))) {
                return true;
            }
            plat::Sleep(1);
        }
        return false;
    }
    void Name(CObject* object, std::uint32_t name) {
        std::uint64_t key = 0;
        ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, object, &key, name), nullptr);
        m_names.push_back(name);
    }
    CObjectEntry* FileEntry(std::uint32_t file) { return CObjectTable::FindEntry(&m_engine, file); }
    IObjectTypeInfo* Kind(std::uint32_t hash) {
        return static_cast<IObjectTypeInfo*>(m_engine.FindTypeInfo(hash));
    }

    std::filesystem::path m_folder;
    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_engineServices;
    CG1SFileResourceTypeInfo m_g1s;
    CSceneDatabaseTypeInfo m_scene;
    CGatedTypeInfo m_gated;
    CTestRenderResources m_resources;
    S_SHADER_RENDER_STATE_SERVICES m_services;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_engineServices.Files(), 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
    std::uint32_t m_file[2] = {};
    std::vector<std::uint32_t> m_references;
    std::vector<CObject*> m_objects;
    std::vector<std::uint32_t> m_names;
};

TEST_F(ShaderRenderStateTest, KindsAreRegisteredByNameUnderTheShaderCategory) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetShaderKindRegistrationSteps(&count);
    ASSERT_EQ(count, kShaderKindCount);
    int shadowKinds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path =
            std::string("TypeInfo::Object::Render::State::3D::Shader::") + steps[i].m_name;
        const ITypeInfo* info = m_engine.FindTypeInfo(TypeHash(path.c_str()));
        ASSERT_NE(info, nullptr) << steps[i].m_name;
        EXPECT_EQ(info->GetKindName(), steps[i].m_name); // the very pointer registered
        EXPECT_STREQ(info->GetDescription(), "");
        EXPECT_EQ(ComputeTypePathHash(info, &m_engine), info->GetTypeHash()) << steps[i].m_name;
        EXPECT_TRUE(m_engine.IsObjectKind(info));
        EXPECT_EQ(info->GetParentTypeHash(0), kShaderCategoryHash);
        EXPECT_EQ(info->GetParentTypeHash(1), 0u);
        shadowKinds += std::string(steps[i].m_name).find("Shadowmap") != std::string::npos;
    }
    EXPECT_EQ(shadowKinds, 42);
    for (const auto& [name, hash] :
         {std::pair{"Standard", 0x840460B9u}, std::pair{"Shadowmap", 0x39E93192u},
          std::pair{"BlendMap", 0x2A3145EBu}, std::pair{"PhysicallyBasedStandard", 0x6C0FC362u},
          std::pair{"WriteDepthSsss", 0x9716E852u}}) {
        const ITypeInfo* info = m_engine.FindTypeInfo(hash);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_STREQ(info->GetKindName(), name);
    }
}

TEST_F(ShaderRenderStateTest, ASecondRunOrAClosedWindowIsRefusedAtTheFirstKind) {
    // The window is closed: nothing registers, and the types registered stay findable.
    EXPECT_FALSE(Register3DShaderRenderStateTypes(&m_engine));
    CEngine other{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_engineServices.Files(), 0}};
    ASSERT_TRUE(IsSuccess(other.BeginTypeRegistration(130)));
    EXPECT_TRUE(Register3DShaderRenderStateTypes(&other));
    EXPECT_FALSE(Register3DShaderRenderStateTypes(&other)); // "Standard" is a duplicate
    EXPECT_EQ(other.GetTypeCount(), kShaderKindCount);
    other.EndTypeRegistration();
    // With room for fewer kinds, the run stops at the first that does not fit.
    CEngine small{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_engineServices.Files(), 0}};
    ASSERT_TRUE(IsSuccess(small.BeginTypeRegistration(10)));
    EXPECT_FALSE(Register3DShaderRenderStateTypes(&small));
    EXPECT_EQ(small.GetTypeCount(), 10u);
    small.EndTypeRegistration();
    other.Shutdown();
    small.Shutdown();
}

TEST_F(ShaderRenderStateTest, TheFrameworkKindsAreRegisteredInOrderAfterTheMaterialKinds) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetShaderObjectKindRegistrationSteps(&count);
    ASSERT_EQ(count, kShaderObjectKindCount);
    EXPECT_STREQ(steps[0].m_name, "ScreenLayout");
    EXPECT_STREQ(steps[11].m_name, "LightPass");
    EXPECT_STREQ(steps[48].m_name, "Resolve4KGeometry");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path =
            std::string("TypeInfo::Object::Render::State::3D::Shader::") + steps[i].m_name;
        const ITypeInfo* info = m_engine.FindTypeInfo(TypeHash(path.c_str()));
        ASSERT_NE(info, nullptr) << steps[i].m_name;
        EXPECT_EQ(info->GetKindName(), steps[i].m_name);
        EXPECT_TRUE(m_engine.IsKindOf(info, kShaderCategoryHash)) << steps[i].m_name;
    }
    EXPECT_FALSE(Register3DShaderRenderStateObjectTypes(&m_engine)) << "the window is closed";
}

TEST_F(ShaderRenderStateTest, FrameworkKindsOfBuiltClassesMakeTheirShaderAndTheOthersEndEmpty) {
    struct {
        const char* name;
        bool built;
    } const kinds[] = {{"LightPass", true}, {"AORayTrace", true},        {"HeightFog", true},
                       {"Effect2", false},  {"ClusterBoxCulling", true}, {"DeferredShading2Pass", true},
                       {"Grass", true},     {"Effect2Outline", false}};
    for (const auto& k : kinds) {
        const std::string path = std::string("TypeInfo::Object::Render::State::3D::Shader::") + k.name;
        CObject* object = Create(Kind(TypeHash(path.c_str())), kShaderFile, {});
        ASSERT_NE(object, nullptr) << k.name;
        ASSERT_TRUE(BuildFully(object)) << k.name;
        qhgl::CShader* shader = GetRenderStateShader(object);
        EXPECT_EQ(shader != nullptr, k.built) << k.name;
    }
    EXPECT_NE(dynamic_cast<CLightPassShader*>(GetRenderStateShader(m_objects[0])), nullptr);
    EXPECT_NE(dynamic_cast<CAORayTraceShader*>(GetRenderStateShader(m_objects[1])), nullptr);
    EXPECT_NE(dynamic_cast<qhgl::CHeightFogShader*>(GetRenderStateShader(m_objects[2])), nullptr);
    EXPECT_NE(dynamic_cast<qhgl::CClusterBoxCullingShader*>(GetRenderStateShader(m_objects[4])), nullptr);
    EXPECT_NE(dynamic_cast<qhgl::CGrassShader*>(GetRenderStateShader(m_objects[6])), nullptr);
}

TEST_F(ShaderRenderStateTest, PaneKindsSetUpTheirClassWideResourcesAndTheReleaseDropsThem) {
    CObject* picture =
        Create(Kind(TypeHash("TypeInfo::Object::Render::State::3D::Shader::PicturePane")), kShaderFile, {});
    CObject* blur =
        Create(Kind(TypeHash("TypeInfo::Object::Render::State::3D::Shader::BlurPane")), kShaderFile, {});
    ASSERT_TRUE(picture && blur);
    ASSERT_TRUE(BuildFully(picture));
    ASSERT_TRUE(BuildFully(blur));
    EXPECT_NE(dynamic_cast<qhgl::CPicturePaneShader*>(GetRenderStateShader(picture)), nullptr);
    EXPECT_NE(dynamic_cast<qhgl::CBlurPaneShader*>(GetRenderStateShader(blur)), nullptr);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(qhgl::CPicturePaneShader::TextTexture(i), nullptr);
    EXPECT_EQ(qhgl::CBlurPaneShader::s_engine, &m_engine);
    ASSERT_TRUE(qhgl::CBlurPaneShader::EnsureBlurTextures(32, 32, 0));
    EXPECT_EQ(picture->Release(nullptr, &m_engine), 0u);
    EXPECT_EQ(blur->Release(nullptr, &m_engine), 0u);
    m_objects.clear();
    EXPECT_EQ(qhgl::CPicturePaneShader::TextTexture(0), nullptr);
    EXPECT_EQ(qhgl::CBlurPaneShader::WorkTexture(0), nullptr);
    qhgl::CBlurPaneShader::SetDevice(nullptr);
}

TEST_F(ShaderRenderStateTest, ControlBlockInitializersAttachTheBlockAndTheirReleasesFreeIt) {
    CObject* object = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(BuildFully(object));
    qhgl::CShader* shader = GetRenderStateShader(object);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_usageRecord, nullptr);
    CDeferredShading2PassShaderInitializer::Initialize(&m_engine, m_services, shader);
    ASSERT_NE(shader->m_usageRecord, nullptr);
    EXPECT_EQ(shader->m_usageRecordSize, 16u);
    EXPECT_EQ(shader->m_usageRecord[0], 0u);
    EXPECT_EQ(shader->m_usageRecord[1], 0u);
    CDeferredShading2PassShaderInitializer::Release(&m_engine, shader);
    EXPECT_EQ(shader->m_usageRecord, nullptr);
    EXPECT_EQ(shader->m_usageRecordSize, 0u);
    // The Effect2 block names "vSatFade": -1 when the shader's table does not declare it.
    CQHGLEffect2ShaderInitializer::Initialize(&m_engine, m_services, shader);
    ASSERT_NE(shader->m_usageRecord, nullptr);
    EXPECT_EQ(std::int32_t(shader->m_usageRecord[2]), -1);
    CQHGLEffect2ShaderInitializer::Release(&m_engine, shader);
    EXPECT_EQ(shader->m_usageRecord, nullptr);
    // The others attach nothing.
    CQHGLEffectShaderInitializer::Initialize(&m_engine, m_services, shader);
    CGrassShaderInitializer::Initialize(&m_engine, m_services, shader);
    EXPECT_EQ(shader->m_usageRecord, nullptr);
}

TEST_F(ShaderRenderStateTest, PropertiesAreTheFileAndTheReferenceList) {
    const ITypeInfo* info = Kind(0x840460B9u);
    S_PROPERTY_DESCRIPTOR out[5] = {};
    EXPECT_EQ(info->EnumerateProperties(out, 5, 0), 2u);
    EXPECT_STREQ(out[0].name, "G1SFileResourceHash");
    EXPECT_EQ(out[0].typeCode, 0x5000001u);
    EXPECT_EQ(out[1].typeCode, 0x5000000u);
    EXPECT_EQ(out[1].nameHash, kShaderRenderStateObjectHashName);
    EXPECT_EQ(info->EnumerateProperties(out, 1, 1), 1u);
    EXPECT_STREQ(out[0].name, "QHGL3DShaderRenderStateObjectHash");
    EXPECT_EQ(info->EnumerateProperties(out, 3, 2), 0u);
    EXPECT_EQ(info->EnumerateProperties(out, 0, 0), 0u);
    S_PROPERTY_DESCRIPTOR found{};
    EXPECT_TRUE(info->FindProperty(0x193025DFu, &found));
    EXPECT_EQ(found.typeCode, 0x5000001u);
    EXPECT_FALSE(info->FindProperty(0x12345678u, &found));
    const auto* kind = static_cast<const IObjectTypeInfo*>(info);
    EXPECT_EQ(kind->EnumerateParameterBlockLayout(out, 5, 0), 0u);
}

TEST_F(ShaderRenderStateTest, CreationFailsWithoutAFileItCanFind) {
    IObjectTypeInfo* kind = Kind(CTestKind::kTypeHash);
    EXPECT_EQ(Create(kind, 0, {}), nullptr);
    EXPECT_EQ(Create(kind, kUnknownFile, {}), nullptr);
    // A file hash given as two elements is not the property's value.
    EXPECT_EQ(Create(kind, kShaderFile, {}, 0x5000002u), nullptr);
    EXPECT_EQ(FileEntry(kShaderFile)->GetUseCount(), 0u);
}

TEST_F(ShaderRenderStateTest, BuildCreatesLinksAndInitializesTheShaderThenReleaseGivesItAllBack) {
    CObject* object = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(FileEntry(kShaderFile)->GetUseCount(), 1u);
    ASSERT_TRUE(BuildFully(object));
    ASSERT_NE(object->m_instance, nullptr);
    ASSERT_EQ(m_resources.m_lists.size(), 1u);
    EXPECT_EQ(m_resources.m_lists[0].size(), 1u);
    qhgl::CShader* shader = GetRenderStateShader(object);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(static_cast<CShaderRenderStatePayload*>(object->m_instance)->m_resource->m_typeWord &
                  0xFFFFFF3Fu,
              0x110u);
    EXPECT_EQ(shader->GetReferenceCount(), 1); // the render resource's
    std::int32_t requested = 0;
    std::memcpy(&requested, shader->m_requestedVariation + 4, 4);
    EXPECT_EQ(requested, 1); // a metal kind requests static switch 1 = 1
    EXPECT_EQ(object->Release(nullptr, &m_engine), 0u);
    m_objects.clear();
    EXPECT_EQ(m_resources.m_live, 0);
    EXPECT_EQ(FileEntry(kShaderFile)->GetUseCount(), 0u);
}

TEST_F(ShaderRenderStateTest, WithoutABoundTableTheEngineRendererLinksAndReleases) {
    CTestEngineRenderer renderer(&m_resources);
    S_SHADER_RENDER_STATE_SERVICES services = m_services;
    services.m_renderer = nullptr;
    SetShaderRenderStateServices(&m_engine, &services);
    m_engine.SetRenderer(&renderer);
    CObject* object = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(BuildFully(object));
    EXPECT_NE(GetRenderStateShader(object), nullptr);
    EXPECT_EQ(renderer.m_acquired, 1);
    EXPECT_EQ(object->Release(nullptr, &m_engine), 0u);
    m_objects.clear();
    EXPECT_EQ(renderer.m_released, 1);
    m_engine.SetRenderer(nullptr);
    // Without a renderer and without a table a build ends without contents.
    object = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(BuildFully(object));
    EXPECT_EQ(object->m_instance, nullptr);
}

TEST_F(ShaderRenderStateTest, KindHooksAttachAUsageRecordThatTheReleaseFrees) {
    CObject* object = Create(Kind(CTestHookKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(BuildFully(object));
    qhgl::CShader* shader = GetRenderStateShader(object);
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->m_usageRecord, nullptr);
    EXPECT_EQ(shader->m_usageRecordSize, 16u);
    EXPECT_EQ(shader->m_usageRecord[0], 1u);
    EXPECT_EQ(shader->m_usageRecord[1], 0x100u);
    std::int32_t requested = 0;
    std::memcpy(&requested, shader->m_requestedVariation + 4, 4);
    EXPECT_EQ(requested, 2);
    // The release frees the record before the render resource lets the shader go.
    shader->AddReference();
    object->Release(nullptr, &m_engine);
    m_objects.clear();
    EXPECT_EQ(shader->m_usageRecord, nullptr);
    EXPECT_EQ(shader->m_usageRecordSize, 0u);
    shader->Release();
    CObject* depth = Create(Kind(CTestDepthKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(depth, nullptr);
    ASSERT_TRUE(BuildFully(depth));
    qhgl::CShader* depthShader = GetRenderStateShader(depth);
    ASSERT_NE(depthShader, nullptr);
    std::uint32_t firstSwitch = 0;
    std::memcpy(&firstSwitch, depthShader->m_shaderBinary->GetStateRecord(qhgl::kShaderStateGroupCount, 0),
                4);
    EXPECT_EQ(depthShader->m_usageRecord[1], firstSwitch != 0 ? 0x500u : 0x400u);
    EXPECT_EQ(depthShader->m_usageRecord[0], 2u);
}

TEST_F(ShaderRenderStateTest, ReferencesAreHeldAndTheirShadersLinkedBehindTheOwnShader) {
    CObject* base = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(BuildFully(base));
    Name(base, 0xBA5E);
    const std::uint32_t strongBefore = base->GetStrongCount();
    // Unknown names and 0 give null entries; the same name twice holds two references. Forty entries run in
    // batches of 32 (and 16 in the shadow-map kind).
    std::vector<std::uint32_t> references(40, 0xBA5E);
    references[1] = 0;
    references[2] = 0xDEAD;
    CObject* user = Create(Kind(CTestKind::kTypeHash), kShaderFile, references);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(base->GetStrongCount(), strongBefore + 38);
    ASSERT_TRUE(BuildFully(user));
    const std::vector<qhgl::CShader*>& list = m_resources.m_lists.back();
    ASSERT_EQ(list.size(), 41u);
    EXPECT_EQ(list[0], GetRenderStateShader(user));
    EXPECT_EQ(list[1], GetRenderStateShader(base));
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(list[40], GetRenderStateShader(base));
    CObject* shadow = Create(Kind(CTestShadowKind::kTypeHash), kShaderFile, references);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(base->GetStrongCount(), strongBefore + 76);
    ASSERT_TRUE(BuildFully(shadow));
    qhgl::CShader* shadowShader = GetRenderStateShader(shadow);
    ASSERT_NE(shadowShader, nullptr);
    EXPECT_NE(shadowShader->m_shadowMap, nullptr);
    EXPECT_EQ(shadowShader->m_shadowMap->GetReferenceCount(), 1); // the build dropped its own
    shadow->Release(nullptr, &m_engine);
    user->Release(nullptr, &m_engine);
    m_objects.resize(1);
    EXPECT_EQ(base->GetStrongCount(), strongBefore);
}

TEST(RenderResource, OnlyAValueOfTheAnimatedKindHoldsATextureList) {
    int list = 0;
    S_RENDER_RESOURCE resource;
    resource.m_referenceCount = 2;
    resource.m_typeWord = kRenderResourceAnimatedTextures | 3u << 8;
    resource.m_elements = &list;
    const S_RENDER_RESOURCE_VALUE value = GetRenderResourceValue(resource);
    EXPECT_EQ(value.m_referenceCount, 2u);
    EXPECT_EQ(AnimatedTextureListOf(value), &list);
    resource.m_typeWord = kRenderResourceShaderList | 3u << 8;
    EXPECT_EQ(AnimatedTextureListOf(GetRenderResourceValue(resource)), nullptr);
}

TEST_F(ShaderRenderStateTest, BuildsThatCannotMakeAShaderEndWithoutContents) {
    // A kind whose shader class is not built, a binary the loader refuses and a renderer that links nothing:
    // each object counts as built and holds nothing.
    CObject* unbuilt = Create(Kind(0x9716E852u), kShaderFile, {}); // "WriteDepthSsss"
    ASSERT_NE(unbuilt, nullptr);
    ASSERT_TRUE(BuildFully(unbuilt));
    EXPECT_EQ(unbuilt->m_instance, nullptr);
    CObject* broken = Create(Kind(CTestKind::kTypeHash), kBrokenFile, {});
    ASSERT_NE(broken, nullptr);
    for (int i = 0; i < 200 && !unbuilt->IsBuildComplete(); ++i) {
        plat::Sleep(1);
    }
    m_resources.m_refuse = true;
    CObject* unlinked = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(unlinked, nullptr);
    ASSERT_TRUE(BuildFully(unlinked));
    EXPECT_EQ(unlinked->m_instance, nullptr);
    // A chain user -> middle -> gate: the middle object's build gives up once the gate opens, and the user,
    // which took it while it still had contents, gives up in turn.
    CObject* gate = m_engine.CreateObject(nullptr, &m_gated, nullptr);
    ASSERT_NE(gate, nullptr);
    m_objects.push_back(gate);
    Name(gate, 0x6A7E);
    CObject* middle = Create(Kind(CTestKind::kTypeHash), kShaderFile, {0x6A7E});
    ASSERT_NE(middle, nullptr);
    EXPECT_FALSE(IsSuccess(middle->Build(nullptr, &m_engine)));
    Name(middle, 0x0FF);
    CObject* user = Create(Kind(CTestKind::kTypeHash), kShaderFile, {0x0FF});
    ASSERT_NE(user, nullptr);
    ASSERT_NE(user->m_instance, nullptr);
    m_gated.m_open = true;
    ASSERT_TRUE(BuildFully(user));
    EXPECT_EQ(middle->m_instance, nullptr);
    EXPECT_EQ(user->m_instance, nullptr);
    // The gate is no render-state object: an object referencing it links no shader for it.
    m_resources.m_refuse = false;
    CObject* gateUser = Create(Kind(CTestKind::kTypeHash), kShaderFile, {0x6A7E});
    ASSERT_NE(gateUser, nullptr);
    ASSERT_TRUE(BuildFully(gateUser));
    ASSERT_EQ(m_resources.m_lists.back().size(), 2u);
    EXPECT_EQ(m_resources.m_lists.back()[1], nullptr);
    m_resources.m_refuse = false;
    // Without services bound (no renderer yet), builds end the same way.
    SetShaderRenderStateServices(&m_engine, nullptr);
    CObject* alone = Create(Kind(CTestKind::kTypeHash), kShaderFile, {});
    ASSERT_NE(alone, nullptr);
    ASSERT_TRUE(BuildFully(alone));
    EXPECT_EQ(alone->m_instance, nullptr);
    SetShaderRenderStateServices(&m_engine, &m_services);
}

} // namespace
} // namespace wexo::impl_qhgl
