// Host functions announced to the framework as type infos, the script kinds' type hashes, and the kind
// checks that walk ancestor lists.
#pragma once

#include "engine/framework/type_info.h"
#include "engine/script/host/host_function_signature.h"
#include "engine/script/vm/cell.h"

namespace wexo {

// Type paths of the script kinds and categories (registered under the name hash of their path).
inline constexpr uint32_t kScriptCategoryHash = TypeHash("TypeInfo::Object::Script");
inline constexpr uint32_t kBehaviorCategoryHash = TypeHash("TypeInfo::Object::Behavior");
inline constexpr uint32_t kTimelineCategoryHash = TypeHash("TypeInfo::Object::Timeline");
inline constexpr uint32_t kCodeKindHash = TypeHash("TypeInfo::Object::Script::Code");
inline constexpr uint32_t kScriptKindHash = TypeHash("TypeInfo::Object::Timeline::Script");
inline constexpr uint32_t kHostFunctionCategoryHash = TypeHash("TypeInfo::Object::Script::HostFunction");
inline constexpr uint32_t kChainCategoryHash = TypeHash("TypeInfo::Object::3D::Placeable::Chain");
inline constexpr uint32_t kVideoKindHash = TypeHash("TypeInfo::Object::Video");
static_assert(kCodeKindHash == 0xE0D88E3Fu);

namespace internal {

class CScriptHostFunctionDefinitionTypeInfo : public ITypeInfo {
public:
    CScriptHostFunctionDefinitionTypeInfo(const S_HOST_FUNCTION_SIGNATURE& signature,
                                          zop::HostFunction callback, const char* description);

    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return kHostFunctionCategoryHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kHostFunctionCategoryHash : 0;
    }
    const char* GetDescription() const override { return m_description; }
    bool IsNullType() const override { return true; }

    const char* m_name;
    const char* m_signature;
    uint32_t m_nameHash;
    zop::HostFunction m_callback;
    uint64_t m_reserved = 0;
    const char* m_description;
    int32_t m_index = -1;
};

} // namespace internal

// One class per host function: its type hash is the hash it is registered under.
template <uint32_t NameHash>
class CScriptHostFunctionNullTypeInfo final : public internal::CScriptHostFunctionDefinitionTypeInfo {
public:
    using CScriptHostFunctionDefinitionTypeInfo::CScriptHostFunctionDefinitionTypeInfo;
    std::uint32_t GetTypeHash() const override { return NameHash; }
};

// Binds a definition's callback into an owning context's machine by the definition's name and hash; a
// definition without a callback binds nothing and succeeds.
bool BindHostFunctionDefinition(const internal::CScriptHostFunctionDefinitionTypeInfo* definition,
                                zop::CHostCallContext* owner);

// Kind checks over ancestor lists (an ancestor the engine does not know ends its branch with false).
bool IsDerivedFromChain(const ITypeInfo* info, const CEngine* engine);
bool IsDerivedFromVideo(const ITypeInfo* info, const CEngine* engine);
bool IsVideo(const ITypeInfo* info);
bool IsOrIsDerivedFromVideo(const ITypeInfo* info, const CEngine* engine);

} // namespace wexo
