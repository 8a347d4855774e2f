// Tests of the frame-context queries and the small view-unit services.
#include "engine/gfx/view/view_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/resource.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/draw_item_access.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_services.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

struct S_FrameFixture {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame{camera, 0.0f, nullptr, 0, lists, nullptr};
    CRenderGraphContext context;
    S_FrameFixture() { context.m_views[7] = &frame; }
    ~S_FrameFixture() { context.m_views[7] = nullptr; }
};

TEST(ViewQueries, MissingFramesAndRecordsAnswerNeutrally) {
    S_FrameFixture f;
    for (std::uint32_t index : {0u, 7u, 32u, 1000u}) {
        EXPECT_EQ(GetFrameRecordCountA(&f.context, index), 0u);
        EXPECT_EQ(GetFrameTargetCountB(&f.context, index), 0u);
        EXPECT_FALSE(HasFrameTargets(&f.context, index));
        EXPECT_EQ(GetFrameValue(&f.context, index), 0u);
        EXPECT_EQ(GetFrameListResource(&f.context, index, 0), nullptr);
        S_FRAME_MATRIX_BLOCK block;
        EXPECT_FALSE(CopyFrameMatrixBlock(&f.context, index, &block));
    }
    EXPECT_EQ(GetFrameValue(nullptr, 7), 0u);
    EXPECT_EQ(GetReferenceInstance(nullptr), nullptr);
}

TEST(ViewQueries, FrameRecordsAreReadThroughTheSlot) {
    S_FrameFixture f;
    int buffers[6];
    S_FRAME_BUFFER_RECORD a{{&buffers[0], &buffers[1], &buffers[2]}, 4};
    S_FRAME_BUFFER_RECORD b{{&buffers[3], nullptr, &buffers[5]}, 9};
    f.frame.m_bufferRecords[0] = &a;
    f.frame.m_bufferRecords[1] = &b;
    f.frame.m_recordCounts[0] = 11;
    f.frame.m_recordCounts[1] = 12;
    f.frame.m_frameValue = 0xABCD;
    EXPECT_EQ(GetFrameTargetCountA(&f.context, 7), 4u);
    EXPECT_EQ(GetFrameTargetCountB(&f.context, 7), 9u);
    EXPECT_EQ(GetFrameRecordCountA(&f.context, 7), 11u);
    EXPECT_EQ(GetFrameRecordCountB(&f.context, 7), 12u);
    EXPECT_EQ(GetFrameValue(&f.context, 7), 0xABCDu);
    EXPECT_FALSE(HasFrameTargets(&f.context, 7)) << "a buffer of the second record is missing";
    b.buffers[1] = &buffers[4];
    EXPECT_TRUE(HasFrameTargets(&f.context, 7));

    auto block = std::make_unique<S_FRAME_MATRIX_BLOCK>();
    block->rows[159][3] = 5.0f;
    block->word = 77;
    f.frame.m_matrixBlock = block.get();
    auto copy = std::make_unique<S_FRAME_MATRIX_BLOCK>();
    ASSERT_TRUE(CopyFrameMatrixBlock(&f.context, 7, copy.get()));
    EXPECT_EQ(std::memcmp(copy.get(), block.get(), sizeof(S_FRAME_MATRIX_BLOCK)), 0);

    S_FRAME_RESOURCE_LIST list{1, {&buffers[0]}};
    f.frame.m_resourceList = &list;
    f.frame.m_exclusionMask = 0x4;
    EXPECT_EQ(GetFrameListResource(&f.context, 7, 0x3), &buffers[0]);
    EXPECT_EQ(GetFrameListResource(&f.context, 7, 0x4), nullptr) << "withheld from the caller's mask";
    list.count = 0;
    EXPECT_EQ(GetFrameListResource(&f.context, 7, 0x3), nullptr);
}

TEST(ViewQueries, VolumetricFogPassNeedsTypeValueAndExtent) {
    S_FrameFixture f;
    S_COMMON_VIEW_SETTING settings{};
    settings.HeightFogType = 3;
    f.frame.m_fogValues[0] = 0.5f; // clustered
    f.frame.m_fogValues[1] = 0.0f; // tiled
    f.frame.m_fogExtent = 10.0f;
    f.frame.m_fogCameraValue = 2.0f;
    EXPECT_TRUE(NeedsVolumetricFogPass(&f.frame, 1, &settings));
    EXPECT_FALSE(NeedsVolumetricFogPass(&f.frame, 2, &settings)) << "the tiled value is 0";
    EXPECT_FALSE(NeedsVolumetricFogPass(&f.frame, 1, nullptr));
    settings.HeightFogType = 4;
    EXPECT_FALSE(NeedsVolumetricFogPass(&f.frame, 1, &settings));
    settings.HeightFogType = 5;
    f.frame.m_fogCameraValue = 10.0f;
    EXPECT_FALSE(NeedsVolumetricFogPass(&f.frame, 1, &settings)) << "the extent must exceed the camera value";
    f.frame.m_fogCameraValue = 1.0f;
    EXPECT_FALSE(NeedsVolumetricFogPass(&f.context, 7, 1)) << "no settings snapshot in the context";
    f.context.m_settings = &settings;
    EXPECT_TRUE(NeedsVolumetricFogPass(&f.context, 7, 1));
    f.context.m_settings = nullptr;
}

TEST(ViewQueries, EntryObjectOnlyForKindOne) {
    S_FrameFixture f;
    int objects[2];
    S_VIEW_DRAW_RECORD records[2] = {{&objects[0], nullptr, nullptr, 0, 0, 0},
                                     {&objects[1], nullptr, nullptr, 0, 0, 0}};
    S_VIEW_DRAW_ITEM items[2] = {{std::uint64_t{1} << 28, &records[0]},
                                 {std::uint64_t{2} << 28, &records[1]}};
    void* table[2] = {&items[0], &items[1]};
    f.frame.m_drawItems = table;
    f.frame.m_drawItemCapacity = 2;
    f.frame.m_drawItemCounter = 2;
    EXPECT_EQ(GetFrameEntryObject(&f.frame, 0), &objects[0]);
    EXPECT_EQ(GetFrameEntryObject(&f.frame, 1), nullptr);
    EXPECT_EQ(GetFrameEntryObject(&f.frame, 2), nullptr);
}

TEST(ViewQueries, LightColoursAreScaledAndClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    S_LIGHT_COLOUR_VALUES light{{0.5f, 2.0f, -1.0f}, {0.1f, nan, 0.25f}, 1.5f};
    float out[3];
    GetClampedLightColor(out, light);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.0f);
    GetClampedLightColor2(out, light);
    EXPECT_FLOAT_EQ(out[0], 0.15f);
    EXPECT_EQ(out[1], 0.0f) << "a NaN channel does not pass the clamp";
    EXPECT_FLOAT_EQ(out[2], 0.375f);
}

class CMaskTest final : public IOccluderTestObject {
public:
    std::uint32_t TestBox(const S_BOUNDS_BOX& box) override {
        lastCentreX = box.centre.x;
        return answer;
    }
    std::uint32_t GetEntryCount() const override { return 3; }
    std::uint32_t GetEntryValue(std::uint32_t entry) const override { return 100 + entry; }
    std::uint32_t answer = 0;
    float lastCentreX = 0.0f;
};

TEST(ViewQueries, OccluderAndCallbackTestsMaskTheAnswer) {
    CMaskTest test;
    S_OCCLUDER_TEST_HOLDER holder{0, &test};
    const qhgl::S_VECTOR4 lo{0.0f, 0.0f, 0.0f, 0.0f};
    const qhgl::S_VECTOR4 hi{4.0f, 2.0f, 2.0f, 0.0f};
    std::uint32_t values[3] = {7, 7, 7};
    test.answer = 0b101;
    EXPECT_EQ(TestOccludersVisible(holder, lo, hi, values, 3, 0b011), 0b001u);
    EXPECT_EQ(test.lastCentreX, 2.0f);
    EXPECT_EQ(values[0], 100u);
    EXPECT_EQ(values[1], 0u);
    EXPECT_EQ(values[2], 0u);
    values[0] = 7;
    EXPECT_EQ(TestOccludersVisible(holder, lo, hi, values, 3, 0b010), 0u);
    EXPECT_EQ(values[0], 7u) << "a zero answer writes nothing";
    EXPECT_EQ(holder.lock, 0u);
    S_OCCLUDER_TEST_HOLDER empty;
    EXPECT_EQ(TestOccludersVisible(empty, lo, hi, values, 3, ~0u), 0u);

    S_BOUNDS_CALLBACK_HOLDER callback{
        [](const S_BOUNDS_BOX& box, void*) -> std::uint32_t { return box.axis[0].x == 2.0f ? 0xF0u : 0u; },
        nullptr};
    EXPECT_EQ(TestBoundsCallback(callback, lo, hi, 0x3C), 0x30u);
    EXPECT_EQ(TestBoundsCallback(S_BOUNDS_CALLBACK_HOLDER{}, lo, hi, ~0u), 0u);
}

TEST(ViewQueries, TerrainEntryCopiesExtraDataIntoTheWindow) {
    const char extra[20] = "nineteen characters";
    auto source = std::make_unique<S_TERRAIN_DRAW_RECORD>();
    std::memset(source->blocks, 0x5A, sizeof(source->blocks));
    source->extra = extra;
    source->extraBytes = sizeof(extra);
    alignas(16) std::uint8_t memory[48];
    S_FRAME_WINDOW window;
    window.Open(memory, sizeof(memory));
    auto entry = std::make_unique<S_TERRAIN_DRAW_RECORD>();
    ASSERT_TRUE(CopyTerrainDrawEntry(entry.get(), *source, window));
    EXPECT_EQ(entry->blocks[266][127], 0x5A);
    EXPECT_EQ(entry->extra, memory);
    EXPECT_EQ(entry->extraBytes, sizeof(extra));
    EXPECT_EQ(window.used.load(), 32) << "20 bytes rounded up to 16";
    EXPECT_STREQ(static_cast<const char*>(entry->extra), extra);
    EXPECT_FALSE(CopyTerrainDrawEntry(entry.get(), *source, window)) << "16 bytes left";
    EXPECT_EQ(entry->extra, nullptr) << "never the object's own data";
    source->extra = nullptr;
    EXPECT_TRUE(CopyTerrainDrawEntry(entry.get(), *source, window));
}

TEST(ViewQueries, ContextTextAndResourceRelease) {
    test::S_ViewEngine k;
    CRenderGraphContext context;
    EXPECT_FALSE(CopyTextToContext(&context, &k.engine, ""));
    ASSERT_TRUE(CopyTextToContext(&context, &k.engine, "scene"));
    ASSERT_TRUE(CopyTextToContext(&context, &k.engine, "scene two")) << "the first copy is freed";
    EXPECT_STREQ(context.m_physicsText, "scene two");
    k.engine.GetObjectAllocator()->Free(context.m_physicsText);
    context.m_physicsText = nullptr;

    struct CNumbered final : qhgl::CResource {
        int id;
        explicit CNumbered(int i) : id(i) { SetReferenceCount(1); }
        void DeleteThis() override { delete this; }
    };
    static std::vector<int> order;
    order.clear();
    qhgl::CResource* resources[4] = {new CNumbered(0), new CNumbered(1), nullptr, new CNumbered(3)};
    ReleaseFrameResources4(resources, &k.engine, [](CEngine*, qhgl::CResource* r) {
        order.push_back(static_cast<CNumbered*>(r)->id);
        r->Release();
    });
    EXPECT_EQ(order, (std::vector<int>{3, 0, 1}));
    for (qhgl::CResource* r : resources) {
        EXPECT_EQ(r, nullptr);
    }
}

TEST(ViewQueries, RecordPairSkipsAnEmptySecondary) {
    S_FrameFixture f;
    struct CTarget final : IFrameRecordTarget {
        void SetRecordPair(const S_FRAME_LIGHT_RECORD* r, const float* p) override {
            record = r;
            parameters = p;
        }
        const S_FRAME_LIGHT_RECORD* record = nullptr;
        const float* parameters = nullptr;
    } target;
    S_FRAME_LIGHT_RECORD primary{1, 0, {}};
    S_FRAME_LIGHT_RECORD secondary{0xFFFFF5FFu, 0x3FFu, {}}; // empty: bits 8-11 are ignored
    f.frame.m_secondaryRecord = &secondary;
    BindFrameRecordPair(f.frame, target);
    EXPECT_EQ(target.record, &secondary) << "no primary record";
    EXPECT_EQ(target.parameters, nullptr);
    f.frame.m_primaryRecord = &primary;
    secondary.flags = 0x0FEu;
    BindFrameRecordPair(f.frame, target);
    EXPECT_EQ(target.record, &primary);
    EXPECT_EQ(target.parameters, secondary.parameters);
}

TEST(ViewQueries, PendingElementsAndCubeFaces) {
    struct CElement final : IEffectElement {
        bool pending;
        explicit CElement(bool p) : pending(p) {}
        bool HasPendingWork() const override { return pending; }
    };
    CElement idle(false);
    CElement busy(true);
    IEffectElement* elements[3] = {&idle, nullptr, &busy};
    EXPECT_TRUE(AnyElementPending(elements, 3));
    EXPECT_FALSE(AnyElementPending(elements, 2));
    struct CFaces final : ICubeFaceRenderer {
        void BeginCapture() override { calls.push_back(-1); }
        void RenderFace(std::uint32_t face) override { calls.push_back(static_cast<int>(face)); }
        void EndCapture() override { calls.push_back(-2); }
        std::vector<int> calls;
    } faces;
    EXPECT_EQ(RenderCubeFaces(faces), 6u);
    EXPECT_EQ(faces.calls, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, -2}));
}

} // namespace
} // namespace wexo::impl_qhgl
