// Bit set over caller-supplied 32-bit words: a header {words, bit count, word count} that never owns
// its storage.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class CBitSet {
public:
    CBitSet() = default;

    // Bytes of storage for `bits` bits: ((bits + 31) >> 5) * 4.
    static constexpr u32 WordBytes(u32 bits) { return ((bits + 31) >> 5) * 4; }

    // Forgets the storage: pointer null, no bits.
    void Clear();
    // Takes effect only on an empty set and for 1 to 65535 bits; the word pointer is set when given.
    void Init(u32 bits, u32* words);
    // As Init, then every word all ones (fill 1) or 0 (fill 0).
    void InitFilled(u32 bits, u32 fill, u32* words);
    // Empties a set that has bits.
    void Detach();

    // Word by word over this set's words; words the other set lacks count as 0.
    void And(const CBitSet& other);
    void Or(const CBitSet& other);
    // Copies this set's word count of words; words the other set lacks become 0.
    void CopyFrom(const CBitSet& other);
    // Every word all ones (value non-zero) or 0.
    void Fill(u32 value);
    // Sets or clears one bit; bits outside the set are ignored.
    void SetBit(u32 bit, bool value);

    u32* GetWords() const { return m_words; }
    u16 GetBitCount() const { return m_bitCount; }
    u16 GetWordCount() const { return m_wordCount; }
    bool IsEmpty() const { return m_bitCount == 0; }

private:
    bool HasStorage() const { return m_words != nullptr && m_wordCount != 0; }

    u32* m_words = nullptr;
    u16 m_bitCount = 0;
    u16 m_wordCount = 0;
};

} // namespace qhgl
