// The "FracturePattern" kind: creation with its collision data entry, the build that reads the shape
// bounds, release.
#include "engine/gfx/renderobject/fracture_pattern.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/renderobject/render_object_type_info.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kFracturePatternTypeHash = 0x1CC1E54Au;
constexpr std::uint32_t kHashTypeCode = 0x5000001u;
constexpr float kLargest = 3.4028235e38f;
constexpr SRenderObjectProperty kProperties[] = {{"QHGLCollisionDataExResourceHash", kHashTypeCode}};

std::atomic<CollisionDataExViewer> g_viewer{nullptr};

class CFracturePatternTypeInfo final : public CRenderObjectTypeInfo {
public:
    CFracturePatternTypeInfo()
        : CRenderObjectTypeInfo(*FindRenderObjectKind(kFracturePatternTypeHash), kProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t hash = 0;
        void* destinations[] = {&hash};
        std::uint32_t sizes[] = {4};
        IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 1, list);
        CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
        if (entry == nullptr) {
            return FailCreation(engine, object);
        }
        CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        void* memory =
            engine->GetObjectAllocator()->Allocate(sizeof(CFracturePatternDisplayset), &kFrameworkTag);
        if (memory == nullptr || !CObjectList::Append(object, engine, &entry, 1)) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            engine->GetObjectAllocator()->Free(memory);
            return FailCreation(engine, object);
        }
        object->m_instance = new (memory) CFracturePatternDisplayset();
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<CFracturePatternDisplayset*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step >= 1);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        CObjectEntry* entry = CObjectList::GetAt(object, 0);
        void* instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
        if (instance == nullptr || !payload->ComputeBounds(instance)) {
            *failed = true;
            return MakeResult(false);
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (auto* payload = static_cast<CFracturePatternDisplayset*>(object->m_instance)) {
            payload->m_collisionData = nullptr;
            payload->~CFracturePatternDisplayset();
            engine->GetObjectAllocator()->Free(payload);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }
};

} // namespace

void SetCollisionDataExViewer(CollisionDataExViewer viewer) {
    g_viewer.store(viewer, std::memory_order_release);
}

bool CFracturePatternDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    std::copy_n(m_boundsMin, 4, minimum);
    std::copy_n(m_boundsMax, 4, maximum);
    return true;
}

bool CFracturePatternDisplayset::ComputeBounds(void* instance) {
    const CollisionDataExViewer viewer = g_viewer.load(std::memory_order_acquire);
    const ICollisionDataExView* data = viewer != nullptr ? viewer(instance) : nullptr;
    if (data == nullptr || data->GetSetCount() != 1) {
        return false;
    }
    const std::int32_t shapes = data->GetShapeCount();
    for (std::int32_t s = 0; s < shapes; ++s) {
        if (data->GetShapeValue(s) != 0) {
            return false;
        }
    }
    m_collisionData = instance;
    const float lowest[4] = {-kLargest, -kLargest, -kLargest, 1.0f};
    const float highest[4] = {kLargest, kLargest, kLargest, 1.0f};
    std::copy_n(lowest, 4, m_boundsMax);
    std::copy_n(highest, 4, m_boundsMin);
    for (std::int32_t s = 0; s < shapes; ++s) {
        float position[4] = {};
        data->GetShapePosition(s, position);
        const std::uint32_t vertices = data->GetVertexCount(s);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            const float* vertex = data->GetVertex(s, v);
            if (vertex == nullptr) {
                return false;
            }
            for (int axis = 0; axis < 3; ++axis) {
                const float p = position[axis] + vertex[axis];
                m_boundsMax[axis] = std::max(m_boundsMax[axis], p);
                m_boundsMin[axis] = std::min(m_boundsMin[axis], p);
            }
        }
    }
    return true;
}

ResultWord RegisterFracturePatternKind(CEngine* engine) {
    static CFracturePatternTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
