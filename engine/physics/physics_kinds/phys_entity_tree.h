// Entity trees ("EntityTree"): the physical body of a skeleton as fixed-layout node records in one block,
// made from the kind's parallel array properties, with the checks that refuse a malformed set of arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/type_info.h"
#include "engine/physics/physics_kinds/phys_kind_type_info.h"

namespace wexo::impl_qhgl {

// A rigid-cluster node (tree type 0).
struct alignas(16) PhysClusterNode {
    std::int32_t shapeType; // 0 box, 1 sphere, 2 capsule
    float size[3];
    qhgl::S_VECTOR4 offset;
    qhgl::S_QUATERNION orientation;
    std::uint8_t hasJoint;
    float mass;
    float friction;
    float restitution;
    qhgl::S_VECTOR4 inertia;
};
static_assert(sizeof(PhysClusterNode) == 80);
static_assert(offsetof(PhysClusterNode, offset) == 16 && offsetof(PhysClusterNode, hasJoint) == 48);
static_assert(offsetof(PhysClusterNode, inertia) == 64);

// An articulation node (tree type 1): the body and the joint to its parent.
struct alignas(16) PhysArticulationNode {
    std::int32_t shapeType;
    float size[3];
    qhgl::S_VECTOR4 offset;
    qhgl::S_QUATERNION orientation;
    float mass;
    float friction;
    float restitution;
    std::uint32_t reserved;
    qhgl::S_VECTOR4 inertia;
    std::uint32_t neglectGroupId[4]; // the value in lane 0
    std::int32_t jointType[4];       // the value in lane 0
    qhgl::S_QUATERNION jointOrientation;
    std::uint32_t jointParams[24];
};
static_assert(sizeof(PhysArticulationNode) == 224);
static_assert(offsetof(PhysArticulationNode, inertia) == 64 &&
              offsetof(PhysArticulationNode, jointType) == 96);
static_assert(offsetof(PhysArticulationNode, jointParams) == 128);

// Word 14 of a type-2 joint's parameters: the twist-variable byte.
inline constexpr std::uint32_t kTwistVariableWord = 14;

// The array part of a tree: its type, counts and the pointers into its block.
struct S_ENTITY_TREE_ARRAYS {
    std::int32_t treeType = 0;
    std::int32_t nodeCount = 0;
    std::int32_t groupCount = 0;
    std::int32_t* nodeIds = nullptr;
    std::int32_t* nodeAux = nullptr;
    std::uint64_t* groupWords = nullptr;
    PhysClusterNode* clusterNodes = nullptr;
    PhysArticulationNode* articulationNodes = nullptr;
    float* rootJoint = nullptr;
    std::int32_t* skeletonParents = nullptr;
    std::int32_t* treeParents = nullptr;
};

// Bytes of the block of a tree: type 0 align16(8n) + 80n + 8g, type 1 align16(8n) + 232n + 16 + 8g, any other
// type align16(8n) + 8g.
std::uint64_t CalcEntityTreeBufferSize(std::int32_t treeType, std::int32_t nodeCount,
                                       std::int32_t groupCount);
// Sets the array pointers of `arrays` (type and counts given) over `block` and zeroes the group words.
void LayOutEntityTreeBuffer(void* block, S_ENTITY_TREE_ARRAYS* arrays);

// Why a set of entity-tree arrays is refused.
enum class EEntityTreeError {
    None,
    MissingArray, // an array the tree type reads is absent
    ShortArray,   // an array is shorter than the node count asks
};
const char* DescribeEntityTreeError(EEntityTreeError error);

class CPhysEntityTreeObjectTypeInfo;
// The check creation makes before reading the arrays: every array the tree type reads is present and at
// least as long as the node count asks.
EEntityTreeError CheckEntityTreeArrays(const CPhysEntityTreeObjectTypeInfo& info, const CParameterList* list,
                                       std::uint32_t treeType);

class CPhysEntityTreeObject {
public:
    CPhysEntityTreeObject(const S_ENTITY_TREE_ARRAYS& arrays, void* block, CObject* scene)
        : treeType(arrays.treeType), nodeCount(arrays.nodeCount), groupCount(arrays.groupCount),
          nodeIds(arrays.nodeIds), nodeAux(arrays.nodeAux), groupWords(arrays.groupWords),
          clusterNodes(arrays.clusterNodes), articulationNodes(arrays.articulationNodes),
          rootJoint(arrays.rootJoint), skeletonParents(arrays.skeletonParents),
          treeParents(arrays.treeParents), block(block), scene(scene) {}
    virtual ~CPhysEntityTreeObject() = default;
    CObject* GetScene() const { return scene; }

    std::int32_t treeType;
    std::int32_t nodeCount;
    std::int32_t groupCount;
    std::int32_t* nodeIds;
    std::int32_t* nodeAux;
    std::uint64_t* groupWords;
    PhysClusterNode* clusterNodes;
    PhysArticulationNode* articulationNodes;
    float* rootJoint;
    std::int32_t* skeletonParents;
    std::int32_t* treeParents;
    void* block; // owns every array above
    CObject* scene;
};

class CPhysEntityTreeObjectTypeInfo final : public CPhysKindTypeInfoBase {
public:
    CPhysEntityTreeObjectTypeInfo();
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

ResultWord RegisterPhysEntityTreeObjectType(CEngine* engine);

} // namespace wexo::impl_qhgl
