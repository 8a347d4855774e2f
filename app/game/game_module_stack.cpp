// Module stack: requests, the one change per frame, the per-frame update and the tear-down.
#include "app/game/game_module_stack.h"

#include <new>

#include "app/game/main_game.h"

void IGameModule::SetResult(int32_t result) {
    if (result >= 0 && result <= 6) {
        m_result = result;
    }
}

void IGameModule::Finish(int32_t result) {
    SetResult(result);
    if (CGameModuleStack* stack = GetStack()) {
        stack->RequestPop();
    }
}

CGameModuleStack::CGameModuleStack() = default;

CGameModuleStack::~CGameModuleStack() {
    Release();
}

bool CGameModuleStack::Init(CMain* main) {
    m_main = main;
    if (m_stacked == nullptr) {
        m_stacked = new (std::nothrow) IGameModule*[kCapacity]();
        m_capacity = m_stacked != nullptr ? kCapacity : 0;
    }
    return true;
}

void CGameModuleStack::DeleteIfOwned(IGameModule* module) {
    if (module != nullptr && module->m_owned) {
        delete module;
    }
}

void CGameModuleStack::EnterModule(IGameModule* module, uint64_t argument) {
    module->m_context = &m_self;
    module->Enter(argument);
    module->m_result = kModuleResultRunning;
}

void CGameModuleStack::ExitModule(IGameModule* module) {
    module->Exit();
    module->m_context = nullptr;
}

bool CGameModuleStack::SetRootModule(IGameModule* root) {
    m_current = root;
    if (root == nullptr) {
        return false;
    }
    const bool quit = m_main != nullptr && m_main->IsQuitRequested();
    if (quit) {
        root->m_result = kModuleResultQuit;
        return false;
    }
    root->m_context = &m_self;
    root->Enter(0);
    if (m_main != nullptr && m_main->IsQuitRequested()) {
        root->m_result = kModuleResultQuit;
        RequestPop();
        ExitModule(root);
        return false;
    }
    return true;
}

void CGameModuleStack::DropPending(const IGameModule* next) {
    // A second request in the same frame wins; the module of the first was never entered.
    if (m_pending != nullptr && m_pending != next && m_pending->m_owned) {
        delete m_pending;
    }
    m_pending = nullptr;
}

void CGameModuleStack::RequestPush(IGameModule* module, uint64_t argument) {
    DropPending(module);
    m_pending = module;
    m_pendingArgument = argument;
    m_lastResult = kModuleResultNone;
    if (module != nullptr) {
        module->m_owned = true;
    }
}

void CGameModuleStack::RequestReplace(IGameModule* module, uint64_t argument) {
    DropPending(module);
    m_pending = module;
    m_pendingArgument = argument;
    m_replaceRequested = module != nullptr;
    if (module != nullptr) {
        module->m_owned = true;
    }
}

void CGameModuleStack::RequestPop() {
    if (m_count > 0) {
        m_popRequested = true;
    }
}

bool CGameModuleStack::PopIfFinished() {
    if (m_current == nullptr || !m_current->HasResult()) {
        return false;
    }
    RequestPop();
    return true;
}

bool CGameModuleStack::ApplyPendingChange() {
    if (m_replaceRequested) {
        ApplyReplace();
    } else if (m_popRequested) {
        ApplyPop();
    } else if (m_pending != nullptr) {
        ApplyPush();
    }
    return true;
}

void CGameModuleStack::ApplyPush() {
    m_popRequested = false;
    m_replaceRequested = false;
    if (m_current != nullptr) {
        // A full stack refuses the push: dropping the current module instead would lose it unexited.
        if (m_count >= m_capacity) {
            DeleteIfOwned(m_pending);
            m_pending = nullptr;
            m_pendingArgument = 0;
            return;
        }
        m_current->Suspend();
        m_stacked[m_count++] = m_current;
    }
    IGameModule* module = m_pending;
    const uint64_t argument = m_pendingArgument;
    m_pending = nullptr;
    m_pendingArgument = 0;
    m_current = module;
    EnterModule(module, argument);
}

void CGameModuleStack::ApplyPop() {
    if (m_pending != nullptr) {
        DeleteIfOwned(m_pending);
        m_pending = nullptr;
        m_pendingArgument = 0;
        m_replaceRequested = false;
    }
    if (m_count > 0) {
        IGameModule* leaving = m_current;
        m_lastResult = leaving->m_result;
        ExitModule(leaving);
        DeleteIfOwned(leaving);
        --m_count;
        m_current = m_stacked[m_count];
        m_stacked[m_count] = nullptr;
        m_current->Resume(m_count);
    }
    m_popRequested = false;
}

void CGameModuleStack::ApplyReplace() {
    m_popRequested = false;
    if (m_current != nullptr) {
        m_current->Suspend();
        if (m_count > 0) {
            IGameModule* leaving = m_current;
            m_lastResult = leaving->m_result;
            ExitModule(leaving);
            DeleteIfOwned(leaving);
        }
    }
    IGameModule* module = m_pending;
    const uint64_t argument = m_pendingArgument;
    m_pending = nullptr;
    m_pendingArgument = 0;
    m_current = module;
    EnterModule(module, argument);
    m_replaceRequested = false;
}

void CGameModuleStack::Update(void* frameContext) {
    if (m_frameSteps.autoSave != nullptr) {
        m_frameSteps.autoSave();
    }
    if (m_frameSteps.achievementTracker != nullptr) {
        m_frameSteps.achievementTracker();
    }
    if (m_frameSteps.sound != nullptr) {
        m_frameSteps.sound();
    }
    if (m_frameSteps.contentAndPads != nullptr) {
        m_frameSteps.contentAndPads();
    }
    if (m_current != nullptr) {
        if (m_current->IsScreenUpdateEnabled() && m_frameSteps.screens != nullptr) {
            m_frameSteps.screens(frameContext);
        }
        m_current->Update(frameContext);
        if (m_current->HasResult()) {
            RequestPop();
        }
    }
    // Wraps at 2^64 - 1, as the frame counter is read as a modular count.
    const uint64_t next = m_frameCounter.load(std::memory_order_relaxed) + 1;
    m_frameCounter.store(next == UINT64_MAX ? 0 : next, std::memory_order_release);
}

void CGameModuleStack::UnwindAll() {
    while (m_count > 0) {
        IGameModule* leaving = m_current;
        ExitModule(leaving);
        DeleteIfOwned(leaving);
        --m_count;
        m_current = m_stacked[m_count];
        m_stacked[m_count] = nullptr;
    }
}

void CGameModuleStack::Teardown() {
    UnwindAll();
    if (m_current != nullptr && m_current->m_context != nullptr) {
        ExitModule(m_current);
    }
    // The root belongs to its owner; a module that replaced it at the bottom belongs to the stack.
    DeleteIfOwned(m_current);
    // A module still pending was never entered; it goes the way a discarded request goes.
    DeleteIfOwned(m_pending);
    m_lastResult = kModuleResultNone;
    m_pendingArgument = 0;
    m_frameCounter.store(0, std::memory_order_release);
    m_popRequested = false;
    m_replaceRequested = false;
    if (m_stacked != nullptr) {
        for (uint32_t i = 0; i < m_capacity; ++i) {
            m_stacked[i] = nullptr;
        }
    }
    m_count = 0;
    m_pending = nullptr;
    m_current = nullptr;
}

void CGameModuleStack::Release() {
    delete[] m_stacked;
    m_stacked = nullptr;
    m_capacity = 0;
    m_main = nullptr;
}
