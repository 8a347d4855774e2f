// The system's read-only queries: its configuration and load, listener state, gain-control records,
// categories, the settings read back and the banks' settings records; the library's free helpers.
#include <cstring>

#include "engine/sound/core/heap.h"
#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

constexpr std::uint32_t kSettingsDefault = 0x1;

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

QHSLResult CopyStats(IQHSLHeap* heap, std::uint32_t* out6) {
    QHSLHeapStats stats{};
    const QHSLResult result = heap->GetStats(&stats);
    if (result == kQHSLOk) {
        const std::uint32_t words[6] = {stats.size,      stats.usedBytes, stats.freeBytes,
                                        stats.usedCount, stats.freeCount, stats.failedAllocations};
        std::memcpy(out6, words, sizeof words);
    }
    return result;
}

// Visits the categories in ascending id order, each duplicate chain in its order; stops when the visit
// answers true.
template <class Visit> bool VisitCategories(const QHSLTreeLinks* node, Visit&& visit) {
    // In order without recursion: an AVL tree of 32-bit ids is at most 46 levels high.
    const QHSLTreeLinks* pending[64];
    std::uint32_t count = 0;
    while (node != nullptr || count != 0) {
        while (node != nullptr) {
            pending[count++] = node;
            node = node->left;
        }
        node = pending[--count];
        for (const auto* entry = static_cast<const QHSLCategory*>(node); entry != nullptr;
             entry = static_cast<const QHSLCategory*>(entry->chainNext)) {
            if (visit(*entry)) {
                return true;
            }
        }
        node = node->right;
    }
    return false;
}

} // namespace

std::uint32_t QHSLGetVersion() {
    return 394627;
}

std::uint32_t QHSLTextLength(const char* text) {
    return static_cast<std::uint32_t>(std::strlen(text));
}

QHSLResult CQHSLSystem::GetSystemInfo(QHSLSystemInfo* out) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    std::memset(out, 0, sizeof *out);
    out->sampleRate = m_outputSampleRate.load(std::memory_order_acquire);
    out->framesPerBlock = m_outputSampleRate.load(std::memory_order_acquire) != 0 ? m_framesPerBlock : 0;
    out->bankStamp = m_statusStamp;
    QHSLResult result = CopyStats(m_mainHeap, out->mainHeap);
    IQHSLHeap* roles[3] = {m_heaps.objectHeap, m_heaps.bankHeap, m_heaps.overrideHeap};
    std::uint32_t* targets[3] = {out->objectHeap, out->bankHeap, out->overrideHeap};
    for (int i = 0; i < 3; ++i) {
        if (roles[i] != m_mainHeap) {
            const QHSLResult roleResult = CopyStats(roles[i], targets[i]);
            result = result != kQHSLOk ? result : roleResult;
        }
    }
    {
        CQHSLSharedHold voices(m_voiceLock);
        std::uint32_t* active[3] = {&out->memoryVoices, &out->streamVoices, &out->code4Voices};
        std::uint32_t* ended[3] = {&out->memoryVoicesEnded, &out->streamVoicesEnded, &out->code4VoicesEnded};
        for (int k = 0; k < 3; ++k) {
            *active[k] = m_newVoices[k].Count() + m_startedVoices[k].Count();
            *ended[k] = m_endedVoices[k].Count();
        }
    }
    // The sample-voice pool and the stream channels belong to the output, not to the system yet: 0.
    return result;
}

QHSLResult CQHSLSystem::GetListenerState(std::uint32_t index, std::uint32_t mask, float* record) {
    if (record == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    if (index >= m_listenerCount) {
        return kQHSLListenerIndex;
    }
    const QHSLListener& listener = m_listeners[index];
    const QHSLVector4* vectors[5] = {&listener.position, &listener.front, &listener.top, &listener.third,
                                     &listener.fourth};
    for (int i = 0; i < 5; ++i) {
        if ((mask & (1u << i)) != 0) {
            record[4 * i] = vectors[i]->x;
            record[4 * i + 1] = vectors[i]->y;
            record[4 * i + 2] = vectors[i]->z;
        }
    }
    // The six values in the record's order: three factors, the fourth, the word (an integer), the value.
    const float values[6] = {listener.factor1, listener.factor2, listener.factor3, listener.factor4, 0.0f,
                             listener.value};
    const int slots[6] = {20, 21, 25, 22, 23, 24};
    const std::uint32_t bits[6] = {1u << 5, 1u << 6, 1u << 10, 1u << 7, 1u << 8, 1u << 9};
    for (int i = 0; i < 6; ++i) {
        if ((mask & bits[i]) == 0) {
            continue;
        }
        if (i == 4) {
            std::memcpy(&record[slots[i]], &listener.word, 4);
        } else {
            record[slots[i]] = values[i];
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CopyLimitSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8,
                                     bool second) {
    if (out8 == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    for (std::uint32_t i = 0; i < m_dynamicsCount; ++i) {
        if (m_dynamics[i].id != key) {
            continue;
        }
        const QHSLDynamicsParameters& set = second ? m_dynamics[i].requested : m_dynamics[i].bank;
        std::uint32_t words[8];
        std::memcpy(words, &set, sizeof words);
        for (std::uint32_t w = 0; w < 8; ++w) {
            if ((mask & (1u << w)) != 0) {
                out8[w] = words[w];
            }
        }
        return kQHSLOk;
    }
    return kQHSLNoSuchCategory;
}

QHSLResult CQHSLSystem::GetVoiceLimitSecondSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) {
    return CopyLimitSet(key, mask, out8, true);
}

QHSLResult CQHSLSystem::GetVoiceLimitFirstSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) {
    return CopyLimitSet(key, mask, out8, false);
}

QHSLResult CQHSLSystem::GetVoiceLimitCount(std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (out != nullptr) {
        *out = m_dynamicsCount;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetVoiceLimitKey(std::uint32_t index, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (index >= m_dynamicsCount) {
        return kQHSLBadArgument;
    }
    if (out != nullptr) {
        *out = m_dynamics[index].id;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetCategoryVolumes(std::uint32_t id, float* volume, float* scale) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold categories(m_categoryLock);
    const QHSLCategory* category = m_categoryTree.FindHead(id);
    if (category == nullptr) {
        return kQHSLNoSuchCategory;
    }
    if (volume != nullptr) {
        *volume = category->volume;
    }
    if (scale != nullptr) {
        *scale = category->volumeScale;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetCategoryCount(std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold categories(m_categoryLock);
    std::uint32_t count = 0;
    VisitCategories(m_categoryTree.Root(), [&](const QHSLCategory&) {
        ++count;
        return false;
    });
    if (out != nullptr) {
        *out = count;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetCategoryId(std::uint32_t index, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold categories(m_categoryLock);
    std::uint32_t seen = 0;
    std::uint32_t id = 0;
    const bool found = VisitCategories(m_categoryTree.Root(), [&](const QHSLCategory& category) {
        id = category.id;
        return seen++ == index;
    });
    if (!found) {
        return kQHSLBadArgument;
    }
    if (out != nullptr) {
        *out = id;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetTimeSetting(float* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (out != nullptr) {
        *out = m_updateSpanSeconds;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetSettingPair(float* first, float* second) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (first != nullptr) {
        *first = m_spread1;
    }
    if (second != nullptr) {
        *second = m_spread2;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetMixValue(float* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (out != nullptr) {
        *out = m_globalVoiceParameter;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::ReadSettingsRecord(bool byId, std::uint32_t id, std::uint32_t* a, std::uint32_t* b,
                                           std::uint32_t* c) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold entries(m_entryLock);
    // Listed in load order: the earliest bank's record wins.
    for (const QHSLChunkRef* ref = m_plainChunks.Head(); ref != nullptr; ref = QHSLChunkRefList::Next(ref)) {
        const std::uint8_t* chunk = ref->chunk;
        if (byId ? Read32(chunk + 12) != id : (Read32(chunk + 8) & kSettingsDefault) == 0) {
            continue;
        }
        std::uint32_t* outs[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (outs[i] != nullptr) {
                *outs[i] = Read32(chunk + 16 + 4 * i);
            }
        }
        return kQHSLOk;
    }
    return kQHSLNotRegistered;
}

QHSLResult CQHSLSystem::FindSettingsRecord(std::uint32_t id, std::uint32_t* a, std::uint32_t* b,
                                           std::uint32_t* c) {
    return ReadSettingsRecord(true, id, a, b, c);
}

QHSLResult CQHSLSystem::GetDefaultSettingsRecord(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) {
    return ReadSettingsRecord(false, 0, a, b, c);
}

} // namespace qhgl
