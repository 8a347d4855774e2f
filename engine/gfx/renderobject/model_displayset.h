// The "Model" kind: the display set of a skinned or static model. It binds a model data resource, the
// shader bind tables of its bind slots, a textures object and the model's side data, copies the draw
// entries in its staged build and hands them out per level and draw group.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"
#include "engine/gfx/renderobject/model_resource_views.h"

namespace wexo {
class CEngine;
class CObject;
class CObjectEntry;
class CWorkerContext;
struct S_RENDER_RESOURCE;
} // namespace wexo

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kModelTypeHash = 0xD40B3C8Fu;
inline constexpr std::uint32_t kShaderBindTablesTypeHash = 0x2EB03E5Fu;
// Name hash of the default textures object that stands in for a missing or wrong-kind one.
inline constexpr std::uint32_t kDefaultTexturesNameHash = 0x92622F7Cu;
inline constexpr std::uint32_t kTexturesKindHash = 0x3059B9C3u;

// Bits of CModelDisplayset::m_featureFlags.
enum : std::uint32_t {
    kModelFeatureCoeffs = 0x1,
    kModelFeatureWeathering = 0x2,
    kModelFeatureShaderFlag2000 = 0x4,
    kModelFeatureObjectCollisions = 0x8,
    kModelFeatureIllustration = 0x10,
    kModelFeatureSphereNormal = 0x20,
    kModelFeatureDissolve = 0x40,
    kModelFeatureDarkMap = 0x80,
    kModelFeatureAlbedoRetouch2 = 0x100,
    kModelFeatureOcclusionRetouch = 0x200,
    kModelFeatureOidCsv = 0x400,
    kModelFeatureOidCsvEx = 0x800,
    kModelFeaturePartsGroupCsv = 0x1000,
    kModelFeatureMaterialGroupCsv = 0x2000,
    kModelFeatureShadowClipScaleBias = 0x4000,
    kModelFeatureHeightAmbient = 0x8000,
};

// One occluder of the model: its attach point (a name hash until the build resolves it to an index, or
// 0xFFFFFFFF), shape type and, for spheres (type 0), radius.
struct S_MODEL_OCCLUDER {
    std::uint32_t attachPoint;
    std::uint32_t shapeType;
    float radius;
    std::uint32_t reserved[5];
};
static_assert(sizeof(S_MODEL_OCCLUDER) == 32);

class CModelOccluderSet {
public:
    virtual ~CModelOccluderSet() = default;
    std::uint32_t m_count = 0;
    std::uint32_t m_sphereCount = 0;
    S_MODEL_OCCLUDER* m_records = nullptr;
};

// 64 samples of one cloth function curve.
struct S_CLOTH_CURVE_SAMPLES {
    static constexpr std::uint32_t kSampleCount = 64;
    std::uint32_t curveId;
    std::uint32_t sampleCount;
    float* samples;
    float values[kSampleCount];
};
static_assert(sizeof(S_CLOTH_CURVE_SAMPLES) == 272);

// The ShaderBindTables payload: the built instances of its bind tables, in property order.
struct SShaderBindTableList {
    std::uint32_t count;
    void** instances;
};

// A binding description at draw entry position 8 of the model data: n bindings that the build turns into
// the entry's parameter binding tables.
struct S_MODEL_BINDING {
    const char* name;
    std::int32_t indexHint;
    std::uint32_t elementKind;
    std::uint32_t elementCount;
    const void* data;
};
struct S_MODEL_BINDING_DESCRIPTION {
    std::uint32_t count;
    const S_MODEL_BINDING* bindings;
};

// A model's material-group bindings. The slot table holds one (object, word) index pair per slot; group g
// (after the optional remap, where 0xffff means unmapped) owns objects [g x objectsPerGroup, ...) of the
// bound-object array and words [g x wordsPerGroup, ...) of the word array. Every count is the length of its
// array, so a lookup is checked against the arrays actually present.
struct S_MATERIAL_GROUP_BINDINGS {
    std::uint32_t groupCount = 0;
    std::uint32_t slotCount = 0;
    const std::uint16_t (*slots)[2] = nullptr;
    const std::uint16_t* remap = nullptr; // groupCount entries, or null
    std::uint8_t objectsPerGroup = 0;
    std::uint16_t wordsPerGroup = 0;
    std::uint32_t objectCount = 0;
    CObject* const* objects = nullptr;
    std::uint32_t wordCount = 0;
    const std::uint64_t* words = nullptr;
};

class CModelDisplayset final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;
    float GetForceRegisterNormalZDistance() const override { return m_forceRegisterNormalZDistance; }
    float GetRegisterNormalZDistanceBias() const override { return m_registerNormalZDistanceBias; }
    bool IsLevelOfDetailGroup() const override { return false; }

    // The built model data instance (reference-list position 0), or null while that entry is not ready.
    static void* GetModelData(CEngine* engine, const CObject* object);
    void* GetBuiltModelData(CEngine* engine, const CObject* object) const override {
        return GetModelData(engine, object);
    }
    const CModelDisplayset* AsModelDisplayset() const override { return this; }

    // The material-group bindings the model's shaders look up by group and slot; null when the model
    // data has no material-group slot table.
    const S_MATERIAL_GROUP_BINDINGS* m_materialGroupBindings = nullptr;

    // Set by the build.
    void* m_modelData = nullptr;
    const IModelDataView* m_modelView = nullptr;

    CObject* m_textures = nullptr;
    CObject* m_realtimeRigScript = nullptr;
    CObject* m_automatonRigScript = nullptr;
    CObject* m_rigAnimationData = nullptr;
    CObject* m_inverseKinematicsTree = nullptr;
    CObject* m_physEntityTree = nullptr;
    CObject* m_partsSetContainer = nullptr;
    CObject* m_clothFunctionCurve = nullptr;
    CObject* m_commonSwapBindTables = nullptr;
    CObject* m_partsSetTypeContainer = nullptr;
    CObject* m_motionSoundContainer = nullptr;
    CObject* m_rigValidator = nullptr;
    CObject** m_partsSets = nullptr;

    S_CLOTH_CURVE_SAMPLES** m_clothCurveSamples = nullptr;
    float* m_clothParamSoftly = nullptr;
    float* m_clothParamVivid = nullptr;

    // Filled by the build, inside m_block.
    S_MODEL_COLLISION_TRANSFORM* m_collisionTransforms = nullptr;
    std::uint32_t* m_collisionAttachIndex = nullptr;
    SDrawItem* m_drawEntries = nullptr;
    S_MODEL_SDF_DESCRIPTOR* m_sdfDescriptor = nullptr;
    CObject** m_bindSlotObjects = nullptr;
    CObject** m_swapBindSlotObjects = nullptr;
    S_RENDER_RESOURCE** m_swapEntryBindings = nullptr;
    std::uint32_t (*m_entryBindSlots)[2] = nullptr;
    std::int16_t* m_swapSetIndex = nullptr;
    void* m_block = nullptr;

    void* m_partsModelGroupTable = nullptr;
    void* m_materialGroupTable = nullptr;
    void* m_oidTable = nullptr;
    void* m_oidBindTableEx = nullptr;
    void* m_rbfData = nullptr;
    void* m_rigBin = nullptr;
    void* m_g1ii = nullptr;
    void** m_collisionInstances = nullptr;
    CObjectEntry* m_oidTableEntry = nullptr;
    std::uint32_t* m_collisionAttachHashes = nullptr;
    std::uint32_t* m_collisionPartsTypes = nullptr;
    std::uint32_t* m_materialGroupOfMaterial = nullptr;
    std::uint32_t m_materialCount = 0;
    CModelOccluderSet* m_occluderSet = nullptr;

    // The swap sets the build binds: S gathered instances or the common list's, W of them non-null.
    std::uint32_t m_swapSlotCount = 0;
    std::uint32_t m_swapSetsUsed = 0;

    // Whether the binding step ran: the entries' binding tables are then the payload's own to release.
    bool m_bindingsBuilt = false;
    std::uint32_t m_featureFlags = 0;
    std::uint32_t m_partsSetCount = 0;
    std::uint32_t m_collisionCount = 0;
    std::uint32_t m_clothCurveCount = 0;
    std::uint32_t m_clothParamSoftlyCount = 0;
    std::uint32_t m_swapSetCount = 0;

    float m_sdfOffset[3] = {0.0f, 0.0f, 0.0f};
    float m_sdfRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_sdfInverseScale[3] = {1.0f, 1.0f, 1.0f};
    float m_forceRegisterNormalZDistance = -1.0f;
    float m_registerNormalZDistanceBias = 0.0f;
    float m_clipDistanceSquared = -1.0f;
    float m_shadowClipDistanceSquared = -1.0f;
    float m_lodMidPartsDistance = -1.0f;
    float m_lodLowPartsDistance = -1.0f;
    float m_shadowClipScaleBiasMin[3] = {1.0f, 1.0f, 1.0f};
    float m_shadowClipScaleBiasMax[3] = {1.0f, 1.0f, 1.0f};
};

// Where the entries of a level's draw group start in the model's entries, and how many there are; false
// for a group of 3 or more or a level the model does not have.
bool LocateModelDrawGroup(const std::uint32_t* groupCounts, std::uint32_t levelCount, std::uint32_t level,
                          std::uint32_t group, std::uint32_t* first, std::uint32_t* count);

// The SDF placement of a model from its first two joints and the centre of its bounds; false (outputs
// untouched) when there are fewer than two joints or a scale product is not positive.
bool ComputeModelSdfPlacement(const S_MODEL_JOINT* joints, std::uint32_t jointCount, const float centre[3],
                              float offset[3], float rotation[4], float inverseScale[3]);

// Registers "Model" and "ShaderBindTables".
ResultWord RegisterModelKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
