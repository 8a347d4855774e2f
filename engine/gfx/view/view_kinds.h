// Registration of this library's kinds. Each kind has its own entry (the type info's static Register);
// RegisterViewKinds runs them in the application's relative order: "View", "ViewParam",
// "OcclusionCullingManager", "OccluderUnit", "SignedDistanceField", "GBufferMaterialIDTable", and
// "CommonViewSetting" last.
#pragma once

#include "engine/framework/result.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class IViewSettingApplication;

// Stops at the first refusal and returns it. `application` is the address of the application object pointer
// the settings kind keeps (null: none).
ResultWord RegisterViewKinds(CEngine* engine, IViewSettingApplication* const* application);

} // namespace wexo::impl_qhgl
