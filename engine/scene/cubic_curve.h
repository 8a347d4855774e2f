// Piecewise cubic curves of motion data: one curve of a curve block evaluated at a time, and the clamped
// evaluation of a curve set over its length.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// Curve block: 32-bit little-endian words; curve i has its segment count n at word 2i + 1 and the offset o
// of its data, in 16-byte units from the block start, at word 2i + 2. At 16 o: n records {a, b, c, d};
// behind them n strictly increasing segment end times. The block comes from the model loader, which checks
// its offsets against the bytes it holds. A curve of no segments evaluates to 0.
float EvaluateCubicCurve(const void* block, u32 index, float time);

// The time clamped to [0, the set's length] (a NaN counts as 0), then the set's own evaluation. Each
// curve-set type of the model code provides GetLength() and a free EvaluateCurveSet(set, index, output,
// argument, time) found with the set's type.
template <class CurveSet, class Output>
void EvaluateCurveSetClamped(Output* output, u32 index, const CurveSet* set, u32 argument, float time) {
    const float length = set->GetLength();
    if (!(time >= 0.0f)) {
        time = 0.0f;
    } else if (time > length) {
        time = length;
    }
    EvaluateCurveSet(set, index, output, argument, time);
}

} // namespace qhgl
