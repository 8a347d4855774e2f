// The render-registration nodes: light registration into the views, primitive registration of the
// placeables of list containers (balanced across workers by measured cost), the closing of the views and
// the commit of the finished frame to the renderer.
#pragma once

#include <cstdint>

#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kViewNodeCategoryHash = TypeHash("TypeInfo::TaskNode::View");
constexpr std::uint32_t kView3DNodeCategoryHash = TypeHash("TypeInfo::TaskNode::View::3D");
constexpr std::uint32_t kBeginRegisterLightNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::BeginRegisterLight");
constexpr std::uint32_t kRegisterLightByListContainerNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::RegisterLightByListContainer");
constexpr std::uint32_t kEndRegisterLightAndBeginRegisterPrimitiveNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::EndRegisterLightAndBeginRegisterPrimitive");
constexpr std::uint32_t kRegisterScenePlaceableByListContainerNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::RegisterScenePlaceableByListContainer");
constexpr std::uint32_t kEndRegisterPrimitiveNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::EndRegisterPrimitive");
constexpr std::uint32_t kCommitToNextRenderNodeHash =
    TypeHash("TypeInfo::TaskNode::View::CommitToNextRender");

constexpr std::uint32_t kLightListSlots = 16;
// A mask whose parameter is absent selects every view.
constexpr std::uint32_t kAllViewsMask = 0xFFFFFFFFu;

namespace impl_qhgl {

// The per-frame registration protocol of a view's contents.
class IRegistrationView {
public:
    virtual void RunBeginRegisterLightTask(CTask* task, CEngine* engine, std::uint32_t reserved,
                                           std::uint32_t targetViewMask, CObject* const* lightLists,
                                           std::uint32_t count) = 0;
    virtual void RunEndRegisterLightTask(CTask* task, CEngine* engine) = 0;
    virtual void RunEndRegisterPrimitiveTask(CTask* task, CEngine* engine) = 0;

protected:
    ~IRegistrationView() = default;
};

} // namespace impl_qhgl

// What the nodes reach of the views, lights, placeables and render packets, which lie with the renderer.
// The renderer layer installs one at start-up; while none is installed the nodes find no view and register
// nothing (the commit still reaches the framework).
class IRenderRegistrationServices {
public:
    // The view object's contents as a registration view, or null.
    virtual impl_qhgl::IRegistrationView* FindView(CEngine* engine, CObject* view) = 0;
    // A light's prepare-for-view, then its registration with the mask and its own setting (-1).
    virtual void RegisterLight(CEngine* engine, impl_qhgl::IRegistrationView* view, CObject* light,
                               std::uint32_t targetViewMask) = 0;
    // Registers one placeable with the three pass masks (opaque, alpha, shadow), measuring its cost.
    virtual void RegisterPlaceableToView(CTask* task, CEngine* engine, impl_qhgl::IRegistrationView* view,
                                         CObject* element, const std::uint32_t* masks) = 0;
    // The placeable's last measured registration cost (0 by default).
    virtual std::uint32_t GetRegistrationCost(CObject* element) = 0;
    // Makes the view's finished frame data the framework's pending render packet.
    virtual void TakeViewRenderPacket(CTask* task, CEngine* engine, CObject* view) = 0;
    // The application's hook on (parallel type, unit count); nothing by default.
    virtual void AdjustParallelParameters(CEngine*, std::int32_t*, std::uint32_t*) {}

protected:
    ~IRenderRegistrationServices() = default;
};

// Installs the services every render-registration node uses from its next run on (null: none).
void SetRenderRegistrationServices(IRenderRegistrationServices* services);
IRenderRegistrationServices* GetRenderRegistrationServices();

// Deals the placeables sorted by descending cost into `bucketCount` buckets laid out one after another:
// sorted element j goes to bucket j mod B at position j div B. `bucketStarts` receives B + 1 offsets.
void DealPlaceablesByCost(CObject* const* sortedByCost, std::uint32_t count, std::uint32_t bucketCount,
                          CObject** flat, std::uint32_t* bucketStarts);

class CBeginRegisterLightTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_view = nullptr;
    CObject* m_lightLists[kLightListSlots] = {};
    std::uint32_t m_targetViewMask = kAllViewsMask;
};

class CRegisterLightByListContainerTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_view = nullptr;
    CObject* m_list = nullptr;
    std::uint32_t m_targetViewMask = kAllViewsMask;
};

// The two view-closing kinds hold the view alone.
class CViewOnlyTaskNode : public ITaskNode {
public:
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_view = nullptr;
};

class CEndRegisterLightAndBeginRegisterPrimitiveTaskNode final : public CViewOnlyTaskNode {
public:
    void Execute(CTask* task) override;
    using CViewOnlyTaskNode::Execute;
};

class CEndRegisterPrimitiveTaskNode final : public CViewOnlyTaskNode {
public:
    void Execute(CTask* task) override;
    using CViewOnlyTaskNode::Execute;
};

// A read-only list over a flat array of placeables: the cost-sorted buckets of one run.
class CScenePlaceableBucketList {
public:
    CScenePlaceableBucketList(CObject* const* items, std::uint32_t count) : m_items(items), m_count(count) {}
    std::uint32_t GetCount() const { return m_count; }
    CObject* GetEntry(std::uint32_t index) const { return index < m_count ? m_items[index] : nullptr; }

private:
    CObject* const* m_items;
    std::uint32_t m_count;
};

// Registers one placeable into a view on a worker; model placeables create one per child placeable they
// register in parallel.
class CRegisterPlaceableTask final : public CTask {
public:
    CRegisterPlaceableTask(impl_qhgl::IRegistrationView* view, CEngine* engine, CObject* element,
                           const std::uint32_t* masks)
        : m_view(view), m_engine(engine), m_element(element), m_masks{masks[0], masks[1], masks[2]} {}
    void Execute(CWorkerContext* context) override;

private:
    impl_qhgl::IRegistrationView* m_view;
    CEngine* m_engine;
    CObject* m_element;
    std::uint32_t m_masks[3];
};

class CRegisterScenePlaceableByListContainerTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_parallel = nullptr;
    CObject* m_view = nullptr;
    CObject* m_list = nullptr;
    std::uint32_t m_masks[3] = {kAllViewsMask, kAllViewsMask, kAllViewsMask}; // opaque, alpha, shadow
};

class CCommitToNextRenderTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask*, CEngine*, bool*) override { return MakeResult(true); }
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
};

// One type info class for the six kinds; `kind` picks the node.
class CRenderRegistrationNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    enum E_KIND : std::uint8_t {
        BEGIN_REGISTER_LIGHT,
        REGISTER_LIGHT_BY_LIST,
        END_LIGHT_BEGIN_PRIMITIVE,
        REGISTER_PLACEABLE_BY_LIST,
        END_PRIMITIVE,
        COMMIT,
    };
    explicit CRenderRegistrationNodeTypeInfo(E_KIND kind);
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;

private:
    E_KIND m_kind;
};

} // namespace wexo
