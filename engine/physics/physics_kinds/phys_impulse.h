// Impulses that push rigid bodies: the simple impulse applied to a set of targets at a fixed point, and
// the placeable impulse that the physics scene casts along its direction once armed.
#pragma once

#include <memory>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {
class CPhysEntity;
}

namespace wexo::impl_qhgl {

using qhgl::u32;

class CPhysSceneObject;

// The targets handed to an action: their count and, for each, the rigid body of its payload (null when the
// target has no payload or no body).
class IPhysActionTargets {
public:
    virtual ~IPhysActionTargets() = default;
    virtual u32 GetCount() const = 0;
    virtual qhgl::CPhysEntity* GetBody(u32 index) const = 0;
};

class IPhysAction {
public:
    virtual ~IPhysAction() = default;
    virtual void Apply(const IPhysActionTargets& targets, qhgl::u64 a, qhgl::u64 b) = 0;
};

class CPhysSimpleImpulseObject final : public IPhysAction {
public:
    // `impulse` at the world point `actionPoint` to every target that has a body.
    void Apply(const IPhysActionTargets& targets, qhgl::u64 a, qhgl::u64 b) override;

    qhgl::S_VECTOR4 impulse{};
    qhgl::S_VECTOR4 actionPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

// The parent a placeable impulse is attached to: its scale, orientation and position.
struct S_IMPULSE_PARENT {
    qhgl::s32 attachKind = -1;
    qhgl::s32 id = 0;
    qhgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    qhgl::S_QUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

inline constexpr u32 kImpulseArmed = 0x1;

// What the impulse's debug arrow needs of a debug renderer: the built-in figure shader, culling against the
// views, a line and the figure shader's unit shape. The renderer (or a test) implements it.
class IPhysArrowDrawer {
public:
    virtual ~IPhysArrowDrawer() = default;
    // False when the built-in figure shader is not loaded.
    virtual bool HasFigureShader() const = 0;
    // Culling: false when no view takes the box.
    virtual bool SubmitCullBox(const qhgl::S_ORIENTED_BOX& box) = 0;
    virtual void DrawLine(const qhgl::S_VECTOR4& from, const qhgl::S_VECTOR4& to, u32 colour,
                          qhgl::s32 sortKey) = 0;
    // The figure shader's unit shape placed by `world` (row vectors, row 3 the position).
    virtual void DrawFigure(const qhgl::S_MATRIX& world, u32 colour, qhgl::s32 sortKey) = 0;
};

inline constexpr u32 kImpulseArrowColour = 0xBBBB55;
inline constexpr qhgl::s32 kImpulseArrowSortKey = 2147483647;

class CPhysPlaceableImpulseObject {
public:
    // False when the parent record could not be made.
    bool AttachTo(qhgl::s32 id, const qhgl::S_VECTOR4& scale, const qhgl::S_QUATERNION& orientation,
                  const qhgl::S_VECTOR4& position);
    bool Detach();
    void MoveBy(const qhgl::S_VECTOR4& v);
    void RotateBy(const qhgl::S_QUATERNION& q);
    void SetWorldPosition(const qhgl::S_VECTOR4& p);
    void SetWorldOrientation(const qhgl::S_QUATERNION& q);
    qhgl::S_VECTOR4 GetWorldPosition() const;
    qhgl::S_QUATERNION GetWorldOrientation() const;
    qhgl::S_VECTOR4 GetScale() const;
    // The world position and the impulse along the world +Z axis (zero unless armed).
    void GetImpulse(qhgl::S_VECTOR4* position, qhgl::S_VECTOR4* impulse) const;
    // Length of the debug arrow; 0 draws none.
    float ArrowLength() const;
    // The arrow along the world +Z axis from the world position: a line two thirds of its length and the
    // figure's unit shape as its head. False when nothing was drawn (no length, no figure shader, culled).
    bool DrawDebugArrow(IPhysArrowDrawer* drawer) const;
    const S_IMPULSE_PARENT* GetParent() const { return m_parent.get(); }

    qhgl::S_VECTOR4 localPosition{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_QUATERNION localOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    float impulseMagnitude = 0.0f;
    float visualMaxScale = 100.0f;
    float visualTau = 0.0f;
    u32 impulseFlags = 0;

private:
    std::unique_ptr<S_IMPULSE_PARENT> m_parent;
};

// Casts the impulse's ray of `rayLength` through the scene's collision world and gives the body that owns
// the first object hit the impulse at the hit point. False for an unarmed (zero) impulse, no hit or no body.
bool ApplyPlaceableImpulse(CPhysSceneObject* scene, const CPhysPlaceableImpulseObject& impulse,
                           float rayLength);

} // namespace wexo::impl_qhgl
