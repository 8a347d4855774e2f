// "Ortho" and "Perspective" camera kinds: creation, staged build over referenced objects, release, export.
#include "engine/scene/camera/camera_type_info.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_registration.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_property_list.h"
#include "engine/scene/camera/location.h"
#include "engine/scene/camera/reference_camera.h"

namespace wexo::impl_qhgl {
namespace {

constexpr qhgl::AllocationTag kCameraTag{0x3069};
// Taken for the offline pattern map when the camera names none that exists.
constexpr std::uint32_t kFallbackOfflinePatternMap = 0x80F9DB7Bu;

std::uint32_t DefaultRowName(E_CAMERA_ROW row) {
    switch (row) {
    case CAMERA_ROW_SkylightSTATableMap:
        return 0x063D4BE7u;
    case CAMERA_ROW_Sky2Controller:
        return 0x6DDC0D75u;
    case CAMERA_ROW_PostEffect3LensPreset:
        return 0x3D60C3C7u;
    default:
        return 0;
    }
}

// The named object with one strong reference of the camera's own, or null.
CObject* ResolveName(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    CObjectReference::Release(reference, context, engine);
    return object;
}

void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
    object = nullptr;
}

qhgl::IMemoryAllocator& RequestAllocator(CEngine* engine) {
    qhgl::IMemoryAllocator* second = engine->GetSecondAllocator();
    return second != nullptr ? *second : *engine->GetObjectAllocator();
}

} // namespace

std::uint32_t CCameraObjectTypeInfoBase::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                             std::uint32_t first) const {
    return EnumerateCameraProperties(m_perspective, out, count, first);
}

std::uint32_t CCameraObjectTypeInfoBase::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                       std::uint32_t count,
                                                                       std::uint32_t first) const {
    return EnumerateCameraParameterBlockLayout(m_perspective, out, count, first);
}

ResultWord CCameraObjectTypeInfoBase::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                             const CParameterList* list) {
    void* storage = engine->GetObjectAllocator()->Allocate(sizeof(CCameraObject), &kCameraTag);
    if (storage == nullptr) {
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    auto* camera = new (storage) CCameraObject(!m_perspective);
    CameraParameterBlock& block = camera->Working();

    // Staging values and their defaults.
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float focalLength = 1.1920929e-05f;
    std::uint32_t rowNames[CAMERA_ROW_COUNT];
    for (std::uint32_t row = 0; row < CAMERA_ROW_COUNT; ++row) {
        rowNames[row] = DefaultRowName(static_cast<E_CAMERA_ROW>(row));
    }
    float scratch[4] = {};

    // One destination and byte count per property, in list order.
    const auto properties = GetCameraPropertyList(m_perspective);
    std::vector<void*> destinations(properties.size());
    std::vector<std::uint32_t> sizes(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const S_CAMERA_PROPERTY& p = properties[i];
        sizes[i] = static_cast<std::uint32_t>(GetPropertyValueSize(p.typeCode));
        const std::string_view name = p.name;
        if (name == "WorldPosition") {
            destinations[i] = position;
        } else if (name == "WorldQuaternion") {
            destinations[i] = rotation;
        } else if (name == "FocalLength") {
            destinations[i] = &focalLength;
        } else if (p.target == CAMERA_PROPERTY_OBJECT_NAME) {
            destinations[i] = &rowNames[p.row];
        } else if (p.target == CAMERA_PROPERTY_ACCEPTED) {
            destinations[i] = scratch;
        } else {
            destinations[i] = reinterpret_cast<unsigned char*>(&block) + p.blockOffset;
        }
    }
    IObjectTypeInfo::CopyPropertyValues(this, destinations.data(), sizes.data(),
                                        static_cast<std::uint32_t>(properties.size()), list);
    block.FocalLength = focalLength;

    for (std::uint32_t row = 0; row < CAMERA_ROW_COUNT; ++row) {
        CObject* held = ResolveName(context, engine, rowNames[row]);
        if (held == nullptr && row == CAMERA_ROW_OfflinePatternMap) {
            held = ResolveName(context, engine, kFallbackOfflinePatternMap);
        }
        camera->m_held[row] = held;
    }

    const float placed[4] = {position[0], position[1], position[2], 1.0f};
    camera->SetWorldPosition(placed);
    camera->SetWorldQuaternion(rotation);
    camera->SaveParameters();
    camera->CommitChanges(engine);
    camera->FinishCreation(m_perspective);

    // Every camera kind stores its instance as the camera interface.
    object->m_instance = static_cast<ICameraObject*>(camera);
    // Only step 0 (the referenced objects' builds) remains.
    object->PresetBuildSteps(0xFEu);
    return MakeResult(true);
}

ResultWord CCameraObjectTypeInfoBase::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                                std::uint32_t* step, bool* failed) {
    if (*step != 0) {
        return MakeResult(*step == 1);
    }
    auto* camera = static_cast<CCameraObject*>(static_cast<ICameraObject*>(object->m_instance));
    for (std::uint32_t row = 0; row < CAMERA_ROW_COUNT; ++row) {
        CObject*& held = camera->m_held[row];
        if (held == nullptr) {
            continue;
        }
        if (!IsSuccess(held->Build(context, engine))) {
            return MakeResult(false);
        }
        if (held->m_instance == nullptr) {
            // Without its list container the camera cannot choose variants: abandon the build.
            if (row == CAMERA_ROW_ListContainerObjectNameHash) {
                *failed = true;
                return MakeResult(true);
            }
            ReleaseHeld(context, engine, held);
        }
    }
    if (m_perspective) {
        camera->PublishReferences(*camera);
    } else if (camera->m_held[CAMERA_ROW_SkylightDependingParamsObjectNameHash] == nullptr) {
        // "Ortho" does not republish; a dropped sky parameter object must not stay lent to its camera.
        camera->SetCommittedReference(CAMERA_REF_SkylightDependingParams, nullptr);
    }
    *step = 1;
    return MakeResult(true);
}

void CCameraObjectTypeInfoBase::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* camera = static_cast<CCameraObject*>(static_cast<ICameraObject*>(object->m_instance));
    if (camera != nullptr) {
        qhgl::IMemoryAllocator& objectAllocator = *engine->GetObjectAllocator();
        camera->GetIllusionGroups()->Clear(context, engine);
        camera->GetPropertyAnimationGroups()->Clear(context, engine);
        camera->FreeAttachment(objectAllocator);
        for (CObject*& held : camera->m_held) {
            ReleaseHeld(context, engine, held);
        }
        ReleaseHeld(context, engine, camera->HDRIObject);
        qhgl::IMemoryAllocator& requests = RequestAllocator(engine);
        camera->GetRadialBlurRequestSlot()->Cancel(requests, false);
        camera->GetLightGroupFadeQueue()->Cancel(requests, false);
        camera->GetLensFocusQueue()->Cancel(requests);
        camera->~CCameraObject();
        objectAllocator.Free(camera);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

bool CCameraObjectTypeInfoBase::GetPropertyValue(CWorkerContext* /*context*/, CObject* object,
                                                 std::uint32_t kindHash, CParameterList* out) const {
    if (kindHash != kCameraPlaceableTypeHash || object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    const auto* camera = static_cast<const ICameraObject*>(object->m_instance);
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    camera->GetWorldPosition(position);
    const S_PARAMETER_RECORD* record = out->Find(qhgl::ComputeNameHash("WorldPosition"), E_PROPERTY_F32);
    if (record == nullptr || record->value == nullptr) {
        return false;
    }
    std::memcpy(const_cast<void*>(record->value), position, sizeof(float) * 3);
    float rotation[4];
    camera->GetWorldQuaternion(rotation);
    record = out->Find(qhgl::ComputeNameHash("WorldQuaternion"), E_PROPERTY_F32);
    if (record == nullptr || record->value == nullptr) {
        return false;
    }
    std::memcpy(const_cast<void*>(record->value), rotation, sizeof(float) * 4);
    return true;
}

ResultWord COrthoCameraObjectTypeInfo::Register(CEngine* engine) {
    static COrthoCameraObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord CPerspectiveCameraObjectTypeInfo::Register(CEngine* engine) {
    static CPerspectiveCameraObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord CReferenceCameraObjectTypeInfo::Register(CEngine* engine) {
    static CReferenceCameraObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord CLocationObjectTypeInfo::Register(CEngine* engine) {
    static CLocationObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord CLocationManagerObjectTypeInfo::Register(CEngine* engine) {
    static CLocationManagerObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterCameraKinds(CEngine* engine) {
    static constexpr S_TYPE_REGISTRATION_STEP kSteps[] = {
        PlainStep(&CPerspectiveCameraObjectTypeInfo::Register),
        PlainStep(&COrthoCameraObjectTypeInfo::Register),
        PlainStep(&CReferenceCameraObjectTypeInfo::Register), PlainStep(&CLocationObjectTypeInfo::Register),
        PlainStep(&CLocationManagerObjectTypeInfo::Register)};
    return MakeResult(RunTypeRegistrationSteps(engine, kSteps));
}

} // namespace wexo::impl_qhgl
