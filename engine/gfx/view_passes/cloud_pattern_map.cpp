// Cloud pattern map: matrix, scissor and the cloud layer fit.
#include "engine/gfx/view_passes/cloud_pattern_map.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

namespace {

qhgl::S_MATRIX Multiply(const qhgl::S_MATRIX& a, const qhgl::S_MATRIX& b) {
    const float* pa = &a.r[0].x;
    const float* pb = &b.r[0].x;
    qhgl::S_MATRIX out{};
    float* po = &out.r[0].x;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += pa[r * 4 + k] * pb[k * 4 + c];
            }
            po[r * 4 + c] = sum;
        }
    }
    return out;
}

void Project(const qhgl::S_MATRIX& m, const float p[3], float out[2]) {
    const float* pm = &m.r[0].x;
    float v[4];
    for (int c = 0; c < 4; ++c) {
        v[c] = p[0] * pm[c] + p[1] * pm[4 + c] + p[2] * pm[8 + c] + pm[12 + c];
    }
    const float w = v[3] != 0.0f ? v[3] : 1.0f;
    out[0] = v[0] / w;
    out[1] = v[1] / w;
}

std::int32_t Edge(float value, std::uint32_t size) {
    const float pixel = std::floor(value * static_cast<float>(size));
    const float top = static_cast<float>(size > 0 ? size - 1 : 0);
    // NaN falls to 0.
    return static_cast<std::int32_t>(pixel > 0.0f ? std::min(pixel, top) : 0.0f);
}

void MoveLayer(S_CLOUD_LAYER_VALUES& layers, int layer, float u, float v) {
    float* base = layers.base[layer];
    float* scroll = layers.scroll[layer];
    if (base[0] != 0.0f) {
        scroll[0] = scroll[0] * u / base[0];
    }
    if (base[1] != 0.0f) {
        scroll[1] = scroll[1] * v / base[1];
    }
    base[0] = u;
    base[1] = v;
}

} // namespace

qhgl::S_MATRIX BuildPatternMapMatrix(float sx, float sz, float lo, float hi) {
    const float t = std::max(hi - lo, kCloudMinimumExtent);
    const float c = (lo + hi) * 0.5f + 1.5f * t;
    qhgl::S_MATRIX view{};
    view.r[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    view.r[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    view.r[2] = {0.0f, -1.0f, 0.0f, 0.0f};
    view.r[3] = {-sx * 0.5f, sz * 0.5f, -c, 1.0f};
    qhgl::S_MATRIX projection{};
    projection.r[0].x = 2.0f / sx;
    projection.r[1].y = 2.0f / sz;
    projection.r[2].z = 1.0f / (0.5f * t - 2.5f * t);
    projection.r[3].z = projection.r[2].z * 0.5f * t;
    projection.r[3].w = 1.0f;
    return Multiply(view, projection);
}

void ComputePatternMapScissor(const qhgl::S_MATRIX& matrix, const float boxMinimum[3],
                              const float boxMaximum[3], std::uint32_t width, std::uint32_t height,
                              std::int32_t rect[4]) {
    float a[2], b[2];
    Project(matrix, boxMinimum, a);
    Project(matrix, boxMaximum, b);
    const std::int32_t left = Edge(a[0] * 0.5f + 0.5f, width);
    const std::int32_t top = Edge(0.5f - a[1] * 0.5f, height);
    const std::int32_t right = std::max(Edge(b[0] * 0.5f + 0.5f, width), left);
    const std::int32_t bottom = std::max(Edge(0.5f - b[1] * 0.5f, height), top);
    rect[0] = left;
    rect[1] = top;
    rect[2] = right - left;
    rect[3] = bottom - top;
}

S_CLOUD_FIT FitCloudLayers(S_CLOUD_LAYER_VALUES& layers, float sx, float sz, const float firstPair[2],
                           const float* secondPair) {
    S_CLOUD_FIT fit{layers.offsetX, layers.offsetZ, layers.scaleX, layers.scaleZ, 1.0f, 1.0f};
    const float d = 2.0f * std::sqrt(sx * sx + sz * sz);
    fit.sx = d / std::max(static_cast<float>(layers.textureWidth) * layers.scaleX, kCloudMinimumExtent);
    fit.sz = d / std::max(static_cast<float>(layers.textureHeight) * layers.scaleZ, kCloudMinimumExtent);
    layers.scaleX *= fit.sx;
    layers.scaleZ *= fit.sz;
    layers.offsetX = (sx - d) * 0.5f;
    layers.offsetZ = (sz - d) * 0.5f;
    MoveLayer(layers, 0, firstPair[0] * fit.sx, firstPair[1] * fit.sz);
    if (secondPair != nullptr) {
        MoveLayer(layers, 1, secondPair[0] * fit.sx, secondPair[1] * fit.sz);
    }
    return fit;
}

void RestoreCloudLayers(S_CLOUD_LAYER_VALUES& layers, const S_CLOUD_FIT& fit, const float firstPair[2],
                        const float* secondPair) {
    layers.offsetX = fit.offsetX;
    layers.offsetZ = fit.offsetZ;
    layers.scaleX = fit.scaleX;
    layers.scaleZ = fit.scaleZ;
    MoveLayer(layers, 0, firstPair[0], firstPair[1]);
    if (secondPair != nullptr) {
        MoveLayer(layers, 1, secondPair[0], secondPair[1]);
    }
}

} // namespace wexo::impl_qhgl
