// The "DestructionModel" kind: the display set of a model that breaks into pieces. Its extended model data
// holds every piece's entries, its physics data one body per piece; the payload also carries the state the
// model placeable sets while the model breaks (display flags, surface and volume-mapping parameters, the
// reference box and the draw entries retired by the fracture runtime).
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"
#include "engine/gfx/renderobject/fragment_physics.h"

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

class IModelDataExView;
class IFragmentSourceView;
struct S_FRAGMENT_CONNECTION;
class IPhysicsDataView;

inline constexpr std::uint32_t kDestructionModelTypeHash = 0x3EDE08EFu;

// Bits of CDestructionModelDisplayset::m_displayFlags set by the kind itself.
enum : std::uint32_t {
    kDestructionCoeffs = 0x1,
    kDestructionDissolve = 0x20000,
};

class CDestructionModelDisplayset final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    // The box of every piece's collision is not known to the display set; it answers a unit box at the
    // origin so that callers always see definite values.
    bool GetLocalBounds(float minimum[4], float maximum[4]) const override;

    // The built shader bind table instance (reference-list position 0), or null while it is not ready.
    static void* GetModelData(CEngine* engine, const CObject* object);
    void* GetBuiltModelData(CEngine* engine, const CObject* object) const override {
        return GetModelData(engine, object);
    }

    // Operations the model placeable forwards while it is active.
    void SetDisplayFlag5(bool on) { SetFlag(0x20, on); }
    void SetDisplayFlag6(bool on) { SetFlag(0x40, on); }
    // Mode 0 writes bits 2 and 14 from a and b; mode 1 reads them into a and b; other modes do nothing.
    void AccessDisplayFlags2And14(std::uint32_t mode, bool* a, bool* b);
    void SetDisplayFlags11And16(bool first, bool second);
    void SetSurfaceParameters(bool b1, bool b12, bool b13, bool b15, std::int32_t index,
                              const float colour[3], const float vector[4], float factor);
    void SetVolumeMapping(bool on, const float offset[3], const float scale[3], const float extra[3],
                          const float base[4]);
    // The mapping that spans the fragments' shape corners with the reference box, widened by 3 % about
    // the fragments' centre and scaled by 1.01; `extra` is always 0.
    void ComputeVolumeMapping(float offset[3], float scale[3], float extra[3]) const;
    // Reads the reference box from the named object's instance (its first two vectors), building the
    // object on the calling thread; the failed build's result when it fails.
    ResultWord SetReferenceBoxObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash);
    // Once per frame: releases the retired entries once they are three frames old.
    void AgeRetiredDrawEntries(CEngine* engine, CWorkerContext* context);
    // Hands draw entries to the retirement queue (the previously retired ones are released first).
    void RetireDrawEntries(CEngine* engine, CWorkerContext* context, SDrawItem* entries, std::uint32_t count);

    // ---- fragments and connections ----
    // The current lists: the own connection list (display flag 0x80), else the runtime lists (0x10), else
    // the model data's.
    std::uint32_t GetFragmentCount() const;
    std::uint32_t GetConnectionCount() const;
    const S_FRAGMENT_CONNECTION* GetConnections() const;
    // Own-list editing; an index out of range, an existing pair or a failed allocation changes nothing.
    void AddConnection(CEngine* engine, std::int32_t fragmentA, std::int32_t fragmentB);
    void RemoveConnection(CEngine* engine, std::int32_t index);
    std::uint32_t ClearOwnConnections(CEngine* engine);
    // Parameter 0 scales the scalar at byte 112, 1 the three floats at 96; 2 and 3 set those at 116 and 120.
    void ScaleFragmentParameters(std::uint32_t parameter, float value);
    bool GetFragmentRecord(std::uint32_t fragment, std::uint32_t* numberA, std::uint32_t* numberB,
                           float six[6], bool* flag, float* scalar) const;
    bool GetConnectionRecord(std::uint32_t connection, std::uint32_t* word0, std::uint32_t* fragmentA,
                             std::uint32_t* fragmentB, bool* enabled, std::int32_t* group) const;
    // Three bytes, seven floats and a word of the physics data's settings record, in the order the setter
    // takes them.
    bool GetDestructionSettings(std::uint8_t bytes[3], float floats[7], std::uint32_t* word) const;
    bool GetFragmentFlagTable(std::uint32_t fragment, std::uint32_t* bit) const;
    std::uint32_t GetDestructionEntryCount(std::uint32_t group) const;

    void SetFragmentTimes(float a, float b, float c, float d);
    void SetFragmentRecord(std::uint32_t fragment, const float six[6], float scalar, std::uint8_t flag);
    void SetConnectionRecord(std::uint32_t connection, bool enabled, std::uint8_t group);
    void SetDestructionSettings(const std::uint32_t* word, const std::uint8_t bytes[3],
                                const float floats[7]);
    void SetFragmentFlagBit2(std::uint32_t fragment, std::uint32_t on);
    void SetDestructionFlag8(bool on, std::uint32_t value);
    void SetDestructionScalar(float value) { m_destructionScalar = value; }

    // ---- live physics (the world object's instance is the physics world) ----
    // Replaces the connections with the pairs of fragments that come within `margin` of each other (and,
    // through the neighbour query, each fragment's nearest neighbour when none does).
    void AutoConnect(CEngine* engine, float margin);
    // Removes connection `index`'s joint and optionally pushes its two bodies apart; nothing when the
    // record does not match `group` (-1: any) or the world cannot be locked.
    void BreakConnection(CFragmentPhysicsInstance& instance, std::uint32_t index, bool push,
                         std::int32_t group) const;
    // One body per fragment and one joint per connection in the world, placed at `position` and `rotation`
    // with the largest component of `scale`. The caller holds the world's lock. Null when a shape is
    // missing or a body cannot be made (no body is left in the world).
    CFragmentPhysicsInstance* InstantiatePhysics(CEngine* engine, CObject* worldObject,
                                                 const float position[4], const float rotation[4],
                                                 const float scale[4], bool setUpWorld, CObject* sourceObject,
                                                 bool joinAll);
    // Releases `old` and builds the set anew from the model data's connections; null for a null `old`.
    CFragmentPhysicsInstance* RebuildPhysics(CWorkerContext* context, CFragmentPhysicsInstance* old,
                                             CEngine* engine, const float position[4],
                                             const float rotation[4]);

    // Motion cache: per frame, every fragment's position and orientation.
    void AllocateMotionCache(CEngine* engine, std::uint32_t lastFrame, std::uint32_t baseFrame,
                             const float position[4], const float rotation[4]);
    void FreeMotionCache(CEngine* engine);
    bool IsFrameCached(std::uint32_t slot) const;
    // Stores every body's position and orientation at the frame's slot (once per slot).
    void CacheFragmentFrame(const CFragmentPhysicsInstance& instance, std::uint32_t frame);
    // A fragment's place: its body's less its rotated, scaled offset, or without bodies its rest placement
    // moved by the base placement.
    void GetFragmentTransform(const CFragmentPhysicsInstance* instance, std::uint32_t fragment,
                              float position[4], float orientation[4], const float basePosition[4],
                              const float baseRotation[4], float scale) const;
    static float GetFragmentBodyScale(const CFragmentPhysicsInstance& instance, std::uint32_t fragment);
    static float* CopyFragmentBodyParameters(CFragmentPhysicsInstance& instance, std::uint32_t fragment);

    std::uint32_t m_displayFlags = 0;
    void* m_modelDataEx = nullptr;
    void* m_physicsData = nullptr;
    void* m_collisionDataEx = nullptr;
    void* m_shaderBindTable = nullptr;
    IModelDataExView* m_modelView = nullptr;
    std::uint8_t* m_bodyVisible = nullptr;
    std::uint32_t m_bodyCount = 0;
    CObject* m_textures = nullptr;
    CObject** m_bindSlotObjects = nullptr;
    std::uint32_t m_bindSlotCount = 0;
    SDrawItem* m_drawEntries = nullptr;
    std::uint32_t* m_entryBody = nullptr;
    std::uint32_t m_reservedEntries = 0;
    std::uint32_t m_groupCount0 = 0;
    std::uint32_t m_groupCount1 = 0;
    std::uint32_t m_groupCount2 = 0;
    void* m_block = nullptr;
    bool m_bindingsBuilt = false;

    // Surface, mapping and reference-box parameters.
    float m_surfaceColour[4] = {};
    float m_surfaceVector[4] = {};
    float m_surfaceScalar = 0.0f;
    float m_surfaceFactor = 0.0f;
    std::int32_t m_surfaceIndex = 0;
    std::uint32_t m_referenceObjectHash = 0;
    float m_referenceMax[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_referenceMin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_mappingExtra[4] = {};
    float m_mappingScale[4] = {};
    float m_mappingOffset[4] = {};

    // Entries the fracture runtime no longer draws, kept until no frame in flight can read them.
    SDrawItem* m_retiredEntries = nullptr;
    std::uint32_t m_retiredCount = 0;
    std::uint32_t m_retiredAge = 0;

    CObject* m_bankObject = nullptr;
    std::uint32_t m_progId = 0;

    IFragmentSourceView* m_fragments = nullptr;
    S_FRAGMENT_CONNECTION* m_ownConnections = nullptr;
    std::uint32_t m_ownConnectionCount = 0;
    // Handed over by the model placeable: 224-byte fragment records, connections and a flag byte each.
    std::uint8_t* m_runtimeFragments = nullptr;
    std::uint32_t m_runtimeFragmentCount = 0;
    S_FRAGMENT_CONNECTION* m_runtimeConnections = nullptr;
    std::uint32_t m_runtimeConnectionCount = 0;
    std::uint8_t* m_runtimeFlags = nullptr;
    std::uint32_t m_destructionValue = 0;
    float m_destructionScalar = 1.0f;

    // Identity word each fragment body carries, and the blast the physics set-up applies (display bit 13).
    std::uint32_t m_identity = 0;
    S_BLAST m_blast{};

    void* m_motionCache = nullptr;
    std::uint32_t m_motionFrameCount = 0;
    std::uint32_t m_motionBaseFrame = 0;
    float* m_motionPositions = nullptr;    // frames x fragments, four floats each
    float* m_motionOrientations = nullptr; // frames x fragments quaternions
    std::uint8_t* m_motionCached = nullptr;

private:
    void SetFlag(std::uint32_t bit, bool on) {
        m_displayFlags = on ? m_displayFlags | bit : m_displayFlags & ~bit;
    }
    void ReleaseRetired(CEngine* engine, CWorkerContext* context);
};

// Registers "DestructionModel".
ResultWord RegisterDestructionModelKind(CEngine* engine);

} // namespace wexo::impl_qhgl
