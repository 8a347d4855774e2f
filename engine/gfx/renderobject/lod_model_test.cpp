// Tests of the "LODModel" kind: members by name in property order, the group's build waiting for its
// members, bounds from member 0, and the refusals that release what was taken.
#include "engine/gfx/renderobject/lod_model.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_registration.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kMemberKindHash = TypeHash("TypeInfo::Object::3D::Displayset::TestMember");

// A member display set with bounds, built in two steps.
class CMemberSet final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t, float, const SDrawItem** entries,
                        std::uint32_t* count) const override {
        *entries = nullptr;
        *count = 0;
    }
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override {
        minimum[0] = -1.0f;
        maximum[0] = 2.0f;
        return true;
    }
};

class CMemberKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "TestMember"; }
    std::uint32_t GetTypeHash() const override { return kMemberKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kDisplaysetTypeHash : 0;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = withPayload ? &set : nullptr;
        object->PresetBuildSteps(0xFCu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        ++released;
        object->ClearInstance();
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool*) override {
        ++*step; // one step per call
        return MakeResult(*step == 2);
    }
    CMemberSet set;
    bool withPayload = true;
    int released = 0;
};

struct S_Group {
    CSceneDatabaseTypeInfo scene; // outlives the engine's shut-down
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CMemberKind member;

    S_Group() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kThreeDTypeHash, kObjectCategoryHash>, "3D"),
            NamedStep(&RegisterCategory<kDisplaysetTypeHash, kThreeDTypeHash>, "Displayset"),
        };
        EXPECT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(kMemberKindHash, &member)));
        EXPECT_TRUE(IsSuccess(RegisterRenderObjectKinds(&engine)));
        EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &scene)));
        engine.EndTypeRegistration();
        EXPECT_TRUE(test_support::PushNamingLayer(engine));
    }
    ~S_Group() {
        EXPECT_TRUE(engine.PopSceneDatabase(nullptr));
        engine.Shutdown();
    }
    // A named member; the name holds the only reference afterwards.
    void Name(std::uint32_t name) {
        CObject* object = engine.CreateObject(nullptr, &member, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(engine.AcquireObjectFromRoot(nullptr, object, nullptr, name), nullptr);
        object->Release(nullptr, &engine);
    }
    CObject* Group(const std::vector<std::uint32_t>& names) {
        const S_PARAMETER_RECORD record{0x5000000u | std::uint32_t(names.size()),
                                        qhgl::ComputeNameHash("DisplaysetObjectNameHash"),
                                        "DisplaysetObjectNameHash", 0, names.data()};
        const CParameterList list{1, &record};
        return engine.CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(0x7EDA1FC0u)),
                                   &list);
    }
};

TEST(LODModel, MembersInOrderBuiltBeforeTheGroup) {
    S_Group g;
    g.Name(0x10);
    g.Name(0x20);
    CObject* group = g.Group({0x20, 0x10});
    ASSERT_NE(group, nullptr);
    auto* set = static_cast<CLODModelDisplayset*>(group->m_instance);
    EXPECT_TRUE(set->IsLevelOfDetailGroup());
    ASSERT_EQ(set->MemberCount(), 2u);
    CObjectReference* second = g.engine.FindObjectByNameHash(nullptr, 0x20);
    EXPECT_EQ(set->Member(0), CObjectReference::Get(second));
    CObjectReference::Release(second, nullptr, &g.engine);
    // Each member takes two build calls: the group answers "not yet" until both finished, in order.
    EXPECT_FALSE(IsSuccess(group->Build(nullptr, &g.engine)));
    EXPECT_FALSE(IsSuccess(group->Build(nullptr, &g.engine)));
    EXPECT_TRUE(IsSuccess(group->Build(nullptr, &g.engine)));
    EXPECT_TRUE(set->Member(1)->IsBuildComplete());
    float minimum[4] = {}, maximum[4] = {};
    EXPECT_TRUE(set->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(maximum[0], 2.0f);
    const SDrawItem* entries = reinterpret_cast<const SDrawItem*>(&g);
    std::uint32_t count = 7;
    set->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 7u); // writes nothing
    group->Release(nullptr, &g.engine);
    EXPECT_EQ(g.member.released, 0); // the names still hold the members
}

TEST(LODModel, RefusalsReleaseWhatWasTaken) {
    S_Group g;
    EXPECT_EQ(g.Group({}), nullptr);
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 0; i < 20; ++i) {
        names.push_back(0x100 + i);
        if (i != 17) {
            g.Name(0x100 + i);
        }
    }
    EXPECT_EQ(g.Group(names), nullptr); // the 18th names no object
    CObjectReference* first = g.engine.FindObjectByNameHash(nullptr, 0x100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CObjectReference::Get(first)->GetStrongCount(), 2u); // the name and this lookup only
    CObjectReference::Release(first, nullptr, &g.engine);
    // A group whose first member has no payload has no bounds.
    g.member.withPayload = false;
    g.Name(0x500);
    CObject* group = g.Group({0x500});
    ASSERT_NE(group, nullptr);
    float minimum[4] = {}, maximum[4] = {};
    EXPECT_FALSE(static_cast<CLODModelDisplayset*>(group->m_instance)->GetLocalBounds(minimum, maximum));
    group->Release(nullptr, &g.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
