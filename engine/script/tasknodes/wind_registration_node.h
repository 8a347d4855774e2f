// The "RegisterWindByOctreeManager" node and the wind-source octree it fills each frame: the wind sources
// that can reach what a view sees, filed in a small loose octree of fixed depth with per-subtree masks.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

constexpr std::uint32_t kRegisterWindByOctreeManagerNodeHash =
    TypeHash("TypeInfo::TaskNode::View::3D::RegisterWindByOctreeManager");
constexpr std::uint32_t kPointWindKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Wind::Point");
constexpr std::uint32_t kSpotWindKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Wind::Spot");
constexpr std::uint32_t kAreaWindKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Wind::Area");

// The axis-aligned box {maximum, minimum} over eight corners, each axis widened downwards by the collision
// tolerance where it has no extent (or is not a number).
void CalcAabbFromBoxCorners(const qhgl::S_VECTOR4* corners, qhgl::S_VECTOR4* maximum,
                            qhgl::S_VECTOR4* minimum);

class CWindSourceOctree {
public:
    static constexpr std::uint32_t kLevels = 4;
    static constexpr std::uint32_t kNodeCount = 585;
    static constexpr std::uint16_t kFreeNode = 0xFFFF;
    static constexpr std::uint16_t kNone = 0xFFFE;
    static constexpr std::uint32_t kCellsPerAxis = 8;

    struct S_NODE {
        std::uint32_t mask;
        std::uint16_t head;
        std::uint16_t spare;
    };
    struct alignas(16) S_ITEM {
        qhgl::S_VECTOR4 boxMax;
        qhgl::S_VECTOR4 boxMin;
        qhgl::S_VECTOR4 looseMax;
        qhgl::S_VECTOR4 looseMin;
        CObject* object;
        std::uint32_t node;
        std::uint32_t mask;
        std::uint16_t previous;
        std::uint16_t next;
    };

    // Storage for `capacity` items from the allocator (null: the engine heap); an octree whose storage
    // could not be had files nothing.
    CWindSourceOctree(qhgl::IMemoryAllocator* allocator, std::uint16_t capacity);
    ~CWindSourceOctree();
    CWindSourceOctree(const CWindSourceOctree&) = delete;
    CWindSourceOctree& operator=(const CWindSourceOctree&) = delete;

    // Empties the octree; with a box whose minimum lies below its maximum on every axis, it becomes the
    // new bounds (true). A box without volume keeps the old bounds (false) but still empties the items.
    bool Reset(const qhgl::S_VECTOR4& minimum, const qhgl::S_VECTOR4& maximum);
    // Files an object over its box, loosened by the factors about its centre; false when the pool is full.
    bool Insert(S_ITEM** item, CObject* object, const qhgl::S_VECTOR4& boxMax, const qhgl::S_VECTOR4& boxMin,
                const qhgl::S_VECTOR4& lowerFactor, const qhgl::S_VECTOR4& upperFactor, std::uint32_t mask);
    // The objects of the filed items (at most `capacity`); their count.
    std::uint32_t GatherObjects(CObject** out, std::uint32_t capacity) const;

    // The leaf cell code of a point: cell coordinates per axis with their bits interleaved, x lowest.
    std::uint32_t CellCode(const qhgl::S_VECTOR4& p) const;
    const S_NODE& GetNode(std::uint32_t index) const { return m_nodes[index]; }
    std::uint16_t GetUsedCount() const { return m_used; }
    std::uint16_t GetCapacity() const { return m_capacity; }

private:
    qhgl::IMemoryAllocator* m_allocator;
    S_NODE* m_nodes = nullptr;
    S_ITEM* m_items = nullptr;
    std::uint16_t* m_freeStack = nullptr;
    std::uint16_t m_capacity = 0;
    std::uint16_t m_used = 0;
    qhgl::S_VECTOR4 m_minimum{};
    qhgl::S_VECTOR4 m_maximum{};
    qhgl::S_VECTOR4 m_extent{};
    qhgl::S_VECTOR4 m_cellSize{1, 1, 1, 0};
    qhgl::S_VECTOR4 m_inverseCellSize{1, 1, 1, 0};
};

// What the node reads of the view, its octree manager, the octrees and the wind sources, which lie with
// the renderer and scene layers. While none is installed the node finds no view and files nothing.
class IWindRegistrationServices {
public:
    struct S_VIEW_STATE {
        CWindSourceOctree* octree = nullptr;      // the one the view's own octree manager keeps
        std::uint32_t* registeredCount = nullptr; // the manager's count of sources filed this frame
        CObject* const* octrees = nullptr;        // the manager's "Octree" objects
        std::uint32_t octreeCount = 0;
        const qhgl::S_VECTOR4* cameraCorners = nullptr; // eight corners of the camera's view volume
        std::uint32_t settingsFlags = 0; // bit 9 point, bit 10 spot, bit 13 area winds admitted
    };
    // False when the view, its octree manager or its per-frame settings and camera are missing.
    virtual bool GetViewState(CEngine* engine, CObject* view, S_VIEW_STATE* out) = 0;
    // The objects an "Octree" object files whose boxes overlap the box; their count (at most `capacity`).
    virtual std::uint32_t QueryOctree(CObject* octree, const qhgl::S_VECTOR4& boxMax,
                                      const qhgl::S_VECTOR4& boxMin, CObject** out,
                                      std::uint32_t capacity) = 0;
    // A placeable's world box; false when it has none.
    virtual bool GetWorldBox(CObject* object, qhgl::S_VECTOR4* boxMax, qhgl::S_VECTOR4* boxMin) = 0;
    // The wind source's mask answer over its box.
    virtual std::uint32_t QueryWindMask(CObject* source, const qhgl::S_VECTOR4& boxMax,
                                        const qhgl::S_VECTOR4& boxMin) = 0;
    // Points the effect runtime's wind query at a routine answering `value` (when effect system 0 exists).
    virtual void InstallConstantWindQuery(CEngine*, const qhgl::S_VECTOR4*) {}

protected:
    ~IWindRegistrationServices() = default;
};

void SetWindRegistrationServices(IWindRegistrationServices* services);

class CRegisterWindByOctreeManagerTaskNode final : public ITaskNode {
public:
    void Execute(CTask* task) override;
    ResultWord Prepare(CTask* task, CEngine* engine, bool* failed) override;
    using ITaskNode::Execute;
    using ITaskNode::Prepare;
    CObject* m_view = nullptr;
    CObject* m_octreeManager = nullptr;
    CObject* m_list = nullptr;
};

class CRegisterWindNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CRegisterWindNodeTypeInfo();
    ITaskNode* CreateNode(CTask* task, CEngine* engine, const CParameterList* list) override;
    void ReleaseNode(CTask* task, CEngine* engine, ITaskNode* node) override;
};

} // namespace wexo
