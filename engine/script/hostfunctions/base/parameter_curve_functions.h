// Host functions that compute values and write them into object parameters: limited to bounds, moved part
// of the way toward a target, read from curve objects, or built as rotations from three angle curves; and
// the two that only evaluate a curve object for the script.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::base {

uint16_t SetObjectParamClamp(zop::CHostCallContext* context);
uint16_t SetObjectParamInterpolate(zop::CHostCallContext* context);
uint16_t SetObjectParamClampInterpolate(zop::CHostCallContext* context);
uint16_t SetObjectParamWithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectParamWithFCurveForVariableLength(zop::CHostCallContext* context);
uint16_t SetObjectParamClampWithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectParamInterpolateWithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectParamClampInterpolateWithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectParamVector4WithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectRotationParamWithFCurve(zop::CHostCallContext* context);
uint16_t SetObjectRotationParamInterpolateWithFCurve(zop::CHostCallContext* context);
uint16_t CalcFCurve(zop::CHostCallContext* context);
uint16_t CalcFCurveI(zop::CHostCallContext* context);

// The curve value scale: below 0 degrees to radians, 0 as is, 1 x100, 2 x100000, above 2 as is.
double ScaleCurveValue(double value, int32_t selector);

} // namespace wexo::base
