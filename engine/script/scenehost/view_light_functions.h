// Small host functions of the view, light, animation, collision, local-wind and ocean-ripple families:
// view queries that validate their arguments, light resets and the sun light's location update, the frame
// length of animation data, collision objects switched on and off, wind group masks and the ripple reset.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/framework/type_info.h"
#include "engine/script/vm/cell.h"

namespace wexo {

class CEngine;
class CObject;

namespace impl_qhgl {

constexpr std::uint32_t kViewKindHash = TypeHash("TypeInfo::Object::3D::View");
constexpr std::uint32_t kLightCategoryHash = TypeHash("TypeInfo::Object::3D::Placeable::Light");
constexpr std::uint32_t kParallelLightKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Light::Parallel");
constexpr std::uint32_t kFogCategoryHash = TypeHash("TypeInfo::Object::3D::Fog");
constexpr std::uint32_t kAnimationDataCategoryHash = TypeHash("TypeInfo::Object::Animation::Data");
constexpr std::uint32_t kCollisionKindHash = TypeHash("TypeInfo::Object::3D::Placeable::Collision");
constexpr std::uint32_t kCommonViewSettingHash = TypeHash("TypeInfo::Object::3D::View::CommonViewSetting");

// What the functions reach of lights, fog, animation data, the collision world, wind sources and the ripple
// simulation. While none is installed nothing changes and the queries answer their failure values.
class IViewLightServices {
public:
    virtual void ResetLight(CEngine* engine, CObject* light) = 0;
    // The directional light's location update for a camera position and time of day (-1, -1: none).
    virtual void UpdateLightLocation(CEngine* engine, CObject* light, const qhgl::S_VECTOR4& cameraPosition,
                                     float timeOfDay0, float timeOfDay1, std::int32_t index) = 0;
    // A camera's world position and time of day; false when the object is no camera.
    virtual bool GetCameraLocation(CEngine* engine, CObject* camera, qhgl::S_VECTOR4* position,
                                   float* timeOfDay) = 0;
    virtual void ResetFog(CEngine* engine, CObject* fog) = 0;
    // An animation data object's stored length and whether it counts in units the multiplier scales.
    virtual bool GetAnimationLength(CObject* data, float* length, bool* scaled) = 0;
    virtual void SetCollisionEnabled(CEngine* engine, CObject* collision, bool enabled) = 0;
    virtual void SetWindGroupMask(CObject* wind, std::uint32_t mask) = 0;
    // Clears the ripple simulation's state unless the common view settings switch it off.
    virtual void ResetOceanRipple(CEngine* engine) = 0;

protected:
    ~IViewLightServices() = default;
};
void SetViewLightServices(IViewLightServices* services);

// floor(length x multiplier-if-scaled + 0.5).
std::int32_t AnimationFrameCount(float length, bool scaled, std::int32_t multiplier);

} // namespace impl_qhgl

namespace view {
std::uint16_t GetViewCameraRawEye(zop::CHostCallContext* context);
std::uint16_t GetViewCameraRawV2C(zop::CHostCallContext* context);
std::uint16_t GetViewCameraRawW2V(zop::CHostCallContext* context);
std::uint16_t GetViewCameraW2C(zop::CHostCallContext* context);
std::uint16_t GetViewCameraW2V(zop::CHostCallContext* context);
std::uint16_t GetFirstParallelCharacterLightDir(zop::CHostCallContext* context);
std::uint16_t GetLightParameters(zop::CHostCallContext* context);
std::uint16_t GetRegisteredLightNum(zop::CHostCallContext* context);
} // namespace view

namespace placeable::light {
std::uint16_t CheckLocation(zop::CHostCallContext* context);
std::uint16_t Reset(zop::CHostCallContext* context);
std::uint16_t ResetEx(zop::CHostCallContext* context);
} // namespace placeable::light

namespace animation {
std::uint16_t GetFrameLength(zop::CHostCallContext* context);
} // namespace animation

namespace placeable::collision {
std::uint16_t EnableCollision(zop::CHostCallContext* context);
} // namespace placeable::collision

namespace placeable::localwind {
std::uint16_t SetGroupMask(zop::CHostCallContext* context);
} // namespace placeable::localwind

namespace placeable::oceanripple {
std::uint16_t Reset(zop::CHostCallContext* context);
} // namespace placeable::oceanripple

} // namespace wexo
