// Model host functions for rig-bin queries, queued property changes, render parts, mirror, occlusion and
// shadow-only settings, illusions, attachment, custom callbacks, the rig debug list and voices.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"
#include "engine/framework/result.h"
#include "engine/script/vm/cell.h"

namespace wexo {

class CEngine;
class CObject;
class CWorkerContext;

namespace impl_qhgl {

// The "Model" render object kind, which carries the rig bin.
constexpr std::uint32_t kModelRenderObjectKindHash = TypeHash("TypeInfo::Object::3D::Displayset::Model");
// The scene's rig debug-information object.
constexpr std::uint32_t kRigDebugInfoNameHash = TypeHash("AutomatonRigDebugInfo");
constexpr std::uint32_t kMaxQueuedProperties = 32;

// A rig bin: entries of 32-bit values or 16-byte vectors that a rig publishes, with a compatibility id.
struct S_RIG_BIN {
    std::uint32_t entryCount = 0;
    std::uint32_t compatibilityId = 0;
    const void* const* entries = nullptr;
};

// The illusion manager a camera carries.
class ISceneIllusionManager {
public:
    // The model's illusion id, or -1 when it is not registered.
    virtual std::int32_t GetIllusionId(CObject* model) = 0;
    virtual void Register(CObject* model, std::int32_t id) = 0;
    virtual void Unregister(CObject* model) = 0;
    virtual void Generate(std::int32_t id, const float* parameters) = 0;

protected:
    ~ISceneIllusionManager() = default;
};

// The rig debug list: typed value records, newest first, that print themselves.
class CRigDebugInfo {
public:
    explicit CRigDebugInfo(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CRigDebugInfo() { Clear(); }
    CRigDebugInfo(const CRigDebugInfo&) = delete;
    CRigDebugInfo& operator=(const CRigDebugInfo&) = delete;

    enum class E_KIND : std::uint8_t { BOOL, INT, FLOAT, VECTOR, MATRIX };
    // False when a record or its node cannot be allocated.
    bool Push(E_KIND kind, std::int32_t id, const float* values, std::int32_t integer);
    void Clear();
    // "AutomatonRigDebugInfo:\n" and every record.
    std::string Print() const;

private:
    struct S_RECORD;
    struct S_NODE {
        S_RECORD* record;
        S_NODE* next;
    };
    qhgl::IMemoryAllocator* m_allocator;
    S_NODE* m_head = nullptr;
};

} // namespace impl_qhgl

namespace placeable::model {

std::uint16_t GetRigBinBoolean(zop::CHostCallContext* context);
std::uint16_t GetRigBinInteger(zop::CHostCallContext* context);
std::uint16_t GetRigBinFloat(zop::CHostCallContext* context);
std::uint16_t IsRigBinCompatible(zop::CHostCallContext* context);
std::uint16_t GetRigBinBooleanArray(zop::CHostCallContext* context);
std::uint16_t GetRigBinIntegerArray(zop::CHostCallContext* context);
std::uint16_t GetRigBinFloatArray(zop::CHostCallContext* context);
std::uint16_t GetRigBinVector(zop::CHostCallContext* context);
// A vector array over the model pose's local transforms (bit 31 of its type word = the flag argument):
// writing there changes the joints' local transforms. 0 without a pose.
std::uint16_t Vector4ArrayWithLocalSRT(zop::CHostCallContext* context);
std::uint16_t EnqProperties(zop::CHostCallContext* context);
std::uint16_t EnqPropertiesWithMaterialGroupID(zop::CHostCallContext* context);
std::uint16_t EnqPropertiesWithAutomatonContexts(zop::CHostCallContext* context);
std::uint16_t SelectRenderParts(zop::CHostCallContext* context);
std::uint16_t SelectRenderPartsByHashArray(zop::CHostCallContext* context);
std::uint16_t ResetSelectRenderParts(zop::CHostCallContext* context);
std::uint16_t EnableHorizontalMirror(zop::CHostCallContext* context);
std::uint16_t SetObjectOcclusion(zop::CHostCallContext* context);
std::uint16_t SetRegisterOnlyShadow(zop::CHostCallContext* context);
std::uint16_t ParasiteTexture(zop::CHostCallContext* context);
std::uint16_t GenerateIllusion(zop::CHostCallContext* context);
std::uint16_t SetIllusionID(zop::CHostCallContext* context);
std::uint16_t Attach(zop::CHostCallContext* context);
std::uint16_t CExecuteCustomCallback(zop::CHostCallContext* context);
std::uint16_t RegisterBoolToDebugVisualizer(zop::CHostCallContext* context);
std::uint16_t RegisterIntToDebugVisualizer(zop::CHostCallContext* context);
std::uint16_t RegisterFloatToDebugVisualizer(zop::CHostCallContext* context);
std::uint16_t RegisterVectorToDebugVisualizer(zop::CHostCallContext* context);
std::uint16_t RegisterMatrixToDebugVisualizer(zop::CHostCallContext* context);
std::uint16_t PlayVoice(zop::CHostCallContext* context);
std::uint16_t StopVoice(zop::CHostCallContext* context);

} // namespace placeable::model

} // namespace wexo
