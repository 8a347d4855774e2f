// Merge shaders of the local reflections: accepted file versions, merge factor defaults and clamping,
// the inputs' slots and sampler bits, and the first generation's switch words.
#include "engine/gfx/shaders/merge_rlr_shader.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Merge = CPhysicallyBasedMergeRLRShader;

S_S2G_SPEC MergeSpec(uint32_t rowWords = 6) {
    const auto ps = test::PackedBuffer("cbMerge",
                                       {"vAmbParam", "vAmbOccRat", "vAmbSpcWgt", "nAmbSpcNum", "vAmbDifScl",
                                        "vAmbSpcScl", "mP2W", "mV2W", "vMerge"},
                                       {16, 16, 32, 4, 16, 16, 64, 64, 16});
    S_S2G_SPEC spec;
    spec.name = "merge_rlr";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "m.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "m.ps", {ps}, {test::CBufferAt("cbMerge", 2)})};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {}), test::SwitchRow(rowWords, {{1, 1}, {4, 7}})};
    spec.bindingLists = {{0, {{6, 0, 0, 8, "tRefl"}, {17, 0, 1, 8, "tSecond"}, {9, 0, 2, 8, "tThird"}}}};
    return spec;
}

class MergeRLRShaderTest : public test::ShaderClassTest {
protected:
    template <class T> T* MakeVersion(const S_S2G_SPEC& spec, test::E_S2G_VERSION version) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, version);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
};

TEST_F(MergeRLRShaderTest, OnlyTheirFileVersionsAreAccepted) {
    EXPECT_NE(MakeVersion<Merge>(MergeSpec(), test::E_S2G_VERSION::V2000), nullptr);
    EXPECT_NE(MakeVersion<Merge>(MergeSpec(), test::E_S2G_VERSION::V1000), nullptr);
    EXPECT_EQ(MakeVersion<Merge>(MergeSpec(), test::E_S2G_VERSION::V3000), nullptr);
    // No loadable file is of version "7000": the second generation is refused for all of them.
    for (const auto version : test::kAllS2GVersions)
        EXPECT_EQ(MakeVersion<CPhysicallyBased2MergeRLRShader>(MergeSpec(), version), nullptr);
}

TEST_F(MergeRLRShaderTest, MergeFactorsDefaultsAndClamping) {
    Merge* shader = MakeVersion<Merge>(MergeSpec(), test::E_S2G_VERSION::V2000);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_mainParameters->m_paramCount, 9);
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(Merge::kRowMerge)->name, "vMerge");
    const f32 defaults[4] = {1, 1, 0.5f, 1};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, Merge::kRowMerge, i), defaults[i]);
    shader->SetMergeFactorZ(1.5f);
    EXPECT_EQ(Value<f32>(shader, Merge::kRowMerge, 2), 0.9999f);
    shader->SetMergeFactorZ(-2);
    EXPECT_EQ(Value<f32>(shader, Merge::kRowMerge, 2), 0.0f);
    shader->SetMergeFactorY(3);
    EXPECT_EQ(Value<f32>(shader, Merge::kRowMerge, 1), 3.0f);
    EXPECT_EQ(Value<f32>(shader, Merge::kRowMerge, 0), 1.0f) << "the other components stay";
}

TEST_F(MergeRLRShaderTest, InputsBindWithTheirSamplerBitsAndSwitchesSelectTheRow) {
    Merge* shader = MakeVersion<Merge>(MergeSpec(), test::E_S2G_VERSION::V2000);
    ASSERT_NE(shader, nullptr);
    S_TEXTURE reflection{}, second{}, third{};
    reflection.samplerKey = second.samplerKey = third.samplerKey = 0xFFFFFFFFull;
    shader->m_merge.reflection = &reflection;
    shader->m_merge.second = &second;
    shader->m_merge.third = &third;
    shader->SetStaticSwitch1(1);
    shader->SetStaticSwitch4(7);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->m_samplerTextures[0], &reflection);
    EXPECT_EQ(shader->m_samplerTextures[1], &second);
    EXPECT_EQ(shader->m_samplerTextures[2], &third);
    EXPECT_EQ(u32(reflection.samplerKey) & 0xFC00u, 0x9400u);
    EXPECT_EQ(u32(third.samplerKey) & 0xFC00u, 0x1400u);
    EXPECT_EQ(u32(second.samplerKey), 0xFFFFFFFFu) << "the second input keeps its sampler word";
    shader->m_merge = {};

    // Word 5 needs rows longer than 23 bytes.
    Merge* shorter = MakeVersion<Merge>(MergeSpec(5), test::E_S2G_VERSION::V2000);
    ASSERT_NE(shorter, nullptr);
    shorter->m_flags &= ~kShaderFlagVariationPending;
    shorter->SetStaticSwitch5(1);
    EXPECT_FALSE(shorter->m_flags & kShaderFlagVariationPending);
    shader->m_flags &= ~kShaderFlagVariationPending;
    shader->SetStaticSwitch5(1);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);
    auto a = test::SwitchRow(6, {{5, 1}});
    auto b = test::SwitchRow(6, {});
    EXPECT_FALSE(shader->AcceptsVariation(a.data(), b.data()));
}

} // namespace
} // namespace qhgl
