// What a model gives the views each frame: signed-distance-field instances, grass collision bodies built from
// a humanoid body template, and joint spheres for grass displacement.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CViewObject;
class CRenderGraphContext;

// A joint record of the model: scale, rotation (unit quaternion), position.
struct S_JOINT_RECORD {
    qhgl::S_VECTOR4 scale;
    qhgl::S_QUATERNION rotation;
    qhgl::S_VECTOR4 position;
};
static_assert(sizeof(S_JOINT_RECORD) == 48);

// Slot number -> joint index, keys ascending (unsigned).
class CJointSlotMap {
public:
    const std::uint32_t* m_values = nullptr;
    const std::uint32_t* m_keys = nullptr;
    std::uint32_t m_count = 0;

    const std::uint32_t* Find(std::uint32_t key) const;
};

// What the distance-field registration reads of a model: its placement and distance-field data.
struct S_SDF_MODEL {
    qhgl::S_VECTOR4 position;
    qhgl::S_QUATERNION rotation;
    const qhgl::S_VECTOR4* scale; // null: scale 1
};
std::uint32_t RegisterSignedDistanceFieldInstanceToViews(CViewObject* view, CEngine* engine,
                                                         std::uint32_t mask, const S_SDF_MODEL& model,
                                                         const qhgl::S_VECTOR4& minimum,
                                                         const qhgl::S_VECTOR4& maximum,
                                                         const void* distanceField);

// The distance-field atlas as the instance upload drives it; the atlas kind implements it.
class ISignedDistanceFieldAtlas {
public:
    // Whether the atlas takes `count` instances in mode 0 or 1.
    virtual bool AcceptInstanceCount(std::uint32_t count, std::uint32_t mode) = 0;
    virtual void BeginUpdate(std::uint32_t count) = 0;
    virtual bool IsUpdateActive() const = 0;
    virtual std::uint32_t GetEntryCount() const = 0;
    // The atlas slot of a distance field; negative when it has none.
    virtual std::int32_t GetSlot(const void* distanceField) = 0;
    virtual void SetInstance(std::int32_t slot, const float inverseWorld[16],
                             const std::uint8_t* instance) = 0;
    virtual void FinishUpdate() = 0;
    virtual void ClearFrameState() = 0;

protected:
    ~ISignedDistanceFieldAtlas() = default;
};
// The GPU record of one instance: atlas slot, three zero words, the inverse world matrix.
inline constexpr std::uint32_t kSignedDistanceFieldRecordBytes = 80;
// Writes every instance of the view's distance-field list into the list's instance buffer; false when the
// atlas, the view frame, the list, its buffer or its items are missing, when the view camera is skipped or
// when the atlas takes the count in neither mode. `changed` reports a change of the atlas's entry count.
bool UploadSignedDistanceFieldInstances(CRenderGraphContext* context, CEngine* engine,
                                        std::uint32_t viewIndex, ISignedDistanceFieldAtlas* atlas,
                                        bool* changed);

std::uint32_t RegisterGrassCollisionBodyToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                const S_JOINT_RECORD* joints, const CJointSlotMap& slots,
                                                std::uint32_t bodyType);

// A joint displacement sphere entry: slot, skip flag, radius factor (negative: the view's default).
struct S_DISPLACEMENT_SPHERE_ENTRY {
    std::int32_t slot;
    std::uint32_t skip;
    float radiusFactor;
    std::uint8_t spare[20];
};
static_assert(sizeof(S_DISPLACEMENT_SPHERE_ENTRY) == 32);
struct S_DISPLACEMENT_SPHERE_LIST {
    const S_DISPLACEMENT_SPHERE_ENTRY* entries;
    std::uint32_t count;
    std::uint32_t capacity;
};
// The radius factor a view uses for entries without their own.
inline constexpr float kDefaultDisplacementRadiusFactor = 1.0f;
std::uint32_t RegisterGrassDisplacementSpheresToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                      const CJointSlotMap& slots,
                                                      const S_JOINT_RECORD* joints,
                                                      std::uint32_t jointSlotCount,
                                                      const S_DISPLACEMENT_SPHERE_LIST& list);

// Sphere and capsule counts of a body type (0 .. 10); false outside.
bool GetGrassBodyCounts(std::uint32_t bodyType, std::uint32_t* spheres, std::uint32_t* capsules);

} // namespace wexo::impl_qhgl
