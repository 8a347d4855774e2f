// Tests of the byte-code shader kinds on the recording device: creation from "ByteCode", one table entry
// per object, the shader living as long as its entry, and the refusals.
#include "engine/gfx/renderresource/bytecode_shader_kinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_categories.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/renderer/renderer.h"
#include "platform/shaderbytecode/shader_container.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

class ByteCodeShaderTest : public qhgl::test::DeviceTest {
protected:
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
        m_engine = std::make_unique<CEngine>(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0});
        m_engine->SetRenderer(m_renderer.get());
        ASSERT_TRUE(IsSuccess(m_engine->BeginTypeRegistration(16)));
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* steps = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(m_engine.get(), steps, count), count);
        ASSERT_TRUE(IsSuccess(RegisterByteCodeShaderKinds(m_engine.get())));
        m_engine->EndTypeRegistration();
        plat::sbc::S_SHADER_INTERFACE pixel;
        pixel.programType = plat::sbc::E_PROGRAM_PIXEL;
        m_byteCode = plat::sbc::WriteContainer(pixel);
    }
    void TearDown() override {
        if (m_engine != nullptr) {
            m_engine->Shutdown();
            m_engine.reset();
        }
        m_renderer.reset();
        m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
    }
    CObject* Make(std::uint32_t kind, std::uint32_t typeCode, const void* bytes) {
        const S_PARAMETER_RECORD record{typeCode, qhgl::ComputeNameHash("ByteCode"), "ByteCode", 0, bytes};
        CParameterList list;
        list.m_count = 1;
        list.m_records = &record;
        auto* info = dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kind));
        return m_engine->CreateObject(nullptr, info, &list);
    }
    static S_RENDER_RESOURCE* Value(CObject* object) {
        return static_cast<CRenderValueHandle*>(object->m_instance)->GetValue();
    }

    qhgl::test::CTestAllocator m_heap;
    std::unique_ptr<CGraphicsDevicePort> m_port;
    std::unique_ptr<CRenderer> m_renderer;
    std::unique_ptr<CEngine> m_engine;
    std::vector<std::uint8_t> m_byteCode;
};

TEST_F(ByteCodeShaderTest, EachObjectHoldsItsOwnShaderEntry) {
    const std::uint32_t typeCode = 0x1000000u | std::uint32_t(m_byteCode.size());
    CObject* a = Make(kHLPixelShaderKindHash, typeCode, m_byteCode.data());
    CObject* b = Make(kHLPixelShaderKindHash, typeCode, m_byteCode.data());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsBuildComplete());
    ASSERT_NE(Value(a), nullptr);
    EXPECT_EQ(Value(a)->m_typeWord & 0xFFFFFF3Fu, 0x118u);
    EXPECT_NE(Value(a), Value(b)); // the key holds the shader, not the byte code
    auto* shader = *static_cast<qhgl::CResource**>(Value(a)->m_elements);
    EXPECT_EQ(shader->GetReferenceCount(), 1); // the table's reference only
    // Released: the shader goes to deferred release with its entry and lives two more drains.
    a->Release(nullptr, m_engine.get());
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 1u);
    m_renderer->DrainDeferredReleases(true);
    b->Release(nullptr, m_engine.get());
    m_renderer->DrainDeferredReleases(true);
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 0u);
}

TEST_F(ByteCodeShaderTest, MissingWrongOrBadByteCodeFails) {
    CParameterList empty;
    auto* info = dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kHLVertexShaderKindHash));
    EXPECT_EQ(m_engine->CreateObject(nullptr, info, &empty), nullptr);
    // Given as 32-bit words: not found.
    EXPECT_EQ(
        Make(kHLPixelShaderKindHash, 0x5000000u | std::uint32_t(m_byteCode.size() / 4), m_byteCode.data()),
        nullptr);
    // The device refuses a truncated container.
    ExpectValidation("");
    EXPECT_EQ(Make(kHLPixelShaderKindHash, 0x1000000u | 10u, m_byteCode.data()), nullptr);
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
