// The "ViewParam" kind: creation from parameters over the defaults, release, and the published layout.
#include "engine/gfx/view/view_param.h"

#include <cstring>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kSortMethodCode = 0x100000Fu;

constexpr S_PROPERTY_DESCRIPTOR kProperties[] = {
    ViewProperty(kF32x1, "DetailCullingRef"),
    ViewProperty(kU32x1, "MaxLightNum"),
    ViewProperty(kU32x1, "ParallelSortLightUnitNum"),
    ViewProperty(kU32x1, "ParallelSortPrimitiveUnitNum"),
    ViewProperty(kSortMethodCode, "OpaquePrimitiveSortMethod"),
    ViewProperty(kSortMethodCode, "AlphaPrimitiveSortMethod"),
    ViewProperty(kSortMethodCode, "ShadowPrimitiveSortMethod"),
};

// The published layout lists the two unit counts the other way round from the creation parameters.
constexpr S_PROPERTY_DESCRIPTOR kLayout[] = {
    ViewLayoutField(kF32x1, "DetailCullingRef", offsetof(S_VIEW_PARAM, DetailCullingRef)),
    ViewLayoutField(kU32x1, "MaxLightNum", offsetof(S_VIEW_PARAM, MaxLightNum)),
    ViewLayoutField(kU32x1, "ParallelSortPrimitiveUnitNum",
                    offsetof(S_VIEW_PARAM, ParallelSortPrimitiveUnitNum)),
    ViewLayoutField(kU32x1, "ParallelSortLightUnitNum", offsetof(S_VIEW_PARAM, ParallelSortLightUnitNum)),
    ViewLayoutField(kSortMethodCode, "OpaquePrimitiveSortMethod",
                    offsetof(S_VIEW_PARAM, OpaquePrimitiveSortMethod)),
    ViewLayoutField(kSortMethodCode, "AlphaPrimitiveSortMethod",
                    offsetof(S_VIEW_PARAM, AlphaPrimitiveSortMethod)),
    ViewLayoutField(kSortMethodCode, "ShadowPrimitiveSortMethod",
                    offsetof(S_VIEW_PARAM, ShadowPrimitiveSortMethod)),
};

constexpr std::uint32_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);

} // namespace

S_VIEW_PARAM MakeDefaultViewParam() {
    S_VIEW_PARAM param{};
    param.DetailCullingRef = 0.0f;
    param.MaxLightNum = 1024;
    param.ParallelSortLightUnitNum = 128;
    param.ParallelSortPrimitiveUnitNum = 128;
    std::memset(param.OpaquePrimitiveSortMethod, kSortKeyNone, kSortMethodLength);
    std::memset(param.AlphaPrimitiveSortMethod, kSortKeyNone, kSortMethodLength);
    std::memset(param.ShadowPrimitiveSortMethod, kSortKeyNone, kSortMethodLength);
    param.OpaquePrimitiveSortMethod[0] = 14;
    param.OpaquePrimitiveSortMethod[1] = 3;
    param.AlphaPrimitiveSortMethod[0] = 14;
    param.ShadowPrimitiveSortMethod[0] = 14;
    param.ShadowPrimitiveSortMethod[1] = 3;
    return param;
}

std::uint32_t GetSortKeyChain(const std::uint8_t (&method)[kSortMethodLength],
                              std::uint8_t (&keys)[kSortMethodLength]) {
    std::uint32_t count = 0;
    for (std::uint8_t code : method) {
        if (code < kSortKeyNone) {
            keys[count++] = code;
        }
    }
    return count;
}

ResultWord CViewParamObjectTypeInfo::Register(CEngine* engine) {
    static CViewParamObjectTypeInfo info;
    return engine->RegisterTypeInfo(kViewParamTypeHash, &info);
}

std::uint32_t CViewParamObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                            std::uint32_t first) const {
    return CopyDescriptors(kProperties, kPropertyCount, out, count, first);
}

std::uint32_t CViewParamObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                      std::uint32_t count,
                                                                      std::uint32_t first) const {
    return CopyDescriptors(kLayout, kPropertyCount, out, count, first);
}

std::uint32_t CViewParamObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? k3DCategoryHash : 0u;
}

ResultWord CViewParamObjectTypeInfo::Create(CWorkerContext* /*context*/, CEngine* engine, CObject* object,
                                            const CParameterList* list) {
    auto* block = static_cast<S_VIEW_PARAM*>(
        engine->GetObjectAllocator()->AllocateCleared(sizeof(S_VIEW_PARAM), &kViewAllocationTag));
    if (block == nullptr) {
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    *block = MakeDefaultViewParam();
    void* const destinations[kPropertyCount] = {
        &block->DetailCullingRef,         &block->MaxLightNum,
        &block->ParallelSortLightUnitNum, &block->ParallelSortPrimitiveUnitNum,
        block->OpaquePrimitiveSortMethod, block->AlphaPrimitiveSortMethod,
        block->ShadowPrimitiveSortMethod};
    constexpr std::uint32_t kSizes[kPropertyCount] = {4, 4, 4, 4, 15, 15, 15};
    CopyPropertyValues(this, destinations, kSizes, kPropertyCount, list);
    object->m_instance = block;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CViewParamObjectTypeInfo::ReleaseContents(CWorkerContext* /*context*/, CEngine* engine,
                                               CObject* object) {
    if (object->m_instance != nullptr) {
        engine->GetObjectAllocator()->Free(object->m_instance);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
