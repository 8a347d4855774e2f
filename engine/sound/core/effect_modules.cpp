// The system's half of effect modules (bus-map instances) and exclusive groups (category-link instances):
// filing, pausing and resuming, the release routines and the teardown.
#include <cstring>
#include <memory>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/step_batch.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// Calls visit(id) for each category id a group definition lists (count at 28, array offset at 32 of its
// chunk); a list reaching past the chunk is read only as far as the chunk goes.
template <class Visit> bool ForEachListedCategory(const QHSLCategoryLinkEntry* entry, Visit&& visit) {
    if (entry == nullptr || entry->chunk == nullptr) {
        return false;
    }
    const std::uint64_t size = Read32(entry->chunk + 4);
    if (size < 36) {
        return false;
    }
    const std::uint32_t count = Read32(entry->chunk + 28);
    const std::uint64_t array = Read32(entry->chunk + 32);
    for (std::uint32_t i = 0; i < count && array + 4ull * i + 4 <= size; ++i) {
        if (visit(Read32(entry->chunk + array + 4ull * i))) {
            return true;
        }
    }
    return false;
}

int ListIndex(EQHSLModuleList list) {
    return static_cast<int>(list) - 1;
}

std::uint64_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A definition's module type (the chunk's word at 16); 0 for a chunk too short to hold it.
std::uint32_t ModuleType(const QHSLBusMapEntry* entry) {
    if (entry == nullptr || entry->chunk == nullptr || Read32(entry->chunk + 4) < 20) {
        return 0;
    }
    return Read32(entry->chunk + 16);
}

// The first bus position of the existing module that one of the new module's positions uses (0xff meets
// 0xff too), when both are of one type; -1 when none is left from position `from` on.
int ClashFrom(const QHSLBusMapEntry* existing, const QHSLBusMapEntry* fresh, std::uint32_t from) {
    if (existing == nullptr || fresh == nullptr || existing->slots == nullptr || fresh->slots == nullptr ||
        ModuleType(existing) != ModuleType(fresh)) {
        return -1;
    }
    for (std::uint32_t j = from; j < existing->slotCount; ++j) {
        for (std::uint32_t i = 0; i < fresh->slotCount; ++i) {
            if (fresh->slots[i] == existing->slots[j]) {
                return static_cast<int>(j);
            }
        }
    }
    return -1;
}

} // namespace

QHSLResult CQHSLSystem::FileBusMapInstance(CQHSLBusMapInstanceBase* instance,
                                           CQHSLCategoryLinkInstance* owner) {
    if (instance == nullptr || instance->Definition() == nullptr) {
        return kQHSLBadArgument;
    }
    CQHSLExclusiveHold buses(m_busLock);
    if (owner != nullptr) {
        if (owner->id == 0 || m_categoryLinkInstanceTree.Find(owner->id) != owner) {
            return kQHSLWrongState;
        }
        owner->Link(instance);
    } else {
        instance->owner = 0;
        instance->id = MakeHandle(m_busMapInstanceTree, instance, EQHSLHandleKind::BusMapInstance);
        m_busMapInstanceTree.Insert(instance);
    }
    const_cast<QHSLBusMapEntry*>(instance->Definition())->refCount.fetch_add(1);
    instance->list = EQHSLModuleList::Waiting;
    m_modules[ListIndex(EQHSLModuleList::Waiting)].PushBack(instance);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::FileCategoryLinkInstance(CQHSLCategoryLinkInstance* instance) {
    if (instance == nullptr || instance->Definition() == nullptr) {
        return kQHSLBadArgument;
    }
    CQHSLExclusiveHold buses(m_busLock);
    instance->id = MakeHandle(m_categoryLinkInstanceTree, instance, EQHSLHandleKind::CategoryLinkInstance);
    m_categoryLinkInstanceTree.Insert(instance);
    m_categoryLinkInstances.PushBack(instance);
    instance->Definition()->refCount.fetch_add(1);
    return kQHSLOk;
}

void CQHSLSystem::MoveBusMapInstance(CQHSLBusMapInstanceBase* instance, EQHSLModuleList to) {
    CQHSLExclusiveHold buses(m_busLock);
    if (instance->list != EQHSLModuleList::None) {
        m_modules[ListIndex(instance->list)].Unlink(instance);
    }
    instance->list = to;
    if (to != EQHSLModuleList::None) {
        m_modules[ListIndex(to)].PushBack(instance);
    }
}

bool CQHSLSystem::AnyClashing(const CQHSLBusMapInstanceBase& fresh, EQHSLModuleList list) const {
    for (const CQHSLBusMapInstanceBase* module = m_modules[ListIndex(list)].Head(); module != nullptr;
         module = QHSLModuleList::Next(module)) {
        if (ClashFrom(module->Definition(), fresh.Definition(), 0) >= 0) {
            return true;
        }
    }
    return false;
}

void CQHSLSystem::TakeOutClashing(const CQHSLBusMapInstanceBase& fresh, EQHSLModuleList list,
                                  QHSLModuleList& dead) {
    QHSLModuleList& modules = m_modules[ListIndex(list)];
    CQHSLBusMapInstanceBase* module = modules.Head();
    while (module != nullptr) {
        CQHSLBusMapInstanceBase* next = QHSLModuleList::Next(module);
        for (int j = ClashFrom(module->Definition(), fresh.Definition(), 0); j >= 0;
             j = ClashFrom(module->Definition(), fresh.Definition(), static_cast<std::uint32_t>(j) + 1)) {
            if (module->StopTasksAtPosition(static_cast<std::uint32_t>(j)) == 2) {
                modules.Unlink(module);
                module->list = EQHSLModuleList::None;
                DetachFromOwner(module);
                dead.PushBack(module);
                break;
            }
        }
        module = next;
    }
}

QHSLResult CQHSLSystem::BuildModule(std::uint32_t entryId, float seconds, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLBusMapInstanceBase* module = nullptr;
    {
        CQHSLSharedHold buses(m_busLock);
        const QHSLBusMapEntry* definition = FindAliased(m_busMapTree, EQHSLAliasKind::BusMap, entryId);
        if (definition == nullptr) {
            return kQHSLNoSuchCategory;
        }
        IQHSLModuleBuilder* builder = m_moduleBuilder.load(std::memory_order_acquire);
        if (builder == nullptr) {
            return kQHSLNoOutput;
        }
        const QHSLResult built = builder->NewModule(*this, *definition, seconds, -1, &module);
        if (built != kQHSLOk) {
            return built;
        }
    }
    QHSLModuleList dead;
    {
        CQHSLExclusiveHold buses(m_busLock);
        TakeOutClashing(*module, EQHSLModuleList::Waiting, dead);
        TakeOutClashing(*module, EQHSLModuleList::Mixing, dead);
        while (CQHSLBusMapInstanceBase* gone = dead.Head()) {
            dead.Unlink(gone);
            ReleaseBusMapInstance(gone);
        }
    }
    FileBusMapInstance(module, nullptr);
    *out = module->Handle();
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreateModule(std::uint32_t entryId, float seconds, std::uint32_t* out) {
    std::uint32_t handle = 0;
    QHSLResult result = kQHSLOk;
    if (entryId == 0) {
        result = kQHSLNoSuchCategory;
    } else if (!(seconds >= 0.0f)) {
        result = kQHSLBadArgument;
    } else {
        result = BuildModule(entryId, seconds, &handle);
    }
    if (result == kQHSLOk && out != nullptr) {
        *out = handle;
    }
    ReportCall(112, {Word(entryId), Bits(seconds), Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::BuildGroup(std::uint32_t entryId, float* seconds, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLCategoryLinkInstance* group = nullptr;
    {
        CQHSLSharedHold buses(m_busLock);
        const QHSLCategoryLinkEntry* definition =
            FindAliased(m_categoryLinkTree, EQHSLAliasKind::CategoryLink, entryId);
        if (definition == nullptr) {
            return kQHSLNoSuchCategory;
        }
        const std::uint32_t size = Read32(definition->chunk + 4);
        std::uint32_t presets = 0;
        if (size >= 40) {
            if (*seconds < 0.0f) {
                std::memcpy(seconds, definition->chunk + 16, 4);
            }
            presets = Read32(definition->chunk + 28);
        } else if (*seconds < 0.0f) {
            *seconds = 0.0f;
        }
        IQHSLModuleBuilder* builder = m_moduleBuilder.load(std::memory_order_acquire);
        if (builder == nullptr) {
            return kQHSLNoOutput;
        }
        const bool hasPresets = presets != 0;
        const QHSLResult built = builder->BuildGroup(*this, *definition, *seconds, hasPresets, &group);
        if ((built != kQHSLOk && !(built == kQHSLNoMapping && hasPresets)) || group == nullptr) {
            return built != kQHSLOk ? built : kQHSLWrongState;
        }
    }
    FileCategoryLinkInstance(group);
    const std::uint32_t handle = group->Handle();
    // Presets: the group becomes the owner of each category it stages a level for. A preset the category
    // would refuse (a level outside 0 to 1, a negative time) is dropped.
    if (const std::uint8_t* chunk = group->Definition()->chunk; Read32(chunk + 4) >= 40) {
        const std::uint64_t size = Read32(chunk + 4);
        const std::uint32_t count = Read32(chunk + 28);
        const std::uint64_t ids = Read32(chunk + 32);
        const std::uint64_t levels = Read32(chunk + 36);
        for (std::uint32_t i = 0; i < count && ids + 4ull * i + 4 <= size && levels + 4ull * i + 4 <= size;
             ++i) {
            QHSLCategory* category = m_categoryTree.FindHead(Read32(chunk + ids + 4ull * i));
            float level;
            std::memcpy(&level, chunk + levels + 4ull * i, 4);
            if (category == nullptr || !(level >= 0.0f && level <= 1.0f) || !(*seconds >= 0.0f)) {
                continue;
            }
            CQHSLExclusiveHold categories(m_categoryLock);
            QHSLCategoryFadeRequest& fade = category->fade;
            if ((fade.command & 1u) != 0 && fade.target == level && fade.time == 0.0f) {
                continue;
            }
            fade = {1, 0, level, *seconds};
            category->ownerInstance = handle;
        }
    }
    QHSLModuleList dead;
    {
        CQHSLExclusiveHold buses(m_busLock);
        for (CQHSLBusMapInstanceBase* member = group->links.Head(); member != nullptr;
             member = QHSLModuleLinkList::Next(member)) {
            TakeOutClashing(*member, EQHSLModuleList::Waiting, dead);
            TakeOutClashing(*member, EQHSLModuleList::Mixing, dead);
        }
        while (CQHSLBusMapInstanceBase* gone = dead.Head()) {
            dead.Unlink(gone);
            ReleaseBusMapInstance(gone);
        }
        // Groups left without members and without a category they own go now.
        CQHSLCategoryLinkInstance* other = m_categoryLinkInstances.Head();
        while (other != nullptr) {
            CQHSLCategoryLinkInstance* next = QHSLCategoryLinkInstanceList::Next(other);
            if (other != group && !IsCategoryLinkInstanceInUse(other)) {
                ReleaseCategoryLinkInstance(other);
            }
            other = next;
        }
        for (CQHSLBusMapInstanceBase* member = group->links.Head(); member != nullptr;
             member = QHSLModuleLinkList::Next(member)) {
            member->owner = handle;
            const_cast<QHSLBusMapEntry*>(member->Definition())->refCount.fetch_add(1);
            member->list = EQHSLModuleList::Waiting;
            m_modules[ListIndex(EQHSLModuleList::Waiting)].PushBack(member);
        }
    }
    *out = handle;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreateGroup(std::uint32_t entryId, float seconds, std::uint32_t* out) {
    std::uint32_t handle = 0;
    QHSLResult result = kQHSLOk;
    if (entryId == 0) {
        result = kQHSLNoSuchCategory;
    } else if (seconds != seconds) {
        result = kQHSLBadArgument;
    } else {
        result = BuildGroup(entryId, &seconds, &handle);
    }
    if (result == kQHSLOk && out != nullptr) {
        *out = handle;
    }
    ReportCall(116, {Word(entryId), Bits(seconds), Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::HaltOne(CQHSLBusMapInstanceBase* module, bool immediate, QHSLModuleList& dead) {
    auto takeOut = [&] {
        m_modules[ListIndex(module->list)].Unlink(module);
        module->list = EQHSLModuleList::None;
        DetachFromOwner(module);
        dead.PushBack(module);
    };
    const std::int32_t state = module->CurrentState();
    if (module->list == EQHSLModuleList::Waiting) {
        if (state == 2) {
            takeOut();
            return kQHSLOk;
        }
        if (immediate) {
            if (state != 1) {
                return kQHSLWrongState; // a module not started yet cannot be ended at once
            }
            module->FinishNow();
            takeOut();
            return kQHSLOk;
        }
        // Not at once: a module still new or running is left to run.
        return state == 0 || state == 1 ? kQHSLOk : kQHSLWrongState;
    }
    if (module->list == EQHSLModuleList::Mixing) {
        if (state == 2 || (state == 1 && immediate)) {
            if (state == 1) {
                module->FinishNow();
            }
            takeOut();
            return kQHSLOk;
        }
        return kQHSLWrongState;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::HaltModule(std::uint32_t handle, std::uint8_t immediate) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLExclusiveHold buses(m_busLock);
        if (CQHSLBusMapInstanceBase* module = m_busMapInstanceTree.Find(handle)) {
            QHSLModuleList dead;
            result = HaltOne(module, immediate != 0, dead);
            while (CQHSLBusMapInstanceBase* gone = dead.Head()) {
                dead.Unlink(gone);
                ReleaseBusMapInstance(gone);
            }
        }
    }
    ReportCall(115, {Word(handle), Word(immediate)}, result);
    return result;
}

QHSLResult CQHSLSystem::HaltGroupCall(std::uint32_t handle, bool immediate) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLExclusiveHold buses(m_busLock);
    CQHSLCategoryLinkInstance* group = m_categoryLinkInstanceTree.Find(handle);
    if (group == nullptr) {
        return kQHSLNoSuchObject;
    }
    ForEachListedCategory(group->Definition(), [&](std::uint32_t id) {
        if (QHSLCategory* category = m_categoryTree.FindHead(id)) {
            CQHSLExclusiveHold categories(m_categoryLock);
            if (category->ownerInstance == handle) {
                category->ownerInstance = 0;
            }
        }
        return false;
    });
    QHSLResult result = kQHSLOk;
    QHSLModuleList dead;
    CQHSLBusMapInstanceBase* member = group->links.Head();
    while (member != nullptr) {
        CQHSLBusMapInstanceBase* next = QHSLModuleLinkList::Next(member);
        if (HaltOne(member, immediate, dead) != kQHSLOk) {
            result = kQHSLWrongState;
        }
        member = next;
    }
    while (CQHSLBusMapInstanceBase* gone = dead.Head()) {
        dead.Unlink(gone);
        ReleaseBusMapInstance(gone);
    }
    if (group->links.Head() == nullptr) {
        ReleaseCategoryLinkInstance(group);
    }
    return result;
}

QHSLResult CQHSLSystem::HaltGroup(std::uint32_t handle, std::uint8_t immediate) {
    const QHSLResult result = HaltGroupCall(handle, immediate != 0);
    ReportCall(119, {Word(handle), Word(immediate)}, result);
    return result;
}

QHSLResult CQHSLSystem::PauseOrResumeModule(std::uint32_t handle, bool pause) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    CQHSLBusMapInstanceBase* instance = m_busMapInstanceTree.Find(handle);
    if (instance == nullptr) {
        return kQHSLNoSuchObject;
    }
    if (pause) {
        instance->Pause();
    } else {
        instance->Resume();
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::PauseBusMapInstance(std::uint32_t handle) {
    const QHSLResult result = PauseOrResumeModule(handle, true);
    ReportCall(113, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::ResumeBusMapInstance(std::uint32_t handle) {
    const QHSLResult result = PauseOrResumeModule(handle, false);
    ReportCall(114, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::PauseOrResumeGroup(std::uint32_t handle, bool pause) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    CQHSLCategoryLinkInstance* instance = m_categoryLinkInstanceTree.Find(handle);
    if (instance == nullptr) {
        return kQHSLNoSuchObject;
    }
    instance->paused = pause;
    for (CQHSLBusMapInstanceBase* module = instance->links.Head(); module != nullptr;
         module = QHSLModuleLinkList::Next(module)) {
        if (pause) {
            module->Pause();
        } else {
            module->Resume();
        }
    }
    // Only the categories this group owns take the request; another group's stay as they are.
    ForEachListedCategory(instance->Definition(), [&](std::uint32_t id) {
        if (QHSLCategory* category = m_categoryTree.FindHead(id)) {
            CQHSLExclusiveHold categories(m_categoryLock);
            if (category->ownerInstance == handle) {
                category->requestFlags =
                    (category->requestFlags & ~(kQHSLCategoryPauseRequest | kQHSLCategoryResumeRequest)) |
                    (pause ? kQHSLCategoryPauseRequest : kQHSLCategoryResumeRequest);
            }
        }
        return false;
    });
    return kQHSLOk;
}

QHSLResult CQHSLSystem::PauseCategoryLinkInstance(std::uint32_t handle) {
    const QHSLResult result = PauseOrResumeGroup(handle, true);
    ReportCall(117, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::ResumeCategoryLinkInstance(std::uint32_t handle) {
    const QHSLResult result = PauseOrResumeGroup(handle, false);
    ReportCall(118, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::IsModuleHeld(std::uint32_t handle, std::uint8_t* out) {
    std::uint8_t held = 0;
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLSharedHold buses(m_busLock);
        if (const CQHSLBusMapInstanceBase* module = m_busMapInstanceTree.Find(handle)) {
            held = module->held;
            result = kQHSLOk;
        }
    }
    if (out != nullptr) {
        *out = held;
    }
    return result;
}

QHSLResult CQHSLSystem::ModuleExists(std::uint32_t handle) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    return m_busMapInstanceTree.Find(handle) != nullptr ? kQHSLOk : kQHSLNoSuchObject;
}

QHSLResult CQHSLSystem::IsGroupHeld(std::uint32_t handle, std::uint8_t* out) {
    std::uint8_t held = 0;
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLSharedHold buses(m_busLock);
        if (const CQHSLCategoryLinkInstance* group = m_categoryLinkInstanceTree.Find(handle)) {
            held = group->held;
            result = kQHSLOk;
        }
    }
    if (out != nullptr) {
        *out = held;
    }
    return result;
}

QHSLResult CQHSLSystem::GroupExists(std::uint32_t handle) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold buses(m_busLock);
    return m_categoryLinkInstanceTree.Find(handle) != nullptr ? kQHSLOk : kQHSLNoSuchObject;
}

void CQHSLSystem::DetachFromOwner(CQHSLBusMapInstanceBase* instance) {
    if ((instance->owner >> 28) != static_cast<std::uint32_t>(EQHSLHandleKind::CategoryLinkInstance)) {
        return;
    }
    if (CQHSLCategoryLinkInstance* owner = m_categoryLinkInstanceTree.Find(instance->owner)) {
        owner->ReleaseLink(instance);
    }
}

QHSLBusMapEntry* CQHSLSystem::ReleaseBusMapInstance(CQHSLBusMapInstanceBase* instance) {
    const bool own = instance->owner == 0;
    if (!own) {
        if (CQHSLCategoryLinkInstance* owner = m_categoryLinkInstanceTree.Find(instance->owner)) {
            owner->Forget(instance);
        }
    }
    if (own) {
        if (m_monitor != nullptr) {
            m_monitor->BusMapInstanceReleased(instance->id);
        }
        m_busMapInstanceTree.Remove(instance);
    }
    // A mixing instance's ramps may sit in the callback batch the mixer has not run yet, or in the one it
    // is running: take them out, and wait for that run, before the ramps go.
    if (IQHSLStepBatch* batch = m_releaseBatch.load(std::memory_order_acquire)) {
        batch->Withdraw(
            [](const void* owner, const void* user) {
                return static_cast<const CQHSLBusMapInstanceBase*>(owner)->OwnsWorkItem(user);
            },
            instance);
    }
    instance->ReleaseTasks();
    auto* entry = const_cast<QHSLBusMapEntry*>(instance->Definition());
    // The block starts at the most derived object, which need not be where this base lies.
    void* block = dynamic_cast<void*>(instance);
    std::destroy_at(instance);
    if (own) {
        FreeObjectMemory(block);
    }
    entry->refCount.fetch_sub(1);
    return entry;
}

QHSLCategoryLinkEntry* CQHSLSystem::ReleaseCategoryLinkInstance(CQHSLCategoryLinkInstance* instance) {
    if (m_monitor != nullptr) {
        m_monitor->CategoryLinkInstanceReleased(instance->id);
    }
    m_categoryLinkInstanceTree.Remove(instance);
    m_categoryLinkInstances.Unlink(instance);
    // The member modules live inside this block: they go before it, out of whatever list still holds them.
    for (QHSLModuleLinkList* members : {&instance->links, &instance->released}) {
        while (CQHSLBusMapInstanceBase* module = members->Head()) {
            instance->Forget(module);
            if (module->list != EQHSLModuleList::None) {
                m_modules[ListIndex(module->list)].Unlink(module);
                module->list = EQHSLModuleList::None;
            }
            ReleaseBusMapInstance(module);
        }
    }
    QHSLCategoryLinkEntry* entry = instance->Definition();
    std::destroy_at(instance);
    FreeObjectMemory(instance);
    entry->refCount.fetch_sub(1);
    return entry;
}

bool CQHSLSystem::IsCategoryLinkInstanceInUse(const CQHSLCategoryLinkInstance* instance) const {
    if (instance->links.Head() != nullptr) {
        return true;
    }
    return ForEachListedCategory(instance->Definition(), [&](std::uint32_t id) {
        const QHSLCategory* category = m_categoryTree.FindHead(id);
        if (category == nullptr) {
            return false;
        }
        CQHSLSharedHold categories(m_categoryLock);
        return category->ownerInstance == instance->id;
    });
}

void CQHSLSystem::ReleaseModulesOfBank(const CQHSLBank* bank) {
    CQHSLExclusiveHold buses(m_busLock);
    CQHSLCategoryLinkInstance* group = m_categoryLinkInstances.Head();
    while (group != nullptr) {
        CQHSLCategoryLinkInstance* next = QHSLCategoryLinkInstanceList::Next(group);
        if (group->Definition()->bank == bank) {
            ReleaseCategoryLinkInstance(group);
        }
        group = next;
    }
    for (QHSLModuleList& list : m_modules) {
        CQHSLBusMapInstanceBase* module = list.Head();
        while (module != nullptr) {
            CQHSLBusMapInstanceBase* next = QHSLModuleList::Next(module);
            if (module->Definition()->bank == bank) {
                list.Unlink(module);
                module->list = EQHSLModuleList::None;
                DetachFromOwner(module);
                ReleaseBusMapInstance(module);
            }
            module = next;
        }
    }
}

void CQHSLSystem::SuspendEffectModules(bool stopAll) {
    CQHSLExclusiveHold buses(m_busLock);
    for (EQHSLModuleList which :
         {EQHSLModuleList::Retired, EQHSLModuleList::Waiting, EQHSLModuleList::Mixing}) {
        if (which != EQHSLModuleList::Retired && !stopAll) {
            continue;
        }
        QHSLModuleList& list = m_modules[ListIndex(which)];
        while (CQHSLBusMapInstanceBase* module = list.Head()) {
            list.Unlink(module);
            module->list = EQHSLModuleList::None;
            if (which != EQHSLModuleList::Retired) {
                module->FinishNow();
            }
            DetachFromOwner(module);
            ReleaseBusMapInstance(module);
        }
    }
    while (CQHSLCategoryLinkInstance* group = m_categoryLinkInstances.Head()) {
        ReleaseCategoryLinkInstance(group);
    }
}

void CQHSLSystem::ReleaseEffectModules() {
    CQHSLExclusiveHold buses(m_busLock);
    // Groups first: they take their member modules with them.
    while (CQHSLCategoryLinkInstance* group = m_categoryLinkInstances.Head()) {
        ReleaseCategoryLinkInstance(group);
    }
    for (QHSLModuleList& list : m_modules) {
        while (CQHSLBusMapInstanceBase* module = list.Head()) {
            list.Unlink(module);
            module->list = EQHSLModuleList::None;
            ReleaseBusMapInstance(module);
        }
    }
}

} // namespace qhgl
