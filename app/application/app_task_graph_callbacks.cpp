// The application's task-graph callbacks and the main loop's frame hook.
#include "app/application/app_task_graph_callbacks.h"

#include "app/application/app_filter_hooks.h"
#include "app/application/app_renderer_hooks.h"
#include "app/application/zevra_application.h"
#include "engine/framework/engine.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/task_node_registration.h"

namespace {

// The callbacks of the application object the task nodes call: before the lights are registered, the
// application's per-frame steps; a timed callback has no work in this game.
class CApplicationTaskCallbacks final : public wexo::impl_qhgl::IApplication {
public:
    void ExecuteOnPreBeginRegisterLight(wexo::CTask*, wexo::CEngine*, wexo::CObject* const*) override {
        OnPreBeginRegisterLight();
    }
    void ExecuteOnTiming(wexo::CTask*, wexo::CEngine*, std::uint32_t) override {}
};

CApplicationTaskCallbacks g_callbacks;

// The framework reaches the application through the renderer it holds; the program's render-graph
// renderer carries no application, so the finder answers the application object whenever the engine is
// the application's.
wexo::impl_qhgl::IApplication* FindApplication(wexo::CEngine* engine) {
    return engine != nullptr && CZevraApplication::GetInstance().GetEngine() == engine ? &g_callbacks
                                                                                       : nullptr;
}

} // namespace

void InstallApplicationCallbackFinder() {
    wexo::GetApplicationCallbackNodeTypeInfo()->SetFindApplication(&FindApplication);
}

std::uint32_t RunApplicationFrame(void* application, void* frameContext, wexo::CEngine* engine) {
    auto* app = static_cast<CZevraApplication*>(application);
    const std::uint32_t state = app->OnFrame(frameContext, engine);
    // What the application renderer's hooks do around a rendered frame: the background jobs' pumps before
    // it, the window messages at its end. The engine's render-graph renderer does not call the
    // application's hooks, so the frame hook runs them before the render graph.
    RunRendererPreStep();
    app->OnRendererFrameEnd(engine);
    return state;
}
