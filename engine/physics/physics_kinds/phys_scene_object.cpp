// The physics scene object: its step, the command queue and the forwarding to the collision world.
#include "engine/physics/physics_kinds/phys_scene_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/core/system.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"
#include "engine/physics/physics_kinds/phys_fluid_scene.h"
#include "engine/physics/physics_kinds/phys_impulse.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"
#include "platform/kernel/clock.h"

namespace wexo::impl_qhgl {

namespace {

constexpr u32 kFrameworkAllocationCategory = 0x3069;
constexpr u64 kCommandBlock = 64;
constexpr u32 kStackSortCommands = 256;
constexpr float kBodyRayLength = 5000.0f;
constexpr float kImpulseRayLength = 10000.0f;

std::atomic<PhysSceneCommandRunner> g_commandRunner{nullptr};

// One stable pass of the radix sort over the byte of the kind at `shift`.
void SortPass(const PhysSceneCommand* from, PhysSceneCommand* to, u32 count, u32 shift) {
    u32 offsets[256] = {};
    for (u32 i = 0; i < count; ++i) {
        ++offsets[(from[i].kind >> shift) & 0xFFu];
    }
    u32 total = 0;
    for (u32& offset : offsets) {
        const u32 n = offset;
        offset = total;
        total += n;
    }
    for (u32 i = 0; i < count; ++i) {
        to[offsets[(from[i].kind >> shift) & 0xFFu]++] = from[i];
    }
}

} // namespace

void SetPhysSceneCommandRunner(PhysSceneCommandRunner runner) {
    g_commandRunner.store(runner, std::memory_order_release);
}

CPhysSceneObject::CPhysSceneObject(qhgl::CPhysScene* scene, qhgl::CCollisionWorld* world,
                                   qhgl::IMemoryAllocator* allocator, bool parallelUpdateAllowed)
    : m_physScene(scene), m_collisionWorld(world), m_allocator(qhgl::ResolveAllocator(allocator)) {
    sceneFlags = (world != nullptr ? kPhysSceneHasWorld : 0u) |
                 (parallelUpdateAllowed ? kPhysSceneParallelUpdate : 0u);
}

CPhysSceneObject::~CPhysSceneObject() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_commands);
        m_allocator->Free(m_instances);
        m_allocator->Free(m_listeners);
        m_allocator->Free(m_pairListeners);
    }
}

// ---- locks ----

void CPhysSceneObject::LockForUse() {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneUseLock);
}

void CPhysSceneObject::UnlockForUse() {
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneUseLock);
}

void CPhysSceneObject::LockFluid() {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneFluidLock);
}

void CPhysSceneObject::UnlockFluid() {
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneFluidLock);
}

void CPhysSceneObject::TakeStepLock(void* taskContext) {
    while (!qhgl::TryLockWord(&m_stepLock)) {
        // Inside a task the wait helps the scheduler; outside it sleeps.
        const qhgl::SpinLockHelpHook help = qhgl::GetSpinLockHelpHook();
        if (taskContext == nullptr || help == nullptr || !help(taskContext)) {
            plat::Sleep(1);
        }
    }
}

// ---- stepping ----

void CPhysSceneObject::UpdateWorld(const CPhysSceneParamObject* sceneParam) {
    if (m_collisionWorld == nullptr) {
        return;
    }
    if ((sceneFlags & kPhysSceneParallelUpdate) != 0 && sceneParam != nullptr && m_workerPool != nullptr) {
        const u32 o = sceneParam->collisionOptions;
        m_collisionWorld->Update(o & 1u, (o >> 1) & 1u, (o >> 2) & 1u, (o >> 3) & 1u, (o >> 4) & 1u,
                                 m_workerPool, nullptr, 0, 0);
        m_collisionWorld->Dispatch((o & kPhysPairPassSwitch) != 0 ? 1 : 0, m_workerPool);
    } else {
        m_collisionWorld->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0);
        m_collisionWorld->Dispatch(0, nullptr);
    }
}

void CPhysSceneObject::Step(void* taskContext, CEngine* engine, const CPhysSceneParamObject* sceneParam) {
    TakeStepLock(taskContext);
    if (sceneParam != nullptr && (stateFlags & kPhysSceneIgnoreParameters) == 0 && m_physScene != nullptr) {
        ApplySceneParameters(m_physScene, &m_solverValues, *sceneParam);
    }
    UpdateWorld(sceneParam);
    StepRigidBodies(engine);
    qhgl::AtomicTakeFlag(&m_stepLock);
}

void CPhysSceneObject::StepCollisionOnly(void* taskContext, const CPhysSceneParamObject* sceneParam) {
    TakeStepLock(taskContext);
    UpdateWorld(sceneParam);
    qhgl::AtomicTakeFlag(&m_stepLock);
}

void CPhysSceneObject::UpdateCollisionWorld() {
    if (m_collisionWorld != nullptr) {
        m_collisionWorld->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0);
    }
}

void CPhysSceneObject::RunPairPass() {
    if (m_collisionWorld != nullptr) {
        m_collisionWorld->Dispatch(0, nullptr);
    }
}

void CPhysSceneObject::StepRigidBodies(CEngine* engine) {
    if (m_pendingImpulse != nullptr) {
        ApplyPlaceableImpulse(this, *m_pendingImpulse, kImpulseRayLength);
        m_pendingImpulse->impulseFlags &= ~kImpulseArmed;
    }
    // The rigid-body scene does nothing while its time step is 0.
    if (m_physScene != nullptr && m_physScene->m_timeStep != 0.0f) {
        m_physScene->Step();
        ++m_stepCount;
    }
    ProcessCommands(engine);
}

void CPhysSceneObject::RunFrame(CEngine* engine, const CPhysSceneParamObject* sceneParam) {
    if ((stateFlags & kPhysScenePaused) != 0) {
        return;
    }
    if ((stateFlags & kPhysSceneSimulate) != 0) {
        LockForUse();
        Step(nullptr, engine, sceneParam);
        UnlockForUse();
    } else if ((sceneFlags & kPhysSceneHasWorld) != 0 &&
               (m_physScene == nullptr || m_physScene->m_entityCount == 0)) {
        LockForUse();
        StepCollisionOnly(nullptr, sceneParam);
        UnlockForUse();
    }
}

// ---- commands ----

bool CPhysSceneObject::EnqueueCommand(u32 kind, void* pointer) {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock);
    bool ok = true;
    if (m_commandCount == m_commandCapacity) {
        const u64 capacity = m_commandCapacity + kCommandBlock;
        const qhgl::AllocationTag tag(kFrameworkAllocationCategory);
        void* grown =
            m_allocator != nullptr
                ? m_allocator->ReallocateAligned(m_commands, capacity * sizeof(PhysSceneCommand), 16, &tag)
                : nullptr;
        if (grown == nullptr) {
            ok = false;
        } else {
            m_commands = static_cast<PhysSceneCommand*>(grown);
            m_commandCapacity = capacity;
        }
    }
    if (ok) {
        m_commands[m_commandCount++] = PhysSceneCommand{kind, pointer};
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);
    return ok;
}

void CPhysSceneObject::SortCommands() {
    // Stable by kind, so that destructions run before constructions and those before the attachments,
    // each kind in its order of arrival.
    PhysSceneCommand stackScratch[kStackSortCommands];
    PhysSceneCommand* scratch = stackScratch;
    const qhgl::AllocationTag tag(kFrameworkAllocationCategory);
    if (m_commandCount > kStackSortCommands) {
        scratch = static_cast<PhysSceneCommand*>(m_allocator->AllocateAligned(
            static_cast<u64>(m_commandCount) * sizeof(PhysSceneCommand), 16, &tag));
        if (scratch == nullptr) {
            std::stable_sort(
                m_commands, m_commands + m_commandCount,
                [](const PhysSceneCommand& a, const PhysSceneCommand& b) { return a.kind < b.kind; });
            return;
        }
    }
    // Four byte passes end in the queue's own array.
    SortPass(m_commands, scratch, m_commandCount, 0);
    SortPass(scratch, m_commands, m_commandCount, 8);
    SortPass(m_commands, scratch, m_commandCount, 16);
    SortPass(scratch, m_commands, m_commandCount, 24);
    if (scratch != stackScratch) {
        m_allocator->Free(scratch);
    }
}

bool CPhysSceneObject::RunCommand(CEngine* engine, u32 kind, void* pointer) {
    switch (kind) {
    case kPhysCommandDestroyJoint:
        if (m_physScene != nullptr && pointer != nullptr) {
            qhgl::DestroyJoint(m_physScene, static_cast<qhgl::CPhysJoint*>(pointer));
        }
        return true;
    case kPhysCommandDestroyBody:
        if (pointer != nullptr) {
            DestroyRigidBody(static_cast<qhgl::CPhysEntity*>(pointer));
        }
        return true;
    default:
        break;
    }
    const PhysSceneCommandRunner runner = g_commandRunner.load(std::memory_order_acquire);
    if (runner != nullptr) {
        return runner(this, engine, kind, pointer);
    }
    // Without the kinds that build bodies and joints such a command waits (it owns a reference that only
    // they can give back); the other kinds have nobody to call and are done.
    return kind != kPhysCommandBuildRigidBody && kind != kPhysCommandBuildJoint;
}

void CPhysSceneObject::ProcessCommands(CEngine* engine) {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock | kPhysSceneProcessing);
    if (m_commandCount == 0) {
        qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock | kPhysSceneProcessing);
        return;
    }
    SortCommands();
    m_commands[m_commandCount - 1].kind |= kPhysCommandLastOfBatch;
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);

    // Appenders may grow (move) the array while a command runs: every read and every removal takes the
    // queue bit again.
    u32 index = 0;
    for (;;) {
        qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock);
        const PhysSceneCommand command = m_commands[index];
        qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);
        const bool last = (command.kind & kPhysCommandLastOfBatch) != 0;
        const bool done = RunCommand(engine, command.kind & ~kPhysCommandLastOfBatch, command.pointer);
        qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock);
        if (done) {
            std::memmove(static_cast<void*>(&m_commands[index]), &m_commands[index + 1],
                         static_cast<size_t>(m_commandCount - index - 1) * sizeof(PhysSceneCommand));
            --m_commandCount;
        } else {
            m_commands[index].kind &= ~kPhysCommandLastOfBatch;
            ++index;
        }
        qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);
        if (last) {
            break;
        }
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneProcessing);
}

// ---- forwarding ----

namespace {

qhgl::CCollisionObject* ShapeOf(qhgl::CPhysEntity* body) {
    return body != nullptr ? body->GetShape() : nullptr;
}

} // namespace

bool CPhysSceneObject::GroupListJoin(u32 list, qhgl::CPhysEntity* body, u32 role) {
    qhgl::CCollisionObject* shape = ShapeOf(body);
    return m_collisionWorld != nullptr && shape != nullptr && m_collisionWorld->JoinSide(list, shape, role);
}

bool CPhysSceneObject::GroupListJoinKind1(u32 list, qhgl::CPhysEntity* body) {
    qhgl::CCollisionObject* shape = ShapeOf(body);
    return m_collisionWorld != nullptr && shape != nullptr && m_collisionWorld->JoinAllPairs(list, shape);
}

bool CPhysSceneObject::GroupListJoinKind2(u32 list, qhgl::CPhysEntity* body) {
    qhgl::CCollisionObject* shape = ShapeOf(body);
    return m_collisionWorld != nullptr && shape != nullptr && m_collisionWorld->JoinExclusive(list, shape);
}

bool CPhysSceneObject::GroupListSetGroup(u32 list, u32 group, u32 role) {
    return m_collisionWorld != nullptr && m_collisionWorld->AddSideGroupNumber(list, group, role);
}

bool CPhysSceneObject::GroupListSetGroupKind1(u32 list, u32 group) {
    return m_collisionWorld != nullptr && m_collisionWorld->AddAllPairsGroupNumber(list, group);
}

bool CPhysSceneObject::GroupListSetGroupKind2(u32 list, u32 group) {
    return m_collisionWorld != nullptr && m_collisionWorld->AddExclusiveGroupNumber(list, group);
}

bool CPhysSceneObject::GroupListLeave(u32 list, qhgl::CPhysEntity* body) {
    qhgl::CCollisionObject* shape = ShapeOf(body);
    return m_collisionWorld != nullptr && shape != nullptr && m_collisionWorld->LeaveGroupList(list, shape);
}

bool CPhysSceneObject::GroupListLeaveAll(qhgl::CPhysEntity* body) {
    qhgl::CCollisionObject* shape = ShapeOf(body);
    return m_collisionWorld != nullptr && shape != nullptr &&
           m_collisionWorld->LeaveMatchingGroupLists(shape);
}

bool CPhysSceneObject::GroupListClearGroup(u32 list, u32 group) {
    return m_collisionWorld != nullptr && m_collisionWorld->RemoveGroupNumber(list, group);
}

bool CPhysSceneObject::GroupListQuery(u32 list) const {
    return m_collisionWorld != nullptr && m_collisionWorld->IsGroupListUsed(list);
}

namespace {

// The engine collision object of a framework object of the "Collision" kind or one derived from it.
qhgl::CCollisionObject* EngineObjectOf(CEngine* engine, CObject* object) {
    if (object == nullptr || object->m_typeInfo == nullptr || object->m_instance == nullptr ||
        !IsOrIsKindOf(object->m_typeInfo, engine, kCollisionTypeHash)) {
        return nullptr;
    }
    return static_cast<CCollisionPlaceableObject*>(object->m_instance)->m_engineObject;
}

} // namespace

bool CPhysSceneObject::AddCollisionObject(CEngine* engine, CObject* object) {
    qhgl::CCollisionObject* e = EngineObjectOf(engine, object);
    return m_collisionWorld != nullptr && e != nullptr && m_collisionWorld->AddObject(e);
}

void CPhysSceneObject::RemoveCollisionObject(CEngine* engine, CObject* object) {
    qhgl::CCollisionObject* e = EngineObjectOf(engine, object);
    if (m_collisionWorld != nullptr && e != nullptr && m_collisionWorld->ContainsObject(e)) {
        m_collisionWorld->RemoveObject(e);
    }
}

void CPhysSceneObject::ResetFluid() {
    stateFlags &= ~kPhysSceneFluidStep;
    if (fluidScene != nullptr) {
        fluidScene->Reset();
    }
}

void CPhysSceneObject::ConfigureFluid(const void* parameters) {
    stateFlags |= kPhysSceneFluidStep;
    if (fluidScene != nullptr) {
        fluidScene->Configure(parameters);
    }
}

void CPhysSceneObject::SetFluidBounds(float minX, float minY, float minZ, u32 maxX, u32 maxY, u32 maxZ) {
    if (fluidScene != nullptr) {
        fluidScene->SetBounds(minX, minY, minZ, maxX, maxY, maxZ);
    }
}

void CPhysSceneObject::AddFluidParticles(u32 count, const qhgl::S_VECTOR4* positions,
                                         const void* parameters) {
    if (fluidScene != nullptr) {
        fluidScene->AddParticles(count, positions, parameters);
    }
}

void CPhysSceneObject::SetFluidTimeStep(float value) {
    if (fluidScene != nullptr) {
        fluidScene->SetTimeStep(value);
    }
}

void CPhysSceneObject::AddFluidCollider(void* object) {
    if (fluidScene != nullptr) {
        fluidScene->AddCollider(object);
    }
}

void CPhysSceneObject::UpdateFluidCollider(void* object) {
    if (fluidScene != nullptr) {
        fluidScene->UpdateCollider(object);
    }
}

void CPhysSceneObject::CommitFluid() {
    if (fluidScene != nullptr) {
        fluidScene->Commit();
    }
}

void CPhysSceneObject::SetFluidHeights(const float* samples, u32 count) {
    if (fluidScene != nullptr) {
        fluidScene->SetHeights(samples, count);
    }
}

void CPhysSceneObject::FluidPrepareRender() {
    if (fluidScene != nullptr && (stateFlags & kPhysSceneFluidStep) != 0) {
        fluidScene->PrepareRender();
    }
}

void CPhysSceneObject::FluidUpdateRenderData() {
    if (fluidScene != nullptr && (stateFlags & kPhysSceneFluidStep) != 0) {
        fluidScene->UpdateRenderData();
    }
}

bool CPhysSceneObject::FluidGetRenderBuffer(CEngine* engine, void* context, void** out) {
    *out = nullptr;
    return fluidScene != nullptr && fluidScene->GetRenderBuffer(engine, context, out);
}

void* CPhysSceneObject::FluidGetRenderResource() {
    return fluidScene != nullptr ? fluidScene->GetRenderResource() : nullptr;
}

bool CPhysSceneObject::FluidGetRenderCount(u32* out) {
    *out = 0;
    return fluidScene != nullptr && fluidScene->GetRenderCount(out);
}

u32 CPhysSceneObject::CountFluidParticles() const {
    return fluidScene != nullptr ? fluidScene->CountParticles() : 0u;
}

bool CPhysSceneObject::FluidIsReady() const {
    return fluidScene == nullptr || fluidScene->IsReady();
}

void CPhysSceneObject::FluidDebugCall(void* pointer) {
    if (fluidScene != nullptr) {
        fluidScene->DebugCall(pointer);
    }
}

void CPhysSceneObject::FluidCellCall(u32 row, u32 column) {
    if (fluidScene != nullptr) {
        fluidScene->CellCall(row, column);
    }
}

void CPhysSceneObject::FluidCall3(u64 a, u64 b, u64 c) {
    if (fluidScene != nullptr) {
        fluidScene->Call3(a, b, c);
    }
}

void CPhysSceneObject::FluidCall3b(u64 a, u64 b, u64 c) {
    if (fluidScene != nullptr) {
        fluidScene->Call3b(a, b, c);
    }
}

bool CPhysSceneObject::AddInstance(void* instance) {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock);
    bool ok = true;
    bool listed = false;
    for (u32 i = 0; i < m_instanceCount && !listed; ++i) {
        listed = m_instances[i] == instance;
    }
    if (!listed) {
        if (m_instanceCount == m_instanceCapacity) {
            const u32 capacity = m_instanceCapacity + static_cast<u32>(kCommandBlock);
            const qhgl::AllocationTag tag(kFrameworkAllocationCategory);
            void* grown =
                m_allocator != nullptr
                    ? m_allocator->ReallocateAligned(m_instances, capacity * sizeof(void*), 16, &tag)
                    : nullptr;
            ok = grown != nullptr;
            if (ok) {
                m_instances = static_cast<void**>(grown);
                m_instanceCapacity = capacity;
            }
        }
        if (ok) {
            m_instances[m_instanceCount++] = instance;
        }
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);
    return ok;
}

void CPhysSceneObject::RemoveInstance(void* instance) {
    qhgl::SpinLockAcquireBits(&m_lockWord, kPhysSceneQueueLock);
    for (u32 i = 0; i < m_instanceCount; ++i) {
        if (m_instances[i] == instance) {
            std::memmove(static_cast<void*>(&m_instances[i]), &m_instances[i + 1],
                         static_cast<size_t>(m_instanceCount - i - 1) * sizeof(void*));
            --m_instanceCount;
            break;
        }
    }
    qhgl::SpinLockReleaseBits(&m_lockWord, kPhysSceneQueueLock);
}

qhgl::s32 CPhysSceneObject::AddFrameListener(IPhysFrameListener* listener) {
    for (u32 i = 0; i < m_listenerCount; ++i) {
        if (m_listeners[i] == listener) {
            return static_cast<qhgl::s32>(i);
        }
    }
    // One element more each time, the old array given back.
    const qhgl::AllocationTag tag(kFrameworkAllocationCategory);
    auto* grown = m_allocator != nullptr
                      ? static_cast<IPhysFrameListener**>(m_allocator->AllocateAligned(
                            static_cast<u64>(m_listenerCount + 1) * sizeof(IPhysFrameListener*), 16, &tag))
                      : nullptr;
    if (grown == nullptr) {
        return -1;
    }
    if (m_listenerCount != 0) {
        std::memcpy(static_cast<void*>(grown), m_listeners, m_listenerCount * sizeof(IPhysFrameListener*));
    }
    m_allocator->Free(m_listeners);
    m_listeners = grown;
    m_listeners[m_listenerCount] = listener;
    return static_cast<qhgl::s32>(m_listenerCount++);
}

void CPhysSceneObject::ClearFrameListeners() {
    if (m_allocator != nullptr) {
        m_allocator->Free(m_listeners);
    }
    m_listeners = nullptr;
    m_listenerCount = 0;
}

void CPhysSceneObject::NotifyFrameListeners(u64 a, u64 b) {
    for (u32 i = 0; i < m_listenerCount; ++i) {
        if (m_listeners[i] != nullptr) {
            m_listeners[i]->OnPhysicsFrame(a, listenerBase + b - listenerOffset);
        }
    }
}

bool CPhysSceneObject::RegisterGroupListener(IPhysBodyPairListener* record, void* owner) {
    if (record == nullptr) {
        return false;
    }
    record->owner = owner;
    for (u32 i = 0; i < m_pairListenerCount; ++i) {
        if (m_pairListeners[i] == record) {
            return true;
        }
    }
    const qhgl::AllocationTag tag(kFrameworkAllocationCategory);
    auto* grown = m_allocator != nullptr
                      ? static_cast<IPhysBodyPairListener**>(m_allocator->AllocateAligned(
                            static_cast<u64>(m_pairListenerCount + 1) * sizeof(void*), 16, &tag))
                      : nullptr;
    if (grown == nullptr) {
        return false;
    }
    if (m_pairListenerCount != 0) {
        std::memcpy(static_cast<void*>(grown), m_pairListeners, m_pairListenerCount * sizeof(void*));
    }
    m_allocator->Free(m_pairListeners);
    m_pairListeners = grown;
    m_pairListeners[m_pairListenerCount++] = record;
    return true;
}

void CPhysSceneObject::UnregisterGroupListener(IPhysBodyPairListener* record) {
    u32 kept = 0;
    for (u32 i = 0; i < m_pairListenerCount; ++i) {
        if (m_pairListeners[i] != record) {
            m_pairListeners[kept++] = m_pairListeners[i];
        }
    }
    m_pairListenerCount = kept;
}

qhgl::s32 CPhysSceneObject::CreateGroupList(const qhgl::S_COLLISION_GROUP_DESC* desc) {
    return m_collisionWorld != nullptr && desc != nullptr
               ? m_collisionWorld->CreateGroupList(desc, &m_groupHub)
               : -1;
}

qhgl::CPhysEntity* CPhysSceneObject::FindBodyOfShape(const qhgl::CCollisionObject* shape) const {
    if (m_physScene == nullptr || shape == nullptr) {
        return nullptr;
    }
    for (u32 i = 0; i < m_physScene->m_entityCount; ++i) {
        if (m_physScene->m_entities[i]->GetShape() == shape) {
            return m_physScene->m_entities[i];
        }
    }
    return nullptr;
}

void CPhysSceneObject::CGroupListenerHub::OnGroupPair(const qhgl::S_COLLISION_GROUP_LIST*,
                                                      qhgl::CCollisionObject* a, qhgl::CCollisionObject* b,
                                                      qhgl::s64 n, const void*) {
    // Once per contact: its first report. Group reports are dispatched on one thread after the pair tests.
    if (n != 0) {
        return;
    }
    qhgl::CPhysEntity* bodyA = m_scene->FindBodyOfShape(a);
    qhgl::CPhysEntity* bodyB = m_scene->FindBodyOfShape(b);
    if (bodyA == nullptr || bodyB == nullptr) {
        return;
    }
    for (u32 i = 0; i < m_scene->m_pairListenerCount; ++i) {
        m_scene->m_pairListeners[i]->Notify(0, bodyA, bodyB);
    }
}

qhgl::CPhysEntity* CPhysSceneObject::CreateRigidBody(const qhgl::S_PHYS_ENTITY_DESC& description) {
    if (m_physScene == nullptr) {
        return nullptr;
    }
    qhgl::CPhysEntity* body = m_physScene->CreateEntity(description);
    if (body != nullptr && m_collisionWorld != nullptr && body->GetShape() != nullptr) {
        m_collisionWorld->AddObject(body->GetShape());
    }
    return body;
}

void CPhysSceneObject::DestroyRigidBody(qhgl::CPhysEntity* body) {
    if (m_physScene == nullptr || body == nullptr) {
        return;
    }
    qhgl::CCollisionObject* shape = body->GetShape();
    if (m_collisionWorld != nullptr && shape != nullptr && m_collisionWorld->ContainsObject(shape)) {
        m_collisionWorld->RemoveObject(shape);
    }
    m_physScene->DestroyEntity(body);
}

qhgl::CPhysJoint* CPhysSceneObject::CreateJoint(qhgl::s32 type, const qhgl::S_PHYS_JOINT_DESC& description) {
    if (m_physScene == nullptr) {
        return nullptr;
    }
    switch (type) {
    case qhgl::PHYS_JOINT_T0:
        return qhgl::CreateJointT0(m_physScene, description);
    case qhgl::PHYS_JOINT_WELD:
        return qhgl::CreateJointT1(m_physScene, description);
    case qhgl::PHYS_JOINT_T2:
        return qhgl::CreateJointT2(m_physScene, description);
    case qhgl::PHYS_JOINT_T3:
        return qhgl::CreateJointT3(m_physScene, description);
    case qhgl::PHYS_JOINT_T4:
        return qhgl::CreateJointT4(m_physScene, description);
    case qhgl::PHYS_JOINT_T5:
        return qhgl::CreateJointT5(m_physScene, description);
    default:
        return nullptr;
    }
}

void CPhysSceneObject::DestroyJoint(qhgl::CPhysJoint* joint) {
    if (m_physScene != nullptr && joint != nullptr) {
        qhgl::DestroyJoint(m_physScene, joint);
    }
}

bool CPhysSceneObject::FindBodyByRay(const qhgl::S_VECTOR4& origin, const qhgl::S_VECTOR4& direction,
                                     qhgl::CPhysEntity** outBody) {
    *outBody = nullptr;
    if (m_collisionWorld == nullptr || m_physScene == nullptr) {
        return false;
    }
    qhgl::S_COLLISION_RAY_QUERY query;
    query.origin = origin;
    query.direction = direction;
    query.maxDistance = kBodyRayLength;
    qhgl::CCollisionObject* hit = m_collisionWorld->QueryRayNearest(&query);
    if (hit == nullptr) {
        return false;
    }
    for (u32 i = 0; i < m_physScene->m_entityCount; ++i) {
        if (m_physScene->m_entities[i]->GetShape() == hit) {
            *outBody = m_physScene->m_entities[i];
            return true;
        }
    }
    return false;
}

} // namespace wexo::impl_qhgl
