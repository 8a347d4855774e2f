// Tests of the model view services: joint slot lookup, body templates, and the registrations into a main
// view's distance-field and grass lists.
#include "engine/gfx/view/model_view_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

TEST(ModelViewServices, JointSlotMapAndBodyTypes) {
    const std::uint32_t keys4[4] = {1, 5, 9, 0x80000000u};
    const std::uint32_t values4[4] = {10, 50, 90, 7};
    const CJointSlotMap four{values4, keys4, 4};
    EXPECT_EQ(*four.Find(9), 90u);
    EXPECT_EQ(*four.Find(0x80000000u), 7u) << "unsigned order";
    EXPECT_EQ(four.Find(2), nullptr);
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < 26; ++i) {
        keys.push_back(i * 3);
        values.push_back(i);
    }
    const CJointSlotMap many{values.data(), keys.data(), 26};
    for (std::uint32_t i = 0; i < 26; ++i) {
        ASSERT_NE(many.Find(i * 3), nullptr) << i;
        EXPECT_EQ(*many.Find(i * 3), i);
        EXPECT_EQ(many.Find(i * 3 + 1), nullptr);
    }
    std::uint32_t spheres = 0;
    std::uint32_t capsules = 0;
    ASSERT_TRUE(GetGrassBodyCounts(2, &spheres, &capsules));
    EXPECT_EQ(spheres, 0u);
    EXPECT_EQ(capsules, 10u);
    EXPECT_FALSE(GetGrassBodyCounts(11, &spheres, &capsules));
}

S_VIEW_RENDERER_SETTINGS g_renderer;
void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    *out = g_renderer;
}

// A View with one main view whose frame has distance-field, grass-body and displacement-sphere lists.
struct S_MainView {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    CRenderGraphContext* frame = nullptr;
    S_MainView() {
        g_renderer = S_VIEW_RENDERER_SETTINGS{};
        g_renderer.renderWidth = 128;
        g_renderer.renderHeight = 128;
        g_renderer.activeCullingType = 1;
        g_renderer.rendererPool5[0] = 4;  // spheres
        g_renderer.rendererPool5[1] = 15; // capsules: one body of type 2 fits, two do not
        g_renderer.rendererPool6 = 4;
        SetViewRendererSettingsFunction(&FillRenderer);
        EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x100), nullptr);
        EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x200), nullptr);
        static const std::uint32_t kClustered = 1;
        static const std::uint32_t kTwo = 2;
        view = k.MakeView({0x100}, {0x200},
                          {Record("LocalLightCullingType", 0x5000001u, &kClustered),
                           Record("ClusterMaxSDFNum", 0x5000001u, &kTwo),
                           Record("ClusterSDFIndexNum", 0x5000001u, &kTwo)});
        SetViewRendererSettingsFunction(nullptr);
        EXPECT_EQ(V()->RunBeginRegisterLightTask(nullptr, &k.engine, 0x1, nullptr, 0), 0x1u);
        frame = V()->GetCurrentContext();
    }
    ~S_MainView() {
        V()->FinishFrameContext(nullptr, &k.engine, 0)->EndFrame(nullptr, &k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject* V() { return &test::View(view); }
};

TEST(ModelViewServices, RegistrationsIntoTheMainViewLists) {
    S_MainView f;
    CViewFrame& v0 = *f.frame->m_views[0];
    ASSERT_NE(v0.GetList(POOL_DISTANCE_FIELDS), nullptr);
    ASSERT_NE(v0.GetList(POOL_GRASS_BODIES), nullptr);
    ASSERT_NE(v0.GetList(POOL_GRASS_SPHERES), nullptr);

    const qhgl::S_VECTOR4 scale{2, 2, 2, 0};
    const S_SDF_MODEL model{qhgl::S_VECTOR4{10, 0, 0, 1}, qhgl::S_QUATERNION{0, 0, 0, 1}, &scale};
    int data = 0;
    EXPECT_EQ(RegisterSignedDistanceFieldInstanceToViews(f.V(), &f.k.engine, 0x1, model,
                                                         qhgl::S_VECTOR4{-1, -1, -1, 1},
                                                         qhgl::S_VECTOR4{1, 1, 1, 1}, &data),
              0x1u);
    const CViewItemList* sdf = v0.GetList(POOL_DISTANCE_FIELDS);
    float box[12];
    std::memcpy(box, sdf->m_cursors[1].base, 48);
    EXPECT_EQ(box[0], 10.0f);
    EXPECT_EQ(box[4], 4.0f) << "full size: twice the scaled half extent";
    const void* stored = nullptr;
    std::memcpy(&stored, sdf->m_cursors[2].base + 64, sizeof(stored));
    EXPECT_EQ(stored, &data);
    const S_SDF_MODEL far{qhgl::S_VECTOR4{1e6f, 0, 0, 1}, qhgl::S_QUATERNION{0, 0, 0, 1}, nullptr};
    EXPECT_EQ(RegisterSignedDistanceFieldInstanceToViews(f.V(), &f.k.engine, 0x1, far,
                                                         qhgl::S_VECTOR4{-1, -1, -1, 1},
                                                         qhgl::S_VECTOR4{1, 1, 1, 1}, &data),
              0u)
        << "beyond 65536 around the camera";

    // A skeleton of 26 slots; slots 3 and 4 are 10 apart, so the body size is 5.
    std::vector<S_JOINT_RECORD> joints(26);
    std::vector<std::uint32_t> keys(26);
    std::vector<std::uint32_t> values(26);
    for (std::uint32_t i = 0; i < 26; ++i) {
        joints[i] = S_JOINT_RECORD{qhgl::S_VECTOR4{1, 1, 1, 0}, qhgl::S_QUATERNION{0, 0, 0, 1},
                                   qhgl::S_VECTOR4{static_cast<float>(i) * 10.0f, 0, 0, 1}};
        keys[i] = i;
        values[i] = i;
    }
    const CJointSlotMap slots{values.data(), keys.data(), 26};
    EXPECT_EQ(RegisterGrassCollisionBodyToViews(f.V(), &f.k.engine, 0x1, joints.data(), slots, 2), 0x1u);
    const CViewItemList* bodies = v0.GetList(POOL_GRASS_BODIES);
    EXPECT_EQ(bodies->m_cursors[0].used, 0u) << "type 2 has no sphere";
    EXPECT_EQ(bodies->m_cursors[1].used, 10u * 48u);
    float capsule[12];
    std::memcpy(capsule, bodies->m_cursors[1].base, 48); // entry 1: slots 9 and 3
    EXPECT_EQ(capsule[0], 90.0f);
    EXPECT_EQ(capsule[4], 30.0f);
    EXPECT_FLOAT_EQ(capsule[3], 5.0f);
    EXPECT_EQ(RegisterGrassCollisionBodyToViews(f.V(), &f.k.engine, 0x1, joints.data(), slots, 11), 0u);
    EXPECT_EQ(RegisterGrassCollisionBodyToViews(f.V(), &f.k.engine, 0x1, joints.data(), slots, 2), 0u)
        << "the capsule list is full";

    S_DISPLACEMENT_SPHERE_ENTRY entries[3] = {};
    entries[0] = S_DISPLACEMENT_SPHERE_ENTRY{5, 0, 2.0f, {}};
    entries[1] = S_DISPLACEMENT_SPHERE_ENTRY{6, 1, 2.0f, {}};  // skipped
    entries[2] = S_DISPLACEMENT_SPHERE_ENTRY{40, 0, 2.0f, {}}; // beyond the slots
    const S_DISPLACEMENT_SPHERE_LIST list{entries, 3, 8};
    EXPECT_EQ(
        RegisterGrassDisplacementSpheresToViews(f.V(), &f.k.engine, 0x1, slots, joints.data(), 26, list),
        0x1u);
    const CViewItemList* spheres = v0.GetList(POOL_GRASS_SPHERES);
    ASSERT_EQ(spheres->m_cursors[0].used, 16u);
    float sphere[4];
    std::memcpy(sphere, spheres->m_cursors[0].base, 16);
    EXPECT_EQ(sphere[0], 50.0f);
    EXPECT_EQ(sphere[3], 2.0f);
    const S_DISPLACEMENT_SPHERE_LIST skipped{entries + 1, 1, 8};
    EXPECT_EQ(
        RegisterGrassDisplacementSpheresToViews(f.V(), &f.k.engine, 0x1, slots, joints.data(), 26, skipped),
        0x1u)
        << "all skipped: registered with no sphere";
}

class CAtlas final : public ISignedDistanceFieldAtlas {
public:
    bool acceptModeZero = false;
    bool acceptModeOne = true;
    bool active = true;
    std::uint32_t entries = 3;
    std::vector<std::int32_t> slots;
    std::vector<std::string> calls;
    bool AcceptInstanceCount(std::uint32_t count, std::uint32_t mode) override {
        calls.push_back("accept " + std::to_string(count) + " " + std::to_string(mode));
        return mode == 0 ? acceptModeZero : acceptModeOne;
    }
    void BeginUpdate(std::uint32_t) override { calls.push_back("begin"); }
    bool IsUpdateActive() const override { return active; }
    std::uint32_t GetEntryCount() const override { return entries; }
    std::int32_t GetSlot(const void* data) override { return *static_cast<const int*>(data); }
    void SetInstance(std::int32_t slot, const float*, const std::uint8_t*) override {
        slots.push_back(slot);
        ++entries;
    }
    void FinishUpdate() override { calls.push_back("finish"); }
    void ClearFrameState() override { calls.push_back("clear"); }
};

class SignedDistanceFieldUpload : public qhgl::test::DeviceTest {};

TEST_F(SignedDistanceFieldUpload, InstancesWriteTheirSlotAndInverseMatrix) {
    ASSERT_TRUE(Start());
    S_MainView f;
    CViewItemList* list = f.frame->m_views[0]->GetList(POOL_DISTANCE_FIELDS);
    ASSERT_NE(list, nullptr);
    const int slots[2] = {-1, 4}; // the first instance has no atlas slot
    const S_SDF_MODEL model{qhgl::S_VECTOR4{10, 0, 0, 1}, qhgl::S_QUATERNION{0, 0, 0, 1}, nullptr};
    for (const int& slot : slots) {
        ASSERT_EQ(RegisterSignedDistanceFieldInstanceToViews(f.V(), &f.k.engine, 0x1, model,
                                                             qhgl::S_VECTOR4{-1, -1, -1, 1},
                                                             qhgl::S_VECTOR4{1, 1, 1, 1}, &slot),
                  0x1u);
    }
    CAtlas atlas;
    bool changed = true;
    EXPECT_FALSE(UploadSignedDistanceFieldInstances(f.frame, &f.k.engine, 0, &atlas, &changed))
        << "no instance buffer";
    EXPECT_FALSE(changed);

    qhgl::CGPUBuffer* buffer = m_device->CreateStructuredBuffer(nullptr, 2 * kSignedDistanceFieldRecordBytes,
                                                                kSignedDistanceFieldRecordBytes, 2,
                                                                plat::d3d11::D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(buffer, nullptr);
    list->m_gpuBuffers[0] = buffer;
    ASSERT_TRUE(UploadSignedDistanceFieldInstances(f.frame, &f.k.engine, 0, &atlas, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(atlas.slots, std::vector<std::int32_t>{4});
    EXPECT_EQ(atlas.calls,
              (std::vector<std::string>{"accept 2 0", "accept 2 1", "begin", "finish", "clear"}));
    const std::vector<std::uint8_t> bytes = plat::d3d11::ResourceBytes(buffer->m_buffer, 0);
    std::int32_t slot = 0;
    float translation = 0.0f;
    std::memcpy(&slot, bytes.data(), 4);
    std::memcpy(&translation, bytes.data() + 16 + 48, 4);
    EXPECT_EQ(slot, 4) << "skipped instances leave no gap";
    EXPECT_FLOAT_EQ(translation, -10.0f) << "the inverse of the model moved by 10";

    atlas.acceptModeOne = false;
    EXPECT_FALSE(UploadSignedDistanceFieldInstances(f.frame, &f.k.engine, 0, &atlas, &changed));
    list->m_gpuBuffers[0] = nullptr;
    buffer->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
