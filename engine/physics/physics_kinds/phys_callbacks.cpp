// The callback objects of the physics kinds: the wake listener and the block and reference helpers.
#include "engine/physics/physics_kinds/phys_callbacks.h"

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/rigid/phys_entity.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kPhysKindsTag{0x3069};
std::atomic<PhysWakeDepthReader> g_wakeDepthReader{nullptr};

} // namespace

void SetPhysWakeDepthReader(PhysWakeDepthReader reader) {
    g_wakeDepthReader.store(reader, std::memory_order_release);
}

u64 CPhysWakeListener::Notify(u64, qhgl::CPhysEntity* a, qhgl::CPhysEntity* b) {
    if (watchedBody == nullptr) {
        return 0;
    }
    if (a != watchedBody && b != watchedBody) {
        return 1;
    }
    qhgl::CPhysEntity* other = a == watchedBody ? b : a;
    if (other == nullptr) {
        return 1;
    }
    qhgl::s32 depth = wakeDepth;
    if (engine != nullptr) {
        CObjectReference* reference =
            engine->FindObjectByNameHash(nullptr, static_cast<std::uint32_t>(other->m_id));
        CObject* object = reference != nullptr ? CObjectReference::Get(reference) : nullptr;
        if (object != nullptr) {
            while (!IsSuccess(object->Build(nullptr, engine))) {
            }
            const PhysWakeDepthReader reader = g_wakeDepthReader.load(std::memory_order_acquire);
            qhgl::s32 own = 0;
            if (object->m_instance != nullptr && reader != nullptr && reader(object, &own)) {
                depth = own;
            }
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, nullptr, engine);
        }
    }
    lastWoken = other;
    lastDepth = depth;
    return 1;
}

void FreeBlockIfSet(qhgl::IMemoryAllocator* allocator, void* block) {
    if (block != nullptr && allocator != nullptr) {
        allocator->Free(block);
    }
}

void* ReallocateBlock(qhgl::IMemoryAllocator* allocator, void* block, u64 bytes) {
    return allocator != nullptr ? allocator->ReallocateAligned(block, bytes, 16, &kPhysKindsTag) : nullptr;
}

void ResetReferenceHolder(S_PHYS_REFERENCE_HOLDER* holder, CWorkerContext* context, CEngine* engine) {
    holder->word = 0;
    if (holder->object != nullptr) {
        DropObject(holder->object, context, engine);
        holder->object = nullptr;
    }
}

} // namespace wexo::impl_qhgl
