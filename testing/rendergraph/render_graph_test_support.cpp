// Test support for render graphs.
#include "testing/rendergraph/render_graph_test_support.h"

#include "engine/framework/resource_analyzer.h"
#include "engine/gfx/rendergraph/render_node_registration.h"
#include "platform/kernel/clock.h"
#include "testing/resource/naming_layer_test_support.h"

namespace qhgl::test {

bool CLoggingRenderGraphRenderer::BeginRenderNode(wexo::CEngine* engine, std::uint32_t frameNumber,
                                                  wexo::impl_qhgl::CRenderGraphFrameContext* context) {
    if (m_refuseFrames) {
        return false;
    }
    m_log.push_back("begin-frame");
    return CRenderGraphRenderer::BeginRenderNode(engine, frameNumber, context);
}

void CLoggingRenderGraphRenderer::EndRenderNode(wexo::CEngine* engine, std::uint32_t frameNumber,
                                                std::uint32_t workCount,
                                                wexo::impl_qhgl::CRenderGraphFrameContext* context) {
    m_lastWorkCount = workCount;
    m_log.push_back("end-frame");
    CRenderGraphRenderer::EndRenderNode(engine, frameNumber, workCount, context);
}

void CLoggingRenderGraphRenderer::Present(wexo::CEngine*, std::uint32_t,
                                          wexo::impl_qhgl::CRenderGraphFrameContext*, bool) {
    m_log.push_back("present");
}

bool CTestRenderGraphView::GetRegisteredLight(std::uint32_t index, std::uint32_t* mask,
                                              float (&lighting)[10]) const {
    if (index >= m_lights.size()) {
        return false;
    }
    *mask = m_lights[index].mask;
    std::copy(m_lights[index].lighting, m_lights[index].lighting + 10, lighting);
    return m_lights[index].valid;
}

bool CRenderGraphEngine::Open(const std::filesystem::path& folder,
                              const std::map<std::uint32_t, Bytes>& files,
                              bool (*registerMore)(wexo::CEngine& engine)) {
    m_folder = folder;
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    S_DATABASE package;
    for (const auto& [key, bytes] : files) {
        S_RESOURCE resource;
        resource.key = key;
        resource.typeHash = wexo::internal::kRenderGraphFileHash;
        resource.plain = bytes;
        package.resources.push_back(resource);
    }
    const std::string path = (m_folder / "graphs.rdb").string();
    if (!WriteDatabase(path, package)) {
        return false;
    }
    m_engine = std::make_unique<wexo::CEngine>(
        wexo::S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0});
    wexo::CEngine& engine = *m_engine;
    if (!wexo::IsSuccess(engine.BeginTypeRegistration(96))) {
        return false;
    }
    bool ok = true;
    for (wexo::ITypeInfo* info : std::initializer_list<wexo::ITypeInfo*>{
             &m_root, &m_renderNode, &m_renderFile, &m_renderGraph, &m_scene, &m_empty, &m_currentColor}) {
        ok = ok && wexo::IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info));
    }
    ok = ok && wexo::IsSuccess(wexo::impl_qhgl::RegisterRenderNodeKinds(&engine, nullptr));
    ok = ok && (registerMore == nullptr || registerMore(engine));
    engine.EndTypeRegistration();
    return ok && wexo::IsSuccess(engine.BeginResourceInformation(1, nullptr, nullptr, 0)) &&
           wexo::IsSuccess(engine.AddResourceDatabase(path.c_str(), 0, 2)) &&
           engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr) &&
           wexo::test_support::PushNamingLayer(engine);
}

void CRenderGraphEngine::Close() {
    if (m_engine != nullptr) {
        m_engine->SetRenderer(nullptr);
        m_engine->Shutdown();
        m_engine.reset();
        std::filesystem::remove_all(m_folder);
    }
}

wexo::CObject* CRenderGraphEngine::BuildGraph(std::uint32_t key) {
    wexo::CObject* object = m_engine->CreateObjectWithValue(nullptr, key, &m_renderGraph);
    for (int i = 0;
         object != nullptr && i < 20000 && !wexo::IsSuccess(object->Build(nullptr, m_engine.get())); ++i) {
        plat::Sleep(1);
    }
    return object;
}

wexo::CObject* CRenderGraphEngine::AddNamedObject(std::uint32_t nameHash, bool currentColor) {
    wexo::IObjectTypeInfo* kind =
        currentColor ? static_cast<wexo::IObjectTypeInfo*>(&m_currentColor) : &m_empty;
    wexo::CObject* object = m_engine->CreateObject(nullptr, kind, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    const bool named = m_engine->AcquireObjectFromRoot(nullptr, object, nullptr, nameHash) != nullptr;
    object->Release(nullptr, m_engine.get());
    return named ? object : nullptr; // the name keeps it alive
}

} // namespace qhgl::test
