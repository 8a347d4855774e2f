// The asset-stage loader host function and the engine's stage stack as its default.
#include "engine/script/scenehost/asset_stage_loader.h"

#include <atomic>

#include "engine/framework/engine.h"
#include "engine/script/scenehost/scene_host_call.h"

namespace wexo {

namespace impl_qhgl {

namespace {
std::atomic<IAssetStageServices*> g_assetStageServices{nullptr};
} // namespace

void SetAssetStageServices(IAssetStageServices* services) {
    g_assetStageServices.store(services, std::memory_order_release);
}

bool IAssetStageServices::PushStage(CWorkerContext* context, CEngine* engine, std::uint32_t hash) {
    return IsSuccess(engine->PushStage(context, hash));
}

void IAssetStageServices::WaitStagesReady(CWorkerContext* context, CEngine* engine) {
    engine->WaitStagesReady(context);
}

void IAssetStageServices::PopStage(CWorkerContext* context, CEngine* engine) {
    engine->PopStage(context);
}

} // namespace impl_qhgl

namespace zevra::lw {

namespace {

// Pushes the stages of one call; unless committed, pops every one of them again when it goes.
class CPushedStages {
public:
    CPushedStages(impl_qhgl::IAssetStageServices* services, CWorkerContext* context, CEngine* engine)
        : m_services(services), m_context(context), m_engine(engine) {}
    ~CPushedStages() {
        for (; !m_committed && m_count > 0; --m_count) {
            m_services->PopStage(m_context, m_engine);
        }
    }
    CPushedStages(const CPushedStages&) = delete;
    CPushedStages& operator=(const CPushedStages&) = delete;
    bool Push(std::uint32_t hash) {
        if (!m_services->PushStage(m_context, m_engine, hash)) {
            return false;
        }
        ++m_count;
        m_services->WaitStagesReady(m_context, m_engine);
        return true;
    }
    void Commit() { m_committed = true; }

private:
    impl_qhgl::IAssetStageServices* m_services;
    CWorkerContext* m_context;
    CEngine* m_engine;
    std::uint32_t m_count = 0;
    bool m_committed = false;
};

} // namespace

std::uint16_t loadAssetStageByHash(zop::CHostCallContext* context) {
    impl_qhgl::script::CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::IAssetStageServices* services =
        impl_qhgl::g_assetStageServices.load(std::memory_order_acquire);
    if (call.ArgumentCount() != 1 || services == nullptr) {
        return call.Push(0);
    }
    CEngine* engine = call.Engine();
    const impl_qhgl::script::CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)));
    impl_qhgl::S_ASSET_STAGE_DESCRIPTOR descriptor;
    if (named.Get() == nullptr || !services->GetStageDescriptor(engine, named.Get(), &descriptor)) {
        return call.Push(0);
    }
    CPushedStages stages(services, call.Worker(), engine);
    for (std::uint32_t i = 0; i < descriptor.count; ++i) {
        if (!stages.Push(descriptor.hashes[i])) {
            return call.Push(0);
        }
    }
    {
        const impl_qhgl::script::CNamedSceneObject handOver(call, descriptor.handOverHash);
        if (handOver.Get() == nullptr || !services->HandToStageManager(engine, handOver.Get())) {
            return call.Push(0);
        }
    }
    if (descriptor.keyCount != 0 && !stages.Push(services->MapLevelKey(engine, descriptor.keys[0]))) {
        return call.Push(0);
    }
    if (!stages.Push(services->BeginActivation(engine))) {
        return call.Push(0);
    }
    services->CompleteActivation(engine);
    stages.Commit();
    return call.Push(0);
}

} // namespace zevra::lw

} // namespace wexo
