// The callback objects of the physics kinds: the wake listener and the block and reference helpers.
#include "engine/physics/physics_kinds/phys_callbacks.h"

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"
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

namespace {

// Row 0 hands a broad-phase pair, row 1 the narrow phase's input: both lead with the two objects.
u64 OnPair(void* owner, u64, u64 input, u64) {
    const auto* record = static_cast<const PhysContactCallbacks*>(owner);
    const auto* pair = reinterpret_cast<const qhgl::CCollisionBpPair*>(static_cast<std::uintptr_t>(input));
    if (record->engine == nullptr || pair == nullptr) {
        return 0;
    }
    record->NotifyObject(pair->objectA, kCollisionStatePaired);
    record->NotifyObject(pair->objectB, kCollisionStatePaired);
    return 1;
}

u64 OnContact(void* owner, u64, u64, u64 input) {
    const auto* record = static_cast<const PhysContactCallbacks*>(owner);
    const auto* pair = reinterpret_cast<const qhgl::S_CE_BNP_INPUT*>(static_cast<std::uintptr_t>(input));
    if (record->engine == nullptr || pair == nullptr) {
        return 0;
    }
    record->NotifyObject(pair->objectA, kCollisionStateTouched);
    record->NotifyObject(pair->objectB, kCollisionStateTouched);
    return 1;
}

} // namespace

PhysContactCallbacks::PhysContactCallbacks() {
    pairFunction.Bind(this, &OnPair, 0);
    contactFunction.Bind(this, &OnContact, 0);
}

bool PhysContactCallbacks::Register(CEngine* newEngine, qhgl::CCollisionObjectManager* manager,
                                    qhgl::CCollisionWorld* world) {
    engine = newEngine;
    collisionManager = manager;
    collisionWorld = world;
    if (manager == nullptr || world == nullptr) {
        return false;
    }
    callbackId = manager->AllocateCallbackId();
    if (callbackId == 0xFFFF) {
        return false;
    }
    return world->RegisterPairHandler(callbackId, 0, 1, &m_pairHandler) &&
           world->RegisterPairHandler(callbackId, 1, 1, &m_contactHandler);
}

void PhysContactCallbacks::Reset() {
    collisionWorld = nullptr;
    collisionManager = nullptr;
    engine = nullptr;
    taskContext = nullptr;
}

void PhysContactCallbacks::NotifyObject(qhgl::CCollisionObject* object, qhgl::u32 bit) const {
    if (object == nullptr || object->m_userData == 0) {
        return;
    }
    // The engine object's user word names the framework object that owns it.
    auto* owner = reinterpret_cast<CObject*>(static_cast<std::uintptr_t>(object->m_userData));
    if (owner->m_typeInfo == nullptr || owner->m_instance == nullptr ||
        !IsOrIsKindOf(owner->m_typeInfo, engine, kCollisionTypeHash)) {
        return;
    }
    auto* placeable = static_cast<CCollisionPlaceableObject*>(owner->m_instance);
    std::atomic_ref<qhgl::u32>(placeable->m_state).fetch_or(bit, std::memory_order_relaxed);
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
