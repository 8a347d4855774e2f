// The location camera and location light choices of the frame settings.
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::int32_t kLocationCheckFlag = 1 << 26;

bool AsksForLocation(const S_COMMON_VIEW_SETTING& settings) {
    return (settings.VisiblityFlag & kLocationCheckFlag) != 0 || settings.CheckLocationForcesetID >= 0;
}

S_LOCATION_QUERY MakeQuery(const S_COMMON_VIEW_SETTING& settings, const CWEXOCamera& camera) {
    const bool distances = settings.CheckLocationType != 0;
    return S_LOCATION_QUERY{{camera.Eye[0], camera.Eye[1], camera.Eye[2], 1.0f},
                            distances ? camera.NearDistance : -1.0f,
                            distances ? camera.FarDistance : -1.0f,
                            settings.CheckLocationForcesetID};
}

} // namespace

void* CCommonViewSettingObjectTypeInfo::SelectLocationCamera(const S_COMMON_VIEW_SETTING& settings,
                                                             CEngine* /*engine*/,
                                                             ILocationCameraObject* location,
                                                             const CWEXOCamera& camera, void* output,
                                                             float* fieldOfView) {
    if (location == nullptr || !AsksForLocation(settings)) {
        return location;
    }
    void* selected = location->SelectCamera(MakeQuery(settings, camera), output);
    if (selected != nullptr && fieldOfView != nullptr) {
        location->ReportFieldOfView(selected, fieldOfView);
    }
    return selected;
}

ILocationLight* CCommonViewSettingObjectTypeInfo::DeriveLocationLight(const S_COMMON_VIEW_SETTING& settings,
                                                                      CEngine* /*engine*/,
                                                                      ILocationLight* light,
                                                                      CViewObject* view, void* output) {
    const CRenderGraphContext* context = view != nullptr ? view->GetCurrentContext() : nullptr;
    const CViewFrame* first = context != nullptr ? context->m_views[0] : nullptr;
    const bool located = first != nullptr && first->m_locationIndex >= 0;
    if (light == nullptr || first == nullptr || !(located || AsksForLocation(settings))) {
        return light;
    }
    const CWEXOCamera camera(first->m_camera);
    ILocationLight* derived = light->DeriveForLocation(MakeQuery(settings, camera), camera, output);
    return derived != nullptr ? derived : light;
}

} // namespace wexo::impl_qhgl
