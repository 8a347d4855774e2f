// Screen-layout render jobs and the pool of layout render contexts.
#include "engine/gfx/view/screen_layout_jobs.h"

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/gfx/view/render_object_registration.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<LayoutRenderContextFactory> g_factory{nullptr};

void DrawLayoutItem(void* item, void* context) {
    static_cast<ILayoutRenderContext*>(context)->DrawItem(item);
}

} // namespace

void SetLayoutRenderContextFactory(LayoutRenderContextFactory factory) {
    g_factory.store(factory, std::memory_order_release);
}

S_LAYOUT_CONTEXT_NODE* CLayoutRenderContextPool::Acquire(CEngine* engine, const std::uint32_t sizes[4]) {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    S_LAYOUT_CONTEXT_NODE* node = m_free;
    if (node != nullptr) {
        m_free = node->next;
    } else if (LayoutRenderContextFactory factory = g_factory.load(std::memory_order_acquire);
               factory != nullptr && engine != nullptr) {
        ILayoutRenderContext* context = factory(engine, sizes);
        if (context != nullptr) {
            node = static_cast<S_LAYOUT_CONTEXT_NODE*>(
                engine->GetObjectAllocator()->Allocate(sizeof(S_LAYOUT_CONTEXT_NODE), &kViewAllocationTag));
            if (node != nullptr) {
                *node = S_LAYOUT_CONTEXT_NODE{context, m_created};
                m_created = node;
            }
        }
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    return node;
}

void CLayoutRenderContextPool::ReleaseAll(CEngine* engine) {
    S_LAYOUT_CONTEXT_NODE* node = m_created;
    m_created = m_free = nullptr;
    while (node != nullptr) {
        S_LAYOUT_CONTEXT_NODE* next = node->next;
        engine->GetObjectAllocator()->Free(node);
        node = next;
    }
}

std::uint32_t RenderScreenLayoutJobs(CViewFrame* frame, CEngine* engine, CLayoutRenderContextPool& pool,
                                     const std::uint32_t sizes[4], bool multithreaded) {
    if (frame == nullptr) {
        return 0;
    }
    std::uint32_t drawn = 0;
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::uint8_t*& chain = frame->m_screenLayoutChains[i];
        if (chain == nullptr) {
            continue;
        }
        // The chains are drawn on the calling thread: the process-wide switch for parallel jobs is off.
        S_LAYOUT_CONTEXT_NODE* node = pool.Acquire(engine, sizes);
        if (node != nullptr && node->context->BeginPass(i)) {
            ProcessObjectChain(chain, &DrawLayoutItem, node->context);
            if (i == 1) {
                node->context->Finish(multithreaded);
            }
            node->context->EndPass();
            ++drawn;
        }
        chain = nullptr;
    }
    return drawn;
}

} // namespace wexo::impl_qhgl
