// The engine's two task-graph slots (the graph in effect, the graph that runs next), kept beside the
// engine record: the frame loop that owns them attaches them to its engine, and scripts reach them through
// their worker context.
#pragma once

#include <atomic>

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::base {

struct S_TASK_GRAPH_SLOTS {
    std::atomic<CObject*> m_current{nullptr};
    std::atomic<CObject*> m_next{nullptr};
};

// Attaches the slots of an engine (null detaches); false when the table of attached engines is full.
bool AttachTaskGraphSlots(CEngine* engine, S_TASK_GRAPH_SLOTS* slots);
S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CEngine* engine);
// The slots of the engine a worker runs for (its scheduler's engine); null without a worker or slots.
S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CWorkerContext* worker);

} // namespace wexo::base
