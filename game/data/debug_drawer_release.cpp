// Release of the debug drawer at shut-down through the hooks of the debug visualisation.
#include "game/data/debug_drawer_release.h"

#include "engine/core/allocator.h"
#include "platform/kernel/critical_section.h"

namespace {

plat::CCriticalSection g_hooksLock;
S_DEBUG_DRAWER_HOOKS g_hooks;

} // namespace

void SetDebugDrawerHooks(const S_DEBUG_DRAWER_HOOKS* hooks) {
    plat::CCriticalSectionGuard guard(g_hooksLock);
    g_hooks = hooks != nullptr ? *hooks : S_DEBUG_DRAWER_HOOKS{};
}

namespace QhglUT {

void CReleaseCallBack::Call() {
    S_DEBUG_DRAWER_HOOKS hooks;
    {
        plat::CCriticalSectionGuard guard(g_hooksLock);
        hooks = g_hooks;
    }
    CDebugDrawer* drawer = hooks.getDrawer != nullptr ? hooks.getDrawer() : nullptr;
    if (drawer == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = hooks.getAllocator != nullptr ? hooks.getAllocator(drawer) : nullptr;
    if (hooks.terminate != nullptr) {
        hooks.terminate(drawer);
    }
    if (allocator != nullptr) {
        allocator->Free(drawer);
    }
    if (hooks.clearDrawer != nullptr) {
        hooks.clearDrawer();
    }
}

CReleaseCallBack& GetReleaseCallBack() {
    static CReleaseCallBack s_instance;
    return s_instance;
}

} // namespace QhglUT
