// The file-path "Effect": a placed effect built from a "FilePathBasedEffectData" object, an optional
// "FilePathBasedEffectMeshData" object, an optional shader and an optional texture-set object.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/gfx/renderobject/effect_displayset.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kFilePathEffectKindHash =
    TypeHash("TypeInfo::Object::3D::Displayset::Effect::ZevraFilePathBased");

// The effect render object with the two data objects it was built from, each held with one strong
// reference until the object is released.
class CFilePathEffectPlaceable final : public CEffectDisplayset {
public:
    // Hands the instance to the render object: it places the emitters and applies the source overrides.
    void SetEffectInstance(qhgl::CResource* instance) {
        m_instance = instance;
        ApplyToInstance(instance);
    }
    // The render object's release calls this first: the two data objects are let go.
    void BeforeRelease() override;

    CEngine* m_engine = nullptr;
    CObject* m_effectData = nullptr;
    CObject* m_effectMeshData = nullptr;
};

class CFilePathEffectTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "ZevraFilePathBased"; }
    std::uint32_t GetTypeHash() const override { return kFilePathEffectKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kEffectTypeHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
};

ResultWord RegisterFilePathEffectKind(CEngine* engine);

} // namespace wexo::impl_qhgl
