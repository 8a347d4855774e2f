// The render-registration nodes: kinds and their categories, creation with required and optional objects,
// the per-view protocol calls, light and placeable walks, the cost-sorted dealing into buckets, and nodes
// that answer neutrally while no renderer is installed.
#include "engine/script/tasknodes/render_registration_nodes.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "engine/script/tasknodes/tasknodes_test_support.h"

namespace wexo {
namespace {

using test::CTaskNodeEngine;

class CTestView final : public impl_qhgl::IRegistrationView {
public:
    void RunBeginRegisterLightTask(CTask*, CEngine*, std::uint32_t reserved, std::uint32_t mask,
                                   CObject* const* lists, std::uint32_t count) override {
        m_calls.push_back("begin");
        m_reserved = reserved;
        m_mask = mask;
        m_lists.assign(lists, lists + count);
    }
    void RunEndRegisterLightTask(CTask*, CEngine*) override { m_calls.push_back("endLight"); }
    void RunEndRegisterPrimitiveTask(CTask*, CEngine*) override { m_calls.push_back("endPrimitive"); }

    std::vector<std::string> m_calls;
    std::uint32_t m_reserved = 99;
    std::uint32_t m_mask = 0;
    std::vector<CObject*> m_lists;
};

class CTestServices final : public IRenderRegistrationServices {
public:
    impl_qhgl::IRegistrationView* FindView(CEngine*, CObject*) override { return &m_view; }
    void RegisterLight(CEngine*, impl_qhgl::IRegistrationView*, CObject* light, std::uint32_t mask) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_registered[light];
        m_lastMask = mask;
    }
    void RegisterPlaceableToView(CTask*, CEngine*, impl_qhgl::IRegistrationView*, CObject* element,
                                 const std::uint32_t* masks) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_registered[element];
        m_order.push_back(element);
        m_masks = {masks[0], masks[1], masks[2]};
    }
    std::uint32_t GetRegistrationCost(CObject* element) override { return m_costs[element]; }
    void TakeViewRenderPacket(CTask*, CEngine*, CObject*) override { m_view.m_calls.push_back("takePacket"); }

    CTestView m_view;
    std::mutex m_lock;
    std::map<CObject*, int> m_registered;
    std::vector<CObject*> m_order;
    std::map<CObject*, std::uint32_t> m_costs;
    std::uint32_t m_lastMask = 0;
    std::vector<std::uint32_t> m_masks;
};

constexpr std::uint32_t kView = 0x300, kParallel = 0x301, kList = 0x302, kTypedParallel = 0x303;

class RenderRegistrationNodes : public ::testing::Test {
protected:
    RenderRegistrationNodes() {
        m_rig.Make(&m_rig.Kinds().m_hollow, kView);
        m_rig.MakeParallel(kParallel, 0);
        m_typedObject = m_rig.MakeParallel(kTypedParallel, 0);
        static_cast<S_PARALLEL_PARAMETERS*>(m_typedObject->m_instance)->parallelType = 1;
        for (int i = 0; i < 5; ++i) {
            m_elements.push_back(m_rig.MakeParallel(0, 0)); // objects with contents
        }
        m_elements.push_back(nullptr);
        m_elements.push_back(m_rig.Make(&m_rig.Kinds().m_hollow, 0)); // no contents: skipped
        m_rig.MakeList(kList, m_elements);
        SetRenderRegistrationServices(&m_services);
    }
    ~RenderRegistrationNodes() override { SetRenderRegistrationServices(nullptr); }

    ITaskNode* Create(std::uint32_t kind, std::vector<S_PARAMETER_RECORD> records) {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(m_rig.Engine().FindTypeInfo(kind));
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        return info != nullptr ? static_cast<ITaskNode*>(info->CreateNode(&m_rig.Engine(), &list)) : nullptr;
    }
    void Release(std::uint32_t kind, ITaskNode* node) {
        auto* info = dynamic_cast<ITaskNodeTypeInfo*>(m_rig.Engine().FindTypeInfo(kind));
        info->ReleaseNode(&m_rig.Engine(), static_cast<IGraphNode*>(node));
    }
    void Run(ITaskNode* node) { node->Execute(static_cast<CWorkerContext*>(nullptr), &m_rig.Engine()); }
    static S_PARAMETER_RECORD Hash(const char* name, const std::uint32_t* value) {
        return S_PARAMETER_RECORD{kNodeHashProperty, TypeHash(name), nullptr, 0, value};
    }

    CTaskNodeEngine m_rig;
    CTestServices m_services;
    std::vector<CObject*> m_elements;
    CObject* m_typedObject = nullptr;
    const std::uint32_t m_view = kView, m_parallel = kParallel, m_list = kList, m_typed = kTypedParallel;
};

TEST_F(RenderRegistrationNodes, KindsRegisterBelowTheirViewCategories) {
    const std::pair<std::uint32_t, std::uint32_t> kinds[] = {
        {kBeginRegisterLightNodeHash, kView3DNodeCategoryHash},
        {kRegisterLightByListContainerNodeHash, kView3DNodeCategoryHash},
        {kEndRegisterLightAndBeginRegisterPrimitiveNodeHash, kView3DNodeCategoryHash},
        {kRegisterScenePlaceableByListContainerNodeHash, kView3DNodeCategoryHash},
        {kEndRegisterPrimitiveNodeHash, kView3DNodeCategoryHash},
        {kCommitToNextRenderNodeHash, kViewNodeCategoryHash},
    };
    CEngine& engine = m_rig.Engine();
    for (const auto& [kind, category] : kinds) {
        const ITypeInfo* info = engine.FindTypeInfo(kind);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetParentTypeHash(0), category);
        EXPECT_TRUE(IsNodeKindOf(info, &engine, kTaskNodeCategoryHash));
    }
    EXPECT_EQ(kBeginRegisterLightNodeHash, TypeHash("TypeInfo::TaskNode::View::3D::BeginRegisterLight"));
    EXPECT_EQ(engine.FindTypeInfo(kView3DNodeCategoryHash)->GetParentTypeHash(0), kViewNodeCategoryHash);
}

TEST_F(RenderRegistrationNodes, BeginRegisterLightPassesSixteenListsAndTheMask) {
    EXPECT_EQ(Create(kBeginRegisterLightNodeHash, {}), nullptr) << "the view is required";
    ITaskNode* node = Create(kBeginRegisterLightNodeHash, {Hash("ViewObjectNameHash", &m_view)});
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(m_services.m_view.m_mask, kAllViewsMask); // absent mask: every view
    EXPECT_EQ(m_services.m_view.m_reserved, 0u);
    EXPECT_EQ(m_services.m_view.m_lists, std::vector<CObject*>(16, nullptr));
    Release(kBeginRegisterLightNodeHash, node);

    std::uint32_t lists[16] = {0x999, kList};
    const std::uint32_t mask = 0x5;
    node = Create(kBeginRegisterLightNodeHash,
                  {Hash("ViewObjectNameHash", &m_view), Hash("TargetViewMask", &mask),
                   S_PARAMETER_RECORD{MakePropertyTypeCode(E_PROPERTY_U32, 16),
                                      TypeHash("LightListContainerObjectNameHash"), nullptr, 0, lists}});
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(m_services.m_view.m_mask, 0x5u);
    ASSERT_EQ(m_services.m_view.m_lists.size(), 16u);
    EXPECT_EQ(m_services.m_view.m_lists[0], nullptr) << "a name of nothing leaves a null entry";
    EXPECT_NE(m_services.m_view.m_lists[1], nullptr);
    Release(kBeginRegisterLightNodeHash, node);
}

TEST_F(RenderRegistrationNodes, LightsAndPlaceablesWithContentsRegisterOnceEach) {
    const std::uint32_t mask = 0x2, opaque = 1, alpha = 2, shadow = 4;
    EXPECT_EQ(Create(kRegisterLightByListContainerNodeHash,
                     {Hash("ViewObjectNameHash", &m_view), Hash("ListContainerObjectNameHash", &m_list)}),
              nullptr)
        << "the parallel parameters are required";
    ITaskNode* lights =
        Create(kRegisterLightByListContainerNodeHash,
               {Hash("ParallelParamObjectNameHash", &m_parallel), Hash("ViewObjectNameHash", &m_view),
                Hash("ListContainerObjectNameHash", &m_list), Hash("TargetViewMask", &mask)});
    ASSERT_NE(lights, nullptr);
    Run(lights);
    EXPECT_EQ(m_services.m_registered.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_services.m_registered[m_elements[i]], 1);
    }
    EXPECT_EQ(m_services.m_lastMask, 0x2u);
    Release(kRegisterLightByListContainerNodeHash, lights);

    m_services.m_registered.clear();
    ITaskNode* placeables =
        Create(kRegisterScenePlaceableByListContainerNodeHash,
               {Hash("ParallelParamObjectNameHash", &m_parallel), Hash("ViewObjectNameHash", &m_view),
                Hash("ListContainerObjectNameHash", &m_list), Hash("OpaqueTargetViewMask", &opaque),
                Hash("AlphaTargetViewMask", &alpha), Hash("ShadowTargetViewMask", &shadow)});
    ASSERT_NE(placeables, nullptr);
    Run(placeables);
    EXPECT_EQ(m_services.m_registered.size(), 5u);
    EXPECT_EQ(m_services.m_masks, (std::vector<std::uint32_t>{1, 2, 4}));
    Release(kRegisterScenePlaceableByListContainerNodeHash, placeables);

    // The single-placeable task of the model placeables.
    const std::uint32_t masks[3] = {8, 16, 32};
    CRegisterPlaceableTask single(&m_services.m_view, &m_rig.Engine(), m_elements[0], masks);
    single.Execute(nullptr);
    EXPECT_EQ(m_services.m_registered[m_elements[0]], 2);
    EXPECT_EQ(m_services.m_masks, (std::vector<std::uint32_t>{8, 16, 32}));
}

TEST_F(RenderRegistrationNodes, CostSortedPlaceablesAreDealtIntoBuckets) {
    // Costs 9, 7, 5, 3, 1 over two buckets: (9, 5, 1) and (7, 3).
    CObject* sorted[5];
    for (int i = 0; i < 5; ++i) {
        sorted[i] = m_elements[i];
    }
    CObject* flat[5] = {};
    std::uint32_t starts[3] = {};
    DealPlaceablesByCost(sorted, 5, 2, flat, starts);
    EXPECT_EQ(starts[1], 3u);
    EXPECT_EQ(starts[2], 5u);
    const CObject* expected[5] = {sorted[0], sorted[2], sorted[4], sorted[1], sorted[3]};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(flat[i], expected[i]) << i;
    }
    // Seven over three buckets: 3, 2, 2.
    CObject* seven[7] = {};
    CObject* flatSeven[7] = {};
    std::uint32_t startsSeven[4] = {};
    DealPlaceablesByCost(seven, 7, 3, flatSeven, startsSeven);
    EXPECT_EQ(startsSeven[1], 3u);
    EXPECT_EQ(startsSeven[2], 5u);
    EXPECT_EQ(startsSeven[3], 7u);

    // The node with "ParallelType" 1 registers the most expensive first (a single bucket without workers).
    const std::uint32_t costs[5] = {1, 9, 3, 7, 5};
    for (int i = 0; i < 5; ++i) {
        m_services.m_costs[m_elements[i]] = costs[i];
    }
    ITaskNode* node =
        Create(kRegisterScenePlaceableByListContainerNodeHash,
               {Hash("ParallelParamObjectNameHash", &m_typed), Hash("ViewObjectNameHash", &m_view),
                Hash("ListContainerObjectNameHash", &m_list)});
    ASSERT_NE(node, nullptr);
    Run(node);
    EXPECT_EQ(m_services.m_order, (std::vector<CObject*>{m_elements[1], m_elements[3], m_elements[4],
                                                         m_elements[2], m_elements[0]}));
    EXPECT_EQ(m_services.m_masks, (std::vector<std::uint32_t>{kAllViewsMask, kAllViewsMask, kAllViewsMask}));
    Release(kRegisterScenePlaceableByListContainerNodeHash, node);
}

TEST_F(RenderRegistrationNodes, BucketsRunOnTheWorkersAndRegisterEveryPlaceableOnce) {
    std::vector<CObject*> many;
    for (std::uint32_t i = 0; i < 40; ++i) {
        many.push_back(m_rig.MakeParallel(0, 0));
        m_services.m_costs[many.back()] = i % 7;
    }
    const std::uint32_t manyList = 0x304;
    m_rig.MakeList(manyList, many);
    static_cast<S_PARALLEL_PARAMETERS*>(m_typedObject->m_instance)->parallelUnitNum = 3;
    CTaskScheduler scheduler(&m_rig.Engine());
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &m_rig.Engine();
    ITaskNode* node =
        Create(kRegisterScenePlaceableByListContainerNodeHash,
               {Hash("ParallelParamObjectNameHash", &m_typed), Hash("ViewObjectNameHash", &m_view),
                Hash("ListContainerObjectNameHash", &manyList)});
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        m_services.m_registered.clear();
        node->Execute(&context, &m_rig.Engine());
        ASSERT_EQ(m_services.m_registered.size(), many.size());
        for (CObject* element : many) {
            EXPECT_EQ(m_services.m_registered[element], 1);
        }
    }
    scheduler.Stop();
    Release(kRegisterScenePlaceableByListContainerNodeHash, node);
}

TEST_F(RenderRegistrationNodes, ViewStepsCloseTheViewAndTakeThePacketOrDoNothingWithoutARenderer) {
    ITaskNode* endLight =
        Create(kEndRegisterLightAndBeginRegisterPrimitiveNodeHash, {Hash("ViewObjectNameHash", &m_view)});
    ITaskNode* endPrimitive = Create(kEndRegisterPrimitiveNodeHash, {Hash("ViewObjectNameHash", &m_view)});
    ITaskNode* commit = Create(kCommitToNextRenderNodeHash, {});
    ASSERT_NE(endLight, nullptr);
    ASSERT_NE(endPrimitive, nullptr);
    ASSERT_NE(commit, nullptr);
    Run(endLight);
    Run(endPrimitive);
    Run(commit);
    EXPECT_EQ(m_services.m_view.m_calls,
              (std::vector<std::string>{"endLight", "endPrimitive", "takePacket"}));
    // No renderer installed: nothing is called and nothing fails.
    SetRenderRegistrationServices(nullptr);
    Run(endLight);
    Run(endPrimitive);
    EXPECT_EQ(m_services.m_view.m_calls.size(), 3u);
    Release(kEndRegisterLightAndBeginRegisterPrimitiveNodeHash, endLight);
    Release(kEndRegisterPrimitiveNodeHash, endPrimitive);
    Release(kCommitToNextRenderNodeHash, commit);
}

} // namespace
} // namespace wexo
