// The default engine hook and the engine service factory without a service.
#include "engine/gfx/shader/engine_hook.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

TEST(EngineHook, TheDefaultsAcceptEverythingAndProvideNoService) {
    test::CTestAllocator allocator;
    wexo::CDefaultEngineHook hook(&allocator);
    u8 flag = 0xFF;
    EXPECT_TRUE(hook.OnEngineCreated(&flag));
    EXPECT_EQ(wexo::CreateEngineService(&allocator, false), nullptr);
    EXPECT_EQ(wexo::CreateEngineService(&allocator, true), nullptr);
    EXPECT_FALSE(wexo::QueryEngineService());
    EXPECT_EQ(hook.m_allocator, &allocator);
}

} // namespace
} // namespace qhgl
