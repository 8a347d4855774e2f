// Type infos of the "Ortho" and "Perspective" camera kinds: creation from parameter lists, the staged build
// over the referenced objects, release, placement export, and their registration with the engine.
#pragma once

#include <cstdint>

#include "engine/framework/indexed_type_info.h"
#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kCameraCategoryTypeHash = TypeHash("TypeInfo::Object::3D::Placeable::Camera");
inline constexpr std::uint32_t kOrthoCameraTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Camera::Ortho");
inline constexpr std::uint32_t kPerspectiveCameraTypeHash =
    TypeHash("TypeInfo::Object::3D::Placeable::Camera::Perspective");
inline constexpr std::uint32_t kCameraPlaceableTypeHash = TypeHash("TypeInfo::Object::3D::Placeable");
static_assert(kCameraCategoryTypeHash == 0xCF25C2B2u);
static_assert(kOrthoCameraTypeHash == 0x3E35E50Au);
static_assert(kPerspectiveCameraTypeHash == 0x23E7C64Eu);

// Both full camera kinds make the same camera object; the kind decides the projection and what it publishes.
class CCameraObjectTypeInfoBase : public CIndexedObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                std::uint32_t first) const override;
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kCameraCategoryTypeHash : 0u;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    // Writes the camera's world placement into the "Placeable" records of a parameter list.
    bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t kindHash,
                          CParameterList* out) const override;

protected:
    explicit CCameraObjectTypeInfoBase(bool perspective) : m_perspective(perspective) {}

private:
    bool m_perspective;
};

class COrthoCameraObjectTypeInfo final : public CCameraObjectTypeInfoBase {
public:
    // Builds the kind's static type info on first call and registers it under the kind's type hash.
    static ResultWord Register(CEngine* engine);
    COrthoCameraObjectTypeInfo() : CCameraObjectTypeInfoBase(false) {}
    const char* GetKindName() const override { return "Ortho"; }
    std::uint32_t GetTypeHash() const override { return kOrthoCameraTypeHash; }
};

class CPerspectiveCameraObjectTypeInfo final : public CCameraObjectTypeInfoBase {
public:
    // Builds the kind's static type info on first call and registers it under the kind's type hash.
    static ResultWord Register(CEngine* engine);
    CPerspectiveCameraObjectTypeInfo() : CCameraObjectTypeInfoBase(true) {}
    const char* GetKindName() const override { return "Perspective"; }
    std::uint32_t GetTypeHash() const override { return kPerspectiveCameraTypeHash; }
};

// The registration of this library's kinds, in the application's order ("Perspective", "Ortho", "Reference");
// stops at the first refusal and returns it. Each type info is one static object built on first call.
ResultWord RegisterCameraKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
