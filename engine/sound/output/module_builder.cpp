// Effect module and exclusive group building: sizing from the definitions' bus positions, the ramp tasks
// placed behind each module, a group's modules behind the group.
#include "engine/sound/output/module_builder.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/core/system.h"
#include "engine/sound/output/bus_map_instance.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

constexpr std::uint64_t RoundUp8(std::uint64_t value) {
    return (value + 7) & ~std::uint64_t{7};
}

bool Selected(std::uint8_t bus, std::int32_t busFilter) {
    return bus != 0xff && (busFilter == -1 || static_cast<std::int32_t>(bus) == busFilter);
}

// The group's block: the group object first, its modules behind it.
constexpr std::uint64_t kGroupHeader = RoundUp8(sizeof(CQHSLCategoryLinkInstance));
static_assert(sizeof(CQHSLBusMapInstance) <= CQHSLModuleBuilder::kModuleHeader, "module header too small");

} // namespace

std::int32_t CQHSLModuleBuilder::ModuleSize(const QHSLBusMapEntry& definition, std::int32_t busFilter) {
    if (definition.slotCount == 0 || definition.slots == nullptr || definition.chunk == nullptr) {
        return kQHSLNoMapping;
    }
    const std::uint32_t chunkSize = Read32(definition.chunk + 4);
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < definition.slotCount; ++i) {
        if (!Selected(definition.slots[i], busFilter)) {
            continue;
        }
        const std::int32_t size = CQHSLBusRamp::QuerySize(definition.chunk, chunkSize);
        if (size < 0) {
            return size;
        }
        sum += size;
    }
    return sum == 0 ? kQHSLNoMapping : static_cast<std::int32_t>(sum + kModuleHeader);
}

std::int32_t CQHSLModuleBuilder::BuildModule(const QHSLBusMapEntry& definition, float seconds,
                                             std::uint32_t sampleRate, void* block, std::int32_t busFilter,
                                             CQHSLBusMapInstanceBase** out) {
    if (out == nullptr) {
        return kQHSLWrongState;
    }
    auto* module = new (block) CQHSLBusMapInstance(&definition);
    auto* cursor = static_cast<std::uint8_t*>(block) + kModuleHeader;
    const std::uint32_t chunkSize = Read32(definition.chunk + 4);
    for (std::uint32_t i = 0; i < definition.slotCount; ++i) {
        if (!Selected(definition.slots[i], busFilter)) {
            continue;
        }
        CQHSLBusRamp* task = nullptr;
        const std::int32_t used = CQHSLBusRamp::Create(definition.chunk, chunkSize, sampleRate, module, i,
                                                       definition.slots[i], seconds, cursor, &task);
        if (used < 0) {
            std::destroy_at(module);
            return used;
        }
        module->AddTask(task);
        cursor += used;
    }
    *out = module;
    return static_cast<std::int32_t>(cursor - static_cast<std::uint8_t*>(block));
}

QHSLResult CQHSLModuleBuilder::NewModule(CQHSLSystem& system, const QHSLBusMapEntry& definition,
                                         float seconds, std::int32_t busFilter,
                                         CQHSLBusMapInstanceBase** out) {
    if (out == nullptr) {
        return kQHSLWrongState;
    }
    const std::int32_t size = ModuleSize(definition, busFilter);
    if (size < 0) {
        return size;
    }
    void* block = system.AllocateObjectMemory(static_cast<std::uint32_t>(size));
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    const std::int32_t used =
        BuildModule(definition, seconds, system.OutputSampleRate(), block, busFilter, out);
    if (used < 0) {
        system.FreeObjectMemory(block);
        return used;
    }
    return kQHSLOk;
}

QHSLResult CQHSLModuleBuilder::BuildGroup(CQHSLSystem& system, const QHSLCategoryLinkEntry& definition,
                                          float seconds, bool allowEmpty, CQHSLCategoryLinkInstance** out) {
    if (out == nullptr) {
        return kQHSLWrongState;
    }
    // The module ids: count at 20, array offset at 24; a list reaching past the chunk counts what fits.
    const std::uint8_t* chunk = definition.chunk;
    const std::uint64_t chunkSize = Read32(chunk + 4);
    std::uint32_t count = 0;
    std::uint64_t ids = 0;
    if (chunkSize >= 28) {
        count = Read32(chunk + 20);
        ids = Read32(chunk + 24);
        while (count != 0 && ids + 4ull * count > chunkSize) {
            --count;
        }
    }
    std::uint64_t bytes = 0;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QHSLBusMapEntry* module = system.FindBusMapEntryHeld(Read32(chunk + ids + 4ull * i));
        if (module == nullptr) {
            return kQHSLInvalidBank;
        }
        const std::int32_t size = ModuleSize(*module, -1);
        if (size == kQHSLNoMapping) {
            continue; // maps no bus: left out of the group
        }
        if (size < 0) {
            return size;
        }
        bytes += RoundUp8(static_cast<std::uint64_t>(size));
        ++kept;
    }
    if (kept == 0 && !allowEmpty) {
        return kQHSLNoMapping;
    }
    if (kGroupHeader + bytes > 0xffffffffull) {
        return kQHSLOutOfMemory;
    }
    void* block = system.AllocateObjectMemory(static_cast<std::uint32_t>(kGroupHeader + bytes));
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* group = new (block) CQHSLCategoryLinkInstance(const_cast<QHSLCategoryLinkEntry*>(&definition));
    auto* cursor = static_cast<std::uint8_t*>(block) + kGroupHeader;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QHSLBusMapEntry* definitionOf = system.FindBusMapEntryHeld(Read32(chunk + ids + 4ull * i));
        if (ModuleSize(*definitionOf, -1) < 0) {
            continue;
        }
        CQHSLBusMapInstanceBase* module = nullptr;
        const std::int32_t used =
            BuildModule(*definitionOf, seconds, system.OutputSampleRate(), cursor, -1, &module);
        if (used < 0) {
            continue; // its room is taken by the next module
        }
        group->Link(module);
        cursor += RoundUp8(static_cast<std::uint64_t>(used));
    }
    *out = group;
    return kept == 0 ? kQHSLNoMapping : kQHSLOk;
}

} // namespace qhgl
