// Forwards the script layer's allocations to a framework allocator with the same tag.
#include "engine/script/host/script_allocator_bridge.h"

namespace wexo {

namespace {
sys::S_ALLOCATION_TAG Convert(const qhgl::AllocationTag* tag) {
    return tag != nullptr ? sys::S_ALLOCATION_TAG{tag->tag, tag->name} : sys::S_ALLOCATION_TAG{};
}
} // namespace

void* CScriptAllocatorBridge::Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) {
    const sys::S_ALLOCATION_TAG converted = Convert(tag);
    return m_target != nullptr ? m_target->Allocate(size, &converted) : nullptr;
}

void* CScriptAllocatorBridge::AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) {
    const sys::S_ALLOCATION_TAG converted = Convert(tag);
    return m_target != nullptr ? m_target->AllocateAligned(size, alignment, &converted) : nullptr;
}

void CScriptAllocatorBridge::Free(void* block) {
    if (m_target != nullptr && block != nullptr) {
        m_target->Free(block);
    }
}

qhgl::u64 CScriptAllocatorBridge::GetBlockSize(const void* /*block*/) { return 0; }

} // namespace wexo
