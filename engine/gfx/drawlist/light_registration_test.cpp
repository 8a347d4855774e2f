// Tests of light registration: record sizes and list groups per kind, the unshadowed batches, the words
// the writer rewrites and the failure paths.
#include "engine/gfx/drawlist/light_registration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/drawlist/draw_test_support.h"
#include "engine/gfx/drawlist/pass_batch_record.h"

namespace wexo::impl_qhgl {
namespace {

using test::CTestFrame;
using test::CTestView;

class CLightServices final : public IViewLightServices {
public:
    std::uint32_t ShadowCascadeCount(const CViewDrawContext&) const override { return cascades; }
    bool TakesVolumetricFog(const CViewDrawContext&) const override { return fog; }
    bool FindProfileIndex(const CViewDrawContext&, const void*, float* index) const override {
        *index = -1.0f;
        return true;
    }
    void* RenderShadowFaces(const CViewDrawContext&, std::uint32_t, const std::uint8_t*, std::uint32_t,
                            std::uint32_t, std::uint32_t) override {
        return faces;
    }
    void WriteBatchedLight(std::uint32_t, void* const[4], const std::uint8_t*, float) override { ++written; }

    std::uint32_t cascades = 0;
    bool fog = true;
    void* faces = nullptr;
    int written = 0;
};

float ReadFloat(const void* payload, std::uint32_t offset) {
    float value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(payload) + offset, sizeof value);
    return value;
}

struct CRegistrationFixture : ::testing::Test {
    CRegistrationFixture() { view.context->SetLightServices(&services); }

    CTestFrame frame{1 << 20};
    CLightServices services;
    CTestView view{&frame.buffer, 11, 64};
    std::uint8_t point[208] = {};
    std::uint8_t spot[240] = {};
    std::uint8_t parallel[4224] = {};
};

TEST_F(CRegistrationFixture, PointLightWithoutFacesIsBatched) {
    // A four-stream batch with room for one point light.
    std::vector<std::uint8_t> a0(16), a1(48), a2(3), a3(8);
    void* arrays[4] = {a0.data(), a1.data(), a2.data(), a3.data()};
    qhgl::CGPUBuffer buffers[4] = {{16, 3, nullptr, nullptr, nullptr, true, nullptr},
                                   {48, 3, nullptr, nullptr, nullptr, true, nullptr},
                                   {3, 3, nullptr, nullptr, nullptr, true, nullptr},
                                   {8, 3, nullptr, nullptr, nullptr, true, nullptr}};
    qhgl::CGPUBuffer* pointers[4] = {&buffers[0], &buffers[1], &buffers[2], &buffers[3]};
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    CPassBatchRecord* batch = CPassBatchRecord::Construct(memory, E_BATCH_FORM::FourStream, nullptr, nullptr,
                                                          pointers, 4, arrays, 4, nullptr, 0);
    batch->ResetCursors();
    SViewPassRecords records;
    records.kindRecords[0] = batch;
    CTestView batched(&frame.buffer, 2, 8, 16, nullptr, records);
    batched.context->SetLightServices(&services);
    EXPECT_FALSE(batched.context->RegisterLightRecord(&frame.buffer, point, sizeof point, kLightRecordPoint,
                                                      32, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(services.written, 1);
    EXPECT_EQ(batched.context->SortedCounter(), -1); // the light list did not grow
    // The batch is full now: the next light gets a record and a list entry.
    EXPECT_TRUE(batched.context->RegisterLightRecord(&frame.buffer, point, sizeof point, kLightRecordPoint,
                                                     32, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(batched.context->SortedCounter(), -2);
}

TEST_F(CRegistrationFixture, PointLightWithFacesKeepsItsRecordWhenFacesFail) {
    services.fog = false;
    const void* profile = &services;
    std::memcpy(point + 192, &profile, sizeof profile);
    ASSERT_TRUE(view.context->RegisterLightRecord(&frame.buffer, point, sizeof point, kLightRecordPoint, 100,
                                                  20, nullptr, nullptr, 0x4, 6, 0, 0, 7, 8, 9));
    const SLightListEntry* entry = view.context->SortedEntries()[0];
    EXPECT_EQ(entry->key, MakeLightListKey(kLightRecordPoint, 100));
    const SDrawRecord& record = *entry->record;
    EXPECT_EQ(record.shadowView, nullptr);
    EXPECT_EQ(record.next, nullptr);
    EXPECT_EQ(record.listCount, 8u); // six faces and its own two caster lists
    EXPECT_EQ(record.faceListCount, 6u);
    EXPECT_EQ(record.listArrayRef, &const_cast<SDrawRecord&>(record).lists);
    EXPECT_EQ(record.lists[0].capacity, 100u);
    EXPECT_EQ(record.lists[2].capacity, 20u);
    EXPECT_EQ(record.lists[7].counter.load(), -1);
    EXPECT_EQ(record.excludeMask, 0x4u);
    EXPECT_EQ(record.word1, 7u);
    EXPECT_EQ(ReadFloat(record.payload, 120), -1.0f); // no volumetric fog in this view
    EXPECT_EQ(ReadFloat(record.payload, 108), -1.0f); // the profile is not in the view's table
    EXPECT_EQ(view.context->ShadowedRecords(), nullptr);

    // With faces drawn the record joins the shadowed-light chain.
    int faceRecord = 0;
    services.faces = &faceRecord;
    ASSERT_TRUE(view.context->RegisterLightRecord(&frame.buffer, spot, sizeof spot, kLightRecordSpot, 100, 20,
                                                  nullptr, nullptr, 0, 1, 0, 0, 0, 0, 0));
    ASSERT_NE(view.context->ShadowedRecords(), nullptr);
    EXPECT_EQ(view.context->ShadowedRecords()->shadowView, &faceRecord);
}

TEST_F(CRegistrationFixture, ParallelLightListGroups) {
    services.cascades = 3;
    SDrawList* callerLists = view.lists.data();
    ASSERT_TRUE(view.context->RegisterLightRecord(&frame.buffer, parallel, sizeof parallel,
                                                  kLightRecordParallel, 16640, 8, nullptr, &callerLists, 0, 2,
                                                  0, 0, 0, 0, 0));
    const SDrawRecord& record = *view.context->SortedEntries()[0]->record;
    EXPECT_EQ(record.listCount, 2u * 3 + 2);
    EXPECT_EQ(record.listArrayRef, &callerLists);
    EXPECT_EQ(record.lists[0].capacity, 8u);  // face lists first: no caster lists of its own
    EXPECT_EQ(record.lists[2].capacity, 65u); // cascades: 16640 / 256
    ASSERT_TRUE(view.context->RegisterLightRecord(&frame.buffer, parallel, sizeof parallel,
                                                  kLightRecordParallel, 16639, 8, nullptr, nullptr, 0, 0, 0,
                                                  0, 0, 0, 0));
    const SDrawRecord& own = *view.context->SortedEntries()[1]->record;
    EXPECT_EQ(own.listCount, 2u * 3 + 2);
    EXPECT_EQ(own.lists[0].capacity, 16639u);
    EXPECT_EQ(own.lists[2].capacity, 64u);
}

TEST_F(CRegistrationFixture, SpotLightOutsideTheFogNeedsThreeStreams) {
    std::vector<std::uint8_t> a0(16), a1(80), a2(3);
    void* arrays[4] = {a0.data(), a1.data(), a2.data(), nullptr};
    qhgl::CGPUBuffer buffers[3] = {{16, 3, nullptr, nullptr, nullptr, true, nullptr},
                                   {80, 3, nullptr, nullptr, nullptr, true, nullptr},
                                   {3, 3, nullptr, nullptr, nullptr, true, nullptr}};
    qhgl::CGPUBuffer* pointers[4] = {&buffers[0], &buffers[1], &buffers[2], nullptr};
    alignas(CPassBatchRecord) std::uint8_t memory[sizeof(CPassBatchRecord)];
    CPassBatchRecord* batch = CPassBatchRecord::Construct(memory, E_BATCH_FORM::FourStream, nullptr, nullptr,
                                                          pointers, 4, arrays, 4, nullptr, 0);
    batch->ResetCursors();
    const float noFog = -1.0f;
    std::memcpy(spot + 160, &noFog, 4);
    EXPECT_FALSE(CPassBatchRecord::AddSpotLight(batch, &services, 1, spot, -1.0f)); // the fourth has no array
    batch->ResetCursors();
    EXPECT_FALSE(CPassBatchRecord::AddSpotLight(batch, nullptr, 1, spot, -1.0f)); // no writer: not batched
    EXPECT_EQ(services.written, 0);
}

TEST_F(CRegistrationFixture, FullBufferRefusesTheLight) {
    CTestFrame small(sizeof(CViewDrawContext) + 64 + 64);
    CTestView tiny(&small.buffer, 0, 0, 4);
    ASSERT_NE(tiny.context, nullptr);
    EXPECT_FALSE(tiny.context->RegisterLightRecord(&small.buffer, parallel, sizeof parallel,
                                                   kLightRecordParallel, 16, 16, nullptr, nullptr, 0, 0, 0, 0,
                                                   0, 0, 0));
    EXPECT_EQ(tiny.context->SortedCounter(), -1);
}

} // namespace
} // namespace wexo::impl_qhgl
