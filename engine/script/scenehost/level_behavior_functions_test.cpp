// Level behaviours, events, sounds and generated instances: the engine lists filled once per object,
// a behaviour run on a target with its argument array, sound play and stop, and effect instances made from
// script values and cleared.
#include "engine/script/scenehost/level_behavior_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/framework/list_container.h"
#include "engine/script/behavior/behavior_tree_objects.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::level {
namespace {

using base::test::D;
using base::test::I;

class CPlaceableKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Placeable"; }
    std::uint32_t GetTypeHash() const override { return impl_qhgl::script::kPlaceableKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

struct S_PROBE final : IBehaviorObjectData {
    bool Run(CWorkerContext*, CEngine*, CObject* target, std::int32_t value, void* pointer) override {
        targets.push_back(target);
        modes.push_back(value);
        const auto* arguments = static_cast<const S_SCRIPT_ARRAY_REF*>(pointer);
        counts.push_back(arguments->m_typeCode);
        return true;
    }
    std::vector<CObject*> targets;
    std::vector<std::int32_t> modes;
    std::vector<std::uint32_t> counts;
};

class CProbeKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Probe"; }
    std::uint32_t GetTypeHash() const override { return TypeHash("TypeInfo::Object::Behavior::Probe"); }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kBehaviorCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new S_PROBE;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<S_PROBE*>(object->m_instance);
        object->m_instance = nullptr;
    }
};

// "WorldPQ": its twenty properties; the contents keep every value they were given, by name hash.
using CValues = std::map<std::uint32_t, std::vector<std::uint32_t>>;
class CEffectKind final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        static const struct {
            const char* name;
            std::uint32_t kind, count;
        } kProperties[] = {{"DisplaysetObjectNameHash", E_PROPERTY_U32, 1},
                           {"WorldPosition", E_PROPERTY_F32, 3},
                           {"WorldQuaternion", E_PROPERTY_F32, 4},
                           {"Flag", E_PROPERTY_U32, 1},
                           {"SourceLifeSpan", E_PROPERTY_F32, 1},
                           {"SourceScale", E_PROPERTY_F32, 1},
                           {"SourceMass", E_PROPERTY_F32, 1},
                           {"SourceAirResistance", E_PROPERTY_F32, 1},
                           {"SourceCharge", E_PROPERTY_F32, 1},
                           {"SourceSpeed", E_PROPERTY_F32, 1},
                           {"SourceRed", E_PROPERTY_F32, 1},
                           {"SourceGreen", E_PROPERTY_F32, 1},
                           {"SourceBlue", E_PROPERTY_F32, 1},
                           {"SourceAlpha", E_PROPERTY_F32, 1},
                           {"WorldScale", E_PROPERTY_F32, 3},
                           {"SourceUser0", E_PROPERTY_F32, 1},
                           {"SourceUser1", E_PROPERTY_F32, 1},
                           {"PreviewVisibilitySet", E_PROPERTY_U32, 1},
                           {"FlagAboutUpdate", E_PROPERTY_U32, 1},
                           {"LocalMinMax", E_PROPERTY_F32, 6}};
        std::uint32_t n = 0;
        for (std::uint32_t i = first; n < count && i < 20; ++i) {
            out[n++] = S_PROPERTY_DESCRIPTOR{MakePropertyTypeCode(kProperties[i].kind, kProperties[i].count),
                                             TypeHash(kProperties[i].name), kProperties[i].name, 0};
        }
        return n;
    }
    const char* GetKindName() const override { return "WorldPQ"; }
    std::uint32_t GetTypeHash() const override { return kWorldPQKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList* list) override {
        auto* values = new CValues;
        for (std::uint32_t i = 0; list != nullptr && i < list->m_count; ++i) {
            const S_PARAMETER_RECORD& r = list->m_records[i];
            std::vector<std::uint32_t>& v = (*values)[r.nameHash];
            v.resize(GetPropertyCount(r.typeCode));
            std::memcpy(v.data(), r.value, v.size() * 4);
        }
        object->m_instance = values;
        object->PresetBuildSteps(0xFF);
        ++created;
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<CValues*>(object->m_instance);
        object->m_instance = nullptr;
        ++released;
    }
    int created = 0;
    int released = 0;
};

class CTestSounds final : public impl_qhgl::ILevelSoundServices {
public:
    bool Play(CEngine*, CObject* sound) override {
        played.push_back(sound);
        return true;
    }
    bool Stop(CEngine*, CObject* sound) override {
        stopped.push_back(sound);
        return true;
    }
    std::vector<CObject*> played, stopped;
};

constexpr std::uint32_t kPlaceable = 0x8100, kOther = 0x8101, kProbe = 0x8102;

class LevelBehaviors : public ::testing::Test {
protected:
    LevelBehaviors()
        : m_rig({&m_placeableKind, &m_probeKind, &m_effectKind, &m_behaviorCategory},
                {m_placeableKind.GetTypeHash(), m_probeKind.GetTypeHash(), m_effectKind.GetTypeHash(),
                 kBehaviorCategoryHash}) {
        m_placeable = m_rig.Make(&m_placeableKind, kPlaceable);
        m_other = m_rig.MakeParallel(kOther, 0);
        m_probe = m_rig.Make(&m_probeKind, kProbe);
        m_behaviors = List(impl_qhgl::kLevelBehaviorListNameHash);
        m_events = List(impl_qhgl::kLevelEventListNameHash);
        m_generated = List(impl_qhgl::kGeneratedInstanceListNameHash);
        impl_qhgl::SetLevelSoundServices(&m_sounds);
    }
    ~LevelBehaviors() override { impl_qhgl::SetLevelSoundServices(nullptr); }
    CListContainer* List(std::uint32_t name) {
        return static_cast<CListContainer*>(m_rig.MakeList(name, {})->m_instance);
    }

    CPlaceableKind m_placeableKind;
    CProbeKind m_probeKind;
    CEffectKind m_effectKind;
    CNullTypeInfo<kBehaviorCategoryHash, kObjectCategoryHash, 0> m_behaviorCategory{"Behavior", ""};
    test::CTaskNodeEngine m_rig;
    CTestSounds m_sounds;
    CObject* m_placeable = nullptr;
    CObject* m_other = nullptr;
    CObject* m_probe = nullptr;
    CListContainer* m_behaviors = nullptr;
    CListContainer* m_events = nullptr;
    CListContainer* m_generated = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
};

TEST_F(LevelBehaviors, BehavioursAndEventsEnterTheirListsOnceAndLeave) {
    ASSERT_EQ(h.Call(&StartBehaviorByObjectHash, {I(kPlaceable)}), 0);
    ASSERT_EQ(h.Call(&StartBehaviorByObjectHash, {I(kPlaceable)}), 0);
    ASSERT_EQ(h.Call(&StartBehaviorByObjectHash, {I(kOther)}), 0); // not a placeable
    ASSERT_EQ(h.Call(&StartBehaviorByObjectHash, {I(0)}), 0);
    ASSERT_EQ(m_behaviors->GetCount(), 1u);
    EXPECT_EQ(m_behaviors->GetEntryLocked(0), m_placeable);

    const std::int32_t array = h.Objects({m_placeable});
    ASSERT_EQ(h.Call(&StopBehavior, {I(0), I(0)}), 0); // handle 0 does nothing
    EXPECT_EQ(m_behaviors->GetCount(), 1u);
    ASSERT_EQ(h.Call(&StopBehavior, {I(array), I(0)}), 0);
    EXPECT_EQ(m_behaviors->GetCount(), 0u);
    ASSERT_EQ(h.Call(&StartBehaviorByObjectHash, {I(kPlaceable)}), 0);
    ASSERT_EQ(h.Call(&StopBehaviorByObjectHash, {I(kPlaceable)}), 0);
    EXPECT_EQ(m_behaviors->GetCount(), 0u);

    ASSERT_EQ(h.Call(&PlayLevelEventByObjectHash, {I(kPlaceable)}), 0);
    ASSERT_EQ(h.Call(&PlayLevelEventByObjectHash, {I(kPlaceable)}), 0);
    EXPECT_EQ(m_events->GetCount(), 1u);
}

TEST_F(LevelBehaviors, ABehaviourRunsOnceOnTheTargetWithItsArguments) {
    const std::int32_t targets = h.Objects({m_other});
    const std::int32_t arguments = h.Objects({m_placeable, m_other});
    ASSERT_EQ(h.Call(&ExecuteBehaviorByObjectHash, {I(arguments), I(2), I(targets), I(0), I(kProbe), I(7)}),
              0);
    // A count beyond the array is cut to what it holds.
    ASSERT_EQ(h.Call(&ExecuteBehaviorByObjectHash, {I(arguments), I(50), I(targets), I(0), I(kProbe), I(8)}),
              0);
    // No behaviour hash, a missing target, or an object that is no behaviour: nothing runs.
    ASSERT_EQ(h.Call(&ExecuteBehaviorByObjectHash, {I(arguments), I(2), I(targets), I(0), I(0), I(9)}), 0);
    ASSERT_EQ(h.Call(&ExecuteBehaviorByObjectHash, {I(arguments), I(2), I(targets), I(4), I(kProbe), I(9)}),
              0);
    ASSERT_EQ(h.Call(&ExecuteBehaviorByObjectHash, {I(arguments), I(2), I(targets), I(0), I(kOther), I(9)}),
              0);
    const auto* probe = static_cast<S_PROBE*>(m_probe->m_instance);
    EXPECT_EQ(probe->targets, (std::vector<CObject*>{m_other, m_other}));
    EXPECT_EQ(probe->modes, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(probe->counts, (std::vector<std::uint32_t>{0x1000002u, 0x1000002u}));
}

TEST_F(LevelBehaviors, SoundsPlayAndStopByObjectOrName) {
    const std::int32_t array = h.Objects({m_other});
    ASSERT_EQ(h.Call(&PlaySound, {I(array), I(0)}), 0);
    ASSERT_EQ(h.Call(&PlaySoundByObjectHash, {I(kOther)}), 0);
    ASSERT_EQ(h.Call(&PlaySoundByObjectHash, {I(0)}), 0);
    ASSERT_EQ(h.Call(&StopSound, {I(array), I(0)}), 0);
    ASSERT_EQ(h.Call(&StopSoundByObjectHash, {I(0x999)}), 0);
    EXPECT_EQ(m_sounds.played, (std::vector<CObject*>{m_other, m_other}));
    EXPECT_EQ(m_sounds.stopped, (std::vector<CObject*>{m_other}));
}

TEST_F(LevelBehaviors, EffectInstancesAreMadeFromScriptValuesAndCleared) {
    std::vector<zop::S_CELL> arguments = {I(0x4444)};
    for (int i = 1; i <= 21; ++i) {
        arguments.push_back(D(static_cast<float>(i)));
    }
    // Twenty-two arguments: a call record with room for them (the module decides its slot count).
    base::test::CHostCallHarness wide{&m_rig.Engine(), 32};
    ASSERT_EQ(wide.Call(&CreateEffectInstance, arguments), 0);
    ASSERT_EQ(wide.Call(&CreateEffectInstance, arguments), 0);
    ASSERT_EQ(m_generated->GetCount(), 2u);
    const auto* values = static_cast<const CValues*>(m_generated->GetEntryLocked(0)->m_instance);
    auto decimal = [values](const char* name, std::size_t i) {
        float f = 0.0f;
        std::memcpy(&f, &values->at(TypeHash(name))[i], 4);
        return f;
    };
    EXPECT_EQ(values->at(TypeHash("DisplaysetObjectNameHash"))[0], 0x4444u);
    EXPECT_EQ(values->count(TypeHash("Flag")), 0u) << "the kind's default stays";
    EXPECT_EQ(values->count(TypeHash("PreviewVisibilitySet")), 0u);
    EXPECT_EQ(decimal("WorldScale", 0), 1.0f);
    EXPECT_EQ(decimal("WorldScale", 2), 3.0f);
    EXPECT_EQ(decimal("WorldPosition", 0), 7.0f);
    EXPECT_EQ(decimal("SourceLifeSpan", 0), 10.0f);
    EXPECT_EQ(decimal("SourceAlpha", 0), 19.0f);
    EXPECT_EQ(decimal("SourceUser1", 0), 21.0f);
    EXPECT_EQ(values->at(TypeHash("WorldQuaternion")).size(), 4u);

    ASSERT_EQ(h.Call(&ClearGeneratedInstance, {}), 0);
    EXPECT_EQ(m_generated->GetCount(), 0u);
    EXPECT_EQ(m_effectKind.released, 2) << "the instances went with the list";
    ASSERT_EQ(h.Call(&ClearGeneratedInstance, {}), 0); // an empty list: nothing
}

} // namespace
} // namespace wexo::placeable::level
