// Tests of the member-group helpers: which display set a member registers, the visibility filter, the
// per-frame member update and the bounds of all members.
#include "engine/gfx/renderobject/model_members.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {
namespace {

struct S_MEMBER {
    std::uint32_t state = kMemberActive;
    std::uint32_t flags = 0;
    CObject model, destruction, level;
    CJointTreeBinding* binding = nullptr;
    std::uint32_t visibility = 0;
    std::uint32_t waitWord = 1;
    std::int32_t holdField = -1;
    float lo[3] = {}, hi[3] = {};
    int updates = 0;
};

class CMembers final : public IModelMemberPlaceables {
public:
    explicit CMembers(std::size_t n) : members(n), holders(n), references(n), pointers(n) {
        for (std::size_t i = 0; i < n; ++i) {
            holders[i].m_instance = &members[i];
            references[i].m_target.store(&holders[i]);
            pointers[i] = &references[i];
        }
        SetModelMemberPlaceables(this);
    }
    ~CMembers() override { SetModelMemberPlaceables(nullptr); }
    S_MODEL_MEMBER_GROUP Group() const { return {std::uint32_t(pointers.size()), pointers.data()}; }

    static S_MEMBER& Of(const CObject* member) { return *static_cast<S_MEMBER*>(member->m_instance); }
    std::uint32_t GetStateWord(const CObject* m) const override { return Of(m).state; }
    std::uint32_t GetFlagWord(const CObject* m) const override { return Of(m).flags; }
    CObject* GetModelObject(const CObject* m) const override { return &Of(m).model; }
    CObject* GetDestructionObject(const CObject* m) const override { return &Of(m).destruction; }
    CObject* GetLevelMember(const CObject* m, CObject*) const override { return &Of(m).level; }
    CJointTreeBinding* GetJointTreeBinding(const CObject* m) const override { return Of(m).binding; }
    std::uint32_t GetVisibilityWord(const CObject* m) const override { return Of(m).visibility; }
    bool GetWorldBounds(CObject* m, CEngine*, qhgl::S_AABB* out) override {
        const S_MEMBER& s = Of(m);
        out->min = {s.lo[0], s.lo[1], s.lo[2], 1};
        out->max = {s.hi[0], s.hi[1], s.hi[2], 1};
        return true;
    }
    std::uint32_t* GetPendingWaitWord(CObject* m) override { return &Of(m).waitWord; }
    std::int32_t GetWaitHoldField(const CObject* m) const override { return Of(m).holdField; }
    void RunDrawUpdate(CObject* m, void*, CEngine*, void*, const std::uint64_t*) override { ++Of(m).updates; }
    void ClearCachedDistances(CObject*) override {}
    void ResetAttachedPlaceables(CObject*, std::int32_t, std::int32_t) override {}

    std::vector<S_MEMBER> members;
    std::vector<CObject> holders;
    std::vector<CObjectReference> references;
    std::vector<CObjectReference*> pointers;
};

class CView final : public IMemberView {
public:
    std::uint32_t GetFlags() const override { return flags; }
    void AddObject(CObject* object) override { added.push_back(object); }
    bool IsVisible(CObject*, std::uint32_t word) override { return word != 0; }
    std::uint32_t flags = 0;
    std::vector<CObject*> added;
};

class CBinding final : public CJointTreeBinding {
public:
    void ReleasePending() override { calls.push_back(-1); }
    void Switch(std::uint32_t which, bool on) override { calls.push_back(on ? int(which) : 9); }
    std::vector<int> calls;
};

TEST(ModelMembers, RegisteredDisplaySetsFollowTheMembersState) {
    CMembers members(4);
    CBinding binding;
    members.members[1].flags = kMemberUsesDestruction;
    members.members[1].state |= kMemberShowsDestruction;
    members.members[2].flags = kMemberUsesDestruction;
    members.members[2].state = kMemberShowsDestruction;
    members.members[2].binding = &binding; // prefers its model where the view asks for the alternative
    members.members[3].flags = kMemberLevelGroup;
    CView view;
    view.flags = kViewPrefersAlternative;
    RegisterMembersInView(nullptr, members.Group(), &view);
    EXPECT_EQ(view.added, (std::vector<CObject*>{&members.members[0].model, &members.members[1].destruction,
                                                 &members.members[2].model, &members.members[3].level}));
    CView visible;
    members.members[2].visibility = 1;
    RegisterVisibleMembersInView(nullptr, nullptr, members.Group(), &visible);
    EXPECT_EQ(visible.added, (std::vector<CObject*>{&members.members[2].model}));
}

TEST(ModelMembers, UpdateKeepsTheWaitWhileHeldAndSwitchesTheBinding) {
    CMembers members(3);
    CBinding binding;
    members.members[1].holdField = 4;
    members.members[2].state = kMemberShowsDestruction | kMemberStateBit15;
    members.members[2].binding = &binding;
    const std::uint64_t values[6] = {};
    UpdateMembers(nullptr, nullptr, members.Group(), nullptr, values);
    EXPECT_EQ(members.members[0].waitWord, 0u);
    EXPECT_EQ(members.members[1].waitWord, 1u);
    EXPECT_EQ(members.members[2].waitWord, 1u);
    EXPECT_EQ(binding.calls, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(members.members[2].updates, 1);
}

TEST(ModelMembers, BoundsCoverEveryMember) {
    CMembers members(2);
    members.members[0].lo[0] = -1;
    members.members[0].hi[0] = 1;
    members.members[0].hi[1] = 2;
    members.members[1].lo[2] = -3;
    members.members[1].hi[0] = 4;
    qhgl::S_ORIENTED_BOX box{};
    GetMembersBounds(nullptr, members.Group(), &box);
    EXPECT_FLOAT_EQ(box.centre.x, 1.5f);
    EXPECT_FLOAT_EQ(box.halfExtents.x, 2.5f);
    EXPECT_FLOAT_EQ(box.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.z, 1.5f);
    CJointTreeBinding plain;
    EXPECT_EQ(plain.GetSkeletonCount(), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
