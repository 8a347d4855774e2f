// The system's output side as one object: built from the main bank's output configuration (or the default
// description) over the host's sink, it owns the mixer graph pool with the graph it lends, the sample-voice
// pool and the output monitor, installs the pass hooks that pace the system's mixer thread and tells the
// output listeners when it starts and stops.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/render_pacing.h"
#include "engine/sound/core/result.h"
#include "engine/sound/output/output_monitor.h"
#include "engine/sound/output/update_step.h"

namespace plat {
class IAudioSink;
}

namespace qhgl {

class CQHSLSystem;
class CQHSLMixerGraph;
class CQHSLMixerGraphPool;
class CQHSLSampleVoicePool;

class CQHSLSystemOutput {
public:
    explicit CQHSLSystemOutput(CQHSLSystem* system) : m_system(system) {}
    ~CQHSLSystemOutput();
    CQHSLSystemOutput(const CQHSLSystemOutput&) = delete;
    CQHSLSystemOutput& operator=(const CQHSLSystemOutput&) = delete;

    // Builds and starts the output; on any failure what was built is released and the failure returned
    // (-51 when the main heap has no room). -16 when started already.
    QHSLResult Start(plat::IAudioSink* sink);
    // Stops and releases everything; the listeners hear of it. 0 also when nothing ran.
    QHSLResult Stop();

    CQHSLMixerGraph* Graph() const { return m_graph; }
    CQHSLSampleVoicePool* SamplePool() const { return m_samplePool; }
    CQHSLOutputMonitor& Monitor() { return m_monitor; }
    // One mixer step over `blocks` update blocks (the mixer thread runs it while the output runs): the
    // voices' states, the callback batch, the polled detector buses, the output monitor, the voices'
    // requests and the graph's commit.
    void RunUpdateStep(std::uint32_t blocks);
    // The host's callback batch (one entry per bus at most) and the buses whose detector status is polled.
    CQHSLExchange<QHSLStepCallback>& Callbacks() { return m_callbacks; }
    void SetRouteBits(std::uint32_t bits) { m_routeBits.store(bits, std::memory_order_release); }
    std::uint32_t RouteResult() const { return m_routeResult.load(std::memory_order_acquire); }
    std::uint32_t TotalFrames() const { return m_totalFrames.load(std::memory_order_acquire); }

private:
    static void Step(void* self, std::uint32_t blocks);
    static void PassStart(CQHSLMixerGraph* graph, void* system);
    static void PassEnd(CQHSLMixerGraph* graph, std::uint32_t, void* system);
    static void HandOver(void* monitor, IQHSLMonitor* host);
    static void BusCallback(void* self, float* samples, std::uint32_t channels, std::uint32_t frames,
                            const void* parameters);

    // The graph's engine paced by hand while the host renders block by block.
    class CPacing final : public IQHSLRenderPacing {
    public:
        explicit CPacing(CQHSLSystemOutput* owner) : m_owner(owner) {}
        QHSLResult HaltPacing() override;
        void ResumePacing() override;
        QHSLResult RenderBlockByHand() override;
        bool IsOutputLost() override;

    private:
        CQHSLSystemOutput* m_owner;
    };
    CPacing m_pacing{this};

    // The callback batch as the update pass fills it with the modules' work items.
    class CStepBatch final : public IQHSLStepBatch {
    public:
        explicit CStepBatch(CQHSLSystemOutput* owner) : m_owner(owner) {}
        QHSLStepCallback* TakeFreeBatch(std::uint32_t* capacity) override;
        void ReturnBatch(QHSLStepCallback* batch, bool filled) override;
        void Withdraw(bool (*owned)(const void* owner, const void* user), const void* owner) override;

    private:
        CQHSLSystemOutput* m_owner;
    };
    CStepBatch m_stepBatch{this};

    CQHSLSystem* m_system;
    void* m_poolBlock = nullptr;
    CQHSLMixerGraphPool* m_pool = nullptr;
    CQHSLMixerGraph* m_graph = nullptr;
    void* m_sampleBlock = nullptr;
    CQHSLSampleVoicePool* m_samplePool = nullptr;
    CQHSLOutputMonitor m_monitor;
    bool m_running = false;
    std::uint32_t m_framesPerBlock = 0;
    std::atomic<std::uint32_t> m_totalFrames{0};
    CQHSLExchange<QHSLStepCallback> m_callbacks;
    // The one batch buffer, one entry per bus; it circulates between the exchange's two slots.
    QHSLStepCallback m_batchBuffer[16] = {};
    std::uint32_t m_batchCapacity = 0;
    // Set by the mixer's step around its run of the batch; a release that finds no filled batch waits for
    // it to clear.
    std::atomic<bool> m_batchRunning{false};
    std::atomic<std::uint32_t> m_routeBits{0};
    std::atomic<std::uint32_t> m_routeResult{0};
};

} // namespace qhgl
