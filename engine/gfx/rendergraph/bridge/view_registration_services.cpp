// The registration work's services over a View object's open frame.
#include "engine/gfx/rendergraph/bridge/view_registration_services.h"

#include <atomic>

#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"

namespace wexo::impl_qhgl {

S_REGISTRATION_TASK MakeViewRegistrationTask(const CViewObject& view) {
    const S_VIEW_STORED_PARAMETERS& stored = view.m_stored;
    S_REGISTRATION_TASK task{};
    task.viewMask = view.GetRegisteredViewMask();
    task.perViewCount = stored.EffectParallelLightNum;
    task.lightGroup = stored.EffectLightGroupID;
    task.minElevation = stored.ShadowElevationClamp[0];
    task.maxElevation = stored.ShadowElevationClamp[1];
    task.defaultShadowSizes[0] =
        stored.ShadowmapWidth > 0 ? static_cast<std::uint32_t>(stored.ShadowmapWidth) : 0;
    task.defaultShadowSizes[1] =
        stored.ShadowmapHeight > 0 ? static_cast<std::uint32_t>(stored.ShadowmapHeight) : 0;
    return task;
}

CViewRegistrationServices::CViewRegistrationServices(CViewObject* view, CWorkerContext* worker)
    : m_view(view), m_worker(worker), m_context(view != nullptr ? view->GetCurrentContext() : nullptr) {}

CViewFrame* CViewRegistrationServices::Frame(std::uint32_t slot) const {
    return m_context != nullptr && slot < kViewSlotCount ? m_context->m_views[slot] : nullptr;
}

std::uint32_t CViewRegistrationServices::GetFrameLightGroup() {
    const S_COMMON_VIEW_SETTING* settings = m_context != nullptr ? m_context->m_settings : nullptr;
    return settings != nullptr ? static_cast<std::uint8_t>(settings->MainLightGroup) : 0u;
}

bool CViewRegistrationServices::HasView(std::uint32_t slot) {
    return Frame(slot) != nullptr && (m_view->GetRegisteredViewMask() >> slot & 1u) != 0;
}

void CViewRegistrationServices::RegisterViewLights(std::uint32_t slot, std::uint32_t,
                                                   std::uint32_t taskGroupBit, std::uint32_t frameGroup) {
    FinishViewLightRegistration(Frame(slot), m_worker, m_context, 0, false, taskGroupBit,
                                static_cast<std::int32_t>(frameGroup));
}

std::uint32_t CViewRegistrationServices::GetShadowPreset(std::uint32_t slot) {
    const CViewFrame* frame = Frame(slot);
    return frame != nullptr && frame->m_shadowMapResolutionMode > 0
               ? static_cast<std::uint32_t>(frame->m_shadowMapResolutionMode)
               : 0u;
}

bool CViewRegistrationServices::ViewHasNatureRecord(std::uint32_t slot) {
    const CViewFrame* frame = Frame(slot);
    return frame != nullptr && frame->m_natureStaticRecord != nullptr;
}

void CViewRegistrationServices::GetSortKeyBytes(std::uint32_t,
                                                std::uint8_t (&rows)[3][kRegistrationSortKeys]) {
    for (auto& row : rows) {
        for (std::uint8_t& key : row) {
            key = 0xFF;
        }
    }
}

void CViewRegistrationServices::CloseDrawLists(std::uint32_t slot) {
    CViewFrame* frame = Frame(slot);
    if (frame == nullptr) {
        return;
    }
    std::atomic_ref<std::int32_t> counter(frame->m_drawItemCounter);
    std::int32_t word = counter.load(std::memory_order_acquire);
    while (word < 0) {
        const auto appended = static_cast<std::uint32_t>(~word);
        const std::uint32_t count =
            appended < frame->m_drawItemCapacity ? appended : frame->m_drawItemCapacity;
        if (counter.compare_exchange_weak(word, static_cast<std::int32_t>(count), std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            break;
        }
    }
}

} // namespace wexo::impl_qhgl
