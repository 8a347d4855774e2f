// The "ApplicationCallback" node and the application's task-graph callbacks it calls.
#pragma once

#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kApplicationCallbackNodeHash =
    TypeHash("TypeInfo::TaskNode::Util::ApplicationCallback");
// The name hash of the application's fixed-name light list (the application shell looks it up by the same
// hash at start-up).
constexpr std::uint32_t kApplicationLightListNameHash = 0x175E5FDBu;

namespace impl_qhgl {

// The task-graph callbacks of the application the engine's renderer holds.
class IApplication {
public:
    virtual void ExecuteOnPreBeginRegisterLight(CTask* task, CEngine* engine, CObject* const* lightList) = 0;
    virtual void ExecuteOnTiming(CTask* task, CEngine* engine, std::uint32_t timing) = 0;

protected:
    ~IApplication() = default;
};

} // namespace impl_qhgl

// How the node reaches the application through the renderer that the engine holds. The renderer is not part
// of the framework here, so the application layer fills this slot at start-up; without it (or with no
// renderer) the answer is null and the node does nothing.
using FindApplicationFunction = impl_qhgl::IApplication* (*)(CEngine* engine);

class CApplicationCallbackNode final : public ITaskNode {
public:
    CApplicationCallbackNode(std::uint32_t timing, FindApplicationFunction find)
        : m_timing(timing), m_findApplication(find) {}
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask*, CEngine*, bool*) override { return MakeResult(true); }
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    std::uint32_t m_timing;
    // Looked up on first need and kept until the node's release.
    CObject* m_lightList = nullptr;
    FindApplicationFunction m_findApplication;
};

class CApplicationCallbackNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    explicit CApplicationCallbackNodeTypeInfo(FindApplicationFunction find = nullptr);
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
    // Nodes created afterwards reach the application through `find`.
    void SetFindApplication(FindApplicationFunction find) { m_findApplication = find; }

private:
    FindApplicationFunction m_findApplication;
};

} // namespace wexo
