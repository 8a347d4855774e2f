// The program in-process on freshly written sample data, headless: the real start-up, frames through the
// task graph (frame synchronisation, the application callback, the view's registrations, the commit) and the
// render graph through the application renderer on the committed frame context (a present on the recording
// device per frame), the start-up modes and the title, then a posted window close, the exit sequence and
// exit code 0. What the boot reaches is read from the modes the frames see and from the services the modes
// call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/application/app_filter_hooks.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/game/title_mode.h"
#include "app/platform/app_test_support.h"
#include "app/platform/config_setting.h"
#include "app/platform/process_entry.h"
#include "engine/framework/engine.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "game/data/save_file.h"
#include "platform/d3d11/test_face.h"
#include "platform/kernel/debug_output.h"
#include "platform/window/window.h"
#include "testing/sample/boot_data.h"

namespace {

// Seen once per frame from the task graph's application callback: the module the frame runs and the
// presents the recording device took since the previous frame's callback (the previous frame's render
// graph).
class CFrameObserver final : public CFilterServices {
public:
    void StepStartupObjectAndWorkers() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        const std::uint64_t presents = plat::d3d11::CTestFace::Get().Presents();
        const std::uint64_t presented = presents - m_presents;
        m_presents = presents;
        const bool previousInLoop = m_titleStep == 13;
        IGameModule* module = CMain::GetInstance().GetModuleStack().GetCurrentModule();
        const std::string name = module != nullptr ? typeid(*module).name() : "";
        if (m_modes.empty() || m_modes.back() != name) {
            m_modes.push_back(name);
        }
        if (auto* title = dynamic_cast<CGMTitle*>(module)) {
            m_titleStep = title->GetStep();
            if (m_titleStep == 13) {
                ++m_titleLoopFrames;
            }
            if (previousInLoop && m_titleStep == 13) {
                (presented == 1 ? m_loopPresents : m_loopFramesOtherThanOnePresent) += 1;
                NoteRenderedFrame();
            }
        }
    }
    // The previous frame rendered the context that frame committed (the View's frame, handed over by the
    // task graph's last nodes), and its scene bracket pushed and popped one target set on the device.
    void NoteRenderedFrame() {
        wexo::CEngine* engine = CZevraApplication::GetInstance().GetEngine();
        auto* renderer = engine != nullptr
                             ? dynamic_cast<wexo::impl_qhgl::CRenderGraphRenderer*>(engine->GetRenderer())
                             : nullptr;
        if (renderer == nullptr) {
            return;
        }
        const bool committed = engine->GetRenderedFrameContext() != nullptr &&
                               engine->GetRenderedFrameNumber() == engine->GetFrameNumber();
        const std::uint64_t pushes = renderer->GetScenePushTotal() - m_scenePushes;
        const std::uint64_t pops = renderer->GetScenePopTotal() - m_scenePops;
        m_scenePushes = renderer->GetScenePushTotal();
        m_scenePops = renderer->GetScenePopTotal();
        m_loopFramesWithCommittedContext += committed ? 1 : 0;
        m_loopFramesWithOneSceneBracket += pushes == 1 && pops == 1 ? 1 : 0;
    }
    // The position of the first mode whose type name holds `name`, or -1.
    int Position(const char* name) const {
        for (std::size_t i = 0; i < m_modes.size(); ++i) {
            if (m_modes[i].find(name) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::mutex m_mutex;
    int m_frames = 0;
    std::vector<std::string> m_modes;
    int m_titleStep = 0;
    int m_titleLoopFrames = 0;
    std::uint64_t m_presents = plat::d3d11::CTestFace::Get().Presents();
    // Title-loop frames whose render graph presented once, and those that presented not once.
    int m_loopPresents = 0;
    int m_loopFramesOtherThanOnePresent = 0;
    int m_loopFramesWithCommittedContext = 0;
    int m_loopFramesWithOneSceneBracket = 0;
    std::uint64_t m_scenePushes = 0;
    std::uint64_t m_scenePops = 0;
};

// The mode services as the program answers them (the screen questions go to the screen manager), recording
// the save-data jobs and the title menu; a test can make the covering transition never come.
class CRecordingModeServices final : public CGameModeServices {
public:
    void RequestSaveDataJob(int32_t kind, int32_t slot, void* buffer) override {
        m_saveJobs.push_back(kind);
        CGameModeServices::RequestSaveDataJob(kind, slot, buffer);
    }
    void OpenTitleMenu() override {
        m_titleMenuOpened = true;
        CGameModeServices::OpenTitleMenu();
    }
    bool IsScreenTransitionCovering() override {
        return m_neverCover ? false : CGameModeServices::IsScreenTransitionCovering();
    }

    bool m_neverCover = false;
    std::vector<int32_t> m_saveJobs;
    bool m_titleMenuOpened = false;
};

class BootToTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetWindowSystemForTest();
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
        m_previous = std::filesystem::current_path();
        m_game = std::filesystem::temp_directory_path() / ("qh_boot_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_game);
        std::filesystem::current_path(m_game);
        SetFilterServices(&m_observer);
        SetGameModeServices(&m_services);
    }
    void TearDown() override {
        SetFilterServices(nullptr);
        SetGameModeServices(nullptr);
        plat::SetCloseAfterPumpPasses(0);
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_game);
        plat::ResetWindowSystemForTest();
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
    }
    int Run(uint32_t closeAfterPumps) {
        plat::SetCloseAfterPumpPasses(closeAfterPumps);
        plat::CDebugOutputCapture capture;
        const int code = WinMain();
        m_output = capture.Text();
        return code;
    }

    app_testing::CTempRoamingFolder m_roaming;
    app_testing::CScopedEnvironment m_noUser{"QH_STORE_USER", "none"};
    std::filesystem::path m_previous;
    std::filesystem::path m_game;
    CFrameObserver m_observer;
    CRecordingModeServices m_services;
    std::string m_output;
};

// The centre pixel of the last presented frame, as the program shows it in a window.
std::atomic<uint32_t> g_presentedCentre{0};

void KeepCentrePixel(void*, uint32_t width, uint32_t height, const uint8_t* rgba) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, rgba + 4 * (size_t(width) * (height / 2) + width / 2), 4);
    g_presentedCentre.store(pixel);
}

TEST_F(BootToTitleTest, SampleDataBootsThroughTheStartUpModesIntoTheTitleLoopAndExitsOnClose) {
    ASSERT_TRUE(qhgl::test::WriteSampleBootData({m_game.string(), m_roaming.Path()}));
    plat::d3d11::CTestFace::Get().m_presentSink = &KeepCentrePixel;
    EXPECT_EQ(Run(130), 0) << m_output;
    plat::d3d11::CTestFace::Get().m_presentSink = nullptr;
    // The frames presented carry the render graph's clear: the sample's colour (24, 40, 72) as the sRGB
    // back buffer stores it.
    const uint32_t centre = g_presentedCentre.load();
    const uint8_t* rgba = reinterpret_cast<const uint8_t*>(&centre);
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{86, 110, 145, 255}));
    // No start-up step reported a failure and the frame graphs were built.
    EXPECT_EQ(m_output.find("could not be created"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("main loop:"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("did not load"), std::string::npos) << m_output;

    // Every frame ran the task graph's application callback; the modes came in the start-up order.
    EXPECT_GT(m_observer.m_frames, 100);
    const int root = m_observer.Position("CGMRoot");
    const int startup = m_observer.Position("CGMStartup");
    const int initZevra = m_observer.Position("CGMStartupInitZevra");
    const int trophy = m_observer.Position("CGMStartupTrophy");
    const int savedata = m_observer.Position("CGMStartupSavedata");
    const int dlc = m_observer.Position("CGMStartupDLC");
    const int resident = m_observer.Position("CResidentGameModule");
    const int title = m_observer.Position("CGMTitle");
    EXPECT_GE(root, 0);
    EXPECT_LT(root, startup);
    EXPECT_LT(startup, initZevra);
    EXPECT_LT(initZevra, trophy);
    EXPECT_LT(trophy, savedata);
    EXPECT_LT(savedata, dlc);
    EXPECT_LT(dlc, resident);
    EXPECT_LT(resident, title);
    // The save-data check probed, then read the valid save, and wrote nothing.
    EXPECT_EQ(m_services.m_saveJobs, (std::vector<int32_t>{7, 4}));
    // The title opened its menu and stayed in its loop until the close.
    EXPECT_TRUE(m_services.m_titleMenuOpened);
    EXPECT_GE(m_observer.m_titleLoopFrames, 60);
    // Each frame of the loop ran the render graph through the renderer, which presented on the device.
    EXPECT_GE(m_observer.m_loopPresents, 60);
    EXPECT_EQ(m_observer.m_loopFramesOtherThanOnePresent, 0);
    // The render graph drew the frame context the task graph committed: "BeginScene" pushed the frame's
    // target set and "EndScene" popped it (the first loop frame counts the pushes since the start).
    EXPECT_EQ(m_observer.m_loopFramesWithCommittedContext, m_observer.m_loopPresents);
    EXPECT_GE(m_observer.m_loopFramesWithOneSceneBracket, m_observer.m_loopPresents - 1);
    EXPECT_TRUE(CZevraApplication::GetInstance().IsExitComplete());
}

// Without a usable save the check asks the player (the prompt path; with no system window the prompt
// answers "yes") and writes new save data before the title, which replaces a damaged file.
class BootWithoutAUsableSaveTest : public BootToTitleTest,
                                   public ::testing::WithParamInterface<qhgl::test::E_SAMPLE_SAVE> {};

TEST_P(BootWithoutAUsableSaveTest, TheCheckAsksAndWritesNewSaveDataBeforeTheTitle) {
    qhgl::test::S_SAMPLE_BOOT_DATA options{m_game.string(), m_roaming.Path()};
    options.save = GetParam();
    ASSERT_TRUE(qhgl::test::WriteSampleBootData(options));
    EXPECT_EQ(Run(60), 0) << m_output;
    EXPECT_EQ(m_services.m_saveJobs, (std::vector<int32_t>{7, 4, 0}));
    EXPECT_GE(m_observer.Position("CGMTitle"), 0);

    // The file written is a save the codec reads back.
    const std::string path = m_roaming.Path() + "/Dorvane/Steam/R7T/0/" + kSaveFileName;
    CSaveDataManager loaded;
    EXPECT_EQ(ReadSaveFile(path, &loaded, SaveMaskSeed(0)).state, E_SAVE_FILE_STATE::PRESENT);
}

INSTANTIATE_TEST_SUITE_P(SaveVariants, BootWithoutAUsableSaveTest,
                         ::testing::Values(qhgl::test::E_SAMPLE_SAVE::ABSENT,
                                           qhgl::test::E_SAMPLE_SAVE::EMPTY,
                                           qhgl::test::E_SAMPLE_SAVE::DAMAGED),
                         [](const ::testing::TestParamInfo<qhgl::test::E_SAMPLE_SAVE>& info) {
                             switch (info.param) {
                             case qhgl::test::E_SAMPLE_SAVE::ABSENT:
                                 return "Absent";
                             case qhgl::test::E_SAMPLE_SAVE::EMPTY:
                                 return "Empty";
                             default:
                                 return "Damaged";
                             }
                         });

TEST_F(BootToTitleTest, WithoutACoveringTransitionTheTitleWaitsBeforeItsLoop) {
    m_services.m_neverCover = true;
    ASSERT_TRUE(qhgl::test::WriteSampleBootData({m_game.string(), m_roaming.Path()}));
    EXPECT_EQ(Run(70), 0) << m_output;
    EXPECT_TRUE(m_services.m_titleMenuOpened);
    EXPECT_EQ(m_observer.m_titleStep, 12);
    EXPECT_EQ(m_observer.m_titleLoopFrames, 0);
}

TEST_F(BootToTitleTest, WithoutTheArchiveTheStartUpEndsBeforeTheMainLoop) {
    qhgl::test::S_SAMPLE_BOOT_DATA options{m_game.string(), m_roaming.Path()};
    options.writeArchive = false;
    ASSERT_TRUE(qhgl::test::WriteSampleBootData(options));
    EXPECT_EQ(Run(10), 0);
    EXPECT_NE(m_output.find("LINKDATA.BIN"), std::string::npos) << m_output;
    EXPECT_EQ(m_observer.m_frames, 0);
}

// A package whose bytes were overwritten, cut short or emptied is refused with its reason in the log;
// the start-up ends before any frame and the program exits normally.
TEST_F(BootToTitleTest, ACorruptedPackageIsRefusedCleanly) {
    const struct {
        const char* name;
        void (*damage)(const std::filesystem::path& file);
    } cases[] = {
        {"overwritten",
         [](const std::filesystem::path& file) {
             const auto size = std::filesystem::file_size(file);
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(size / 3));
             const std::string junk(static_cast<size_t>(size / 3), '\xA5');
             out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
        {"cut short",
         [](const std::filesystem::path& file) {
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"empty", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_game / "data");
        m_observer.m_frames = 0;
        ASSERT_TRUE(qhgl::test::WriteSampleBootData({m_game.string(), m_roaming.Path()}));
        c.damage(m_game / "data/zevra_rsc/system.rdb");
        EXPECT_EQ(Run(30), 0) << m_output;
        EXPECT_NE(m_output.find("the application's resources did not load"), std::string::npos) << m_output;
        EXPECT_EQ(m_observer.m_frames, 0);
        plat::ResetWindowSystemForTest();
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
}

} // namespace
