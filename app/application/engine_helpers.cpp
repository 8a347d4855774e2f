// Object helpers over the main game object's engine, the application locks, the texture level and the
// renderer state pokes through the registered renderer state word.
#include "app/application/engine_helpers.h"

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "engine/framework/engine.h"
#include "platform/kernel/clock.h"

namespace {

std::atomic<std::atomic<uint32_t>*> g_renderStateWord{nullptr};

void Change(uint32_t bits, bool set) {
    std::atomic<uint32_t>* word = g_renderStateWord.load(std::memory_order_acquire);
    if (word == nullptr) {
        return;
    }
    if (set) {
        word->fetch_or(bits, std::memory_order_acq_rel);
    } else {
        word->fetch_and(~bits, std::memory_order_acq_rel);
    }
}

} // namespace

void SetApplicationRendererStateWord(std::atomic<uint32_t>* word) {
    g_renderStateWord.store(word, std::memory_order_release);
}
std::atomic<uint32_t>* GetApplicationRendererStateWord() {
    return g_renderStateWord.load(std::memory_order_acquire);
}
uint32_t GetApplicationRendererState() {
    std::atomic<uint32_t>* word = g_renderStateWord.load(std::memory_order_acquire);
    return word != nullptr ? word->load(std::memory_order_acquire) : 0;
}
void RequestDisplayUpdate() {
    Change(kRenderStateDisplayUpdate, true);
}
void SetRenderHold(bool hold) {
    Change(kRenderStateHold, hold);
}
int32_t GetRendererStateValue() {
    return 0;
}
bool IsRendererStateValue6() {
    return GetRendererStateValue() == 6;
}

wexo::CEngine* GetEngine() {
    return CMain::GetInstance().GetEngine();
}

wexo::CObject* AcquireEngineObjectByHash(wexo::CEngine* engine, wexo::CWorkerContext* context,
                                         uint32_t nameHash) {
    return engine != nullptr ? engine->FindObjectStrong(context, nameHash) : nullptr;
}

uint32_t ReleaseEngineObject(wexo::CObject* object) {
    wexo::CEngine* engine = GetEngine();
    if (object == nullptr || engine == nullptr) {
        return 0;
    }
    return object->Release(nullptr, engine);
}

bool WaitEngineObjectBuilt(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object) {
    if (object == nullptr || engine == nullptr) {
        return false;
    }
    while (!wexo::IsSuccess(object->Build(context, engine))) {
        plat::Sleep(0);
    }
    if (object->m_instance != nullptr) {
        return true;
    }
    object->Release(context, engine);
    return false;
}

void EnterApplicationLockA() {
    CZevraApplication::GetInstance().SetLockA(true);
}
void LeaveApplicationLockA() {
    CZevraApplication::GetInstance().SetLockA(false);
}
void EnterApplicationLockB() {
    CZevraApplication::GetInstance().SetLockB(true);
}
void LeaveApplicationLockB() {
    CZevraApplication::GetInstance().SetLockB(false);
}

void SetApplicationTextureLevel(uint32_t value) {
    CZevraApplication::GetInstance().SetTextureLevel(static_cast<uint16_t>(value));
}

void RestoreApplicationTextureLevel() {
    CZevraApplication::GetInstance().SetTextureLevel(static_cast<uint16_t>(CConfigSetting::GetTexture()));
}

bool BindMovieObject(wexo::CWorkerContext*, uint32_t) {
    return false;
}

bool UnbindMovieObject(wexo::CWorkerContext*) {
    CZevraApplication::GetInstance().ClearStateBits((1u << 23) | (1u << 24) | (1u << 25));
    return false;
}

bool SetApplicationMovieCommand(int32_t) {
    return false;
}

bool SetMovieCommandM4(wexo::CWorkerContext*) {
    return false;
}
bool SetMovieCommandM3(wexo::CWorkerContext*) {
    return false;
}
bool SetMovieCommandM2(wexo::CWorkerContext*) {
    return false;
}

wexo::CObject* GetApplicationBoundObject(uint32_t index) {
    return CZevraApplication::GetInstance().GetBoundObject(index);
}

uint32_t ModeValueOrDefault(uint32_t value) {
    return value <= 4 ? value : 15;
}
