// Height fog shader: creation from its binary, the layer and fade-in setters, the projected fog start and
// the parameters one frame's commit records.
#include "engine/gfx/shaders/height_fog_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shaders/projection_convention.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

constexpr u32 kRowWords = 9;

std::vector<uint8_t> Row(std::initializer_list<std::pair<u32, s32>> words) {
    std::vector<uint8_t> bytes(kRowWords * 4, 0);
    for (const auto& [index, value] : words)
        std::memcpy(bytes.data() + 4 * index, &value, 4);
    return bytes;
}

plat::sbc::S_VARIABLE Variable(const char* name, uint32_t offset, uint32_t size) {
    plat::sbc::S_VARIABLE v;
    v.name = name;
    v.startOffset = offset;
    v.size = size;
    return v;
}
plat::sbc::S_BINDING CBufferAt(const char* name, uint32_t slot) {
    plat::sbc::S_BINDING b;
    b.name = name;
    b.type = plat::sbc::E_SIT_CBUFFER;
    b.bindPoint = slot;
    return b;
}

// A binary whose pixel program reads every fog parameter, with the two fog inputs at registers 0 and 1.
test::S_S2G_SPEC FogSpec() {
    plat::sbc::S_CONSTANT_BUFFER vs{
        "cbFogVS", 80, 0, plat::sbc::E_CB_CBUFFER, {Variable("vP2V", 0, 16), Variable("mV2W", 16, 64)}};
    plat::sbc::S_CONSTANT_BUFFER ps{"cbFog",
                                    240,
                                    0,
                                    plat::sbc::E_CB_CBUFFER,
                                    {Variable("hfogStart", 0, 4), Variable("vP2V", 16, 16),
                                     Variable("mV2W", 32, 64), Variable("hfogFadeIn", 96, 8),
                                     Variable("hfogParams", 112, 64), Variable("hfogColors", 176, 64),
                                     Variable("uvOffset", 104, 8)}};
    test::S_S2G_SPEC spec;
    spec.name = "height_fog";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "fog.vs", {vs}, {CBufferAt("cbFogVS", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "fog.ps", {ps}, {CBufferAt("cbFog", 2)})};
    spec.switchRowSize = kRowWords * 4;
    spec.switchRows = {Row({}), Row({{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 0}})};
    spec.bindingLists = {{0, {{80, 0, 0, 8, "tDepth"}, {81, 0, 1, 8, "tSecond"}}}};
    return spec;
}

class HeightFogShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    CHeightFogShader* Make(const test::S_S2G_SPEC& spec = FogSpec()) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        auto* shader = CShaderDecorator<CHeightFogShader>::CreateFromStream(
            m_device, &stream, 0, nullptr, &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    static f32 Float(const CShader* shader, s32 n, u32 i = 0) {
        f32 v;
        std::memcpy(&v, shader->m_mainParameters->Record(n).value + 4 * i, 4);
        return v;
    }
    s32 Word(const CShader* shader, u32 i) const {
        s32 v;
        std::memcpy(&v, shader->m_requestedVariation + 4 * i, 4);
        return v;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(HeightFogShaderTest, CreationLaysOutTheSevenParametersWithTheirDefaults) {
    CHeightFogShader* shader = Make();
    ASSERT_NE(shader, nullptr);
    const CShaderParameterBlock* block = shader->m_mainParameters;
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->m_paramCount, 7);
    const char* names[] = {"hfogStart", "vP2V", "mV2W", "hfogFadeIn", "hfogParams", "hfogColors", "uvOffset"};
    for (s32 i = 0; i < 7; ++i)
        EXPECT_STREQ(block->GetDeclaration(i)->name, names[i]);
    EXPECT_EQ(block->GetDeclaration(CHeightFogShader::kParamLayerColours)->arrayLength, 4);
    // The matrix and the two layer arrays live in the shader's members.
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(2)), &shader->m_viewToWorld);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(4)), shader->m_layerRamps);
    EXPECT_EQ(CShaderParameterBlock::StorageBytes(block->Record(5)), 64u);
    EXPECT_EQ(shader->m_fadeIn[0], 1.0f);
    EXPECT_EQ(shader->m_layerRamps[3][0], 1.0f);
    EXPECT_EQ(shader->m_viewToWorld[0].x, 1.0f);
    // Every parameter is read by the pixel program: once its pass is bound, every one is in use.
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    EXPECT_EQ(block->m_boundMask, 0x7Fu);
    shader->UnbindResources();
}

TEST_F(HeightFogShaderTest, FogStartAndLayersSetRampsColoursAndSwitches) {
    CHeightFogShader* shader = Make();
    ASSERT_NE(shader, nullptr);
    const f32 colour[4] = {0.25f, 0.5f, 0.75f, 1};
    shader->m_flags &= ~kShaderFlagVariationPending;
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->SetFogLayer(1, 5, 10, 30, colour);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0x30u);
    EXPECT_FLOAT_EQ(shader->m_layerRamps[1][0], 0.05f);
    EXPECT_FLOAT_EQ(shader->m_layerRamps[1][1], -0.5f);
    EXPECT_EQ(shader->m_layerColours[1][2], 0.75f);
    EXPECT_EQ(Word(shader, 1), 5);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);
    const S_SHADER_PARAMETER& ramps = shader->m_mainParameters->Record(CHeightFogShader::kParamLayerRamps);
    EXPECT_LE(ramps.dirtyFirst, 1u);
    EXPECT_GE(ramps.dirtyFirst + ramps.dirtyCount, 2u);
    shader->m_flags &= ~kShaderFlagVariationPending;
    shader->SetFogLayer(1, 5, 10, 30, colour);
    EXPECT_FALSE(shader->m_flags & kShaderFlagVariationPending);

    // Switching a layer off clears its colour, keeps its ramp and turns its switch off.
    shader->SetFogLayer(2, 1, 0, 4, colour);
    shader->SetFogLayer(2, 0, 100, 200, colour);
    EXPECT_EQ(shader->m_layerColours[2][0], 0.0f);
    EXPECT_FLOAT_EQ(shader->m_layerRamps[2][0], 0.25f);
    EXPECT_EQ(Word(shader, 2), 0);
    shader->SetFogLayer(7, 1, 0, 1, colour); // no such layer: nothing is written
    EXPECT_EQ(Word(shader, 3), 0);

    // An empty fade range keeps the start but uses the neutral fade-in.
    EXPECT_FALSE(shader->SetFogStart(true, 50, 50));
    EXPECT_EQ(shader->m_fogStart, 50.0f);
    EXPECT_EQ(shader->m_fadeIn[0], 1.0f);
    EXPECT_EQ(shader->m_fadeIn[1], 0.0f);
    EXPECT_TRUE(shader->IsFogStartEnabled());
    EXPECT_TRUE(shader->SetFogStart(true, 20, 60));
    EXPECT_FLOAT_EQ(shader->m_fadeIn[0], 0.025f);
    EXPECT_FLOAT_EQ(shader->m_fadeIn[1], -0.5f);
    EXPECT_TRUE(shader->SetFogStart(false, 20, 60));
    EXPECT_EQ(shader->m_fogStart, 0.0f);
    EXPECT_FALSE(shader->IsFogStartEnabled());

    // Word 4 keeps the low byte, sign-extended.
    shader->SetVariationWord4(0x1FF);
    EXPECT_EQ(Word(shader, 4), -1);
    EXPECT_TRUE(shader->GetVariationWord4());
    shader->SetVariationWord7(0x1FF);
    EXPECT_EQ(Word(shader, 7), 0x1FF);

    CTexture* texture = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(shader->SetTextures(texture, nullptr));
    EXPECT_EQ(Word(shader, 6), 1);
    EXPECT_EQ(shader->m_secondView, &texture->m_record);
    EXPECT_FALSE(shader->SetTextures(nullptr, texture));
    EXPECT_EQ(Word(shader, 6), 0);
    EXPECT_EQ(shader->m_secondTexture, nullptr);
    EXPECT_EQ(shader->m_firstTexture, texture);
    texture->Release(); // the shader keeps its own reference until it is destroyed
}

TEST(HeightFogStartDepth, LimitsAndProjectedDepthPerConvention) {
    const f32 n = 1, f = 101;
    S_MATRIX projection = MatrixIdentity();
    projection[2].z = f / (n - f);
    projection[2].w = -1;
    projection[3].z = n * f / (n - f);
    projection[3].w = 0;
    const auto projected = [&](f32 t) {
        return (projection[3].z - t * projection[2].z) / (projection[3].w - t * projection[2].w);
    };
    struct S_CASE {
        f32 start;
        bool reversed;
        s32 convention;
        f32 expected;
    };
    const S_CASE cases[] = {
        {0.5f, false, 0, 0},         {0.5f, true, 0, 1},         {0.5f, false, 4, -1},
        {0.5f, true, 4, 0},          {101, false, 0, 1},         {101, true, 0, 0},
        {101, false, 4, 0},          {101, true, 4, -1},         {500, false, 0, 1},
        {n, false, 0, projected(n)}, {n, true, 4, projected(n)}, {51, false, 0, projected(51)},
    };
    for (const S_CASE& c : cases)
        EXPECT_FLOAT_EQ(HeightFogStartDepth(c.start, n, f, projection, c.reversed, c.convention), c.expected)
            << "start " << c.start << " reversed " << c.reversed << " convention " << c.convention;
    EXPECT_FLOAT_EQ(projected(n), 0.0f); // the near plane projects to depth 0 in this projection
}

TEST_F(HeightFogShaderTest, OneFrameCommitsCameraParametersTexturesAndTheResolvedVariation) {
    CHeightFogShader* shader = Make();
    ASSERT_NE(shader, nullptr);
    CTexture* input = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
    ASSERT_NE(input, nullptr);
    const S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    const f32 colour[4] = {1, 1, 1, 1};

    const u32* from = m_device->WritePosition();
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 1u);
    ASSERT_TRUE(shader->SetPass(0));
    shader->SetTextures(nullptr, input);
    shader->SetFogStart(true, 2, 10);
    shader->SetVariationWord4(1);
    shader->SetFogLayer(0, 1, 0, 50, colour);
    shader->SetFogLayer(1, 1, 0, 80, colour);
    shader->CommitParameters();
    const std::vector<u32> words(from, m_device->WritePosition());
    shader->InvalidatePass();
    shader->UnbindResources();
    shader->SetFirstTexture(nullptr);
    input->Release();

    EXPECT_EQ(shader->m_selectedState[6], 1u); // the row with layers 0 and 1, word 4 and the fade-in on
    EXPECT_EQ(shader->m_samplerTextures[1], nullptr) << "the absent second texture unbinds its slot";
    const f32 expectedStart = HeightFogStartDepth(2, camera.nearDistance, camera.farDistance,
                                                  camera.projection, false, GetProjectionConvention());
    EXPECT_FLOAT_EQ(Float(shader, CHeightFogShader::kParamFogStart), expectedStart);
    const f32 h = std::tan(camera.fieldOfView / 2);
    const f32 a = camera.farDistance, b = camera.nearDistance;
    EXPECT_FLOAT_EQ(Float(shader, CHeightFogShader::kParamProjectionToView, 0), a / (b - a));
    EXPECT_FLOAT_EQ(Float(shader, CHeightFogShader::kParamProjectionToView, 1), a * b / (a - b));
    EXPECT_FLOAT_EQ(Float(shader, CHeightFogShader::kParamProjectionToView, 2), h * camera.aspect);
    EXPECT_FLOAT_EQ(Float(shader, CHeightFogShader::kParamFadeIn, 1), -0.25f);
    const S_MATRIX inverse = MatrixInverse(camera.view);
    EXPECT_EQ(std::memcmp(&shader->m_viewToWorld, &inverse, sizeof(S_MATRIX)), 0);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u) << "the commit uploaded every dirty parameter";

    // The recording holds the pixel program and the fog start among the pixel constants.
    u32 pixelPrograms = 0;
    bool startUploaded = false;
    u32 startBits;
    std::memcpy(&startBits, &expectedStart, 4);
    for (size_t at = 0; at < words.size();) {
        const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
        ASSERT_NE(size, 0u);
        const u32 opcode = TokenOpcode(words[at]);
        if (opcode == dl::SetPixelShader)
            ++pixelPrograms;
        if (opcode == dl::SetPixelConstants && size >= 3 && words[at + 2] == startBits)
            startUploaded = true;
        at += size;
    }
    EXPECT_EQ(pixelPrograms, 1u);
    EXPECT_TRUE(startUploaded);
}

TEST_F(HeightFogShaderTest, ABinaryWithoutTheFogParametersOrSlotsStillCommitsSafely) {
    test::S_S2G_SPEC spec = FogSpec();
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "bare.ps")};
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "bare.vs")};
    spec.bindingLists = {{0, {}}};
    spec.switchRowSize = 8; // shorter than the creation record
    spec.switchRows = {std::vector<uint8_t>(8, 0)};
    CHeightFogShader* shader = Make(spec);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_mainParameters->m_boundMask, 0u);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const f32 colour[4] = {1, 0, 0, 1};
    shader->SetFogLayer(0, 1, 0, 10, colour); // word 0 exists in the short row
    shader->SetFogStart(true, 1, 2);          // word 5 does not: no request is made
    EXPECT_FALSE(shader->IsFogStartEnabled());
    shader->CommitParameters();
    EXPECT_EQ(Float(shader, CHeightFogShader::kParamFogStart), 0.0f)
        << "a parameter not in use is not computed";
    for (const S_TEXTURE* slot : shader->m_samplerTextures)
        EXPECT_EQ(slot, kSamplerSlotUnchanged);
    shader->UnbindResources();
}

} // namespace
} // namespace qhgl
