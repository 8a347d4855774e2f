// Tests of the byte-code shader kinds on the recording device: creation from "ByteCode", one table entry
// per object, the shader living as long as its entry, and the refusals.
#include "engine/gfx/renderresource/bytecode_shader_kinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/type_categories.h"
#include "engine/framework/type_registration.h"
#include "platform/shaderbytecode/shader_container.h"
#include "testing/gfx/render_kind_test.h"

namespace wexo::impl_qhgl {
namespace {

class ByteCodeShaderTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* steps = GetShaderCategoryChainSteps(&count);
        ASSERT_EQ(RunTypeRegistrationSteps(&engine, steps, count), count);
        ASSERT_TRUE(IsSuccess(RegisterByteCodeShaderKinds(&engine)));
        plat::sbc::S_SHADER_INTERFACE pixel;
        pixel.programType = plat::sbc::E_PROGRAM_PIXEL;
        m_byteCode = plat::sbc::WriteContainer(pixel);
    }
    CObject* MakeShader(std::uint32_t kind, std::uint32_t typeCode, const void* bytes) {
        return Make(kind, {{typeCode, qhgl::ComputeNameHash("ByteCode"), "ByteCode", 0, bytes}});
    }
    static S_RENDER_RESOURCE* Value(CObject* object) {
        return static_cast<CRenderValueHandle*>(object->m_instance)->GetValue();
    }

    std::vector<std::uint8_t> m_byteCode;
};

TEST_F(ByteCodeShaderTest, EachObjectHoldsItsOwnShaderEntry) {
    const std::uint32_t typeCode = 0x1000000u | std::uint32_t(m_byteCode.size());
    CObject* a = MakeShader(kHLPixelShaderKindHash, typeCode, m_byteCode.data());
    CObject* b = MakeShader(kHLPixelShaderKindHash, typeCode, m_byteCode.data());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsBuildComplete());
    ASSERT_NE(Value(a), nullptr);
    EXPECT_EQ(Value(a)->m_typeWord & 0xFFFFFF3Fu, 0x118u);
    EXPECT_NE(Value(a), Value(b)); // the key holds the shader, not the byte code
    auto* shader = *static_cast<qhgl::CResource**>(Value(a)->m_elements);
    EXPECT_EQ(shader->GetReferenceCount(), 1); // the table's reference only
    // Released: the shader goes to deferred release with its entry and lives two more drains.
    Release(a);
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 1u);
    m_renderer->DrainDeferredReleases(true);
    Release(b);
    m_renderer->DrainDeferredReleases(true);
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 0u);
}

TEST_F(ByteCodeShaderTest, MissingWrongOrBadByteCodeFails) {
    EXPECT_EQ(Make(kHLVertexShaderKindHash, {}), nullptr);
    // Given as 32-bit words: not found.
    EXPECT_EQ(MakeShader(kHLPixelShaderKindHash, 0x5000000u | std::uint32_t(m_byteCode.size() / 4),
                         m_byteCode.data()),
              nullptr);
    // The device refuses a truncated container.
    ExpectValidation("");
    EXPECT_EQ(MakeShader(kHLPixelShaderKindHash, 0x1000000u | 10u, m_byteCode.data()), nullptr);
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
