// Host functions announced to the framework as type infos, and the ancestor-list kind checks.
#include "engine/script/host/host_function_type_info.h"

#include "engine/framework/engine.h"
#include "engine/script/vm/host_call_context.h"

namespace wexo {

namespace internal {

CScriptHostFunctionDefinitionTypeInfo::CScriptHostFunctionDefinitionTypeInfo(
    const S_HOST_FUNCTION_SIGNATURE& signature, zop::HostFunction callback, const char* description)
    : m_name(signature.m_name), m_signature(signature.m_signature), m_nameHash(signature.m_nameHash),
      m_callback(callback), m_description(description != nullptr ? description : "") {}

} // namespace internal

bool BindHostFunctionDefinition(const internal::CScriptHostFunctionDefinitionTypeInfo* definition,
                                zop::CHostCallContext* owner) {
    if (definition == nullptr) {
        return false;
    }
    if (definition->m_callback == nullptr) {
        return true;
    }
    return owner != nullptr &&
           owner->BindHostFunction(definition->m_callback, definition->m_name, definition->m_nameHash);
}

namespace {

// Ancestor lists may in principle form a cycle through bad registrations; the walk is bounded.
bool DerivesFrom(const ITypeInfo* info, const CEngine* engine, uint32_t target, int depth) {
    if (info == nullptr || depth > 64) {
        return false;
    }
    const uint32_t count = info->GetParentCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t hash = info->GetParentTypeHash(i);
        if (hash == target) {
            return true;
        }
        const ITypeInfo* parent = engine != nullptr ? engine->FindTypeInfo(hash) : nullptr;
        if (parent != nullptr && DerivesFrom(parent, engine, target, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsDerivedFromChain(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFrom(info, engine, kChainCategoryHash, 0);
}

bool IsDerivedFromVideo(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFrom(info, engine, kVideoKindHash, 0);
}

bool IsVideo(const ITypeInfo* info) {
    return info != nullptr && info->GetTypeHash() == kVideoKindHash;
}

bool IsOrIsDerivedFromVideo(const ITypeInfo* info, const CEngine* engine) {
    return IsDerivedFromVideo(info, engine) || IsVideo(info);
}

} // namespace wexo
