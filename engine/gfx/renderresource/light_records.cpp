// Light record initialisers and the light kind tests.
#include "engine/gfx/renderresource/light_records.h"

#include <cstring>

#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

namespace {

static_assert(sizeof(SLightRangeRecord) <= kLightStateRowBytes);

// A malformed type table (a cycle) ends the walk here.
constexpr int kMaxKindDepth = 64;

bool DerivesFrom(const ITypeInfo* info, const CEngine* engine, std::uint32_t hash, int depth) {
    if (info == nullptr || depth > kMaxKindDepth) {
        return false;
    }
    for (std::uint32_t i = 0; i < info->GetParentCount(); ++i) {
        const std::uint32_t parent = info->GetParentTypeHash(i);
        if (parent == hash) {
            return true;
        }
        if (engine != nullptr && DerivesFrom(engine->FindTypeInfo(parent), engine, hash, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

void InitLightRangeRecord(SLightRangeRecord* record) {
    std::memset(record, 0, sizeof(*record));
    record->farDistance[0] = 32000.0f;
    record->farDistance[1] = 32000.0f;
}

void InitLightStateBlock(SLightStateBlock* block) {
    std::memset(block, 0, sizeof(*block));
    SLightRangeRecord range;
    InitLightRangeRecord(&range);
    std::memcpy(block->rows[kLightStateRangeRow], &range, sizeof(range));
}

void InitSevenRowRecord(SSevenRowRecord* record) {
    std::memset(record, 0, sizeof(*record));
}

void CopyLightRowBlock(void* destination, const void* source) {
    std::memmove(destination, source, 12 * 16);
}

void BuildLightStateBlock(SLightStateBlock* block, const SLightStateBlock* source) {
    InitLightStateBlock(block);
    if (source != nullptr) {
        std::memcpy(block->rows, source->rows, sizeof(block->rows));
    }
}

bool IsIESLutKind(const ITypeInfo* info) {
    return info != nullptr && info->GetTypeHash() == kIESLutTypeHash;
}

bool IsDerivedFromIESLut(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFrom(info, engine, kIESLutTypeHash, 0);
}

bool IsIESLutOrDerived(const ITypeInfo* info, const CEngine* engine) {
    return IsDerivedFromIESLut(info, engine) || IsIESLutKind(info);
}

bool IsLightProbeManagerKind(const ITypeInfo* info) {
    return info != nullptr && info->GetTypeHash() == kLightProbeManagerTypeHash;
}

bool IsDerivedFromLightProbeManager(const ITypeInfo* info, const CEngine* engine) {
    return DerivesFrom(info, engine, kLightProbeManagerTypeHash, 0);
}

bool IsLightProbeManagerOrDerived(const ITypeInfo* info, const CEngine* engine) {
    return IsDerivedFromLightProbeManager(info, engine) || IsLightProbeManagerKind(info);
}

} // namespace wexo::impl_qhgl
