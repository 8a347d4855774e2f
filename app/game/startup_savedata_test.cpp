// The start-up save-data check driven through scripted save-job and message-window answers: the step
// trace, the jobs requested and the prompts shown for each kind of save file and each answer; the closing
// countdown; and the auto-save request.
#include "app/game/startup_savedata.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "app/application/frame_interval.h"
#include "app/game/mode_services.h"
#include "app/platform/system_prompt.h"
#include "game/data/auto_save.h"

namespace {

class CScriptedSaveServices final : public CGameModeServices {
public:
    // The save file: present after this many reads (never when -1), damaged otherwise when `broken`.
    int32_t presentFromRead = -1;
    bool broken = false;
    bool writeSucceeds = true;
    int32_t busyFrames = 1;      // polls that answer busy after each request
    std::deque<int32_t> choices; // the window's answers in order (2 is "no")

    std::vector<int32_t> jobs;
    std::vector<int32_t> modes; // button mode of each window opened
    int32_t reads = 0;
    bool option1 = false;
    bool fieldScreens = false;

    void RequestSaveDataJob(int32_t kind, int32_t, void* buffer) override {
        EXPECT_NE(buffer, nullptr);
        jobs.push_back(kind);
        m_busy = busyFrames;
        if (kind == kSaveJobRead) {
            ++reads;
        }
        m_lastKind = kind;
    }
    bool IsSaveDataJobBusy() override { return m_busy-- > 0; }
    bool DidSaveDataJobSucceed() override { return m_lastKind != kSaveJobWrite || writeSucceeds; }
    bool IsSaveDataPresent() override { return presentFromRead >= 0 && reads > presentFromRead; }
    bool IsSaveDataBroken() override { return broken; }
    void SetSaveJobOption1(bool on) override { option1 = on; }
    void SystemWinOpenText(const char*, int32_t mode) override {
        modes.push_back(mode);
        m_open = true;
    }
    void SystemWinSetHandler(void* context, SystemWinCallback callback) override {
        m_context = context;
        m_callback = callback;
    }
    int32_t SystemWinResult() override { return m_choice; }
    bool SystemWinIsOpen() override { return m_open; }
    void SystemWinClose(int32_t) override { m_open = false; }
    bool IsFieldScreenOpen() override { return fieldScreens; }
    void FieldScreensOn() override { fieldScreens = true; }
    void FieldScreensOff() override { fieldScreens = false; }

    // The player answers an open window at the start of a frame; the window closes with its answer.
    void Answer() {
        if (!m_open || m_callback == nullptr || choices.empty()) {
            return;
        }
        m_choice = choices.front();
        choices.pop_front();
        m_open = false;
        m_callback(m_context);
    }

private:
    void* m_context = nullptr;
    SystemWinCallback m_callback = nullptr;
    int32_t m_choice = -1;
    int32_t m_busy = 0;
    int32_t m_lastKind = -1;
    bool m_open = false;
};

class StartupSavedataTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBaseFrameInterval(1);
        GetSystemPrompt() = SystemPrompt();
    }
    void TearDown() override {
        SetGameModeServices(nullptr);
        SetBaseFrameInterval(1);
        GetSystemPrompt() = SystemPrompt();
    }
    // Runs the mode to its result; returns the distinct steps in the order they were seen.
    std::vector<int32_t> Run(CScriptedSaveServices* services, int32_t* frames = nullptr) {
        SetGameModeServices(services);
        CGMStartupSavedata mode;
        mode.Enter(0);
        EXPECT_TRUE(mode.HasSaveBuffer());
        std::vector<int32_t> steps;
        int32_t frame = 0;
        for (; frame < 400 && mode.GetResult() == kModuleResultNone; ++frame) {
            if (steps.empty() || steps.back() != mode.GetStep()) {
                steps.push_back(mode.GetStep());
            }
            if (services != nullptr) {
                services->Answer();
            }
            mode.Update(nullptr);
        }
        EXPECT_EQ(mode.GetResult(), kModuleResultDone);
        mode.Exit();
        EXPECT_FALSE(mode.HasSaveBuffer());
        if (frames != nullptr) {
            *frames = frame;
        }
        return steps;
    }
};

TEST_F(StartupSavedataTest, EachSaveFileAndAnswerTakesItsPath) {
    constexpr int32_t kYes = 1;
    constexpr int32_t kNo = 2;
    struct S_CASE {
        const char* name;
        int32_t presentFromRead;
        bool broken;
        bool writeSucceeds;
        std::vector<int32_t> choices;
        std::vector<int32_t> steps;
        std::vector<int32_t> jobs;
        std::vector<int32_t> modes;
    };
    const S_CASE cases[] = {
        {"valid file", 0, false, true, {}, {1, 2, 8, 9, 26, 29}, {7, 4}, {}},
        {"no file, create",
         -1,
         false,
         true,
         {kYes, kYes},
         {1, 2, 8, 9, 10, 11, 12, 19, 20, 21, 29},
         {7, 4, 0},
         {0, 2}},
        {"damaged, overwrite", -1, true, true, {kYes}, {1, 2, 8, 9, 14, 15, 19, 20, 21, 29}, {7, 4, 0}, {1}},
        {"no file, decline twice, then found",
         1,
         false,
         true,
         {kYes, kNo, kNo},
         {1, 2, 8, 9, 10, 11, 12, 13, 1, 2, 8, 9, 26, 29},
         {7, 4, 7, 4},
         {0, 2, 1}},
        {"damaged, decline, go on unsaved",
         -1,
         true,
         true,
         {kNo, kYes},
         {1, 2, 8, 9, 14, 15, 16, 29},
         {7, 4},
         {1, 1}},
        {"write fails, go on unsaved",
         -1,
         false,
         false,
         {kYes, kYes, kYes, kYes},
         {1, 2, 8, 9, 10, 11, 12, 19, 20, 21, 22, 23, 29},
         {7, 4, 0},
         {0, 2, 0, 1}},
    };
    for (const S_CASE& entry : cases) {
        CScriptedSaveServices services;
        services.presentFromRead = entry.presentFromRead;
        services.broken = entry.broken;
        services.writeSucceeds = entry.writeSucceeds;
        services.choices.assign(entry.choices.begin(), entry.choices.end());
        EXPECT_EQ(Run(&services), entry.steps) << entry.name;
        EXPECT_EQ(services.jobs, entry.jobs) << entry.name;
        EXPECT_EQ(services.modes, entry.modes) << entry.name;
        EXPECT_TRUE(services.choices.empty()) << entry.name;
        EXPECT_FALSE(services.option1) << entry.name; // cleared at exit
        EXPECT_FALSE(services.SystemWinIsOpen()) << entry.name;
    }
}

TEST_F(StartupSavedataTest, FieldScreensAreOffWhileAskingAndOnOtherwise) {
    CScriptedSaveServices services;
    services.busyFrames = 0;
    services.choices = {1, 1};
    SetGameModeServices(&services);
    CGMStartupSavedata mode;
    mode.Enter(0);
    mode.Update(nullptr); // step 1 -> 2
    EXPECT_TRUE(services.fieldScreens);
    while (mode.GetStep() != 12) {
        services.Answer();
        mode.Update(nullptr);
    }
    EXPECT_FALSE(services.fieldScreens);
    mode.Exit();
}

TEST_F(StartupSavedataTest, WithoutTheSaveJobOrScreensItGoesOnWithNewUnsavedData) {
    // Neutral services: nothing is read or written, and the window that cannot open answers at once.
    std::vector<int32_t> steps = Run(nullptr);
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 8, 9, 10, 11, 12, 19, 20, 21, 22, 23, 29}));
}

TEST_F(StartupSavedataTest, ClosingCountdownFollowsTheFrameInterval) {
    struct S_CASE {
        uint32_t interval;
        int32_t framesInStep29;
    };
    const S_CASE cases[] = {{1, 8}, {2, 4}, {3, 3}};
    for (const S_CASE& entry : cases) {
        SetBaseFrameInterval(entry.interval);
        CScriptedSaveServices services;
        services.presentFromRead = 0;
        services.busyFrames = 0;
        int32_t frames = 0;
        Run(&services, &frames);
        // steps 1, 2, 8, 9, 26 take a frame each
        EXPECT_EQ(frames - 5, entry.framesInStep29) << entry.interval;
    }
}

TEST_F(StartupSavedataTest, AutoSaveRequestStartsOnlyWithSomethingToSaveInto) {
    CScriptedSaveServices services;
    SetGameModeServices(&services);
    AutoSaveRequest request;
    request.Start(0, false, &request); // no save data, no indicator: nothing starts
    EXPECT_EQ(request.state, AutoSaveRequest::kStateIdle);
    EXPECT_TRUE(services.jobs.empty());

    request.Start(1, true, &request);
    EXPECT_EQ(request.state, AutoSaveRequest::kStateRunning);
    EXPECT_EQ(services.jobs, (std::vector<int32_t>{kSaveJobAutoSave1}));
    EXPECT_TRUE(request.IsRunning()); // busy for one poll
    EXPECT_FALSE(request.IsRunning());
    EXPECT_EQ(request.state, AutoSaveRequest::kStateSucceeded);

    services.presentFromRead = 0;
    services.reads = 1;
    request.Start(7, false, &request); // an unknown kind asks for job 255
    EXPECT_EQ(services.jobs.back(), 255);
    // A second start waits for the running one to end.
    request.Start(0, false, &request);
    EXPECT_EQ(services.jobs.back(), kSaveJobAutoSave0);
}

TEST_F(StartupSavedataTest, AutoSaveManagerRunsItsRequestThroughTheRecord) {
    CScriptedSaveServices services;
    SetGameModeServices(&services);
    GetAutoSaveRequest() = AutoSaveRequest();
    SetAutoSaveRequestFunctions({&StartAutoSaveRequest, &IsAutoSaveRequestRunning});
    ASSERT_NE(CAutoSaveManager::CreateInstance(), nullptr);
    EXPECT_TRUE(CAutoSaveManager::GetInstance()->Request(0));
    UpdateAutoSave(); // started with the indicator: a fade and save job kind 2
    EXPECT_EQ(services.jobs, (std::vector<int32_t>{kSaveJobAutoSave0}));
    EXPECT_TRUE(IsAutoSaveBusy()); // the job answers busy once
    UpdateAutoSave();
    EXPECT_FALSE(IsAutoSaveBusy());
    EXPECT_EQ(GetAutoSaveRequest().state, AutoSaveRequest::kStateSucceeded);
    DestroyAutoSaveManager();
    SetAutoSaveRequestFunctions({nullptr, nullptr});
    GetAutoSaveRequest() = AutoSaveRequest();
}

} // namespace
