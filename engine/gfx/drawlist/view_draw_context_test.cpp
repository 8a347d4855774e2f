// Tests of the view draw context: the camera copy, depth keys, the light list carved from the command
// buffer and the shadowed-light chain.
#include "engine/gfx/drawlist/view_draw_context.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/draw_test_support.h"
#include "engine/gfx/drawlist/pass_batch_record.h"

namespace wexo::impl_qhgl {
namespace {

using CFrame = test::CTestFrame;

SViewCamera MakeCamera(float nearDistance, float farDistance) {
    SViewCamera camera{};
    camera.record.NearDistance = nearDistance;
    camera.record.FarDistance = farDistance;
    camera.record.ViewProjectionMatrix = qhgl::MatrixIdentity();
    camera.viewDirty = true;
    camera.source = &camera;
    return camera;
}

TEST(ViewDrawContext, CopiesTheCameraAndDerivesDepthKeys) {
    CFrame frame(sizeof(CViewDrawContext) + 64);
    SViewPassRecords records;
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    records.kindRecords[1] = CPassBatchRecord::Construct(memory, E_BATCH_FORM::Plain, nullptr, nullptr,
                                                         nullptr, 0, nullptr, 0, nullptr, 0);
    const SViewCamera camera = MakeCamera(0.5f, 1000.5f);
    struct COccluders final : IViewOccluders {
        bool IsCapsuleHidden(const qhgl::S_CAPSULE&) override { return false; }
        bool IsCylinderHidden(const qhgl::S_CYLINDER&) override { return false; }
        bool IsSphereHidden(const qhgl::S_SPHERE&) override { return false; }
    } owner;
    CViewDrawContext* context = CViewDrawContext::Create(&frame.buffer, camera, 7.5f, 3, &owner, records);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->Camera().viewDirty); // pending dirty flags travel with the copy
    EXPECT_FALSE(context->Camera().projectionDirty);
    EXPECT_EQ(context->Camera().source, &camera);
    EXPECT_EQ(context->DepthRange(), 1001.0f);
    EXPECT_EQ(context->DepthKeyScale(), static_cast<float>(18446744073709551616.0 / 2002.0));
    EXPECT_EQ(context->UserValue(), 7.5f);
    EXPECT_EQ(context->OwnerObject(), &owner);
    EXPECT_EQ(context->Records().kindRecords[1], records.kindRecords[1]);
    EXPECT_EQ(context->StateIndex(), -1);
    // Capacity 3: 24 bytes rounded up to 32, right after the context.
    EXPECT_EQ(frame.buffer.used.load(), std::int32_t((sizeof(CViewDrawContext) + 15) / 16 * 16 + 32));
    EXPECT_EQ(context->SortedCapacity(), 3u);
    EXPECT_EQ(context->SortedCounter(), -1);
    SLightListEntry entries[4] = {};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(context->AppendSorted(&entries[i]));
    }
    EXPECT_FALSE(context->AppendSorted(&entries[3]));
    EXPECT_EQ(context->SortedCounter(), -4);
    EXPECT_EQ(context->SortedEntries()[2], &entries[2]);
    context->Destroy();
    EXPECT_EQ(context->SortedEntries(), nullptr);
    EXPECT_EQ(context->SortedCapacity(), 0u);
    EXPECT_EQ(context->Records().kindRecords[1], records.kindRecords[1]);
}

TEST(ViewDrawContext, BufferLimits) {
    const SViewCamera camera = MakeCamera(1.0f, 10.0f);
    // Room for the context but not for its light list: no list, the counter still -1.
    CFrame tight(sizeof(CViewDrawContext) + 16);
    CViewDrawContext* context = CViewDrawContext::Create(&tight.buffer, camera, 0.0f, 4, nullptr, {});
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->SortedEntries(), nullptr);
    EXPECT_EQ(context->SortedCounter(), -1);
    EXPECT_FALSE(context->AppendSorted(nullptr));
    // Capacity 0: a valid empty list that takes no bytes.
    CFrame exact(sizeof(CViewDrawContext) + 15);
    context = CViewDrawContext::Create(&exact.buffer, camera, 0.0f, 0, nullptr, {});
    ASSERT_NE(context, nullptr);
    EXPECT_NE(context->SortedEntries(), nullptr);
    EXPECT_FALSE(context->AppendSorted(nullptr));
    // No room for the context itself.
    CFrame none(32);
    EXPECT_EQ(CViewDrawContext::Create(&none.buffer, camera, 0.0f, 0, nullptr, {}), nullptr);
}

TEST(ViewDrawContext, WritersAppendFromManyThreads) {
    CFrame frame(sizeof(CViewDrawContext) + 8 * 1024 + 64);
    CViewDrawContext* context =
        CViewDrawContext::Create(&frame.buffer, MakeCamera(1.0f, 2.0f), 0.0f, 1024, nullptr, {});
    ASSERT_NE(context, nullptr);
    std::vector<SLightListEntry> entries(8 * 200);
    std::vector<SDrawRecord> records(8 * 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                context->AppendSorted(&entries[t * 200 + i]);
            }
            for (int i = 0; i < 20; ++i) {
                context->PushShadowedRecord(&records[t * 20 + i]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(context->SortedCounter(), -1 - 1024);
    int chained = 0;
    for (SDrawRecord* record = context->ShadowedRecords(); record != nullptr; record = record->next) {
        ++chained;
    }
    EXPECT_EQ(chained, 160);
}

} // namespace
} // namespace wexo::impl_qhgl
