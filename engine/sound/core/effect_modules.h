// Effect modules and exclusive groups as the system files them: the filing, ownership and pause half of
// bus-map and category-link instances. The tasks that move bus parameters belong to the output library,
// whose bus-map instance derives from the base here, so the system reaches them without depending upward.
#pragma once

#include <cstdint>

#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLBusMapEntry;
struct QHSLCategoryLinkEntry;
struct QHSLStepCallback;
class CQHSLSystem;

// Which system list a bus-map instance sits in.
enum class EQHSLModuleList : std::uint8_t { None = 0, Waiting = 1, Mixing = 2, Retired = 3 };

class CQHSLBusMapInstanceBase : public QHSLTreeLinks {
public:
    explicit CQHSLBusMapInstanceBase(const QHSLBusMapEntry* definition) : m_definition(definition) {}
    virtual ~CQHSLBusMapInstanceBase() = default;
    CQHSLBusMapInstanceBase(const CQHSLBusMapInstanceBase&) = delete;
    CQHSLBusMapInstanceBase& operator=(const CQHSLBusMapInstanceBase&) = delete;

    std::uint32_t Handle() const { return id; }
    const QHSLBusMapEntry* Definition() const { return m_definition; }

    // Pausing sets the paused byte and asks every task to pause at its next step; resuming the reverse.
    void Pause() {
        m_paused = true;
        RequestTaskPauses();
    }
    void Resume() {
        m_paused = false;
        RequestTaskResumes();
    }
    bool IsPaused() const { return m_paused; }

    // Lets every task go before the instance is destroyed (the tasks' own release step).
    virtual void ReleaseTasks() {}
    // Stops, not at once, the tasks of one bus position and answers the instance's state folded from all
    // of them (0 new, 1 running, 2 finished).
    virtual std::uint32_t StopTasksAtPosition(std::uint32_t /*position*/) { return 0; }
    // The state folded from the tasks (negative: failed, 0 new, 1 running, 2 finished).
    virtual std::int32_t CurrentState() const { return 2; }
    // Ends every task at once, their remaining parameter steps skipped.
    virtual void FinishNow() {}
    // The update's work on a filed module: its tasks start once (state 1, so the next pass lets it mix),
    // pause requests are staged by the host's update and applied by the pass, and every pass steps the
    // tasks, writing their work items into the batch (null, or capacity 0, when there is none) and
    // answering the folded state (1 running, 2 finished).
    virtual void StartTasksOnce() {}
    virtual void StageTaskPauses() {}
    virtual void ApplyTaskPauses() {}
    virtual std::uint32_t StepTaskRamps(std::uint32_t /*frames*/, QHSLStepCallback* /*items*/,
                                        std::uint32_t /*capacity*/, std::uint32_t* count) {
        *count = 0;
        return 2;
    }
    // Bit b set for every bus position b (the definition's bus index at the task's child index) that one of
    // the tasks drives, or only those whose ramp completed.
    virtual std::uint32_t TaskBusMask(bool completedOnly) const {
        (void)completedOnly;
        return 0;
    }
    // True when `user` is the object of one of this instance's work items (one of its tasks).
    virtual bool OwnsWorkItem(const void* user) const {
        (void)user;
        return false;
    }

    // The handle of the category-link instance that owns this instance (nibble 6), or 0. An owned instance
    // lives inside its owner's block and is never freed on its own.
    std::uint32_t owner = 0;
    // Set while the caller holds the module.
    std::uint8_t held = 0;
    // Which of its owner's lists holds it: 0 none, 1 links, 2 released links.
    std::uint8_t ownerList = 0;
    // The system list it sits in and its links there.
    EQHSLModuleList list = EQHSLModuleList::None;
    QHSLListLinks<CQHSLBusMapInstanceBase> listLinks;
    // Its link in the owner's link list or released-link list.
    QHSLListLinks<CQHSLBusMapInstanceBase> ownerLinks;

protected:
    virtual void RequestTaskPauses() {}
    virtual void RequestTaskResumes() {}

private:
    const QHSLBusMapEntry* m_definition;
    bool m_paused = false;
};

using QHSLModuleList = QHSLList<CQHSLBusMapInstanceBase, &CQHSLBusMapInstanceBase::listLinks>;
using QHSLModuleLinkList = QHSLList<CQHSLBusMapInstanceBase, &CQHSLBusMapInstanceBase::ownerLinks>;

// An exclusive group: the bus-map instances it started (its links) and the ones it let go of (released
// links, detached from the system lists but still inside its block until it goes).
class CQHSLCategoryLinkInstance : public QHSLTreeLinks {
public:
    explicit CQHSLCategoryLinkInstance(QHSLCategoryLinkEntry* definition) : m_definition(definition) {}
    std::uint32_t Handle() const { return id; }
    QHSLCategoryLinkEntry* Definition() const { return m_definition; }

    // Files a member: it joins the link list and takes this instance as its owner.
    void Link(CQHSLBusMapInstanceBase* instance) {
        instance->owner = id;
        instance->ownerList = 1;
        links.PushBack(instance);
    }
    // Moves a member from the link list to the released-link list.
    void ReleaseLink(CQHSLBusMapInstanceBase* instance) {
        if (instance->ownerList == 1) {
            links.Unlink(instance);
            released.PushBack(instance);
            instance->ownerList = 2;
        }
    }
    // Takes a member out of whichever of the two lists holds it.
    void Forget(CQHSLBusMapInstanceBase* instance) {
        if (instance->ownerList != 0) {
            (instance->ownerList == 1 ? links : released).Unlink(instance);
            instance->ownerList = 0;
        }
    }

    bool paused = false;
    // Set while the caller holds the group.
    std::uint8_t held = 0;
    QHSLModuleLinkList links;
    QHSLModuleLinkList released;
    QHSLListLinks<CQHSLCategoryLinkInstance> listLinks;

private:
    QHSLCategoryLinkEntry* m_definition;
};

// Builds modules and groups from their definitions. The output library installs one while an output runs
// (the tasks it builds drive that output's buses); without one nothing is built.
class IQHSLModuleBuilder {
public:
    // A module for the definition in an object-heap block with the tasks of the bus positions busFilter
    // passes (-1: every position), not yet filed.
    virtual QHSLResult NewModule(CQHSLSystem& system, const QHSLBusMapEntry& definition, float seconds,
                                 std::int32_t busFilter, CQHSLBusMapInstanceBase** out) = 0;
    // A group in an object-heap block with its member modules inside it, linked (Link) but not filed.
    // -61 when no member maps a bus: with allowEmpty the group is still made, without members.
    virtual QHSLResult BuildGroup(CQHSLSystem& system, const QHSLCategoryLinkEntry& definition, float seconds,
                                  bool allowEmpty, CQHSLCategoryLinkInstance** out) = 0;

protected:
    ~IQHSLModuleBuilder() = default;
};

using QHSLCategoryLinkInstanceList =
    QHSLList<CQHSLCategoryLinkInstance, &CQHSLCategoryLinkInstance::listLinks>;

} // namespace qhgl
