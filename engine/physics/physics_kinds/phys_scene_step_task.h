// The task that steps a physics scene on the task scheduler's workers, and the start and wait around it.
#pragma once

#include "engine/framework/task_scheduler.h"

namespace wexo::impl_qhgl {

class CPhysSceneObject;
struct CPhysSceneParamObject;

class PhysSceneStepTask final : public CTask {
public:
    PhysSceneStepTask(CPhysSceneObject* scene, const CPhysSceneParamObject* sceneParam, CEngine* engine)
        : m_scene(scene), m_sceneParam(sceneParam), m_engine(engine) {}
    // Under the step-task lock bit: marks the step done-to-be, then the full step while the scene simulates,
    // or the collision-only step while it has a world and no bodies.
    void Execute(CWorkerContext* context) override;

private:
    CPhysSceneObject* m_scene;
    const CPhysSceneParamObject* m_sceneParam;
    CEngine* m_engine;
};

// Queues a step task of `scene` (a child of `parent` when given) on the context's scheduler and marks the
// scene's step as queued. False without a scheduler or when the task cannot be made.
bool StartStepTask(CWorkerContext* context, CTask* parent, CPhysSceneObject* scene,
                   const CPhysSceneParamObject* sceneParam);
// Waits, helping the scheduler, until the queued step task has run and left; then clears the marks.
void WaitStepTask(CWorkerContext* context, CPhysSceneObject* scene);

} // namespace wexo::impl_qhgl
