// The "ViewParam" kind: the culling and sorting parameters of one view, held in a small block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kViewParamTypeHash = 0xB5EA88F0u;
inline constexpr std::uint32_t kSortMethodLength = 15;
// A sort-method position of this value or above is empty.
inline constexpr std::uint8_t kSortKeyNone = 15;

struct S_VIEW_PARAM {
    float DetailCullingRef;
    std::uint32_t MaxLightNum;
    std::uint32_t ParallelSortLightUnitNum;
    std::uint32_t ParallelSortPrimitiveUnitNum;
    std::uint8_t OpaquePrimitiveSortMethod[kSortMethodLength];
    std::uint8_t AlphaPrimitiveSortMethod[kSortMethodLength];
    std::uint8_t ShadowPrimitiveSortMethod[kSortMethodLength];
};
static_assert(offsetof(S_VIEW_PARAM, AlphaPrimitiveSortMethod) == 31);

// The block a newly created ViewParam starts from.
S_VIEW_PARAM MakeDefaultViewParam();

// The sort keys of a method in priority order (empty positions dropped); answers their number.
std::uint32_t GetSortKeyChain(const std::uint8_t (&method)[kSortMethodLength],
                              std::uint8_t (&keys)[kSortMethodLength]);
// Primitives per unit of parallel primitive sorting: never below 2.
inline std::uint32_t GetPrimitiveSortUnit(const S_VIEW_PARAM& param) {
    return param.ParallelSortPrimitiveUnitNum < 2 ? 2u : param.ParallelSortPrimitiveUnitNum;
}

class CViewParamObjectTypeInfo final : public IObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "ViewParam"; }
    std::uint32_t GetTypeHash() const override { return kViewParamTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                std::uint32_t first) const override;
};

} // namespace wexo::impl_qhgl
