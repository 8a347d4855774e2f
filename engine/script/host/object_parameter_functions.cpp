// Host functions through which scripts read and write parameters of framework objects.
#include "engine/script/host/object_parameter_functions.h"

#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/script/host/host_call_arguments.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/object_arguments.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/host/script_call_arena.h"
#include "engine/script/vm/host_call_context.h"

#include <cmath>
#include <cstring>

namespace wexo::base {

using namespace internal;

namespace {

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context) {
    return static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
}

bool PushElement(zop::CHostCallContext* context, const S_PARAMETER& p, uint32_t i, bool booleans) {
    const uint8_t* at = p.At(i);
    switch (p.m_kind) {
    case E_PROPERTY_S8: {
        int8_t v;
        std::memcpy(&v, at, 1);
        return booleans ? context->PushBoolean(v != 0) : context->PushInteger(v);
    }
    case E_PROPERTY_U8:
        return context->PushInteger(*at);
    case E_PROPERTY_S16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return context->PushInteger(v);
    }
    case E_PROPERTY_U16: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return context->PushInteger(v);
    }
    case E_PROPERTY_S32:
    case E_PROPERTY_U32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        return context->PushInteger(v);
    }
    case E_PROPERTY_F32: {
        float v;
        std::memcpy(&v, at, 4);
        return context->PushDecimal(v);
    }
    case E_PROPERTY_F64: {
        double v;
        std::memcpy(&v, at, 8);
        return context->PushDecimal(static_cast<float>(v));
    }
    default:
        return false;
    }
}

uint16_t GetParam(zop::CHostCallContext* context, bool booleans) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p) || !IsNumericParameterKind(p.m_kind)) {
        return 0;
    }
    uint16_t pushed = 0;
    for (uint32_t position = 3; position < a.ArgumentCount(); ++position) {
        uint32_t i = 0;
        if (!p.ValidIndex(a.Slot(position), &i) || !PushElement(context, p, i, booleans)) {
            break;
        }
        ++pushed;
    }
    return pushed;
}

bool Store(const S_PARAMETER& p, uint32_t i, const zop::S_VALUE& value) {
    int64_t integer = 0;
    double real = 0;
    switch (value.GetTag()) {
    case zop::S_VALUE::TAG_INTEGER:
        integer = value.m_integer;
        real = value.m_integer;
        break;
    case zop::S_VALUE::TAG_BOOLEAN:
        integer = value.m_boolean != 0 ? 1 : 0;
        real = static_cast<double>(integer);
        break;
    case zop::S_VALUE::TAG_DECIMAL:
        integer = TruncateToInt64(value.m_decimal);
        real = value.m_decimal;
        break;
    default:
        return false;
    }
    switch (p.m_kind) {
    case E_PROPERTY_S32:
        // A decimal goes to a signed element truncated (and limited to its range), to an unsigned one
        // through 64 bits and then cut, so 2^31 .. 2^32 - 256 keep their value.
        if (value.IsDecimal()) {
            integer = integer > INT32_MAX ? INT32_MAX : integer < INT32_MIN ? INT32_MIN : integer;
        }
        StoreIntegerElement(p, i, integer);
        return true;
    case E_PROPERTY_S8:
    case E_PROPERTY_U8:
    case E_PROPERTY_S16:
    case E_PROPERTY_U16:
    case E_PROPERTY_U32:
        StoreIntegerElement(p, i, integer);
        return true;
    case E_PROPERTY_F32: {
        const float v = value.IsDecimal() ? value.m_decimal : static_cast<float>(real);
        std::memcpy(p.At(i), &v, 4);
        return true;
    }
    case E_PROPERTY_F64:
        std::memcpy(p.At(i), &real, 8);
        return true;
    default:
        return false;
    }
}

uint16_t SetParam(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p) || !IsNumericParameterKind(p.m_kind)) {
        return 0;
    }
    const uint32_t pairs = (a.ArgumentCount() - 3) / 2;
    for (uint32_t k = 0; k < pairs; ++k) {
        uint32_t i = 0;
        if (!p.ValidIndex(a.Slot(3 + 2 * k), &i) || !Store(p, i, a.Slot(4 + 2 * k))) {
            break;
        }
    }
    return 0;
}

uint16_t StepParam(zop::CHostCallContext* context, int32_t step) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    uint32_t i = 0;
    if (!ResolveParameter(context, a, &p) || a.ArgumentCount() < 4 || !p.ValidIndex(a.Slot(3), &i)) {
        return 0;
    }
    uint8_t* at = p.At(i);
    if (p.m_kind == E_PROPERTY_S32) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        v += static_cast<uint32_t>(step);
        std::memcpy(at, &v, 4);
    } else if (p.m_kind == E_PROPERTY_F32) {
        float v;
        std::memcpy(&v, at, 4);
        v += static_cast<float>(step);
        std::memcpy(at, &v, 4);
    }
    return 0;
}

uint16_t CopyVectors(zop::CHostCallContext* context, bool toScript) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p)) {
        return 0;
    }
    const uint32_t triples = (a.ArgumentCount() - 3) / 3;
    for (uint32_t k = 0; k < triples; ++k) {
        uint32_t i = 0;
        int32_t offset = 0, j = 0;
        if (!p.ValidIndex(a.Slot(3 + 3 * k), &i)) {
            break;
        }
        if (p.m_kind != E_PROPERTY_VECTOR4 && p.m_kind != E_PROPERTY_MATRIX44) {
            continue;
        }
        const uint64_t vectors = p.m_kind == E_PROPERTY_VECTOR4 ? 1 : 4;
        const S_SCRIPT_ARRAY* array =
            a.Read(4 + 3 * k, &offset) ? ResolveScriptArray(Arena(context), offset) : nullptr;
        // The vector array must hold every element the copy touches; otherwise the triple is skipped.
        if (!a.Read(5 + 3 * k, &j) || j < 0 || array == nullptr || array->m_data == nullptr ||
            (static_cast<uint64_t>(j) + 1) * vectors > GetScriptArrayCapacity(array, 16)) {
            continue;
        }
        uint8_t* vector = static_cast<uint8_t*>(array->m_data) + static_cast<uint64_t>(j) * vectors * 16;
        if (toScript) {
            std::memcpy(vector, p.At(i), vectors * 16);
        } else {
            std::memcpy(p.At(i), vector, vectors * 16);
        }
    }
    return 0;
}

} // namespace

uint16_t GetObjectParam(zop::CHostCallContext* context) {
    return GetParam(context, false);
}
uint16_t GetObjectParamBool(zop::CHostCallContext* context) {
    return GetParam(context, true);
}

uint16_t GetObjectParamArraySize(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p)) {
        return 0;
    }
    context->PushInteger(p.m_count);
    return 1;
}

uint16_t GetObjectParamTypeInfo(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p)) {
        return 0;
    }
    const uint32_t typeCode = p.m_descriptor->typeCode;
    // The fifth result is the element count again, as an integer.
    context->PushInteger(p.m_count);
    context->PushInteger(static_cast<int32_t>(GetPropertyComponentCount(typeCode)));
    context->PushInteger(static_cast<int32_t>(p.m_kind));
    context->PushInteger(static_cast<int32_t>(GetPropertyScriptValueClass(typeCode)));
    context->PushInteger(p.m_count);
    return 5;
}

uint16_t SetObjectParam(zop::CHostCallContext* context) {
    return SetParam(context);
}
uint16_t SetObjectParamBool(zop::CHostCallContext* context) {
    return SetParam(context);
}
uint16_t SetObjectParamForVariableLength(zop::CHostCallContext* context) {
    return SetParam(context);
}

uint16_t AddObjectParam(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER p;
    if (!ResolveParameter(context, a, &p) || (p.m_kind != E_PROPERTY_S32 && p.m_kind != E_PROPERTY_F32)) {
        return 0;
    }
    const uint32_t pairs = (a.ArgumentCount() - 3) / 2;
    for (uint32_t k = 0; k < pairs; ++k) {
        uint32_t i = 0;
        const zop::S_VALUE& delta = a.Slot(4 + 2 * k);
        if (!p.ValidIndex(a.Slot(3 + 2 * k), &i)) {
            break;
        }
        uint8_t* at = p.At(i);
        if (p.m_kind == E_PROPERTY_S32 && delta.IsInteger()) {
            uint32_t v;
            std::memcpy(&v, at, 4);
            v += static_cast<uint32_t>(delta.m_integer);
            std::memcpy(at, &v, 4);
        } else if (p.m_kind == E_PROPERTY_F32 && delta.IsDecimal()) {
            float v;
            std::memcpy(&v, at, 4);
            v += delta.m_decimal;
            std::memcpy(at, &v, 4);
        } else {
            break;
        }
    }
    return 0;
}

uint16_t IncObjectParam(zop::CHostCallContext* context) {
    return StepParam(context, 1);
}
uint16_t DecObjectParam(zop::CHostCallContext* context) {
    return StepParam(context, -1);
}

uint16_t SetObjectParamContainsCheckResult(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_PARAMETER source, result;
    CObject* object = nullptr;
    int32_t resultHash = 0, contained = 0, missing = 0;
    if (a.ArgumentCount() < 6 || !ResolveParameter(context, a, &source, &object) || !a.Read(3, &resultHash) ||
        !FindParameter(object, static_cast<uint32_t>(resultHash), &result)) {
        return 0;
    }
    a.Read(4, &contained);
    a.Read(5, &missing);
    // Both parameters are read and written as 32-bit elements; a result shorter than the source, or
    // elements of another width, would leave the parameter's storage.
    if (GetPropertyElementSize(source.m_descriptor->typeCode) != 4 ||
        GetPropertyElementSize(result.m_descriptor->typeCode) != 4) {
        return 0;
    }
    if (a.ArgumentCount() == 6) {
        for (int32_t i = 0; i < result.m_count; ++i) {
            std::memcpy(result.At(static_cast<uint32_t>(i)), &missing, 4);
        }
        return 0;
    }
    const int32_t n = source.m_count < result.m_count ? source.m_count : result.m_count;
    for (int32_t i = 0; i < n; ++i) {
        int32_t value;
        std::memcpy(&value, source.At(static_cast<uint32_t>(i)), 4);
        int32_t candidate = 0;
        bool matched = false;
        for (uint32_t position = 6; position < a.ArgumentCount() && !matched; ++position) {
            a.Slot(position).ReadInteger(&candidate); // a non-integer keeps the integer read before it
            matched = candidate == value;
        }
        std::memcpy(result.At(static_cast<uint32_t>(i)), matched ? &contained : &missing, 4);
    }
    return 0;
}

uint16_t GetObjectParamVector4Array(zop::CHostCallContext* context) {
    return CopyVectors(context, true);
}
uint16_t SetObjectParamVector4Array(zop::CHostCallContext* context) {
    return CopyVectors(context, false);
}

const S_HOST_FUNCTION_ENTRY* GetObjectParameterFunctions(size_t* count) {
    static const S_HOST_FUNCTION_ENTRY kEntries[] = {
        QH_HOST_FUNCTION_ENTRY(base, GetObjectParam, "iii*_*"),
        QH_HOST_FUNCTION_ENTRY(base, GetObjectParamBool, "iii*_*"),
        QH_HOST_FUNCTION_ENTRY(base, GetObjectParamArraySize, "iii_i"),
        QH_HOST_FUNCTION_ENTRY(base, GetObjectParamTypeInfo, "iii_iiiib"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParam, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamBool, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamForVariableLength, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, AddObjectParam, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, IncObjectParam, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, DecObjectParam, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamContainsCheckResult, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, GetObjectParamVector4Array, "iii*_"),
        QH_HOST_FUNCTION_ENTRY(base, SetObjectParamVector4Array, "iii*_"),
    };
    return HostFunctionList(kEntries, count);
}

} // namespace wexo::base
