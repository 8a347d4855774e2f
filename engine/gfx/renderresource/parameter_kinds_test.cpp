// Tests of the parameter kinds: defaults and typed property reads, the builds of the objects they
// reference, failures that end a build, and the forward-rendering set swap.
#include "engine/gfx/renderresource/parameter_kinds.h"

#include <gtest/gtest.h>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_registration.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kTargetKindHash = TypeHash("TypeInfo::Object::Render::TestTarget");

// A referenced object built in one step; with `withPayload` false its build leaves no payload.
class CTargetKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "TestTarget"; }
    std::uint32_t GetTypeHash() const override { return kTargetKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kRenderKindHash : 0; }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = withPayload ? this : nullptr;
        object->PresetBuildSteps(0xFEu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override { object->ClearInstance(); }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) override {
        *step = 1;
        return MakeResult(true);
    }
    bool withPayload = true;
};

struct S_Params {
    CSceneDatabaseTypeInfo scene; // outlives the engine's shut-down
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CTargetKind target;

    S_Params() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kRenderKindHash, kObjectCategoryHash>, "Render"),
        };
        EXPECT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(kTargetKindHash, &target)));
        EXPECT_TRUE(IsSuccess(RegisterParameterKinds(&engine)));
        EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &scene)));
        engine.EndTypeRegistration();
        EXPECT_TRUE(test_support::PushNamingLayer(engine));
    }
    ~S_Params() {
        EXPECT_TRUE(engine.PopSceneDatabase(nullptr));
        engine.Shutdown();
    }
    // A named target; the name holds its only reference afterwards.
    CObject* Name(std::uint32_t name) {
        CObject* object = engine.CreateObject(nullptr, &target, nullptr);
        EXPECT_NE(object, nullptr);
        EXPECT_NE(engine.AcquireObjectFromRoot(nullptr, object, nullptr, name), nullptr);
        object->Release(nullptr, &engine);
        return object;
    }
    CObject* Create(std::uint32_t kind, std::initializer_list<S_PARAMETER_RECORD> records) {
        const CParameterList list{std::uint32_t(records.size()), records.begin()};
        return engine.CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kind)), &list);
    }
    // Builds until complete or failed (no step waits on another thread here).
    bool Build(CObject* object) {
        for (int i = 0; i < 8; ++i) {
            if (IsSuccess(object->Build(nullptr, &engine))) {
                return true;
            }
        }
        return false;
    }
};

S_PARAMETER_RECORD Record(std::uint32_t typeCode, const char* name, const void* value) {
    return S_PARAMETER_RECORD{typeCode, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST(ParameterKinds, NoiseDefaultsTypedReadsAndShaderReference) {
    S_Params p;
    CObject* shader = p.Name(0x51);
    const std::uint32_t shaderName = 0x51;
    const std::uint32_t octaveAsInt = 3; // the wrong type code: ignored
    const float persistence = 0.25f;
    CObject* noise =
        p.Create(kNoiseParameterHash, {Record(kHashProperty, "NoiseShaderObjectNameHash", &shaderName),
                                       Record(kIntProperty, "Octave", &octaveAsInt),
                                       Record(kFloatProperty, "Persistence", &persistence)});
    ASSERT_NE(noise, nullptr);
    const auto* values = static_cast<CNoiseParameter*>(noise->m_instance);
    EXPECT_EQ(values->m_octave, 8u);
    EXPECT_EQ(values->m_persistence, 0.25f);
    EXPECT_EQ(values->m_freqScaleU, 1.0f);
    EXPECT_EQ(values->m_freqScaleV, 1.0f);
    EXPECT_EQ(values->m_noiseScale[0], 1.5f);
    EXPECT_EQ(values->m_noiseOffset[3], 0.0f);
    EXPECT_EQ(values->m_noiseShader, shader);
    EXPECT_EQ(shader->GetStrongCount(), 2u); // the name and the noise parameter
    EXPECT_TRUE(p.Build(noise));
    noise->Release(nullptr, &p.engine);
    EXPECT_EQ(shader->GetStrongCount(), 1u);

    // No shader name, or one that names nothing: not created.
    EXPECT_EQ(p.Create(kNoiseParameterHash, {}), nullptr);
    const std::uint32_t unknown = 0x99;
    EXPECT_EQ(p.Create(kNoiseParameterHash, {Record(kHashProperty, "NoiseShaderObjectNameHash", &unknown)}),
              nullptr);
}

TEST(ParameterKinds, NoiseWhoseShaderBuildsWithoutPayloadFails) {
    S_Params p;
    p.target.withPayload = false;
    CObject* shader = p.Name(0x52);
    const std::uint32_t shaderName = 0x52;
    CObject* noise =
        p.Create(kNoiseParameterHash, {Record(kHashProperty, "NoiseShaderObjectNameHash", &shaderName)});
    ASSERT_NE(noise, nullptr);
    // The failed build ends with the contents released: no payload, the shader's reference given back.
    EXPECT_TRUE(p.Build(noise));
    EXPECT_EQ(noise->m_instance, nullptr);
    EXPECT_EQ(shader->GetStrongCount(), 1u);
    noise->Release(nullptr, &p.engine);
}

TEST(ParameterKinds, OffScreenTakesItsObjectsInTwoSteps) {
    S_Params p;
    CObject* colour = p.Name(0x61);
    CObject* forward = p.Name(0x63);
    const std::int32_t view = 5;
    const std::uint32_t colourName = 0x61, depthName = 0x62, forwardName = 0x63;
    CObject* params = p.Create(kOffScreenRenderingParamsHash,
                               {Record(kIntProperty, "ViewID", &view),
                                Record(kHashProperty, "ColorRenderTargetObjectNameHash", &colourName),
                                Record(kHashProperty, "DepthRenderTargetObjectNameHash", &depthName),
                                Record(kHashProperty, "ForwardRenderingParamsObjectNameHash", &forwardName)});
    ASSERT_NE(params, nullptr);
    auto* payload = static_cast<COffScreenRenderingParams*>(params->m_instance);
    EXPECT_EQ(payload->GetViewId(), 5);
    EXPECT_EQ(payload->GetPassRecord()->word, 0x0FFFFFFFu);
    EXPECT_EQ(payload->GetColorTarget(), nullptr); // looked up by the first step, not at creation
    EXPECT_FALSE(IsSuccess(params->Build(nullptr, &p.engine)));
    EXPECT_EQ(payload->GetColorTarget(), colour);
    EXPECT_FALSE(payload->IsReady());
    EXPECT_TRUE(p.Build(params));
    EXPECT_TRUE(payload->IsReady());
    EXPECT_EQ(payload->GetDepthTarget(), nullptr); // names nothing
    EXPECT_EQ(payload->GetForwardRenderingParams(), forward);

    // Swapping in the object already held leaves its counts as they were.
    const std::uint32_t word = forward->m_referenceWord.load();
    EXPECT_EQ(payload->SetForwardRenderingParams(&p.engine, forward), word - 0x10001u);
    EXPECT_EQ(forward->m_referenceWord.load(), word);
    params->Release(nullptr, &p.engine);
    EXPECT_EQ(colour->GetStrongCount(), 1u);
    EXPECT_EQ(forward->GetStrongCount(), 1u);
}

TEST(ParameterKinds, FontsWithoutResourceAndWriterBudgets) {
    S_Params p;
    const std::uint32_t budget = 400;
    CObject* writer =
        p.Create(kFontsetWriterParameterHash, {Record(kHashProperty, "MaxPrintCharNum", &budget)});
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->IsBuildComplete());
    EXPECT_EQ(static_cast<CFontsetWriterParameter*>(writer->m_instance)->m_maxPrintCharNum, 400u);
    writer->Release(nullptr, &p.engine);

    // A zero hash or one naming no resource: a parameter without a font that builds at once.
    const std::uint32_t unknown = 0x1234;
    CObject* none = p.Create(kFontParameterHash, {Record(kHashProperty, "MaxPrintCharNum", &budget)});
    CObject* missing = p.Create(kFontParameterHash, {Record(kHashProperty, "G1NResourceHash", &unknown)});
    for (CObject* font : {none, missing}) {
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(p.Build(font));
        EXPECT_EQ(static_cast<CFontParameter*>(font->m_instance)->m_font, nullptr);
        font->Release(nullptr, &p.engine);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
