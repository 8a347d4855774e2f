// The registration work: the order of its calls over the views, the sort-key lists it builds, both sorting
// forms, and the frame render lists closed once.
#include "engine/gfx/viewpasses/registration_task_work.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/viewpasses/draw_list_key_sort.h"

namespace wexo::impl_qhgl {
namespace {

class CRecordingServices final : public IRegistrationServices {
public:
    void RegisterFrameParallelLight(bool environment) override { Log(environment ? "env light" : "light"); }
    std::uint32_t GetFrameLightGroup() override { return 3; }
    bool HasView(std::uint32_t slot) override { return (m_views >> slot & 1u) != 0; }
    void RegisterViewLights(std::uint32_t slot, std::uint32_t count, std::uint32_t bit,
                            std::uint32_t group) override {
        Log("lights " + std::to_string(slot) + " " + std::to_string(count) + " " + std::to_string(bit) + " " +
            std::to_string(group));
    }
    void UpdateLightPhase(std::uint32_t slot) override { Log("light phase " + std::to_string(slot)); }
    std::uint32_t GetShadowPreset(std::uint32_t slot) override { return slot == 0 ? 4u : 0u; }
    void SetupParallelLightShadow(std::uint32_t slot, const std::uint32_t (&sizes)[2], float,
                                  float) override {
        Log("shadow " + std::to_string(slot) + " " + std::to_string(sizes[0]) + "x" +
            std::to_string(sizes[1]));
    }
    void UpdateViewSettingAndPlaceables() override { Log("placeables"); }
    bool ViewHasNatureRecord(std::uint32_t slot) override { return slot == 6; }
    void WriteDefaultNatureRecord(std::uint32_t slot) override {
        Log("nature record " + std::to_string(slot));
    }
    void RunViewNatureStep(std::uint32_t slot) override { Log("nature step " + std::to_string(slot)); }
    void FinishPrimitiveRegistration() override { Log("finish"); }
    void PrepareDrawLists(std::uint32_t slot, const std::uint32_t (&)[4]) override {
        Log("prepare " + std::to_string(slot));
    }
    void UpdatePrimitivePhase(std::uint32_t slot) override { Log("primitive phase " + std::to_string(slot)); }
    void GetSortKeyBytes(std::uint32_t, std::uint8_t (&rows)[3][kRegistrationSortKeys]) override {
        for (auto& row : rows) {
            for (std::uint8_t& key : row) {
                key = 0xFF;
            }
        }
        rows[0][0] = 4; // highest priority
        rows[0][1] = 2;
        rows[0][2] = 15; // not a key
    }
    bool HasTaskContext() override { return m_tasks; }
    std::uint32_t CountSortJobs(std::uint32_t slot) override { return slot + 1; }
    void PushSortTask(std::uint32_t pending, const std::uint32_t (&)[4], std::uint32_t mask) override {
        Log("push " + std::to_string(pending) + " " + std::to_string(mask));
    }
    void ResetSortState(std::uint32_t slot) override { Log("reset " + std::to_string(slot)); }
    void StartSortJobs(std::uint32_t slot, const std::uint16_t (&lists)[3][kRegistrationSortKeys]) override {
        Log("start " + std::to_string(slot));
        m_first = FindFirstSortKey(lists[0], kRegistrationSortKeys);
    }
    void WaitForSortJobs() override { Log("wait"); }
    void SortViewListsNow() override { Log("sort now"); }
    void SortDrawLists(std::uint32_t slot, const std::uint16_t (&lists)[3][kRegistrationSortKeys]) override {
        Log("sort " + std::to_string(slot));
        m_first = FindFirstSortKey(lists[0], kRegistrationSortKeys);
    }
    void CloseDrawLists(std::uint32_t slot) override { Log("close " + std::to_string(slot)); }
    void StoreStatistics() override { Log("statistics"); }

    void Log(std::string s) { m_log.push_back(std::move(s)); }
    std::vector<std::string> m_log;
    std::uint32_t m_views = (1u << 0) | (1u << 2) | (1u << 6);
    bool m_tasks = false;
    std::uint32_t m_first = 99;
};

S_REGISTRATION_TASK Task() {
    S_REGISTRATION_TASK task{};
    task.viewMask = (1u << 0) | (1u << 2) | (1u << 5); // slot 5 holds no view
    task.perViewCount = 1;
    task.lightGroup = 2;
    task.defaultShadowSizes[0] = 64;
    task.defaultShadowSizes[1] = 128;
    return task;
}

TEST(RegistrationTaskWork, EndOfLightRegistration) {
    CRecordingServices services;
    RunEndRegisterLightAndBeginRegisterPrimitiveTask(Task(), services);
    const std::vector<std::string> expected = {
        "light",          "lights 0 2 2 3", "light phase 0",   "shadow 0 1024x2048",
        "lights 2 2 2 3", "light phase 2",  "shadow 2 64x128",
    };
    EXPECT_EQ(services.m_log, expected) << "per-view count at least 2, group 2 is bit 1, preset 4, defaults";
}

TEST(RegistrationTaskWork, EndOfPrimitiveRegistrationInPlace) {
    CRecordingServices services;
    RunEndRegisterPrimitiveTask(Task(), services);
    const std::vector<std::string> expected = {
        "placeables",        "nature record 0", "nature step 0",     "nature step 6", "finish", "prepare 0",
        "primitive phase 0", "prepare 2",       "primitive phase 2", "sort now",      "sort 0", "sort 2",
        "close 0",           "close 2",         "statistics",
    };
    EXPECT_EQ(services.m_log, expected);
    EXPECT_EQ(services.m_first, 4u) << "the byte at position 0 has the highest priority";
}

TEST(RegistrationTaskWork, EndOfPrimitiveRegistrationAsTasks) {
    CRecordingServices services;
    services.m_tasks = true;
    RunEndRegisterPrimitiveTask(Task(), services);
    const std::vector<std::string> tail(services.m_log.begin() + 9, services.m_log.end());
    const std::vector<std::string> expected = {
        "push 6 37", "reset 0", "start 0", "reset 2", "start 2", "wait", "close 0", "close 2", "statistics",
    };
    EXPECT_EQ(tail, expected) << "jobs 1 + 3, plus 2";
}

TEST(RegistrationTaskWork, SortKeyLists) {
    std::uint8_t rows[3][kRegistrationSortKeys];
    for (auto& row : rows) {
        for (std::uint8_t& key : row) {
            key = 15;
        }
    }
    rows[1][3] = 7;
    rows[1][0] = 9;
    std::uint16_t lists[3][kRegistrationSortKeys];
    BuildRegistrationSortKeys(rows, lists);
    EXPECT_EQ(FindFirstSortKey(lists[0], kRegistrationSortKeys), kRegistrationSortKeys) << "no key";
    EXPECT_EQ(FindFirstSortKey(lists[1], kRegistrationSortKeys), 9u);
    EXPECT_TRUE(IsActiveSortKey(lists[1][7]));
    EXPECT_EQ(lists[1][7] & 0xFFu, 12u) << "priority 15 minus position 3";
    EXPECT_EQ(lists[1][9] >> 8 & 31u, 7u) << "key 9 leads to key 7";
}

class CCountingLists final : public CFrameRenderLists {
public:
    int m_closed = 0;

protected:
    void CloseAndSort() override { ++m_closed; }
};

TEST(RegistrationTaskWork, FrameRenderListsCloseOncePerFrame) {
    CCountingLists lists;
    EXPECT_EQ(lists.CloseOnce(), CFrameRenderLists::kClosed);
    EXPECT_EQ(lists.CloseOnce(), CFrameRenderLists::kClosed);
    EXPECT_EQ(lists.m_closed, 1);
    lists.Reopen();
    lists.CloseOnce();
    EXPECT_EQ(lists.m_closed, 2);
}

} // namespace
} // namespace wexo::impl_qhgl
