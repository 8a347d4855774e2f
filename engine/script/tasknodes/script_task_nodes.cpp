// The script nodes: creation from their properties, preparation, and the calls into scripts.
#include "engine/script/tasknodes/script_task_nodes.h"

#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/host/invoke_script_function.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/host/script_program.h"
#include "engine/script/tasknodes/node_with_arguments.h"

namespace wexo {

namespace {

const S_PROPERTY_DESCRIPTOR kEvaluateScriptProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "ArgumentObjectNameHashArray"),
};
const S_PROPERTY_DESCRIPTOR kUpdateObjectWithScriptProperties[] = {
    NodeProperty(kNodeHashProperty, "ParallelParamObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ScriptCodeObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "ArgumentObjectNameHashArray"),
};
const S_PROPERTY_DESCRIPTOR kUpdateWithScriptProperties[] = {
    NodeProperty(kNodeHashProperty, "ScriptCodeObjectNameHash"),
    NodeProperty(kNodeHashArrayProperty, "ArgumentObjectNameHashArray"),
};

// Host functions read the call record's user data as the calling worker's context.
CWorkerContext* CallingWorker(const CTask* task) {
    return task != nullptr ? task->m_context : nullptr;
}

CScriptProgram* GetProgram(const CObject* code) {
    return code != nullptr ? static_cast<CScriptProgram*>(code->m_instance) : nullptr;
}

// The object-array argument: a pointer to the object pointers and the count with bit 24 set.
S_SCRIPT_ARRAY_REF ObjectArray(CObject* const* objects, std::uint32_t count) {
    return S_SCRIPT_ARRAY_REF{const_cast<CObject**>(objects),
                              MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, count)};
}

// Calls the function with the subject [object] and the argument objects; the result is the script's.
void CallWithSubject(CScriptProgram* program, CTask* task, CEngine* engine,
                     const S_HOST_FUNCTION_SIGNATURE* signature, CObject* object,
                     const S_SCRIPT_ARRAY_REF* arguments) {
    CObject* subject[1] = {object};
    const S_SCRIPT_ARRAY_REF subjectArray = ObjectArray(subject, 1);
    InvokeScriptFunction(program, CallingWorker(task), engine, signature, &subjectArray, arguments);
}

class CEvaluateScriptWork final : public IListElementWork {
public:
    CEvaluateScriptWork(CEngine* engine, CListContainer* list, const S_HOST_FUNCTION_SIGNATURE* signature,
                        const S_SCRIPT_ARRAY_REF* arguments)
        : m_engine(engine), m_list(list), m_signature(signature), m_arguments(arguments) {}
    void Run(CTask* task, std::uint32_t index) override {
        CObject* element = m_list->GetEntryLocked(index);
        if (element == nullptr || element->m_instance == nullptr ||
            !IsObjectKindOrExactly(element, m_engine, kFolderKindHash)) {
            return;
        }
        // The framework's own folder kind is its own contents and carries no children.
        if (element->m_instance == element) {
            return;
        }
        const auto* folder = static_cast<const S_FOLDER_CONTENTS*>(element->m_instance);
        for (std::uint32_t i = 0; i < folder->childCount; ++i) {
            CObject* child = folder->children[i];
            if (child == nullptr || !IsObjectKindOrExactly(child, m_engine, kCodeObjectKindHash)) {
                continue;
            }
            CallWithSubject(GetProgram(child), task, m_engine, m_signature, child, m_arguments);
        }
    }

private:
    CEngine* m_engine;
    CListContainer* m_list;
    const S_HOST_FUNCTION_SIGNATURE* m_signature;
    const S_SCRIPT_ARRAY_REF* m_arguments;
};

class CUpdateObjectWithScriptWork final : public IListElementWork {
public:
    CUpdateObjectWithScriptWork(CEngine* engine, CListContainer* list, CScriptProgram* program,
                                const S_HOST_FUNCTION_SIGNATURE* signature,
                                const S_SCRIPT_ARRAY_REF* arguments)
        : m_engine(engine), m_list(list), m_program(program), m_signature(signature), m_arguments(arguments) {
    }
    void Run(CTask* task, std::uint32_t index) override {
        CObject* element = m_list->GetEntryLocked(index);
        if (element == nullptr || element->m_instance == nullptr) {
            return;
        }
        CallWithSubject(m_program, task, m_engine, m_signature, element, m_arguments);
    }

private:
    CEngine* m_engine;
    CListContainer* m_list;
    CScriptProgram* m_program;
    const S_HOST_FUNCTION_SIGNATURE* m_signature;
    const S_SCRIPT_ARRAY_REF* m_arguments;
};

constexpr CObject* CEvaluateScriptTaskNode::*kEvaluateScriptMembers[] = {&CEvaluateScriptTaskNode::m_parallel,
                                                                         &CEvaluateScriptTaskNode::m_list};
constexpr CObject* CUpdateObjectWithScriptTaskNode::*kUpdateObjectMembers[] = {
    &CUpdateObjectWithScriptTaskNode::m_parallel, &CUpdateObjectWithScriptTaskNode::m_list,
    &CUpdateObjectWithScriptTaskNode::m_code};
constexpr CObject* CUpdateWithScriptTaskNode::*kUpdateWithScriptMembers[] = {
    &CUpdateWithScriptTaskNode::m_code};

} // namespace

void CEvaluateScriptTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (count == 0) {
        return;
    }
    S_HOST_FUNCTION_SIGNATURE signature;
    MakeHostFunctionSignature(&signature, kEvaluateScriptFunction, "AA_");
    const S_SCRIPT_ARRAY_REF arguments = ObjectArray(m_arguments, m_argumentCount);
    CEvaluateScriptWork work(engine, list, &signature, &arguments);
    WalkListElements<CEvaluateScriptRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
}

ResultWord CEvaluateScriptTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_parallel, m_list};
    return PrepareArgumentNode(task, engine, singles, m_arguments, m_argumentCount, failed);
}

void CUpdateObjectWithScriptTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CListContainer* list = GetListContents(m_list);
    const std::uint32_t count = list != nullptr ? list->GetCount() : 0;
    if (count == 0) {
        return;
    }
    S_HOST_FUNCTION_SIGNATURE signature;
    MakeHostFunctionSignature(&signature, kUpdateObjectWithScriptFunction, "AA_");
    const S_SCRIPT_ARRAY_REF arguments = ObjectArray(m_arguments, m_argumentCount);
    CUpdateObjectWithScriptWork work(engine, list, GetProgram(m_code), &signature, &arguments);
    WalkListElements<CUpdateObjectWithScriptRangeTask>(task, &work, count, GetParallelUnitNum(m_parallel));
}

ResultWord CUpdateObjectWithScriptTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_parallel, m_list, m_code};
    return PrepareArgumentNode(task, engine, singles, m_arguments, m_argumentCount, failed);
}

void CUpdateWithScriptTaskNode::Execute(CTask* task) {
    S_HOST_FUNCTION_SIGNATURE signature;
    MakeHostFunctionSignature(&signature, kUpdateWithScriptFunction, "A_");
    const S_SCRIPT_ARRAY_REF arguments = ObjectArray(m_arguments, m_argumentCount);
    InvokeScriptFunction(GetProgram(m_code), CallingWorker(task), GetTaskEngine(task), &signature,
                         &arguments);
}

ResultWord CUpdateWithScriptTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const singles[] = {m_code};
    return PrepareArgumentNode(task, engine, singles, m_arguments, m_argumentCount, failed);
}

CEvaluateScriptTaskNodeTypeInfo::CEvaluateScriptTaskNodeTypeInfo()
    : ITaskNodeTypeInfo("EvaluateScript", kEvaluateScriptNodeHash, kUtilCategoryHash,
                        kEvaluateScriptProperties, 3) {}

ITaskNode* CEvaluateScriptTaskNodeTypeInfo::CreateNode(CTask* task, CEngine* engine,
                                                       const CParameterList* list) {
    return CreateArgumentNode(this, task, engine, list, kEvaluateScriptMembers);
}

void CEvaluateScriptTaskNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) {
    ReleaseArgumentNode(task, engine, node, kEvaluateScriptMembers);
}

CUpdateObjectWithScriptTaskNodeTypeInfo::CUpdateObjectWithScriptTaskNodeTypeInfo()
    : ITaskNodeTypeInfo("UpdateObjectWithScript", kUpdateObjectWithScriptNodeHash, kUtilCategoryHash,
                        kUpdateObjectWithScriptProperties, 4) {}

ITaskNode* CUpdateObjectWithScriptTaskNodeTypeInfo::CreateNode(CTask* task, CEngine* engine,
                                                               const CParameterList* list) {
    return CreateArgumentNode(this, task, engine, list, kUpdateObjectMembers);
}

void CUpdateObjectWithScriptTaskNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) {
    ReleaseArgumentNode(task, engine, node, kUpdateObjectMembers);
}

CUpdateWithScriptTaskNodeTypeInfo::CUpdateWithScriptTaskNodeTypeInfo()
    : ITaskNodeTypeInfo("UpdateWithScript", kUpdateWithScriptNodeHash, kUtilCategoryHash,
                        kUpdateWithScriptProperties, 2) {}

ITaskNode* CUpdateWithScriptTaskNodeTypeInfo::CreateNode(CTask* task, CEngine* engine,
                                                         const CParameterList* list) {
    return CreateArgumentNode(this, task, engine, list, kUpdateWithScriptMembers);
}

void CUpdateWithScriptTaskNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) {
    ReleaseArgumentNode(task, engine, node, kUpdateWithScriptMembers);
}

} // namespace wexo
