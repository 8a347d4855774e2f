// The output monitor: per metered bus, the measurements the mixer step gathers (peaks and energies,
// compressor gain, captured blocks) handed without locks to the update thread, which reports them to the
// host's monitor interface; also the external-sync event, the bus-callback mailbox and the registration of
// the system's device notification client.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/sound/core/heap.h"
#include "engine/sound/core/monitor.h"
#include "engine/sound/core/sync.h"
#include "platform/audio/device_notifications.h"

namespace qhgl {

class CQHSLMixerGraph;

using QHSLBusCallback = void (*)(void* system, std::uint32_t busId, const float* values4, void* user);

class CQHSLOutputMonitor {
public:
    static constexpr std::uint32_t kCaptureBuffers = 8;
    static constexpr std::uint32_t kCaptureBytes = 48000 / 100 * 8 * 4;

    enum class EKind : std::uint32_t { Mix, Dynamics, Master };

    CQHSLOutputMonitor();
    ~CQHSLOutputMonitor();
    CQHSLOutputMonitor(const CQHSLOutputMonitor&) = delete;
    CQHSLOutputMonitor& operator=(const CQHSLOutputMonitor&) = delete;

    // Builds the monitors of the bank's metered buses in one block of the heap (none without a valid output
    // configuration: 0); registers the notification client the first time. The allocator's code when the
    // block cannot be had.
    QHSLResult Configure(std::uint32_t systemFlags, const void* bank, std::uint32_t bankSize, IQHSLHeap* heap,
                         plat::IMMNotificationClient* client);
    void DestroyMonitors();
    // Mixer side, once per mixer step.
    void Update(CQHSLMixerGraph* graph, std::uint32_t blocks);
    // Update-thread side, at the start of each pass; records are recycled also without a monitor.
    void HandOver(IQHSLMonitor* monitor);
    QHSLResult ResetExternalSync();
    QHSLResult WaitExternalSync();
    // The writer side of the one-slot mailbox (never loses the newest callback).
    QHSLResult PostBusCallback(QHSLBusCallback function, void* user);
    // The reader side (the processing thread): false when no callback is set.
    bool ReadBusCallback(QHSLBusCallback* function, void** user);
    // Bit i set for every masked bus i whose activity detector is active.
    QHSLResult QueryActiveDetectors(CQHSLMixerGraph* graph, std::uint32_t mask, std::uint32_t busCount,
                                    std::uint32_t* out);
    // Suspend in external-sync mode delivers what the master monitors hold and drains the master's capture.
    void OnSuspend(CQHSLMixerGraph* graph, IQHSLMonitor* monitor);

    std::uint32_t MonitorCount(EKind kind) const;
    bool BlockDropped() const { return m_blockDropped.load(std::memory_order_acquire); }

private:
    struct SRecord {
        std::uint32_t frames = 0;
        float peak[8] = {};
        float energy[8] = {};
        float gain = 1.0f;
    };
    struct SMonitor {
        EKind kind;
        std::uint32_t nodeIndex;
        std::uint32_t nodeId;
        std::uint32_t layoutChannels;
        SRecord records[2];
        SRecord* current;
        std::atomic<SRecord*> ready{nullptr};
        std::atomic<SRecord*> spare{nullptr};
        bool capture = false;
        std::atomic<std::uint32_t> free{0};
        std::uint32_t delivery = 0;
        std::uint32_t fill = 0;
        std::uint32_t missed = 0;
        float* buffers[kCaptureBuffers] = {};
        std::uint32_t channels[kCaptureBuffers] = {};
        std::uint32_t frames[kCaptureBuffers] = {};
        std::uint32_t missedBefore[kCaptureBuffers] = {};
    };
    struct SCallback {
        QHSLBusCallback function = nullptr;
        void* user = nullptr;
    };

    bool UpdateOne(SMonitor& monitor, CQHSLMixerGraph* graph, std::uint32_t frames,
                   std::uint32_t blockFrames);
    void Capture(SMonitor& monitor, class CQHSLBusVoice* bus, std::uint32_t id, std::uint32_t capacity);
    void Deliver(SMonitor& monitor, IQHSLMonitor* host);

    void* m_block = nullptr;
    IQHSLHeap* m_heap = nullptr;
    std::uint32_t m_flags = 0;
    QHSLEventHandle m_externalSync = nullptr;
    SMonitor* m_monitors = nullptr;
    std::uint32_t m_monitorCount = 0;
    SCallback m_callbacks[2];
    std::atomic<SCallback*> m_pending;
    std::atomic<SCallback*> m_spareCallback;
    std::unique_ptr<plat::CDeviceEnumerator> m_enumerator;
    plat::IMMNotificationClient* m_client = nullptr;
    std::atomic<bool> m_blockDropped{false};
};

} // namespace qhgl
