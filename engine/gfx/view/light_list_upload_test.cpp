// Light list upload against the recording device: node records first, collected records after them with
// their colours finished, the shadow selection, the count and the bounds of small buffers.
#include "engine/gfx/view/light_list_upload.h"

#include <cstring>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/light_records.h"
#include "engine/gfx/view/view_item_list.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

namespace d = plat::d3d11;

// A light list with CPU arrays of room for `capacity` lights of the given parameter size.
struct S_ListFixture {
    CViewItemList list;
    std::vector<std::uint8_t> storage[4];
    S_ListFixture(std::uint32_t capacity, std::uint32_t parameterBytes) {
        const std::uint32_t sizes[4] = {16, parameterBytes, 3, 8};
        list.m_arrayCount = 4;
        for (int i = 0; i < 4; ++i) {
            list.m_itemSizes[i] = sizes[i];
            storage[i].assign(capacity * sizes[i], 0);
            list.m_arrayBytes[i] = storage[i].size();
            list.m_cursors[i] = {storage[i].data(), 0, storage[i].size()};
        }
    }
    // One collected light: bounds, a parameter record with the colour at `colourFloat`, shadow data and,
    // when `shadowIndex` is not negative, a selection pair.
    void Add(float x, const float colour[3], std::uint32_t colourFloat, float shadowIndex) {
        std::uint8_t* items[4];
        ASSERT_TRUE(list.ReserveArrays(1, 0x7, items));
        const float bounds[4] = {x, 0, 0, 1};
        std::memcpy(items[0], bounds, 16);
        float parameters[20] = {};
        std::memcpy(parameters + colourFloat, colour, 12);
        std::memcpy(items[1], parameters, list.m_itemSizes[1]);
        std::memset(items[2], 0x5A, 3);
        if (shadowIndex >= 0) {
            ASSERT_TRUE(list.ReserveArrays(1, 0x8, items));
            const float pair[2] = {shadowIndex, 0.5f};
            std::memcpy(items[3], pair, 8);
        }
    }
};

std::vector<std::uint8_t> PointState(float x, float rangeSquared, std::int32_t shadowIndex, float fade) {
    using L = S_POINT_LIGHT_STATE_LAYOUT;
    std::vector<std::uint8_t> state(L::kMinimumBytes, 0);
    std::memcpy(&state[L::kPosition], &x, 4);
    std::memcpy(&state[L::kRangeSquared], &rangeSquared, 4);
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    std::memcpy(&state[L::kColour], colour, 12);
    std::memcpy(&state[L::kShadowIndex], &shadowIndex, 4);
    std::memcpy(&state[L::kShadowValue], &fade, 4);
    return state;
}

std::vector<float> Floats(qhgl::CGPUBuffer* buffer, std::uint32_t count) {
    const std::vector<std::uint8_t> bytes = d::ResourceBytes(buffer->m_buffer, 0);
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data(), count * 4);
    return out;
}

class LightListUpload : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (qhgl::CGPUBuffer* buffer : m_buffers) {
            buffer->Release();
        }
        DeviceTest::TearDown();
    }
    // Dynamic buffers for `lights` lights.
    void GiveBuffers(CViewItemList& list, std::uint32_t lights, std::uint32_t parameterBytes) {
        const std::uint32_t sizes[4] = {16, parameterBytes, 4, 8};
        for (int i = 0; i < 4; ++i) {
            qhgl::CGPUBuffer* buffer = m_device->CreateStructuredBuffer(nullptr, lights * sizes[i], sizes[i],
                                                                        2, d::D3D11_BIND_SHADER_RESOURCE);
            ASSERT_NE(buffer, nullptr);
            m_buffers.push_back(buffer);
            list.m_gpuBuffers[i] = buffer;
        }
    }
    std::vector<qhgl::CGPUBuffer*> m_buffers;
};

TEST_F(LightListUpload, NodesFirstThenCollectedLightsWithFinishedColours) {
    S_ListFixture f(4, 48);
    GiveBuffers(f.list, 4, 48);
    const float unscaled[3] = {-1, -2, -3};
    const float scaled[3] = {1, -0.5f, 0};
    f.Add(10, unscaled, 0, 3);
    f.Add(20, scaled, 0, -1);

    const std::vector<std::uint8_t> shadowed = PointState(5, 16, 2, 1.2f);
    const std::vector<std::uint8_t> plain = PointState(6, 9, -1, 0);
    const S_VIEW_LIGHT_NODE spot{kLightNodeSpot, kLightNodeOwnRecords, shadowed.data(), nullptr};
    const S_VIEW_LIGHT_NODE noOwnRecords{kLightNodePoint, 0, plain.data(), &spot};
    const S_VIEW_LIGHT_NODE second{kLightNodePoint, kLightNodeOwnRecords, plain.data(), &noOwnRecords};
    const S_VIEW_LIGHT_NODE first{kLightNodePoint, kLightNodeOwnRecords, shadowed.data(), &second};
    UploadPointLightList(f.list, &first, 2.0f);

    EXPECT_EQ(f.list.m_gpuItemCount, 4u);
    const std::vector<float> bounds = Floats(f.list.m_gpuBuffers[0], 16);
    EXPECT_EQ((std::vector<float>{bounds[0], bounds[3], bounds[4], bounds[7], bounds[8], bounds[12]}),
              (std::vector<float>{5, 4, 6, 3, 10, 20}));
    const std::vector<float> parameters = Floats(f.list.m_gpuBuffers[1], 48);
    float expected[12];
    float position[4], pair[2];
    std::uint8_t flags[3];
    PackPointLight(shadowed.data(), position, expected, flags, pair, 2.0f);
    EXPECT_EQ(0, std::memcmp(parameters.data(), expected, 48)) << "the node writes its own record";
    EXPECT_EQ((std::vector<float>(parameters.begin() + 24, parameters.begin() + 27)),
              (std::vector<float>{2, 4, 6}));
    EXPECT_EQ((std::vector<float>(parameters.begin() + 36, parameters.begin() + 39)),
              (std::vector<float>{1, -0.5f, 0}));
    // Selection: the shadowed node (fade clamped), then the collected pair; the unshadowed node has none.
    EXPECT_EQ(Floats(f.list.m_gpuBuffers[3], 4), (std::vector<float>{2, 0.999f, 3, 0.5f}));
    for (const S_ITEM_CURSOR& cursor : f.list.m_cursors) {
        EXPECT_EQ(cursor.used, 0u) << "the collected arrays are cleared";
    }

    // The next frame with nothing to upload stores 0.
    UploadPointLightList(f.list, nullptr, 2.0f);
    EXPECT_EQ(f.list.m_gpuItemCount, 0u);
}

TEST_F(LightListUpload, SpotColoursAndBuffersTooSmallOrMissing) {
    S_ListFixture f(4, 80);
    const float unscaled[3] = {-0.5f, -0.25f, 0};
    for (int i = 0; i < 3; ++i) {
        f.Add(float(i), unscaled, 8, float(i));
    }
    GiveBuffers(f.list, 2, 80);
    UploadSpotLightList(f.list, nullptr, 4.0f);
    EXPECT_EQ(f.list.m_gpuItemCount, 2u) << "only two lights fit the buffers";
    const std::vector<float> parameters = Floats(f.list.m_gpuBuffers[1], 40);
    EXPECT_EQ((std::vector<float>{parameters[8], parameters[9], parameters[10], parameters[28]}),
              (std::vector<float>{2, 1, 0, 2}));
    EXPECT_EQ(Floats(f.list.m_gpuBuffers[3], 4), (std::vector<float>{0, 0.5f, 1, 0.5f}));

    // Without GPU buffers nothing reaches the culling: the count is 0 and the arrays are still cleared.
    S_ListFixture bare(2, 48);
    const float colour[3] = {1, 1, 1};
    bare.Add(1, colour, 0, -1);
    UploadPointLightList(bare.list, nullptr, 1.0f);
    EXPECT_EQ(bare.list.m_gpuItemCount, 0u);
    EXPECT_EQ(bare.list.m_cursors[0].used, 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
