// Location objects, their weight around a point, the location manager's query over octrees, and both kinds.
#include "engine/scene/camera/location.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/scene/camera/camera_property_list.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/octree_index.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr qhgl::AllocationTag kLocationTag{0x3069};
constexpr float kEpsilon = 1.1920929e-05f;

std::atomic<OctreeListAccessor> g_octreeListAccessor{nullptr};

S_QUATERNION Load4(const float q[4]) {
    return S_QUATERNION{q[0], q[1], q[2], q[3]};
}

void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
    object = nullptr;
}

S_PROPERTY_DESCRIPTOR Descriptor(const char* name, std::uint32_t typeCode, std::uint64_t fourth) {
    return S_PROPERTY_DESCRIPTOR{typeCode, qhgl::ComputeNameHash(name), name, fourth};
}

std::uint64_t EmptyAnnotation() {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(kEmptyAnnotation));
}

template <std::size_t N>
std::uint32_t Window(const S_PROPERTY_DESCRIPTOR (&list)[N], S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                     std::uint32_t first) {
    std::uint32_t n = 0;
    while (n < count && static_cast<std::uint64_t>(first) + n < N) {
        out[n] = list[first + n];
        ++n;
    }
    return n;
}

} // namespace

void SetOctreeListAccessor(OctreeListAccessor accessor) {
    g_octreeListAccessor.store(accessor, std::memory_order_release);
}

// ---- location object ----

bool CLocationObject::Attach(qhgl::IMemoryAllocator& objectAllocator, std::int32_t attachIndex,
                             std::int32_t index, const S_VECTOR4 transform[3]) {
    if (attachIndex != -1) {
        return false;
    }
    if (attachment == nullptr) {
        void* storage = objectAllocator.Allocate(sizeof(CSecondaryAttachment), &kLocationTag);
        if (storage == nullptr) {
            return false;
        }
        attachment = new (storage) CSecondaryAttachment{};
    }
    *attachment = CSecondaryAttachment{-1, index, transform[0], transform[1], transform[2]};
    return true;
}

bool CLocationObject::Detach(qhgl::IMemoryAllocator& objectAllocator) {
    if (attachment != nullptr) {
        attachment->~CSecondaryAttachment();
        objectAllocator.Free(attachment);
        attachment = nullptr;
    }
    return true;
}

void CLocationObject::SetWorldPosition(const float p[4]) {
    if (attachment == nullptr) {
        std::copy(p, p + 3, position);
        return;
    }
    float world[4];
    GetWorldQuaternion(world);
    const S_QUATERNION r = Load4(world);
    const S_VECTOR4 t{p[0], p[1], p[2], 1.0f};
    S_MATRIX m;
    qhgl::MatrixFromQuaternionTranslation(&m, &r, &t);
    S_MATRIX parent;
    qhgl::MatrixFromQuaternionTranslation(&parent, &attachment->rotation, &attachment->translation);
    qhgl::MatrixInverseRigid(&parent, &parent);
    const S_VECTOR4 local = qhgl::MatrixMultiply4x4(m, &parent).r[3];
    float s[3];
    GetWorldScale(s);
    position[0] = local.x / s[0];
    position[1] = local.y / s[1];
    position[2] = local.z / s[2];
}

void CLocationObject::SetWorldQuaternion(const float q[4]) {
    if (attachment == nullptr) {
        std::copy(q, q + 4, rotation);
        return;
    }
    S_QUATERNION inverse;
    qhgl::QuaternionConjugate(&inverse, &attachment->rotation);
    const S_QUATERNION r = Load4(q);
    S_QUATERNION out;
    qhgl::QuaternionMultiply(&out, &inverse, &r);
    qhgl::QuaternionNormalize(&out, &out);
    std::memcpy(rotation, &out, sizeof(rotation));
}

void CLocationObject::SetWorldScale(const float s[3]) {
    if (attachment == nullptr) {
        std::copy(s, s + 3, scale);
        return;
    }
    scale[0] = s[0] / attachment->scale.x;
    scale[1] = s[1] / attachment->scale.y;
    scale[2] = s[2] / attachment->scale.z;
}

void CLocationObject::GetWorldPosition(float out[4]) const {
    if (attachment == nullptr) {
        std::copy(position, position + 3, out);
        out[3] = 1.0f;
        return;
    }
    // (stored rotation, stored position x world scale) carried by the parent's rotation and translation.
    float s[3];
    GetWorldScale(s);
    const S_VECTOR4 scaled{position[0] * s[0], position[1] * s[1], position[2] * s[2], 0.0f};
    S_VECTOR4 rotated;
    qhgl::QuaternionRotateVector(&rotated, &attachment->rotation, &scaled);
    out[0] = rotated.x + attachment->translation.x;
    out[1] = rotated.y + attachment->translation.y;
    out[2] = rotated.z + attachment->translation.z;
}

void CLocationObject::GetWorldQuaternion(float out[4]) const {
    if (attachment == nullptr) {
        std::copy(rotation, rotation + 4, out);
        return;
    }
    const S_QUATERNION r = Load4(rotation);
    S_QUATERNION q;
    qhgl::QuaternionMultiply(&q, &attachment->rotation, &r);
    std::memcpy(out, &q, sizeof(float) * 4);
}

void CLocationObject::GetWorldScale(float out[3]) const {
    if (attachment == nullptr) {
        std::copy(scale, scale + 3, out);
        return;
    }
    out[0] = scale[0] * attachment->scale.x;
    out[1] = scale[1] * attachment->scale.y;
    out[2] = scale[2] * attachment->scale.z;
}

bool CLocationObject::GetLocalBounds(float minimum[3], float maximum[3]) const {
    float s[3];
    GetWorldScale(s);
    for (int i = 0; i < 3; ++i) {
        maximum[i] = std::fabs(s[i]) * 0.5f;
        minimum[i] = -maximum[i];
    }
    return true;
}

bool CLocationObject::GetParentPosition(float out[4]) const {
    if (attachment == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return false;
    }
    out[0] = attachment->translation.x;
    out[1] = attachment->translation.y;
    out[2] = attachment->translation.z;
    out[3] = 1.0f;
    return true;
}

void CLocationObject::GetParentQuaternion(float out[4]) const {
    const S_QUATERNION q =
        attachment != nullptr ? attachment->rotation : S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(out, &q, sizeof(float) * 4);
}

void CLocationObject::GetParentScale(float out[4]) const {
    const S_VECTOR4 s = attachment != nullptr ? attachment->scale : S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
    out[3] = 0.0f;
}

float CLocationObject::ComputeLocationWeight(const S_VECTOR4& point) const {
    const float f = std::fabs(FadeLength);
    const float grow = FadeLength < 0.0f ? f : 0.0f;
    const S_VECTOR4 centre{position[0], position[1], position[2], 1.0f};
    const S_QUATERNION r = Load4(rotation);
    const S_VECTOR4 half{scale[0] * 0.5f + grow, scale[1] * 0.5f + grow, scale[2] * 0.5f + grow, 0.0f};
    qhgl::S_ORIENTED_BOX box;
    qhgl::MakeOrientedBoxFromQuaternion(&box, &centre, &r, &half);
    if (!qhgl::IsPointInOrientedBox(&box, &point)) {
        return 0.0f;
    }
    // Depth below the nearest face.
    const S_VECTOR4 offset{point.x - centre.x, point.y - centre.y, point.z - centre.z, 0.0f};
    const float halves[3] = {half.x, half.y, half.z};
    float d = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        const S_VECTOR4& a = box.axis[axis];
        const float along = offset.x * a.x + offset.y * a.y + offset.z * a.z;
        d = std::min(d, halves[axis] - std::fabs(along));
    }
    if (!(d > kEpsilon)) {
        return 0.0f;
    }
    const float weight = d / (f > 0.0f ? f : 1.0f);
    return weight >= 1.0f ? 1.0f : std::max(0.0f, weight);
}

qhgl::S_ORIENTED_BOX CLocationObject::GetWorldBox() const {
    float p[4] = {0, 0, 0, 1}, q[4], sc[3];
    GetWorldPosition(p);
    GetWorldQuaternion(q);
    GetWorldScale(sc);
    const S_VECTOR4 centre{p[0], p[1], p[2], 1.0f};
    const S_QUATERNION r = Load4(q);
    const S_VECTOR4 half{sc[0] * 0.5f, sc[1] * 0.5f, sc[2] * 0.5f, 0.0f};
    qhgl::S_ORIENTED_BOX box;
    qhgl::MakeOrientedBoxFromQuaternion(&box, &centre, &r, &half);
    return box;
}

void CLocationObject::DrawDebugOverlays(IPlaceableDebugDrawer* drawer) const {
    std::uint32_t mode = 0, flags = 0;
    if (drawer == nullptr || !drawer->GetViewSettings(&mode, &flags) || mode != kLocationOverlayDisplayMode) {
        return;
    }
    drawer->SubmitObjectDrawEntries(GetWorldBox(), kLocationOverlayColour, true);
}

void CLocationObject::DrawShape(IPlaceableDebugDrawer* drawer, std::uint32_t colour) const {
    if (drawer == nullptr) {
        return;
    }
    drawer->SubmitObjectDrawEntries(GetWorldBox(), colour, false);
    std::uint32_t mode = 0, flags = 0;
    if (drawer->GetViewSettings(&mode, &flags) && (flags & kLocationDrawItemFlag) != 0) {
        float p[4] = {0, 0, 0, 1}, q[4];
        GetWorldPosition(p);
        GetWorldQuaternion(q);
        drawer->RegisterDrawItem(S_VECTOR4{p[0], p[1], p[2], 1.0f}, Load4(q));
    }
}

// ---- location manager ----

void LocationManagerRecord::SetPosition(const float p[4]) {
    std::copy(p, p + 3, position);
}

bool LocationManagerRecord::QueryLocation(const CEngine* /*engine*/, LocationHit* best, LocationHit* second,
                                          const float callerPosition[4]) const {
    const OctreeListAccessor accessor = g_octreeListAccessor.load(std::memory_order_acquire);
    if (octreeManager == nullptr || octreeManager->m_instance == nullptr || accessor == nullptr) {
        return false;
    }
    const IOctreeList* octrees = accessor(octreeManager);
    if (octrees == nullptr) {
        return false;
    }
    S_VECTOR4 p;
    switch (static_cast<LocationSource>(source)) {
    case LocationSource::RecordPosition:
        p = S_VECTOR4{position[0], position[1], position[2], 1.0f};
        break;
    case LocationSource::FollowedObject:
        // A followed placeable's world position goes through the placeable-object interface, which no
        // placeable kind offers yet (and nothing sets a followed object): nothing to search from.
        return false;
    case LocationSource::CallerPosition:
        p = S_VECTOR4{callerPosition[0], callerPosition[1], callerPosition[2], callerPosition[3]};
        break;
    default:
        return false;
    }
    qhgl::S_AABB box{S_VECTOR4{p.x + 1.0f, p.y + 1.0f, p.z + 1.0f, 0.0f},
                     S_VECTOR4{p.x - 1.0f, p.y - 1.0f, p.z - 1.0f, 0.0f}};
    qhgl::InflateDegenerateAabb(&box);

    struct S_BEST {
        std::int32_t index;
        float weight;
        std::int32_t priority;
    };
    S_BEST first{-1, 0.0f, -1};
    S_BEST runnerUp{-1, 0.0f, -1};
    for (std::uint32_t i = 0; i < octrees->GetOctreeCount(); ++i) {
        const OctreeIndex* index = octrees->GetOctreeIndex(i);
        if (index == nullptr) {
            continue;
        }
        CObject* results[8];
        OctreeIndex::S_QUERY query;
        query.results = results;
        query.capacity = 8;
        query.box = &box;
        query.kindMask = kLocationOctreeKind;
        const std::uint32_t found = index->Query(query);
        for (std::uint32_t r = 0; r < found; ++r) {
            if (results[r] == nullptr || results[r]->m_instance == nullptr) {
                continue;
            }
            const auto* location = static_cast<const CLocationObject*>(results[r]->m_instance);
            const float w = location->ComputeLocationWeight(p);
            if (!(w > 0.0f)) {
                continue;
            }
            const S_LOCATION_DATA& data = location->Data();
            if (data.Priority > first.priority) {
                runnerUp = first;
                first = S_BEST{data.LocationIndex, w, data.Priority};
            } else if (data.Priority > runnerUp.priority) {
                runnerUp = S_BEST{data.LocationIndex, w, data.Priority};
            }
        }
    }
    *best = LocationHit{first.index, first.weight};
    *second = LocationHit{runnerUp.index, runnerUp.weight};
    return first.index >= 0 && first.weight > 0.0f;
}

// ---- "Location" kind ----

std::uint32_t CLocationObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                           std::uint32_t first) const {
    static const S_PROPERTY_DESCRIPTOR kList[] = {
        Descriptor("WorldPosition", 0x08000003u, EmptyAnnotation()),
        Descriptor("WorldQuaternion", 0x08000004u, EmptyAnnotation()),
        Descriptor("WorldScale", 0x08000003u, EmptyAnnotation()),
        Descriptor("LocationIndex", 0x05000001u, EmptyAnnotation()),
        Descriptor("Priority", 0x05000001u, EmptyAnnotation()),
        Descriptor("FadeTime", 0x08000001u, EmptyAnnotation()),
        Descriptor("FadeLength", 0x08000001u, EmptyAnnotation()),
    };
    return Window(kList, out, count, first);
}

std::uint32_t CLocationObjectTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                     std::uint32_t count,
                                                                     std::uint32_t first) const {
    static const S_PROPERTY_DESCRIPTOR kLayout[] = {
        Descriptor("LocationIndex", 0x85000001u,
                   kLocationFieldsOffset + offsetof(S_LOCATION_DATA, LocationIndex)),
        Descriptor("Priority", 0x85000001u, kLocationFieldsOffset + offsetof(S_LOCATION_DATA, Priority)),
        Descriptor("FadeTime", 0x88000001u, kLocationFieldsOffset + offsetof(S_LOCATION_DATA, FadeTime)),
        Descriptor("FadeLength", 0x88000001u, kLocationFieldsOffset + offsetof(S_LOCATION_DATA, FadeLength)),
    };
    return Window(kLayout, out, count, first);
}

std::uint32_t CLocationObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? kCameraPlaceableTypeHash : 0u;
}

ResultWord CreateLocation(const IObjectTypeInfo* info, CWorkerContext* /*context*/, CEngine* engine,
                          CObject* object, const CParameterList* list) {
    S_LOCATION_DATA values;
    void* destinations[7] = {values.position,  values.rotation,  values.scale,      &values.LocationIndex,
                             &values.Priority, &values.FadeTime, &values.FadeLength};
    const std::uint32_t sizes[7] = {12, 16, 12, 4, 4, 4, 4};
    IObjectTypeInfo::CopyPropertyValues(info, destinations, sizes, 7, list);
    S_QUATERNION q = Load4(values.rotation);
    qhgl::QuaternionNormalize(&q, &q);
    std::memcpy(values.rotation, &q, sizeof(values.rotation));

    // Without memory the object stays without instance and still counts as created.
    void* storage = engine->GetObjectAllocator()->Allocate(sizeof(CLocationObject), &kLocationTag);
    if (storage != nullptr) {
        auto* location = new (storage) CLocationObject();
        location->Data() = values;
        object->m_instance = location;
    }
    object->PresetBuildSteps(0xFFu);
    return MakeResult(true);
}

void ReleaseLocation(const IObjectTypeInfo* /*info*/, CWorkerContext* /*context*/, CEngine* engine,
                     CObject* object) {
    auto* location = static_cast<CLocationObject*>(object->m_instance);
    if (location != nullptr) {
        qhgl::IMemoryAllocator& allocator = *engine->GetObjectAllocator();
        location->Detach(allocator);
        location->~CLocationObject();
        allocator.Free(location);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

bool CLocationObjectTypeInfo::GetPropertyValue(CWorkerContext* /*context*/, CObject* object,
                                               std::uint32_t kindHash, CParameterList* out) const {
    const auto* location = static_cast<const CLocationObject*>(object->m_instance);
    if (kindHash != kCameraPlaceableTypeHash || location == nullptr) {
        return false;
    }
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[4];
    float scale[3];
    location->GetWorldPosition(position);
    location->GetWorldQuaternion(rotation);
    location->GetWorldScale(scale);
    const struct {
        const char* name;
        const float* value;
        std::size_t bytes;
    } fields[] = {
        {"WorldPosition", position, 12}, {"WorldQuaternion", rotation, 16}, {"WorldScale", scale, 12}};
    for (const auto& field : fields) {
        const S_PARAMETER_RECORD* record = out->Find(qhgl::ComputeNameHash(field.name), E_PROPERTY_F32);
        if (record == nullptr || record->value == nullptr) {
            return false;
        }
        std::memcpy(const_cast<void*>(record->value), field.value, field.bytes);
    }
    return true;
}

// ---- "LocationManager" kind ----

std::uint32_t CLocationManagerObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out,
                                                                  std::uint32_t count,
                                                                  std::uint32_t first) const {
    static const S_PROPERTY_DESCRIPTOR kList[] = {
        Descriptor("OctreeManagerObjectNameHash", 0x05000001u, EmptyAnnotation())};
    return Window(kList, out, count, first);
}

std::uint32_t CLocationManagerObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? kThreeDTypeHash : 0u;
}

ResultWord CreateLocationManager(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine,
                                 CObject* object, const CParameterList* list) {
    std::uint32_t octreeManagerName = 0;
    void* destination = &octreeManagerName;
    const std::uint32_t size = 4;
    IObjectTypeInfo::CopyPropertyValues(info, &destination, &size, 1, list);
    CObject* octreeManager = nullptr;
    if (octreeManagerName != 0) {
        CObjectReference* reference = engine->FindObjectByNameHash(context, octreeManagerName);
        if (reference != nullptr) {
            octreeManager = CObjectReference::Get(reference);
            if (octreeManager != nullptr) {
                octreeManager->AddRef();
            }
            CObjectReference::Release(reference, context, engine);
        }
    }
    void* storage = engine->GetObjectAllocator()->Allocate(sizeof(LocationManagerRecord), &kLocationTag);
    if (storage == nullptr) {
        ReleaseHeld(context, engine, octreeManager);
    } else {
        auto* record = new (storage) LocationManagerRecord();
        record->octreeManager = octreeManager;
        object->m_instance = record;
    }
    // Step 0 waits for the octree manager's build.
    object->PresetBuildSteps(0xFEu);
    return MakeResult(true);
}

ResultWord BuildLocationManager(const IObjectTypeInfo* /*info*/, CWorkerContext* context, CEngine* engine,
                                CObject* object, std::uint32_t* step, bool* failed) {
    if (*step == 0) {
        const auto* record = static_cast<const LocationManagerRecord*>(object->m_instance);
        CObject* octreeManager = record != nullptr ? record->octreeManager : nullptr;
        if (octreeManager != nullptr) {
            if (!IsSuccess(octreeManager->Build(context, engine))) {
                return MakeResult(false);
            }
            if (octreeManager->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        *step = 1;
    }
    return MakeResult(*step == 1);
}

void ReleaseLocationManager(const IObjectTypeInfo* /*info*/, CWorkerContext* context, CEngine* engine,
                            CObject* object) {
    auto* record = static_cast<LocationManagerRecord*>(object->m_instance);
    if (record != nullptr) {
        ReleaseHeld(context, engine, record->octreeManager);
        ReleaseHeld(context, engine, record->followedObject);
        record->~LocationManagerRecord();
        engine->GetObjectAllocator()->Free(record);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

} // namespace wexo::impl_qhgl
