// The collision placeable: a framework placeable carrying one engine collision object, its local
// transform under an optional fixed parent attachment, its group words and behaviour references.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision_kinds/collision_debug_drawer.h"
#include "engine/physics/figure/frustum.h"

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

// Fixed parent transform {kind, index, scale, rotation, translation}. Only kind -1 (a fixed transform) is
// used.
class CSecondaryAttachment {
public:
    CSecondaryAttachment() = default;
    CSecondaryAttachment(std::int32_t kind, std::int32_t index, const qhgl::S_VECTOR4* sqt);
    virtual ~CSecondaryAttachment() = default;

    std::int32_t m_kind = -1;
    std::int32_t m_index = 0;
    qhgl::S_VECTOR4 m_scale{1.0f, 1.0f, 1.0f, 0.0f};
    qhgl::S_QUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 m_translation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Placeable base of the framework's 3D kinds as far as the collision kinds use it: the transform and
// drawing interface every placeable answers. Defaults answer "nothing".
class CPlaceableObjectBase {
public:
    virtual ~CPlaceableObjectBase() = default;
    virtual bool Draw(CEngine*, ICollisionDebugDrawer*) { return false; }
    virtual void DrawBoundingFigure(CEngine*, ICollisionDebugDrawer*, std::uint32_t) {}
    virtual void DrawShapeFigure(CEngine*, ICollisionDebugDrawer*, std::uint32_t) {}
    virtual bool GetLocalBounds(CEngine*, qhgl::S_VECTOR4*, qhgl::S_VECTOR4*) { return false; }
};

// Result of PickControlPoint.
struct S_CONTROL_PICK {
    std::uint32_t flags = 0; // bit 0 box corner, bit 3 point, bit 5 segment or edge
    std::uint32_t id = 0;
    qhgl::S_VECTOR4 hitPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

class CCollisionPlaceableObject : public CPlaceableObjectBase {
public:
    CCollisionPlaceableObject(CObject* pairBehavior, CObject* contactBehavior, CObject* eventBehavior,
                              std::uint32_t groupId, std::uint32_t ignoreGroupId);
    ~CCollisionPlaceableObject() override = default;

    // --- attachment ---
    bool SetAttachment(CEngine* engine, std::int32_t kind, std::int32_t index, const qhgl::S_VECTOR4* sqt);
    bool ClearAttachment(CEngine* engine);
    // Destroys and frees the attachment (release path).
    void FreeAttachment(CEngine* engine);

    // --- transform ---
    qhgl::S_VECTOR4 GetWorldPosition() const;
    qhgl::S_QUATERNION GetWorldQuaternion() const;
    qhgl::S_VECTOR4 GetWorldScale() const;
    void SetWorldPosition(const qhgl::S_VECTOR4& p);
    void SetWorldQuaternion(const qhgl::S_QUATERNION& q);
    virtual void SetWorldScale(const qhgl::S_VECTOR4& s);
    void SetLocalPosition(const qhgl::S_VECTOR4& p);
    void SetLocalQuaternion(const qhgl::S_QUATERNION& q);
    void SetLocalScale(const qhgl::S_VECTOR4& s);
    qhgl::S_VECTOR4 GetLocalPosition() const;
    qhgl::S_QUATERNION GetLocalQuaternion() const { return m_localRotation; }
    qhgl::S_VECTOR4 GetLocalScale() const;
    qhgl::S_VECTOR4 GetAttachmentTranslation() const;
    qhgl::S_QUATERNION GetAttachmentRotation() const;
    qhgl::S_VECTOR4 GetAttachmentScale() const;
    void AddWorldPosition(const qhgl::S_VECTOR4& delta);
    void AddWorldRotation(const qhgl::S_QUATERNION& q);

    // --- queries (kind "Collision": nothing) ---
    bool GetLocalBounds(CEngine* engine, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) override;
    virtual bool IsHitRay(CEngine* engine, qhgl::S_VECTOR4* hitPoint, qhgl::S_VECTOR4* hitNormal,
                          const qhgl::S_RAY& ray);
    virtual bool IsInFrustum(CEngine* engine, const qhgl::S_FRUSTUM& frustum);
    virtual bool PickControlPoint(S_CONTROL_PICK* out, CEngine* engine, const qhgl::S_RAY& ray,
                                  std::uint32_t mode, float pickDiameter);
    virtual bool AddEditOffset(const qhgl::S_VECTOR4& worldDelta);

    // --- drawing ---
    bool Draw(CEngine* engine, ICollisionDebugDrawer* drawer) override;
    void GetDebugColour(std::uint32_t* colour) const;

    // --- engine object ---
    // Creates this kind's engine object (the creation reference is the one `engineObject` holds); none for
    // the plain "Collision" kind.
    virtual qhgl::CCollisionObject* CreateEngineObject(qhgl::CCollisionObjectManager* manager,
                                                       const qhgl::S_VECTOR4& position,
                                                       const qhgl::S_QUATERNION& rotation);
    // Re-applies the absolute transform and group words; clears the pair and contact flags.
    void SyncEngineObject(CEngine* engine);

    // --- debug geometry (copied by the Ghost kind) ---
    virtual CObject* GetDebugMesh(CEngine* engine);
    CObject* GetDebugMeshAlt(CEngine* engine) { return GetDebugMesh(engine); }
    virtual void GetVertexControlIds(std::uint32_t* out) const;
    virtual std::uint32_t GetVertexControlIdCount() const { return 0; }
    virtual void BuildDebugTriangles(CEngine* engine, float* positions, float* normals,
                                     std::uint32_t triangleCount);
    virtual std::uint32_t GetDebugTriangleCount() const { return 0; }

    // Fields.
    qhgl::CCollisionObject* m_engineObject = nullptr;
    CSecondaryAttachment* m_attachment = nullptr;
    CObject* m_pairBehavior = nullptr;
    CObject* m_contactBehavior = nullptr;
    CObject* m_eventBehavior = nullptr;
    std::uint32_t m_groupId = 0;
    std::uint32_t m_ignoreGroupId = 0;
    std::uint32_t m_state = 0;
    qhgl::S_VECTOR4 m_localPosition{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_QUATERNION m_localRotation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 m_localScale{1.0f, 1.0f, 1.0f, 0.0f};

    static constexpr std::uint32_t kPairFlag = 1u;
    static constexpr std::uint32_t kContactFlag = 2u;

protected:
    // Moves the engine object by a change of world position / turns it by a change of world rotation.
    void MoveEngineObject(const qhgl::S_VECTOR4& oldWorld);
    void TurnEngineObject(const qhgl::S_QUATERNION& oldConjugate);
    // Box-style resize: the oriented box's half-extents follow the change of world scale.
    void ResizeEngineBox(const qhgl::S_VECTOR4& oldWorldScale);
    void ApplyWorldScaleToEngine(const qhgl::S_VECTOR4& s);
    // Engine object centre, orientation and half-extents, or (0,0,0,1), identity and (1,1,1,1) without one.
    qhgl::S_VECTOR4 EngineCentre() const;
    qhgl::S_QUATERNION EngineOrientation() const;
    qhgl::S_VECTOR4 EngineHalfExtents() const;
};

// Debug colours of the collision kinds (bytes from the lowest: red, green, blue, alpha).
inline constexpr std::uint32_t kCollisionColourOutsideWorld = 0x803982adu;
inline constexpr std::uint32_t kCollisionColourContact = 0x801515ffu;
inline constexpr std::uint32_t kCollisionColourPair = 0x80b8405cu;
inline constexpr std::uint32_t kCollisionColourIdle = 0x8050ad39u;

// Stores group bits and ignore mask of an engine object, each under its spin lock.
void StoreEngineGroupWords(qhgl::CCollisionObject* object, std::uint32_t groupId,
                           std::uint32_t ignoreGroupId);

} // namespace wexo::impl_qhgl
