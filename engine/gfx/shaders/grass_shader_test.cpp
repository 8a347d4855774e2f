// Grass shader: defaults, the derived wind constants, scale and range limits, view-driven clip distances,
// the wind snapshot, and the displacement resources bound by their key words.
#include "engine/gfx/shaders/grass_shader.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Grass = CGrassShader;

S_S2G_SPEC GrassSpec() {
    const auto vs = test::PackedBuffer(
        "cbG", {"g_vWindCurrentDir", "g_fWindCurrentPower", "g_vAttribute", "g_vAttCache0"}, {16, 4, 16, 16});
    S_S2G_SPEC spec;
    spec.name = "grass";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "g.vs", {vs}, {test::CBufferAt("cbG", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "g.ps")};
    spec.switchRowSize = 36;
    spec.switchRows = {test::SwitchRow(9, {{5, 200}, {6, 200}}), test::SwitchRow(9, {{5, 3}, {6, 128}})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tPigment"}, {129, 0, 1, 8, "tInteraction"}}}};
    return spec;
}

class GrassShaderTest : public test::ShaderClassTest {
protected:
    void Frame(CShader* shader) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
};

TEST_F(GrassShaderTest, DefaultsAndTheDerivedWindConstants) {
    Grass* shader = Make<Grass>(GrassSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->m_extraBuffer, nullptr);
    ASSERT_NE(shader->m_snapshotLock, nullptr);
    EXPECT_EQ(shader->GetFloat(Grass::kFarClipEnd), 20000.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kDisplacementBendLimit), 0.8f);
    EXPECT_EQ(Value<s32>(shader, Grass::kDisplacementResolution), 512);
    // Default wind (1, 0, 0) at power 1 with attribute (10, 0.7, 6, 0.5).
    const f32 cache[4] = {7, 0, 0, -60};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(shader->GetFloat(Grass::kAttributeCache0, i), cache[i]) << i;
    EXPECT_EQ(shader->GetFloat(Grass::kAttributeCache1), 0.5f);

    const f32 direction[4] = {0, 0, 1, 0};
    shader->SetWindDirection(direction);
    shader->SetWindPower(2);
    const f32 turned[4] = {0, 14, 60, 0};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(shader->GetFloat(Grass::kAttributeCache0, i), turned[i]) << i;

    shader->SetFarScale(100, 200, 0, 1);
    EXPECT_EQ(shader->GetFloat(Grass::kWidthScale), -1.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kHeightScale), 0.0f);
    shader->SetFarScale(100, 200, -5, 3);
    EXPECT_EQ(shader->GetFloat(Grass::kWidthScale), -1.0f) << "at least -1";
    shader->SetFieldRange(1, 2, 0.5f, 4);
    EXPECT_EQ(shader->GetFloat(Grass::kFieldRange, 2), 1.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kFieldRange, 3), 4.0f);
    shader->SetKeyWord(2, 0x1FF);
    EXPECT_EQ(Word(shader, 2), -1);
    shader->SetKeyWord(7, 1);
    EXPECT_TRUE(shader->IsKeyWord7Set());
}

TEST_F(GrassShaderTest, ViewSwitchesSnapshotAndDisplacementResources) {
    Grass* shader = Make<Grass>(GrassSpec());
    ASSERT_NE(shader, nullptr);
    S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    camera.farDistance = 750;
    camera.nearDistance = 3;
    shader->SetViewSwitches(false, true, false);
    S_GRASS_WIND_SNAPSHOT snapshot{};
    snapshot.power = 3;
    snapshot.direction[0] = 1;
    snapshot.attribute[0] = 1;
    snapshot.attribute[1] = 1;
    snapshot.phase = 0.25f;
    snapshot.oscillationPhase = 0.5f;
    shader->StoreWindSnapshot(snapshot);
    EXPECT_TRUE(shader->m_snapshotPending);

    CGPUBuffer* a = m_device->CreateTypedBuffer(nullptr, 16, 24, 0, 0x08, false);
    CGPUBuffer* b = m_device->CreateTypedBuffer(nullptr, 16, 24, 0, 0x08, false);
    ASSERT_TRUE(a && b);
    shader->SetDisplacementResources(a, b);
    a->Release();
    b->Release();
    shader->SetKeyWord(5, 3);
    shader->SetKeyWord(6, 128);
    const u32* from = m_device->WritePosition();
    Frame(shader);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->GetFloat(Grass::kFarClipBegin), 750.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kFarClipEnd), 750.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kNearClip), 1000.0f) << "the near switch is off";
    EXPECT_FALSE(shader->m_snapshotPending);
    EXPECT_EQ(shader->GetFloat(Grass::kWindPower), 3.0f);
    EXPECT_EQ(shader->GetFloat(Grass::kOscillationPhase), 0.5f);
    EXPECT_FLOAT_EQ(shader->GetFloat(Grass::kAttributeCache0, 0), 3.0f);
    std::vector<std::pair<u32, const void*>> resources;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        if (c.opcode == dl::SetShaderResource)
            resources.push_back({c.argument, test::PointerOf(c)});
    ASSERT_EQ(resources.size(), 1u) << "slot 128 binds nothing";
    EXPECT_EQ(resources[0], (std::pair<u32, const void*>{0u | 3u << 8, a}));

    S_GRASS_WIND_STATE state{};
    state.phase = 0.75f;
    shader->ApplyWindState(state);
    EXPECT_EQ(shader->GetFloat(Grass::kPhase), 0.75f);
    EXPECT_EQ(shader->GetFloat(Grass::kOscillationPhase), 0.75f);
}

} // namespace
} // namespace qhgl
