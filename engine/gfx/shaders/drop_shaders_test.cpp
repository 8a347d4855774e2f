// Rain and snow drop shaders: the material mode from the shader's name, the material rows, the textures,
// and the indirect draw with the switches it turns off and restores; an empty batch draws nothing.
#include "engine/gfx/shaders/drop_shaders.h"

#include <cfloat>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;

S_S2G_SPEC DropSpec(const char* name) {
    const auto ps =
        test::PackedBuffer("cbD", {"vAlbedoColor", "vReflectance", "vRefractionParams"}, {16, 16, 16});
    S_S2G_SPEC spec;
    spec.name = name;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d.ps", {ps}, {test::CBufferAt("cbD", 2)})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tDrop"}, {129, 0, 1, 8, "tSplash"}}}};
    return spec;
}

class DropShadersTest : public test::ShaderClassTest {};

TEST_F(DropShadersTest, MaterialModeFromTheNameAndTheMaterialRows) {
    auto* mode2 = Make<CRainDropShader>(DropSpec("XX_PB2RAIN_YY"));
    auto* mode1 = Make<CRainDropShader>(DropSpec("RAIN"));
    auto* snow = Make<CSnowDropShader>(DropSpec("PB2SNOW"));
    ASSERT_TRUE(mode2 && mode1 && snow);
    EXPECT_EQ(mode2->m_materialMode, 2);
    EXPECT_EQ(mode1->m_materialMode, 1);
    EXPECT_EQ(snow->m_materialMode, 2);

    CTextureSet* set = m_device->CreateTextureSet(2);
    ASSERT_NE(set, nullptr);
    S_TEXTURE drops{}, splashes{};
    splashes.depth = 6;
    set->Entries()[0] = &drops;
    set->Entries()[1] = &splashes;
    S_DROP_BATCH batch{};
    batch.textures = set;
    batch.drop.refraction[0] = 1.33f;
    batch.drop.refraction[1] = 0.1f;
    batch.drop.refraction[2] = 0.2f;
    batch.drop.refraction[3] = 0.3f;
    batch.drop.reflectanceW[0] = 0.5f;
    batch.drop.reflectanceW[1] = 0.25f;
    batch.splashLifeSpan = 0;
    ASSERT_TRUE(mode2->BeginDraw());
    mode2->SetMaterialForDrops(batch, true);
    EXPECT_EQ(Value<s32>(mode2, CDropShaderBase::kRowTextureCount), 6) << "the splash array's size";
    EXPECT_EQ(Value<s32>(mode2, CDropShaderBase::kRowBack), 1);
    EXPECT_EQ(Value<f32>(mode2, CDropShaderBase::kRowReflectance, 3), 0.25f);
    EXPECT_FLOAT_EQ(Value<f32>(mode2, CDropShaderBase::kRowRefraction, 1), 0.2f);
    EXPECT_FLOAT_EQ(Value<f32>(mode2, CDropShaderBase::kRowRefraction, 2), 1.3f);
    EXPECT_EQ(Value<f32>(mode2, CDropShaderBase::kRowSplashLifeSpanRate), FLT_MAX);
    EXPECT_EQ(mode2->m_samplerTextures[1], &splashes);
    mode2->EndDraw();
    ASSERT_TRUE(mode1->BeginDraw());
    mode1->SetMaterialForDrops(batch, false);
    EXPECT_FLOAT_EQ(Value<f32>(mode1, CDropShaderBase::kRowRefraction, 1), 0.1f);
    EXPECT_EQ(Value<f32>(mode1, CDropShaderBase::kRowRefraction, 2), 0.0f);
    mode1->EndDraw();
    set->Release();
}

TEST_F(DropShadersTest, IndirectDrawRestoresTheSwitchesAndAnEmptyBatchDrawsNothing) {
    auto* rain = Make<CRainDropShader>(DropSpec("PB2RAIN"));
    ASSERT_NE(rain, nullptr);
    CTextureSet* set = m_device->CreateTextureSet(1);
    CTextureSet* empty = m_device->CreateTextureSet(0);
    CGPUBuffer* arguments = m_device->CreateRawBuffer(nullptr, 16, 0, 0, true);
    ASSERT_TRUE(set && empty && arguments);
    S_TEXTURE drops{};
    set->Entries()[0] = &drops;
    S_DROP_BATCH batch{};
    batch.textures = set;
    batch.arguments = arguments;
    m_device->SetRenderTargetEnable(2, 1);
    ASSERT_TRUE(rain->BeginDraw());
    const u32* from = m_device->WritePosition();
    S_DROP_BATCH none = batch;
    none.textures = empty;
    rain->DrawDrops(&none, false);
    EXPECT_EQ(m_device->WritePosition(), from) << "an empty texture set draws nothing";
    rain->DrawDrops(&batch, false);
    u32 draws = 0;
    bool switchedOff = false;
    for (const auto& c : test::Commands(from, m_device->WritePosition())) {
        if (c.opcode == dl::DrawInstancedIndirect) {
            ++draws;
            EXPECT_EQ(c.argument, 3u);
            uintptr_t buffer = 0;
            std::memcpy(&buffer, c.words.data() + 1, sizeof(buffer));
            EXPECT_EQ(reinterpret_cast<CGPUBuffer*>(buffer), arguments);
        }
        switchedOff = switchedOff || (c.opcode == dl::SetBlendEnable && c.argument == 2u);
    }
    EXPECT_EQ(draws, 1u);
    EXPECT_TRUE(switchedOff);
    EXPECT_EQ(m_device->m_blendEnable[2], 1) << "restored";
    rain->EndDraw();
    arguments->Release();
    empty->Release();
    set->Release();
}

} // namespace
} // namespace qhgl
