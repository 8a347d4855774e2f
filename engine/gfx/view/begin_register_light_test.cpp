// Tests of a View's frame: the views a frame registers, their frames and lists, the previous camera, the
// rotation of the four contexts with frames held by a renderer thread while workers register.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"
#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"
#include "engine/scene/camera/camera_interface.h"
#include "engine/scene/camera/camera_requests.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

constexpr std::uint32_t kParamBase = 0x1000;
constexpr std::uint32_t kCameraBase = 0x2000;

S_VIEW_RENDERER_SETTINGS g_renderer;
void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    *out = g_renderer;
}

// A View of `pairs` slots with tiled light lists and point winds.
struct S_FrameFixture {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    explicit S_FrameFixture(std::uint32_t pairs) {
        g_renderer = S_VIEW_RENDERER_SETTINGS{};
        g_renderer.renderWidth = 256;
        g_renderer.renderHeight = 128;
        g_renderer.rendererPool[0] = 8;
        g_renderer.tempBufferSize = 256 * 1024;
        SetViewRendererSettingsFunction(&FillRenderer);
        std::vector<std::uint32_t> params;
        std::vector<std::uint32_t> cameras;
        for (std::uint32_t i = 0; i < pairs; ++i) {
            EXPECT_NE(k.MakeNamed(kViewParamTypeHash, kParamBase + i), nullptr);
            EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, kCameraBase + i), nullptr);
            params.push_back(kParamBase + i);
            cameras.push_back(kCameraBase + i);
        }
        static const std::uint32_t kTiled = 2;
        static const std::uint32_t kTiles[2] = {1, 1};
        static const std::uint32_t kLights = 16;
        view = k.MakeView(params, cameras,
                          {Record("LocalLightCullingType", 0x5000001u, &kTiled),
                           Record("TileNum", 0x5000002u, kTiles),
                           Record("TileMaxLightNum", 0x5000001u, &kLights),
                           Record("TileMaxSpotlightNum", 0x5000001u, &kLights),
                           Record("TileLightIndexNum", 0x5000001u, &kLights)});
        EXPECT_NE(view, nullptr);
        SetViewRendererSettingsFunction(nullptr);
    }
    ~S_FrameFixture() { view->Release(nullptr, &k.engine); }
    CViewObject& V() { return test::View(view); }
    std::uint32_t Begin(std::uint32_t mask) {
        return V().RunBeginRegisterLightTask(nullptr, &k.engine, mask, nullptr, 0);
    }
    void End() {
        CRenderGraphContext* frame = V().FinishFrameContext(nullptr, &k.engine, 1);
        ASSERT_NE(frame, nullptr);
        frame->EndFrame(nullptr, &k.engine);
    }
};

TEST(BeginRegisterLight, NoRequestRegistersNothingButClaimsTheFrame) {
    S_FrameFixture f(2);
    EXPECT_EQ(f.Begin(0), 0u);
    EXPECT_EQ(f.V().GetRegisteredViewMask(), 0u);
    ASSERT_NE(f.V().GetCurrentContext(), nullptr);
    EXPECT_EQ(f.V().GetCurrentContext()->GetBusyWord() & kContextInUseBit, kContextInUseBit);
    EXPECT_EQ(f.V().GetLockWord() & FrameLockBit, FrameLockBit) << "held until the frame is finished";
    EXPECT_NE(f.V().GetCurrentContext()->m_settings, nullptr) << "the frame has its settings snapshot";
    f.End();
    EXPECT_EQ(f.V().GetLockWord() & FrameLockBit, 0u);
    EXPECT_EQ(f.V().GetCurrentContext(), nullptr);
}

TEST(BeginRegisterLight, EnabledRequestedViewsGetFramesAndLists) {
    S_FrameFixture f(8);
    f.V().m_requestMasks[2] = 1u << 7;
    const std::uint32_t result = f.Begin(0x17Fu | (1u << 20)); // view 20 has no slot
    EXPECT_EQ(result, 0xFFu);
    EXPECT_EQ(f.V().GetRegisteredViewMask(), 0xFFu);
    CRenderGraphContext* frame = f.V().GetCurrentContext();
    for (std::uint32_t n = 0; n < 8; ++n) {
        CViewFrame* view = frame->m_views[n];
        ASSERT_NE(view, nullptr) << n;
        const bool lights = n == 0 || n == 3 || n == 4 || n == 6;
        EXPECT_EQ(view->GetList(POOL_POINT_LIGHTS) != nullptr, lights) << n;
        EXPECT_EQ(view->GetList(POOL_SPOT_LIGHTS) != nullptr, lights) << n;
        const bool main = n == 0 || n == 6;
        EXPECT_EQ(view->GetList(POOL_POINT_WINDS) != nullptr, main) << n;
        EXPECT_EQ(view->m_lightCapacity, 1024u) << "the ViewParam's MaxLightNum";
    }
    EXPECT_EQ(frame->m_views[20], nullptr);
    EXPECT_NE(frame->m_views[0]->GetList(POOL_POINT_LIGHTS), frame->m_views[3]->GetList(POOL_POINT_LIGHTS));
    // The first frame's previous camera is its current one.
    EXPECT_EQ(0, std::memcmp(&frame->m_previousCamera, &f.V().PreviousCameraRecord, sizeof(qhgl::S_CAMERA)));
    EXPECT_NE(f.V().m_flags & kViewFlagPreviousCameraValid, 0u);
    f.End();

    // A view not enabled is skipped even when asked for.
    f.V().ReleaseViewSlot(nullptr, &f.k.engine, 2);
    EXPECT_EQ(f.Begin(0x7), 0x83u) << "view 7 is still requested";
    f.End();
}

TEST(BeginRegisterLight, ArenaExhaustedLeavesViewsOut) {
    S_FrameFixture f(3);
    CRenderGraphContext& first = f.V().GetContext(0);
    first.m_arena.capacity =
        static_cast<std::int32_t>(sizeof(CViewFrame) + 1024 * 8 + 16 + sizeof(S_COMMON_VIEW_SETTING) + 16);
    EXPECT_EQ(f.Begin(0x7), 0x1u) << "only the first view's frame fits";
    f.End();
}

TEST(BeginRegisterLight, TimedLensRequestsReachEveryViewsFrameCamera) {
    S_FrameFixture f(2);
    qhgl::IMemoryAllocator& requests = *f.k.engine.GetObjectAllocator();
    for (std::uint32_t n = 0; n < 2; ++n) {
        auto* camera = static_cast<ICameraObject*>(f.V().m_slots[n].camera->m_instance);
        ASSERT_NE(camera->GetLensFocusQueue()->Push(requests, 3 + n, 2, 5.0f + float(n), -1.0f, false, 7),
                  nullptr);
    }
    ASSERT_EQ(f.Begin(0x3), 0x3u);
    for (std::uint32_t n = 0; n < 2; ++n) {
        const CWEXOCamera& camera = f.V().GetCurrentContext()->m_views[n]->m_camera;
        EXPECT_FLOAT_EQ(camera.Params.LensSimulationObjectDistance, 5.0f + float(n)) << n;
        EXPECT_FLOAT_EQ(camera.Params.LensSimulationFStop, GetLensFocusFStop(3 + n)) << n;
        EXPECT_EQ(static_cast<std::uint32_t>(camera.Params.LensSimulationDOFFlag) & 7u, 2u) << n;
    }
    f.End();
}

TEST(BeginRegisterLight, WindRingWrapsAfterThreeHundredFrames) {
    S_FrameFixture f(1);
    for (int i = 0; i < 301; ++i) {
        f.Begin(1);
        f.End();
    }
    EXPECT_EQ(f.V().m_windRingIndex, 1) << "299 wraps to 0 on the 300th step";
}

TEST(ViewFrame, FrustumPlanesAndLightTable) {
    CWEXOCamera camera;
    // An orthographic box: x and y in [-10, 10], depth 0..100 mapped to 0..1.
    camera.ViewProjectionMatrix = qhgl::S_MATRIX{};
    camera.ViewProjectionMatrix.r[0][0] = 0.1f;
    camera.ViewProjectionMatrix.r[1][1] = 0.1f;
    camera.ViewProjectionMatrix.r[2][2] = 0.01f;
    camera.ViewProjectionMatrix.r[3][3] = 1.0f;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 100.0f;
    void* table[2] = {};
    CViewFrame frame(camera, 0.0f, table, 2, nullptr, nullptr);
    struct S_Case {
        S_SPHERE_RECORD sphere;
        bool hidden;
    };
    const S_Case cases[] = {
        {{0, 0, 50, 0, 1}, false},     {{11.5f, 0, 50, 0, 1}, true},
        {{11, 0, 50, 0, 1}, false}, // touching the plane
        {{0, -12, 50, 0, 1}, true},    {{0, 0, -2, 0, 1}, true},
        {{0, 0, 100.5f, 0, 1}, false},
    };
    for (const S_Case& c : cases) {
        EXPECT_EQ(frame.IsSphereHidden(c.sphere, 0), c.hidden)
            << c.sphere.x << " " << c.sphere.y << " " << c.sphere.z;
    }
    EXPECT_FLOAT_EQ(frame.m_depthRange, 100.0f);
    int a = 0;
    int b = 0;
    int c = 0;
    EXPECT_TRUE(frame.AppendLight(&a));
    EXPECT_TRUE(frame.AppendLight(&b));
    EXPECT_FALSE(frame.AppendLight(&c));
    EXPECT_EQ(frame.GetLightCount(), 2u) << "the count word records 3, the count is clamped";
    EXPECT_EQ(frame.GetLight(1), &b);
}

// The renderer thread holds ended frames for a while; the frame thread needs a free context for every frame;
// workers keep objects and reserve items while a frame is open.
std::mutex g_heldMutex;
std::vector<CRenderGraphContext*> g_heldFrames;
void HoldFrame(CEngine*, CRenderGraphContext* context) {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_heldFrames.push_back(context);
}

TEST(BeginRegisterLight, FourContextsRotateWhileFramesAreHeld) {
    S_FrameFixture f(2);
    CObject* kept = f.k.Make(kViewParamTypeHash, {});
    const std::uint32_t before = kept->GetStrongCount();
    SetFrameReleaseHook(&HoldFrame);
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        while (!done.load(std::memory_order_acquire)) {
            CRenderGraphContext* frame = nullptr;
            {
                std::lock_guard<std::mutex> lock(g_heldMutex);
                if (g_heldFrames.size() >= 3) {
                    frame = g_heldFrames.front();
                    g_heldFrames.erase(g_heldFrames.begin());
                }
            }
            if (frame != nullptr) {
                frame->Release();
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::uint32_t contextsSeen = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(f.Begin(0x3), 0x3u);
        CRenderGraphContext* frame = f.V().GetCurrentContext();
        for (std::uint32_t c = 0; c < kViewContextCount; ++c) {
            if (frame == &f.V().GetContext(c)) {
                contextsSeen |= 1u << c;
            }
        }
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w) {
            workers.emplace_back([&f, frame, kept] {
                for (int j = 0; j < 4; ++j) {
                    f.V().KeepObjectForFrame(kept);
                    CViewItemList* list = frame->m_views[0]->GetList(POOL_POINT_LIGHTS);
                    std::uint8_t* items[kMaxItemArrays] = {};
                    if (list != nullptr && list->ReserveAll(1, items)) {
                        items[0][0] = 1;
                    }
                    frame->m_views[0]->AppendLight(kept);
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        EXPECT_EQ(frame->m_views[0]->GetLightCount(), 12u);
        EXPECT_EQ(frame->m_views[0]->GetList(POOL_POINT_LIGHTS)->GetItemCount(), 12u);
        f.End();
    }
    done.store(true, std::memory_order_release);
    renderer.join();
    SetFrameReleaseHook(nullptr);
    for (CRenderGraphContext* frame : g_heldFrames) {
        frame->Release();
    }
    g_heldFrames.clear();
    EXPECT_EQ(contextsSeen, 0xFu) << "frames in flight use all four contexts";
    EXPECT_EQ(kept->GetStrongCount(), before) << "every frame gave its references back";
    kept->Release(nullptr, &f.k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
