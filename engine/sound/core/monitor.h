// The optional monitor a host installs at system creation: the library reports heap use, pass statistics,
// meters, entries filed and removed, voices started and ended, and every slot call with its result.
// Reports are one-way; every entry does nothing unless the host overrides it.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

struct QHSLValuePair {
    std::uint32_t key;
    std::uint32_t value; // a 32-bit integer or float, by key
};

class IQHSLMonitor {
public:
    virtual ~IQHSLMonitor() = default;

    // 0: heap statistics and the pass statistics.
    virtual void ReportValues(std::uint32_t /*count*/, const QHSLValuePair* /*pairs*/) {}
    // 1: peaks and energies of a bus (energies null for the master bus); 2: a compressor's gain.
    virtual void ReportMeter(std::uint32_t /*nodeId*/, std::uint32_t /*layoutChannels*/,
                             std::uint32_t /*frames*/, const float* /*peaks8*/, const float* /*energies8*/) {}
    virtual void ReportCompressor(std::uint32_t /*nodeId*/, std::uint32_t /*layoutChannels*/,
                                  std::uint32_t /*frames*/, const float* /*peaks8*/, float /*gain*/) {}
    // 4: a heap's four use values with its tags.
    virtual void ReportHeapUse(const std::uint32_t* /*values4*/, std::uint32_t /*tags*/) {}
    // 5: a captured block; flags 8, or 0x1008 when mixer steps were missed before it.
    virtual void ReportCapture(std::uint32_t /*nodeId*/, std::uint32_t /*flags*/, std::uint32_t /*channels*/,
                               std::uint32_t /*frames*/, const float* /*samples*/) {}
    // 6: bus ramp items handed out (0) or a ramp completed (1); 7: a category's level on its way.
    virtual void ReportBusRamp(std::uint32_t /*busId*/, std::uint32_t /*busMapId*/,
                               std::uint32_t /*effectHash*/, std::uint8_t /*completed*/) {}
    virtual void ReportCategoryLevel(std::uint32_t /*categoryId*/, float /*current*/, float /*target*/) {}
    // 8-11: sound entries (six-word record) and wave entries (id, 1 memory or 2 stream) filed and removed.
    virtual void SoundEntryFiled(const std::uint32_t* /*record6*/, bool /*override*/) {}
    virtual void SoundEntryRemoved(const std::uint32_t* /*record6*/, bool /*override*/) {}
    virtual void WaveEntryFiled(std::uint32_t /*id*/, std::uint32_t /*kind*/, bool /*override*/) {}
    virtual void WaveEntryRemoved(std::uint32_t /*id*/, std::uint32_t /*kind*/, bool /*override*/) {}
    // 12, 13: voices by handle and sound kind code; 16-18: run-time objects released.
    virtual void VoiceStarted(std::uint32_t /*handle*/, std::uint32_t /*kindCode*/) {}
    virtual void VoiceEnded(std::uint32_t /*handle*/, std::uint32_t /*kindCode*/, std::uint32_t /*reason*/) {}
    virtual void EmitterReleased(std::uint32_t /*handle*/) {}
    virtual void BusMapInstanceReleased(std::uint32_t /*handle*/) {}
    virtual void CategoryLinkInstanceReleased(std::uint32_t /*handle*/) {}
    // The per-slot entries: the entry number, the slot's arguments widened to 64 bits in their order, and
    // the slot's result.
    virtual void ReportCall(std::uint32_t /*entry*/, const std::uint64_t* /*arguments*/,
                            std::uint32_t /*count*/, QHSLResult /*result*/) {}
};

} // namespace qhgl
