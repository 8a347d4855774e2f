// The "Frame" and "Parallel" parameter kinds: contents from the object's stored values, complete at creation.
#include "engine/framework/param_kinds.h"

#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"

namespace wexo {

namespace {

std::uint32_t CopyDescriptors(const S_PROPERTY_DESCRIPTOR* table, std::uint32_t size,
                              S_PROPERTY_DESCRIPTOR* out, std::uint32_t count, std::uint32_t first) {
    std::uint32_t n = 0;
    for (std::uint32_t i = first; n < count && i < size; ++i) {
        out[n++] = table[i];
    }
    return n;
}

template <class Contents> Contents* AllocateContents(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(Contents), &kFrameworkTag);
    return memory != nullptr ? new (memory) Contents{} : nullptr;
}

void FreeContents(CEngine* engine, CObject* object) {
    if (object->m_instance != nullptr) {
        engine->GetObjectAllocator()->Free(object->m_instance);
    }
    object->m_instance = nullptr;
}

const S_PROPERTY_DESCRIPTOR kFrameProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("FramePerSecond"), "FramePerSecond", 0},
};

const S_PROPERTY_DESCRIPTOR kParallelProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("ParallelUnitNum"), "ParallelUnitNum", 0},
    {MakePropertyTypeCode(E_PROPERTY_S32, 1), TypeHash("ParallelType"), "ParallelType", 0},
};

} // namespace

std::uint32_t CFrameParamTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                       std::uint32_t first) const {
    return CopyDescriptors(kFrameProperties, 1, out, count, first);
}

ResultWord CFrameParamTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                       const CParameterList* list) {
    auto* contents = AllocateContents<S_FRAME_PARAM_CONTENTS>(engine);
    if (contents == nullptr) {
        return MakeResult(false);
    }
    void* destinations[] = {&contents->framePerSecond};
    const std::uint32_t sizes[] = {sizeof(contents->framePerSecond)};
    CopyPropertyValues(this, destinations, sizes, 1, list);
    object->m_instance = contents;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CFrameParamTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    FreeContents(engine, object);
}

std::uint32_t CParallelParamTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                          std::uint32_t first) const {
    return CopyDescriptors(kParallelProperties, 2, out, count, first);
}

ResultWord CParallelParamTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                          const CParameterList* list) {
    auto* contents = AllocateContents<S_PARALLEL_PARAM_CONTENTS>(engine);
    if (contents == nullptr) {
        return MakeResult(false);
    }
    void* destinations[] = {&contents->parallelUnitNum, &contents->parallelType};
    const std::uint32_t sizes[] = {4, 4};
    CopyPropertyValues(this, destinations, sizes, 2, list);
    object->m_instance = contents;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CParallelParamTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    FreeContents(engine, object);
}

} // namespace wexo
