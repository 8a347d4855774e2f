// Bus-map instance task operations.
#include "engine/sound/output/bus_map_instance.h"

#include <algorithm>

#include "engine/sound/core/step_batch.h"

namespace qhgl {

void CQHSLBusMapInstance::AddTask(CQHSLBusRamp* task) {
    CQHSLBusRamp** link = &m_firstTask;
    while (*link != nullptr) {
        link = &(*link)->m_nextTask;
    }
    task->m_nextTask = nullptr;
    *link = task;
}

std::uint32_t CQHSLBusMapInstance::StopTasks(bool immediate) {
    if (m_state == Created) {
        for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
            task->Stop(immediate);
        }
        m_state = Finished;
    } else if (m_state == Running) {
        m_state = Finished;
        for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
            task->Stop(immediate);
            if (task->GetState() == CQHSLBusRamp::Running) {
                m_state = Running;
            }
        }
    }
    return m_state;
}

std::uint32_t CQHSLBusMapInstance::StopTask(std::uint32_t childIndex, bool immediate) {
    if (m_state != Running && m_state != Created) {
        return m_state;
    }
    const std::uint32_t before = m_state;
    m_state = Finished;
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        std::uint32_t state;
        if (task->ChildIndex() == childIndex) {
            task->Stop(immediate);
            if (before == Created) {
                continue; // the stopped task's own state is not examined here
            }
            state = task->GetState();
        } else {
            state = task->GetState();
        }
        if (state != CQHSLBusRamp::Stopped) {
            m_state = before == Running ? Running : Created;
        }
    }
    return m_state;
}

std::uint32_t CQHSLBusMapInstance::StartTasks() {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->Start();
    }
    m_state = Running;
    return 1;
}

std::uint32_t CQHSLBusMapInstance::StagePauses() {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->StagePause();
    }
    return 0;
}

std::uint32_t CQHSLBusMapInstance::ApplyPauses() {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->ApplyPause();
    }
    return 0;
}

std::uint32_t CQHSLBusMapInstance::SettleTasks(const QHSLBusMapEntry** definition) {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->Settle();
    }
    if (definition != nullptr) {
        *definition = Definition();
    }
    return 0;
}

std::uint32_t CQHSLBusMapInstance::FinishTasks() {
    if (m_state != Created && m_state != Running) {
        return m_state;
    }
    const std::uint32_t before = m_state;
    m_state = Finished;
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        const std::uint32_t state = task->Finish();
        if (before == Created ? state != CQHSLBusRamp::Stopped : state == CQHSLBusRamp::Running) {
            m_state = before;
        }
    }
    return m_state;
}

std::uint32_t CQHSLBusMapInstance::StepTasks(std::uint32_t frames, QHSLRampWorkItem* items,
                                             std::uint32_t capacity, std::uint32_t* count) {
    m_state = Finished;
    std::uint32_t used = 0;
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        if (task->GetState() != CQHSLBusRamp::Running) {
            continue;
        }
        QHSLRampWorkItem* item = items != nullptr && used < capacity ? &items[used] : nullptr;
        if (item != nullptr) {
            *item = {nullptr, nullptr};
        }
        if (task->Step(frames, item) == CQHSLBusRamp::Running) {
            m_state = Running;
        }
        if (item != nullptr && item->object != nullptr) {
            ++used;
        }
    }
    if (count != nullptr) {
        *count = used;
    }
    return m_state;
}

std::uint32_t CQHSLBusMapInstance::GetDefinition(const QHSLBusMapEntry** out) const {
    if (out != nullptr) {
        *out = Definition();
    }
    return 0;
}

void CQHSLBusMapInstance::RequestTaskPauses() {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->RequestPause();
    }
}

void CQHSLBusMapInstance::RequestTaskResumes() {
    for (CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        task->RequestResume();
    }
}

std::uint32_t CQHSLBusMapInstance::StepTaskRamps(std::uint32_t frames, QHSLStepCallback* items,
                                                 std::uint32_t capacity, std::uint32_t* count) {
    // The ramps hand out their own work items; the batch carries them as plain (object, function) pairs.
    QHSLRampWorkItem local[32];
    const std::uint32_t room = items != nullptr ? std::min<std::uint32_t>(capacity, 32) : 0;
    std::uint32_t used = 0;
    const std::uint32_t state = StepTasks(frames, room != 0 ? local : nullptr, room, &used);
    for (std::uint32_t i = 0; i < used; ++i) {
        items[i] = {local[i].object, local[i].function};
    }
    *count = used;
    return state;
}

bool CQHSLBusMapInstance::OwnsWorkItem(const void* user) const {
    for (const CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        if (task == user) {
            return true;
        }
    }
    return false;
}

std::uint32_t CQHSLBusMapInstance::TaskBusMask(bool completedOnly) const {
    std::uint32_t mask = 0;
    for (const CQHSLBusRamp* task = m_firstTask; task != nullptr; task = task->m_nextTask) {
        if (task->BusIndex() < 32 && (!completedOnly || task->IsComplete())) {
            mask |= 1u << task->BusIndex();
        }
    }
    return mask;
}

} // namespace qhgl
