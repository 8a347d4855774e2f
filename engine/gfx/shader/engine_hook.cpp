// The default engine hook and the engine service factory without a service.
#include "engine/gfx/shader/engine_hook.h"

namespace wexo {

bool CDefaultEngineHook::OnEngineCreated(qhgl::u8* /*flag*/) {
    return true;
}

void CDefaultEngineHook::OnEngineDestroyed(qhgl::u8* /*flag*/) {}

CEngineService* CreateEngineService(qhgl::IMemoryAllocator* /*allocator*/, bool /*shuttingDown*/) {
    return nullptr;
}

void ShutdownEngineService(CEngineService* /*service*/) {}

bool QueryEngineService() {
    return false;
}

} // namespace wexo
