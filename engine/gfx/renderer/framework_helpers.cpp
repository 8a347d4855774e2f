// Framework helpers kept with the renderer.
#include "engine/gfx/renderer/framework_helpers.h"

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/wait.h"

namespace wexo::impl_qhgl {

CObject* AcquireEngineObjectByHash(CEngine* engine, CWorkerContext* context, std::uint32_t nameHash) {
    if (engine == nullptr) {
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

void ReleaseRootObjectRetrying(CEngine* engine, CWorkerContext* context) {
    if (engine == nullptr) {
        return;
    }
    while ((engine->ReleaseRootObject(context) & 0xFFu) == 0) {
        HelpOrYield(context);
    }
}

} // namespace wexo::impl_qhgl
