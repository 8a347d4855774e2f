// Shader-set rows of this library's classes: each registered row creates its own class from a binary, and
// the refraction classes carry the shared constants.
#include "engine/gfx/shaders/shader_set_classes.h"

#include "engine/gfx/shader/shader_set.h"
#include "engine/gfx/shaders/animated_water_shaders.h"
#include "engine/gfx/shaders/material_library_shaders.h"
#include "engine/gfx/shaders/refractive_shaders.h"
#include "engine/gfx/shaders/separable_blur_shader.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "engine/gfx/shaders/shell_shaders.h"
#include "engine/gfx/shaders/small_material_shaders.h"
#include "engine/gfx/shaders/velocity_shader.h"

namespace qhgl {
namespace {

class ShaderSetClassesTest : public test::ShaderClassTest {
protected:
    // Creates through the built-in row of `hash` as the container reader does for a plain entry.
    CShader* CreateRow(u32 hash) {
        u32 count = 0;
        const S_SHADER_SET_CLASS* rows = GetShaderSetClasses(&count);
        const S_SHADER_SET_CLASS* row = nullptr;
        for (u32 i = 0; i < count; ++i)
            row = rows[i].nameHash == hash ? &rows[i] : row;
        if (row == nullptr)
            return nullptr;
        test::S_S2G_SPEC spec;
        spec.name = "row";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "r.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "r.ps")};
        spec.switchRowSize = 32;
        spec.switchRows = {test::SwitchRow(8, {})};
        const std::vector<u8> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        S_SHADER_SET_CREATION c{m_device,
                                LoadShaderBinary(&stream, &m_allocator, &m_allocator),
                                nullptr,
                                nullptr,
                                0,
                                nullptr,
                                &m_allocator,
                                hash};
        if (c.binary == nullptr)
            return nullptr;
        CShader* shader = row->create(c);
        if (shader != nullptr)
            m_shaders.push_back(shader);
        return shader;
    }
};

TEST_F(ShaderSetClassesTest, EveryRegisteredRowCreatesItsClass) {
    RegisterShaderSetClasses();
    RegisterShaderSetClasses(); // idempotent
    struct S_CASE {
        u32 hash;
        bool (*is)(CShader*);
    };
    const S_CASE cases[] = {
        {0x6c3bef17, [](CShader* s) { return dynamic_cast<CCalmWaterShader*>(s) != nullptr; }},
        {0x6c3bf117, [](CShader* s) { return dynamic_cast<CStreamWaterShader*>(s) != nullptr; }},
        {0xb636b2a5, [](CShader* s) { return dynamic_cast<CCalmWater2Shader*>(s) != nullptr; }},
        {0x942b7044, [](CShader* s) { return dynamic_cast<CFurUtilShader*>(s) != nullptr; }},
        {0x90bc1fa6, [](CShader* s) { return dynamic_cast<CFurShader*>(s) != nullptr; }},
        {0x4a5b36a, [](CShader* s) { return dynamic_cast<CHairShader*>(s) != nullptr; }},
        {0x90bebe59, [](CShader* s) { return dynamic_cast<CVelocityShader*>(s) != nullptr; }},
        {0x9058bb2c, [](CShader* s) { return dynamic_cast<CRefractionShaderA*>(s) != nullptr; }},
        {0x46b583e, [](CShader* s) { return dynamic_cast<CRefractionShaderB*>(s) != nullptr; }},
        {0x8fd311f1, [](CShader* s) { return dynamic_cast<CRefractionShaderC*>(s) != nullptr; }},
        {0x4a3b642, [](CShader* s) { return dynamic_cast<CRefractionShaderD*>(s) != nullptr; }},
        {0x20b454, [](CShader* s) { return dynamic_cast<CTwinkleEyeShader*>(s) != nullptr; }},
        {0x4c06aa8, [](CShader* s) { return dynamic_cast<CTwinkleEyeTranslucenceShader*>(s) != nullptr; }},
        {0x20dafe, [](CShader* s) { return dynamic_cast<CNDFShader*>(s) != nullptr; }},
        {0x46c044c, [](CShader* s) { return dynamic_cast<CNDFVariantShader*>(s) != nullptr; }},
        {0x4b554f4, [](CShader* s) { return dynamic_cast<CAmplitudePulseShader*>(s) != nullptr; }},
        {0x26e7fb, [](CShader* s) { return dynamic_cast<CConstantColorShader*>(s) != nullptr; }},
        {0x46fc22b, [](CShader* s) { return dynamic_cast<CGaussianBlurShader*>(s) != nullptr; }},
        {0x2498dd, [](CShader* s) { return dynamic_cast<CGaussianBlur2Shader*>(s) != nullptr; }},
        {0x46b4e9c, [](CShader* s) { return dynamic_cast<CMotionBlurShader*>(s) != nullptr; }},
        {0x3fa9294, [](CShader* s) { return dynamic_cast<CMotionBlur2Shader*>(s) != nullptr; }},
    };
    for (const S_CASE& c : cases) {
        CShader* shader = CreateRow(c.hash);
        ASSERT_NE(shader, nullptr) << std::hex << c.hash;
        EXPECT_TRUE(c.is(shader)) << std::hex << c.hash;
    }
}

TEST_F(ShaderSetClassesTest, RefractionClassesCarryTheSharedConstants) {
    RegisterShaderSetClasses();
    const char* const names[] = {"cRefl", "cF0", "mW2E", "cRefr", "rRefIdx", "cRefIdx", "cRl"};
    for (u32 hash : {0x9058bb2cu, 0x8fd311f1u, 0x4a3b642u}) {
        CShader* shader = CreateRow(hash);
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(shader->m_mainParameters, nullptr);
        for (s32 i = 0; i < 7; ++i)
            EXPECT_EQ(shader->m_mainParameters->FindParameter(names[i]), i) << names[i];
    }
    // The bases' defaults are written at creation.
    auto* c = static_cast<CRefractionShaderC*>(CreateRow(0x8fd311f1));
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(Value<f32>(c, CRefractiveShader::kIndex), 1.4f);
    CShader* b = CreateRow(0x46b583e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_mainParameters, nullptr) << "the plain class has no constants";
}

} // namespace
} // namespace qhgl
