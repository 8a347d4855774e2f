// The world sound pass of the framework's sound scene manager: once a frame it links spaces and connectors,
// settles the mix buses, picks the ambient sound of each category and the reverb preset, and starts, keeps,
// fades or stops the emitters' voices. The manager's lists, the world sound objects' own tests and updates
// and the sound library sit behind the interfaces below; what is not built answers neutrally.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace wexo {
class CEngine;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::S_VECTOR4;
using qhgl::u16;
using qhgl::u32;
using qhgl::u8;

// The sound library as the pass reaches it through the manager.
class ISoundSceneLibrary {
public:
    virtual ~ISoundSceneLibrary() = default;
    virtual bool GetListener(S_VECTOR4* position, S_VECTOR4* second) = 0;
    virtual bool HasPreset(u32 hash) = 0;
    virtual bool StartPreset(u32 hash, f32 fadeIn, u32* handle) = 0;
    virtual bool IsPresetAlive(u32 handle) = 0;
    virtual void StopPreset(u32 handle) = 0;
    virtual void SetPresetParameters(u32 busId, f32 time, f32 parameter) = 0;
    virtual bool GetVoiceDistance(u32 voice, f32* distance) = 0;
    virtual bool GetSourcePositionRadius(u32 source, S_VECTOR4* position, f32* radius) = 0;
    virtual void SetVoicePosition(u32 voice, const S_VECTOR4& position) = 0;
    virtual void HandGroupToVoice(u32 voice, const void* group) = 0;
};

// A sound object: its data and the bank that knows each cue's fade.
class CSoundObject {
public:
    virtual ~CSoundObject() = default;
    virtual bool IsDataReady() const { return false; }
    // The bank's fade-out for a voice of `cue`; false without a bank that knows it.
    virtual bool QueryFade(u32 cue, f32* fade) const {
        (void)cue;
        (void)fade;
        return false;
    }
};

// True when the sound object's data is loaded (null: false).
inline bool IsSoundDataReady(const CSoundObject* sound) {
    return sound != nullptr && sound->IsDataReady();
}

// What every world sound object has: its own update, the stored fade flag, scene layers and enabling.
class CWorldSoundObject {
public:
    virtual ~CWorldSoundObject() = default;
    virtual void Update(f32 fadeValue) { (void)fadeValue; }
    // True when `layer` is one of the non-zero layer ids, or when the object has none.
    bool IsInSceneLayer(u32 layer) const;
    u8 m_fadeFlag = 0;
    u8 m_enabled = 1;
    u32 m_layers[4] = {};
};

class CSoundSpace;

class CSoundConnector : public CWorldSoundObject {
public:
    virtual bool Accepts(CEngine* engine) const {
        (void)engine;
        return true;
    }
    virtual bool Contains(const CSoundSpace* space) const {
        (void)space;
        return false;
    }
    void* m_libraryObject = nullptr;
    u32 m_group = 0;
};

class CSoundSpace : public CWorldSoundObject {
public:
    virtual bool Accepts(CEngine* engine) const {
        (void)engine;
        return true;
    }
    void* m_libraryObject = nullptr;
};

// One mix bus: on/off, two compared levels and the gain and filter that voices take.
struct S_SOUND_BUS {
    u8 on = 0;
    u8 changed = 0;
    u16 switchPair = 0; // 1: turned on, 257: turned off
    f32 levels[2] = {};
    f32 gain = 1.0f;
    f32 filter = 0.0f;
};

class CSoundBusZone : public CWorldSoundObject {
public:
    // Writes the bus values the zone wants for the listener; false when it has no answer.
    virtual bool Evaluate(const S_VECTOR4& listener, S_SOUND_BUS* values) const {
        (void)listener;
        (void)values;
        return false;
    }
    u32 m_channel = 0;
    s32 m_priority = 0;
};

class CAmbientSetting : public CWorldSoundObject {
public:
    virtual bool Accepts(const S_VECTOR4& listener) const {
        (void)listener;
        return false;
    }
    u32 m_category = 0; // 0-3, or 4 for a setting with a voice of its own
    u32 m_mode = 0;     // 0: active while accepted; 1: active while not accepted
    u32 m_holdMs = 0;
    s32 m_priority = 0; // lower wins
    u8 m_reverb = 0;
    u8 m_ownVoice = 0;
    u8 m_options[2] = {};
    u32 m_presetHash = 0;
    f32 m_presetParameter = 1.0f;
    u32 m_presetFadeMs = 0;
    CSoundObject* m_sound = nullptr;
    u32 m_cue = 0;
    f32 m_volume = 1.0f;
    u32 m_busMask = 0;
    u32 m_voice = 0;
    f32 m_lastVolume = -1.0f;
    f32 m_lastFilter = -1.0f;
    f32 m_timer = 0.0f;
    u8 m_active = 0;
};

class CSoundEmitter : public CWorldSoundObject {
public:
    enum : u32 {
        kLooping = 4,
        kKeepVoice = 1u << 0,
        kRestartPending = 1u << 1,
        kDelayMode = 1u << 2,
        kEnabled = 1u << 8,
    };
    // 0 when the emitter should sound for the listener.
    virtual s32 TestAudibility(const S_VECTOR4& listener) const {
        (void)listener;
        return 1;
    }
    virtual void FrameHook(CEngine* engine) { (void)engine; }
    virtual u32 AttachedSource() const { return 0; }
    // Attenuation hook 0 or 1 for the listener; a result not below 0 moves the voice to `position`.
    virtual s32 EvaluateAttenuation(u32 hook, const S_VECTOR4& listener, S_VECTOR4* position) const {
        (void)hook;
        (void)listener;
        (void)position;
        return -1;
    }
    u32 PlayMode() const { return (m_flags >> 16) & 15u; }

    u32 m_kind = 0;
    u32 m_flags = kEnabled;
    u32 m_voice = 0;
    f32 m_volume = 1.0f;
    s32 m_pitchCents = 0;
    u32 m_busMask = 0;
    f32 m_maxDistance = 0.0f;
    u32 m_outOfRangeDelayMs = 0;
    u32 m_fadeTimeMs = 0;
    u32 m_minDelayMs = 0;
    u32 m_randomDelayMs = 0;
    f32 m_delayTimer = -1.0f;
    f32 m_fadeTimer = 0.0f;
    CSoundObject* m_sound = nullptr;
    u32 m_cue = 0;
    // Grouped emitters (play mode 1): the leader and whether its group is resolved.
    CSoundEmitter* m_groupLeader = nullptr;
    u8 m_groupResolved = 0;
    std::vector<CSoundEmitter*> m_groupMembers;
    f32 m_lastVolume = -1.0f;
    f32 m_lastFilter = -1.0f;
    f32 m_lastPitch = -1.0f;
};

// One ambient category's voice.
struct S_AMBIENT_SLOT {
    u32 voice = 0;
    CSoundObject* sound = nullptr;
    u32 cue = 0;
    u8 options[2] = {};
    f32 volume = -1.0f;
    f32 filter = -1.0f;
    const CAmbientSetting* setting = nullptr;
};

struct S_REVERB_STATE {
    u32 handle = 0;
    f32 fadeIn = 0.0f;
    f32 parameter = 0.0f;
    u32 hash = 0;
    const CAmbientSetting* setting = nullptr;
};

// A voice record shared by an owner and a voice: both lock words hold bit 0x20000 while it is detached.
struct S_VOICE_RECORD {
    u32 lockWord = 0;
    S_VOICE_RECORD** ownerSlot = nullptr; // the owner's pointer to the record
    void* backPointer = nullptr;
    u32 voiceState = 0;
};

class CSoundSceneManager {
public:
    static constexpr u32 kBusCount = 8;
    static constexpr u32 kAmbientSlots = 4;

    CSoundSceneManager() = default;
    virtual ~CSoundSceneManager() = default;

    void UpdateWorld(CWorkerContext* context, CEngine* engine, f32 frameTime, bool active);
    void UpdateAmbientSlot(S_AMBIENT_SLOT* slot, CWorkerContext* context, CEngine* engine,
                           const CAmbientSetting* setting, f32 fadeValue, bool active);
    void SelectReverbPreset(S_REVERB_STATE* state, CWorkerContext* context, CEngine* engine,
                            const CAmbientSetting* setting);
    void UpdateEmitterVoice(CEngine* engine, const S_VECTOR4& listener, u32 output, CSoundEmitter* emitter,
                            bool* outOfRange);
    void RefreshEmitterVoice(CSoundEmitter* emitter);
    void ResetReverbPreset(S_REVERB_STATE* state);
    void DetachVoiceRecord(S_VOICE_RECORD* record);
    // Volume times the gains of the masked buses; the filter as the buses give it.
    void ApplyBusGains(u32 busMask, f32* volume, f32* filter) const;
    // The next delay in seconds: minimum + (seed-stepped random mod range) milliseconds.
    f32 DrawDelay(u32 minimumMs, u32 randomMs);

    // ---- The manager's own operations the pass calls (the framework's sound manager is not built yet:
    // these answer neutrally: nothing linked, no voice started, voices unknown) ----
    virtual void LinkSpace(CSoundSpace* space, CSoundConnector* connector) {
        (void)space;
        (void)connector;
    }
    virtual void UnlinkSpace(CSoundSpace* space, CSoundConnector* connector) {
        (void)space;
        (void)connector;
    }
    virtual bool PlayVoice(u32 mode, CSoundObject* sound, u32 cue, f32 volume, f32 filter, f32 fade,
                           u32 options, u32* handle) {
        (void)mode, (void)sound, (void)cue, (void)volume, (void)filter, (void)fade, (void)options;
        *handle = 0;
        return false;
    }
    virtual bool PlayAtPosition(CEngine* engine, const S_VECTOR4& listener, u32 output,
                                CSoundEmitter* emitter, bool continueVoice) {
        (void)engine, (void)listener, (void)output, (void)emitter, (void)continueVoice;
        return false;
    }
    virtual void StopVoice(u32 voice, u32 fadeFrames, f32 fadeTime) {
        (void)voice, (void)fadeFrames, (void)fadeTime;
    }
    virtual void SetVoiceVolume(u32 voice, f32 volume, f32 filter) {
        (void)voice, (void)volume, (void)filter;
    }
    virtual void SetVoicePitch(u32 voice, f32 pitch) { (void)voice, (void)pitch; }
    virtual void SetVoiceFilter(u32 voice, f32 filter) { (void)voice, (void)filter; }
    // Bits 0 and 1: playing or starting. False when the voice is no longer known.
    virtual bool QueryVoiceState(u32 voice, u32* state) {
        (void)voice;
        *state = 0;
        return false;
    }
    virtual void ReleaseVoice(u32 voice, bool keepTail) { (void)voice, (void)keepTail; }
    // Resolves a grouped leader's members; false when it has no group to resolve.
    virtual bool ResolveEmitterGroup(CSoundEmitter* emitter, CEngine* engine) {
        (void)engine;
        if (emitter->m_groupMembers.empty())
            return false;
        emitter->m_groupResolved = 1;
        return true;
    }

    // Members the pass reads and writes.
    std::uint32_t m_running = 0; // read atomically
    u8 m_fadeFlag = 0;
    f32 m_fadeValue = 0.0f;
    u32 m_seed = 0;
    u32 m_layer = 0;
    u32 m_busId = 0;
    u32 m_lockWord = 0;
    ISoundSceneLibrary* m_library = nullptr;
    std::vector<CSoundConnector*> m_connectors;
    std::vector<CSoundSpace*> m_spaces;
    std::vector<CSoundBusZone*> m_busZones;
    std::vector<CAmbientSetting*> m_ambientSettings;
    std::vector<CSoundEmitter*> m_emitters;
    std::vector<CWorldSoundObject*> m_idleObjects; // updated only while the manager does not run
    S_SOUND_BUS m_buses[kBusCount];
    S_AMBIENT_SLOT m_ambient[kAmbientSlots];
    const CAmbientSetting* m_defaultAmbient[kAmbientSlots] = {};
    S_REVERB_STATE m_reverb;
    // The default preset when no setting chooses one, and the (preset, fallback) pairs used when the library
    // lacks a preset. Both are build data of the preset names; empty until the data supplies them.
    u32 m_defaultPresetHash = 0;
    const CAmbientSetting* m_defaultPresetRecord = nullptr;
    const u32 (*m_presetFallbacks)[2] = nullptr;
    u32 m_presetFallbackCount = 0;

private:
    void StopWithBankFade(u32 voice, const CSoundObject* sound, u32 cue);
    void ReleaseEmitterVoice(CSoundEmitter* emitter, bool withFade);
    void RunEmitterRules(CEngine* engine, const S_VECTOR4& listener, CSoundEmitter* emitter, f32 frameTime);
    bool VoicePlaying(u32 voice);
};

// The fade value the sound objects read, published by the pass (the flag's value or 0).
f32 GetPublishedSoundFade();

} // namespace wexo::impl_qhgl
