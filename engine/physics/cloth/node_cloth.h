// The node cloth controller: a sheet (or chain) of nodes in the root joint's frame, the first ones fixed,
// the rest moved at a fixed step rate under gravity, the root's inertia and drag, held to their rest
// lengths by chains along the row and column links and pushed out of capsule colliders.
#pragma once

#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/capsule_contact.h"
#include "engine/physics/cloth/cloth_controller.h"

namespace qhgl {

struct S_CLOTH_NODE_LINK {
    s32 rowPrev;
    s32 rowNext;
    s32 parent;
    s32 child;
    float rowRest;    // rest length to rowNext
    float columnRest; // rest length to child
};

// How a fixed node is skinned: its rest normal, up to four bone-palette joints and their weights.
struct S_CLOTH_NODE_SKIN {
    S_VECTOR4 normal;
    float weights[4];
    u32 jointCount;
    u8 joints[4];
    u8 reserved[8];
};
static_assert(sizeof(S_CLOTH_NODE_SKIN) == 48);

// One entry of a bone list: the bone (its inverse bind matrix), a joint of the second model read only when
// binding, and the joint whose world matrix moves the bone.
struct S_CLOTH_BONE_ENTRY {
    s32 bone;
    s32 secondJoint;
    s32 joint;
};

// The bone palette of a node cloth's skins, as the model data gives it: the entries and the inverse bind
// matrices their bones index.
struct S_CLOTH_BONE_LIST {
    u32 count;
    const S_CLOTH_BONE_ENTRY* entries;
    u32 inverseBindCount;
    const S_MATRIX* inverseBinds;
};

// The parameters of one node cloth as the model data gives them; outside data, checked by the build.
struct S_CLOTH_NODE_PARAM {
    u32 rootJoint;
    u32 nodeCount;
    u32 fixedCount; // nodes 0 to fixedCount - 1 follow the root
    u32 columnChainCount;
    u32 rowChainCount;
    float gravityScale;
    float airDrag;
    float surfaceDrag;
    float rowBend;    // stiffness of the bend springs along rows, times 4900 when built
    float columnBend; // the same along columns
    float maxStretch; // largest ratio of a chain link's length to its rest length
    float contactSlide;
    float rateBase;
    u16 rateSteps; // step rate = rateSteps x rateBase
    float settleTime;
    float settleStep;
    float chainStiffness;
    float windAttenuation;
    float gustStrength;             // strength of the wind's noise modulation; 0: uniform wind
    float gustScale;                // spatial scale of the noise field, times 0.01
    const S_VECTOR4* restPositions; // nodeCount
    const S_CLOTH_NODE_LINK* links; // nodeCount
    const s32* chainStarts;         // columnChainCount, then rowChainCount
    u32 groupCount;                 // collider groups of the model data this cloth collides with
    const s32* groups;              // groupCount indexes into the model data's group table
    float quadShear;                // stiffness of the quad springs, times 4900 when built
    u8 alignFixedEdges;             // non-zero: edge alignment springs at the fixed nodes
    const S_CLOTH_NODE_SKIN* skins; // fixedCount, or null (rest normals unknown: no alignment flip)
    const S_CLOTH_BONE_LIST* bones; // the bone list the skins index, or null: the fixed nodes follow the root
};

// Why a node cloth build was refused.
enum class EClothBuildError {
    None,
    NoNodes,
    FixedCountTooLarge,
    MissingArray,
    LinkOutOfRange,
    ChainStartOutOfRange,
    ChainLoop,
    BadRate,
    BadNumber, // a non-finite position, length or coefficient, or a negative length
    BadSkin,   // a skin naming a palette entry, bone or weight count outside its tables
    OutOfMemory,
};
const char* ClothBuildErrorText(EClothBuildError error);

// Holds a grid cell's two diagonals near the lengths its edges give them.
struct S_CLOTH_QUAD_SPRING {
    s16 origin;
    s16 side;
    s16 below;
    s16 opposite;
    float originWeight;
    float sideWeight;
    float belowWeight;
    float oppositeWeight;
    float k;
    float c;
};

// Turns the edge from a fixed node to its free neighbour so that the local surface follows the fixed
// node's normal.
struct S_CLOTH_ALIGN_SPRING {
    s16 fixed;
    s16 other;
    s16 edgeA;
    s16 edgeB;
    float k;
    float c;
};

// An upper bound on the springs, quads and alignments a node cloth builds from its parameters.
struct S_CLOTH_CONSTRAINT_COUNTS {
    u32 springs;
    u32 quads;
    u32 aligns;
};
S_CLOTH_CONSTRAINT_COUNTS CountConstraints(const S_CLOTH_NODE_PARAM& param);

// Pushes a and b apart until they are as far apart as the path through mid is long.
struct S_CLOTH_BEND_SPRING {
    s16 a;
    s16 b;
    s16 mid;
    float k; // stiffness
    float c; // damping
};

struct S_CLOTH_CHAIN_LINK {
    S_VECTOR4 direction;
    float stretch;
    float restLength;
    float bend;
    s32 node;
};

struct S_CLOTH_CHAIN {
    u32 chainFlags; // bit 0: first node fixed; bit 2: closed
    u32 firstLink;
    u32 linkCount;
};

// Moves the nodes of the chain along its link directions towards the rest lengths, weighted by `factor`;
// nodes below `fixedCount` do not move.
void ProjectChainPositions(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, S_VECTOR4* positions,
                           u32 fixedCount, float factor);
// The matching velocity correction along the link directions; closed chains are left alone.
void ProjectChainVelocities(const S_CLOTH_CHAIN& chain, const S_CLOTH_CHAIN_LINK* links,
                            S_VECTOR4* velocities, u32 fixedCount, float factor);
// Refreshes each link's direction, stretch and bend from the positions.
void UpdateChainLinks(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, const S_VECTOR4* positions);
// From the first link stretched past limit x rest length on, re-places each next node at rest length
// along the stored direction. True when a node moved.
bool LimitChainStretch(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, S_VECTOR4* positions,
                       float limit);

// The wind at a node whose normal is `normal`, modulated by a noise value in about -1 to 1: a node facing the
// wind feels the gusts more; the calm side of the noise is capped at strength 1.
S_VECTOR4 ApplyGust(const S_VECTOR4& wind, const S_VECTOR4& normal, float noise, float strength);

// The chain records of one direction: one chain per start node, walked along `child` (columns) or `rowNext`
// (rows) to a missing link or back to its start, with the rest length of each link. ChainLoop when a walk
// runs longer than the node count.
EClothBuildError BuildColumnChains(std::vector<S_CLOTH_CHAIN>* chains, std::vector<S_CLOTH_CHAIN_LINK>* links,
                                   u32 chainCount, u32 fixedCount, u32 nodeCount,
                                   const S_CLOTH_NODE_LINK* nodeLinks, const s32* starts);
EClothBuildError BuildRowChains(std::vector<S_CLOTH_CHAIN>* chains, std::vector<S_CLOTH_CHAIN_LINK>* links,
                                u32 chainCount, u32 fixedCount, u32 nodeCount,
                                const S_CLOTH_NODE_LINK* nodeLinks, const s32* starts);
// The box of the nodes grown to 1.1 times its size about its centre (corners with w 1); `outSize` may be
// null.
void CalcNodeBounds(const S_VECTOR4* positions, u32 count, S_VECTOR4* outMin, S_VECTOR4* outMax,
                    S_VECTOR4* outSize);

// The axis-aligned box of the box (min, max) carried by `m` (its eight corners; w 1).
void TransformBounds(const S_VECTOR4& min, const S_VECTOR4& max, const S_MATRIX& m, S_VECTOR4* outMin,
                     S_VECTOR4* outMax);

class CClothNodeController final : public CClothController {
public:
    // Null with `error` set when the parameters do not hold together or memory ran out.
    static CClothNodeController* Create(const S_CLOTH_NODE_PARAM& param, IMemoryAllocator* allocator,
                                        const IModelAttachment* modelObject, bool locked,
                                        EClothBuildError* error);

    // The per-frame entry: whole steps at the step rate, a reset when asked or after a teleport.
    void Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput);

    u32 GetNodeCount() const { return m_nodeCount; }
    u32 GetBendSpringCount() const { return static_cast<u32>(m_springs.size()); }
    const S_CLOTH_BEND_SPRING* GetBendSprings() const { return m_springs.data(); }
    u32 GetQuadSpringCount() const { return static_cast<u32>(m_quads.size()); }
    const S_CLOTH_QUAD_SPRING* GetQuadSprings() const { return m_quads.data(); }
    u32 GetAlignSpringCount() const { return static_cast<u32>(m_aligns.size()); }
    const S_CLOTH_ALIGN_SPRING* GetAlignSprings() const { return m_aligns.data(); }
    const S_VECTOR4* GetPositions() const { return m_current.data(); }
    const S_VECTOR4* GetVelocities() const { return m_velocities.data(); }
    // Times the controller fell back to its rest pose because a step produced a non-finite value.
    u32 GetNonFiniteResets() const { return m_nonFiniteResets; }

    // The bounds box in the root's frame, or carried into the world by the root matrix (the corners of the
    // turned box's enclosing box).
    void GetBounds(S_VECTOR4* outMin, S_VECTOR4* outMax, bool toWorld) const;

    static constexpr u32 kMaxCurve = 128;
    // Copies the stiffness curve over the rows; more than 128 values are cut to 128, none keeps the curve.
    void SetStiffnessCurve(const float* values, u32 count);
    // The stiffness factor of a node d levels deep (counting itself along its parents; 0 for a negative
    // index): stiffnessScale times the curve at (curveCount - 1) d / (rows - 1), the last value from
    // rows - 1 levels on; stiffnessScale alone with fewer than two rows.
    float NodeStiffnessFactor(s32 node) const;

    float airDrag = 0.0f;
    float surfaceDrag = 0.0f;
    float contactSlide = 0.0f;
    float stretchLimit = 0.0f;
    float chainStiffness = 1.0f;
    float windAttenuation = 0.0f;
    float gustStrength = 0.0f;
    float gustScale = 0.0f;
    // Above 0: springs and the external and inertial accelerations are scaled per node by the curve.
    float stiffnessScale = 0.0f;
    u32 curveCount = 2;
    float curve[kMaxCurve] = {0.0f, 1.0f};

private:
    CClothNodeController(IMemoryAllocator* allocator, const IModelAttachment* modelObject, u32 rootJoint,
                         bool locked);

    EClothBuildError Build(const S_CLOTH_NODE_PARAM& param);
    void SkinFixedNodes(float dt, const S_CLOTH_FRAME_INPUT* frameInput);
    // Positions and normals of the fixed nodes in the root's frame through the bone palette, the joints read
    // from the frame record's arrays where it has them; false (nothing written) without skins, a bone list
    // or a source of joint matrices.
    bool SkinFixedNodes(S_VECTOR4* outPositions, S_VECTOR4* outNormals,
                        const S_CLOTH_FRAME_INPUT* frameInput);
    void CalcFreeNodeNormals();
    void InitBendSpring(s32 a, s32 b, s32 mid, float stiffness);
    void AddQuadSpring(s32 i, float stiffness);
    void InitQuadSpring(s32 origin, s32 side, s32 below, s32 opposite, float stiffness);
    void AddAlignSpring(s32 j, s32 edgeA, s32 edgeB, s32 otherA, s32 otherB, float stiffness);
    void ApplySprings();
    u32 PrepareColliders(float duration, u32 steps, const S_CLOTH_FRAME_INPUT* frameInput);
    // One collider phase over the free nodes: contacts cleared, records advanced, capsules tested.
    void CollideNodes(u32 colliders);
    // At a reset: each enabled record advances to the current pose. Only kinds with a push-out test move
    // nodes, and the capsule (the one kind with a contact test here) has none: its contact takes them out.
    void PushNodesOutOfColliders(u32 colliders);
    void ApplyScaledExternalForces();
    void PredictPositions(float h);
    void CommitPositions(float invH);
    void StepFixedRate(const S_CLOTH_FRAME_INPUT* frameInput, float dt);
    void StepOnce(const S_CLOTH_FRAME_INPUT* frameInput, float dt);
    void Step(const S_CLOTH_INERTIA& inertia, float h, float invH, bool full, u32 colliders);
    void Reset(const S_CLOTH_FRAME_INPUT* frameInput, bool fromRequest, float dt);
    void PlaceAtRest();
    bool StateIsFinite() const;

    u32 m_nodeCount = 0;
    u32 m_fixedCount = 0;
    std::vector<S_VECTOR4> m_rest;
    std::vector<S_VECTOR4> m_current;
    std::vector<S_VECTOR4> m_velocities; // also the predicted positions within a step
    std::vector<S_VECTOR4> m_forces;
    std::vector<S_VECTOR4> m_normals;
    std::vector<S_CLOTH_NODE_LINK> m_linkRecords;
    std::vector<S_CLOTH_CHAIN> m_chains;
    std::vector<S_CLOTH_BEND_SPRING> m_springs;
    std::vector<S_CLOTH_QUAD_SPRING> m_quads;
    std::vector<S_CLOTH_ALIGN_SPRING> m_aligns;
    std::vector<S_VECTOR4> m_restNormals; // the fixed nodes' rest normals (zero without skins)
    std::vector<S_CLOTH_NODE_SKIN> m_skins;
    std::vector<S_CLOTH_BONE_ENTRY> m_boneEntries;
    std::vector<S_MATRIX> m_inverseBinds;
    std::vector<S_MATRIX> m_palette;
    std::vector<S_VECTOR4> m_skinned;
    std::vector<S_CLOTH_CHAIN_LINK> m_links;
    std::vector<S_CLOTH_COLLIDER_STEP> m_colliderSteps;
    std::vector<S_CLOTH_CONTACT> m_contacts;
    u32 m_nonFiniteResets = 0;
    u32 m_rowChainCount = 0;
    S_VECTOR4 m_boundsMin{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 m_boundsMax{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace qhgl
