// What the render-resource kinds share: their base kinds, the property tables their type infos publish,
// the render-value handle payload, the texture holder and the deferred release of holders' device objects.
#pragma once

#include <cstdint>
#include <span>

#include "engine/framework/indexed_type_info.h"
#include "engine/framework/result.h"
#include "engine/gfx/device/texture_holder.h"
#include "engine/gfx/shader_state/render_resource.h"

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

class CRenderer;

inline constexpr std::uint32_t kRenderKindHash = TypeHash("TypeInfo::Object::Render");
inline constexpr std::uint32_t kStateKindHash = TypeHash("TypeInfo::Object::Render::State");
inline constexpr std::uint32_t kTextureKindHash = TypeHash("TypeInfo::Object::Render::Texture");
inline constexpr std::uint32_t kRenderTargetKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget");
static_assert(kRenderKindHash == 0xCDAA4E3Du && kStateKindHash == 0x772ED4ECu);
static_assert(kTextureKindHash == 0xB672FAA2u && kRenderTargetKindHash == 0x5058FD9Bu);

// Property type codes: element kind in bits 24-27, count in bits 0-23 (0: a variable-length array).
inline constexpr std::uint32_t kByteProperty = 0x1000001u;
inline constexpr std::uint32_t kThreeBytesProperty = 0x1000003u;
inline constexpr std::uint32_t kIntProperty = 0x4000001u;
inline constexpr std::uint32_t kHashProperty = 0x5000001u;
inline constexpr std::uint32_t kFloatProperty = 0x8000001u;
inline constexpr std::uint32_t kFloat3Property = 0x8000003u;
inline constexpr std::uint32_t kFloat4Property = 0x8000004u;
inline constexpr std::uint32_t kByteArrayProperty = 0x1000000u;

struct SResourceProperty {
    const char* name;
    std::uint32_t typeCode;
};

// The payload of the kinds that hold one interned render value: the value's one reference of the table
// entry keeps the device object alive however the framework object is released.
class CRenderValueHandle {
public:
    virtual ~CRenderValueHandle() { m_value = nullptr; }

    // Interns `key` in the engine's renderer and keeps the entry; low byte 1 when a value was obtained.
    ResultWord Acquire(CWorkerContext* context, CEngine* engine, const S_RENDER_RESOURCE_VALUE& key);
    S_RENDER_RESOURCE* GetValue() const { return m_value; }
    // Releases the value, destroys the handle and frees it through the engine's object allocator; nothing
    // for a null handle.
    static void Release(CEngine* engine, CWorkerContext* context, CRenderValueHandle* handle);

    S_RENDER_RESOURCE* m_value = nullptr;
};

// The same with one data word its owner stores before the acquisition.
class CRenderValueHandleEx : public CRenderValueHandle {
public:
    ResultWord Acquire(CWorkerContext* context, CEngine* engine, const S_RENDER_RESOURCE_VALUE& key,
                       std::uint64_t data) {
        m_data = data;
        return CRenderValueHandle::Acquire(context, engine, key);
    }
    std::uint64_t m_data = 0;
};

// The sampling record of a device texture of any shape (plane, cube or volume); null for other objects.
qhgl::S_TEXTURE* DeviceTextureRecord(qhgl::CResource* texture);

// Hands every device object of the holder to the renderer's deferred release (released in place when
// there is no renderer).
void QueueTextureDeviceObjects(CTextureResource* holder, CRenderer* renderer);

// The renderer installed on the engine, or null.
CRenderer* GetEngineRenderer(const CEngine* engine);

// Type-info frame of a render-resource kind: name, type hash, base kinds and property table; no parameter
// block.
class CRenderResourceTypeInfo : public CIndexedObjectTypeInfo {
public:
    CRenderResourceTypeInfo(const char* name, std::uint32_t typeHash, std::span<const std::uint32_t> bases,
                            std::span<const SResourceProperty> properties)
        : m_name(name), m_typeHash(typeHash), m_bases(bases), m_properties(properties) {}

    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_typeHash; }
    std::uint32_t GetParentCount() const override { return std::uint32_t(m_bases.size()); }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index < m_bases.size() ? m_bases[index] : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR*, std::uint32_t,
                                                std::uint32_t) const override {
        return 0;
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    // Kinds without a staged build are complete at creation.
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t*, bool*) override {
        return MakeResult(true);
    }
    std::span<const SResourceProperty> Properties() const { return m_properties; }

protected:
    // Reads the kind's properties into `destinations` (sizes per property); a value given with another type
    // code keeps the preset default.
    void ReadProperties(const CParameterList* list, void* const* destinations,
                        const std::uint32_t* sizes) const;
    // The failure path of a creation: no instance, an empty reference list, low byte 0.
    static ResultWord FailCreation(CEngine* engine, CObject* object);
    // Stores the payload, marks the build steps in `closedSteps` done and answers success.
    static ResultWord CompleteCreation(CObject* object, void* payload, std::uint32_t closedSteps = 0xFFu);
    // Release of a texture holder payload: its device objects to deferred release, the holder destroyed and
    // freed, the instance and the reference list cleared.
    static void ReleaseTextureHolder(CEngine* engine, CObject* object);

private:
    const char* m_name;
    std::uint32_t m_typeHash;
    std::span<const std::uint32_t> m_bases;
    std::span<const SResourceProperty> m_properties;
};

} // namespace wexo::impl_qhgl
