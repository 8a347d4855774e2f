// The controllers of one model object, built together from its model data: settings go to all of them,
// and they are updated or stepped for one model part per frame. Every set shares the cloth work buffer.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/cloth_controller.h"
#include "engine/physics/cloth/model_attachment.h"

namespace qhgl {

class IMemoryAllocator;
class CClothNodeController;
class CClothWorkBuffer;
struct S_CLOTH_NODE_PARAM;
struct S_CLOTH_CHAIN_PARAM;
class CClothChainController;
class CClothControllerC;
class CClothControllerD;
class CClothControllerE;
class CClothConstraintController;
class CClothStrand;
class CClothStrandGrid;
class CClothRefList;
struct S_CLOTH_DEBUG_DRAW_CONTEXT;

// The controller tables of a model's data, with its parts and collision groups. The descriptors of the
// third and fifth kinds, constraint cloths (and their short form) and strands are bytes that their
// creators read (sizes in cloth_kinds.h); a table without a creator installed is left out.
struct S_CLOTH_MODEL_DATA {
    S_CLOTH_MODEL_PARTS parts;
    u32 nodeClothCount;
    const S_CLOTH_NODE_PARAM* nodeCloths;
    u32 chainCount;
    const S_CLOTH_CHAIN_PARAM* chains;
    u32 thirdKindCount;
    u32 fifthKindCount;
    u32 constraintCount;
    u32 constraintShortCount;
    u32 strandCount;
    const u8* thirdKinds = nullptr;
    const u8* fifthKinds = nullptr;
    const u8* constraints = nullptr;
    const u8* constraintShorts = nullptr;
    const u8* strands = nullptr;
};

// The model object's state the set reads: its current part, model data, joint matrix array (world
// matrices, one per palette slot) and the linked second model's state.
struct S_CLOTH_MODEL_SOURCE {
    s32 partIndex;
    const S_CLOTH_MODEL_DATA* modelData;
    S_MATRIX* jointMatrices;
    const S_CLOTH_MODEL_SOURCE* second;
};

// Registration kind of a node cloth in a part's physics references.
inline constexpr u16 kClothPartRefNodeCloth = 1;

class CClothControllerSet {
public:
    // Builds every controller the model data describes. Null when there is nothing this build can
    // simulate, or when a controller cannot be built (nothing is left behind then). `extraColliders` is
    // the room reserved for colliders of other models; `registerParts` masks each node cloth out of the
    // parts whose physics references do not name it.
    static CClothControllerSet* Create(const S_CLOTH_MODEL_SOURCE* source,
                                       const IModelAttachment* modelObject, IMemoryAllocator* allocator,
                                       u32 extraColliders, bool locked, bool registerParts);
    // Releases every controller, drops the work-buffer use and frees the set. Null is ignored.
    static void Destroy(CClothControllerSet* set);

    // Releases the controllers from the last one down, skipping empty slots.
    void ReleaseControllers();
    // Stores the allocator; the shared work buffer takes it when it has none yet.
    void SetAllocator(IMemoryAllocator* allocator);
    // Reserves bytes of the work buffer for a controller of the set; counts the controller on success.
    bool RegisterWorkSpace(u32 bytes);
    // Moves the set to another work buffer (null: the shared one).
    void SetWorkBuffer(CClothWorkBuffer* buffer);

    // Builds one node cloth of the set's allocator over the model data (null when refused), with its groups
    // and its room for extra colliders; the caller stores it.
    CClothNodeController* CreateNodeController(const S_CLOTH_NODE_PARAM& param,
                                               const S_CLOTH_MODEL_PARTS* modelData,
                                               const IModelAttachment* modelObject,
                                               const S_CLOTH_MODEL_PARTS* secondModelData, u32 extraColliders,
                                               bool locked);
    // Builds one joint chain of the set's allocator over the model data (null when refused), with its
    // groups, its room for extra colliders and its part mask; the caller stores it.
    CClothChainController* CreateChainController(const S_CLOTH_CHAIN_PARAM& param,
                                                 const S_CLOTH_MODEL_PARTS* modelData,
                                                 const IModelAttachment* modelObject,
                                                 const S_CLOTH_MODEL_PARTS* secondModelData,
                                                 u32 extraColliders, bool locked);
    // Replace the controller at `index` (a reference is taken on the new one). False past the list.
    bool SetNodeController(u32 index, CClothNodeController* controller);
    bool SetChainController(u32 index, CClothChainController* controller);
    bool SetControllerC(u32 index, CClothControllerC* controller);
    bool SetControllerD(u32 index, CClothControllerD* controller);
    bool SetControllerE(u32 index, CClothControllerE* controller);
    bool SetConstraintController(u32 index, CClothConstraintController* controller);
    bool SetStrand(u32 index, CClothStrand* strand);

    // ---- settings for every controller ----
    void SetActive(bool active);
    void SetGroupCollidersEnabled(u32 groupId, bool enabled);
    void AddCollider(const S_CLOTH_SHAPE_RECORD* shape, const IModelAttachment* model);
    // `groups`: the collision groups of `model`'s data.
    void AddColliderGroup(const S_CLOTH_MODEL_PARTS* groups, const IModelAttachment* model, u32 groupId);
    void ClearColliders();
    void RemoveCollidersOfModel(const IModelAttachment* model);
    void RemoveColliderGroup(u32 groupId);
    void RemoveCollidersOfShape(const S_CLOTH_SHAPE_RECORD* shape);
    void SetSoftLimitEnabled(bool on);
    void SetNodeSpeedLimitEnabled(bool on);
    void SetTeleportTestEnabled(bool on);
    // Limits of the root's linear and angular acceleration (stored squared).
    void SetFailLimits(float linear, float angular);
    void SetSoftLimits(float linear, float angular);
    void SetNodeSpeedLimit(float x);
    void SetWind(const S_VECTOR4& wind);
    void SetForceCallback(ClothForceCallback callback, u64 userData);
    void SetBoundsEachStep(bool on);
    // Constraint cloths and strands: how often the force callback is asked.
    void SetForceCallbackMode(s32 mode);
    // Third kinds and constraint cloths swap their state buffers and store the frame word.
    void BeginFrame(u32 frameWord);
    void RequestReset();
    void Reanchor(float scale);
    void Reset(float scale);
    void ResetRoots();
    void RefreshSecondModelData();
    void ClearSecondModelData();

    // Updates every controller that takes part in the source's current part, without frame records.
    void UpdatePart(float dt);
    // Steps every controller that takes part in `part` through its published frame record.
    void StepPart(s32 part, float dt);
    // Publishes each controller's frame input for a later StepPart (main thread).
    void PublishFrameInput(s32 part);

    // Debug displays of the constraint cloths and strands (list position = display index).
    void CreateDebugDisplays();
    void WriteDebugDisplays(void* context);
    void DrawDebug(S_CLOTH_DEBUG_DRAW_CONTEXT* context);
    // A new strand grid spanning -100..100 on each axis with `resolution` cells per axis; false (and no
    // grid) when it cannot be made or set up.
    bool CreateStrandGrid(u32 resolution);

    u32 GetControllerCCount() const { return m_countC; }
    u32 GetControllerECount() const { return m_countE; }
    u32 GetConstraintControllerCount() const { return m_constraintCount; }
    u32 GetStrandCount() const { return m_strandCount; }
    CClothControllerC* GetControllerC(u32 index) const {
        return index < m_countC ? m_controllersC[index] : nullptr;
    }
    CClothStrand* GetStrand(u32 index) const { return index < m_strandCount ? m_strands[index] : nullptr; }
    CClothConstraintController* GetConstraintController(u32 index) const {
        return index < m_constraintCount ? m_constraintControllers[index] : nullptr;
    }
    CClothStrandGrid* GetStrandGrid() const { return m_strandGrid; }
    CClothRefList* GetSharedRefs() const { return m_sharedRefs; }

    u32 GetNodeControllerCount() const { return m_nodeCount; }
    u32 GetChainControllerCount() const { return m_chainCount; }
    CClothChainController* GetChainController(u32 index) const {
        return index < m_chainCount ? m_chainControllers[index] : nullptr;
    }
    CClothNodeController* GetNodeController(u32 index) const {
        return index < m_nodeCount ? m_nodeControllers[index] : nullptr;
    }
    s32 GetRegisteredCount() const { return m_registeredCount; }
    CClothWorkBuffer* GetWorkBuffer() const { return m_workBuffer; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    CClothControllerSet() = default;
    ~CClothControllerSet() = default;

    // Lists 1 to 6 (every controller); strands have their own walk.
    template <typename F> void ForEach(F&& f);
    template <typename F> void ForEachStrand(F&& f);
    // Lists 3 to 6 for `part`, with each controller's acquired frame record or none.
    void UpdateFurtherKinds(s32 part, float dt, bool withRecords);
    void SwitchFlag(u32 flag, bool on);
    // The chain's joints into the source's joint matrices through the palette slots of `part`.
    void WriteBackChain(const CClothChainController& chain, s32 part) const;
    static bool TakesPart(const CClothController& c, s32 part) {
        return (c.partMask & (1u << (static_cast<u32>(part) % 32u))) == 0;
    }

    IMemoryAllocator* m_allocator = nullptr;
    CClothWorkBuffer* m_workBuffer = nullptr;
    s32 m_registeredCount = 0;
    u32 m_nodeCount = 0;
    CClothNodeController** m_nodeControllers = nullptr;
    u32 m_chainCount = 0;
    CClothChainController** m_chainControllers = nullptr;
    const S_CLOTH_MODEL_SOURCE* m_source = nullptr;
    // Lists 3 to 7; lists 4 and 5 share one array sized for list 5 (list 4 stays empty in a built set).
    u32 m_countC = 0;
    CClothControllerC** m_controllersC = nullptr;
    u32 m_countD = 0;
    CClothControllerD** m_controllersD = nullptr;
    u32 m_countE = 0;
    CClothControllerE** m_controllersE = nullptr;
    u32 m_constraintCount = 0;
    CClothConstraintController** m_constraintControllers = nullptr;
    u32 m_strandCount = 0;
    CClothStrand** m_strands = nullptr;
    CClothStrandGrid* m_strandGrid = nullptr;
    CClothRefList* m_sharedRefs = nullptr;
};

} // namespace qhgl
