// The sky model's lookups the camera's sky derivation draws on (transmittance and in-scatter tables of
// half-precision texels), colour-temperature tinting and the atmospheric fog record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

// A read-only view of a sky model body. The owning object decodes its body and hands this view out;
// the tables are TableWidth x TableHeight texels of four half-precision floats each.
struct SSkyModel {
    float MieCoefficients[4];
    float RayleighCoefficients[4];
    float FogConstant;
    float TopAltitude; // metres
    std::uint32_t TableWidth;
    std::uint32_t TableHeight;
    const std::uint16_t* Transmittance;
    std::size_t TransmittanceBytes;
    const std::uint16_t* Inscatter;
    std::size_t InscatterBytes;
};

// Bilinear sample of a table at (u, v) in 0..1, texel centres at the table's corners and edges; all zero
// when the table's byte size is not width x height x 8 (or the table is absent or empty).
void SampleSkyTable(const SSkyModel& model, float out[4], float u, float v, const std::uint16_t* table,
                    std::size_t bytes);
// Transmittance of the atmosphere towards a direction from an altitude in metres; (1, 1, 1, 1) above the
// model's top altitude. Components are never negative.
void LookUpSkyTransmittance(const SSkyModel& model, float out[4], const float direction[4], float altitude);
// In-scattered light from a direction at an altitude in metres, scaled by 1e-5; (1, 1, 1, 1) above the
// model's top altitude.
void LookUpSkyInscatter(const SSkyModel& model, float out[4], const float direction[4], float altitude);

// Black-body colour of a temperature in kelvin in 100 K steps from 1000 K to 40100 K, w 1; white outside.
void ColorTemperatureToRGB(float out[4], std::uint32_t kelvin);
// Tints a colour by the camera's moon colour temperature relative to 6500 K (w unchanged).
void ApplyMoonColorTemperature(const CWEXOCamera& camera, float colour[4]);

// Fills the atmospheric fog record (mode 7); its last six words are left as they are.
void BuildAtmosphereFogRecord(AtmosphereFogRecord& record, const float mie[4], float mieHeight,
                              const float rayleigh[4], float rayleighHeight, float keyLightAnisotropy,
                              float rayleighW, float baseDistance, float distanceShrink, float fogConstant,
                              const float inscatter[4]);

} // namespace wexo::impl_qhgl
