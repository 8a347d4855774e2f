// Downloadable content registration.
#include "game/data/dlc.h"

#include <filesystem>

bool CLocalDownloadContent::RegisterPack(const char* /*name*/, const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

void DlcChecker::Poll() {
    if (GetState() > kStateRegistering) {
        Complete();
    }
}

DlcMgr::DlcMgr() = default;

DlcMgr::~DlcMgr() {
    DestroyContent();
}

bool DlcMgr::CreateContent() {
    if (m_content != nullptr) {
        return false;
    }
    m_content = std::make_unique<CLocalDownloadContent>();
    return m_content != nullptr;
}

bool DlcMgr::StartRegistration(int32_t /*value*/) {
    if (m_content == nullptr || m_thread != nullptr || GetState() == kStateRegistering) {
        return false;
    }
    m_state.store(kStateRegistering, std::memory_order_release);
    plat::S_THREAD_START start;
    start.entry = &DlcMgr::RegistrationMain;
    start.argument = this;
    start.stackSize = 32 * 1024;
    start.priorityLevel = 3;
    start.name = "DlcRegistration";
    start.suspended = false;
    m_thread = plat::CThread::Create(start);
    if (m_thread == nullptr) {
        m_state.store(kStateIdle, std::memory_order_release);
        return false;
    }
    return true;
}

uint32_t DlcMgr::RegistrationMain(void* self) {
    DlcMgr* manager = static_cast<DlcMgr*>(self);
    std::vector<std::string> registered;
    for (int32_t d = 0; d < kDlcFolderCount; ++d) {
        const char* name = d == 0 ? kDlcMusicPackName : d == 1 ? kDlcItemPackName : nullptr;
        if (name == nullptr) {
            continue;
        }
        const std::string folder = manager->m_root + "/dlc" + std::to_string(d);
        if (manager->m_content->RegisterPack(name, folder)) {
            registered.push_back(name);
        }
    }
    {
        plat::CCriticalSectionGuard guard(manager->m_lock);
        manager->m_registered = std::move(registered);
    }
    manager->m_state.store(kStateRegistered, std::memory_order_release);
    return 0;
}

void DlcMgr::Complete() {
    if (GetState() != kStateRegistered) {
        return;
    }
    if (m_thread != nullptr) {
        m_thread->Join();
        m_thread.reset();
    }
    m_state.store(kStateDone, std::memory_order_release);
}

void DlcMgr::DestroyContent() {
    if (m_thread != nullptr) {
        m_thread->Join();
        m_thread.reset();
    }
    m_content.reset();
    if (GetState() != kStateIdle) {
        m_state.store(kStateIdle, std::memory_order_release);
    }
}

std::vector<std::string> DlcMgr::GetRegisteredPacks() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_registered;
}

DlcMgr* GetDlcMgr() {
    static DlcMgr manager;
    return &manager;
}

DlcChecker* GetDlcChecker() {
    return GetDlcMgr();
}

bool CreateDlcContent(DlcMgr* manager) {
    return manager != nullptr && manager->CreateContent();
}

bool StartDlcRegistration(DlcMgr* manager, int32_t value) {
    return manager != nullptr && manager->StartRegistration(value);
}

void DestroyDlcContent(DlcMgr* manager) {
    if (manager != nullptr) {
        manager->DestroyContent();
    }
}
