// The lens formulas cameras use: the field of view of a simulated lens and the lens state the post effects
// read, from the camera's lens inputs and a lens preset's lens data.
#pragma once

namespace wexo::impl_qhgl {

// Inputs of the lens formulas, in order.
struct S_LENS_INPUTS {
    float objectDistance;
    float infiniteFocalLength;
    float diagonal; // sqrt(aspect^2 + 1)
    float aspect;
    float fStop;
    float exposureDial;
    float lightAdaptedScale;
    float darkAdaptedScale;
};

// Sensor diagonal and focus-breathing exponent of a lens.
struct S_LENS_DATA {
    float sensorDiagonal;
    float breathingExponent;
};

// Vertical field of view of a lens focused at the object distance: 2 atan(D / diagonal / (2 f (o / (o -
// f))^k)) with o and f the object distance and infinite focal length times 0.01.
float ComputeLensFovFromPreset(const S_LENS_INPUTS& inputs, const S_LENS_DATA& lens);
// The same with the default lens (D 0.04327, k -1).
float ComputeLensFovDefault(const S_LENS_INPUTS& inputs);

// Fills the first 23 floats of a 24-float lens state record for the post effects. The record's fields are
// the post-effect layer's; until that layer supplies the evaluation, the record keeps its values and the
// answer is 0.
float EvaluateLensState(float* state, const S_LENS_INPUTS& inputs, const S_LENS_DATA& lens);

} // namespace wexo::impl_qhgl
