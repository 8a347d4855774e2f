// Host functions on screen layouts placed in a scene (pane hit tests, pane tags, layout animations, the
// screen-layout primitive list), keyboard keys and the touch queries of a build without touch input.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/script/vm/cell.h"

namespace qhgl::scl {
class CLayout;
}

namespace wexo {

class CEngine;
class CObject;

namespace impl_qhgl {

constexpr std::uint32_t kStaticScreenLayoutKindHash =
    TypeHash("TypeInfo::Object::3D::Placeable::StaticScreenLayout");
// The fixed names of the screen-layout primitive list and the touch-input object.
constexpr std::uint32_t kScreenLayoutPrimitiveListNameHash = TypeHash("SLEPrimitiveContainer");
constexpr std::uint32_t kTouchInputNameHash = TypeHash("TouchInput");

// What the functions reach of the layout objects and the input objects, which lie with the sprite layer
// and the application. While none is installed no layout or keyboard is found.
class IScreenLayoutServices {
public:
    // The layout a "StaticScreenLayout" object's contents hold, or null.
    virtual qhgl::scl::CLayout* FindLayout(CEngine* engine, CObject* layoutObject) = 0;
    // True at or beyond the animation count, else bit 4 of the animation's flag word.
    virtual bool IsAnimationEnded(CObject* layoutObject, std::int32_t index) = 0;
    virtual void PlayAnimation(CObject* layoutObject, std::int32_t index, float start, bool flag,
                               bool loop) = 0;
    virtual void StopAnimation(CObject* layoutObject, std::int32_t index) = 0;
    // Keyboard `index` of an input object: one state byte per key code (1 pressed this frame, other
    // non-zero values held), or null.
    virtual const std::uint8_t* FindKeyboard(CEngine* engine, CObject* input, std::int32_t index,
                                             std::uint32_t* keyCount) = 0;

protected:
    ~IScreenLayoutServices() = default;
};
void SetScreenLayoutServices(IScreenLayoutServices* services);

// The leading base-10 integer of a tag text (0 without one).
std::int32_t TagAsInteger(const char* tag);

} // namespace impl_qhgl

namespace placeable::screenlayout {
std::uint16_t AddObjectToSLEPrimitiveContainer(zop::CHostCallContext* context);
std::uint16_t DoPaneHitTest(zop::CHostCallContext* context);
std::uint16_t PaneIDToTagAsInteger(zop::CHostCallContext* context);
std::uint16_t IsAnimationFrameEnd(zop::CHostCallContext* context);
std::uint16_t PlayAnimationLoop(zop::CHostCallContext* context);
std::uint16_t PlayAnimationOneTime(zop::CHostCallContext* context);
std::uint16_t StopAnimation(zop::CHostCallContext* context);
} // namespace placeable::screenlayout

namespace ui {
std::uint16_t IsPushKeyboardKey(zop::CHostCallContext* context);
std::uint16_t IsPushKeyboardKeyOneShot(zop::CHostCallContext* context);
std::uint16_t GetTouchedCoordinate(zop::CHostCallContext* context);
} // namespace ui

namespace zevra::lw {
std::uint16_t isAnyTouchOn(zop::CHostCallContext* context);
std::uint16_t isSclPaneTappedByName(zop::CHostCallContext* context);
} // namespace zevra::lw

} // namespace wexo
