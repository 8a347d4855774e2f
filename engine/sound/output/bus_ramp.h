// Bus parameter ramps: a task that moves one bus's effect parameters from the values it reads at its start
// to a bank's target values over a duration, one step per update pass, through work items the mixer step
// runs against the mixer graph.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

class CQHSLMixerGraph;
class CQHSLBusRamp;

// Ramp types by the type hash of the bus-map entry's chunk (word at byte 16).
inline constexpr std::uint32_t kQHSLRampCompressorFilter = 0x0be05866;
inline constexpr std::uint32_t kQHSLRampCompressor = 0xa6a39905;
inline constexpr std::uint32_t kQHSLRampDetector = 0xc28a0b3e;
inline constexpr std::uint32_t kQHSLRampEqualizer = 0x5634f60e;
inline constexpr std::uint32_t kQHSLRampReverbA = 0x5ea216d1;
inline constexpr std::uint32_t kQHSLRampReverbB = 0x30471be3;
inline constexpr std::uint32_t kQHSLRampCallbackTap = 0xd31c2a3a;

// A work item: the mixer step runs function(object, graph).
struct QHSLRampWorkItem {
    CQHSLBusRamp* object;
    void (*function)(void* ramp, CQHSLMixerGraph* graph);
};

class CQHSLBusRamp {
public:
    enum EState : std::uint32_t { Created = 0, Running = 1, Stopped = 2 };

    // Bytes one task needs (alignment included); -54 for an unknown type, -53 for a chunk whose target
    // values lie outside it.
    static std::int32_t QuerySize(const std::uint8_t* entryChunk, std::uint32_t chunkSize);
    // Places a task at storage rounded up to 8 and returns the bytes consumed; with null storage, null in
    // out and the bytes one task needs. -4 for a null out.
    static std::int32_t Create(const std::uint8_t* entryChunk, std::uint32_t chunkSize,
                               std::uint32_t sampleRate, void* owner, std::uint32_t childIndex,
                               std::uint8_t busIndex, float seconds, void* storage, CQHSLBusRamp** out);

    std::uint32_t GetState() const { return m_state; }
    void RequestPause() { m_requested = (m_requested | 1u) & ~2u; }
    void RequestResume() { m_requested = (m_requested | 2u) & ~1u; }
    bool IsPaused() const { return (m_applied & 1u) != 0; }
    void StagePause();
    void ApplyPause();
    std::uint32_t Start();
    // Hands out a start or progress item when one is due; returns the state.
    std::uint32_t Step(std::uint32_t frames, QHSLRampWorkItem* out);
    std::uint32_t Finish();
    void Stop(bool immediate);
    bool IsComplete() const { return m_elapsed >= m_duration; }
    bool HasDuration() const { return m_type == kQHSLRampCallbackTap || m_duration > 0; }
    bool Failed() const { return m_failed; }
    std::uint32_t Duration() const { return m_duration; }
    void* Owner() const { return m_owner; }
    std::uint32_t ChildIndex() const { return m_childIndex; }
    // The current record in the ramp's own order (32-bit values).
    const std::uint32_t* Current() const { return m_current; }
    // Slot 7 of the task table: settling has nothing to do.
    std::uint32_t Settle() { return 0; }

    // The next task of the owning instance.
    CQHSLBusRamp* m_nextTask = nullptr;

    // Work-item functions: the object is the ramp.
    static void RunStart(void* ramp, CQHSLMixerGraph* graph);
    static void RunProgress(void* ramp, CQHSLMixerGraph* graph);
    std::uint8_t BusIndex() const { return m_busIndex; }

private:
    static constexpr std::uint32_t kWords = 20;
    CQHSLBusRamp() = default;
    void Interpolate();
    QHSLResult ReadStartValues(class CQHSLBusVoice* bus);
    QHSLResult ApplyCurrentValues(class CQHSLBusVoice* bus);

    void* m_owner = nullptr;
    std::uint32_t m_childIndex = 0;
    std::uint8_t m_busIndex = 0;
    std::uint32_t m_type = 0;
    std::uint32_t m_state = Created;
    std::uint8_t m_applied = 0;
    std::uint8_t m_requested = 0;
    std::uint8_t m_staged = 0;
    bool m_itemPending = false;
    bool m_started = false;
    bool m_failed = false;
    bool m_complete = false;
    std::uint32_t m_elapsed = 0;
    std::uint32_t m_duration = 0;
    std::uint32_t m_targetBytes = 0;
    std::uint32_t m_start[kWords] = {};
    std::uint32_t m_target[kWords] = {};
    std::uint32_t m_current[kWords] = {};
};

} // namespace qhgl
