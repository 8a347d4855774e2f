// The main game object's start-up in-process: on an empty data folder the engine is built and its types
// registered, the resource start-up stops at the first system package and the systems step at the missing
// archive; on the sample game data every step runs. The tear-down leaves no engine, system object,
// device, log writer or thread behind.
#include "app/game/main_game.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/application/app_memory.h"
#include "app/application/app_type_registration.h"
#include "app/application/frame_timer.h"
#include "app/application/worker_thread_mgr.h"
#include "app/application/zevra_application.h"
#include "app/platform/pad_manager.h"
#include "engine/core/debug_log.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"
#include "game/data/app_data.h"
#include "platform/kernel/debug_output.h"
#include "testing/gamedata/sample_data.h"

namespace {

class MainGameStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qhgl::GetSystem(), nullptr);
        m_previous = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() / ("qh_startup_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
    void TearDown() override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

TEST_F(MainGameStartupTest, EngineStepBuildsTheEngineAndTheSystemsStepNeedsTheArchive) {
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    ASSERT_TRUE(main.InitMemory());
    // The resources' failure is reported; the step itself goes on.
    EXPECT_TRUE(main.InitEngine());
    EXPECT_FALSE(main.InitSystems());
    EXPECT_NE(output.Text().find("LINKDATA.BIN"), std::string::npos);

    wexo::CEngine* engine = main.GetEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(qhgl::GetSystem(), nullptr);
    EXPECT_NE(qhgl::GetGraphicsDevice(), nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NE(main.GetEngineHeap(i), nullptr) << i;
    }
    EXPECT_NE(GetAppHeapAllocator(), nullptr);
    // Registration ran whole and was closed: the writer's kind carries the installed writer.
    auto* writerKind = engine->FindTypeInfo(kDebugLogWriterTypeHash);
    ASSERT_NE(writerKind, nullptr);
    EXPECT_STREQ(writerKind->GetKindName(), "IDebugLogWriter");
    EXPECT_NE(engine->FindTypeInfo(wexo::kTypeInfoRootHash), nullptr);
    EXPECT_NE(engine->FindTypeInfo(wexo::TypeHash("TypeInfo::Object::System::SceneDatabase")), nullptr);
    EXPECT_GT(engine->GetTypeCount(), GetApplicationRegistrarCount());
    const CZevraApplication& application = CZevraApplication::GetInstance();
    EXPECT_EQ(application.GetStartupFailure(), E_APP_STARTUP_FAILURE::kSystemPackage);
    EXPECT_EQ(application.GetFailedPackage(), 0);
    EXPECT_NE(output.Text().find("did not load"), std::string::npos);

    main.Finalize();
    EXPECT_EQ(main.GetEngine(), nullptr);
    EXPECT_EQ(qhgl::GetSystem(), nullptr);
    EXPECT_EQ(qhgl::GetGraphicsDevice(), nullptr);
    EXPECT_EQ(qhgl::GetDebugLogWriter(), nullptr);
    EXPECT_EQ(GetAppHeapAllocator(), nullptr);
}

TEST_F(MainGameStartupTest, SecondStartUpAfterAFullTearDownBuildsAFreshEngine) {
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(main.InitMemory());
        EXPECT_TRUE(main.InitEngine());
        EXPECT_NE(main.GetEngine(), nullptr) << round;
        main.Finalize();
        EXPECT_EQ(qhgl::GetSystem(), nullptr) << round;
    }
}

TEST_F(MainGameStartupTest, OnTheSampleDataEveryStepRunsAndQuitStopsTheSystemsStep) {
    ASSERT_TRUE(qhgl::test::WriteSampleGameData(m_folder.string()));
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    ASSERT_TRUE(main.InitMemory());
    ASSERT_TRUE(main.InitEngine());
    ASSERT_TRUE(main.InitSystems());
    ASSERT_TRUE(main.InitGameData());
    EXPECT_NE(CAppData::GetInstance(), nullptr);
    EXPECT_NE(GetWorkerThreadMgr(), nullptr);
    EXPECT_NE(CPadManager::GetInstance(), nullptr);
    EXPECT_NE(CFrameTimerUpdater::GetInstance(), nullptr);
    main.Finalize();
    EXPECT_EQ(CAppData::GetInstance(), nullptr);
    EXPECT_EQ(GetWorkerThreadMgr(), nullptr);
    EXPECT_EQ(CPadManager::GetInstance(), nullptr);
    EXPECT_EQ(qhgl::GetSystem(), nullptr);

    // A quit before the systems step: memory and engine run, the systems step stops at its checkpoint,
    // and the tear-down still releases everything.
    main.RequestQuit();
    ASSERT_TRUE(main.InitMemory());
    ASSERT_TRUE(main.InitEngine());
    EXPECT_FALSE(main.InitSystems());
    EXPECT_NE(output.Text().find("quit requested after the common texts"), std::string::npos);
    main.Finalize();
    EXPECT_EQ(GetWorkerThreadMgr(), nullptr);
    EXPECT_EQ(qhgl::GetSystem(), nullptr);
}

} // namespace
