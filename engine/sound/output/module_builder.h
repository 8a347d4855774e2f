// Builds effect modules (a bus ramp task per mapped bus position) and exclusive groups (their member
// modules inside the group's block) from bank definitions, for the system to file.
#pragma once

#include <cstdint>

#include "engine/sound/core/effect_modules.h"

namespace qhgl {

class CQHSLModuleBuilder final : public IQHSLModuleBuilder {
public:
    // Bytes of a module's header part; its tasks follow, each at an 8-byte boundary.
    static constexpr std::uint32_t kModuleHeader = 136;

    // The tasks' bytes for the positions busFilter passes plus the header; -61 when no position maps a
    // bus, a task's negative size otherwise.
    static std::int32_t ModuleSize(const QHSLBusMapEntry& definition, std::int32_t busFilter);
    // Builds a module into block (8-byte aligned, ModuleSize bytes) and returns the bytes used, or a
    // task's negative result (nothing is left constructed then). -4 for a null out.
    static std::int32_t BuildModule(const QHSLBusMapEntry& definition, float seconds,
                                    std::uint32_t sampleRate, void* block, std::int32_t busFilter,
                                    CQHSLBusMapInstanceBase** out);

    QHSLResult NewModule(CQHSLSystem& system, const QHSLBusMapEntry& definition, float seconds,
                         std::int32_t busFilter, CQHSLBusMapInstanceBase** out) override;
    QHSLResult BuildGroup(CQHSLSystem& system, const QHSLCategoryLinkEntry& definition, float seconds,
                          bool allowEmpty, CQHSLCategoryLinkInstance** out) override;
};

} // namespace qhgl
