// Scene-database layers over object databases loaded as resources, and the render root.
#include "engine/framework/scene_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/object_database.h"
#include "engine/framework/resource_analyzer.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kCommon = TypeHash("ProjectCommonResource.zevra.wexoscndb");
constexpr std::uint32_t kStage = TypeHash("Stage.zevra.wexoscndb");
constexpr std::uint32_t kBroken = TypeHash("Broken.zevra.wexoscndb");
constexpr std::uint32_t kResourceCategory = TypeHash("TypeInfo::Resource");
constexpr std::uint32_t kResourceSystem = TypeHash("TypeInfo::Resource::System");
constexpr std::uint32_t kShared = 0x5A5A;

class SceneDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) /
                   ("fw_scene_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        for (std::uint32_t key : {kCommon, kStage}) {
            qhgl::test::S_OBJECT_DATABASE objects;
            objects.databaseKind = 2;
            objects.definitions.push_back(qhgl::test::S_DEFINITION{key ^ 1u, kEmptyObjectHash, {}});
            // A name both databases define: the newer layer's definition shadows the older one.
            objects.definitions.push_back(
                qhgl::test::S_DEFINITION{kShared, key == kCommon ? kEmptyObjectHash : kFolderObjectHash, {}});
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = kObjectDatabaseFileHash;
            r.location = 2;
            r.plain = qhgl::test::WriteObjectDatabase(objects);
            package.resources.push_back(r);
        }
        qhgl::test::S_RESOURCE broken;
        broken.key = kBroken;
        broken.typeHash = kObjectDatabaseFileHash;
        broken.plain = {1, 2, 3};
        package.resources.push_back(broken);
        const std::string path = (m_folder / "scenes.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));

        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&m_root, &m_object, &m_system, &m_resource, &m_resourceSystem,
                                               &m_databaseKind, &m_scene, &m_empty, &m_folderKind}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        m_engine.EndTypeRegistration();
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        m_engine.Shutdown();
        CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        fs::remove_all(m_folder);
    }
    bool Settle() {
        for (int i = 0; i < 20000; ++i) {
            if (m_engine.CompletePendingSceneDatabasePush(nullptr)) {
                return true;
            }
            plat::Sleep(1);
        }
        return false;
    }

    fs::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    qhgl::CFileSystem& m_files = m_services.Files();
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    CNullTypeInfo<kSystemObjectCategoryHash, kObjectCategoryHash, 0> m_system{"System", ""};
    CNullTypeInfo<kResourceCategory, kTypeInfoRootHash, 0> m_resource{"Resource", ""};
    CNullTypeInfo<kResourceSystem, kResourceCategory, 0> m_resourceSystem{"System", ""};
    CObjectDatabaseFileResourceTypeInfo m_databaseKind{"ObjectDatabaseFile"};
    CSceneDatabaseTypeInfo m_scene;
    CEmptyTypeInfo m_empty{"Empty"};
    CFolderTypeInfo m_folderKind{"Folder"};
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
};

TEST_F(SceneDatabaseFixture, PushBuildPopLayers) {
    EXPECT_EQ(ComputeTypePathHash(&m_scene, &m_engine), kSceneDatabaseHash);
    EXPECT_FALSE(IsSuccess(m_engine.AddDatabaseToLayer(nullptr, kCommon, false, false))) << "no layer yet";
    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kCommon, true, false)));
    EXPECT_NE(m_engine.GetState() & kEnginePushPendingBit, 0u);
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 1u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_engine.GetState() & kEnginePushPendingBit, 0u);
    ASSERT_NE(m_engine.GetTopDatabase(), nullptr);
    EXPECT_NE(m_engine.GetTopDatabase()->FindDefine(kCommon ^ 1u), nullptr);
    const auto* contents =
        static_cast<const S_SCENE_DATABASE*>(m_engine.GetDatabaseLayers().back().database->m_instance);
    EXPECT_EQ(contents->flags, 0x40000000u);

    ASSERT_TRUE(IsSuccess(m_engine.PushDatabaseLayer(nullptr, kStage, false, true)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 2u);
    EXPECT_TRUE(m_engine.IsDatabaseLoaded(nullptr, kCommon));
    EXPECT_TRUE(m_engine.HasRootObject(nullptr, kStage));
    EXPECT_FALSE(m_engine.UnloadDatabase(nullptr, kCommon)) << "a layer lies above it";
    EXPECT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 1u);
    EXPECT_FALSE(m_engine.IsDatabaseLoaded(nullptr, kStage));
    EXPECT_TRUE(m_engine.UnloadDatabase(nullptr, kCommon));
    EXPECT_FALSE(m_engine.UnloadDatabase(nullptr, kCommon)) << "absent";
    EXPECT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_FALSE(m_engine.PopSceneDatabase(nullptr)) << "depth 0";
}

TEST_F(SceneDatabaseFixture, DefinitionsBecomeNamesOfTheirLayer) {
    auto kindOf = [&](std::uint32_t name) -> std::uint32_t {
        CObjectReference* reference = m_engine.FindObjectByNameHash(nullptr, name);
        CObject* target = CObjectReference::Get(reference);
        const std::uint32_t kind = target != nullptr ? target->m_typeInfo->GetTypeHash() : 0;
        CObjectReference::Release(reference, nullptr, &m_engine);
        return kind;
    };
    EXPECT_EQ(kindOf(kCommon ^ 1u), 0u) << "no database yet";
    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kCommon, false, false)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(kindOf(kCommon ^ 1u), kEmptyObjectHash) << "created on first lookup";
    CObject* created = m_engine.FindObjectStrong(nullptr, kCommon ^ 1u);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetStrongCount(), 2u) << "the name's record and ours";
    created->Release(nullptr, &m_engine);
    EXPECT_EQ(kindOf(kShared), kEmptyObjectHash);

    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kStage, false, false)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(kindOf(kShared), kFolderObjectHash) << "shadowed by the newer layer";
    EXPECT_EQ(kindOf(kStage ^ 1u), kEmptyObjectHash);

    // Names attached in code belong to the top layer and are refused twice there.
    CObject* extra = m_engine.CreateObject(nullptr, &m_empty, nullptr);
    ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, extra, nullptr, 0x777), nullptr);
    EXPECT_EQ(m_engine.AcquireObjectFromRoot(nullptr, extra, nullptr, 0x777), nullptr);
    extra->Release(nullptr, &m_engine);
    EXPECT_EQ(kindOf(0x777), kEmptyObjectHash);

    ASSERT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_EQ(kindOf(kShared), kEmptyObjectHash) << "the older record is back";
    EXPECT_EQ(kindOf(kStage ^ 1u), 0u);
    EXPECT_EQ(kindOf(0x777), 0u) << "went with its layer";
}

TEST_F(SceneDatabaseFixture, DatabasesWithoutContentsAreDropped) {
    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kCommon, false, false)));
    ASSERT_TRUE(Settle());
    for (std::uint32_t hash : {kBroken, TypeHash("Unknown.zevra.wexoscndb")}) {
        ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, hash, false, false)));
        EXPECT_EQ(m_engine.GetDatabaseDepth(), 2u);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(m_engine.GetDatabaseDepth(), 1u) << "depth corrected";
        EXPECT_FALSE(m_engine.IsDatabaseLoaded(nullptr, hash));
    }
    EXPECT_TRUE(m_engine.IsDatabaseLoaded(nullptr, kCommon));
}

TEST_F(SceneDatabaseFixture, ABatchOfPushesBuildsAndNamesEveryLayer) {
    // Pushed back to back, then polled once: the lower layers build too, an empty one in the middle drops
    // out and the layers above it move down.
    for (std::uint32_t hash : {kCommon, kBroken, kStage}) {
        ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, hash, false, false)));
    }
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 3u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 2u);
    EXPECT_FALSE(m_engine.IsDatabaseLoaded(nullptr, kBroken));
    for (std::uint32_t name : {kCommon ^ 1u, kStage ^ 1u, kShared}) {
        CObject* object = m_engine.FindObjectStrong(nullptr, name);
        ASSERT_NE(object, nullptr) << std::hex << name;
        object->Release(nullptr, &m_engine);
    }
    const auto& layers = m_engine.GetDatabaseLayers();
    ASSERT_EQ(layers.size(), 2u);
    const auto* stage = static_cast<const S_SCENE_DATABASE*>(layers[1].database->m_instance);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->previous, layers[0].database) << "linked past the dropped layer";
    EXPECT_EQ(stage->depth, 2u);
    ASSERT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_TRUE(m_engine.IsDatabaseLoaded(nullptr, kCommon));
    EXPECT_FALSE(m_engine.IsDatabaseLoaded(nullptr, kStage));
}

TEST_F(SceneDatabaseFixture, ReleaseRootObjectWaitsForTheBuild) {
    EXPECT_TRUE(IsSuccess(m_engine.ReleaseRootObject(nullptr))) << "nothing to release";
    ASSERT_TRUE(IsSuccess(m_engine.CreateRootObject(nullptr, kStage, false, false)));
    int polls = 0;
    while (!IsSuccess(m_engine.ReleaseRootObject(nullptr)) && polls < 20000) {
        ++polls;
        plat::Sleep(1);
    }
    EXPECT_EQ(m_engine.GetDatabaseLayers().size(), 0u);
    EXPECT_EQ(m_engine.GetDatabaseDepth(), 0u);
}

TEST_F(SceneDatabaseFixture, RenderRootHandOver) {
    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kCommon, false, false)));
    ASSERT_TRUE(Settle());
    CObject* first = m_engine.GetDatabaseLayers().back().database;
    m_engine.CommitToNextRender(nullptr, first);
    EXPECT_EQ(m_engine.GetFrameNumber(), 1u);
    m_engine.CommitToNextRender(nullptr, first);
    EXPECT_EQ(m_engine.GetFrameNumber(), 1u) << "already the root";
    CObject* root = m_engine.AcquireRenderRoot(nullptr);
    EXPECT_EQ(root, first);
    EXPECT_EQ(first->GetStrongCount(), 3u) << "layer, render root and ours";
    root->Release(nullptr, &m_engine);
    EXPECT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_NE(first->m_instance, nullptr) << "still held as the render root";
}

} // namespace
} // namespace wexo
