// The task-node registration steps: categories ahead of their kinds, every kind under its path hash with the
// type info its accessor answers, and one ordered pass that stops at the first refusal.
#include "engine/script/tasknodes/task_node_registration.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/engine_heap.h"
#include "engine/framework/engine.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/print_task_node.h"
#include "engine/script/tasknodes/render_registration_nodes.h"
#include "engine/script/tasknodes/task_node.h"
#include "testing/resource/engine_services.h"

namespace wexo {
namespace {

class TaskNodeRegistrationTest : public ::testing::Test {
protected:
    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_services;
};

TEST_F(TaskNodeRegistrationTest, StepsRegisterCategoriesBeforeTheirKinds) {
    CEngine engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(64)));
    const S_TYPE_REGISTRATION_STEP root[] = {NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo")};
    ASSERT_TRUE(RunTypeRegistrationSteps(&engine, root));
    ASSERT_TRUE(RegisterTaskNodeKinds(&engine));
    engine.EndTypeRegistration();

    std::size_t count = 0;
    GetTaskNodeRegistrationSteps(&count);
    EXPECT_EQ(engine.GetTypeCount(), 1 + count);
    // Every registered type's parents were registered before it.
    EXPECT_EQ(engine.FindTypeInfo(kApplicationCallbackNodeHash), GetApplicationCallbackNodeTypeInfo());
    EXPECT_EQ(engine.FindTypeInfo(kFrameSyncNodeHash), GetFrameSyncNodeTypeInfo());
    for (const std::uint32_t hash : {kUtilCategoryHash, kView3DNodeCategoryHash, kCommitToNextRenderNodeHash,
                                     kBeginRegisterLightNodeHash, kPrintNodeHash}) {
        const ITypeInfo* info = engine.FindTypeInfo(hash);
        ASSERT_NE(info, nullptr) << std::hex << hash;
        EXPECT_TRUE(engine.IsKindOf(info, kTaskNodeCategoryHash)) << std::hex << hash;
    }
    // The render-registration kinds are six type infos, one per kind code.
    std::set<const ITypeInfo*> renderKinds;
    for (const std::uint32_t hash :
         {kBeginRegisterLightNodeHash, kRegisterLightByListContainerNodeHash,
          kEndRegisterLightAndBeginRegisterPrimitiveNodeHash, kRegisterScenePlaceableByListContainerNodeHash,
          kEndRegisterPrimitiveNodeHash, kCommitToNextRenderNodeHash}) {
        renderKinds.insert(engine.FindTypeInfo(hash));
    }
    EXPECT_EQ(renderKinds.size(), 6u);
    engine.Shutdown();
}

TEST_F(TaskNodeRegistrationTest, ASecondPassStopsAtItsFirstStep) {
    CEngine engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(64)));
    const S_TYPE_REGISTRATION_STEP root[] = {NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo")};
    ASSERT_TRUE(RunTypeRegistrationSteps(&engine, root));
    ASSERT_TRUE(RegisterTaskNodeKinds(&engine));
    const std::uint32_t registered = engine.GetTypeCount();
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetTaskNodeRegistrationSteps(&count);
    EXPECT_EQ(RunTypeRegistrationSteps(&engine, steps, count), 0u) << "the first category is a duplicate";
    EXPECT_FALSE(RegisterTaskNodeKinds(&engine));
    EXPECT_EQ(engine.GetTypeCount(), registered);
    engine.EndTypeRegistration();
    engine.Shutdown();
}

} // namespace
} // namespace wexo
