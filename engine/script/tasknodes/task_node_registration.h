// The registration entries of the task-node categories and of the node kinds built so far, in the order the
// application's ordered registration list registers them (categories before their kinds).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/type_info.h"

namespace wexo {

class CEngine;
class CApplicationCallbackNodeTypeInfo;
class CFrameSyncTaskNodeTypeInfo;

struct S_TASK_NODE_ENTRY {
    std::uint32_t m_typeHash;
    ITypeInfo* m_typeInfo;
};

// Static entries (each type info a function-local static, alive until the process ends).
const S_TASK_NODE_ENTRY* GetTaskNodeRegistrationList(std::size_t* count);
// The "ApplicationCallback" kind's type info, so that the application can give it its callbacks.
CApplicationCallbackNodeTypeInfo* GetApplicationCallbackNodeTypeInfo();
// The "FrameSync" kind's type info, so that the layers owning views, sound and statistics can give it
// their services.
CFrameSyncTaskNodeTypeInfo* GetFrameSyncNodeTypeInfo();
// Registers every entry with the engine (inside its type registration); stops at the first failure.
bool RegisterTaskNodeKinds(CEngine* engine);

} // namespace wexo
