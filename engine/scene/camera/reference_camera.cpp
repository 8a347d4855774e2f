// "Reference" camera kind: creation onto a named target camera, release, and the target lookup.
#include "engine/scene/camera/reference_camera.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/scene/camera/camera_property_list.h"
#include "engine/scene/camera/camera_type_info.h"

namespace wexo::impl_qhgl {
namespace {

constexpr qhgl::AllocationTag kCameraTag{0x3069};
constexpr const char* kTargetProperty = "ReferenceCameraObjectNameHash";

void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

} // namespace

ICameraObject& CReferenceCameraObject::Target() const {
    return *static_cast<ICameraObject*>(m_target->m_instance);
}

ICameraObject* GetCameraInterface(const CObject* object, const CEngine* engine) {
    if (object == nullptr || object->m_instance == nullptr || object->m_typeInfo == nullptr ||
        !IsKindOf(object->m_typeInfo, engine, kCameraCategoryTypeHash)) {
        return nullptr;
    }
    // Every camera kind stores its instance as the camera interface.
    return static_cast<ICameraObject*>(object->m_instance);
}

std::uint32_t CReferenceCameraObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                  std::uint32_t count,
                                                                  std::uint32_t first) const {
    if (count == 0 || first != 0) {
        return 0;
    }
    out[0] =
        S_PROPERTY_DESCRIPTOR{0x05000001u, qhgl::ComputeNameHash(kTargetProperty), kTargetProperty,
                              static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(kEmptyAnnotation))};
    return 1;
}

std::uint32_t CReferenceCameraObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? kCameraCategoryTypeHash : 0u;
}

ResultWord CReferenceCameraObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                  const CParameterList* list) {
    qhgl::IMemoryAllocator& allocator = *engine->GetObjectAllocator();
    const auto refuse = [&](void* storage) {
        allocator.Free(storage);
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    };
    void* storage = allocator.Allocate(sizeof(CReferenceCameraObject), &kCameraTag);
    if (storage == nullptr) {
        return refuse(nullptr);
    }
    std::uint32_t targetName = 0;
    void* destination = &targetName;
    const std::uint32_t size = 4;
    IObjectTypeInfo::CopyPropertyValues(this, &destination, &size, 1, list);
    CObjectReference* reference =
        targetName != 0 ? engine->FindObjectByNameHash(context, targetName) : nullptr;
    if (reference == nullptr) {
        return refuse(storage);
    }
    CObject* target = CObjectReference::Get(reference);
    // A name of an object that is not a built camera is refused like a missing one: every operation of a
    // Reference camera goes straight to its target's camera interface.
    if (GetCameraInterface(target, engine) == nullptr) {
        CObjectReference::Release(reference, context, engine);
        return refuse(storage);
    }
    target->AddRef();
    CObjectReference::Release(reference, context, engine);
    auto* camera = new (storage) CReferenceCameraObject(target);
    camera->CommitChanges(engine);
    object->m_instance = static_cast<ICameraObject*>(camera);
    object->PresetBuildSteps(0xFFu);
    return MakeResult(true);
}

void CReferenceCameraObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                     CObject* object) {
    auto* camera = static_cast<CReferenceCameraObject*>(static_cast<ICameraObject*>(object->m_instance));
    if (camera != nullptr) {
        // The target first, then the previous target when one is held.
        for (;;) {
            CObject* taken = camera->m_target;
            camera->m_target = camera->m_previousTarget;
            camera->m_previousTarget = nullptr;
            if (taken == nullptr) {
                break;
            }
            ReleaseHeld(context, engine, taken);
        }
        camera->~CReferenceCameraObject();
        engine->GetObjectAllocator()->Free(camera);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
