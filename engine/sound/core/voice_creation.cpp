// Voice creation: the play request's checks, the sound's lookup through switches and variants, the block
// sized by a dry run of the track tree, the handle, and the filing for the update pass.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/heap.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

static_assert(sizeof(CQHSLVoice) <= kQHSLMemoryVoiceFixed, "the common part fits every kind's fixed figure");

bool InUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

bool ValidFilter(float frequency) {
    return frequency == 0.0f || (frequency >= 20.0f && frequency <= 23500.0f);
}

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

struct SharedSrw {
    explicit SharedSrw(plat::CSrwLock& lock) : m_lock(lock) { m_lock.AcquireShared(); }
    ~SharedSrw() { m_lock.ReleaseShared(); }
    SharedSrw(const SharedSrw&) = delete;
    SharedSrw& operator=(const SharedSrw&) = delete;
    plat::CSrwLock& m_lock;
};

struct ExclusiveSrw {
    explicit ExclusiveSrw(plat::CSrwLock& lock) : m_lock(lock) { m_lock.AcquireExclusive(); }
    ~ExclusiveSrw() { m_lock.ReleaseExclusive(); }
    ExclusiveSrw(const ExclusiveSrw&) = delete;
    ExclusiveSrw& operator=(const ExclusiveSrw&) = delete;
    plat::CSrwLock& m_lock;
};

EQHSLHandleKind HandleKindOf(EQHSLVoiceKind kind) {
    switch (kind) {
    case EQHSLVoiceKind::Memory:
        return EQHSLHandleKind::MemoryVoice;
    case EQHSLVoiceKind::Stream:
        return EQHSLHandleKind::StreamVoice;
    case EQHSLVoiceKind::Code4:
        break;
    }
    return EQHSLHandleKind::Code4Voice;
}

} // namespace

QHSLResult QHSLValidatePlayRequest(const QHSLPlayRequest& r) {
    const bool volumeOk = (r.flags & kQHSLPlayAnyVolume) != 0 ? r.volume >= 0.0f : InUnit(r.volume);
    if (!volumeOk || !InUnit(r.secondLevel) || !(r.pan >= -1.0f && r.pan <= 1.0f) ||
        !ValidFilter(r.lowPass) || !ValidFilter(r.highPass)) {
        return kQHSLBadArgument;
    }
    if ((r.flags & kQHSLPlayLevels) != 0) {
        for (float level : r.levels) {
            if (!InUnit(level)) {
                return kQHSLBadArgument;
            }
        }
    }
    if ((r.flags & kQHSLPlayStartValue) != 0 && !(r.startValue >= 0.0f)) {
        return kQHSLBadArgument;
    }
    return kQHSLOk;
}

void CQHSLSystem::SetOutputPorts(std::uint32_t ports, std::uint32_t channelFigure) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_portCount = ports < kQHSLMaxPorts ? ports : kQHSLMaxPorts;
    m_channelFigure = channelFigure;
}

CQHSLVoice* CQHSLSystem::FindVoice(std::uint32_t handle) const {
    switch (handle >> 28) {
    case 2:
        return m_voiceTrees[0].Find(handle);
    case 3:
        return m_voiceTrees[1].Find(handle);
    case 4:
        return m_voiceTrees[2].Find(handle);
    default:
        return nullptr;
    }
}

void CQHSLSystem::FreeVoice(CQHSLVoice* voice) {
    const int k = VoiceKindIndex(voice->kind);
    {
        ExclusiveSrw lock(m_voiceLock);
        for (auto* list : {&m_newVoices[k], &m_startedVoices[k], &m_endedVoices[k]}) {
            if (list->Contains(voice)) {
                list->Unlink(voice);
                break;
            }
        }
        if (m_voiceTrees[k].Find(voice->Handle()) != nullptr) {
            m_voiceTrees[k].Remove(voice);
        }
    }
    LeaveMemberships(*voice);
    QHSLEmitterList pending;
    DisposeVoice(voice, &pending);
    // An emitter whose last reference went with the voice (the caller released it already) goes too.
    while (CQHSLEmitter* emitter = pending.Head()) {
        pending.Unlink(emitter);
        {
            ExclusiveSrw objects(m_objectLock);
            m_emitterTree.Remove(emitter);
        }
        DestroyEmitter(emitter);
    }
}

std::int8_t CQHSLVoice::ChildLeaves(CQHSLVoice*) {
    return kind == EQHSLVoiceKind::Code4 ? 0 : -4;
}

void CQHSLSystem::ReleaseMixEntry(QHSLMixEntry* entry) {
    IQHSLHeap* heap = entry->override != 0 ? m_heaps.overrideHeap : m_heaps.bankHeap;
    std::destroy_at(entry);
    heap->Free(entry);
}

void CQHSLSystem::DropMixEntry(QHSLMixEntry* entry) {
    if (entry == nullptr || entry->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    {
        ExclusiveSrw lock(m_entryLock);
        m_mixTree.DetachNode(entry);
    }
    ReleaseMixEntry(entry);
}

namespace {

void DropEmitter(CQHSLEmitter* emitter, QHSLEmitterList* pending) {
    if (emitter == nullptr || emitter->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // An emitter already linked elsewhere is not appended.
    if (pending != nullptr && emitter->listLinks.prev == nullptr && emitter->listLinks.next == nullptr &&
        pending->Head() != emitter) {
        pending->PushBack(emitter);
    }
}

} // namespace

void CQHSLSystem::DisposeVoice(CQHSLVoice* voice, QHSLEmitterList* pending) {
    for (QHSLVoiceParamBlock& block : voice->blocks) {
        QHSLMixEntry* entry = block.mixEntry;
        block.mixEntry = nullptr;
        if (entry != nullptr) {
            block.dirty |= 0x20;
            DropMixEntry(entry);
        }
    }
    for (QHSLVoiceParamBlock& block : voice->blocks) {
        CQHSLEmitter* emitter = block.emitter;
        block.emitter = nullptr;
        if (emitter != nullptr) {
            block.dirty |= 0x40;
            DropEmitter(emitter, pending);
        }
    }
    if (voice->parent != nullptr) {
        voice->parent->ChildLeaves(voice);
    }
    // The class's own release step yields its sound entry (unless detached), mix entry and emitter.
    QHSLSoundEntry* sound = (voice->stateFlags & kQHSLVoiceDetached) == 0 ? voice->sound : nullptr;
    QHSLMixEntry* mix = voice->mixEntry;
    CQHSLEmitter* emitter = voice->emitter;
    voice->sound = nullptr;
    voice->mixEntry = nullptr;
    voice->emitter = nullptr;
    std::destroy_at(voice);
    FreeObjectMemory(voice);
    if (sound != nullptr) {
        sound->refCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    DropMixEntry(mix);
    DropEmitter(emitter, pending);
}

QHSLResult CQHSLSystem::CreateVoice(const QHSLPlayRequest& request, CQHSLVoice* parent, const CQHSLBank* bank,
                                    QHSLMixEntry* mixEntry, CQHSLVoice** out, std::uint32_t* handleOut,
                                    CQHSLVoiceGroup* voiceGroup, CQHSLTracker* tracker,
                                    CQHSLEmitter* emitter) {
    // Ports the voice plays to.
    std::uint8_t ports[kQHSLMaxPorts] = {};
    std::uint32_t portCount = 0;
    for (std::uint32_t j = 0; j < m_portCount; ++j) {
        if ((request.portMask & (1u << j)) != 0) {
            ports[portCount++] = static_cast<std::uint8_t>(j);
        }
    }
    std::uint32_t b = (request.flags & kQHSLPlaySwitch) != 0 ? request.switchValue : 0;
    auto lookUp = [&](std::uint32_t id) {
        return bank != nullptr ? FindSoundEntryInBankLocked(id, bank)
                               : FindAliased(m_soundTree, EQHSLAliasKind::Sound, id);
    };
    QHSLSoundEntry* sound = lookUp(request.soundId);
    if (sound == nullptr) {
        return kQHSLNotFound;
    }
    if (Read32(sound->chunk) == kQHSRChunkSoundC) {
        std::uint32_t caseSound = 0;
        std::uint32_t caseValue = 0;
        if (!QHSLResolveSwitch(QHSLViewOf(sound), b, &caseSound, &caseValue) ||
            (sound = lookUp(caseSound)) == nullptr) {
            return kQHSLNotFound;
        }
        b = caseValue;
    }
    const QHSLChunkView chunk = QHSLViewOf(sound);
    const std::uint32_t code = QHSLSoundKindCode(sound->chunk);
    if (code != 1 && code != 2 && code != 4) {
        return kQHSLBadVersion;
    }
    const auto kind = static_cast<EQHSLVoiceKind>(code);
    QHSLTrackInfo info;
    QHSLGetTrackInfo(&info, chunk, b);
    if ((info.flags & kQHSLTrackInfoNotFound) != 0) {
        return kQHSLNotFound;
    }
    info.flags = static_cast<std::uint16_t>(info.flags | ((m_options & 1) != 0 ? 0x20 : 0) |
                                            ((m_options & 2) != 0 ? 0x40 : 0));
    if ((m_options & 0x80) != 0) {
        info.flags = static_cast<std::uint16_t>(info.flags & ~0x08);
    }
    QHSLGroupEntry* group = nullptr;
    {
        plat::CCriticalSectionGuard groupLock(m_groupLock);
        group = FindAliased(m_groupEntryTree, EQHSLAliasKind::Group, info.groupId);
    }
    // A record made here stays in the tracker even when the creation fails later.
    QHSLTrackerRecord* trackerRecord =
        tracker != nullptr ? KeepTrackerRecord(tracker, info, *sound) : nullptr;

    // The request as the voice keeps it.
    QHSLPlayRequest kept = request;
    if ((m_options & kQHSLOptionEmitterPassArguments) == 0) {
        kept.flags &= ~kQHSLPlayEmitterPass;
    }
    if (kind != EQHSLVoiceKind::Code4 && (kept.flags & 0x1e00) != 0) {
        kept.flags &= (info.flags & 0x4) != 0 ? ~((1u << 9) | (1u << 11)) : ~((1u << 10) | (1u << 12));
    }
    kept.lowPass = (m_options & kQHSLOptionLowPass) != 0 ? request.lowPass : 0.0f;
    kept.highPass = (m_options & kQHSLOptionHighPass) != 0 ? request.highPass : 0.0f;
    if ((request.flags & kQHSLPlayLevels) == 0) {
        std::fill(std::begin(kept.levels), std::end(kept.levels), 1.0f);
    }
    if ((request.flags & kQHSLPlayStartValue) == 0) {
        kept.startValue = -1.0f;
    }
    if ((request.flags & kQHSLPlayIndex) == 0) {
        kept.index = -1;
    }
    kept.switchValue = b;
    if ((request.flags & kQHSLPlayCode4Value) == 0) {
        kept.code4Value = chunk.size >= 20 ? Read32(chunk.chunk + 16) : 0;
    }

    // One block: the fixed part, the port list and the track memory, sized by a dry run whose random
    // picks the builder repeats from the same seed.
    const std::uint64_t savedSeed = m_seed;
    const QHSLTrackSizing sizing{portCount, m_channelFigure, false, kept.index};
    std::uint32_t fixed = 0;
    std::uint32_t trackBytes = 0;
    std::uint32_t size = 0;
    if (kind == EQHSLVoiceKind::Code4) {
        if (const QHSLResult result = QHSLCode4VoiceSize(chunk, portCount, &size); result != kQHSLOk) {
            return result;
        }
        fixed = size - portCount;
    } else {
        fixed = kind == EQHSLVoiceKind::Memory ? kQHSLMemoryVoiceFixed : kQHSLStreamVoiceFixed;
        trackBytes = QHSLSizeTrackMemory(chunk, kind, b, sizing, &m_seed);
        if (trackBytes == 0) {
            m_seed = savedSeed;
            return kQHSLNotFound;
        }
        size = fixed + portCount + trackBytes;
    }
    void* block = AllocateObjectMemory(size);
    if (block == nullptr) {
        m_seed = savedSeed;
        return kQHSLOutOfMemory;
    }
    const int k = VoiceKindIndex(kind);
    std::uint32_t handle = 0;
    if (parent == nullptr) {
        SharedSrw lock(m_voiceLock);
        handle = MakeHandle(m_voiceTrees[k], block, HandleKindOf(kind));
    } else {
        handle = MakeHandle(m_voiceTrees[k], block, HandleKindOf(kind));
    }

    auto* voice = new (block) CQHSLVoice;
    voice->id = handle;
    voice->kind = kind;
    voice->parent = parent;
    voice->sound = sound;
    voice->mixEntry = mixEntry;
    voice->groupEntry = group;
    voice->trackInfo = info;
    voice->request = kept;
    voice->selectionMask = (request.flags & kQHSLPlaySelectionMask) != 0 ? request.extraValue : 0;
    QHSLVoiceParamBlock& recorded = voice->blocks[0];
    recorded.level = request.secondLevel;
    recorded.pan = request.pan;
    recorded.lowPass = request.lowPass;
    recorded.highPass = request.highPass;
    recorded.userValue = request.userValue;
    recorded.mixEntry = mixEntry;
    std::memcpy(voice->ports, ports, sizeof(ports));
    voice->portCount = portCount;
    voice->blockSize = size;
    auto* bytes = static_cast<std::uint8_t*>(block);
    std::memcpy(bytes + fixed, ports, portCount);
    voice->trackMemory = bytes + fixed + portCount;
    voice->trackBytes = trackBytes;
    std::memset(voice->trackMemory, 0, trackBytes);
    // The builder runs from the saved seed and makes the sizing's picks again; the track node classes
    // belong to the effects stage, so the memory stays reserved and zeroed and the seed ends where the
    // builder's would.
    if (kind != EQHSLVoiceKind::Code4) {
        m_seed = savedSeed;
        QHSLSizeTrackMemory(chunk, kind, b, sizing, &m_seed);
    }

    voice->refCount.fetch_add(1, std::memory_order_acq_rel);
    sound->refCount.fetch_add(1, std::memory_order_acq_rel);
    if (mixEntry != nullptr) {
        mixEntry->refCount.fetch_add(2, std::memory_order_acq_rel); // the voice and its recorded block
    }
    if (emitter != nullptr) {
        emitter->refCount.fetch_add(2, std::memory_order_acq_rel); // the voice and its recorded block
        voice->emitter = emitter;
        recorded.emitter = emitter;
    }
    voice->entryLink.item = voice;
    voice->groupLink.item = voice;
    voice->trackerLink.item = voice;
    if (group != nullptr) {
        plat::CCriticalSectionGuard groupLock(m_groupLock);
        QHSLLinkMember(&group->members, &voice->entryLink);
    }
    if (voiceGroup != nullptr) {
        QHSLLinkMember(&voiceGroup->members, &voice->groupLink);
    }
    if (trackerRecord != nullptr) {
        QHSLLinkMember(&trackerRecord->voices, &voice->trackerLink);
    }

    if (parent == nullptr) {
        ExclusiveSrw lock(m_voiceLock);
        m_voiceTrees[k].Insert(voice);
        m_newVoices[k].PushBack(voice);
    } else {
        m_voiceTrees[k].Insert(voice);
        // A child starts at once; with no track node to start it ends at once, as a voice with nothing to
        // play does, and is undone completely.
        voice->state = EQHSLVoiceState::Ended;
        FreeVoice(voice);
        return kQHSLNotStarted;
    }
    if (out != nullptr) {
        *out = voice;
    }
    if (handleOut != nullptr) {
        *handleOut = handle;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::Play(const QHSLPlayRequest* request, std::uint32_t* handle) {
    std::uint32_t made = 0;
    std::uint32_t kindCode = 0;
    auto report = [&](QHSLResult result) {
        ReportCall(71, {Word(request), Word(handle != nullptr), Word(made), Word(kindCode)}, result);
        return result;
    };
    if (request == nullptr || QHSLValidatePlayRequest(*request) != kQHSLOk) {
        return report(kQHSLBadArgument);
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    SharedSrw entries(m_entryLock);
    QHSLMixEntry* mix = nullptr;
    if (request->mixEntryId != 0 &&
        (mix = FindAliased(m_mixTree, EQHSLAliasKind::Mix, request->mixEntryId)) == nullptr) {
        return report(kQHSLBadArgument);
    }
    // An emitter must exist (and not be released); a voice group must keep its own members (a bound one
    // stands for a bank's group).
    CQHSLEmitter* emitter = nullptr;
    if (request->emitterId != 0) {
        SharedSrw objects(m_objectLock);
        emitter = m_emitterTree.Find(request->emitterId);
        if (emitter == nullptr || !emitter->alive) {
            return report(kQHSLBadArgument);
        }
    }
    CQHSLTracker* tracker = nullptr;
    if ((request->flags & kQHSLPlayTracker) != 0 && request->trackerId != 0 &&
        (tracker = m_trackerTree.Find(request->trackerId)) == nullptr) {
        return report(kQHSLBadArgument);
    }
    CQHSLVoiceGroup* voiceGroup = nullptr;
    if (request->voiceGroupId != 0) {
        voiceGroup = m_voiceGroupTree.Find(request->voiceGroupId);
        if (voiceGroup == nullptr || voiceGroup->boundEntryId != 0) {
            return report(kQHSLBadArgument);
        }
    }
    CQHSLVoice* voice = nullptr;
    const QHSLResult result =
        CreateVoice(*request, nullptr, nullptr, mix, &voice, &made, voiceGroup, tracker, emitter);
    if (result == kQHSLOk) {
        kindCode = static_cast<std::uint32_t>(voice->kind);
        if (handle != nullptr) {
            voice->stateFlags |= kQHSLVoiceHandleKept;
            *handle = made;
        }
    }
    return report(result);
}

} // namespace qhgl
