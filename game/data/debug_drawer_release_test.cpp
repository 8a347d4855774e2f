// Release of the debug drawer: without a drawer nothing happens; with one it is terminated, freed through
// its own allocator and forgotten, in that order.
#include "game/data/debug_drawer_release.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/allocator.h"

namespace {

std::string g_steps;
int g_drawerObject = 0;
CDebugDrawer* g_drawer = nullptr;

class CCountingAllocator : public qhgl::IMemoryAllocator {
public:
    void* Allocate(qhgl::u64 /*size*/, const qhgl::AllocationTag* /*tag*/) override { return nullptr; }
    void* AllocateAligned(qhgl::u64 /*size*/, qhgl::u64 /*alignment*/,
                          const qhgl::AllocationTag* /*tag*/) override {
        return nullptr;
    }
    void Free(void* block) override {
        g_steps += block == static_cast<void*>(&g_drawerObject) ? "free," : "?,";
    }
    qhgl::u64 GetBlockSize(const void* /*block*/) override { return 0; }
} g_allocator;

class DebugDrawerReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        g_drawer = reinterpret_cast<CDebugDrawer*>(&g_drawerObject);
    }
    void TearDown() override { SetDebugDrawerHooks(nullptr); }

    static S_DEBUG_DRAWER_HOOKS Hooks(bool withAllocator) {
        S_DEBUG_DRAWER_HOOKS hooks;
        hooks.getDrawer = [] { return g_drawer; };
        hooks.getAllocator =
            withAllocator ? [](CDebugDrawer*) -> qhgl::IMemoryAllocator* { return &g_allocator; }
                          : [](CDebugDrawer*) -> qhgl::IMemoryAllocator* { return nullptr; };
        hooks.terminate = [](CDebugDrawer* drawer) { g_steps += drawer == g_drawer ? "terminate," : "?,"; };
        hooks.clearDrawer = [] {
            g_steps += "clear,";
            g_drawer = nullptr;
        };
        return hooks;
    }
};

TEST_F(DebugDrawerReleaseTest, ReleasesAnExistingDrawerOnce) {
    QhglUT::GetReleaseCallBack().Call(); // no hooks: nothing to release
    EXPECT_EQ(g_steps, "");

    const S_DEBUG_DRAWER_HOOKS hooks = Hooks(true);
    SetDebugDrawerHooks(&hooks);
    qhgl::CSystemCallBack& callback = QhglUT::GetReleaseCallBack();
    callback.Call();
    EXPECT_EQ(g_steps, "terminate,free,clear,");
    callback.Call(); // the drawer is gone now
    EXPECT_EQ(g_steps, "terminate,free,clear,");
}

TEST_F(DebugDrawerReleaseTest, WithoutAnAllocatorTheDrawerIsNotFreed) {
    const S_DEBUG_DRAWER_HOOKS hooks = Hooks(false);
    SetDebugDrawerHooks(&hooks);
    QhglUT::GetReleaseCallBack().Call();
    EXPECT_EQ(g_steps, "terminate,clear,");
}

} // namespace
