// Finding the engine's task-graph slots (the graph in effect, the graph that runs next) from a script call:
// scripts reach them through their worker context.
#pragma once

#include "engine/framework/task_graph_slots.h"

namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::base {

using wexo::S_TASK_GRAPH_SLOTS;

// Publishes the slots of an engine's frame loop on the engine (null withdraws them); false without an engine.
bool AttachTaskGraphSlots(CEngine* engine, S_TASK_GRAPH_SLOTS* slots);
S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CEngine* engine);
// The slots of the engine a worker runs for (its scheduler's engine, else its own); null without a worker or
// slots.
S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CWorkerContext* worker);

} // namespace wexo::base
