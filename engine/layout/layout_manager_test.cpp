// The layout manager: one per process, view records, the layout list and the channel groups.
#include "engine/layout/layout_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"
#include "testing/core/test_allocator.h"
#include "testing/layout/screen_layout_writer.h"

namespace qhgl::scl {
namespace {

struct SManager {
    CLayoutManager* manager;
    explicit SManager(const S_LAYOUT_MANAGER_PARAM& param = {})
        : manager(CLayoutManager::Create(nullptr, nullptr, nullptr, param)) {}
    ~SManager() {
        if (manager) {
            manager->Release();
        }
    }
};

TEST(LayoutManager, OnePerProcessWithItsSettingsAndViews) {
    {
        SManager first;
        ASSERT_NE(first.manager, nullptr);
        EXPECT_EQ(GetLayoutManager(), first.manager);
        EXPECT_EQ(CLayoutManager::Create(nullptr, nullptr, nullptr, 0), nullptr);
        EXPECT_EQ(GetLayoutManager(), first.manager);
        EXPECT_EQ(first.manager->GetVertexStride(), 40u);
        EXPECT_EQ(first.manager->GetVertexElementCount(), 5u);
        EXPECT_EQ(first.manager->GetParam().heap3Size, 204800u);
        ASSERT_NE(first.manager->GetFontSystem(), nullptr);
        EXPECT_FALSE(first.manager->GetFontSystem()->IsInitialized()); // until fonts are given

        for (u32 i = 0; i < kLayoutViewCount; ++i) {
            const SLayoutViewRecord* view = first.manager->GetLayoutViewSlot(i);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->cameraMode, 1);
            EXPECT_EQ(view->size[0], 1920);
            EXPECT_EQ(view->size[1], 1080);
        }
        EXPECT_EQ(first.manager->GetLayoutViewSlot(8), nullptr);
        SLayoutViewRecord* view = first.manager->GetLayoutViewSlot(0);
        CLayoutManager::SetViewMode(view, 0);
        EXPECT_EQ(view->size[0], 1920);
        CLayoutManager::SetViewSize(view, 1280, 720);
        EXPECT_EQ(view->cameraMode, 0);
        EXPECT_EQ(view->size[1], 720);
    }
    EXPECT_EQ(GetLayoutManager(), nullptr);

    S_LAYOUT_MANAGER_PARAM weighted;
    weighted.vertexWeightSwitch = 1;
    SManager second(weighted);
    ASSERT_NE(second.manager, nullptr);
    EXPECT_EQ(second.manager->GetVertexStride(), 44u);
    EXPECT_EQ(second.manager->GetVertexElementCount(), 6u);
}

TEST(LayoutManager, ListsItsLayoutsAndReleasesOnlyListedOnes) {
    SManager holder;
    CLayoutManager& manager = *holder.manager;
    CLayout* empty = manager.CreateLayout();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetReferenceCount(), 2);

    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    ELayoutFileRefusal reason = ELayoutFileRefusal::kNone;
    CLayout* loaded = manager.LoadLayout(bytes.data(), bytes.size(), &reason);
    ASSERT_NE(loaded, nullptr) << GetLayoutFileRefusalText(reason);
    EXPECT_GT(loaded->GetPaneCount(), 0u);
    EXPECT_EQ(manager.GetLayoutCount(), 2u);

    const std::vector<u8> cut(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(manager.LoadLayout(cut.data(), cut.size(), &reason), nullptr);
    EXPECT_NE(reason, ELayoutFileRefusal::kNone);
    EXPECT_EQ(manager.GetLayoutCount(), 2u);

    CLayout stranger;
    stranger.SetReferenceCount(1);
    manager.ReleaseLayout(&stranger);
    EXPECT_EQ(stranger.GetReferenceCount(), 1);
    EXPECT_EQ(manager.GetLayoutCount(), 2u);

    manager.ReleaseLayout(empty);
    EXPECT_EQ(empty->GetReferenceCount(), 1);
    EXPECT_EQ(manager.GetLayoutCount(), 1u);
    empty->Release();
    loaded->Release(); // the manager's reference keeps it until the manager goes
}

class CDiscardedJob final : public IRenderJob {
public:
    explicit CDiscardedJob(int* destroyed) : m_destroyed(destroyed) {}
    s32 GetJobKind() const override { return 1; }
    s32 GetPhase() const override { return 0; }
    void Destroy() override {
        ++*m_destroyed;
        delete this;
    }

private:
    int* m_destroyed;
};

TEST(LayoutManager, OwnsARenderJobQueueFromItsAllocator) {
    test::CTestAllocator allocator;
    {
        CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, 0);
        ASSERT_NE(manager, nullptr);
        CRenderJobQueue* queue = manager->GetRenderJobQueue();
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->Pending().GetCapacity(), 512u);
        int destroyed = 0;
        ASSERT_TRUE(queue->Append(new CDiscardedJob(&destroyed)));
        queue->Promote();
        ASSERT_TRUE(queue->Append(new CDiscardedJob(&destroyed)));
        manager->DiscardJobs();
        EXPECT_EQ(destroyed, 2);
        ASSERT_TRUE(queue->Append(new CDiscardedJob(&destroyed)));
        manager->Release(); // the queue goes with the manager and destroys what it still holds
        EXPECT_EQ(destroyed, 3);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(LayoutManager, CameraByRotationLooksAlongTheRotatedAxisAndViewsResetToTheDefault) {
    SManager holder;
    SLayoutViewRecord* view = holder.manager->GetLayoutViewSlot(2);
    ASSERT_NE(view, nullptr);
    const float h = std::sqrt(0.5f);
    struct SCase {
        float rotation[4];
        S_VECTOR4 target;
        S_VECTOR4 up;
    } cases[] = {
        {{0, 0, 0, 1}, {1, 2, 13, 1}, {0, 1, 0, 0}}, // identity: straight ahead along +z
        {{0, h, 0, h}, {11, 2, 3, 1}, {0, 1, 0, 0}}, // a quarter turn about y looks along +x
        {{h, 0, 0, h}, {1, -8, 3, 1}, {0, 0, 1, 0}}, // a quarter turn about x looks down, up along +z
    };
    for (const SCase& c : cases) {
        SCameraRotationParams params{{1, 2, 3, 1}, {}, {}, 0.8f, 2.0f, 10.0f};
        std::copy(std::begin(c.rotation), std::end(c.rotation), params.rotation);
        CLayoutManager::SetCameraByRotation(view, params);
        const SLayoutCamera& camera = view->camera;
        EXPECT_NEAR(camera.target.x, c.target.x, 1e-4f);
        EXPECT_NEAR(camera.target.y, c.target.y, 1e-4f);
        EXPECT_NEAR(camera.target.z, c.target.z, 1e-4f);
        EXPECT_NEAR(camera.target.w, c.target.w, 1e-4f);
        EXPECT_NEAR(camera.up.x, c.up.x, 1e-4f);
        EXPECT_NEAR(camera.up.y, c.up.y, 1e-4f);
        EXPECT_NEAR(camera.up.z, c.up.z, 1e-4f);
        EXPECT_EQ(camera.position.z, 3.0f);
        EXPECT_EQ(camera.fieldOfView, 0.8f);
        EXPECT_EQ(camera.orthoScale, 2.0f);
    }
    CLayoutManager::SetViewMode(view, 0);
    EXPECT_TRUE(holder.manager->InitViews());
    EXPECT_EQ(view->cameraMode, 1);
    EXPECT_EQ(view->size[0], 1920);
    EXPECT_EQ(view->camera.fieldOfView, 0.0f);
    EXPECT_EQ(view->camera.target.z, 1.0f);
}

TEST(LayoutManager, PaneColorScaleIsQueuedAsAJobOfItsKind) {
    test::CTestAllocator allocator;
    {
        CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, 0);
        ASSERT_NE(manager, nullptr);
        manager->SetPaneColorScale(0.5f);
        CRenderJobQueue* queue = manager->GetRenderJobQueue();
        ASSERT_EQ(queue->Pending().GetCount(), 1u);
        IRenderJob* job = *queue->Pending().At(0);
        ASSERT_EQ(job->GetJobKind(), 3);
        EXPECT_EQ(static_cast<SSetPaneColorScaleJob*>(job)->GetScale(), 0.5f);
        manager->Release();
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(LayoutManager, LoadsLayoutsWithRoomFromAStream) {
    SManager holder;
    CLayoutManager* manager = holder.manager;
    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(bytes.data(), 0, bytes.size()));
    CLayout* layout = manager->LoadLayoutWithRoom(&stream, 3, 1, 2, 0, 0, 1, nullptr, nullptr);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(manager->GetLayoutCount(), 1u);
    EXPECT_EQ(layout->GetPaneCount(), 12u);
    layout->Release();

    CMemoryInputStream cut;
    ASSERT_TRUE(cut.Open(bytes.data(), 0, 10));
    EXPECT_EQ(manager->LoadLayoutWithRoom(&cut, 0, 0, 0, 0, 0, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager->GetLayoutCount(), 1u);
}

TEST(LayoutManager, PixelsUnprojectThroughTheViewRecords) {
    S_VECTOR4 out;
    UnprojectViewPixel(&out, 960.0f, 540.0f, 0); // no manager
    EXPECT_EQ(out.w, 0.0f);
    SManager holder;
    UnprojectViewPixel(&out, 960.0f, 540.0f, 0); // the centre of a 1920 x 1080 identity view
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    UnprojectViewPixel(&out, 1920.0f, 0.0f, 0); // the top-right corner
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    UnprojectViewPixel(&out, 0.0f, 0.0f, 8);
    EXPECT_EQ(out.w, 0.0f);
}

TEST(LayoutManager, AllocatorHoldersAreChosenByTheirLargestFreeBlock) {
    test::CTestAllocator allocator;
    CAllocatorHolder* small = CAllocatorHolder::CreateWithHeap(&allocator, 4096);
    CAllocatorHolder* large = CAllocatorHolder::CreateWithHeap(&allocator, 1 << 16);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(SelectAllocatorHolder(nullptr, 16), nullptr); // no manager, no holder
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, large->GetAllocator(), param);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SelectAllocatorHolder(small, 256), small);
    EXPECT_EQ(SelectAllocatorHolder(small, 8192), manager->GetAllocatorHolder());
    EXPECT_EQ(SelectAllocatorHolder(small, 1 << 20), nullptr);
    manager->Release();
    small->Release();
    large->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(LayoutManager, ChannelGroupsAndJobKinds) {
    const struct {
        s32 channel;
        s32 group;
    } cases[] = {{0, 0},  {7, 0},  {8, 1},  {19, 2}, {20, 3}, {36, 4}, {53, 5}, {54, 6},
                 {55, 4}, {56, 4}, {57, 2}, {58, 7}, {73, 7}, {74, 8}, {75, 9}, {76, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLayoutManager::GetChannelGroup(c.channel), c.group) << c.channel;
    }
    EXPECT_STREQ(GetRenderJobKindName(2), "S_RESET_FONTSYSTEM_JOB_CREATE_CTX");
    EXPECT_STREQ(GetRenderJobKindName(4), "");
    EXPECT_EQ(GetRenderJobKindName(6), nullptr);
}

TEST(LayoutManager, UserValuesStayUntilSet) {
    SManager holder;
    EXPECT_EQ(holder.manager->GetUserValue1(), nullptr);
    int value = 0;
    holder.manager->SetUserValue2(&value);
    EXPECT_EQ(holder.manager->GetUserValue2(), &value);
    EXPECT_EQ(holder.manager->GetUserValue1(), nullptr);
}

} // namespace
} // namespace qhgl::scl
