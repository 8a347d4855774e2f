// Type infos of the framework's physics kinds: property tables and parameter layouts, creation from
// parameter lists, the staged build of "PhysData", release, read-back and registration; the runner of the
// scene commands that build rigid bodies and joints.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/type_info.h"
#include "engine/physics/collision_kinds/collision_kind_hashes.h"

namespace wexo::impl_qhgl {

class CPhysSceneObject;

inline constexpr std::uint32_t kPhysicsCategoryHash = TypeHash("TypeInfo::Object::Physics");
inline constexpr std::uint32_t kPhysActionCategoryHash = TypeHash("TypeInfo::Object::Physics::Action");
inline constexpr std::uint32_t kPhysEntityUnitCategoryHash =
    TypeHash("TypeInfo::Object::Physics::EntityUnit");
inline constexpr std::uint32_t kPhysConstraintCategoryHash =
    TypeHash("TypeInfo::Object::Physics::Constraint");
inline constexpr std::uint32_t kPhysSceneParamTypeHash = TypeHash("TypeInfo::Object::Physics::SceneParam");
inline constexpr std::uint32_t kPhysDataTypeHash = TypeHash("TypeInfo::Object::Physics::PhysData");
inline constexpr std::uint32_t kPhysEntityTreeTypeHash =
    TypeHash("TypeInfo::Object::Physics::Action::EntityTree");
inline constexpr std::uint32_t kPhysBoxTypeHash = TypeHash("TypeInfo::Object::Physics::EntityUnit::Box");
inline constexpr std::uint32_t kPhysSphereTypeHash =
    TypeHash("TypeInfo::Object::Physics::EntityUnit::Sphere");
inline constexpr std::uint32_t kPhysHingeJointTypeHash =
    TypeHash("TypeInfo::Object::Physics::Constraint::HingeJoint");
inline constexpr std::uint32_t kPhysRagdollBallJointTypeHash =
    TypeHash("TypeInfo::Object::Physics::Constraint::RagdollBallJoint");
inline constexpr std::uint32_t kPhysRagdollHingeJointTypeHash =
    TypeHash("TypeInfo::Object::Physics::Constraint::RagdollHingeJoint");
inline constexpr std::uint32_t kPhysSimpleImpulseTypeHash =
    TypeHash("TypeInfo::Object::Physics::Action::SimpleImpulse");
inline constexpr std::uint32_t kPhysPlaceableImpulseTypeHash =
    TypeHash("TypeInfo::Object::Physics::PlaceableImpulse");

static_assert(kPhysicsCategoryHash == 0x4aaa9100u);
static_assert(kPhysActionCategoryHash == 0xbfe9252au);
static_assert(kPhysEntityUnitCategoryHash == 0xc48ecc39u);
static_assert(kPhysConstraintCategoryHash == 0x8a5f23e3u);
static_assert(kPhysSceneParamTypeHash == 0xa1b9fc1fu);
static_assert(kPhysDataTypeHash == 0x51b70084u);
static_assert(kPhysEntityTreeTypeHash == 0xbc8af7c9u);
static_assert(kPhysBoxTypeHash == 0xf8686ca4u);
static_assert(kPhysSphereTypeHash == 0xf160a06cu);
static_assert(kPhysHingeJointTypeHash == 0xe638b344u);
static_assert(kPhysRagdollBallJointTypeHash == 0x9234005bu);
static_assert(kPhysRagdollHingeJointTypeHash == 0xb5066425u);
static_assert(kPhysSimpleImpulseTypeHash == 0xbdc8cfedu);
static_assert(kPhysPlaceableImpulseTypeHash == 0x53b43eccu);

// One row of a physics kind's property table or parameter layout (offset: into the implementation object).
struct S_PHYS_PROPERTY {
    const char* name;
    std::uint32_t typeCode;
    std::uint64_t offset = 0;
};

// The "PhysData" record.
struct alignas(16) CPhysDataObject {
    void* resourceData = nullptr;
    CObject* bankObject = nullptr;
    qhgl::S_VECTOR4 modelOffset{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 inertia{};
    float mass = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    std::uint32_t flags = 0; // bit 0 kinematic, bit 1 object space, bit 2 ignore force stability
    std::int32_t motionBoneId = -1;
    std::uint32_t progId = 0;
};

// Why the values of a rigid-body or joint placeable are refused: they come from a stage's properties.
enum class EPhysKindValueError {
    None,
    BadNumber,   // a non-finite value
    BadSize,     // a size or radius that is not positive
    BadMaterial, // a negative mass or inertia
};
const char* DescribePhysKindValueError(EPhysKindValueError error);
// The check of a body's values (sphere: the radius in size[0] alone).
EPhysKindValueError CheckBodyValues(const float size[3], bool sphere, const float* floats,
                                    std::uint32_t count, float mass, const float inertia[3]);

// The framework's physics settings that replace a "Scene"'s property values when they are 1 or more (0:
// keep the property). Filled by whoever reads the program's configuration; all 0 by default.
struct S_PHYS_SETTINGS {
    std::uint32_t maxDynamicEntityCount = 0;
    std::uint32_t maxKinematicEntityCount = 0;
    std::uint32_t maxJointCount = 0;
    std::uint32_t maxThreadCount = 0;
    std::uint32_t fluids = 0; // non-zero: every scene carries a particle-fluid scene
};
void SetPhysSettings(const S_PHYS_SETTINGS& settings);
S_PHYS_SETTINGS GetPhysSettings();

// Shared behaviour of the physics kinds; each kind supplies its name, hash, parents, table and creation.
class CPhysKindTypeInfoBase : public IObjectTypeInfo {
public:
    CPhysKindTypeInfoBase(const char* name, std::uint32_t typeHash, std::uint32_t parent0,
                          std::uint32_t parent1, const S_PHYS_PROPERTY* properties,
                          std::uint32_t propertyCount)
        : m_name(name), m_typeHash(typeHash), m_parents{parent0, parent1}, m_properties(properties),
          m_propertyCount(propertyCount) {}
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_typeHash; }
    std::uint32_t GetParentCount() const override { return m_parents[1] != 0 ? 2u : 1u; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index < GetParentCount() ? m_parents[index] : 0u;
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t hash,
                          CParameterList* out) const override;
    ResultWord ReadBackValues(CObject* object, std::uint32_t hash, CParameterList* list) const {
        return MakeResult(GetPropertyValue(nullptr, object, hash, list));
    }
    bool IsKindOf(const CEngine* engine, std::uint32_t typeHash) const {
        return IsOrIsKindOf(this, engine, typeHash);
    }
    // The kind's parameter layout (the framework's slot 14); 0 for kinds without one.
    std::uint32_t EnumerateParameterLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                           std::uint32_t first) const {
        return EnumerateParameterBlockLayout(out, count, first);
    }

protected:
    // Copies the values of the first `count` properties into `destinations` (defaults already there).
    void CopyValues(void* const* destinations, const std::uint32_t* sizes, std::uint32_t count,
                    const CParameterList* list) const;

private:
    const char* m_name;
    std::uint32_t m_typeHash;
    std::uint32_t m_parents[2];
    const S_PHYS_PROPERTY* m_properties;
    std::uint32_t m_propertyCount;
};

#define QH_PHYS_KIND_TYPE_INFO(ClassName)                                                                    \
    class ClassName final : public CPhysKindTypeInfoBase {                                                   \
    public:                                                                                                  \
        ClassName();                                                                                         \
        ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,                         \
                          const CParameterList* list) override;                                              \
        void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;

QH_PHYS_KIND_TYPE_INFO(CPhysSceneObjectTypeInfo)
// Worker i's processor, for indexes 0 to 5; answers processor - 1.
std::int32_t SetWorkerProcessor(std::uint32_t index, std::uint32_t processor);
// The worker count, for 1 to 6; answers count - 1.
std::int32_t SetWorkerCount(std::uint32_t count);
std::uint32_t workerPriority = 3;
std::uint32_t workerProcessors[6] = {0, 2, 4, 1, 3, 5};
std::uint32_t workerCount = 6;
};
QH_PHYS_KIND_TYPE_INFO(CPhysSceneParamObjectTypeInfo)
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t hash,
                      CParameterList* out) const override;
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysDataObjectTypeInfo)
ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                     bool* failed) override;
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysBoxObjectTypeInfo)
ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                             const CParameterList* list, std::uint64_t option) override;
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t hash,
                      CParameterList* out) const override;
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysSphereObjectTypeInfo)
ResultWord CreateWithOptions(CWorkerContext* context, CEngine* engine, CObject* object,
                             const CParameterList* list, std::uint64_t option) override;
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t hash,
                      CParameterList* out) const override;
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysHingeJointObjectTypeInfo)
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysRagdollBallJointObjectTypeInfo)
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysRagdollHingeJointObjectTypeInfo)
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysSimpleImpulseObjectTypeInfo)
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t hash,
                      CParameterList* out) const override;
}
;
QH_PHYS_KIND_TYPE_INFO(CPhysPlaceableImpulseObjectTypeInfo)
std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                            std::uint32_t first) const override;
}
;

#undef QH_PHYS_KIND_TYPE_INFO

// The framework object's "Scene" payload, or null when the object is not a built scene.
CPhysSceneObject* GetPhysSceneObject(CObject* sceneObject);
// The runner of the scene commands that build rigid bodies (kind 4) and joints (kind 8): each command
// carries the framework object and one weak reference on it, given back when the command completes.
bool RunPhysKindCommand(CPhysSceneObject* scene, CEngine* engine, std::uint32_t kind, void* pointer);

// Registrars, in the application's order; each answers the framework's result. "HingeJoint" has none: its
// type info exists but the application never registers it.
ResultWord RegisterPhysSceneParamObjectType(CEngine* engine);
ResultWord RegisterPhysSceneObjectType(CEngine* engine);
ResultWord RegisterPhysPlaceableImpulseObjectType(CEngine* engine);
ResultWord RegisterPhysSimpleImpulseObjectType(CEngine* engine);
ResultWord RegisterPhysBoxObjectType(CEngine* engine);
ResultWord RegisterPhysSphereObjectType(CEngine* engine);
ResultWord RegisterPhysRagdollHingeJointObjectType(CEngine* engine);
ResultWord RegisterPhysRagdollBallJointObjectType(CEngine* engine);
ResultWord RegisterPhysDataObjectType(CEngine* engine);
// The type info itself (tests and the entity-tree creation name it).
CPhysHingeJointObjectTypeInfo& GetPhysHingeJointObjectTypeInfo();

} // namespace wexo::impl_qhgl
