// Screen-layout, keyboard and touch host functions.
#include "engine/script/scenehost/screen_layout_functions.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/framework/list_container.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/task_node.h"

namespace wexo {

namespace impl_qhgl {

namespace {
std::atomic<IScreenLayoutServices*> g_services{nullptr};
} // namespace

void SetScreenLayoutServices(IScreenLayoutServices* services) {
    g_services.store(services, std::memory_order_release);
}

std::int32_t TagAsInteger(const char* tag) {
    if (tag == nullptr) {
        return 0;
    }
    const char* p = tag;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) != 0 && value < 0x80000000LL) {
        value = value * 10 + (*p - '0');
        ++p;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(value, 0x7FFFFFFF), -0x7FFFFFFF - 1));
}

} // namespace impl_qhgl

namespace {

using impl_qhgl::IScreenLayoutServices;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

IScreenLayoutServices* Services() {
    return impl_qhgl::g_services.load(std::memory_order_acquire);
}

CObject* LayoutObject(const CSceneHostCall& call) {
    return call.Object(0, impl_qhgl::kStaticScreenLayoutKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
}

qhgl::scl::CLayout* LayoutOf(const CSceneHostCall& call, CObject* object) {
    return object != nullptr && Services() != nullptr ? Services()->FindLayout(call.Engine(), object)
                                                      : nullptr;
}

// A pane accepts a point inside its screen rectangle (screen pixels, left and top inclusive).
bool PaneAccepts(qhgl::scl::CPane* pane, std::int32_t x, std::int32_t y) {
    const qhgl::scl::CPane::SScreenRect r = pane->GetScreenRect();
    return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
}

std::uint16_t AnimationCall(zop::CHostCallContext* context, int mode) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* object = LayoutObject(call);
    if (object == nullptr || Services() == nullptr) {
        return 0;
    }
    const std::int32_t index = call.Integer(2);
    if (mode < 0) {
        Services()->StopAnimation(object, index);
    } else {
        Services()->PlayAnimation(object, index, call.Decimal(3), call.Boolean(4), mode == 1);
    }
    return 0;
}

std::uint16_t KeyboardCall(zop::CHostCallContext* context, bool oneShot) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* input = call.Object(0);
    std::uint32_t keys = 0;
    const std::uint8_t* state = input != nullptr && Services() != nullptr
                                    ? Services()->FindKeyboard(call.Engine(), input, call.Integer(2), &keys)
                                    : nullptr;
    const std::int32_t key = call.Integer(3);
    bool pressed = false;
    if (state != nullptr && key >= 0 && static_cast<std::uint32_t>(key) < keys) {
        pressed = oneShot ? state[key] == 1 : state[key] != 0;
    }
    return call.Push(pressed);
}

} // namespace

namespace placeable::screenlayout {

std::uint16_t AddObjectToSLEPrimitiveContainer(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject object(call, static_cast<std::uint32_t>(call.Integer(0)),
                                   impl_qhgl::kStaticScreenLayoutKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (object.Get() == nullptr) {
        return 0;
    }
    const CNamedSceneObject list(call, impl_qhgl::kScreenLayoutPrimitiveListNameHash,
                                 impl_qhgl::script::kListCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (CListContainer* contents = GetListContents(list.Get())) {
        contents->AddOne(object.Get());
    }
    return 0;
}

std::uint16_t DoPaneHitTest(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::scl::CLayout* layout = LayoutOf(call, LayoutObject(call));
    std::int32_t id = -1;
    bool hit = false;
    const std::int32_t x = call.Integer(2), y = call.Integer(3);
    for (std::uint32_t i = layout != nullptr ? layout->GetPaneCount() : 0; i-- > 0 && !hit;) {
        qhgl::scl::CPane* pane = layout->GetPane(i);
        if (pane != nullptr && PaneAccepts(pane, x, y)) {
            id = pane->GetId();
            hit = true;
        }
    }
    return static_cast<std::uint16_t>(call.Push(id) + call.Push(hit));
}

std::uint16_t PaneIDToTagAsInteger(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    qhgl::scl::CLayout* layout = LayoutOf(call, LayoutObject(call));
    qhgl::scl::CPane* pane = layout != nullptr ? layout->FindPaneById(call.Integer(2)) : nullptr;
    if (pane == nullptr) {
        return static_cast<std::uint16_t>(call.Push(std::int32_t{-1}) + call.Push(false));
    }
    return static_cast<std::uint16_t>(call.Push(impl_qhgl::TagAsInteger(pane->GetUserName())) +
                                      call.Push(true));
}

std::uint16_t IsAnimationFrameEnd(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    CObject* object = LayoutObject(call);
    const bool ended =
        object == nullptr || Services() == nullptr || Services()->IsAnimationEnded(object, call.Integer(2));
    return call.Push(ended);
}

std::uint16_t PlayAnimationLoop(zop::CHostCallContext* context) {
    return AnimationCall(context, 1);
}

std::uint16_t PlayAnimationOneTime(zop::CHostCallContext* context) {
    return AnimationCall(context, 0);
}

std::uint16_t StopAnimation(zop::CHostCallContext* context) {
    return AnimationCall(context, -1);
}

} // namespace placeable::screenlayout

namespace ui {

std::uint16_t IsPushKeyboardKey(zop::CHostCallContext* context) {
    return KeyboardCall(context, false);
}

std::uint16_t IsPushKeyboardKeyOneShot(zop::CHostCallContext* context) {
    return KeyboardCall(context, true);
}

std::uint16_t GetTouchedCoordinate(zop::CHostCallContext* context) {
    // No touch input in this build: the arguments are taken off and the answer is "nothing touched".
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject touch(call, impl_qhgl::kTouchInputNameHash);
    return static_cast<std::uint16_t>(call.Push(std::int32_t{-1}) + call.Push(std::int32_t{-1}) +
                                      call.Push(false));
}

} // namespace ui

namespace zevra::lw {

std::uint16_t isAnyTouchOn(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    return call.Push(false);
}

std::uint16_t isSclPaneTappedByName(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    bool found = false;
    const zop::S_STRING_CONSTANT* name = nullptr;
    if (call.ArgumentCount() == 3 && call.Slot(2).ReadStringConstant(&name) && name != nullptr) {
        qhgl::scl::CLayout* layout = LayoutOf(call, call.Object(0));
        found = layout != nullptr && layout->FindPaneByName(name->m_text) != nullptr;
    }
    return call.Push(found);
}

} // namespace zevra::lw

} // namespace wexo
