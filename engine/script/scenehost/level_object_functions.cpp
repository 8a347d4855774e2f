// Level host functions on framework objects and random numbers.
#include "engine/script/scenehost/level_object_functions.h"

#include <cstring>

#include "engine/framework/property.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/scenehost/scene_host_call.h"

namespace wexo::placeable::level {

namespace {

using impl_qhgl::script::CNamedSceneObject;
using impl_qhgl::script::CSceneHostCall;

// The parameter of the object named by argument 0, named by argument 1; false when either is missing.
bool FindNamedParameter(const CSceneHostCall& call, const CNamedSceneObject& named,
                        base::internal::S_PARAMETER* out) {
    return named.Get() != nullptr &&
           base::internal::FindParameter(named.Get(), static_cast<std::uint32_t>(call.Integer(1)), out);
}

bool IsReadableKind(std::uint32_t kind) {
    return kind <= E_PROPERTY_U32 || kind == E_PROPERTY_F32 || kind == E_PROPERTY_F64;
}

template <typename T> T Load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T> void Store(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

} // namespace

float RandomUnit(std::uint32_t seed, std::int32_t steps) {
    const std::int32_t n = steps < 2 ? 1 : steps;
    std::uint32_t state = seed;
    for (std::int32_t i = 0; i < n; ++i) {
        state = state * 69069u + 1u;
    }
    return static_cast<float>(state >> 16) / 65535.0f;
}

std::uint16_t GetNameHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CObject* object = call.Object(0);
    return call.Push(static_cast<std::int32_t>(object != nullptr ? object->GetLinkedObjectWord() : 0));
}

std::uint16_t RandomB(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const float p = call.Decimal(1);
    const float x =
        RandomUnit(static_cast<std::uint32_t>(call.Integer(0)), call.Has(2) ? call.Integer(2) : 1);
    return call.Push(x < 0.5f ? p > x : p >= x);
}

std::uint16_t RandomF(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    return call.Push(
        RandomUnit(static_cast<std::uint32_t>(call.Integer(0)), call.Has(1) ? call.Integer(1) : 1));
}

std::uint16_t GetObjectParamByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)));
    base::internal::S_PARAMETER p;
    if (!FindNamedParameter(call, named, &p) || !IsReadableKind(p.m_kind)) {
        return 0;
    }
    std::uint16_t pushed = 0;
    for (int k = 2; k < call.ArgumentCount(); ++k) {
        std::uint32_t index = 0;
        if (!p.ValidIndex(call.Slot(k), &index)) {
            break;
        }
        const std::uint8_t* at = p.At(index);
        switch (p.m_kind) {
        case E_PROPERTY_S8:
            pushed += call.Push(static_cast<std::int32_t>(Load<std::int8_t>(at)));
            break;
        case E_PROPERTY_U8:
            pushed += call.Push(static_cast<std::int32_t>(Load<std::uint8_t>(at)));
            break;
        case E_PROPERTY_S16:
            pushed += call.Push(static_cast<std::int32_t>(Load<std::int16_t>(at)));
            break;
        case E_PROPERTY_U16:
            pushed += call.Push(static_cast<std::int32_t>(Load<std::uint16_t>(at)));
            break;
        case E_PROPERTY_S32:
        case E_PROPERTY_U32:
            pushed += call.Push(Load<std::int32_t>(at));
            break;
        case E_PROPERTY_F32:
            pushed += call.Push(Load<float>(at));
            break;
        default: // E_PROPERTY_F64
            pushed += call.Push(static_cast<float>(Load<double>(at)));
            break;
        }
    }
    return pushed;
}

std::uint16_t SetObjectParamByObjectHash(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    const CNamedSceneObject named(call, static_cast<std::uint32_t>(call.Integer(0)));
    base::internal::S_PARAMETER p;
    if (!FindNamedParameter(call, named, &p) || !IsReadableKind(p.m_kind)) {
        return 0;
    }
    const int pairs = (call.ArgumentCount() - 2) / 2;
    for (int pair = 0; pair < pairs; ++pair) {
        const int k = 2 + pair * 2;
        std::uint32_t index = 0;
        if (!p.ValidIndex(call.Slot(k), &index)) {
            break;
        }
        const zop::S_VALUE& value = call.Slot(k + 1);
        std::int32_t integer = 0;
        float decimal = 0.0f;
        bool boolean = false;
        if (value.ReadInteger(&integer)) {
            base::internal::StoreIntegerElement(p, index, integer);
        } else if (value.ReadBoolean(&boolean)) {
            base::internal::StoreIntegerElement(p, index, boolean ? 1 : 0);
        } else if (value.ReadDecimal(&decimal)) {
            if (p.m_kind == E_PROPERTY_F32) {
                Store(p.At(index), decimal);
            } else if (p.m_kind == E_PROPERTY_F64) {
                Store(p.At(index), static_cast<double>(decimal));
            } else {
                base::internal::StoreIntegerElement(p, index, base::internal::TruncateToInt64(decimal));
            }
        } else {
            break;
        }
    }
    return 0;
}

} // namespace wexo::placeable::level
