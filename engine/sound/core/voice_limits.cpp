// Candidate lists, the loudness governor, the group voice limit and the retrigger check.
#include "engine/sound/core/voice_limits.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qhgl {

void QHSLConstructDynamicsRecord(QHSLDynamicsRecord* record, void* block, std::uint32_t id,
                                 const QHSLDynamicsParameters& bank, std::uint32_t capacity) {
    *record = QHSLDynamicsRecord{};
    record->entries =
        reinterpret_cast<QHSLCandidate*>((reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t{7});
    record->capacity = capacity;
    record->id = id;
    record->bank = record->requested = record->staged = record->active = bank;
    record->factor = bank.values[0];
}

bool QHSLInsertCandidate(QHSLDynamicsRecord* r, void* voice, const void* track, float weight,
                         float priority) {
    for (std::uint32_t i = 0; i < r->count; ++i) {
        if (r->entries[i].voice == voice && r->entries[i].track == track) {
            r->entries[i].priority += priority;
            r->entries[i].weight += weight;
            for (std::uint32_t j = i; j > 0 && r->entries[j].priority > r->entries[j - 1].priority; --j) {
                std::swap(r->entries[j], r->entries[j - 1]);
            }
            return true;
        }
    }
    const QHSLCandidate entry{voice, track, weight, priority};
    for (std::uint32_t i = 0; i < r->count; ++i) {
        if (r->entries[i].priority < priority) {
            if (r->count < r->capacity) {
                ++r->count;
            }
            std::copy_backward(r->entries + i, r->entries + r->count - 1, r->entries + r->count);
            r->entries[i] = entry;
            return true;
        }
    }
    if (r->count >= r->capacity) {
        return false;
    }
    r->entries[r->count++] = entry;
    return true;
}

bool QHSLPopCandidate(QHSLDynamicsRecord* r, void** voice, const void** track) {
    if (r->count == 0) {
        return false;
    }
    --r->count;
    *voice = r->entries[r->count].voice;
    *track = r->entries[r->count].track;
    return true;
}

std::uint32_t QHSLTotalTrackCount(const QHSLDynamicsRecord& r, std::uint32_t (*tracksOf)(const void* track)) {
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < r.count; ++i) {
        total += tracksOf(r.entries[i].track);
    }
    return total;
}

void QHSLUpdateGovernor(QHSLDynamicsRecord* r, std::uint32_t frames, std::uint32_t rate) {
    const QHSLDynamicsParameters& p = r->active;
    r->count = std::min(r->count, p.count);
    const double reference = p.values[1];
    double sum = 0.0;
    for (std::uint32_t i = 0; i < r->count; ++i) {
        if (sum / (reference * reference) > r->entries[i].priority) {
            r->count = i;
            break;
        }
        sum += r->entries[i].weight;
    }
    const float amplitude = static_cast<float>(std::sqrt(sum));
    r->amplitude = amplitude;
    const float threshold = p.values[0];
    const float governed =
        amplitude > threshold ? threshold * std::pow(amplitude / threshold, p.values[6]) : threshold;
    float g = r->factor;
    if (g < 0.0f) {
        r->factor = threshold / governed;
        return;
    }
    const float seconds = static_cast<float>(frames) / static_cast<float>(rate);
    if (g >= governed) {
        g = std::max(governed, g * threshold / (g * (seconds * p.values[4]) + threshold));
    } else {
        const float t = threshold - g * (seconds * p.values[3]);
        if (!(t > 0.0f)) {
            g = governed;
        } else {
            const float c = g * threshold / t;
            g = std::max(governed / p.values[5], std::min(c, governed));
        }
    }
    r->factor = g;
}

std::uint32_t QHSLEnforceGroupLimit(QHSLMemberList* members, std::uint32_t limit,
                                    IQHSLVoiceRanking* ranking) {
    std::uint32_t stopped = 0;
    while (limit != 0 && members->count > limit) {
        void* weakest = nullptr;
        std::int32_t weakestPriority = 0;
        float weakestLevel = 0.0f;
        std::uint32_t playing = 0;
        for (QHSLMemberLink* link = members->first; link != nullptr; link = link->next) {
            void* voice = link->item;
            if (!ranking->IsPlaying(voice)) {
                continue;
            }
            ++playing;
            const std::int32_t priority = ranking->Priority(voice);
            const float level = ranking->Level(voice);
            const bool preferred = ranking->Preferred(voice);
            bool replace = weakest == nullptr || priority < weakestPriority;
            if (!replace && priority == weakestPriority) {
                replace = weakestLevel < 0.0f ? (level > 0.0f || preferred)
                                              : ((level >= 0.0f && level < weakestLevel) ||
                                                 (level == weakestLevel && preferred));
            }
            if (replace) {
                weakest = voice;
                weakestPriority = priority;
                weakestLevel = level;
            }
        }
        if (weakest == nullptr || playing <= limit) {
            break;
        }
        ranking->StopForLimit(weakest);
        ++stopped;
    }
    return stopped;
}

bool QHSLRetriggerCheck(QHSLMemberList* members, std::uint32_t window, bool keepOlderOnTie, void* voice,
                        std::uint32_t now, IQHSLVoiceRanking* ranking, void** replaced) {
    std::uint32_t stamp = 0;
    if (ranking->StartTime(voice, &stamp)) {
        return true; // stamped already: no check
    }
    for (QHSLMemberLink* link = members->first; link != nullptr; link = link->next) {
        void* member = link->item;
        std::uint32_t started = 0;
        if (member == voice || !ranking->IsPlaying(member) || !ranking->StartTime(member, &started) ||
            now - started > window) {
            continue;
        }
        const std::int32_t mine = ranking->Priority(voice);
        const std::int32_t theirs = ranking->Priority(member);
        bool wins = mine > theirs;
        if (theirs > mine) {
            return false;
        }
        if (mine == theirs) {
            const float g = ranking->Level(voice);
            const float l = ranking->Level(member);
            if (g < 0.0f) {
                wins = l > 0.0f || !keepOlderOnTie;
            } else if (l < 0.0f || l > g) {
                wins = false;
            } else {
                wins = g > l || !keepOlderOnTie;
            }
        }
        if (!wins) {
            return false;
        }
        if (replaced != nullptr) {
            *replaced = member;
        }
        return true;
    }
    return true;
}

} // namespace qhgl
