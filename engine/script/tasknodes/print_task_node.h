// The "Print" node: writes its name, its task's depth and the executing worker to the debug output.
#pragma once

#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kPrintNodeHash = TypeHash("TypeInfo::TaskNode::Print");

class CPrintTaskNode final : public ITaskNode {
public:
    explicit CPrintTaskNode(char* name) : m_name(name) {}
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask*, CEngine*, bool*) override { return MakeResult(true); }
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    // 16 characters, not necessarily zero-terminated; owned by the node.
    char* m_name;
};

class CPrintTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CPrintTaskNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
};

} // namespace wexo
