// The screen-layout render jobs of a view frame: each of its two chains of layout draw items is handed to a
// layout render context taken from the frame context's pool, and the chains are emptied.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CViewFrame;

// A layout render context of the layout library: one pass over a chain's items. The layout library
// implements it.
class ILayoutRenderContext {
public:
    virtual bool BeginPass(std::uint32_t pass) = 0;
    virtual void DrawItem(void* item) = 0;
    // Chain 1's pass ends with the renderer's multithreading bit.
    virtual void Finish(bool multithreaded) = 0;
    virtual void EndPass() = 0;

protected:
    ~ILayoutRenderContext() = default;
};

// Creates a layout render context with the four display-list sizes; the layout library installs it. Without
// one no context is created and the chains are drawn by nobody (they are still emptied).
using LayoutRenderContextFactory = ILayoutRenderContext* (*)(CEngine* engine, const std::uint32_t sizes[4]);
void SetLayoutRenderContextFactory(LayoutRenderContextFactory factory);

struct S_LAYOUT_CONTEXT_NODE {
    ILayoutRenderContext* context;
    S_LAYOUT_CONTEXT_NODE* next;
};

// The frame context's layout render contexts: created once, handed out again after each frame.
class CLayoutRenderContextPool {
public:
    // A free node, or a new one with a new context; null when the context or node cannot be made.
    S_LAYOUT_CONTEXT_NODE* Acquire(CEngine* engine, const std::uint32_t sizes[4]);
    // Every context is free again.
    void Recycle() { m_free = m_created; }
    // Frees every node (the contexts belong to the layout library, which destroys them).
    void ReleaseAll(CEngine* engine);

    std::uint32_t m_lock = 0;
    S_LAYOUT_CONTEXT_NODE* m_created = nullptr;
    S_LAYOUT_CONTEXT_NODE* m_free = nullptr;
};

// Draws and empties both screen-layout chains of a view frame on the calling thread; answers the chains
// drawn. `multithreaded` is the renderer's multithreading bit.
std::uint32_t RenderScreenLayoutJobs(CViewFrame* frame, CEngine* engine, CLayoutRenderContextPool& pool,
                                     const std::uint32_t sizes[4], bool multithreaded);

} // namespace wexo::impl_qhgl
