// Tests of the view-frame accessors, the scroll and source stores and the local wind sum.
#include "engine/gfx/view/view_frame_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/resource.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ViewFrameServices, AccessorsAndStores) {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame(camera, 0.0f, nullptr, 0, lists, nullptr);
    CRenderGraphContext context;
    context.m_views[2] = &frame;
    frame.m_cameraValue = 42;
    EXPECT_EQ(GetViewFrameValue(&context, 2), 42u);
    EXPECT_EQ(GetViewFrameValue(&context, 3), 0u);
    EXPECT_EQ(GetViewFrameValue(&context, 99), 0u);
    EXPECT_EQ(GetViewKeyLightState(&context, 2), nullptr) << "no key light";
    struct CSource final : IViewSourceObject {
        std::uint32_t RegisterToViews(CEngine*, CViewObject*, std::uint32_t bits,
                                      std::int32_t value) override {
            return value == -1 ? bits | 1u : 0u;
        }
    } source0;
    StoreViewSourceMask(&context, 2, &source0, nullptr, nullptr);
    EXPECT_EQ(frame.m_attachedLightResult, 0b101u);
    StoreViewSourceMask(&context, 2, nullptr, nullptr, nullptr);
    EXPECT_EQ(frame.m_attachedLightResult, 0b101u) << "nothing without an object";
    context.m_views[2] = nullptr;

    S_SCROLL_RECORD records[2] = {{2.0f, 4.0f, {7, 7, 7, 7}, 1.0f, 3.0f}, {2.0f, 4.0f, {}, 1.0f, 3.0f}};
    RescaleScrollAt(records, 1, 2.0f, 4.0f);
    EXPECT_EQ(records[1].scrollX, 1.0f) << "the same base leaves the scroll";
    RescaleScrollAt(records, 1, 4.0f, 2.0f);
    EXPECT_EQ(records[1].scrollX, 2.0f);
    EXPECT_EQ(records[1].scrollY, 1.5f);
    EXPECT_EQ(records[1].baseU, 4.0f);
    EXPECT_EQ(records[0].scrollX, 1.0f) << "other entries untouched";

    struct CCounted final : qhgl::CResource {
        CCounted() { SetReferenceCount(1); }
        void DeleteThis() override { delete this; }
    };
    auto* object = new CCounted;
    S_EFFECT_SOURCE source;
    SetEffectSource(source, object, 3, 0x1234567890ull, 9);
    SetEffectSource(source, object, 4, 1, 2); // the same object survives its own replacement
    EXPECT_EQ(object->GetReferenceCount(), 2);
    EXPECT_EQ(source.index, 4u);
    SetEffectSource(source, nullptr, 0, 0, 0);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    object->Release();

    S_RENDERER_RECTS rects;
    const std::uint32_t five[5] = {1, 2, 3, 4, 5};
    SetRendererRectB(rects, five);
    EXPECT_EQ(rects.b[4], 5u);
    EXPECT_EQ(rects.a[4], 0u);
}

class CWind final : public IWindSource {
public:
    explicit CWind(float x) : m_x(x) {}
    bool GetWindAt(const float[3], float out[3]) override {
        out[0] = m_x;
        out[1] = 1.0f;
        out[2] = 0.0f;
        return m_x >= 0.0f;
    }
    float m_x;
};

// Every source touches every box; a source's mask is its index bit.
class CTree final : public IWindSourceTree {
public:
    std::uint32_t GetObjectCount() const override { return static_cast<std::uint32_t>(sources.size()); }
    void GetBounds(float minimum[3], float maximum[3]) const override {
        for (int i = 0; i < 3; ++i) {
            minimum[i] = 0.0f;
            maximum[i] = 10.0f;
        }
    }
    std::uint32_t Query(const float[3], const float[3], std::uint32_t filter, IWindSource** out,
                        std::uint32_t capacity) override {
        ++queries;
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < sources.size(); ++i) {
            if ((filter & (1u << (i % 32))) != 0) {
                if (n < capacity) {
                    out[n] = &sources[i];
                }
                ++n;
            }
        }
        return n;
    }
    std::vector<CWind> sources;
    int queries = 0;
};

TEST(ViewFrameServices, WindSumsTheSourcesAroundThePoint) {
    qhgl::test::CTestAllocator heap;
    S_VIEW_STORED_PARAMETERS stored{};
    auto view = std::make_unique<CViewObject>(stored, nullptr, nullptr);
    float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    const float inside[3] = {5.0f, 5.0f, 5.0f};
    EXPECT_FALSE(view->SumWindAt(&heap, out, inside, 0.0f, 0));
    EXPECT_EQ(out[0], 0.0f) << "no tree: a zero vector";

    CTree tree;
    view->m_windSources = &tree;
    EXPECT_FALSE(view->SumWindAt(&heap, out, inside, 0.0f, 0)) << "an empty tree";
    tree.sources = {CWind(1.0f), CWind(2.0f), CWind(-1.0f), CWind(4.0f)};
    const float outside[3] = {5.0f, 10.01f, 5.0f};
    const float edge[3] = {5.0f, 10.001f, 5.0f};
    EXPECT_FALSE(view->SumWindAt(&heap, out, outside, 0.0f, 0));
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_TRUE(view->SumWindAt(&heap, out, edge, 0.0f, 0)) << "within the tolerance";
    EXPECT_EQ(out[0], 7.0f) << "the source without wind adds nothing";
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_TRUE(view->SumWindAt(&heap, out, inside, 0.0f, 0b0010));
    EXPECT_EQ(out[0], 5.0f) << "masked sources are left out";

    // Beyond 2048 sources the scratch comes from the allocator.
    tree.sources.assign(3000, CWind(1.0f));
    tree.queries = 0;
    EXPECT_TRUE(view->SumWindAt(&heap, out, inside, 0.0f, 0));
    EXPECT_EQ(out[0], 3000.0f);
    EXPECT_EQ(tree.queries, 2);
    view->m_windSources = nullptr;
}

namespace d = plat::d3d11;

class TileLightLists : public qhgl::test::DeviceTest {
protected:
    qhgl::CGPUBuffer* Buffer() {
        qhgl::CGPUBuffer* buffer =
            m_device->CreateStructuredBuffer(nullptr, 64, 16, 2, d::D3D11_BIND_SHADER_RESOURCE);
        EXPECT_NE(buffer, nullptr);
        return buffer;
    }
};

TEST_F(TileLightLists, BuffersComeFromTheViewsLightLists) {
    ASSERT_TRUE(Start());
    CWEXOCamera camera;
    CViewItemList points;
    CViewItemList* lists[kItemListPoolCount] = {};
    lists[POOL_POINT_LIGHTS] = &points;
    CViewFrame frame(camera, 0.0f, nullptr, 0, lists, nullptr);
    CRenderGraphContext context;
    qhgl::CGPUBuffer* indices = Buffer();
    qhgl::CGPUBuffer* pointBuffers[3] = {Buffer(), Buffer(), Buffer()};
    for (int i = 0; i < 3; ++i) {
        points.m_gpuBuffers[i] = pointBuffers[i];
    }
    S_TILE_LIGHT_LIST_BUFFERS feature;
    EXPECT_FALSE(BindViewTileLightLists(&context, 4, indices, feature)) << "no view frame";
    EXPECT_EQ(feature.indices, indices) << "the index buffer is set all the same";
    EXPECT_EQ(feature.positions, nullptr);
    context.m_views[4] = &frame;
    EXPECT_TRUE(BindViewTileLightLists(&context, 4, indices, feature));
    EXPECT_EQ(feature.positions, pointBuffers[0]);
    EXPECT_EQ(feature.extraAttributes, pointBuffers[2]);
    EXPECT_EQ(feature.spotAttributes, nullptr) << "no spot-light list";
    EXPECT_EQ(indices->GetReferenceCount(), 2) << "rebinding the same buffer keeps one reference";
    EXPECT_EQ(pointBuffers[1]->GetReferenceCount(), 2);
    ClearTileLightLists(feature);
    EXPECT_EQ(pointBuffers[1]->GetReferenceCount(), 1);
    context.m_views[4] = nullptr;
    indices->Release();
    for (qhgl::CGPUBuffer* buffer : pointBuffers) {
        buffer->Release();
    }
}

} // namespace
} // namespace wexo::impl_qhgl
