// The ordered registration steps of the task-node categories and of the node kinds built so far (categories
// before their kinds), as the application's ordered registration list runs them.
#pragma once

#include <cstddef>

#include "engine/framework/type_registration.h"

namespace wexo {

class CEngine;
class CApplicationCallbackNodeTypeInfo;
class CFrameSyncTaskNodeTypeInfo;

// The steps; each entry owns its type info as a function-local static, alive until the process ends.
const S_TYPE_REGISTRATION_STEP* GetTaskNodeRegistrationSteps(std::size_t* count);
// The "ApplicationCallback" kind's type info (the static its entry registers), so that the application can
// give it its callbacks.
CApplicationCallbackNodeTypeInfo* GetApplicationCallbackNodeTypeInfo();
// The "FrameSync" kind's type info (the static its entry registers), so that the layers owning views, sound
// and statistics can give it their services.
CFrameSyncTaskNodeTypeInfo* GetFrameSyncNodeTypeInfo();
// Runs the steps with the engine (inside its type registration); stops at the first refusal.
bool RegisterTaskNodeKinds(CEngine* engine);

} // namespace wexo
