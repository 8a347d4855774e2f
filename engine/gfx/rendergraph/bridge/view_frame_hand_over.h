// The views joined to the frame hand-over: the frame-context factory over View objects and the registration
// services through which the frame task graph's nodes reach the views.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/frame_context.h"
#include "engine/gfx/rendergraph/bridge/view_frame_context.h"
#include "engine/script/tasknodes/render_registration_nodes.h"

namespace wexo::impl_qhgl {

class CViewObject;

// One object serves both sides of a View's frame: the task nodes open and finish it through the
// registration services, the engine takes, presents and gives back its context through the factory. Both
// must be installed together: a frame a View opened holds the View's frame lock until the factory takes it.
class CViewFrameHandOver final : public IFrameContextFactory, public IRenderRegistrationServices {
public:
    static constexpr std::uint32_t kViewCapacity = 32;

    CViewFrameHandOver() = default;
    CViewFrameHandOver(const CViewFrameHandOver&) = delete;
    CViewFrameHandOver& operator=(const CViewFrameHandOver&) = delete;

    // Becomes the engine's frame-context factory and the registration services of the task nodes.
    void Install(CEngine* engine);
    // Removes both again (after the engine gave back its contexts, i.e. after its shut-down).
    void Uninstall(CEngine* engine);

    // IFrameContextFactory: a View object's current context, finished with the frame number as its flag.
    void* TakeFrameContext(CWorkerContext* context, CEngine* engine, CObject* object,
                           std::uint8_t frameNumber) override;
    // Ends the context's frame; without a worker context its release goes the deferred way.
    void ReleaseFrameContext(CWorkerContext* context, CEngine* engine, void* frameContext) override;
    // Commits the context (once) and presents it through the adapter.
    CRenderGraphFrameContext* PresentFrameContext(CEngine* engine, void* frameContext) override;

    // IRenderRegistrationServices. Views beyond the capacity are not found (their frames stay closed).
    IRegistrationView* FindView(CEngine* engine, CObject* view) override;
    // The lights' and placeables' registration into a view belongs to their kinds, which are not reached
    // from here yet: nothing is registered.
    void RegisterLight(CEngine*, IRegistrationView*, CObject*, std::uint32_t) override {}
    void RegisterPlaceableToView(CTask*, CEngine*, IRegistrationView*, CObject*,
                                 const std::uint32_t*) override {}
    std::uint32_t GetRegistrationCost(CObject*) override { return 0; }
    // The view's finished frame becomes the engine's context being filled.
    void TakeViewRenderPacket(CTask* task, CEngine* engine, CObject* view) override;

private:
    class CRegistrationView final : public IRegistrationView {
    public:
        void RunBeginRegisterLightTask(CTask* task, CEngine* engine, std::uint32_t reserved,
                                       std::uint32_t targetViewMask, CObject* const* lightLists,
                                       std::uint32_t count) override;
        // Close the light registration of the View's open frame (its views' light tables), then its
        // primitive registration (their draw lists), with the values the View carries.
        void RunEndRegisterLightTask(CTask* task, CEngine* engine) override;
        void RunEndRegisterPrimitiveTask(CTask* task, CEngine* engine) override;
        std::atomic<CViewObject*> m_view{nullptr};
    };

    CRegistrationView m_views[kViewCapacity];
    CViewFrameContextAdapter m_adapter;
};

} // namespace wexo::impl_qhgl
