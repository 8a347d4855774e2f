// Registration entries of the view kinds.
#include "engine/gfx/view/view_kinds.h"

#include "engine/framework/engine.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/culling_objects.h"
#include "engine/gfx/view/view_object.h"
#include "engine/gfx/view/view_param.h"

namespace wexo::impl_qhgl {

static_assert(TypeHash("TypeInfo::Object::3D::ViewParam") == kViewParamTypeHash);
static_assert(TypeHash("TypeInfo::Object::3D::SignedDistanceField") == kSignedDistanceFieldTypeHash);
static_assert(TypeHash("TypeInfo::Object::3D::GBufferMaterialIDTable") == kGBufferMaterialIDTableTypeHash);
static_assert(TypeHash("TypeInfo::Object::3D::OccluderUnit") == kOccluderUnitTypeHash);
static_assert(TypeHash("TypeInfo::Object::3D::OcclusionCullingManager") == kOcclusionCullingManagerTypeHash);

ResultWord RegisterViewKinds(CEngine* engine, IViewSettingApplication* const* application) {
    using Entry = ResultWord (*)(CEngine*);
    static constexpr Entry kEntries[] = {
        &CViewObjectTypeInfo::Register,
        &CViewParamObjectTypeInfo::Register,
        &COcclusionCullingManagerObjectTypeInfo::Register,
        &COccluderUnitObjectTypeInfo::Register,
        &CSignedDistanceFieldObjectTypeInfo::Register,
        &CGBufferMaterialIDTableObjectTypeInfo::Register,
    };
    for (Entry entry : kEntries) {
        const ResultWord result = entry(engine);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return CCommonViewSettingObjectTypeInfo::Register(engine, application);
}

} // namespace wexo::impl_qhgl
