// Layer ramp records: per-layer colours, weights, offsets and heights of the layered shell shaders.
#include "engine/gfx/shaders/layer_ramp.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"

namespace qhgl {

f32 LayerRampCurve(f32 b, f32 k) {
    return std::pow(b, std::exp(5.5f * k * std::fabs(k)));
}

void BuildLayerRampRecord(S_LAYER_RAMP_RECORD* out, s32 i, const S_LAYER_RAMP_PARAMS& params) {
    if (out == nullptr)
        return;
    const f32 b = params.layerCount > 0 ? f32(i + 1) / f32(params.layerCount) : 1.0f;
    const f32 c = 1.0f - b;
    for (int k = 0; k < 3; ++k) {
        out->colourA[k] = c * params.startColourA[k] + b * params.endColourA[k];
        out->colourB[k] = c * params.startColourB[k] + b * params.endColourB[k];
    }
    const f32 curveA = LayerRampCurve(b, params.colourCurve);
    out->colourA[3] = curveA * params.endColourA[3] + (1.0f - curveA) * params.startColourA[3];
    out->colourB[3] = LayerRampCurve(b, params.weightCurve);
    const f32 g = -(params.offsetQuadratic * b * b + params.offsetLinear * b) * params.length;
    out->offset[0] = g * params.offsetDirectionX;
    out->offset[1] = g * params.offsetDirectionY;
    out->height = params.length * b;
    out->fraction = std::max(b, 1e-05f);
}

CVertexBuffer* CreateLayerRampBuffer(CGraphicsDevice* device, const S_LAYER_RAMP_PARAMS& params) {
    if (device == nullptr || params.layerCount <= 0)
        return nullptr;
    const u32 count = u32(params.layerCount);
    CVertexBuffer* buffer = device->CreateVertexBuffer(nullptr, count * u32(sizeof(S_LAYER_RAMP_RECORD)), 0);
    if (buffer == nullptr)
        return nullptr;
    void* memory = nullptr;
    buffer->Lock(&memory, BUFFER_LOCK_WRITE);
    if (memory == nullptr) {
        buffer->Release();
        return nullptr;
    }
    auto* records = static_cast<S_LAYER_RAMP_RECORD*>(memory);
    for (u32 i = 0; i < count; ++i)
        BuildLayerRampRecord(&records[i], s32(i), params);
    buffer->Unlock();
    return buffer;
}

} // namespace qhgl
