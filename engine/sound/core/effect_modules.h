// Effect modules and exclusive groups as the system files them: the filing, ownership and pause half of
// bus-map and category-link instances. The tasks that move bus parameters belong to the output library,
// whose bus-map instance derives from the base here, so the system reaches them without depending upward.
#pragma once

#include <cstdint>

#include "engine/sound/core/registry.h"

namespace qhgl {

struct QHSLBusMapEntry;
struct QHSLCategoryLinkEntry;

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

    // The handle of the category-link instance that owns this instance (nibble 6), or 0. An owned instance
    // lives inside its owner's block and is never freed on its own.
    std::uint32_t owner = 0;
    // Set while the caller holds the module.
    std::uint8_t held = 0;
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
        links.PushBack(instance);
    }
    // Moves a member from the link list to the released-link list.
    void ReleaseLink(CQHSLBusMapInstanceBase* instance) {
        links.Unlink(instance);
        released.PushBack(instance);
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

using QHSLCategoryLinkInstanceList =
    QHSLList<CQHSLCategoryLinkInstance, &CQHSLCategoryLinkInstance::listLinks>;

} // namespace qhgl
