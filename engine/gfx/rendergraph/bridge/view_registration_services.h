// The registration work's services over one View object's open frame: what closes the views' light tables
// and draw lists at the end of light and primitive registration, with the subsystems not reachable from
// here answering neutrally.
#pragma once

#include <cstdint>

#include "engine/gfx/viewpasses/registration_task_work.h"

namespace wexo {
class CWorkerContext;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
class CViewObject;

// The registration values a View carries for its frame: its registered views, its effect light group and
// parallel-light count, its shadow-map size and elevation clamp.
S_REGISTRATION_TASK MakeViewRegistrationTask(const CViewObject& view);

// Serves one end-of-registration step of a View's current frame (built per step, on the step's thread).
class CViewRegistrationServices final : public IRegistrationServices {
public:
    CViewRegistrationServices(CViewObject* view, CWorkerContext* worker);

    // The light kinds register the frame's default parallel light; they are not reached from here.
    void RegisterFrameParallelLight(bool) override {}
    // The main light group of the frame's view setting, or 0 without one.
    std::uint32_t GetFrameLightGroup() override;
    bool HasView(std::uint32_t slot) override;
    // Sorts the view's light table and picks its group lights and index lists.
    void RegisterViewLights(std::uint32_t slot, std::uint32_t perViewCount, std::uint32_t taskGroupBit,
                            std::uint32_t frameGroup) override;
    // The camera's attached items belong to the camera kinds, not reached from here.
    void UpdateLightPhase(std::uint32_t) override {}
    std::uint32_t GetShadowPreset(std::uint32_t slot) override;
    // The parallel-light shadow maps belong to the light kinds: the sizes are worked out and not used yet.
    void SetupParallelLightShadow(std::uint32_t, const std::uint32_t (&)[2], float, float) override {}
    // The view-setting update and the placeables belong to the scene kinds.
    void UpdateViewSettingAndPlaceables() override {}
    bool ViewHasNatureRecord(std::uint32_t slot) override;
    // The default nature record is filled from the slot's sky object, which is not built: no record.
    void WriteDefaultNatureRecord(std::uint32_t) override {}
    void RunViewNatureStep(std::uint32_t) override {}
    void FinishPrimitiveRegistration() override {}
    void PrepareDrawLists(std::uint32_t, const std::uint32_t (&)[4]) override {}
    void UpdatePrimitivePhase(std::uint32_t) override {}
    // No view enters a sort key yet: every row reads "no key", so the lists keep their order.
    void GetSortKeyBytes(std::uint32_t slot, std::uint8_t (&rows)[3][kRegistrationSortKeys]) override;
    // The views' lists are sorted in place on the step's thread.
    bool HasTaskContext() override { return false; }
    std::uint32_t CountSortJobs(std::uint32_t) override { return 0; }
    void PushSortTask(std::uint32_t, const std::uint32_t (&)[4], std::uint32_t) override {}
    void ResetSortState(std::uint32_t) override {}
    void StartSortJobs(std::uint32_t, const std::uint16_t (&)[3][kRegistrationSortKeys]) override {}
    void WaitForSortJobs() override {}
    void SortViewListsNow() override {}
    void SortDrawLists(std::uint32_t, const std::uint16_t (&)[3][kRegistrationSortKeys]) override {}
    // Closes the view's draw items: the appended count, at most the capacity, becomes the plain count.
    void CloseDrawLists(std::uint32_t slot) override;
    void StoreStatistics() override {}

private:
    CViewFrame* Frame(std::uint32_t slot) const;

    CViewObject* m_view;
    CWorkerContext* m_worker;
    CRenderGraphContext* m_context;
};

} // namespace wexo::impl_qhgl
