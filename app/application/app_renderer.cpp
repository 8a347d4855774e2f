// The application renderer's frame hooks, the loading loop's platform frame step and the counted device
// wrappers.
#include "app/application/app_renderer.h"

#include "app/application/app_memory.h"
#include "app/application/engine_helpers.h"
#include "app/game/main_game.h"
#include "app/platform/store_client.h"
#include "engine/gfx/device/graphics_device.h"
#include "game/data/back_read.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"

namespace {

std::atomic<bool> g_clearedFrameOpen{false};
std::atomic<int32_t> g_pushDepth{0};
std::atomic<uint32_t> g_renderSwitches[2] = {};

constexpr uint32_t kPumpSleepMs = 10;

} // namespace

CAppZevraRenderer::CAppZevraRenderer(IRendererSteps* base) : m_base(base) {
    SetApplicationRendererStateWord(&m_state);
}

CAppZevraRenderer::~CAppZevraRenderer() {
    if (GetApplicationRendererStateWord() == &m_state) {
        SetApplicationRendererStateWord(nullptr);
    }
}

bool CAppZevraRenderer::BeginRender(void* context, void* frameParameter, void* frameRecord) {
    CMain& main = CMain::GetInstance();
    while ((m_state.load(std::memory_order_acquire) & kRenderStateHold) != 0) {
        m_state.fetch_or(kRenderStatePumping, std::memory_order_acq_rel);
        if (main.IsQuitRequested()) {
            break;
        }
        plat::S_MESSAGE message;
        while (plat::PeekMessage(&message, true)) {
            plat::DispatchMessage(message);
        }
        main.ClearRequestFlag();
        main.ClipCursorToClient();
        main.UpdateCursorVisibility();
        main.UpdateIdleTimer();
        UpdateBackgroundJobs();
        plat::Sleep(kPumpSleepMs);
    }
    m_state.fetch_and(~kRenderStatePumping, std::memory_order_acq_rel);
    if ((m_state.load(std::memory_order_acquire) & kRenderStateDisplayUpdate) != 0) {
        main.ApplyDisplayMode();
        m_state.fetch_and(~kRenderStateDisplayUpdate, std::memory_order_acq_rel);
        main.RequestRenderSettings();
    }
    main.ApplyPendingRenderScale(this);
    UpdateBackgroundJobs();
    EnterAppLock();
    return m_base != nullptr && m_base->BeginRender(context, frameParameter, frameRecord);
}

void CAppZevraRenderer::OnRenderFrame(void* context, uint64_t first, uint64_t second, void* frameRecord) {
    if (m_base != nullptr) {
        m_base->RenderFrame(context, first, second, frameRecord);
    }
    LeaveAppLock();
    CMain::GetInstance().RenderCurrentModule();
}

void CAppZevraRenderer::ForwardRecord(int32_t kind, uint64_t first, uint64_t second, const void* record,
                                      void* pointer) {
    if (m_base != nullptr) {
        m_base->SubmitRecord(kind, first, second, record, pointer);
    }
}

uint32_t RequestRendererDisplayUpdate(CAppZevraRenderer* renderer) {
    return renderer != nullptr ? renderer->GetStateWord().fetch_or(kRenderStateDisplayUpdate) : 0;
}

uint32_t SetRendererHold(CAppZevraRenderer* renderer, bool hold) {
    if (renderer == nullptr) {
        return 0;
    }
    return hold ? renderer->GetStateWord().fetch_or(kRenderStateHold)
                : renderer->GetStateWord().fetch_and(~kRenderStateHold);
}

bool IsRendererPumping(const CAppZevraRenderer* renderer) {
    return renderer != nullptr && (renderer->GetState() & kRenderStatePumping) != 0;
}

bool PlatformFrameCallback(void*, const qhgl::S_PRESENT_OVERRIDE* present) {
    plat::S_MESSAGE message;
    if (plat::PeekMessage(&message, true)) {
        plat::DispatchMessage(message);
    }
    CMain& main = CMain::GetInstance();
    main.ClipCursorToClient();
    main.UpdateCursorVisibility();
    RunSteamCallbacks();
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    device->EndFrame(present);
    return true;
}

bool BeginClearedFrame(uint32_t clearFlags, uint32_t colour, float depth, uint32_t stencil) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    const bool open = device != nullptr && device->BeginScene(clearFlags, colour, depth, stencil);
    g_clearedFrameOpen.store(open, std::memory_order_release);
    return open;
}

void EndClearedFrame() {
    if (qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        device != nullptr && g_clearedFrameOpen.load(std::memory_order_acquire)) {
        device->EndScene(0);
    }
    g_clearedFrameOpen.store(false, std::memory_order_release);
}

bool IsClearedFrameOpen() {
    return g_clearedFrameOpen.load(std::memory_order_acquire);
}

bool PushRenderTargetsCounted(qhgl::CRenderTarget* const* targets, uint32_t count, uint32_t clearFlags,
                              uint32_t clearColour) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr || !device->PushRenderTargets(targets, count, true, clearFlags, clearColour)) {
        return false;
    }
    g_pushDepth.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool PushRenderTargetsWithDepthCounted(qhgl::CRenderTarget* const* targets, qhgl::CRenderTarget* depth,
                                       uint32_t count, uint32_t clearFlags, uint32_t clearColour,
                                       float clearDepth, uint32_t clearStencil) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr || !device->PushRenderTargetsWithDepth(targets, depth, count, true, clearFlags,
                                                                 clearColour, clearDepth, clearStencil)) {
        return false;
    }
    g_pushDepth.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool PushDepthTargetCounted(qhgl::CRenderTarget* depth, uint32_t clearFlags, float clearDepth,
                            uint32_t clearStencil) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr || !device->PushDepthTarget(depth, true, clearFlags, clearDepth, clearStencil)) {
        return false;
    }
    g_pushDepth.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void PopRenderTargetsCounted(uint32_t flags) {
    if (qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice(); device != nullptr) {
        device->PopRenderTargets(flags);
    }
    g_pushDepth.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GetRenderTargetPushDepth() {
    return g_pushDepth.load(std::memory_order_relaxed);
}

void SetRenderSwitches(uint32_t value) {
    g_renderSwitches[0].store(value, std::memory_order_relaxed);
    g_renderSwitches[1].store(value, std::memory_order_relaxed);
}

uint32_t GetRenderSwitch(int32_t index) {
    return index == 0 || index == 1 ? g_renderSwitches[index].load(std::memory_order_relaxed) : 0;
}
