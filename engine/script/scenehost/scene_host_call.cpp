// The scene host-function frame: engine and worker of the call, object arguments, named objects, results.
#include "engine/script/scenehost/scene_host_call.h"

#include "engine/script/host/object_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/tasknodes/task_node.h"
#include "engine/script/vm/host_call_context.h"

namespace wexo::impl_qhgl::script {

bool IsExactly(const ITypeInfo* info, std::uint32_t kindHash) {
    return info != nullptr && info->GetTypeHash() == kindHash;
}

bool PassesKindTest(const CObject* object, const CEngine* engine, std::uint32_t kindHash, E_KIND_TEST test) {
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    const ITypeInfo* info = object->m_typeInfo;
    switch (test) {
    case E_KIND_TEST::ANY:
        return true;
    case E_KIND_TEST::KIND_OF:
        return info != nullptr && IsNodeKindOf(info, engine, kindHash);
    case E_KIND_TEST::KIND_OR_EXACTLY:
        return info != nullptr && IsKindOrExactly(info, engine, kindHash);
    case E_KIND_TEST::EXACTLY:
        return IsExactly(info, kindHash);
    }
    return false;
}

CEngine* CSceneHostCall::Engine() const {
    const S_SCRIPT_CALL_ARENA* arena = Arena();
    return arena != nullptr ? arena->m_engine : nullptr;
}

CWorkerContext* CSceneHostCall::Worker() const {
    const S_SCRIPT_CALL_ARENA* arena = Arena();
    return arena != nullptr ? static_cast<CWorkerContext*>(arena->m_userData) : nullptr;
}

CObject* CSceneHostCall::Object(int k, std::uint32_t kindHash, E_KIND_TEST test) const {
    if (!Ok() || Arena() == nullptr) {
        return nullptr;
    }
    // The element index is read from the slot after the handle; either of another kind reads as 0.
    CObject* object = base::internal::ResolveObject(Context(), Integer(k), Integer(k + 1));
    return PassesKindTest(object, Engine(), kindHash, test) ? object : nullptr;
}

CObject* CSceneHostCall::ObjectAt(std::int32_t handle, std::int32_t index, std::uint32_t kindHash,
                                  E_KIND_TEST test) const {
    if (!Ok() || Arena() == nullptr) {
        return nullptr;
    }
    CObject* object = base::internal::ResolveObject(Context(), handle, index);
    return PassesKindTest(object, Engine(), kindHash, test) ? object : nullptr;
}

std::uint16_t CSceneHostCall::Push(std::int32_t value) const {
    return Context()->PushInteger(value) ? 1 : 0;
}

std::uint16_t CSceneHostCall::Push(float value) const {
    return Context()->PushDecimal(value) ? 1 : 0;
}

std::uint16_t CSceneHostCall::Push(bool value) const {
    return Context()->PushBoolean(value) ? 1 : 0;
}

CNamedSceneObject::CNamedSceneObject(const CSceneHostCall& call, std::uint32_t nameHash,
                                     std::uint32_t kindHash, E_KIND_TEST test)
    : m_engine(call.Engine()), m_worker(call.Worker()) {
    if (nameHash == 0 || m_engine == nullptr) {
        return;
    }
    m_reference = m_engine->FindObjectByNameHash(m_worker, nameHash);
    m_found = m_reference != nullptr ? CObjectReference::Get(m_reference) : nullptr;
    m_object = PassesKindTest(m_found, m_engine, kindHash, test) ? m_found : nullptr;
}

CNamedSceneObject::~CNamedSceneObject() {
    if (m_reference != nullptr) {
        CObjectReference::Release(m_reference, m_worker, m_engine);
    }
}

} // namespace wexo::impl_qhgl::script
