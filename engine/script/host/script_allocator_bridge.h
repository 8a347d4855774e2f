// Lets script objects allocate from a framework allocator: the script layer speaks the engine core's
// allocator interface, the framework keeps allocators of its own interface.
#pragma once

#include "engine/core/allocator.h"
#include "engine/framework/system_services.h"

namespace wexo {

class CScriptAllocatorBridge final : public qhgl::IMemoryAllocator {
public:
    explicit CScriptAllocatorBridge(sys::IMemoryAllocator* target) : m_target(target) {}

    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    qhgl::u64 GetBlockSize(const void* block) override;
    sys::IMemoryAllocator* GetTarget() const { return m_target; }

private:
    sys::IMemoryAllocator* m_target;
};

} // namespace wexo
