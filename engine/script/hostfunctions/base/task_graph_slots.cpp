// The engine's task-graph slots, attached per engine.
#include "engine/script/hostfunctions/base/task_graph_slots.h"

#include "engine/framework/task_scheduler.h"

#include <mutex>

namespace wexo::base {

namespace {

// The engine record has no field for the slots yet, so the few engines of a process are paired with
// their slots here.
struct S_ATTACHMENT {
    const CEngine* m_engine;
    S_TASK_GRAPH_SLOTS* m_slots;
};
constexpr int kMaxEngines = 8;

struct S_TABLE {
    std::mutex m_lock;
    S_ATTACHMENT m_entries[kMaxEngines] = {};
};

S_TABLE& Table() {
    static S_TABLE table;
    return table;
}

} // namespace

bool AttachTaskGraphSlots(CEngine* engine, S_TASK_GRAPH_SLOTS* slots) {
    if (engine == nullptr) {
        return false;
    }
    S_TABLE& table = Table();
    std::lock_guard<std::mutex> guard(table.m_lock);
    S_ATTACHMENT* free = nullptr;
    for (S_ATTACHMENT& entry : table.m_entries) {
        if (entry.m_engine == engine) {
            if (slots == nullptr) {
                entry = S_ATTACHMENT{nullptr, nullptr};
            } else {
                entry.m_slots = slots;
            }
            return true;
        }
        if (entry.m_engine == nullptr && free == nullptr) {
            free = &entry;
        }
    }
    if (slots == nullptr) {
        return true;
    }
    if (free == nullptr) {
        return false;
    }
    *free = S_ATTACHMENT{engine, slots};
    return true;
}

S_TASK_GRAPH_SLOTS* FindTaskGraphSlots(const CEngine* engine) {
    if (engine == nullptr) {
        return nullptr;
    }
    S_TABLE& table = Table();
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (const S_ATTACHMENT& entry : table.m_entries) {
        if (entry.m_engine == engine) {
            return entry.m_slots;
        }
    }
    return nullptr;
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
