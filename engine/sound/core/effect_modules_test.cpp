// Tests of effect modules and exclusive groups as the system files them: handles, pausing and resuming
// (modules, a group's members and the categories it owns), the monitor entries, ownership and release.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

// A module whose tasks only count the requests they get.
class CCountingModule final : public CQHSLBusMapInstanceBase {
public:
    CCountingModule(const QHSLBusMapEntry* definition, int* released)
        : CQHSLBusMapInstanceBase(definition), m_released(released) {}
    ~CCountingModule() override { ++*m_released; }
    void ReleaseTasks() override { ++tasksReleased; }
    int pauses = 0;
    int resumes = 0;
    int tasksReleased = 0;

protected:
    void RequestTaskPauses() override { ++pauses; }
    void RequestTaskResumes() override { ++resumes; }

private:
    int* m_released;
};

// A group that owns up to two modules inside its own block, as its creator lays it out.
struct GroupBlock {
    CQHSLCategoryLinkInstance group;
    alignas(CCountingModule) unsigned char members[2][sizeof(CCountingModule)];
};

struct Calls final : IQHSLMonitor {
    void ReportCall(std::uint32_t entry, const std::uint64_t* arguments, std::uint32_t count,
                    QHSLResult result) override {
        if (entry == 113 || entry == 114 || entry == 117 || entry == 118) {
            calls.push_back({entry, count != 0 ? arguments[0] : ~0ull, result});
        }
    }
    void BusMapInstanceReleased(std::uint32_t handle) override { modulesReleased.push_back(handle); }
    void CategoryLinkInstanceReleased(std::uint32_t handle) override { groupsReleased.push_back(handle); }
    struct Call {
        std::uint32_t entry;
        std::uint64_t handle;
        QHSLResult result;
    };
    std::vector<Call> calls;
    std::vector<std::uint32_t> modulesReleased;
    std::vector<std::uint32_t> groupsReleased;
};

class EffectModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QHSLCreateDesc desc;
        desc.mainHeap = &m_heap;
        desc.objectHeap = &m_objects;
        desc.monitor = &m_monitor;
        ASSERT_EQ(CreateSystem(desc, m_block.data(), static_cast<std::uint32_t>(m_block.size()), &m_system),
                  kQHSLOk);
        // The group definition lists categories 7 (owned by the group under test), 8 (owned by another
        // group) and 9 (not filed), and claims a fourth id that lies past its chunk.
        const std::uint32_t words[12] = {kQHSRChunkCategoryLinkA, 48, 0, 0, 0, 0, 0, 4, 36, 7, 8, 9};
        std::memcpy(m_groupChunk, words, sizeof words);
        m_groupEntry.chunk = m_groupChunk;
        for (std::uint32_t i = 0; i < 2; ++i) {
            m_categories[i].id = 7 + i;
            m_system->Categories().InsertChained(&m_categories[i], false);
        }
    }
    void TearDown() override {
        m_system->Categories().Clear();
        DestroySystem(m_system, nullptr);
        EXPECT_EQ(m_objects.LiveBlocks(), 0u);
        EXPECT_EQ(m_moduleEntry.refCount.load(), 0);
        EXPECT_EQ(m_groupEntry.refCount.load(), 0);
    }
    CCountingModule* NewModule() {
        QHSLResult result = kQHSLOk;
        void* block = m_objects.Allocate(sizeof(CCountingModule), 16, false, &result);
        auto* module = new (block) CCountingModule(&m_moduleEntry, &m_destroyed);
        EXPECT_EQ(m_system->FileBusMapInstance(module, nullptr), kQHSLOk);
        return module;
    }
    GroupBlock* NewGroup(std::uint32_t members) {
        QHSLResult result = kQHSLOk;
        void* block = m_objects.Allocate(sizeof(GroupBlock), 16, false, &result);
        auto* group = new (block) GroupBlock{CQHSLCategoryLinkInstance(&m_groupEntry), {}};
        EXPECT_EQ(m_system->FileCategoryLinkInstance(&group->group), kQHSLOk);
        for (std::uint32_t i = 0; i < members; ++i) {
            auto* module = new (group->members[i]) CCountingModule(&m_moduleEntry, &m_destroyed);
            EXPECT_EQ(m_system->FileBusMapInstance(module, &group->group), kQHSLOk);
        }
        return group;
    }
    static CCountingModule* Member(GroupBlock* group, int i) {
        return std::launder(reinterpret_cast<CCountingModule*>(group->members[i]));
    }

    test::CTestSoundHeap m_heap;
    test::CTestSoundHeap m_objects;
    Calls m_monitor;
    std::vector<std::uint8_t> m_block = std::vector<std::uint8_t>(GetSystemSize());
    CQHSLSystem* m_system = nullptr;
    QHSLBusMapEntry m_moduleEntry;
    QHSLCategoryLinkEntry m_groupEntry;
    alignas(4) std::uint8_t m_groupChunk[48] = {};
    QHSLCategory m_categories[2];
    int m_destroyed = 0;
};

TEST_F(EffectModuleTest, ModulesPauseAndResumeByHandleAndRefuseOthers) {
    CCountingModule* module = NewModule();
    const std::uint32_t handle = module->Handle();
    EXPECT_EQ(handle >> 28, 5u);
    EXPECT_EQ(m_system->FindBusMapInstance(handle), module);
    EXPECT_EQ(m_moduleEntry.refCount.load(), 1);

    std::uint8_t held = 9;
    EXPECT_EQ(m_system->ModuleExists(handle), kQHSLOk);
    module->held = 1;
    EXPECT_EQ(m_system->IsModuleHeld(handle, &held), kQHSLOk);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(m_system->IsModuleHeld(handle, nullptr), kQHSLOk);

    EXPECT_EQ(m_system->PauseBusMapInstance(handle), kQHSLOk);
    EXPECT_TRUE(module->IsPaused());
    EXPECT_EQ(module->pauses, 1);
    EXPECT_EQ(m_system->ResumeBusMapInstance(handle), kQHSLOk);
    EXPECT_FALSE(module->IsPaused());
    EXPECT_EQ(module->resumes, 1);

    // Handle 0, a stale handle and a handle of another kind are refused alike.
    const std::uint32_t other = (handle & 0x0fffffffu) | (6u << 28);
    for (std::uint32_t bad : {0u, handle + 1, other}) {
        EXPECT_EQ(m_system->PauseBusMapInstance(bad), kQHSLNoSuchObject) << bad;
        EXPECT_EQ(m_system->PauseCategoryLinkInstance(bad), kQHSLNoSuchObject) << bad;
        EXPECT_EQ(m_system->ModuleExists(bad), kQHSLNoSuchObject) << bad;
        EXPECT_EQ(m_system->GroupExists(bad), kQHSLNoSuchObject) << bad;
        held = 1;
        EXPECT_EQ(m_system->IsModuleHeld(bad, &held), kQHSLNoSuchObject) << bad;
        EXPECT_EQ(held, 0) << bad;
        held = 1;
        EXPECT_EQ(m_system->IsGroupHeld(bad, &held), kQHSLNoSuchObject) << bad;
        EXPECT_EQ(held, 0) << bad;
    }
    EXPECT_EQ(module->pauses, 1);
    ASSERT_EQ(m_monitor.calls.size(), 8u);
    EXPECT_EQ(m_monitor.calls[0].entry, 113u);
    EXPECT_EQ(m_monitor.calls[0].handle, handle);
    EXPECT_EQ(m_monitor.calls[1].entry, 114u);
    EXPECT_EQ(m_monitor.calls[2].entry, 113u);
    EXPECT_EQ(m_monitor.calls[2].result, kQHSLNoSuchObject);
    EXPECT_EQ(m_monitor.calls[3].entry, 117u);

    // The module is released at teardown: reported, its tasks let go, destroyed and freed.
    m_system->Categories().Clear();
    DestroySystem(m_system, nullptr);
    EXPECT_EQ(m_monitor.modulesReleased, std::vector<std::uint32_t>{handle});
    EXPECT_EQ(m_destroyed, 1);
    ASSERT_EQ(CreateSystem({.mainHeap = &m_heap, .objectHeap = &m_objects}, m_block.data(),
                           static_cast<std::uint32_t>(m_block.size()), &m_system),
              kQHSLOk);
}

TEST_F(EffectModuleTest, GroupsPauseTheirMembersAndOnlyTheCategoriesTheyOwn) {
    GroupBlock* group = NewGroup(2);
    const std::uint32_t handle = group->group.Handle();
    EXPECT_EQ(handle >> 28, 6u);
    // Members have no handle of their own and are reached through their group only.
    EXPECT_EQ(Member(group, 0)->owner, handle);
    EXPECT_EQ(Member(group, 0)->Handle(), 0u);
    m_categories[0].ownerInstance = handle;
    m_categories[1].ownerInstance = handle + 1;
    m_categories[1].requestFlags = kQHSLCategoryResumeRequest;
    EXPECT_TRUE(m_system->IsCategoryLinkInstanceInUse(&group->group));
    EXPECT_EQ(m_system->GroupExists(handle), kQHSLOk);
    EXPECT_EQ(m_system->ModuleExists(handle), kQHSLNoSuchObject);
    std::uint8_t held = 1;
    EXPECT_EQ(m_system->IsGroupHeld(handle, &held), kQHSLOk);
    EXPECT_EQ(held, 0);

    EXPECT_EQ(m_system->PauseCategoryLinkInstance(handle), kQHSLOk);
    EXPECT_TRUE(group->group.paused);
    EXPECT_TRUE(Member(group, 0)->IsPaused());
    EXPECT_TRUE(Member(group, 1)->IsPaused());
    EXPECT_EQ(m_categories[0].requestFlags, kQHSLCategoryPauseRequest);
    EXPECT_EQ(m_categories[1].requestFlags, kQHSLCategoryResumeRequest); // another group's
    EXPECT_EQ(m_system->ResumeCategoryLinkInstance(handle), kQHSLOk);
    EXPECT_EQ(Member(group, 1)->resumes, 1);
    EXPECT_EQ(m_categories[0].requestFlags, kQHSLCategoryResumeRequest);

    // Detached members leave the links: the group stays in use only through the category it owns.
    m_system->DetachFromOwner(Member(group, 0));
    m_system->DetachFromOwner(Member(group, 1));
    EXPECT_EQ(group->group.released.Count(), 2u);
    EXPECT_TRUE(m_system->IsCategoryLinkInstanceInUse(&group->group));
    m_categories[0].ownerInstance = 0;
    EXPECT_FALSE(m_system->IsCategoryLinkInstanceInUse(&group->group));

    // Releasing the group takes its members with it; only the group's own block is freed.
    m_system->MoveBusMapInstance(Member(group, 0), EQHSLModuleList::None);
    m_system->MoveBusMapInstance(Member(group, 1), EQHSLModuleList::Retired);
    EXPECT_EQ(m_system->ReleaseCategoryLinkInstance(&group->group), &m_groupEntry);
    EXPECT_EQ(m_destroyed, 2);
    EXPECT_TRUE(m_monitor.modulesReleased.empty());
    EXPECT_EQ(m_monitor.groupsReleased, std::vector<std::uint32_t>{handle});
    EXPECT_EQ(m_system->FindCategoryLinkInstance(handle), nullptr);
    EXPECT_EQ(m_system->PauseCategoryLinkInstance(handle), kQHSLNoSuchObject);
}

TEST_F(EffectModuleTest, FilingRefusesWhatCannotBeFiled) {
    CCountingModule loose(nullptr, &m_destroyed);
    EXPECT_EQ(m_system->FileBusMapInstance(nullptr, nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_system->FileBusMapInstance(&loose, nullptr), kQHSLBadArgument);
    CQHSLCategoryLinkInstance unfiled(&m_groupEntry);
    CCountingModule orphan(&m_moduleEntry, &m_destroyed);
    EXPECT_EQ(m_system->FileBusMapInstance(&orphan, &unfiled), kQHSLWrongState);
    EXPECT_EQ(m_system->FileCategoryLinkInstance(nullptr), kQHSLBadArgument);
    EXPECT_EQ(m_moduleEntry.refCount.load(), 0);
    // Groups with members still filed go at teardown with them (checked in TearDown).
    NewGroup(1);
    NewModule();
}

} // namespace
} // namespace qhgl
