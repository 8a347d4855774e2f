// The shared context's derived parameters: light packing as recorded commands, fog forms, material
// colours, skinning and shadow modes, and the shader's colour-key and skinning selection.
#include "engine/gfx/shader/shader_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

u32 Location(u32 slot, u32 offset, u32 elements = 1) {
    return offset | (elements | (slot & 15) << 12) << 16;
}

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v;
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

class ShaderContextTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_context = CShaderContext::GetOrCreate(m_device, &m_allocator);
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_context->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    // Binds the pixel stage of the light block: `n` at `location` for `elements` float4.
    void BindLight(s32 n, u32 location, u16 elements) {
        std::vector<u64> words(2 + 10 * 3 / 2 + 1);
        auto* table = reinterpret_cast<S_STAGE_CONSTANT_TABLE*>(words.data());
        table->identity = 1;
        table->entryCount = 10;
        S_STAGE_CONSTANT_ENTRY* entries = table->Entries();
        for (u32 i = 0; i < 10; ++i)
            entries[i] = {0, 0, 0, 0};
        entries[n] = {location, location, elements, 0};
        m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT)->BindPixelLocations(table, 0, false);
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    CShader* Make(const test::S_S2G_SPEC& spec) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CShader* shader = CShaderDecorator<CShader>::CreateFromStream(m_device, &stream, 0, nullptr,
                                                                      &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }

    test::CTestAllocator m_allocator;
    CShaderContext* m_context = nullptr;
    std::vector<CShader*> m_shaders;
};

TEST_F(ShaderContextTest, LightsArePackedIntoFixedSectionsWithFillers) {
    BindLight(kLightLitDir, Location(1, 0, 24), 24);
    const s32 limits[4] = {1, 0, 0, 0};
    const std::vector<u32> words = Record([&] { m_context->AssembleLightParameters(limits); });
    // No light: one filler direction (0, 1, 0, 0).
    const f32 one = 1.0f;
    u32 oneBits;
    std::memcpy(&oneBits, &one, 4);
    EXPECT_EQ(words, (std::vector<u32>{MakeToken(dl::SetPixelConstantRows, 16), Location(1, 0, 24), 1u << 16,
                                       0, oneBits, 0, 0}));

    BindLight(kLightLitDir + 1, Location(1, 512, 16), 16); // now only "litPos" is bound
    std::vector<S_VECTOR4> points(6 * 4);
    for (int i = 0; i < 6; ++i)
        points[size_t(4 * i)] = {f32(i), 0, 0, 1};
    const S_VECTOR4 directional[2] = {{0, -1, 0, 0}, {1, 1, 1, 1}};
    const S_VECTOR4 extraPoint[4] = {{99, 99, 99, 1}, {}, {}, {}};
    S_SHADER_VIEW_ENVIRONMENT environment{};
    environment.lightCounts[E_LIGHT_DIRECTIONAL] = 1;
    environment.lightCounts[E_LIGHT_POINT] = 6;
    environment.lights[E_LIGHT_DIRECTIONAL] = directional;
    environment.lights[E_LIGHT_POINT] = points.data();
    S_SHADER_CAMERA camera = m_context->m_builtinCamera;
    camera.eye = {5, 6, 7, 1};
    environment.camera = &camera;
    m_context->SetViewEnvironment(&environment);
    m_context->SetExtraPointLights(1, extraPoint);
    const s32 many[4] = {2, 4, 2, 1};
    const std::vector<u32> more = Record([&] { m_context->AssembleLightParameters(many); });
    u8 counts[4];
    m_context->ComputeEffectiveLightCounts(many, counts);
    EXPECT_EQ(counts[1], 4); // the extra point light is past the limit
    // The "litPos" command: 4 point positions, then 2 spot fillers equal to the eye.
    const size_t at = 0;
    ASSERT_EQ(more.size(), at + 3 + 24);
    EXPECT_EQ(more[at + 1], Location(1, 512, 16));
    EXPECT_EQ(more[at + 2], 6u << 16);
    f32 rows[24];
    std::memcpy(rows, &more[at + 3], sizeof(rows));
    EXPECT_EQ(rows[4 * 3], 3.0f);
    EXPECT_EQ(rows[4 * 4], 5.0f);
    EXPECT_EQ(rows[4 * 5 + 2], 7.0f);
    // Extra spot lights while the spot light is the main light count one less.
    m_context->m_mainLightKind = 3;
    m_context->SetExtraSpotLights(2, directional);
    s32 spots;
    std::memcpy(&spots, m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL)->Record(21).value, 4);
    EXPECT_EQ(spots, 1);
    m_context->SetViewEnvironment(nullptr);
}

TEST_F(ShaderContextTest, ShadowMatricesGoToTheWorldAndViewRelativeArrays) {
    S_SHADER_VIEW_ENVIRONMENT environment{};
    S_SHADER_CAMERA camera = m_context->m_builtinCamera;
    // A view that moves the world by (-1, -2, -3): its inverse adds (1, 2, 3).
    camera.view = S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}};
    environment.camera = &camera;
    m_context->SetViewEnvironment(&environment);
    CShaderParameterBlock* transform = m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
    transform->m_dirtyMask = 0;
    const S_MATRIX scale[2] = {{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}},
                               {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}}};
    m_context->SetShadowMatrices(scale, 2);
    const auto* world =
        static_cast<const S_MATRIX*>(CShaderParameterBlock::StoragePointer(transform->Record(kTransformW2S)));
    const auto* relative =
        static_cast<const S_MATRIX*>(CShaderParameterBlock::StoragePointer(transform->Record(kTransformP2S)));
    ASSERT_TRUE(world != nullptr && relative != nullptr);
    EXPECT_EQ(world[1].r[0].x, 3.0f);
    // The view-space origin is the world point (1, 2, 3), which the second matrix scales by 3.
    EXPECT_EQ(relative[0].r[3].x, 2.0f);
    EXPECT_EQ(relative[1].r[3].y, 6.0f);
    EXPECT_EQ(relative[1].r[3].z, 9.0f);
    EXPECT_EQ(relative[1].r[0].x, 3.0f);
    EXPECT_NE(transform->m_dirtyMask & CShaderParameterBlock::Bit(kTransformW2S), 0u);
    EXPECT_NE(transform->m_dirtyMask & CShaderParameterBlock::Bit(kTransformP2S), 0u);
    m_context->SetShadowMatrices(scale, 0); // nothing to write
    m_context->SetViewEnvironment(nullptr);
}

TEST_F(ShaderContextTest, FogFormsFollowModeSubModeAndKind) {
    CShaderParameterBlock* lights = m_context->GetBlock(E_CONTEXT_BLOCK_LIGHT);
    S_SHADER_FOG fog{};
    fog.colour = {0.5f, 0.5f, 0.5f, 1};
    fog.kind = 1;
    fog.start = 10;
    fog.end = 110;
    m_context->m_fogMode = 1;
    m_context->m_fogSubMode = 0;
    S_VECTOR4 c = m_context->UpdateFog(fog);
    EXPECT_FLOAT_EQ(c.x, -0.01f);
    EXPECT_FLOAT_EQ(c.y, 1.1f);
    EXPECT_EQ(Read(lights, kLightFog).y, c.y);
    m_context->m_fogMode = 2;
    fog.start = 0;
    fog.end = 100;
    c = m_context->UpdateFog(fog);
    EXPECT_FLOAT_EQ(c.x, f32(std::log(0.05) / std::log(2.0)) / 100.0f);
    EXPECT_EQ(c.y, 0.0f);
    m_context->m_fogSubMode = 1;
    fog.kind = 0; // inactive
    c = m_context->UpdateFog(fog);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(Read(lights, kLightFogColour).x, 0.5f);
    m_context->m_fogMode = 5;
    fog.kind = 6;
    fog.middleOrDensity = 50;
    c = m_context->UpdateFog(fog);
    EXPECT_EQ(c.x, 50.0f);
    EXPECT_EQ(c.w, 6.0f);
    // Mode 5 keeps a pending scattering update; only modes 4 and 7 clear it at upload.
    m_context->m_fogUpdatePending = 1;
    m_context->UploadDirtyBlocks();
    EXPECT_EQ(m_context->m_fogUpdatePending, 1);
}

TEST_F(ShaderContextTest, MaterialSkinningAndShadowParameters) {
    CShaderParameterBlock* global = m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
    CShaderParameterBlock* material = m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL);
    m_context->SetBlendCount(3);
    s32 skin[3];
    std::memcpy(skin, global->Record(kGlobalSkin).value, 12);
    EXPECT_EQ(skin[0], 1);
    EXPECT_EQ(skin[1], 1);
    EXPECT_EQ(skin[2], 0);
    const auto* mask =
        static_cast<const f32*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalWeightMask)));
    EXPECT_EQ(mask[2], 1.0f);
    EXPECT_EQ(mask[3], 0.0f);

    m_context->m_shadowSampleCount = 5;
    m_context->UpdateShadowMapMode();
    s32 loop;
    std::memcpy(&loop, global->Record(kGlobalShadowLoop).value, 4);
    EXPECT_EQ(loop, 12);
    EXPECT_FLOAT_EQ(Read(global, kGlobalJitter).z, 1.0f / 32);
    m_context->m_shadowSampleCount = 2;
    m_context->UpdateShadowMapMode();
    s32 mode[3];
    std::memcpy(mode, global->Record(kGlobalShadowMap).value, 12);
    EXPECT_EQ(mode[0], 1);
    EXPECT_EQ(mode[1], 1);
    EXPECT_EQ(mode[2], 0);

    const S_VECTOR4 red{1, 0, 0, 1};
    material->m_dirtyMask = 0;
    m_context->SetDiffuseColour(red);
    EXPECT_EQ(material->m_dirtyMask, 1u);
    material->m_dirtyMask = 0;
    m_context->SetDiffuseColour(red);
    EXPECT_EQ(material->m_dirtyMask, 0u);
}

TEST_F(ShaderContextTest, ShadersSelectColourKeyAndSkinningRecords) {
    test::S_S2G_SPEC spec;
    spec.name = "skinned";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
    spec.stateRecords[2] = {Words({0, 3, 0, 0})};
    spec.stateRecords[3] = {Words({0, 0x33}), Words({0xF, 0x3})};
    CShader* shader = Make(spec);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->SetSkinning(3, 0, 0, 0));
    CShaderParameterBlock* transform = m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
    EXPECT_EQ(transform->Record(kTransformL2W).arrayLength, 12); // four matrices of three rows
    EXPECT_EQ(Read(m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL), kGlobalMatrixIndex).x, 0.0f);
    EXPECT_TRUE(shader->SetSkinning(3, 0, 0x80, 0));
    EXPECT_EQ(transform->Record(kTransformL2W).arrayLength, 24);

    // A key that only clears bits of the current one (bits 1, 5, 9, 13 agreeing) keeps the record.
    const S_VECTOR4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    EXPECT_TRUE(shader->SetStateKey(0x23, colours));
    EXPECT_EQ(shader->m_selectedState[3], 0u);
    EXPECT_EQ(m_context->m_materialColourKey, 0x23u);
    EXPECT_EQ(Read(m_context->GetBlock(E_CONTEXT_BLOCK_MATERIAL), 0).x, 1.0f); // bit 0: the diffuse colour
    EXPECT_TRUE(shader->SetStateKey(0x3, colours)); // bit 5 differs: reselected, exactly
    EXPECT_EQ(shader->m_selectedState[3], 1u);
}

} // namespace
} // namespace qhgl
