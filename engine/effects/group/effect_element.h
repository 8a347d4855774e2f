// What an effect group node asks of the elements it holds (emitters and the like): release, messages, the
// per-frame step, the running test, the queries and counts it combines, and cloning into another group.
#pragma once

#include "engine/core/types.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace Effect {

using qhgl::s32;
using qhgl::u32;
using qhgl::u64;

class CEffectGroupNode;

// Bit 0 of an element's flag word: the element is active.
inline constexpr u32 kEffectElementActive = 0x1;

// The value record of an element message: two leading words, the rest 0.
struct S_EFFECT_MESSAGE_VALUE {
    u32 words[4];
};

// The argument words of the five-argument queries; their meaning belongs to the element kinds.
struct S_EFFECT_ELEMENT_QUERY {
    u64 words[5];
};

class IEffectElement {
public:
    virtual ~IEffectElement() = default;
    // Gives the element back (its memory belongs to the element kind).
    virtual void Release() = 0;
    virtual void Notify(u64 a, u64 b) = 0;
    virtual void Message(s32 code, const S_EFFECT_MESSAGE_VALUE& value) = 0;
    virtual void Step() = 0;
    // The element step of the effect runtime (the group's advance).
    virtual void Advance() = 0;
    // True while the element still runs.
    virtual bool IsRunning() const = 0;
    virtual bool QueryA(const S_EFFECT_ELEMENT_QUERY& query) = 0;
    virtual bool QueryB(const S_EFFECT_ELEMENT_QUERY& query) = 0;
    virtual bool QueryC(u64 a, u64 b) = 0;
    // The four three-argument counts (0 to 3) and the three counts without arguments (0 to 2).
    virtual u32 Count(u32 which, u64 a, u64 b, u64 c) = 0;
    virtual u32 Count(u32 which) = 0;
    // A copy of the element for `group`, or null.
    virtual IEffectElement* Clone(CEffectGroupNode* group, qhgl::IMemoryAllocator* allocator, u64 extra) = 0;

    u32 flags = kEffectElementActive;
};

} // namespace Effect
