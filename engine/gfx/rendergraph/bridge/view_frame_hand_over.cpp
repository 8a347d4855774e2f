// The frame-context factory over View objects and the registration services of the frame task graph.
#include "engine/gfx/rendergraph/bridge/view_frame_hand_over.h"

#include "engine/framework/engine.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/rendergraph/bridge/view_registration_services.h"
#include "engine/gfx/view/view_object.h"

namespace wexo::impl_qhgl {

void CViewFrameHandOver::Install(CEngine* engine) {
    if (engine != nullptr) {
        engine->SetFrameContextFactory(this);
    }
    SetRenderRegistrationServices(this);
}

void CViewFrameHandOver::Uninstall(CEngine* engine) {
    if (engine != nullptr && engine->GetFrameContextFactory() == this) {
        engine->SetFrameContextFactory(nullptr);
    }
    if (GetRenderRegistrationServices() == this) {
        SetRenderRegistrationServices(nullptr);
    }
}

void* CViewFrameHandOver::TakeFrameContext(CWorkerContext* context, CEngine* engine, CObject* object,
                                           std::uint8_t frameNumber) {
    CViewObject* view = GetViewObject(object);
    return view != nullptr ? view->FinishFrameContext(context, engine, frameNumber) : nullptr;
}

void CViewFrameHandOver::ReleaseFrameContext(CWorkerContext* context, CEngine* engine, void* frameContext) {
    if (frameContext != nullptr) {
        static_cast<CRenderGraphContext*>(frameContext)->EndFrame(context, engine);
    }
}

CRenderGraphFrameContext* CViewFrameHandOver::PresentFrameContext(CEngine*, void* frameContext) {
    auto* frame = static_cast<CRenderGraphContext*>(frameContext);
    if (frame == nullptr) {
        return nullptr;
    }
    // A frame finished on a task worker is committed here, once, before it is drawn.
    frame->CompleteFrame();
    return m_adapter.Present(frame);
}

IRegistrationView* CViewFrameHandOver::FindView(CEngine*, CObject* object) {
    CViewObject* view = GetViewObject(object);
    if (view == nullptr) {
        return nullptr;
    }
    for (CRegistrationView& entry : m_views) {
        CViewObject* held = entry.m_view.load(std::memory_order_acquire);
        if (held == view) {
            return &entry;
        }
        if (held == nullptr &&
            (entry.m_view.compare_exchange_strong(held, view, std::memory_order_acq_rel) || held == view)) {
            return &entry;
        }
    }
    return nullptr;
}

void CViewFrameHandOver::TakeViewRenderPacket(CTask* task, CEngine* engine, CObject* view) {
    if (engine != nullptr) {
        engine->OpenFrameContext(task != nullptr ? task->m_context : nullptr, view);
    }
}

void CViewFrameHandOver::CRegistrationView::RunBeginRegisterLightTask(CTask* task, CEngine* engine,
                                                                      std::uint32_t,
                                                                      std::uint32_t targetViewMask,
                                                                      CObject* const* lightLists,
                                                                      std::uint32_t count) {
    if (CViewObject* view = m_view.load(std::memory_order_acquire)) {
        view->RunBeginRegisterLightTask(task != nullptr ? task->m_context : nullptr, engine, targetViewMask,
                                        lightLists, count);
    }
}

void CViewFrameHandOver::CRegistrationView::RunEndRegisterLightTask(CTask* task, CEngine*) {
    CViewObject* view = m_view.load(std::memory_order_acquire);
    if (view == nullptr || view->GetCurrentContext() == nullptr) {
        return;
    }
    CViewRegistrationServices services(view, task != nullptr ? task->m_context : nullptr);
    RunEndRegisterLightAndBeginRegisterPrimitiveTask(MakeViewRegistrationTask(*view), services);
}

void CViewFrameHandOver::CRegistrationView::RunEndRegisterPrimitiveTask(CTask* task, CEngine*) {
    CViewObject* view = m_view.load(std::memory_order_acquire);
    if (view == nullptr || view->GetCurrentContext() == nullptr) {
        return;
    }
    CViewRegistrationServices services(view, task != nullptr ? task->m_context : nullptr);
    wexo::impl_qhgl::RunEndRegisterPrimitiveTask(MakeViewRegistrationTask(*view), services);
}

} // namespace wexo::impl_qhgl
