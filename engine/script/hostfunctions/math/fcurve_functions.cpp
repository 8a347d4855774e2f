// The curve host functions: one value at a time, or a decimal array of times into a decimal array.
#include "engine/script/hostfunctions/math/fcurve_evaluation.h"
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"

namespace wexo::math {

uint16_t FloatFCurve(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    zop::S_HANDLE reference;
    S_FCURVE_VIEW curve;
    float t = 0.0f;
    if (!call.Handle(0, &reference) || !call.Slot(1).ReadDecimal(&t) || !ReadFCurve(reference, &curve)) {
        return call.RaiseError("FloatFCurve: the argument is no FCurveStandard");
    }
    float value = 0.0f;
    // Outside the keys without hold the curve has no value; the script still gets the bounded end key
    // so that the decimal it expects is there.
    if (EvaluateFCurve(curve, t, &value) == FCURVE_BAD_DATA) {
        return call.RaiseError("FloatFCurve: the FCurveStandard has unreadable keys");
    }
    call.PushDecimal(value);
    return 1;
}

uint16_t FloatFCurveArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    float* destination = call.Decimals(1, n);
    const float* source = call.Decimals(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    zop::S_HANDLE reference;
    S_FCURVE_VIEW curve;
    if (!call.Handle(5, &reference) || !ReadFCurve(reference, &curve)) {
        return call.RaiseError("FloatFCurveArray: the argument is no FCurveStandard");
    }
    for (int64_t j = 0; j < n; ++j) {
        float value = 0.0f;
        const E_FCURVE_RESULT result = EvaluateFCurve(curve, source[j], &value);
        if (result == FCURVE_BAD_DATA) {
            return call.RaiseError("FloatFCurveArray: the FCurveStandard has unreadable keys");
        }
        // An element without a value ends the run and leaves it and the rest unchanged.
        if (result != FCURVE_VALUE) {
            return 0;
        }
        destination[j] = value;
    }
    return 0;
}

} // namespace wexo::math
