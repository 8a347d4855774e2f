// Small helpers over table rows and save records: request terms and rewards, flag-bit writers, the
// serialised save pieces and a fixed array with a default value.
#pragma once

#include <cstdint>

#include "game/data/archive.h"

class CRequestTermsFixData;
class CRewardFixData;

// A request term counter of the save record.
struct S_REQUEST_TERM_COUNTER {
    int16_t termId;
    int16_t progress;
};

// Required amount of a term row: s16 at 6 for types 1..5, at 4 for type 8, else 1 (type = s8 at 19).
int32_t GetRequestTermRequiredAmount(const CRequestTermsFixData* row);
bool IsRequestTermMet(const S_REQUEST_TERM_COUNTER& counter);
bool IsRequestRewardTied(int32_t requestId);
// Reward slots 0..4 of a reward row: kind (s16 at 24 + 4i) and value (s16 at 22 + 4i); -1 outside.
int32_t GetRewardSlotKind(const CRewardFixData* row, int32_t slot);
int32_t GetRewardSlotValueOrNone(const CRewardFixData* row, int32_t slot);

// Bits 0..15 of 16-bit words / bits 0..36 of 32-bit words; other bit numbers change nothing.
void SetFlagBit16(uint16_t* words, int32_t bit, bool on);
void SetFlagBit37(uint32_t* words, int32_t bit, bool on);

// Pieces of the save records moved field by field.
struct S_SAVE_PIECE_A {
    int16_t first[2];
    int16_t values[5];
    uint8_t bytes[2];
};
struct S_SAVE_PIECE_B {
    uint16_t values[6];
    uint8_t bytes[4];
};
struct S_SAVE_PIECE_C {
    int16_t values[5];
    uint8_t bytes[6];
};
struct S_SAVE_PIECE_D {
    uint8_t bytes[4];
};
struct S_SAVE_PIECE_E {
    int16_t values[3];
    uint8_t bytes[2];
};
void SerializePieceA(S_SAVE_PIECE_A* piece, CArchive* archive);
void SerializePieceB(S_SAVE_PIECE_B* piece, CArchive* archive);
void SerializePieceC(S_SAVE_PIECE_C* piece, CArchive* archive);
void SerializePieceD(S_SAVE_PIECE_D* piece, CArchive* archive);
void SerializePieceE(S_SAVE_PIECE_E* piece, CArchive* archive);

// A fixed array of pointers with a default value.
class CFixedArray {
public:
    CFixedArray() = default;
    ~CFixedArray();
    CFixedArray(const CFixedArray&) = delete;
    CFixedArray& operator=(const CFixedArray&) = delete;

    // n elements zeroed, count 0: in a block of its own (owned) or in the caller's buffer (not owned).
    // False for n <= 0 or a failed allocation.
    bool Init(int32_t n, void* defaultValue, void** buffer);

    void** GetData() const { return m_data; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCount() const { return m_count; }
    bool IsOwner() const { return m_owner; }
    void* GetDefault() const { return m_default; }

private:
    void** m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    bool m_owner = false;
    void* m_default = nullptr;
};
