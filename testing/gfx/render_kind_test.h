// Test fixture of the render kinds on the recording device: a started device, a renderer on it installed
// on an engine, the kinds a test registers, and objects made from parameter lists that the fixture
// releases (with every device object they queued) before checking for leaks.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/renderer/renderer.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl::test {

// The categories above the texture and render-target kinds: "TypeInfo", "Object", "Render", "Texture" and
// "RenderTarget".
inline bool RegisterTextureCategories(CEngine& engine) {
    constexpr std::uint32_t kRender = TypeHash("TypeInfo::Object::Render");
    constexpr std::uint32_t kTexture = TypeHash("TypeInfo::Object::Render::Texture");
    constexpr std::uint32_t kRenderTarget = TypeHash("TypeInfo::Object::Render::Texture::RenderTarget");
    const S_TYPE_REGISTRATION_STEP steps[] = {
        NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
        NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
        NamedStep(&RegisterCategory<kRender, kObjectCategoryHash>, "Render"),
        NamedStep(&RegisterCategory<kTexture, kRender>, "Texture"),
        NamedStep(&RegisterCategory<kRenderTarget, kTexture>, "RenderTarget"),
    };
    return RunTypeRegistrationSteps(&engine, steps);
}

class RenderKindTest : public qhgl::test::DeviceTest {
protected:
    // Registers the categories and kinds of the test inside the engine's registration.
    virtual void RegisterKinds(CEngine& engine) = 0;
    // Runs after registration ends (naming layers, named objects).
    virtual void AfterRegistration() {}
    // Runs once the objects are released, before the engine shuts down (values the test holds itself).
    virtual void AfterObjectsReleased() {}

    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_port = std::make_unique<CGraphicsDevicePort>(m_device);
        SRendererCreateParams params;
        params.valueAllocator = &m_heap;
        params.nodeAllocator = &m_heap;
        params.blockAllocator = &m_heap;
        params.device = m_port.get();
        params.valueCapacity = 64;
        m_renderer = std::make_unique<CRenderer>(params);
        m_renderer->SetScreenSize(1920, 1080);
        m_engine = std::make_unique<CEngine>(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0});
        m_engine->SetRenderer(m_renderer.get());
        ASSERT_TRUE(IsSuccess(m_engine->BeginTypeRegistration(48)));
        RegisterKinds(*m_engine);
        m_engine->EndTypeRegistration();
        AfterRegistration();
    }
    void TearDown() override {
        if (m_engine != nullptr) {
            for (CObject* object : m_objects) {
                object->Release(nullptr, m_engine.get());
            }
            AfterObjectsReleased();
            m_engine->Shutdown();
            m_engine.reset();
        }
        if (m_renderer != nullptr) {
            m_renderer->DrainDeferredReleases(true);
            m_renderer.reset();
        }
        if (m_device != nullptr) {
            m_device->ReleaseDeviceObjects();
        }
        DeviceTest::TearDown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
    }

    // An object of `kind` made from the records, released by the fixture; null when the kind refused it.
    CObject* Make(std::uint32_t kind, const std::vector<S_PARAMETER_RECORD>& records) {
        const CParameterList list{std::uint32_t(records.size()), records.data()};
        CObject* object = m_engine->CreateObject(
            nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kind)), &list);
        if (object != nullptr) {
            m_objects.push_back(object);
        }
        return object;
    }

    // Releases an object made by Make before the fixture would.
    void Release(CObject* object) {
        std::erase(m_objects, object);
        object->Release(nullptr, m_engine.get());
    }

    qhgl::test::CTestAllocator m_heap;
    std::unique_ptr<CGraphicsDevicePort> m_port;
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CEngine> m_engine;
    std::vector<CObject*> m_objects;
};

} // namespace wexo::impl_qhgl::test
