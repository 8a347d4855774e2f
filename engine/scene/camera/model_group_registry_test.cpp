// Tests of the camera's model group registries: result codes, growth, members leaving with their model
// calls and references, the group requests, cursors, and allocation failures leaving the registry intact.
#include "engine/scene/camera/model_group_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kModelHash = TypeHash("TypeInfo::Object::3D::Placeable::Model");
constexpr std::uint32_t kDerivedHash = TypeHash("TypeInfo::Object::3D::Placeable::Model::Derived");

class CTestKind final : public IObjectTypeInfo {
public:
    CTestKind(std::uint32_t hash, std::uint32_t parent) : m_hash(hash), m_parent(parent) {}
    const char* GetKindName() const override { return "TestModel"; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return m_parent != 0 ? 1 : 0; }
    std::uint32_t GetParentTypeHash(std::uint32_t) const override { return m_parent; }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject*, const CParameterList*) override {
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}

private:
    std::uint32_t m_hash;
    std::uint32_t m_parent;
};

// Records what the registries ask of the models; `refuse` members answer false.
class CTestMembers final : public IModelGroupMembers {
public:
    std::uint32_t GetModelPlaceableTypeHash() const override { return kModelHash; }
    bool AddIllusion(CObject* model, CEngine*, const SIllusionRequest&) override { return !Refuses(model); }
    void ResetIllusions(CObject* model) override { calls.emplace_back("ResetIllusions", model); }
    bool ResetChannels(CObject* model, CEngine*) override {
        calls.emplace_back("ResetChannels", model);
        return true;
    }
    bool SetChannelValues(CObject* model, CEngine*, std::uint32_t channel, std::uint32_t part,
                          const SChannelValues&, float, std::uint32_t) override {
        writes.push_back(channel * 100 + part);
        return !Refuses(model);
    }
    bool SetChannelTime(CObject*, CEngine*, std::uint32_t channel, std::uint32_t part, float) override {
        writes.push_back(channel * 100 + part);
        return true;
    }
    void* GetSoftBodyRecord(CObject* model) override { return model == softBodied ? &softBody : nullptr; }
    void PrepareSoftBodyCopies(void*, std::uint32_t count) override { copies = count; }
    void ReleaseSoftBodyCopies(void*) override { copies = 0; }
    std::uint32_t CountActiveIllusions(CObject* model) override { return active[model]; }
    bool SetIllusionSlotBase(CObject* model, std::uint32_t base) override {
        bases[model] = base;
        return true;
    }
    void UpdateIllusionsForView(CObject* model, const SIllusionViewArgs&, const ModelGroup&) override {
        calls.emplace_back("Update", model);
    }
    void FinishIllusionsForView(CObject* model, CEngine*, void*) override {
        calls.emplace_back("Finish", model);
    }

    bool Refuses(CObject* model) const {
        for (CObject* r : refuse) {
            if (r == model) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::pair<const char*, CObject*>> calls;
    std::vector<std::uint32_t> writes;
    std::vector<CObject*> refuse;
    CObject* softBodied = nullptr;
    int softBody = 0;
    std::uint32_t copies = 0;
    std::map<CObject*, std::uint32_t> active;
    std::map<CObject*, std::uint32_t> bases;
};

struct S_Registries {
    qhgl::test::CTestAllocator heap;
    CTestKind model{kModelHash, 0};
    CTestKind derived{kDerivedHash, kModelHash};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CTestMembers members;
    CIllusionGroupRegistry illusions;
    CPropertyAnimationGroupRegistry animations;
    std::vector<CObject*> objects;

    S_Registries() { SetModelGroupMembers(&members); }
    ~S_Registries() {
        illusions.Clear(nullptr, &engine);
        animations.Clear(nullptr, &engine);
        for (CObject* object : objects) {
            EXPECT_EQ(object->GetStrongCount(), 1u); // every registry reference was given back
            object->Release(nullptr, &engine);
        }
        SetModelGroupMembers(nullptr);
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CObject* Make(IObjectTypeInfo* kind = nullptr) {
        CObject* object = engine.CreateObject(nullptr, kind != nullptr ? kind : &model, nullptr);
        EXPECT_NE(object, nullptr);
        objects.push_back(object);
        return object;
    }
};

SIllusionRequest Request(float duration) {
    SIllusionRequest request{};
    std::memcpy(&request.words[1], &duration, sizeof(duration));
    return request;
}

TEST(ModelGroupRegistry, RegistrationCodesOfBothRegistries) {
    S_Registries r;
    CObject* a = r.Make();
    CObject* other = r.Make(&r.derived);
    struct S_Case {
        const char* what;
        CObject* object;
        std::uint32_t key;
        std::uint32_t illusion;
        std::uint32_t animation;
    };
    const S_Case cases[] = {
        {"first registration", a, 7, 0, 0}, {"null object", nullptr, 7, 1, 1},
        {"derived kind", other, 7, 1, 2},   {"again, same key", a, 7, 2, 3},
        {"again, other key", a, 8, 3, 4},
    };
    for (const S_Case& c : cases) {
        EXPECT_EQ(r.illusions.Register(&r.engine, c.key, c.object, 0), c.illusion) << c.what;
        EXPECT_EQ(r.animations.Register(&r.engine, c.key, c.object), c.animation) << c.what;
    }
    EXPECT_EQ(a->GetStrongCount(), 3u); // one reference per registry, none for the refused repeats
    EXPECT_EQ(r.illusions.GetMembershipCount(), 1u);
    EXPECT_EQ(r.illusions.FindGroup(7)->memberCount, 1u);

    // Without the model placeable services no object is a model placeable.
    SetModelGroupMembers(nullptr);
    EXPECT_EQ(r.illusions.Register(&r.engine, 9, r.Make(), 0), 1u);
    SetModelGroupMembers(&r.members);
}

TEST(ModelGroupRegistry, GrowthSortedKeysAndCursors) {
    S_Registries r;
    for (int i = 0; i < 17; ++i) {
        ASSERT_EQ(r.animations.Register(&r.engine, 0xFFFFFFFFu, r.Make()), 0u);
    }
    EXPECT_EQ(r.animations.FindGroup(0xFFFFFFFFu)->memberCapacity, 32u);
    EXPECT_EQ(r.animations.GetMembershipCapacity(), 32u);
    for (std::uint32_t key : {40u, 10u, 30u, 20u}) {
        ASSERT_EQ(r.animations.Register(&r.engine, key, r.Make()), 0u);
    }
    EXPECT_EQ(r.animations.GetKeyCapacity(), 8u); // the fifth key grew the map
    std::vector<std::uint32_t> walked;
    CPropertyAnimationGroupCursor end(nullptr, 0x1234);
    for (CPropertyAnimationGroupCursor c = CPropertyAnimationGroupCursor::Begin(&r.animations); !(c == end);
         c.Advance()) {
        walked.push_back(c.GetKey());
    }
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{10, 20, 30, 40, 0xFFFFFFFFu})); // unsigned order

    // Erasing while walking takes each group's members out.
    CPropertyAnimationGroupCursor c = CPropertyAnimationGroupCursor::Begin(&r.animations);
    c = c.EraseAndAdvance(nullptr, &r.engine);
    EXPECT_EQ(c.GetKey(), 20u);
    EXPECT_EQ(r.animations.FindGroup(10), nullptr);
    EXPECT_EQ(r.animations.GetMembershipCount(), 20u);
    EXPECT_TRUE(CIllusionGroupCursor::Begin(&r.illusions).IsEnd()); // an empty registry
}

TEST(ModelGroupRegistry, MembersLeavingAndEmptyGroups) {
    S_Registries r;
    CObject* a = r.Make();
    CObject* b = r.Make();
    r.members.softBodied = a;
    ASSERT_EQ(r.illusions.Register(&r.engine, 3, a, 2), 0u);
    EXPECT_EQ(r.members.copies, 2u);
    ASSERT_EQ(r.illusions.Register(&r.engine, 3, b, 0), 0u);

    std::uint32_t key = 0xABCD;
    EXPECT_FALSE(r.illusions.Unregister(nullptr, &r.engine, r.Make(), &key));
    EXPECT_EQ(key, 0xABCDu);
    EXPECT_TRUE(r.illusions.Unregister(nullptr, &r.engine, a, &key));
    EXPECT_EQ(key, 3u);
    EXPECT_EQ(r.members.copies, 0u); // the soft-body copies went with the member
    EXPECT_EQ(a->GetStrongCount(), 1u);
    ASSERT_EQ(r.members.calls.size(), 1u);
    EXPECT_EQ(r.members.calls[0].second, a);
    ModelGroup* group = r.illusions.FindGroup(3);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->members[0], b); // later members moved down

    // The group outlives its last member and is reused by the next registration.
    EXPECT_TRUE(r.illusions.Unregister(nullptr, &r.engine, b));
    bool partial = true;
    EXPECT_EQ(r.illusions.ApplyIllusionRequest(&r.engine, 3, Request(1.0f), &partial), 0u);
    EXPECT_FALSE(partial);
    CObject** array = r.illusions.FindGroup(3)->members;
    ASSERT_EQ(r.illusions.Register(&r.engine, 3, b, 0), 0u);
    EXPECT_EQ(r.illusions.FindGroup(3)->members, array);

    // RemoveGroup resets the model without releasing soft-body copies.
    r.members.calls.clear();
    r.illusions.RemoveGroup(nullptr, &r.engine, 3);
    EXPECT_EQ(r.illusions.FindGroup(3), nullptr);
    EXPECT_EQ(r.illusions.GetMembershipCount(), 0u);
    EXPECT_EQ(r.members.calls.size(), 1u);
}

TEST(ModelGroupRegistry, GroupRequestsCountAcceptingModels) {
    S_Registries r;
    CObject* a = r.Make();
    CObject* b = r.Make();
    for (CObject* o : {a, b}) {
        ASSERT_EQ(r.illusions.Register(&r.engine, 1, o, 0), 0u);
        ASSERT_EQ(r.animations.Register(&r.engine, 1, o), 0u);
    }
    r.members.refuse = {b};
    bool partial = false;
    EXPECT_EQ(r.illusions.ApplyIllusionRequest(&r.engine, 1, Request(0.5f), &partial), 1u);
    EXPECT_TRUE(partial);
    for (float duration : {0.0f, -1.0f}) {
        EXPECT_EQ(r.illusions.ApplyIllusionRequest(&r.engine, 1, Request(duration), &partial), 0u);
        EXPECT_FALSE(partial);
    }

    SChannelValues values{};
    values.values[3] = 1.0f;
    EXPECT_EQ(r.animations.ApplyChannelValues(&r.engine, 1, 0x59, values, 2, 1, &partial), 1u);
    EXPECT_TRUE(partial);
    // Parts 0, 3, 4 and 6 of channel 1 for each model; b's first refusal stops its writes.
    EXPECT_EQ(r.members.writes, (std::vector<std::uint32_t>{100, 103, 104, 106, 100}));
    r.members.writes.clear();
    // A model asked for no part accepts.
    EXPECT_EQ(r.animations.ApplyChannelValues(&r.engine, 1, 0, values, 2, 0, &partial), 2u);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(r.members.writes.empty());
    EXPECT_EQ(r.animations.ApplyChannelTime(&r.engine, 1, 0x5, 7, 2.0f), r.animations.FindGroup(1));
    EXPECT_EQ(r.members.writes, (std::vector<std::uint32_t>{0, 2, 0, 2})); // any channel but 1 is channel 0
    EXPECT_EQ(r.animations.ApplyChannelTime(&r.engine, 2, 0x5, 1, 2.0f), nullptr);
    values.values[3] = 0.0f;
    EXPECT_EQ(r.animations.ApplyChannelValues(&r.engine, 1, 0x1, values, 2, 0, &partial), 0u);

    // Clearing asks every model of the property registry to reset its channels.
    r.members.calls.clear();
    r.animations.Clear(nullptr, &r.engine);
    EXPECT_EQ(r.members.calls.size(), 2u);
    EXPECT_STREQ(r.members.calls[0].first, "ResetChannels");
}

TEST(ModelGroupRegistry, AllocationFailuresLeaveTheRegistryAsItWas) {
    S_Registries r;
    CObject* a = r.Make();
    CObject* b = r.Make();
    // The membership array, then the new group's member array.
    for (std::uint32_t granted : {0u, 1u}) {
        r.heap.FailAfter(granted);
        EXPECT_EQ(r.illusions.Register(&r.engine, 5, a, 0), 4u + granted);
        r.heap.FailAfter(granted);
        EXPECT_EQ(r.animations.Register(&r.engine, 5, a), 5u + granted);
        r.heap.FailAfter(-1);
        std::uint32_t key = 0;
        EXPECT_FALSE(r.illusions.FindKeyOf(&r.engine, a, &key));
        EXPECT_EQ(r.illusions.FindGroup(5), nullptr);
        EXPECT_EQ(a->GetStrongCount(), 1u);
    }
    // A full group that cannot grow (the memberships have room: 17 of 32).
    ASSERT_EQ(r.illusions.Register(&r.engine, 7, r.Make(), 0), 0u);
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(r.illusions.Register(&r.engine, 6, r.Make(), 0), 0u);
    }
    r.heap.FailAfter(0);
    EXPECT_EQ(r.illusions.Register(&r.engine, 6, b, 0), 6u);
    r.heap.FailAfter(-1);
    EXPECT_EQ(r.illusions.FindGroup(6)->memberCount, 16u);
    EXPECT_EQ(r.illusions.GetMembershipCount(), 17u);
}

TEST(ModelGroupRegistry, IllusionSlotsFollowTheGroupsInKeyOrder) {
    S_Registries r;
    CObject* a = r.Make();
    CObject* b = r.Make();
    CObject* c = r.Make();
    // Group 7 (a, b) is as wide as b; group 2 (c) comes first by key.
    ASSERT_EQ(r.illusions.Register(&r.engine, 7, a, 0), 0u);
    ASSERT_EQ(r.illusions.Register(&r.engine, 7, b, 0), 0u);
    ASSERT_EQ(r.illusions.Register(&r.engine, 2, c, 0), 0u);
    r.members.active = {{a, 1}, {b, 3}, {c, 2}};
    EXPECT_EQ(LayOutIllusionGroups(r.illusions, &r.engine), 5u);
    EXPECT_EQ(r.members.bases[c], 0u);
    EXPECT_EQ(r.members.bases[a], 2u);
    EXPECT_EQ(r.members.bases[b], 2u);
    r.members.calls.clear();
    UpdateIllusionGroups(r.illusions, SIllusionViewArgs{nullptr, &r.engine, nullptr, nullptr, 0, 0});
    FinishIllusionGroups(r.illusions, &r.engine, nullptr);
    const std::vector<std::pair<const char*, CObject*>> expected = {
        {"Update", c}, {"Update", a}, {"Update", b}, {"Finish", c}, {"Finish", a}, {"Finish", b}};
    ASSERT_EQ(r.members.calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(r.members.calls[i].first, expected[i].first);
        EXPECT_EQ(r.members.calls[i].second, expected[i].second);
    }
    // Without the model placeable kind there is nothing to lay out.
    SetModelGroupMembers(nullptr);
    EXPECT_EQ(LayOutIllusionGroups(r.illusions, &r.engine), 0u);
    SetModelGroupMembers(&r.members);
}

} // namespace
} // namespace wexo::impl_qhgl
