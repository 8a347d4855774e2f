// View, light, animation, collision, local-wind and ocean-ripple host functions.
#include "engine/script/scenehost/view_light_functions.h"

#include <atomic>
#include <cmath>

#include "engine/script/host/object_arguments.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/scenehost/scene_host_call.h"

namespace wexo {

namespace impl_qhgl {

namespace {
std::atomic<IViewLightServices*> g_services{nullptr};
} // namespace

void SetViewLightServices(IViewLightServices* services) {
    g_services.store(services, std::memory_order_release);
}

std::int32_t AnimationFrameCount(float length, bool scaled, std::int32_t multiplier) {
    const float x = scaled ? length * static_cast<float>(multiplier) : length;
    return static_cast<std::int32_t>(std::floor(x + 0.5f));
}

} // namespace impl_qhgl

namespace {

using impl_qhgl::IViewLightServices;
using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

IViewLightServices* Services() {
    return impl_qhgl::g_services.load(std::memory_order_acquire);
}

// An out vector at slot k, a view object at k + 2 and a view index below 32 at k + 4.
bool ValidViewQuery(CSceneHostCall& call, int k) {
    return call.Vectors(k, 1) != nullptr &&
           call.Object(k + 2, impl_qhgl::kViewKindHash, E_KIND_TEST::KIND_OR_EXACTLY) != nullptr &&
           static_cast<std::uint32_t>(call.Integer(k + 4)) < 32u;
}

// The view queries of this build validate their arguments and write nothing.
std::uint16_t ViewQuery(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        (void)ValidViewQuery(call, 0);
    }
    return 0;
}

void ResetLightIfLight(const CSceneHostCall& call, CObject* light) {
    if (light != nullptr && Services() != nullptr &&
        impl_qhgl::script::PassesKindTest(light, call.Engine(), impl_qhgl::kLightCategoryHash,
                                          E_KIND_TEST::KIND_OR_EXACTLY)) {
        Services()->ResetLight(call.Engine(), light);
    }
}

} // namespace

namespace view {

std::uint16_t GetViewCameraRawEye(zop::CHostCallContext* context) {
    return ViewQuery(context);
}
std::uint16_t GetViewCameraRawV2C(zop::CHostCallContext* context) {
    return ViewQuery(context);
}
std::uint16_t GetViewCameraRawW2V(zop::CHostCallContext* context) {
    return ViewQuery(context);
}
std::uint16_t GetViewCameraW2C(zop::CHostCallContext* context) {
    return ViewQuery(context);
}
std::uint16_t GetViewCameraW2V(zop::CHostCallContext* context) {
    return ViewQuery(context);
}
std::uint16_t GetFirstParallelCharacterLightDir(zop::CHostCallContext* context) {
    return ViewQuery(context);
}

std::uint16_t GetLightParameters(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || !ValidViewQuery(call, 1)) {
        return 0;
    }
    return call.Push(std::int32_t{5});
}

std::uint16_t GetRegisteredLightNum(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || call.Object(0, impl_qhgl::kViewKindHash, E_KIND_TEST::KIND_OR_EXACTLY) == nullptr ||
        static_cast<std::uint32_t>(call.Integer(2)) >= 32u) {
        return 0;
    }
    return call.Push(std::int32_t{0});
}

} // namespace view

namespace placeable::light {

std::uint16_t CheckLocation(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch() || Services() == nullptr) {
        return 0;
    }
    CObject* light = call.Object(0, impl_qhgl::kParallelLightKindHash, E_KIND_TEST::KIND_OR_EXACTLY);
    if (light == nullptr) {
        return 0;
    }
    qhgl::S_VECTOR4 position{0, 0, 0, 1};
    float timeOfDay[2] = {-1.0f, -1.0f};
    {
        const CNamedSceneObject camera(call, static_cast<std::uint32_t>(call.Integer(2)),
                                       impl_qhgl::script::kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
        if (camera.Get() != nullptr &&
            !Services()->GetCameraLocation(call.Engine(), camera.Get(), &position, timeOfDay)) {
            timeOfDay[0] = timeOfDay[1] = -1.0f;
        }
    }
    const std::int32_t index = call.Has(3) ? call.Integer(3) : -1;
    if (timeOfDay[0] < 0.0f || timeOfDay[1] < 0.0f) {
        Services()->UpdateLightLocation(call.Engine(), light, position, -1.0f, -1.0f, index);
    } else {
        Services()->UpdateLightLocation(call.Engine(), light, position, timeOfDay[0], timeOfDay[1], index);
    }
    return 0;
}

std::uint16_t Reset(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch()) {
        ResetLightIfLight(call, call.Object(0));
    }
    return 0;
}

std::uint16_t ResetEx(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const int count = call.ArgumentCount();
    if (count <= 1) {
        return call.Push(std::int32_t{0});
    }
    CObject* light = call.Object(0);
    std::int32_t handle = 0;
    if (count > 2) {
        void* data = nullptr;
        handle = static_cast<std::int32_t>(call.NewArray(SCRIPT_ARRAY_RECORD8, count - 2, &data));
        auto* objects = static_cast<CObject**>(data);
        for (int i = 2; i < count && objects != nullptr; ++i) {
            std::int32_t hash = 0;
            CObject* found = nullptr;
            if (call.Read(i, &hash)) {
                const CNamedSceneObject named(call, static_cast<std::uint32_t>(hash));
                found = named.Found();
                if (found != nullptr && Services() != nullptr &&
                    impl_qhgl::script::PassesKindTest(found, call.Engine(), impl_qhgl::kFogCategoryHash,
                                                      E_KIND_TEST::KIND_OR_EXACTLY)) {
                    Services()->ResetFog(call.Engine(), found);
                }
            }
            objects[i - 2] = found;
        }
    }
    const std::uint16_t pushed = call.Push(handle);
    ResetLightIfLight(call, light);
    return pushed;
}

} // namespace placeable::light

namespace animation {

std::uint16_t GetFrameLength(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject data(call, static_cast<std::uint32_t>(call.Integer(0)),
                                 impl_qhgl::kAnimationDataCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY);
    float length = 0.0f;
    bool scaled = false;
    if (data.Get() == nullptr || Services() == nullptr ||
        !Services()->GetAnimationLength(data.Get(), &length, &scaled)) {
        return call.Push(std::int32_t{-1});
    }
    return call.Push(impl_qhgl::AnimationFrameCount(length, scaled, call.Integer(1)));
}

} // namespace animation

namespace placeable::collision {

std::uint16_t EnableCollision(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Services() != nullptr) {
        if (CObject* object = call.Object(0, impl_qhgl::kCollisionKindHash, E_KIND_TEST::KIND_OR_EXACTLY)) {
            Services()->SetCollisionEnabled(call.Engine(), object, call.Boolean(2));
        }
    }
    return 0;
}

} // namespace placeable::collision

namespace placeable::localwind {

std::uint16_t SetGroupMask(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Services() != nullptr) {
        if (CObject* object = call.Object(0)) {
            Services()->SetWindGroupMask(object, static_cast<std::uint32_t>(call.Integer(2)));
        }
    }
    return 0;
}

} // namespace placeable::localwind

namespace placeable::oceanripple {

std::uint16_t Reset(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Services() != nullptr && call.Engine() != nullptr &&
        call.Engine()->FindTypeInfo(impl_qhgl::kCommonViewSettingHash) != nullptr) {
        Services()->ResetOceanRipple(call.Engine());
    }
    return 0;
}

} // namespace placeable::oceanripple

} // namespace wexo
