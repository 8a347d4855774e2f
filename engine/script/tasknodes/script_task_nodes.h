// Nodes that hand frame work to scripts: "EvaluateScript" runs every code object found in the folders of a
// list, "UpdateObjectWithScript" runs one script function per list element, "UpdateWithScript" runs one
// script function once per run.
#pragma once

#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kEvaluateScriptNodeHash = TypeHash("TypeInfo::TaskNode::Util::EvaluateScript");
constexpr std::uint32_t kUpdateObjectWithScriptNodeHash =
    TypeHash("TypeInfo::TaskNode::Util::UpdateObjectWithScript");
constexpr std::uint32_t kUpdateWithScriptNodeHash = TypeHash("TypeInfo::TaskNode::Util::UpdateWithScript");

// The script functions the nodes call and their signatures.
inline constexpr char kEvaluateScriptFunction[] = "zop::from_wexohost::EvaluateScript";
inline constexpr char kUpdateObjectWithScriptFunction[] = "zop::from_wexohost::UpdateObjectWithScript";
inline constexpr char kUpdateWithScriptFunction[] = "zop::from_wexohost::UpdateWithScript";

// Each held object carries one strong reference; the argument array (possibly with null elements) follows
// the record in the same block.
class CEvaluateScriptTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    CObject* m_parallel = nullptr;
    CObject* m_list = nullptr;
    CObject** m_arguments = nullptr;
    std::uint32_t m_argumentCount = 0;
};

class CUpdateObjectWithScriptTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    CObject* m_parallel = nullptr;
    CObject* m_list = nullptr;
    CObject* m_code = nullptr;
    CObject** m_arguments = nullptr;
    std::uint32_t m_argumentCount = 0;
};

class CUpdateWithScriptTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;

    CObject* m_code = nullptr;
    CObject** m_arguments = nullptr;
    std::uint32_t m_argumentCount = 0;
};

class CEvaluateScriptTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CEvaluateScriptTaskNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
};

class CUpdateObjectWithScriptTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CUpdateObjectWithScriptTaskNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
};

class CUpdateWithScriptTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CUpdateWithScriptTaskNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
};

} // namespace wexo
