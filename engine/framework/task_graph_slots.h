// The engine's task-graph slots: the task graph in effect and the task graph that runs from the next frame.
#pragma once

#include <atomic>

namespace wexo {

class CObject;

// Each slot holds one strong reference to its graph. Whoever takes a graph out of a slot (by exchange) owns
// that reference.
struct S_TASK_GRAPH_SLOTS {
    std::atomic<CObject*> m_current{nullptr};
    std::atomic<CObject*> m_next{nullptr};
};

} // namespace wexo
