// The sample boot data read back through the framework and the game's own loaders: every package opens,
// every database the start-up pushes loads, the frame database names both graphs, the graphs build, and
// the save variants read as what they claim to be.
#include "testing/sample/boot_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/object_database.h"
#include "engine/framework/param_kinds.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/gfx/rendergraph/render_node_registration.h"
#include "engine/gfx/view/view_kinds.h"
#include "engine/input/standard_manager.h"
#include "engine/script/tasknodes/task_node_registration.h"
#include "game/data/save_file.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace qhgl::test {
namespace {

namespace fs = std::filesystem;
using namespace wexo;

constexpr std::uint32_t kResourceCategory = TypeHash("TypeInfo::Resource");

fs::path TestFolder(const char* what) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("sample_boot_" + std::to_string(::getpid()) + "_" + what + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    return folder;
}

class BootDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestFolder("data");
        S_SAMPLE_BOOT_DATA options;
        options.root = m_folder.string();
        options.configRoot = (m_folder / "config").string();
        options.writeArchive = false; // the archive has tests of its own
        ASSERT_TRUE(WriteSampleBootData(options));
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(128)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{
                 &m_root, &m_object, &m_system, &m_resource, &m_resourceSystem, &m_databaseKind, &m_scene,
                 &m_taskFile, &m_renderFile, &m_taskGraph, &m_renderGraph}) {
            ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        ASSERT_TRUE(RegisterTaskNodeKinds(&m_engine));
        // The kinds of the objects the frame's task nodes hold.
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(m_frame.GetTypeHash(), &m_frame)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(m_parallel.GetTypeHash(), &m_parallel)));
        ASSERT_TRUE(IsSuccess(impl_qhgl::RegisterStandardManagerKind(&m_engine)));
        ASSERT_TRUE(IsSuccess(impl_qhgl::RegisterViewKinds(&m_engine, nullptr)));
        // The kinds of the render graph's nodes.
        ASSERT_TRUE(IsSuccess(impl_qhgl::RegisterRenderNodeKinds(&m_engine, nullptr)));
        m_engine.EndTypeRegistration();
        const std::uint32_t count = static_cast<std::uint32_t>(SamplePackageNames().size());
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, count, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(count, m_analyzer, nullptr, 0)));
        for (const std::string& name : SamplePackageNames()) {
            const std::string path = (m_folder / "data" / "zevra_rsc" / name).string();
            ASSERT_TRUE(IsSuccess(m_engine.AddResourcePackage(path.c_str(), 0, 2))) << name;
        }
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
    CTestAllocator m_heap;
    CEngineServices m_services;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> m_object{"Object", ""};
    CNullTypeInfo<kSystemObjectCategoryHash, kObjectCategoryHash, 0> m_system{"System", ""};
    CNullTypeInfo<kResourceCategory, kTypeInfoRootHash, 0> m_resource{"Resource", ""};
    CNullTypeInfo<internal::kSystemResourceHash, kResourceCategory, 0> m_resourceSystem{"System", ""};
    CObjectDatabaseFileResourceTypeInfo m_databaseKind{"ObjectDatabaseFile"};
    CSceneDatabaseTypeInfo m_scene;
    internal::CTaskGraphFileTypeInfo m_taskFile;
    internal::CRenderGraphFileTypeInfo m_renderFile;
    CGraphObjectTypeInfo m_taskGraph{"TaskGraph", kTaskGraphHash, kTaskGraphFileResourceHashProperty,
                                     "TaskGraphFileResourceHash"};
    CGraphObjectTypeInfo m_renderGraph{"RenderGraph", kRenderGraphHash, kRenderGraphFileResourceHashProperty,
                                       "RenderGraphFileResourceHash"};
    CFrameParamTypeInfo m_frame;
    CParallelParamTypeInfo m_parallel;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
};

TEST_F(BootDataFixture, EveryDatabaseTheStartUpPushesLoads) {
    for (const std::string& name : SampleDatabaseNames()) {
        ASSERT_TRUE(
            IsSuccess(m_engine.PushSceneDatabase(nullptr, NameHash(name.c_str()), false, false, true)))
            << name;
        ASSERT_TRUE(Settle()) << name;
        ASSERT_TRUE(m_engine.IsDatabaseLoaded(nullptr, NameHash(name.c_str()))) << name;
    }
    EXPECT_EQ(m_engine.GetDatabaseDepth(), SampleDatabaseNames().size());
}

TEST_F(BootDataFixture, FrameDatabaseNamesBothGraphsAndBothBuild) {
    ASSERT_TRUE(
        IsSuccess(m_engine.PushSceneDatabase(nullptr, NameHash(kSampleFrameDatabase), false, false, true)));
    ASSERT_TRUE(Settle());
    const CObjectDatabase* database = m_engine.GetTopDatabase();
    ASSERT_NE(database, nullptr);
    const S_OBJECT_DEFINITION* task = database->FindDefine(kSampleTaskGraphName);
    const S_OBJECT_DEFINITION* render = database->FindDefine(kSampleRenderGraphName);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(task->typeHash, kTaskGraphHash);
    EXPECT_EQ(render->typeHash, kRenderGraphHash);

    // The task graph file is stored deflated and its nodes hold the frame objects of the same database; the
    // render graph's scene bracket and clear name no objects.
    for (std::uint32_t name : {kSampleTaskGraphName, kSampleRenderGraphName}) {
        CObject* graph = m_engine.FindObjectStrong(nullptr, name);
        ASSERT_NE(graph, nullptr) << std::hex << name;
        for (int i = 0; i < 20000 && !IsSuccess(graph->Build(nullptr, &m_engine)); ++i) {
            plat::Sleep(1);
        }
        EXPECT_TRUE(graph->IsBuildComplete()) << std::hex << name;
        EXPECT_NE(graph->m_instance, nullptr) << std::hex << name;
        graph->Release(nullptr, &m_engine);
    }
}

TEST(BootDataSave, VariantsReadAsWhatTheyClaim) {
    struct S_CASE {
        E_SAMPLE_SAVE save;
        bool exists;
        E_SAVE_FILE_STATE state;
    };
    const S_CASE cases[] = {
        {E_SAMPLE_SAVE::VALID, true, E_SAVE_FILE_STATE::PRESENT},
        {E_SAMPLE_SAVE::ABSENT, false, E_SAVE_FILE_STATE::NONE},
        {E_SAMPLE_SAVE::EMPTY, true, E_SAVE_FILE_STATE::DAMAGED},
        {E_SAMPLE_SAVE::DAMAGED, true, E_SAVE_FILE_STATE::DAMAGED},
    };
    for (const S_CASE& c : cases) {
        const fs::path folder = TestFolder("save");
        S_SAMPLE_BOOT_DATA options;
        options.root = folder.string();
        options.configRoot = (folder / "config").string();
        options.save = c.save;
        options.writeArchive = false;
        ASSERT_TRUE(WriteSampleBootData(options));
        const fs::path path = folder / "config" / "Dorvane" / "Steam" / "R7T" / "0" / kSaveFileName;
        EXPECT_EQ(fs::exists(path), c.exists) << static_cast<int>(c.save);
        CSaveDataManager manager;
        const S_SAVE_READ_RESULT result = ReadSaveFile(path.string(), &manager, SaveMaskSeed(0));
        EXPECT_EQ(result.state, c.state) << static_cast<int>(c.save);
        if (c.save == E_SAMPLE_SAVE::EMPTY) {
            EXPECT_EQ(result.status, kSaveIoEmpty);
        }
        fs::remove_all(folder);
    }
}

TEST(BootDataFiles, WritingTwiceGivesTheSameBytes) {
    EXPECT_EQ(BuildSampleTaskGraphFile(), BuildSampleTaskGraphFile());
    const fs::path a = TestFolder("a");
    const fs::path b = TestFolder("b");
    for (const fs::path& folder : {a, b}) {
        S_SAMPLE_BOOT_DATA options;
        options.root = folder.string();
        options.configRoot = (folder / "config").string();
        ASSERT_TRUE(WriteSampleBootData(options));
    }
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path other = b / fs::relative(entry.path(), a);
        ASSERT_TRUE(fs::exists(other)) << other;
        std::ifstream x(entry.path(), std::ios::binary);
        std::ifstream y(other, std::ios::binary);
        const std::string bx((std::istreambuf_iterator<char>(x)), {});
        const std::string by((std::istreambuf_iterator<char>(y)), {});
        EXPECT_TRUE(bx == by) << entry.path();
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

} // namespace
} // namespace qhgl::test
