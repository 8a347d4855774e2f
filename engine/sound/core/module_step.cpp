// The update's work on effect modules: starting their tasks, admitting them to mixing, pausing, stepping
// their ramps into the mixer's callback batch and retiring the finished ones.
#include <cstring>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/step_batch.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

constexpr int kWaiting = 0;
constexpr int kMixing = 1;

std::uint32_t EffectHash(const QHSLBusMapEntry* definition) {
    // The chunk's type word; chunks always hold their 8-byte header and the id words before it.
    if (definition == nullptr || definition->chunk == nullptr) {
        return 0;
    }
    std::uint32_t size = 0;
    std::memcpy(&size, definition->chunk + 4, 4);
    if (size < 20) {
        return 0;
    }
    std::uint32_t hash = 0;
    std::memcpy(&hash, definition->chunk + 16, 4);
    return hash;
}

} // namespace

void CQHSLSystem::SetStepBatch(IQHSLStepBatch* batch) {
    plat::CCriticalSectionGuard guard(m_stepBatchLock);
    m_stepBatch = batch;
    m_releaseBatch.store(batch, std::memory_order_release);
}

void CQHSLSystem::PrepareModules() {
    // A module's tasks start once, in the host's update, so that the next pass lets it mix (as a started
    // voice waits for the pass's admission); pause requests made since are staged for the pass.
    CQHSLExclusiveHold buses(m_busLock);
    for (const int list : {kWaiting, kMixing}) {
        for (CQHSLBusMapInstanceBase* module = m_modules[list].Head(); module != nullptr;
             module = QHSLModuleList::Next(module)) {
            if (list == kWaiting) {
                module->StartTasksOnce();
            }
            module->StageTaskPauses();
        }
    }
}

void CQHSLSystem::AdmitModules() {
    CQHSLExclusiveHold buses(m_busLock);
    for (CQHSLBusMapInstanceBase* module = m_modules[kWaiting].Head(); module != nullptr;) {
        CQHSLBusMapInstanceBase* next = QHSLModuleList::Next(module);
        if (module->CurrentState() == 1) {
            m_modules[kWaiting].Unlink(module);
            module->list = EQHSLModuleList::Mixing;
            m_modules[kMixing].PushBack(module);
        }
        module = next;
    }
    for (CQHSLBusMapInstanceBase* module = m_modules[kMixing].Head(); module != nullptr;
         module = QHSLModuleList::Next(module)) {
        module->ApplyTaskPauses();
    }
}

void CQHSLSystem::StepModules(std::uint32_t frames) {
    plat::CCriticalSectionGuard batchOwner(m_stepBatchLock);
    IQHSLStepBatch* owner = m_stepBatch;
    std::uint32_t capacity = 0;
    QHSLStepCallback* batch = owner != nullptr ? owner->TakeFreeBatch(&capacity) : nullptr;
    if (batch == nullptr) {
        capacity = 0;
    }
    for (std::uint32_t i = 0; i < capacity; ++i) {
        batch[i] = {nullptr, nullptr};
    }
    std::uint32_t written = 0;
    std::uint32_t retiring = 0;
    CQHSLExclusiveHold buses(m_busLock);
    const std::uint32_t busCount = m_busCount;
    for (CQHSLBusMapInstanceBase* module = m_modules[kMixing].Head(); module != nullptr;
         module = QHSLModuleList::Next(module)) {
        if (module->CurrentState() != 1) {
            ++retiring;
            continue;
        }
        const bool room = batch != nullptr && written < capacity;
        std::uint32_t items = 0;
        const std::uint32_t state = module->StepTaskRamps(frames, room ? batch + written : nullptr,
                                                          room ? capacity - written : 0, &items);
        if (state == 1) {
            if (m_monitor != nullptr && items > 0) {
                const std::uint32_t mask = module->TaskBusMask(false);
                for (std::uint32_t bus = 0; bus < busCount && bus < 32; ++bus) {
                    if ((mask & (1u << bus)) != 0) {
                        m_monitor->ReportBusRamp(m_buses[bus].id, module->Definition()->id,
                                                 EffectHash(module->Definition()), 0);
                    }
                }
            }
            written += items;
        } else if (state == 2) {
            ++retiring;
        }
    }
    if (retiring > 0) {
        // Finished modules leave mixing for the retired list; each completed ramp leaves its definition's
        // id on its bus.
        for (CQHSLBusMapInstanceBase* module = m_modules[kMixing].Head(); module != nullptr;) {
            CQHSLBusMapInstanceBase* next = QHSLModuleList::Next(module);
            if (module->CurrentState() != 1) {
                const std::uint32_t mask = module->TaskBusMask(true);
                for (std::uint32_t bus = 0; bus < busCount && bus < 32; ++bus) {
                    if ((mask & (1u << bus)) == 0) {
                        continue;
                    }
                    if (bus < kFinishedBusWords) {
                        m_finishedBusEntries[bus].store(module->Definition()->id, std::memory_order_release);
                    }
                    if (m_monitor != nullptr) {
                        m_monitor->ReportBusRamp(m_buses[bus].id, module->Definition()->id,
                                                 EffectHash(module->Definition()), 1);
                    }
                }
                m_modules[kMixing].Unlink(module);
                module->list = EQHSLModuleList::Retired;
                m_modules[2].PushBack(module);
            }
            module = next;
        }
    }
    if (batch != nullptr) {
        owner->ReturnBatch(batch, written > 0);
    }
}

} // namespace qhgl
