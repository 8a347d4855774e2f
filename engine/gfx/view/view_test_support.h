// Test support: an engine with the kind tree the views hang from, the camera, array and view kinds, and a
// naming layer so that views find their slot objects by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/gfx/view/view_kinds.h"
#include "engine/gfx/view/view_object.h"
#include "engine/scene/camera/camera_type_info.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl::test {

inline S_PARAMETER_RECORD Record(const char* name, std::uint32_t typeCode, const void* value) {
    return S_PARAMETER_RECORD{typeCode, qhgl::ComputeNameHash(name), name, 0, value};
}

struct S_ViewEngine {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<k3DCategoryHash, kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::Render"), kObjectCategoryHash, 0> render{"Render", ""};
    CNullTypeInfo<kRenderViewCategoryHash, TypeHash("TypeInfo::Object::Render"), 0> renderView{"View", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, k3DCategoryHash, 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CNullTypeInfo<CObjectTypeInfo::kListHash, kObjectCategoryHash, 0> listKind{"List", ""};
    CArrayTypeInfo array;
    CSceneDatabaseTypeInfo sceneDatabase;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};

    S_ViewEngine() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(32)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&root, &object, &threeD, &render, &renderView, &placeable,
                                               &camera, &listKind, &array, &sceneDatabase}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        EXPECT_TRUE(IsSuccess(RegisterViewKinds(&engine, nullptr)));
        EXPECT_TRUE(IsSuccess(engine.EndTypeRegistration()));
        EXPECT_TRUE(test_support::PushNamingLayer(engine));
        // The registered settings record outlives every engine: each test starts from its construction
        // values.
        Registered()->Settings() = S_COMMON_VIEW_SETTING{};
    }
    ~S_ViewEngine() {
        engine.PopSceneDatabase(nullptr);
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    IObjectTypeInfo* Kind(std::uint32_t hash) {
        return dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(hash));
    }
    CCommonViewSettingObjectTypeInfo* Registered() {
        return dynamic_cast<CCommonViewSettingObjectTypeInfo*>(
            engine.FindTypeInfo(kCommonViewSettingTypeHash));
    }
    // Creates and builds an object; the caller owns the creation's reference.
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
    // Creates an object and files it under `name`; the name keeps it (the creation's reference is dropped).
    CObject* MakeNamed(std::uint32_t hash, std::uint32_t name,
                       const std::vector<S_PARAMETER_RECORD>& records = {}) {
        CObject* made = Make(hash, records);
        if (made == nullptr) {
            return nullptr;
        }
        EXPECT_NE(engine.AcquireObjectFromRoot(nullptr, made, nullptr, name), nullptr);
        made->Release(nullptr, &engine);
        return made;
    }
    // A View over `pairs` named (ViewParam name, camera name) hashes, with further records.
    CObject* MakeView(const std::vector<std::uint32_t>& viewParams, const std::vector<std::uint32_t>& cameras,
                      std::vector<S_PARAMETER_RECORD> records = {}) {
        records.push_back(
            Record("ViewParamObjectNameHash",
                   MakePropertyTypeCode(E_PROPERTY_U32, static_cast<std::uint32_t>(viewParams.size())),
                   viewParams.data()));
        records.push_back(
            Record("CameraObjectNameHash",
                   MakePropertyTypeCode(E_PROPERTY_U32, static_cast<std::uint32_t>(cameras.size())),
                   cameras.data()));
        return Make(kViewTypeHash, records);
    }
};

inline CViewObject& View(CObject* object) {
    return *static_cast<CViewObject*>(object->m_instance);
}

} // namespace wexo::impl_qhgl::test
