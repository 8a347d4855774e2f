// Animation curves: sorted keys with step, linear or cubic Bezier segments, evaluated at a frame in
// closed form and clamped to the curve's range.
#pragma once

#include <vector>

#include "engine/core/types.h"

namespace qhgl::scl {

struct S_CURVE_KEY {
    float frame;
    float outTangentX; // frame offset of the control point after the key
    float outTangentY; // value offset of that point from the out value
    float inTangentX;  // frame offset of the control point before the key (normally negative)
    float inTangentY;  // value offset of that point from the in value
    float outValue;    // value the leaving segment starts with
    float inValue;     // value the arriving segment ends with
    s8 kind;           // leaving segment: 1 step, 2 linear, 3 cubic Bezier; others cannot be solved
};

class CAnimationCurve {
public:
    void SetRange(float defaultValue, float minimum, float maximum) {
        m_default = defaultValue;
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void SetEndFrame(float endFrame) { m_endFrame = endFrame; }
    // Keys are appended in frame order.
    void PushKey(const S_CURVE_KEY& key) { m_keys.push_back(key); }
    void ReserveKeys(size_t count) { m_keys.reserve(count); }
    // Room for the keys a file gives the curve, taken before they are read.
    void SetKeyStorage(u32 count) { m_keys.reserve(count); }

    const std::vector<S_CURVE_KEY>& GetKeys() const { return m_keys; }
    float GetEndFrame() const { return m_endFrame; }
    float GetDefault() const { return m_default; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }

    // The value at a frame: the frame is clamped to [0, end frame], the segment solved and the result
    // clamped to [minimum, maximum] (upper bound tested first).
    double Evaluate(double frame) const;
    // One segment from k0 to k1 at frame x; false only when k0's kind is not 1, 2 or 3.
    static bool SolveSegment(const S_CURVE_KEY& k0, const S_CURVE_KEY& k1, double x, double* t,
                             double* value);
    // Multiplies the value fields of every key, leaving those of magnitude at most 1.1920929e-05.
    void ScaleValues(float factor);

private:
    std::vector<S_CURVE_KEY> m_keys;
    float m_endFrame = 0.0f;
    float m_default = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
};

} // namespace qhgl::scl
