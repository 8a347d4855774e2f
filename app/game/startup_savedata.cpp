// Step machine of the start-up save-data check and the auto-save request.
#include "app/game/startup_savedata.h"

#include <new>

#include "app/application/frame_interval.h"
#include "app/game/mode_services.h"
#include "app/platform/system_prompt.h"
#include "game/data/save_data_manager.h"
#include "game/data/text_tables.h"
#include "platform/kernel/clock.h"

namespace {

constexpr int32_t kKindNotice = 0;
constexpr int32_t kKindQuestion = 2;

constexpr int32_t kTextNotRead = 801;
constexpr int32_t kTextCreate = 802;
constexpr int32_t kTextWithoutSaving = 803;
constexpr int32_t kTextWriteFailed = 804;
constexpr int32_t kTextOverwrite = 0; // system text

constexpr float kClosingFrames = 8.0f;

void CloseSystemWindow() {
    CGameModeServices& services = GetGameModeServices();
    if (services.SystemWinIsOpen()) {
        services.SystemWinClose(0);
    }
}

void InitNewSaveInMemory() {
    InitSaveDataInMemory(CSaveDataManager::GetInstance());
}

} // namespace

CGMStartupSavedata::CGMStartupSavedata() = default;
CGMStartupSavedata::~CGMStartupSavedata() = default;

void CGMStartupSavedata::Enter(uint64_t) {
    m_step = 1;
    m_countdown = kClosingFrames;
    CGameModeServices& services = GetGameModeServices();
    services.SetSaveJobOption1(true);
    services.SetSaveJobOption2(true);
    m_buffer.reset(new (std::nothrow) uint8_t[kSaveWorkBufferSize]);
}

void CGMStartupSavedata::Exit() {
    m_buffer.reset();
    GetGameModeServices().SetSaveJobOption1(false);
    m_step = 0;
}

void CGMStartupSavedata::AskRow(int32_t row, int32_t next) {
    CloseSystemWindow();
    const bool question = row == kTextCreate || row == kTextWithoutSaving;
    GetSystemPrompt().Open(GetRowText(row), question ? kKindQuestion : kKindNotice, 0, row == kTextCreate);
    m_step = next;
}

void CGMStartupSavedata::AskSystem(int32_t id, int32_t next) {
    GetSystemPrompt().Open(GetSystemText(id), kKindQuestion, 0, false);
    m_step = next;
}

void CGMStartupSavedata::ContinueOrRetry() {
    if (GetSystemPrompt().waiting) {
        return;
    }
    if (GetSystemPrompt().IsAnswerOne()) {
        CloseSystemWindow();
        InitNewSaveInMemory();
        m_step = 29;
    } else {
        m_step = 1;
    }
}

void CGMStartupSavedata::Update(void*) {
    CGameModeServices& services = GetGameModeServices();
    SystemPrompt& prompt = GetSystemPrompt();
    uint8_t* buffer = m_buffer.get();
    switch (m_step) {
    case 1:
        services.RequestSaveDataJob(kSaveJobProbe, 0, buffer);
        m_step = 2;
        break;
    case 2:
        if (!services.IsSaveDataJobBusy()) {
            m_step = 8;
        }
        break;
    case 8:
        services.RequestSaveDataJob(kSaveJobRead, 0, buffer);
        m_step = 9;
        break;
    case 9:
        if (services.IsSaveDataJobBusy()) {
            break;
        }
        if (services.IsSaveDataPresent()) {
            m_step = 26;
        } else if (services.IsSaveDataBroken()) {
            m_step = 14;
        } else {
            AskRow(kTextNotRead, 10);
        }
        break;
    case 10:
        if (!prompt.waiting) {
            CloseSystemWindow();
            m_step = 11;
        }
        break;
    case 11:
        AskRow(kTextCreate, 12);
        break;
    case 12:
    case 15:
        if (!prompt.waiting) {
            if (prompt.IsAnswerOne()) {
                m_step = 19;
            } else {
                AskRow(kTextWithoutSaving, m_step == 12 ? 13 : 16);
            }
        }
        break;
    case 13:
    case 16:
    case 23:
        ContinueOrRetry();
        break;
    case 14:
        AskSystem(kTextOverwrite, 15);
        break;
    case 19:
        InitNewSaveInMemory();
        m_step = 20;
        break;
    case 20:
        services.RequestSaveDataJob(kSaveJobWrite, 0, buffer);
        m_step = 21;
        break;
    case 21:
        if (services.IsSaveDataJobBusy()) {
            break;
        }
        if (services.DidSaveDataJobSucceed()) {
            services.SetSaveJobResultFlag(0, false);
            m_step = 29;
        } else {
            AskRow(kTextWriteFailed, 22);
        }
        break;
    case 22:
        if (!prompt.waiting) {
            AskRow(kTextWithoutSaving, 23);
        }
        break;
    case 26:
        m_step = 29;
        break;
    case 29:
        if (m_countdown > 0.0f) {
            m_countdown -= static_cast<float>(GetFrameInterval());
        }
        if (m_countdown <= 0.0f) {
            CloseSystemWindow();
            SetResult(kModuleResultDone);
            return;
        }
        break;
    default:
        break;
    }
    UpdateFieldScreens();
}

void CGMStartupSavedata::UpdateFieldScreens() {
    CGameModeServices& services = GetGameModeServices();
    const bool off = m_step == 10 || m_step == 12 || m_step == 13 || m_step == 15 || m_step == 16 ||
                     (m_step >= 19 && m_step <= 23);
    if (off) {
        if (services.IsFieldScreenOpen()) {
            services.FieldScreensOff();
        }
    } else if (!services.IsFieldScreenOpen()) {
        services.FieldScreensOn();
    }
}

// --- AutoSaveRequest -----------------------------------------------------------------------------------

AutoSaveRequest& GetAutoSaveRequest() {
    static AutoSaveRequest request;
    return request;
}

void AutoSaveRequest::Start(int32_t requestKind, bool indicator, void* buffer) {
    while (state == kStateRunning && IsRunning()) {
        plat::Sleep(30);
    }
    CGameModeServices& services = GetGameModeServices();
    state = kStateIdle;
    kind = requestKind;
    waitingForPrompt = false;
    noIndicator = !indicator;
    const int32_t jobKind = requestKind == 0 ? kSaveJobAutoSave0 : requestKind == 1 ? kSaveJobAutoSave1 : 255;
    if (!indicator && !services.IsSaveDataPresent()) {
        return; // nothing to auto-save into
    }
    if (indicator) {
        services.StartScreenFade(0.0f, 0, 750);
    }
    state = kStateRunning;
    services.RequestSaveDataJob(jobKind, 0, buffer);
}

void StartAutoSaveRequest(int32_t kind, bool indicator, void* buffer) {
    GetAutoSaveRequest().Start(kind, indicator, buffer);
}

bool IsAutoSaveRequestRunning() {
    return GetAutoSaveRequest().IsRunning();
}

bool AutoSaveRequest::IsRunning() {
    if (state != kStateRunning) {
        return false;
    }
    CGameModeServices& services = GetGameModeServices();
    if (waitingForPrompt) {
        if (!GetSystemPrompt().waiting) {
            waitingForPrompt = false;
            state = kStateIdle;
            services.EndScreenTransition(0.0f);
        }
    } else if (!services.IsSaveDataJobBusy()) {
        state = services.DidSaveDataJobSucceed() ? kStateSucceeded : kStateIdle;
        services.EndScreenTransition(0.0f);
    }
    return state == kStateRunning;
}
