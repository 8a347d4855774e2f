// Tests of the "Ortho" and "Perspective" kinds through the engine: registration, creation from parameter
// lists, the staged build, property lookup, placement export and release.
#include "engine/scene/camera/camera_type_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/scene/camera/camera_object.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_CameraKinds {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};

    S_CameraKinds() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&root, &object, &threeD, &placeable, &camera}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        engine.EndTypeRegistration();
    }
    ~S_CameraKinds() {
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    IObjectTypeInfo* Kind(std::uint32_t hash) {
        return dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(hash));
    }
    CObject* Make(std::uint32_t hash, const std::vector<S_PARAMETER_RECORD>& records) {
        CParameterList list;
        list.m_count = static_cast<std::uint32_t>(records.size());
        list.m_records = records.data();
        CObject* made = engine.CreateObject(nullptr, Kind(hash), &list);
        if (made != nullptr) {
            for (int i = 0; i < 10 && !IsSuccess(made->Build(nullptr, &engine)); ++i) {
            }
        }
        return made;
    }
};

S_PARAMETER_RECORD Record(const char* name, std::uint32_t typeCode, const void* value) {
    return S_PARAMETER_RECORD{typeCode, qhgl::ComputeNameHash(name), name, 0, value};
}

const CCameraObject& Camera(const CObject* object) {
    return *static_cast<const CCameraObject*>(object->m_instance);
}

TEST(CameraTypeInfo, KindsPathsAndSecondRegistration) {
    S_CameraKinds k;
    for (std::uint32_t hash : {kOrthoCameraTypeHash, kPerspectiveCameraTypeHash}) {
        const ITypeInfo* info = k.engine.FindTypeInfo(hash);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(ComputeTypePathHash(info, &k.engine), hash);
        EXPECT_TRUE(IsKindOf(info, &k.engine, kCameraCategoryTypeHash));
    }
    EXPECT_STREQ(k.engine.FindTypeInfo(kOrthoCameraTypeHash)->GetKindName(), "Ortho");
    EXPECT_FALSE(IsSuccess(RegisterCameraKinds(&k.engine)));
}

TEST(CameraTypeInfo, FindPropertyUsesTheCreationList) {
    S_CameraKinds k;
    const ITypeInfo* ortho = k.engine.FindTypeInfo(kOrthoCameraTypeHash);
    S_PROPERTY_DESCRIPTOR d{};
    EXPECT_FALSE(ortho->FindProperty(qhgl::ComputeNameHash("VideoFrames"), &d));
    ASSERT_TRUE(ortho->FindProperty(qhgl::ComputeNameHash("FilmicTonemapWeight"), &d));
    EXPECT_EQ(d.typeCode, 0x08000001u);
    ASSERT_TRUE(ortho->FindProperty(qhgl::ComputeNameHash("LocalLightFlickerScale"), &d));
    EXPECT_STREQ(d.name, "LocalLightFlickerScale");
    EXPECT_FALSE(ortho->FindProperty(qhgl::ComputeNameHash("FieldOfView"), &d));
}

TEST(CameraTypeInfo, CreationFromParameters) {
    S_CameraKinds k;
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float quaternion[4] = {0.0f, 0.0f, 0.0f, 2.0f};
    const float zero = 0.0f;
    const float nearFirst = 5.0f;
    const float nearSecond = 7.0f;
    const std::int32_t nearAsInteger = 9;
    const float colour[3] = {0.1f, 0.2f, 0.3f};
    const float fieldOfView = 0.9f;
    const float width = 32.0f;
    const float filmic = 4.0f;
    const std::uint32_t containerName = 0x1234u;
    const std::vector<S_PARAMETER_RECORD> records = {
        Record("WorldPosition", 0x08000003u, position),
        Record("WorldQuaternion", 0x08000004u, quaternion),
        Record("FocalLength", 0x08000001u, &zero),
        Record("Near", 0x04000001u, &nearAsInteger),
        Record("Near", 0x08000001u, &nearFirst),
        Record("Near", 0x08000001u, &nearSecond),
        Record("LightShaftColor", 0x08000003u, colour),
        Record("FieldOfView", 0x08000001u, &fieldOfView),
        Record("Width", 0x08000001u, &width),
        Record("FilmicTonemapWeight", 0x08000001u, &filmic),
        // Bit 31 set: not the property's code, so not copied (and the name is unknown anyway).
        Record("ListContainerObjectNameHash", 0x85000001u, &containerName),
    };
    CObject* ortho = k.Make(kOrthoCameraTypeHash, records);
    CObject* perspective = k.Make(kPerspectiveCameraTypeHash, records);
    ASSERT_NE(ortho, nullptr);
    ASSERT_NE(perspective, nullptr);
    EXPECT_TRUE(ortho->IsBuildComplete());
    EXPECT_TRUE(perspective->IsBuildComplete());

    const CCameraObject& o = Camera(ortho);
    const CCameraObject& p = Camera(perspective);
    EXPECT_TRUE(o.IsOrthographic());
    EXPECT_FALSE(p.IsOrthographic());
    for (const CCameraObject* c : {&o, &p}) {
        const CameraParameterBlock& b = c->Working();
        EXPECT_EQ(b.WorldPosition[2], 3.0f);
        EXPECT_EQ(b.WorldQuaternion[3], 2.0f); // placed unchanged, not normalised
        EXPECT_EQ(b.FocalLength, 0.0f);
        EXPECT_EQ(b.Near, 5.0f);
        EXPECT_EQ(b.LightShaftColor[1], 0.2f);
        EXPECT_EQ(c->Saved().Near, 5.0f);
        EXPECT_EQ(c->Committed().Eye.x, 1.0f);
        EXPECT_EQ(c->m_held[CAMERA_ROW_ListContainerObjectNameHash], nullptr);
        EXPECT_EQ(c->Committed().HdrLutFadeTime, -1.0f);
        EXPECT_EQ(c->Committed().KeyLightState, 0xFFFFFFFFu);
    }
    EXPECT_EQ(o.Working().FieldOfView, 0.0f);
    EXPECT_EQ(o.Working().Width, 32.0f);
    EXPECT_EQ(p.Working().FieldOfView, 0.9f);
    EXPECT_EQ(p.Working().Width, 0.0f);
    EXPECT_EQ(p.Committed().VariantSelector, -1);
    EXPECT_EQ(o.Working().LightShaftLength, p.Working().LightShaftLength);

    // Export writes the placement into a "Placeable" list.
    float outPosition[3] = {};
    float outRotation[4] = {};
    std::vector<S_PARAMETER_RECORD> exported = {Record("WorldPosition", 0x08000003u, outPosition)};
    CParameterList list{static_cast<std::uint32_t>(exported.size()), exported.data()};
    IObjectTypeInfo* kind = k.Kind(kPerspectiveCameraTypeHash);
    EXPECT_FALSE(kind->ExportKindProperties(nullptr, perspective, kOrthoCameraTypeHash, &list));
    EXPECT_FALSE(kind->ExportKindProperties(nullptr, perspective, kCameraPlaceableTypeHash, &list));
    EXPECT_EQ(outPosition[1], 2.0f);
    exported.push_back(Record("WorldQuaternion", 0x08000004u, outRotation));
    list = CParameterList{static_cast<std::uint32_t>(exported.size()), exported.data()};
    EXPECT_TRUE(kind->ExportKindProperties(nullptr, perspective, kCameraPlaceableTypeHash, &list));
    EXPECT_EQ(outRotation[3], 2.0f);

    std::uint32_t step = 1;
    bool failed = false;
    EXPECT_TRUE(IsSuccess(kind->BuildStep(nullptr, &k.engine, perspective, &step, &failed)));
    step = 2;
    EXPECT_FALSE(IsSuccess(kind->BuildStep(nullptr, &k.engine, perspective, &step, &failed)));

    ortho->Release(nullptr, &k.engine);
    perspective->Release(nullptr, &k.engine);
}

TEST(CameraTypeInfo, EmptyParametersAndNoMemory) {
    S_CameraKinds k;
    CObject* camera = k.Make(kPerspectiveCameraTypeHash, {});
    ASSERT_NE(camera, nullptr);
    const CameraParameterBlock& b = Camera(camera).Working();
    EXPECT_EQ(b.FocalLength, 1.1920929e-05f);
    EXPECT_EQ(b.WorldQuaternion[3], 1.0f);
    EXPECT_EQ(b.Exposure, 1.0f);
    camera->Release(nullptr, &k.engine);

    // Without memory for the camera object the creation is refused and nothing stays allocated.
    const std::int64_t before = k.heap.LiveBlocks();
    k.heap.FailAfter(1, qhgl::test::CTestAllocator::EFail::FromThenOn);
    CObject* refused = k.Make(kOrthoCameraTypeHash, {});
    k.heap.FailAfter(-1);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(k.heap.LiveBlocks(), before);
}

// A model placeable stand-in: its own kind, and the member services that accept it.
class CGroupedModelKind final : public IObjectTypeInfo, public IModelGroupMembers {
public:
    static constexpr std::uint32_t kHash = TypeHash("TypeInfo::Object::3D::Placeable::TestModel");
    const char* GetKindName() const override { return "TestModel"; }
    std::uint32_t GetTypeHash() const override { return kHash; }
    std::uint32_t GetParentCount() const override { return 0; }
    std::uint32_t GetParentTypeHash(std::uint32_t) const override { return 0; }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject*, const CParameterList*) override {
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}
    std::uint32_t GetModelPlaceableTypeHash() const override { return kHash; }
    bool AddIllusion(CObject*, CEngine*, const SIllusionRequest&) override { return true; }
    void ResetIllusions(CObject*) override {}
    bool ResetChannels(CObject*, CEngine*) override { return true; }
    bool SetChannelValues(CObject*, CEngine*, std::uint32_t, std::uint32_t, const SChannelValues&, float,
                          std::uint32_t) override {
        return true;
    }
    bool SetChannelTime(CObject*, CEngine*, std::uint32_t, std::uint32_t, float) override { return true; }
    void* GetSoftBodyRecord(CObject*) override { return nullptr; }
    void PrepareSoftBodyCopies(void*, std::uint32_t) override {}
    void ReleaseSoftBodyCopies(void*) override {}
};

TEST(CameraTypeInfo, ReleaseEmptiesTheModelGroups) {
    S_CameraKinds k;
    CGroupedModelKind kind;
    SetModelGroupMembers(&kind);
    CObject* model = k.engine.CreateObject(nullptr, &kind, nullptr);
    ASSERT_NE(model, nullptr);
    CObject* camera = k.Make(kPerspectiveCameraTypeHash, {});
    ASSERT_NE(camera, nullptr);
    auto* interface = static_cast<ICameraObject*>(camera->m_instance);
    EXPECT_EQ(interface->GetIllusionGroups()->Register(&k.engine, 2, model, 0), 0u);
    EXPECT_EQ(interface->GetPropertyAnimationGroups()->Register(&k.engine, 9, model), 0u);
    EXPECT_EQ(model->GetStrongCount(), 3u);
    camera->Release(nullptr, &k.engine);
    EXPECT_EQ(model->GetStrongCount(), 1u);
    model->Release(nullptr, &k.engine);
    SetModelGroupMembers(nullptr);
}

TEST(CameraTypeInfo, HeightCaptureAndStreamsetAssignment) {
    S_CameraKinds k;
    CObject* target = k.Make(kOrthoCameraTypeHash, {});
    CObject* other = k.Make(kPerspectiveCameraTypeHash, {});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    const float centre[3] = {5001.7f, 0.0f, 100.0f};
    EXPECT_FALSE(SetUpHeightCapture(&k.engine, target, centre, 4096.0f, 10.0f, 50.0f));
    const CCameraObject& c = Camera(target);
    EXPECT_EQ(c.Working().WorldPosition[0], 5000.0f); // 2048 + 2952 on a grid of 4
    EXPECT_EQ(c.Working().WorldPosition[1], 9.0f);
    EXPECT_EQ(c.Working().Near, 1.0f);
    EXPECT_EQ(c.Working().Far, 41.0f);
    EXPECT_EQ(c.Working().Width, 4096.0f);
    // Looking up: the committed target lies above the eye.
    EXPECT_NEAR(c.Committed().At.y - c.Committed().Eye.y, c.Working().FocalLength, 1e-3f);
    EXPECT_FALSE(SetUpHeightCapture(&k.engine, target, centre, 512.0f, 10.0f, 50.0f));
    EXPECT_EQ(c.Working().WorldPosition[0], 256.0f);

    // Streamset assignment holds one strong reference and lends it to the committed camera.
    auto* camera = static_cast<CCameraObject*>(static_cast<ICameraObject*>(target->m_instance));
    const std::uint32_t before = other->GetStrongCount();
    camera->SetVideoStreamset(nullptr, &k.engine, other);
    camera->SetVideoStreamset(nullptr, &k.engine, other);
    EXPECT_EQ(other->GetStrongCount(), before + 1);
    EXPECT_EQ(camera->Committed().References[CAMERA_REF_VideoStreamset], other);
    camera->SetVideoStreamsetUnlocked(nullptr, &k.engine, nullptr);
    EXPECT_EQ(other->GetStrongCount(), before);
    EXPECT_EQ(camera->Committed().References[CAMERA_REF_VideoStreamset], other);

    target->Release(nullptr, &k.engine);
    other->Release(nullptr, &k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
