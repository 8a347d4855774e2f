// The wind-source octree (node levels, masks, pool limit, resets) and the node that refills it each frame
// from the octrees and its list, admitting wind kinds by the view's settings.
#include "engine/script/tasknodes/wind_registration_node.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/script/tasknodes/render_registration_nodes.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"

namespace wexo {
namespace {

using qhgl::S_VECTOR4;
using test::CTaskNodeEngine;

TEST(WindSourceOctree, SourcesAreFiledAtTheDeepestNodeThatHoldsThemWithMasksUpTheTree) {
    CWindSourceOctree octree(nullptr, 3);
    ASSERT_TRUE(octree.Reset(S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{64, 64, 64, 0}));
    // One leaf cell (cells of 8): level 3, node 73 + its code.
    ASSERT_TRUE(octree.Insert(nullptr, nullptr, S_VECTOR4{12, 4, 4, 0}, S_VECTOR4{10, 2, 2, 0},
                              S_VECTOR4{1, 1, 1, 1}, S_VECTOR4{1, 1, 1, 1}, 0x4));
    const std::uint32_t code = octree.CellCode(S_VECTOR4{10, 2, 2, 0});
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(octree.GetNode(73 + code).head, 0x2u) << "the pool hands out its top index first";
    EXPECT_EQ(octree.GetNode(73 + code).mask, 0x4u);
    EXPECT_EQ(octree.GetNode(9).mask, 0x4u);
    EXPECT_EQ(octree.GetNode(1).mask, 0x4u);
    EXPECT_EQ(octree.GetNode(0).mask, 0x4u);
    // Across the middle on one axis: the root.
    ASSERT_TRUE(octree.Insert(nullptr, nullptr, S_VECTOR4{40, 4, 4, 0}, S_VECTOR4{20, 2, 2, 0},
                              S_VECTOR4{1, 1, 1, 1}, S_VECTOR4{1, 1, 1, 1}, 0x10));
    EXPECT_EQ(octree.GetNode(0).mask, 0x14u);
    EXPECT_EQ(octree.GetNode(0).head, 0x1u);
    EXPECT_EQ(octree.GetNode(1).mask, 0x4u);
    ASSERT_TRUE(octree.Insert(nullptr, nullptr, S_VECTOR4{1, 1, 1, 0}, S_VECTOR4{1, 1, 1, 0},
                              S_VECTOR4{1, 1, 1, 1}, S_VECTOR4{1, 1, 1, 1}, 0x1));
    EXPECT_FALSE(octree.Insert(nullptr, nullptr, S_VECTOR4{1, 1, 1, 0}, S_VECTOR4{1, 1, 1, 0},
                               S_VECTOR4{1, 1, 1, 1}, S_VECTOR4{1, 1, 1, 1}, 0x1))
        << "a pool of three holds three";
    EXPECT_EQ(octree.GetUsedCount(), 3u);
    // A box without volume empties the octree but keeps its bounds.
    EXPECT_FALSE(octree.Reset(S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{0, 5, 5, 0}));
    EXPECT_EQ(octree.GetUsedCount(), 0u);
    EXPECT_EQ(octree.GetNode(0).head, CWindSourceOctree::kFreeNode);
    EXPECT_EQ(octree.CellCode(S_VECTOR4{10, 2, 2, 0}), 1u);
}

// Wind kinds: the category and its point and area kinds, each object's contents its world box.
template <std::uint32_t Hash, std::uint32_t Parent> class CWindKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Wind"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? Parent : 0; }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};
using CPointKind = CWindKind<kPointWindKindHash, kWindKindHash>;
using CAreaKind = CWindKind<kAreaWindKindHash, kWindKindHash>;

class CTestServices final : public IWindRegistrationServices {
public:
    CTestServices() {
        for (int i = 0; i < 8; ++i) {
            corners[i] =
                S_VECTOR4{(i & 1) ? 10.0f : -10.0f, (i & 2) ? 10.0f : -10.0f, (i & 4) ? 10.0f : -10.0f, 1};
        }
    }
    bool GetViewState(CEngine*, CObject*, S_VIEW_STATE* out) override {
        out->octree = &octree;
        out->registeredCount = &registered;
        out->octrees = octrees.data();
        out->octreeCount = static_cast<std::uint32_t>(octrees.size());
        out->cameraCorners = corners;
        out->settingsFlags = flags;
        return hasView;
    }
    std::uint32_t QueryOctree(CObject*, const S_VECTOR4&, const S_VECTOR4&, CObject** out,
                              std::uint32_t capacity) override {
        std::uint32_t n = 0;
        for (CObject* o : inOctree) {
            if (n < capacity) {
                out[n++] = o;
            }
        }
        return n;
    }
    bool GetWorldBox(CObject* object, S_VECTOR4* boxMax, S_VECTOR4* boxMin) override {
        const S_VECTOR4 at = positions.count(object) != 0 ? positions[object] : S_VECTOR4{};
        *boxMax = S_VECTOR4{at.x + 1, at.y + 1, at.z + 1, 0};
        *boxMin = S_VECTOR4{at.x - 1, at.y - 1, at.z - 1, 0};
        return true;
    }
    std::uint32_t QueryWindMask(CObject* source, const S_VECTOR4&, const S_VECTOR4&) override {
        return masks.count(source) != 0 ? masks[source] : 0u;
    }
    void InstallConstantWindQuery(CEngine*, const S_VECTOR4* value) override { installed = value; }

    CWindSourceOctree octree{nullptr, 8};
    std::uint32_t registered = 99;
    std::vector<CObject*> octrees;
    std::vector<CObject*> inOctree;
    std::map<CObject*, S_VECTOR4> positions;
    std::map<CObject*, std::uint32_t> masks;
    S_VECTOR4 corners[8];
    std::uint32_t flags = (1u << 9) | (1u << 13);
    bool hasView = true;
    const S_VECTOR4* installed = nullptr;
};

constexpr std::uint32_t kView = 0x900, kManager = 0x901, kList = 0x902;

class WindRegistration : public ::testing::Test {
protected:
    WindRegistration()
        : m_rig({&m_windCategory, &m_pointKind, &m_areaKind},
                {kWindKindHash, kPointWindKindHash, kAreaWindKindHash}) {
        m_rig.MakeParallel(kView, 0);
        m_rig.MakeParallel(kManager, 0);
        m_point = m_rig.Make(&m_pointKind, 0);
        m_area = m_rig.Make(&m_areaKind, 0);
        m_listed = m_rig.Make(&m_pointKind, 0);
        m_outside = m_rig.Make(&m_areaKind, 0);
        m_notWind = m_rig.MakeParallel(0, 0);
        m_services.positions[m_outside] = S_VECTOR4{50, 0, 0, 0};
        m_services.octrees = {m_rig.MakeParallel(0, 0)};
        m_services.inOctree = {m_point, m_area, m_outside, m_notWind};
        m_rig.MakeList(kList, {m_listed, nullptr});
        SetWindRegistrationServices(&m_services);
    }
    ~WindRegistration() override {
        // The octree's sources give their references back before the objects go.
        CObject* filed[8];
        const std::uint32_t n = m_services.octree.GatherObjects(filed, 8);
        for (std::uint32_t i = 0; i < n; ++i) {
            filed[i]->Release(nullptr, &m_rig.Engine());
        }
        m_services.octree.Reset(S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{1, 1, 1, 0});
        SetWindRegistrationServices(nullptr);
    }
    ITaskNode* Create() {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(
            m_rig.Engine().FindTypeInfo(kRegisterWindByOctreeManagerNodeHash));
        const S_PARAMETER_RECORD records[] = {
            {kNodeHashProperty, TypeHash("ViewObjectNameHash"), nullptr, 0, &m_viewHash},
            {kNodeHashProperty, TypeHash("OctreeManagerObjectNameHash"), nullptr, 0, &m_managerHash},
            {kNodeHashProperty, TypeHash("ListContainerObjectNameHash"), nullptr, 0, &m_listHash}};
        const CParameterList list{3, records};
        return static_cast<ITaskNode*>(info->CreateNode(&m_rig.Engine(), &list));
    }
    void Release(ITaskNode* node) {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(
            m_rig.Engine().FindTypeInfo(kRegisterWindByOctreeManagerNodeHash));
        info->ReleaseNode(&m_rig.Engine(), static_cast<IGraphNode*>(node));
    }
    void Run(ITaskNode* node) { node->Execute(static_cast<CWorkerContext*>(nullptr), &m_rig.Engine()); }
    std::vector<CObject*> Filed() {
        CObject* filed[8];
        const std::uint32_t n = m_services.octree.GatherObjects(filed, 8);
        return std::vector<CObject*>(filed, filed + n);
    }

    CNullTypeInfo<kWindKindHash, kObjectCategoryHash, 0> m_windCategory{"Wind", ""};
    CPointKind m_pointKind;
    CAreaKind m_areaKind;
    CTaskNodeEngine m_rig;
    CTestServices m_services;
    CObject* m_point = nullptr;
    CObject* m_area = nullptr;
    CObject* m_listed = nullptr;
    CObject* m_outside = nullptr;
    CObject* m_notWind = nullptr;
    const std::uint32_t m_viewHash = kView, m_managerHash = kManager, m_listHash = kList;
};

TEST_F(WindRegistration, SourcesInViewAreFiledOncePerFrameWithTheirReferences) {
    ITaskNode* node = Create();
    ASSERT_NE(node, nullptr);
    const std::uint32_t strongBefore = m_point->GetStrongCount();
    for (int frame = 0; frame < 3; ++frame) {
        Run(node);
        const std::vector<CObject*> filed = Filed();
        EXPECT_EQ(filed.size(), 3u) << "point and area from the octree, the listed point";
        EXPECT_EQ(m_services.registered, 3u);
        EXPECT_EQ(m_point->GetStrongCount(), strongBefore + 1)
            << "one reference while filed, frame " << frame;
    }
    EXPECT_NE(m_services.installed, nullptr);

    // Point winds switched off: only the area wind is filed.
    m_services.flags = 1u << 13;
    Run(node);
    EXPECT_EQ(Filed(), std::vector<CObject*>{m_area});
    EXPECT_EQ(m_point->GetStrongCount(), strongBefore) << "last frame's reference went back";

    // A mask answer of all ones: skipped from the octree, filed with mask 0 from the list.
    m_services.flags = (1u << 9) | (1u << 13);
    m_services.masks[m_point] = 0xFFFFFFFFu;
    m_services.masks[m_listed] = 0xFFFFFFFFu;
    Run(node);
    EXPECT_EQ(m_services.registered, 2u);
    const std::vector<CObject*> filed = Filed();
    EXPECT_EQ(std::count(filed.begin(), filed.end(), m_listed), 1);
    EXPECT_EQ(std::count(filed.begin(), filed.end(), m_point), 0);

    // No view state: the octree is left as it is.
    m_services.hasView = false;
    Run(node);
    EXPECT_EQ(Filed().size(), 2u);
    Release(node);
}

} // namespace
} // namespace wexo
