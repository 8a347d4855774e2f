// Tests of the framework-camera queries, the blend helpers and the keyed-record radix sort.
#include "engine/scene/camera/camera_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

TEST(CameraQueries, CubicShadowClassesAndIndexes) {
    auto camera = std::make_unique<CWEXOCamera>();
    struct Case {
        std::int32_t resolution;
        std::int32_t base;
    };
    for (const Case& c : {Case{0, -1}, Case{-4, -1}, Case{1, 0}, Case{255, 0}, Case{256, 16}, Case{1024, 48},
                          Case{4095, 64}, Case{4096, 80}, Case{8192, 80}}) {
        camera->Params.ShadowmapCubicResolution = c.resolution;
        EXPECT_EQ(GetCubicShadowClassBase(*camera, 16), c.base) << c.resolution;
    }
    EXPECT_EQ(ComputeCubicShadowArrayIndex(1024, 16, 0), -1);
    EXPECT_EQ(ComputeCubicShadowArrayIndex(1024, 16, 1), 48);
    EXPECT_EQ(ComputeCubicShadowArrayIndex(1024, 16, 16), 48);
    EXPECT_EQ(ComputeCubicShadowArrayIndex(1024, 16, 17), 49);
    EXPECT_EQ(ComputeCubicShadowArrayIndex(0, 16, 5), -1);
    // Without the shared shadow resource there are no active shadows, and views other than 0 count none.
    camera->Params.ShadowmapCubicResolution = 1024;
    EXPECT_EQ(GetCubicShadowArrayIndex(*camera, 16, 0), -1);
    EXPECT_EQ(GetCubicShadowArrayIndex(*camera, 16, 1), -1);

    for (std::uint32_t type : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
        camera->Params.DOFType = static_cast<std::int32_t>(type);
        EXPECT_EQ(GetDOFType(*camera), type <= 2 ? type : 0u);
    }
    EXPECT_EQ(GetDefaultEntryIndex(), 0u);
}

TEST(CameraQueries, BlendHelpers) {
    qhgl::S_VECTOR4 a;
    qhgl::S_VECTOR4 b;
    MakeVector4(&a, 1, 2, 3, 4);
    MakeVector4(&b, 5, 6, 7, 8);
    qhgl::S_VECTOR4 out;
    LerpVector3KeepW(&out, &a, &b, 0.0f);
    EXPECT_EQ(out.x, 1.0f);
    LerpVector3KeepW(&out, &a, &b, 1.0f);
    EXPECT_EQ(out.z, 7.0f);
    EXPECT_EQ(out.w, 4.0f);
    LerpVector3KeepW(&out, &a, &b, 0.25f);
    EXPECT_EQ(out.y, 3.0f);
}

TEST(CameraQueries, KeyedRecordSortIsUnsignedAndStable) {
    std::vector<S_KEYED_BYTE_RECORD> records = {
        {0, 0x80000000u, 1}, {1, 0x7FFFFFFFu, 2}, {2, 7, 3}, {3, 7, 4}, {4, 0, 5}};
    std::vector<S_KEYED_BYTE_RECORD> scratch(records.size());
    EXPECT_FALSE(RadixSortByKey(records.data(), nullptr, 5));
    EXPECT_EQ(records[0].key, 0x80000000u);
    ASSERT_TRUE(RadixSortByKey(records.data(), scratch.data(), 5));
    std::vector<std::uint32_t> order;
    for (const S_KEYED_BYTE_RECORD& r : records) {
        order.push_back(r.inputPosition);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 3, 1, 0}));
    EXPECT_TRUE(RadixSortByKey(records.data(), scratch.data(), 0));

    std::vector<S_KEYED_BLOCK_RECORD> blocks(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        blocks[i].inputPosition = i;
        blocks[i].key = 3 - i;
        blocks[i].payload[31] = static_cast<std::uint8_t>(i);
    }
    std::vector<S_KEYED_BLOCK_RECORD> blockScratch(3);
    ASSERT_TRUE(RadixSortByKey(blocks.data(), blockScratch.data(), 3));
    EXPECT_EQ(blocks[0].payload[31], 2);
}

} // namespace
} // namespace wexo::impl_qhgl
