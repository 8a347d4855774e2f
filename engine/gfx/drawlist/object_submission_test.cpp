// Tests of object submission: views by mask and frustum, occluders, sort keys, light caster lists,
// cascades and shadow faces, and many workers submitting to two views at once.
#include "engine/gfx/drawlist/object_submission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/gfx/drawlist/draw_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using test::CTestFrame;
using test::CTestView;

class CItemProvider final : public IDrawItemProvider {
public:
    CItemProvider(std::uint32_t opaque, std::uint32_t second) : m_counts{opaque, second} {
        std::memset(m_items, 0xAB, sizeof m_items);
    }
    float Depth() const override { return depth; }
    float Extent() const override { return 1.0f; }
    bool GetDrawItems(std::uint32_t list, std::uint32_t, const void** items, std::uint32_t* count) override {
        *items = m_items;
        *count = list < 2 ? m_counts[list] : 0;
        return true;
    }
    float depth = -1.0f;

private:
    std::uint32_t m_counts[2];
    std::uint8_t m_items[4 * kDrawItemSize];
};

class CBlockingOccluders final : public IViewOccluders {
public:
    bool IsCapsuleHidden(const qhgl::S_CAPSULE&) override { return true; }
    bool IsCylinderHidden(const qhgl::S_CYLINDER&) override { return true; }
    bool IsSphereHidden(const qhgl::S_SPHERE&) override { return true; }
};

// A shadow set that every figure reaches in each asked sub-volume, at a fixed depth.
class CShadowSet final : public IShadowVolumeSet {
public:
    std::uint32_t Query(const qhgl::S_AABB&, std::uint32_t, std::uint32_t count, std::uint32_t mask,
                        float* depths) override {
        for (std::uint32_t i = 0; i < count; ++i) {
            depths[i] = 5.0f;
        }
        ++queries;
        return mask & ((1u << count) - 1);
    }
    bool HasExtraVolume() const override { return true; }
    int queries = 0;
};

qhgl::S_SPHERE SphereAt(float x, float y, float z, float radius) {
    qhgl::S_SPHERE sphere{};
    sphere.centre = {x, y, z, 1.0f};
    sphere.radius = radius;
    return sphere;
}

struct CSubmissionFixture : ::testing::Test {
    CSubmissionFixture() {
        frame.buffer = &memory.buffer;
        frame.views[0] = view0.context;
        frame.views[1] = view1.context;
        frame.enabledViews = 3;
    }
    // Registers a light with its own caster lists on view 0.
    SDrawRecord* AddLight(std::uint32_t kind, const void* volume, std::uint32_t excludeMask,
                          std::uint32_t faces) {
        static std::uint8_t payload[4224] = {};
        const std::uint32_t length = kind == kLightRecordParallel ? 4224
                                     : kind == kLightRecordPoint  ? 208
                                                                  : 240;
        const std::int32_t before = view0.context->SortedCounter();
        EXPECT_TRUE(view0.context->RegisterLightRecord(&memory.buffer, payload, length, kind, 64, 16, volume,
                                                       nullptr, excludeMask, faces, 0, 0, 0, 0, 0));
        return view0.context->SortedEntries()[-1 - before]->record;
    }

    CTestFrame memory{1 << 20};
    CTestView view0{&memory.buffer, 11, 256};
    CTestView view1{&memory.buffer, 11, 256};
    SSubmissionFrame frame;
    SSubmissionRecord record;
    CItemProvider provider{2, 1};
};

TEST_F(CSubmissionFixture, VisibleViewsTakeTheItemsWithTheirKeys) {
    SDrawToViewsArgs args;
    args.mainMask = 3;
    args.secondMask = 3;
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &provider), 3u);
    for (CTestView* view : {&view0, &view1}) {
        ASSERT_EQ(view->lists[0].CountEntries(), 2u);
        ASSERT_EQ(view->lists[1].CountEntries(), 1u);
        const auto* entry = static_cast<const SDrawEntry*>(view->lists[0].slots[0]);
        // The provider's depth is negative: the figure's view depth (10) is used.
        EXPECT_EQ(entry->sortKey, MakeOpaqueSortKey(10.0f, 1.0f, view->context->DepthRange(),
                                                    view->context->DepthKeyScale()));
        EXPECT_EQ(static_cast<const SDrawEntry*>(view->lists[1].slots[0])->sortKey,
                  MakeSecondListSortKey(10.0f, 1.0f));
        EXPECT_EQ(static_cast<const std::uint8_t*>(entry->item)[0], 0xAB);
    }
    // Behind the camera: no view takes it.
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, -10, 1), &record, &provider), 0u);
    // Only the views in the masks and enabled.
    frame.enabledViews = 2;
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &provider), 2u);
}

TEST_F(CSubmissionFixture, OccludedAndEmptyObjectsStayOut) {
    CBlockingOccluders occluders;
    CTestView hidden(&memory.buffer, 2, 16, 4, &occluders);
    frame.views[2] = hidden.context;
    frame.enabledViews = 7;
    SDrawToViewsArgs args;
    args.mainMask = 7;
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &provider), 3u);
    EXPECT_EQ(hidden.lists[0].CountEntries(), 0u);
    CItemProvider empty(0, 0);
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &empty), 0u);
    // Without a provider the views answer visibility only.
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, nullptr), 3u);
}

TEST_F(CSubmissionFixture, LightsReceiveCastersTheyTouch) {
    S_LIGHT_SPHERE nearSphere{{0, 0, 12, 1}, 3.0f};
    S_LIGHT_SPHERE farSphere{{50, 0, 12, 1}, 3.0f};
    SDrawRecord* nearLight = AddLight(kLightRecordPoint, &nearSphere, 0, 0);
    SDrawRecord* farLight = AddLight(kLightRecordPoint, &farSphere, 0, 0);
    SDrawRecord* excluded = AddLight(kLightRecordPoint, &nearSphere, 0x10, 0);
    SDrawToViewsArgs args;
    args.mainMask = 1;
    args.groupBits = 0x10;
    ASSERT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &provider), 1u);
    EXPECT_EQ(nearLight->lists[0].CountEntries(), 2u);
    EXPECT_EQ(farLight->lists[0].CountEntries(), 0u);
    EXPECT_EQ(excluded->lists[0].CountEntries(), 0u);
    // The caster list shares the view's entries.
    EXPECT_EQ(nearLight->lists[0].slots[0], view0.lists[0].slots[0]);
}

TEST_F(CSubmissionFixture, LevelEightGoesToTheFirstCascadeListWithKeyZero) {
    class COneCascade final : public IViewLightServices {
    public:
        std::uint32_t ShadowCascadeCount(const CViewDrawContext&) const override { return 1; }
        bool TakesVolumetricFog(const CViewDrawContext&) const override { return true; }
        bool FindProfileIndex(const CViewDrawContext&, const void*, float*) const override { return false; }
        void* RenderShadowFaces(const CViewDrawContext&, std::uint32_t, const std::uint8_t*, std::uint32_t,
                                std::uint32_t, std::uint32_t) override {
            return nullptr;
        }
        void WriteBatchedLight(std::uint32_t, void* const[4], const std::uint8_t*, float) override {}
    } services;
    view0.context->SetLightServices(&services);
    SDrawRecord* sun = AddLight(kLightRecordParallel, nullptr, 0, 2);
    SDrawToViewsArgs args;
    args.mainMask = 1;
    args.level = 8;
    ASSERT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, 10, 1), &record, &provider), 1u);
    EXPECT_EQ(view0.lists[0].CountEntries(), 0u);
    // faceListCount + 2 x (S - 1 + own) = 2 + 2.
    ASSERT_EQ(sun->lists[4].CountEntries(), 2u);
    EXPECT_EQ(static_cast<const SDrawEntry*>(sun->lists[4].slots[0])->sortKey, 0u);
}

TEST_F(CSubmissionFixture, ShadowOnlyObjectReachesCascadesAndFaces) {
    SDrawRecord* sun = AddLight(kLightRecordParallel, nullptr, 0, 0);
    std::uint8_t* sunPayload = static_cast<std::uint8_t*>(sun->payload);
    sunPayload[3808] = 1; // cascades on while flagD is non-zero
    sunPayload[3811] = 1; // face casting on while flagE is 0
    CShadowSet cascades, faces;
    view0.context->SetShadowSets(&cascades, nullptr);
    // A point light with shadow faces (twelve face lists) in the shadowed chain.
    class CFaceServices final : public IViewLightServices {
    public:
        explicit CFaceServices(CShadowSet* set) : m_set(set) {}
        std::uint32_t ShadowCascadeCount(const CViewDrawContext&) const override { return 0; }
        bool TakesVolumetricFog(const CViewDrawContext&) const override { return true; }
        bool FindProfileIndex(const CViewDrawContext&, const void*, float*) const override { return false; }
        void* RenderShadowFaces(const CViewDrawContext&, std::uint32_t, const std::uint8_t*, std::uint32_t,
                                std::uint32_t, std::uint32_t) override {
            return static_cast<IShadowVolumeSet*>(m_set);
        }
        void WriteBatchedLight(std::uint32_t, void* const[4], const std::uint8_t*, float) override {}

    private:
        CShadowSet* m_set;
    } services(&faces);
    view0.context->SetLightServices(&services);
    std::uint8_t pointPayload[208] = {};
    pointPayload[183] = 4; // casts into its faces
    S_LIGHT_SPHERE sphere{{0, 0, 0, 1}, 1.0f};
    ASSERT_TRUE(view0.context->RegisterLightRecord(&memory.buffer, pointPayload, sizeof pointPayload,
                                                   kLightRecordPoint, 16, 16, &sphere, nullptr, 0, 12, 0, 0,
                                                   0, 0, 0));
    SDrawRecord* point = view0.context->ShadowedRecords();
    ASSERT_NE(point, nullptr);

    const SSubmissionSettings settings{kSubmissionShadowOnlyBit, 0, 0, 0};
    frame.settings = &settings;
    SDrawToViewsArgs args;
    args.shadowMask = 1;
    args.flagD = 1;
    // Behind the camera: not visible, but in the shadow sets.
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, -10, 1), &record, &provider), 1u);
    EXPECT_EQ(view0.lists[0].CountEntries(), 0u);
    for (std::uint32_t k = 2; k <= 5; ++k) {
        EXPECT_EQ(view0.lists[k].CountEntries(), 3u) << k; // A and B items of each cascade
    }
    EXPECT_EQ(view0.lists[10].CountEntries(), 3u);
    EXPECT_EQ(static_cast<const SDrawEntry*>(view0.lists[2].slots[0])->sortKey, MakeDepthSortKey(5.0f));
    // Face 3 lands in face lists 3 and 9 (own lists: two caster lists first).
    EXPECT_EQ(point->lists[2 + 3].CountEntries(), 3u);
    EXPECT_EQ(point->lists[2 + 9].CountEntries(), 3u);

    // Cascade flag bit 1 turns the use of flagD round: with flagD 1 the cascades are skipped.
    sunPayload[3808] = 3;
    const std::uint32_t before = view0.lists[2].CountEntries();
    DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, -10, 1), &record, &provider);
    EXPECT_EQ(view0.lists[2].CountEntries(), before);
    // Without the settings' shadow-only bit the shadow mask is dropped.
    const SSubmissionSettings noShadow{};
    frame.settings = &noShadow;
    sunPayload[3808] = 1;
    EXPECT_EQ(DrawToViewsSphereFigureCulled(frame, args, SphereAt(0, 0, -10, 1), &record, &provider), 0u);
}

TEST_F(CSubmissionFixture, WorkersSubmitToTwoViewsAtOnce) {
    S_LIGHT_SPHERE sphere{{0, 0, 12, 1}, 100.0f};
    SDrawRecord* light = AddLight(kLightRecordPoint, &sphere, 0, 0);
    constexpr int kThreads = 8, kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CItemProvider mine(1, 0);
            SSubmissionRecord own;
            SDrawToViewsArgs args;
            args.mainMask = 3;
            for (int i = 0; i < kEach; ++i) {
                EXPECT_EQ(DrawToViewsCapsuleCulled(frame, args,
                                                   qhgl::S_CAPSULE{{0, 0, 10.0f + t, 1}, {0, 1, 0, 0}, 1, 1},
                                                   &own, &mine),
                          3u);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(view0.lists[0].CountEntries(), std::uint32_t(kThreads * kEach));
    EXPECT_EQ(view1.lists[0].CountEntries(), std::uint32_t(kThreads * kEach));
    EXPECT_EQ(light->lists[0].CountEntries(), 63u); // capacity 64 keeps one slot free; the rest are dropped
}

} // namespace
} // namespace wexo::impl_qhgl
