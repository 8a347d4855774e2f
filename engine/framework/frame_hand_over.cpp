// The render root and the frame hand-over: the context being filled, its commit, and the render step that
// renders the committed context with the render root's graph.
#include "engine/framework/engine.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/wait.h"

namespace wexo {

namespace {

std::uint8_t NextFrameNumber(std::uint32_t current) {
    return static_cast<std::uint8_t>(current >= 255 ? 1 : current + 1);
}

CGraphContents* GetRenderGraphContents(CEngine* engine, CObject* object) {
    if (object == nullptr || object->m_instance == nullptr ||
        !IsOrIsKindOf(object->m_typeInfo, engine, kRenderGraphHash)) {
        return nullptr;
    }
    return static_cast<CGraphContents*>(object->m_instance);
}

} // namespace

void CEngine::GiveBack(CWorkerContext* context, S_HELD_FRAME_CONTEXT* held) {
    const S_HELD_FRAME_CONTEXT taken = *held;
    *held = S_HELD_FRAME_CONTEXT{};
    if (taken.context != nullptr && taken.factory != nullptr) {
        taken.factory->ReleaseFrameContext(context, this, taken.context);
    }
    if (taken.owner != nullptr) {
        taken.owner->Release(context, this);
    }
}

bool CEngine::OpenFrameContext(CWorkerContext* context, CObject* factoryObject) {
    IFrameContextFactory* factory = m_frameContextFactory;
    // The context being filled is given back first: the factory's contexts are few.
    LockRenderRoot(context);
    S_HELD_FRAME_CONTEXT previous = m_filling;
    m_filling = S_HELD_FRAME_CONTEXT{};
    const std::uint8_t next = NextFrameNumber(m_frameNumber.load(std::memory_order_acquire));
    UnlockRenderRoot();
    GiveBack(context, &previous);
    if (factory == nullptr || factoryObject == nullptr) {
        return false;
    }
    void* frame = factory->TakeFrameContext(context, this, factoryObject, next);
    if (frame == nullptr) {
        return false;
    }
    factoryObject->AddRef();
    S_HELD_FRAME_CONTEXT opened{frame, factory, factoryObject, next};
    LockRenderRoot(context);
    previous = m_filling; // another opener since the lock was left
    m_filling = opened;
    UnlockRenderRoot();
    GiveBack(context, &previous);
    return true;
}

void CEngine::CommitFrame(CWorkerContext* context, CObject* graph) {
    if (graph != nullptr) {
        if (m_renderRoot.load(std::memory_order_acquire) == graph) {
            return;
        }
        graph->AddRef();
        while (!IsSuccess(graph->Build(context, this))) {
            HelpOrYield(context);
        }
        // The engine has no profiling switch, so the records get no markers here.
        if (CGraphContents* contents = GetRenderGraphContents(this, graph)) {
            CRenderGraph::OrderRecords(contents);
        }
    }
    LockRenderRoot(context);
    CObject* previousRoot =
        graph != nullptr ? m_renderRoot.exchange(graph, std::memory_order_acq_rel) : nullptr;
    const std::uint8_t number = NextFrameNumber(m_frameNumber.load(std::memory_order_acquire));
    m_frameNumber.store(number, std::memory_order_release);
    // A committed context the render step never took is replaced (and given back below).
    S_HELD_FRAME_CONTEXT replaced = m_committed;
    m_committed = m_filling;
    m_committed.frameNumber = number;
    m_filling = S_HELD_FRAME_CONTEXT{};
    m_commitPending = true;
    UnlockRenderRoot();
    GiveBack(context, &replaced);
    if (previousRoot != nullptr) {
        previousRoot->Release(context, this);
    }
}

CObject* CEngine::AcquireRenderRoot(CWorkerContext* context) {
    LockRenderRoot(context);
    CObject* root = m_renderRoot.load(std::memory_order_acquire);
    if (root != nullptr) {
        root->AddRef();
    }
    UnlockRenderRoot();
    return root;
}

bool CEngine::RenderFrame(S_GRAPH_RECORD* first, bool present, CWorkerContext* context) {
    LockRenderRoot(context);
    CObject* root = m_renderRoot.load(std::memory_order_acquire);
    if (root != nullptr) {
        root->AddRef();
    }
    const bool fresh = m_commitPending;
    m_commitPending = false;
    S_HELD_FRAME_CONTEXT taken = m_committed;
    m_committed = S_HELD_FRAME_CONTEXT{};
    const std::uint32_t current = m_frameNumber.load(std::memory_order_acquire);
    UnlockRenderRoot();

    bool render = true;
    if (fresh) {
        // The render step held the previous context until now. It goes back without a worker context, so
        // its factory can let the renderer release it once the device is done with its frame.
        GiveBack(nullptr, &m_rendered);
        m_rendered = taken;
    } else {
        render = m_rendered.frameNumber == current;
    }
    bool rendered = false;
    CGraphContents* graph = GetRenderGraphContents(this, root);
    if (render && graph != nullptr) {
        S_GRAPH_RECORD* start = first != nullptr ? first : graph->m_firstInOrder;
        if (auto* renderer = dynamic_cast<IRenderGraphRenderer*>(GetRenderer())) {
            if (renderer->TakeDeviceResetReport()) {
                CRenderGraph::ResetDevice(renderer, start, this);
            }
            impl_qhgl::CRenderGraphFrameContext* frame =
                m_rendered.context != nullptr && m_rendered.factory != nullptr
                    ? m_rendered.factory->PresentFrameContext(this, m_rendered.context)
                    : nullptr;
            renderer->OnFrameHook(this, m_rendered.frameNumber);
            rendered = CRenderGraph::Run(renderer, this, start, m_rendered.frameNumber, frame, present);
        } else {
            CRenderGraph::Run(graph, context, this);
            rendered = true;
        }
    }
    if (root != nullptr) {
        root->Release(context, this);
    }
    return rendered;
}

void CEngine::ReleaseFrameContexts(CWorkerContext* context) {
    LockRenderRoot(context);
    S_HELD_FRAME_CONTEXT filling = m_filling;
    S_HELD_FRAME_CONTEXT committed = m_committed;
    m_filling = S_HELD_FRAME_CONTEXT{};
    m_committed = S_HELD_FRAME_CONTEXT{};
    m_commitPending = false;
    UnlockRenderRoot();
    GiveBack(context, &filling);
    GiveBack(context, &committed);
    GiveBack(nullptr, &m_rendered);
}

} // namespace wexo
