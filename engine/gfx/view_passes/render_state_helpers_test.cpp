// The binding and change-filtered helpers on the recording device, and the numeric helpers' tables.
#include "engine/gfx/view_passes/render_state_helpers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/gfx/device/display_list_commands.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class RenderStateHelpers : public DeviceTest {
protected:
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
};

u32 Bits(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(RenderStateHelpers, FilteredSettersRecordOnlyChanges) {
    ASSERT_TRUE(Start());
    const float plane[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<u32> twice = Record([&] {
        SetConstantVectorFiltered(m_device, 2, plane);
        SetConstantVectorFiltered(m_device, 2, plane);
    });
    EXPECT_EQ(twice, (std::vector<u32>{MakeToken(dl::SetClipPlane, 2), Bits(1), Bits(2), Bits(3), Bits(4)}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float withNan[4] = {nan, 0.0f, 0.0f, 0.0f};
    const std::vector<u32> nans = Record([&] {
        SetConstantVectorFiltered(m_device, 1, withNan);
        SetConstantVectorFiltered(m_device, 1, withNan);
    });
    EXPECT_EQ(nans.size(), 10u) << "a NaN never equals the cached value";
    EXPECT_TRUE(Record([&] { SetConstantVectorFiltered(m_device, 8, plane); }).empty()) << "no ninth vector";

    const std::vector<u32> state = Record([&] {
        SetStateValueFiltered(m_device, 1);
        SetStateValueFiltered(m_device, 1);
    });
    EXPECT_EQ(state, (std::vector<u32>{MakeToken(dl::SetCullMode, 1)}));

    const u64 value = 0x0000123400005678ull;
    const std::vector<u32> wide = Record([&] {
        SetStateValue64Filtered(m_device, value);
        SetStateValue64Filtered(m_device, value);
    });
    EXPECT_EQ(wide, (std::vector<u32>{MakeToken(dl::SetIndexBuffer, 0), 0x5678u, 0x1234u}));
    // Leave no pointer-shaped value behind for the device's release.
    SetStateValue64Filtered(m_device, 0);
}

class CCounted final : public CResource {
public:
    int deleted = 0;
    void DeleteThis() override { ++deleted; }
};

TEST(RenderStateHelpersPlain, SlotSettersKeepReferencesRight) {
    CCounted a;
    CCounted b;
    a.SetReferenceCount(1);
    b.SetReferenceCount(1);
    CCounted* slot = nullptr;
    SetReferencedSlot(slot, &a);
    EXPECT_EQ(a.GetReferenceCount(), 2);
    SetReferencedSlot(slot, &a);
    EXPECT_EQ(a.GetReferenceCount(), 2) << "the same object stays alive";
    EXPECT_EQ(a.deleted, 0);
    SetReferencedSlot(slot, &b);
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(b.GetReferenceCount(), 2);
    CResource* held = slot;
    b.Release(); // the creator lets go: the slot holds the last reference
    ReleaseAndClear(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(b.deleted, 1);
    ReleaseAndClear(held);
}

TEST(RenderStateHelpersPlain, ParameterRecordsFlagChangesOnly) {
    S_RENDER_PARAMETER parameter;
    std::uint32_t dirty = 0;
    EXPECT_TRUE(SetRenderParameterFiltered(parameter, dirty, 1u << 6, 0.0f, 0.0f))
        << "mode 0 is never current";
    EXPECT_EQ(dirty, 1u << 6);
    dirty = 0;
    EXPECT_FALSE(SetRenderParameterFiltered(parameter, dirty, 1u << 6, 0.0f, 0.0f));
    EXPECT_EQ(dirty, 0u);
    EXPECT_TRUE(SetRenderParameterFiltered(parameter, dirty, 1u << 18, 0.0f, 2.0f));
    EXPECT_EQ(dirty, 1u << 18);

    float table[2 * 3] = {};
    std::uint64_t rows[2] = {};
    EXPECT_FALSE(SetRenderParameterTableFiltered(table, 3, rows, 1, 2, 0.0f));
    EXPECT_TRUE(SetRenderParameterTableFiltered(table, 3, rows, 1, 2, 5.0f));
    EXPECT_EQ(rows[1], 4u);
    EXPECT_EQ(table[5], 5.0f);
    EXPECT_FALSE(SetRenderParameterTableFiltered(table, 3, rows, 1, 3, 5.0f)) << "column out of the row";
}

TEST(RenderStateHelpersPlain, NumericHelpers) {
    struct S_Case {
        std::uint32_t n;
        std::vector<float> values;
        std::vector<float> expected;
    };
    const S_Case cases[] = {
        {2, {3.0f, 1.0f}, {3.0f, 3.0f, 3.0f, 3.0f}},
        {4, {1.0f, 5.0f, 2.0f, 7.0f}, {1.0f, 5.0f, 5.0f, 7.0f}},
        {1, {-2.0f}, {-2.0f, -2.0f, -2.0f, -2.0f}},
        {6, {1.0f, 2.0f, 3.0f, 4.0f, 9.0f, 9.0f}, {1.0f, 2.0f, 3.0f, 4.0f}},
    };
    for (const S_Case& c : cases) {
        S_RUNNING_MAXIMUM record;
        StoreRunningMaximum(record, c.n, c.values.data());
        EXPECT_EQ(std::vector<float>(record.values, record.values + 4), c.expected) << c.n;
        EXPECT_EQ(record.count, c.n);
    }

    S_GRID_PLACEMENT grid;
    grid.cellCount[0] = 64;
    grid.cellCount[1] = 32;
    grid.cellSize[0] = 2.0f;
    grid.cellSize[1] = 4.0f;
    const float point[3] = {100.0f, 7.0f, -10.0f};
    SetGridOrigin(grid, point);
    EXPECT_EQ(grid.origin[0], 36.0f);
    EXPECT_EQ(grid.origin[1], -74.0f);
    EXPECT_EQ(grid.height, 7.0f);

    S_RATIO_RECORD ratio{10.0f, 2.0f};
    EXPECT_EQ(RescaleByRatio(ratio, 5.0f), 4.0f);
    EXPECT_EQ(ratio.value, 5.0f);
    EXPECT_EQ(RescaleByRatio(ratio, 0.0f), 0.0f);

    static float arrays[6][kLightParameterEntries];
    SetLightParameterArrays(arrays, 254, 1.0f, 1.5f, 0.001f, 0.5f, 5.0f, 6.0f);
    EXPECT_EQ(arrays[1][254], 0.99f);
    EXPECT_EQ(arrays[2][254], 1.0f);
    EXPECT_EQ(arrays[3][254], 50.0f);
    SetLightParameterArrays(arrays, 255, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(arrays[0][254], 1.0f) << "index 255 writes nothing";

    float extents[4] = {};
    const float values[4] = {0.0f, std::numeric_limits<float>::infinity(), 2.0f,
                             std::numeric_limits<float>::quiet_NaN()};
    SetClampedExtents(extents, values);
    EXPECT_EQ(extents[0], 0.0011920929f);
    EXPECT_EQ(extents[1], 3.4028235e38f);
    EXPECT_EQ(extents[2], 2.0f);
    EXPECT_EQ(extents[3], 0.0011920929f);

    S_SHADOW_FEATURE_SLOT slot;
    const float block[4] = {1, 2, 3, 4};
    SetShadowFeatureParameters(slot, 2, true, 50.0f, 10.0f, block, 0.25f, nullptr);
    EXPECT_EQ(slot.level, 1);
    EXPECT_FALSE(slot.compare) << "near beyond far";
    EXPECT_EQ(slot.block[3], 4.0f);
    SetShadowFeatureParameters(slot, 4, true, 1.0f, 10.0f, nullptr, 0.5f, nullptr);
    EXPECT_EQ(slot.level, -1);
    EXPECT_EQ(slot.bias, 0.25f) << "an unknown level stops before the values";
}

TEST(RenderStateHelpersPlain, DataBlobsChainNewestFirst) {
    CTestAllocator heap;
    wexo::CEngine engine{wexo::S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    S_DATA_BLOB_LIST list;
    const char text[] = "blob";
    ASSERT_TRUE(PushDataBlob(list, &engine, text, sizeof(text)));
    ASSERT_TRUE(PushDataBlob(list, &engine, nullptr, 8));
    auto* newest = static_cast<std::uint8_t*>(list.head);
    void* copy = nullptr;
    void* previous = nullptr;
    std::memcpy(&copy, newest, 8);
    std::memcpy(&previous, newest + 8, 8);
    EXPECT_EQ(copy, nullptr) << "no data: no copy";
    std::memcpy(&copy, static_cast<std::uint8_t*>(previous), 8);
    EXPECT_STREQ(static_cast<const char*>(copy), "blob");
    heap.FailAfter(0);
    EXPECT_FALSE(PushDataBlob(list, &engine, text, sizeof(text)));
    EXPECT_EQ(list.head, newest) << "a failed push leaves the list as it was";
    FreeDataBlobs(list, &engine);
    EXPECT_EQ(list.head, nullptr);
}

} // namespace
} // namespace qhgl::test
