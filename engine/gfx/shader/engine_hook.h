// The default collaborators the application hands the framework engine: a hook that accepts everything
// and does nothing, and a service factory that provides no service.
#pragma once

#include "engine/core/types.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo {

class IEngineHook {
public:
    virtual ~IEngineHook() = default;
};

class CDefaultEngineHook : public IEngineHook {
public:
    explicit CDefaultEngineHook(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    // Ignores the flag byte; true.
    virtual bool OnEngineCreated(qhgl::u8* flag);
    virtual void OnEngineDestroyed(qhgl::u8* flag);

    qhgl::IMemoryAllocator* m_allocator;
};

class CEngineService;
// No service exists: null for either value of shuttingDown.
CEngineService* CreateEngineService(qhgl::IMemoryAllocator* allocator, bool shuttingDown);
void ShutdownEngineService(CEngineService* service);
bool QueryEngineService();

} // namespace wexo
