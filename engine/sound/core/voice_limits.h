// Voice limiting: the gain-control records with their priority-ordered candidate lists and loudness
// governor, the voice limit of a voice group, and the retrigger check of a bank-defined group.
#pragma once

#include <cstdint>

#include "engine/sound/core/member_list.h"

namespace qhgl {

// The parameters of a gain-control record (flag bit i of a request selects member i): 1 threshold,
// 2 reference level, 3 unread here, 4 rise rate, 5 fall rate, 6 floor divisor, 7 exponent, then the most
// tracks counted.
struct QHSLDynamicsParameters {
    float values[7];
    std::uint32_t count;
};
static_assert(sizeof(QHSLDynamicsParameters) == 32, "dynamics parameters");

struct QHSLCandidate {
    void* voice;
    const void* track;
    float weight;
    float priority;
};
static_assert(sizeof(QHSLCandidate) == 24, "candidate entry");

// A gain-control record of the mixer configuration: its candidates in descending priority, the governor's
// state, and the parameter sets handed from the request (slot 24) through the stage to the render pass.
struct QHSLDynamicsRecord {
    float amplitude = 0.0f;
    float factor = -1.0f; // negative: the next update starts afresh
    QHSLCandidate* entries = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    std::uint32_t id = 0;
    QHSLDynamicsParameters bank{};
    QHSLDynamicsParameters requested{};
    QHSLDynamicsParameters staged{};
    QHSLDynamicsParameters active{};
    std::uint8_t dirty = 0;
    std::uint8_t stagedFlag = 0;
};

// Fills a record from its bank record (the factor starts at its threshold) over capacity entries placed
// at the block rounded up to 8 (capacity x 24 + 8 bytes).
void QHSLConstructDynamicsRecord(QHSLDynamicsRecord* record, void* block, std::uint32_t id,
                                 const QHSLDynamicsParameters& bank, std::uint32_t capacity);
// Merges with an entry of the same voice and track (moving it ahead while it outranks its predecessor);
// else inserts by priority (the last entry falls off a full list); false when full and ranked last.
bool QHSLInsertCandidate(QHSLDynamicsRecord* record, void* voice, const void* track, float weight,
                         float priority);
// Removes the least important entry; false when empty.
bool QHSLPopCandidate(QHSLDynamicsRecord* record, void** voice, const void** track);
std::uint32_t QHSLTotalTrackCount(const QHSLDynamicsRecord& record,
                                  std::uint32_t (*tracksOf)(const void* track));
// Trims the list to what the loudness allows and moves the factor toward the governed level.
void QHSLUpdateGovernor(QHSLDynamicsRecord* record, std::uint32_t frames, std::uint32_t rate);

// What the voice kinds report of a member and how one is stopped (the effects half's operations).
class IQHSLVoiceRanking {
public:
    virtual bool IsPlaying(void* voice) = 0;
    virtual std::int32_t Priority(void* voice) = 0;
    virtual float Level(void* voice) = 0;
    virtual bool Preferred(void* voice) = 0;
    // Started with the start stamp (flag bit 16) at this time; false when not stamped.
    virtual bool StartTime(void* voice, std::uint32_t* time) = 0;
    // Stops at once with reason 8 (taken by the group limit) and marks the voice stopping.
    virtual void StopForLimit(void* voice) = 0;

protected:
    ~IQHSLVoiceRanking() = default;
};

// Stops the weakest playing member while more than limit play; the number stopped.
std::uint32_t QHSLEnforceGroupLimit(QHSLMemberList* members, std::uint32_t limit, IQHSLVoiceRanking* ranking);
// False when a more important member started within the window refuses the new voice; a member the new
// voice outranks is given back to be replaced.
bool QHSLRetriggerCheck(QHSLMemberList* members, std::uint32_t window, bool keepOlderOnTie, void* voice,
                        std::uint32_t now, IQHSLVoiceRanking* ranking, void** replaced);

} // namespace qhgl
