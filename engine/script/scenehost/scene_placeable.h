// What the scene host functions use of placeables and visibility sets: the transform operations of the
// placeable base and the member switch of a visibility set, reached through services the scene layer
// installs. While none is installed no object is a placeable: the functions do nothing and answer zeros.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo {

class CEngine;
class CObject;

namespace impl_qhgl {

// The placeable base's transform operations. Positions carry w (1 for points); scales are 3-vectors.
// A placeable without a parent answers its local operations with its world ones.
class IScenePlaceable {
public:
    virtual void Translate(const qhgl::S_VECTOR4& offset) = 0;
    // Pre-multiplies the world rotation by q and normalises.
    virtual void Rotate(const qhgl::S_QUATERNION& q) = 0;
    virtual void SetWorldPosition(const qhgl::S_VECTOR4& position) = 0;
    virtual void SetWorldRotation(const qhgl::S_QUATERNION& rotation) = 0;
    virtual void SetWorldScale(const qhgl::S_VECTOR4& scale) = 0;
    virtual void GetWorldPosition(qhgl::S_VECTOR4* out) = 0;
    virtual void GetWorldRotation(qhgl::S_QUATERNION* out) = 0;
    virtual void GetWorldScale(qhgl::S_VECTOR4* out) = 0;
    virtual void SetLocalPosition(const qhgl::S_VECTOR4& position) = 0;
    virtual void SetLocalRotation(const qhgl::S_QUATERNION& rotation) = 0;
    virtual void SetLocalScale(const qhgl::S_VECTOR4& scale) = 0;
    virtual void GetLocalPosition(qhgl::S_VECTOR4* out) = 0;
    virtual void GetLocalRotation(qhgl::S_QUATERNION* out) = 0;
    virtual void GetLocalScale(qhgl::S_VECTOR4* out) = 0;

protected:
    ~IScenePlaceable() = default;
};

// A visibility set's member switch: false for an index at or beyond the member count or a missing member.
class IVisibilitySet {
public:
    virtual bool SetMemberFlag(CEngine* engine, std::uint32_t member, std::uint8_t flag) = 0;

protected:
    ~IVisibilitySet() = default;
};

class ISceneObjectServices {
public:
    // The placeable behind an object that passed the "Placeable" kind test, or null.
    virtual IScenePlaceable* FindPlaceable(CEngine* engine, CObject* object) = 0;
    // The object's contents as a visibility set, or null.
    virtual IVisibilitySet* FindVisibilitySet(CEngine* engine, CObject* object) = 0;

protected:
    ~ISceneObjectServices() = default;
};

void SetSceneObjectServices(ISceneObjectServices* services);
ISceneObjectServices* GetSceneObjectServices();

} // namespace impl_qhgl
} // namespace wexo
