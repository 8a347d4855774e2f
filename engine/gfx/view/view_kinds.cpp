// Registration entries of the view kinds.
#include "engine/gfx/view/view_kinds.h"

#include "engine/framework/engine.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_object.h"
#include "engine/gfx/view/view_param.h"

namespace wexo::impl_qhgl {

ResultWord RegisterViewKinds(CEngine* engine, IViewSettingApplication* application) {
    ResultWord result = CViewObjectTypeInfo::Register(engine);
    if (!IsSuccess(result)) {
        return result;
    }
    result = CViewParamObjectTypeInfo::Register(engine);
    if (!IsSuccess(result)) {
        return result;
    }
    return CCommonViewSettingObjectTypeInfo::Register(engine, application);
}

} // namespace wexo::impl_qhgl
