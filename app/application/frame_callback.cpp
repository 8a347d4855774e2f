// The application object's frame callback: the focus-pause wait, the game update between the frame's view
// exchange, the state-word requests, and the exit sequence that winds the game down one action per frame.
#include "app/application/engine_helpers.h"
#include "app/application/frame_interval.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "app/platform/ime_manager.h"
#include "app/platform/store_client.h"
#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"

namespace {

constexpr uint32_t kTexContextTypeHash = wexo::TypeHash("TypeInfo::Resource::QHGL::TexContext");

// The focus-pause wait ends early while a movie plays, while the overlay or the focus-pausing screen
// holds the active window, or while the renderer does not hold its frame.
bool FocusPauseWaitEnds(CMain& main) {
    const int32_t rendererState = GetRendererStateValue();
    if (rendererState == 2 || rendererState == 4) {
        return true;
    }
    if (main.IsOverlayActive() && main.IsActive()) {
        return true;
    }
    // The focus-pausing screen belongs to the screen manager, which is not part of the program: never open.
    return (GetApplicationRendererState() & kRenderStatePumping) == 0;
}

} // namespace

void CZevraApplication::ResetCameras() {
    // The two framework cameras are bound from the resource databases; without them there is nothing to
    // reset.
}

void CZevraApplication::HandleResetAndSettle(uint32_t state, wexo::CEngine*) {
    if ((state & kAppStateCameraReset) != 0) {
        ResetCameras();
        // The engine's reset request (its state bit 31 and reset flag bit 0) is not part of this framework;
        // the engine has nothing to reset, so the request counts as handled at once.
        ClearStateBits(kAppStateCameraReset);
    }
    if ((state & kAppStateSettleRequest) != 0) {
        m_settleCountdown = 5;
        ClearStateBits(kAppStateSettleRequest);
    }
    if ((state & kAppStateClearEffectCounter) != 0) {
        // The effect-counter object comes from the resource databases; without it there is no counter.
        ClearStateBits(kAppStateClearEffectCounter);
    }
}

uint32_t CZevraApplication::OnFrame(void* frameContext, wexo::CEngine* engine) {
    SetStateBits(kAppStateInFrameCallback);
    CMain& main = CMain::GetInstance();
    if ((GetState() & kAppStateExitRequest) != 0) {
        RunExitFrame(frameContext, engine);
    } else {
        while (main.IsFocusPaused() && !FocusPauseWaitEnds(main)) {
            UpdateFocusPause();
            plat::Sleep(10);
        }
        UpdateFocusPause();
        m_textureLevel = static_cast<uint16_t>(CConfigSetting::GetTexture());
        if (engine != nullptr) {
            if (wexo::ITypeInfo* texContext = engine->FindTypeInfo(kTexContextTypeHash)) {
                wexo::SetTypeInfoLevel(texContext, m_textureLevel);
            }
        }
        // The view exchange, the stage camera and the per-frame camera set-ups belong to the game views
        // and the cameras, which are not part of the program: the frame is the game update alone.
        main.Update(frameContext);
        HandleResetAndSettle(GetState(), engine);
        if (m_settleCountdown > 0) {
            --m_settleCountdown;
        }
    }
    ClearStateBits(kAppStateInFrameCallback);
    ClearStateBits(kAppStateFocusRegained);
    return GetState();
}

void CZevraApplication::RunExitFrame(void* frameContext, wexo::CEngine* engine) {
    HandleResetAndSettle(GetState(), engine);
    if (m_settleCountdown > 0) {
        --m_settleCountdown;
    }
    // 3. First exit frame: the game environment's exit flags and the sound's silence. Neither the game
    // environment nor the sound managers are part of the program; the flag still marks the frame.
    if (!m_soundSilenced) {
        m_soundSilenced = true;
        return;
    }
    // 4. Module wind-down, one action per frame.
    CMain& main = CMain::GetInstance();
    CGameModuleStack& stack = main.GetModuleStack();
    if (IGameModule* current = stack.GetCurrentModule()) {
        if (current->AllowsAppUpdate()) {
            main.Update(frameContext);
        } else {
            current->Finish(kModuleResultQuit);
        }
        const bool popPending = stack.GetStackedCount() > 0;
        if (!stack.PopIfFinished()) {
            return;
        }
        if (popPending) {
            stack.ApplyPendingChange();
            return;
        }
        // The bottom module has finished and is never popped: the wind-down is complete.
    }
    // 5. The background-read worker belongs to the packed-archive reader, which keeps no work here.
    // 6. One camera reset before the end.
    if (!m_camerasResetRequested) {
        m_camerasResetRequested = true;
        SetStateBits(kAppStateCameraReset);
        return;
    }
    // 7. The reset was handled: the main loop ends after this frame.
    if (engine != nullptr) {
        if (wexo::S_MAIN_LOOP_RECORD* loop = engine->GetMainLoop()) {
            loop->running.store(0, std::memory_order_release);
        }
    }
    m_exitComplete = true;
}

void CZevraApplication::PumpWindowMessages() {
    plat::S_MESSAGE message;
    while (plat::PeekMessage(&message, true)) {
        plat::DispatchMessage(message);
    }
    CMain& main = CMain::GetInstance();
    main.ClearRequestFlag();
    main.ClipCursorToClient();
    main.UpdateCursorVisibility();
    main.UpdateIdleTimer();
    if (CImeManager* ime = CImeManager::GetInstance()) {
        ime->SyncImeContext();
    }
}

void CZevraApplication::OnRendererFrameEnd(wexo::CEngine*) {
    // 2D state and the view exchange belong to the renderer and the game views, absent here.
    PumpWindowMessages();
}

void CZevraApplication::OnLinkedSceneQuery(uint32_t* sceneNameHash) const {
    if (sceneNameHash != nullptr && (GetState() & kAppStateLockA) != 0) {
        *sceneNameHash = 0;
    }
}

void CZevraApplication::OnReferenceQuery(uint32_t* objectNameHash) const {
    if (objectNameHash != nullptr && (GetState() & kAppStateLockB) != 0) {
        *objectNameHash = 0;
    }
}

S_APP_UPDATE_PARAMETERS CZevraApplication::BuildUpdateParameters() const {
    S_APP_UPDATE_PARAMETERS parameters;
    // The game environment's suppress bytes and flag word are absent: they clear nothing.
    uint32_t mask = 0x1FFFFFF;
    const uint32_t state = GetState();
    if ((state & (1u << 25)) != 0) {
        mask &= ~0x100u;
    }
    mask &= 0xFE7FBFFFu;
    if ((state & (1u << 24)) != 0) {
        mask &= ~0x1u;
    }
    if ((state & (1u << 23)) != 0) {
        mask &= ~0x2u;
    }
    parameters.mask = mask;
    parameters.frameRate = GetFrameRate();
    // No event sequence plays: the step follows the frame interval, or stops under the focus pause.
    parameters.timeStep =
        CMain::GetInstance().IsFocusPaused() ? 0.0f : (1.0f / 60.0f) * static_cast<float>(GetFrameInterval());
    return parameters;
}

void CZevraApplication::OnVideoStreamFrameEnd(uint8_t* endedByte) {
    if ((GetState() & kAppStateMovieRestart) != 0) {
        if (endedByte != nullptr) {
            *endedByte = 0;
        }
        ClearStateBits(kAppStateMovieRestart);
    }
    if ((GetState() & kAppStateStreamRepositioned) != 0) {
        ClearStateBits(kAppStateStreamRepositioned);
    }
}
