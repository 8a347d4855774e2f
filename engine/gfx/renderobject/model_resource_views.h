// What the "Model" kind reads of the resources it references (model data, shader bind tables, object-id
// tables, material group tables, cloth curves, collision and distance-field resources). Their own layers
// install readers here; a reader that is not installed answers nothing, so a model that needs it fails its
// build rather than drawing from data nobody could check.
#pragma once

#include <cstdint>

#include "engine/gfx/renderobject/displayset.h"

namespace qhgl {
struct S_SORTED_KEY_TABLE;
class CCollisionObject;
} // namespace qhgl

namespace wexo::impl_qhgl {

// One joint of the model's joint transform table.
struct S_MODEL_JOINT {
    float scale[4];
    float rotation[4]; // quaternion x, y, z, w
    float translation[4];
};
static_assert(sizeof(S_MODEL_JOINT) == 48);

// A record of a model's per-level record lists: its entry count and one part bit index per entry.
struct S_MODEL_ENTRY_RECORD {
    std::uint32_t entryCount;
    const std::uint32_t* bitIndexes;
};
// The records of draw groups 0 (countA of them, first) and 1 (countB) of a level.
struct S_MODEL_RECORD_LIST {
    std::uint32_t countA;
    std::uint32_t countB;
    const S_MODEL_ENTRY_RECORD* const* records;
};

// A loaded model data instance. Counts are what the stored widths allow; the arrays answered are at least
// as long as the counts say (the model data layer checks its file against them).
class IModelDataView {
public:
    virtual ~IModelDataView() = default;
    virtual std::uint8_t GetLevelCount() const = 0;
    virtual std::uint8_t GetBindSlotCount() const = 0;
    virtual std::uint16_t GetDrawEntryCount() const = 0;
    virtual const std::uint32_t* GetBindSlotHashes() const = 0;
    // Three counts per level: draw groups 0, 1 and 2.
    virtual const std::uint32_t* GetGroupCounts() const = 0;
    virtual const SDrawItem* GetDrawEntries() const = 0;
    virtual std::uint32_t GetObjectIdTableNameHash() const = 0;
    virtual std::uint32_t GetMaterialCount() const = 0;
    virtual std::uint8_t GetMaterialId(std::uint32_t material) const = 0;
    // Two bounds vectors: the half-extents, then the centre.
    virtual void GetBounds(float halfExtents[4], float centre[4]) const = 0;
    virtual std::uint16_t GetJointCount() const = 0;
    virtual const S_MODEL_JOINT* GetJoints() const = 0;
    // The record list of a level for draw groups 0 and 1, or (`thirdGroup`) for draw group 2; null when the
    // model has none.
    virtual const S_MODEL_RECORD_LIST* GetRecordList(std::uint32_t level, bool thirdGroup) const = 0;
};

// The parts table of a model (its parts model group table): per part two words of three 10-bit fields,
// the entry counts of draw groups 0 to 2 and the cumulative ends of its index ranges.
class IModelPartsTableView {
public:
    virtual ~IModelPartsTableView() = default;
    virtual std::uint32_t GetPartCount() const = 0;
    virtual void GetPartWords(std::uint32_t part, std::uint32_t* countWord, std::uint32_t* endWord) const = 0;
};

// An extended model data instance: the draw entries of every piece of a model that breaks apart.
class IModelDataExView {
public:
    virtual ~IModelDataExView() = default;
    virtual std::uint32_t GetPieceCount() const = 0;
    virtual std::uint32_t GetBindSlotCount() const = 0;
    virtual const std::uint32_t* GetBindSlotHashes() const = 0;
    // Entries reserved per piece and level; piece k's entries start at k x stride.
    virtual std::uint32_t GetEntryStride() const = 0;
    virtual std::uint32_t GetLevelCount() const = 0;
    virtual const SDrawItem* GetEntries() const = 0;
    // Three counts per piece: draw groups 0, 1 and 2.
    virtual const std::uint32_t* GetPieceGroupCounts(std::uint32_t piece) const = 0;
    virtual bool Prepare(std::uint32_t bodyCount) = 0;
};

// A physics data instance: one rigid body per piece.
class IPhysicsDataView {
public:
    virtual ~IPhysicsDataView() = default;
    virtual bool Prepare() = 0;
    // The body count the preparation leaves for the collision and model data.
    virtual std::uint32_t GetPreparedBodyCount() const = 0;
    virtual std::uint32_t GetBodyCount() const = 0;
    // The piece number of each body.
    virtual std::uint32_t GetPieceNumberCount() const = 0;
    virtual const std::uint32_t* GetPieceNumbers() const = 0;
};

// A connection that holds two fragments of a broken model together.
struct S_FRAGMENT_CONNECTION {
    std::uint32_t word0;
    std::uint8_t enabled;
    std::int8_t group;
    std::uint8_t zero[2];
    std::uint32_t fragmentA;
    std::uint32_t fragmentB;
    float midpoint[4];
};
static_assert(sizeof(S_FRAGMENT_CONNECTION) == 32);

// The fragments and connections an extended model data instance holds: per fragment a 144-byte body
// record (its shape index at byte 128), a 64-byte side record, two numbers and a flag byte; the rest
// placement of every shape.
class IFragmentSourceView {
public:
    virtual ~IFragmentSourceView() = default;
    virtual std::uint32_t GetFragmentCount() const = 0;
    // Changed in place by the parameter setters.
    virtual std::uint8_t* GetFragmentRecord(std::uint32_t fragment) = 0;
    virtual std::uint8_t* GetFragmentSideRecord(std::uint32_t fragment) = 0;
    virtual std::uint32_t GetFragmentNumber(std::uint32_t fragment, std::uint32_t which) const = 0;
    virtual std::uint8_t GetFragmentFlags(std::uint32_t fragment) const = 0;
    virtual std::uint32_t GetConnectionCount() const = 0;
    virtual S_FRAGMENT_CONNECTION* GetConnections() = 0;
    // False for a shape index the data does not have.
    virtual bool GetRestPlacement(std::int32_t shape, float position[4], float orientation[4]) const = 0;
    // The shape's collision object in its rest placement (null for an index the data does not have) and
    // its group byte (contacts join only shapes of groups 0 and 5).
    virtual qhgl::CCollisionObject* GetRestShape(std::int32_t /*shape*/) const { return nullptr; }
    virtual std::uint8_t GetShapeGroup(std::int32_t /*shape*/) const { return 0; }
    // The two corner rows (rows 2 and 3) of the shape's matrix, in the shape's frame; false when the data
    // has no such shape.
    virtual bool GetShapeCorners(std::int32_t /*shape*/, float /*first*/[4], float /*second*/[4]) const {
        return false;
    }
};

// A shader bind table instance: bind slot name hash -> 8-byte slot whose low word is the bound object's
// name hash.
class IShaderBindTableView {
public:
    virtual ~IShaderBindTableView() = default;
    virtual const qhgl::S_SORTED_KEY_TABLE* GetSlotTable() const = 0;
};

// An object-id table instance: its list of 32-bit ids, attach points in order.
class IObjectIdTableView {
public:
    virtual ~IObjectIdTableView() = default;
    virtual std::uint32_t GetIdCount() const = 0;
    virtual const std::uint32_t* GetIds() const = 0;
};

// A material group table instance: groups in order, each with its value and its material ids.
class IMaterialGroupTableView {
public:
    virtual ~IMaterialGroupTableView() = default;
    virtual std::uint32_t GetGroupCount() const = 0;
    virtual std::uint32_t GetGroupValue(std::uint32_t group) const = 0;
    virtual bool GroupHoldsMaterial(std::uint32_t group, std::uint8_t materialId) const = 0;
};

// A cloth function curve object's instance: its curves and their lengths.
class IClothCurveSetView {
public:
    virtual ~IClothCurveSetView() = default;
    virtual std::uint32_t GetCurveCount() const = 0;
    // False when the curve is missing.
    virtual bool HasCurve(std::uint32_t curve) const = 0;
    virtual float GetCurveLength(std::uint32_t curve) const = 0;
    virtual float EvaluateCurve(std::uint32_t curve, float t) const = 0;
};

// The placement of one collision resource of a model.
struct S_MODEL_COLLISION_TRANSFORM {
    float centre[4];
    float orientation[4]; // quaternion
    float halfExtents[4];
};
static_assert(sizeof(S_MODEL_COLLISION_TRANSFORM) == 48);

// The distance-field descriptor of a model: three widened texture values, the four values of the
// texture's extra-data block 15 (fourth, first, second, third), and the volume texture.
struct S_MODEL_SDF_DESCRIPTOR {
    std::uint32_t values[7];
    const void* volumeTexture;
};

struct S_MODEL_RESOURCE_READERS {
    const IModelDataView* (*modelData)(void* instance) = nullptr;
    const IShaderBindTableView* (*bindTable)(void* instance) = nullptr;
    const IObjectIdTableView* (*objectIdTable)(void* instance) = nullptr;
    const IMaterialGroupTableView* (*materialGroups)(void* instance) = nullptr;
    const IClothCurveSetView* (*clothCurves)(void* instance) = nullptr;
    const IModelPartsTableView* (*partsTable)(void* instance) = nullptr;
    IModelDataExView* (*modelDataEx)(void* instance) = nullptr;
    IPhysicsDataView* (*physicsData)(void* instance) = nullptr;
    IFragmentSourceView* (*fragmentSource)(void* modelDataEx) = nullptr;
    // The physics data's settings record (at least 92 bytes) and its 64-byte fragment flag records.
    std::uint8_t* (*destructionSettings)(void* physicsData) = nullptr;
    std::uint8_t* (*fragmentFlagRecords)(void* physicsData, std::uint32_t* count) = nullptr;
    // The extended collision data's preparation for a body count.
    bool (*prepareCollisionDataEx)(void* instance, std::uint32_t bodyCount) = nullptr;
    // The collision layer's placement of a BVH (`fromObjectList` false) or collision-object resource; false
    // when it made no collision object (the transform is then left alone).
    bool (*collisionTransform)(void* instance, bool fromObjectList,
                               S_MODEL_COLLISION_TRANSFORM* out) = nullptr;
    // The distance-field layer's descriptor of its first volume texture; false when it has none.
    bool (*sdfDescriptor)(void* instance, S_MODEL_SDF_DESCRIPTOR* out) = nullptr;
    // A shader feature's enable byte ("Weathering", "Illustration") or mode word ("AlbedoRetouch2"); false
    // when the shader has no such feature.
    bool (*featureValue)(const void* shader, const char* feature, std::uint32_t* value) = nullptr;
};

// Installs the readers (all at once; the caller keeps the record alive while models build; null
// uninstalls them). The layers that own the formats call this at start-up.
void SetModelResourceReaders(const S_MODEL_RESOURCE_READERS* readers);
const S_MODEL_RESOURCE_READERS& GetModelResourceReaders();

} // namespace wexo::impl_qhgl
