// The post-effect parameter kinds ("PostEffect", "PostEffect3LensPreset", "PostEffect3Localized",
// "PostEffect3Lut", "RadialBlurParams", "DOFParams"), their object bodies, the framework's four post-effect
// functors and the post-effect parameter context views and passes hold.
#pragma once

#include <cstdint>

#include "engine/core/resource.h"
#include "engine/framework/result.h"
#include "engine/framework/type_info.h"
#include "engine/scene/camera/group_key_map.h"
#include "engine/scene/camera/lens.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kParamCategoryHash = TypeHash("TypeInfo::Object::Param");
static_assert(kParamCategoryHash == 0x0A0F16BAu);
inline constexpr std::uint32_t kPostEffectParamHash = 0x33429E29u;
inline constexpr std::uint32_t kPostEffect3LensPresetHash = 0x162FB139u;
inline constexpr std::uint32_t kPostEffect3LocalizedHash = 0xA23B0361u;
inline constexpr std::uint32_t kPostEffect3LutHash = 0x593A65D1u;
inline constexpr std::uint32_t kRadialBlurParamsHash = 0x8A69EF4Eu;
inline constexpr std::uint32_t kDOFParamsHash = 0xEE6867BBu;

// ---- Object bodies (the post-effect layer's creations build them) ----

class CDOFParamsObject {
public:
    virtual ~CDOFParamsObject() { m_table = CSortedKeyTable{}; }
    CSortedKeyTable m_table;
};

class CRadialBlurParamsObject {
public:
    virtual ~CRadialBlurParamsObject() { m_table = CSortedKeyTable{}; }
    CSortedKeyTable m_table;
};

class CPostEffect3LocalizedObject {
public:
    CPostEffect3LocalizedObject(CObject* referenced, void* entries, std::uint32_t count)
        : m_referenced(referenced), m_entries(entries), m_entryCount(count) {}
    virtual ~CPostEffect3LocalizedObject() = default;
    CObject* m_referenced;
    void* m_entries;
    std::uint32_t m_entryCount;
};

class CPostEffect3LutObject {
public:
    CPostEffect3LutObject(std::uint32_t count, CObject** objects) : m_count(count), m_objects(objects) {}
    virtual ~CPostEffect3LutObject() = default;
    std::uint32_t m_count;
    CObject** m_objects;
};

class CPostEffect3LensPresetObject {
public:
    CPostEffect3LensPresetObject() = default;
    explicit CPostEffect3LensPresetObject(const void* preset) : m_preset(preset) {}
    virtual ~CPostEffect3LensPresetObject() = default;
    // The lens data the preset carries, or null. The preset data is laid out by the post-effect layer,
    // which answers this for the bodies it makes; a plain body carries none.
    virtual const S_LENS_DATA* GetLensData() const { return nullptr; }
    const void* m_preset = nullptr;
};

// The lens data of the "PostEffect3LensPreset" object a camera holds, or null when the object, its body or
// its lens data is absent.
const S_LENS_DATA* GetLensPresetLensData(const CObject* lensPreset);

// ---- Functors ----

// Drops the reference a holder keeps and clears the holder.
void ReleaseHeldResource(qhgl::CResource*& held);

// The part every post-effect functor starts with.
class CPostEffectFunctorBase : public qhgl::CResource {
public:
    ~CPostEffectFunctorBase() override { ReleaseHeldResource(m_held); }
    // Functors live in storage their factory was given: destruction does not free it.
    void DeleteThis() override { this->~CPostEffectFunctorBase(); }

    qhgl::CResource* m_held = nullptr;
    std::int32_t m_limits[2] = {2147483647, 2147483647};
    std::int32_t m_index = -1;
};

class CPostEffectFunctorDOFMergeForWexo final : public CPostEffectFunctorBase {
public:
    ~CPostEffectFunctorDOFMergeForWexo() override;
    std::uint32_t m_word = 0;
    qhgl::CResource* m_resources[2] = {};
};

class CPostEffectFunctorRenderDistantDOFForWexo final : public CPostEffectFunctorBase {};

class CPostEffectFunctorRenderHexDOFForWexo final : public CPostEffectFunctorBase {
public:
    ~CPostEffectFunctorRenderHexDOFForWexo() override;
    qhgl::CResource* m_first[8] = {};
    qhgl::CResource* m_second[8] = {};
    std::uint32_t m_word0 = 0;
    float m_scale = 1.0f;
    std::uint32_t m_words[3] = {};
};

class CPostEffectFunctorRenderStarForWexo final : public CPostEffectFunctorBase {
public:
    ~CPostEffectFunctorRenderStarForWexo() override;
    qhgl::CResource* m_first[8] = {};
    qhgl::CResource* m_second[8] = {};
    std::int32_t m_counts[2] = {4, 4};
    float m_values[3] = {1.0f, 0.95f, 25.0f};
    std::uint64_t m_wide = 0;
};

// ---- Parameter context ----

class CPostEffectParameterContext {
public:
    // The values the post-effect shaders read; laid out by the post-effect layer.
    static constexpr std::uint32_t kParameterBytes = 1024;

    CPostEffectParameterContext() = default;
    virtual ~CPostEffectParameterContext();

    std::uint64_t m_word; // not set by construction: the post-effect layer's initialisation writes it
    alignas(16) std::uint8_t m_parameters[kParameterBytes] = {};
    std::uint64_t m_setUpValue = 0;
    void* m_setUpObject = nullptr;
    void* m_parameterSink = nullptr;
    void* m_allocator = nullptr;
    qhgl::CResource* m_constantBuffer = nullptr;
    std::uint64_t m_words[4] = {};
};

// ---- Type infos ----

// A parameter kind under the "Param" category. What its creation fills in belongs to the post-effect layer,
// which is not built: until that layer supplies it, creation answers no instance, so no object of these kinds
// comes into being.
class CPostEffectParamTypeInfoBase : public IObjectTypeInfo {
public:
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kParamCategoryHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

// Each registrar builds its kind's static type info on first call and registers it under the kind's hash.

class CPostEffectObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "PostEffect"; }
    std::uint32_t GetTypeHash() const override { return kPostEffectParamHash; }
};

class CPostEffect3LensPresetObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "PostEffect3LensPreset"; }
    std::uint32_t GetTypeHash() const override { return kPostEffect3LensPresetHash; }
};

class CPostEffect3LocalizedObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "PostEffect3Localized"; }
    std::uint32_t GetTypeHash() const override { return kPostEffect3LocalizedHash; }
};

class CPostEffect3LutObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "PostEffect3Lut"; }
    std::uint32_t GetTypeHash() const override { return kPostEffect3LutHash; }
};

class CRadialBlurParamsObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "RadialBlurParams"; }
    std::uint32_t GetTypeHash() const override { return kRadialBlurParamsHash; }
};

class CDOFParamsObjectTypeInfo final : public CPostEffectParamTypeInfoBase {
public:
    static ResultWord Register(CEngine* engine);
    const char* GetKindName() const override { return "DOFParams"; }
    std::uint32_t GetTypeHash() const override { return kDOFParamsHash; }
};

// ---- Registration (the application's registration list calls these) ----

inline ResultWord RegisterPostEffectParamKind(CEngine* engine) {
    return CPostEffectObjectTypeInfo::Register(engine);
}
inline ResultWord RegisterPostEffect3LensPresetKind(CEngine* engine) {
    return CPostEffect3LensPresetObjectTypeInfo::Register(engine);
}
inline ResultWord RegisterPostEffect3LocalizedKind(CEngine* engine) {
    return CPostEffect3LocalizedObjectTypeInfo::Register(engine);
}
inline ResultWord RegisterPostEffect3LutKind(CEngine* engine) {
    return CPostEffect3LutObjectTypeInfo::Register(engine);
}
inline ResultWord RegisterRadialBlurParamsKind(CEngine* engine) {
    return CRadialBlurParamsObjectTypeInfo::Register(engine);
}
inline ResultWord RegisterDOFParamsKind(CEngine* engine) {
    return CDOFParamsObjectTypeInfo::Register(engine);
}

} // namespace wexo::impl_qhgl
