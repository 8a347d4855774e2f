// The renderer creator the engine start uses: it allocates the application's renderer from the engine's
// allocator (tag 0x3069) and constructs it, freeing the block again when the constructor throws.
#pragma once

#include <new>

#include "engine/core/allocator.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderer/renderer_tags.h"

namespace wexo::impl_qhgl::setup_util {

class IRendererCreator {
public:
    virtual ~IRendererCreator() = default;
    // The renderer, or null when memory runs out.
    virtual CRenderer* Create(qhgl::IMemoryAllocator* allocator, const SRendererCreateParams& params) = 0;
    // Destroys a renderer this creator made and returns its block.
    virtual void Destroy(qhgl::IMemoryAllocator* allocator, CRenderer* renderer) = 0;
};

template <class Renderer> class CRendererCreator final : public IRendererCreator {
public:
    CRenderer* Create(qhgl::IMemoryAllocator* allocator, const SRendererCreateParams& params) override {
        if (allocator == nullptr) {
            return nullptr;
        }
        void* block = allocator->Allocate(sizeof(Renderer), &kRendererAllocationTag);
        if (block == nullptr) {
            return nullptr;
        }
        try {
            return new (block) Renderer(params);
        } catch (...) {
            allocator->Free(block);
            return nullptr;
        }
    }
    void Destroy(qhgl::IMemoryAllocator* allocator, CRenderer* renderer) override {
        if (renderer == nullptr) {
            return;
        }
        renderer->~CRenderer();
        allocator->Free(renderer);
    }
};

} // namespace wexo::impl_qhgl::setup_util
