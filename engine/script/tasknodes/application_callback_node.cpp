// The "ApplicationCallback" node.
#include "engine/script/tasknodes/application_callback_node.h"

#include <new>

#include "engine/framework/engine.h"

namespace wexo {

namespace {
const S_PROPERTY_DESCRIPTOR kApplicationCallbackProperties[] = {
    NodeProperty(kNodeHashProperty, "Timing"),
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
};
} // namespace

void CApplicationCallbackNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    impl_qhgl::IApplication* application = m_findApplication != nullptr ? m_findApplication(engine) : nullptr;
    if (application == nullptr) {
        return;
    }
    if (m_timing != 0) {
        application->ExecuteOnTiming(task, engine, m_timing);
        return;
    }
    if (m_lightList == nullptr) {
        m_lightList = ResolveHeldObject(task->m_context, engine, kApplicationLightListNameHash);
    }
    CObject* const lightList[1] = {m_lightList};
    application->ExecuteOnPreBeginRegisterLight(task, engine, lightList);
}

CApplicationCallbackNodeTypeInfo::CApplicationCallbackNodeTypeInfo(FindApplicationFunction find)
    : ITaskNodeTypeInfo("ApplicationCallback", kApplicationCallbackNodeHash, kUtilCategoryHash,
                        kApplicationCallbackProperties, 2),
      m_findApplication(find) {}

ITaskNode* CApplicationCallbackNodeTypeInfo::CreateNode(CTask*, CEngine* engine, const CParameterList* list) {
    std::uint32_t timing = 0;
    std::uint32_t view = 0; // copied like every property; the node has no use for it
    void* destinations[] = {&timing, &view};
    const std::uint32_t sizes[] = {4, 4};
    CopyNodePropertyValues(this, destinations, sizes, 2, list);
    void* memory =
        engine->GetObjectAllocator()->AllocateCleared(sizeof(CApplicationCallbackNode), &kTaskNodeTag);
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) CApplicationCallbackNode(timing, m_findApplication);
}

void CApplicationCallbackNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) {
    auto* callback = static_cast<CApplicationCallbackNode*>(node);
    ReleaseHeldObject(task != nullptr ? task->m_context : nullptr, engine, callback->m_lightList);
    callback->m_lightList = nullptr;
    callback->~CApplicationCallbackNode();
    engine->GetObjectAllocator()->Free(callback);
}

} // namespace wexo
