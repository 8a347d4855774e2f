// "ZevraFilePathBasedFixModel": a model path, a texture path and a shader bind table, built into a display
// set the first time one is asked for.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"

namespace qhgl {
class CModelData;
}

namespace wexo {
class CObjectEntry;
}

namespace wexo::impl_qhgl {

class CDisplayset;

inline constexpr std::uint32_t kDisplaysetFactoryCategoryHash =
    TypeHash("TypeInfo::Object::3D::DisplaysetFactory");
inline constexpr std::uint32_t kFilePathFixModelKindHash =
    TypeHash("TypeInfo::Object::3D::DisplaysetFactory::ZevraFilePathBasedFixModel");
// Each path holds 1 to this many characters.
inline constexpr std::uint32_t kFixModelPathCapacity = 1022;

// How the render layer turns a loaded model, its textures object and its bind table into a display set.
// Until the render layer installs one, no fixed model builds (GetDisplayset answers null).
class IFixModelDisplaysetBuilder {
public:
    // Allocates and sets up a display set over the model (the builder makes the model instance it draws);
    // null when it cannot.
    virtual CDisplayset* Create(CEngine* engine, CWorkerContext* context, CObject* textures,
                                qhgl::CModelData* model, void* bindTable) = 0;
    // One try of the display set's build: 1 done, 0 not yet, -1 failed.
    virtual int Build(CEngine* engine, CWorkerContext* context, CDisplayset* displayset) = 0;
    virtual void Release(CEngine* engine, CWorkerContext* context, CDisplayset* displayset) = 0;

protected:
    ~IFixModelDisplaysetBuilder() = default;
};
void SetFixModelDisplaysetBuilder(IFixModelDisplaysetBuilder* builder);

class CFilePathFixModelData {
public:
    static constexpr std::uint32_t kFailedFlag = 1;

    // The built display set; null after any failure, from then on without trying again. Blocks while the
    // textures object and the bind table build, pumping the framework between tries.
    CDisplayset* GetDisplayset(CWorkerContext* context, CEngine* engine);
    // Releases the display set, the model, the textures object and the bind table's entry.
    void ReleaseBuilt(CWorkerContext* context, CEngine* engine);

    bool HasFailed() const { return (m_flags & kFailedFlag) != 0; }

    std::uint32_t m_flags = 0;
    std::uint32_t m_bindTableHash = 0;
    char m_modelPath[kFixModelPathCapacity + 2] = {};
    char m_texturePath[kFixModelPathCapacity + 2] = {};
    CDisplayset* m_displayset = nullptr;
    qhgl::CModelData* m_model = nullptr;
    CObject* m_textures = nullptr;
    CObjectEntry* m_bindTable = nullptr;

private:
    CDisplayset* Fail(CWorkerContext* context, CEngine* engine);
};

class CFilePathFixModelTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "ZevraFilePathBasedFixModel"; }
    std::uint32_t GetTypeHash() const override { return kFilePathFixModelKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kDisplaysetFactoryCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
};

ResultWord RegisterFilePathFixModelKind(CEngine* engine);

} // namespace wexo::impl_qhgl
