// Sky, weather and calendar derivation of a framework camera: the key-light state machine and the sun and
// moon light colours, cloud, rain, snow and fog values, and the camera's own calendar.
#pragma once

#include <cstdint>

#include "engine/scene/camera/framework_camera.h"
#include "engine/scene/camera/sky_model.h"

namespace wexo::impl_qhgl {

// The sky services the derivation reaches in other layers: the nature objects' sun and moon model, colour
// conversions and the camera's sky model. Without them the sun, moon and key-light members keep their
// values and the atmospheric fog is switched off.
class ISkyServices {
public:
    virtual ~ISkyServices() = default;
    virtual void ComputeSunMoonBaseColors(float threshold, float sun[4], float moon[4]) const = 0;
    virtual void ComputeSunMoonDirections(float longitude, float latitude, float altitude, float north,
                                          float monthDay, float dateTime, float moonAge, float sun[4],
                                          float moon[4]) const = 0;
    // The hexcone conversions of the maths library unless a layer needs its own.
    virtual void RgbToHsv(const float rgb[3], float hsv[3]) const;
    virtual void HsvToRgb(const float hsv[3], float rgb[3]) const;
    // The exposure dial for a sun height from the camera's depending parameters; false when it has none.
    virtual bool EvaluateExposure(const CWEXOCamera& camera, float sunHeight, float* exposure) const = 0;
    // The sky model the camera's sky-table reference names, decoded by its owner; null without one.
    virtual const SSkyModel* SkyModel(const CWEXOCamera& camera) const {
        (void)camera;
        return nullptr;
    }
};

// Key-light states: 0 night, 1 and 2 sunrise halves, 3 day, 4 and 5 sunset halves.
struct SKeyLightStep {
    std::uint32_t state;
    float timer;
};
// One step of the state machine; `below` is the sun at or under the key-light margin.
SKeyLightStep AdvanceKeyLightState(std::uint32_t state, float timer, float span, bool below, float elapsed);
// 1 at the ends of a transition and 0 in its middle (1 without a span).
float KeyLightFade(float timer, float span);

// Cloud, rain, ripple, snow and fog values from the humidity, cloudiness, precipitation and temperature.
void DeriveWeather(CWEXOCamera& camera);
// Advances time of day, and with step type 2 the day of month and the moon age, by `elapsed` seconds.
void AdvanceCalendar(CWEXOCamera& camera, float elapsed);

// The services the cameras' own derivations use (view set-up and creation); the nature and post-effect
// layers install them. Null (the default): none.
void SetSkyServices(const ISkyServices* services);
const ISkyServices* GetSkyServices();

// The whole derivation, once per view and frame on the view's copy of the camera.
void DeriveSkyAndWeather(CWEXOCamera& camera, float elapsed, const ISkyServices* services);

} // namespace wexo::impl_qhgl
