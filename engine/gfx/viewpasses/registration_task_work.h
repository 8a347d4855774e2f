// The view-pass work the frame's task graph runs when light registration and primitive registration end:
// the frame's default parallel light, every view's lights and parallel-light shadow, the placeables, the
// default nature records of the main views, the views' draw-list sorting (as child tasks or in place) and
// their closing; and the once-per-frame closing of the renderer's frame render lists. The view objects, the
// light objects, the sky objects and the task scheduler are reached through the interfaces below.
#pragma once

#include <atomic>
#include <cstdint>

namespace wexo::impl_qhgl {

constexpr std::uint32_t kRegistrationSortKeys = 15;

// The task object's values the two steps read.
struct S_REGISTRATION_TASK {
    std::uint32_t viewMask;     // bit i: view slot i takes part
    std::uint32_t perViewCount; // at least 2 is used
    std::uint32_t lightGroup;   // the task's light group (0: none)
    float minElevation;         // degrees
    float maxElevation;
    std::uint32_t defaultShadowSizes[2];
    bool environmentLight; // the task's environment supplies its own parallel light
    std::uint32_t drawListValues[4];
    std::uint32_t sortValues[4];
};

// The objects the registration work drives; each answers neutrally where its subsystem is absent.
class IRegistrationServices {
public:
    virtual ~IRegistrationServices() = default;
    // The frame's default parallel light (from the renderer's mode bits), or the task environment's own
    // light.
    virtual void RegisterFrameParallelLight(bool environmentLight) = 0;
    // The group byte of the view-setting object, or 0 without one.
    virtual std::uint32_t GetFrameLightGroup() = 0;
    virtual bool HasView(std::uint32_t slot) = 0;
    virtual void RegisterViewLights(std::uint32_t slot, std::uint32_t perViewCount,
                                    std::uint32_t taskGroupBit, std::uint32_t frameGroup) = 0;
    virtual void UpdateLightPhase(std::uint32_t slot) = 0;
    virtual std::uint32_t GetShadowPreset(std::uint32_t slot) = 0;
    virtual void SetupParallelLightShadow(std::uint32_t slot, const std::uint32_t (&sizes)[2],
                                          float minElevation, float maxElevation) = 0;
    // Primitive registration's end: the view setting's update from view 0's camera and the placeables.
    virtual void UpdateViewSettingAndPlaceables() = 0;
    // A default static-nature record for a main view (0 or 6) that no nature object covered this frame.
    virtual bool ViewHasNatureRecord(std::uint32_t slot) = 0;
    virtual void WriteDefaultNatureRecord(std::uint32_t slot) = 0;
    virtual void RunViewNatureStep(std::uint32_t slot) = 0;
    virtual void FinishPrimitiveRegistration() = 0;
    virtual void PrepareDrawLists(std::uint32_t slot, const std::uint32_t (&values)[4]) = 0;
    virtual void UpdatePrimitivePhase(std::uint32_t slot) = 0;
    // The view's three rows of sort-key bytes.
    virtual void GetSortKeyBytes(std::uint32_t slot, std::uint8_t (&rows)[3][kRegistrationSortKeys]) = 0;
    // With a task context: the sorting jobs of a view, the task that carries them, their start and the wait.
    virtual bool HasTaskContext() = 0;
    virtual std::uint32_t CountSortJobs(std::uint32_t slot) = 0;
    virtual void PushSortTask(std::uint32_t pendingChildren, const std::uint32_t (&sortValues)[4],
                              std::uint32_t viewMask) = 0;
    virtual void ResetSortState(std::uint32_t slot) = 0;
    virtual void StartSortJobs(std::uint32_t slot,
                               const std::uint16_t (&lists)[3][kRegistrationSortKeys]) = 0;
    virtual void WaitForSortJobs() = 0;
    // Without one: the views' sorting in place.
    virtual void SortViewListsNow() = 0;
    virtual void SortDrawLists(std::uint32_t slot,
                               const std::uint16_t (&lists)[3][kRegistrationSortKeys]) = 0;
    virtual void CloseDrawLists(std::uint32_t slot) = 0;
    virtual void StoreStatistics() = 0;
};

// The three key lists of a view from its sort-key bytes: each byte below 15 enters that key with kind 1 and
// priority 15 minus its position.
void BuildRegistrationSortKeys(const std::uint8_t (&rows)[3][kRegistrationSortKeys],
                               std::uint16_t (&lists)[3][kRegistrationSortKeys]);

// The end of light registration.
void RunEndRegisterLightAndBeginRegisterPrimitiveTask(const S_REGISTRATION_TASK& task,
                                                      IRegistrationServices& services);
// The end of primitive registration.
void RunEndRegisterPrimitiveTask(const S_REGISTRATION_TASK& task, IRegistrationServices& services);

// The renderer's per-frame render lists: closed and sorted once per frame (bit 1 of the flag word).
class CFrameRenderLists {
public:
    static constexpr std::uint32_t kClosed = 1u << 1;
    virtual ~CFrameRenderLists() = default;
    // Closes and sorts the lists unless bit 1 is set already, then sets it; answers the flag word.
    std::uint32_t CloseOnce();
    // A new frame opens the lists again.
    void Reopen() { m_flags.fetch_and(~kClosed, std::memory_order_acq_rel); }
    std::uint32_t GetFlags() const { return m_flags.load(std::memory_order_acquire); }

protected:
    // The renderer's lists: not in this build, the base has none to close.
    virtual void CloseAndSort() {}

private:
    std::atomic<std::uint32_t> m_flags{0};
};

} // namespace wexo::impl_qhgl
