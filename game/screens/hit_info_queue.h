// The damage-bar hit queue: hits on enemies collected over a frame and shown once per frame, hits on
// priority units first, the rest left to right on screen and thinned to about ten bars.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "game/screens/array_comb_sort.h"

using UnitPoolId = uint32_t;
inline constexpr UnitPoolId kNoUnit = 1178;

// One hit, copied by value.
struct S_SLE_HIT_INFO {
    UnitPoolId target = kNoUnit;
    UnitPoolId attacker = kNoUnit;
    uint16_t damage = 0;
    uint16_t flags = 0;
    uint8_t hidden = 0;
    uint8_t percentBefore = 100;
    uint8_t percentAfter = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t depth = 0;
    float vector[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Left to right by x; empty entries last.
class CHitInfoComparer final : public IArraySortComparer<S_SLE_HIT_INFO> {
public:
    bool Compare(const S_SLE_HIT_INFO& a, const S_SLE_HIT_INFO& b) const override;
};

// A damage bar as the queue uses it.
class IDamageBar {
public:
    virtual ~IDamageBar() = default;
    // The bar fades out at its queued rate.
    virtual void SetQueuedDisplay() = 0;
    // Opened with no in, loop or out animation.
    virtual void OpenPlain() = 0;
    // True when the bar takes (or merges) the hit; it then shows it.
    virtual bool Offer(const S_SLE_HIT_INFO& hit) = 0;
    virtual void Apply(const S_SLE_HIT_INFO& hit) = 0;
};

// What the queue asks of the game: the queue mode, the hit unit's actor, the views and the bars. The
// default answers neutrally (no queue mode, no units, no views, no bars).
class IHitQueueWorld {
public:
    virtual ~IHitQueueWorld() = default;
    // The game environment exists, its state byte is 0 and bit 15 of its flag word is set.
    virtual bool IsQueueMode() const { return false; }
    // The target is a live unit bound to an actor below 110: its world position ((0, 0, 0, 1) without an
    // object); false drops the hit.
    virtual bool GetTargetPosition(UnitPoolId unit, qhgl::S_VECTOR4* position) {
        (void)unit;
        (void)position;
        return false;
    }
    // The game view's world-to-screen matrix; false when the view does not exist.
    virtual bool GetWorldToScreen(qhgl::S_MATRIX* matrix) {
        (void)matrix;
        return false;
    }
    // Layout x, y and depth of a world position (view 0, 1920 x 1080).
    virtual qhgl::S_VECTOR4 ProjectToLayout(const qhgl::S_VECTOR4& position);
    // The unit's actor exists, passes the unit state test and its type is flagged as a priority.
    virtual bool IsPriorityUnit(UnitPoolId unit) {
        (void)unit;
        return false;
    }
    // The bar bound to the unit, else a closed one, else a replaceable open one (closed at once); null.
    virtual IDamageBar* ClaimDamageBar(UnitPoolId unit) {
        (void)unit;
        return nullptr;
    }
};

class CHitInfoQueue {
public:
    static constexpr int32_t kCapacity = 100;
    static constexpr int32_t kPriorityCapacity = 10;

    CHitInfoQueue();
    void SetWorld(IHitQueueWorld* world) { m_world = world; }
    void Clear();
    // Queues a hit (its position fields are written into the given record); dropped when the queue is
    // full, the unit or its actor does not qualify, there is no game view or the hit is off screen.
    void Push(S_SLE_HIT_INFO& hit, const float vector[4]);
    // In queue mode with entries: the priority hits, then the sorted hits thinned to about ten; then
    // empty.
    void Flush();
    void ShowEntry(const S_SLE_HIT_INFO& hit);

    int32_t GetCount() const { return m_count; }
    int32_t GetPriorityCount() const { return m_priorityCount; }
    const S_SLE_HIT_INFO& GetEntry(int32_t index) const { return m_entries[index]; }

private:
    IHitQueueWorld* World();

    S_SLE_HIT_INFO m_entries[kCapacity];
    int32_t m_count = 0;
    uint32_t m_priority[kPriorityCapacity];
    int32_t m_priorityCount = 0;
    IHitQueueWorld* m_world = nullptr;
};
