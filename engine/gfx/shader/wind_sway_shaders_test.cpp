// Wind sway shaders: the wind phase and the sway constants against hand values per mode, the shared wind
// block adopted or created, and a commit that advances the phase from the context's time row.
#include "engine/gfx/shader/wind_sway_shaders.h"

#include <cstring>

#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

S_VECTOR4 Read(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v;
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

TEST(WindSway, PhaseAndSwayConstantsPerMode) {
    test::CTestAllocator allocator;
    CShaderParameterBlock* wind = CreateWindBlock(&allocator);
    CShaderParameterBlock* sway = CShaderParameterBlock::Create(&allocator, GetSwayDeclarations(), 0);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(sway, nullptr);
    EXPECT_EQ(Read(wind, kWindCycle).x, 1.0f);
    SetSwayDefaults(sway, 0);
    const f32 time[4] = {1.25f, 3.0f, 2.0f, 0.0f};

    // Cycle 4: k = 1/4, phase = frac(0.5) x 3 + 0.3125.
    wind->SetFloat(kWindCycle, 4.0f);
    UpdateWindPhase(wind, time);
    EXPECT_FLOAT_EQ(Read(wind, kWindPhase).x, 1.8125f);
    EXPECT_EQ(WindTimePoint(wind)[2], 2.0f);
    wind->SetFloat(kWindCycle, 0.0f);
    UpdateWindPhase(wind, time);
    EXPECT_FLOAT_EQ(Read(wind, kWindPhase).x, 1.8125f) << "no cycle: the phase stays";

    struct S_WIND_CASE {
        S_VECTOR4 wind;
        f32 cycle;
        S_VECTOR4 number;
    } const windCases[] = {
        {{1, 2, 2, 3}, 2.0f, {1 / 18.0f, 2 / 18.0f, 2 / 18.0f, 3 / 18.0f}},
        {{0, 0, 0, 5}, 2.0f, {0, 0, 0, 0}}, // no wind direction
        {{1, 2, 2, 3}, 0.0f, {0, 0, 0, 0}}, // no cycle
    };
    for (const S_WIND_CASE& c : windCases) {
        wind->SetVector4(kWindWind, &c.wind.x);
        wind->SetFloat(kWindCycle, c.cycle);
        UpdateSwayConstants(sway, wind, 0, 0);
        const S_VECTOR4 n = Read(sway, kSwayWindNumber);
        EXPECT_FLOAT_EQ(n.x, c.number.x);
        EXPECT_FLOAT_EQ(n.w, c.number.w);
        wind->m_dirtyMask = 0;
    }

    // Texture and leaf only in mode 1; trunk only in mode 0.
    const f32 texture[4] = {0, 0, 3, 4};
    sway->SetVector4(kSwayTextureInput, texture);
    sway->SetVector3(kSwayLeafInput, 2.0f, 0.5f, 1.0f);
    const f32 trunk[4] = {2.0f, 0.3f, 0.5f, 2.0f};
    sway->SetVector4(kSwayTrunkInput, trunk);
    sway->m_dirtyMask &= ~CShaderParameterBlock::Bit(kSwayTrunk);
    UpdateSwayConstants(sway, wind, 0, 1);
    EXPECT_FLOAT_EQ(Read(sway, kSwayTexture).z, 0.6f);
    EXPECT_FLOAT_EQ(Read(sway, kSwayTexture).w, 0.8f);
    // p' = 1.25 / 2 + frac(2 / 2) x 3 = 0.625; b / 4.
    EXPECT_FLOAT_EQ(Read(sway, kSwayLeaf).x, 0.625f);
    EXPECT_FLOAT_EQ(Read(sway, kSwayLeaf).z, 0.25f);
    EXPECT_FALSE(sway->m_dirtyMask & CShaderParameterBlock::Bit(kSwayTrunk)) << "mode 1 leaves the trunk";
    UpdateSwayConstants(sway, wind, 0, 0);
    // q = b / l^2 / 2 = 0.0625, r = q / l / 3.
    const S_VECTOR4 t = Read(sway, kSwayTrunk);
    EXPECT_FLOAT_EQ(t.x, 0.625f);
    EXPECT_FLOAT_EQ(t.z, 0.0625f);
    EXPECT_FLOAT_EQ(t.w, 0.0625f / 2.0f / 3.0f);

    // Degenerate inputs: equal texture corners and a trunk of length 0.
    const f32 flat[4] = {5, 6, 5, 6};
    sway->SetVector4(kSwayTextureInput, flat);
    const f32 stub[4] = {0, 0.3f, 0.5f, 0};
    sway->SetVector4(kSwayTrunkInput, stub);
    UpdateSwayConstants(sway, wind, 0, 2);
    EXPECT_EQ(Read(sway, kSwayTexture).x, 5.0f);
    EXPECT_EQ(Read(sway, kSwayTexture).z, 0.0f);
    EXPECT_EQ(Read(sway, kSwayTrunk).z, 0.0f);
    EXPECT_EQ(Read(sway, kSwayTrunk).w, 0.0f);
    sway->Release();
    wind->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

test::S_S2G_SPEC Binary() {
    test::S_S2G_SPEC spec;
    spec.name = "wind sway";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "w.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "w.ps")};
    return spec;
}

class WindSwayTest : public test::ShaderClassTest {
protected:
    template <class T> T* MakeWith(CShaderParameterBlock* wind, CShadowMap* shadowMap = nullptr) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(Binary(), test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CShaderParameterBlock* blocks[1] = {wind};
        T* shader = shadowMap ? CShaderDecorator<T>::CreateFromStreamWithShadowMap(
                                    m_device, &stream, shadowMap, wind ? 1 : 0, blocks, &m_allocator, true,
                                    nullptr, nullptr)
                              : CShaderDecorator<T>::CreateFromStream(m_device, &stream, wind ? 1 : 0, blocks,
                                                                      &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
};

TEST_F(WindSwayTest, TheWindBlockIsSharedAndTheCommitAdvancesThePhase) {
    auto* first = Make<CWindSwayShader>(Binary());
    ASSERT_NE(first, nullptr);
    CShaderParameterBlock* wind = first->m_wind;
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(first->m_extraParameters[0], wind);
    EXPECT_EQ(wind->m_refCount, 2);
    auto* second = MakeWith<CWindSwayShader>(wind);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_wind, wind) << "an existing wind block is adopted";

    CShadowMap* shadowMap = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    EXPECT_EQ(MakeWith<CWindSwayShadowShader>(nullptr, shadowMap), nullptr)
        << "the shadow form never creates one";
    auto* shadow = MakeWith<CWindSwayShadowShader>(wind, shadowMap);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->m_wind, wind);
    EXPECT_EQ(wind->m_refCount, 6);
    shadowMap->Release();

    // The context's time row drives the phase; the trunk defaults (1, 0.3, 0.01, 1) give the trunk constants.
    CShaderParameterBlock* global = first->m_context->GetBlock(E_CONTEXT_BLOCK_GLOBAL);
    const f32 row[4] = {0.5f, 2.0f, 4.0f, 0.0f};
    global->SetVector4(global->FindParameter("vTimer"), row);
    wind->SetFloat(kWindCycle, 2.0f);
    ASSERT_TRUE(first->Activate());
    first->CommitParameters();
    // k = 1/2: frac(2) x 2 + 0.25.
    EXPECT_FLOAT_EQ(Read(wind, kWindPhase).x, 0.25f);
    const S_VECTOR4 trunk = Read(first->m_mainParameters, kSwayTrunk);
    EXPECT_FLOAT_EQ(trunk.x, 0.5f + 0.0f * 2.0f);
    EXPECT_FLOAT_EQ(trunk.z, 0.005f);
    EXPECT_FLOAT_EQ(trunk.w, 0.005f / 3.0f);
    EXPECT_FLOAT_EQ(Read(first->m_mainParameters, kSwayMerge).x, 1.0f);
}

TEST_F(WindSwayTest, VariationsMatchTheModeAndAgreeInTheFlag) {
    test::S_S2G_SPEC spec = Binary();
    spec.switchRowSize = 8;
    spec.switchRows = {test::SwitchRow(2, {}), test::SwitchRow(2, {{0, 1}})};
    auto* colour = Make<CWindSwayShader>(spec);
    ASSERT_NE(colour, nullptr);
    struct S_CASE {
        s32 row[2];
        s32 request[2];
        bool accepted;
    } const cases[] = {
        {{1, 0}, {1, 0}, true},
        {{1, 0}, {2, 0}, false}, // another mode
        {{1, 3}, {1, 1}, true},  // flags agree in being set
        {{1, 0}, {1, 1}, false},
    };
    for (const S_CASE& c : cases)
        EXPECT_EQ(colour->AcceptsVariation(c.row, c.request), c.accepted) << c.row[0] << c.row[1];
}

} // namespace
} // namespace qhgl
