// Edge pass shaders: the screen-space pass's inputs, and the jump-flooding pass's pass count, steps,
// ping-pong targets, resolve input and dispatch size as recorded commands.
#include "engine/gfx/shader/edge_pass_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using wexo::impl_qhgl::CEdgePass2Shader;
using wexo::impl_qhgl::CEdgePassShader;

class EdgePassShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        for (CTexture* texture : m_textures)
            texture->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T> T* Make(const test::S_S2G_SPEC& spec) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    CTexture* Target(CEdgePass2Shader* shader, u32 size) {
        CTexture* texture = shader->CreateFloodTarget(size, size);
        if (texture)
            m_textures.push_back(texture);
        return texture;
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    static std::vector<std::vector<u32>> Commands(const std::vector<u32>& words, u32 opcode) {
        std::vector<std::vector<u32>> out;
        for (size_t at = 0; at < words.size();) {
            const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
            if (size == 0)
                break;
            if (TokenOpcode(words[at]) == opcode)
                out.emplace_back(words.begin() + long(at), words.begin() + long(at + size));
            at += size;
        }
        return out;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
    std::vector<CTexture*> m_textures;
};

test::S_S2G_SPEC FloodSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "edge_flood";
    for (const char* name : {"flood.seed", "flood.jump", "flood.resolve"})
        spec.programs[E_SHADER_BINARY_STAGE_COMPUTE].push_back(
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, name));
    spec.bindingLists = {{0, {{128, 0, 2, 8, "tFlood"}, {65, 0, 3, 8, "tResolve"}}}};
    spec.computeBindingList = 0;
    spec.entries.resize(1);
    spec.entries[0].programs[E_SHADER_BINARY_STAGE_COMPUTE] = 0;
    return spec;
}

TEST_F(EdgePassShaderTest, FloodPassesStepDownFromTheLargestPowerOfTwo) {
    EXPECT_EQ(CEdgePass2Shader::PassCountForDistance(0.0f), 2);
    EXPECT_EQ(CEdgePass2Shader::PassCountForDistance(1.0f), 2);
    EXPECT_EQ(CEdgePass2Shader::PassCountForDistance(2.0f), 3);
    EXPECT_EQ(CEdgePass2Shader::PassCountForDistance(100.0f), 9);

    auto* shader = Make<CEdgePass2Shader>(FloodSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* a = Target(shader, 8);
    CTexture* b = Target(shader, 8);
    ASSERT_NE(b, nullptr);
    shader->SetFloodTargets(a, b);
    shader->SetSources(a, b);
    const f32 colour[4] = {1, 0, 0, 1};
    shader->SetDistance(100.0f, colour);
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 9u);
    std::vector<s32> steps;
    std::vector<u32> words = Record([&] {
        for (s32 n = 0; n < 8; ++n) {
            ASSERT_TRUE(shader->SetPass(n));
            if (n > 0) {
                s32 step;
                std::memcpy(&step, shader->m_mainParameters->Record(2).value, 4);
                steps.push_back(step);
            }
            shader->CommitParameters();
            shader->InvalidatePass();
        }
    });
    EXPECT_EQ(steps, (std::vector<s32>{64, 32, 16, 8, 4, 2, 1}));
    // Each seed or jump pass sets its target and clears it when invalidated.
    const auto targets = Commands(words, dl::SetComputeUAV);
    ASSERT_EQ(targets.size(), 16u);
    EXPECT_EQ(ReadPointer<void>(&targets[0][1]), a->m_record.unorderedView);
    EXPECT_EQ(ReadPointer<void>(&targets[2][1]), b->m_record.unorderedView); // pass 1 writes B
    EXPECT_EQ(ReadPointer<void>(&targets[4][1]), a->m_record.unorderedView); // pass 2 writes A
    EXPECT_EQ(Commands(words, dl::BeginComputeSection).size(), 1u);

    // The resolve pass of an odd pass count reads B at the register of code 128.
    ASSERT_TRUE(shader->SetPass(8));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[2], &b->m_record);
    EXPECT_EQ(shader->m_samplerTextures[3], &b->m_record); // the resolve input
    shader->InvalidatePass();
    EXPECT_TRUE(Record([&] { EXPECT_FALSE(shader->SetPass(9)); }).empty());

    u32 x, y, z;
    shader->SetSize(1, 1);
    ASSERT_TRUE(shader->GetDispatchSize(&x, &y, &z));
    EXPECT_EQ(x, 1u);
    shader->SetSize(17, 16);
    shader->GetDispatchSize(&x, &y, &z);
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(y, 1u);
    EXPECT_EQ(z, 1u);
    shader->EndComputeSection();
    EXPECT_EQ(shader->m_passCount, 0);
}

TEST_F(EdgePassShaderTest, TheScreenPassTakesBothInputsOrNone) {
    test::S_S2G_SPEC spec;
    spec.name = "edge";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "edge.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "edge.ps")};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tNormal"}, {129, 0, 16, 8, "tDepth"}}}};
    auto* edge = Make<CEdgePassShader>(spec);
    ASSERT_NE(edge, nullptr);
    f32 thickness[2];
    std::memcpy(thickness, edge->m_mainParameters->Record(0).value, 8);
    EXPECT_EQ(thickness[1], 2.0f);
    auto* flood = Make<CEdgePass2Shader>(FloodSpec());
    CTexture* a = Target(flood, 8);
    CTexture* b = Target(flood, 4);
    ASSERT_TRUE(edge->Activate());
    edge->SetInputs(a, nullptr); // one input: nothing
    EXPECT_EQ(edge->m_samplerTextures[0], kSamplerSlotUnchanged);
    edge->SetInputs(a, b);
    f32 texel[2];
    std::memcpy(texel, edge->m_mainParameters->Record(1).value, 8);
    EXPECT_EQ(texel[0], 0.0625f);
    EXPECT_EQ(edge->m_samplerTextures[0], &a->m_record);
    // The edge parameters are marked only when they change; a NaN always counts as a change.
    edge->m_mainParameters->m_dirtyMask = 0;
    edge->SetEdgeParameters(2.0f, 4.0f, 100.0f, 0.998f); // the defaults
    EXPECT_EQ(edge->m_mainParameters->m_dirtyMask, 0u);
    edge->SetEdgeParameters(2.0f, 4.0f, 100.0f, 0.5f);
    EXPECT_EQ(edge->m_mainParameters->m_dirtyMask, 1u << 4);
    edge->m_mainParameters->m_dirtyMask = 0;
    const f32 nan = std::nanf("");
    edge->SetEdgeParameters(2.0f, nan, 100.0f, 0.5f);
    edge->m_mainParameters->m_dirtyMask = 0;
    edge->SetEdgeParameters(2.0f, nan, 100.0f, 0.5f);
    EXPECT_EQ(edge->m_mainParameters->m_dirtyMask, 1u << 2);
    // Code 129 has register 16 in this variation: stored nowhere, never bound.
    for (u32 slot = 1; slot < kShaderSamplerSlots; ++slot)
        EXPECT_EQ(edge->m_samplerTextures[slot], kSamplerSlotUnchanged) << slot;
}

} // namespace
} // namespace qhgl
