// Tests of the "Reference" camera: passing operations on (also through a chain) and refused creations.
#include "engine/scene/camera/reference_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/framework_camera.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_Kinds {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};

    S_Kinds() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&root, &object, &threeD, &placeable, &camera}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        engine.EndTypeRegistration();
    }
    ~S_Kinds() {
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CObject* Make(std::uint32_t hash, const std::vector<S_PARAMETER_RECORD>& records) {
        CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        return engine.CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(hash)), &list);
    }
};

TEST(ReferenceCamera, PassesEveryOperationOnThroughAChain) {
    S_Kinds k;
    CObject* target = k.Make(kPerspectiveCameraTypeHash, {});
    ASSERT_NE(target, nullptr);
    auto* camera = static_cast<CCameraObject*>(static_cast<ICameraObject*>(target->m_instance));
    EXPECT_EQ(GetCameraInterface(target, &k.engine), camera);

    // A Reference camera of the target, and one of that Reference camera (the framework object in between
    // is only a header carrying the first one as its instance).
    CReferenceCameraObject first(target);
    CObject middle;
    middle.m_typeInfo = dynamic_cast<IObjectTypeInfo*>(k.engine.FindTypeInfo(kReferenceCameraTypeHash));
    middle.m_instance = static_cast<ICameraObject*>(&first);
    EXPECT_EQ(GetCameraInterface(&middle, &k.engine), &first);
    CReferenceCameraObject second(&middle);

    const float position[3] = {4, 5, 6};
    second.SetLocalPosition(position);
    EXPECT_EQ(camera->Working().WorldPosition[1], 5.0f);
    float out[4];
    second.GetLocalPosition(out);
    EXPECT_EQ(out[2], 6.0f);
    second.SetStateFlagBit0(true);
    EXPECT_TRUE(camera->GetStateFlagBit0());
    EXPECT_EQ(second.GetRadialBlurRequestSlot(), camera->GetRadialBlurRequestSlot());
    EXPECT_EQ(second.GetIllusionGroups(), camera->GetIllusionGroups());
    EXPECT_EQ(second.GetPropertyAnimationGroups(), camera->GetPropertyAnimationGroups());
    camera->Working().FocalLength = 2.0f;
    second.CommitChanges(&k.engine);
    EXPECT_EQ(camera->Committed().Eye.x, 4.0f);
    auto view = std::make_unique<CWEXOCamera>();
    second.GetLastCommitCamera(*view);
    EXPECT_EQ(view->Eye.z, 6.0f);

    // Attaching is not passed on and the Reference camera's scale is its own.
    const qhgl::S_VECTOR4 transform[3] = {{2, 2, 2, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    ASSERT_TRUE(camera->Attach(k.heap, -1, 0, transform));
    EXPECT_FALSE(second.Attach(k.heap, -1, 0, transform));
    float scale[3];
    second.GetWorldScale(scale);
    EXPECT_EQ(scale[0], 1.0f);
    second.GetWorldPosition(out);
    EXPECT_EQ(out[0], 8.0f);
    camera->Detach(k.heap);

    target->Release(nullptr, &k.engine);
}

TEST(ReferenceCamera, CreationNeedsAnExistingCamera) {
    S_Kinds k;
    const ITypeInfo* kind = k.engine.FindTypeInfo(kReferenceCameraTypeHash);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(ComputeTypePathHash(kind, &k.engine), kReferenceCameraTypeHash);
    S_PROPERTY_DESCRIPTOR d{};
    ASSERT_TRUE(kind->FindProperty(qhgl::ComputeNameHash("ReferenceCameraObjectNameHash"), &d));
    EXPECT_EQ(d.typeCode, 0x05000001u);
    EXPECT_EQ(dynamic_cast<const IObjectTypeInfo*>(kind)->EnumerateParameterBlockLayout(&d, 1, 0), 0u);

    const std::uint32_t unknownName = 0x1234u;
    const char* name = "ReferenceCameraObjectNameHash";
    const std::uint32_t hash = qhgl::ComputeNameHash(name);
    for (const std::vector<S_PARAMETER_RECORD>& records :
         {std::vector<S_PARAMETER_RECORD>{},
          std::vector<S_PARAMETER_RECORD>{{0x05000001u, hash, name, 0, &unknownName}},
          std::vector<S_PARAMETER_RECORD>{{0x85000001u, hash, name, 0, &unknownName}},
          std::vector<S_PARAMETER_RECORD>{{0x04000001u, hash, name, 0, &unknownName}}}) {
        EXPECT_EQ(k.Make(kReferenceCameraTypeHash, records), nullptr);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
