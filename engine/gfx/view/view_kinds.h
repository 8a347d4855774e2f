// Registration of this library's kinds in the application's order: "View", "ViewParam", then
// "CommonViewSetting" (which keeps the application object it is given).
#pragma once

#include "engine/framework/result.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class IViewSettingApplication;

// Stops at the first refusal and returns it.
ResultWord RegisterViewKinds(CEngine* engine, IViewSettingApplication* application);

} // namespace wexo::impl_qhgl
