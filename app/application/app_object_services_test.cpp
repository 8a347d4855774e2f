// Object services without resource databases: every creation answers null and leaves the allocation zone
// at 15; the application locks take the application lock's section once and mark the state word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "engine/core/system.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"

namespace {

TEST(AppObjectServices, CreationsWithoutDatabasesAnswerNullAndLocksMarkTheState) {
    ASSERT_EQ(qhgl::GetSystem(), nullptr);
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qh_services_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    CMain& main = CMain::GetInstance();
    main.ResetForTest();
    CZevraApplication& application = CZevraApplication::GetInstance();
    application.ResetForTest();
    {
        plat::CDebugOutputCapture output;
        ASSERT_TRUE(main.InitMemory());
        ASSERT_TRUE(main.InitEngine());
    }
    ASSERT_NE(main.GetMainSharedAllocator(), nullptr);
    EXPECT_EQ(application.CreateSceneObject(0x1234), nullptr);
    EXPECT_EQ(application.CreateSingletonObjectByName("Unit"), nullptr);
    EXPECT_EQ(application.CreateObject(0), nullptr);
    EXPECT_EQ(application.CreateObjectUnchecked(0x1234), nullptr);
    EXPECT_EQ(application.FindBuiltObject(0x1234), nullptr);
    // The name table and the lookup object map nothing yet.
    EXPECT_EQ(application.CreateObjectByAlias(0x1234), nullptr);
    EXPECT_EQ(application.CreateObjectIfListed(0x1234), nullptr);
    EXPECT_EQ(application.CreateObjectByLookup(0x1234), nullptr);
    EXPECT_FALSE(application.HasLookupEntry(0x1234));
    application.BindStageObject();
    EXPECT_EQ(application.GetStageObject(), nullptr);
    EXPECT_EQ(main.GetMainSharedAllocator()->GetCurrentSlot(), 15u);

    // Voice databases: an index above 1 changes nothing; without a database layer nothing loads.
    EXPECT_FALSE(application.SelectVoiceLanguageDatabase(main.GetEngine(), 2));
    EXPECT_FALSE(application.SelectVoiceLanguageDatabase(main.GetEngine(), 1));
    EXPECT_EQ(application.GetVoiceDatabaseIndex(), -1);
    EXPECT_TRUE(application.IsVoiceDatabaseStale());

    // Sound configuration: with `Sound` 1 the embedded one stays; with 0 the database's takes over.
    CConfigSetting::SetSound(1);
    application.ApplySoundConfiguration(main.GetEngine(), false);
    EXPECT_EQ(application.GetEmbeddedSoundConfiguration(), 1);
    EXPECT_FALSE(application.IsSoundConfigurationStale());
    CConfigSetting::SetSound(0);
    application.ApplySoundConfiguration(main.GetEngine(), false);
    EXPECT_EQ(application.GetEmbeddedSoundConfiguration(), 0);
    CConfigSetting::ResetToDefaults();

    // Without the start-up job's application lock the locks fall back to the system lock.
    application.SetLockA(true);
    application.SetLockA(true); // already held: nothing more
    EXPECT_NE(application.GetState() & kAppStateLockA, 0u);
    application.SetLockB(true);
    application.SetLockB(false);
    application.SetLockA(false);
    application.SetLockA(false);
    EXPECT_EQ(application.GetState() & (kAppStateLockA | kAppStateLockB), 0u);

    // Another thread that finds lock A held waits for it instead of passing.
    EnterApplicationLockA();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterApplicationLockA();
        entered.store(true);
        LeaveApplicationLockA();
    });
    plat::Sleep(20);
    EXPECT_FALSE(entered.load());
    LeaveApplicationLockA(); // lets the other thread in
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(application.GetState() & kAppStateLockA, 0u);
    EXPECT_EQ(ModeValueOrDefault(4), 4u);
    EXPECT_EQ(ModeValueOrDefault(5), 15u);

    main.Finalize();
    EXPECT_EQ(qhgl::GetSystem(), nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    main.ResetForTest();
    application.ResetForTest();
}

} // namespace
