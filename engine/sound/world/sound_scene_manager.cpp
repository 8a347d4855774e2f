// The world sound pass: spaces, buses, ambient settings and slots, the reverb preset and the emitter rules.
#include "engine/sound/world/sound_scene_manager.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "engine/core/spin_lock.h"

namespace wexo::impl_qhgl {

namespace {

constexpr u32 kDetachBit = 0x20000;
constexpr u32 kOptionFirst = 0x80;
constexpr u32 kOptionBoth = 0x600;
constexpr u32 kAmbientVoiceMode = 2;

// The fade value the sound objects read this frame.
std::atomic<f32> g_publishedFade{0.0f};

bool ElapsedMs(f32 timer, u32 limitMs) {
    return s32(timer * 1000.0f) >= s32(limitMs);
}

u32 OptionBits(const u8 options[2]) {
    u32 bits = options[0] != 0 ? kOptionFirst : 0;
    if (options[0] != 0 && options[1] != 0)
        bits |= kOptionBoth;
    return bits;
}

} // namespace

f32 GetPublishedSoundFade() {
    return g_publishedFade.load(std::memory_order_relaxed);
}

bool CWorldSoundObject::IsInSceneLayer(u32 layer) const {
    bool any = false;
    for (u32 id : m_layers) {
        if (id != 0) {
            any = true;
            if (id == layer)
                return true;
        }
    }
    return !any;
}

// ---- Helpers ----------------------------------------------------------------------------------------------

void CSoundSceneManager::ApplyBusGains(u32 busMask, f32* volume, f32* filter) const {
    for (u32 i = 0; i < kBusCount; ++i) {
        if ((busMask & (1u << i)) == 0)
            continue;
        const S_SOUND_BUS& bus = m_buses[i];
        *volume *= bus.gain;
        if (*filter == 0.0f)
            *filter = bus.filter;
        else if (bus.filter != 0.0f && bus.filter < *filter)
            *filter = bus.filter;
    }
}

f32 CSoundSceneManager::DrawDelay(u32 minimumMs, u32 randomMs) {
    u32 delay = minimumMs;
    if (randomMs >= 1) {
        m_seed = m_seed * 69069u + 1u;
        delay = minimumMs + (m_seed >> 16) % randomMs;
    }
    return f32(delay) / 1000.0f;
}

bool CSoundSceneManager::VoicePlaying(u32 voice) {
    u32 state = 0;
    return voice != 0 && QueryVoiceState(voice, &state) && (state & 3u) != 0;
}

void CSoundSceneManager::StopWithBankFade(u32 voice, const CSoundObject* sound, u32 cue) {
    if (voice == 0)
        return;
    f32 fade = 0.0f;
    if (sound != nullptr)
        sound->QueryFade(cue, &fade);
    StopVoice(voice, 0, fade);
    ReleaseVoice(voice, false);
}

void CSoundSceneManager::ReleaseEmitterVoice(CSoundEmitter* emitter, bool withFade) {
    const bool grouped = emitter->PlayMode() == 1;
    if (grouped && emitter->m_groupLeader != nullptr && emitter->m_groupLeader != emitter) {
        emitter->m_voice = 0; // a member only forgets its handle
        return;
    }
    if (grouped)
        for (CSoundEmitter* member : emitter->m_groupMembers)
            if (member != nullptr && member != emitter)
                member->m_voice = 0;
    if (withFade)
        StopWithBankFade(emitter->m_voice, emitter->m_sound, emitter->m_cue);
    else
        ReleaseVoice(emitter->m_voice, false);
    emitter->m_voice = 0;
}

// ---- The pass ---------------------------------------------------------------------------------------------

void CSoundSceneManager::UpdateWorld(CWorkerContext* context, CEngine* engine, f32 frameTime, bool active) {
    const f32 fade = m_fadeFlag != 0 ? m_fadeValue : 0.0f;
    g_publishedFade.store(fade, std::memory_order_relaxed);

    auto updateAll = [&](auto& list) {
        for (auto* object : list) {
            object->Update(fade);
            object->m_fadeFlag = m_fadeFlag;
        }
    };
    if (std::atomic_ref<std::uint32_t>(m_running).load(std::memory_order_acquire) == 0) {
        updateAll(m_connectors);
        updateAll(m_spaces);
        updateAll(m_busZones);
        for (CAmbientSetting* setting : m_ambientSettings)
            setting->m_fadeFlag = m_fadeFlag;
        updateAll(m_emitters);
        updateAll(m_idleObjects);
        return;
    }

    // Spaces and connectors, from both sides.
    for (CSoundConnector* connector : m_connectors) {
        if (connector->m_libraryObject == nullptr || !connector->Accepts(engine))
            continue;
        for (CSoundSpace* space : m_spaces)
            if (space->m_libraryObject != nullptr)
                connector->Contains(space) ? LinkSpace(space, connector) : UnlinkSpace(space, connector);
    }
    for (CSoundSpace* space : m_spaces) {
        if (space->m_libraryObject == nullptr || !space->Accepts(engine))
            continue;
        for (CSoundConnector* connector : m_connectors)
            if (connector->m_libraryObject != nullptr)
                connector->Contains(space) ? LinkSpace(space, connector) : UnlinkSpace(space, connector);
    }

    S_VECTOR4 listener{0, 0, 0, 1};
    S_VECTOR4 second{0, 0, 0, 0};
    if (m_library != nullptr)
        m_library->GetListener(&listener, &second);

    // Buses: the zone of the highest priority per channel wins.
    S_SOUND_BUS values[kBusCount];
    s32 best[kBusCount];
    for (u32 i = 0; i < kBusCount; ++i) {
        values[i] = m_buses[i];
        best[i] = INT_MIN;
    }
    for (const CSoundBusZone* zone : m_busZones) {
        if (!zone->m_enabled || !zone->IsInSceneLayer(m_layer) || zone->m_channel >= kBusCount)
            continue;
        S_SOUND_BUS candidate = values[zone->m_channel];
        if (zone->Evaluate(listener, &candidate) && zone->m_priority > best[zone->m_channel]) {
            best[zone->m_channel] = zone->m_priority;
            values[zone->m_channel] = candidate;
        }
    }
    for (u32 i = 0; i < kBusCount; ++i) {
        S_SOUND_BUS& bus = m_buses[i];
        if (values[i].on != bus.on) {
            bus.on = values[i].on;
            bus.switchPair = bus.on != 0 ? 1 : 257;
            bus.changed = 1;
        }
        for (u32 l = 0; l < 2; ++l) {
            if (values[i].levels[l] != bus.levels[l]) {
                bus.levels[l] = values[i].levels[l];
                bus.changed = 1;
            }
        }
        bus.gain = values[i].gain;
        bus.filter = values[i].filter;
    }

    // Ambient settings: activity with hold times, then the winners of the reverb and of each category.
    const CAmbientSetting* reverbWinner = nullptr;
    const CAmbientSetting* categoryWinner[kAmbientSlots] = {};
    if (active) {
        for (CAmbientSetting* s : m_ambientSettings) {
            if (s->m_enabled && s->IsInSceneLayer(m_layer)) {
                const bool accepted = s->Accepts(listener);
                if (s->m_mode == 0 || s->m_mode == 1) {
                    const bool holds = s->m_mode == 0 ? accepted : !accepted;
                    if (holds) {
                        s->m_active = 1;
                        s->m_timer = 0.0f;
                    } else {
                        s->m_timer += frameTime;
                        if (ElapsedMs(s->m_timer, s->m_holdMs))
                            s->m_active = 0;
                    }
                }
                if (s->m_active) {
                    if (s->m_reverb && (reverbWinner == nullptr || s->m_priority < reverbWinner->m_priority))
                        reverbWinner = s;
                    if (s->m_category < kAmbientSlots &&
                        (categoryWinner[s->m_category] == nullptr ||
                         s->m_priority < categoryWinner[s->m_category]->m_priority))
                        categoryWinner[s->m_category] = s;
                    continue;
                }
            }
            if (s->m_voice != 0) {
                StopWithBankFade(s->m_voice, s->m_sound, s->m_cue);
                s->m_voice = 0;
            }
        }
    }
    SelectReverbPreset(&m_reverb, context, engine, reverbWinner);

    updateAll(m_connectors);
    updateAll(m_spaces);
    updateAll(m_busZones);

    for (u32 category = 0; category < kAmbientSlots; ++category)
        UpdateAmbientSlot(&m_ambient[category], context, engine, categoryWinner[category], m_fadeValue,
                          active);

    // Settings with a voice of their own.
    for (CAmbientSetting* s : m_ambientSettings) {
        const bool plays =
            s->m_category == 4 && s->m_ownVoice && s->m_active && s->m_enabled && s->IsInSceneLayer(m_layer);
        if (!plays) {
            if (s->m_voice != 0) {
                StopWithBankFade(s->m_voice, s->m_sound, s->m_cue);
                s->m_voice = 0;
            }
            continue;
        }
        f32 volume = s->m_volume;
        f32 filter = 0.0f;
        ApplyBusGains(s->m_busMask, &volume, &filter);
        if (s->m_voice != 0) {
            if (volume != s->m_lastVolume || filter != s->m_lastFilter) {
                SetVoiceVolume(s->m_voice, volume, filter);
                s->m_lastVolume = volume;
                s->m_lastFilter = filter;
            }
        } else if (PlayVoice(0, s->m_sound, s->m_cue, volume, filter, m_fadeValue, OptionBits(s->m_options),
                             &s->m_voice)) {
            s->m_lastVolume = volume;
            s->m_lastFilter = filter;
        }
    }

    // Emitters.
    for (CSoundEmitter* e : m_emitters) {
        e->Update(fade);
        e->m_fadeFlag = m_fadeFlag;
        e->FrameHook(engine);
        const bool enabled =
            (e->m_flags & CSoundEmitter::kEnabled) != 0 && e->m_enabled && e->IsInSceneLayer(m_layer);
        if (!enabled) {
            if (e->m_voice != 0)
                ReleaseEmitterVoice(e, true);
            e->m_flags &= ~CSoundEmitter::kKeepVoice;
            continue;
        }
        if (!active || (e->m_flags & CSoundEmitter::kKeepVoice) == 0) {
            if (e->m_voice != 0)
                ReleaseEmitterVoice(e, true);
            if (!active)
                continue;
        }
        RunEmitterRules(engine, listener, e, frameTime);
    }
}

void CSoundSceneManager::RunEmitterRules(CEngine* engine, const S_VECTOR4& listener, CSoundEmitter* e,
                                         f32 frameTime) {
    const s32 h = e->TestAudibility(listener);
    const bool delayMode = (e->m_flags & CSoundEmitter::kDelayMode) != 0;
    // The delay timer: a negative timer draws a delay (and waits unless it is 0 without a random range), a
    // positive one counts down and draws the next on reaching 0. True when the sound is due now.
    auto delayDue = [&] {
        if (e->m_delayTimer < 0.0f) {
            e->m_delayTimer = DrawDelay(e->m_minDelayMs, e->m_randomDelayMs);
            return e->m_delayTimer == 0.0f && e->m_randomDelayMs < 1;
        }
        if (e->m_delayTimer > 0.0f) {
            e->m_delayTimer -= frameTime;
            if (e->m_delayTimer > 0.0f)
                return false;
            e->m_delayTimer = DrawDelay(e->m_minDelayMs, e->m_randomDelayMs);
        }
        return true;
    };

    if (e->m_kind == CSoundEmitter::kLooping) {
        if (e->m_voice != 0) {
            if (h == 0) {
                if (delayMode) {
                    if (VoicePlaying(e->m_voice)) {
                        RefreshEmitterVoice(e);
                        e->m_flags |= CSoundEmitter::kRestartPending;
                    } else if (e->m_flags & CSoundEmitter::kRestartPending) {
                        ReleaseVoice(e->m_voice, false);
                        e->m_voice = 0;
                    }
                } else {
                    PlayAtPosition(engine, listener, 0, e, true);
                    e->m_fadeTimer = 0.0f;
                }
            } else if (delayMode) {
                if (e->m_flags & CSoundEmitter::kRestartPending) {
                    e->m_fadeTimer = 0.0f;
                    e->m_flags &= ~CSoundEmitter::kRestartPending;
                }
                e->m_fadeTimer += frameTime;
                if (ElapsedMs(e->m_fadeTimer, e->m_fadeTimeMs)) {
                    StopWithBankFade(e->m_voice, e->m_sound, e->m_cue);
                    e->m_voice = 0;
                    e->m_flags &= ~CSoundEmitter::kDelayMode;
                }
            } else if (!VoicePlaying(e->m_voice)) {
                ReleaseVoice(e->m_voice, false);
                e->m_voice = 0;
            }
        } else if (h == 0 && (!delayMode || delayDue())) {
            PlayAtPosition(engine, listener, 0, e, false);
        }
        return;
    }

    if (e->PlayMode() == 1) {
        if (e->m_groupLeader != nullptr && e->m_groupLeader != e)
            return; // a member: its leader plays for the group
        if (!e->m_groupResolved && ResolveEmitterGroup(e, engine) && e->m_voice != 0 && m_library != nullptr)
            m_library->HandGroupToVoice(e->m_voice, e);
    }
    if (e->m_voice != 0) {
        if (!VoicePlaying(e->m_voice)) {
            ReleaseVoice(e->m_voice, false);
            e->m_voice = 0;
            return;
        }
        bool outOfRange = false;
        UpdateEmitterVoice(engine, listener, 0, e, &outOfRange);
        if (!outOfRange) {
            e->m_fadeTimer = 0.0f;
            return;
        }
        e->m_fadeTimer += frameTime;
        if (ElapsedMs(e->m_fadeTimer, e->m_outOfRangeDelayMs))
            ReleaseEmitterVoice(e, true);
        return;
    }
    if (h == 0 && delayDue())
        PlayAtPosition(engine, listener, 0, e, false);
}

void CSoundSceneManager::RefreshEmitterVoice(CSoundEmitter* e) {
    if (e->m_voice == 0)
        return;
    f32 volume = e->m_volume;
    f32 filter = 0.0f;
    ApplyBusGains(e->m_busMask, &volume, &filter);
    const f32 pitch = f32(e->m_pitchCents) / 1200.0f;
    if (volume != e->m_lastVolume) {
        SetVoiceVolume(e->m_voice, volume, filter);
        e->m_lastVolume = volume;
    }
    if (filter != e->m_lastFilter) {
        SetVoiceFilter(e->m_voice, filter);
        e->m_lastFilter = filter;
    }
    if (pitch != e->m_lastPitch) {
        SetVoicePitch(e->m_voice, pitch);
        e->m_lastPitch = pitch;
    }
}

void CSoundSceneManager::UpdateEmitterVoice(CEngine*, const S_VECTOR4& listener, u32, CSoundEmitter* e,
                                            bool* outOfRange) {
    *outOfRange = false;
    RefreshEmitterVoice(e);
    if (e->m_kind == CSoundEmitter::kLooping || m_library == nullptr)
        return;
    const u32 source = e->AttachedSource();
    if (source == 0 || IsSoundDataReady(e->m_sound)) {
        f32 distance = 0.0f;
        if (m_library->GetVoiceDistance(e->m_voice, &distance))
            *outOfRange = e->m_maxDistance > 0.0f && distance > e->m_maxDistance;
    } else {
        S_VECTOR4 position{};
        f32 radius = 0.0f;
        if (m_library->GetSourcePositionRadius(source, &position, &radius)) {
            const f32 dx = position.x - listener.x, dy = position.y - listener.y,
                      dz = position.z - listener.z;
            const f32 distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            *outOfRange = e->m_maxDistance > 0.0f && distance - radius > e->m_maxDistance;
        }
    }
    if (source == 0) {
        s32 hook = -1;
        if (e->m_kind == 2 || e->m_kind == 3)
            hook = 0;
        else if (e->m_kind == 0 || e->m_kind == 1 || e->m_kind == 7)
            hook = 1;
        S_VECTOR4 position{};
        if (hook >= 0 && e->EvaluateAttenuation(u32(hook), listener, &position) >= 0)
            m_library->SetVoicePosition(e->m_voice, position);
    }
}

void CSoundSceneManager::UpdateAmbientSlot(S_AMBIENT_SLOT* slot, CWorkerContext*, CEngine*,
                                           const CAmbientSetting* s, f32 fadeValue, bool active) {
    const u32 index = u32(slot - m_ambient);
    const CAmbientSetting* source =
        s != nullptr ? s : (index < kAmbientSlots ? m_defaultAmbient[index] : nullptr);
    CSoundObject* sound = source != nullptr ? source->m_sound : nullptr;

    if (active && sound != nullptr) {
        const u32 cue = source->m_cue;
        f32 volume = 1.0f;
        f32 filter = 0.0f;
        ApplyBusGains(source->m_busMask, &volume, &filter);
        const bool same = sound == slot->sound && cue == slot->cue &&
                          source->m_options[0] == slot->options[0] &&
                          source->m_options[1] == slot->options[1];
        if (same && VoicePlaying(slot->voice)) {
            if (volume != slot->volume || filter != slot->filter) {
                SetVoiceVolume(slot->voice, volume, filter);
                slot->volume = volume;
                slot->filter = filter;
            }
            slot->setting = s;
            return;
        }
        if (slot->voice != 0) {
            StopWithBankFade(slot->voice, slot->sound, slot->cue);
            slot->voice = 0;
        }
        if (slot->sound != sound)
            slot->sound = nullptr;
        const bool ready = IsSoundDataReady(sound);
        if ((ready && cue <= 127) || (!ready && cue != 0))
            PlayVoice(kAmbientVoiceMode, sound, cue, volume, filter, fadeValue, OptionBits(source->m_options),
                      &slot->voice);
        slot->sound = sound;
        slot->filter = filter;
        slot->options[1] = source->m_options[1];
        slot->volume = volume;
        slot->cue = cue;
        slot->options[0] = source->m_options[0];
    } else {
        if (slot->voice != 0) {
            StopWithBankFade(slot->voice, slot->sound, slot->cue);
            slot->voice = 0;
        }
        slot->sound = nullptr;
    }
    slot->setting = s;
}

void CSoundSceneManager::SelectReverbPreset(S_REVERB_STATE* state, CWorkerContext*, CEngine*,
                                            const CAmbientSetting* s) {
    if (m_library == nullptr)
        return;
    if (state->handle != 0 && !m_library->IsPresetAlive(state->handle))
        state->handle = 0;
    const CAmbientSetting* source = s != nullptr ? s : m_defaultPresetRecord;
    u32 hash = source != nullptr ? source->m_presetHash : m_defaultPresetHash;
    const f32 parameter = source != nullptr ? source->m_presetParameter : 1.0f;
    const f32 time = source != nullptr ? f32(source->m_presetFadeMs) / 1000.0f : 0.0f;
    if (parameter == state->parameter && time == state->fadeIn && hash == state->hash)
        return;
    if (state->handle != 0 && m_library->IsPresetAlive(state->handle))
        m_library->StopPreset(state->handle);
    state->handle = 0;
    state->parameter = parameter;
    state->fadeIn = time;
    state->hash = hash;
    state->setting = s;
    if (hash != 0 && !m_library->HasPreset(hash)) {
        u32 fallback = 0;
        for (u32 i = 0; i < m_presetFallbackCount; ++i) {
            if (m_presetFallbacks[i][0] == hash) {
                fallback = m_presetFallbacks[i][1];
                break;
            }
        }
        hash = fallback != 0 && m_library->HasPreset(fallback) ? fallback : 0;
    }
    if (hash != 0 && m_library->StartPreset(hash, time, &state->handle) && m_busId != 0)
        m_library->SetPresetParameters(m_busId, time, parameter);
}

void CSoundSceneManager::ResetReverbPreset(S_REVERB_STATE* state) {
    if (state->handle != 0 && m_library != nullptr && m_library->IsPresetAlive(state->handle))
        m_library->StopPreset(state->handle);
    state->handle = 0;
    state->hash = 0;
    state->fadeIn = 0.0f;
    state->parameter = 0.0f;
    state->setting = nullptr;
}

void CSoundSceneManager::DetachVoiceRecord(S_VOICE_RECORD* record) {
    qhgl::SpinLockAcquireBits(&m_lockWord, kDetachBit);
    qhgl::SpinLockAcquireBits(&record->lockWord, kDetachBit);
    if (record->ownerSlot != nullptr) {
        *record->ownerSlot = nullptr;
        record->ownerSlot = nullptr;
        record->backPointer = nullptr;
        record->voiceState = 0;
    }
    qhgl::SpinLockReleaseBits(&record->lockWord, kDetachBit);
    qhgl::SpinLockReleaseBits(&m_lockWord, kDetachBit);
}

} // namespace wexo::impl_qhgl
