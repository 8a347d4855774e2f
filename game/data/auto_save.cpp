// The auto-save manager.
#include "game/data/auto_save.h"

#include <atomic>

#include "engine/core/engine_heap.h"
#include "game/data/save_record.h"

namespace {

std::atomic<void (*)(int32_t, bool, void*)> g_start{nullptr};
std::atomic<bool (*)()> g_isRunning{nullptr};

} // namespace

void SetAutoSaveRequestFunctions(const S_AUTO_SAVE_REQUEST_FUNCTIONS& functions) {
    g_start.store(functions.start, std::memory_order_release);
    g_isRunning.store(functions.isRunning, std::memory_order_release);
}

CAutoSaveManager::CAutoSaveManager() = default;

CAutoSaveManager::~CAutoSaveManager() {
    qhgl::CEngineHeap::Get().Free(m_buffer);
}

bool CAutoSaveManager::Request(int32_t kind) {
    if (kind != 0 && kind != 1) {
        return false;
    }
    m_pendingKind = kind;
    return true;
}

void CAutoSaveManager::Update() {
    if (m_started) {
        bool (*isRunning)() = g_isRunning.load(std::memory_order_acquire);
        m_started = isRunning != nullptr && isRunning();
    }
    if (m_pendingKind < 0 || m_started) {
        return;
    }
    void (*start)(int32_t, bool, void*) = g_start.load(std::memory_order_acquire);
    if (start == nullptr) {
        return; // nobody to run it yet: the request waits
    }
    if (m_buffer == nullptr) {
        // The save job works on a caller's buffer of a whole save image.
        m_buffer = qhgl::CEngineHeap::Get().AllocateAligned(kSaveImageSize, 16, nullptr);
        if (m_buffer == nullptr) {
            return;
        }
    }
    const int32_t kind = m_pendingKind;
    m_pendingKind = -1;
    m_started = true;
    start(kind, true, m_buffer);
}

bool CAutoSaveManager::IsBusy() const {
    if (m_pendingKind >= 0) {
        return true;
    }
    bool (*isRunning)() = g_isRunning.load(std::memory_order_acquire);
    return m_started && isRunning != nullptr && isRunning();
}

void UpdateAutoSave() {
    if (CAutoSaveManager* manager = CAutoSaveManager::GetInstance()) {
        manager->Update();
    }
}

void DestroyAutoSaveManager() {
    CAutoSaveManager::DestroyInstance();
}

bool IsAutoSaveBusy() {
    const CAutoSaveManager* manager = CAutoSaveManager::GetInstance();
    return manager != nullptr && manager->IsBusy();
}
