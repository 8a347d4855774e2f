// Animation-data kinds that stand in for the "G1A" camera and model animation-data kinds: they reference
// a G1A resource by name hash and attach its animation data once the resource has loaded.
#pragma once

#include <cstdint>

#include "engine/core/resource.h"
#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

constexpr std::uint32_t kG1ACameraAnimationDataHash =
    TypeHash("TypeInfo::Object::Animation::Data::Camera::G1A");
constexpr std::uint32_t kG1AModelAnimationDataHash =
    TypeHash("TypeInfo::Object::Animation::Data::Model::G1A");
constexpr std::uint32_t kFilePathCameraAnimationDataHash =
    TypeHash("TypeInfo::Object::Animation::Data::Camera::G1A::ZevraFilePathBased");
constexpr std::uint32_t kFilePathModelAnimationDataHash =
    TypeHash("TypeInfo::Object::Animation::Data::Model::G1A::ZevraFilePathBased");
// Bit of the model option word that records animation data in the alternative form.
constexpr std::uint32_t kAlternativeAnimationForm = 1u << 31;

// How a loaded G1A resource gives its animation data (one reference for the caller) and its form; the
// animation library installs it. Without it an attached object carries no data.
using G1AResourceReader = qhgl::CResource* (*)(void* instance, bool* alternativeForm);
void SetG1AResourceReader(G1AResourceReader reader);

class CG1AAnimationDataObject {
public:
    virtual ~CG1AAnimationDataObject();
    qhgl::CResource* GetAnimationData() const { return m_data; }

protected:
    qhgl::CResource* m_data = nullptr; // one reference, null until attached
};

class CG1ACameraAnimationDataObject final : public CG1AAnimationDataObject {
public:
    static constexpr std::uint32_t kBaseHash = kG1ACameraAnimationDataHash;
    static constexpr std::uint32_t kOwnHash = kFilePathCameraAnimationDataHash;
    explicit CG1ACameraAnimationDataObject(std::uint32_t) {}
    // Takes over the reference.
    void SetCameraAnimationData(qhgl::CResource* data, bool alternativeForm);
};

class CG1AModelAnimationDataObject final : public CG1AAnimationDataObject {
public:
    static constexpr std::uint32_t kBaseHash = kG1AModelAnimationDataHash;
    static constexpr std::uint32_t kOwnHash = kFilePathModelAnimationDataHash;
    explicit CG1AModelAnimationDataObject(std::uint32_t option) : m_option(option) {}
    // Takes over the reference; the alternative form sets bit 31 of the option word.
    void SetModelAnimationData(qhgl::CResource* data, bool alternativeForm);
    void SetCameraAnimationData(qhgl::CResource* data, bool alternativeForm) {
        SetModelAnimationData(data, alternativeForm);
    }
    std::uint32_t GetOption() const { return m_option; }

private:
    std::uint32_t m_option;
};

// The kind over one object class: properties "G1AFileResourceHash" and "OptionFlag", build step 0 waits for
// the G1A resource and attaches its data.
template <class TObject> class CTemplateG1AAnimationDataObjectTypeInfo final : public IObjectTypeInfo {
public:
    CTemplateG1AAnimationDataObjectTypeInfo() = default;
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "ZevraFilePathBased"; }
    const char* GetDescription() const override { return ""; }
    std::uint32_t GetTypeHash() const override { return TObject::kOwnHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? TObject::kBaseHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
};

using CG1ACameraAnimationDataTypeInfo =
    CTemplateG1AAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject>;
using CG1AModelAnimationDataTypeInfo = CTemplateG1AAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject>;

} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {
// Registration steps of the application's pass.
ResultWord RegisterFilePathModelAnimationKind(CEngine* engine);
ResultWord RegisterFilePathCameraAnimationKind(CEngine* engine);
} // namespace wexo::impl_qhgl
