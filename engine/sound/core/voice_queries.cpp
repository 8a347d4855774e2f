// What a playing voice reports to its caller: its levels, its attached emitter's state and listener value,
// its user value and its stream source.
#include "engine/sound/core/system.h"

namespace qhgl {

QHSLResult CQHSLSystem::GetStreamSource(std::uint32_t handle, void** out, std::uint32_t flag) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0 && (handle >> 28) == 3) {
        plat::CCriticalSectionGuard api(m_apiLock);
        const CQHSLVoice* voice = FindCallerVoice(handle);
        if (voice != nullptr && voice->kind == EQHSLVoiceKind::Stream) {
            // A stream voice's source object belongs to its tracks (effects half), not built: none.
            result = out == nullptr ? kQHSLBadArgument : kQHSLWrongState;
        }
    }
    ReportCall(73, {Word(handle), 0, Word(flag)}, result);
    return result;
}

std::uint32_t CQHSLSystem::GetInstanceLevels(const std::uint32_t* handles, std::uint32_t count,
                                             std::uint32_t* out, QHSLResult* error) {
    if (handles == nullptr || out == nullptr) {
        if (error != nullptr) {
            *error = kQHSLBadArgument;
        }
        return 0;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    plat::CCriticalSectionGuard status(m_statusLock);
    QHSLResult stopped = kQHSLOk;
    std::uint32_t filled = 0;
    for (; filled < count && handles[filled] != 0; ++filled) {
        const CQHSLVoice* voice = FindCallerVoice(handles[filled]);
        if (voice == nullptr) {
            stopped = kQHSLNoSuchObject;
            break;
        }
        out[filled] = voice->outputLevel;
    }
    if (error != nullptr) {
        *error = stopped;
    }
    return filled;
}

QHSLResult CQHSLSystem::GetInstanceLevel(std::uint32_t handle, std::uint32_t* out) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard status(m_statusLock);
    if (out != nullptr) {
        *out = voice->outputLevel;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetInstanceSecondLevel(std::uint32_t handle, std::uint32_t* out) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    if (out != nullptr) {
        *out = voice->kind == EQHSLVoiceKind::Code4 ? voice->secondOutputLevel : 0;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetInstanceEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    if (record == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard status(m_statusLock);
    const CQHSLEmitter* emitter = voice->blocks[0].emitter;
    // Without an emitter the asked fields read zero and the scalar -1.0.
    QHSLEmitter3D none;
    none.position = {};
    none.scale = {};
    none.scalar = -1.0f;
    const QHSLEmitter3D& scene = emitter != nullptr ? emitter->scene : none;
    const QHSLVector4* vectors[4] = {&scene.position, &scene.rotation, &scene.scale, &scene.fourth};
    for (int i = 0; i < 4; ++i) {
        if ((mask & (1u << i)) != 0) {
            record[4 * i] = vectors[i]->x;
            record[4 * i + 1] = vectors[i]->y;
            record[4 * i + 2] = vectors[i]->z;
        }
    }
    if ((mask & 0x10) != 0) {
        record[16] = scene.scalar;
    }
    return emitter != nullptr ? kQHSLOk : kQHSLNotAttached;
}

QHSLResult CQHSLSystem::GetInstanceEmitterListenerValue(std::uint32_t handle, std::uint32_t listener,
                                                        float* out) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    if (voice->blocks[0].emitter == nullptr) {
        return kQHSLNotAttached;
    }
    if (listener >= m_listenerCount) {
        return kQHSLListenerIndex;
    }
    // The per-listener value is the scene evaluation's (effects half), not built: none yet.
    if (out != nullptr) {
        *out = -1.0f;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetInstanceUserPointer(std::uint32_t handle, std::uint64_t* out) {
    if (handle == 0) {
        return kQHSLNoSuchObject;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const CQHSLVoice* voice = FindCallerVoice(handle);
    if (voice == nullptr) {
        return kQHSLNoSuchObject;
    }
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    *out = voice->blocks[0].userValue;
    return kQHSLOk;
}

} // namespace qhgl
