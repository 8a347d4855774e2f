// Distance-field instances, grass collision bodies and displacement spheres of models.
#include "engine/gfx/view/model_view_services.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/view_kind_support.h"
#include "engine/gfx/view/view_registration.h"

namespace wexo::impl_qhgl {

namespace {

struct S_BODY_ENTRY {
    std::int32_t slotA;
    std::int32_t slotB; // -1: a sphere
    float factorA;
    float factorB;
    float offsetA[3];
    float offsetB[3];
};

constexpr S_BODY_ENTRY GrassCollisionBodyTemplate[30] = {
    {12, -1, 1.1f, 0.4f, {0, -5, 0}, {2, 1.5f, 0}},
    {9, 3, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {3, 4, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {4, 9, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {3, 5, 1.3f, 0.6f, {0, 0, 0}, {0, 0, 0}},
    {4, 6, 1.3f, 0.6f, {0, 0, 0}, {0, 0, 0}},
    {5, 7, 0.8f, 0.7f, {0, 0, 0}, {0, 0, 0}},
    {6, 8, 0.8f, 0.7f, {0, 0, 0}, {0, 0, 0}},
    {9, 10, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {10, 11, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {10, 15, 1, 1, {1, 0, 0}, {0, 0, 0}},
    {15, 16, 0.8f, 0.8f, {0, 0, 0}, {0, 0, 0}},
    {10, 16, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {15, 17, 0.6f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {16, 18, 0.6f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {17, 19, 0.6f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {18, 20, 0.6f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {7, 23, 0.8f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {8, 24, 0.8f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {13, 10, 1, 1, {2.5f, 0, 0}, {0, 0, 2.5f}},
    {14, 10, 1, 1, {2.5f, 0, 0}, {0, 0, -2.5f}},
    {10, 10, 1, 1, {15, 0, 5}, {15, 0, -5}},
    {10, 10, 1, 1, {0, 0, 5}, {0, 0, -5}},
    {10, 10, 1, 1, {-10, 0, 5}, {-10, 0, -5}},
    {13, -1, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {14, -1, 1, 1, {0, 0, 0}, {0, 0, 0}},
    {10, -1, 1, 1, {0, 0, 5}, {0, 0, 0}},
    {10, -1, 1, 1, {0, 0, -5}, {0, 0, 0}},
    {9, -1, 1, 1, {-5, 0, 5}, {0, 0, 0}},
    {9, -1, 1, 1, {-5, 0, -5}, {0, 0, 0}},
};

struct S_BODY_TYPE {
    std::uint32_t spheres;
    std::uint32_t capsules;
    std::uint32_t mask;
    float scale;
};

constexpr S_BODY_TYPE kBodyTypes[11] = {
    {1, 16, 0x7FFF5u, 1.0f},  {1, 8, 0x1FE01u, 1.0f},   {0, 10, 0x601FEu, 1.0f},    {1, 18, 0x7FFFFu, 0.8f},
    {1, 14, 0x7EBF5u, 1.0f},  {1, 14, 0x7EBF5u, 0.8f},  {1, 18, 0x7FFFFu, 1.0f},    {1, 13, 0x1FE0F5u, 1.0f},
    {1, 15, 0x1FE0FFu, 1.0f}, {1, 13, 0xE7E0F1u, 1.0f}, {7, 10, 0x3F07E0F1u, 1.0f},
};

const S_JOINT_RECORD* Joint(const S_JOINT_RECORD* joints, const CJointSlotMap& slots, std::int32_t slot) {
    if (slot < 0) {
        return nullptr;
    }
    const std::uint32_t* index = slots.Find(static_cast<std::uint32_t>(slot));
    return index != nullptr ? &joints[*index] : nullptr;
}

// The joint's position plus its rotation applied to the local offset (zero without a joint).
qhgl::S_VECTOR4 PointAt(const S_JOINT_RECORD* joint, const float offset[3]) {
    if (joint == nullptr) {
        return qhgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const qhgl::S_VECTOR4 local{offset[0], offset[1], offset[2], 0.0f};
    qhgl::S_VECTOR4 turned;
    qhgl::QuaternionRotateVector(&turned, &joint->rotation, &local);
    return qhgl::S_VECTOR4{joint->position[0] + turned[0], joint->position[1] + turned[1],
                           joint->position[2] + turned[2], 0.0f};
}

} // namespace

const std::uint32_t* CJointSlotMap::Find(std::uint32_t key) const {
    std::uint32_t low = 0;
    std::uint32_t high = m_count;
    while (high - low > 4) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (key < m_keys[middle]) {
            high = middle;
        } else {
            low = middle;
        }
    }
    for (std::uint32_t i = low; i < high; ++i) {
        if (m_keys[i] == key) {
            return &m_values[i];
        }
    }
    return nullptr;
}

bool GetGrassBodyCounts(std::uint32_t bodyType, std::uint32_t* spheres, std::uint32_t* capsules) {
    if (bodyType > 10) {
        return false;
    }
    *spheres = kBodyTypes[bodyType].spheres;
    *capsules = kBodyTypes[bodyType].capsules;
    return true;
}

std::uint32_t RegisterSignedDistanceFieldInstanceToViews(CViewObject* view, CEngine* /*engine*/,
                                                         std::uint32_t mask, const S_SDF_MODEL& model,
                                                         const qhgl::S_VECTOR4& minimum,
                                                         const qhgl::S_VECTOR4& maximum,
                                                         const void* distanceField) {
    const qhgl::S_VECTOR4 scale =
        model.scale != nullptr ? *model.scale : qhgl::S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
    qhgl::S_VECTOR4 centre{};
    qhgl::S_VECTOR4 half{};
    for (int i = 0; i < 3; ++i) {
        centre[i] = (minimum[i] + maximum[i]) * 0.5f;
        half[i] = (maximum[i] - minimum[i]) * 0.5f * scale[i];
    }
    qhgl::S_VECTOR4 turned;
    qhgl::QuaternionRotateVector(&turned, &model.rotation, &centre);
    const qhgl::S_VECTOR4 boxCentre{turned[0] + model.position[0], turned[1] + model.position[1],
                                    turned[2] + model.position[2], 1.0f};
    qhgl::S_MATRIX world;
    const qhgl::S_VECTOR4 translation{model.position[0], model.position[1], model.position[2], 1.0f};
    qhgl::MatrixFromScaleQuaternionTranslation(&world, &scale, &model.rotation, &translation);
    // The box's reach along the world axes, for the overlap test around the camera.
    qhgl::S_MATRIX rotation;
    qhgl::MatrixFromQuaternion(&rotation, &model.rotation);
    float reach[3];
    for (int a = 0; a < 3; ++a) {
        reach[a] = std::fabs(rotation.r[0][a]) * half[0] + std::fabs(rotation.r[1][a]) * half[1] +
                   std::fabs(rotation.r[2][a]) * half[2];
    }
    return ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
        for (int a = 0; a < 3; ++a) {
            if (std::fabs(boxCentre[a] - frame->m_camera.Eye[a]) > reach[a] + 65536.0f) {
                return false;
            }
        }
        CViewItemList* list = frame->GetList(POOL_DISTANCE_FIELDS);
        std::uint8_t* items[kMaxItemArrays] = {};
        if (list == nullptr || !list->ReserveArrays(1, 0x6u, items)) {
            return false;
        }
        const float box[12] = {boxCentre[0],      boxCentre[1],      boxCentre[2],      boxCentre[3],
                               2.0f * half[0],    2.0f * half[1],    2.0f * half[2],    2.0f * half[3],
                               model.rotation[0], model.rotation[1], model.rotation[2], model.rotation[3]};
        std::memcpy(items[1], box, 48);
        std::memcpy(items[2], &world, 64);
        std::memset(items[2] + 64, 0, 16);
        std::memcpy(items[2] + 64, &distanceField, sizeof(distanceField));
        return true;
    });
}

std::uint32_t RegisterGrassCollisionBodyToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                const S_JOINT_RECORD* joints, const CJointSlotMap& slots,
                                                std::uint32_t bodyType) {
    if (bodyType > 10 || joints == nullptr) {
        return 0;
    }
    const S_BODY_TYPE& type = kBodyTypes[bodyType];
    const S_JOINT_RECORD* left = Joint(joints, slots, 3);
    const S_JOINT_RECORD* right = Joint(joints, slots, 4);
    float size = 0.0f;
    if (left != nullptr && right != nullptr) {
        const qhgl::S_VECTOR4 d{right->position[0] - left->position[0],
                                right->position[1] - left->position[1],
                                right->position[2] - left->position[2], 0.0f};
        size = qhgl::Vector3Length(d) / 2.0f;
    }
    const float base = std::fabs(size) * type.scale;
    // The body is the same for every view: built once into frame-independent temporaries.
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    auto* spheres = static_cast<float*>(
        type.spheres != 0 ? allocator->Allocate(type.spheres * 16ull, &kViewAllocationTag) : nullptr);
    auto* capsules = static_cast<float*>(
        type.capsules != 0 ? allocator->Allocate(type.capsules * 48ull, &kViewAllocationTag) : nullptr);
    if ((type.spheres != 0 && spheres == nullptr) || (type.capsules != 0 && capsules == nullptr)) {
        if (spheres != nullptr) {
            allocator->Free(spheres);
        }
        if (capsules != nullptr) {
            allocator->Free(capsules);
        }
        return 0;
    }
    std::uint32_t s = 0;
    std::uint32_t c = 0;
    for (std::uint32_t i = 0; i < 30; ++i) {
        if (((type.mask >> i) & 1u) == 0) {
            continue;
        }
        const S_BODY_ENTRY& e = GrassCollisionBodyTemplate[i];
        const S_JOINT_RECORD* a = Joint(joints, slots, e.slotA);
        const qhgl::S_VECTOR4 endA = PointAt(a, e.offsetA);
        if (e.slotB < 0) {
            if (s < type.spheres) {
                float* out = spheres + s++ * 4;
                out[0] = endA[0];
                out[1] = endA[1];
                out[2] = endA[2];
                out[3] = base * e.factorA;
            }
            continue;
        }
        qhgl::S_VECTOR4 endB = PointAt(Joint(joints, slots, e.slotB), e.offsetB);
        if (i >= 13 && i <= 16 && a != nullptr) {
            const qhgl::S_VECTOR4 back{-5.0f, 0.0f, 0.0f, 0.0f};
            qhgl::S_VECTOR4 turned;
            qhgl::QuaternionRotateVector(&turned, &a->rotation, &back);
            for (int k = 0; k < 3; ++k) {
                endB[k] += turned[k];
            }
        }
        if (c < type.capsules) {
            float* out = capsules + c++ * 12;
            const float values[12] = {endA[0],          endA[1], endA[2], base * e.factorA,
                                      endB[0],          endB[1], endB[2], base * e.factorB,
                                      base * e.factorA, 0.0f,    0.0f,    0.0f};
            std::memcpy(out, values, sizeof(values));
        }
    }
    const std::uint32_t result =
        ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
            CViewItemList* list = frame->GetList(POOL_GRASS_BODIES);
            if (list == nullptr) {
                return false;
            }
            std::uint8_t* items[kMaxItemArrays] = {};
            if (s != 0 && !list->ReserveArrays(s, 0x1u, items)) {
                return false;
            }
            if (c != 0 && !list->ReserveArrays(c, 0x2u, items)) {
                return false;
            }
            if (s != 0) {
                std::memcpy(items[0], spheres, s * 16ull);
            }
            if (c != 0) {
                std::memcpy(items[1], capsules, c * 48ull);
            }
            return true;
        });
    if (spheres != nullptr) {
        allocator->Free(spheres);
    }
    if (capsules != nullptr) {
        allocator->Free(capsules);
    }
    return result;
}

std::uint32_t RegisterGrassDisplacementSpheresToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                      const CJointSlotMap& slots,
                                                      const S_JOINT_RECORD* joints,
                                                      std::uint32_t jointSlotCount,
                                                      const S_DISPLACEMENT_SPHERE_LIST& list) {
    if (list.capacity == 0 || joints == nullptr) {
        return 0;
    }
    // Up to 16384 bytes of spheres on the stack, more from the engine allocator.
    constexpr std::uint32_t kStackSpheres = 16384 / 16;
    float stackSpheres[kStackSpheres * 4];
    float* spheres = stackSpheres;
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    if (list.capacity > kStackSpheres) {
        spheres = static_cast<float*>(allocator->Allocate(list.capacity * 16ull, &kViewAllocationTag));
        if (spheres == nullptr) {
            return 0;
        }
    }
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < list.count && written < list.capacity; ++i) {
        const S_DISPLACEMENT_SPHERE_ENTRY& e = list.entries[i];
        if (e.skip != 0 || e.slot < 0 || static_cast<std::uint32_t>(e.slot) >= jointSlotCount) {
            continue;
        }
        const std::uint32_t* index = slots.Find(static_cast<std::uint32_t>(e.slot));
        if (index == nullptr || static_cast<std::int32_t>(*index) < 0) {
            continue;
        }
        const S_JOINT_RECORD& joint = joints[*index];
        const float mean =
            (std::fabs(joint.scale[0]) + std::fabs(joint.scale[1]) + std::fabs(joint.scale[2])) / 3.0f;
        const float factor = e.radiusFactor < 0.0f ? kDefaultDisplacementRadiusFactor : e.radiusFactor;
        float* out = spheres + written * 4;
        out[0] = joint.position[0];
        out[1] = joint.position[1];
        out[2] = joint.position[2];
        out[3] = mean * factor;
        ++written;
    }
    const std::uint32_t result =
        ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
            CViewItemList* target = frame->GetList(POOL_GRASS_SPHERES);
            std::uint8_t* items[kMaxItemArrays] = {};
            if (target == nullptr || (written != 0 && !target->ReserveArrays(written, 0x1u, items))) {
                return false;
            }
            if (written != 0) {
                std::memcpy(items[0], spheres, written * 16ull);
            }
            return true;
        });
    if (spheres != stackSpheres) {
        allocator->Free(spheres);
    }
    return result;
}

bool UploadSignedDistanceFieldInstances(CRenderGraphContext* context, CEngine* /*engine*/,
                                        std::uint32_t viewIndex, ISignedDistanceFieldAtlas* atlas,
                                        bool* changed) {
    *changed = false;
    if (atlas == nullptr || context == nullptr || viewIndex >= kViewSlotCount) {
        return false;
    }
    const CViewFrame* frame = context->m_views[viewIndex];
    const CViewItemList* list = frame != nullptr ? frame->GetList(POOL_DISTANCE_FIELDS) : nullptr;
    if (list == nullptr || (frame->m_camera.CameraFlags & 1u) != 0) {
        return false;
    }
    qhgl::CGPUBuffer* buffer = list->m_gpuBuffers[0];
    const std::uint8_t* instances = list->m_cursors[2].base;
    if (buffer == nullptr || instances == nullptr) {
        return false;
    }
    // Every array of the list holds one entry per instance; the world-matrix array is the one read here.
    const std::uint32_t count =
        list->m_itemSizes[2] != 0 ? static_cast<std::uint32_t>(list->m_cursors[2].used / list->m_itemSizes[2])
                                  : 0u;
    if (!atlas->AcceptInstanceCount(count, 0) && !atlas->AcceptInstanceCount(count, 1)) {
        return false;
    }
    atlas->BeginUpdate(count);
    const std::uint32_t entriesBefore = atlas->GetEntryCount();
    if (count != 0) {
        void* mapped = nullptr;
        const std::uint32_t size = buffer->Lock(&mapped, qhgl::BUFFER_LOCK_WRITE_DISCARD);
        auto* out = static_cast<std::uint8_t*>(mapped);
        std::uint32_t written = 0;
        for (std::uint32_t i = 0; out != nullptr && i < count; ++i) {
            const std::uint8_t* instance = instances + static_cast<std::size_t>(list->m_itemSizes[2]) * i;
            const void* distanceField = nullptr;
            std::memcpy(&distanceField, instance + 64, sizeof(distanceField));
            const std::int32_t slot = atlas->GetSlot(distanceField);
            if (slot < 0) {
                continue;
            }
            qhgl::S_MATRIX world;
            std::memcpy(&world, instance, sizeof(world));
            const qhgl::S_MATRIX inverse = qhgl::MatrixInverse(world);
            float inverseValues[16];
            std::memcpy(inverseValues, &inverse, sizeof(inverseValues));
            // A buffer smaller than the list keeps the records that fit.
            if ((written + 1u) * kSignedDistanceFieldRecordBytes <= size) {
                std::uint8_t* record =
                    out + static_cast<std::size_t>(written) * kSignedDistanceFieldRecordBytes;
                std::memset(record, 0, 16);
                std::memcpy(record, &slot, 4);
                std::memcpy(record + 16, inverseValues, 64);
                ++written;
            }
            if (atlas->IsUpdateActive()) {
                atlas->SetInstance(slot, inverseValues, instance);
            }
        }
        if (out != nullptr) {
            buffer->Unlock();
        }
    }
    if (atlas->IsUpdateActive()) {
        atlas->FinishUpdate();
    }
    atlas->ClearFrameState();
    *changed = atlas->GetEntryCount() != entriesBefore;
    return true;
}

} // namespace wexo::impl_qhgl
