// The state-object caches: tree shape, order, emptying, blend keys and the context's get-or-create.
#include "engine/gfx/device/state_cache.h"
#include "testing/gfx/device_test.h"

#include "engine/core/allocator.h"
#include "testing/core/test_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

// A state object that logs its release.
struct CLoggedState final : d::IUnknown {
    CLoggedState(std::vector<u64>* log, u64 key) : m_log(log), m_key(key) {}
    d::HRESULT QueryInterface(const d::GUID&, void**) override { return d::E_NOINTERFACE; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override {
        m_log->push_back(m_key);
        return 0;
    }
    std::vector<u64>* m_log;
    u64 m_key;
};

class StateCacheTest : public ::testing::Test {
protected:
    CTestAllocator m_heap;
    d::IUnknown* State(u64 key) {
        m_states.push_back(std::make_unique<CLoggedState>(&m_released, key));
        return m_states.back().get();
    }
    IMemoryAllocator* m_allocator = &m_heap;
    std::vector<u64> m_released;
    std::vector<std::unique_ptr<CLoggedState>> m_states;
};

TEST_F(StateCacheTest, NineteenAscendingKeysSplitTheRootOnce) {
    CStateCache cache;
    ASSERT_TRUE(cache.Init(m_allocator, 100));
    EXPECT_EQ(cache.TotalNodes(), 12u + 4u);
    EXPECT_EQ(cache.FreeNodeCount(), cache.TotalNodes() - 1);
    for (u64 k = 1; k <= 19; ++k)
        ASSERT_TRUE(cache.Insert({State(k), k}));
    const auto* root = cache.Root();
    ASSERT_EQ(root->count, 1u);
    EXPECT_EQ(root->entries[0].key, 10u);
    ASSERT_NE(root->children[0], nullptr);
    ASSERT_NE(root->children[1], nullptr);
    EXPECT_EQ(root->children[0]->count, 9u);
    EXPECT_EQ(root->children[1]->count, 9u);
    EXPECT_EQ(cache.EntryCount(), 19u);
    EXPECT_FALSE(cache.Insert({State(7), 7})); // an equal key is not inserted
    EXPECT_EQ(cache.EntryCount(), 19u);
}

TEST_F(StateCacheTest, RandomKeysStayOrderedAndEmptyingReleasesEachOnceInOrder) {
    CStateCache cache;
    ASSERT_TRUE(cache.Init(m_allocator, 1000));
    std::mt19937_64 random(7);
    std::vector<u64> keys;
    while (keys.size() < 1000) {
        const u64 k = random();
        if (std::find(keys.begin(), keys.end(), k) != keys.end())
            continue;
        keys.push_back(k);
        ASSERT_TRUE(cache.Insert({State(k), k}));
    }
    for (u64 k : keys) {
        d::IUnknown* s = cache.Find({nullptr, k});
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(static_cast<CLoggedState*>(s)->m_key, k);
    }
    EXPECT_EQ(cache.Find({nullptr, 12345}), nullptr);
    std::vector<u64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<S_STATE_ENTRY> first(16);
    ASSERT_EQ(cache.Collect(first.data(), 16), 16u);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(first[i].key, sorted[i]);
    cache.Empty();
    EXPECT_EQ(m_released, sorted);
    EXPECT_EQ(cache.EntryCount(), 0u);
    EXPECT_EQ(cache.FreeNodeCount(), cache.TotalNodes() - 1);
    EXPECT_EQ(cache.Find({nullptr, keys[0]}), nullptr);
    ASSERT_TRUE(cache.Insert({State(5), 5})); // usable again
}

TEST_F(StateCacheTest, BlendKeysCompareTargetModesOnlyWhenTargetsDiffer) {
    CBlendStateCache cache;
    ASSERT_TRUE(cache.Init(m_allocator, 10));
    u32 a[7] = {}, b[7] = {};
    b[5] = 3;
    const u64 differ = u64(1u << 30 | 0x100) << 32 | 0xF;
    ASSERT_TRUE(cache.Insert({State(1), differ, a}));
    EXPECT_TRUE(cache.Insert({State(2), differ, b}));
    EXPECT_EQ(cache.EntryCount(), 2u);
    const u64 same = u64(0x100) << 32 | 0xF;
    ASSERT_TRUE(cache.Insert({State(3), same, a}));
    EXPECT_FALSE(cache.Insert({State(4), same, b}));
    EXPECT_NE(cache.Find({nullptr, same, b}), nullptr);
    cache.Empty();
}

TEST_F(DeviceTest, ContextCachesCreateOnMissAndEmptyWhenFull) {
    S_DEVICE_DESC desc = Description();
    desc.contextParams.rasterizerCacheCapacity = 100;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    auto& face = d::CTestFace::Get();
    const int64_t live = face.LiveObjects();
    auto key = [](u32 i) { return u64(i << 6 | 2u << 1); };
    d::ID3D11RasterizerState* first = m_device->GetRasterizerState(key(0));
    ASSERT_NE(first, nullptr);
    const size_t created = face.CallsNamed("CreateRasterizerState").size();
    EXPECT_EQ(m_device->GetRasterizerState(key(0)), first); // a hit creates nothing
    EXPECT_EQ(face.CallsNamed("CreateRasterizerState").size(), created);
    for (u32 i = 1; i < 100; ++i)
        ASSERT_NE(m_device->GetRasterizerState(key(i)), nullptr);
    EXPECT_EQ(m_device->m_rasterizerCache.EntryCount(), 100u);
    EXPECT_EQ(face.LiveObjects(), live + 100);
    // The 101st distinct key empties the cache, then holds one entry.
    ASSERT_NE(m_device->GetRasterizerState(key(100)), nullptr);
    EXPECT_EQ(m_device->m_rasterizerCache.EntryCount(), 1u);
    EXPECT_EQ(face.LiveObjects(), live + 1);
    // Blend states keep their own copy of the target modes.
    CRenderContext::S_BLEND_KEY blend{0xFFFFFFFFu, 1u << 30, nullptr};
    u32 modes[7] = {};
    blend.targetModes = modes;
    d::ID3D11BlendState* b0 = m_device->GetBlendState(blend);
    ASSERT_NE(b0, nullptr);
    modes[5] = 0x0101u;
    d::ID3D11BlendState* b1 = m_device->GetBlendState(blend);
    ASSERT_NE(b1, nullptr);
    EXPECT_NE(b0, b1);
    modes[5] = 0;
    EXPECT_EQ(m_device->GetBlendState(blend), b0);
    EXPECT_EQ(m_device->m_blendCache.EntryCount(), 2u);
    // A refused key is reported and not cached.
    EXPECT_EQ(m_device->GetRasterizerState(0), nullptr); // cull code 0
    EXPECT_EQ(m_device->m_rasterizerCache.EntryCount(), 1u);
    EXPECT_EQ(m_errors.Results().size(), 1u);
    face.ClearValidation();
}

} // namespace
} // namespace qhgl::test
