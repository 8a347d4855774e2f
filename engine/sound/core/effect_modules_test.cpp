// Tests of effect modules and exclusive groups as the system files them: handles, pausing and resuming
// (modules, a group's members and the categories it owns), the monitor entries, ownership and release.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/bank_writer.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

// A module whose tasks only count the requests they get.
class CCountingModule final : public CQHSLBusMapInstanceBase {
public:
    CCountingModule(const QHSLBusMapEntry* definition, int* released)
        : CQHSLBusMapInstanceBase(definition), m_released(released) {}
    std::int32_t CurrentState() const override { return state; }
    void FinishNow() override {
        ++finishes;
        state = 2;
    }
    void StartTasksOnce() override {
        ++starts;
        state = state == 0 ? 1 : state;
    }
    void StageTaskPauses() override { ++staged; }
    std::int32_t state = 1;
    int finishes = 0;
    int starts = 0;
    int staged = 0;
    ~CCountingModule() override { ++*m_released; }
    void ReleaseTasks() override { ++tasksReleased; }
    std::uint32_t StopTasksAtPosition(std::uint32_t position) override {
        stopped.push_back(position);
        return stopAnswer;
    }
    std::vector<std::uint32_t> stopped;
    std::uint32_t stopAnswer = 1;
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
        if (entry >= 112 && entry <= 119) {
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

// Builds counting modules and groups; a group gets one member per id in members.
struct CountingBuilder final : IQHSLModuleBuilder {
    QHSLResult NewModule(CQHSLSystem& system, const QHSLBusMapEntry& definition, float seconds, std::int32_t,
                         CQHSLBusMapInstanceBase** out) override {
        lastSeconds = seconds;
        void* block = system.AllocateObjectMemory(sizeof(CCountingModule));
        *out = new (block) CCountingModule(&definition, destroyed);
        return kQHSLOk;
    }
    QHSLResult BuildGroup(CQHSLSystem& system, const QHSLCategoryLinkEntry& definition, float seconds,
                          bool allowEmpty, CQHSLCategoryLinkInstance** out) override {
        lastSeconds = seconds;
        if (members.empty() && !allowEmpty) {
            return kQHSLNoMapping;
        }
        void* block = system.AllocateObjectMemory(sizeof(GroupBlock));
        auto* group = new (block)
            GroupBlock{CQHSLCategoryLinkInstance(const_cast<QHSLCategoryLinkEntry*>(&definition)), {}};
        for (std::size_t i = 0; i < members.size(); ++i) {
            group->group.Link(new (group->members[i])
                                  CCountingModule(system.FindBusMapEntry(members[i]), destroyed));
        }
        *out = &group->group;
        return members.empty() ? kQHSLNoMapping : kQHSLOk;
    }
    int* destroyed = nullptr;
    std::vector<std::uint32_t> members;
    float lastSeconds = -2.0f;
};

constexpr std::uint32_t kTypeT = 0x5634f60e;
constexpr std::uint32_t kTypeU = 0xa6a39905;

class ModuleBuildTest : public EffectModuleTest {
protected:
    void SetUp() override {
        EffectModuleTest::SetUp();
        // Module definitions 0x51 to 0x54 (types T, T, U, T) and groups 0x61 (presets for categories 7,
        // 8 and 9, the second level out of range; default time 0.5 s) and 0x62 (no presets).
        test::CQHSRBankWriter writer(kQHSRMixingBank);
        const std::uint32_t types[4] = {kTypeT, kTypeT, kTypeU, kTypeT};
        for (std::uint32_t i = 0; i < 4; ++i) {
            writer.AddBusMapList(kQHSRChunkBusMapListA, 0x51 + i, 0x100, {0x200});
            m_typeOf[i] = types[i];
        }
        writer.Add(test::CQHSRChunk(kQHSRChunkCategoryLinkA, 44)
                       .Word(12, 0x61)
                       .Word(16, 0x3f000000)
                       .Array(28, 32, {7, 8, 9})
                       .Array(28, 36, {0x3f400000, 0x3fc00000, 0x3f800000}));
        writer.AddCategoryLink(kQHSRChunkCategoryLinkA, 0x62);
        m_image = writer.Build();
        // The type words sit at 16 of each bus-map chunk; the writer leaves them 0.
        ASSERT_EQ(
            m_system->LoadBank(m_image.data(), static_cast<std::uint32_t>(m_image.size()), &m_bank, nullptr),
            kQHSLOk);
        for (std::uint32_t i = 0; i < 4; ++i) {
            QHSLBusMapEntry* entry = m_system->FindBusMapEntry(0x51 + i);
            ASSERT_NE(entry, nullptr);
            ASSERT_EQ(entry->slotCount, 2u);
            std::memcpy(const_cast<std::uint8_t*>(entry->chunk) + 16, &m_typeOf[i], 4);
        }
        m_builder.destroyed = &m_destroyed;
        m_system->SetModuleBuilder(&m_builder);
    }
    void SetSlots(std::uint32_t id, std::uint8_t a, std::uint8_t b) {
        QHSLBusMapEntry* entry = m_system->FindBusMapEntry(id);
        entry->slots[0] = a;
        entry->slots[1] = b;
    }
    CCountingModule* Create(std::uint32_t id) {
        std::uint32_t handle = 0;
        EXPECT_EQ(m_system->CreateModule(id, 0.25f, &handle), kQHSLOk);
        return static_cast<CCountingModule*>(m_system->FindBusMapInstance(handle));
    }

    CountingBuilder m_builder;
    std::vector<std::uint8_t> m_image;
    CQHSLBank* m_bank = nullptr;
    std::uint32_t m_typeOf[4] = {};
};

TEST_F(ModuleBuildTest, ArgumentsAndAbsentDefinitionsOrBuilderAreRefused) {
    std::uint32_t handle = 5;
    EXPECT_EQ(m_system->CreateModule(0, 0.0f, &handle), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system->CreateModule(0x51, -0.5f, &handle), kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateModule(0x51, std::numeric_limits<float>::quiet_NaN(), &handle),
              kQHSLBadArgument);
    EXPECT_EQ(m_system->CreateModule(0x99, 0.0f, &handle), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system->CreateGroup(0x99, -1.0f, &handle), kQHSLNoSuchCategory);
    EXPECT_EQ(m_system->CreateGroup(0x61, std::numeric_limits<float>::quiet_NaN(), &handle),
              kQHSLBadArgument);
    EXPECT_EQ(handle, 5u);
    m_system->SetModuleBuilder(nullptr);
    EXPECT_EQ(m_system->CreateModule(0x51, 0.0f, &handle), kQHSLNoOutput);
    EXPECT_EQ(m_system->CreateGroup(0x61, 0.0f, &handle), kQHSLNoOutput);
    EXPECT_EQ(m_objects.LiveBlocks(), 0u);
    // A group definition without presets whose builder finds no bus fails and leaves nothing.
    m_system->SetModuleBuilder(&m_builder);
    EXPECT_EQ(m_system->CreateGroup(0x62, 0.0f, &handle), kQHSLNoMapping);
}

TEST_F(ModuleBuildTest, ANewModuleStopsOlderModulesOfItsTypeOnTheBusesItUses) {
    SetSlots(0x51, 3, 0xff); // type T on bus 3 only
    SetSlots(0x53, 3, 0xff); // type U on bus 3
    SetSlots(0x54, 5, 3);    // type T on buses 5 and 3
    SetSlots(0x52, 1, 3);    // the newcomer: type T on buses 1 and 3
    CCountingModule* onlyBus3 = Create(0x51);
    CCountingModule* otherType = Create(0x53);
    CCountingModule* twoBuses = Create(0x54);
    ASSERT_NE(onlyBus3, nullptr);
    const std::uint32_t doomed = onlyBus3->Handle();
    onlyBus3->stopAnswer = 2; // loses its only node: finished
    twoBuses->stopAnswer = 1; // keeps its bus-5 node
    m_system->MoveBusMapInstance(twoBuses, EQHSLModuleList::Mixing);

    const std::int32_t filed = m_system->FindBusMapEntry(0x52)->refCount.load(); // the bank's own
    std::uint32_t handle = 0;
    EXPECT_EQ(m_system->CreateModule(0x52, 0.25f, &handle), kQHSLOk);
    EXPECT_EQ(m_system->FindBusMapInstance(doomed), nullptr);
    EXPECT_EQ(m_monitor.modulesReleased, std::vector<std::uint32_t>{doomed});
    EXPECT_TRUE(otherType->stopped.empty());
    EXPECT_EQ(twoBuses->stopped, std::vector<std::uint32_t>{1}); // its position on bus 3
    EXPECT_NE(m_system->FindBusMapInstance(twoBuses->Handle()), nullptr);
    EXPECT_EQ(m_system->FindBusMapEntry(0x52)->refCount.load(), filed + 1);
    EXPECT_EQ(m_builder.lastSeconds, 0.25f);
}

TEST_F(ModuleBuildTest, GroupsStageTheirPresetsAndSweepGroupsNoLongerInUse) {
    m_categories[1].fade.command = 0;
    std::uint32_t first = 0;
    // No member maps a bus, but the presets carry the group; a negative time takes the default.
    EXPECT_EQ(m_system->CreateGroup(0x61, -1.0f, &first), kQHSLOk);
    EXPECT_EQ(m_builder.lastSeconds, 0.5f);
    EXPECT_EQ(m_categories[0].ownerInstance, first);
    EXPECT_EQ(m_categories[0].fade.target, 0.75f);
    EXPECT_EQ(m_categories[0].fade.time, 0.5f);
    EXPECT_EQ(m_categories[1].ownerInstance, 0u); // 1.5 is refused by the category
    EXPECT_EQ(m_categories[1].fade.command, 0u);

    // A group with members: each member files with its owner; the first group still owns category 7.
    m_builder.members = {0x53, 0x54};
    const std::int32_t filed = m_system->FindBusMapEntry(0x53)->refCount.load();
    std::uint32_t second = 0;
    EXPECT_EQ(m_system->CreateGroup(0x61, 0.0f, &second), kQHSLOk);
    EXPECT_EQ(m_categories[0].ownerInstance, second);
    CQHSLCategoryLinkInstance* group = m_system->FindCategoryLinkInstance(second);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->links.Count(), 2u);
    EXPECT_EQ(group->links.Head()->owner, second);
    EXPECT_EQ(m_system->FindBusMapEntry(0x53)->refCount.load(), filed + 1);
    // The first group owned nothing any more and had no members: swept when the second was made.
    EXPECT_EQ(m_system->GroupExists(first), kQHSLNoSuchObject);
    EXPECT_EQ(m_monitor.groupsReleased, std::vector<std::uint32_t>{first});

    // Removing the bank takes the group, its members and the loose modules made from it.
    const std::uint32_t loose = Create(0x51)->Handle();
    const int destroyedBefore = m_destroyed;
    ASSERT_NE(m_bank, nullptr);
    EXPECT_EQ(m_system->UnloadBank(m_bank), kQHSLOk);
    EXPECT_EQ(m_destroyed, destroyedBefore + 3);
    EXPECT_EQ(m_system->GroupExists(second), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->ModuleExists(loose), kQHSLNoSuchObject);
    EXPECT_EQ(m_objects.LiveBlocks(), 0u);
}

TEST_F(EffectModuleTest, HaltingFollowsTheModuleStateAndTheListItSitsIn) {
    // Table: list, state, immediate -> result, released, finished at once.
    struct Case {
        EQHSLModuleList list;
        std::int32_t state;
        bool immediate;
        QHSLResult result;
        bool released;
        bool finished;
    };
    const Case cases[] = {
        {EQHSLModuleList::Waiting, 1, false, kQHSLOk, false, false},
        {EQHSLModuleList::Waiting, 0, false, kQHSLOk, false, false},
        {EQHSLModuleList::Waiting, 2, false, kQHSLOk, true, false},
        {EQHSLModuleList::Waiting, -3, false, kQHSLWrongState, false, false},
        {EQHSLModuleList::Waiting, 1, true, kQHSLOk, true, true},
        {EQHSLModuleList::Waiting, 0, true, kQHSLWrongState, false, false},
        {EQHSLModuleList::Mixing, 2, false, kQHSLOk, true, false},
        {EQHSLModuleList::Mixing, 1, false, kQHSLWrongState, false, false},
        {EQHSLModuleList::Mixing, 1, true, kQHSLOk, true, true},
        {EQHSLModuleList::Retired, 1, true, kQHSLOk, false, false},
    };
    for (const Case& c : cases) {
        CCountingModule* module = NewModule();
        const std::uint32_t handle = module->Handle();
        m_system->MoveBusMapInstance(module, c.list);
        module->state = c.state;
        EXPECT_EQ(m_system->HaltModule(handle, c.immediate ? 1 : 0), c.result) << c.state << c.immediate;
        EXPECT_EQ(m_system->ModuleExists(handle) != kQHSLOk, c.released) << c.state << c.immediate;
        if (!c.released) {
            EXPECT_EQ(module->finishes, 0);
        }
    }
    EXPECT_EQ(m_system->HaltModule(0, 1), kQHSLNoSuchObject);
    EXPECT_EQ(m_monitor.calls.back().entry, 115u);
}

TEST_F(EffectModuleTest, HaltingAGroupStopsItsMembersAndEndsItOnceEmpty) {
    GroupBlock* group = NewGroup(2);
    const std::uint32_t handle = group->group.Handle();
    m_categories[0].ownerInstance = handle;
    Member(group, 0)->state = 2;
    Member(group, 1)->state = 0; // new: cannot be ended at once
    EXPECT_EQ(m_system->HaltGroup(handle, 1), kQHSLWrongState);
    EXPECT_EQ(m_categories[0].ownerInstance, 0u);
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(m_system->GroupExists(handle), kQHSLOk); // one member still linked

    Member(group, 1)->state = 2;
    EXPECT_EQ(m_system->HaltGroup(handle, 0), kQHSLOk);
    EXPECT_EQ(m_destroyed, 2);
    EXPECT_EQ(m_system->GroupExists(handle), kQHSLNoSuchObject);
    EXPECT_EQ(m_monitor.groupsReleased, std::vector<std::uint32_t>{handle});
    EXPECT_EQ(m_system->HaltGroup(handle, 0), kQHSLNoSuchObject);
    EXPECT_EQ(m_monitor.calls.back().entry, 119u);
}

TEST_F(EffectModuleTest, SuspensionFinishesModulesAndEndsGroups) {
    CCountingModule* waiting = NewModule();
    CCountingModule* mixing = NewModule();
    CCountingModule* retired = NewModule();
    m_system->MoveBusMapInstance(mixing, EQHSLModuleList::Mixing);
    m_system->MoveBusMapInstance(retired, EQHSLModuleList::Retired);
    GroupBlock* group = NewGroup(2);
    const std::uint32_t handle = group->group.Handle();
    const std::uint32_t kept = waiting->Handle();
    const std::uint32_t gone = retired->Handle();

    // Without force, on a system not yet suspended, only the retired module and the groups go.
    ASSERT_EQ(m_system->SuspendHighLevel(false), kQHSLOk);
    EXPECT_EQ(m_system->ModuleExists(gone), kQHSLNoSuchObject);
    EXPECT_EQ(m_system->ModuleExists(kept), kQHSLOk);
    EXPECT_EQ(m_system->ModuleExists(mixing->Handle()), kQHSLOk);
    EXPECT_EQ(m_system->GroupExists(handle), kQHSLNoSuchObject);
    EXPECT_EQ(m_destroyed, 3); // the retired module and the group's two members
    EXPECT_EQ(waiting->finishes, 0);

    // Once suspended every module is finished and goes.
    ASSERT_EQ(m_system->SuspendHighLevel(false), kQHSLOk);
    EXPECT_EQ(m_system->ModuleExists(kept), kQHSLNoSuchObject);
    EXPECT_EQ(m_destroyed, 5);
    EXPECT_EQ(m_objects.LiveBlocks(), 0u);
}

// The update by ids: a new module starts (and stages its pauses), a started one is left; while suspended a
// new module is finished and goes at once, and a group whose members all finished goes with them.
TEST_F(EffectModuleTest, UpdatingByIdsStartsOrFinishesNewModules) {
    CCountingModule* started = NewModule();
    started->state = 0;
    CCountingModule* running = NewModule();
    const std::uint32_t first[] = {started->Handle(), running->Handle(), 0x50000001};
    EXPECT_EQ(m_system->UpdateObjects(3, first), kQHSLOk);
    EXPECT_EQ(started->state, 1);
    EXPECT_EQ(started->starts, 1);
    EXPECT_EQ(started->staged, 1);
    EXPECT_EQ(running->starts, 0); // a waiting module already running has nothing to commit
    EXPECT_EQ(started->list, EQHSLModuleList::Waiting);

    CCountingModule* finished = NewModule();
    finished->state = 0;
    const std::uint32_t handle = finished->Handle();
    GroupBlock* group = NewGroup(2);
    Member(group, 0)->state = 0;
    Member(group, 1)->state = 0;
    m_system->MarkSuspended(true);
    const std::uint32_t second[] = {handle, group->group.Handle()};
    EXPECT_EQ(m_system->UpdateObjects(2, second), kQHSLOk);
    EXPECT_EQ(m_system->FindBusMapInstance(handle), nullptr);
    EXPECT_EQ(m_system->FindCategoryLinkInstance(second[1]), nullptr);
    EXPECT_EQ(m_destroyed, 3);
    ASSERT_EQ(m_monitor.modulesReleased.size(), 1u);
    EXPECT_EQ(m_monitor.modulesReleased[0], handle);
    EXPECT_EQ(m_monitor.groupsReleased.size(), 1u);
    m_system->MarkSuspended(false);
}

} // namespace
} // namespace qhgl
