// Bit set over caller-supplied words.
#include "engine/core/bit_set.h"

namespace qhgl {

void CBitSet::Clear() {
    m_words = nullptr;
    m_bitCount = 0;
    m_wordCount = 0;
}

void CBitSet::Init(u32 bits, u32* words) {
    if (m_bitCount != 0 || bits == 0 || bits > 0xFFFFu) {
        return;
    }
    m_bitCount = static_cast<u16>(bits);
    m_wordCount = static_cast<u16>((bits + 31) >> 5);
    if (words) {
        m_words = words;
    }
}

void CBitSet::InitFilled(u32 bits, u32 fill, u32* words) {
    if (m_bitCount != 0 || bits == 0 || bits > 0xFFFFu) {
        return;
    }
    Init(bits, words);
    if (fill == 1 || fill == 0) {
        Fill(fill);
    }
}

void CBitSet::Detach() {
    if (m_bitCount != 0) {
        Clear();
    }
}

void CBitSet::And(const CBitSet& other) {
    if (!HasStorage()) {
        return;
    }
    const u32 shared =
        other.HasStorage() ? (other.m_wordCount < m_wordCount ? other.m_wordCount : m_wordCount) : 0;
    for (u32 i = 0; i < m_wordCount; ++i) {
        m_words[i] &= i < shared ? other.m_words[i] : 0u;
    }
}

void CBitSet::Or(const CBitSet& other) {
    if (!HasStorage() || !other.HasStorage()) {
        return;
    }
    const u32 shared = other.m_wordCount < m_wordCount ? other.m_wordCount : m_wordCount;
    for (u32 i = 0; i < shared; ++i) {
        m_words[i] |= other.m_words[i];
    }
}

void CBitSet::CopyFrom(const CBitSet& other) {
    if (!HasStorage()) {
        return;
    }
    const u32 shared =
        other.HasStorage() ? (other.m_wordCount < m_wordCount ? other.m_wordCount : m_wordCount) : 0;
    for (u32 i = 0; i < m_wordCount; ++i) {
        m_words[i] = i < shared ? other.m_words[i] : 0u;
    }
}

void CBitSet::Fill(u32 value) {
    if (!HasStorage()) {
        return;
    }
    const u32 word = value ? 0xFFFFFFFFu : 0u;
    for (u32 i = 0; i < m_wordCount; ++i) {
        m_words[i] = word;
    }
}

void CBitSet::SetBit(u32 bit, bool value) {
    if (!HasStorage() || bit >= m_bitCount) {
        return;
    }
    const u32 mask = 1u << (bit & 31);
    if (value) {
        m_words[bit >> 5] |= mask;
    } else {
        m_words[bit >> 5] &= ~mask;
    }
}

} // namespace qhgl
