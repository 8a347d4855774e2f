// The maths host functions of scripts (namespace wexo::math) and the type infos that announce them to
// the framework. Every body has the host-function shape: it takes the call context and answers the
// number of values it pushed, or 0xFFFF when the call fails.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstddef>
#include <cstdint>

namespace wexo {
class ITypeInfo;
}

namespace wexo::math {

// The name hash of a text, usable in constant expressions (same formula as the script symbol hash).
constexpr uint32_t ScriptNameHashContinue(uint32_t hash, const char* text) {
    for (; *text != '\0'; ++text) {
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
        hash ^= value + 0x9E3779B9u + (hash << 6) + (hash >> 2);
    }
    return hash;
}
// A host function is registered under the name hash of its type path: the category path, "::" and
// the function's full name.
constexpr uint32_t HostFunctionTypeHash(const char* fullName) {
    return ScriptNameHashContinue(ScriptNameHashContinue(0, "TypeInfo::Object::Script::HostFunction::"),
                                  fullName);
}

struct S_HOST_FUNCTION_ENTRY {
    uint32_t m_typeHash;
    ITypeInfo* m_typeInfo;
};

// Every maths host function's type info with its registration hash, in registration order. The type
// infos are built on the first call and live until the process ends.
const S_HOST_FUNCTION_ENTRY* GetMathHostFunctions(size_t* count);

#define QH_MATH_HOST_FUNCTION(Name) uint16_t Name(zop::CHostCallContext* context);

// Every maths host function, in registration order.
QH_MATH_HOST_FUNCTION(FloatFCurve)
QH_MATH_HOST_FUNCTION(FloatFCurveArray)
QH_MATH_HOST_FUNCTION(AbsF)
QH_MATH_HOST_FUNCTION(ArccosF)
QH_MATH_HOST_FUNCTION(ArcsinF)
QH_MATH_HOST_FUNCTION(ArctanF)
QH_MATH_HOST_FUNCTION(Arctan2F)
QH_MATH_HOST_FUNCTION(CosF)
QH_MATH_HOST_FUNCTION(SinF)
QH_MATH_HOST_FUNCTION(SinCosF)
QH_MATH_HOST_FUNCTION(TanF)
QH_MATH_HOST_FUNCTION(SqrtF)
QH_MATH_HOST_FUNCTION(RecipSqrtF)
QH_MATH_HOST_FUNCTION(PowF)
QH_MATH_HOST_FUNCTION(LogF)
QH_MATH_HOST_FUNCTION(SelF)
QH_MATH_HOST_FUNCTION(CastDecimalToInteger)
QH_MATH_HOST_FUNCTION(RoundF)
QH_MATH_HOST_FUNCTION(RoundDownToPowerOf2)
QH_MATH_HOST_FUNCTION(RoundUpToPowerOf2)
QH_MATH_HOST_FUNCTION(IsInfinity)
QH_MATH_HOST_FUNCTION(IsNaN)
QH_MATH_HOST_FUNCTION(IsNumeric)
QH_MATH_HOST_FUNCTION(IsNearlyEqual)
QH_MATH_HOST_FUNCTION(IsNotNearlyEqual)
QH_MATH_HOST_FUNCTION(IsNearlyZero)
QH_MATH_HOST_FUNCTION(IsNotNearlyZero)
QH_MATH_HOST_FUNCTION(AbsFArray)
QH_MATH_HOST_FUNCTION(ArccosV)
QH_MATH_HOST_FUNCTION(ArcsinV)
QH_MATH_HOST_FUNCTION(ArctanV)
QH_MATH_HOST_FUNCTION(Arctan2V)
QH_MATH_HOST_FUNCTION(CosV)
QH_MATH_HOST_FUNCTION(SinV)
QH_MATH_HOST_FUNCTION(SinCosV)
QH_MATH_HOST_FUNCTION(TanV)
QH_MATH_HOST_FUNCTION(SqrtV)
QH_MATH_HOST_FUNCTION(RecipSqrtV)
QH_MATH_HOST_FUNCTION(ColorHSVToRGB)
QH_MATH_HOST_FUNCTION(ColorRGBToHSV)
QH_MATH_HOST_FUNCTION(FloatCopy)
QH_MATH_HOST_FUNCTION(FloatClamp)
QH_MATH_HOST_FUNCTION(FloatPow)
QH_MATH_HOST_FUNCTION(FloatRound)
QH_MATH_HOST_FUNCTION(FloatTrigonometry)
QH_MATH_HOST_FUNCTION(FloatBasicOperation)
QH_MATH_HOST_FUNCTION(FloatBasicOperationScalar)
QH_MATH_HOST_FUNCTION(FloatXYZToVector)
QH_MATH_HOST_FUNCTION(FloatArrayFill)
QH_MATH_HOST_FUNCTION(FloatRoundWithIntegerArray)
QH_MATH_HOST_FUNCTION(FloatArray)
QH_MATH_HOST_FUNCTION(FloatGetElements)
QH_MATH_HOST_FUNCTION(FloatSetElements)
QH_MATH_HOST_FUNCTION(IntegerSetElements)
QH_MATH_HOST_FUNCTION(IntegerToDecimalArray)
QH_MATH_HOST_FUNCTION(IsGreaterArray)
QH_MATH_HOST_FUNCTION(IsLessArray)
QH_MATH_HOST_FUNCTION(IsNearlyEqualArray)
QH_MATH_HOST_FUNCTION(BuildLinearlyInterpolatedArray)
QH_MATH_HOST_FUNCTION(GetMaxElementIndex)
QH_MATH_HOST_FUNCTION(GetMinElementIndex)
QH_MATH_HOST_FUNCTION(Bezier3)
QH_MATH_HOST_FUNCTION(Bezier3LikeCustomCurve)
QH_MATH_HOST_FUNCTION(Bezier5)
QH_MATH_HOST_FUNCTION(ConstantSpeedBezier)
QH_MATH_HOST_FUNCTION(MatrixIdentity)
QH_MATH_HOST_FUNCTION(RefMatrixIdentity)
QH_MATH_HOST_FUNCTION(MatrixCopy)
QH_MATH_HOST_FUNCTION(MatrixTranspose)
QH_MATH_HOST_FUNCTION(MatrixTranslation)
QH_MATH_HOST_FUNCTION(MatrixScaling)
QH_MATH_HOST_FUNCTION(MatrixFromVector3D)
QH_MATH_HOST_FUNCTION(MatrixGetVectors)
QH_MATH_HOST_FUNCTION(MatrixSetVectors)
QH_MATH_HOST_FUNCTION(MatrixExtractScale)
QH_MATH_HOST_FUNCTION(MatrixScale)
QH_MATH_HOST_FUNCTION(MatrixTranslate)
QH_MATH_HOST_FUNCTION(MatrixDeterminant)
QH_MATH_HOST_FUNCTION(MatrixIsOrthogonal)
QH_MATH_HOST_FUNCTION(MatrixMultiply)
QH_MATH_HOST_FUNCTION(MatrixMultiply3x3)
QH_MATH_HOST_FUNCTION(MatrixInverse)
QH_MATH_HOST_FUNCTION(MatrixInverse3x3)
QH_MATH_HOST_FUNCTION(MatrixInverseAffine)
QH_MATH_HOST_FUNCTION(MatrixInverseRotationZYX)
QH_MATH_HOST_FUNCTION(MatrixInverseTransRotZYX)
QH_MATH_HOST_FUNCTION(MatrixInverseTransRotZYXScale)
QH_MATH_HOST_FUNCTION(MatrixRotationX)
QH_MATH_HOST_FUNCTION(MatrixRotationY)
QH_MATH_HOST_FUNCTION(MatrixRotationZ)
QH_MATH_HOST_FUNCTION(MatrixRotationYX)
QH_MATH_HOST_FUNCTION(MatrixRotationZYX)
QH_MATH_HOST_FUNCTION(MatrixRotationAxisAngle)
QH_MATH_HOST_FUNCTION(MatrixRotationAxisSinCos)
QH_MATH_HOST_FUNCTION(MatrixRotationDirUp)
QH_MATH_HOST_FUNCTION(MatrixRotationLieVector)
QH_MATH_HOST_FUNCTION(MatrixRotationQuaternion)
QH_MATH_HOST_FUNCTION(MatrixRotateX)
QH_MATH_HOST_FUNCTION(MatrixRotateY)
QH_MATH_HOST_FUNCTION(MatrixRotateZ)
QH_MATH_HOST_FUNCTION(MatrixRotateYX)
QH_MATH_HOST_FUNCTION(MatrixRotateZYX)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateXAngle)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateXAngleDegree)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateXSinCos)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateYAngle)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateYSinCos)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateZAngle)
QH_MATH_HOST_FUNCTION(MatrixLocalRotateZSinCos)
QH_MATH_HOST_FUNCTION(MatrixTransQuaternion)
QH_MATH_HOST_FUNCTION(MatrixTransQuaternionScale)
QH_MATH_HOST_FUNCTION(MatrixTransQuaternionLinear)
QH_MATH_HOST_FUNCTION(MatrixTransQuaternionScaleLinear)
QH_MATH_HOST_FUNCTION(MatrixTransRotZYX)
QH_MATH_HOST_FUNCTION(MatrixTransRotZYXScale)
QH_MATH_HOST_FUNCTION(MatrixTransRotZYXScaleLinear)
QH_MATH_HOST_FUNCTION(MatrixTransRotationDirUp)
QH_MATH_HOST_FUNCTION(MatrixTransAxisAngleScale)
QH_MATH_HOST_FUNCTION(MatrixLookAtRH)
QH_MATH_HOST_FUNCTION(MatrixOrthoRH)
QH_MATH_HOST_FUNCTION(MatrixPerspectiveFovRH)
QH_MATH_HOST_FUNCTION(MatrixScreen)
QH_MATH_HOST_FUNCTION(MatrixShadow)
QH_MATH_HOST_FUNCTION(MatrixToSRT)
QH_MATH_HOST_FUNCTION(PlaneCreateByPointAndNormal)
QH_MATH_HOST_FUNCTION(PlaneCreateByPoints)
QH_MATH_HOST_FUNCTION(PlaneDot)
QH_MATH_HOST_FUNCTION(PlaneNormalize)
QH_MATH_HOST_FUNCTION(Vector4Array)
QH_MATH_HOST_FUNCTION(Vector4ArrayFill)
QH_MATH_HOST_FUNCTION(Vector4ArrayFillWithDecimal)
QH_MATH_HOST_FUNCTION(Vector4ArrayWithObjectParameter)
QH_MATH_HOST_FUNCTION(VectorGetElements)
QH_MATH_HOST_FUNCTION(VectorSetElements)
QH_MATH_HOST_FUNCTION(VectorCopy)
QH_MATH_HOST_FUNCTION(VectorCopyXYZ)
QH_MATH_HOST_FUNCTION(VectorCopyWithIndexArray)
QH_MATH_HOST_FUNCTION(VectorCopyWith2IndexArray)
QH_MATH_HOST_FUNCTION(VectorSwap)
QH_MATH_HOST_FUNCTION(VectorSelectWithBooleanArray)
QH_MATH_HOST_FUNCTION(VectorToFloatXYZ)
QH_MATH_HOST_FUNCTION(VectorUnitX)
QH_MATH_HOST_FUNCTION(VectorUnitY)
QH_MATH_HOST_FUNCTION(VectorUnitZ)
QH_MATH_HOST_FUNCTION(VectorUnitW)
QH_MATH_HOST_FUNCTION(VectorZero)
QH_MATH_HOST_FUNCTION(VectorZeroHomo)
QH_MATH_HOST_FUNCTION(VectorAdd)
QH_MATH_HOST_FUNCTION(VectorSubtract)
QH_MATH_HOST_FUNCTION(VectorMultiply)
QH_MATH_HOST_FUNCTION(VectorAddXYZ)
QH_MATH_HOST_FUNCTION(VectorSubtractXYZ)
QH_MATH_HOST_FUNCTION(VectorMultiplyXYZ)
QH_MATH_HOST_FUNCTION(VectorMax)
QH_MATH_HOST_FUNCTION(VectorMin)
QH_MATH_HOST_FUNCTION(VectorMultiplyAdd)
QH_MATH_HOST_FUNCTION(VectorNegativeMultiplySubtract)
QH_MATH_HOST_FUNCTION(VectorAbsolute)
QH_MATH_HOST_FUNCTION(VectorClamp)
QH_MATH_HOST_FUNCTION(VectorScale)
QH_MATH_HOST_FUNCTION(VectorScaleXYZ)
QH_MATH_HOST_FUNCTION(VectorScaleW)
QH_MATH_HOST_FUNCTION(VectorScaleDivide)
QH_MATH_HOST_FUNCTION(VectorScaleDivideXYZ)
QH_MATH_HOST_FUNCTION(VectorScaleAdd)
QH_MATH_HOST_FUNCTION(VectorScaleAddXYZ)
QH_MATH_HOST_FUNCTION(VectorScaleSubtract)
QH_MATH_HOST_FUNCTION(VectorScaleSubtractXYZ)
QH_MATH_HOST_FUNCTION(VectorBasicOperation)
QH_MATH_HOST_FUNCTION(VectorScaleFloat)
QH_MATH_HOST_FUNCTION(VectorScaleAddFloat)
QH_MATH_HOST_FUNCTION(VectorDot)
QH_MATH_HOST_FUNCTION(VectorIsAllEqual)
QH_MATH_HOST_FUNCTION(VectorIsAnyEqual)
QH_MATH_HOST_FUNCTION(VectorIsAllLess)
QH_MATH_HOST_FUNCTION(VectorIsAnyLess)
QH_MATH_HOST_FUNCTION(VectorIsAllLessEqual)
QH_MATH_HOST_FUNCTION(VectorIsAnyLessEqual)
QH_MATH_HOST_FUNCTION(VectorIsAllInfinity)
QH_MATH_HOST_FUNCTION(VectorIsAnyInfinity)
QH_MATH_HOST_FUNCTION(VectorIsAllNaN)
QH_MATH_HOST_FUNCTION(VectorIsAnyNaN)
QH_MATH_HOST_FUNCTION(VectorIsAllNumeric)
QH_MATH_HOST_FUNCTION(VectorIsAnyNumeric)

#undef QH_MATH_HOST_FUNCTION

} // namespace wexo::math
