// Script-visible maths selectors and compositions: the values of the maths enumerations and the
// member positions of the compositions as the maths host functions read them.
#pragma once

#include <cstdint>

namespace wexo::math {

// "enum" is a keyword; the script namespace wexo::math::enum is spelt enum_ on the host side.
namespace enum_ {

enum RoundTypeId : int32_t { ROUND_CEIL = 0, ROUND_FLOOR = 1, ROUND_NEAREST = 2 };

enum TrigonometryTypeId : int32_t {
    TRIG_SIN = 0,
    TRIG_COS = 1,
    TRIG_TAN = 2,
    TRIG_ASIN = 3,
    TRIG_ACOS = 4,
    TRIG_ATAN = 5,
};

// Element-wise operations on two operand arrays A and B.
enum BasicOperationTypeId : int32_t { BASIC_ADD = 0, BASIC_SUB = 1, BASIC_MUL = 2, BASIC_DIV = 3 };

// Operations of an operand array A with one scalar s.
enum ScalarBasicOperationTypeId : int32_t {
    SCALAR_ADD = 0,         // A + s
    SCALAR_SUB = 1,         // A - s
    SCALAR_MUL = 2,         // A * s
    SCALAR_DIV = 3,         // A / s
    SCALAR_REVERSE_SUB = 4, // s - A
    SCALAR_REVERSE_DIV = 5, // s / A
};

// How VectorScaleFloat and VectorScaleAddFloat apply the factor s of each element (A, B the vector or
// matrix sources).
enum ScaleOperationTypeId : int32_t {
    SCALE_ALL = 0,        // four lanes
    SCALE_XYZ = 1,        // x, y, z; w from A
    SCALE_W = 2,          // w only
    SCALE_MATRIX = 3,     // sixteen lanes
    SCALE_DIVIDE = 4,     // by 1 / s
    SCALE_DIVIDE_XYZ = 5, // x, y, z by 1 / s
    SCALE_DIVIDE_W = 6,   // w divided by s
    SCALE_DIVIDE_MATRIX = 7,
};

// 0 selects the three-lane dot product; every other value the four-lane one.
enum DotTypeId : int32_t { DOT_XYZ = 0, DOT_XYZW = 1 };

// Only hold is acted on; any other value leaves the curve without a value outside its keys.
enum FCurveExtrapolationId : int32_t { FCURVE_EXTRAPOLATION_HOLD = 1 };

enum FCurveSegmentKindId : int32_t {
    FCURVE_SEGMENT_INHERIT = 0, // a key kind of 0 defers to the other key of the segment
    FCURVE_SEGMENT_CONSTANT = 1,
    FCURVE_SEGMENT_LINEAR = 2,
    FCURVE_SEGMENT_BEZIER = 3,
};

// Registered with the other maths enumerations; no maths function acts on it.
enum FCurveTemplateId : int32_t { FCURVE_TEMPLATE_STANDARD = 0 };

} // namespace enum_

namespace composition {

// FCurveKeyStandardData: 8 members.
struct FCurveKeyStandardData {
    static constexpr uint16_t kMemberCount = 8;
    static constexpr uint16_t kKind = 1;
    static constexpr uint16_t kOutOffset = 3;
    static constexpr uint16_t kInOffset = 5;
    static constexpr uint16_t kValue = 6;
};

// FCurveStandard: 23 members; key k is member kFirstKey + k.
struct FCurveStandard {
    static constexpr uint16_t kMemberCount = 23;
    static constexpr uint16_t kKeyCount = 0;
    static constexpr uint16_t kExtrapolation = 1;
    static constexpr uint16_t kEmptyValue = 2;
    static constexpr uint16_t kLowerBound = 3;
    static constexpr uint16_t kUpperBound = 4;
    static constexpr uint16_t kKeyTimes = 6;
    static constexpr uint16_t kFirstKey = 7;
    static constexpr int32_t kMaxKeys = 16;
};

// IntegerArray, BooleanArray and DecimalArray: member 0 the element count, member 1 the array.
struct ArrayComposition {
    static constexpr uint16_t kMemberCount = 2;
    static constexpr uint16_t kCount = 0;
    static constexpr uint16_t kArray = 1;
};

} // namespace composition

} // namespace wexo::math
