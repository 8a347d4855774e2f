// The "LightPass" node's decisions per light.
#include "engine/gfx/rendergraph/nodes/light_pass_plan.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

std::uint32_t PackLightPassFlags(std::uint32_t lightGroup, std::uint8_t skipMain,
                                 const std::uint8_t (&skipSub)[8], std::uint8_t arrayShadowsOnly,
                                 std::uint8_t separateAlphaTest, std::uint8_t viewId) {
    std::uint32_t flags = (lightGroup & 0xFFu) | (skipMain != 0 ? 1u << 8 : 0u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (skipSub[i] != 0) {
            flags |= 1u << (9 + i);
        }
    }
    flags |= arrayShadowsOnly != 0 ? 1u << 17 : 0u;
    flags |= separateAlphaTest != 0 ? 1u << 18 : 0u;
    return flags | (static_cast<std::uint32_t>(viewId) & 0x7Fu) << 24;
}

std::vector<S_LIGHT_PASS> PlanLightPasses(const S_LIGHT_PASS_INPUT& in) {
    std::vector<S_LIGHT_PASS> passes;
    const bool parallel = in.kind == 1;
    if (parallel && (in.flags & (1u << 17)) != 0) {
        return passes;
    }
    auto black = [&](std::uint32_t k) {
        return in.colours[k][0] == 0.0f && in.colours[k][1] == 0.0f && in.colours[k][2] == 0.0f;
    };
    const std::uint32_t passCount = parallel ? 4u : 1u;
    for (std::uint32_t k = 0; k < passCount; ++k) {
        if (k == 0) {
            if (parallel ? (in.flags & (1u << 8)) != 0 : black(0)) {
                continue;
            }
        } else if (black(k) || (in.flags >> (8 + k) & 1u) != 0) {
            continue;
        }
        const bool subStencil = k != 0 && in.stencilMasks != nullptr;
        const std::uint32_t stencil = subStencil ? in.stencilMasks[k - 1] : 0u;
        if (parallel && in.settingsGroup) {
            for (std::uint32_t bit = 0; bit < 7; ++bit) {
                const std::uint32_t value = 1u << bit;
                if ((in.viewGroupMask & value) == 0) {
                    continue;
                }
                std::int32_t record = -1;
                for (std::uint32_t i = 0; i < in.lightCount && in.lightMasks != nullptr; ++i) {
                    if (in.lightMasks[i] == value) {
                        record = static_cast<std::int32_t>(i);
                        break;
                    }
                }
                passes.push_back({k, true, value, record});
            }
        } else {
            passes.push_back({k, subStencil, stencil, -1});
        }
    }
    return passes;
}

float LightBlendValue(float blend) {
    return blend > 0.0f ? std::min(blend, 1.0f) : 0.0f;
}

namespace {
void Normalise(float (&v)[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (float& c : v) {
            c /= length;
        }
    }
}
void Cross(const float (&a)[3], const float (&b)[3], float (&out)[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Reach(float squaredRange) {
    return std::sqrt(std::max(squaredRange, 0.0f)) + 15.0f;
}
} // namespace

void PointLightVolume(const float (&position)[3], float squaredRange, float (&matrix)[4][4]) {
    const float r = Reach(squaredRange);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            matrix[row][column] = row == column ? (row < 3 ? r : 1.0f) : 0.0f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        matrix[3][i] = position[i];
    }
}

void SpotLightVolume(const float (&position)[3], const float (&direction)[3], float squaredRange,
                     float coneAngle, float (&matrix)[4][4]) {
    const float l = Reach(squaredRange);
    const float r = l * std::tan(coneAngle * 0.5f);
    float z[3] = {-direction[0], -direction[1], -direction[2]};
    Normalise(z);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float x[3];
    Cross(up, z, x);
    if (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] < 1e-12f) {
        // A light shining straight up or down: the up vector gives no side axis and the cone would collapse
        // to a line, so the side axis is taken from the x axis instead.
        const float side[3] = {1.0f, 0.0f, 0.0f};
        Cross(side, z, x);
    }
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    Normalise(y);
    for (int i = 0; i < 3; ++i) {
        matrix[0][i] = x[i] * r;
        matrix[1][i] = y[i] * r;
        matrix[2][i] = z[i] * l;
        matrix[3][i] = position[i] + direction[i] * l * 0.5f;
    }
    matrix[0][3] = matrix[1][3] = matrix[2][3] = 0.0f;
    matrix[3][3] = 1.0f;
}

} // namespace wexo::impl_qhgl
