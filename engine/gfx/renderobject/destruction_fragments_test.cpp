// Tests of the fragments and connections of a destruction payload: own-list editing over the model data's
// connections, the fragment parameter setters and readers, the settings record and the motion cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/fragment_physics.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class CTestFragments final : public IFragmentSourceView {
public:
    explicit CTestFragments(std::uint32_t n) : records(n * 144), sides(n * 64), flags(n, 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int32_t shape = std::int32_t(i);
            std::memcpy(&records[i * 144 + 128], &shape, 4);
        }
    }
    std::uint32_t GetFragmentCount() const override { return std::uint32_t(flags.size()); }
    std::uint8_t* GetFragmentRecord(std::uint32_t i) override { return &records[i * 144]; }
    std::uint8_t* GetFragmentSideRecord(std::uint32_t i) override { return &sides[i * 64]; }
    std::uint32_t GetFragmentNumber(std::uint32_t i, std::uint32_t which) const override {
        return 10 * i + which;
    }
    std::uint8_t GetFragmentFlags(std::uint32_t i) const override { return flags[i]; }
    std::uint32_t GetConnectionCount() const override { return std::uint32_t(connections.size()); }
    S_FRAGMENT_CONNECTION* GetConnections() override { return connections.data(); }
    bool GetRestPlacement(std::int32_t shape, float position[4], float orientation[4]) const override {
        const float p[4] = {float(shape) * 2.0f, 0, 0, 4.0f};
        const float q[4] = {0, 0, 0, 1};
        std::copy_n(p, 4, position);
        std::copy_n(q, 4, orientation);
        return true;
    }
    std::vector<std::uint8_t> records, sides, flags;
    std::vector<S_FRAGMENT_CONNECTION> connections;
};

std::uint8_t g_settings[96] = {};
std::uint8_t* Settings(void*) {
    return g_settings;
}

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CTestFragments fragments{6};
    CDestructionModelDisplayset payload;
    S_MODEL_RESOURCE_READERS readers;
    S_Fixture() {
        for (std::uint32_t i = 0; i < 4; ++i) {
            S_FRAGMENT_CONNECTION c{};
            c.fragmentA = i;
            c.fragmentB = i + 1;
            c.enabled = 1;
            fragments.connections.push_back(c);
        }
        payload.m_fragments = &fragments;
        readers.destructionSettings = &Settings;
        SetModelResourceReaders(&readers);
        payload.m_physicsData = g_settings;
    }
    ~S_Fixture() {
        payload.ClearOwnConnections(&engine);
        payload.FreeMotionCache(&engine);
        SetModelResourceReaders(nullptr);
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
};

TEST(DestructionFragments, OwnConnectionList) {
    S_Fixture f;
    CDestructionModelDisplayset& p = f.payload;
    p.AddConnection(&f.engine, 3, 3);
    p.AddConnection(&f.engine, 2, 1); // exists as (1, 2)
    p.AddConnection(&f.engine, 0, 6); // past the fragments
    EXPECT_EQ(p.m_displayFlags & 0x80u, 0u);
    p.AddConnection(&f.engine, 2, 5);
    ASSERT_EQ(p.GetConnectionCount(), 5u);
    std::uint32_t word0 = 9, a = 0, b = 0;
    bool enabled = false;
    std::int32_t group = 7;
    ASSERT_TRUE(p.GetConnectionRecord(4, &word0, &a, &b, &enabled, &group));
    EXPECT_EQ(std::vector<std::uint32_t>({word0, a, b}), (std::vector<std::uint32_t>{0, 2, 5}));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(p.GetConnections()[4].midpoint[0], 7.0f); // between x 4 and x 10
    EXPECT_EQ(p.GetConnections()[4].midpoint[3], 2.0f); // half of fragment a's w
    p.RemoveConnection(&f.engine, 0);
    ASSERT_EQ(p.GetConnectionCount(), 4u);
    EXPECT_EQ(p.GetConnections()[0].fragmentA, 1u);
    EXPECT_EQ(p.GetConnections()[3].fragmentB, 5u);
    p.SetConnectionRecord(1, true, 3);
    EXPECT_EQ(p.GetConnections()[1].group, 3);
    EXPECT_EQ(p.ClearOwnConnections(&f.engine), 0u);
    EXPECT_EQ(p.GetConnectionCount(), 4u); // the model data's list again
}

TEST(DestructionFragments, ParametersTimesAndSettings) {
    S_Fixture f;
    CDestructionModelDisplayset& p = f.payload;
    std::uint8_t visible[6] = {1, 1, 1, 1, 1, 1};
    p.m_bodyVisible = visible;
    p.m_bodyCount = 6;
    const float six[6] = {2, 3, 4, 5, 6, 7};
    p.SetFragmentRecord(1, six, 0.5f, 0);
    p.SetFragmentRecord(9, six, 0.5f, 0); // out of range: nothing
    EXPECT_EQ(visible[1], 0);
    p.ScaleFragmentParameters(0, 2.0f);
    p.ScaleFragmentParameters(3, 9.0f);
    std::uint32_t a = 0, b = 0;
    float read[6], scalar = 0;
    bool flag = true;
    ASSERT_TRUE(p.GetFragmentRecord(1, &a, &b, read, &flag, &scalar));
    EXPECT_EQ(std::vector<float>(read, read + 6), (std::vector<float>{4, 3, 4, 5, 6, 9}));
    EXPECT_EQ(scalar, 0.5f);
    EXPECT_EQ(a, 10u);
    EXPECT_FALSE(flag);
    p.SetFragmentTimes(1, 3, 2, 7);
    float times[4];
    std::memcpy(times, f.fragments.GetFragmentSideRecord(5) + 28, 16);
    EXPECT_EQ(std::vector<float>(times, times + 4), (std::vector<float>{1, 2, 2, 5}));
    f.fragments.flags[2] = 0x6;
    std::uint32_t bit = 0;
    ASSERT_TRUE(p.GetFragmentFlagTable(2, &bit));
    EXPECT_EQ(bit, 4u);

    const std::uint32_t word = 0xABCD;
    const std::uint8_t bytes[3] = {1, 2, 3};
    const float floats[7] = {1, 2, 3, 4, 5, 6, 7};
    p.SetDestructionSettings(&word, bytes, floats);
    EXPECT_EQ(g_settings[80], 1);
    EXPECT_EQ(g_settings[82], 2);
    EXPECT_EQ(g_settings[81], 3);
    std::uint8_t backBytes[3];
    float backFloats[7];
    std::uint32_t backWord = 0;
    ASSERT_TRUE(p.GetDestructionSettings(backBytes, backFloats, &backWord));
    EXPECT_EQ(backWord, word);
    EXPECT_EQ(backFloats[6], 7.0f);
    p.m_bodyVisible = nullptr;
}

TEST(DestructionFragments, MotionCacheFrameZero) {
    S_Fixture f;
    CDestructionModelDisplayset& p = f.payload;
    const float position[4] = {100, 0, 0, 1};
    const float quarterY[4] = {0, 0.70710678f, 0, 0.70710678f};
    p.AllocateMotionCache(&f.engine, 3, 10, position, quarterY);
    ASSERT_NE(p.m_motionCache, nullptr);
    EXPECT_EQ(p.m_motionFrameCount, 4u);
    EXPECT_TRUE(p.IsFrameCached(0));
    EXPECT_FALSE(p.IsFrameCached(1));
    // Fragment 1 rests at x 2: turned a quarter about y it lies at z -2.
    EXPECT_NEAR(p.m_motionPositions[4 + 0], 100.0f, 1e-5f);
    EXPECT_NEAR(p.m_motionPositions[4 + 2], -2.0f, 1e-5f);
    EXPECT_EQ(p.m_motionPositions[4 + 3], 1.0f);
    EXPECT_NEAR(p.m_motionOrientations[4 + 1], 0.70710678f, 1e-6f);
    p.AllocateMotionCache(&f.engine, 9, 0, position, quarterY); // one exists already
    EXPECT_EQ(p.m_motionFrameCount, 4u);
}

class CBodies final : public IFragmentPhysics {
public:
    void RemoveBody(void*, void*) override {}
    void ClearWorldFlags(void*, std::uint32_t) override {}
    void GetBodyShape(const void* body, float centre[4], float halfExtents[3]) override {
        const float x = float(*static_cast<const int*>(body));
        const float c[4] = {x, 1, 2, 0};
        std::copy_n(c, 4, centre);
        std::fill_n(halfExtents, 3, 0.0f);
    }
    void GetBodyOrientation(const void*, float orientation[4]) override {
        const float q[4] = {0, 0, 0, 1};
        std::copy_n(q, 4, orientation);
    }
    void ApplyImpulse(void*, const float[4], const float[4]) override {}
    void NotifyBody(void*, std::uint32_t) override {}
};

TEST(DestructionFragments, CachedFramesAndTransforms) {
    S_Fixture f;
    CBodies bodies;
    SetFragmentPhysics(&bodies);
    CDestructionModelDisplayset& p = f.payload;
    const float origin[4] = {0, 0, 0, 1}, identity[4] = {0, 0, 0, 1};
    p.AllocateMotionCache(&f.engine, 3, 10, origin, identity);
    int ids[6] = {10, 11, 12, 13, 14, 15};
    void* list[6] = {&ids[0], &ids[1], &ids[2], &ids[3], &ids[4], &ids[5]};
    CFragmentPhysicsInstance* instance =
        CreateFragmentPhysicsInstance(&f.engine, nullptr, list, nullptr, nullptr, 6, 0, false, nullptr, 1.5f);
    p.CacheFragmentFrame(*instance, 8); // before the base frame minus one
    EXPECT_FALSE(p.IsFrameCached(0) && p.IsFrameCached(1));
    p.CacheFragmentFrame(*instance, 10); // slot 1
    EXPECT_TRUE(p.IsFrameCached(1));
    EXPECT_EQ(p.m_motionPositions[(6 + 2) * 4], 12.0f);
    p.CacheFragmentFrame(*instance, 13); // beyond the cache
    EXPECT_FALSE(p.IsFrameCached(3));
    // With bodies: the body's place less the offset; without: the rest place moved by the base.
    const float offset[4] = {1, 0, 0, 0};
    std::memcpy(f.fragments.GetFragmentSideRecord(2), offset, 16);
    float position[4], orientation[4];
    p.GetFragmentTransform(instance, 2, position, orientation, origin, identity, 2.0f);
    EXPECT_EQ(position[0], 10.0f);
    const float base[4] = {0, 5, 0, 1};
    p.GetFragmentTransform(nullptr, 2, position, orientation, base, identity, 2.0f);
    EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{8, 5, 0}));
    EXPECT_EQ(CDestructionModelDisplayset::GetFragmentBodyScale(*instance, 4), 1.5f);
    EXPECT_EQ(CDestructionModelDisplayset::CopyFragmentBodyParameters(*instance, 4), instance->m_pairs[0]);
    ReleaseFragmentPhysicsInstance(nullptr, &f.engine, instance);
    SetFragmentPhysics(nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
