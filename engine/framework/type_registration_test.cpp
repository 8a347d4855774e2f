// Registration entries: one static per entry built from its first call, registered under its constant hash;
// ordered steps stop at the first refusal.
#include "engine/framework/type_registration.h"

#include <gtest/gtest.h>

#include "engine/core/engine_heap.h"
#include "engine/framework/type_categories.h"
#include "testing/resource/engine_services.h"

namespace wexo {
namespace {

constexpr std::uint32_t kFirst = TypeHash("TypeInfo::Object::Debug");
constexpr std::uint32_t kSecond = TypeHash("TypeInfo::Resource::Debug");

class TypeRegistrationTest : public ::testing::Test {
protected:
    CEngine* NewEngine(std::uint32_t capacity) {
        auto* engine = new CEngine(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0});
        EXPECT_TRUE(IsSuccess(engine->BeginTypeRegistration(capacity)));
        return engine;
    }
    static void Finish(CEngine* engine) {
        engine->EndTypeRegistration();
        engine->Shutdown();
        delete engine;
    }
    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_services;
};

TEST_F(TypeRegistrationTest, AnEntryBuildsItsStaticOnceFromTheFirstCall) {
    static const char kName[] = "Debug";
    // Outside a registration window the static is built, and the registration refused.
    CEngine closed{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    EXPECT_FALSE(IsSuccess(RegisterCategory<kFirst, kObjectCategoryHash>(&closed, kName, nullptr)));
    CEngine* engine = NewEngine(8);
    EXPECT_TRUE(IsSuccess(RegisterCategory<kFirst, kObjectCategoryHash>(engine, "Other", "text")));
    // A second call is a duplicate; the static keeps the first texts (a null description became "").
    EXPECT_FALSE(IsSuccess(RegisterCategory<kFirst, kObjectCategoryHash>(engine, "Other", "text")));
    engine->EndTypeRegistration();
    const ITypeInfo* info = engine->FindTypeInfo(kFirst);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetKindName(), kName);
    EXPECT_STREQ(info->GetDescription(), "");
    EXPECT_EQ(info->GetParentCount(), 1u);
    engine->Shutdown();
    delete engine;
    closed.Shutdown();
}

TEST_F(TypeRegistrationTest, StepsRunInOrderAndStopAtTheFirstRefusal) {
    const S_TYPE_REGISTRATION_STEP steps[] = {
        NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
        NamedStep(&RegisterCategory<kSecond, TypeHash("TypeInfo::Resource")>, "Debug"), // before its parent
        NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),                 // duplicate
        NamedStep(&RegisterCategory<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash>, "Resource"),
    };
    CEngine* engine = NewEngine(8);
    EXPECT_EQ(RunTypeRegistrationSteps(engine, steps, 4), 2u);
    EXPECT_EQ(engine->GetTypeCount(), 2u);
    Finish(engine);
    // A parentless type other than the root is refused.
    engine = NewEngine(8);
    EXPECT_FALSE(IsSuccess(RegisterCategory<TypeHash("TypeInfo::Orphan"), 0>(engine, "Orphan", "")));
    Finish(engine);
}

TEST_F(TypeRegistrationTest, TheShaderCategoryChainRecomputesItsPaths) {
    CEngine* engine = NewEngine(8);
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetShaderCategoryChainSteps(&count);
    ASSERT_EQ(RunTypeRegistrationSteps(engine, steps, count), count);
    engine->EndTypeRegistration();
    const ITypeInfo* shader = engine->FindTypeInfo(kRenderState3DShaderCategoryHash);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(ComputeTypePathHash(shader, engine), kRenderState3DShaderCategoryHash);
    EXPECT_TRUE(engine->IsObjectKind(shader));
    EXPECT_EQ(engine->FindTypeInfo(kTypeInfoRootHash)->GetParentCount(), 0u);
    engine->Shutdown();
    delete engine;
}

} // namespace
} // namespace wexo
