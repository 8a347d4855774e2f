// Light propagation volume shaders: injection defaults, input binding by texture kind and the array slice;
// propagation dispatch sizes from the source width and group size, bindings and variation matching.
#include "engine/gfx/shaders/lpv_shaders.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Injection = CLPVInjectionShader;
using Propagation = CLPVPropagationShader;

S_S2G_SPEC InjectionSpec() {
    const auto cb = test::PackedBuffer("cbI",
                                       {"mP2LPV", "nRSMWidth", "nRSMHeight", "nLPV3DWidth", "nLPV3DHeight",
                                        "nLPV3DDepth", "fDisplacement", "nFace", "nArraySlice"},
                                       {64, 4, 4, 4, 4, 4, 4, 4, 4});
    S_S2G_SPEC spec;
    spec.name = "lpv_injection";
    spec.passCount = 2;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "i.vs", {cb}, {test::CBufferAt("cbI", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "i.ps")};
    spec.switchRowSize = 4;
    spec.switchRows = {test::SwitchRow(1, {}), test::SwitchRow(1, {{0, 1}})};
    spec.bindingLists = {{0,
                          {{128, 0, 0, 8, "t0"},
                           {129, 0, 1, 8, "t1"},
                           {130, 0, 2, 8, "t2"},
                           {131, 0, 3, 8, "a0"},
                           {132, 0, 4, 8, "a1"},
                           {133, 0, 5, 8, "a2"}}}};
    return spec;
}

S_S2G_SPEC PropagationSpec(std::initializer_list<std::pair<uint32_t, int32_t>> group) {
    const auto cb = test::PackedBuffer(
        "cbP", {"fFluxAmplifier", "nLPV3DDepth", "nIterateMax", "periFadeStart"}, {4, 4, 4, 4});
    S_S2G_SPEC spec;
    spec.name = "lpv_propagation";
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "p.cs", {cb}, {test::CBufferAt("cbP", 0)})};
    spec.switchRowSize = 32;
    spec.switchRows = {test::SwitchRow(8, group), test::SwitchRow(8, {{0, 1}})};
    spec.bindingLists = {{0, {}},
                         {0,
                          {{128, 0, 0, 8, "l0"},
                           {129, 0, 1, 8, "l1"},
                           {130, 0, 2, 8, "l2"},
                           {131, 0, 3, 8, "acc"},
                           {134, 0, 4, 8, "prev"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class LpvShadersTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Texture(u32 w, u32 slices = 0) {
        CTexture* t = slices ? m_device->CreateEmptyTexture2DArray(w, w, slices, 1, 1, 0)
                             : m_device->CreateEmptyTexture2D(w, w, 1, 1, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(LpvShadersTest, InjectionDefaultsAndTheArraySliceByTextureKind) {
    Injection* shader = Make<Injection>(InjectionSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Value<s32>(shader, Injection::kRSMWidth), 256);
    EXPECT_EQ(Value<s32>(shader, Injection::kLPVDepth), 32);
    EXPECT_EQ(Value<f32>(shader, Injection::kDisplacement), 1.0f);
    EXPECT_EQ(Value<s32>(shader, Injection::kArraySlice), -1);
    EXPECT_EQ(shader->m_places[Injection::kP2LPV].Matrix()[2].z, 1.0f);

    CTexture* plain[3] = {Texture(8), Texture(8), Texture(8)};
    ASSERT_EQ(plain[0]->m_record.Kind(), u32(TEXTURE_KIND_2D));
    shader->SetInputTexturesFromObjects(plain[0], plain[1], plain[2]);
    shader->m_places[Injection::kArraySlice].Int() = 5;
    shader->m_places[Injection::kRSMWidth].Int() = 512;
    shader->SetGeometryInjection(true);
    const auto frame = [&] {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    };
    frame();
    EXPECT_EQ(Value<s32>(shader, Injection::kArraySlice), -1) << "a plain texture has no slice";
    EXPECT_EQ(Value<s32>(shader, Injection::kRSMWidth), 512);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(u32(plain[0]->m_record.samplerKey) & 0xFC00u, 0x4000u);

    CTexture* array = Texture(8, 4);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->m_record.Kind(), u32(TEXTURE_KIND_2D_ARRAY));
    shader->SetInputTexturesFromObjects(array, array, array);
    frame();
    EXPECT_EQ(Value<s32>(shader, Injection::kArraySlice), 5) << "an array texture takes the place's slice";
}

TEST_F(LpvShadersTest, PropagationDispatchFromTheSourceWidthAndGroupSize) {
    Propagation* standard = MakeCompute<Propagation>(PropagationSpec({}));
    ASSERT_NE(standard, nullptr);
    u32 size[3];
    // Rows longer than 8 bytes hold the group size; this binary's rows hold 0 there.
    EXPECT_FALSE(standard->GetDispatchSize(&size[0], &size[1], &size[2]))
        << "a group of no size dispatches nothing";

    Propagation* shader = MakeCompute<Propagation>(PropagationSpec({{2, 8}, {3, 8}, {4, 4}}));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_computeSlots[3], 3);
    EXPECT_EQ(shader->m_computeSlots[5], 16) << "no entry of key 133";
    CTexture* small = Texture(16);
    S_LPV_LIGHT_SET set{{small, small, small}};
    shader->SetCurrentSet(set, small);
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 4u) << "the width is raised to 32";
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(size[2], 8u);

    Propagation* fours = MakeCompute<Propagation>(PropagationSpec({{2, 4}, {3, 4}, {4, 4}}));
    ASSERT_NE(fours, nullptr);
    CTexture* wide = Texture(64);
    fours->SetCurrentSet(S_LPV_LIGHT_SET{{wide, wide, wide}}, wide);
    ASSERT_TRUE(fours->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 16u);
    EXPECT_EQ(size[2], 16u);

    // Creation records differing only in the group words are the same.
    auto a = test::SwitchRow(8, {{2, 8}, {3, 8}, {4, 4}});
    auto b = test::SwitchRow(8, {{2, 4}, {3, 4}, {4, 4}});
    EXPECT_TRUE(fours->AcceptsVariation(a.data(), b.data()));
    auto c = test::SwitchRow(8, {{6, 1}});
    EXPECT_FALSE(fours->AcceptsVariation(a.data(), c.data()));
}

TEST_F(LpvShadersTest, PropagationBindsSetsAndUnbindsThem) {
    Propagation* shader = MakeCompute<Propagation>(PropagationSpec({{2, 8}, {3, 8}, {4, 4}}));
    ASSERT_NE(shader, nullptr);
    CTexture* current = Texture(32);
    CTexture* next = m_device->CreateUnorderedTexture2D(32, 32, 1, 1, 0);
    m_textures.push_back(next);
    CTexture* previous = Texture(32);
    shader->SetCurrentSet(S_LPV_LIGHT_SET{{current, current, current}}, current);
    shader->SetNextSet(S_LPV_LIGHT_SET{{next, next, next}}, next);
    shader->SetPreviousResult(previous);
    shader->m_places[Propagation::kIterateMax].Int() = 3;
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    const u32* middle = m_device->WritePosition();
    shader->InvalidatePass();
    shader->UnbindResources();
    u32 views = 0, cleared = 0;
    for (const auto& c : test::Commands(from, middle))
        views += c.opcode == dl::SetComputeUAV && test::PointerOf(c) == next->m_record.unorderedView ? 1 : 0;
    for (const auto& c : test::Commands(middle, m_device->WritePosition()))
        cleared += c.opcode == dl::SetComputeUAV && test::PointerOf(c) == nullptr ? 1 : 0;
    EXPECT_EQ(views, 4u) << "three light channels and the accumulation";
    EXPECT_EQ(cleared, 4u);
    EXPECT_EQ(Value<s32>(shader, Propagation::kIterateMax), 3);
    EXPECT_EQ(u32(previous->m_record.samplerKey) & 0xFC00u, 0x4000u);
    shader->ClearTextures();
    EXPECT_EQ(shader->m_previous, nullptr);
}

} // namespace
} // namespace qhgl
