// Type infos of the framework's collision kinds: property tables, creation from parameter lists, the staged
// build of "BVH", release, read-back of placements and the registration of the kinds.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"
#include "engine/physics/collision_kinds/collision_placeable_object.h"

namespace wexo::impl_qhgl {

// One row of a kind's property table.
struct S_COLLISION_PROPERTY {
    const char* name;
    std::uint32_t typeCode;
};

inline constexpr std::uint32_t kPropU32 = 0x05000001u;
inline constexpr std::uint32_t kPropU32Array = 0x05000000u;
inline constexpr std::uint32_t kPropF32 = 0x08000001u;
inline constexpr std::uint32_t kPropF32x3 = 0x08000003u;
inline constexpr std::uint32_t kPropF32x4 = 0x08000004u;
inline constexpr std::uint32_t kPropF32Array = 0x08000000u;

// Shared behaviour of the ten collision kinds; each kind supplies its name, hash, parent, table and creation.
class CCollisionKindTypeInfoBase : public IObjectTypeInfo {
public:
    CCollisionKindTypeInfoBase(const char* name, std::uint32_t typeHash, std::uint32_t parentHash,
                               const S_COLLISION_PROPERTY* properties, std::uint32_t propertyCount)
        : m_name(name), m_typeHash(typeHash), m_parentHash(parentHash), m_properties(properties),
          m_propertyCount(propertyCount) {}
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_typeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? m_parentHash : 0u;
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    // Read-back of the current placement into a parameter list (only for the "Placeable" hash).
    bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t kindHash,
                          CParameterList* out) const override;
    bool ReadBackValues(CObject* object, std::uint32_t hash, CParameterList* list) const {
        return GetPropertyValue(nullptr, object, hash, list);
    }
    // True for the kind itself and every ancestor.
    bool IsKindOf(const CEngine* engine, std::uint32_t typeHash) const {
        return IsOrIsKindOf(this, engine, typeHash);
    }
    // The kind's parameter layout (the framework's slot 14); 0 for kinds without one.
    std::uint32_t EnumerateParameterLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                           std::uint32_t first) const {
        return EnumerateParameterBlockLayout(out, count, first);
    }

protected:
    // Kind-specific extras of release (before the engine object is detached).
    virtual void ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject* object,
                               CCollisionPlaceableObject* impl) const;
    // Kind-specific read-back; false at the first missing entry.
    virtual bool ReadBack(const CCollisionPlaceableObject* impl, CParameterList* list) const = 0;
    // Copies the values of the first `count` properties into `destinations` (defaults already there).
    void CopyValues(void* const* destinations, const std::uint32_t* sizes, std::uint32_t count,
                    const CParameterList* list) const;
    // Looks up array property `index` and copies it into a temporary engine block (freed by the caller).
    // Answers false when the array is present but fails `check`; *data stays null when it is absent.
    bool TakeArray(CEngine* engine, const CParameterList* list, std::uint32_t index,
                   bool (*check)(std::uint32_t), void** data, std::uint32_t* count) const;

private:
    const char* m_name;
    std::uint32_t m_typeHash;
    std::uint32_t m_parentHash;
    const S_COLLISION_PROPERTY* m_properties;
    std::uint32_t m_propertyCount;
};

#define QH_COLLISION_KIND_TYPE_INFO(ClassName)                                                               \
    class ClassName final : public CCollisionKindTypeInfoBase {                                              \
    public:                                                                                                  \
        ClassName();                                                                                         \
        ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,                         \
                          const CParameterList* list) override;                                              \
                                                                                                             \
    protected:                                                                                               \
        void ReleaseExtras(CWorkerContext* context, CEngine* engine, CObject* object,                        \
                           CCollisionPlaceableObject* impl) const override;                                  \
        bool ReadBack(const CCollisionPlaceableObject* impl, CParameterList* list) const override;           \
                                                                                                             \
    public:

QH_COLLISION_KIND_TYPE_INFO(CCollisionObjectTypeInfo)
};
QH_COLLISION_KIND_TYPE_INFO(CCollisionBoxObjectTypeInfo)
ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                             const CParameterList* list, std::uint64_t option) override;
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionSphereObjectTypeInfo)
ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                             const CParameterList* list, std::uint64_t option) override;
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionCapsuleObjectTypeInfo)
ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                             const CParameterList* list, std::uint64_t option) override;
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionBVHObjectTypeInfo)
ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                     bool* failed) override;
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionPrismObjectTypeInfo)
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionPointObjectTypeInfo)
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionLineObjectTypeInfo)
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionGhostObjectTypeInfo)
}
;
QH_COLLISION_KIND_TYPE_INFO(CCollisionVisualizerObjectTypeInfo)
void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
}
;

#undef QH_COLLISION_KIND_TYPE_INFO

// The engine collision object of a new implementation: created through the manager, placed, sized and
// given the group words; the local transform is stored whether or not it exists. With an owner the
// implementation keeps it and its user word records the owner; without one the caller owns it.
qhgl::CCollisionObject* AttachEngineObject(CCollisionPlaceableObject* impl, const qhgl::S_VECTOR4& scale,
                                           const qhgl::S_VECTOR4& position,
                                           const qhgl::S_QUATERNION& rotation, std::uint64_t owner);
// Takes the engine object out of a physics scene's world (under the scene's step lock) and drops it.
void DetachEngineObject(CCollisionPlaceableObject* impl, CWorkerContext* context, CEngine* engine);

// How a collision world's owning physics scene is reached: the owner framework object of a world (or null)
// and the step lock word of a scene object. Filled by the physics scene kind at start-up; without it no world
// counts as a scene's.
struct S_COLLISION_SCENE_HOOKS {
    CObject* (*getWorldOwner)(qhgl::CCollisionWorld* world) = nullptr;
    std::atomic<std::uint32_t>* (*getStepLock)(CObject* scene) = nullptr;
    void (*removeFromSceneWorld)(CObject* scene, qhgl::CCollisionObject* object) = nullptr;
};
void SetCollisionSceneHooks(const S_COLLISION_SCENE_HOOKS* hooks);

// Registrars of the ten collision kinds, in the application's order; each answers the framework's result.
ResultWord RegisterCollisionObjectType(CEngine* engine);
ResultWord RegisterCollisionBoxObjectType(CEngine* engine);
ResultWord RegisterCollisionSphereObjectType(CEngine* engine);
ResultWord RegisterCollisionCapsuleObjectType(CEngine* engine);
ResultWord RegisterCollisionBVHObjectType(CEngine* engine);
ResultWord RegisterCollisionPrismObjectType(CEngine* engine);
ResultWord RegisterCollisionPointObjectType(CEngine* engine);
ResultWord RegisterCollisionLineObjectType(CEngine* engine);
ResultWord RegisterCollisionGhostObjectType(CEngine* engine);
ResultWord RegisterCollisionVisualizerObjectType(CEngine* engine);
// All ten in order; stops at the first that fails.
ResultWord RegisterCollisionKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
