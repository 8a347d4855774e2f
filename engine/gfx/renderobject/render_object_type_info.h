// The type-info frame every render object kind shares: kind name, type hash and base kind from the kind
// table, the kind's property table, no parameter block, and the release of a payload together with the
// object's reference list.
#pragma once

#include <cstdint>
#include <span>

#include "engine/framework/indexed_type_info.h"
#include "engine/framework/result.h"
#include "engine/gfx/renderobject/render_object_kinds.h"

namespace wexo::impl_qhgl {

struct SRenderObjectProperty {
    const char* name;
    std::uint32_t typeCode;
};

class CRenderObjectTypeInfo : public CIndexedObjectTypeInfo {
public:
    CRenderObjectTypeInfo(const SRenderObjectKind& kind, std::span<const SRenderObjectProperty> properties)
        : m_kind(kind), m_properties(properties) {}

    const char* GetKindName() const override { return m_kind.name; }
    std::uint32_t GetTypeHash() const override { return m_kind.typeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? m_kind.baseTypeHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR*, std::uint32_t,
                                                std::uint32_t) const override {
        return 0;
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    const SRenderObjectKind& Kind() const { return m_kind; }

protected:
    // Presets the build-step bits of the steps the kind does not need.
    void PresetOpenSteps(CObject* object) const;
    // The failure path of a creation: no instance, an empty reference list, low byte 0.
    static ResultWord FailCreation(CEngine* engine, CObject* object);
    // Drops a held object: through its held reference when it has one, else its own strong release.
    static void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject* held);

private:
    const SRenderObjectKind& m_kind;
    std::span<const SRenderObjectProperty> m_properties;
};

} // namespace wexo::impl_qhgl
