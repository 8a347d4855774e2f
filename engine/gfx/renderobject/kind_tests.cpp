// Kind tests along the base kinds.
#include "engine/gfx/renderobject/kind_tests.h"

#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

namespace {

// Registered kinds form a tree; the depth bound only guards against a malformed table that loops.
constexpr int kMaxKindDepth = 64;

bool Derives(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash, int depth) {
    if (info == nullptr || depth > kMaxKindDepth) {
        return false;
    }
    const std::uint32_t bases = info->GetParentCount();
    for (std::uint32_t i = 0; i < bases; ++i) {
        const std::uint32_t base = info->GetParentTypeHash(i);
        if (base == typeHash) {
            return true;
        }
        const ITypeInfo* baseInfo = engine != nullptr ? engine->FindTypeInfo(base) : nullptr;
        if (baseInfo != nullptr && Derives(baseInfo, engine, typeHash, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DerivesFromKind(const ITypeInfo* info, const CEngine* engine, std::uint32_t typeHash) {
    return Derives(info, engine, typeHash, 0);
}

bool IsExactlyKind(const ITypeInfo* info, std::uint32_t typeHash) {
    return info != nullptr && info->GetTypeHash() == typeHash;
}

} // namespace wexo::impl_qhgl
