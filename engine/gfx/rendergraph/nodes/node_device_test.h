// Test fixture of the node kinds that record on the recording device: a started device, an engine with named
// render-target objects behind a test object access, and parameter lists made of stored values.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/render_graph_node.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "testing/gfx/device_test.h"
#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl::test {

using qhgl::u32;
namespace dl = qhgl::dl;
namespace t = qhgl::test;

// Render-target objects of the test: each named object has one surface.
class CTestObjectAccess final : public IRenderGraphObjectAccess {
public:
    std::uint32_t GetSurfaceCount(CObject* object) override {
        return m_surfaces.count(object) != 0 ? 1u : 0u;
    }
    qhgl::CRenderTarget* GetSurface(CEngine*, CRenderGraphRenderer*, CObject* object, std::uint32_t index,
                                    float scale) override {
        m_lastScale = scale;
        const auto found = m_surfaces.find(object);
        return found != m_surfaces.end() && index == 0 ? found->second : nullptr;
    }
    const qhgl::S_TEXTURE* GetTexture(CEngine*, CObject* object, std::uint32_t,
                                      CRenderGraphFrameContext*) override {
        const auto found = m_textures.find(object);
        return found != m_textures.end() ? found->second : nullptr;
    }
    bool IsRenderTargetTexture(CObject* object) override { return m_surfaces.count(object) != 0; }
    qhgl::CShader* GetShader(CObject* object) override {
        const auto found = m_shaders.find(object);
        return found != m_shaders.end() ? found->second : nullptr;
    }
    qhgl::CTexture* GetDeviceTexture(CObject* object) override {
        const auto found = m_deviceTextures.find(object);
        return found != m_deviceTextures.end() ? found->second : nullptr;
    }
    bool GetRenderState(CObject* object, std::uint32_t* kind, std::uint64_t* word) override {
        const auto found = m_states.find(object);
        if (found == m_states.end())
            return false;
        *kind = found->second.first;
        *word = found->second.second;
        return true;
    }
    std::map<CObject*, qhgl::CRenderTarget*> m_surfaces;
    std::map<CObject*, const qhgl::S_TEXTURE*> m_textures;
    std::map<CObject*, qhgl::CTexture*> m_deviceTextures;
    std::map<CObject*, qhgl::CShader*> m_shaders;
    std::map<CObject*, std::pair<std::uint32_t, std::uint64_t>> m_states;
    float m_lastScale = 0.0f;
};

// Parameter lists made of stored values, as a graph file's node record gives them.
class CParameters {
public:
    explicit CParameters(std::vector<t::S_STORED_VALUE> values) : m_values(std::move(values)) {
        for (const t::S_STORED_VALUE& value : m_values) {
            m_records.push_back(S_PARAMETER_RECORD{value.typeCode, value.nameHash, nullptr, 0,
                                                   value.bytes.empty() ? nullptr : value.bytes.data()});
        }
    }
    const CParameterList* List() {
        m_list = CParameterList{static_cast<std::uint32_t>(m_records.size()), m_records.data()};
        return &m_list;
    }

private:
    std::vector<t::S_STORED_VALUE> m_values;
    std::vector<S_PARAMETER_RECORD> m_records;
    CParameterList m_list;
};

inline t::S_STORED_VALUE Hashes(const char* name, std::vector<std::uint32_t> values) {
    values.resize(8);
    return t::U32Array(name, values);
}

class NodeDeviceTest : public t::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_engine.Open(std::filesystem::path(::testing::TempDir()) /
                                      ("rgraph_scene_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()),
                                  {}));
        m_renderer.SetDevice(m_device);
        m_renderer.SetObjectAccess(&m_access);
        m_engine.Engine().SetRenderer(&m_renderer);
        m_base = m_device->CreateRenderTargetTexture(1920, 1080, 0, 0, 0, false, false);
        for (int i = 0; i < 2; ++i) {
            m_colour[i] = m_device->CreateRenderTargetTexture(960, 540, 0, 0, 0, false, false);
            m_access.m_surfaces[m_engine.AddNamedObject(kColour[i])] = m_colour[i];
        }
        m_depth = m_device->CreateRenderTargetTexture(960, 540, 5, 0, 0, true, false);
        ASSERT_NE(m_depth, nullptr);
        m_access.m_surfaces[m_engine.AddNamedObject(kDepth)] = m_depth;
        ASSERT_NE(m_engine.AddNamedObject(kCurrent, true), nullptr);
        ASSERT_TRUE(m_device->PushRenderTargets(&m_base, 1, true, 0, 0));
        m_context.ViewSlots[0] = &m_view;
    }
    void TearDown() override {
        for (CRenderGraphNode* node : m_nodes) {
            CRenderGraphNodeTypeInfo::DestroyNode(&m_engine.Engine(), node);
        }
        m_engine.Close();
        m_renderer.ReleaseDeviceObjects();
        if (m_device) {
            while (m_device->m_renderTargetTopIndex >= 0)
                m_device->PopRenderTargets(0);
            m_device->ReleaseDeviceObjects();
        }
        for (qhgl::CRenderTarget* target : {m_base, m_colour[0], m_colour[1], m_depth})
            if (target)
                target->Release();
        DeviceTest::TearDown();
    }
    template <class Info> CRenderGraphNode* Make(std::vector<t::S_STORED_VALUE> values) {
        Info info;
        CParameters parameters(std::move(values));
        CRenderGraphNode* node = info.CreateRenderNode(&m_engine.Engine(), parameters.List());
        if (node != nullptr)
            m_nodes.push_back(node);
        return node;
    }
    bool Run(CRenderGraphNode* node) { return node->Execute(&m_engine.Engine(), 1, &m_context); }
    std::vector<std::vector<u32>> Commands(const u32* from) const {
        std::vector<std::vector<u32>> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = from; p < end;) {
            const u32 size = qhgl::GetCommandSize(p, end);
            if (size == 0)
                break;
            out.emplace_back(p, p + size);
            p += size;
        }
        return out;
    }

    static constexpr std::uint32_t kColour[2] = {0xC0100001u, 0xC0100002u};
    static constexpr std::uint32_t kDepth = 0xD0100001u;
    static constexpr std::uint32_t kCurrent = 0xCC000001u;
    t::CRenderGraphEngine m_engine;
    CTestObjectAccess m_access;
    CRenderGraphRenderer m_renderer;
    t::CTestRenderGraphView m_view;
    CRenderGraphFrameContext m_context;
    qhgl::CRenderTarget* m_base = nullptr;
    qhgl::CRenderTarget* m_colour[2] = {};
    qhgl::CRenderTarget* m_depth = nullptr;
    std::vector<CRenderGraphNode*> m_nodes;
};

} // namespace wexo::impl_qhgl::test
