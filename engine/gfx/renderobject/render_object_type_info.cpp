// The render object type-info frame.
#include "engine/gfx/renderobject/render_object_type_info.h"

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderobject/displayset.h"

namespace wexo::impl_qhgl {

namespace {

// The shared empty text the descriptors point at.
constexpr std::uint8_t kEmptyText[8] = {};

} // namespace

std::uint32_t CRenderObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                         std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < m_properties.size(); ++i) {
        const SRenderObjectProperty& property = m_properties[i];
        out[written++] = S_PROPERTY_DESCRIPTOR{property.typeCode, qhgl::ComputeNameHash(property.name),
                                               property.name, reinterpret_cast<std::uint64_t>(kEmptyText)};
    }
    return written;
}

void CRenderObjectTypeInfo::PresetOpenSteps(CObject* object) const {
    object->PresetBuildSteps(ClosedBuildStepMask(m_kind.openBuildSteps));
}

ResultWord CRenderObjectTypeInfo::FailCreation(CEngine* engine, CObject* object) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

void CRenderObjectTypeInfo::ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject* held) {
    if (held == nullptr) {
        return;
    }
    if (held->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(held->m_heldReference, context, engine);
    } else {
        held->Release(context, engine);
    }
}

} // namespace wexo::impl_qhgl
