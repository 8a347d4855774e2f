// Hair strand shaders: batch counts, the noise texture's values, and one instance drawn by the colour form
// (direct and indirect) and by the shadow-map form, asserted on the recorded commands.
#include "engine/gfx/shaders/hair_strand_shaders.h"

#include <cstring>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC HairSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "hair";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "h.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "h.ps")};
    spec.switchRowSize = 12;
    spec.switchRows = {test::SwitchRow(3, {}), test::SwitchRow(3, {{1, 2}})};
    // The noise texture (kind 128) at sampler register 3.
    spec.bindingLists = {{0, {{128, 0, 3, 8, "tNoise"}}}};
    return spec;
}

// Fake buffer addresses: the commands carry them, nothing reads them.
CGPUBuffer* FakeBuffer(uintptr_t n) {
    return reinterpret_cast<CGPUBuffer*>(0x1000 * n);
}

S_HAIR_INSTANCE Instance() {
    S_HAIR_INSTANCE instance;
    instance.lod = 10.0f;
    instance.widthLod = 0.5f;
    instance.centre = {1, 2, 3, 1};
    for (uintptr_t i = 0; i < 2; ++i)
        instance.hullBuffers[i] = FakeBuffer(1 + i);
    for (uintptr_t i = 0; i < 6; ++i)
        instance.domainBuffers[i] = FakeBuffer(3 + i);
    instance.maxVertexCount = 66;
    instance.maxHairLength = 0.25f;
    instance.indirectArguments = FakeBuffer(20);
    instance.indirectVertices = FakeBuffer(21);
    instance.drawRecord[1] = 600;
    return instance;
}

TEST(HairStrand, BatchCountsAndNoise) {
    EXPECT_EQ(HairNoiseTexel(0, 0), 91);
    const f32 set[2] = {0.0f, 200.0f};
    S_HAIR_INSTANCE instance;
    EXPECT_EQ(GetHairParameter(&instance, -1, "fDensity", 80.0f), 80.0f);
    instance.parameterSet = set;
    EXPECT_EQ(GetHairParameter(&instance, 1, "fDensity", 80.0f), 200.0f);
}

class HairStrandTest : public test::ShaderClassTest {
protected:
    std::vector<test::S_RECORDED> Recorded(const u32* from) {
        return test::Commands(from, m_device->WritePosition());
    }
    static u32 Count(const std::vector<test::S_RECORDED>& commands, u32 opcode) {
        u32 n = 0;
        for (const auto& c : commands)
            n += c.opcode == opcode;
        return n;
    }
    s32 Int(const CShader* shader, s32 n) { return Value<s32>(shader, n); }
    f32 Float(const CShader* shader, s32 n) { return Value<f32>(shader, n); }
};

TEST_F(HairStrandTest, TheColourFormDrawsDirectlyOrThroughTheArgumentBuffer) {
    auto* shader = Make<CTessellatedHairShader>(HairSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->IsShadowHairShader());
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(kHairWorldCentre)->name, "vWCenter");
    const S_HAIR_INSTANCE instance = Instance();
    struct S_CASE {
        s32 maxVertices;
        s32 vertexBatches;
    } const cases[] = {{64, 1}, {65, 1}, {66, 2}};
    for (const S_CASE& c : cases) {
        S_HAIR_INSTANCE sized = instance;
        sized.maxVertexCount = c.maxVertices;
        s32 v = 0, p = 0;
        shader->PrepareHairDraw(&sized, &v, &p);
        EXPECT_EQ(v, c.vertexBatches) << c.maxVertices;
        EXPECT_EQ(p, 2) << "density 80 with multiplier 1";
    }

    const u32* from = m_device->WritePosition();
    s32 v = 0, p = 0;
    shader->PrepareHairDraw(&instance, &v, &p);
    auto commands = Recorded(from);
    ASSERT_EQ(Count(commands, dl::SetShaderResource), 8u);
    EXPECT_EQ(commands[0].argument, 1u | 0u << 8) << "hull slot 0 first";
    EXPECT_EQ(test::PointerOf(commands[0]), FakeBuffer(1));
    EXPECT_EQ(commands[7].argument, 2u | 5u << 8) << "domain slot 5 last";
    EXPECT_FLOAT_EQ(Float(shader, kHairNumLod), 10.0f);
    EXPECT_EQ(Int(shader, kHairMaxVertices), 66);
    EXPECT_FLOAT_EQ(Float(shader, kHairMaxLength), 0.25f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kHairWorldCentre, 2), 3.0f);

    ASSERT_TRUE(shader->BeginHairDraw());
    from = m_device->WritePosition();
    shader->DrawHairBatch(instance.drawRecord);
    commands = Recorded(from);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].opcode, u32(dl::Draw));
    EXPECT_EQ(commands[0].argument, 8u);
    EXPECT_EQ(commands[0].words[1], 600u);
    from = m_device->WritePosition();
    shader->EndHairDraw();
    EXPECT_EQ(Count(Recorded(from), dl::SetShaderResource), 8u) << "every buffer slot unbound";

    // The indirect path binds nothing at preparation and draws once from the argument buffer.
    S_HAIR_INSTANCE indirect = instance;
    indirect.indirect = true;
    indirect.centre = {4, 5, 6, 1};
    from = m_device->WritePosition();
    shader->PrepareHairDraw(&indirect, &v, &p);
    EXPECT_TRUE(Recorded(from).empty());
    EXPECT_EQ(v, 1);
    EXPECT_EQ(p, 1);
    EXPECT_FLOAT_EQ(Value<f32>(shader, kHairWorldCentre, 0), 4.0f);
    from = m_device->WritePosition();
    shader->DrawHairBatch(indirect.drawRecord);
    commands = Recorded(from);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].argument, 0u | 16u << 8);
    EXPECT_EQ(test::PointerOf(commands[0]), FakeBuffer(21));
    EXPECT_EQ(commands[1].opcode, u32(dl::DrawInstancedIndirect));
    EXPECT_EQ(commands[1].argument, 4u);
    EXPECT_EQ(commands[2].opcode, u32(dl::SetShaderResource));
    EXPECT_EQ(test::PointerOf(commands[2]), nullptr);
    shader->EndHairDraw();
}

TEST_F(HairStrandTest, TheColourCommitMakesAndBindsTheNoiseTexture) {
    auto* shader = Make<CTessellatedHairShader>(HairSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    ASSERT_NE(shader->m_noiseOwner, nullptr);
    EXPECT_EQ(shader->m_samplerTextures[3], shader->m_noiseRecord);
    EXPECT_EQ(shader->m_noiseOwner->GetReferenceCount(), 1) << "the shader holds the only reference";
    const CResource* first = shader->m_noiseOwner;
    shader->CommitParameters();
    EXPECT_EQ(shader->m_noiseOwner, first) << "made once";
}

TEST_F(HairStrandTest, TheShadowFormScalesTheLevelsAndLeavesTheColourParameters) {
    CShadowMap* map = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    const std::vector<uint8_t> bytes = test::WriteShaderBinary(HairSpec(), test::E_S2G_VERSION::V3000);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    auto* shader = CShaderDecorator<CTessellatedHairShadowmapShader>::CreateFromStreamWithShadowMap(
        m_device, &stream, map, 0, nullptr, &m_allocator, true, nullptr, nullptr);
    ASSERT_NE(shader, nullptr);
    m_shaders.push_back(shader);
    map->Release();
    EXPECT_TRUE(shader->IsShadowHairShader());
    const S_HAIR_INSTANCE instance = Instance();
    s32 v = 0, p = 0;
    shader->PrepareHairDraw(&instance, &v, &p);
    EXPECT_FLOAT_EQ(Float(shader, kHairNumLod), 2.0f);
    EXPECT_FLOAT_EQ(Float(shader, kHairWidthLod), 2.5f);
    EXPECT_EQ(Float(shader, kHairMaxLength), 0.0f);
    EXPECT_EQ(Value<f32>(shader, kHairWorldCentre, 0), 0.0f);
    // The shadow form always draws directly.
    S_HAIR_INSTANCE indirect = instance;
    indirect.indirect = true;
    shader->PrepareHairDraw(&indirect, &v, &p);
    EXPECT_EQ(v, 2);
    const u32* from = m_device->WritePosition();
    shader->DrawHairBatch(indirect.drawRecord);
    const auto commands = Recorded(from);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].opcode, u32(dl::Draw));
    shader->EndHairDraw();

    // Rows are taken by shadow target kind alone.
    const s32 row[3] = {0, 2, 0}, request[3] = {1, 2, 1}, other[3] = {0, 1, 0};
    EXPECT_TRUE(shader->AcceptsVariation(row, request));
    EXPECT_FALSE(shader->AcceptsVariation(row, other));
}

} // namespace
} // namespace qhgl
