// The registration work at the end of light and primitive registration, and the frame render lists' closing.
#include "engine/gfx/viewpasses/registration_task_work.h"

#include "engine/gfx/viewpasses/draw_list_key_sort.h"

namespace wexo::impl_qhgl {

void BuildRegistrationSortKeys(const std::uint8_t (&rows)[3][kRegistrationSortKeys],
                               std::uint16_t (&lists)[3][kRegistrationSortKeys]) {
    for (std::uint32_t row = 0; row < 3; ++row) {
        ResetSortKeys(lists[row], kRegistrationSortKeys);
        for (std::uint32_t position = 0; position < kRegistrationSortKeys; ++position) {
            const std::uint8_t key = rows[row][position];
            if (key < kRegistrationSortKeys) {
                InsertSortKey(lists[row], kRegistrationSortKeys, key, kRegistrationSortKeys - position, 1);
            }
        }
    }
}

void RunEndRegisterLightAndBeginRegisterPrimitiveTask(const S_REGISTRATION_TASK& task,
                                                      IRegistrationServices& services) {
    services.RegisterFrameParallelLight(task.environmentLight);
    const std::uint32_t frameGroup = services.GetFrameLightGroup();
    const std::uint32_t perView = task.perViewCount < 2 ? 2u : task.perViewCount;
    const std::uint32_t groupBit = task.lightGroup != 0 ? 1u << ((task.lightGroup - 1) & 31u) : 0u;
    for (std::uint32_t slot = 0; slot < 32; ++slot) {
        if ((task.viewMask >> slot & 1u) == 0 || !services.HasView(slot)) {
            continue;
        }
        services.RegisterViewLights(slot, perView, groupBit, frameGroup);
        services.UpdateLightPhase(slot);
        std::uint32_t sizes[2];
        GetParallelShadowSizes(services.GetShadowPreset(slot), task.defaultShadowSizes, sizes);
        services.SetupParallelLightShadow(slot, sizes, task.minElevation, task.maxElevation);
    }
}

void RunEndRegisterPrimitiveTask(const S_REGISTRATION_TASK& task, IRegistrationServices& services) {
    services.UpdateViewSettingAndPlaceables();
    for (std::uint32_t slot : {0u, 6u}) {
        if (services.HasView(slot) && !services.ViewHasNatureRecord(slot)) {
            services.WriteDefaultNatureRecord(slot);
        }
    }
    for (std::uint32_t slot : {0u, 6u}) {
        if (services.HasView(slot)) {
            services.RunViewNatureStep(slot);
        }
    }
    services.FinishPrimitiveRegistration();

    auto eachView = [&](auto&& work) {
        for (std::uint32_t slot = 0; slot < 32; ++slot) {
            if ((task.viewMask >> slot & 1u) != 0 && services.HasView(slot)) {
                work(slot);
            }
        }
    };
    eachView([&](std::uint32_t slot) {
        services.PrepareDrawLists(slot, task.drawListValues);
        services.UpdatePrimitivePhase(slot);
    });

    std::uint16_t lists[3][kRegistrationSortKeys];
    auto buildLists = [&](std::uint32_t slot) {
        std::uint8_t rows[3][kRegistrationSortKeys];
        services.GetSortKeyBytes(slot, rows);
        BuildRegistrationSortKeys(rows, lists);
    };
    if (services.HasTaskContext()) {
        std::uint32_t jobs = 0;
        eachView([&](std::uint32_t slot) { jobs += services.CountSortJobs(slot); });
        services.PushSortTask(jobs + 2, task.sortValues, task.viewMask);
        eachView([&](std::uint32_t slot) {
            services.ResetSortState(slot);
            buildLists(slot);
            services.StartSortJobs(slot, lists);
        });
        services.WaitForSortJobs();
    } else {
        services.SortViewListsNow();
        eachView([&](std::uint32_t slot) {
            buildLists(slot);
            services.SortDrawLists(slot, lists);
        });
    }
    eachView([&](std::uint32_t slot) { services.CloseDrawLists(slot); });
    services.StoreStatistics();
}

std::uint32_t CFrameRenderLists::CloseOnce() {
    std::uint32_t flags = m_flags.load(std::memory_order_acquire);
    if ((flags & kClosed) != 0) {
        return flags;
    }
    CloseAndSort();
    while (!m_flags.compare_exchange_weak(flags, flags | kClosed, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
    }
    return flags | kClosed;
}

} // namespace wexo::impl_qhgl
