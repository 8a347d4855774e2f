// Array and Stack contents and the raw binary-file resource.
#include "engine/framework/basic_kinds.h"

#include <cstring>
#include <memory>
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
    // The stream's bytes go straight into pieces that never move, then once into the resource: two copies of
    // each byte, where a growing array copied them again at every growth.
    constexpr std::uint64_t kFirstPiece = 64 * 1024;
    constexpr std::uint64_t kPiece = 256 * 1024;
    std::vector<std::unique_ptr<std::uint8_t[]>> pieces;
    std::uint64_t size = 0;
    std::uint64_t lastFill = 0;
    std::uint64_t lastCapacity = 0;
    for (;;) {
        if (lastFill == lastCapacity) {
            lastCapacity = pieces.empty() ? kFirstPiece : kPiece;
            pieces.emplace_back(new std::uint8_t[lastCapacity]);
            lastFill = 0;
        }
        const std::uint64_t got = stream->Read(pieces.back().get(), lastFill, lastCapacity - lastFill);
        if (got == 0) {
            break;
        }
        lastFill += got;
        size += got;
    }
    auto* block = static_cast<std::uint8_t*>(
        engine.GetObjectAllocator()->AllocateAligned(sizeof(S_RAW_RESOURCE) + size, 16, &kFrameworkTag));
    if (block == nullptr) {
        return nullptr;
    }
    auto* resource = reinterpret_cast<S_RAW_RESOURCE*>(block);
    std::uint8_t* at = block + sizeof(S_RAW_RESOURCE);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::uint64_t fill = i + 1 < pieces.size() ? (i == 0 ? kFirstPiece : kPiece) : lastFill;
        if (fill != 0) {
            std::memcpy(at, pieces[i].get(), fill);
        }
        at += fill;
    }
    resource->data = block + sizeof(S_RAW_RESOURCE);
    resource->size = size;
    return resource;
}

void CBinaryFileTypeInfo::ReleaseResource(CEngine& engine, void* resource) {
    engine.GetObjectAllocator()->Free(resource);
}

} // namespace wexo
