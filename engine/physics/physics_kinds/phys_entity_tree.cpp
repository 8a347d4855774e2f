// Entity trees: block layout, the array checks and the node records made from the kind's properties.
#include "engine/physics/physics_kinds/phys_entity_tree.h"

#include <cstring>
#include <new>

#include "engine/core/debug_log.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kU32 = 0x05000001u;
constexpr std::uint32_t kU32Array = 0x05000000u;
constexpr std::uint32_t kS32Array = 0x04000000u;
constexpr std::uint32_t kF32Array = 0x08000000u;

// Indexes into the property table.
enum E_TREE_PROPERTY : std::uint32_t {
    kTreeType = 0,
    kObjectIds,
    kShapeTypes,
    kPolyhedronIds,
    kSizeParams,
    kEntityOffsets,
    kColOrientations,
    kMasses,
    kFrictions,
    kRestitutions,
    kInertiaTensors,
    kPolyVertexNums,
    kPolyIndexNums,
    kPolyAllVertices,
    kPolyAllIndices,
    kSkeletonParents,
    kTreeParents,
    kJointTypes,
    kRootJointParams,
    kNeglectGroupIds,
    kJointOrientations,
    kLimitMins,
    kLimitMaxs,
    kTwistMins,
    kTwistMaxs,
    kTwistVariables,
    kJointFrictions,
    kErrors,
    kSprings,
    kDampings,
    kSceneName,
    kTreePropertyCount
};

const S_PHYS_PROPERTY kTreeProperties[kTreePropertyCount] = {
    {"EntityTreeType", kU32},
    {"ObjectIDArray", kU32Array},
    {"ShapeTypeArray", kU32Array},
    {"PolyhedronIDArray", kS32Array},
    {"SizeParamArray", kF32Array},
    {"EntityOffsetArray", kF32Array},
    {"ColOrientationArray", kF32Array},
    {"MassArray", kF32Array},
    {"FrictionArray", kF32Array},
    {"RestitutionArray", kF32Array},
    {"InertiaTensorArray", kF32Array},
    {"PolyVertexNumArray", kU32Array},
    {"PolyIndexNumArray", kU32Array},
    {"PolyAllVertexArray", kF32Array},
    {"PolyAllIndexArray", kU32Array},
    {"SkeletonParentIDArray", kS32Array},
    {"EntityTreeParentIDArray", kS32Array},
    {"JointTypeArray", kS32Array},
    {"RootJointParamArray", kF32Array},
    {"LocalCollNeglectGroupIdArray", kU32Array},
    {"JointOrientationArray", kF32Array},
    {"LimitMinArray", kF32Array},
    {"LimitMaxArray", kF32Array},
    {"TwistMinArray", kF32Array},
    {"TwistMaxArray", kF32Array},
    {"IsTwistVariableArray", kU32Array},
    {"JointFrictionArray", kF32Array},
    {"ErrorArray", kF32Array},
    {"SpringArray", kF32Array},
    {"DampingArray", kF32Array},
    {"PhysSceneNameHash", kU32},
};

// Per array: elements per node (0: a fixed length), the fixed length, and the tree types that read it
// (bit 0 type 0, bit 1 type 1; 3 both; 4: every type).
struct S_ARRAY_RULE {
    std::uint32_t index;
    std::uint32_t perNode;
    std::uint32_t fixed;
    std::uint32_t types;
};
constexpr std::uint32_t kEveryType = 4;
const S_ARRAY_RULE kArrayRules[] = {
    {kObjectIds, 0, 0, kEveryType},
    {kPolyVertexNums, 0, 0, kEveryType},
    {kPolyAllVertices, 0, 0, kEveryType},
    {kPolyAllIndices, 0, 0, kEveryType},
    {kShapeTypes, 1, 0, 3},
    {kPolyhedronIds, 1, 0, 3},
    {kSizeParams, 4, 0, 3},
    {kEntityOffsets, 3, 0, 3},
    {kColOrientations, 4, 0, 3},
    {kMasses, 1, 0, 3},
    {kFrictions, 1, 0, 3},
    {kRestitutions, 1, 0, 3},
    {kInertiaTensors, 3, 0, 3},
    {kJointTypes, 1, 0, 3},
    {kSkeletonParents, 1, 0, 2},
    {kTreeParents, 1, 0, 2},
    {kRootJointParams, 0, 4, 2},
    {kNeglectGroupIds, 1, 0, 2},
    {kJointOrientations, 4, 0, 2},
    {kLimitMins, 2, 0, 2},
    {kLimitMaxs, 2, 0, 2},
    {kTwistMins, 5, 0, 2},
    {kTwistMaxs, 5, 0, 2},
    {kTwistVariables, 1, 0, 2},
    {kJointFrictions, 2, 0, 2},
    {kErrors, 3, 0, 2},
    {kSprings, 1, 0, 2},
    {kDampings, 1, 0, 2},
};

// An array parameter read in place: element i is the 32-bit word at data + 4i.
struct S_ARRAY {
    const std::uint32_t* data = nullptr;
    std::uint32_t count = 0;
    std::uint32_t U(std::uint32_t i) const { return data[i]; }
    std::int32_t S(std::uint32_t i) const { return static_cast<std::int32_t>(data[i]); }
    float F(std::uint32_t i) const {
        float f;
        std::memcpy(&f, &data[i], 4);
        return f;
    }
};

S_ARRAY FindArray(const CPhysKindTypeInfoBase& info, const CParameterList* list, std::uint32_t index) {
    S_ARRAY out;
    S_PROPERTY_DESCRIPTOR descriptor{kEmptyPropertyTypeCode, 0, nullptr, 0};
    if (list == nullptr || info.EnumerateProperties(&descriptor, 1, index) != 1) {
        return out;
    }
    const S_PARAMETER_RECORD* record =
        CParameterList::Find(list, descriptor.nameHash, GetPropertyKind(descriptor.typeCode));
    if (record == nullptr || record->value == nullptr) {
        return out;
    }
    out.data = static_cast<const std::uint32_t*>(record->value);
    out.count = GetPropertyCount(record->typeCode);
    return out;
}

std::uint64_t Align16(std::uint64_t n) {
    return (n + 15u) & ~std::uint64_t{15};
}

// Shape size words: box (x, y, z), sphere x, capsule (y, x); other words keep what they hold.
void FillSize(float size[3], std::int32_t shapeType, const S_ARRAY& s, std::uint32_t i) {
    switch (shapeType) {
    case 0:
        size[0] = s.F(4 * i);
        size[1] = s.F(4 * i + 1);
        size[2] = s.F(4 * i + 2);
        break;
    case 1:
        size[0] = s.F(4 * i);
        break;
    case 2:
        size[0] = s.F(4 * i + 1);
        size[1] = s.F(4 * i);
        break;
    default:
        break;
    }
}

void PutFloat(std::uint32_t* word, float f) {
    std::memcpy(word, &f, 4);
}

} // namespace

const char* DescribeEntityTreeError(EEntityTreeError error) {
    switch (error) {
    case EEntityTreeError::None:
        return "none";
    case EEntityTreeError::MissingArray:
        return "missing array";
    case EEntityTreeError::ShortArray:
        return "short array";
    }
    return "unknown";
}

std::uint64_t CalcEntityTreeBufferSize(std::int32_t treeType, std::int32_t nodeCount,
                                       std::int32_t groupCount) {
    const std::uint64_t n = nodeCount > 0 ? static_cast<std::uint64_t>(nodeCount) : 0;
    const std::uint64_t g = groupCount > 0 ? static_cast<std::uint64_t>(groupCount) : 0;
    std::uint64_t size = Align16(8 * n) + 8 * g;
    if (treeType == 0) {
        size += sizeof(PhysClusterNode) * n;
    } else if (treeType == 1) {
        size += (sizeof(PhysArticulationNode) + 8) * n + 16;
    }
    return size;
}

void LayOutEntityTreeBuffer(void* block, S_ENTITY_TREE_ARRAYS* a) {
    const std::uint64_t n = a->nodeCount > 0 ? static_cast<std::uint64_t>(a->nodeCount) : 0;
    auto* p = static_cast<unsigned char*>(block);
    a->nodeIds = reinterpret_cast<std::int32_t*>(p);
    a->nodeAux = reinterpret_cast<std::int32_t*>(p + 4 * n);
    p += Align16(8 * n);
    a->clusterNodes = nullptr;
    a->articulationNodes = nullptr;
    a->rootJoint = nullptr;
    a->skeletonParents = nullptr;
    a->treeParents = nullptr;
    if (a->treeType == 0) {
        a->clusterNodes = reinterpret_cast<PhysClusterNode*>(p);
        p += sizeof(PhysClusterNode) * n;
    } else if (a->treeType == 1) {
        a->articulationNodes = reinterpret_cast<PhysArticulationNode*>(p);
        p += sizeof(PhysArticulationNode) * n;
        a->rootJoint = reinterpret_cast<float*>(p);
        p += 16;
        a->skeletonParents = reinterpret_cast<std::int32_t*>(p);
        a->treeParents = reinterpret_cast<std::int32_t*>(p + 4 * n);
        p += 8 * n;
    }
    a->groupWords = nullptr;
    if (a->groupCount > 0) {
        a->groupWords = reinterpret_cast<std::uint64_t*>(p);
        std::memset(p, 0, 8 * static_cast<std::uint64_t>(a->groupCount));
    }
}

EEntityTreeError CheckEntityTreeArrays(const CPhysEntityTreeObjectTypeInfo& info, const CParameterList* list,
                                       std::uint32_t treeType) {
    const std::uint32_t n = FindArray(info, list, kObjectIds).count;
    const std::uint32_t typeBit = treeType == 0 ? 1u : (treeType == 1 ? 2u : 0u);
    for (const S_ARRAY_RULE& rule : kArrayRules) {
        if (rule.types != kEveryType && (rule.types & typeBit) == 0) {
            continue;
        }
        const S_ARRAY array = FindArray(info, list, rule.index);
        if (array.data == nullptr) {
            return EEntityTreeError::MissingArray;
        }
        const std::uint64_t needed =
            rule.perNode != 0 ? static_cast<std::uint64_t>(rule.perNode) * n : rule.fixed;
        if (array.count < needed) {
            return EEntityTreeError::ShortArray;
        }
    }
    return EEntityTreeError::None;
}

CPhysEntityTreeObjectTypeInfo::CPhysEntityTreeObjectTypeInfo()
    : CPhysKindTypeInfoBase("EntityTree", kPhysEntityTreeTypeHash, kPhysActionCategoryHash, 0,
                            kTreeProperties, kTreePropertyCount) {}

ResultWord CPhysEntityTreeObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                                 const CParameterList* list) {
    std::uint32_t treeType = 0;
    std::uint32_t sceneName = 0;
    // Only the two single values are copied; the arrays are read in place.
    S_PROPERTY_DESCRIPTOR first{kEmptyPropertyTypeCode, 0, nullptr, 0};
    S_PROPERTY_DESCRIPTOR last{kEmptyPropertyTypeCode, 0, nullptr, 0};
    EnumerateProperties(&first, 1, kTreeType);
    EnumerateProperties(&last, 1, kSceneName);
    if (list != nullptr) {
        if (const S_PARAMETER_RECORD* r = CParameterList::Find(list, first.nameHash, E_PROPERTY_U32);
            r != nullptr && r->typeCode == kU32 && r->value != nullptr) {
            std::memcpy(&treeType, r->value, 4);
        }
        if (const S_PARAMETER_RECORD* r = CParameterList::Find(list, last.nameHash, E_PROPERTY_U32);
            r != nullptr && r->typeCode == kU32 && r->value != nullptr) {
            std::memcpy(&sceneName, r->value, 4);
        }
    }
    // The arrays come from a stage's properties: a set that does not fit its node count fails this object.
    const EEntityTreeError error = CheckEntityTreeArrays(*this, list, treeType);
    if (error != EEntityTreeError::None) {
        qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "physics",
                       "entity tree refused: %s", DescribeEntityTreeError(error));
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    const S_ARRAY ids = FindArray(*this, list, kObjectIds);
    const S_ARRAY groups = FindArray(*this, list, kPolyVertexNums);
    S_ENTITY_TREE_ARRAYS arrays;
    arrays.treeType = static_cast<std::int32_t>(treeType);
    arrays.nodeCount = static_cast<std::int32_t>(ids.count);
    arrays.groupCount = groups.count == 1 && groups.U(0) == 0 ? 0 : static_cast<std::int32_t>(groups.count);

    CObject* scene = nullptr;
    if (sceneName != 0) {
        if (CObjectReference* reference = engine->FindObjectByNameHash(context, sceneName);
            reference != nullptr) {
            scene = CObjectReference::Get(reference);
            if (scene != nullptr) {
                scene->AddRef();
            }
            CObjectReference::Release(reference, context, engine);
        }
    }
    const std::uint64_t bytes =
        CalcEntityTreeBufferSize(arrays.treeType, arrays.nodeCount, arrays.groupCount);
    void* block = engine->GetObjectAllocator()->AllocateAligned(bytes != 0 ? bytes : 16, 16, &kFrameworkTag);
    if (block == nullptr) {
        DropObject(scene, context, engine);
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    LayOutEntityTreeBuffer(block, &arrays);

    const std::uint32_t n = ids.count;
    const S_ARRAY aux = FindArray(*this, list, kPolyhedronIds);
    const S_ARRAY shapes = FindArray(*this, list, kShapeTypes);
    const S_ARRAY sizes = FindArray(*this, list, kSizeParams);
    const S_ARRAY offsets = FindArray(*this, list, kEntityOffsets);
    const S_ARRAY orientations = FindArray(*this, list, kColOrientations);
    const S_ARRAY masses = FindArray(*this, list, kMasses);
    const S_ARRAY frictions = FindArray(*this, list, kFrictions);
    const S_ARRAY restitutions = FindArray(*this, list, kRestitutions);
    const S_ARRAY inertias = FindArray(*this, list, kInertiaTensors);
    const S_ARRAY jointTypes = FindArray(*this, list, kJointTypes);
    if (arrays.treeType == 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            arrays.nodeIds[i] = ids.S(i);
            arrays.nodeAux[i] = aux.S(i);
            PhysClusterNode& node = arrays.clusterNodes[i];
            std::memset(&node, 0, sizeof(node));
            node.shapeType = shapes.S(i);
            FillSize(node.size, node.shapeType, sizes, i);
            node.offset = qhgl::S_VECTOR4{offsets.F(3 * i), offsets.F(3 * i + 1), offsets.F(3 * i + 2), 0.0f};
            node.orientation = qhgl::S_QUATERNION{orientations.F(4 * i), orientations.F(4 * i + 1),
                                                  orientations.F(4 * i + 2), orientations.F(4 * i + 3)};
            node.hasJoint = jointTypes.S(i) != -1 ? 1 : 0;
            node.mass = masses.F(i);
            node.friction = frictions.F(i);
            node.restitution = restitutions.F(i);
            node.inertia =
                qhgl::S_VECTOR4{inertias.F(3 * i), inertias.F(3 * i + 1), inertias.F(3 * i + 2), 1.0f};
        }
    } else if (arrays.treeType == 1) {
        const S_ARRAY root = FindArray(*this, list, kRootJointParams);
        const S_ARRAY skeletonParents = FindArray(*this, list, kSkeletonParents);
        const S_ARRAY treeParents = FindArray(*this, list, kTreeParents);
        const S_ARRAY neglect = FindArray(*this, list, kNeglectGroupIds);
        const S_ARRAY jointOrientations = FindArray(*this, list, kJointOrientations);
        const S_ARRAY mins = FindArray(*this, list, kLimitMins);
        const S_ARRAY maxs = FindArray(*this, list, kLimitMaxs);
        const S_ARRAY twistMins = FindArray(*this, list, kTwistMins);
        const S_ARRAY twistMaxs = FindArray(*this, list, kTwistMaxs);
        const S_ARRAY twistVariable = FindArray(*this, list, kTwistVariables);
        const S_ARRAY jointFrictions = FindArray(*this, list, kJointFrictions);
        const S_ARRAY errors = FindArray(*this, list, kErrors);
        const S_ARRAY springs = FindArray(*this, list, kSprings);
        const S_ARRAY dampings = FindArray(*this, list, kDampings);
        for (int k = 0; k < 4; ++k) {
            arrays.rootJoint[k] = root.F(static_cast<std::uint32_t>(k));
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            arrays.nodeIds[i] = ids.S(i);
            arrays.nodeAux[i] = aux.S(i);
            arrays.skeletonParents[i] = skeletonParents.S(i);
            arrays.treeParents[i] = treeParents.S(i);
            PhysArticulationNode& node = arrays.articulationNodes[i];
            std::memset(&node, 0, sizeof(node));
            node.shapeType = shapes.S(i);
            FillSize(node.size, node.shapeType, sizes, i);
            node.offset = qhgl::S_VECTOR4{offsets.F(3 * i), offsets.F(3 * i + 1), offsets.F(3 * i + 2), 0.0f};
            node.orientation = qhgl::S_QUATERNION{orientations.F(4 * i), orientations.F(4 * i + 1),
                                                  orientations.F(4 * i + 2), orientations.F(4 * i + 3)};
            node.mass = masses.F(i);
            node.friction = frictions.F(i);
            node.restitution = restitutions.F(i);
            node.inertia =
                qhgl::S_VECTOR4{inertias.F(3 * i), inertias.F(3 * i + 1), inertias.F(3 * i + 2), 1.0f};
            node.neglectGroupId[0] = neglect.U(i);
            node.jointType[0] = jointTypes.S(i);
            node.jointOrientation =
                qhgl::S_QUATERNION{jointOrientations.F(4 * i), jointOrientations.F(4 * i + 1),
                                   jointOrientations.F(4 * i + 2), jointOrientations.F(4 * i + 3)};
            std::uint32_t* w = node.jointParams;
            switch (node.jointType[0]) {
            case 0:
                PutFloat(&w[0], mins.F(2 * i));
                PutFloat(&w[1], maxs.F(2 * i));
                PutFloat(&w[2], jointFrictions.F(2 * i));
                PutFloat(&w[3], errors.F(3 * i));
                PutFloat(&w[4], errors.F(3 * i + 1));
                PutFloat(&w[5], springs.F(i));
                PutFloat(&w[6], dampings.F(i));
                break;
            case 1:
                PutFloat(&w[0], mins.F(2 * i));
                PutFloat(&w[1], maxs.F(2 * i));
                PutFloat(&w[2], mins.F(2 * i + 1));
                PutFloat(&w[3], maxs.F(2 * i + 1));
                PutFloat(&w[4], jointFrictions.F(2 * i));
                PutFloat(&w[5], errors.F(3 * i));
                PutFloat(&w[6], errors.F(3 * i + 1));
                PutFloat(&w[7], springs.F(i));
                PutFloat(&w[8], dampings.F(i));
                break;
            case 2:
                PutFloat(&w[0], mins.F(2 * i));
                PutFloat(&w[1], maxs.F(2 * i));
                PutFloat(&w[2], mins.F(2 * i + 1));
                PutFloat(&w[3], maxs.F(2 * i + 1));
                for (std::uint32_t k = 0; k < 5; ++k) {
                    PutFloat(&w[4 + k], twistMins.F(5 * i + k));
                    PutFloat(&w[9 + k], twistMaxs.F(5 * i + k));
                }
                reinterpret_cast<std::uint8_t*>(&w[kTwistVariableWord])[0] = twistVariable.U(i) == 1 ? 1 : 0;
                PutFloat(&w[15], jointFrictions.F(2 * i));
                PutFloat(&w[16], jointFrictions.F(2 * i + 1));
                PutFloat(&w[17], errors.F(3 * i));
                PutFloat(&w[18], errors.F(3 * i + 1));
                PutFloat(&w[19], errors.F(3 * i + 2));
                PutFloat(&w[20], springs.F(i));
                PutFloat(&w[21], dampings.F(i));
                break;
            default:
                break;
            }
        }
    }
    void* implBlock =
        engine->GetObjectAllocator()->AllocateAligned(sizeof(CPhysEntityTreeObject), 16, &kFrameworkTag);
    if (implBlock == nullptr) {
        engine->GetObjectAllocator()->Free(block);
        DropObject(scene, context, engine);
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    object->m_instance = new (implBlock) CPhysEntityTreeObject(arrays, block, scene);
    object->PresetBuildSteps(0xFFu);
    return MakeResult(true);
}

void CPhysEntityTreeObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine,
                                                    CObject* object) {
    auto* tree = static_cast<CPhysEntityTreeObject*>(object->m_instance);
    if (tree != nullptr) {
        engine->GetObjectAllocator()->Free(tree->block);
        tree->block = nullptr;
        tree->nodeCount = 0;
        tree->groupCount = 0;
        tree->nodeIds = tree->nodeAux = tree->skeletonParents = tree->treeParents = nullptr;
        tree->groupWords = nullptr;
        tree->clusterNodes = nullptr;
        tree->articulationNodes = nullptr;
        tree->rootJoint = nullptr;
        DropObject(tree->scene, context, engine);
        tree->scene = nullptr;
        tree->~CPhysEntityTreeObject();
        engine->GetObjectAllocator()->Free(tree);
        object->m_instance = nullptr;
    }
    CObjectList::Clear(object, engine);
}

ResultWord RegisterPhysEntityTreeObjectType(CEngine* engine) {
    static CPhysEntityTreeObjectTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
