// The process-wide entry points that make a system in its main heap and destroy it again, and the list of
// live systems through which a destroy checks what it is given.
#include "engine/sound/core/heap.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

struct LiveSystems {
    plat::CCriticalSection lock;
    QHSLList<CQHSLSystem, &CQHSLSystem::liveLinks> list;
};

LiveSystems& Live() {
    static LiveSystems live;
    return live;
}

void ReportCreate(const QHSLCreateDesc* desc, QHSLResult result) {
    if (desc != nullptr && desc->monitor != nullptr) {
        const std::uint64_t argument = reinterpret_cast<std::uintptr_t>(desc);
        desc->monitor->ReportCall(20, &argument, 1, result);
    }
}

} // namespace

QHSLResult QHSLCreateSystem(const QHSLCreateDesc* desc, CQHSLSystem** out) {
    if (out == nullptr || desc == nullptr || desc->mainHeap == nullptr) {
        ReportCreate(desc, kQHSLBadArgument);
        return kQHSLBadArgument;
    }
    // A role that shares the main heap is left empty; naming the main heap again is a caller error.
    IQHSLHeap* main = desc->mainHeap;
    if (desc->objectHeap == main || desc->bankHeap == main || desc->overrideHeap == main ||
        desc->listenerCount == 0 || desc->listenerCount > kQHSLMaxListeners) {
        ReportCreate(desc, kQHSLBadArgument);
        return kQHSLBadArgument;
    }
    QHSLResult ignored = kQHSLOk;
    void* block = main->Allocate(GetSystemSize(), 8, true, &ignored);
    if (block == nullptr) {
        ReportCreate(desc, kQHSLOutOfMemory);
        return kQHSLOutOfMemory;
    }
    CQHSLSystem* system = nullptr;
    QHSLResult result = CreateSystem(*desc, block, GetSystemSize(), &system);
    if (result == kQHSLOk) {
        result = system->StartUpdateThread();
        if (result != kQHSLOk) {
            DestroySystem(system, nullptr);
        }
    }
    if (result != kQHSLOk) {
        main->Free(block);
        ReportCreate(desc, result);
        return result;
    }
    // No output runs until the host starts one over its sink: the high level stays suspended meanwhile.
    system->MarkSuspended(true);
    {
        plat::CCriticalSectionGuard guard(Live().lock);
        Live().list.PushBack(system);
    }
    *out = system;
    ReportCreate(desc, kQHSLOk);
    return kQHSLOk;
}

QHSLResult QHSLDestroySystem(CQHSLSystem* system) {
    {
        plat::CCriticalSectionGuard guard(Live().lock);
        if (system == nullptr || !Live().list.Contains(system)) {
            return kQHSLBadArgument;
        }
        Live().list.Unlink(system);
    }
    IQHSLMonitor* monitor = system->Monitor();
    IQHSLHeap* main = system->MainHeap();
    void* block = nullptr;
    DestroySystem(system, &block); // its teardown joins both threads first
    main->Free(block);
    if (monitor != nullptr) {
        monitor->ReportCall(21, nullptr, 0, kQHSLOk);
    }
    return kQHSLOk;
}

} // namespace qhgl
