// Unshadowed point and spot light batches; the light registration itself is an operation of the view draw
// context (view_draw_context.h).
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

class CPassBatchRecord;
class IViewLightServices;

// Reserves the four streams of `count` point (kind 2) or spot (kind 3) lights in a four-stream batch:
// 16, 48 or 80, 3 and, when the light takes part in volumetric fog, 8 bytes per light. True when every
// stream had room and the services' batch writer packed the lights; streams advanced before a full one
// stay advanced.
bool AddBatchedLight(CPassBatchRecord* batch, IViewLightServices* services, std::uint32_t kind,
                     std::uint32_t count, const std::uint8_t* payload, float value);

} // namespace wexo::impl_qhgl
