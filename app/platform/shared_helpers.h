// Small helpers several parts of the shell share: minimum and maximum, clamping, bit words, the radix
// sort of 32-bit keys, the short sleep, and the platform's system-event registration (which keeps nothing).
#pragma once

#include <atomic>
#include <cstdint>

inline int32_t MinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t MaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline uint32_t MinUInt(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
inline uint32_t MaxUInt(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}
inline float MinFloat(float a, float b) {
    return a < b ? a : b;
}
inline float MaxFloat(float a, float b) {
    return a > b ? a : b;
}
// The value raised to the minimum, then lowered to the maximum.
inline int32_t ClampInt(int32_t minimum, int32_t value, int32_t maximum) {
    value = value < minimum ? minimum : value;
    return value > maximum ? maximum : value;
}
void FillInts(int32_t* values, uint32_t count, int32_t value);
// Sets bit (bit % 32) of word (bit / 32); the new word.
uint32_t SetBitInArray(uint32_t* words, uint32_t bit);
// new = bits | (old & ~mask) in one atomic step; answers old & mask.
uint32_t AtomicReplaceBits(std::atomic<uint32_t>& word, uint32_t mask, uint32_t bits);

// Sorts ascending in four byte passes through the scratch array; false without scratch.
bool RadixSort32(uint32_t* keys, uint32_t* scratch, uint32_t count);

// Sleeps (us + 999) / 1000 ms for 1,000 us or more, otherwise yields.
void SleepForMicroseconds(uint32_t microseconds);

// The platform keeps no system-event registration: registering answers 0, unregistering null.
using SystemEventHandler = void (*)(uint32_t code, void* context);
int32_t RegisterSystemEventHandler(SystemEventHandler handler, void* context);
void* UnregisterSystemEventHandler();
int32_t PlatformHookStub();
