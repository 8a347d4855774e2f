// The ordered registration of the render-resource kinds: every kind under its path hash, each once.
#include "engine/gfx/renderresource/render_resource_registration.h"

#include <gtest/gtest.h>

#include "engine/framework/engine.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderresource/render_resource_kind.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/streamset_kind.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(RenderResourceRegistration, EveryKindOnce) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(64)));
    const S_TYPE_REGISTRATION_STEP steps[] = {
        NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
        NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
        NamedStep(&RegisterCategory<kRenderKindHash, kObjectCategoryHash>, "Render"),
        NamedStep(&RegisterCategory<kStateKindHash, kRenderKindHash>, "State"),
        NamedStep(&RegisterCategory<kTextureKindHash, kRenderKindHash>, "Texture"),
        NamedStep(&RegisterCategory<kRenderTargetKindHash, kTextureKindHash>, "RenderTarget"),
        NamedStep(&RegisterCategory<kVideoCategoryHash, kObjectCategoryHash>, "Video"),
        NamedStep(&RegisterCategory<kStreamsetKindHash, kVideoCategoryHash>, "Streamset"),
    };
    ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
    const std::uint32_t before = engine.GetTypeCount();
    ASSERT_TRUE(IsSuccess(RegisterRenderResourceKinds(&engine)));
    EXPECT_EQ(engine.GetTypeCount() - before, 30u);
    // A second pass refuses at its first kind: nothing registers twice.
    EXPECT_FALSE(IsSuccess(RegisterRenderResourceKinds(&engine)));
    engine.EndTypeRegistration();
    EXPECT_TRUE(engine.IsKindOf(engine.FindTypeInfo(kSurfaceKindHash), kTextureKindHash));
    engine.Shutdown();
}

} // namespace
} // namespace wexo::impl_qhgl
