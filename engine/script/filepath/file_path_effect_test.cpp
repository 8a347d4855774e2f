// The file-path effect: refused without its effect data object, built with the textures of an id-table set
// and placed with the defaults, and failed for a texture-set object of another kind or without a runtime.
#include "engine/script/filepath/file_path_effect.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/io/file_system.h"
#include "engine/core/io/io_test_support.h"
#include "engine/framework/scene_database.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/script/filepath/file_path_kinds.h"
#include "engine/script/filepath/file_path_static_textures.h"
#include "engine/script/filepath/file_path_texture_sets.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

class CCounted final : public qhgl::CResource {
public:
    void DeleteThis() override { delete this; }
};

qhgl::CResource* LoadEffect(qhgl::IInputStream*, qhgl::IMemoryAllocator*) {
    auto* data = new CCounted();
    data->SetReferenceCount(1);
    return data;
}

// Records what the effect handed to the runtime.
class CRecordingRuntime final : public IEffectRuntime {
public:
    qhgl::CResource* CreateInstance(qhgl::CResource* system, void* effectData, qhgl::CTextureSet* textures,
                                    qhgl::IMemoryAllocator*) override {
        m_system = system;
        m_effectData = effectData;
        m_widths.clear();
        for (std::int32_t i = 0; textures != nullptr && i < textures->m_count; ++i) {
            const qhgl::S_TEXTURE* texture = textures->Entry(i);
            m_widths.push_back(texture != nullptr ? texture->width : 0);
        }
        auto* instance = new CCounted();
        instance->SetReferenceCount(1);
        return instance;
    }
    void AttachMesh(qhgl::CResource*, void*) override {}
    std::uint32_t GetEmitterCount(qhgl::CResource*) override { return 0; }
    float* GetEmitterMatrix(qhgl::CResource*, std::uint32_t) override { return nullptr; }
    void SetEmitterSource(qhgl::CResource*, std::uint32_t, std::uint32_t, float) override {}

    qhgl::CResource* m_system = nullptr;
    void* m_effectData = nullptr;
    std::vector<int> m_widths;
};

class FilePathEffect : public test::RenderKindTest {
protected:
    void SetUp() override {
        test::RenderKindTest::SetUp();
        // A renderer with an effect system in place of the fixture's.
        SRendererCreateParams params;
        params.valueAllocator = params.nodeAllocator = params.blockAllocator = &m_heap;
        params.device = m_port.get();
        params.valueCapacity = 64;
        params.effectSystem = m_system;
        m_renderer = std::make_unique<CRenderer>(params);
        m_engine->SetRenderer(m_renderer.get());
        ASSERT_TRUE(m_files.Initialize());
        DeviceTest::m_system->SetFileSystem(&m_files);
        SetEffectDataLoader(&LoadEffect);
        SetEffectRuntime(&m_runtime);
    }
    void TearDown() override {
        // The system goes with the base's tear-down.
        DeviceTest::m_system->SetFileSystem(nullptr);
        test::RenderKindTest::TearDown();
        SetEffectDataLoader(nullptr);
        SetEffectRuntime(nullptr);
        m_system->Release();
    }
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(IsSuccess(RegisterFilePathStaticTextureKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterQhidFilePathTexturesKind(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterFilePathEffectDataKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterFilePathEffectKind(&engine)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
    }
    void AfterRegistration() override { ASSERT_TRUE(test_support::PushNamingLayer(*m_engine)); }
    void AfterObjectsReleased() override {
        m_engine->PopSceneDatabase(nullptr);
        m_renderer->DrainDeferredReleases(true);
    }
    CObject* Named(CObject* object, const char* name) {
        EXPECT_NE(object, nullptr);
        if (object != nullptr) {
            EXPECT_NE(m_engine->AcquireObjectFromRoot(nullptr, object, nullptr, qhgl::ComputeNameHash(name)),
                      nullptr);
        }
        return object;
    }
    CObject* MakeWithPath(std::uint32_t kind, const char* property, const std::string& path) {
        return Make(kind,
                    {{0x1000000u | std::uint32_t(path.size()), TypeHash(property), "", 0, path.data()}});
    }
    CObject* MakeEffect(const char* data, const char* textures) {
        static std::uint32_t dataHash, texturesHash;
        dataHash = data != nullptr ? qhgl::ComputeNameHash(data) : 0;
        texturesHash = textures != nullptr ? qhgl::ComputeNameHash(textures) : 0;
        return Make(kFilePathEffectKindHash,
                    {{0x5000001u, TypeHash("ZevraFilePathBasedQHGLEffectDataObjectHash"), "", 0, &dataHash},
                     {0x5000001u, TypeHash("TexturesRenderStateObjectHash"), "", 0, &texturesHash}});
    }
    bool BuildAll(CObject* object) {
        for (int i = 0; i < 8; ++i) {
            if (IsSuccess(object->Build(nullptr, m_engine.get()))) {
                return true;
            }
        }
        return false;
    }

    qhgl::CResource* m_system = [] {
        auto* system = new CCounted();
        system->SetReferenceCount(1);
        return system;
    }();
    CRecordingRuntime m_runtime;
    qhgl::io_testing::CTempFolder m_folder;
    qhgl::CFileSystem m_files;
    CSceneDatabaseTypeInfo m_scene;
};

TEST_F(FilePathEffect, BuildsWithAnIdTableSetAndFailsForOtherKinds) {
    // Texture objects A and B over a set in memory; an id table that lists B then A.
    alignas(16) static std::byte storage[256];
    auto* memory = new (storage) qhgl::CTextureSet(nullptr, 2);
    qhgl::S_TEXTURE records[2] = {};
    records[0].width = 30;
    records[1].width = 31;
    memory->Entries()[0] = &records[0];
    memory->Entries()[1] = &records[1];
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(memory);
    const char* names[] = {"A", "B"};
    for (std::int32_t i = 0; i < 2; ++i) {
        Named(Make(kMemoryAddressStaticKindHash, {{0x7000001u, TypeHash("MemoryAddress"), "", 0, &address},
                                                  {0x4000001u, TypeHash("TID"), "", 0, &i}}),
              names[i]);
    }
    Named(
        MakeWithPath(kQhidFilePathTexturesKindHash, "QhidFilePath", m_folder.Write("fx.qhid", "0,B\n1,A\n")),
        "Set");
    Named(MakeWithPath(kFilePathEffectDataHash, "FilePath", m_folder.Write("fx.bin", "effect")), "Data");

    EXPECT_EQ(MakeEffect(nullptr, nullptr), nullptr) << "no effect data object";
    EXPECT_EQ(MakeEffect("Unknown", nullptr), nullptr);

    CObject* effect = MakeEffect("Data", "Set");
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(BuildAll(effect));
    auto* placed = static_cast<CFilePathEffectPlaceable*>(static_cast<CDisplayset*>(effect->m_instance));
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(placed->m_instance, nullptr);
    EXPECT_EQ(m_runtime.m_system, m_system);
    EXPECT_EQ(m_runtime.m_widths, (std::vector<int>{31, 30})) << "the id table's slots, in its order";
    EXPECT_FLOAT_EQ(placed->m_rotation[3], 1.0f) << "unrotated by default";
    EXPECT_FLOAT_EQ(placed->m_scale[0], 1.0f);
    EXPECT_FLOAT_EQ(placed->m_scale[2], 1.0f);
    const std::uint32_t dataCount = placed->m_effectData->GetStrongCount();

    // A texture-set object of another kind fails the build; so does a missing runtime.
    CObject* wrongKind = MakeEffect("Data", "A");
    ASSERT_NE(wrongKind, nullptr);
    BuildAll(wrongKind);
    EXPECT_EQ(wrongKind->m_instance, nullptr);
    SetEffectRuntime(nullptr);
    CObject* noRuntime = MakeEffect("Data", nullptr);
    ASSERT_NE(noRuntime, nullptr);
    BuildAll(noRuntime);
    EXPECT_EQ(noRuntime->m_instance, nullptr);
    EXPECT_EQ(placed->m_effectData->GetStrongCount(), dataCount) << "failed effects let their data go";

    for (CObject* made : std::vector<CObject*>(m_objects)) {
        Release(made);
    }
    m_renderer->DrainDeferredReleases(true);
    memory->~CTextureSet();
}

} // namespace
} // namespace wexo::impl_qhgl
