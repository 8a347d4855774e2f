// Host functions that drive world sound, music and voice objects on their timelines, switch the sound
// manager's update context, attach, step and fade effect objects, and reach an optional platform-service
// handler.
#pragma once

#include <cstdint>

#include "engine/script/vm/cell.h"

namespace wexo {

class CEngine;
class CObject;

namespace impl_qhgl {

// The timeline values of a play call.
struct S_TIMELINE_PLAY {
    std::int32_t rate;
    std::int32_t start;
    std::int32_t length;
    std::int32_t offset;
    std::int32_t current;
    float volumeDb;
    float pitchCents;
    float third;
    std::int32_t flag;
};

// What the functions reach of the sound layer, the effect runtime and the platform; each answers false (or
// does nothing) for an object that is not of its kind. While none is installed nothing plays, moves or fades.
class ISoundEffectServices {
public:
    virtual bool PlaySound(CEngine* engine, CObject* sound, const S_TIMELINE_PLAY& play) = 0;
    virtual bool StopSound(CEngine* engine, CObject* sound, const std::int32_t* values) = 0; // five values
    virtual bool ChangeSoundState(CEngine* engine, CObject* sound, std::int32_t k1, std::int32_t k2,
                                  std::int32_t k3, std::int32_t value) = 0;
    virtual bool PlayMusic(CEngine* engine, CObject* music, const S_TIMELINE_PLAY& play) = 0; // flag used
    virtual bool StopMusic(CEngine* engine, CObject* music) = 0;
    virtual bool ChangeMusicStateId(CEngine* engine, CObject* music, std::int32_t id) = 0;
    virtual bool SetMusicTrackVolumes(CEngine* engine, CObject* music, const float* volumes,
                                      std::int32_t count) = 0;
    virtual bool PlayVoice(CEngine* engine, CObject* voice,
                           const S_TIMELINE_PLAY& play) = 0; // flag: positional
    virtual bool StopVoice(CEngine* engine, CObject* voice) = 0;
    // The sound manager's update contexts (nothing while the manager is inactive).
    virtual void BeginAudioUpdate(CEngine* engine, std::int32_t mode) = 0;
    virtual void EndAudioUpdate(CEngine* engine) = 0;
    // Effects: attachment (16 bytes of values), timeline step, fade and stop of every emitter.
    virtual bool AttachEffect(CEngine* engine, CObject* effect, std::int32_t type, std::int32_t index,
                              const float* values, bool secondary) = 0;
    virtual bool ResetEffectActivation(CEngine* engine, CObject* effect, std::int32_t rate,
                                       std::int32_t frame, float time) = 0;
    virtual bool ApplyEffectFade(CObject* effect, float fade, bool store) = 0;
    virtual bool StopEffect(CObject* effect) = 0;

protected:
    ~ISoundEffectServices() = default;
};
void SetSoundEffectServices(ISoundEffectServices* services);

// The optional platform-service handler the application may install.
class IPlatformServiceHandler {
public:
    virtual std::int32_t Login(CEngine* engine) = 0; // the login state
    virtual void PushNotification(CEngine* engine) = 0;
    virtual std::int32_t ResourceDownload(CEngine* engine) = 0;

protected:
    ~IPlatformServiceHandler() = default;
};
void SetPlatformServiceHandler(IPlatformServiceHandler* handler);

// The fade value Fade applies and whether it stores it; false when nothing is applied. `stop` is set when
// the effect is to be stopped instead.
bool ComputeEffectFade(float tIn, float dIn, float tOut, float dOut, float* fade, bool* store, bool* stop);

} // namespace impl_qhgl

namespace placeable::sound {
std::uint16_t Play(zop::CHostCallContext* context);
std::uint16_t Play2(zop::CHostCallContext* context);
std::uint16_t Play3(zop::CHostCallContext* context);
std::uint16_t Play4(zop::CHostCallContext* context);
std::uint16_t Stop(zop::CHostCallContext* context);
std::uint16_t Stop2(zop::CHostCallContext* context);
std::uint16_t ChangeState(zop::CHostCallContext* context);
} // namespace placeable::sound

namespace placeable::music {
std::uint16_t Play(zop::CHostCallContext* context);
std::uint16_t Play2(zop::CHostCallContext* context);
std::uint16_t Stop(zop::CHostCallContext* context);
std::uint16_t ChangeStateId(zop::CHostCallContext* context);
std::uint16_t SetTrackVolumes(zop::CHostCallContext* context);
} // namespace placeable::music

namespace placeable::voice {
std::uint16_t Play(zop::CHostCallContext* context);
std::uint16_t Stop(zop::CHostCallContext* context);
} // namespace placeable::voice

namespace audio {
std::uint16_t BeginUpdate(zop::CHostCallContext* context);
std::uint16_t EndUpdate(zop::CHostCallContext* context);
} // namespace audio

namespace placeable::effect {
std::uint16_t Attach(zop::CHostCallContext* context);
std::uint16_t AttachSecondary(zop::CHostCallContext* context);
std::uint16_t ResetActivation(zop::CHostCallContext* context);
std::uint16_t Fade(zop::CHostCallContext* context);
std::uint16_t Fadeout(zop::CHostCallContext* context);
} // namespace placeable::effect

namespace placeable::nuvo {
std::uint16_t NuvoIsLogin(zop::CHostCallContext* context);
std::uint16_t NuvoLogin(zop::CHostCallContext* context);
std::uint16_t PushNotificationNotify(zop::CHostCallContext* context);
std::uint16_t ResourceDownloadDownload(zop::CHostCallContext* context);
std::uint16_t ResourceDownloadResetResult(zop::CHostCallContext* context);
std::uint16_t ResourceDownloadSwitchResult(zop::CHostCallContext* context);
} // namespace placeable::nuvo

} // namespace wexo
