// Finding the engine's task-graph slots.
#include "engine/script/hostfunctions/base/task_graph_slots.h"

#include "engine/framework/engine.h"
#include "engine/framework/task_scheduler.h"

namespace wexo::base {

bool AttachTaskGraphSlots(CEngine* engine, S_TASK_GRAPH_SLOTS* slots) {
    if (engine == nullptr) {
        return false;
    }
    engine->SetTaskGraphSlots(slots);
    return true;
}

S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CEngine* engine) {
    return engine != nullptr ? engine->GetTaskGraphSlots() : nullptr;
}

S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CWorkerContext* worker) {
    if (worker == nullptr) {
        return nullptr;
    }
    const CEngine* engine =
        worker->m_scheduler != nullptr ? worker->m_scheduler->GetEngine() : worker->m_engine;
    return FindTaskGraphSlots(engine);
}

} // namespace wexo::base
