// Bus-map instances as their tasks see them: the instance fans every operation out over its bus ramps and
// folds their states into its own. Filing, ownership and pausing are the system's half (effect_modules.h).
#pragma once

#include <cstdint>

#include "engine/sound/core/effect_modules.h"
#include "engine/sound/core/result.h"
#include "engine/sound/output/bus_ramp.h"

namespace qhgl {

struct QHSLBusMapEntry;

class CQHSLBusMapInstance : public CQHSLBusMapInstanceBase {
public:
    enum EState : std::uint32_t { Created = 0, Running = 1, Finished = 2 };

    explicit CQHSLBusMapInstance(const QHSLBusMapEntry* definition) : CQHSLBusMapInstanceBase(definition) {}

    // Appends a task to the instance's list.
    void AddTask(CQHSLBusRamp* task);
    CQHSLBusRamp* FirstTask() const { return m_firstTask; }

    std::uint32_t StopTasks(bool immediate);
    std::uint32_t StopTask(std::uint32_t childIndex, bool immediate);
    std::uint32_t StartTasks();
    std::uint32_t StagePauses();
    std::uint32_t ApplyPauses();
    std::uint32_t SettleTasks(const QHSLBusMapEntry** definition);
    std::uint32_t FinishTasks();
    // Steps every running task, handing work items into items (null once capacity is used up); *count
    // receives the entries used.
    std::uint32_t StepTasks(std::uint32_t frames, QHSLRampWorkItem* items, std::uint32_t capacity,
                            std::uint32_t* count);
    std::uint32_t GetDefinition(const QHSLBusMapEntry** out) const;
    std::uint32_t State() const { return m_state; }
    std::uint32_t StopTasksAtPosition(std::uint32_t position) override { return StopTask(position, false); }
    std::int32_t CurrentState() const override { return static_cast<std::int32_t>(m_state); }
    void FinishNow() override {
        FinishTasks();
        StopTasks(true);
    }
    void StartTasksOnce() override {
        if (m_state == Created) {
            StartTasks();
        }
    }
    void StageTaskPauses() override { StagePauses(); }
    void ApplyTaskPauses() override { ApplyPauses(); }
    std::uint32_t StepTaskRamps(std::uint32_t frames, QHSLStepCallback* items, std::uint32_t capacity,
                                std::uint32_t* count) override;
    std::uint32_t TaskBusMask(bool completedOnly) const override;
    bool OwnsWorkItem(const void* user) const override;

protected:
    void RequestTaskPauses() override;
    void RequestTaskResumes() override;

private:
    std::uint32_t m_state = Created;
    CQHSLBusRamp* m_firstTask = nullptr;
};

} // namespace qhgl
