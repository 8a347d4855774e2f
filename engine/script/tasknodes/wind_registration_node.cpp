// The wind-source octree and the node that refills it each frame.
#include "engine/script/tasknodes/wind_registration_node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/engine_heap.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/script/tasknodes/render_registration_nodes.h"

namespace wexo {

namespace {

using qhgl::S_VECTOR4;

std::atomic<IWindRegistrationServices*> g_services{nullptr};

constexpr float kDegenerateWidening = 0.0011920929f;
constexpr std::uint32_t kFirstNodeOfLevel[4] = {0, 1, 9, 73};
constexpr std::uint32_t kStackObjects = 2048;
constexpr qhgl::AllocationTag kOctreeTag{0x3069};

const S_PROPERTY_DESCRIPTOR kProperties[] = {
    NodeProperty(kNodeHashProperty, "ViewObjectNameHash"),
    NodeProperty(kNodeHashProperty, "OctreeManagerObjectNameHash"),
    NodeProperty(kNodeHashProperty, "ListContainerObjectNameHash"),
};

// Lowers the minimum where an axis has no extent (or is not a number), so that every box has volume.
void WidenDegenerate(S_VECTOR4* maximum, S_VECTOR4* minimum) {
    float* lo[3] = {&minimum->x, &minimum->y, &minimum->z};
    const float hi[3] = {maximum->x, maximum->y, maximum->z};
    for (int a = 0; a < 3; ++a) {
        if (*lo[a] == hi[a] || std::isnan(*lo[a]) || std::isnan(hi[a])) {
            *lo[a] -= kDegenerateWidening;
        }
    }
}

bool Overlap(const S_VECTOR4& aMax, const S_VECTOR4& aMin, const S_VECTOR4& bMax, const S_VECTOR4& bMin) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

std::uint32_t Cell(float p, float minimum, float inverse) {
    const float c = std::trunc((p - minimum) * inverse);
    if (!(c > 0.0f)) {
        return 0;
    }
    return c >= 7.0f ? 7u : static_cast<std::uint32_t>(c);
}

} // namespace

void CalcAabbFromBoxCorners(const S_VECTOR4* corners, S_VECTOR4* maximum, S_VECTOR4* minimum) {
    S_VECTOR4 hi = corners[0], lo = corners[0];
    for (int i = 1; i < 8; ++i) {
        hi = S_VECTOR4{std::max(hi.x, corners[i].x), std::max(hi.y, corners[i].y),
                       std::max(hi.z, corners[i].z), 0};
        lo = S_VECTOR4{std::min(lo.x, corners[i].x), std::min(lo.y, corners[i].y),
                       std::min(lo.z, corners[i].z), 0};
    }
    hi.w = lo.w = 0.0f;
    WidenDegenerate(&hi, &lo);
    *maximum = hi;
    *minimum = lo;
}

CWindSourceOctree::CWindSourceOctree(qhgl::IMemoryAllocator* allocator, std::uint16_t capacity)
    : m_allocator(allocator != nullptr ? allocator : &qhgl::CEngineHeap::Get()) {
    m_nodes = static_cast<S_NODE*>(m_allocator->AllocateCleared(sizeof(S_NODE) * kNodeCount, &kOctreeTag));
    m_items = static_cast<S_ITEM*>(m_allocator->AllocateAlignedCleared(
        sizeof(S_ITEM) * std::max<std::uint32_t>(capacity, 1), 16, &kOctreeTag));
    m_freeStack = static_cast<std::uint16_t*>(
        m_allocator->AllocateCleared(2u * std::max<std::uint32_t>(capacity, 1), &kOctreeTag));
    if (m_nodes != nullptr && m_items != nullptr && m_freeStack != nullptr) {
        m_capacity = capacity;
    }
    const S_VECTOR4 unit{1, 1, 1, 0};
    Reset(S_VECTOR4{0, 0, 0, 0}, unit);
}

CWindSourceOctree::~CWindSourceOctree() {
    m_allocator->Free(m_freeStack);
    m_allocator->Free(m_items);
    m_allocator->Free(m_nodes);
}

bool CWindSourceOctree::Reset(const S_VECTOR4& minimum, const S_VECTOR4& maximum) {
    if (m_nodes == nullptr || m_items == nullptr || m_freeStack == nullptr) {
        return false;
    }
    // The items go in every case: their objects' references have been dropped by the caller.
    for (std::uint32_t n = 0; n < kNodeCount; ++n) {
        m_nodes[n] = S_NODE{0, kFreeNode, 0};
    }
    for (std::uint16_t i = 0; i < m_capacity; ++i) {
        m_items[i].previous = m_items[i].next = kNone;
        m_items[i].object = nullptr;
        m_freeStack[i] = i;
    }
    m_used = 0;
    if (!(minimum.x < maximum.x && minimum.y < maximum.y && minimum.z < maximum.z)) {
        return false;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    m_extent = S_VECTOR4{maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z, 0.0f};
    const float cells = static_cast<float>(kCellsPerAxis);
    m_cellSize = S_VECTOR4{std::max(m_extent.x / cells, 1.0f), std::max(m_extent.y / cells, 1.0f),
                           std::max(m_extent.z / cells, 1.0f), 0.0f};
    m_inverseCellSize = S_VECTOR4{1.0f / m_cellSize.x, 1.0f / m_cellSize.y, 1.0f / m_cellSize.z, 0.0f};
    return true;
}

std::uint32_t CWindSourceOctree::CellCode(const S_VECTOR4& p) const {
    const std::uint32_t c[3] = {Cell(p.x, m_minimum.x, m_inverseCellSize.x),
                                Cell(p.y, m_minimum.y, m_inverseCellSize.y),
                                Cell(p.z, m_minimum.z, m_inverseCellSize.z)};
    std::uint32_t code = 0;
    for (std::uint32_t b = 0; b < 3; ++b) {
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            code |= ((c[axis] >> b) & 1u) << (3 * b + axis);
        }
    }
    return code;
}

bool CWindSourceOctree::Insert(S_ITEM** item, CObject* object, const S_VECTOR4& boxMax,
                               const S_VECTOR4& boxMin, const S_VECTOR4& lowerFactor,
                               const S_VECTOR4& upperFactor, std::uint32_t mask) {
    if (m_used >= m_capacity) {
        return false;
    }
    const S_VECTOR4 c{(boxMax.x + boxMin.x) * 0.5f, (boxMax.y + boxMin.y) * 0.5f,
                      (boxMax.z + boxMin.z) * 0.5f, 0};
    const S_VECTOR4 h{(boxMax.x - boxMin.x) * 0.5f, (boxMax.y - boxMin.y) * 0.5f,
                      (boxMax.z - boxMin.z) * 0.5f, 0};
    const S_VECTOR4 looseMin{c.x - h.x * lowerFactor.x, c.y - h.y * lowerFactor.y, c.z - h.z * lowerFactor.z,
                             0};
    const S_VECTOR4 looseMax{c.x + h.x * upperFactor.x, c.y + h.y * upperFactor.y, c.z + h.z * upperFactor.z,
                             0};
    const std::uint32_t a = CellCode(looseMin), b = CellCode(looseMax);
    std::uint32_t level = 0;
    while (level < 3 && (a >> (3 * (2 - level))) == (b >> (3 * (2 - level)))) {
        ++level;
    }
    const std::uint32_t node = kFirstNodeOfLevel[level] + (a >> (3 * (3 - level)));
    if (node >= kNodeCount) {
        return false;
    }
    for (std::uint32_t n = node;;) {
        if (m_nodes[n].head != kFreeNode) {
            break;
        }
        m_nodes[n] = S_NODE{0, kNone, 0};
        if (n == 0) {
            break;
        }
        n = (n - 1) / 8;
    }
    const std::uint16_t index = m_freeStack[m_capacity - m_used - 1];
    m_freeStack[m_capacity - m_used - 1] = kNone;
    S_ITEM& it = m_items[index];
    const std::uint16_t oldHead = m_nodes[node].head;
    it.previous = kNone;
    it.next = oldHead != kNone ? oldHead : kNone;
    if (oldHead != kNone) {
        m_items[oldHead].previous = index;
    }
    m_nodes[node].head = index;
    for (std::uint32_t n = node;;) {
        m_nodes[n].mask |= mask;
        if (n == 0) {
            break;
        }
        n = (n - 1) / 8;
    }
    it.boxMax = S_VECTOR4{boxMax.x, boxMax.y, boxMax.z, 0};
    it.boxMin = S_VECTOR4{boxMin.x, boxMin.y, boxMin.z, 0};
    WidenDegenerate(&it.boxMax, &it.boxMin);
    it.looseMax = looseMax;
    it.looseMin = looseMin;
    WidenDegenerate(&it.looseMax, &it.looseMin);
    it.object = object;
    it.node = node;
    it.mask = mask;
    ++m_used;
    if (item != nullptr) {
        *item = &it;
    }
    return true;
}

std::uint32_t CWindSourceOctree::GatherObjects(CObject** out, std::uint32_t capacity) const {
    std::uint32_t count = 0;
    for (std::uint16_t i = 0; i < m_capacity && count < capacity; ++i) {
        if (m_items[i].object != nullptr) {
            out[count++] = m_items[i].object;
        }
    }
    return count;
}

void SetWindRegistrationServices(IWindRegistrationServices* services) {
    g_services.store(services, std::memory_order_release);
}

void CRegisterWindByOctreeManagerTaskNode::Execute(CTask* task) {
    CEngine* engine = GetTaskEngine(task);
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    IWindRegistrationServices* services = g_services.load(std::memory_order_acquire);
    IWindRegistrationServices::S_VIEW_STATE view;
    if (services == nullptr || m_view == nullptr || !services->GetViewState(engine, m_view, &view) ||
        view.octree == nullptr || view.cameraCorners == nullptr) {
        return;
    }
    S_VECTOR4 viewMax{}, viewMin{};
    CalcAabbFromBoxCorners(view.cameraCorners, &viewMax, &viewMin);

    // Last frame's sources give up the references they were filed with.
    CWindSourceOctree& octree = *view.octree;
    CObject* stackObjects[kStackObjects];
    CObject** filed = stackObjects;
    if (octree.GetCapacity() > kStackObjects) {
        filed = static_cast<CObject**>(
            engine->GetObjectAllocator()->Allocate(sizeof(CObject*) * octree.GetCapacity(), &kTaskNodeTag));
    }
    if (filed == nullptr) {
        return;
    }
    const std::uint32_t old = octree.GatherObjects(filed, std::max<std::uint32_t>(octree.GetCapacity(), 1));
    for (std::uint32_t i = 0; i < old; ++i) {
        ReleaseHeldObject(context, engine, filed[i]);
    }
    octree.Reset(viewMin, viewMax);

    const std::uint32_t flags = view.settingsFlags;
    auto admitted = [&](CObject* source, S_VECTOR4* boxMax, S_VECTOR4* boxMin) {
        if (source == nullptr || source->m_instance == nullptr ||
            !IsObjectKindOrExactly(source, engine, kWindKindHash)) {
            return false;
        }
        if (((flags & (1u << 9)) == 0 && IsObjectKindOrExactly(source, engine, kPointWindKindHash)) ||
            ((flags & (1u << 10)) == 0 && IsObjectKindOrExactly(source, engine, kSpotWindKindHash)) ||
            ((flags & (1u << 13)) == 0 && IsObjectKindOrExactly(source, engine, kAreaWindKindHash))) {
            return false;
        }
        if (!services->GetWorldBox(source, boxMax, boxMin)) {
            return false;
        }
        WidenDegenerate(boxMax, boxMin);
        return Overlap(*boxMax, *boxMin, viewMax, viewMin);
    };
    const S_VECTOR4 ones{1, 1, 1, 1};
    std::uint32_t registered = 0;
    auto file = [&](CObject* source, const S_VECTOR4& boxMax, const S_VECTOR4& boxMin, std::uint32_t mask) {
        if (octree.Insert(nullptr, source, boxMax, boxMin, ones, ones, mask)) {
            source->AddRef();
            ++registered;
        }
    };
    for (std::uint32_t o = 0; o < view.octreeCount; ++o) {
        CObject** found = filed;
        const std::uint32_t cap = std::max<std::uint32_t>(octree.GetCapacity(), 1);
        const std::uint32_t n =
            services->QueryOctree(view.octrees[o], viewMax, viewMin, found, std::min(cap, kStackObjects));
        for (std::uint32_t i = 0; i < n; ++i) {
            S_VECTOR4 boxMax{}, boxMin{};
            if (!admitted(found[i], &boxMax, &boxMin)) {
                continue;
            }
            const std::uint32_t mask = ~services->QueryWindMask(found[i], boxMax, boxMin);
            if (mask != 0) {
                file(found[i], boxMax, boxMin, mask);
            }
        }
    }
    if (CListContainer* list = GetListContents(m_list)) {
        const std::uint32_t count = list->GetCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            CObject* source = list->GetEntryLocked(i);
            S_VECTOR4 boxMax{}, boxMin{};
            if (admitted(source, &boxMax, &boxMin)) {
                file(source, boxMax, boxMin, ~services->QueryWindMask(source, boxMax, boxMin));
            }
        }
    }
    if (view.registeredCount != nullptr) {
        *view.registeredCount = registered;
    }
    static const S_VECTOR4 kNoWind{0, 0, 0, 0};
    services->InstallConstantWindQuery(engine, &kNoWind);
    if (filed != stackObjects) {
        engine->GetObjectAllocator()->Free(filed);
    }
}

ResultWord CRegisterWindByOctreeManagerTaskNode::Prepare(CTask* task, CEngine* engine, bool* failed) {
    CObject* const held[] = {m_view, m_octreeManager, m_list};
    return PrepareHeldObjects(task, engine, held, 3, failed);
}

CRegisterWindNodeTypeInfo::CRegisterWindNodeTypeInfo()
    : ITaskNodeTypeInfo("RegisterWindByOctreeManager", kRegisterWindByOctreeManagerNodeHash,
                        kView3DNodeCategoryHash, kProperties, 3) {}

ITaskNode* CRegisterWindNodeTypeInfo::CreateNode(CTask* task, CEngine* engine, const CParameterList* list) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    std::uint32_t hashes[3] = {};
    void* destinations[] = {&hashes[0], &hashes[1], &hashes[2]};
    const std::uint32_t sizes[] = {4, 4, 4};
    CopyNodePropertyValues(this, destinations, sizes, 3, list);
    CObject* held[3] = {};
    if (!ResolveRequiredObjects(context, engine, hashes, held, 3)) {
        return nullptr;
    }
    void* memory = engine->GetObjectAllocator()->AllocateCleared(sizeof(CRegisterWindByOctreeManagerTaskNode),
                                                                 &kTaskNodeTag);
    if (memory == nullptr) {
        ReleaseHeldObjects(context, engine, held, 3);
        return nullptr;
    }
    auto* node = new (memory) CRegisterWindByOctreeManagerTaskNode;
    node->m_view = held[0];
    node->m_octreeManager = held[1];
    node->m_list = held[2];
    return node;
}

void CRegisterWindNodeTypeInfo::ReleaseNode(CTask* task, CEngine* engine, ITaskNode* base) {
    CWorkerContext* context = task != nullptr ? task->m_context : nullptr;
    auto* node = static_cast<CRegisterWindByOctreeManagerTaskNode*>(base);
    CObject* held[] = {node->m_view, node->m_octreeManager, node->m_list};
    ReleaseHeldObjects(context, engine, held, 3);
    node->~CRegisterWindByOctreeManagerTaskNode();
    engine->GetObjectAllocator()->Free(node);
}

} // namespace wexo
