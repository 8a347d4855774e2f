// Camera parameter blending: mixed, switched, rounded and larger-of fields, the scaled near and far planes
// and the gated ripple and snow sets, against hand-computed values.
#include "engine/scene/camera/camera_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_type_info.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct BlendFixture {
    std::unique_ptr<CameraParameterBlock> a = std::make_unique<CameraParameterBlock>();
    std::unique_ptr<CameraParameterBlock> b = std::make_unique<CameraParameterBlock>();
    std::unique_ptr<CameraParameterBlock> d = std::make_unique<CameraParameterBlock>();
    CObject* refsA[CAMERA_ROW_COUNT] = {};
    CObject* refsB[CAMERA_ROW_COUNT] = {};
    CObject* refsD[CAMERA_ROW_COUNT] = {};
    alignas(16) unsigned char tokens[4][16] = {};

    BlendFixture() {
        SetCameraParameterDefaults(*a);
        SetCameraParameterDefaults(*b);
        SetCameraParameterDefaults(*d);
    }
    CObject* Token(int i) { return reinterpret_cast<CObject*>(tokens[i]); }
    void Blend(float x, const float scaleA[3] = nullptr, const float scaleB[3] = nullptr) {
        S_CAMERA_BLEND_SOURCE sa{a.get(), {1, 1, 1}, refsA};
        S_CAMERA_BLEND_SOURCE sb{b.get(), {1, 1, 1}, refsB};
        for (int i = 0; i < 3; ++i) {
            if (scaleA)
                sa.worldScale[i] = scaleA[i];
            if (scaleB)
                sb.worldScale[i] = scaleB[i];
        }
        BlendParameters(*d, refsD, sa, sb, x);
    }
};

TEST(CameraBlend, MixedAndSwitchedFieldsFollowTheWeight) {
    BlendFixture f;
    f.a->Exposure = 1.0f;
    f.b->Exposure = 3.0f;
    f.a->ShadowSlopeBias = 0.1f; // switched float
    f.b->ShadowSlopeBias = 0.7f;
    f.a->ColorScale[2] = 0.0f;
    f.b->ColorScale[2] = 1.0f;
    f.a->SSAOQuality = 1; // an integer: switched
    f.b->SSAOQuality = 2;
    f.refsA[CAMERA_ROW_CloudDecalMap] = f.Token(0);
    f.refsB[CAMERA_ROW_CloudDecalMap] = f.Token(1);
    f.d->FieldOfView = 0.9f;
    f.a->FieldOfView = 0.1f;

    struct Case {
        float x;
        float exposure, slope, colour;
        s32 quality;
        int token;
    };
    for (const Case c : {Case{0.0f, 1.0f, 0.1f, 0.0f, 1, 0}, Case{1.0f, 3.0f, 0.7f, 1.0f, 2, 1},
                         Case{0.5f, 2.0f, 0.7f, 0.5f, 2, 1}, Case{0.25f, 1.5f, 0.1f, 0.25f, 1, 0}}) {
        f.Blend(c.x);
        EXPECT_FLOAT_EQ(f.d->Exposure, c.exposure) << c.x;
        EXPECT_FLOAT_EQ(f.d->ShadowSlopeBias, c.slope) << c.x;
        EXPECT_FLOAT_EQ(f.d->ColorScale[2], c.colour) << c.x;
        EXPECT_EQ(f.d->SSAOQuality, c.quality) << c.x;
        EXPECT_EQ(f.refsD[CAMERA_ROW_CloudDecalMap], f.Token(c.token)) << c.x;
        EXPECT_FLOAT_EQ(f.d->FieldOfView, 0.9f) << "the lens is not blended";
    }
}

TEST(CameraBlend, CountsRoundHalfUpRectanglesRoundDownAndParticleCountsTakeTheLarger) {
    BlendFixture f;
    f.a->StarLines = 3;
    f.b->StarLines = 4;
    f.a->ShadowCascadeRectLeft = 3;
    f.b->ShadowCascadeRectLeft = 4;
    f.a->CloudParticleNum = 100;
    f.b->CloudParticleNum = 40;
    f.Blend(0.5f);
    EXPECT_EQ(f.d->StarLines, 4);
    EXPECT_EQ(f.d->ShadowCascadeRectLeft, 3);
    EXPECT_EQ(f.d->CloudParticleNum, 100u);
    f.Blend(0.0f);
    EXPECT_EQ(f.d->CloudParticleNum, 100u);
}

TEST(CameraBlend, NearAndFarFollowTheMixedWorldScale) {
    BlendFixture f;
    f.a->Near = f.b->Near = 1.0f;
    f.a->Far = 100.0f;
    f.b->Far = 200.0f;
    const float sa[3] = {1, 1, 2}, sb[3] = {1, 1, 4};
    f.Blend(0.5f, sa, sb);
    EXPECT_FLOAT_EQ(f.d->Near, 3.0f);
    EXPECT_FLOAT_EQ(f.d->Far, 450.0f);
}

TEST(CameraBlend, GatedSetsFollowTheSourcesThatCarryThem) {
    BlendFixture f;
    // Ripples only in B.
    f.refsB[CAMERA_ROW_RippleNormalMap] = f.Token(2);
    f.a->RippleRateScale = 5.0f;
    f.b->RippleRateScale = 2.0f;
    f.a->RippleFlowSpeedX = 7.0f;
    f.b->RippleFlowSpeedX = 9.0f;
    // Snow in neither: the count and rate clear, the map scales stay.
    f.a->SnowNormalBlurSamplingNum = f.b->SnowNormalBlurSamplingNum = 0;
    f.d->SnowNormalBlurSamplingNum = 6;
    f.d->SnowRateScale = 0.5f;
    f.d->SnowNormalMapScaleX = 11.0f;
    f.refsD[CAMERA_ROW_SnowNormalMap] = f.Token(3);
    f.Blend(0.25f);
    EXPECT_FLOAT_EQ(f.d->RippleRateScale, 0.5f) << "a quarter of B's";
    EXPECT_FLOAT_EQ(f.d->RippleFlowSpeedX, 9.0f);
    EXPECT_EQ(f.refsD[CAMERA_ROW_RippleNormalMap], f.Token(2));
    EXPECT_EQ(f.d->SnowNormalBlurSamplingNum, 0);
    EXPECT_FLOAT_EQ(f.d->SnowRateScale, 0.0f);
    EXPECT_FLOAT_EQ(f.d->SnowNormalMapScaleX, 11.0f);
    EXPECT_EQ(f.refsD[CAMERA_ROW_SnowNormalMap], nullptr);

    // Snow only in A: taken from A, the rate faded.
    f.a->SnowNormalBlurSamplingNum = 4;
    f.a->SnowRateScale = 2.0f;
    f.a->SnowNormalMapScaleX = 3.0f;
    f.Blend(0.75f);
    EXPECT_EQ(f.d->SnowNormalBlurSamplingNum, 4);
    EXPECT_FLOAT_EQ(f.d->SnowRateScale, 0.5f);
    EXPECT_FLOAT_EQ(f.d->SnowNormalMapScaleX, 3.0f);
}

TEST(CameraBlend, QuaternionsTakeTheShorterArcAndStayUnit) {
    BlendFixture f;
    const float h = std::sqrt(0.5f);
    const float identity[4] = {0, 0, 0, 1}, quarter[4] = {0, h, 0, h};
    std::copy(identity, identity + 4, f.a->SnowQuaternion);
    std::copy(quarter, quarter + 4, f.b->SnowQuaternion);
    f.Blend(0.5f);
    const float* q = f.d->SnowQuaternion;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
    EXPECT_NEAR(q[1], std::sin(0.3926991f), 2e-3f) << "half of a quarter turn about y";
}

// A list of three built cameras (entry 0 is not a camera) with exposures 10, 20 and 30.
struct S_CameraList {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<CObjectTypeInfo::kListHash, kObjectCategoryHash, 0> listKind{"List", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CArrayTypeInfo array;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    std::vector<CObject*> entries;
    CObject* list = nullptr;

    S_CameraList() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &object, &listKind, &threeD,
                                                                 &placeable, &camera, &array})
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        engine.EndTypeRegistration();
        list = engine.CreateObject(nullptr, &array, nullptr);
        entries.push_back(nullptr);
        for (int i = 1; i <= 3; ++i) {
            CParameterList none;
            CObject* made = engine.CreateObject(
                nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kPerspectiveCameraTypeHash)),
                &none);
            for (int k = 0; k < 10 && !IsSuccess(made->Build(nullptr, &engine)); ++k) {
            }
            Body(made).Working().Exposure = 10.0f * float(i);
            entries.push_back(made);
        }
        Container()->Add(entries.data(), std::uint32_t(entries.size()));
    }
    ~S_CameraList() {
        list->Release(nullptr, &engine);
        for (CObject* entry : entries)
            if (entry != nullptr)
                entry->Release(nullptr, &engine);
        engine.Shutdown();
    }
    static CCameraObject& Body(CObject* o) {
        return *static_cast<CCameraObject*>(static_cast<ICameraObject*>(o->m_instance));
    }
    CListContainer* Container() { return static_cast<CListContainer*>(list->m_instance); }
};

TEST(CameraBlend, ListedCamerasBlendTwoEntriesOrAnswerTheFallback) {
    S_CameraList l;
    CCameraObject base{false};
    CCameraObject fallback{false};
    CCameraObject scratch{false};
    fallback.Working().Exposure = 0.0f;
    base.Working().FieldOfView = 0.7f;
    base.Working().FocalLength = 0.0f;
    scratch.Working().FocalLength = 0.0f;
    // Entries 1 and 3 at a quarter.
    EXPECT_EQ(BlendListedCameras(base, &l.engine, &fallback, scratch, l.Container(), 1, 3, 0.25f), &scratch);
    EXPECT_FLOAT_EQ(scratch.Working().Exposure, 15.0f);
    EXPECT_EQ(scratch.Working().FieldOfView, 0.7f) << "the calling camera's lens";
    EXPECT_GE(scratch.Working().FocalLength, 1.1920929e-05f);
    // Index 0 stands for the fallback as a source.
    EXPECT_EQ(BlendListedCameras(base, &l.engine, &fallback, scratch, l.Container(), 0, 2, 0.5f), &scratch);
    EXPECT_FLOAT_EQ(scratch.Working().Exposure, 10.0f);
    // Past the count, or no list: the fallback itself, nothing blended.
    scratch.Working().Exposure = -1.0f;
    EXPECT_EQ(BlendListedCameras(base, &l.engine, &fallback, scratch, l.Container(), 1, 4, 0.5f), &fallback);
    EXPECT_EQ(BlendListedCameras(base, &l.engine, &fallback, scratch, nullptr, 1, 2, 0.5f), &fallback);
    EXPECT_EQ(scratch.Working().Exposure, -1.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
