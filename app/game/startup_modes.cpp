// Step machines of the root and start-up modes, and their background jobs.
#include "app/game/startup_modes.h"

#include <new>

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/startup_savedata.h"
#include "app/game/story_mode.h"
#include "app/game/title_mode.h"
#include "app/platform/store_client.h"
#include "engine/framework/engine.h"
#include "game/data/back_read.h"
#include "game/data/dlc.h"
#include "game/data/privileges.h"

namespace {

// Background jobs are registered with priority 32 and argument 0.
constexpr uint32_t kJobPriority = 32;
constexpr int32_t kJobFinished = 3;

wexo::CObject* g_resident[kResidentCapacity] = {};
uint32_t g_residentCount = 0;

bool QuitRequested() {
    return CMain::GetInstance().IsQuitRequested();
}

void Push(IGameModule* module, uint64_t argument) {
    if (module == nullptr) {
        return;
    }
    CMain::GetInstance().GetModuleStack().RequestPush(module, argument);
}

// Common ending of a mode waiting for its background job: a job no longer registered ends the mode as a
// normal finish; a finished job is removed and the mode ends with 4 after a quit, else 1.
void PollJob(IGameModule* mode, BackReadFunction job) {
    if (!BackReadHasRequest(job)) {
        mode->SetResult(kModuleResultDone);
        return;
    }
    if (BackReadGetRequestState(job) == kJobFinished) {
        BackReadCancelRequest(job);
        mode->SetResult(QuitRequested() ? 4 : kModuleResultDone);
    }
}

} // namespace

// --- CGMRoot -------------------------------------------------------------------------------------------

void CGMRoot::Enter(uint64_t) {
    m_next = kStateStartup;
}

void CGMRoot::Exit() {
    Finish(kModuleResultQuit);
}

void CGMRoot::Update(void*) {
    if (m_next == kStateWaiting) {
        const CGameModuleStack* stack = GetStack();
        switch (stack != nullptr ? stack->GetLastResult() : kModuleResultNone) {
        case 1:
            m_next = m_current != kStateStartup ? kStateStory : kStateTitle;
            break;
        case 2:
        case 3:
        case 4:
            m_next = kStateTitle;
            break;
        case 6:
            m_next = kStateStartup;
            break;
        default:
            break;
        }
        return;
    }
    switch (m_next) {
    case kStateStartup:
        RequestPushStartup(0);
        break;
    case kStateTitle:
        RequestPushTitle(m_current != kStateStory ? 1 : 0);
        break;
    case kStateStory:
        RequestPushStoryMode(0);
        break;
    default:
        break;
    }
    m_previous = m_current;
    m_current = m_next;
    m_next = kStateWaiting;
}

// --- CGMStartup ----------------------------------------------------------------------------------------

void CGMStartup::Enter(uint64_t) {
    m_step = 0;
}

void CGMStartup::Exit() {
    // The field screens belong to the screen manager, which is not part of the program.
}

void CGMStartup::Update(void*) {
    if (QuitRequested()) {
        Finish(kModuleResultDone);
        return;
    }
    switch (m_step) {
    case 0:
        RequestPushStartupInitZevra();
        break;
    case 1:
        RequestPushStartupTrophy();
        break;
    case 2:
        RequestPushStartupSavedata();
        break;
    case 3:
        RequestPushStartupDLC();
        break;
    case 4:
        UpdatePrivilegeAvailability();
        break;
    case 5:
        RequestPushResident();
        break;
    case 6:
        Finish(kModuleResultDone);
        return;
    default:
        return;
    }
    ++m_step;
}

// --- CGMStartupInitZevra -------------------------------------------------------------------------------

void CGMStartupInitZevra::Enter(uint64_t) {
    BackReadAddRequest(&StartupLoadJob, &StartupLoadJob, kJobPriority, 0);
}

void CGMStartupInitZevra::Exit() {
    Finish(kModuleResultQuit);
}

void CGMStartupInitZevra::Update(void*) {
    PollJob(this, &StartupLoadJob);
}

uint32_t StartupLoadJob(int32_t event, uint32_t) {
    if (event != 0) {
        return 0;
    }
    CZevraApplication::GetInstance().LoadStartupResources();
    // The sound managers' data, the effect resources and the screen layout resources belong to
    // subsystems that are not part of the program.
    return 0;
}

// --- CGMStartupTrophy ----------------------------------------------------------------------------------

void CGMStartupTrophy::Enter(uint64_t) {
    m_step = 1;
}

void CGMStartupTrophy::Update(void*) {
    switch (m_step) {
    case 1:
    case 2:
        ++m_step;
        break;
    case 3:
        RequestAchievementStats();
        m_step = 4;
        break;
    case 4:
        if (IsAchievementStoreReady()) {
            SetResult(kModuleResultDone);
            m_step = 5;
        }
        break;
    default:
        break;
    }
}

// --- CGMStartupDLC -------------------------------------------------------------------------------------

void CGMStartupDLC::Enter(uint64_t) {
    StartDlcRegistration(GetDlcMgr(), 0);
    m_step = 1;
}

void CGMStartupDLC::Update(void*) {
    switch (m_step) {
    case 1:
    case 2:
    case 4:
        ++m_step;
        break;
    case 3:
        if (GetDlcChecker()->GetState() != DlcChecker::kStateRegistering) {
            m_step = 4;
        }
        break;
    case 5:
        SetResult(kModuleResultDone);
        break;
    default:
        break;
    }
}

// --- CResidentGameModule -------------------------------------------------------------------------------

void CResidentGameModule::Enter(uint64_t) {
    if (g_residentCount != 0) {
        return;
    }
    for (wexo::CObject*& entry : g_resident) {
        entry = nullptr;
    }
    BackReadAddRequest(&LoadResidentResources, &LoadResidentResources, kJobPriority, 0);
}

void CResidentGameModule::Update(void*) {
    PollJob(this, &LoadResidentResources);
}

uint32_t LoadResidentResources(int32_t event, uint32_t) {
    // The resident characters come from the unit-type manager, which is not part of the program: the
    // list stays empty.
    (void)event;
    return 0;
}

uint32_t GetResidentCount() {
    return g_residentCount;
}

void ReleaseResidentResources() {
    wexo::CEngine* engine = CMain::GetInstance().GetEngine();
    for (uint32_t i = 0; i < g_residentCount; ++i) {
        if (g_resident[i] != nullptr && engine != nullptr) {
            g_resident[i]->Release(nullptr, engine);
        }
    }
    g_residentCount = 0;
    for (wexo::CObject*& entry : g_resident) {
        entry = nullptr;
    }
}

// --- Requests ------------------------------------------------------------------------------------------

void RequestPushStartup(uint64_t argument) {
    Push(new (std::nothrow) CGMStartup(), argument);
}
void RequestPushStartupInitZevra() {
    Push(new (std::nothrow) CGMStartupInitZevra(), 0);
}
void RequestPushStartupTrophy() {
    Push(new (std::nothrow) CGMStartupTrophy(), 0);
}
void RequestPushStartupSavedata() {
    Push(new (std::nothrow) CGMStartupSavedata(), 0);
}
void RequestPushStartupDLC() {
    Push(new (std::nothrow) CGMStartupDLC(), 0);
}
void RequestPushResident() {
    Push(new (std::nothrow) CResidentGameModule(), 0);
}
void RequestPushTitle(uint64_t argument) {
    Push(new (std::nothrow) CGMTitle(), argument);
}
void RequestPushStoryMode(uint64_t argument) {
    Push(new (std::nothrow) CGMStoryMode(), argument);
}
