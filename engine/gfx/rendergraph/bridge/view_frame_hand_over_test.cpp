// A View's frame through the hand-over: opened by the registration services, taken by the engine as the
// context being filled, committed, presented to the nodes with its view frames, and given back.
#include "engine/gfx/rendergraph/bridge/view_frame_hand_over.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    out->renderWidth = 256;
    out->renderHeight = 128;
    out->tempBufferSize = 256 * 1024;
}

struct S_HandOverFixture {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    CViewFrameHandOver handOver;
    S_HandOverFixture() {
        SetViewRendererSettingsFunction(&FillRenderer);
        EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x1000), nullptr);
        EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x2000), nullptr);
        view = k.MakeView({0x1000}, {0x2000});
        SetViewRendererSettingsFunction(nullptr);
        handOver.Install(&k.engine);
    }
    ~S_HandOverFixture() {
        k.engine.ReleaseFrameContexts(nullptr);
        handOver.Uninstall(&k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject& V() { return test::View(view); }
};

TEST(ViewFrameHandOver, TheViewsFrameTravelsFromTheTaskNodesToTheRenderStep) {
    S_HandOverFixture f;
    ASSERT_NE(f.view, nullptr);
    EXPECT_EQ(GetRenderRegistrationServices(), &f.handOver);
    EXPECT_EQ(f.k.engine.GetFrameContextFactory(), &f.handOver);
    IRegistrationView* registration = f.handOver.FindView(&f.k.engine, f.view);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(f.handOver.FindView(&f.k.engine, f.view), registration) << "one entry per View";
    CObjectReference* camera = f.k.engine.FindObjectByNameHash(nullptr, 0x2000);
    EXPECT_EQ(f.handOver.FindView(&f.k.engine, CObjectReference::Get(camera)), nullptr) << "no View";
    CObjectReference::Release(camera, nullptr, &f.k.engine);

    // The first light node opens the frame (the View's frame lock is held until the packet is taken).
    registration->RunBeginRegisterLightTask(nullptr, &f.k.engine, 0, kAllViewsMask, nullptr, 0);
    CRenderGraphContext* frame = f.V().GetCurrentContext();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_views[0], nullptr);
    EXPECT_NE(f.V().GetLockWord() & FrameLockBit, 0u);
    f.handOver.TakeViewRenderPacket(nullptr, &f.k.engine, f.view);
    EXPECT_EQ(f.V().GetLockWord() & FrameLockBit, 0u);
    EXPECT_EQ(f.V().GetCurrentContext(), nullptr);
    EXPECT_EQ(frame->GetFrameFlag(), 1u) << "stamped with the frame number of its commit";
    EXPECT_EQ(f.view->GetStrongCount(), 2u) << "the engine holds the View with its context";

    // Presented to the nodes: the committed frame with view 0's camera and the settings snapshot.
    CRenderGraphFrameContext* presented = f.handOver.PresentFrameContext(&f.k.engine, frame);
    ASSERT_NE(presented, nullptr);
    EXPECT_NE(presented->GetView(0), nullptr);
    EXPECT_EQ(presented->GetView(1), nullptr);
    EXPECT_NE(presented->ViewSettings, nullptr);
    EXPECT_NE(frame->GetBusyWord() & kContextCommittedBit, 0u);
    EXPECT_EQ(f.handOver.PresentFrameContext(&f.k.engine, nullptr), nullptr);

    // Committed, then given back at the end: the context is free for another frame.
    f.k.engine.CommitFrame(nullptr, nullptr);
    EXPECT_EQ(f.k.engine.GetFrameNumber(), 1u);
    f.k.engine.ReleaseFrameContexts(nullptr);
    EXPECT_TRUE(frame->IsFree());
    EXPECT_EQ(f.view->GetStrongCount(), 1u);

    // Without an open frame the View has nothing to take.
    f.handOver.TakeViewRenderPacket(nullptr, &f.k.engine, f.view);
    EXPECT_EQ(f.view->GetStrongCount(), 1u);
}

// The end-of-registration steps close what the frame's registration filled: the light table ordered by key
// (parallel lights first) and the draw items' open counter turned into a count no larger than the capacity.
TEST(ViewFrameHandOver, TheEndOfRegistrationClosesTheViewsLightTablesAndDrawItems) {
    S_HandOverFixture f;
    ASSERT_NE(f.view, nullptr);
    IRegistrationView* registration = f.handOver.FindView(&f.k.engine, f.view);
    ASSERT_NE(registration, nullptr);
    // Without an open frame both steps find nothing to close.
    registration->RunEndRegisterLightTask(nullptr, &f.k.engine);
    registration->RunEndRegisterPrimitiveTask(nullptr, &f.k.engine);

    registration->RunBeginRegisterLightTask(nullptr, &f.k.engine, 0, kAllViewsMask, nullptr, 0);
    CRenderGraphContext* frame = f.V().GetCurrentContext();
    ASSERT_NE(frame, nullptr);
    CViewFrame* view = frame->m_views[0];
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->m_lightCapacity, 3u);
    S_LIGHT_TABLE_ENTRY spot{3ull << 28, nullptr}, point{2ull << 28 | 4, nullptr},
        point2{2ull << 28 | 1, nullptr};
    for (S_LIGHT_TABLE_ENTRY* entry : {&spot, &point, &point2}) {
        ASSERT_TRUE(view->AppendLight(entry));
    }
    registration->RunEndRegisterLightTask(nullptr, &f.k.engine);
    EXPECT_EQ(view->GetLight(0), &point2);
    EXPECT_EQ(view->GetLight(1), &point);
    EXPECT_EQ(view->GetLight(2), &spot);

    void* items[4] = {};
    view->m_drawItems = items;
    view->m_drawItemCapacity = 4;
    view->m_drawItemCounter = ~6; // seven appends were tried while the list was open
    registration->RunEndRegisterPrimitiveTask(nullptr, &f.k.engine);
    EXPECT_EQ(view->m_drawItemCounter, 4);
    registration->RunEndRegisterPrimitiveTask(nullptr, &f.k.engine);
    EXPECT_EQ(view->m_drawItemCounter, 4) << "a closed list stays closed";
    view->m_drawItems = nullptr;
    view->m_drawItemCapacity = 0;
    view->m_drawItemCounter = 0;
    f.handOver.TakeViewRenderPacket(nullptr, &f.k.engine, f.view);
}

} // namespace
} // namespace wexo::impl_qhgl
