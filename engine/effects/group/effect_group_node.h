// One group of an effect instance: its elements, the local matrix that places it on its attachment
// parent, its lifetime and switches, and the forwarding of per-frame questions and commands to the elements.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/effects/group/effect_element.h"

namespace Effect {

using qhgl::S_MATRIX;

// What supplies a group's matrices: the parent composes its matrix for an attachment index with a local one.
class IEffectAttachmentParent {
public:
    virtual ~IEffectAttachmentParent() = default;
    virtual void ComposeMatrix(s32 attachmentIndex, const S_MATRIX& local, S_MATRIX* out) const = 0;
};

// Bits of a group's flags.
inline constexpr u32 kEffectGroupActive = 0x1;
inline constexpr u32 kEffectGroupAnswersQueries = 0x2;

class CEffectGroupNode {
public:
    // Built in place in the effect instance's block; the node never frees its own memory.
    CEffectGroupNode();
    // Releases every element and frees the element array.
    virtual ~CEffectGroupNode();
    CEffectGroupNode(const CEffectGroupNode&) = delete;
    CEffectGroupNode& operator=(const CEffectGroupNode&) = delete;

    // With a parent, the parent's matrix for (index + indexOffset) composed with the local matrix.
    virtual void GetMatrix(s32 attachmentIndex, S_MATRIX* out) const;
    // The inverse of GetMatrix's (identity when that cannot be inverted).
    virtual void GetInverseMatrix(s32 attachmentIndex, S_MATRIX* out) const;
    // Switched off, past its lifetime, or (without one) when no active element still runs.
    virtual bool IsFinished() const;
    // Null with a parent, else the local matrix.
    virtual const S_MATRIX* GetRootMatrix() const;

    // Copies the source's matrix, times, flags and elements (cloned into this node). False when the array
    // or a clone could not be made: the elements cloned so far stay.
    bool Clone(const CEffectGroupNode& source, qhgl::IMemoryAllocator* allocator, u64 extra);
    void SetActive(bool active);
    // The two start messages every element receives.
    void SendElementMessages();

    bool QueryA(const S_EFFECT_ELEMENT_QUERY& query);
    bool QueryB(const S_EFFECT_ELEMENT_QUERY& query);
    bool QueryC(u64 a, u64 b);
    u32 Count(u32 which, u64 a, u64 b, u64 c);
    u32 Count(u32 which);
    void Notify(u64 a, u64 b);
    void Step();
    void Advance();

    IEffectElement* GetElement(u32 index) const { return elements[index]; }
    u32 GetElementCount() const { return elementCount; }
    void* GetTableEntry(u32 index) const { return table[index]; }

    IEffectAttachmentParent* parent = nullptr;
    qhgl::IMemoryAllocator* allocator = nullptr;
    s32 indexOffset = 0;
    float elapsed = 0.0f;
    float elapsed2 = 0.0f;
    float lifetime = -1.0f; // negative: the node lasts until its elements finish
    u32 flags = kEffectGroupActive;
    S_MATRIX localMatrix;
    u32 words[2] = {0, 3};
    IEffectElement** elements = nullptr;
    u32 elementCount = 0;
    void* table[12] = {};

private:
    void ReleaseElements();
};

} // namespace Effect
