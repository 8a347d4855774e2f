// The physics scene's step task.
#include "engine/physics/physics_kinds/phys_scene_step_task.h"

#include <atomic>

#include "engine/core/spin_lock.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {

namespace {

bool StepDone(u32* word) {
    return (std::atomic_ref<u32>(*word).load(std::memory_order_acquire) & kPhysSceneStepDone) != 0;
}

} // namespace

void PhysSceneStepTask::Execute(CWorkerContext*) {
    u32* lockWord = m_scene->GetLockWord();
    qhgl::SpinLockAcquireBits(lockWord, kPhysSceneStepTaskLock);
    std::atomic_ref<u32>(*lockWord).fetch_or(kPhysSceneStepDone, std::memory_order_acq_rel);
    const qhgl::CPhysScene* physScene = m_scene->GetPhysScene();
    if ((m_scene->stateFlags & kPhysSceneSimulate) != 0) {
        m_scene->LockForUse();
        m_scene->Step(nullptr, m_engine, m_sceneParam);
        m_scene->UnlockForUse();
    } else if ((m_scene->sceneFlags & kPhysSceneHasWorld) != 0 &&
               (physScene == nullptr || physScene->m_entityCount == 0)) {
        m_scene->LockForUse();
        m_scene->StepCollisionOnly(nullptr, m_sceneParam);
        m_scene->UnlockForUse();
    }
    qhgl::SpinLockReleaseBits(lockWord, kPhysSceneStepTaskLock);
}

bool StartStepTask(CWorkerContext* context, CTask* parent, CPhysSceneObject* scene,
                   const CPhysSceneParamObject* sceneParam) {
    if (context == nullptr || context->m_scheduler == nullptr || scene == nullptr) {
        return false;
    }
    S_TASK_DESCRIPTION description;
    description.parent = parent;
    description.kind = parent != nullptr ? 1u : 0u;
    auto* task = context->m_scheduler->AllocateTask<PhysSceneStepTask>(description, scene, sceneParam,
                                                                       context->m_engine);
    if (task == nullptr) {
        return false;
    }
    if (parent != nullptr) {
        // The scheduler counts the child down when it has run.
        parent->m_pendingChildren.fetch_add(1, std::memory_order_acq_rel);
    }
    scene->stateFlags |= kPhysSceneStepQueued;
    context->m_scheduler->PushReadyTask(task);
    return true;
}

void WaitStepTask(CWorkerContext* context, CPhysSceneObject* scene) {
    u32* lockWord = scene->GetLockWord();
    while (!StepDone(lockWord)) {
        if (context == nullptr || context->m_scheduler == nullptr ||
            !context->m_scheduler->RunOneTask(context)) {
            qhgl::YieldThread();
        }
    }
    // Taking the task's lock bit shows that the task has left its step.
    qhgl::SpinLockAcquireBits(lockWord, kPhysSceneStepTaskLock);
    qhgl::SpinLockReleaseBits(lockWord, kPhysSceneStepTaskLock);
    scene->stateFlags &= ~kPhysSceneStepQueued;
    std::atomic_ref<u32>(*lockWord).fetch_and(~kPhysSceneStepDone, std::memory_order_acq_rel);
}

} // namespace wexo::impl_qhgl
