// Tests of the streamset "Resource" kind: its facts and the refusals of a missing or unknown resource.
#include "engine/gfx/renderresource/streamset_kind.h"

#include <gtest/gtest.h>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_registration.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(StreamsetResourceKind, RefusesMissingOrUnknownResources) {
    qhgl::test::CTestAllocator heap;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kVideoCategoryHash, kObjectCategoryHash>, "Video"),
            NamedStep(&RegisterCategory<kStreamsetKindHash, kVideoCategoryHash>, "Streamset"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        ASSERT_TRUE(IsSuccess(RegisterStreamsetResourceKind(&engine)));
        engine.EndTypeRegistration();
        auto* info = dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kStreamsetResourceKindHash));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetKindName(), "Resource");
        EXPECT_EQ(info->GetParentTypeHash(0), kStreamsetKindHash);
        CParameterList none;
        EXPECT_EQ(engine.CreateObject(nullptr, info, &none), nullptr);
        const std::uint32_t unknown = 0x1234u;
        const S_PARAMETER_RECORD record{kHashProperty, 0xD35CF68Eu, "VideoStreamsetResourceNameHash", 0,
                                        &unknown};
        CParameterList list;
        list.m_count = 1;
        list.m_records = &record;
        EXPECT_EQ(engine.CreateObject(nullptr, info, &list), nullptr);
        engine.Shutdown();
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
