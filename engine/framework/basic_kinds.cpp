// Array and Stack contents and the raw binary-file resource.
#include "engine/framework/basic_kinds.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/framework/engine.h"

namespace wexo {

ResultWord CArrayTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object, const CParameterList*) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CListContainer), &kFrameworkTag);
    if (memory == nullptr) {
        return MakeResult(false);
    }
    object->m_instance = new (memory) CListContainer(engine->GetObjectAllocator());
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CArrayTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* list = static_cast<CListContainer*>(object->m_instance);
    if (list != nullptr) {
        list->Clear(context, engine);
        list->~CListContainer();
        engine->GetObjectAllocator()->Free(list);
    }
    object->m_instance = nullptr;
}

ResultWord CStackTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object, const CParameterList*) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CObjectStack), &kFrameworkTag);
    if (memory == nullptr) {
        return MakeResult(false);
    }
    object->m_instance = new (memory) CObjectStack(engine->GetObjectAllocator());
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CStackTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* stack = static_cast<CObjectStack*>(object->m_instance);
    if (stack != nullptr) {
        while (stack->GetCount() != 0) {
            stack->Pop(context, engine);
        }
        stack->~CObjectStack();
        engine->GetObjectAllocator()->Free(stack);
    }
    object->m_instance = nullptr;
}

const std::uint8_t* GetResourceData(const S_RAW_RESOURCE* resource) {
    return resource != nullptr ? resource->data : nullptr;
}

void* CBinaryFileTypeInfo::CreateResource(CEngine& engine, qhgl::IInputStream* stream) {
    if (stream == nullptr) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (std::uint64_t got; (got = stream->Read(chunk, 0, sizeof(chunk))) != 0;) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    auto* block = static_cast<std::uint8_t*>(engine.GetObjectAllocator()->AllocateAligned(
        sizeof(S_RAW_RESOURCE) + bytes.size(), 16, &kFrameworkTag));
    if (block == nullptr) {
        return nullptr;
    }
    auto* resource = reinterpret_cast<S_RAW_RESOURCE*>(block);
    if (!bytes.empty()) {
        std::memcpy(block + sizeof(S_RAW_RESOURCE), bytes.data(), bytes.size());
    }
    resource->data = block + sizeof(S_RAW_RESOURCE);
    resource->size = bytes.size();
    return resource;
}

void CBinaryFileTypeInfo::ReleaseResource(CEngine& engine, void* resource) {
    engine.GetObjectAllocator()->Free(resource);
}

} // namespace wexo
