// Layout pane shaders: parameter tables, Gaussian weights, the blur pane's passes through the shared work
// textures (the stretch skipped when the pane fills them), the radial blur's copy and parameters, the picture
// pane's shared text textures, and the six-switch variation test.
#include "engine/gfx/shader/pane_shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

TEST(PaneShaderTablesTest, CountsNamesAndStages) {
    struct {
        const S_SHADER_PARAMETER_TABLE* table;
        u32 count;
        const char* last;
    } const tables[] = {{CBlurPaneShader::ParameterList(), 16, "IsEnableClampSamplingPoint"},
                        {CEffDistPaneShader::ParameterList(), 33, "IsMaintainBaseline"},
                        {CPicturePaneShader::ParameterList(), 33, "IsMaintainBaseline"},
                        {CRadialBlurPaneShader::ParameterList(), 24, "SamplingNum"}};
    for (const auto& t : tables) {
        ASSERT_EQ(t.table->count, t.count);
        EXPECT_STREQ(t.table->decls[t.count - 1].name, t.last);
        EXPECT_STREQ(t.table->decls[8].name, "GaussianWeight");
        EXPECT_EQ(t.table->decls[8].arrayLength, 10);
    }
    const S_SHADER_PARAMETER_TABLE* radial = CRadialBlurPaneShader::ParameterList();
    EXPECT_EQ(radial->decls[22].stageMask, 0) << "RadBlurStrength is read by no stage";
    EXPECT_EQ(radial->decls[11].stageMask, kParameterStageVertex | kParameterStagePixel) << "Gamma";
}

TEST(PaneShaderTablesTest, GaussianWeightsSumToOneWithTheOuterNineTwice) {
    for (const f32 strength : {0.0f, 0.5f, 3.0f, 10.0f, 40.0f}) {
        f32 w[10];
        CBlurPaneShader::ComputeGaussianWeights(strength, w);
        f32 total = w[0];
        for (int i = 1; i < 10; ++i) {
            total += 2 * w[i];
            EXPECT_LE(w[i], w[i - 1]) << strength;
        }
        EXPECT_NEAR(total, 1.0f, 1e-5f) << strength;
    }
    // Tiny strengths underflow every weight: the centre keeps everything.
    f32 w[10];
    CBlurPaneShader::ComputeGaussianWeights(0.5f, w);
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    EXPECT_FLOAT_EQ(w[1], 0.0f);
}

class PaneShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        // A colour target of our own stands for the current one (no scene is replayed in these tests).
        m_target = m_device->CreateRenderTarget(128, 64, 1, 1, 0, 0);
        ASSERT_NE(m_target, nullptr);
        CRenderTarget* target = &m_target->m_renderTargets[0];
        ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, true, 0, 0));
        CBlurPaneShader::SetDevice(m_device);
    }
    void TearDown() override {
        m_device->PopRenderTargets(0);
        for (CShader* shader : m_shaders)
            shader->Release();
        CBlurPaneShader::ReleaseWorkTextures();
        CBlurPaneShader::SetDevice(nullptr);
        CRadialBlurPaneShader::ReleaseCopyTexture();
        CPicturePaneShader::ReleasePicturePaneTargets();
        m_target->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T> T* Make() {
        test::S_S2G_SPEC spec;
        spec.name = "pane";
        spec.passCount = 6;
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "p.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "p.ps")};
        spec.switchRowSize = 24;
        spec.switchRows = {std::vector<uint8_t>(24, 0)};
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    static size_t Count(const std::vector<u32>& words, u32 opcode) {
        size_t n = 0;
        for (size_t at = 0; at < words.size();) {
            const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
            if (size == 0)
                break;
            n += TokenOpcode(words[at]) == opcode;
            at += size;
        }
        return n;
    }
    static void SetFloat(CShader* shader, const char* name, f32 value) {
        ASSERT_TRUE(shader->SetParameterByName(name, E_SHADER_PARAMETER_FLOAT, 1, &value)) << name;
    }
    static void SetInt(CShader* shader, const char* name, s32 value) {
        ASSERT_TRUE(shader->SetParameterByName(name, E_SHADER_PARAMETER_INT, 1, &value)) << name;
    }
    static S_VECTOR4 Read(CShader* shader, const char* name) {
        s32 index = -1;
        CShaderParameterBlock* block = shader->FindParameter(name, &index);
        S_VECTOR4 v{};
        if (block == nullptr || index < 0)
            return v;
        const S_SHADER_PARAMETER& r = block->Record(index);
        const void* at =
            r.source == E_SHADER_PARAMETER_SOURCE_INLINE ? r.value : CShaderParameterBlock::StoragePointer(r);
        if (at != nullptr)
            std::memcpy(&v, at, 16);
        return v;
    }

    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
    CTexture* m_target = nullptr;
};

TEST_F(PaneShaderTest, DefaultsAndTheVariationTestOfTheSixSwitches) {
    auto* picture = Make<CPicturePaneShader>();
    auto* blur = Make<CBlurPaneShader>();
    ASSERT_TRUE(picture && blur);
    EXPECT_FLOAT_EQ(Read(picture, "WhiteColorInterpolationRGBA").y, 1.0f);
    EXPECT_FLOAT_EQ(Read(picture, "BlackColorInterpolationRGBA").w, 1.0f);
    s32 pictureSwitches[6];
    std::memcpy(pictureSwitches, picture->m_requestedVariation, sizeof pictureSwitches);
    EXPECT_EQ(pictureSwitches[0], 1);
    s32 blurSwitches[6];
    std::memcpy(blurSwitches, blur->m_requestedVariation, sizeof blurSwitches);
    EXPECT_EQ(blurSwitches[0], 0);
    EXPECT_TRUE(blur->m_flags & 1);
    EXPECT_FALSE(picture->QueryKindOption());
    EXPECT_TRUE(blur->QueryKindOption());
    EXPECT_TRUE(blur->AlwaysCommitOnDraw());
    EXPECT_FALSE(picture->AlwaysCommitOnDraw());
    const s32 a[6] = {1, 0, 0, 0, 0, 0};
    s32 b[6] = {1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(picture->AcceptsVariation(a, b));
    b[5] = 2;
    EXPECT_FALSE(picture->AcceptsVariation(a, b));
}

TEST_F(PaneShaderTest, WorkTexturesAreKeptWhileSizeAndSrgbStay) {
    auto* blur = Make<CBlurPaneShader>();
    ASSERT_NE(blur, nullptr);
    EXPECT_FALSE(blur->Activate()) << "no work textures yet";
    ASSERT_TRUE(CBlurPaneShader::EnsureBlurTextures(64, 32, 0));
    CTexture* a = CBlurPaneShader::WorkTexture(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_record.width, 64);
    ASSERT_TRUE(CBlurPaneShader::EnsureBlurTextures(64, 32, 0));
    EXPECT_EQ(CBlurPaneShader::WorkTexture(0), a);
    ASSERT_TRUE(CBlurPaneShader::EnsureBlurTextures(64, 32, 1));
    ASSERT_NE(CBlurPaneShader::WorkTexture(1), nullptr);
    EXPECT_TRUE(CBlurPaneShader::WorkTexture(1)->m_record.SrgbSelected());
    ASSERT_TRUE(CBlurPaneShader::EnsureBlurTextures(16, 16, 1));
    EXPECT_EQ(CBlurPaneShader::WorkTexture(0)->m_record.height, 16);
    EXPECT_TRUE(blur->Activate());
}

TEST_F(PaneShaderTest, BlurPassesStretchOnlyWhenThePaneDiffersFromTheWorkSize) {
    auto* blur = Make<CBlurPaneShader>();
    ASSERT_NE(blur, nullptr);
    ASSERT_TRUE(CBlurPaneShader::EnsureBlurTextures(64, 32, 0));
    ASSERT_TRUE(blur->Activate());
    struct {
        f32 right, bottom;
        size_t draws;
    } const cases[] = {{64, 32, 0}, {40, 32, 1}};
    for (const auto& c : cases) {
        const f32 region[4] = {0, 0, c.right, c.bottom};
        ASSERT_TRUE(blur->SetParameterByName("Region", E_SHADER_PARAMETER_FLOAT4, 1, region));
        SetFloat(blur, "Strength", 5.0f);
        SetFloat(blur, "SamplingSpace", 2.0f);
        blur->m_pass = -1;
        blur->CommitParameters(); // takes the pane rectangle from "Region"
        const std::vector<u32> words = Record([&] { ASSERT_TRUE(blur->SetPass(0)); });
        EXPECT_EQ(Count(words, dl::CopyRenderTargetToTexture), 1u);
        EXPECT_EQ(Count(words, dl::Draw2DQuad), c.draws) << c.right;
        EXPECT_EQ(blur->m_pass, 0);
        const std::vector<u32> commit = Record([&] { blur->CommitParameters(); });
        EXPECT_EQ(blur->m_textureSet->Entry(0), &CBlurPaneShader::WorkTexture(0)->m_record);
        EXPECT_FLOAT_EQ(Read(blur, "PerPixelH").x, 2.0f / 64.0f);
        EXPECT_FLOAT_EQ(Read(blur, "PerPixelV").x, 2.0f / 32.0f);
        const std::vector<u32> pop = Record([&] { blur->InvalidatePass(); });
        EXPECT_EQ(Count(pop, dl::PopRenderTargets), 1u);
    }
    ASSERT_TRUE(blur->SetPass(1));
    blur->CommitParameters();
    EXPECT_EQ(blur->m_textureSet->Entry(0), &CBlurPaneShader::WorkTexture(1)->m_record);
    blur->InvalidatePass();
    EXPECT_FALSE(blur->SetPass(2));
    // Clamped sampling region: (left + 1.5 k, ...) / size with k = 1 here.
    const f32 region[4] = {8, 4, 56, 28};
    ASSERT_TRUE(blur->SetParameterByName("Region", E_SHADER_PARAMETER_FLOAT4, 1, region));
    SetInt(blur, "IsEnableClampSamplingPoint", 1);
    blur->CommitParameters();
    const S_VECTOR4 clamp = Read(blur, "BlurRegion");
    EXPECT_FLOAT_EQ(clamp.x, 8.0f / 64 + 1.5f / 64);
    EXPECT_FLOAT_EQ(clamp.w, 28.0f / 32 - 1.5f / 32);
}

TEST_F(PaneShaderTest, RadialBlurCopiesTheTargetAndWritesItsParameters) {
    auto* radial = Make<CRadialBlurPaneShader>();
    ASSERT_NE(radial, nullptr);
    ASSERT_TRUE(radial->Activate());
    ASSERT_TRUE(radial->SetPass(0));
    SetInt(radial, "SamplingNum", 4);
    SetFloat(radial, "RadBlurStrength", 0.75f);
    const std::vector<u32> words = Record([&] { radial->CommitParameters(); });
    EXPECT_EQ(Count(words, dl::CopyRenderTargetToTexture), 1u);
    CTexture* copy = CRadialBlurPaneShader::CopyTexture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_record.width, 128);
    EXPECT_EQ(copy->m_record.height, 64);
    const S_VECTOR4 params = Read(radial, "RadialBlurParams");
    EXPECT_FLOAT_EQ(params.x, 4.0f);
    EXPECT_FLOAT_EQ(params.y, 0.1f);
    EXPECT_FLOAT_EQ(params.z, 0.75f);
    radial->CommitParameters();
    EXPECT_EQ(CRadialBlurPaneShader::CopyTexture(), copy) << "same size: the copy texture is kept";
}

TEST_F(PaneShaderTest, PictureTextTexturesAreSharedAndTextNeedsThem) {
    EXPECT_FALSE(CPicturePaneShader::CreateTextResources(0x1234));
    ASSERT_TRUE(CPicturePaneShader::CreatePaneRenderTargets(m_device));
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_NE(CPicturePaneShader::TextTexture(i), nullptr);
        EXPECT_EQ(CPicturePaneShader::TextTexture(i)->m_record.width, 512);
    }
    CTexture* first = CPicturePaneShader::TextTexture(0);
    ASSERT_TRUE(CPicturePaneShader::CreatePaneRenderTargets(m_device));
    EXPECT_EQ(CPicturePaneShader::TextTexture(0), first);
    // The font library is absent: the text objects cannot be made even with the textures.
    EXPECT_FALSE(CPicturePaneShader::CreateTextResources(0x1234));
    CPicturePaneShader::ReleasePicturePaneTargets();
    EXPECT_EQ(CPicturePaneShader::TextTexture(2), nullptr);
}

} // namespace
} // namespace qhgl
