// The output monitor: configuration from the bank's output set-up, the mixer-side measurements and capture,
// the lock-free hand-over of records and buffers to the update thread, the reports to the host, and the
// bus-callback mailbox.
#include "engine/sound/output/output_monitor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "engine/sound/output/bus_parameters.h"
#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/output_config.h"

namespace qhgl {
namespace {

// A status block with room for its payload.
struct SBlock {
    QHSLParameterBlock header;
    float payload[16];
};

bool ReadBlock(CQHSLBusVoice* bus, std::uint32_t id, std::uint32_t size, SBlock* block) {
    *block = {{id, size, nullptr}, {}};
    return bus->ReadStatus(&block->header) == kQHSLOk;
}

} // namespace

CQHSLOutputMonitor::CQHSLOutputMonitor() : m_pending(&m_callbacks[0]), m_spareCallback(&m_callbacks[1]) {
    QHSLCreateEvent(&m_externalSync, true, true, "MExtSync");
}

CQHSLOutputMonitor::~CQHSLOutputMonitor() {
    DestroyMonitors();
    if (m_enumerator != nullptr && m_client != nullptr) {
        m_enumerator->UnregisterEndpointNotificationCallback(m_client);
    }
    QHSLCloseHandle(&m_externalSync);
}

QHSLResult CQHSLOutputMonitor::Configure(std::uint32_t systemFlags, const void* bank, std::uint32_t bankSize,
                                         IQHSLHeap* heap, plat::IMMNotificationClient* client) {
    if (m_enumerator == nullptr && client != nullptr &&
        plat::CDeviceEnumerator::Create(&m_enumerator) == plat::kS_OK &&
        m_enumerator->RegisterEndpointNotificationCallback(client) == plat::kS_OK) {
        m_client = client; // failures are ignored: the output runs without device notices
    }
    m_flags = systemFlags;
    DestroyMonitors();
    QHSLMixerGraphDesc desc{};
    QHSLBusNodeDesc nodes[kQHSLMaxBuses];
    std::uint32_t ids[kQHSLMaxBuses] = {};
    if (heap == nullptr || QHSLReadMixerGraphDesc(0, bank, bankSize, &desc, nodes, ids) != kQHSLOk) {
        return kQHSLOk; // no configuration: no monitors
    }
    const bool all = (systemFlags & 0x4000u) != 0;
    struct SPlan {
        EKind kind;
        bool capture;
        std::uint32_t node;
    } plan[kQHSLMaxBuses];
    std::uint32_t count = 0;
    std::uint32_t captures = 0;
    for (std::uint32_t i = 0; i < desc.nodeCount; ++i) {
        const std::uint32_t kind = nodes[i].kind;
        const std::uint32_t v = nodes[i].variant;
        if (kind == 0 && (v == 4 || v == 5)) {
            plan[count++] = {EKind::Mix, true, i};
        } else if (kind == 0 && (all || v == 1 || v == 3 || v == 7)) {
            plan[count++] = {EKind::Mix, false, i};
        } else if ((kind == 6 && (all || v == 1)) ||
                   ((kind == 2 || kind == 5) && (all || v == 1 || v == 3))) {
            plan[count++] = {EKind::Dynamics, false, i};
        } else if (kind == 7 && (all || (systemFlags & 0x1000u) != 0 || v == 1)) {
            plan[count++] = {EKind::Master, (systemFlags & 0x2000u) != 0, i};
        } else {
            continue;
        }
        captures += plan[count - 1].capture ? 1 : 0;
    }
    if (count == 0) {
        return kQHSLOk;
    }
    // The monitors in the order mix, dynamics, master, then the capture buffers.
    std::stable_sort(plan, plan + count, [](const SPlan& a, const SPlan& b) { return a.kind < b.kind; });
    const std::size_t monitorBytes = sizeof(SMonitor) * count;
    const std::size_t bytes =
        monitorBytes + 8 + static_cast<std::size_t>(captures) * kCaptureBuffers * kCaptureBytes;
    QHSLResult result = kQHSLOk;
    void* block = heap->Allocate(static_cast<std::uint32_t>(bytes), 8, true, &result);
    if (block == nullptr) {
        return result != kQHSLOk ? result : kQHSLOutOfMemory;
    }
    m_block = block;
    m_heap = heap;
    m_monitors = static_cast<SMonitor*>(block);
    auto* buffers =
        reinterpret_cast<float*>(static_cast<std::uint8_t*>(block) + ((monitorBytes + 7) & ~std::size_t{7}));
    for (std::uint32_t i = 0; i < count; ++i) {
        SMonitor* monitor = new (&m_monitors[i]) SMonitor();
        monitor->kind = plan[i].kind;
        monitor->nodeIndex = plan[i].node;
        monitor->nodeId = ids[plan[i].node];
        monitor->layoutChannels = static_cast<std::uint32_t>(desc.channels);
        monitor->current = &monitor->records[0];
        monitor->spare.store(&monitor->records[1], std::memory_order_release);
        if (plan[i].capture) {
            monitor->capture = true;
            for (std::uint32_t b = 0; b < kCaptureBuffers; ++b) {
                monitor->buffers[b] = buffers;
                buffers += kCaptureBytes / sizeof(float);
            }
            monitor->free.store(kCaptureBuffers, std::memory_order_release);
        }
        ++m_monitorCount;
    }
    return kQHSLOk;
}

void CQHSLOutputMonitor::DestroyMonitors() {
    for (std::uint32_t i = 0; i < m_monitorCount; ++i) {
        m_monitors[i].~SMonitor();
    }
    m_monitorCount = 0;
    m_monitors = nullptr;
    if (m_block != nullptr) {
        m_heap->Free(m_block);
        m_block = nullptr;
    }
}

std::uint32_t CQHSLOutputMonitor::MonitorCount(EKind kind) const {
    return static_cast<std::uint32_t>(std::count_if(m_monitors, m_monitors + m_monitorCount,
                                                    [kind](const SMonitor& m) { return m.kind == kind; }));
}

void CQHSLOutputMonitor::Capture(SMonitor& monitor, CQHSLBusVoice* bus, std::uint32_t id,
                                 std::uint32_t capacity) {
    if (monitor.free.load(std::memory_order_acquire) == 0) {
        ++monitor.missed;
        m_blockDropped.store(true, std::memory_order_release);
        return;
    }
    while (monitor.free.load(std::memory_order_acquire) > 0) {
        const std::uint32_t at = monitor.fill;
        struct {
            QHSLParameterBlock header;
            QHSLCaptureReadPayload payload;
        } block{{id, sizeof block, nullptr}, {0, 0, monitor.buffers[at], capacity}};
        if (bus->ReadStatus(&block.header) != kQHSLOk || block.payload.channels == 0) {
            return;
        }
        monitor.channels[at] = block.payload.channels;
        monitor.frames[at] = block.payload.frames;
        monitor.missedBefore[at] = monitor.missed;
        monitor.missed = 0;
        monitor.fill = (at + 1) % kCaptureBuffers;
        monitor.free.fetch_sub(1, std::memory_order_acq_rel);
    }
}

bool CQHSLOutputMonitor::UpdateOne(SMonitor& monitor, CQHSLMixerGraph* graph, std::uint32_t frames,
                                   std::uint32_t blockFrames) {
    CQHSLBusVoice* bus = nullptr;
    if (graph->GetBus(monitor.nodeIndex, &bus) != kQHSLOk || bus == nullptr) {
        return false;
    }
    SRecord& record = *monitor.current;
    SBlock block;
    switch (monitor.kind) {
    case EKind::Mix: {
        const bool read = ReadBlock(bus, kQHSLBlockGainOrSnapshot, 80, &block);
        record.frames += frames;
        for (int i = 0; i < 8; ++i) {
            const float peak = read ? block.payload[i] : 0.0f;
            const float rms = read ? block.payload[8 + i] : 0.0f;
            record.peak[i] = std::max(record.peak[i], peak);
            record.energy[i] = rms * rms * static_cast<float>(frames);
        }
        if (monitor.capture) {
            Capture(monitor, bus, kQHSLBlockFilterOrCapture, bus->GetChannels() * blockFrames * 4);
        }
        return true;
    }
    case EKind::Dynamics:
        if (!ReadBlock(bus, kQHSLBlockCompressor, 56, &block)) {
            return false;
        }
        record.frames += frames;
        for (int i = 0; i < 8; ++i) {
            record.peak[i] = std::max(record.peak[i], block.payload[i]);
        }
        record.gain = block.payload[8];
        return true;
    case EKind::Master: {
        const bool read = ReadBlock(bus, kQHSLBlockUserOrMeter, 80, &block);
        record.frames += frames;
        for (int i = 0; i < 8; ++i) {
            record.peak[i] = std::max(record.peak[i], read ? block.payload[i] : 0.0f);
        }
        if (monitor.capture) {
            Capture(monitor, bus, kQHSLBlockReverbOrCapture, kCaptureBytes);
        }
        return true;
    }
    }
    return false;
}

void CQHSLOutputMonitor::Update(CQHSLMixerGraph* graph, std::uint32_t blocks) {
    if (graph == nullptr) {
        return;
    }
    struct {
        QHSLPropertyRecord header;
        std::int32_t format[2];
    } record{{kQHSLPropertyPassStart, sizeof record, nullptr}, {48000, 480}};
    graph->GetFormat(&record.header);
    const auto blockFrames = static_cast<std::uint32_t>(record.format[0]) / 100;
    for (std::uint32_t i = 0; i < m_monitorCount; ++i) {
        SMonitor& monitor = m_monitors[i];
        if (!UpdateOne(monitor, graph, blocks * blockFrames, blockFrames)) {
            continue;
        }
        // Publish: the current record goes ready once a spare can take its place.
        SRecord* spare = monitor.spare.exchange(nullptr, std::memory_order_acq_rel);
        if (spare != nullptr) {
            SRecord* empty = nullptr;
            monitor.ready.compare_exchange_strong(empty, monitor.current, std::memory_order_acq_rel);
            monitor.current = spare;
        }
    }
}

void CQHSLOutputMonitor::Deliver(SMonitor& monitor, IQHSLMonitor* host) {
    while (monitor.capture && monitor.free.load(std::memory_order_acquire) < kCaptureBuffers) {
        const std::uint32_t at = monitor.delivery;
        if (host != nullptr) {
            host->ReportCapture(monitor.nodeId, monitor.missedBefore[at] != 0 ? 0x1008u : 8u,
                                monitor.channels[at], monitor.frames[at], monitor.buffers[at]);
        }
        monitor.delivery = (at + 1) % kCaptureBuffers;
        monitor.free.fetch_add(1, std::memory_order_acq_rel);
    }
}

void CQHSLOutputMonitor::HandOver(IQHSLMonitor* host) {
    for (std::uint32_t i = 0; i < m_monitorCount; ++i) {
        SMonitor& monitor = m_monitors[i];
        SRecord* record = monitor.ready.exchange(nullptr, std::memory_order_acq_rel);
        if (record == nullptr) {
            continue;
        }
        Deliver(monitor, host);
        if (host != nullptr) {
            if (monitor.kind == EKind::Dynamics) {
                host->ReportCompressor(monitor.nodeId, monitor.layoutChannels, record->frames, record->peak,
                                       record->gain);
            } else {
                host->ReportMeter(monitor.nodeId, monitor.layoutChannels, record->frames, record->peak,
                                  monitor.kind == EKind::Mix ? record->energy : nullptr);
            }
        }
        *record = SRecord{};
        SRecord* empty = nullptr;
        monitor.spare.compare_exchange_strong(empty, record, std::memory_order_acq_rel);
    }
    QHSLSetEvent(&m_externalSync);
}

QHSLResult CQHSLOutputMonitor::ResetExternalSync() {
    if ((m_flags & 0x2000u) != 0) {
        QHSLResetEvent(&m_externalSync);
    }
    return kQHSLOk;
}

QHSLResult CQHSLOutputMonitor::WaitExternalSync() {
    if ((m_flags & 0x2000u) != 0) {
        QHSLWaitEvent(&m_externalSync, 0);
    }
    return kQHSLOk;
}

QHSLResult CQHSLOutputMonitor::PostBusCallback(QHSLBusCallback function, void* user) {
    SCallback* record = nullptr;
    while ((record = m_spareCallback.exchange(nullptr, std::memory_order_acq_rel)) == nullptr) {
        std::this_thread::yield(); // the reader holds the only free record for a moment
    }
    record->function = function;
    record->user = user;
    if (SCallback* old = m_pending.exchange(record, std::memory_order_acq_rel)) {
        m_spareCallback.store(old, std::memory_order_release);
    }
    return kQHSLOk;
}

bool CQHSLOutputMonitor::ReadBusCallback(QHSLBusCallback* function, void** user) {
    SCallback* record = m_pending.exchange(nullptr, std::memory_order_acq_rel);
    if (record == nullptr) {
        return false;
    }
    const SCallback copy = *record;
    SCallback* empty = nullptr;
    if (!m_pending.compare_exchange_strong(empty, record, std::memory_order_acq_rel)) {
        m_spareCallback.store(record, std::memory_order_release); // a newer one arrived meanwhile
    }
    *function = copy.function;
    *user = copy.user;
    return copy.function != nullptr;
}

QHSLResult CQHSLOutputMonitor::QueryActiveDetectors(CQHSLMixerGraph* graph, std::uint32_t mask,
                                                    std::uint32_t busCount, std::uint32_t* out) {
    std::uint32_t active = 0;
    for (std::uint32_t i = 0; i < std::min(busCount, 32u); ++i) {
        CQHSLBusVoice* bus = nullptr;
        SBlock block;
        if ((mask & (1u << i)) != 0 && graph->GetBus(i, &bus) == kQHSLOk && bus != nullptr &&
            ReadBlock(bus, kQHSLBlockDetector, 24, &block)) {
            std::uint32_t flag = 0;
            std::memcpy(&flag, &block.payload[1], sizeof flag);
            if (flag != 0) {
                active |= 1u << i;
            }
        }
    }
    if (out != nullptr) {
        *out = active;
    }
    return kQHSLOk;
}

void CQHSLOutputMonitor::OnSuspend(CQHSLMixerGraph* graph, IQHSLMonitor* host) {
    if ((m_flags & 0x2000u) == 0 || graph == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < m_monitorCount; ++i) {
        SMonitor& monitor = m_monitors[i];
        if (monitor.kind != EKind::Master) {
            continue;
        }
        Deliver(monitor, host);
        CQHSLBusVoice* bus = nullptr;
        if (graph->GetBus(monitor.nodeIndex, &bus) != kQHSLOk || bus == nullptr) {
            continue;
        }
        for (;;) {
            struct {
                QHSLParameterBlock header;
                QHSLCaptureReadPayload payload;
            } block{{kQHSLBlockReverbOrCapture, sizeof block, nullptr}, {0, 0, nullptr, 0}};
            if (bus->ReadStatus(&block.header) != kQHSLOk || block.payload.channels == 0) {
                break;
            }
        }
    }
}

} // namespace qhgl
