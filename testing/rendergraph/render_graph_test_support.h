// Test support for render graphs: a renderer that logs what the nodes ask of it, a view with settable
// answers, and an engine that loads render-graph files through the resource path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/scene_database.h"
#include "engine/gfx/rendergraph/render_graph_context.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace qhgl::test {

// Logs device and marker operations as short texts ("begin2d", "marker:Name", "event:Text", "end-event").
class CLoggingRenderGraphRenderer : public wexo::impl_qhgl::CRenderGraphRenderer {
public:
    bool BeginRenderNode(wexo::CEngine* engine, std::uint32_t frameNumber,
                         wexo::impl_qhgl::CRenderGraphFrameContext* context) override;
    void EndRenderNode(wexo::CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                       wexo::impl_qhgl::CRenderGraphFrameContext* context) override;
    void Present(wexo::CEngine* engine, std::uint32_t frameNumber,
                 wexo::impl_qhgl::CRenderGraphFrameContext* context, bool present) override;
    void BeginProfileMarker(const char* name) override { m_log.push_back(std::string("marker:") + name); }
    void EndProfileMarker() override { m_log.push_back("end-marker"); }
    void OnWorkBatch() override { ++m_batches; }
    void BeginDeviceProfileEvent(const char* text) override { m_log.push_back(std::string("event:") + text); }
    void EndDeviceProfileEvent() override { m_log.push_back("end-event"); }
    void ApplyRasterStateWord(std::uint64_t word) override { m_rasterWords.push_back(word); }
    bool Begin2D() override {
        m_log.push_back("begin2d");
        return true;
    }
    void End2D() override { m_log.push_back("end2d"); }

    std::vector<std::string> m_log;
    std::vector<std::uint64_t> m_rasterWords;
    bool m_refuseFrames = false;
    std::uint32_t m_batches = 0;
    std::uint32_t m_lastWorkCount = 0;
};

// A view whose answers a test sets.
class CTestRenderGraphView : public wexo::impl_qhgl::IRenderGraphView {
public:
    struct S_LIGHT {
        std::uint32_t mask;
        float lighting[10];
        bool valid;
    };
    float GetCameraParameter(std::uint32_t nameHash) const override {
        const auto found = m_parameters.find(nameHash);
        return found != m_parameters.end() ? found->second : 0.0f;
    }
    float GetEdgeParameter(std::uint32_t index) const override { return index < 2 ? m_edges[index] : 0.0f; }
    bool IsOrthographic() const override { return m_orthographic; }
    std::uint32_t GetLightMask() const override { return m_lightMask; }
    std::int32_t LoadRegisteredLightCountWord() const override { return m_countWord; }
    std::uint32_t GetRegisteredLightCapacity() const override {
        return static_cast<std::uint32_t>(m_lights.size());
    }
    bool GetRegisteredLight(std::uint32_t index, std::uint32_t* mask, float (&lighting)[10]) const override;
    bool GetVisibilityResultState(std::uint32_t* state) const override {
        *state = m_visibilityState;
        return m_hasVisibility;
    }
    float GetTerrainDeformBufferRange() const override { return m_terrainDeformRange; }
    std::uint32_t GetCameraParameterElement(std::uint32_t nameHash, std::uint32_t index) const override {
        const auto found = m_elements.find(nameHash);
        return found != m_elements.end() && index < found->second.size() ? found->second[index] : 0u;
    }

    struct S_LIGHT_ENTRY {
        std::uint32_t kind;
        std::uint32_t groupMask;
        float colours[4][3];
    };
    bool GetLightEntry(std::uint32_t index, std::uint32_t* kind, std::uint32_t* groupMask,
                       float (&colours)[4][3]) const override {
        if (index >= m_entries.size()) {
            return false;
        }
        *kind = m_entries[index].kind;
        *groupMask = m_entries[index].groupMask;
        for (int i = 0; i < 4; ++i) {
            for (int c = 0; c < 3; ++c) {
                colours[i][c] = m_entries[index].colours[i][c];
            }
        }
        return true;
    }
    std::vector<S_LIGHT_ENTRY> m_entries;
    std::map<std::uint32_t, float> m_parameters;
    std::map<std::uint32_t, std::vector<std::uint32_t>> m_elements;
    float m_edges[2] = {};
    bool m_orthographic = false;
    std::uint32_t m_lightMask = 0xFFFFFFFFu;
    std::int32_t m_countWord = 0;
    std::vector<S_LIGHT> m_lights;
    bool m_hasVisibility = false;
    std::uint32_t m_visibilityState = 0;
    float m_terrainDeformRange = 0.0f;
};

class CTestViewSettings final : public wexo::impl_qhgl::IRenderViewSettings {
public:
    std::uint32_t GetFlagWord(std::uint32_t nameHash) const override {
        const auto found = m_words.find(nameHash);
        return found != m_words.end() ? found->second : 0u;
    }
    std::map<std::uint32_t, std::uint32_t> m_words;
};

// An engine with every render-node kind registered, a package of render-graph files and a naming layer;
// graphs are built from the files through the resource path.
class CRenderGraphEngine {
public:
    // `files` maps resource keys to render-graph file bytes; `registerMore` registers further kinds inside
    // the engine's type registration (false fails the opening).
    bool Open(const std::filesystem::path& folder, const std::map<std::uint32_t, Bytes>& files,
              bool (*registerMore)(wexo::CEngine& engine) = nullptr);
    void Close();
    ~CRenderGraphEngine() { Close(); }

    // Builds a "RenderGraph" object of file `key` to completion (null only when it cannot be created).
    wexo::CObject* BuildGraph(std::uint32_t key);
    // A named object of plain kind (it has contents), or of the "CurrentColor" render-resource kind.
    wexo::CObject* AddNamedObject(std::uint32_t nameHash, bool currentColor = false);

    wexo::CEngine& Engine() { return *m_engine; }

private:
    std::filesystem::path m_folder;
    CTestAllocator m_heap;
    CEngineServices m_services;
    wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    wexo::CNullTypeInfo<wexo::TypeHash("TypeInfo::RenderNode"), wexo::kTypeInfoRootHash, 0> m_renderNode{
        "RenderNode", ""};
    wexo::internal::CRenderGraphFileTypeInfo m_renderFile;
    wexo::CGraphObjectTypeInfo m_renderGraph{"RenderGraph", wexo::kRenderGraphHash,
                                             wexo::kRenderGraphFileResourceHashProperty,
                                             "RenderGraphFileResourceHash"};
    wexo::CSceneDatabaseTypeInfo m_scene;
    wexo::CEmptyTypeInfo m_empty{"Empty"};
    wexo::CPlainObjectTypeInfo<0x7db88a91u, wexo::kObjectCategoryHash> m_currentColor{"CurrentColor"};
    std::unique_ptr<wexo::CEngine> m_engine;
};

} // namespace qhgl::test
