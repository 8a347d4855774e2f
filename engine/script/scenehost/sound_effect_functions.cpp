// Sound, music, voice, audio-update, effect and platform-service host functions.
#include "engine/script/scenehost/sound_effect_functions.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/script/scenehost/scene_host_call.h"

namespace wexo {

namespace impl_qhgl {

namespace {
std::atomic<ISoundEffectServices*> g_services{nullptr};
std::atomic<IPlatformServiceHandler*> g_handler{nullptr};
} // namespace

void SetSoundEffectServices(ISoundEffectServices* services) {
    g_services.store(services, std::memory_order_release);
}

void SetPlatformServiceHandler(IPlatformServiceHandler* handler) {
    g_handler.store(handler, std::memory_order_release);
}

bool ComputeEffectFade(float tIn, float dIn, float tOut, float dOut, float* fade, bool* store, bool* stop) {
    const bool fadeIn = tIn >= 0.0f && tIn <= dIn && dIn != 0.0f;
    const bool fadeOut = tOut <= std::fabs(dOut) && dOut != 0.0f;
    *stop = false;
    *store = false;
    if (!fadeIn && !fadeOut) {
        return false;
    }
    float a = tIn / dIn;
    if (dOut < 0.0f) {
        if (fadeOut) {
            *stop = true;
            return false;
        }
        if (fadeIn && dIn > 0.0f) {
            *fade = std::clamp(a, 0.0f, 1.0f);
            *store = true;
            return true;
        }
        return false;
    }
    if (!(fadeIn && dIn > 0.0f)) {
        a = 1.0f;
    }
    const float b = fadeOut && dOut > 0.0f ? tOut / dOut : 1.0f;
    *fade = std::clamp(std::min(a, b), 0.0f, 1.0f);
    *store = fadeIn;
    return true;
}

} // namespace impl_qhgl

namespace {

using impl_qhgl::ISoundEffectServices;
using impl_qhgl::S_TIMELINE_PLAY;
using impl_qhgl::script::CSceneHostCall;
using impl_qhgl::script::E_KIND_TEST;

ISoundEffectServices* Services() {
    return impl_qhgl::g_services.load(std::memory_order_acquire);
}

// Runs `body` with the services and the object argument at slots 0 and 1 when both exist.
template <typename Body> std::uint16_t WithObject(zop::CHostCallContext* context, Body body) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    ISoundEffectServices* services = Services();
    CObject* object = call.Object(0);
    if (services != nullptr && object != nullptr) {
        body(call, services, object);
    }
    return 0;
}

S_TIMELINE_PLAY Timeline(const CSceneHostCall& call) {
    return S_TIMELINE_PLAY{call.Integer(2),
                           call.Integer(3),
                           call.Integer(4),
                           call.Integer(5),
                           call.Integer(6),
                           0.0f,
                           0.0f,
                           0.0f,
                           0};
}

std::uint16_t PlaySoundWith(zop::CHostCallContext* context, int decimals, bool flag) {
    return WithObject(context,
                      [decimals, flag](CSceneHostCall& call, ISoundEffectServices* s, CObject* sound) {
                          S_TIMELINE_PLAY play = Timeline(call);
                          play.volumeDb = decimals >= 1 ? call.Decimal(7) : 0.0f;
                          play.pitchCents = decimals >= 2 ? call.Decimal(8) : 0.0f;
                          play.third = decimals >= 3 ? call.Decimal(9) : 0.0f;
                          play.flag = flag ? call.Integer(10) : 0;
                          s->PlaySound(call.Engine(), sound, play);
                      });
}

std::uint16_t AttachEffect(zop::CHostCallContext* context, bool secondary) {
    return WithObject(context, [secondary](CSceneHostCall& call, ISoundEffectServices* s, CObject* effect) {
        if (const float* values = call.Decimals(2, 4)) {
            s->AttachEffect(call.Engine(), effect, call.Integer(5), call.Integer(4), values, secondary);
        }
    });
}

impl_qhgl::IPlatformServiceHandler* Handler() {
    return impl_qhgl::g_handler.load(std::memory_order_acquire);
}

} // namespace

namespace placeable::sound {

std::uint16_t Play(zop::CHostCallContext* context) {
    return PlaySoundWith(context, 0, false);
}
std::uint16_t Play2(zop::CHostCallContext* context) {
    return PlaySoundWith(context, 2, false);
}
std::uint16_t Play3(zop::CHostCallContext* context) {
    return PlaySoundWith(context, 3, false);
}
std::uint16_t Play4(zop::CHostCallContext* context) {
    return PlaySoundWith(context, 3, true);
}

std::uint16_t Stop(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* sound) {
        const std::int32_t values[5] = {60, call.Integer(2), call.Integer(3), call.Integer(4),
                                        call.Integer(5)};
        s->StopSound(call.Engine(), sound, values);
    });
}

std::uint16_t Stop2(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* sound) {
        const std::int32_t values[5] = {call.Integer(2), call.Integer(3), call.Integer(4), call.Integer(5),
                                        call.Integer(6)};
        s->StopSound(call.Engine(), sound, values);
    });
}

std::uint16_t ChangeState(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* sound) {
        s->ChangeSoundState(call.Engine(), sound, call.Integer(2), call.Integer(3), call.Integer(4),
                            call.Integer(5));
    });
}

} // namespace placeable::sound

namespace placeable::music {

std::uint16_t Play(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* music) {
        s->PlayMusic(call.Engine(), music, Timeline(call));
    });
}

std::uint16_t Play2(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* music) {
        S_TIMELINE_PLAY play = Timeline(call);
        play.flag = call.Integer(6);
        play.current = call.Integer(7);
        s->PlayMusic(call.Engine(), music, play);
    });
}

std::uint16_t Stop(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* music) {
        s->StopMusic(call.Engine(), music);
    });
}

std::uint16_t ChangeStateId(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* music) {
        s->ChangeMusicStateId(call.Engine(), music, call.Integer(2));
    });
}

std::uint16_t SetTrackVolumes(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* music) {
        float volumes[6];
        for (int i = 0; i < 6; ++i) {
            volumes[i] = call.Decimal(2 + i);
        }
        s->SetMusicTrackVolumes(call.Engine(), music, volumes, 6);
    });
}

} // namespace placeable::music

namespace placeable::voice {

std::uint16_t Play(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* voice) {
        S_TIMELINE_PLAY play = Timeline(call);
        play.flag = call.Integer(7);
        s->PlayVoice(call.Engine(), voice, play);
    });
}

std::uint16_t Stop(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* voice) {
        s->StopVoice(call.Engine(), voice);
    });
}

} // namespace placeable::voice

namespace audio {

std::uint16_t BeginUpdate(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Services() != nullptr) {
        Services()->BeginAudioUpdate(call.Engine(), call.Integer(0));
    }
    return 0;
}

std::uint16_t EndUpdate(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Services() != nullptr &&
        call.Object(0, impl_qhgl::script::kCameraCategoryHash, E_KIND_TEST::KIND_OR_EXACTLY) != nullptr) {
        Services()->EndAudioUpdate(call.Engine());
    }
    return 0;
}

} // namespace audio

namespace placeable::effect {

std::uint16_t Attach(zop::CHostCallContext* context) {
    return AttachEffect(context, false);
}

std::uint16_t AttachSecondary(zop::CHostCallContext* context) {
    return AttachEffect(context, true);
}

std::uint16_t ResetActivation(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* effect) {
        s->ResetEffectActivation(call.Engine(), effect, call.Integer(2), call.Integer(3), call.Decimal(4));
    });
}

std::uint16_t Fade(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* effect) {
        float fade = 0.0f;
        bool store = false, stop = false;
        if (impl_qhgl::ComputeEffectFade(call.Decimal(2), call.Decimal(3), call.Decimal(4), call.Decimal(5),
                                         &fade, &store, &stop)) {
            s->ApplyEffectFade(effect, fade, store);
        } else if (stop) {
            s->StopEffect(effect);
        }
    });
}

std::uint16_t Fadeout(zop::CHostCallContext* context) {
    return WithObject(context, [](CSceneHostCall& call, ISoundEffectServices* s, CObject* effect) {
        const float t = call.Decimal(2), d = call.Decimal(3);
        if (t > std::fabs(d) || d == 0.0f) {
            return;
        }
        if (d < 0.0f) {
            s->StopEffect(effect);
        } else {
            s->ApplyEffectFade(effect, std::clamp(t / d, 0.0f, 1.0f), false);
        }
    });
}

} // namespace placeable::effect

namespace placeable::nuvo {

std::uint16_t NuvoIsLogin(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::IPlatformServiceHandler* handler = Handler();
    return call.Push(handler != nullptr && handler->Login(call.Engine()) != 0);
}

std::uint16_t NuvoLogin(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Handler() != nullptr) {
        Handler()->Login(call.Engine());
    }
    return 0;
}

std::uint16_t PushNotificationNotify(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Handler() != nullptr) {
        Handler()->PushNotification(call.Engine());
    }
    return 0;
}

std::uint16_t ResourceDownloadDownload(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (call.Fetch() && Handler() != nullptr) {
        Handler()->ResourceDownload(call.Engine());
    }
    return 0;
}

std::uint16_t ResourceDownloadResetResult(zop::CHostCallContext* context) {
    return ResourceDownloadDownload(context);
}

std::uint16_t ResourceDownloadSwitchResult(zop::CHostCallContext* context) {
    CSceneHostCall call(context);
    if (!call.Fetch()) {
        return 0;
    }
    impl_qhgl::IPlatformServiceHandler* handler = Handler();
    return call.Push(handler != nullptr ? handler->ResourceDownload(call.Engine()) : 0);
}

} // namespace placeable::nuvo

} // namespace wexo
