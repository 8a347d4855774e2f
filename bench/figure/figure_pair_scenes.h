// The random pair scenes of the figure pair benchmarks, shared with the comparison against another
// physics library so that both answer the same pairs.
#pragma once

#include <random>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl::bench {

using fig::V4;

constexpr int kPairs = 256;

// Boxes of half extents (0.5, 0.7, 0.9), centres in [-1.5, 1.5], random turns; pairs are (2i, 2i + 1).
inline std::vector<S_ORIENTED_BOX> RandomBoxes(std::mt19937* rng) {
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f), ang(-1.0f, 1.0f);
    std::vector<S_ORIENTED_BOX> boxes(kPairs * 2);
    for (auto& b : boxes) {
        const S_VECTOR4 c = V4(pos(*rng), pos(*rng), pos(*rng)), h = V4(0.5f, 0.7f, 0.9f);
        S_QUATERNION q = V4(ang(*rng), ang(*rng), ang(*rng), 1.0f);
        QuaternionNormalize(&q, &q);
        MakeOrientedBoxFromQuaternion(&b, &c, &q, &h);
    }
    return boxes;
}

// Unit-axis capsules of half length 0.8 and radius 0.4, centres in [-1, 1]; pairs are (2i, 2i + 1).
inline std::vector<S_CAPSULE> RandomCapsules(std::mt19937* rng) {
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f);
    std::vector<S_CAPSULE> caps(kPairs * 2);
    for (auto& c : caps) {
        c = S_CAPSULE{V4(pos(*rng), pos(*rng), pos(*rng)),
                      fig::Normalize3(V4(pos(*rng), pos(*rng), pos(*rng))), 0.8f, 0.4f};
    }
    return caps;
}

} // namespace qhgl::bench
