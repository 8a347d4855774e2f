// Starting and stopping the system's output: the graph description, the pool and its graph, the format
// that sets the system's block size, the pass hooks, the sample-voice pool and the monitor.
#include "engine/sound/output/system_output.h"

#include <algorithm>
#include <thread>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/system.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/mixer_graph_pool.h"
#include "engine/sound/output/module_builder.h"
#include "engine/sound/output/output_config.h"
#include "engine/sound/output/sample_voice.h"
#include "engine/sound/output/xaudio2_engine.h"

namespace qhgl {

CQHSLSystemOutput::~CQHSLSystemOutput() {
    Stop();
}

void CQHSLSystemOutput::PassStart(CQHSLMixerGraph*, void* system) {
    CQHSLSystem::RequestCommit(system, 0);
}

void CQHSLSystemOutput::PassEnd(CQHSLMixerGraph*, std::uint32_t, void* system) {
    CQHSLSystem::CountPass(system);
}

void CQHSLSystemOutput::HandOver(void* self, IQHSLMonitor* host) {
    static_cast<CQHSLSystemOutput*>(self)->m_monitor.HandOver(host);
}

void CQHSLSystemOutput::BusCallback(void* self, float*, std::uint32_t, std::uint32_t,
                                    const void* parameters) {
    auto* output = static_cast<CQHSLSystemOutput*>(self);
    QHSLBusCallback function = nullptr;
    void* user = nullptr;
    if (output->m_monitor.ReadBusCallback(&function, &user)) {
        // The bus's id is not known to the tap; the host receives the tap's four values and its user value.
        function(output->m_system, 0, static_cast<const float*>(parameters), user);
    }
}

void CQHSLSystemOutput::Step(void* self, std::uint32_t blocks) {
    static_cast<CQHSLSystemOutput*>(self)->RunUpdateStep(blocks);
}

void CQHSLSystemOutput::RunUpdateStep(std::uint32_t blocks) {
    if (m_graph == nullptr) {
        return;
    }
    m_totalFrames.fetch_add(m_framesPerBlock * blocks, std::memory_order_acq_rel);
    if (m_samplePool != nullptr) {
        m_samplePool->UpdateStates();
    }
    // Raised before the batch is taken, so that a release whose own take finds the slot empty sees it.
    m_batchRunning.store(true, std::memory_order_seq_cst);
    QHSLRunCallbackBatch(m_callbacks, m_graph->GetBusCount(), m_graph, nullptr);
    m_batchRunning.store(false, std::memory_order_release);
    const std::uint32_t routes = m_routeBits.load(std::memory_order_acquire);
    if (routes != 0) {
        m_routeResult.store(QHSLPollRouteBuses(routes, m_graph), std::memory_order_release);
    }
    m_monitor.Update(m_graph, blocks);
    if (m_samplePool != nullptr) {
        m_samplePool->ProcessRequests();
    }
    m_graph->Commit();
}

QHSLResult CQHSLSystemOutput::Start(plat::IAudioSink* sink) {
    if (m_running) {
        return kQHSLAlreadyDone;
    }
    const CQHSLBank* bank = m_system->MainBank();
    const std::uint8_t* image = bank != nullptr ? bank->Image() : nullptr;
    const std::uint32_t imageLength = bank != nullptr ? bank->ImageLength() : 0;
    QHSLMixerGraphDesc desc = QHSLDefaultMixerGraphDesc();
    QHSLBusNodeDesc nodes[kQHSLMaxBuses];
    if (image == nullptr ||
        QHSLReadMixerGraphDesc(m_system->Options(), image, imageLength, &desc, nodes) != kQHSLOk) {
        desc = QHSLDefaultMixerGraphDesc();
    }
    desc.busCallback = &CQHSLSystemOutput::BusCallback;
    desc.busCallbackContext = this;
    QHSLResult result =
        m_monitor.Configure(m_system->Options(), image, imageLength, m_system->MainHeap(), nullptr);
    const std::int32_t poolSize = result == kQHSLOk ? CQHSLMixerGraphPool::QuerySize(desc) : result;
    if (poolSize < 0) {
        Stop();
        return poolSize;
    }
    m_poolBlock = m_system->AllocateMainBlock(static_cast<std::uint32_t>(poolSize), 8, true);
    if (m_poolBlock == nullptr) {
        Stop();
        return kQHSLOutOfMemory;
    }
    result =
        CQHSLMixerGraphPool::Create(desc, sink, m_poolBlock, static_cast<std::uint32_t>(poolSize), &m_pool);
    if (result == kQHSLOk) {
        result = m_pool->AcquireGraph(&m_graph);
    }
    if (result != kQHSLOk) {
        Stop();
        return result;
    }
    struct {
        QHSLPropertyRecord header;
        std::int32_t format[2];
    } format{{kQHSLPropertyPassStart, sizeof format, nullptr}, {}};
    m_graph->GetFormat(&format.header);
    m_system->SetOutputSampleRate(static_cast<std::uint32_t>(format.format[0]));
    m_system->SetFramesPerBlock(static_cast<std::uint32_t>(format.format[1]));
    m_framesPerBlock = static_cast<std::uint32_t>(format.format[1]);
    struct SHook {
        QHSLPropertyRecord header;
        void* function;
        void* context;
    };
    SHook end{{kQHSLPropertyPassEnd, sizeof(SHook), nullptr},
              reinterpret_cast<void*>(&CQHSLSystemOutput::PassEnd),
              m_system};
    SHook start{{kQHSLPropertyPassStart, sizeof(SHook), &end.header},
                reinterpret_cast<void*>(&CQHSLSystemOutput::PassStart),
                m_system};
    m_graph->SetHooks(&start.header);
    QHSLSampleVoicePoolDesc sample{};
    if (image != nullptr && QHSLReadSampleVoicePoolDesc(image, imageLength, &sample) == kQHSLOk) {
        sample.graph = m_graph;
        const std::int32_t size = CQHSLSampleVoicePool::QuerySize(sample);
        if (size > 0) {
            m_sampleBlock = m_system->AllocateMainBlock(static_cast<std::uint32_t>(size), 8, true);
            result = m_sampleBlock == nullptr
                         ? kQHSLOutOfMemory
                         : CQHSLSampleVoicePool::Create(sample, m_sampleBlock,
                                                        static_cast<std::uint32_t>(size), &m_samplePool);
            if (result != kQHSLOk) {
                Stop();
                return result;
            }
        }
    }
    m_system->SetPassStartHook(&CQHSLSystemOutput::HandOver, this);
    // Modules built while this output runs get ramp tasks for its buses; the builder keeps no state.
    static CQHSLModuleBuilder builder;
    m_system->SetModuleBuilder(&builder);
    m_system->SetStepHook(&CQHSLSystemOutput::Step, this);
    m_batchCapacity = std::min(m_graph->GetBusCount(), kQHSLMaxBuses);
    m_callbacks.Seed(m_batchBuffer);
    m_system->SetStepBatch(&m_stepBatch);
    m_graph->Start();
    m_system->SetRenderPacing(&m_pacing);
    m_system->MarkSuspended(false); // the high level runs again over an output
    m_system->SetOutputRunning(true);
    m_running = true;
    m_system->NotifyOutputStarted();
    return kQHSLOk;
}

QHSLResult CQHSLSystemOutput::Stop() {
    const bool wasRunning = m_running;
    m_running = false;
    m_system->SetOutputRunning(false);
    m_system->SetModuleBuilder(nullptr);
    m_system->SetStepBatch(nullptr);         // waits for a pass that fills the batch
    m_system->SetRenderPacing(nullptr);      // waits for a block rendered by hand; ends that rendering
    m_system->SetStepHook(nullptr, nullptr); // waits for a step that runs
    m_system->SetPassStartHook(nullptr, nullptr);
    m_system->SetOutputSampleRate(0);
    if (m_graph != nullptr) {
        m_graph->Stop();
    }
    if (m_samplePool != nullptr) {
        CQHSLSampleVoicePool::Destroy(m_samplePool, nullptr);
        m_samplePool = nullptr;
    }
    if (m_sampleBlock != nullptr) {
        m_system->FreeMainBlock(m_sampleBlock);
        m_sampleBlock = nullptr;
    }
    if (m_graph != nullptr) {
        m_pool->ReleaseGraph(m_graph);
        m_graph = nullptr;
    }
    if (m_pool != nullptr) {
        CQHSLMixerGraphPool::Destroy(m_pool, nullptr);
        m_pool = nullptr;
    }
    if (m_poolBlock != nullptr) {
        m_system->FreeMainBlock(m_poolBlock);
        m_poolBlock = nullptr;
    }
    m_monitor.DestroyMonitors();
    if (wasRunning) {
        m_system->NotifyOutputStopped();
    }
    return kQHSLOk;
}

QHSLStepCallback* CQHSLSystemOutput::CStepBatch::TakeFreeBatch(std::uint32_t* capacity) {
    *capacity = m_owner->m_batchCapacity;
    return m_owner->m_callbacks.TakeFree();
}

void CQHSLSystemOutput::CStepBatch::ReturnBatch(QHSLStepCallback* batch, bool filled) {
    if (filled) {
        // Only into an empty filled slot: a batch the mixer has not run yet stays where it is.
        if (!m_owner->m_callbacks.PublishIfEmpty(batch)) {
            m_owner->m_callbacks.GiveBack(batch);
        }
    } else {
        m_owner->m_callbacks.GiveBack(batch);
    }
}

void CQHSLSystemOutput::CStepBatch::Withdraw(bool (*owned)(const void* owner, const void* user),
                                             const void* owner) {
    // The caller holds the bus lock, so the update pass is not filling the batch (a buffer it took before
    // that lock is still empty). The one buffer is then free, filled and unrun, or in the mixer's run.
    QHSLStepCallback* batch = m_owner->m_callbacks.TakeFilled();
    if (batch != nullptr) {
        std::uint32_t kept = 0;
        const std::uint32_t capacity = m_owner->m_batchCapacity;
        for (std::uint32_t i = 0; i < capacity && batch[i].user != nullptr; ++i) {
            if (!owned(owner, batch[i].user)) {
                batch[kept++] = batch[i];
            }
        }
        for (std::uint32_t i = kept; i < capacity && batch[i].user != nullptr; ++i) {
            batch[i] = {nullptr, nullptr};
        }
        if (kept == 0 || !m_owner->m_callbacks.PublishIfEmpty(batch)) {
            m_owner->m_callbacks.GiveBack(batch);
        }
        return;
    }
    // The mixer's flag went up before its take; when that take came first, the exchange orders the flag
    // before this load. The run holds no lock of the caller's, so this wait ends.
    while (m_owner->m_batchRunning.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
}

QHSLResult CQHSLSystemOutput::CPacing::HaltPacing() {
    CQHSLMixerGraph* graph = m_owner->m_graph;
    if (graph == nullptr || graph->Engine() == nullptr) {
        return kQHSLNoOutput;
    }
    graph->Engine()->StopProcessing();
    return kQHSLOk;
}

void CQHSLSystemOutput::CPacing::ResumePacing() {
    CQHSLMixerGraph* graph = m_owner->m_graph;
    if (graph != nullptr && graph->Engine() != nullptr) {
        graph->Engine()->StartProcessing();
    }
}

QHSLResult CQHSLSystemOutput::CPacing::RenderBlockByHand() {
    CQHSLMixerGraph* graph = m_owner->m_graph;
    return graph != nullptr && graph->Engine() != nullptr ? graph->Engine()->RenderPassByHand()
                                                          : kQHSLNoOutput;
}

bool CQHSLSystemOutput::CPacing::IsOutputLost() {
    CQHSLMixerGraph* graph = m_owner->m_graph;
    return graph == nullptr || graph->Engine() == nullptr || graph->Engine()->IsDeviceLost();
}

} // namespace qhgl
