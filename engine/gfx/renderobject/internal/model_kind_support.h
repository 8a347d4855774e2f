// Helpers the model kinds share: held objects taken by name, the render value a held object's payload
// holds, the build of a held object, and the textures object with its fallback.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/renderobject/model_displayset.h"
#include "engine/gfx/renderobject/parameter_binding_table.h"
#include "engine/gfx/shader_state/render_resource.h"

namespace wexo::impl_qhgl {

// A strong reference on the object named `nameHash`, or null (the lookup reference is always dropped).
inline CObject* TakeObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, context, engine);
    }
    return object;
}

// The render value a render-state or shader object's payload holds.
inline S_RENDER_RESOURCE* HeldValue(const CObject* object) {
    const auto* holder =
        object != nullptr ? static_cast<const CRenderResourceHolder*>(object->m_instance) : nullptr;
    return holder != nullptr ? holder->m_resource : nullptr;
}

// Builds `object`; false while it is not finished; `*failed` when it finished without an instance.
inline bool BuildHeld(CWorkerContext* context, CEngine* engine, CObject* object, bool* failed) {
    if (object == nullptr) {
        return true;
    }
    if (!IsSuccess(object->Build(context, engine))) {
        return false;
    }
    if (object->m_instance == nullptr) {
        *failed = true;
        return false;
    }
    return true;
}

// The textures object named `nameHash` when it is of kind "Textures" (or derives from it), else the default
// textures object; null when neither exists.
inline CObject* TakeTextures(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    CObject* textures = TakeObject(context, engine, nameHash);
    if (textures != nullptr && !IsOrIsKindOf(textures->m_typeInfo, engine, kTexturesKindHash)) {
        if (textures->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(textures->m_heldReference, context, engine);
        } else {
            textures->Release(context, engine);
        }
        textures = nullptr;
    }
    return textures != nullptr ? textures : TakeObject(context, engine, kDefaultTexturesNameHash);
}

// The parameter binding tables of a draw entry from the binding description the model data gives it;
// `*coeffs` tells whether a binding is named "coeffs".
inline S_RENDER_RESOURCE* MakeDescribedBindings(CRenderer* renderer, CEngine* engine, CWorkerContext* context,
                                                const S_RENDER_RESOURCE* shaderList,
                                                const S_MODEL_BINDING_DESCRIPTION* description,
                                                bool* coeffs) {
    constexpr std::uint32_t kCoeffsHash = 0x7747E11Au;
    std::vector<S_BINDING_PARAMETER> parameters(description->count);
    for (std::uint32_t i = 0; i < description->count; ++i) {
        const S_MODEL_BINDING& binding = description->bindings[i];
        parameters[i] = {binding.name, binding.elementKind, binding.elementCount, binding.indexHint,
                         binding.data};
        *coeffs = *coeffs || (binding.name != nullptr && qhgl::ComputeNameHash(binding.name) == kCoeffsHash);
    }
    return MakeParameterBindingTable(renderer, engine, context, shaderList, parameters);
}

} // namespace wexo::impl_qhgl
