// Feature modules: the descriptor registry, decorated shaders built by the factory with their chains, and
// the glossiness-fader, tone-map and light-map modules.
#include "engine/gfx/shader/shader_feature.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/global_shader_parameters.h"
#include "engine/gfx/shader/glossiness_fader_feature.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/tone_map_feature.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

class CFeatureShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() {
        static const S_SHADER_PARAMETER_DECL decls[] = {{"vColor", kParameterStagePixel, 4, 0}};
        static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 1, decls};
        return &table;
    }
};

class ShaderFeatureTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        RegisterGlossinessFaderFeature();
        RegisterToneMapFeature();
        RegisterLightMapFeature();
        ResetToneMapModes();
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        SetDefaultGlossinessFader(nullptr);
        SetCurrentToneMapSettings(nullptr);
        SetCurrentLightMapSettings(nullptr);
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        ResetToneMapModes();
        DeviceTest::TearDown();
    }
    CFeatureShader* Make(std::vector<test::S_S2G_FEATURE> features, u32 extraCount = 0,
                         CShaderParameterBlock* const* extra = nullptr) {
        test::S_S2G_SPEC spec;
        spec.name = "featured";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "f.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "f.ps")};
        spec.features = std::move(features);
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CFeatureShader* shader = CShaderDecorator<CFeatureShader>::CreateFromStream(
            m_device, &stream, extraCount, extra, &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(ShaderFeatureTest, DescriptorsAreKeptInHashOrderAndFoundByRecord) {
    u32 previous = 0;
    for (const CShaderFeatureDesc* d = CShaderFeatureDesc::First(); d != nullptr; d = d->m_next) {
        EXPECT_GE(d->m_hash, previous);
        EXPECT_EQ(d->m_hash, ComputeFeatureHash(d->m_name));
        previous = d->m_hash;
    }
    CFeatureShader* shader = Make({{"GlossinessFader", 0, {}}, {"Unknown", 0, {{"k", 1}}}});
    ASSERT_NE(shader, nullptr);
    const S_SHADER_FEATURE_PARAMS* unknown = shader->m_shaderBinary->GetFeatureRecord(1);
    EXPECT_EQ(CShaderFeatureDesc::FindForRecord(unknown), nullptr);
    ASSERT_NE(CShaderFeatureDesc::FindParameter(unknown, "k"), nullptr);
    EXPECT_EQ(CShaderFeatureDesc::FindParameter(unknown, "k")->value, 1u);
    EXPECT_EQ(CShaderFeatureDesc::FindParameter(unknown, "z"), nullptr);
}

TEST_F(ShaderFeatureTest, TheVelocityFlagFollowsBitZero) {
    CFeatureShader* shader = Make({});
    ASSERT_NE(shader, nullptr);
    SetVelocityFlag(nullptr, shader, 3);
    EXPECT_TRUE(shader->IsFlag2000Set());
    SetVelocityFlag(nullptr, shader, 2);
    EXPECT_FALSE(shader->IsFlag2000Set());
    SetVelocityFlag(nullptr, nullptr, 1); // no shader: nothing
}

TEST_F(ShaderFeatureTest, TheGlossinessFaderDeclaresItsParameterAndWritesTheFader) {
    CFeatureShader* plain = Make({});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->FindFeature("GlossinessFader"), nullptr);
    CGlossinessFader fader;
    fader.SetReferenceCount(1);
    fader.m_faderValue = {0.5f, 0.25f, 0, 1};
    EXPECT_FALSE(SetShaderGlossinessFader(plain, &fader));

    CFeatureShader* shader = Make({{"GlossinessFader", 0, {}}});
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->FindFeature("GlossinessFader"), nullptr);
    EXPECT_TRUE(shader->WantsPlainDraw(nullptr, 0, 0)); // the decorated form
    ASSERT_EQ(shader->m_mainParameters->m_paramCount, 2);
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(1)->name, "vGfPrm");
    ASSERT_TRUE(shader->Activate());
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->CommitParameters(); // neither an own nor a default fader: nothing written
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u);
    SetDefaultGlossinessFader(&fader);
    shader->CommitParameters();
    f32 value[4];
    std::memcpy(value, shader->m_mainParameters->Record(1).value, 16);
    EXPECT_EQ(value[1], 0.25f);
    CGlossinessFader own;
    own.SetReferenceCount(1);
    own.m_faderValue = {2, 2, 2, 2};
    EXPECT_TRUE(SetShaderGlossinessFader(shader, &own));
    EXPECT_EQ(GetShaderGlossinessFader(shader), &own);
    EXPECT_EQ(own.GetReferenceCount(), 2);
    shader->CommitParameters();
    std::memcpy(value, shader->m_mainParameters->Record(1).value, 16);
    EXPECT_EQ(value[0], 2.0f);
    SetDefaultGlossinessFader(nullptr);
    for (CShader* s : m_shaders)
        s->Release();
    m_shaders.clear();
    EXPECT_EQ(own.GetReferenceCount(), 1); // the module let go of it
}

TEST_F(ShaderFeatureTest, ToneMapRecordsAgreeOnOneTypeAndExposureMode) {
    EXPECT_EQ(Make({{"ToneMap", 0, {{"Exposure", 1}}}}), nullptr); // no "Type"
    ResetToneMapModes();
    ASSERT_NE(Make({{"ToneMap", 0, {{"Type", 0}, {"Exposure", 1}}}}), nullptr);
    EXPECT_EQ(GetToneMapType(), -1);
    EXPECT_EQ(GetToneMapExposureMode(), 1);
    ASSERT_NE(Make({{"ToneMap", 0, {{"Type", 2}, {"Exposure", 1}}}}), nullptr);
    EXPECT_EQ(Make({{"ToneMap", 0, {{"Type", 3}, {"Exposure", 1}}}}), nullptr);
    EXPECT_EQ(GetToneMapType(), 2);

    // The module brings the tone-map block to the shader and applies the current settings at commit.
    CToneMapSettings* settings = CToneMapSettings::Create(&m_allocator);
    SetCurrentToneMapSettings(settings);
    settings->Release();
    CShader* shader = m_shaders.back();
    CShaderParameterBlock* block = GetToneMapParameterBlock(nullptr);
    EXPECT_EQ(shader->m_extraParameters[0], block);
    ASSERT_TRUE(shader->Activate());
    shader->CommitParameters();
    f32 params[2];
    std::memcpy(params, block->Record(0).value, 8);
    EXPECT_FLOAT_EQ(params[1], 2.0f);
    EXPECT_FALSE(settings->m_changed);
}

TEST_F(ShaderFeatureTest, AtMostFourBlocksInAll) {
    // Settings of both kinds, so that the process-wide blocks go with them at the end.
    CToneMapSettings* toneMap = CToneMapSettings::Create(&m_allocator);
    SetCurrentToneMapSettings(toneMap);
    toneMap->Release();
    CLightMapSettings* lightMap = CLightMapSettings::Create(&m_allocator);
    SetCurrentLightMapSettings(lightMap);
    lightMap->Release();
    CShaderParameterBlock* own[3];
    static const S_SHADER_PARAMETER_DECL decl{"x", kParameterStagePixel, 1, 0};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 1, &decl};
    for (auto& b : own)
        b = CShaderParameterBlock::Create(&m_allocator, &table, 0);
    const std::vector<test::S_S2G_FEATURE> both = {{"ToneMap", 0, {{"Type", 1}, {"Exposure", 0}}},
                                                   {"LightMap", 0, {}}};
    EXPECT_EQ(Make(both, 3, own), nullptr); // two collected and three of the caller's
    CFeatureShader* shader = Make(both, 2, own);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_extraParameters[2], own[0]);
    EXPECT_EQ(own[0]->m_refCount, 2);
    for (auto& b : own)
        b->Release();
}

TEST_F(ShaderFeatureTest, ALightMapWithoutTextureFallsBackToTheNeutralScalers) {
    CLightMapSettings* settings = CLightMapSettings::Create(&m_allocator);
    SetCurrentLightMapSettings(settings);
    settings->Release();
    CFeatureShader* shader = Make({{"LightMap", 0, {}}});
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    shader->CommitParameters();
    CShaderParameterBlock* block = GetLightMapParameterBlock(nullptr);
    f32 scaler[4];
    std::memcpy(scaler, block->Record(3).value, 16); // "lmDiffuseScaler2"
    EXPECT_EQ(scaler[0], 1.0f);
    std::memcpy(scaler, block->Record(1).value, 16);
    EXPECT_EQ(scaler[0], 0.0f);
    EXPECT_EQ(settings->m_info[0], 0u); // no texture: the info stays
}

// A module that counts the compute steps it takes part in.
class CCountingFeature final : public CShaderFeature {
public:
    bool BeginCompute(void*, CShader*) override { return ++begins, allowBegin; }
    void CommitCompute(void*, CShader*) override { ++commits; }
    void UnbindCompute(void*, CShader*) override { ++unbinds; }
    static inline int begins = 0, commits = 0, unbinds = 0;
    static inline bool allowBegin = true;
};
class CCountingDesc final : public CShaderFeatureDesc {
public:
    CCountingDesc() : CShaderFeatureDesc("Counting") {}
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(CCountingFeature); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        new (storage) CCountingFeature();
        return true;
    }
};
class CComputeFeatureShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() { return nullptr; }
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
};

TEST_F(ShaderFeatureTest, ComputeDecoratorsRunTheModulesInEveryComputeStep) {
    static CCountingDesc descriptor;
    test::S_S2G_SPEC spec;
    spec.name = "compute_featured";
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "c")};
    spec.features = {{"Counting", 0, {}}};
    const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CShaderBinary* binary = LoadShaderBinary(&stream, &m_allocator, nullptr);
    ASSERT_NE(binary, nullptr);
    CComputeFeatureShader* shader = CShaderDecoratorWithAsyncCompute<CComputeFeatureShader>::Create(
        m_device, binary, 0, nullptr, &m_allocator, true, true, nullptr);
    ASSERT_NE(shader, nullptr);
    m_shaders.push_back(shader);
    CCountingFeature::begins = CCountingFeature::commits = CCountingFeature::unbinds = 0;
    EXPECT_TRUE(shader->BeginCompute(nullptr, nullptr, nullptr));
    shader->CommitCompute(nullptr);
    shader->UnbindCompute(nullptr);
    EXPECT_EQ(CCountingFeature::begins, 1);
    EXPECT_EQ(CCountingFeature::commits, 1);
    EXPECT_EQ(CCountingFeature::unbinds, 1);
    CCountingFeature::allowBegin = false;
    EXPECT_FALSE(shader->BeginCompute(nullptr, nullptr, nullptr)); // a module refusing fails the step
    CCountingFeature::allowBegin = true;
}

} // namespace
} // namespace qhgl
